/*
 * Stores a point in time as a double and shifts it by a constant to convert to and from Unix time.
 */
#pragma once

#include <compare>

namespace platform {

// A point in time: seconds since 2001-01-01 00:00:00 UTC.
struct Date {
    static constexpr double kUnixOffset = 978307200.0;

    double timeIntervalSinceReferenceDate = 0.0;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSinceReference) : timeIntervalSinceReferenceDate(secondsSinceReference) {}

    // Unix time 978307201 becomes 1.0, and timeIntervalSince1970() adds the same offset back.
    static constexpr Date fromUnixTime(double unixSeconds) { return Date(unixSeconds - kUnixOffset); }
    constexpr double timeIntervalSince1970() const { return timeIntervalSinceReferenceDate + kUnixOffset; }
    constexpr double timeIntervalSinceDate(Date other) const
    {
        return timeIntervalSinceReferenceDate - other.timeIntervalSinceReferenceDate;
    }
    constexpr Date dateByAddingTimeInterval(double seconds) const
    {
        return Date(timeIntervalSinceReferenceDate + seconds);
    }

    // Comparing doubles gives a partial order: a date holding NaN is neither less than, equal to
    // nor greater than another.
    constexpr auto operator<=>(const Date&) const = default;
};

} // namespace platform
