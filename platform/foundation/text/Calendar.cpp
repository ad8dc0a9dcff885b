/*
 * Gregorian date arithmetic runs through one ICU calendar object per Calendar: a method loads a
 * date or fields into it, lets ICU compute, and reads the result back. Even const methods change
 * that object, so they hold m_mutex while they use it. ICU receives dates as whole milliseconds;
 * nanoseconds and the remainder are worked out beside it. One table links units, ICU fields and
 * DateComponents members, and its order drives both adding and taking differences.
 */
#include "platform/foundation/text/Calendar.h"

#include "platform/foundation/text/IcuSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace platform {

namespace {

// The member pointer lets one loop read or write whichever component an entry names.
struct CalendarUnitField {
    Calendar::Unit unit;
    UCalendarDateFields field;
    std::optional<int> DateComponents::*member;
};

// Largest first: the order in which amounts are added and differences taken.
constexpr std::array<CalendarUnitField, 12> kCalendarFields{{
    {Calendar::Era, UCAL_ERA, &DateComponents::era},
    {Calendar::Year, UCAL_YEAR, &DateComponents::year},
    {Calendar::YearForWeekOfYear, UCAL_YEAR_WOY, &DateComponents::yearForWeekOfYear},
    {Calendar::Month, UCAL_MONTH, &DateComponents::month},
    {Calendar::WeekOfYear, UCAL_WEEK_OF_YEAR, &DateComponents::weekOfYear},
    {Calendar::WeekOfMonth, UCAL_WEEK_OF_MONTH, &DateComponents::weekOfMonth},
    {Calendar::WeekdayOrdinal, UCAL_DAY_OF_WEEK_IN_MONTH, &DateComponents::weekdayOrdinal},
    {Calendar::Weekday, UCAL_DAY_OF_WEEK, &DateComponents::weekday},
    {Calendar::Day, UCAL_DATE, &DateComponents::day},
    {Calendar::Hour, UCAL_HOUR_OF_DAY, &DateComponents::hour},
    {Calendar::Minute, UCAL_MINUTE, &DateComponents::minute},
    {Calendar::Second, UCAL_SECOND, &DateComponents::second},
}};

// Matches the unit exactly, so a mask of several units gives nullptr, and so does Nanosecond,
// which has no entry in the table.
const CalendarUnitField* calendarFieldOf(Calendar::Unit unit)
{
    for (const auto& entry : kCalendarFields)
        if (entry.unit == unit) return &entry;
    return nullptr;
}

// Flooring keeps the fraction non-negative before the reference date: -0.25 s floors to -1 and
// gives 750000000. The cap catches a fraction such as 0.9999999999, which would otherwise round up
// to a full second.
int calendarNanoseconds(Date date)
{
    const double seconds = date.timeIntervalSinceReferenceDate;
    const double fraction = seconds - std::floor(seconds);
    return int(std::min(999999999.0, std::floor(fraction * 1e9 + 0.5)));
}

// ICU works in whole milliseconds; the part below is carried around it.
struct SplitMillis {
    UDate whole;
    double rest;
};

// Floors instead of truncating, so the rest is never negative: 1234.25 splits into 1234 and 0.25,
// and -0.25 into -1 and 0.75.
SplitMillis calendarSplit(Date date)
{
    const UDate millis = icusupport::toUDate(date);
    const UDate whole = std::floor(millis);
    return {whole, millis - whole};
}

// Infinity and NaN have no calendar fields, so callers test for them before setting the ICU time.
bool calendarUsable(Date date)
{
    return std::isfinite(date.timeIntervalSinceReferenceDate);
}

} // namespace

Calendar::Calendar(const TimeZone& zone, const Locale& locale) : m_locale(locale), m_zone(zone)
{
    UErrorCode status = U_ZERO_ERROR;
    m_calendar = std::make_unique<icu::GregorianCalendar>(zone.icuTimeZone(), locale.icuLocale(), status);
    // When ICU cannot build a calendar for the locale, the root locale supplies the week rules,
    // while m_locale still reports the locale that was asked for.
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        m_calendar = std::make_unique<icu::GregorianCalendar>(zone.icuTimeZone(), icu::Locale::getRoot(), status);
    }
    // Lenient mode lets out-of-range fields roll over. intervalLocked depends on it when it asks
    // for day + 1 or month + 1.
    m_calendar->setLenient(true);
    // A wall-clock time that occurs twice (autumn) means its first occurrence, so that the start
    // of a day is never after a moment of that day.
    m_calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
}

