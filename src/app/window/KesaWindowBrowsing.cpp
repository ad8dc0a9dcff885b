// Display modes, the selection and its order, chart and map updates, the browsing filter, the map's
// requests, deleting and equipment assignment.
#include "platform/foundation/values/Log.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/window/KesaEditCommands.h"
#include "src/app/window/KesaTrackLoading.h"
#include "src/app/window/KesaUndoSelection.h"
#include "src/app/window/KesaWindowContext.h"
#include "src/app/window/KesaWindowPaneRequests.h"
#include "src/app/window/KesaWindowPopoverRequests.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/presentation/commands/KesaWindowCommands.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/app/window/KesaWindowLayout.h"
#include "src/app/panes/ChartViewController.h"
#include "src/app/panes/TrackEditorViewController.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/app/views/ActivityOutlineViewController.h"
#include "src/app/views/SegmentOutlineViewController.h"
#include "src/core/model/LapMetrics.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/groups/ActivityGroupNode.h"

using namespace KesaDisplayModes;

namespace {

// Unwraps the views' untyped values. A value that holds no Activity is left out, so the result can
// be shorter than the input; the order is kept.
std::vector<ActivityPtr> activitiesOfValues(const platform::ValueArray& values)
{
    std::vector<ActivityPtr> activities;
    activities.reserve(values.size());
    for (const platform::Value& value : values)
        if (auto activity = value.toObject<Activity>()) activities.push_back(std::move(activity));
    return activities;
}

// The way back, for the array controller and the views, which take untyped values. Here nothing is
// filtered: the result has one value per activity, in the same order.
platform::ValueArray activityValues(const std::vector<ActivityPtr>& activities)
{
    platform::ValueArray values;
    values.reserve(activities.size());
    for (const ActivityPtr& activity : activities) values.push_back(platform::Value(activity));
    return values;
}

} // namespace

// The document settings that switch the shown view.
const KesaKeyReaction<KesaWindowBrowsing> KesaWindowBrowsing::kSettingsReactions[2] = {
    {"displayMode", &KesaWindowBrowsing::displayModeSettingChanged},
    {"editingTrackData", &KesaWindowBrowsing::editingSettingChanged},
};

// Registers the window's browsing commands and begins to observe the document settings. The panes
// need not exist yet, as no command runs here and the views are connected later in start().
KesaWindowBrowsing::KesaWindowBrowsing(KesaWindowContext& context) : m_context(context)
{
    namespace C = KesaWindowCommands;
    // Wraps an action that has no use for the command's argument. assignEquipment is added
    // directly below because it reads the equipment id from that argument.
    const auto plain = [this](const QString& name, std::function<void()> run) {
        addCommand(name, [run = std::move(run)](const platform::Command&) { run(); });
    };
    plain(C::switchToCollectionDisplay, [this] { switchToDisplayMode(Tiles); });
    plain(C::switchToListDisplay, [this] { switchToDisplayMode(List); });
    plain(C::switchToCalendarDisplay, [this] { switchToDisplayMode(Calendar); });
    plain(C::switchToSegmentDisplay, [this] { switchToDisplayMode(Segments); });
    plain(QStringLiteral("switchToTrackEditor"), [this] { switchToTrackEditor(); });
    plain(QStringLiteral("closeTrackEditor"), [this] { closeTrackEditor(); });
    plain(C::showActivityTrackData, [this] { showActivityTrackData(); });
    plain(C::deleteSelection, [this] { deleteActivities(currentActivitySelection()); });
    addCommand(C::assignEquipment,
               [this](const platform::Command& command) { assignEquipment(command.argument.toString()); });
    // The settings are watched from construction on, not from start(). A display change that
    // arrives before there is a split view ends at the first test of updateDisplayMode.
    m_observed.observe(*m_context.settings, *this, kSettingsReactions);
}

KesaWindowBrowsing::~KesaWindowBrowsing()
{
    // The frame may have called stop() already. A second run finds the token list empty and tests
    // the pane pointers before using them.
    stop();
}

