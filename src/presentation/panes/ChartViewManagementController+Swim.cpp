// Swim series of the activity chart: one bar per pool length of each shown activity.
#include "src/presentation/panes/ChartViewManagementController.h"

#include "BRFramework/BRColors.h"
#include "src/core/charts/KesaDataCruncher.h"

// Works for a first build and for a refill. With a null series, setupActivitySeriesTree makes new
// ones and hands the top one to addBuiltSeries; with an existing series it refills that object and
// returns it. The lambdas may hold item by reference because the tree is used up before this call
// returns.
ChartViewManagementController::SeriesPtr
ChartViewManagementController::setupSwimChartSeries(const SeriesPtr& series,
                                                    const KesaDocumentChartConfigurationItemPtr& item)
{
    ActivitySeriesTree tree;
    tree.identifier = KLChartTypeIdentifier(item->chartType());
    tree.setupParent = [this, &item](BRChartSeries& parent) { setupSwimSeries(parent, *item); };
    tree.fillOne = [this, &item](BRChartSeries& one, const ActivityPtr& activity) {
        setupSwimChartSeriesInActivity(one, item, activity);
    };
    return setupActivitySeriesTree(series, item, tree);
}

// Fills one activity's series and then ties it to the item and the activity. A later refill reads
// the activity back through activityRepresentedBySeries and skips a series that has none, so the
// represented object must carry both.
void ChartViewManagementController::setupSwimChartSeriesInActivity(BRChartSeries& series,
                                                                   const KesaDocumentChartConfigurationItemPtr& item,
                                                                   const ActivityPtr& activity)
{
    addOrUpdateSwimSeries(series, item, activity);
    series.setRepresentedObject(std::make_shared<ChartSeriesRepresentedObject>(item, activity));
}

// Nothing is cleared here: on a rebuild, updateSeriesForConfigurationItem calls removeAllPoints on
// the item's series before the builders run.
void ChartViewManagementController::addOrUpdateSwimSeries(BRChartSeries& series,
                                                          const KesaDocumentChartConfigurationItemPtr& item,
                                                          const ActivityPtr& activity)
{
    const auto cruncher = cruncherForActivitySeries(activity);
    KesaChartSeries points =
        cruncher->generateLapSequenceForBasis(KesaChartBasis(item->distributionBasis()), item->chartType(),
                                              item->showInactiveLengths(), item->showAnnotations());
    setupSwimSeries(series, *item);
    series.addPoints(std::move(points));
}

// Runs for the parent of several activities as well as for each activity's own series, so that
// both agree on bar style, axis types and title.
void ChartViewManagementController::setupSwimSeries(BRChartSeries& series,
                                                    const KesaDocumentChartConfigurationItem& item) const
{
    const KLChartType type = item.chartType();
    series.setDisplayType(BRChartDisplayTypeBar);
    series.setChartColors(BRColors::colorsForChartType(type));
    series.setTag(type);
    series.setDisplaysAccessoryButton(m_seriesConfigurable);
    series.setSupportsZoom(m_seriesSupportZoom);
    series.setUnitStartValue(0.0);
    series.setUnitValue(1.0);
    // Lengths spread by their durations read as a time axis, one per length as a count.
    if (item.distributionBasis() == KesaChartBasisTime)
        series.setXValueType(BRChartValueTypeTimeInterval);
    else if (item.distributionBasis() == KesaChartBasisDistance)
        series.setXValueType(BRChartValueTypeInteger);
    series.setYValueType(KLSeriesValueTypeFromChartType(type));
    series.setTitle(KLMakeChartTypeTitle(type));
    if (m_showAxisUnitLabels) series.setUnitLabel(unitLabelForChartType(type, false));
}
