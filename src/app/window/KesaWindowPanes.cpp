// Which panes the window shows: the four pane settings, focus mode, the chart hidden automatically
// with the selection, the dashboard over the content, the welcome panel's coming and going, the
// status strip, and the toolbar enabling that goes with them (the rules are KesaWindowFeatures').
#include "BRFramework/widgets/BRStatusTextView.h"
#include "BRFramework/widgets/BRStatusViewController.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "src/app/window/KesaEmptyDocumentOverlayController.h"
#include "src/app/window/KesaWidgetMotion.h"
#include "src/app/window/KesaWindowPanes.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/app/panes/ChartViewController.h"
#include "src/app/panes/TrackViewController.h"
#include "src/app/window/KesaWindowContext.h"
#include "src/app/window/KesaWindowDisplays.h"
#include "src/app/window/KesaWindowFilter.h"
#include "src/app/window/KesaWindowSelection.h"
#include "src/core/background/KesaBackgroundProcessor.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/presentation/commands/KesaWindowCommands.h"
#include "src/app/window/KesaWindowLayout.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/sync/KesaSyncManager.h"
#include "src/presentation/panes/KesaDataStatusSummaries.h"

#include <QApplication>
#include <QEvent>

using namespace KesaWindowFeatures;

namespace {

// Numbers without a pane of their own, focus mode among them, give an empty name, which
// applyAreaOfFeature takes as nothing to move.
QString areaOfFeature(int feature)
{
    switch (feature) {
    case Sidebar: return KesaWindowLayout::sidebar;
    case Activities: return KesaWindowLayout::collection;
    case Track: return KesaWindowLayout::track;
    case Chart: return KesaWindowLayout::chart;
    default: return {};
    }
}

// The status strip tells an object of its clicks.
class StatusStripDelegate final : public QObject, public BRStatusViewControllerDelegate {
public:
    // The callback is invoked without a test, so it must not be empty.
    explicit StatusStripDelegate(std::function<void()> clicked) : m_clicked(std::move(clicked)) {}
    void statusViewControllerWasClicked(BRStatusViewController&) override { m_clicked(); }

private:
    std::function<void()> m_clicked;
};

// Tells the window controller each time its window is shown.
class WindowShowWatcher final : public QObject {
public:
    explicit WindowShowWatcher(std::function<void()> shown) : m_shown(std::move(shown)) {}

protected:
    // Returning false lets the event go on to the window. An event filter runs before its target
    // handles the event, so at the callback the window has not yet processed its own showing.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show) m_shown();
        return false;
    }

private:
    std::function<void()> m_shown;
};

} // namespace

// Ties settings keys to reactions. The methods receive no new value and read the settings
// themselves, so what they apply is the state at the time of the call. The text must match the
// observed key exactly.
const KesaKeyReaction<KesaWindowPanes> KesaWindowPanes::kSettingsReactions[6] = {
    {"dashboardVisible", &KesaWindowPanes::dashboardSettingChanged},
    {"showSidebar", &KesaWindowPanes::sidebarSettingChanged},
    {"showActivities", &KesaWindowPanes::activitiesSettingChanged},
    {"showTrack", &KesaWindowPanes::trackSettingChanged},
    {"showChart", &KesaWindowPanes::chartSettingChanged},
    {"statusMessageVerbosity", &KesaWindowPanes::statusSettingChanged},
};
// The application's units change the status texts.
const KesaKeyReaction<KesaWindowPanes> KesaWindowPanes::kStatusReactions[1] = {
    {"unitOptions", &KesaWindowPanes::statusSettingChanged},
};

// Observation begins here, before start(), so a setting may change while the split view or the
// window does not exist yet. The reactions for the areas and the dashboard therefore test for
// them.
KesaWindowPanes::KesaWindowPanes(KesaWindowContext& context) : m_context(context)
{
    addCommands();
    m_observed.observe(*m_context.settings, *this, kSettingsReactions);
    m_observed.observe(*m_context.app, *this, kStatusReactions);
}

KesaWindowPanes::~KesaWindowPanes()
{
    stop();
}