// The views report their selection changes here (only the shown one is the window's delegate,
// updateDisplayMode connects it); the window's list follows the document's activities.
void KesaWindowBrowsing::start()
{
    KesaWindowContext::Panes& panes = m_context.panes;
    for (ActivityCollectionBaseViewController* display : panes.displays) {
        display->setChangeAction([this, display](QObject*) { activitySelectionChangedBy(display); });
        display->setDelegate(nullptr);
        KesaEditCommands::addDeleteKeys(*display->view(), m_context.window());
    }
    panes.trackEditor->setChangeAction([this](QObject*) { activitySelectionChangedBy(m_context.panes.trackEditor); });
    panes.trackEditor->setDelegate(nullptr);
    // The cast is unchecked: the List slot must hold an ActivityOutlineViewController. This view
    // alone reports lap rows besides its selection.
    static_cast<ActivityOutlineViewController&>(*panes.displays[List])
        .setLapSelectionHandler([this](const LapMetricsPtr& lap) { lapSelectionChanged(lap); });
    panes.track->setFilterDelegate(this);
    // The undo manager's address is handed over as the sender to listen to. A document without an
    // undo manager gets no observers, and m_undoTokens stays empty.
    if (const void* undo = m_context.data->undoManager())
        for (const QString& name :
             {platform::kUndoManagerDidUndoChangeNotification, platform::kUndoManagerDidRedoChangeNotification})
            m_undoTokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, undo, [this](const platform::Notification&) { filterAgain(); }));
}

void KesaWindowBrowsing::bindActivityList()
{
    // Both observers are added before the first setContent below, so that filling the list can
    // already run arrangedObjectsChanged for the welcome panel and the status strip.
    m_listObserved.add(m_activityController, QStringLiteral("arrangedObjects"), [this] { arrangedObjectsChanged(); });
    m_listObserved.add(*m_context.data, QStringLiteral("activities"),
                       [this] { m_activityController.setContent(activityValues(m_context.data->activities())); });
    m_activityController.setContent(activityValues(m_context.data->activities()));
}

void KesaWindowBrowsing::stop()
{
    // The observers go first, so that no notification or settings change can call back in while
    // the panes are being disconnected below.
    for (uint64_t token : m_undoTokens) platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_undoTokens.clear();
    m_observed.clear();
    m_listObserved.clear();
    KesaWindowContext::Panes& panes = m_context.panes;
    if (panes.track) panes.track->setFilterDelegate(nullptr);
    for (ActivityCollectionBaseViewController* display : panes.displays)
        if (display) {
            display->setDelegate(nullptr);
            display->setChangeAction({});
        }
    if (panes.trackEditor) {
        panes.trackEditor->setDelegate(nullptr);
        panes.trackEditor->setChangeAction({});
    }
    if (panes.groups) panes.groups->setChangeAction({});
    // From here on the selection getters answer with null or empty lists, and
    // setCurrentActivitySelection does nothing, because there is no shown view to forward to.
    m_currentDisplayController = nullptr;
    m_animatingDisplayTarget = nullptr;
}

void KesaWindowBrowsing::displayModeSettingChanged()
{
    // This order matters: updateDisplayMode animates only while the activities pane is shown. With
    // the pane hidden the view is exchanged at once, and the pane then appears with the new view
    // already in place.
    updateDisplayMode(true);
    if (!m_context.settings->showActivities()) m_context.settings->setShowActivities(true);
}

void KesaWindowBrowsing::editingSettingChanged()
{
    // Runs for both directions of the setting, as displayTarget picks the editor or the mode's
    // view. Only leaving the editor needs the chart made again, since the edits are over by then.
    updateDisplayMode(true);
    if (!m_context.settings->editingTrackData()) selectedActivitiesDidChange();
}

// The list changed (an import, a delete, an undo, a filter): the welcome panel and the status
// strip follow, and the view's selection is handed on at the end of the turn.
void KesaWindowBrowsing::arrangedObjectsChanged()
{
    m_context.paneRequests->showContent(m_context.data->countOfActivities() > 0, false);
    m_context.paneRequests->updateStatusAnimated(false);
    m_selectionReconciler.arrangedObjectsChanged();
}

// ---- display modes ----

