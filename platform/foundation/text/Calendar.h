#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/text/Locale.h"
#include "platform/foundation/text/TimeZone.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace platform {

// Calendar fields of a date, or the amounts to add or the difference between two dates. A field
// that was not asked for, or is not to be used, is empty. Months and days count from 1;
// weekday 1 is Sunday; era 1 is AD.
struct DateComponents {
    // Initialised so that designated initialisers naming only some fields draw no warning.
    std::optional<int> era = {}, year = {}, month = {}, day = {}, hour = {}, minute = {}, second = {},
                       nanosecond = {};
    std::optional<int> weekday = {}, weekdayOrdinal = {}, weekOfMonth = {}, weekOfYear = {},
                       yearForWeekOfYear = {};

    bool operator==(const DateComponents&) const = default;
};

// The Gregorian calendar (ICU) in a time zone, with a first weekday and a minimum number of days
// in the first week of a year. A value: copies are independent. All methods may be called from
// several threads at once (the ICU state is guarded).
class Calendar {
public:
    enum Unit : uint32_t {
        Era = 1u << 1,
        Year = 1u << 2,
        Month = 1u << 3,
        Day = 1u << 4,
        Hour = 1u << 5,
        Minute = 1u << 6,
        Second = 1u << 7,
        Weekday = 1u << 9,
        WeekdayOrdinal = 1u << 10,
        WeekOfMonth = 1u << 12,
        WeekOfYear = 1u << 13,
        YearForWeekOfYear = 1u << 14,
        Nanosecond = 1u << 15,
    };
    using Units = uint32_t;

    struct Range {
        int location = 0;
        int length = 0;
        bool operator==(const Range&) const = default;
    };
    struct Interval {
        Date start;
        double duration = 0.0;
        bool operator==(const Interval&) const = default;
    };

    // First weekday and minimum days of the first week come from the locale.
    explicit Calendar(const TimeZone& zone = TimeZone::defaultZone(), const Locale& locale = Locale::current());
    // The default zone and the current locale.
    static Calendar current();

    Calendar(const Calendar& other);
    Calendar& operator=(const Calendar& other);
    ~Calendar();

    TimeZone timeZone() const { return m_zone; }
    void setTimeZone(const TimeZone& zone);
    Locale locale() const { return m_locale; }
    int firstWeekday() const;
    void setFirstWeekday(int weekday); // 1 (Sunday) … 7 (Saturday); other values are ignored
    int minimumDaysInFirstWeek() const;
    void setMinimumDaysInFirstWeek(int days); // 1 … 7; other values are ignored

    DateComponents components(Units units, Date date) const;
    int component(Unit unit, Date date) const;
    // Missing fields take ICU's defaults (1970-01-01 00:00:00). Out-of-range values roll over
    // (day 0 is the last day of the previous month). A day of month wins over week fields.
    std::optional<Date> dateFromComponents(const DateComponents& components) const;

    // Adds from the largest unit to the smallest; days and larger keep the wall-clock time across
    // daylight-saving changes, hours and smaller add elapsed time.
    Date dateByAddingComponents(const DateComponents& components, Date date) const;
    Date dateByAddingUnit(Unit unit, int value, Date date) const;

    // The calendar interval of the unit (Day, Week*, Month, Year, Hour, Minute, Second) holding
    // the date: its first moment and its length in seconds.
    std::optional<Interval> dateIntervalOfUnit(Unit unit, Date date) const;
    Date startOfDay(Date date) const;
    Date startOfWeek(Date date) const;
    Date startOfMonth(Date date) const;
    Date startOfYear(Date date) const;

    // Range of values the smaller unit takes in the larger unit holding the date: days in a
    // month or year, weekdays in a week, weeks in a month or year, months in a year, hours in a
    // day, minutes in an hour, seconds in a minute. Nothing for other pairs.
    std::optional<Range> rangeOfUnit(Unit smaller, Unit larger, Date date) const;
    // The smallest and largest values a unit can take in any date ({1, 7} for weekdays).
    Range maximumRangeOfUnit(Unit unit) const;
    // Position (from 1) of the smaller unit holding the date within the larger: day in month,
    // week or year; weekday in week or month; week in month or year; month in year; hour in day;
    // minute in hour; second in minute. Nothing for other pairs.
    std::optional<int> ordinalityOfUnit(Unit smaller, Unit larger, Date date) const;

    bool isDateInSameDayAsDate(Date a, Date b) const;
    // Difference from `from` to `to` in the given units, largest first; only whole units count.
    DateComponents components(Units units, Date from, Date to) const;

private:
    std::optional<Interval> intervalLocked(Unit unit, Date date) const;

    Locale m_locale;
    TimeZone m_zone;
    mutable std::mutex m_mutex;
    std::unique_ptr<icu::Calendar> m_calendar;
};

} // namespace platform
