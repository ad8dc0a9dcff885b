// Distribution series of the activity chart: the share of time or distance a track range spent in
// each zone of the item's chart type (or in each gear) as a pie, for the whole track or, for an
// item that follows the selection, for the range selected.
#include "src/presentation/panes/ChartViewManagementController.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/chart/BRChartMainArea.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/charts/KesaDataCruncher.h"
#include "src/presentation/panes/ChartStepDistanceLedger.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"

#include <algorithm>

namespace {

// The legend kinds the cruncher writes: 0 zone bounds, 1 percentage, 2 zone name, 3 amount.
constexpr int32_t kLegendBounds = 0;
constexpr int32_t kLegendPercentage = 1;
constexpr int32_t kLegendName = 2;
constexpr int32_t kLegendAmount = 3;

// The suffix keeps a pie apart from the plain series of the same chart type, whose identifier is
// the bare type identifier. The history chart builds its distribution identifiers in the same way.
QString distributionIdentifier(KLChartType type)
{
    return KLChartTypeIdentifier(type) + QStringLiteral("/Distribution");
}

// The points of a parent noted again after one of its sub-series was refilled on its own (a refill
// of one sub-series leaves the parent's extents as they were).
void renoteParentStatistics(BRChartSeries& parent)
{
    // The reset has to come before the loop, otherwise the refilled points would be added to
    // extents that still include the old ones.
    parent.resetMinMaxAverage();
    for (const auto& sub : parent.subSeries())
        for (const BRChartPoint& point : sub->pointsData()) sub->takeNoteOfPointForMinMaxAverage(point);
}

// Heart-rate zones in shares of the maximum or reserve heart rate.
bool zonesNeedMaximumHeartrate(const KesaDocumentZones& zones)
{
    // Only zones given in beats per minute do without a maximum; any other option on heart-rate
    // zones counts as needing one.
    return zones.type() == KLHeartRateChartType && zones.zonesOptions() != KesaHeartrateZonesOptionBpm;
}

} // namespace

QString ChartViewManagementController::missingMaximumHeartrateText(const Activity& activity) const
{
    // The maximum is the one in effect on the activity's date. An empty result means it is known;
    // no athlete, no entry for that date, an unset value and a value of 0 all give the message.
    const auto item = m_athlete ? m_athlete->historyItemForDate(activity.date()) : nullptr;
    if (item && item->maximumHeartrate().value_or(0) > 0) return QString();
    return platform::localized(QStringLiteral("UI:Chart:Zones:No Maximum Heart Rate"));
}

ChartViewManagementController::SeriesPtr
ChartViewManagementController::setupDistributionChartSeries(const SeriesPtr& series,
                                                            const KesaDocumentChartConfigurationItemPtr& item)
{
    ActivitySeriesTree tree;
    tree.identifier = distributionIdentifier(item->chartType());
    tree.withDelegate = false; // distributions never report selections
    // Both callbacks hold the item by reference, so the tree must not be kept beyond this call.
    tree.setupParent = [this, &item](BRChartSeries& parent) { setupDistributionSeries(parent, *item); };
    // Taken by value into the callback: only a series that existed before has a stored range worth
    // reading, while a new one starts with the whole track.
    const bool refilling = bool(series);
    tree.fillOne = [this, &item, refilling](BRChartSeries& one, const ActivityPtr& activity) {
        setupDistributionChartSeriesInActivity(one, item, activity, refilling);
    };
    return setupActivitySeriesTree(series, item, tree);
}

void ChartViewManagementController::setupDistributionChartSeriesInActivity(
    BRChartSeries& series, const KesaDocumentChartConfigurationItemPtr& item, const ActivityPtr& activity,
    bool updatingSeries)
{
    // The range is inclusive at both ends: 100 samples give 0 to 99. An empty track gives 0 to -1.
    const int64_t count = trackCountOfActivity(*activity);
    int64_t from = 0;
    int64_t to = count - 1;
    if (updatingSeries && item->syncWithSelection() && m_mode == ChartViewManagementModeActivity) {
        // The narrowed range, kept inside the track.
        from = std::clamp<int64_t>(series.distributionStartIndex(), 0, std::max<int64_t>(count - 1, 0));
        // Using the start as lower bound keeps the range from running backwards. With 100 samples,
        // a stored 40 to 120 becomes 40 to 99, and a stored 120 to 30 becomes 99 to 99.
        to = std::clamp<int64_t>(series.distributionEndIndex(), from, std::max<int64_t>(count - 1, 0));
    }
    addOrUpdateDistributionSeries(series, item, activity, from, to);
    // The item and activity stored here are what updateDistributionSeriesForActivity later reads
    // to find the series that belongs to a selection.
    series.setRepresentedObject(std::make_shared<ChartSeriesRepresentedObject>(item, activity));
}