ActivityCollectionBaseViewController* KesaWindowBrowsing::displayTarget() const
{
    // The editor wins over the display mode, which keeps its value meanwhile and decides again
    // once editing ends.
    if (m_context.settings->editingTrackData() && m_context.panes.trackEditor) return m_context.panes.trackEditor;
    const int32_t mode = m_context.settings->displayMode();
    // The range test guards the array index. A stored mode outside Tiles to Segments gives null,
    // which updateDisplayMode takes as no change, so the present view stays.
    return mode >= Tiles && mode <= Segments ? m_context.panes.displays[size_t(mode)] : nullptr;
}

// Brings the shown view in line with the settings. It takes no target from the caller but reads
// the settings anew, so it can be called repeatedly and does no switch when the right view is
// already shown.
void KesaWindowBrowsing::updateDisplayMode(bool animated)
{
    if (!m_context.panes.splitView) return;
    if (m_animatingDisplayTarget) {
        // The split view ignores an order-in while one slides: this one follows when it has ended.
        m_displayUpdatePending = true;
        return;
    }
    // Popovers close before the target is compared, so an animated call closes them even when the
    // view turns out to stay the same.
    if (animated) m_context.popovers->notifyActivityControllersToClose();
    ActivityCollectionBaseViewController* target = displayTarget();
    if (!target || target == m_currentDisplayController) return;
    // A slide needs a view to slide away from and a visible pane. The first view after loading is
    // therefore put in place at once, whatever the caller asked for.
    if (animated && m_currentDisplayController && m_context.settings->showActivities())
        switchDisplayAnimated(target);
    else
        switchDisplayImmediately(target);
    // The map edits exactly while the editor shows.
    if (m_context.panes.track) m_context.panes.track->setEditing(target == m_context.panes.trackEditor);
}

// Shared by both kinds of switch. The equipment menu is asked from the context when the view wants
// it, not stored here, so the handler needs this controller to outlive its use.
void KesaWindowBrowsing::connectDisplayController(ActivityCollectionBaseViewController& controller)
{
    controller.setDelegate(m_context.window());
    controller.setEquipmentMenuDelegate([this] { return m_context.equipmentMenu(); });
}

// Starts the slide but leaves m_currentDisplayController on the outgoing view. Until
// displayDidOrderIn finishes the exchange, the selection getters still answer from the old view,
// which also keeps its delegate.
void KesaWindowBrowsing::switchDisplayAnimated(ActivityCollectionBaseViewController* target)
{
    BRMultiSplitLayoutArea* area = m_context.panes.splitView->areaWithName(KesaWindowLayout::collection);
    if (!area) return;
    connectDisplayController(*target);
    // Focus is noted before the views move and is used in displayDidOrderIn, when the new view has
    // arrived and can take it over.
    m_needToSetFirstResponderAfterDisplayControllerAnimation = m_currentDisplayController->containsFirstResponder();
    m_context.panes.splitView->prepareAnimatedOrderInView(target->view(), *area);
    // The incoming view gets the filter and the selection before it slides in, so it does not
    // arrive with the state of its last showing.
    target->activateView(true, filterPredicate(), activityValues(m_context.selectionOrder.activities()));
    // Set before orderInView: were the end reported from within that call, setting it afterwards
    // would leave it standing, and later updates would only mark themselves pending.
    m_animatingDisplayTarget = target;
    m_context.panes.splitView->orderInView(target->view(), *area, true);
    target->patchResponderChain();
}

// Does the whole exchange in one call: the old view is released, the new one is put in the area
// and activated, and only then does it become the current controller. No displayDidOrderIn is
// needed to complete it.
void KesaWindowBrowsing::switchDisplayImmediately(ActivityCollectionBaseViewController* target)
{
    BRMultiSplitLayoutArea* area = m_context.panes.splitView->areaWithName(KesaWindowLayout::collection);
    if (!area) return;
    bool hadFocus = false;
    if (ActivityCollectionBaseViewController* old = m_currentDisplayController) {
        // Asked before the old view is deactivated, since it may no longer hold the focus
        // afterwards.
        hadFocus = old->containsFirstResponder();
        old->setDelegate(nullptr);
        old->activateView(false, nullptr, std::nullopt);
    }
    connectDisplayController(*target);
    m_context.panes.splitView->orderInView(target->view(), *area, false);
    // The selection comes from the context's selection order, not from the old view, which has
    // already been deactivated at this point.
    target->activateView(true, filterPredicate(), activityValues(m_context.selectionOrder.activities()));
    if (hadFocus) target->makeFirstResponder();
    m_currentDisplayController = target;
}