Calendar Calendar::current()
{
    return Calendar(TimeZone::defaultZone(), Locale::current());
}

Calendar::Calendar(const Calendar& other)
{
    // The source needs the lock because its const methods move its ICU calendar. The new object
    // has its own mutex, and no other thread can use it yet.
    std::lock_guard lock(other.m_mutex);
    m_locale = other.m_locale;
    m_zone = other.m_zone;
    m_calendar.reset(other.m_calendar->clone());
}

// Copies under the other object's lock, then stores under this one's, without holding both.
// Otherwise two threads running a = b and b = a could wait for each other forever.
Calendar& Calendar::operator=(const Calendar& other)
{
    if (this == &other) return *this;
    std::unique_ptr<icu::Calendar> copy;
    Locale locale;
    TimeZone zone;
    {
        std::lock_guard lock(other.m_mutex);
        copy.reset(other.m_calendar->clone());
        locale = other.m_locale;
        zone = other.m_zone;
    }
    std::lock_guard lock(m_mutex);
    m_calendar = std::move(copy);
    m_locale = locale;
    m_zone = zone;
    return *this;
}

// Defined here because the header only forward-declares icu::Calendar, and the unique_ptr needs
// the complete type to delete it.
Calendar::~Calendar() = default;

// The zone is held twice, in m_zone for timeZone() and inside the ICU calendar for the arithmetic,
// so both must change together.
void Calendar::setTimeZone(const TimeZone& zone)
{
    std::lock_guard lock(m_mutex);
    m_zone = zone;
    m_calendar->setTimeZone(zone.icuTimeZone());
}

int Calendar::firstWeekday() const
{
    std::lock_guard lock(m_mutex);
    UErrorCode status = U_ZERO_ERROR;
    return int(m_calendar->getFirstDayOfWeek(status));
}

void Calendar::setFirstWeekday(int weekday)
{
    if (weekday < 1 || weekday > 7) return;
    std::lock_guard lock(m_mutex);
    // ICU also counts weekdays from Sunday = 1, so the checked number converts directly.
    m_calendar->setFirstDayOfWeek(UCalendarDaysOfWeek(weekday));
}

int Calendar::minimumDaysInFirstWeek() const
{
    std::lock_guard lock(m_mutex);
    return m_calendar->getMinimalDaysInFirstWeek();
}

void Calendar::setMinimumDaysInFirstWeek(int days)
{
    if (days < 1 || days > 7) return;
    std::lock_guard lock(m_mutex);
    m_calendar->setMinimalDaysInFirstWeek(uint8_t(days));
}

DateComponents Calendar::components(Units units, Date date) const
{
    DateComponents result;
    if (!calendarUsable(date)) return result;
    std::lock_guard lock(m_mutex);
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(calendarSplit(date).whole, status);
    for (const auto& entry : kCalendarFields) {
        if (!(units & entry.unit)) continue;
        int value = m_calendar->get(entry.field, status);
        // ICU months count from 0, those of DateComponents from 1: January is read as 0 and stored
        // as 1.
        if (entry.field == UCAL_MONTH) ++value;
        result.*entry.member = value;
    }
    // ICU calls do nothing once status holds an error, so one test covers setTime and the reads. A
    // failure discards the fields already filled.
    if (U_FAILURE(status)) return {};
    if (units & Nanosecond) result.nanosecond = calendarNanoseconds(date);
    return result;
}

// Fills a DateComponents for the one unit and picks its member through the table. The answer is 0
// for a non-finite date, an ICU failure or a unit without an entry.
int Calendar::component(Unit unit, Date date) const
{
    const DateComponents parts = components(unit, date);
    if (unit == Nanosecond) return parts.nanosecond.value_or(0);
    const CalendarUnitField* entry = calendarFieldOf(unit);
    return entry ? (parts.*(entry->member)).value_or(0) : 0;
}