// Needs the status pane, the window and the data in place; they are used without a test. The strip
// and the window receive plain pointers to helpers owned by this object, which is why stop() has
// to detach them before the helpers are destroyed.
void KesaWindowPanes::start()
{
    m_statusStripDelegate = std::make_unique<StatusStripDelegate>([this] { statusViewControllerWasClicked(); });
    m_context.panes.status->setDelegate(m_statusStripDelegate.get());
    m_windowShowWatcher = std::make_unique<WindowShowWatcher>([this] { windowDidShow(); });
    m_context.window()->installEventFilter(m_windowShowWatcher.get());

    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    const auto add = [&](const QString& name, const void* sender, platform::NotificationHandler handler) {
        m_notificationTokens.push_back(center.addObserver(name, sender, std::move(handler)));
    };
    // The processor's address goes along as the sender, tying the progress display to this
    // document's background work.
    const void* processor = &m_context.data->backgroundProcessor();
    add(kKesaBackgroundProcessorTaskStartedNotificationName, processor, [this](const platform::Notification&) {
        if (m_context.panes.status) m_context.panes.status->showProgress();
    });
    add(kKesaBackgroundProcessorTaskCompletedNotificationName, processor, [this](const platform::Notification&) {
        if (m_context.panes.status) m_context.panes.status->hideProgress();
    });
    // Undo, redo and a closed undo group all lead to the same scheduled refresh, which stop()
    // cancels. Without an undo manager these registrations are left out.
    if (const void* undo = m_context.data->undoManager())
        for (const QString& name :
             {platform::kUndoManagerDidCloseUndoGroupNotification, platform::kUndoManagerDidUndoChangeNotification,
              platform::kUndoManagerDidRedoChangeNotification})
            add(name, undo, [this](const platform::Notification&) { m_statusRefresh.schedule(); });
}

// Observers go before what they watch; the panes lose their delegates before they go.
void KesaWindowPanes::stop()
{
    // Observation ends before the delayed work is cancelled; the other way round, a settings
    // change in between could queue new work that nothing cancels.
    m_observed.clear();
    m_showDashboard.cancel();
    m_showPaneArea.cancel();
    m_selectAfterWelcome.cancel();
    m_statusRefresh.cancel();
    for (uint64_t token : m_notificationTokens) platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_notificationTokens.clear();
    // The window is asked for only if it was loaded, because stop() also runs from the destructor
    // of a controller whose window may not have been.
    if (m_windowShowWatcher && m_context.isWindowLoaded())
        m_context.window()->removeEventFilter(m_windowShowWatcher.get());
    if (m_context.panes.splitView) m_context.panes.splitView->setDelegate(nullptr);
    if (m_dashboardController) m_dashboardController->setDelegate(nullptr);
    if (m_statusTextFade) m_statusTextFade->stopAnimation();
    m_statusTextFade.reset();
    if (m_context.panes.status) m_context.panes.status->setDelegate(nullptr);
}

// The setting is the single source for the dashboard. toggleDashboard and ensureDashboardClosed
// merely write it, and the actual showing or hiding happens here through the observation.
void KesaWindowPanes::dashboardSettingChanged()
{
    makeDashboardVisible(m_context.settings->dashboardVisible(), true);
}

// ---- commands ----

