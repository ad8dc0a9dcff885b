// Display modes, the selection and its order, chart and map updates, the browsing filter and the
// map's requests.
#include "BRFramework/BRSharedOperationQueue.h"
#include "platform/foundation/values/Log.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/app/window/KesaWindowControllerContexts.h"
#include "src/app/window/KesaWindowLayout.h"
#include "src/app/panes/ChartViewController.h"
#include "src/app/panes/TrackEditorViewController.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/app/views/SegmentOutlineViewController.h"
#include "src/core/model/LapMetrics.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/groups/ActivityGroupNode.h"

#include <atomic>

std::vector<ActivityPtr> activitiesOfValues(const platform::ValueArray& values)
{
    std::vector<ActivityPtr> activities;
    activities.reserve(values.size());
    for (const platform::Value& value : values)
        if (auto activity = value.toObject<Activity>()) activities.push_back(std::move(activity));
    return activities;
}

// ---- display modes ----

ActivityCollectionBaseViewController* KesaWindowController::displayTarget() const
{
    if (m_documentPreferences->editingTrackData() && m_trackEditorController) return m_trackEditorController.get();
    return displayController(m_documentPreferences->displayMode());
}

void KesaWindowController::updateDisplayMode(bool animated)
{
    if (!m_multiSplitView) return;
    if (m_animatingDisplayTarget) {
        // The split view ignores an order-in while one slides: this one follows when it has ended.
        m_displayUpdatePending = true;
        return;
    }
    if (animated) notifyActivityControllersToClose();
    ActivityCollectionBaseViewController* target = displayTarget();
    if (!target || target == m_currentDisplayController) return;
    if (animated && m_currentDisplayController && m_documentPreferences->showActivities()) switchDisplayAnimated(target);
    else switchDisplayImmediately(target);
    // The map edits exactly while the editor shows.
    if (m_trackViewController) m_trackViewController->setEditing(target == m_trackEditorController.get());
}

void KesaWindowController::connectDisplayController(ActivityCollectionBaseViewController& controller)
{
    controller.setDelegate(window());
    controller.setEquipmentMenuDelegate([this] { return equipmentPopupMenu(); });
}

void KesaWindowController::switchDisplayAnimated(ActivityCollectionBaseViewController* target)
{
    BRMultiSplitLayoutArea* area = m_multiSplitView->areaWithName(KesaWindowLayout::collection);
    if (!area) return;
    connectDisplayController(*target);
    m_needToSetFirstResponderAfterDisplayControllerAnimation = m_currentDisplayController->containsFirstResponder();
    m_multiSplitView->prepareAnimatedOrderInView(target->view(), *area);
    target->activateView(true, filterPredicate(), activityValues(m_selectionOrder.activities()));
    m_animatingDisplayTarget = target;
    m_multiSplitView->orderInView(target->view(), *area, true);
    target->patchResponderChain();
}

void KesaWindowController::switchDisplayImmediately(ActivityCollectionBaseViewController* target)
{
    BRMultiSplitLayoutArea* area = m_multiSplitView->areaWithName(KesaWindowLayout::collection);
    if (!area) return;
    bool hadFocus = false;
    if (ActivityCollectionBaseViewController* old = m_currentDisplayController) {
        hadFocus = old->containsFirstResponder();
        old->setDelegate(nullptr);
        old->activateView(false, nullptr, std::nullopt);
    }
    connectDisplayController(*target);
    m_multiSplitView->orderInView(target->view(), *area, false);
    target->activateView(true, filterPredicate(), activityValues(m_selectionOrder.activities()));
    if (hadFocus) target->makeFirstResponder();
    m_currentDisplayController = target;
}

void KesaWindowController::multiSplitViewDidOrderInView(BRMultiSplitView&, QWidget* orderedIn, QWidget*)
{
    ActivityCollectionBaseViewController* ordered = nullptr;
    for (int32_t mode = Tiles; mode <= Segments; ++mode)
        if (displayController(mode) && displayController(mode)->view() == orderedIn) ordered = displayController(mode);
    if (m_trackEditorController && m_trackEditorController->view() == orderedIn) ordered = m_trackEditorController.get();
    m_animatingDisplayTarget = nullptr;
    if (BR_ASSERT(ordered && "New ActivityCollectionBaseViewController must not be nil!")) {
        if (ActivityCollectionBaseViewController* old = m_currentDisplayController; old && old != ordered) {
            old->setDelegate(nullptr);
            old->activateView(false, nullptr, std::nullopt);
        }
        if (m_needToSetFirstResponderAfterDisplayControllerAnimation) ordered->makeFirstResponder();
        m_currentDisplayController = ordered;
    }
    if (m_displayUpdatePending) {
        m_displayUpdatePending = false;
        updateDisplayMode(true);
    }
}