// Completes what switchDisplayAnimated began. The controller is found by its view, among the
// browsing views and the editor, since the split view knows only widgets.
void KesaWindowBrowsing::displayDidOrderIn(QWidget* orderedIn)
{
    ActivityCollectionBaseViewController* ordered = nullptr;
    for (ActivityCollectionBaseViewController* display : m_context.panes.displays)
        if (display && display->view() == orderedIn) ordered = display;
    if (m_context.panes.trackEditor && m_context.panes.trackEditor->view() == orderedIn)
        ordered = m_context.panes.trackEditor;
    // Cleared before the pending update below, which would otherwise see a running slide and put
    // itself off again. It is cleared for an unknown view too, so that later switches are not
    // blocked.
    m_animatingDisplayTarget = nullptr;
    if (BR_ASSERT(ordered && "New ActivityCollectionBaseViewController must not be nil!")) {
        // The old view is released only now, after the slide. The comparison keeps a view that was
        // already current from being deactivated on its own arrival.
        if (ActivityCollectionBaseViewController* old = m_currentDisplayController; old && old != ordered) {
            old->setDelegate(nullptr);
            old->activateView(false, nullptr, std::nullopt);
        }
        if (m_needToSetFirstResponderAfterDisplayControllerAnimation) ordered->makeFirstResponder();
        m_currentDisplayController = ordered;
    }
    // Several changes during one slide collapse into one. If List slides in while Calendar and
    // then Segments are chosen, the update reads the setting now and goes straight to Segments.
    // The flag is reset first because the update may start a new slide, during which it can be set
    // again.
    if (m_displayUpdatePending) {
        m_displayUpdatePending = false;
        updateDisplayMode(true);
    }
}

int32_t KesaWindowBrowsing::displayModeSegmentIndex() const
{
    return m_context.settings->displayMode();
}

// Writes settings and nothing else; the switch itself follows from displayModeSettingChanged when
// the setting reports its change.
void KesaWindowBrowsing::setDisplayModeSegmentIndex(int32_t index)
{
    if (m_context.settings->dashboardVisible()) m_context.settings->setDashboardVisible(false);
    m_context.settings->setDisplayMode(index);
}

void KesaWindowBrowsing::switchToDisplayMode(int32_t mode)
{
    m_context.settings->setDashboardVisible(false);
    m_context.settings->setDisplayMode(mode);
    // displayModeSettingChanged also shows the pane, but runs only on a reported change. Setting
    // it here covers a command for the mode that is already set while the pane is hidden.
    if (!m_context.settings->showActivities()) m_context.settings->setShowActivities(true);
}

void KesaWindowBrowsing::switchToTrackEditor()
{
    // Without a current activity there is nothing to edit, so neither the dashboard nor the
    // setting is touched.
    if (!currentActivity()) return;
    m_context.settings->setDashboardVisible(false);
    // The view switch hangs on this setting through editingSettingChanged; closeTrackEditor goes
    // back the same way by turning it off.
    m_context.settings->setEditingTrackData(true);
    m_context.paneRequests->setToolbarItemsEnabled(false, true, false);
}

void KesaWindowBrowsing::closeTrackEditor()
{
    m_context.settings->setEditingTrackData(false);
    m_context.paneRequests->setToolbarItemsEnabled(true, true, false);
}

void KesaWindowBrowsing::showActivityTrackData()
{
    if (m_context.settings->editingTrackData())
        closeTrackEditor();
    else
        switchToTrackEditor();
}

// ---- the selection ----