void KesaWindowPanes::addCommands()
{
    namespace C = KesaWindowCommands;
    const auto plain = [this](const QString& name, std::function<void()> run) {
        addCommand(name, [run = std::move(run)](const platform::Command&) { run(); });
    };
    // These commands' items are validated by the window's rule.
    plain(C::toggleWindowFeatureSidebar, [this] { toggleWindowFeature(Sidebar); });
    plain(C::toggleWindowFeatureActivities, [this] { toggleWindowFeature(Activities); });
    plain(C::toggleWindowFeatureTrack, [this] { toggleWindowFeature(Track); });
    plain(C::toggleWindowFeatureChart, [this] { toggleWindowFeature(Chart); });
    plain(C::toggleFocusMode, [this] { toggleFocusMode(); });
    addCommand(QStringLiteral("toggleWindowFeatures"), [this](const platform::Command& command) {
        // ok separates an argument that cannot be read from a genuine segment number; without it,
        // unreadable text could toggle a pane.
        bool ok = false;
        const int segment = command.argument.toInt(&ok);
        if (ok) toggleWindowFeatures(segment);
    });
    plain(C::toggleDashboard, [this] { toggleDashboard(); });
    addCommand(QStringLiteral("showPlacesClicked"), [this](const platform::Command& command) {
        bool ok = false;
        // The conversion has to stand left of && because it fills ok. An argument of 0 shows the
        // places; 2 or unreadable text beeps.
        if (command.argument.toInt(&ok) == 0 && ok)
            showPlaces();
        else
            QApplication::beep();
    });
    plain(C::showPlaces, [this] { showPlaces(); });

    // The commands keep this plain pointer, so the settings object must stay the same while they
    // are registered. The chart preferences, in contrast, are fetched anew at each command, so a
    // replaced object is followed.
    KesaDocumentPreferences* p = m_context.settings.get();
    const auto chart = [p] { return p->chartPreferences().get(); };
    plain(C::makeChartDistanceBased, [chart] { chart()->setChartBasis(0); });
    plain(C::makeChartTimeBased, [chart] { chart()->setChartBasis(1); });
    plain(C::toggleChartShowMetrics,
          [chart] { chart()->setSelectionMetricsHidden(!chart()->selectionMetricsHidden()); });
    plain(C::setChartSubdivisionNone, [chart] { chart()->setSubdivision(0); });
    plain(C::setChartSubDivisionsSections, [chart] { chart()->setSubdivision(1); });
    plain(C::setChartSubDivisionsSegments, [chart] { chart()->setSubdivision(2); });
    plain(C::toggleChartShowGridLines, [chart] { chart()->setShowGridLines(!chart()->showGridLines()); });
    // Makes a handler that looks up the chart pane when the command runs, so the command can be
    // registered before the pane exists and does nothing without it.
    const auto chartPane = [this](void (ChartViewController::*action)()) {
        return [this, action] {
            if (m_context.panes.chart) (m_context.panes.chart->*action)();
        };
    };
    plain(C::makeChartZoomIn, chartPane(&ChartViewController::zoomIn));
    plain(C::makeChartZoomOut, chartPane(&ChartViewController::zoomOut));
    plain(C::makeChartZoomAll, chartPane(&ChartViewController::zoomAll));
    // The map's commands go to the map pane while it shows.
    const auto map = [this, p](void (TrackViewController::*action)()) {
        return [this, p, action] {
            if (p->showTrack() && m_context.panes.track) (m_context.panes.track->*action)();
        };
    };
    plain(C::zoomIn, map(&TrackViewController::zoomIn));
    plain(C::zoomOut, map(&TrackViewController::zoomOut));
    plain(C::zoomExtents, map(&TrackViewController::zoomExtents));
    plain(C::clearMapProviderCache, map(&TrackViewController::clearMapProviderCache));
    plain(C::switchActivityBasedSetupToCommon, [this] { switchActivityBasedSetup(0); });
    plain(C::switchActivityBasedSetupToCategory, [this] { switchActivityBasedSetup(1); });
    plain(C::switchActivityBasedSetupToActivityType, [this] { switchActivityBasedSetup(2); });
    // Registered with an empty body, so the command has a handler but running it changes nothing.
    plain(C::activityBasedSetupDescriptionItem, [] {});
}

// The primary activity's chart, map and zone setup: 0 common, 1 its category's, 2 its type's.
void KesaWindowPanes::switchActivityBasedSetup(int kind)
{
    const ActivityPtr primary = m_context.selection->currentPrimaryActivity();
    const auto& configuration = m_context.settings->variableConfiguration();
    if (!primary || !configuration) return;
    // The number is cast without a check, so 0, 1 and 2 from the commands must stay in step with
    // the enumeration's values.
    configuration->makeConfigurationForActivity(primary.get(), KesaVariableConfigurationKind(kind));
}

// ---- the toolbar controls' states ----

KesaWindowFeatures::PaneState KesaWindowPanes::paneState() const
{
    // Asks the selection itself. The overload with a parameter serves callers that already know
    // whether the selection is empty.
    return paneState(m_context.selection->currentActivitySelection().empty());
}

// Makes a snapshot by value, so later changes do not reach a state already handed out. Focus mode
// comes from this object, not from the document's settings.
KesaWindowFeatures::PaneState KesaWindowPanes::paneState(bool selectionEmpty) const
{
    const KesaDocumentPreferences& settings = *m_context.settings;
    PaneState state;
    state.showSidebar = settings.showSidebar();
    state.showActivities = settings.showActivities();
    state.showTrack = settings.showTrack();
    state.showChart = settings.showChart();
    state.editingTrackData = settings.editingTrackData();
    state.focusMode = m_activityFocusMode;
    state.selectionEmpty = selectionEmpty;
    return state;
}

