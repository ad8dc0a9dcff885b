// Which panes the window shows: the four pane settings, focus mode, the chart hidden automatically
// with the selection, the dashboard over the content, the welcome panel's coming and going, the
// status strip, and the toolbar enabling that goes with them (the rules are KesaWindowFeatures').
#include "BRFramework/widgets/BRStatusTextView.h"
#include "BRFramework/widgets/BRStatusViewController.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "src/app/window/KesaEmptyDocumentOverlayController.h"
#include "src/app/window/KesaWidgetMotion.h"
#include "src/app/window/KesaWindowController.h"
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
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show) m_shown();
        return false;
    }

private:
    std::function<void()> m_shown;
};

} // namespace

// ---- commands ----

void KesaWindowController::addPaneCommands()
{
    // These commands' items are validated by the window's rule (validateCommand).
    addCommand(QStringLiteral("toggleWindowFeatureSidebar"), [this](const platform::Command&) { toggleWindowFeature(Sidebar); });
    addCommand(QStringLiteral("toggleWindowFeatureActivities"), [this](const platform::Command&) { toggleWindowFeature(Activities); });
    addCommand(QStringLiteral("toggleWindowFeatureTrack"), [this](const platform::Command&) { toggleWindowFeature(Track); });
    addCommand(QStringLiteral("toggleWindowFeatureChart"), [this](const platform::Command&) { toggleWindowFeature(Chart); });
    addCommand(QStringLiteral("toggleFocusMode"), [this](const platform::Command&) { toggleFocusMode(); });
    addCommand(QStringLiteral("toggleWindowFeatures"), [this](const platform::Command& command) {
        bool ok = false;
        const int segment = command.argument.toInt(&ok);
        if (ok) toggleWindowFeatures(segment);
    });
    addCommand(QStringLiteral("toggleDashboard"), [this](const platform::Command&) { toggleDashboard(); });
    addCommand(QStringLiteral("showPlacesClicked"), [this](const platform::Command& command) {
        bool ok = false;
        if (command.argument.toInt(&ok) == 0 && ok) showPlaces();
        else QApplication::beep();
    });
    addCommand(QStringLiteral("showPlaces"), [this](const platform::Command&) { showPlaces(); });
}

// ---- the toolbar controls' states ----

KesaWindowFeatures::PaneState KesaWindowController::paneState() const
{
    return paneState(currentActivitySelection().empty());
}

