#pragma once

#include "platform/foundation/values/Geometry.h"

// Projected points to pixels at a scale: ((x·a + b)·scale, (y·c + d)·scale), and back. A value.
class BRMapTransformation {
public:
    constexpr BRMapTransformation(double a, double b, double c, double d) : m_a(a), m_b(b), m_c(c), m_d(d) {}

    // (1/(2π), 0.5, −1/(2π), 0.5): the world's north-west corner at (0, 0), y growing southwards.
    static constexpr BRMapTransformation sphericalMercatorTransformation()
    {
        return {0.15915494309189535, 0.5, -0.15915494309189535, 0.5};
    }
    // (0.5/(π·r_major), 0.5, −0.5/(π·r_minor), 0.5) for the ellipsoidal projection.
    static BRMapTransformation mercatorTransformation();

    constexpr platform::Point transform(platform::Point p, double scale) const
    {
        return {(p.x * m_a + m_b) * scale, (p.y * m_c + m_d) * scale};
    }
    constexpr platform::Point untransform(platform::Point p, double scale) const
    {
        return {(p.x / scale - m_b) / m_a, (p.y / scale - m_d) / m_c};
    }

    double a() const { return m_a; }
    double b() const { return m_b; }
    double c() const { return m_c; }
    double d() const { return m_d; }

private:
    double m_a, m_b, m_c, m_d;
};
