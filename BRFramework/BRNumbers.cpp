/*
 * Computes readable steps and limits by splitting a number into a power of ten and a leading
 * factor, then snapping or cutting the factor. The work is done on the absolute value, and signOf
 * puts the sign back at the end. The time functions convert seconds to hours or minutes first and
 * reuse the plain ones.
 */
#include "BRFramework/BRNumbers.h"

namespace {
// -1 for negative values, +1 otherwise (0 and -0 count as positive).
inline double signOf(double x) { return x < 0.0 ? -1.0 : 1.0; }
} // namespace

double BROrderOfMagnitude(double x)
{
    double m = std::fabs(x);
    double e = std::trunc(std::log10(m));
    // trunc cuts towards zero, so values below 1 need one less: log10(0.5) is about -0.3, cut to
    // 0, and the result is -1.
    return m < 1.0 ? e - 1.0 : e;
}

double BRRoundToSignificantDigits(double x)
{
    double m = std::fabs(x);
    double s = std::pow(10.0, double(int64_t(BROrderOfMagnitude(m))));
    return std::round(m / s * 1000.0) / 1000.0 * s * signOf(x);
}

double BRNiceStep(double x, bool allowQuarters)
{
    // log10(0) is minus infinity, so zero has to leave before the exponent is taken.
    if (x == 0.0) return 0.0;
    double m = std::fabs(x);
    double e = BROrderOfMagnitude(m);
    double f = m / std::pow(10.0, e); // in [1, 10); exactly 10 for powers of ten below 1
    double d;
    if (f < 1.5) d = 1.0;
    else if (f < 2.5) d = 2.0;
    else if (allowQuarters && f < 3.5) d = 2.5;
    else if (f < 7.5) d = 5.0;
    else if (allowQuarters && f < 8.5 && e > 0.0) d = 7.5;
    else {
        // Large factors move up to the next power: 90 has e = 1 and f = 9, which gives 100.
        d = 1.0;
        e += 1.0;
    }
    return std::pow(10.0, e) * signOf(x) * d;
}

double BRNiceIntegerStep(double x)
{
    double s = BRNiceStep(x, false);
    return std::fmax(1.0, std::trunc(std::fabs(s))) * signOf(s);
}

double BRNiceTimeStep(double seconds)
{
    double m = std::fabs(seconds);
    double r;
    // 5400 s is 1.5 hours, which snaps to 2 hours, 7200 s.
    if (m > 3600.0) r = BRNiceStep(m / 3600.0, true) * 3600.0;
    else if (m > 60.0) r = BRNiceStep(m / 60.0, true) * 60.0;
    else if (m <= 5.0) r = 5.0;
    else if (m <= 15.0) r = 15.0;
    else if (m <= 30.0) r = 30.0;
    else r = 60.0;
    return r * signOf(seconds);
}

double BRRoundDownToReadableValue(double x)
{
    double m = std::fabs(x);
    int64_t e = int64_t(BROrderOfMagnitude(m));
    // From 100 on the unit is a tenth of the leading power: 5678 has s = 100 and t = 56, giving
    // 5600. Below that, 37 has f = 3.7, cut to 3.5, giving 35.
    double s = std::pow(10.0, double(e > 1 ? e - 1 : e));
    double f = m / s;
    double t = std::trunc(f);
    double value = e > 1 ? t : (f - t >= 0.5 ? t + 0.5 : t);
    return signOf(x) * value * s;
}

double BRRoundDownDuration(double seconds)
{
    double m = std::fabs(seconds);
    double r;
    if (m > 3600.0) {
        r = BRRoundDownToReadableValue(m / 3600.0) * 3600.0;
    } else {
        double b = 0.0;
        if (m > 60.0) b = std::trunc(m / 60.0) * 60.0;
        if (b >= 600.0) {
            r = b;
        } else {
            m -= b;
            // 100 s leaves 40 after one whole minute, so the result is 60 + 30 = 90.
            if (m > 0.0) b += m < 15.0 ? 0.0 : (m < 30.0 ? 15.0 : (m < 45.0 ? 30.0 : 45.0));
            r = b;
        }
    }
    return r * signOf(seconds);
}

double BRRubberBandOffset(double offset, double maxOffset, double extent)
{
    double length = std::fmax(extent - maxOffset, maxOffset);
    // The cap stops theta at pi, where the result reaches its maximum; beyond it the cosine would
    // turn and the offset shrink again.
    double theta = std::fmin(std::fabs(offset), length) / length * M_PI;
    return std::trunc(maxOffset * std::sqrt((1.0 - std::cos(theta)) / 2.0)) * signOf(offset);
}
