#pragma once

#include "platform/foundation/values/Date.h"

// A span of dates of the calendar: a unit's days, today, the items' overall range. `to` belongs to
// the range unless excludesEnd is set. A plain value.
struct BRCalendarDateRange {
    platform::Date from;
    platform::Date to;
    bool excludesEnd = false;

    static BRCalendarDateRange dateRangeFrom(platform::Date from, platform::Date to, bool excludingEnd = false)
    {
        return {from, to, excludingEnd};
    }

    // from <= date <= to (date < to when excludesEnd).
    bool containsDate(platform::Date date) const;
    // The date is exactly from or to.
    bool isBoundaryDate(platform::Date date) const;
    // The closed intervals overlap, touching at one instant included; excludesEnd is not consulted.
    bool intersectsRange(const BRCalendarDateRange& other) const;
    // other lies inside this range (its `to` before this `to` when this excludes its end).
    bool containsRange(const BRCalendarDateRange& other) const;

    bool operator==(const BRCalendarDateRange&) const = default;
};
