/*
 * Mirrors selections between the chart's series and the map's track, in both directions. A chart
 * selection is resolved to a pair of track indexes, then sent to the map, back to the chart for
 * the same activity, and to the delegate; a map selection is converted to track point indexes and
 * sent to the chart. The add, update and remove callbacks first ask whether they are to be
 * dropped, since writing to one side can trigger callbacks from it. Two tables of weak references
 * translate identifiers, so both sides recognise one selection as the same.
 */
#include "src/presentation/panes/KesaActivitySelectionCoordinator.h"

#include "BRFramework/chart/series/BRChartSeries.h"
#include "BRFramework/chart/series/BRChartSeriesSelection.h"
#include "BRFramework/chartdata/BRChartPoint.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/map/tracks/BRMapTrackSelection.h"
#include "src/presentation/panes/ChartViewManagementController.h"
#include "src/presentation/panes/TrackViewManagementController.h"

#include <algorithm>

namespace {

// The identifier a map selection made on the map carries in the chart.
class SelectionIdentifier final : public platform::Object {
public:
    const char* className() const override { return "SelectionIdentifier"; }
};

// The returned pointers own the identifiers, which keeps them alive while the selections that
// carried them are being removed. Null selections and those without an identifier are skipped, so
// the result can be shorter than the input.
std::vector<platform::ObjectPtr> identifiersOf(const BRChartSeriesSelectionList& selections)
{
    std::vector<platform::ObjectPtr> identifiers;
    for (const auto& selection : selections)
        if (selection)
            if (platform::ObjectPtr identifier = selection->identifier()) identifiers.push_back(std::move(identifier));
    return identifiers;
}

} // namespace

// ---- The chart side ----

std::optional<std::pair<int64_t, int64_t>>
KesaActivitySelectionCoordinator::trackRangeOfSelection(const BRChartSeries& series, const BRChartSeriesSelection& selection,
                                                        bool forMetrics) const
{
    // An absent result means that this selection has no counterpart on the track; callers then
    // leave map and chart untouched.
    const auto represented = ChartViewManagementController::representedObjectOfSeries(series);
    if (!represented || !represented->item()) return std::nullopt;
    const BRChartPoint* start = selection.startChartPoint();
    if (!start || !selection.endChartPoint()) return std::nullopt;
    // Starts as an invalid pair, so a kind that sets nothing, or a distribution outside its
    // condition, is rejected by the sign check at the end.
    std::pair<int64_t, int64_t> range{-1, -1};
    switch (represented->item()->kind()) {
    case KesaChartItemKindPlain:
    case KesaChartItemKindSwim: range = selection.selectionIndexBoundary(); break;
    case KesaChartItemKindDistribution: {
        // Mirrored by its boundary in a history chart only; never with metric lines.
        const auto chart = chartController();
        if (!forMetrics && chart && chart->mode() == ChartViewManagementModeHistory) range = selection.selectionIndexBoundary();
        break;
    }
    // Here one point stands for a whole stretch of the track, so both indexes come from the start
    // point: one with indexes 120 and 480 gives that pair wherever the selection ends. The end
    // point only has to exist.
    case KesaChartItemKindBests: range = {start->startIndex(), start->endIndex()}; break;
    default: break;
    }
    if (range.first < 0 || range.second < 0) return std::nullopt;
    return range;
}

void KesaActivitySelectionCoordinator::chartSeriesDidAddSelection(BRChartSeries& series,
                                                                  const std::shared_ptr<BRChartSeriesSelection>& selection,
                                                                  const BRChartSeriesSelectionList&)
{
    if (dropsChartCallbacks() || !selection) return;
    // Adding and updating share one path, because the receiving calls add or update by identifier.
    addOrUpdateTrackSelectionForSeries(series, *selection);
}

void KesaActivitySelectionCoordinator::chartSeriesDidUpdateSelection(BRChartSeries& series,
                                                                     const std::shared_ptr<BRChartSeriesSelection>& selection,
                                                                     const BRChartSeriesSelectionList&)
{
    if (dropsChartCallbacks() || !selection) return;
    addOrUpdateTrackSelectionForSeries(series, *selection);
}

void KesaActivitySelectionCoordinator::chartSeriesWillRemoveAllSelections(const BRChartSeriesSelectionList& selections)
{
    if (dropsChartCallbacks()) return;
    removeTrackSelectionForSelections(selections);
}

