// History charts of an ordered list of activities: the time line cut into date ranges, one point
// per range with the sum or average of a value, stacked by activity type or as zone distributions.

#include "src/core/charts/KesaDataCruncher.h"

#include "BRFramework/BRFirstWeekday.h"
#include "BRFramework/BRDateArithmetic.h"
#include "platform/foundation/values/Log.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaActivityTypesServices.h"
#include "src/core/model/KesaZonesDistributionIndexServices.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/core/units/Units.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Marks a gap: a value that is missing, as opposed to a measured 0.
constexpr double kHistoryNaN = std::numeric_limits<double>::quiet_NaN();

int64_t historySecondsSinceReference(platform::Date date)
{
    return int64_t(std::trunc(date.timeIntervalSinceReferenceDate));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Intervals and date ranges

platform::Calendar::Units KesaDataCruncher::calendarUnitsForNormalizationForInterval(KesaHistoryInterval interval)
{
    using C = platform::Calendar;
    // Asks only for the fields that survive normalisation. The weekly case needs the weekday as
    // well, to count back to the start of the week.
    switch (interval) {
    case KesaHistoryIntervalDaily: return C::Year | C::Month | C::Day;
    case KesaHistoryIntervalWeekly: return C::Year | C::Month | C::Day | C::Weekday;
    case KesaHistoryIntervalMonthly: return C::Year | C::Month;
    case KesaHistoryIntervalYearly: return C::Year;
    }
    return 0;
}

platform::Calendar::Units KesaDataCruncher::gapCalendarUnitsForInterval(KesaHistoryInterval interval)
{
    using C = platform::Calendar;
    // Weekly gaps are requested in days and divided by 7 in deltaForGap, so the two switches have
    // to be changed together.
    switch (interval) {
    case KesaHistoryIntervalDaily:
    case KesaHistoryIntervalWeekly: return C::Day;
    case KesaHistoryIntervalMonthly: return C::Month;
    case KesaHistoryIntervalYearly: return C::Year;
    }
    return 0;
}

platform::DateComponents KesaDataCruncher::rangeUnitDeltaComponentsForInterval(KesaHistoryInterval interval)
{
    // The step is a calendar amount, not a number of seconds, so months of different length and
    // days with a clock change come out right.
    platform::DateComponents step;
    switch (interval) {
    case KesaHistoryIntervalDaily: step.day = 1; break;
    case KesaHistoryIntervalWeekly: step.weekOfYear = 1; break;
    case KesaHistoryIntervalMonthly: step.month = 1; break;
    case KesaHistoryIntervalYearly: step.year = 1; break;
    }
    return step;
}

unsigned KesaDataCruncher::frameworkUnitsForInterval(KesaHistoryInterval interval)
{
    switch (interval) {
    case KesaHistoryIntervalDaily: return BRDateUnitDay;
    case KesaHistoryIntervalWeekly: return BRDateUnitWeek;
    case KesaHistoryIntervalMonthly: return BRDateUnitMonth;
    case KesaHistoryIntervalYearly: return BRDateUnitYear;
    }
    // An interval without a case gives 0, which addSummaryValueToResults turns into a point of
    // width 0.
    return 0;
}

// Turns a calendar difference into a number of intervals. The difference must have been requested
// with the units of gapCalendarUnitsForInterval, because a field that is not set counts as 0.
int64_t KesaDataCruncher::deltaForGap(const platform::DateComponents& gap, KesaHistoryInterval interval)
{
    switch (interval) {
    case KesaHistoryIntervalDaily: return gap.day.value_or(0);
    // Whole weeks only: 21 days between two week starts are 3 intervals.
    case KesaHistoryIntervalWeekly: return gap.day.value_or(0) / 7;
    case KesaHistoryIntervalMonthly: return gap.month.value_or(0);
    case KesaHistoryIntervalYearly: return gap.year.value_or(0);
    }
    return 0;
}

// Returns the start of the interval that contains the date. Dates of one interval thereby become
// equal, which is how the range builder recognises that activities belong together.
platform::Date KesaDataCruncher::normalizedDateForDate(platform::Date date, KesaHistoryInterval interval,
                                                       const platform::Calendar& calendar)
{
    const platform::Calendar::Units units = calendarUnitsForNormalizationForInterval(interval);
    if (units == 0) return date;
    platform::DateComponents components = calendar.components(units, date);
    // The time fields were not requested above, so they are set to midnight explicitly.
    components.hour = 0;
    components.minute = 0;
    components.second = 0;
    switch (interval) {
    case KesaHistoryIntervalYearly:
        components.month = 1;
        components.day = 1;
        break;
    case KesaHistoryIntervalMonthly: components.day = 1; break;
    case KesaHistoryIntervalWeekly: {
        // Back to the week's first day: never forward, at most six days back.
        int offset = calendar.firstWeekday() - components.weekday.value_or(calendar.firstWeekday());
        // With Monday (2) as the first weekday, a Wednesday (4) gives -2. A Sunday (1) gives 1,
        // which becomes 1 - 7 = -6 and leads to the Monday before.
        if (offset > 0) offset -= calendar.maximumRangeOfUnit(platform::Calendar::Weekday).length;
        BR_ASSERT(offset <= 0 && "Dayoffset can't be more than 0");
        // The day may drop to 0 or below, as with the 3rd and an offset of -6; the calendar is
        // relied on to carry that into the previous month.
        components.day = components.day.value_or(1) + offset;
        // The weekday still describes the original day and would contradict the shifted one.
        components.weekday.reset();
        break;
    }
    case KesaHistoryIntervalDaily: break;
    }
    // If the calendar cannot build a date, the unnormalised one is used.
    return calendar.dateFromComponents(components).value_or(date);
}

// Appends the empty ranges that lie strictly between two intervals, so a gap of n adds n - 1 of
// them. From January to April the gap is 3, and February and March are added.
void KesaDataCruncher::fillGapInRanges(std::vector<KesaDataCruncherDateRange>& ranges, int64_t gap,
                                       platform::Date fromDate, const platform::Calendar& calendar,
                                       const platform::DateComponents& deltaComponents, bool forecastRange)
{
    m_historySum = 0;
    m_historyMinimum = std::numeric_limits<double>::max();
    m_historyMaximum = -std::numeric_limits<double>::max();
    m_historyDivisor = 0;
    // Each range starts where the one before ends: one calendar step per range.
    platform::Date start = calendar.dateByAddingComponents(deltaComponents, fromDate);
    // Starts at 1 because the interval at distance gap is not filled: it belongs to the next
    // activity. A gap of 1 or less adds nothing.
    for (int64_t k = 1; k < gap; ++k) {
        KesaDataCruncherDateRange range;
        range.startDate = start;
        range.endDate = calendar.dateByAddingComponents(deltaComponents, start);
        start = range.endDate;
        range.forecastRange = forecastRange;
        ranges.push_back(std::move(range));
    }
}

// Walks the date-sorted list once, collecting activities in an open range and closing it when one
// from a later interval arrives. Empty intervals in between are either filled with ranges of their
// own or marked on the range that follows them.
void KesaDataCruncher::buildHistoryDateRangesFromOrderedActivities(
    const std::vector<ActivityPtr>& activities, KesaHistoryInterval interval, bool hidesEmptyIntervals,
    std::vector<KesaDataCruncherDateRange>& ranges, std::set<QString>* usedActivityTypesIds,
    const platform::Calendar& calendar, int64_t numberOfAdditionalEndRanges, std::optional<platform::Date>* firstDate)
{
    const platform::DateComponents step = rangeUnitDeltaComponentsForInterval(interval);
    const platform::Calendar::Units gapUnits = gapCalendarUnitsForInterval(interval);

    std::vector<ActivityPtr> current;
    std::optional<platform::Date> rangeStart;
    std::optional<platform::Date> lastNormalized;
    std::optional<platform::Date> first;
    bool hitGap = false;

    const auto closeRange = [&] {
        KesaDataCruncherDateRange range;
        range.activities = std::move(current);
        range.startDate = *rangeStart;
        // The end is one step after the range's own start, wherever the next activity lies, so
        // skipped intervals do not widen a range.
        range.endDate = calendar.dateByAddingComponents(step, *rangeStart);
        range.hitGap = hitGap;
        ranges.push_back(std::move(range));
        // A vector that was moved from has no guaranteed content, so it is replaced by a fresh one
        // before activities are collected again.
        current = {};
    };

    // The interval after the last normalised date: activities before its start fall into the
    // last interval, one at its start into the next (the common cases of a date-sorted list,
    // answered without calendar work).
    std::optional<platform::Date> lastIntervalEnd;
    for (const ActivityPtr& activity : activities) {
        if (!activity || !activity->date()) continue;
        const platform::Date date = *activity->date();
        // lastIntervalEnd is set together with lastNormalized, so testing the latter is enough
        // before both are dereferenced.
        const bool inLastInterval = lastNormalized && date >= *lastNormalized && date < *lastIntervalEnd;
        const platform::Date normalized =
            inLastInterval ? *lastNormalized : normalizedDateForDate(date, interval, calendar);
        // When a first visible activity is set, the activities before it still get their ranges,
        // but the reported first date waits for that activity.
        if (!first && (!m_firstVisibleActivityInStressChart || m_firstVisibleActivityInStressChart == activity.get()))
            first = normalized;
        if (lastNormalized && !inLastInterval) {
            const int64_t gap = normalized == *lastIntervalEnd
                                    ? 1
                                    : deltaForGap(calendar.components(gapUnits, *lastNormalized, normalized), interval);
            // For an activity that is not in a later interval the gap is 0 or negative. The range
            // then stays open and the activity joins it.
            if (gap > 0) {
                closeRange();
                // Set after closing, because the mark belongs to the range that starts after the
                // gap and not to the one just finished.
                hitGap = gap > 1;
                if (gap >= 2 && !hidesEmptyIntervals) {
                    // With the last activity in March and this one in June the gap is 3, so April
                    // and May are added. The time line is then complete and the mark is taken
                    // back.
                    fillGapInRanges(ranges, gap, *lastNormalized, calendar, step, false);
                    hitGap = false;
                }
                rangeStart.reset();
            }
        }
        if (!lastNormalized || normalized != *lastNormalized) {
            lastNormalized = normalized;
            lastIntervalEnd = calendar.dateByAddingComponents(step, normalized);
        }
        // Opens the next range only once there is an activity to put in it, so a closed range has
        // at least one.
        if (!rangeStart) rangeStart = normalized;
        current.push_back(activity);
        if (usedActivityTypesIds && !activity->activityTypeId().isEmpty())
            usedActivityTypesIds->insert(activity->activityTypeId());
    }
    // No later activity closes the last range, so it is done here.
    if (rangeStart && !current.empty()) closeRange();
    // Forecast ranges continue after the last activity's interval; without any activity there is
    // no interval to continue from, and none are made.
    if (numberOfAdditionalEndRanges > 0 && lastNormalized)
        fillGapInRanges(ranges, numberOfAdditionalEndRanges, *lastNormalized, calendar, step, true);
    // Also hands out an empty date when no activity qualified, which replaces whatever the
    // caller's variable held.
    if (firstDate) *firstDate = first;
}

// ---------------------------------------------------------------------------------------------
// Values

bool KesaDataCruncher::summaryChartTypeSupportsTotal(KLChartType type)
{
    // The listed types are rates or readings whose sum over several activities means nothing.
    // Types not listed count as summable, so a new rate has to be added here.
    switch (type) {
    case KLSpeedChartType:
    case KLPaceChartType:
    case KLHeartRateChartType:
    case KLCadenceChartType:
    case KLPowerChartType:
    case KLGradientChartType:
    case KLRateOfClimbChartType:
    case KLTemperatureChartType:
    case KLHumidityChartType:
    case KLApparentTemperatureChartType:
    case KLWindSpeedChartType:
    case KLHeartRatePercentHRmaxChartType:
    case KLHeartRateVariabilityChartType:
    case KLEffectivePowerChartType: return false;
    default: return true;
    }
}

bool KesaDataCruncher::summaryChartTypeSupportsAverage(KLChartType type)
{
    // Each activity contributes 1 to this type, so its average would be 1 whatever the interval
    // holds.
    return type != KLSamplesChartType;
}

// Gives one activity's contribution to an interval. For averages of weighted types it returns
// value times duration and writes the duration to resultDivisor; an hour at 150 and three hours at
// 130 give 135, not 140. The divisor is left alone otherwise, so callers preset it to 1.
double KesaDataCruncher::valueForActivity(const Activity& activity, KLChartType type, KesaChartValueType valueType,
                                          double* resultDivisor) const
{
    const double duration = activity.duration().value_or(0);
    // Averages of an interval are weighted by the activities' durations.
    const auto weighted = [&](double value) {
        // The negated comparison also lets NaN through unweighted, so a missing value stays
        // missing and adds no weight.
        if (valueType != KesaChartValueTypeAverage || !(value >= 0)) return value;
        // Without a time the activity has no weight in the average; value x 0 over a divisor of
        // 0 would show an interval of such activities as 0.
        if (!(duration > 0)) return kHistoryNaN;
        if (resultDivisor) *resultDivisor = duration;
        return value * duration;
    };
    const auto nanWhenZero = [](double value) { return value == 0 ? kHistoryNaN : value; };
    const KesaWeatherData& weather = *activity.weatherData();

    double value = 0;
    switch (type) {
    case KLSpeedChartType:
        if (valueType == KesaChartValueTypeAverage) {
            // Total distance over total time: a distance without a time has no speed to add, and
            // adding it would count its kilometres as covered in no time at all.
            if (duration <= 0) return kHistoryNaN;
            // The sum of distances is later divided by the sum of durations: 36000 m in 3600 s and
            // 9000 m in 1800 s give 45000 * 3.6 / 5400 = 30 km/h, where the plain mean of 36 and
            // 18 would be 27.
            value = activity.distance().value_or(0) * units::kKilometresPerHourPerMetrePerSecond;
            if (resultDivisor) *resultDivisor = duration;
        } else {
            value = activity.averageSpeed().value_or(0) * units::kKilometresPerHourPerMetrePerSecond;
        }
        break;
    case KLPaceChartType: {
        const double speed = activity.averageSpeed().value_or(0);
        // Seconds per kilometre: a speed of 2.5 gives 400. A speed of 0 is caught before the
        // division.
        value = speed == 0 ? 0 : weighted(1000.0 / speed);
        break;
    }
    case KLDurationChartType: value = duration; break;
    case KLDistanceChartType: value = activity.distance().value_or(0) / 1000.0; break;
    case KLHeartRateChartType: {
        const double heartrate = double(activity.averageHeartrate().value_or(0));
        // An average below 20 is taken as no reading, so it does not pull the interval's average
        // down.
        value = heartrate < 20 ? kHistoryNaN : weighted(heartrate);
        break;
    }
    case KLCadenceChartType: value = weighted(nanWhenZero(double(activity.averageCadence().value_or(0)))); break;
    case KLPowerChartType: value = weighted(nanWhenZero(double(activity.averagePower().value_or(0)))); break;
    case KLCaloriesChartType: value = nanWhenZero(double(activity.calories().value_or(0))); break;
    case KLClimbChartType: value = activity.ascent().value_or(0); break;
    // Ascent per hour: 300 m in 1800 s give 600. A duration of 0 is caught before the division.
    case KLRateOfClimbChartType: value = duration == 0 ? 0 : activity.ascent().value_or(0) * 3600.0 / duration; break;
    case KLSamplesChartType: value = 1; break;
    case KLEnergyChartType:
        // The rounding comes before the test for zero, so a total of 400 rounds to 0 and counts as
        // missing.
        value = weighted(nanWhenZero(std::round(activity.totalEnergy().value_or(0) / 1000.0)));
        break;
    // Values an activity may not have: without one the activity has no value here (and an
    // interval of such activities is a gap), rather than a 0 that reads as 0 °C or 0 ms.
    case KLTemperatureChartType: value = weather.temperature().value_or(kHistoryNaN); break;
    case KLHumidityChartType: value = weather.humidity().value_or(kHistoryNaN); break;
    case KLApparentTemperatureChartType:
        value = weather.temperature() ? weather.apparentTemperature().value_or(kHistoryNaN) : kHistoryNaN;
        break;
    case KLWindSpeedChartType:
        value = weather.windSpeed() ? *weather.windSpeed() * units::kKilometresPerHourPerMetrePerSecond : kHistoryNaN;
        break;
    case KLTrimpChartType: value = activity.trimp().value_or(kHistoryNaN); break;
    case KLTSLChartType: value = activity.trainingStressLevel().value_or(kHistoryNaN); break;
    case KLHeartRateVariabilityChartType: value = activity.heartrateVariability().value_or(kHistoryNaN); break;
    case KLEffectivePowerChartType: value = weighted(nanWhenZero(activity.effectivePower().value_or(0))); break;
    default: value = 0; break;
    }
    if (std::isnan(value)) return value;
    // Weighted values are converted as products with the duration, so dividing by the summed
    // durations later is right only while their conversion is a plain factor.
    return convertValue(value, type);
}

// Reduces the sum, divisor and extremes gathered for one range to the value to show. The caller
// has to fill these members for the range first; for deltas the calls must also follow the order
// of the ranges.
double KesaDataCruncher::summaryValueForType(KLChartType type, KesaChartValueType valueType,
                                             KesaHistoryInterval /*interval*/)
{
    const double sum = m_historySum;
    // A gap returns before the last value is touched, so the next delta is taken against the last
    // range that had a value.
    if (std::isnan(sum)) return kHistoryNaN;
    // With nothing added the divisor is 0 and the sum itself is used, which avoids a division by
    // zero.
    const double average = m_historyDivisor != 0 ? sum / m_historyDivisor : sum;
    const bool total = summaryChartTypeSupportsTotal(type);
    const bool averages = summaryChartTypeSupportsAverage(type);
    double result = 0;
    switch (valueType) {
    // A total of a type that cannot be summed, such as heart rate, falls back to the average.
    case KesaChartValueTypeTotal: result = total ? sum : (averages ? average : sum); break;
    case KesaChartValueTypeMinimum:
    case KesaChartValueTypeMaximum: {
        // Without any value the extremes still hold their huge starting numbers, which must not
        // reach the chart.
        if (m_historyDivisor <= 0) return 0;
        // A larger pace is a slower activity: the minimum pace is the fastest one.
        const bool wantsMinimum = (valueType == KesaChartValueTypeMinimum) != (type == KLPaceChartType);
        return wantsMinimum ? m_historyMinimum : m_historyMaximum;
    }
    default: result = averages ? average : (total ? sum : average); break;
    }
    // The last value starts at 0 for each series, so range values of 40, 55 and 50 give deltas of
    // 40, 15 and -5.
    if (valueType == KesaChartValueTypeDelta) {
        const double delta = result - m_historyLastValue;
        m_historyLastValue = result;
        return delta;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Points

BRChartPoint& KesaDataCruncher::addSummaryValueToResults(std::vector<BRChartPoint>& results, platform::Date startDate,
                                                         platform::Date endDate, bool setDateOnPoint,
                                                         KesaChartBasis basis, KLChartType type,
                                                         KesaChartValueType valueType, KesaHistoryInterval interval,
                                                         bool relativeDistribution, const platform::Calendar& calendar)
{
    const unsigned mask = frameworkUnitsForInterval(interval);
    const double units =
        mask == 0 ? 0.0 : dateBySubtractingUnits(startDate, mask, 1, calendar).timeIntervalSinceDate(startDate);

    std::vector<double> values;
    if (m_historyCountsZones) {
        // One value per zone, positive counters only. The shares are taken of what is shown, so
        // that they add up to 1 (mirrored negative counters are not part of the sum either).
        const int64_t zones = KesaDocumentZones::numberOfZonesInItems();
        // Prefilled with NaN, so a range without a counter yields a gap in each zone instead of
        // zeros.
        std::vector<double> counters(size_t(zones), kHistoryNaN);
        double shown = 0;
        if (m_historyZonesCounter) {
            for (int64_t zone = 0; zone < zones; ++zone) {
                const double counted = m_historyZonesCounter->unitsInZoneWithIndex(zone, false);
                counters[size_t(zone)] = counted;
                if (!std::isnan(counted)) shown += counted;
            }
        }
        // Counters of 30, 10 and 0 become shares of 0.75, 0.25 and 0. If they add up to 0 there is
        // no share to give, hence NaN. Absolute values are kept as counted on the time basis and
        // are otherwise converted as a distance in kilometres.
        for (const double counter : counters) {
            if (std::isnan(counter) || !m_historyZonesCounter)
                values.push_back(kHistoryNaN);
            else if (relativeDistribution)
                values.push_back(shown == 0 ? kHistoryNaN : counter / shown);
            else if (basis == KesaChartBasisTime)
                values.push_back(counter);
            else
                values.push_back(convertValue(counter / 1000.0, KLDistanceChartType));
        }
    } else {
        values.push_back(summaryValueForType(type, valueType, interval));
    }

    // The first value becomes the point's main value and the others follow as secondary values in
    // zone order, so zones keep their position from point to point.
    BRChartPoint point = BRChartPoint::chartDataPointWithValue(values.front(), QString(), units,
                                                               historySecondsSinceReference(startDate),
                                                               historySecondsSinceReference(endDate));
    for (size_t k = 1; k < values.size(); ++k) point.addSecondaryValue(values[k]);
    if (setDateOnPoint) point.setDate(startDate);
    results.push_back(std::move(point));
    // The reference points into the vector and is valid only until the next point is added.
    return results.back();
}

void KesaDataCruncher::addSecondaryValueToPoint(BRChartPoint& point, KLChartType type, KesaChartValueType valueType,
                                                KesaHistoryInterval interval)
{
    // Uses the sums currently held in the history members, so it has to be called right after they
    // were gathered for the same range.
    point.addSecondaryValue(summaryValueForType(type, valueType, interval));
}

// Makes one point per range, or adds one more stacked value to points that exist. In the second
// case point k is taken to belong to range k, so the stacked passes must share the same ranges.
void KesaDataCruncher::buildHistoryChartPoints(std::vector<BRChartPoint>& points, bool addingSubValues,
                                               const std::vector<KesaDataCruncherDateRange>& ranges,
                                               const std::optional<QString>& matchingActivityTypeId,
                                               KLChartType type, KesaChartValueType valueType,
                                               KesaHistoryInterval interval, bool useNanForMissing,
                                               const platform::Calendar& calendar)
{
    // Each pass starts its deltas afresh; otherwise the first delta of an activity type would be
    // taken against the last value of the type before it.
    m_historyLastValue = 0;
    for (size_t k = 0; k < ranges.size(); ++k) {
        const KesaDataCruncherDateRange& range = ranges[k];
        m_historySum = 0;
        m_historyDivisor = 0;
        // The extremes start at the opposite ends, so the first real value replaces both.
        m_historyMinimum = std::numeric_limits<double>::max();
        m_historyMaximum = -std::numeric_limits<double>::max();
        bool matched = false;
        bool hasValue = false;
        for (const ActivityPtr& activity : range.activities) {
            if (matchingActivityTypeId && activity->activityTypeId() != *matchingActivityTypeId) continue;
            matched = true;
            // Values that are not weighted count once each, which makes their average a plain
            // mean.
            double divisor = 1;
            const double value = valueForActivity(*activity, type, valueType, &divisor);
            // Skipping here keeps an activity without the value out of both the sum and the
            // divisor, so it does not dilute the average.
            if (std::isnan(value)) continue;
            hasValue = true;
            m_historyMinimum = std::min(m_historyMinimum, value);
            m_historyMaximum = std::max(m_historyMaximum, value);
            m_historySum += value;
            m_historyDivisor += divisor;
        }
        // An interval without a matching activity is shown as 0 or as a gap, as the caller wishes.
        if (!matched)
            m_historySum = useNanForMissing ? kHistoryNaN : 0;
        else if (!hasValue)
            m_historySum = kHistoryNaN; // activities without this value: a gap, not a 0
        if (addingSubValues) {
            if (k < points.size()) addSecondaryValueToPoint(points[k], type, valueType, interval);
        } else {
            // A range that follows skipped intervals gets its date on the point, because its
            // position alone no longer tells the date.
            addSummaryValueToResults(points, range.startDate, range.endDate, range.hitGap, KesaChartBasisTime, type,
                                     valueType, interval, false, calendar);
        }
    }
}

// Tells whether a type contributes anything but zeros to the ranges, and stops at the first such
// value. The stacked chart uses it to leave out types that would add an empty layer and a legend
// entry.
bool KesaDataCruncher::historyDateRanges(const std::vector<KesaDataCruncherDateRange>& ranges,
                                         const std::optional<QString>& containNonZeroValueForActivityTypeId,
                                         KLChartType type, KesaChartValueType valueType) const
{
    for (const KesaDataCruncherDateRange& range : ranges) {
        for (const ActivityPtr& activity : range.activities) {
            if (containNonZeroValueForActivityTypeId && activity->activityTypeId() != *containNonZeroValueForActivityTypeId)
                continue;
            double divisor = 1;
            if (valueForActivity(*activity, type, valueType, &divisor) != 0) return true; // NaN counts too
        }
    }
    return false;
}

// Makes one point per range with a value for each zone. The zone counts come from the index, and
// the counting flag makes addSummaryValueToResults read the counter instead of the sums.
void KesaDataCruncher::buildDistributionHistoryChartPoints(
    std::vector<BRChartPoint>& points, const std::vector<KesaDataCruncherDateRange>& ranges, KesaChartBasis basis,
    KLChartType type, KesaChartValueType valueType, KesaHistoryInterval interval, bool relativeDistribution,
    const KesaZonesDistributionIndexServices* zonesDistributionIndex, const platform::Calendar& calendar)
{
    const bool wasCounting = m_historyCountsZones;
    m_historyCountsZones = true;
    for (const KesaDataCruncherDateRange& range : ranges) {
        // Without activities or an index the counter stays null, and the range becomes a gap in
        // all zones.
        if (!range.activities.empty() && zonesDistributionIndex)
            m_historyZonesCounter =
                zonesDistributionIndex->accumulatedZonesCounterForActivities(range.activities, basis, type);
        addSummaryValueToResults(points, range.startDate, range.endDate, range.hitGap, basis, type, valueType,
                                 interval, relativeDistribution, calendar);
        // Dropped after each range, so a following empty range does not show the counts of this
        // one.
        m_historyZonesCounter.reset();
    }
    // Counting mode belongs to this producer only: left on, it would turn the cruncher's later
    // series into zone counts.
    m_historyCountsZones = wasCounting;
}

// Looks for the zone set with the most zones among the configurations the activities use and
// appends its colours in zone order. If none is found, the colour list stays as it was.
void KesaDataCruncher::setupDistributionHistoryColors(std::vector<platform::Color>* colors,
                                                      const std::vector<ActivityPtr>& activities,
                                                      const KesaDocumentVariableConfiguration* variableConfiguration,
                                                      KLChartType type)
{
    if (!colors || !variableConfiguration) return;
    std::vector<const KesaDocumentVariableConfigurationItem*> seen;
    KesaDocumentZonesPtr widest;
    for (const ActivityPtr& activity : activities) {
        const auto item = variableConfiguration->configurationForActivity(activity.get());
        // Activities often share a configuration, so each one is examined only once, recognised by
        // its address.
        if (!item || std::find(seen.begin(), seen.end(), item.get()) != seen.end()) continue;
        seen.push_back(item.get());
        // The cast gives null for a zones configuration of another kind, which is then passed
        // over.
        const auto preferences = std::dynamic_pointer_cast<KesaDocumentZonesPreferences>(item->zonesConfiguration());
        if (!preferences) continue;
        const KesaDocumentZonesPtr zones = preferences->zonesForChartType(type);
        // The strict comparison keeps the first set found when two have the same number of zones.
        if (zones && (!widest || zones->numberOfZones() > widest->numberOfZones())) widest = zones;
    }
    if (!widest) return;
    for (const KesaDocumentZonePtr& zone : widest->items()) colors->push_back(zone->color());
}

// ---------------------------------------------------------------------------------------------
// The chart

KesaChartSeries KesaDataCruncher::calendarChartPointsFromOrderedActivities(const std::vector<ActivityPtr>& activities,
                                                                          const KesaHistoryChartOptions& options,
                                                                          std::vector<platform::Color>* colors,
                                                                          QStringList* valueNames,
                                                                          std::optional<platform::Date>* firstDateInTimeline)
{
    // The same calendar serves the ranges and the points, so week starts and widths agree with the
    // chosen first weekday.
    const platform::Calendar calendar = currentCalendarWithCustomFirstWeekDay();
    std::vector<KesaDataCruncherDateRange> ranges;
    // Sorted: stacked values keep the same order from one chart to the next.
    std::set<QString> usedTypeIds;
    std::optional<platform::Date> first;
    buildHistoryDateRangesFromOrderedActivities(activities, options.interval, options.hidesEmptyIntervals, ranges, &usedTypeIds,
                                                calendar, options.numberOfAdditionalEndRanges, &first);

    KesaChartSeries points;
    // Adds the colour and the name together, so that when both lists are requested an index means
    // the same activity type in each.
    const auto addLegend = [&](const QString& typeId) {
        if (!options.activityTypes) return;
        if (colors) colors->push_back(options.activityTypes->colorForId(typeId));
        if (valueNames) valueNames->append(options.activityTypes->localizedNameForId(typeId));
    };

    // The order of the branches sets their priority: a training stress type ignores the
    // distribution and stacking options, and a distribution history ignores stacking.
    if (KLIsTrainingStressChartType(options.type)) {
        // A count of additional end ranges of 1 adds no forecast range, so only a count above 1
        // means that there is a forecast.
        buildStressChartPoints(points, ranges, options.type, options.valueType, options.numberOfAdditionalEndRanges > 1);
    } else if (options.buildDistributionHistory && options.variableConfiguration) {
        buildDistributionHistoryChartPoints(points, ranges, options.distributionBasis, options.type, options.valueType, options.interval,
                                            options.relativeDistribution, options.zonesDistributionIndex, calendar);
        setupDistributionHistoryColors(colors, activities, options.variableConfiguration, options.type);
    } else if (!options.stackedByActivityType || usedTypeIds.size() < 2) {
        // With fewer than two activity types a stack would have a single layer, so the plain
        // series is built without a filter. A requested stack still gets its one legend entry.
        buildHistoryChartPoints(points, false, ranges, std::nullopt, options.type, options.valueType, options.interval,
                                options.useNaNValuesForEmptyIntervals, calendar);
        if (options.stackedByActivityType && usedTypeIds.size() == 1) addLegend(*usedTypeIds.begin());
    } else {
        bool firstStack = true;
        // The first type that is kept creates the points, and each later one adds a secondary
        // value to them. The flag changes only after a type was really added, because a skipped
        // type has created no points.
        for (const QString& typeId : usedTypeIds) {
            if (!historyDateRanges(ranges, typeId, options.type, options.valueType)) continue;
            buildHistoryChartPoints(points, !firstStack, ranges, typeId, options.type, options.valueType, options.interval,
                                    options.useNaNValuesForEmptyIntervals, calendar);
            firstStack = false;
            addLegend(typeId);
        }
    }

    // Without points the caller's first date is left untouched. That happens with no ranges at
    // all, or when no stacked type had a value to show.
    if (points.empty()) return {};
    if (firstDateInTimeline) *firstDateInTimeline = first;
    return points;
}