// The one way to change the toolbar states: it compares a copy taken before with the result and
// tells the handler only of a real difference. Applying the same availability twice thus causes no
// second notice. Writing m_toolbarStates directly would leave the toolbar out of step.
void KesaWindowPanes::changeToolbarControlStates(const std::function<void(KesaToolbarControlStates&)>& change)
{
    const KesaToolbarControlStates before = m_toolbarStates;
    change(m_toolbarStates);
    if (m_toolbarStates != before && m_toolbarStatesHandler) m_toolbarStatesHandler();
}

void KesaWindowPanes::reflectWindowFeaturesAvailability()
{
    const PaneState pane = paneState();
    // The namespace must be spelled out, because inside the class the plain name finds this method
    // and not the rule.
    changeToolbarControlStates(
        [&](KesaToolbarControlStates& states) { KesaWindowFeatures::reflectWindowFeaturesAvailability(states, pane); });
}

void KesaWindowPanes::applyWindowFeaturesSettings()
{
    const PaneState pane = paneState();
    changeToolbarControlStates(
        [&](KesaToolbarControlStates& states) { KesaWindowFeatures::applyWindowFeaturesSettings(states, pane); });
}

void KesaWindowPanes::setToolbarItemsEnabled(bool enabled, bool forTrackEditing, bool forDashboard)
{
    // The change runs during the call, so reflect is filled in before it is tested. Availability
    // then follows as a second change on top of the first, and the handler may be called twice.
    bool reflect = false;
    changeToolbarControlStates([&](KesaToolbarControlStates& states) {
        reflect = KesaWindowFeatures::setToolbarItemsEnabled(states, enabled, forTrackEditing, forDashboard);
    });
    if (reflect) reflectWindowFeaturesAvailability();
}

// ---- areas ----

void KesaWindowPanes::animateAreas(const QStringList& names, bool hide, double duration,
                                   std::function<void(bool)> completion)
{
    // Collects the areas that exist and are not yet as asked. Hiding the sidebar and the browser
    // when the sidebar is already hidden moves the browser alone.
    QStringList moving;
    if (m_context.panes.splitView && !m_context.panes.splitView->isAnimatingAreas())
        for (const QString& name : names)
            if (m_context.panes.splitView->areaWithName(name) && m_context.panes.splitView->isAreaHidden(name) != hide)
                moving << name;
    // The completion may run before this method returns, with false meaning that no animation was
    // started. Callers chain further steps on it and must cope with both timings.
    if (moving.isEmpty()) {
        // Nothing to move, or another animation runs (the split view would drop this one and
        // never call back): the caller goes on at once.
        if (completion) completion(false);
        return;
    }
    // Completions usually capture a controller, and the animation may outlast it. Once the
    // window's alive token has expired, the completion is dropped and not called at all.
    std::weak_ptr<int> alive = m_context.alive;
    BRMultiSplitView::Completion done = [alive, completion = std::move(completion)](const std::vector<QWidget*>*) {
        if (!alive.expired() && completion) completion(true);
    };
    if (hide)
        m_context.panes.splitView->hideAreasWithNames(moving, duration, std::move(done));
    else
        m_context.panes.splitView->revealAreasWithNames(moving, duration, std::move(done));
}

// A pane's area shown or hidden as its setting says (focus mode keeps the sidebar and the browser
// away), in the split view's own presentation, when it is not already so. While other areas move
// (the split view would drop this one) it is tried again a moment later, as the setting says then.
void KesaWindowPanes::applyAreaOfFeature(int feature)
{
    const QString name = areaOfFeature(feature);
    if (!m_context.panes.splitView || name.isEmpty() || !m_context.panes.splitView->areaWithName(name)) return;
    // In focus mode with showSidebar on, the sidebar gives false here while the setting stays on;
    // the map and the chart follow their settings regardless.
    const bool show =
        featureSetting(feature) && !(m_activityFocusMode && (feature == Sidebar || feature == Activities));
    // Hidden and shown are opposites, so unequal values mean the area is already right: with
    // hidden false and show true there is nothing to do.
    if (m_context.panes.splitView->isAreaHidden(name) != show) return;
    if (m_context.panes.splitView->isAnimatingAreas()) {
        // The retry repeats until the running animation has ended. Its token is not kept, so
        // stop() cannot cancel it, and the alive check protects the call instead.
        std::weak_ptr<int> alive = m_context.alive;
        platform::MainQueue::after(kPaneUpdateDelay, [this, alive, feature] {
            if (!alive.expired()) applyAreaOfFeature(feature);
        });
        return;
    }
    if (show)
        m_context.panes.splitView->revealAreaNamed(name);
    else
        m_context.panes.splitView->hideAreaNamed(name);
}