platform::ValueArray KesaActivitySelectionCoordinator::chartSeriesNeedsMetricsForSelection(BRChartSeries& series,
                                                                                           const BRChartSeriesSelection& selection)
{
    const auto chart = chartController();
    // Asks with forMetrics set, so a distribution series gets an empty result even in a history
    // chart, where its selection is mirrored.
    const auto range = trackRangeOfSelection(series, selection, true);
    if (!chart || !range) return {};
    return chart->quickMetricsForActivity(ChartViewManagementController::activityRepresentedBySeries(series), range->first,
                                          range->second);
}

void KesaActivitySelectionCoordinator::addOrUpdateTrackSelectionForSeries(BRChartSeries& series,
                                                                          const BRChartSeriesSelection& selection)
{
    // Both scope objects are created before the first call into map or chart and last until the
    // method returns, early returns included. Moving them below those calls would leave the
    // callbacks they cause outside the scope.
    const FlagScope carrying(m_chartToTrack);
    const CompanionBlock companion(*this);
    const auto range = trackRangeOfSelection(series, selection, false);
    const auto activity = ChartViewManagementController::activityRepresentedBySeries(series);
    if (!range || !activity) return;
    const auto [from, to] = *range;
    const platform::ObjectPtr identifier = selection.identifier();
    // The map is optional; without it the chart's other series and the delegate are still served.
    // The map gets the translated identifier, while the chart below gets its own one unchanged.
    if (m_trackController) m_trackController->addOrUpdateSelectionWithId(mapIdentifierFor(identifier), from, to, *activity);
    if (const auto chart = chartController()) {
        chart->addOrUpdateSelectionWithId(identifier, &series, from, to, activity);
        chart->updateDistributionSeriesForActivity(activity, from, to);
    }
    // The delegate comes last, when map and chart already hold the new range. Only selections made
    // in the chart are reported here; the map side does not call it.
    if (const auto listener = delegate())
        listener->activitySelectionCoordinatorDidChangeSelectionForActivity(*this, activity, from, to);
}

void KesaActivitySelectionCoordinator::removeTrackSelectionForSelections(const BRChartSeriesSelectionList& selections)
{
    const FlagScope carrying(m_chartToTrack);
    const CompanionBlock companion(*this);
    const std::vector<platform::ObjectPtr> identifiers = identifiersOf(selections);
    if (identifiers.empty()) return;
    std::vector<std::shared_ptr<const void>> mapIdentifiers;
    // Must be done before anything is removed: for a selection that came from the map,
    // mapIdentifierFor finds the map's own identifier only while the map selection is still alive.
    for (const platform::ObjectPtr& identifier : identifiers) mapIdentifiers.push_back(mapIdentifierFor(identifier));
    const auto chart = chartController();
    // The activity is found through each selection's series, and the whole identifier list is sent
    // for each activity found. Selections without a series or an activity are passed over, but
    // their identifiers remain in the list.
    for (const auto& selection : selections) {
        if (!selection || !selection->series()) continue;
        const auto activity = ChartViewManagementController::activityRepresentedBySeries(*selection->series());
        if (!activity) continue;
        if (m_trackController) m_trackController->removeSelectionsWithIds(mapIdentifiers, *activity);
        if (chart) chart->removeSelectionWithIds(identifiers, activity);
    }
}

// ---- The map side ----

void KesaActivitySelectionCoordinator::trackControllerWillRemoveSelection(BRMapTrackController& controller,
                                                                          const BRMapTrackSelectionPtr& selection)
{
    if (dropsMapCallbacks() || !selection) return;
    // A single removal goes through the same path as several, as a list of one.
    removeChartSelectionsForTrackController(controller, {selection});
}

void KesaActivitySelectionCoordinator::trackControllerWillRemoveSelections(
    BRMapTrackController& controller, const std::vector<BRMapTrackSelectionPtr>& selections)
{
    if (dropsMapCallbacks()) return;
    removeChartSelectionsForTrackController(controller, selections);
}

void KesaActivitySelectionCoordinator::trackControllerDidAddSelection(BRMapTrackController& controller,
                                                                      const BRMapTrackSelectionPtr& selection)
{
    if (dropsMapCallbacks() || !selection) return;
    addOrUpdateChartSelectionForTrackController(controller, *selection);
}

void KesaActivitySelectionCoordinator::trackControllerDidUpdateSelection(BRMapTrackController& controller,
                                                                         const BRMapTrackSelectionPtr& selection)
{
    if (dropsMapCallbacks() || !selection) return;
    addOrUpdateChartSelectionForTrackController(controller, *selection);
}