ActivityPtr KesaWindowBrowsing::currentActivity() const
{
    // While a switch slides, this is still the outgoing view's activity. It is null when no view
    // is shown or the view's current object is not an Activity.
    return m_currentDisplayController ? m_currentDisplayController->currentObject().toObject<Activity>() : nullptr;
}

std::vector<ActivityPtr> KesaWindowBrowsing::currentActivitySelection() const
{
    return m_currentDisplayController ? activitiesOfValues(m_currentDisplayController->currentSelection())
                                      : std::vector<ActivityPtr>();
}

void KesaWindowBrowsing::setCurrentActivitySelection(const std::vector<ActivityPtr>& selection)
{
    // The request goes to the view and not to the selection order; chart and map follow when the
    // view reports the change through its change action.
    if (m_currentDisplayController) m_currentDisplayController->setCurrentSelection(activityValues(selection));
}

std::vector<ActivityPtr> KesaWindowBrowsing::currentActivityCollection() const
{
    return m_currentDisplayController ? activitiesOfValues(m_currentDisplayController->currentObjectCollection())
                                      : std::vector<ActivityPtr>();
}

ActivityPtr KesaWindowBrowsing::currentPrimaryActivity() const
{
    return KesaSelectionOrder::primaryActivity(currentActivitySelection());
}

void KesaWindowBrowsing::activitySelectionChangedBy(ActivityCollectionBaseViewController* sender)
{
    // Reads the sender and not the current controller: during a slide the incoming view can report
    // a selection before it has become current.
    if (sender) activitySelectionChanged(activitiesOfValues(sender->currentSelection()));
}

// Sorts a reported selection into cases. A real change goes on to chart and map; an unchanged one
// can still mean that a lap highlight must go, or that the map's places no longer fit the list.
void KesaWindowBrowsing::activitySelectionChanged(const std::vector<ActivityPtr>& selection)
{
    // A changed selection is redrawn on the map as whole tracks, so the lap flag falls here
    // without a separate call to take the highlight off.
    if (m_context.selectionOrder.didChange(selection)) {
        m_trackViewCurrentlyDisplayingLap = false;
        // The chart may come in first; a selection made meanwhile goes on at once, and this one,
        // older by then, is dropped when the chart is in.
        const uint64_t change = ++m_selectionChanges;
        m_context.paneRequests->autoToggleChart(
            !selection.empty(), [this, selection, change, alive = std::weak_ptr<int>(m_context.alive)](bool) {
                // Example: selection A is change 1 and B becomes change 2 while the chart is still
                // coming in. A's callback finds 1 against 2 and does nothing; B's goes on. The
                // alive token is tested first, so that no member is read after the window's
                // teardown.
                if (!alive.expired() && change == m_selectionChanges) selectionDidChange(selection);
            });
    } else if (m_trackViewCurrentlyDisplayingLap) {
        // The same activity was reported while one of its laps is highlighted, so the map returns
        // to the activity without the lap.
        removeTrackLapHighlightForActivity(currentActivity());
    } else if (m_currentDisplayController && m_currentDisplayController == m_context.panes.displays[Segments] &&
               selection.empty()) {
        // The segment list can change its selected segments while no activity is selected. Passing
        // an empty list clears the tracks and shows the places for the segments now selected.
        updateTrackForActivities({});
    } else if (selection.empty() && m_context.settings->showTrack()) {
        // Nothing was selected and nothing is, but the list may have changed under the map (an
        // import, an undo, a filter): its places follow what is listed now.
        showPlacesForCurrentActivityCollection();
    }
}

void KesaWindowBrowsing::selectionDidChange(const std::vector<ActivityPtr>& selection)
{
    // The order is updated before anything is drawn, because handedOn, a view switch and
    // selectedActivitiesDidChange depend on it or on the same selection.
    m_context.selectionOrder.update(selection);
    updateForActivities(
        KesaSelectionOrder::handedOn(selection, m_context.app->maximumNumberOfActivitiesInChartAndTrack()));
    m_context.paneRequests->updateStatusAnimated(false);
    m_context.paneRequests->reflectWindowFeaturesAvailability();
}