// A number outside the four panes, focus mode included, answers with the focus mode flag.
bool KesaWindowPanes::featureSetting(int feature) const
{
    const KesaDocumentPreferences& settings = *m_context.settings;
    switch (feature) {
    case Sidebar: return settings.showSidebar();
    case Activities: return settings.showActivities();
    case Track: return settings.showTrack();
    case Chart: return settings.showChart();
    default: return m_activityFocusMode;
    }
}

void KesaWindowPanes::updateVisibiltyForWindowFeature(int feature)
{
    // Guards the array index below, and relies on the four pane numbers being consecutive from
    // Sidebar to Chart.
    if (feature < Sidebar || feature > Chart) return;
    const bool on = featureSetting(feature);
    changeToolbarControlStates(
        [&](KesaToolbarControlStates& states) { states.windowFeatureSegmentSelected[size_t(feature)] = on; });
    if (!m_context.panes.splitView) return;
    if (on && (feature == Track || feature == Chart)) {
        // The pane is brought up to date while hidden and comes in a moment later.
        const auto shown = KesaSelectionOrder::handedOn(m_context.selection->currentActivitySelection(),
                                                        m_context.app->maximumNumberOfActivitiesInChartAndTrack());
        // Just the pane coming in is refreshed: for the chart the flags are true and false, for
        // the map false and true. The list is first limited to the maximum number of activities
        // set for both panes.
        m_context.displays->updateChartAndTrackForActivities(shown, feature == Chart, feature == Track);
        m_showPaneArea.cancel();
        m_showPaneArea = platform::MainQueue::after(kPaneUpdateDelay, [this, feature] { applyAreaOfFeature(feature); });
    } else {
        applyAreaOfFeature(feature);
    }
    // Done for hiding and showing alike, since one pane's setting can affect which controls are
    // available.
    reflectWindowFeaturesAvailability();
}

void KesaWindowPanes::toggleWindowFeatures(int selectedSegment)
{
    if (selectedSegment >= Sidebar && selectedSegment <= Chart)
        toggleWindowFeature(selectedSegment);
    else if (selectedSegment == FocusMode)
        toggleFocusMode();
}

// Flips the setting and moves nothing itself; the reaction listed for that key brings the toolbar
// and the area into line. A change of the setting from elsewhere therefore takes the same path.
void KesaWindowPanes::toggleWindowFeature(int feature)
{
    KesaDocumentPreferences& settings = *m_context.settings;
    switch (feature) {
    case Sidebar: settings.setShowSidebar(!settings.showSidebar()); break;
    case Activities: settings.setShowActivities(!settings.showActivities()); break;
    case Track: settings.setShowTrack(!settings.showTrack()); break;
    case Chart: settings.setShowChart(!settings.showChart()); break;
    default: break;
    }
}

// Does nothing while the welcome panel is leaving, because that sequence reveals the chart itself
// at its end. With showChart off, a selection does not bring the chart back either. In these cases
// the completion gets false at once.
void KesaWindowPanes::autoToggleChart(bool show, std::function<void(bool)> completion)
{
    const bool applies = !m_removingEmptyDocumentOverlay && m_context.app->hideChartAutomatically() &&
                         m_context.settings->showChart() && m_context.panes.splitView;
    if (!applies) {
        if (completion) completion(false);
        return;
    }
    // animateAreas moves the chart only when it is not already as asked.
    animateAreas({KesaWindowLayout::chart}, !show, kAutomaticChartDuration, std::move(completion));
}

// ---- focus mode ----

bool KesaWindowPanes::canEnterFocusMode() const
{
    return KesaWindowFeatures::canEnterFocusMode(paneState());
}

