/*
 * Builds, composes, inverts and mixes 4 x 4 matrices. The general operations copy the named fields
 * into a flat row-major array, where the element at row r and column c has index r * 4 + c, work
 * there and copy the result back. The builders start from the identity and set only the fields
 * they need. The translated, scaled and rotated variants put a freshly built matrix in front of
 * the current one through concat().
 */
#include "platform/layers/Transform3D.h"

#include <array>
#include <cmath>

namespace platform {

namespace {

using Matrix = std::array<double, 16>;

Matrix toArray(const Transform3D& t)
{
    return {t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24,
            t.m31, t.m32, t.m33, t.m34, t.m41, t.m42, t.m43, t.m44};
}

Transform3D fromArray(const Matrix& m)
{
    Transform3D t;
    t.m11 = m[0], t.m12 = m[1], t.m13 = m[2], t.m14 = m[3];
    t.m21 = m[4], t.m22 = m[5], t.m23 = m[6], t.m24 = m[7];
    t.m31 = m[8], t.m32 = m[9], t.m33 = m[10], t.m34 = m[11];
    t.m41 = m[12], t.m42 = m[13], t.m43 = m[14], t.m44 = m[15];
    return t;
}

} // namespace

Transform3D Transform3D::makeTranslation(double tx, double ty, double tz)
{
    Transform3D t;
    t.m41 = tx, t.m42 = ty, t.m43 = tz;
    return t;
}

Transform3D Transform3D::makeScale(double sx, double sy, double sz)
{
    Transform3D t;
    t.m11 = sx, t.m22 = sy, t.m33 = sz;
    return t;
}

// Axis-angle rotation laid out for row vectors. A quarter turn about z has c = 0 and s = 1, giving
// m11 = 0, m12 = 1, m21 = -1 and m22 = 0, so (1, 0) goes to (0, 1).
Transform3D Transform3D::makeRotation(double angle, double x, double y, double z)
{
    double length = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction and yields the identity instead of a division by zero. Written
    // as a negation, the test also catches NaN.
    if (!(length > 0.0)) return {};
    x /= length, y /= length, z /= length;
    double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
    Transform3D t;
    t.m11 = x * x * k + c, t.m12 = x * y * k + z * s, t.m13 = x * z * k - y * s;
    t.m21 = y * x * k - z * s, t.m22 = y * y * k + c, t.m23 = y * z * k + x * s;
    t.m31 = z * x * k + y * s, t.m32 = z * y * k - x * s, t.m33 = z * z * k + c;
    return t;
}

Transform3D Transform3D::makeAffine(const AffineTransform& a)
{
    Transform3D t;
    t.m11 = a.a, t.m12 = a.b, t.m21 = a.c, t.m22 = a.d, t.m41 = a.tx, t.m42 = a.ty;
    return t;
}

bool Transform3D::isAffine() const
{
    // The comparisons are exact, so a tiny rounding residue in any of these fields makes the
    // matrix count as not affine.
    return m13 == 0 && m14 == 0 && m23 == 0 && m24 == 0 && m31 == 0 && m32 == 0 && m33 == 1
        && m34 == 0 && m43 == 0 && m44 == 1;
}

Transform3D Transform3D::concat(const Transform3D& other) const
{
    Matrix a = toArray(*this), b = toArray(other), r{};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + col];
            r[row * 4 + col] = sum;
        }
    return fromArray(r);
}

Transform3D Transform3D::translated(double tx, double ty, double tz) const
{
    // The new step comes before the existing transform. A scale by 2 then translated by 10 takes x
    // = 1 to (1 + 10) * 2 = 22, not to 12.
    return makeTranslation(tx, ty, tz).concat(*this);
}

Transform3D Transform3D::scaled(double sx, double sy, double sz) const
{
    return makeScale(sx, sy, sz).concat(*this);
}

Transform3D Transform3D::rotated(double angle, double x, double y, double z) const
{
    return makeRotation(angle, x, y, z).concat(*this);
}

Transform3D Transform3D::inverted(bool* invertible) const
{
    // Gauss-Jordan elimination with partial pivoting.
    Matrix a = toArray(*this), inv = toArray(Transform3D());
    // Every row operation on a is repeated on inv. Once a has become the identity, inv holds the
    // inverse.
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(a[row * 4 + col]) > std::fabs(a[pivot * 4 + col])) pivot = row;
        // The limit is absolute, so a scale of 1e-13 along one axis already counts as singular.
        if (std::fabs(a[pivot * 4 + col]) < 1e-12) {
            if (invertible) *invertible = false;
            return {};
        }
        if (pivot != col)
            for (int k = 0; k < 4; ++k) {
                std::swap(a[col * 4 + k], a[pivot * 4 + k]);
                std::swap(inv[col * 4 + k], inv[pivot * 4 + k]);
            }
        // The divisor is copied first because the loop overwrites the pivot element itself.
        double d = a[col * 4 + col];
        for (int k = 0; k < 4; ++k) a[col * 4 + k] /= d, inv[col * 4 + k] /= d;
        for (int row = 0; row < 4; ++row) {
            if (row == col) continue;
            double f = a[row * 4 + col];
            if (f == 0.0) continue;
            for (int k = 0; k < 4; ++k) a[row * 4 + k] -= f * a[col * 4 + k], inv[row * 4 + k] -= f * inv[col * 4 + k];
        }
    }
    if (invertible) *invertible = true;
    return fromArray(inv);
}

Transform3D Transform3D::interpolate(const Transform3D& from, const Transform3D& to, double fraction)
{
    Matrix a = toArray(from), b = toArray(to), r{};
    // The fraction is not clamped: from 0 to 10, a fraction of 1.2 gives 12.
    for (int i = 0; i < 16; ++i) r[i] = a[i] + (b[i] - a[i]) * fraction;
    return fromArray(r);
}

} // namespace platform