// Takes the activities from the selection order, so it works the same whether the editor or a
// browsing view is current, and caps them as selectionDidChange does.
void KesaWindowBrowsing::selectedActivitiesDidChange()
{
    updateChartAndTrackForActivities(
        KesaSelectionOrder::handedOn(m_context.selectionOrder.activities(),
                                     m_context.app->maximumNumberOfActivitiesInChartAndTrack()),
        true, false);
    m_context.paneRequests->updateStatusAnimated(false);
}

void KesaWindowBrowsing::lapSelectionChanged(const LapMetricsPtr& lap)
{
    // Cleared before the selection is handed on. Going from one lap to another of the same
    // activity leaves the selection unchanged, and a flag still set would make
    // activitySelectionChanged remove the highlight first. updateTrackForLap sets it again.
    m_trackViewCurrentlyDisplayingLap = false;
    auto* owner = lap ? dynamic_cast<Activity*>(lap->activity()) : nullptr;
    if (!owner) return;
    // The lap gives a plain pointer to its activity, while the selection needs shared ownership.
    // shared_from_this joins the existing ownership, which requires the activity to be held by a
    // shared_ptr already.
    const ActivityPtr activity = std::static_pointer_cast<Activity>(owner->shared_from_this());
    activitySelectionChanged({activity});
    updateTrackForLap(lap);
}

void KesaWindowBrowsing::updateForActivities(const std::vector<ActivityPtr>& activities)
{
    m_context.popovers->notifyActivityControllersToClose();
    updateChartAndTrackForActivities(activities, true, true);
}

void KesaWindowBrowsing::updateChartAndTrackForActivities(const std::vector<ActivityPtr>& activities, bool updateChart,
                                                          bool updateTrack)
{
    // Runs even if both flags are off or the panes are hidden; the tests for visibility come
    // later, pane by pane.
    KesaTrackLoading::loadBeforeDrawing(activities);
    if (updateChart) updateChartForActivities(activities);
    if (updateTrack) updateTrackForActivities(activities);
}

void KesaWindowBrowsing::updateChartForActivities(const std::vector<ActivityPtr>& activities)
{
    // A hidden chart is left as it is, and the update counter moves only when the pane is really
    // given activities.
    if (!m_context.settings->showChart() || !m_context.panes.chart) return;
    ++m_context.paneUpdates.chart;
    m_context.panes.chart->showActivities(activities);
}

void KesaWindowBrowsing::updateTrackForActivities(const std::vector<ActivityPtr>& activities)
{
    if (!m_context.settings->showTrack() || !m_context.panes.track) return;
    // Map places and tracks exclude each other. With activities the places are emptied before the
    // tracks are drawn; without them the empty track list goes first, and the places of the listed
    // activities follow.
    if (!activities.empty()) m_context.panes.track->showPlacesForActivities({});
    ++m_context.paneUpdates.track;
    m_context.panes.track->showActivities(activities);
    if (activities.empty()) showPlacesForCurrentActivityCollection();
}

void KesaWindowBrowsing::updateTrackForLap(const LapMetricsPtr& lap)
{
    if (!m_context.settings->showTrack() || !m_context.panes.track || !lap) return;
    auto* activity = dynamic_cast<Activity*>(lap->activity());
    if (!activity) return;
    // The lap travels as its pair of track start and end indexes. The flag is set only after the
    // map has been told, so a hidden map or a lap without an Activity never counts as a shown
    // highlight.
    m_context.panes.track->showLap(std::make_pair(lap->trackStartIndex(), lap->trackEndIndex()), *activity);
    m_trackViewCurrentlyDisplayingLap = true;
}

void KesaWindowBrowsing::removeTrackLapHighlightForActivity(const ActivityPtr& activity)
{
    if (!m_context.settings->showTrack() || !m_context.panes.track || !activity) return;
    // The empty optional stands for no lap: the activity stays on the map and only the highlight
    // is taken off.
    m_context.panes.track->showLap(std::nullopt, *activity);
    m_trackViewCurrentlyDisplayingLap = false;
}