// Entering has conditions that leaving has not: a state that allows it and no track being edited.
// A running area animation blocks both. A refusal gives false, the same answer as when no area had
// to move, so the completion cannot tell the two apart.
void KesaWindowPanes::toggleFocusModeWithCompletionHandler(std::function<void(bool)> completion)
{
    const bool entering = !m_activityFocusMode;
    const bool busy = !m_context.panes.splitView || m_context.panes.splitView->isAnimatingAreas();
    if (busy || (entering && (!canEnterFocusMode() || m_context.settings->editingTrackData()))) {
        if (completion) completion(false);
        return;
    }
    // Set before the areas are worked out and moved, because paneState() and applyAreaOfFeature
    // read this flag and must see the new mode.
    m_activityFocusMode = entering;
    QStringList areas;
    for (Feature feature : focusModeFeatures(paneState())) areas << areaOfFeature(feature);
    if (entering) {
        // On entering, availability changes at once. On leaving, it waits until the panes are
        // back, so the controls are not updated for panes still on their way.
        reflectWindowFeaturesAvailability();
        animateAreas(areas, true, kFocusModeDuration, std::move(completion));
    } else {
        animateAreas(areas, false, kFocusModeDuration, [this, completion = std::move(completion)](bool finished) {
            reflectWindowFeaturesAvailability();
            if (completion) completion(finished);
        });
    }
    // Reached while the animation may still run, so the toolbar segment shows the new mode from
    // the start of the movement in both directions.
    changeToolbarControlStates([&](KesaToolbarControlStates& states) {
        states.windowFeatureSegmentSelected[FocusMode] = m_activityFocusMode;
    });
}

void KesaWindowPanes::showPlaces()
{
    if (!m_activityFocusMode) {
        m_context.selection->setCurrentActivitySelection({});
        return;
    }
    // The completion ignores its argument, so the selection is emptied even when leaving focus
    // mode was refused, for instance because areas are still moving.
    toggleFocusModeWithCompletionHandler([this](bool) { m_context.selection->setCurrentActivitySelection({}); });
}

// ---- the dashboard ----

void KesaWindowPanes::makeDashboardVisible(bool visible, bool animated)
{
    // The controller is made at the first showing. Before the window is loaded none is made and
    // just the toolbar states change; windowDidShow brings the dashboard in later.
    if (visible && !m_dashboardController && m_context.isWindowLoaded()) {
        m_dashboardController =
            std::make_unique<DashboardController>(m_context.data, m_context.window()->centralWidget());
        m_dashboardController->setDelegate(this);
    }
    if (m_dashboardController) {
        if (visible)
            m_dashboardController->orderInDashboard(animated);
        else
            m_dashboardController->orderOutDashboard();
        // The status text fades out under the dashboard and returns with the content: opacity 0
        // when visible, 1 when not.
        fadeStatusText(visible ? 0.0 : 1.0, true);
    }
    // Inverted on purpose: the toolbar items are disabled while the dashboard is visible.
    setToolbarItemsEnabled(!visible, false, true);
    changeToolbarControlStates([&](KesaToolbarControlStates& states) { states.dashboardSelected = visible; });
}

void KesaWindowPanes::ensureDashboardClosed()
{
    // Callers need not know whether the dashboard is open; the setting is written only when it is,
    // and the observation then closes it.
    if (m_context.settings->dashboardVisible()) m_context.settings->setDashboardVisible(false);
}

void KesaWindowPanes::toggleDashboard()
{
    m_context.settings->setDashboardVisible(!m_context.settings->dashboardVisible());
}

void KesaWindowPanes::dashboardControllerDidFinishOrderIn(DashboardController&) {}

void KesaWindowPanes::dashboardControllerDidFinishOrderOut(DashboardController& controller)
{
    // Dropped after the event in which it told us, never inside its own call.
    std::weak_ptr<int> alive = m_context.alive;
    platform::MainQueue::post([this, alive, which = &controller] {
        // By the time this runs the window may be gone, another controller may have taken the
        // place, or the dashboard may have been switched on again; in all three cases nothing is
        // released. The captured pointer is compared as an address and not followed.
        if (alive.expired() || m_dashboardController.get() != which || m_context.settings->dashboardVisible()) return;
        m_dashboardController.reset();
    });
}

