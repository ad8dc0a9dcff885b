#pragma once

namespace platform {

// The pacing of an animation: a cubic Bézier curve from (0, 0) to (1, 1) with two control points,
// mapping the fraction of elapsed time to the fraction of change. A plain value; any thread.
class TimingFunction {
public:
    enum class Name { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };

    // Linear.
    TimingFunction() = default;
    TimingFunction(double c1x, double c1y, double c2x, double c2y);
    static TimingFunction named(Name name);

    // The fraction of change at time fraction t (clamped to 0...1).
    double valueAt(double t) const;

    double c1x() const { return m_c1x; }
    double c1y() const { return m_c1y; }
    double c2x() const { return m_c2x; }
    double c2y() const { return m_c2y; }
    bool operator==(const TimingFunction&) const = default;

private:
    double m_c1x = 0.0, m_c1y = 0.0, m_c2x = 1.0, m_c2y = 1.0;
};

} // namespace platform
