#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <optional>

namespace testsupport {
class WallClock;
}

namespace platform {

// A point in time: seconds since 2001-01-01 00:00:00 UTC. A plain value; calendar arithmetic
// lives in Calendar, texts for people in DateFormatter.
struct Date {
    static constexpr double kUnixOffset = 978307200.0;

    double timeIntervalSinceReferenceDate = 0.0;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSinceReference) : timeIntervalSinceReferenceDate(secondsSinceReference) {}

    // The current moment: the system clock's, or in a test program the test's wall clock
    // (tests/support/SteppedClock.h). Any thread.
    static Date now();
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

    constexpr auto operator<=>(const Date&) const = default;

    // ISO 8601 date and time: "2014-05-01T10:00:00Z", "2014-05-01T12:00:00.750+02:00".
    // Reading wants a full date (YYYY-MM-DD), "T" (or "t" or a blank), HH:MM:SS, an optional
    // fraction of 1 to 9 digits after "." or ",", and an optional zone: "Z"/"z", ±HH:MM, ±HHMM or
    // ±HH. A text without a zone is read with offsetWithoutZone seconds east of UTC (0: as UTC).
    // Out-of-range fields (month 13, 31 April, 24:00) and trailing characters make it fail.
    static std::optional<Date> fromISO8601(QStringView text, int offsetWithoutZone = 0);
    // Writes the date at the given offset east of UTC: "Z" for 0, else ±HH:MM. With fractional
    // seconds three digits (milliseconds, rounded) follow the seconds; without, the seconds are
    // truncated. A non-finite date gives an empty text.
    QString iso8601String(int offsetSeconds = 0, bool fractionalSeconds = false) const;

private:
    friend class ::testsupport::WallClock;
    // Makes now() read `source` instead of the system clock; null: the system clock again.
    static void setNowSource(Date (*source)());
};

} // namespace platform