int32_t KesaWindowController::displayModeSegmentIndex() const { return m_documentPreferences->displayMode(); }

void KesaWindowController::setDisplayModeSegmentIndex(int32_t index)
{
    if (m_settingDisplayModeSegmentIndex) return;
    if (m_documentPreferences->dashboardVisible()) m_documentPreferences->setDashboardVisible(false);
    m_documentPreferences->setDisplayMode(index);
}

void KesaWindowController::switchToDisplayMode(int32_t mode)
{
    m_documentPreferences->setDashboardVisible(false);
    m_documentPreferences->setDisplayMode(mode);
    if (!m_documentPreferences->showActivities()) m_documentPreferences->setShowActivities(true);
}

void KesaWindowController::switchToTrackEditor()
{
    if (!currentActivity()) return;
    m_documentPreferences->setDashboardVisible(false);
    m_documentPreferences->setEditingTrackData(true);
    setToolbarItemsEnabled(false, true, false);
}

void KesaWindowController::closeTrackEditor()
{
    m_documentPreferences->setEditingTrackData(false);
    setToolbarItemsEnabled(true, true, false);
}

void KesaWindowController::showActivityTrackData()
{
    if (m_documentPreferences->editingTrackData()) closeTrackEditor();
    else switchToTrackEditor();
}

// ---- the selection ----

ActivityPtr KesaWindowController::currentActivity() const
{
    return m_currentDisplayController ? m_currentDisplayController->currentObject().toObject<Activity>() : nullptr;
}

std::vector<ActivityPtr> KesaWindowController::currentActivitySelection() const
{
    return m_currentDisplayController ? activitiesOfValues(m_currentDisplayController->currentSelection()) : std::vector<ActivityPtr>();
}

void KesaWindowController::setCurrentActivitySelection(const std::vector<ActivityPtr>& selection)
{
    if (m_currentDisplayController) m_currentDisplayController->setCurrentSelection(activityValues(selection));
}

std::vector<ActivityPtr> KesaWindowController::currentActivityCollection() const
{
    return m_currentDisplayController ? activitiesOfValues(m_currentDisplayController->currentObjectCollection())
                                      : std::vector<ActivityPtr>();
}

ActivityPtr KesaWindowController::currentPrimaryActivity() const
{
    return KesaSelectionOrder::primaryActivity(currentActivitySelection());
}

QSet<QString> KesaWindowController::currentActivitySelectionActivityTypeIds() const
{
    return KesaSelectionOrder::activityTypeIds(currentActivitySelection());
}

void KesaWindowController::activitySelectionChangedBy(ActivityCollectionBaseViewController* sender)
{
    if (sender) activitySelectionChanged(activitiesOfValues(sender->currentSelection()));
}

void KesaWindowController::activitySelectionChanged(const std::vector<ActivityPtr>& selection)
{
    if (m_selectionOrder.didChange(selection)) {
        m_trackViewCurrentlyDisplayingLap = false;
        // The chart may come in first; a selection made meanwhile goes on at once, and this one,
        // older by then, is dropped when the chart is in.
        const uint64_t change = ++m_selectionChanges;
        autoToggleChart(!selection.empty(), [this, selection, change, alive = std::weak_ptr<int>(m_alive)](bool) {
            if (!alive.expired() && change == m_selectionChanges) selectionDidChange(selection);
        });
    } else if (m_trackViewCurrentlyDisplayingLap) {
        removeTrackLapHighlightForActivity(currentActivity());
    } else if (m_currentDisplayController && m_currentDisplayController == m_segmentOutlineViewController.get() && selection.empty()) {
        updateTrackForActivities({});
    }
}

void KesaWindowController::selectionDidChange(const std::vector<ActivityPtr>& selection)
{
    m_selectionOrder.update(selection);
    updateForActivities(KesaSelectionOrder::handedOn(selection, m_appPreferences->maximumNumberOfActivitiesInChartAndTrack()));
    updateStatusAnimated(false);
    reflectWindowFeaturesAvailability();
}