KesaWindowFeatures::PaneState KesaWindowController::paneState(bool selectionEmpty) const
{
    const KesaDocumentPreferences& settings = *m_documentPreferences;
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

void KesaWindowController::changeToolbarControlStates(const std::function<void(KesaToolbarControlStates&)>& change)
{
    const KesaToolbarControlStates before = m_toolbarStates;
    change(m_toolbarStates);
    if (m_toolbarStates != before && m_toolbarStatesHandler) m_toolbarStatesHandler();
}

void KesaWindowController::reflectWindowFeaturesAvailability()
{
    const PaneState pane = paneState();
    changeToolbarControlStates([&](KesaToolbarControlStates& states) { KesaWindowFeatures::reflectWindowFeaturesAvailability(states, pane); });
}

void KesaWindowController::applyWindowFeaturesSettings()
{
    const PaneState pane = paneState();
    changeToolbarControlStates([&](KesaToolbarControlStates& states) { KesaWindowFeatures::applyWindowFeaturesSettings(states, pane); });
}

void KesaWindowController::setToolbarItemsEnabled(bool enabled, bool forTrackEditing, bool forDashboard)
{
    bool reflect = false;
    changeToolbarControlStates([&](KesaToolbarControlStates& states) {
        reflect = KesaWindowFeatures::setToolbarItemsEnabled(states, enabled, forTrackEditing, forDashboard);
    });
    if (reflect) reflectWindowFeaturesAvailability();
}

// ---- areas ----

void KesaWindowController::animateAreas(const QStringList& names, bool hide, double duration, std::function<void(bool)> completion)
{
    QStringList moving;
    if (m_multiSplitView && !m_multiSplitView->isAnimatingAreas())
        for (const QString& name : names)
            if (m_multiSplitView->areaWithName(name) && m_multiSplitView->isAreaHidden(name) != hide) moving << name;
    if (moving.isEmpty()) {
        // Nothing to move, or another animation runs (the split view would drop this one and
        // never call back): the caller goes on at once.
        if (completion) completion(false);
        return;
    }
    std::weak_ptr<int> alive = m_alive;
    BRMultiSplitView::Completion done = [alive, completion = std::move(completion)](const std::vector<QWidget*>*) {
        if (!alive.expired() && completion) completion(true);
    };
    if (hide) m_multiSplitView->hideAreasWithNames(moving, duration, std::move(done));
    else m_multiSplitView->revealAreasWithNames(moving, duration, std::move(done));
}

// A pane's area shown or hidden as its setting says (focus mode keeps the sidebar and the browser
// away), in the split view's own presentation, when it is not already so. While other areas move
// (the split view would drop this one) it is tried again a moment later, as the setting says then.
void KesaWindowController::applyAreaOfFeature(int feature)
{
    const QString name = areaOfFeature(feature);
    if (!m_multiSplitView || name.isEmpty() || !m_multiSplitView->areaWithName(name)) return;
    const bool show = featureSetting(feature) && !(m_activityFocusMode && (feature == Sidebar || feature == Activities));
    if (m_multiSplitView->isAreaHidden(name) != show) return;
    if (m_multiSplitView->isAnimatingAreas()) {
        std::weak_ptr<int> alive = m_alive;
        platform::MainQueue::after(kPaneUpdateDelay, [this, alive, feature] {
            if (!alive.expired()) applyAreaOfFeature(feature);
        });
        return;
    }
    if (show) m_multiSplitView->revealAreaNamed(name);
    else m_multiSplitView->hideAreaNamed(name);
}

bool KesaWindowController::featureSetting(int feature) const
{
    const KesaDocumentPreferences& settings = *m_documentPreferences;
    switch (feature) {
    case Sidebar: return settings.showSidebar();
    case Activities: return settings.showActivities();
    case Track: return settings.showTrack();
    case Chart: return settings.showChart();
    default: return m_activityFocusMode;
    }
}

void KesaWindowController::updateVisibiltyForWindowFeature(int feature)
{
    if (feature < Sidebar || feature > Chart) return;
    const bool on = featureSetting(feature);
    changeToolbarControlStates([&](KesaToolbarControlStates& states) { states.windowFeatureSegmentSelected[size_t(feature)] = on; });
    if (!m_multiSplitView) return;
    if (on && (feature == Track || feature == Chart)) {
        // The pane is brought up to date while hidden and comes in a moment later.
        const auto shown = KesaSelectionOrder::handedOn(currentActivitySelection(), m_appPreferences->maximumNumberOfActivitiesInChartAndTrack());
        updateChartAndTrackForActivities(shown, feature == Chart, feature == Track);
        m_showPaneArea.cancel();
        m_showPaneArea = platform::MainQueue::after(kPaneUpdateDelay, [this, feature] {
            if (feature == Track) showTrackAreaAnimated();
            else showChartAreaAnimated();
        });
    } else {
        applyAreaOfFeature(feature);
    }
    reflectWindowFeaturesAvailability();
}

void KesaWindowController::showTrackAreaAnimated()
{
    applyAreaOfFeature(Track);
}

void KesaWindowController::showChartAreaAnimated()
{
    applyAreaOfFeature(Chart);
}

void KesaWindowController::toggleWindowFeatures(int selectedSegment)
{
    if (selectedSegment >= Sidebar && selectedSegment <= Chart) toggleWindowFeature(selectedSegment);
    else if (selectedSegment == FocusMode) toggleFocusMode();
}

void KesaWindowController::toggleWindowFeature(int feature)
{
    KesaDocumentPreferences& settings = *m_documentPreferences;
    switch (feature) {
    case Sidebar: settings.setShowSidebar(!settings.showSidebar()); break;
    case Activities: settings.setShowActivities(!settings.showActivities()); break;
    case Track: settings.setShowTrack(!settings.showTrack()); break;
    case Chart: settings.setShowChart(!settings.showChart()); break;
    default: break;
    }
}

void KesaWindowController::autoToggleChart(bool show, std::function<void(bool)> completion)
{
    const bool applies = !m_removingEmptyDocumentOverlay && m_appPreferences->hideChartAutomatically() &&
                         m_documentPreferences->showChart() && m_multiSplitView;
    if (!applies) {
        if (completion) completion(false);
        return;
    }
    // animateAreas moves the chart only when it is not already as asked.
    animateAreas({KesaWindowLayout::chart}, !show, kAutomaticChartDuration, std::move(completion));
}

// ---- focus mode ----

bool KesaWindowController::canEnterFocusMode() const
{
    return KesaWindowFeatures::canEnterFocusMode(paneState());
}

void KesaWindowController::toggleFocusModeWithCompletionHandler(std::function<void(bool)> completion)
{
    const bool entering = !m_activityFocusMode;
    const bool busy = !m_multiSplitView || m_multiSplitView->isAnimatingAreas();
    if (busy || (entering && (!canEnterFocusMode() || m_documentPreferences->editingTrackData()))) {
        if (completion) completion(false);
        return;
    }
    m_activityFocusMode = entering;
    QStringList areas;
    for (Feature feature : focusModeFeatures(paneState())) areas << areaOfFeature(feature);
    if (entering) {
        reflectWindowFeaturesAvailability();
        animateAreas(areas, true, kFocusModeDuration, std::move(completion));
    } else {
        animateAreas(areas, false, kFocusModeDuration, [this, completion = std::move(completion)](bool finished) {
            reflectWindowFeaturesAvailability();
            if (completion) completion(finished);
        });
    }
    changeToolbarControlStates([&](KesaToolbarControlStates& states) { states.windowFeatureSegmentSelected[FocusMode] = m_activityFocusMode; });
}

void KesaWindowController::showPlaces()
{
    if (!m_activityFocusMode) {
        setCurrentActivitySelection({});
        return;
    }
    toggleFocusModeWithCompletionHandler([this](bool) { setCurrentActivitySelection({}); });
}

// ---- the dashboard ----

void KesaWindowController::makeDashboardVisible(bool visible, bool animated)
{
    if (visible && !m_dashboardController && isWindowLoaded()) {
        m_dashboardController = std::make_unique<DashboardController>(m_data, window()->centralWidget());
        m_dashboardController->setDelegate(this);
    }
    if (m_dashboardController) {
        if (visible) m_dashboardController->orderInDashboard(animated);
        else m_dashboardController->orderOutDashboard();
        fadeStatusText(visible ? 0.0 : 1.0, true);
    }
    setToolbarItemsEnabled(!visible, false, true);
    changeToolbarControlStates([&](KesaToolbarControlStates& states) { states.dashboardSelected = visible; });
}

void KesaWindowController::ensureDashboardClosed()
{
    if (m_documentPreferences->dashboardVisible()) m_documentPreferences->setDashboardVisible(false);
}

void KesaWindowController::toggleDashboard()
{
    m_documentPreferences->setDashboardVisible(!m_documentPreferences->dashboardVisible());
}

void KesaWindowController::dashboardControllerDidFinishOrderIn(DashboardController&) {}

void KesaWindowController::dashboardControllerDidFinishOrderOut(DashboardController& controller)
{
    // Dropped after the event in which it told us, never inside its own call.
    std::weak_ptr<int> alive = m_alive;
    platform::MainQueue::post([this, alive, which = &controller] {
        if (alive.expired() || m_dashboardController.get() != which || m_documentPreferences->dashboardVisible()) return;
        m_dashboardController.reset();
    });
}

void KesaWindowController::fadeStatusText(double opacity, bool animated)
{
    if (m_statusTextFade) m_statusTextFade->stopAnimation();
    m_statusTextFade.reset();
    QWidget* text = m_statusViewController ? m_statusViewController->statusText() : nullptr;
    if (!text) return;
    if (!animated) {
        KesaWidgetMotion::setOpacity(text, opacity);
        return;
    }
    m_statusTextFade = KesaWidgetMotion::start(kStatusTextFadeDuration, platform::TimingFunction::named(platform::TimingFunction::Name::Default),
                                               {{text, std::nullopt, opacity}});
}

void KesaWindowController::watchWindowShowing()
{
    m_windowShowWatcher = std::make_unique<WindowShowWatcher>([this] { windowDidShow(); });
    window()->installEventFilter(m_windowShowWatcher.get());
}

void KesaWindowController::windowDidShow()
{
    if (!m_documentPreferences->dashboardVisible()) return;
    m_showDashboard.cancel();
    m_showDashboard = platform::MainQueue::after(kDashboardDelay, [this] {
        if (m_documentPreferences->dashboardVisible()) delayedMakeDashboardVisibleAnimated();
    });
}

// ---- the welcome panel ----

void KesaWindowController::showContent(bool hasContent, bool mayCreate)
{
    if (hasContent) {
        if (m_emptyDocumentOverlay) removeEmptyDocumentController();
        return;
    }
    if (!mayCreate || m_emptyDocumentOverlay || !m_multiSplitView) return;
    createEmptyDocumentController();
    if (m_trackViewController) m_trackViewController->setMapControlsHidden(true, false);
    setToolbarItemsEnabled(false, false, false);
}

void KesaWindowController::createEmptyDocumentController()
{
    m_emptyDocumentOverlay = std::make_unique<KesaEmptyDocumentOverlayController>(m_data, m_appPreferences);
    m_emptyDocumentOverlay->showInContainer(m_multiSplitView->parentWidget(), m_multiSplitView);
}

void KesaWindowController::removeEmptyDocumentController()
{
    if (!m_emptyDocumentOverlay || m_removingEmptyDocumentOverlay || !m_multiSplitView) return;
    m_removingEmptyDocumentOverlay = true;
    m_emptyDocumentOverlay->hideProgressAnimation();
    std::weak_ptr<int> alive = m_alive;
    m_emptyDocumentOverlay->removeFromContainerWithOverlay(m_multiSplitView, [this, alive] {
        if (alive.expired()) return;
        // The panel is released after the event in which it called back.
        m_releasedEmptyDocumentOverlay = std::move(m_emptyDocumentOverlay);
        platform::MainQueue::post([this, alive] {
            if (!alive.expired()) m_releasedEmptyDocumentOverlay.reset();
        });
        makeWindowFeaturesVisible();
        setToolbarItemsEnabled(true, false, false);
    });
}

void KesaWindowController::makeWindowFeaturesVisible()
{
    applyWindowFeaturesSettings();
    // Only the panes whose settings are on come in (the empty window had hidden them all).
    QStringList areas;
    if (m_documentPreferences->showSidebar()) areas << KesaWindowLayout::sidebar;
    if (m_documentPreferences->showActivities()) areas << KesaWindowLayout::collection;
    animateAreas(areas, false, kRevealAfterWelcomeDuration, [this](bool) {
        const std::vector<ActivityPtr> listed = currentActivityCollection();
        if (listed.empty()) {
            // A filter hides every activity: nothing to select, but the chart still comes and
            // automatic hiding acts again after it.
            selectActivitiesAndMakeChartFeatureVisible(nullptr);
            return;
        }
        const ActivityPtr first = listed.front();
        if (m_trackViewController) m_trackViewController->zoomToActivity(*first);
        m_selectAfterWelcome.cancel();
        m_selectAfterWelcome = platform::MainQueue::after(kSelectAfterWelcomeDelay, [this, first] { selectActivitiesAndMakeChartFeatureVisible(first); });
    });
    if (m_syncManager) m_syncManager->setSuppressUI(false);
}

void KesaWindowController::selectActivitiesAndMakeChartFeatureVisible(const ActivityPtr& activity)
{
    if (activity) setCurrentActivitySelection({activity});
    const QStringList chart = m_documentPreferences->showChart() ? QStringList{KesaWindowLayout::chart} : QStringList();
    animateAreas(chart, false, kRevealAfterWelcomeDuration, [this, activity](bool) {
        if (m_trackViewController) {
            if (activity) m_trackViewController->zoomToActivity(*activity);
            m_trackViewController->setMapControlsHidden(false, true);
        }
        m_removingEmptyDocumentOverlay = false;
    });
}

void KesaWindowController::setProgressHidden(bool hidden)
{
    if (m_groupsViewController) m_groupsViewController->setProgressHidden(hidden);
    if (!hidden && m_emptyDocumentOverlay) m_emptyDocumentOverlay->showProgressAnimation();
}

// ---- the status strip ----

void KesaWindowController::connectStatusStrip()
{
    m_statusStripDelegate = std::make_unique<StatusStripDelegate>([this] { statusViewControllerWasClicked(); });
    m_statusViewController->setDelegate(m_statusStripDelegate.get());
}

void KesaWindowController::updateStatusAnimated(bool animated, const platform::PredicatePtr& predicate)
{
    const std::vector<ActivityPtr> selection = currentActivitySelection();
    const KesaStatusMessageVerbosity verbosity = m_documentPreferences->statusMessageVerbosity();
    const KesaDataStatusSummaries summaries(*m_data);
    m_statusText = selection.size() < 2 ? summaries.activityStatusMessageWithFilter(predicate, verbosity)
                                        : summaries.activityStatusMessageWithActivities(selection, verbosity);
    ++m_paneUpdates.status;
    if (m_statusViewController) m_statusViewController->setStatus(m_statusText, animated);
}

void KesaWindowController::updateStatusAnimated(bool animated)
{
    updateStatusAnimated(animated, filterPredicate());
}

void KesaWindowController::statusViewControllerWasClicked()
{
    const int64_t verbosity = m_documentPreferences->statusMessageVerbosity();
    const int64_t next = nextStatusVerbosity(verbosity);
    if (next != verbosity) m_documentPreferences->setStatusMessageVerbosity(int32_t(next));
}