std::optional<Date> Calendar::dateFromComponents(const DateComponents& parts) const
{
    std::lock_guard lock(m_mutex);
    // Drops the fields left by an earlier call, which would otherwise stand in for components
    // missing from parts.
    m_calendar->clear();
    // ICU resolves conflicting fields by the most recently set ones: week fields go first so that
    // an explicit day of month wins.
    static constexpr Unit kOrder[] = {YearForWeekOfYear, WeekOfYear, WeekOfMonth, WeekdayOrdinal, Weekday, Era,
                                      Year, Month, Day, Hour, Minute, Second};
    for (Unit unit : kOrder) {
        // Needs no null test as long as the units in kOrder all have a table entry.
        const CalendarUnitField* entry = calendarFieldOf(unit);
        const std::optional<int>& value = parts.*(entry->member);
        if (value) m_calendar->set(entry->field, entry->field == UCAL_MONTH ? *value - 1 : *value);
    }
    double extraSeconds = 0.0;
    if (parts.nanosecond) {
        // ICU takes the whole milliseconds and the rest is added afterwards: 123456789 ns sets 123
        // ms and leaves 0.000456789 s.
        m_calendar->set(UCAL_MILLISECOND, *parts.nanosecond / 1000000);
        extraSeconds = (*parts.nanosecond % 1000000) / 1e9;
    }
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = m_calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return icusupport::fromUDate(millis).dateByAddingTimeInterval(extraSeconds);
}

Date Calendar::dateByAddingComponents(const DateComponents& parts, Date date) const
{
    if (!calendarUsable(date)) return date;
    const SplitMillis start = calendarSplit(date);
    UDate millis;
    {
        std::lock_guard lock(m_mutex);
        UErrorCode status = U_ZERO_ERROR;
        m_calendar->setTime(start.whole, status);
        for (const auto& entry : kCalendarFields) {
            const std::optional<int>& value = parts.*(entry.member);
            // Each addition starts from the result of the one before, so the table order matters:
            // 31 January 2023 plus one month and one day goes to 28 February, then to 1 March.
            if (value && *value != 0) m_calendar->add(entry.field, *value, status);
        }
        millis = m_calendar->getTime(status);
        if (U_FAILURE(status)) return date;
    }
    const double nanos = parts.nanosecond.value_or(0);
    // Puts back the part of a millisecond split off at the start, then adds the nanoseconds, which
    // have no ICU field in the table.
    return Date::fromUnixTime((millis + start.rest) / 1000.0 + nanos / 1e9);
}

Date Calendar::dateByAddingUnit(Unit unit, int value, Date date) const
{
    DateComponents parts;
    if (unit == Nanosecond) {
        parts.nanosecond = value;
    } else if (const CalendarUnitField* entry = calendarFieldOf(unit)) {
        parts.*(entry->member) = value;
    }
    return dateByAddingComponents(parts, date);
}