void KesaWindowController::selectedActivitiesDidChange()
{
    updateChartAndTrackForActivities(
        KesaSelectionOrder::handedOn(m_selectionOrder.activities(),
                                     m_appPreferences->maximumNumberOfActivitiesInChartAndTrack()),
        true, false);
    updateStatusAnimated(false);
}

void KesaWindowController::lapSelectionChanged(const LapMetricsPtr& lap)
{
    m_trackViewCurrentlyDisplayingLap = false;
    auto* owner = lap ? dynamic_cast<Activity*>(lap->activity()) : nullptr;
    if (!owner) return;
    const ActivityPtr activity = std::static_pointer_cast<Activity>(owner->shared_from_this());
    activitySelectionChanged({activity});
    updateTrackForLap(lap);
}

void KesaWindowController::updateForActivities(const std::vector<ActivityPtr>& activities)
{
    notifyActivityControllersToClose();
    updateChartAndTrackForActivities(activities, true, true);
}

void KesaWindowController::updateChartAndTrackForActivities(const std::vector<ActivityPtr>& activities, bool updateChart,
                                                            bool updateTrack)
{
    loadTracksBeforeDrawing(activities);
    if (updateChart) updateChartForActivities(activities);
    if (updateTrack) updateTrackForActivities(activities);
}

void KesaWindowController::updateChartForActivities(const std::vector<ActivityPtr>& activities)
{
    if (!m_documentPreferences->showChart() || !m_chartViewController) return;
    ++m_paneUpdates.chart;
    m_chartViewController->showActivities(activities);
}

void KesaWindowController::updateTrackForActivities(const std::vector<ActivityPtr>& activities)
{
    if (!m_documentPreferences->showTrack() || !m_trackViewController) return;
    if (!activities.empty()) m_trackViewController->showPlacesForActivities({});
    ++m_paneUpdates.track;
    m_trackViewController->showActivities(activities);
    if (activities.empty()) showPlacesForCurrentActivityCollection();
}

void KesaWindowController::updateTrackForLap(const LapMetricsPtr& lap)
{
    if (!m_documentPreferences->showTrack() || !m_trackViewController || !lap) return;
    auto* activity = dynamic_cast<Activity*>(lap->activity());
    if (!activity) return;
    m_trackViewController->showLap(std::make_pair(lap->trackStartIndex(), lap->trackEndIndex()), *activity);
    m_trackViewCurrentlyDisplayingLap = true;
}

void KesaWindowController::removeTrackLapHighlightForActivity(const ActivityPtr& activity)
{
    if (!m_documentPreferences->showTrack() || !m_trackViewController || !activity) return;
    m_trackViewController->showLap(std::nullopt, *activity);
    m_trackViewCurrentlyDisplayingLap = false;
}

void KesaWindowController::showPlacesForCurrentActivityCollection()
{
    if (!m_trackViewController) return;
    std::vector<ActivityPtr> collection = currentActivityCollection();
    if (m_currentDisplayController && m_currentDisplayController == m_segmentOutlineViewController.get())
        collection = activitiesOfValues(static_cast<SegmentOutlineViewController&>(*m_segmentOutlineViewController)
                                            .limitActivitiesToSelectedSegments(activityValues(collection)));
    ++m_paneUpdates.places;
    m_trackViewController->showPlacesForActivities(collection);
}

void KesaWindowController::updatePlacesIfNilSelection()
{
    if (!currentActivitySelection().empty() || !m_documentPreferences->showTrack()) return;
    showPlacesForCurrentActivityCollection();
    reflectWindowFeaturesAvailability();
}

// Work is shared out by an index that the workers and the main thread take from, so the list is
// finished even while every worker of the shared queue is busy; the main thread waits for the
// last decodes while still serving the queue's calls to it.
void KesaWindowController::loadTracksBeforeDrawing(const std::vector<ActivityPtr>& activities)
{
    std::vector<Activity*> missing;
    for (const ActivityPtr& activity : activities)
        if (activity && activity->hasTrackAvailableForLoading()) missing.push_back(activity.get());
    if (missing.empty()) return;
    if (missing.size() == 1) {
        missing.front()->makeTrackAvailableImmediately();
        return;
    }
    struct Shared {
        std::vector<Activity*> activities;
        std::vector<std::optional<TrackPointVector>> tracks;
        std::atomic<size_t> next{0};
        std::atomic<size_t> done{0};
        void work()
        {
            for (size_t i = next++; i < activities.size(); i = next++) {
                tracks[i] = activities[i]->trackOrLoadedTrackData();
                if (++done == activities.size()) platform::MainQueue::wakeMainThreadWaiter();
            }
        }
    };
    auto shared = std::make_shared<Shared>();
    shared->activities = std::move(missing);
    shared->tracks.resize(shared->activities.size());
    const size_t helpers = shared->activities.size() - 1;
    for (size_t i = 0; i < helpers; ++i) BRSharedOperationQueue().addOperation([shared] { shared->work(); });
    shared->work();
    platform::MainQueue::waitOnMainThread([&] { return shared->done.load() == shared->activities.size(); });
    for (size_t i = 0; i < shared->activities.size(); ++i) {
        Activity& activity = *shared->activities[i];
        activity.relinquishTrack(); // a view's pending load installs nothing over this one
        if (shared->tracks[i]) activity.setTrack(std::move(shared->tracks[i]));
        else activity.makeTrackAvailableImmediately();
    }
}

