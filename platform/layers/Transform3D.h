#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/AffineTransform.h"

namespace platform {

// A 4 x 4 transform of layer geometry in row-vector form: a point (x, y, z, 1) times the matrix.
// Layers keep the full matrix so that composed marker transforms survive unchanged, but drawing and
// hit testing use only its affine part (m11, m12, m21, m22, m41, m42): layers are drawn flat.
// Angles are in radians. A plain value; any thread.
struct Transform3D {
    double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    double m41 = 0, m42 = 0, m43 = 0, m44 = 1;

    bool operator==(const Transform3D&) const = default;

    static Transform3D identity() { return {}; }
    static Transform3D makeTranslation(double tx, double ty, double tz = 0.0);
    static Transform3D makeScale(double sx, double sy, double sz = 1.0);
    // Rotation by angle about the vector (x, y, z); about z, positive angles turn x towards y.
    static Transform3D makeRotation(double angle, double x = 0.0, double y = 0.0, double z = 1.0);
    static Transform3D makeAffine(const AffineTransform& affine);

    bool isIdentity() const { return *this == Transform3D(); }
    // True when the matrix has no z or perspective parts, so that its affine part is all of it.
    bool isAffine() const;

    // this then other: a point is transformed by this first.
    Transform3D concat(const Transform3D& other) const;
    Transform3D translated(double tx, double ty, double tz = 0.0) const;
    Transform3D scaled(double sx, double sy, double sz = 1.0) const;
    Transform3D rotated(double angle, double x = 0.0, double y = 0.0, double z = 1.0) const;
    // The inverse; the identity when the matrix is singular.
    Transform3D inverted(bool* invertible = nullptr) const;

    AffineTransform affinePart() const { return {m11, m12, m21, m22, m41, m42}; }
    Point applyTo(Point p) const { return {m11 * p.x + m21 * p.y + m41, m12 * p.x + m22 * p.y + m42}; }

    // Component-wise mix: 0 gives from, 1 gives to. Used by the layer animations, which move
    // between transforms of the same kind (scales, translations), where the mix is exact.
    static Transform3D interpolate(const Transform3D& from, const Transform3D& to, double fraction);
};

} // namespace platform