void KesaWindowPanes::fadeStatusText(double opacity, bool animated)
{
    // The earlier fade is stopped first, so that two animations do not drive the opacity of the
    // same text, for example when the dashboard is toggled quickly.
    if (m_statusTextFade) m_statusTextFade->stopAnimation();
    m_statusTextFade.reset();
    QWidget* text = m_context.panes.status ? m_context.panes.status->statusText() : nullptr;
    if (!text) return;
    if (!animated) {
        KesaWidgetMotion::setOpacity(text, opacity);
        return;
    }
    m_statusTextFade = KesaWidgetMotion::start(kStatusTextFadeDuration,
                                               platform::TimingFunction::named(platform::TimingFunction::Name::Default),
                                               {{text, std::nullopt, opacity}});
}

// Runs at each showing of the window, not just the first. Cancelling leaves one pending start, and
// the setting is read again after the delay because the dashboard may have been switched off
// meanwhile.
void KesaWindowPanes::windowDidShow()
{
    if (!m_context.settings->dashboardVisible()) return;
    m_showDashboard.cancel();
    m_showDashboard = platform::MainQueue::after(kDashboardDelay, [this] {
        if (m_context.settings->dashboardVisible()) makeDashboardVisible(true, true);
    });
}

// ---- the welcome panel ----

void KesaWindowPanes::showContent(bool hasContent, bool mayCreate)
{
    // Content wins over mayCreate: the panel is removed whichever value that has. Without content,
    // a call with mayCreate false changes nothing, and neither does one while a panel is already
    // there.
    if (hasContent) {
        if (m_emptyDocumentOverlay) removeEmptyDocumentController();
        return;
    }
    if (!mayCreate || m_emptyDocumentOverlay || !m_context.panes.splitView) return;
    createEmptyDocumentController();
    // The map's controls stay hidden until selectActivitiesAndMakeChartFeatureVisible shows them
    // again at the end of the panel's removal.
    if (m_context.panes.track) m_context.panes.track->setMapControlsHidden(true, false);
    setToolbarItemsEnabled(false, false, false);
}

void KesaWindowPanes::createEmptyDocumentController()
{
    m_emptyDocumentOverlay = std::make_unique<KesaEmptyDocumentOverlayController>(m_context.data, m_context.app);
    m_emptyDocumentOverlay->showInContainer(m_context.panes.splitView->parentWidget(), m_context.panes.splitView);
}

void KesaWindowPanes::removeEmptyDocumentController()
{
    // The panel stays in its member until its removal has ended, so showContent may come here
    // again in between; the flag turns that second call away. It remains set until the chart has
    // been revealed, which also holds autoToggleChart back.
    if (!m_emptyDocumentOverlay || m_removingEmptyDocumentOverlay || !m_context.panes.splitView) return;
    m_removingEmptyDocumentOverlay = true;
    m_emptyDocumentOverlay->hideProgressAnimation();
    std::weak_ptr<int> alive = m_context.alive;
    m_emptyDocumentOverlay->removeFromContainerWithOverlay(m_context.panes.splitView, [this, alive] {
        if (alive.expired()) return;
        // The panel is released after the event in which it called back.
        m_releasedEmptyDocumentOverlay = std::move(m_emptyDocumentOverlay);
        // Destroying the panel right here would end it inside its own callback. It waits in the
        // second member, and the first is already empty.
        platform::MainQueue::post([this, alive] {
            if (!alive.expired()) m_releasedEmptyDocumentOverlay.reset();
        });
        makeWindowFeaturesVisible();
        setToolbarItemsEnabled(true, false, false);
    });
}

// Starts a chain: the sidebar and the browser come in, the map zooms to the first activity, and
// after a delay that activity is selected and the chart revealed. The last step ends the removal,
// so a branch that breaks the chain would leave automatic chart hiding switched off.
void KesaWindowPanes::makeWindowFeaturesVisible()
{
    applyWindowFeaturesSettings();
    // Only the panes whose settings are on come in (the empty window had hidden them all).
    QStringList areas;
    if (m_context.settings->showSidebar()) areas << KesaWindowLayout::sidebar;
    if (m_context.settings->showActivities()) areas << KesaWindowLayout::collection;
    // With both settings off the list is empty, and animateAreas calls back at once, so the chain
    // goes on without an animation.
    animateAreas(areas, false, kRevealAfterWelcomeDuration, [this](bool) {
        // Read after the animation, so it reflects the list and filter as they are then.
        const std::vector<ActivityPtr> listed = m_context.selection->currentActivityCollection();
        if (listed.empty()) {
            // A filter hides every activity: nothing to select, but the chart still comes and
            // automatic hiding acts again after it.
            selectActivitiesAndMakeChartFeatureVisible(nullptr);
            return;
        }
        const ActivityPtr first = listed.front();
        if (m_context.panes.track) m_context.panes.track->zoomToActivity(*first);
        // A selection left pending by an earlier pass is dropped, so one remains.
        m_selectAfterWelcome.cancel();
        m_selectAfterWelcome = platform::MainQueue::after(
            kSelectAfterWelcomeDelay, [this, first] { selectActivitiesAndMakeChartFeatureVisible(first); });
    });
    // Does not wait for the reveal: the sync manager may show its interface again as soon as the
    // panel has gone.
    if (m_context.syncManager) m_context.syncManager->setSuppressUI(false);
}