void KesaWindowBrowsing::showPlacesForCurrentActivityCollection()
{
    if (!m_context.panes.track) return;
    std::vector<ActivityPtr> collection = currentActivityCollection();
    // In segment display the listed activities are narrowed to those of the selected segments. The
    // unchecked cast relies on the Segments slot holding a SegmentOutlineViewController, and the
    // comparison before it rules out a null slot.
    if (m_currentDisplayController && m_currentDisplayController == m_context.panes.displays[Segments])
        collection = activitiesOfValues(static_cast<SegmentOutlineViewController&>(*m_context.panes.displays[Segments])
                                            .limitActivitiesToSelectedSegments(activityValues(collection)));
    ++m_context.paneUpdates.places;
    m_context.panes.track->showPlacesForActivities(collection);
}

void KesaWindowBrowsing::updatePlacesIfNilSelection()
{
    // With a selection the map shows tracks, and places would draw over that state, so a filter
    // change touches the places only when nothing is selected.
    if (!currentActivitySelection().empty() || !m_context.settings->showTrack()) return;
    showPlacesForCurrentActivityCollection();
    m_context.paneRequests->reflectWindowFeaturesAvailability();
}

// ---- the browsing filter ----

platform::PredicatePtr KesaWindowBrowsing::filterPredicate() const
{
    // Before the sidebar exists it counts as not filtering. A predicate that stands alone is
    // returned itself, without a compound around it.
    const platform::PredicatePtr sidebar =
        m_context.panes.groups ? m_context.panes.groups->currentCompoundPredicate() : nullptr;
    if (m_searchPredicate && sidebar) return platform::CompoundPredicate::andPredicate({m_searchPredicate, sidebar});
    return m_searchPredicate ? m_searchPredicate : sidebar;
}

void KesaWindowBrowsing::setSearchPredicate(platform::PredicatePtr predicate)
{
    m_searchPredicate = std::move(predicate);
    updateActivityFilterPredicates();
}

void KesaWindowBrowsing::activityGroupSelectionChanged()
{
    // The filter goes first, because the places are taken from the view's collection and should be
    // those of the newly filtered list.
    updateActivityFilterPredicates();
    updatePlacesIfNilSelection();
}

void KesaWindowBrowsing::updateActivityFilterPredicates()
{
    m_context.popovers->notifyActivityControllersToClose();
    // A null predicate is passed on as well, as this is how the views lose a filter that was just
    // cleared. filterAgain differs here.
    applyFilter(filterPredicate());
}

void KesaWindowBrowsing::filterAgain()
{
    // After an undo or redo an unfiltered list has nothing to test again, so null is skipped.
    // Popovers stay open, unlike in updateActivityFilterPredicates.
    if (const platform::PredicatePtr predicate = filterPredicate()) applyFilter(predicate);
}

// The browsing views (not the track editor) take the predicate; the status strip counts what it
// passes; the selection the views dropped is handed on at the end of the turn.
void KesaWindowBrowsing::applyFilter(const platform::PredicatePtr& predicate)
{
    for (ActivityCollectionBaseViewController* display : m_context.panes.displays)
        if (display) display->setFilterPredicate(predicate);
    m_context.paneRequests->updateStatusAnimated(false, predicate);
    m_selectionReconciler.arrangedObjectsChanged();
}

// ---- the map's requests ----

KesaWindowBrowsing::RegionGroupValues
KesaWindowBrowsing::regionGroupValuesForActivities(const std::vector<ActivityPtr>& activities)
{
    // Sets, so activities sharing a region count once and the sizes below are numbers of distinct
    // regions.
    QSet<QString> countries, divisions, cities;
    for (const ActivityPtr& activity : activities) {
        if (!activity) continue;
        countries.insert(KesaMakeValue(ActivityGroupTypeRegionCountry, activity->regionInfoCountryCode()));
        divisions.insert(KesaMakeValue(ActivityGroupTypeRegionDivision, activity->regionInfoDivision()));
        cities.insert(KesaMakeValue(ActivityGroupTypeRegionCity, activity->regionInfoCity()));
    }
    RegionGroupValues values;
    values.countries = countries;
    // Example: three activities in one country and two divisions give 1 country, so the divisions
    // are passed, but 2 divisions, so the cities stay unset. With two countries both stay unset.
    // An empty input passes all three as empty sets, since 0 is within the limits.
    if (countries.size() <= 1) values.divisions = divisions;
    if (countries.size() <= 1 && divisions.size() <= 1) values.cities = cities;
    return values;
}