// ---- the browsing filter ----

platform::PredicatePtr KesaWindowController::filterPredicate() const
{
    const platform::PredicatePtr sidebar = m_groupsViewController ? m_groupsViewController->currentCompoundPredicate() : nullptr;
    if (m_searchPredicate && sidebar) return platform::CompoundPredicate::andPredicate({m_searchPredicate, sidebar});
    return m_searchPredicate ? m_searchPredicate : sidebar;
}

void KesaWindowController::setSearchPredicate(platform::PredicatePtr predicate)
{
    m_searchPredicate = std::move(predicate);
    updateActivityFilterPredicates();
}

void KesaWindowController::activityGroupSelectionChanged()
{
    updateActivityFilterPredicates();
    updatePlacesIfNilSelection();
}

void KesaWindowController::updateActivityFilterPredicates()
{
    notifyActivityControllersToClose();
    const platform::PredicatePtr predicate = filterPredicate();
    for (int32_t mode = Tiles; mode <= Segments; ++mode)
        if (ActivityCollectionBaseViewController* controller = displayController(mode)) controller->setFilterPredicate(predicate);
    updateStatusAnimated(false, predicate);
    m_selectionReconciler.arrangedObjectsChanged();
}

// ---- the map's requests ----

KesaWindowController::RegionGroupValues KesaWindowController::regionGroupValuesForActivities(const std::vector<ActivityPtr>& activities)
{
    QSet<QString> countries, divisions, cities;
    for (const ActivityPtr& activity : activities) {
        if (!activity) continue;
        countries.insert(KesaMakeValue(ActivityGroupTypeRegionCountry, activity->regionInfoCountryCode()));
        divisions.insert(KesaMakeValue(ActivityGroupTypeRegionDivision, activity->regionInfoDivision()));
        cities.insert(KesaMakeValue(ActivityGroupTypeRegionCity, activity->regionInfoCity()));
    }
    RegionGroupValues values;
    values.countries = countries;
    if (countries.size() <= 1) values.divisions = divisions;
    if (countries.size() <= 1 && divisions.size() <= 1) values.cities = cities;
    return values;
}

namespace {
std::vector<ActivityPtr> activitiesOfRequest(const std::vector<std::shared_ptr<void>>& objects)
{
    // The map hands on the represented objects of its places and tracks: the activities.
    std::vector<ActivityPtr> activities;
    for (const auto& object : objects)
        if (object) activities.push_back(std::static_pointer_cast<Activity>(object));
    return activities;
}
} // namespace

void KesaWindowController::trackViewControllerRequestsFilterForActivities(TrackViewController&,
                                                                          const std::vector<std::shared_ptr<void>>& activities)
{
    selectRegionGroups(regionGroupValuesForActivities(activitiesOfRequest(activities)));
}

void KesaWindowController::trackViewControllerRequestsSelectionForActivities(TrackViewController& pane,
                                                                             const std::vector<std::shared_ptr<void>>& activities)
{
    if (activities.size() == 1) setCurrentActivitySelection(activitiesOfRequest(activities));
    else trackViewControllerRequestsFilterForActivities(pane, activities);
}

void KesaWindowController::trackViewControllerWantsPlacesForActiveFilter(TrackViewController&)
{
    setCurrentActivitySelection({});
}

void KesaWindowController::trackViewControllerWantsToEditSegmentEndingAtCoordinate(TrackViewController&,
                                                                                   const BRMapCoordinatePtr& coordinate,
                                                                                   const std::shared_ptr<KesaSegmentMatchInfo>& match)
{
    editSegmentWithId(match ? match->segmentId() : QString(), coordinate);
}