// The caller must hold m_mutex; locking it here again would deadlock, as it is not recursive. The
// ICU calendar is left at another moment than the date.
std::optional<Calendar::Interval> Calendar::intervalLocked(Unit unit, Date date) const
{
    UErrorCode status = U_ZERO_ERROR;
    const UDate whole = calendarSplit(date).whole;
    m_calendar->setTime(whole, status);
    const int extendedYear = m_calendar->get(UCAL_EXTENDED_YEAR, status);
    const int month = m_calendar->get(UCAL_MONTH, status);
    const int day = m_calendar->get(UCAL_DATE, status);
    const int weekday = m_calendar->get(UCAL_DAY_OF_WEEK, status);
    const int firstDay = int(m_calendar->getFirstDayOfWeek(status));
    // These are milliseconds to subtract, not field values. At 10:25:30.500 they are 1500000,
    // 30000 and 500, so the minute starts 30500 ms earlier.
    const int hourPart = m_calendar->get(UCAL_MINUTE, status) * 60000;
    const int minutePart = m_calendar->get(UCAL_SECOND, status) * 1000;
    const int secondPart = m_calendar->get(UCAL_MILLISECOND, status);
    if (U_FAILURE(status)) return std::nullopt;

    // Clears the calendar, so the fields of the date must be read before the first call. The
    // extended year runs on through the eras, so no era has to be set.
    auto midnight = [&](int y, int m, int d) {
        m_calendar->clear();
        m_calendar->set(UCAL_EXTENDED_YEAR, y);
        m_calendar->set(UCAL_MONTH, m);
        m_calendar->set(UCAL_DATE, d);
        return m_calendar->getTime(status);
    };
    UDate start = 0, end = 0;
    switch (unit) {
    case Second:
        start = whole - secondPart;
        end = start + 1000.0;
        break;
    case Minute:
        start = whole - minutePart - secondPart;
        end = start + 60000.0;
        break;
    case Hour:
        start = whole - hourPart - minutePart - secondPart;
        end = start + 3600000.0;
        break;
    case Day:
    case Weekday:
        start = midnight(extendedYear, month, day);
        // Uses the next midnight instead of adding 24 hours, so a day with a daylight-saving
        // change comes out shorter or longer.
        end = midnight(extendedYear, month, day + 1);
        break;
    case WeekOfYear:
    case WeekOfMonth:
    case WeekdayOrdinal: {
        // Days since the week began. With Monday (2) first, Wednesday (4) gives 2 and Sunday (1)
        // gives 6; adding 7 keeps the remainder from going negative.
        const int back = (weekday - firstDay + 7) % 7;
        start = midnight(extendedYear, month, day - back);
        end = midnight(extendedYear, month, day - back + 7);
        break;
    }
    case Month:
        start = midnight(extendedYear, month, 1);
        // For December the month is 11, and 12 rolls over to January of the next year.
        end = midnight(extendedYear, month + 1, 1);
        break;
    case Year:
    case YearForWeekOfYear:
        start = midnight(extendedYear, 0, 1);
        end = midnight(extendedYear + 1, 0, 1);
        break;
    default:
        return std::nullopt;
    }
    if (U_FAILURE(status)) return std::nullopt;
    return Interval{icusupport::fromUDate(start), (end - start) / 1000.0};
}

std::optional<Calendar::Interval> Calendar::dateIntervalOfUnit(Unit unit, Date date) const
{
    if (!calendarUsable(date)) return std::nullopt;
    std::lock_guard lock(m_mutex);
    return intervalLocked(unit, date);
}

// Like the other startOf methods, returns the date unchanged when no interval can be computed.
Date Calendar::startOfDay(Date date) const
{
    const auto interval = dateIntervalOfUnit(Day, date);
    return interval ? interval->start : date;
}

Date Calendar::startOfWeek(Date date) const
{
    const auto interval = dateIntervalOfUnit(WeekOfYear, date);
    return interval ? interval->start : date;
}

Date Calendar::startOfMonth(Date date) const
{
    const auto interval = dateIntervalOfUnit(Month, date);
    return interval ? interval->start : date;
}

Date Calendar::startOfYear(Date date) const
{
    const auto interval = dateIntervalOfUnit(Year, date);
    return interval ? interval->start : date;
}

std::optional<Calendar::Range> Calendar::rangeOfUnit(Unit smaller, Unit larger, Date date) const
{
    if (!calendarUsable(date)) return std::nullopt;
    const bool inWeek = larger == WeekOfYear || larger == WeekOfMonth;
    // These pairs have fixed answers that don't depend on the date, so they need neither the lock
    // nor ICU.
    if (smaller == Weekday && inWeek) return Range{1, 7};
    if (smaller == Month && larger == Year) return Range{1, 12};
    if (smaller == Hour && larger == Day) return Range{0, 24};
    if ((smaller == Minute && larger == Hour) || (smaller == Second && larger == Minute)) return Range{0, 60};

    UCalendarDateFields field;
    if (smaller == Day && larger == Month)
        field = UCAL_DATE;
    else if (smaller == Day && larger == Year)
        field = UCAL_DAY_OF_YEAR;
    else if (smaller == WeekOfMonth && larger == Month)
        field = UCAL_WEEK_OF_MONTH;
    else if (smaller == WeekOfYear && larger == Year)
        field = UCAL_WEEK_OF_YEAR;
    else
        return std::nullopt;

    std::lock_guard lock(m_mutex);
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(calendarSplit(date).whole, status);
    // The actual limits are those for the loaded date: in February 2024 the days run from 1 to 29,
    // giving {1, 29}.
    const int low = m_calendar->getActualMinimum(field, status);
    const int high = m_calendar->getActualMaximum(field, status);
    if (U_FAILURE(status)) return std::nullopt;
    return Range{low, high - low + 1};
}