// The map's filter requests select the region groups of its activities, keeping the sidebar's
// other groups (a missing list of divisions or cities is none).
void KesaWindowBrowsing::selectRegionGroups(const RegionGroupValues& values)
{
    if (!m_context.panes.groups) return;
    // QSet has no defined order, so the order of these lists can differ between calls and must not
    // carry meaning.
    const auto list = [](const QSet<QString>& set) { return QStringList(set.begin(), set.end()); };
    m_context.panes.groups->selectRegionGroups(list(values.countries),
                                               values.divisions ? list(*values.divisions) : QStringList(),
                                               values.cities ? list(*values.cities) : QStringList(), true);
}

void KesaWindowBrowsing::trackViewControllerRequestsFilterForActivities(TrackViewController&,
                                                                        const std::vector<ActivityPtr>& activities)
{
    selectRegionGroups(regionGroupValuesForActivities(activities));
}

void KesaWindowBrowsing::trackViewControllerRequestsSelectionForActivities(TrackViewController& pane,
                                                                           const std::vector<ActivityPtr>& activities)
{
    // One activity is selected directly. Several, or an empty list, become a region filter
    // instead, which leaves the choice among them to the user.
    if (activities.size() == 1)
        setCurrentActivitySelection(activities);
    else
        trackViewControllerRequestsFilterForActivities(pane, activities);
}

void KesaWindowBrowsing::trackViewControllerWantsPlacesForActiveFilter(TrackViewController&)
{
    // Emptying the selection is enough: when the view reports it, the change runs through
    // selectionDidChange to updateTrackForActivities, which shows the places for an empty list.
    setCurrentActivitySelection({});
}

void KesaWindowBrowsing::trackViewControllerWantsToEditSegmentEndingAtCoordinate(
    TrackViewController&, const BRMapCoordinatePtr& coordinate, const std::shared_ptr<KesaSegmentMatchInfo>& match)
{
    // Without a match the id is an empty string and the coordinate alone describes where the
    // segment ends.
    m_context.popovers->editSegmentWithId(match ? match->segmentId() : QString(), coordinate);
}

void KesaWindowBrowsing::trackViewControllerWantsToEditUserMarker(TrackViewController&,
                                                                  const std::shared_ptr<TrackPointMarker>& marker,
                                                                  int64_t trackIndex, const QRectF& frameInWindow)
{
    m_context.popovers->editTrackPointMarker(marker, trackIndex, frameInWindow);
}

// ---- deleting and equipment ----

void KesaWindowBrowsing::deleteActivities(const std::vector<ActivityPtr>& activities)
{
    // Leaves before the undo group is opened, so an empty selection adds no empty step to the undo
    // history.
    if (activities.empty()) return;
    platform::UndoManager* undo = m_context.data->undoManager();
    if (undo) {
        undo->beginUndoGrouping();
        // Registered before the removal: undo runs a group backwards, so the activities are put
        // back first and can then be selected. The alive token goes along because the undo step
        // can outlast this window.
        registerSelectionOnUndo(*undo, this, m_context.alive, activities,
                                [this](const std::vector<ActivityPtr>& back) { setCurrentActivitySelection(back); });
    }
    // Also runs without an undo manager; the removal then simply has no undo step. The list
    // follows through the observer set in bindActivityList.
    m_context.data->removeActivities(activities);
    if (undo) {
        undo->setActionName(platform::localized(QStringLiteral("UNDO:Delete Activity")));
        undo->endUndoGrouping();
    }
}

void KesaWindowBrowsing::assignEquipment(const QString& equipmentId)
{
    // The selection is taken once as a copy, so the toggle works on a fixed list even if the views
    // change their selection in response.
    const std::vector<ActivityPtr> selection = currentActivitySelection();
    if (equipmentId.isEmpty() || selection.empty()) return;
    KesaEquipment::toggleEquipmentId(equipmentId, selection);
}
