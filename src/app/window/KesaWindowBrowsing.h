#pragma once

#include "platform/appkit/Responder.h"
#include "platform/foundation/text/ArrayController.h"
#include "platform/foundation/text/Predicate.h"
#include "src/app/panes/TrackViewController.h"
#include "src/app/window/KesaObservedKeys.h"
#include "src/app/window/KesaSelectionReconciler.h"
#include "src/app/window/KesaWindowDisplays.h"
#include "src/app/window/KesaWindowFilter.h"
#include "src/app/window/KesaWindowSelection.h"
#include "src/core/model/Activity.h"

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

class ActivityCollectionBaseViewController;
class LapMetrics;
struct KesaWindowContext;

// The window's browsing: which browsing view shows (the document's display mode, or the track-point
// editor while editingTrackData is on), the selection, the browsing filter, the map's requests and
// the window's activity list bound to the document's activities.
//
// Selection: the shown browsing view owns the selection; its changes come to activitySelectionChanged,
// which keeps the selection order (KesaWindowContext::selectionOrder) and hands the earliest
// selected activities, at most the application's maximumNumberOfActivitiesInChartAndTrack, to chart
// and map. The tracks of that list are decoded in parallel on the shared background queue and are
// all loaded before either pane draws. A pane never talks to another: the map's filter and
// selection requests come here. The view does not report what its list drops when the document or
// the filter changes: after each such change KesaSelectionReconciler hands the view's selection on
// at the end of the turn, so chart, map, status strip and menus never show an activity the browser
// no longer selects. When the track editor closes, chart and status strip are made again from the
// edited activities.
//
// Filter: the search field's predicate AND the sidebar's, the search first; either alone; nullptr
// when neither filters. An undo or a redo of the document filters the views again (filterAgain), as
// the change may make an activity match or no longer match.
//
// The other controllers reach it through the context's KesaWindowSelection, KesaWindowFilter and
// KesaWindowDisplays, which it implements; it reaches them through the context alone.
//
// Lifetimes: made by the window frame with the context, which outlives it; start() once the panes
// are made, stop() at the frame's teardown (before the panes go). Main thread only.
class KesaWindowBrowsing final : public platform::Responder,
                                 public TrackViewControllerDelegate,
                                 public KesaWindowSelection,
                                 public KesaWindowFilter,
                                 public KesaWindowDisplays {
public:
    explicit KesaWindowBrowsing(KesaWindowContext& context);
    ~KesaWindowBrowsing() override;

    // Connects the browsing views, the editor and the map to this controller; binds the window's
    // activity list to the document's activities; stop() undoes both.
    void start();
    void bindActivityList();
    void stop();

    // ---- display modes ----
    void updateDisplayMode(bool animated);
    int32_t displayModeSegmentIndex() const override;
    void setDisplayModeSegmentIndex(int32_t index) override;
    void switchToDisplayMode(int32_t mode);
    // The editor opens only with a current activity (the dashboard closes); closing it returns to
    // the display mode's view; showActivityTrackData does whichever applies.
    void switchToTrackEditor();
    void closeTrackEditor();
    void showActivityTrackData();
    // The split view has ended an animated switch to the view orderedIn.
    void displayDidOrderIn(QWidget* orderedIn) override;
    // The shown browsing view (or the editor); null before the window loaded.
    ActivityCollectionBaseViewController* currentActivityDisplayController() const override
    {
        return m_currentDisplayController;
    }

    // ---- the selection (forwarded to the shown browsing view) ----
    ActivityPtr currentActivity() const override;
    std::vector<ActivityPtr> currentActivitySelection() const override;
    void setCurrentActivitySelection(const std::vector<ActivityPtr>& selection) override;
    std::vector<ActivityPtr> currentActivityCollection() const override;
    ActivityPtr currentPrimaryActivity() const override;
    const KesaSelectionReconciler& selectionReconciler() const { return m_selectionReconciler; }
    // The change action of the browsing views.
    void activitySelectionChanged(const std::vector<ActivityPtr>& selection);
    // A lap row of the list: its activity becomes the selection and the map highlights the lap.
    void lapSelectionChanged(const std::shared_ptr<LapMetrics>& lap) override;
    void updateChartAndTrackForActivities(const std::vector<ActivityPtr>& activities, bool updateChart,
                                          bool updateTrack) override;
    // The map highlights the lap of its activity, or no lap.
    void updateTrackForLap(const std::shared_ptr<LapMetrics>& lap);
    void removeTrackLapHighlightForActivity(const ActivityPtr& activity) override;
    bool trackViewCurrentlyDisplayingLap() const { return m_trackViewCurrentlyDisplayingLap; }
    void updatePlacesIfNilSelection();
    // Removes the activities as one undo step named "Delete Activity" (undone, they come back
    // selected); nothing for an empty list.
    void deleteActivities(const std::vector<ActivityPtr>& activities);
    // Gives the item to every selected activity, or takes it from all when all have it.
    void assignEquipment(const QString& equipmentId);
    platform::ArrayController& activityController() { return m_activityController; }

    // ---- the browsing filter ----
    platform::PredicatePtr filterPredicate() const override;
    // The search field hands its predicate (nullptr: no search) here; the browsing views are
    // filtered again at once.
    void setSearchPredicate(platform::PredicatePtr predicate) override;
    const platform::PredicatePtr& searchPredicate() const override { return m_searchPredicate; }
    void updateActivityFilterPredicates() override;
    void filterAgain() override;
    // The change action of the groups sidebar.
    void activityGroupSelectionChanged();

    // ---- the map's requests ----
    // The region groups of the activities: the country nodes always, the divisions only with at
    // most one country, the cities only with at most one country and one division (an empty
    // optional: none passed).
    struct RegionGroupValues {
        QSet<QString> countries;
        std::optional<QSet<QString>> divisions;
        std::optional<QSet<QString>> cities;
    };
    static RegionGroupValues regionGroupValuesForActivities(const std::vector<ActivityPtr>& activities);
    TrackViewControllerDelegate& mapDelegate() { return *this; }

private:
    static const KesaKeyReaction<KesaWindowBrowsing> kSettingsReactions[2];
    void displayModeSettingChanged();
    void editingSettingChanged();
    void arrangedObjectsChanged();
    ActivityCollectionBaseViewController* displayTarget() const;
    void switchDisplayImmediately(ActivityCollectionBaseViewController* target);
    void switchDisplayAnimated(ActivityCollectionBaseViewController* target);
    void connectDisplayController(ActivityCollectionBaseViewController& controller);
    void activitySelectionChangedBy(ActivityCollectionBaseViewController* sender);
    void selectionDidChange(const std::vector<ActivityPtr>& selection);
    // The selected activities themselves changed (their tracks were edited): the chart and the
    // status strip are made again from them; the map redraws edited tracks itself.
    void selectedActivitiesDidChange();
    void updateForActivities(const std::vector<ActivityPtr>& activities);
    void applyFilter(const platform::PredicatePtr& predicate);
    void updateChartForActivities(const std::vector<ActivityPtr>& activities);
    void updateTrackForActivities(const std::vector<ActivityPtr>& activities);
    void showPlacesForCurrentActivityCollection();
    void selectRegionGroups(const RegionGroupValues& values);
    void trackViewControllerRequestsFilterForActivities(TrackViewController& pane,
                                                        const std::vector<ActivityPtr>& activities) override;
    void trackViewControllerRequestsSelectionForActivities(TrackViewController& pane,
                                                           const std::vector<ActivityPtr>& activities) override;
    void trackViewControllerWantsPlacesForActiveFilter(TrackViewController& pane) override;
    void trackViewControllerWantsToEditSegmentEndingAtCoordinate(
        TrackViewController& pane, const BRMapCoordinatePtr& coordinate,
        const std::shared_ptr<KesaSegmentMatchInfo>& match) override;
    void trackViewControllerWantsToEditUserMarker(TrackViewController& pane,
                                                  const std::shared_ptr<TrackPointMarker>& marker, int64_t trackIndex,
                                                  const QRectF& frameInWindow) override;

    KesaWindowContext& m_context;
    KesaObservedKeys m_observed;
    KesaObservedKeys m_listObserved;    // the activity list, while bound
    std::vector<uint64_t> m_undoTokens; // the document's undo and redo, while started
    platform::ArrayController m_activityController;
    platform::PredicatePtr m_searchPredicate;
    ActivityCollectionBaseViewController* m_currentDisplayController = nullptr; // one of the five
    ActivityCollectionBaseViewController* m_animatingDisplayTarget = nullptr;   // while a switch slides
    bool m_displayUpdatePending = false; // a mode change came while a switch slid
    bool m_needToSetFirstResponderAfterDisplayControllerAnimation = false;
    bool m_trackViewCurrentlyDisplayingLap = false;
    uint64_t m_selectionChanges = 0; // counts the selection changes handed to autoToggleChart
    // Hands the view's selection on after its arranged objects changed.
    KesaSelectionReconciler m_selectionReconciler{
        [this] { return currentActivitySelection(); },
        [this](const std::vector<ActivityPtr>& s) { activitySelectionChanged(s); }};
};