void KesaActivitySelectionCoordinator::addOrUpdateChartSelectionForTrackController(BRMapTrackController& controller,
                                                                                   const BRMapTrackSelection& selection)
{
    const FlagScope writing(m_trackToChart);
    const auto chart = chartController();
    if (!chart || !m_trackController) return;
    const auto* info = m_trackController->infoForTrackController(controller);
    // The selection's indexes count the map controller's coordinates, not track points, so each
    // end is looked up as a coordinate first and converted afterwards. If either lookup fails, the
    // chart is left as it is.
    const auto start = controller.coordinateAtIndex(selection.startIndex());
    const auto end = controller.coordinateAtIndex(selection.endIndex());
    if (!info || !start || !end) return;
    const int64_t from = TrackViewManagementController::trackPointIndexFromCoordinate(*start);
    const int64_t to = TrackViewManagementController::trackPointIndexFromCoordinate(*end);
    if (from < 0 || to < 0) return;
    // Held as a local value, so the second chart call does not depend on info still being valid
    // after the first.
    const auto activity = info->activity;
    // No originating series is passed, unlike in the chart's direction, because this selection was
    // not made in one.
    chart->addOrUpdateSelectionWithId(chartIdentifierFor(selection), nullptr, from, to, activity);
    chart->updateDistributionSeriesForActivity(activity, from, to);
}

void KesaActivitySelectionCoordinator::removeChartSelectionsForTrackController(
    BRMapTrackController& controller, const std::vector<BRMapTrackSelectionPtr>& selections)
{
    const FlagScope writing(m_trackToChart);
    const auto chart = chartController();
    // Without a track controller info stays null, so the check below covers that case too.
    const auto* info = m_trackController ? m_trackController->infoForTrackController(controller) : nullptr;
    if (!chart || !info) return;
    std::vector<platform::ObjectPtr> identifiers;
    for (const auto& selection : selections)
        if (selection) identifiers.push_back(chartIdentifierFor(*selection));
    if (!identifiers.empty()) chart->removeSelectionWithIds(identifiers, info->activity);
}

// ---- The identifier bridge ----

std::shared_ptr<const void> KesaActivitySelectionCoordinator::mapIdentifierFor(const platform::ObjectPtr& chartIdentifier)
{
    // Gives the identifier under which the map knows a chart selection. One that began in the
    // chart uses its own identifier on the map as well, recorded by address so that
    // chartIdentifierFor can find the way back.
    if (!chartIdentifier) return nullptr;
    // A selection that came from the map keeps the map's own identifier there.
    for (const auto& [key, link] : m_mapSelectionIdentifiers)
        if (link.identifier.lock() == chartIdentifier)
            if (const auto selection = link.selection.lock()) return selection->identifier();
    // Runs after the loop, as erasing while it iterates would invalidate its iterator, and before
    // the insertion, so dead entries do not pile up.
    forgetExpiredIdentifiers();
    std::shared_ptr<const void> identifier = chartIdentifier;
    // Keyed by address but stored weakly, so the table does not prolong the identifier's life. An
    // address may be reused after that, which is why a found entry counts only if lock() succeeds.
    m_chartIdentifiers[identifier.get()] = chartIdentifier;
    return identifier;
}

platform::ObjectPtr KesaActivitySelectionCoordinator::chartIdentifierFor(const BRMapTrackSelection& selection)
{
    const std::shared_ptr<const void> mapIdentifier = selection.identifier();
    // Covers selections that began in the chart: if the chart sent identifier X and the map
    // selection is then changed on the map, its address leads back to X, and the existing chart
    // selection is updated instead of a second one being added.
    if (const auto it = m_chartIdentifiers.find(mapIdentifier.get()); it != m_chartIdentifiers.end())
        if (platform::ObjectPtr identifier = it->second.lock()) return identifier;
    if (const auto it = m_mapSelectionIdentifiers.find(&selection); it != m_mapSelectionIdentifiers.end())
        if (!it->second.selection.expired())
            if (platform::ObjectPtr identifier = it->second.identifier.lock()) return identifier;
    forgetExpiredIdentifiers();
    // Held by the chart selections that carry it; remembered while the map selection lives.
    auto identifier = std::make_shared<SelectionIdentifier>();
    // Needs a selection owned by a shared pointer, since shared_from_this throws otherwise. The
    // table holds the new identifier weakly, so the returned pointer is its only owner until the
    // chart takes it.
    m_mapSelectionIdentifiers[&selection] = {selection.shared_from_this(), identifier};
    return identifier;
}

void KesaActivitySelectionCoordinator::forgetExpiredIdentifiers()
{
    std::erase_if(m_chartIdentifiers, [](const auto& entry) { return entry.second.expired(); });
    // Judged by the map selection, not by the identifier: a live selection whose identifier has
    // expired keeps its entry until chartIdentifierFor overwrites it.
    std::erase_if(m_mapSelectionIdentifiers, [](const auto& entry) { return entry.second.selection.expired(); });
}