void ChartViewManagementController::addOrUpdateDistributionSeries(BRChartSeries& series,
                                                                  const KesaDocumentChartConfigurationItemPtr& item,
                                                                  const ActivityPtr& activity, int64_t fromIndex,
                                                                  int64_t toIndex)
{
    const KLChartType type = item->chartType();
    std::shared_ptr<KesaDocumentZones> zones;
    if (m_currentConfiguration && m_currentConfiguration->zonesConfiguration())
        zones = m_currentConfiguration->zonesConfiguration()->zonesForChartType(type);
    // Gears are counted without zones, so a null zones pointer is allowed for them alone from here
    // on; any other type leaves the series as it came in.
    if (!zones && type != KLGearsChartType) return;
    const QString missing =
        zones && zonesNeedMaximumHeartrate(*zones) ? missingMaximumHeartrateText(*activity) : QString();
    if (!missing.isEmpty()) {
        // Shares of a maximum the athlete has not given would put the whole track above the top
        // zone: the chart says what is missing instead.
        setupDistributionSeries(series, *item);
        // The range is stored even though no points are drawn, so a later refill that reads it
        // starts from the same selection.
        series.setDistributionStartIndex(fromIndex);
        series.setDistributionEndIndex(toIndex);
        series.setEmptyStateText(missing);
        return;
    }

    const auto cruncher = cruncherForActivitySeries(activity);
    cruncher->setStrictlyUseMetricUnits(true);
    // False in one case only: the activities have recorded distances but no track data.
    cruncher->setUseCoordinatesForDistanceCalculation(m_dataAvailability.trackDataAvailable
                                                      || !m_dataAvailability.distanceAvailable);
    cruncher->setUseSpeedDataIfAvailable(activity->usesSpeedSensorDataIfAvailable());

    int32_t basis = item->distributionBasis();
    // A distance share needs either coordinates or recorded distances; with neither, the pie falls
    // back to time.
    if (basis == KesaChartBasisDistance && !m_dataAvailability.trackDataAvailable && !m_dataAvailability.distanceAvailable)
        basis = KesaChartBasisTime;
    int32_t legend = item->legendKind();
    // A pie within a group of several activities shows no percentages or amounts. Gears have no
    // bounds to show, so this line must run before the next: for gears in a sub-series, percentage
    // (1) becomes bounds (0) and then name (2).
    if (series.superSeries() && (legend == kLegendPercentage || legend == kLegendAmount)) legend = kLegendBounds;
    if (legend == kLegendBounds && type == KLGearsChartType) legend = kLegendName;
    double constant = 0.0;
    // The factor and constant come from the zones and this activity together; for gears both stay
    // 0.
    const double factor = zones ? cruncher->zonesValueFactorForActivity(*zones, *activity, &constant) : 0.0;

    // An empty result is tried again one sample wider at the end, then also at the start.
    const int64_t last = int64_t(cruncher->activityTrack().size()) - 1;
    // The range is passed in on each call because the retries below widen it; everything else is
    // the same for all tries.
    const auto request = [&](int64_t from, int64_t to) {
        return cruncher->generateDistributionForBasis(KesaChartBasis(basis), type, item->valueType(), zones.get(),
                                                      factor, constant, legend, from, to);
    };
    // Lent before the first request and kept after the last, so the retries run on the same
    // cruncher in between.
    if (m_stepLedger) m_stepLedger->lendTo(*cruncher, *activity);
    KesaChartSeries points = request(fromIndex, toIndex);
    // With a last index of 99, an empty 50 to 50 is tried as 50 to 51 and then as 49 to 51.
    if (points.empty() && toIndex < last) {
        ++toIndex;
        points = request(fromIndex, toIndex);
        if (points.empty() && fromIndex > 0) {
            --fromIndex;
            points = request(fromIndex, toIndex);
        }
    }
    if (m_stepLedger) m_stepLedger->keepFrom(*cruncher, *activity);
    setupDistributionSeries(series, *item);
    // These are the indices after any widening, so the series records the range its points really
    // come from.
    series.setDistributionStartIndex(fromIndex);
    series.setDistributionEndIndex(toIndex);
    // Clears a message left by an earlier fill that lacked the maximum heart rate.
    series.setEmptyStateText(QString());
    series.addPoints(std::move(points));
}

