#pragma once

#include <QString>
#include <cstdint>

// Small plain functions shared by the model and the views.

// Seconds per 1000 length units from units per second: 1000 / v, and 0 for 0 (no pace).
inline double BRPaceFromSpeed(double v)
{
    return v == 0.0 ? 0.0 : 1000.0 / v;
}

// The zero text for 0, the singular text for 1 and -1, the plural text for every other count.
inline QString BRSelectStringForCount(int64_t count, const QString& zero, const QString& one, const QString& more)
{
    if (count == 0) return zero;
    if (count == 1 || count == -1) return one;
    return more;
}

// Distances from the four edges of a rectangle, in the order top, left, bottom, right.
struct BREdgeInsets {
    double top = 0.0;
    double left = 0.0;
    double bottom = 0.0;
    double right = 0.0;

    bool operator==(const BREdgeInsets&) const = default;
};

inline BREdgeInsets BREdgeInsetsMake(double top, double left, double bottom, double right)
{
    return BREdgeInsets{top, left, bottom, right};
}

inline bool BREdgeInsetsEqual(const BREdgeInsets& a, const BREdgeInsets& b)
{
    return a == b;
}
