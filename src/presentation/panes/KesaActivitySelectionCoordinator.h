#pragma once

#include "BRFramework/chart/series/BRChartSeriesDelegate.h"
#include "BRFramework/map/tracks/BRMapTrackDelegates.h"
#include "src/presentation/panes/KesaBaseSelectionCoordinator.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class Activity;
class BRMapTrackSelection;
class ChartViewManagementController;
class KesaActivitySelectionCoordinator;
class TrackViewManagementController;

// Hears of the range selections that begin in the chart (never of those made on the map).
class KesaActivitySelectionCoordinatorDelegate {
public:
    virtual ~KesaActivitySelectionCoordinatorDelegate() = default;
    virtual void activitySelectionCoordinatorDidChangeSelectionForActivity(KesaActivitySelectionCoordinator& coordinator,
                                                                          const std::shared_ptr<Activity>& activity,
                                                                          int64_t fromIndex, int64_t toIndex) = 0;
};

// Carries range selections between the series of an activity chart and the activity tracks on the
// map of one window, told as track point indexes of the activity. A range dragged in a series of
// kind 0 or 3 (its index boundary), of kind 2 (the whole best effort under its start point) or, in
// a history chart, of kind 1 goes, in this order, onto the map track, into every other series of
// the activity, into its synchronised distributions, and to the delegate. A range on the map goes
// into every series of its activity and its distributions; the delegate does not hear of it.
//
// Identifiers: a mirrored selection carries the identifier of the one it mirrors, so later changes
// and removals find it. A map selection made on the map has no chart identifier: the coordinator
// gives it one (a SelectionIdentifier, remembered for as long as the map selection lives) and tells
// the map the map selection's own identifier whenever the chart names that one.
//
// Echoes: chartToTrack is raised while a chart change is carried out (chart callbacks and map
// callbacks are dropped), trackToChart while a map change is written into the chart (chart
// callbacks dropped); the companion is blocked while a chart change is carried out. Nothing passes
// while the coordinator is blocked.
//
// Links: the chart manager (weak) and the track manager set themselves when they are made with the
// coordinator; the track manager clears its link when it goes, so the coordinator must outlive it
// (the window makes the coordinator first and lets it go last). Without a manager that side hears
// nothing. The delegate and the companion are held weakly. Main thread only.
class KesaActivitySelectionCoordinator : public KesaBaseSelectionCoordinator,
                                         public BRChartSeriesDelegate,
                                         public BRMapTrackControllerSelectionDelegate {
public:
    KesaActivitySelectionCoordinator() = default;

    std::shared_ptr<ChartViewManagementController> chartController() const { return m_chartController.lock(); }
    void setChartController(std::weak_ptr<ChartViewManagementController> controller) override
    {
        m_chartController = std::move(controller);
    }
    TrackViewManagementController* trackController() const override { return m_trackController; }
    void setTrackController(TrackViewManagementController* controller) override { m_trackController = controller; }
    std::shared_ptr<KesaActivitySelectionCoordinatorDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<KesaActivitySelectionCoordinatorDelegate> delegate) { m_delegate = std::move(delegate); }
    bool chartToTrack() const { return m_chartToTrack; }
    bool trackToChart() const { return m_trackToChart; }

    // The track range a chart selection stands for by its series' kind (kinds 0 and 3 its index
    // boundary, 2 its start point's range, 1 its boundary only in a history chart); none with -1
    // (or no point) at either end.
    std::optional<std::pair<int64_t, int64_t>> trackRangeOfSelection(const BRChartSeries& series,
                                                                     const BRChartSeriesSelection& selection,
                                                                     bool forMetrics) const;

    // ---- BRChartSeriesDelegate ----
    void chartSeriesDidAddSelection(BRChartSeries& series, const std::shared_ptr<BRChartSeriesSelection>& selection,
                                    const BRChartSeriesSelectionList& all) override;
    void chartSeriesDidUpdateSelection(BRChartSeries& series, const std::shared_ptr<BRChartSeriesSelection>& selection,
                                       const BRChartSeriesSelectionList& all) override;
    void chartSeriesWillRemoveAllSelections(const BRChartSeriesSelectionList& selections) override;
    platform::ValueArray chartSeriesNeedsMetricsForSelection(BRChartSeries& series,
                                                             const BRChartSeriesSelection& selection) override;

    // ---- BRMapTrackControllerSelectionDelegate ----
    void trackControllerWillRemoveSelection(BRMapTrackController& controller, const BRMapTrackSelectionPtr& selection) override;
    void trackControllerWillRemoveSelections(BRMapTrackController& controller,
                                             const std::vector<BRMapTrackSelectionPtr>& selections) override;
    void trackControllerDidAddSelection(BRMapTrackController& controller, const BRMapTrackSelectionPtr& selection) override;
    void trackControllerDidUpdateSelection(BRMapTrackController& controller, const BRMapTrackSelectionPtr& selection) override;
    void trackControllerStartedDraggingSelection(BRMapTrackController&, const BRMapTrackSelectionPtr&) override {}
    void trackControllerDidEndDraggingSelection(BRMapTrackController&) override {}

private:
    bool dropsChartCallbacks() const { return m_trackToChart || m_chartToTrack || isBlockedTemporarily(); }
    bool dropsMapCallbacks() const { return m_chartToTrack || isBlockedTemporarily(); }
    void addOrUpdateTrackSelectionForSeries(BRChartSeries& series, const BRChartSeriesSelection& selection);
    void removeTrackSelectionForSelections(const BRChartSeriesSelectionList& selections);
    void addOrUpdateChartSelectionForTrackController(BRMapTrackController& controller, const BRMapTrackSelection& selection);
    void removeChartSelectionsForTrackController(BRMapTrackController& controller,
                                                 const std::vector<BRMapTrackSelectionPtr>& selections);

    // The identifier bridge between the two sides (see the class comment).
    std::shared_ptr<const void> mapIdentifierFor(const platform::ObjectPtr& chartIdentifier);
    platform::ObjectPtr chartIdentifierFor(const BRMapTrackSelection& selection);
    void forgetExpiredIdentifiers();

    std::weak_ptr<ChartViewManagementController> m_chartController;
    TrackViewManagementController* m_trackController = nullptr;
    std::weak_ptr<KesaActivitySelectionCoordinatorDelegate> m_delegate;
    bool m_chartToTrack = false;
    bool m_trackToChart = false;
    // Chart identifiers handed to the map, by address.
    std::unordered_map<const void*, std::weak_ptr<platform::Object>> m_chartIdentifiers;
    // The identifiers given to map selections made on the map, by the map selection.
    struct MapSelectionIdentifier {
        std::weak_ptr<const BRMapTrackSelection> selection;
        std::weak_ptr<platform::Object> identifier;
    };
    std::unordered_map<const BRMapTrackSelection*, MapSelectionIdentifier> m_mapSelectionIdentifiers;
};
