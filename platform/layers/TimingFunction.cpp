#include "platform/layers/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// One coordinate of the cubic Bézier curve with end points 0 and 1 and control values a and b.
double bezier(double s, double a, double b)
{
    double u = 1.0 - s;
    return 3.0 * u * u * s * a + 3.0 * u * s * s * b + s * s * s;
}

double bezierSlope(double s, double a, double b)
{
    double u = 1.0 - s;
    return 3.0 * u * u * a + 6.0 * u * s * (b - a) + 3.0 * s * s * (1.0 - b);
}

} // namespace

TimingFunction::TimingFunction(double c1x, double c1y, double c2x, double c2y)
    : m_c1x(std::clamp(c1x, 0.0, 1.0)), m_c1y(c1y), m_c2x(std::clamp(c2x, 0.0, 1.0)), m_c2y(c2y)
{
}

TimingFunction TimingFunction::named(Name name)
{
    switch (name) {
    case Name::Linear: return {};
    case Name::EaseIn: return {0.42, 0.0, 1.0, 1.0};
    case Name::EaseOut: return {0.0, 0.0, 0.58, 1.0};
    case Name::EaseInEaseOut: return {0.42, 0.0, 0.58, 1.0};
    case Name::Default: return {0.25, 0.1, 0.25, 1.0};
    }
    return {};
}

double TimingFunction::valueAt(double t) const
{
    t = std::clamp(t, 0.0, 1.0);
    if (t == 0.0 || t == 1.0) return t;
    if (m_c1x == m_c1y && m_c2x == m_c2y) return t; // a straight line
    // Find the curve parameter whose x is t: Newton steps, bisection when they stall. x is
    // monotonic in the parameter because both control x values lie within 0...1.
    double s = t;
    for (int i = 0; i < 8; ++i) {
        double error = bezier(s, m_c1x, m_c2x) - t;
        if (std::fabs(error) < 1e-9) return bezier(s, m_c1y, m_c2y);
        double slope = bezierSlope(s, m_c1x, m_c2x);
        if (std::fabs(slope) < 1e-9) break;
        s -= error / slope;
        if (s < 0.0 || s > 1.0) break;
    }
    double lo = 0.0, hi = 1.0;
    s = t;
    for (int i = 0; i < 60; ++i) {
        double x = bezier(s, m_c1x, m_c2x);
        if (std::fabs(x - t) < 1e-9) break;
        (x < t ? lo : hi) = s;
        s = 0.5 * (lo + hi);
    }
    return bezier(s, m_c1y, m_c2y);
}

} // namespace platform
