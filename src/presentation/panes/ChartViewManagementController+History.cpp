// Calendar and training-stress series of the history chart: the activities' values per day, week,
// month or year (kind 0), per-interval zone distributions (kind 1), and the stress curves with
// their forecast; plus the history chart's set-up, which succeeds when some series has a point.
#include "src/presentation/panes/ChartViewManagementController.h"

#include "BRFramework/BRColorAdjustments.h"
#include "BRFramework/BRColors.h"
#include "BRFramework/chart/BRChartMainArea.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/charts/KesaDataCruncher.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/store/collections/KesaActivityTypes.h"

namespace {

// The stress curves drawn from day to day, with a forecast (the critical speed has none).
bool isStressCurveChartType(KLChartType type)
{
    // These three get the stacked day-to-day drawing set up in setupHistoryDefaultSeries; the
    // critical speed shares only their calculation.
    return type == KLLTSChartType || type == KLSTSChartType || type == KLSBChartType;
}

bool isStressChartType(KLChartType type)
{
    return isStressCurveChartType(type) || type == KLCSChartType;
}

// What the y axis of a history series shows, by kind and distribution setting.
struct HistoryAxis {
    BRChartDisplayType displayType;
    BRChartValueType yValueType;
    QString unitLabel;
};

} // namespace

BRChartTimelineType ChartViewManagementController::timelineTypeForInterval(int32_t interval)
{
    switch (interval) {
    case KesaHistoryIntervalDaily: return BRChartTimelineTypeDay;
    case KesaHistoryIntervalWeekly: return BRChartTimelineTypeWeek;
    case KesaHistoryIntervalMonthly: return BRChartTimelineTypeMonth;
    case KesaHistoryIntervalYearly: return BRChartTimelineTypeYear;
    // An unknown interval is drawn by week. This differs from historyInterval, which answers
    // monthly when there are no preferences at all.
    default: return BRChartTimelineTypeWeek;
    }
}

int32_t ChartViewManagementController::historyInterval() const
{
    return m_historyPreferences ? m_historyPreferences->activeConfigurationInterval() : KesaHistoryIntervalMonthly;
}

ChartViewManagementController::SeriesPtr
ChartViewManagementController::historySeries(const SeriesPtr& series, const QString& identifier,
                                             const std::shared_ptr<BRChartSeriesDelegate>& delegate)
{
    // A given series comes back as it is: the identifier and delegate passed in are used for a new
    // one only.
    if (series) return series;
    auto made = std::make_shared<BRChartSeries>();
    made->setIdentifier(identifier);
    made->setDelegate(delegate);
    return made;
}

bool ChartViewManagementController::setupHistoryChart()
{
    prepareToolButton();
    bool anyPoint = false;
    // The loop does not stop at the first series with points, since each item has to be built; the
    // flag only records whether one of them had data.
    if (m_currentConfiguration && m_currentConfiguration->chartConfiguration())
        for (const auto& item : m_currentConfiguration->chartConfiguration()->items())
            if (item && addHistorySeriesWithSortedActivities(item)) anyPoint = true;
    return anyPoint;
}

bool ChartViewManagementController::addHistorySeriesWithSortedActivities(const KesaDocumentChartConfigurationItemPtr& item)
{
    const SeriesPtr series = setupHistorySeries(nullptr, item);
    // A kind without history yields a null series, which counts as having no point.
    return series && series->count() > 0;
}

ChartViewManagementController::SeriesPtr
ChartViewManagementController::setupHistorySeries(const SeriesPtr& series, const KesaDocumentChartConfigurationItemPtr& item)
{
    switch (item->kind()) {
    // Plain and distribution items share one builder, which tells them apart again by the item's
    // kind.
    case KesaChartItemKindPlain:
    case KesaChartItemKindDistribution: return setupHistoryDefaultSeries(series, item);
    case KesaChartItemKindBests: return setupHistoryBestsSeries(series, item);
    case KesaChartItemKindAthlete: return setupHistoryAthleteSeries(series, item);
    default: return nullptr; // swim lengths have no history
    }
}

