// Best-effort series: bars with a text label per distance or duration. In the activity chart the
// efforts of each shown activity (compared against the bars of all of them when several are
// shown); in a history chart the best effort per width over the activities.
#include "src/presentation/panes/ChartViewManagementController.h"

#include "BRFramework/BRColors.h"
#include "src/core/charts/KesaDataCruncher.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaActivitySegment.h"
#include "src/core/settings/AppPreferences.h"

// Describes the work as two callbacks and leaves it to setupActivitySeriesTree to apply them:
// setupParent gives a parent series its settings but no points, and fillOne computes the bars of
// one activity. The comparison list is collected once, before the tree is built, so the activities
// share it instead of each gathering it again.
ChartViewManagementController::SeriesPtr
ChartViewManagementController::setupBestsChartSeries(const SeriesPtr& series,
                                                     const KesaDocumentChartConfigurationItemPtr& item)
{
    // Several activities are compared against the best efforts of all of them.
    const SegmentLists comparison =
        m_currentActivities.size() >= 2 ? collectSegmentsForAllActivities() : SegmentLists{};
    // A null pointer means that there is no comparison, which is the case for fewer than two
    // activities. With two or more the pointer is set even if none of them has best segments and
    // the list is empty.
    const SegmentLists* comparisonSegments = m_currentActivities.size() >= 2 ? &comparison : nullptr;
    ActivitySeriesTree tree;
    tree.identifier = KLChartTypeIdentifier(item->chartType());
    tree.activityColours = true;
    tree.setupParent = [this, &item](BRChartSeries& parent) { setupBestsSeries(parent, *item); };
    // The callbacks hold item by reference and a pointer to the local comparison list, so they
    // must not be called after this method has returned.
    tree.fillOne = [this, &item, comparisonSegments](BRChartSeries& one, const ActivityPtr& activity) {
        setupBestsChartSeriesInActivity(one, item, activity, comparisonSegments);
    };
    return setupActivitySeriesTree(series, item, tree);
}

// The represented object ties the series to both the item and its activity; the history series
// below has no single activity and passes null there.
void ChartViewManagementController::setupBestsChartSeriesInActivity(BRChartSeries& series,
                                                                    const KesaDocumentChartConfigurationItemPtr& item,
                                                                    const ActivityPtr& activity,
                                                                    const SegmentLists* comparisonSegments)
{
    addOrUpdateBestsSeries(series, item, activity, comparisonSegments);
    series.setRepresentedObject(std::make_shared<ChartSeriesRepresentedObject>(item, activity));
}

// The points are computed first, then the series gets its settings, and the points go in last, so
// they arrive in a series whose display and value types are already set. A null comparisonSegments
// is handed on to the cruncher unchanged.
void ChartViewManagementController::addOrUpdateBestsSeries(BRChartSeries& series,
                                                           const KesaDocumentChartConfigurationItemPtr& item,
                                                           const ActivityPtr& activity,
                                                           const SegmentLists* comparisonSegments)
{
    const auto cruncher = cruncherForActivitySeries(activity);
    KesaChartSeries points = cruncher->generateBestsForBasis(KesaChartBasis(item->distributionBasis()),
                                                             item->chartType(), comparisonSegments);
    setupBestsSeries(series, *item);
    series.setSupportsZoom(false);
    series.addPoints(std::move(points));
}

// Used for the parent series as well as for each activity's own, so that both get the same title,
// colours and axes. It adds no points and sets no represented object; those are left to the
// callers. It only assigns settings, so running it again on the same series is harmless.
void ChartViewManagementController::setupBestsSeries(BRChartSeries& series,
                                                     const KesaDocumentChartConfigurationItem& item) const
{
    const KLChartType type = item.chartType();
    series.setDisplayType(BRChartDisplayType(item.displayType()));
    series.setChartColors(BRColors::colorsForChartType(type));
    series.setTag(type);
    series.setDisplaysAccessoryButton(m_seriesConfigurable);
    series.setSupportsZoom(false);
    series.setUnitStartValue(0.0);
    series.setUnitValue(1.0);
    series.setYValueType(KLSeriesValueTypeFromChartType(type));
    series.setTitle(KLMakeChartTypeTitle(type));
    // A bar stands for one distance or duration, so the x axis shows the bars' own text labels,
    // centred, instead of a numeric scale.
    series.setUseCustomTextLabelsOnXAxis(true);
    series.setCenterLablesOnXAxis(true);
    series.setPointsRepresentIndividualDatasets(true);
    if (m_showAxisUnitLabels) series.setUnitLabel(unitLabelForChartType(type, false));
}

// Activities without best segments are skipped, so the result can be shorter than
// m_currentActivities and a position in it does not identify an activity: if the second of three
// has none, entry 1 belongs to the third.
ChartViewManagementController::SegmentLists ChartViewManagementController::collectSegmentsForAllActivities() const
{
    SegmentLists lists;
    for (const ActivityPtr& activity : m_currentActivities)
        if (activity->bestSegments()) lists.push_back(*activity->bestSegments());
    return lists;
}

// One summary cruncher runs over all current activities and yields a single series, without a tree
// and without comparison segments. The settings repeat those of setupBestsSeries and add a unit
// step of 1, so a change to the look of the bars has to be made in both places.
ChartViewManagementController::SeriesPtr
ChartViewManagementController::setupHistoryBestsSeries(const SeriesPtr& given,
                                                       const KesaDocumentChartConfigurationItemPtr& item)
{
    const KLChartType type = item->chartType();
    const auto cruncher = KesaDataCruncher::cruncherForSummaryWithAthlete(m_athlete);
    cruncher->setUnitOptions(AppPreferences::sharedPreferences().unitOptions());
    // The activities are passed in the order m_currentActivities has them; nothing is sorted here.
    KesaChartSeries points = cruncher->bestsChartFromOrderedActivities(
        m_currentActivities, KesaChartBasis(item->distributionBasis()), type);
    const SeriesPtr series = historySeries(given, KLChartTypeIdentifier(type), m_activitySelectionCoordinator);
    series->setDisplaysAccessoryButton(m_seriesConfigurable);
    series->setSupportsZoom(false);
    series->setRepresentedObject(std::make_shared<ChartSeriesRepresentedObject>(item, nullptr));
    series->setDisplayType(BRChartDisplayType(item->displayType()));
    series->setChartColors(BRColors::colorsForChartType(type));
    series->setTag(type);
    series->setUnitStartValue(0.0);
    series->setUnitValue(1.0);
    series->setUnitMinIncrease(1.0);
    series->setUseCustomTextLabelsOnXAxis(true);
    series->setCenterLablesOnXAxis(true);
    series->setYValueType(KLSeriesValueTypeFromChartType(type));
    series->setTitle(KLMakeChartTypeTitle(type));
    series->setPointsRepresentIndividualDatasets(true);
    if (m_showAxisUnitLabels) series->setUnitLabel(unitLabelForChartType(type, false));
    series->addPoints(std::move(points));
    // Counts every build, whether it fills a new series or one that was given.
    ++m_seriesBuildCount;
    if (!given) addBuiltSeries(series);
    return series;
}
