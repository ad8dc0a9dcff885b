/*
 * Compares dates and spans by the order of their ends alone.
 */
#include "BRFramework/calendar/BRCalendarDateRange.h"

bool BRCalendarDateRange::containsDate(platform::Date date) const
{
    return date >= from && (excludesEnd ? date < to : date <= to);
}

bool BRCalendarDateRange::isBoundaryDate(platform::Date date) const { return date == from || date == to; }

bool BRCalendarDateRange::intersectsRange(const BRCalendarDateRange& other) const
{
    return other.from <= to && from <= other.to;
}

bool BRCalendarDateRange::containsRange(const BRCalendarDateRange& other) const
{
    // Only this range's excludesEnd counts: a range 0 to 10 excluding its end does not contain its
    // equal.
    return other.from >= from && (excludesEnd ? other.to < to : other.to <= to);
}
