#pragma once

#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/text/TimeZone.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

// Calendar arithmetic on dates and the time-stamp texts of activity files. Each function with a
// calendar argument has a twin without it that uses currentCalendarWithCustomFirstWeekDay().

// The framework's unit mask of the date-shifting functions (not the calendar's unit numbers).
enum BRDateUnits : unsigned {
    BRDateUnitStartOfToday = 2, // only for dateBySubtractingUnitsFromToday
    BRDateUnitHour = 4,
    BRDateUnitDay = 8,
    BRDateUnitWeek = 16,
    BRDateUnitMonth = 32,
    BRDateUnitQuarter = 64, // three months
    BRDateUnitYear = 128,
};

// -1, 0 or 1 by era, then year, month and day of the two dates; the time of day is ignored.
int compareByEraYearMonthDay(platform::Date date, platform::Date other, const platform::Calendar& calendar);
int compareByEraYearMonthDay(platform::Date date, platform::Date other);

// Midnight (the first moment) of the date's day, and of the following day.
platform::Date startOfDay(platform::Date date, const platform::Calendar& calendar);
platform::Date startOfDay(platform::Date date);
platform::Date startOfNextDay(platform::Date date, const platform::Calendar& calendar);
platform::Date startOfNextDay(platform::Date date);

// The start of the first day of the date's week (by the calendar's first weekday; never after
// the date's own day), of the week's last day (six days later, its start, not its end), and of
// the first day of the next week (one week later, keeping wall-clock midnight across changes of
// daylight saving).
platform::Date firstDayOfWeek(platform::Date date, const platform::Calendar& calendar);
platform::Date firstDayOfWeek(platform::Date date);
platform::Date lastDayOfWeek(platform::Date date, const platform::Calendar& calendar);
platform::Date lastDayOfWeek(platform::Date date);
platform::Date firstDayOfNextWeek(platform::Date date, const platform::Calendar& calendar);
platform::Date firstDayOfNextWeek(platform::Date date);

// Midnight of the first day of the date's month, of the next month, of the date's year.
platform::Date firstDayOfMonth(platform::Date date, const platform::Calendar& calendar);
platform::Date firstDayOfMonth(platform::Date date);
platform::Date firstDayOfNextMonth(platform::Date date, const platform::Calendar& calendar);
platform::Date firstDayOfNextMonth(platform::Date date);
platform::Date firstDayOfYear(platform::Date date, const platform::Calendar& calendar);
platform::Date firstDayOfYear(platform::Date date);

// Whole days from `earlier` to date (negative when `earlier` is later; partial days do not count).
int64_t numberOfDaysSince(platform::Date date, platform::Date earlier, const platform::Calendar& calendar);
int64_t numberOfDaysSince(platform::Date date, platform::Date earlier);

// The date moved by `offset` units of the first unit of the mask in the order hour, day, week,
// month, quarter, year; the offset is added as given (negative goes back). A mask without a unit
// gives the date itself.
platform::Date dateBySubtractingUnits(platform::Date date, unsigned units, int64_t offset,
                                      const platform::Calendar& calendar);
platform::Date dateBySubtractingUnits(platform::Date date, unsigned units, int64_t offset);
// The same from now, or from the start of today when the mask holds BRDateUnitStartOfToday. The
// present can be given (`now`), so that a caller working out several dates reads the clock once.
platform::Date dateBySubtractingUnitsFromToday(unsigned units, int64_t offset, const platform::Calendar& calendar,
                                               platform::Date now);
platform::Date dateBySubtractingUnitsFromToday(unsigned units, int64_t offset, const platform::Calendar& calendar);
platform::Date dateBySubtractingUnitsFromToday(unsigned units, int64_t offset);

// Time stamps of the form "2014-05-01 12:00:00 +0200", exactly.
std::optional<platform::Date> dateWithTimestamp(const QString& text);

// ISO-8601-like time stamps of activity files: a date, "T" or a blank, a time, an optional
// fraction of seconds (dropped) and an optional zone: "Z", "+hh:mm" or "+hhmm" (an offset of
// other than four digits counts as UTC), or a zone name ("Europe/Berlin"; an unknown name is
// logged and read as the local zone). A named zone applies with its offset at that date. A text
// without zone is UTC, or, with useTimeZone and a zone given, wall-clock time in that zone.
// Nothing (logged) for a text without date or time or one that does not read; nothing, silently,
// for a null text.
std::optional<platform::Date> dateWithGPSTimeStampInTimeZone(const QString& text,
                                                            const std::optional<platform::TimeZone>& zone,
                                                            bool useTimeZone);
// With useLocalTimeZone a text without zone is local time, else UTC.
std::optional<platform::Date> dateWithGPSTimeStampUsingLocalTimezone(const QString& text, bool useLocalTimeZone);
std::optional<platform::Date> dateWithGPSTimeStamp(const QString& text);
// dateWithGPSTimeStamp of UTF-8 text (the time stamps of a parsed file, without a text object
// for the common form).
std::optional<platform::Date> dateWithGPSTimeStampUTF8(std::string_view text);

// UTC texts of exported files and import hashes: "2014-05-01T10:00:00Z" and "2014-05-01".
QString GPSTimeStamp(platform::Date date);
QString GPSDate(platform::Date date);
