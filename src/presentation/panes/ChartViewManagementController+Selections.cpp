// Range selections made elsewhere (another series, the map track, the athlete log) put onto the
// series that accept them, their removal, the metric lines of a selected range, and the return of a
// rebuilt series' selections.
#include "src/presentation/panes/ChartViewManagementController.h"

#include "BRFramework/chart/BRChartMainArea.h"
#include "BRFramework/chart/series/BRChartSeriesSelection.h"
#include "src/core/model/Activity.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/presentation/panes/ChartSelectionMapping.h"
#include "src/presentation/panes/KesaQuickMetricsController.h"
#include "src/presentation/panes/KesaSelectionLock.h"

#include <algorithm>

namespace {

// Matches by address, not by value: an equal identifier held in another object is not found, so a
// removal must pass the very object the selection was added with.
bool containsIdentifier(const std::vector<platform::ObjectPtr>& identifiers, const platform::ObjectPtr& identifier)
{
    return std::any_of(identifiers.begin(), identifiers.end(),
                       [&](const platform::ObjectPtr& id) { return id.get() == identifier.get(); });
}

// Every top-level series and sub-series of the chart but `except` and, with an excepted top series,
// its sub-series.
template <typename Visit>
void forEachSeriesExcept(const std::vector<std::shared_ptr<BRChartSeries>>& data, const BRChartSeries* except,
                         const Visit& visit)
{
    // Both loops walk copies of the lists. The copied pointers keep the series alive and the
    // iterators valid even if a visit changes the chart's own lists.
    for (const auto& series : std::vector<std::shared_ptr<BRChartSeries>>(data)) {
        if (series.get() == except) continue;
        visit(series);
        for (const auto& sub : std::vector<std::shared_ptr<BRChartSeries>>(series->subSeries()))
            if (sub.get() != except) visit(sub);
    }
}

} // namespace

// ---- For the activity selection coordinator ----

void ChartViewManagementController::addOrUpdateSelectionWithId(const platform::ObjectPtr& identifier,
                                                               const BRChartSeries* except, int64_t fromIndex,
                                                               int64_t toIndex, const ActivityPtr& activity)
{
    if (!m_chart) return;
    // Holds this controller until the walk ends, in case a call made during it drops the last
    // other owner. It needs the controller to be owned by a shared_ptr already.
    const auto keepAlive = shared_from_this();
    forEachSeriesExcept(m_chart->data(), except, [&](const SeriesPtr& series) {
        addOrUpdateSelectionWithId(identifier, series, fromIndex, toIndex, activity);
    });
}

// Decides by the kind of the series' item whether a range may land there, then leaves the mapping
// to the overload without an activity. False means the series was left as it was; the walk above
// ignores that and goes on.
bool ChartViewManagementController::addOrUpdateSelectionWithId(const platform::ObjectPtr& identifier,
                                                               const SeriesPtr& series, int64_t fromIndex,
                                                               int64_t toIndex, const ActivityPtr& activity)
{
    const auto represented = representedObjectOfSeries(*series);
    if (!represented || !represented->item()) return false;
    switch (represented->item()->kind()) {
    case KesaChartItemKindPlain:
    case KesaChartItemKindSwim:
        // The parent series of several activities represents no activity and is refused here, so
        // the range reaches only the sub-series of its own activity. With a track of 100 points,
        // an end index of 99 passes the check below and 100 does not.
        if (!activity || represented->activity() != activity) return false;
        // Never beyond the activity's own track.
        if (fromIndex >= trackCountOfActivity(*activity) || toIndex >= trackCountOfActivity(*activity)) return false;
        break;
    // In history mode neither the activity nor the range is checked for this kind; the mapping
    // alone decides.
    case KesaChartItemKindDistribution:
        if (m_mode != ChartViewManagementModeHistory) return false;
        break;
    case KesaChartItemKindBests: return false;
    default: break;
    }
    return addOrUpdateSelectionWithId(identifier, series, fromIndex, toIndex);
}

void ChartViewManagementController::removeSelectionWithIds(const std::vector<platform::ObjectPtr>& identifiers,
                                                           const ActivityPtr& activity)
{
    if (!m_chart || !activity) return;
    const auto keepAlive = shared_from_this();
    forEachSeriesExcept(m_chart->data(), nullptr, [&](const SeriesPtr& series) {
        if (activityRepresentedBySeries(*series) == activity) removeSelectionsWithIds(identifiers, series);
    });
    // Removal sends the activity's distribution series back to the whole track: for 100 points,
    // the range 0 to 99.
    updateDistributionSeriesForActivity(activity, 0, trackCountOfActivity(*activity) - 1);
}

// Works with a fresh metrics controller on each call, so nothing carries over from one range to
// the next. Without activity types the metrics fall back to speed rather than pace.
platform::ValueArray ChartViewManagementController::quickMetricsForActivity(const ActivityPtr& activity,
                                                                            int64_t fromIndex, int64_t toIndex) const
{
    if (!activity) return {};
    KesaQuickMetricsController metrics(m_athlete);
    metrics.setActivity(activity);
    const bool usePace = m_activityTypes && m_activityTypes->usesPaceForActivityType(activity->activityTypeId());
    return metrics.quickMetricsFromIndex(fromIndex, toIndex, usePace);
}

