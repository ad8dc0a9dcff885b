/*
 * Does the dashboard's date arithmetic and builds the activity filters that go with it. A stored
 * index picks an entry of the interval table, the calendar class turns that period and an end day
 * into start, comparison and paging dates, and the filter functions turn dates and type ids into
 * predicates. The calendar's calculations rest on dayAfter, so an absent end day is resolved to
 * today in one place. A null predicate means no restriction throughout.
 */
#include "src/presentation/panes/DashboardPeriods.h"

#include "platform/foundation/text/TextTable.h"

#include <array>

namespace dashboardperiods {

// Stored settings refer to these entries by position, so reordering them changes what a saved
// index means, and kDefaultDashboardIntervalIndex must keep pointing at the five weeks.
constexpr std::array<DashboardStatusIntervalDescription, 7> kIntervals{{
    {"DB:1Week", 1, BRDateUnitWeek},
    {"DB:2Weeks", 2, BRDateUnitWeek},
    {"DB:5Weeks", 5, BRDateUnitWeek},
    {"DB:9Weeks", 9, BRDateUnitWeek},
    {"DB:12Weeks", 12, BRDateUnitWeek},
    {"DB:6Months", 6, BRDateUnitMonth},
    {"DB:12Months", 1, BRDateUnitYear}, // twelve months are one year
}};

using platform::ComparisonPredicate;
using platform::CompoundPredicate;

} // namespace dashboardperiods



QString DashboardStatusIntervalDescription::name() const { return platform::localized(QString::fromLatin1(nameKey)); }

std::span<const DashboardStatusIntervalDescription> dashboardStatusIntervals() { return dashboardperiods::kIntervals; }

int32_t dashboardIntervalIndex(int64_t storedIndex)
{
    // The range is checked in 64 bits before narrowing; 4294967296 would otherwise wrap to 0 and
    // pass as the first entry.
    return storedIndex >= 0 && storedIndex < int64_t(dashboardperiods::kIntervals.size()) ? int32_t(storedIndex)
                                                                        : kDefaultDashboardIntervalIndex;
}

platform::Date DashboardPeriodCalendar::dayAfter(std::optional<platform::Date> endDay) const
{
    return startOfNextDay(endDay.value_or(m_now), m_calendar);
}

platform::Date DashboardPeriodCalendar::periodStart(std::optional<platform::Date> endDay) const
{
    // The sign gives the direction: negative goes back here, positive goes forward in nextEndDay.
    // For one week ending on the 30th, the day after is the 31st and the start is the 24th, so
    // both end days are included.
    return dateBySubtractingUnits(dayAfter(endDay), m_period.dateOption, -m_period.interval, m_calendar);
}

platform::Date DashboardPeriodCalendar::comparisonEndDay(std::optional<platform::Date> endDay) const
{
    return dateBySubtractingUnits(periodStart(endDay), BRDateUnitDay, -1, m_calendar);
}

std::optional<platform::Date> DashboardPeriodCalendar::adjustedEndDay(std::optional<platform::Date> requested,
                                                                      std::optional<platform::Date> newestActivityDate) const
{
    // A day counts as past once its following midnight is not later than now. Today and future
    // days fail this and are handled like an absent request.
    if (requested && !(dayAfter(requested) > m_now)) return requested;
    if (!newestActivityDate) return std::nullopt;
    // An activity exactly at the start of the current period belongs to it, so the result is then
    // absent rather than that activity's day.
    if (periodStart(std::nullopt) > *newestActivityDate) return newestActivityDate;
    return std::nullopt;
}

platform::Date DashboardPeriodCalendar::previousEndDay(std::optional<platform::Date> endDay) const
{
    // Paging back shows exactly the period that was the comparison before: one week ending on the
    // 30th is followed by the one ending on the 23rd.
    return comparisonEndDay(endDay);
}

std::optional<platform::Date> DashboardPeriodCalendar::nextEndDay(std::optional<platform::Date> endDay) const
{
    // Without an end day the period already ends today, so there is nothing later to go to. The
    // result below may lie in the future, which adjustedEndDay resolves.
    if (!endDay) return std::nullopt;
    return dateBySubtractingUnits(startOfDay(*endDay, m_calendar), m_period.dateOption, m_period.interval, m_calendar);
}

namespace dashboardfilters {

using platform::ComparisonPredicate;
using platform::CompoundPredicate;

platform::PredicatePtr selectedActivityTypesPredicate(const QStringList& typeIds)
{
    std::vector<platform::PredicatePtr> parts;
    for (const QString& id : typeIds)
        parts.push_back(ComparisonPredicate::keyPathComparison(QStringLiteral("activityTypeId"),
                                                               ComparisonPredicate::Operator::EqualTo, platform::Value(id)));
    if (parts.empty()) return nullptr;
    if (parts.size() == 1) return parts.front();
    return CompoundPredicate::orPredicate(std::move(parts));
}

platform::PredicatePtr andPredicateWithSubPredicates(std::vector<platform::PredicatePtr> parts)
{
    // Nulls must go before the size is tested, otherwise one real part beside a null would be
    // wrapped in a needless AND.
    std::erase(parts, nullptr);
    if (parts.empty()) return nullptr;
    if (parts.size() == 1) return parts.front();
    return CompoundPredicate::andPredicate(std::move(parts));
}

platform::PredicatePtr periodPredicate(platform::Date start, std::optional<platform::Date> end,
                                       const platform::PredicatePtr& typeFilter)
{
    const QString date = QStringLiteral("date");
    std::vector<platform::PredicatePtr> parts{
        ComparisonPredicate::keyPathComparison(date, ComparisonPredicate::Operator::GreaterThanOrEqualTo, platform::Value(start))};
    // The end is exclusive, so an activity at midnight between two adjoining periods is counted in
    // the later one only.
    if (end) parts.push_back(ComparisonPredicate::keyPathComparison(date, ComparisonPredicate::Operator::LessThan, platform::Value(*end)));
    parts.push_back(typeFilter);
    return andPredicateWithSubPredicates(std::move(parts));
}

platform::PredicatePtr beforeDatePredicate(platform::Date date, const platform::PredicatePtr& typeFilter)
{
    return andPredicateWithSubPredicates(
        {ComparisonPredicate::keyPathComparison(QStringLiteral("date"), ComparisonPredicate::Operator::LessThan, platform::Value(date)),
         typeFilter});
}

} // namespace dashboardfilters