void KesaWindowPanes::selectActivitiesAndMakeChartFeatureVisible(const ActivityPtr& activity)
{
    // Selected while the removal flag is still set, so the change of selection cannot start the
    // automatic chart animation and collide with the reveal below.
    if (activity) m_context.selection->setCurrentActivitySelection({activity});
    // With the chart switched off the list is empty and the completion runs immediately; the map
    // controls still return and the flag is still cleared.
    const QStringList chart = m_context.settings->showChart() ? QStringList{KesaWindowLayout::chart} : QStringList();
    animateAreas(chart, false, kRevealAfterWelcomeDuration, [this, activity](bool) {
        if (m_context.panes.track) {
            if (activity) m_context.panes.track->zoomToActivity(*activity);
            m_context.panes.track->setMapControlsHidden(false, true);
        }
        // From here autoToggleChart acts again and a later welcome panel can be removed.
        m_removingEmptyDocumentOverlay = false;
    });
}

void KesaWindowPanes::setProgressHidden(bool hidden)
{
    // The sidebar follows both directions, while the welcome panel is only told to show its
    // progress. That is hidden later, when the panel is removed.
    if (m_context.panes.groups) m_context.panes.groups->setProgressHidden(hidden);
    if (!hidden && m_emptyDocumentOverlay) m_emptyDocumentOverlay->showProgressAnimation();
}

// ---- the status strip ----

void KesaWindowPanes::updateStatusAnimated(bool animated, const platform::PredicatePtr& predicate)
{
    const std::vector<ActivityPtr> selection = m_context.selection->currentActivitySelection();
    const KesaStatusMessageVerbosity verbosity = m_context.settings->statusMessageVerbosity();
    const KesaDataStatusSummaries summaries(*m_context.data);
    // With no activity or a single one selected, the text sums up what the predicate lets through;
    // from two on it sums up the selection and the predicate plays no part.
    m_statusText = selection.size() < 2 ? summaries.activityStatusMessageWithFilter(predicate, verbosity)
                                        : summaries.activityStatusMessageWithActivities(selection, verbosity);
    // Counted even when there is no status pane; the text is kept in m_statusText as well.
    ++m_context.paneUpdates.status;
    if (m_context.panes.status) m_context.panes.status->setStatus(m_statusText, animated);
}

void KesaWindowPanes::updateStatusAnimated(bool animated)
{
    updateStatusAnimated(animated, m_context.filter->filterPredicate());
}

void KesaWindowPanes::statusViewControllerWasClicked()
{
    const int64_t verbosity = m_context.settings->statusMessageVerbosity();
    const int64_t next = nextStatusVerbosity(verbosity);
    // Writing the setting is enough: its reaction makes the text again. When the next level equals
    // the current one, nothing is written and no reaction follows.
    if (next != verbosity) m_context.settings->setStatusMessageVerbosity(int32_t(next));
}

// ---- the layout ----

void KesaWindowPanes::multiSplitViewDidOrderInView(BRMultiSplitView&, QWidget* orderedIn, QWidget*)
{
    m_context.displays->displayDidOrderIn(orderedIn);
}

void KesaWindowPanes::multiSplitViewDidResizeArea(BRMultiSplitView& view, BRMultiSplitLayoutArea&)
{
    // The whole current layout is stored at each notice, not just the resized area, so the saved
    // value is complete by itself.
    m_context.settings->saveSplitLayout(platform::Value(view.currentLayout()), kKesaWindowControllerSplitLayoutKey);
}