Calendar::Range Calendar::maximumRangeOfUnit(Unit unit) const
{
    // Answered before the lookup, which has no entry for nanoseconds and would lead to the empty
    // range.
    if (unit == Nanosecond) return Range{0, 1000000000};
    const CalendarUnitField* entry = calendarFieldOf(unit);
    if (!entry) return {};
    std::lock_guard lock(m_mutex);
    int low = m_calendar->getMinimum(entry->field);
    int high = m_calendar->getMaximum(entry->field);
    // Shifts ICU's months 0 to 11 to 1 to 12, so the result is {1, 12}.
    if (entry->field == UCAL_MONTH) {
        ++low;
        ++high;
    }
    if (entry->field == UCAL_HOUR_OF_DAY) return Range{0, 24};
    return Range{low, high - low + 1};
}

std::optional<int> Calendar::ordinalityOfUnit(Unit smaller, Unit larger, Date date) const
{
    if (!calendarUsable(date)) return std::nullopt;
    const bool inWeek = larger == WeekOfYear || larger == WeekOfMonth;
    const bool weekUnit = smaller == WeekOfYear || smaller == WeekOfMonth;
    std::lock_guard lock(m_mutex);
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(calendarSplit(date).whole, status);
    auto get = [&](UCalendarDateFields field) { return m_calendar->get(field, status); };
    std::optional<int> result;
    // Counts from the calendar's first weekday: with Monday (2) first, Sunday (1) gives (1 - 2 +
    // 7) % 7 + 1 = 7.
    if ((smaller == Day || smaller == Weekday) && inWeek)
        result = (get(UCAL_DAY_OF_WEEK) - int(m_calendar->getFirstDayOfWeek(status)) + 7) % 7 + 1;
    else if (smaller == Weekday && larger == Month)
        result = get(UCAL_DAY_OF_WEEK_IN_MONTH);
    else if (smaller == Day && larger == Month)
        result = get(UCAL_DATE);
    else if (smaller == Day && larger == Year)
        result = get(UCAL_DAY_OF_YEAR);
    else if (weekUnit && larger == Month)
        result = get(UCAL_WEEK_OF_MONTH);
    else if (weekUnit && larger == Year)
        result = get(UCAL_WEEK_OF_YEAR);
    else if (smaller == Month && larger == Year)
        result = get(UCAL_MONTH) + 1;
    else if (smaller == Hour && larger == Day)
        result = get(UCAL_HOUR_OF_DAY) + 1;
    else if (smaller == Minute && larger == Hour)
        result = get(UCAL_MINUTE) + 1;
    else if (smaller == Second && larger == Minute)
        result = get(UCAL_SECOND) + 1;
    else if (smaller == Year && larger == Era)
        result = get(UCAL_YEAR);
    if (U_FAILURE(status)) return std::nullopt;
    return result;
}

bool Calendar::isDateInSameDayAsDate(Date a, Date b) const
{
    // The era is included because year numbers repeat on either side of year 1.
    const Units units = Era | Year | Month | Day;
    return components(units, a) == components(units, b);
}

DateComponents Calendar::components(Units units, Date from, Date to) const
{
    DateComponents result;
    if (!calendarUsable(from) || !calendarUsable(to)) return result;
    const SplitMillis start = calendarSplit(from);
    // Shifts the target by the same fraction that was cut from the start, so the distance stays
    // exact: 1000.25 to 2000.25 is measured as 1000 to 2000.
    const UDate target = icusupport::toUDate(to) - start.rest;
    std::lock_guard lock(m_mutex);
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(start.whole, status);
    for (const auto& entry : kCalendarFields) {
        // fieldDifference also moves the calendar forward by the amount it returns, so the next
        // smaller unit measures only what remains. From 1 January to 3 February, month and day
        // give 1 and 2.
        if (units & entry.unit) result.*entry.member = m_calendar->fieldDifference(target, entry.field, status);
    }
    if (units & Nanosecond) {
        const UDate reached = m_calendar->getTime(status);
        // Takes what the larger units left over, in milliseconds times 1e6. The clamp keeps the
        // conversion to int defined: 5 s asked for in nanoseconds alone gives INT32_MAX.
        result.nanosecond = int(std::clamp<double>(std::round((target - reached) * 1e6), INT32_MIN, INT32_MAX));
    }
    if (U_FAILURE(status)) return {};
    return result;
}

} // namespace platform
