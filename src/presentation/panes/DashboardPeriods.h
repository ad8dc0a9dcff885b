#pragma once

#include "BRFramework/BRDateArithmetic.h"
#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/text/Predicate.h"
#include "platform/foundation/values/Date.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>

// One period the dashboard offers: `interval` units of `dateOption` (weeks, months or years).
struct DashboardStatusIntervalDescription {
    const char* nameKey; // text-table key of the name
    int32_t interval;
    BRDateUnits dateOption;

    QString name() const;
};

// The seven periods in menu order; kDefaultDashboardIntervalIndex (five weeks) is the default.
std::span<const DashboardStatusIntervalDescription> dashboardStatusIntervals();
inline constexpr int32_t kDefaultDashboardIntervalIndex = 2;
// The period a stored index names: stored settings are outside input, so an index outside the
// table (−1 when never chosen, or anything else) gives the default.
int32_t dashboardIntervalIndex(int64_t storedIndex);

// The dashboard's date arithmetic for one period length, in one calendar (the user's first weekday)
// and at one "now" (the caller's clock, so tests pin it). An end day is any moment of the last day
// of a period; an absent end day means the period ends today. Values only; any thread.
class DashboardPeriodCalendar {
public:
    DashboardPeriodCalendar(platform::Calendar calendar, DashboardStatusIntervalDescription period, platform::Date now)
        : m_calendar(std::move(calendar)), m_period(period), m_now(now)
    {
    }

    const platform::Calendar& calendar() const { return m_calendar; }
    platform::Date now() const { return m_now; }

    // The start of the day after the end day's day (after today without one).
    platform::Date dayAfter(std::optional<platform::Date> endDay) const;
    // The start of the period ending at the end day: the day after, moved back by the period.
    platform::Date periodStart(std::optional<platform::Date> endDay) const;
    // The comparison period's end day: the day before the shown period's start.
    platform::Date comparisonEndDay(std::optional<platform::Date> endDay) const;

    // The end day to show for a requested one: a requested day before today stays; otherwise the
    // newest activity's day when the current period starts after it (the last period with
    // activities), else absent (today).
    std::optional<platform::Date> adjustedEndDay(std::optional<platform::Date> requested,
                                                 std::optional<platform::Date> newestActivityDate) const;
    // The requested end days of the previous and the next period of the one ending at endDay.
    platform::Date previousEndDay(std::optional<platform::Date> endDay) const;
    std::optional<platform::Date> nextEndDay(std::optional<platform::Date> endDay) const;

private:
    platform::Calendar m_calendar;
    DashboardStatusIntervalDescription m_period;
    platform::Date m_now;
};

// The dashboard's activity filters (predicates on an activity's "date" and "activityTypeId").
namespace dashboardfilters {
// "activityTypeId" == id per type, joined with OR; null for no type.
platform::PredicatePtr selectedActivityTypesPredicate(const QStringList& typeIds);
// The parts joined with AND, nulls left out; a single part stands alone, none gives null.
platform::PredicatePtr andPredicateWithSubPredicates(std::vector<platform::PredicatePtr> parts);
// "date" >= start, and "date" < end when given, and the type filter when given.
platform::PredicatePtr periodPredicate(platform::Date start, std::optional<platform::Date> end,
                                       const platform::PredicatePtr& typeFilter);
// "date" < date, and the type filter when given.
platform::PredicatePtr beforeDatePredicate(platform::Date date, const platform::PredicatePtr& typeFilter);
} // namespace dashboardfilters