void ChartViewManagementController::setupDistributionSeries(BRChartSeries& series,
                                                            const KesaDocumentChartConfigurationItem& item) const
{
    // Serves a parent, a filled series and a series that only shows a message, so nothing here may
    // depend on points or on an activity.
    const KLChartType type = item.chartType();
    series.setDisplayType(BRChartDisplayTypePie);
    series.setChartColors(BRColors::colorsForChartType(type));
    series.setTag(type);
    series.setDisplaysAccessoryButton(m_seriesConfigurable);
    series.setSupportsZoom(false);
    series.setUnitStartValue(0.0);
    series.setUnitValue(1.0);
    series.setXValueType(BRChartValueTypeDecimal);
    series.setYValueType(BRChartValueTypePercentage);
    // Gears are not zones, so their title is the plain type title.
    if (type == KLGearsChartType)
        series.setTitle(KLMakeChartTypeTitle(type));
    else
        series.setTitle(platform::format(platform::localized(QStringLiteral("CTZ:%@ Zones")), KLMakeChartTypeTitle(type)));
    if (m_showAxisUnitLabels) series.setUnitLabel(unitLabelForChartType(type, false));
}

void ChartViewManagementController::updateDistributionSeries(const SeriesPtr& series,
                                                             const KesaDocumentChartConfigurationItemPtr& item,
                                                             const ActivityPtr& activity, int64_t fromIndex,
                                                             int64_t toIndex)
{
    if (!series || !m_chart) return;
    // Selections are dropped first, while the points they were made on are still in the series.
    if (const auto controller = m_chart->controllerForSeries(series.get())) controller->removeAllSelections();
    series->removeAllPoints();
    addOrUpdateDistributionSeries(*series, item, activity, fromIndex, toIndex);
    series->setRepresentedObject(std::make_shared<ChartSeriesRepresentedObject>(item, activity));
    // Only a sub-series has a parent; its extents are rebuilt once the new points are in.
    if (BRChartSeries* parent = series->superSeries()) renoteParentStatistics(*parent);
    ++m_seriesBuildCount;
    relayOut(*series);
}

void ChartViewManagementController::updateDistributionSeriesForActivity(const ActivityPtr& activity, int64_t fromIndex,
                                                                        int64_t toIndex)
{
    if (m_mode != ChartViewManagementModeActivity || !m_chart || !activity) return;
    const int64_t count = trackCountOfActivity(*activity);
    // Indices outside the track are refused here, not clamped. With an empty track the count is 0,
    // so each range is refused.
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= count || toIndex >= count) return;
    // A selection dragged backwards, 30 to 10, becomes 10 to 30. A single sample 10 becomes 10 to
    // 11, so that there is a step to measure; the last sample has no successor and stays single.
    if (toIndex < fromIndex) std::swap(fromIndex, toIndex);
    if (toIndex == fromIndex && toIndex < count - 1) ++toIndex;
    const auto keepAlive = shared_from_this();
    // Walks a copy of the list, so a change to the chart's own list during an update cannot upset
    // the loop.
    for (const SeriesPtr& series : std::vector<SeriesPtr>(m_chart->data())) {
        const auto represented = representedObjectOfSeries(*series);
        if (!represented || !represented->item()) continue;
        const KesaDocumentChartConfigurationItemPtr& item = represented->item();
        if (item->kind() != KesaChartItemKindDistribution || !item->syncWithSelection()) continue;
        SeriesPtr target;
        // With several activities the parent carries the item and each sub-series its own
        // activity, so the match is made one level down. Activities are compared by identity, not
        // by content.
        if (series->hasSubSeries()) {
            for (const auto& sub : series->subSeries())
                if (activityRepresentedBySeries(*sub) == activity) target = sub;
        } else if (represented->activity() == activity) {
            target = series;
        }
        if (target) updateDistributionSeries(target, item, activity, fromIndex, toIndex);
    }
}