ChartViewManagementController::SeriesPtr
ChartViewManagementController::setupHistoryDefaultSeries(const SeriesPtr& given,
                                                         const KesaDocumentChartConfigurationItemPtr& item)
{
    const KLChartType type = item->chartType();
    const bool distribution = item->kind() == KesaChartItemKindDistribution;
    QString title = KLMakeChartTypeTitleForHistory(type, true);
    if (distribution) title = platform::format(platform::localized(QStringLiteral("CTZ:%@ Zones")), title);
    const std::vector<platform::Color> typeColors = BRColors::colorsForChartType(type);
    // A type without colours gets gray, as the front of an empty list must not be read.
    const platform::Color baseColor = typeColors.empty() ? BRColors::gray30() : typeColors.front();
    std::vector<platform::Color> colors;
    QStringList valueNames;
    std::optional<platform::Date> firstDate;
    // Only a starting value: the stress branch below replaces it by days.
    BRChartTimelineType timeline = timelineTypeForInterval(historyInterval());

    const auto cruncher = KesaDataCruncher::cruncherForSummaryWithAthlete(m_athlete);
    cruncher->setUnitOptions(AppPreferences::sharedPreferences().unitOptions());
    KesaChartSeries points;
    if (isStressChartType(type)) {
        // Over the whole unfiltered period, the filtered activities marking the range shown.
        const bool whole = m_unfilteredActivities && !m_unfilteredActivities->empty() && !m_currentActivities.empty();
        // A stress value builds on the days before it, so the filtered activities alone would give
        // different curves. They are used on their own only when there is no unfiltered list or
        // the filter leaves nothing.
        const Activities& activities = whole ? *m_unfilteredActivities : m_currentActivities;
        // The front and back are read only if the filtered list has entries, which the condition
        // above has checked. The list must be in date order for them to mark the two ends of the
        // visible range.
        const Activity* firstVisible = whole ? m_currentActivities.front().get() : nullptr;
        const Activity* lastVisible = whole ? m_currentActivities.back().get() : nullptr;
        points = cruncher->calendarStressChartFromOrderedActivities(activities, type, item->valueType(), firstVisible,
                                                                    lastVisible, item->forecastDays(), &firstDate);
        // With a forecast the list is base colour and gray, and the colour appended further down
        // makes it base, gray, base. Without one it stays empty here and ends up holding the base
        // colour alone.
        if (type == KLCSChartType)
            colors = BRColors::colorsForChartType(KLCSChartType);
        else if (item->forecastDays() > 0)
            colors = {baseColor, BRColors::gray30()};
        // Stress points are one per day whatever interval the history is grouped by.
        timeline = BRChartTimelineTypeDay;
    } else {
        KesaHistoryChartOptions options;
        options.type = type;
        options.valueType = item->valueType();
        options.interval = KesaHistoryInterval(historyInterval());
        options.hidesEmptyIntervals = m_historyPreferences && m_historyPreferences->hidesEmptyGroups();
        // NaN marks an interval without a value. A line is excepted, as it has to be drawn through
        // its intervals.
        options.useNaNValuesForEmptyIntervals = item->displayType() != KesaChartDisplayTypeLine;
        options.stackedByActivityType = item->groupByActivityType();
        // The options carry bare pointers to objects this manager owns, so they are good for this
        // call and must not be stored.
        options.activityTypes = m_activityTypes.get();
        options.buildDistributionHistory = distribution;
        options.distributionBasis = KesaChartBasis(item->distributionBasis());
        // In a distribution history the item's average setting means shares instead of amounts.
        // The axis chosen below tests the same setting, and the two must agree or percentages
        // would be labelled as times or distances.
        options.relativeDistribution = item->showAverage();
        options.zonesDistributionIndex = m_zonesDistributionIndex.get();
        options.variableConfiguration = m_variableConfigurationForDistributionHistory.get();
        options.numberOfAdditionalEndRanges = 0;
        // Besides the points, the call fills the colours, the value names and the first date, so
        // it has to run before these are handed to the series.
        points = cruncher->calendarChartPointsFromOrderedActivities(m_currentActivities, options, &colors, &valueNames,
                                                                   &firstDate);
    }

    const SeriesPtr series = historySeries(given, distribution ? KLChartTypeIdentifier(type) + QStringLiteral("/Distribution")
                                                               : KLChartTypeIdentifier(type),
                                           m_activitySelectionCoordinator);
    // Appended last, behind the colours chosen above; with grouping by activity type a paler tone
    // keeps it apart from the groups' own colours.
    colors.push_back(item->groupByActivityType() ? desaturatedColor(baseColor) : baseColor);
    series->setSupportsZoom(m_seriesSupportZoom);
    series->setRepresentedObject(std::make_shared<ChartSeriesRepresentedObject>(item, nullptr));
    series->setDisplaysAverage(false);
    series->setDisplaysAccessoryButton(m_seriesConfigurable);

    if (isStressCurveChartType(type)) {
        // One day's point can hold several values, such as the curve and its forecast, which do
        // not overlap and are therefore stacked and summed for smoothing.
        series->setAssumeMultiValuesAreNonOverlapping(true);
        series->setUsePointSumForRollingInterpolation(true);
        series->setStackedDisplay(true);
    } else if (distribution) {
        series->setStackedDisplay(true);
    } else {
        // The flags are written out even when false, because a given series may still carry those
        // of an earlier chart type.
        series->setAssumeMultiValuesAreNonOverlapping(false);
        series->setUsePointSumForRollingInterpolation(false);
        series->setStackedDisplay(item->groupByActivityType() && item->stackedGroups()
                                  && KLChartTypeAllowsStackedGroups(type));
    }

    // Starts with the item's own display type and the chart type's units; a distribution replaces
    // all three parts below.
    HistoryAxis axis{BRChartDisplayType(item->displayType()), KLSeriesValueTypeFromChartType(type),
                     unitLabelForChartType(type, false)};
    if (distribution) {
        // Shares are tested first, since they override the basis: a relative distribution by time
        // is labelled in percent, not as a duration.
        if (item->showAverage())
            axis = {BRChartDisplayTypeBar, BRChartValueTypePercentage, platform::localized(QStringLiteral("UNIT:%"))};
        else if (item->distributionBasis() == KesaChartBasisTime)
            axis = {BRChartDisplayTypeBar, BRChartValueTypeTimeInterval, unitLabelForChartType(KLDurationChartType, false)};
        else
            axis = {BRChartDisplayTypeBar, BRChartValueTypeDecimal, unitLabelForChartType(KLDistanceChartType, false)};
    }
    series->setDisplayType(axis.displayType);
    series->setYValueType(axis.yValueType);
    series->setChartColors(colors);
    series->setValueNames(valueNames);
    series->setUnitValue(1.0);
    series->setUnitMinIncrease(1.0);
    series->setCenterLablesOnXAxis(true);
    series->setTitle(title);
    // The x axis counts from the first date, in seconds since the reference date; without any date
    // it starts at 0.
    series->setUnitStartValue(firstDate ? firstDate->timeIntervalSinceReferenceDate : 0.0);
    series->setIsTimeline(true);
    series->setTimelineType(timeline);
    if (m_showAxisUnitLabels) series->setUnitLabel(axis.unitLabel);
    series->setXValueType(BRChartValueTypeDecimal);
    series->setDoNotFill(type == KLCSChartType);
    // The points are moved into the series, so the local list must not be read after this line.
    series->addPoints(std::move(points));
    // Runs after the points are in, as it works on them. Zone stacks are left out, since smoothing
    // belongs to single curves.
    if (!distribution) applyRollingInterpolationOnLineSeries(*series, *item);
    ++m_seriesBuildCount;
    // A given series is refilled in place; adding it again would enter it twice.
    if (!given) addBuiltSeries(series);
    return series;
}