// ---- For the athlete selection coordinator ----

void ChartViewManagementController::addOrUpdateAthleteSelectionWithId(const platform::ObjectPtr& identifier,
                                                                      const BRChartSeries* except, int64_t fromIndex,
                                                                      int64_t toIndex)
{
    if (!m_chart) return;
    const auto keepAlive = shared_from_this();
    forEachSeriesExcept(m_chart->data(), except, [&](const SeriesPtr& series) {
        // Goes straight to the mapping overload: item kind, activity and mode play no part for
        // athlete ranges.
        addOrUpdateSelectionWithId(identifier, series, fromIndex, toIndex);
    });
}

void ChartViewManagementController::removeAthleteSelectionWithIds(const std::vector<platform::ObjectPtr>& identifiers)
{
    if (!m_chart) return;
    const auto keepAlive = shared_from_this();
    forEachSeriesExcept(m_chart->data(), nullptr,
                        [&](const SeriesPtr& series) { removeSelectionsWithIds(identifiers, series); });
}

void ChartViewManagementController::removeAllAthleteSelections()
{
    if (!m_chart) return;
    const auto keepAlive = shared_from_this();
    // Unlike the removal by identifier, this asks the controllers of the top-level series only and
    // clears whatever each one holds.
    for (const SeriesPtr& series : std::vector<SeriesPtr>(m_chart->data()))
        if (const auto controller = m_chart->controllerForSeries(series.get())) controller->removeAllSelections();
}

// ---- Mapping and restoring ----

bool ChartViewManagementController::addOrUpdateSelectionWithId(const platform::ObjectPtr& identifier,
                                                               const SeriesPtr& series, int64_t fromIndex,
                                                               int64_t toIndex)
{
    if (!m_chart || !series) return false;
    const auto controller = m_chart->controllerForSeries(series.get());
    if (!controller) return false;
    // Turns track indices into the start and end this series has for them. A range without such
    // ends returns before the controller is touched.
    const auto ends = chartselectionmapping::selectionEndsForTrackRange(*series, fromIndex, toIndex);
    if (!ends) return false;
    controller->updateSelectionWithId(identifier, series, ends->start, ends->end);
    return true;
}

// Needs a chart and a series: neither is tested here, and the removal methods above return early
// when there is no chart.
void ChartViewManagementController::removeSelectionsWithIds(const std::vector<platform::ObjectPtr>& identifiers,
                                                            const SeriesPtr& series)
{
    const auto controller = m_chart->controllerForSeries(series.get());
    if (!controller) return;
    // A copy, because removing a selection may change the controller's own list during the loop.
    // The list can also hold selections of other series, hence the test on the series as well as
    // on the identifier.
    const BRChartSelectionList selections = *controller->selections();
    for (const auto& selection : selections)
        if (selection->series() == series && containsIdentifier(identifiers, selection->identifier()))
            controller->removeSelection(selection);
}

// Keeps each selection as identifier, series and index range instead of chart points, so that
// restoreSelections can map the range onto the points of the rebuilt series.
std::vector<ChartViewManagementController::BackedUpSelection>
ChartViewManagementController::backupSelectionsOfSeries(const BRChartSeries& series) const
{
    std::vector<BackedUpSelection> backup;
    const auto controller = m_chart ? m_chart->controllerForSeries(&series) : nullptr;
    if (!controller) return backup;
    for (const auto& selection : controller->backupSelections()) {
        // A selection lacking either end has no complete range to bring back and is dropped.
        if (!selection->startChartPoint() || !selection->endChartPoint()) continue;
        const auto [from, to] = selection->selectionIndexBoundary();
        // Stores the selection's own series, not the argument, so each one returns to the series
        // it was made on.
        backup.push_back({selection->identifier(), selection->series(), from, to});
    }
    return backup;
}

// Call this once the series have their new points, since the ends are looked up in them again. A
// range that no longer maps, or a series without a controller, is passed over silently.
void ChartViewManagementController::restoreSelections(const std::vector<BackedUpSelection>& selections)
{
    // The scope object lasts until the method returns and so covers every selection put back
    // below.
    const KesaSelectionLockScope block(activitySelectionLock());
    for (const BackedUpSelection& selection : selections)
        addOrUpdateSelectionWithId(selection.identifier, selection.series, selection.fromIndex, selection.toIndex);
}

// Null when there is no coordinator or when it does not implement the lock. The pointer is
// borrowed; the coordinator member keeps ownership.
KesaSelectionLock* ChartViewManagementController::activitySelectionLock() const
{
    return dynamic_cast<KesaSelectionLock*>(m_activitySelectionCoordinator.get());
}

KesaSelectionLock* ChartViewManagementController::athleteSelectionLock() const
{
    return dynamic_cast<KesaSelectionLock*>(m_athleteSelectionCoordinator.get());
}
