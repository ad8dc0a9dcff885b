#pragma once

#include <cmath>
#include <cstdint>

// Plain number helpers: readable axis steps and limits, clamping, damped over-scroll and
// three-way comparisons. All are pure.

// Decimal exponent of |x|'s leading digit: 0.5 -> -1, 1 -> 0, 99 -> 1, 100 -> 2 (x must not be 0).
double BROrderOfMagnitude(double x);
// |x| rounded to four significant digits (halves away from zero), sign kept.
double BRRoundToSignificantDigits(double x);

// A step of 1, 2 or 5 (and 2.5 and, from 10 on, 7.5 when quarters are allowed) times a power of
// ten near x, with x's sign; 0 for 0.
double BRNiceStep(double x, bool allowQuarters);
inline double BRNiceStepWithQuarters(double x) { return BRNiceStep(x, true); }
// max(1, trunc(|s|)) with the sign of s, s the nice step of x without quarters.
double BRNiceIntegerStep(double x);
// A nice step for a duration in seconds: nice hours above an hour, nice minutes above a minute,
// else 5, 15, 30 or 60 seconds.
double BRNiceTimeStep(double seconds);

// x rounded towards zero to a readable value: two significant digits from 100 on, below that one
// digit plus an optional half (1234 -> 1200, 99.9 -> 95, 0.37 -> 0.35).
double BRRoundDownToReadableValue(double x);
inline double BRTruncatedReadableValue(double x) { return std::trunc(BRRoundDownToReadableValue(x)); }
// A duration rounded down for a time axis limit: readable hours above an hour, whole minutes from
// ten minutes on, below that minutes plus 0, 15, 30 or 45 seconds.
double BRRoundDownDuration(double seconds);

// Damped over-scroll: grows like a quarter sine from 0 to trunc(maxOffset) as |offset| goes from
// 0 to max(extent - maxOffset, maxOffset), cut to whole numbers, sign of the offset kept.
double BRRubberBandOffset(double offset, double maxOffset, double extent);

// fmin(fmax(v, lo), hi): hi wins when lo > hi.
inline double BRClamp(double v, double lo, double hi) { return std::fmin(std::fmax(v, lo), hi); }

// Three-way comparisons usable as sort functions: -1 first is smaller, 0 same, 1 first is larger.
inline int BRCompareIntegers(int64_t a, int64_t b)
{
    // Compared directly: the difference a - b would overflow for values far apart.
    return a < b ? -1 : (a > b ? 1 : 0);
}
inline int BRCompareLongs(int64_t a, int64_t b) { return BRCompareIntegers(a, b); }
// 0 also when either value is not a number.
inline int BRCompareDoubles(double a, double b)
{
    double d = a - b;
    return d < 0.0 ? -1 : (d > 0.0 ? 1 : 0);
}

// Value at t of a one-dimensional cubic Bezier with control values p0 to p3.
inline double BRCubicBezierValue(double t, double p0, double p1, double p2, double p3)
{
    double s = 1.0 - t;
    return s * s * s * p0 + 3.0 * s * s * t * p1 + 3.0 * s * t * t * p2 + t * t * t * p3;
}
