// The training-stress chart: exponentially weighted daily averages of the training stress level
// with time constants of 42 days (long-term stress) and 7 days (short-term stress).

#include "src/core/charts/KesaDataCruncher.h"

#include "BRFramework/BRFirstWeekday.h"
#include "platform/foundation/values/Log.h"
#include "src/core/model/Activity.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Fills the unused half of a value pair in forecast charts, and stands in for a day given without
// values.
constexpr double kStressNaN = std::numeric_limits<double>::quiet_NaN();
// 1 - e^(-1/42) and 1 - e^(-1/7): the share of one day in each average.
constexpr double kStressLongTermFactor = 0.023528313347756735;
constexpr double kStressShortTermFactor = 0.1331221002498184;
// Delta values compare with the values of this many days earlier.
constexpr size_t kStressDeltaDays = 7;

} // namespace

// The visible window has no place in the chart options, so it is passed to buildStressChartPoints
// through two fields that are set only for the length of this call.
KesaChartSeries KesaDataCruncher::calendarStressChartFromOrderedActivities(
    const std::vector<ActivityPtr>& activities, KLChartType type, KesaChartValueType valueType,
    const Activity* firstVisibleActivity, const Activity* lastVisibleActivity, int64_t forecastDays,
    std::optional<platform::Date>* firstDateInTimeline)
{
    if (!BR_ASSERT(KLIsTrainingStressChartType(type) && "Must be called with stress related chart types!")) return {};
    m_firstVisibleActivityInStressChart = firstVisibleActivity;
    m_lastVisibleActivityInStressChart = lastVisibleActivity;
    // The options produce one range fewer than the number given, hence the + 1: 14 forecast days
    // ask for 15, and a negative count becomes 1, which adds none.
    KesaChartSeries points = calendarChartPointsFromOrderedActivities(
        activities,
        {.type = type, .valueType = valueType, .interval = KesaHistoryIntervalDaily,
         .useNaNValuesForEmptyIntervals = true, .numberOfAdditionalEndRanges = std::max<int64_t>(forecastDays, 0) + 1},
        nullptr, nullptr, firstDateInTimeline);
    // The fields are plain pointers that own nothing. Left set, they would limit the next stress
    // chart to this window and could outlive the activities.
    m_firstVisibleActivityInStressChart = nullptr;
    m_lastVisibleActivityInStressChart = nullptr;
    return points;
}

// Each range counts as one day of decay, so the ranges must be daily, in order and without
// left-out days. The averages run from the first range even when the window starts later, so
// earlier training still shapes the first visible values.
void KesaDataCruncher::buildStressChartPoints(std::vector<BRChartPoint>& points,
                                              const std::vector<KesaDataCruncherDateRange>& ranges, KLChartType type,
                                              KesaChartValueType valueType, bool addForecastPoints)
{
    m_historyLastValue = 0;
    if (ranges.empty()) return;

    double longTerm = 0;
    double shortTerm = 0;
    // Before it is overwritten, the slot at position holds the average of seven ranges earlier.
    // The zeros mean that the first seven deltas equal the full values.
    std::array<double, kStressDeltaDays> longTermRing{};
    std::array<double, kStressDeltaDays> shortTermRing{};
    size_t position = 0;
    const platform::Calendar calendar = currentCalendarWithCustomFirstWeekDay();
    bool started = m_firstVisibleActivityInStressChart == nullptr;
    // Forecast days come after the last activity, so a chart with a forecast must run to the end
    // of the ranges.
    const bool canStop = !addForecastPoints && m_lastVisibleActivityInStressChart != nullptr;

    for (const KesaDataCruncherDateRange& range : ranges) {
        double stressLevel = 0;
        bool stop = false;
        for (const ActivityPtr& activity : range.activities) {
            stressLevel += activity->trainingStressLevel().value_or(0);
            if (!started && activity.get() == m_firstVisibleActivityInStressChart) started = true;
            // Checked on the activity that starts the window too: a window of one activity ends
            // on that activity's day.
            if (started && canStop && activity.get() == m_lastVisibleActivityInStressChart) stop = true;
        }

        // From zero, a day at stress level 100 gives 2.35 long-term and 13.31 short-term, a
        // balance of -10.96. A rest day after it gives 2.30, 11.54 and -9.24.
        longTerm += (stressLevel - longTerm) * kStressLongTermFactor;
        shortTerm += (stressLevel - shortTerm) * kStressShortTermFactor;
        const double balance = longTerm - shortTerm;

        double lts = longTerm, sts = shortTerm, sb = balance;
        if (valueType == KesaChartValueTypeDelta) {
            lts = longTerm - longTermRing[position];
            sts = shortTerm - shortTermRing[position];
            sb = balance - (longTermRing[position] - shortTermRing[position]);
        }

        std::vector<double> values;
        // With a forecast each point has two values, actual then predicted, and the one that
        // doesn't apply is NaN.
        const auto addOne = [&](double x) {
            if (!addForecastPoints)
                values = {x};
            else if (range.forecastRange)
                values = {kStressNaN, x};
            else
                values = {x, kStressNaN};
        };
        switch (type) {
        case KLLTSChartType: addOne(lts); break;
        case KLSTSChartType: addOne(sts); break;
        case KLSBChartType: addOne(sb); break;
        // The combined chart always carries its three values and doesn't split them into actual
        // and forecast.
        case KLCSChartType: values = {lts, sts, sb}; break;
        default:
            BR_ASSERT(false && "Illegal chart type: Only KLLTSChartType, KLSTSChartType, KLSBChartType allowed here");
            values = {0};
            break;
        }

        // Days before the window update the averages and rings but get no point.
        if (started) addHistoryStressValues(values, points, range.startDate, range.endDate, &calendar);
        longTermRing[position] = longTerm;
        shortTermRing[position] = shortTerm;
        // Leaves only after the day's point is added, so the last visible day is included.
        if (stop) break;
        position = (position + 1) % kStressDeltaDays;
    }
}

// The first value becomes the point's main value and the rest its secondary ones. The returned
// reference holds only until results grows again.
BRChartPoint& KesaDataCruncher::addHistoryStressValues(const std::vector<double>& values,
                                                       std::vector<BRChartPoint>& results, platform::Date startDate,
                                                       platform::Date endDate, const platform::Calendar* calendar)
{
    std::optional<platform::Calendar> ownCalendar;
    if (!calendar) calendar = &ownCalendar.emplace(currentCalendarWithCustomFirstWeekDay());
    // Asks the calendar for the day's length in seconds, as a day with a clock change may have
    // 82800 or 90000 instead of 86400.
    const double units =
        calendar->dateByAddingUnit(platform::Calendar::Day, 1, startDate).timeIntervalSinceDate(startDate);
    // The index fields carry the day's start and end as whole seconds since the reference date,
    // not track positions.
    BRChartPoint point = BRChartPoint::chartDataPointWithValue(
        values.empty() ? kStressNaN : values.front(), QString(), units,
        int64_t(std::trunc(startDate.timeIntervalSinceReferenceDate)),
        int64_t(std::trunc(endDate.timeIntervalSinceReferenceDate)));
    for (size_t k = 1; k < values.size(); ++k) point.addSecondaryValue(values[k]);
    results.push_back(std::move(point));
    return results.back();
}

BRChartPoint& KesaDataCruncher::addHistoryStressValue(double value, std::vector<BRChartPoint>& results,
                                                      platform::Date startDate, platform::Date endDate)
{
    return addHistoryStressValues({value}, results, startDate, endDate);
}
