#pragma once

#include "BRFramework/widgets/BRMultiSplitView.h"
#include "platform/appkit/Responder.h"
#include "platform/foundation/dispatch/Coalescer.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/text/Predicate.h"
#include "src/app/panes/DashboardController.h"
#include "src/app/window/KesaObservedKeys.h"
#include "src/app/window/KesaWindowPaneRequests.h"
#include "src/app/window/KesaWindowPaneState.h"
#include "src/presentation/panes/KesaWindowFeatures.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class KesaEmptyDocumentOverlayController;
class KesaWidgetMotion;
class QObject;
struct KesaWindowContext;

// Which panes the window shows and how: the four pane settings (sidebar, browser, map, chart), focus
// mode, the chart hidden automatically with the selection, the dashboard over the content, the
// welcome panel's coming and going, the status strip, the enabled and selected states of the
// toolbar controls that go with them (the rules are KesaWindowFeatures'), and the layout kept in
// the document settings whenever the user lets go of a divider. It takes the pane switches, the
// chart's and the map's commands and the activity-based setup of chart, map and zones. The other
// controllers reach it through the context's KesaWindowPaneState and KesaWindowPaneRequests, which
// it implements; the toolbar's states handler is set by the window frame.
//
// Lifetimes: made by the window frame with the context, which outlives it; start() once the window
// loaded and its panes are made, stop() at the frame's teardown. Dashboard and welcome panel are its
// own and go with it. Main thread only.
class KesaWindowPanes final : public platform::Responder,
                              public DashboardControllerDelegate,
                              public BRMultiSplitViewDelegate,
                              public KesaWindowPaneState,
                              public KesaWindowPaneRequests {
public:
    static constexpr double kDashboardDelay = 0.5;

    explicit KesaWindowPanes(KesaWindowContext& context);
    ~KesaWindowPanes() override;

    // Takes the split view's and the status strip's reports, watches the window's showing, and
    // hears the background processor and the undo manager; stop() lets go of everything.
    void start();
    void stop();
    // The split view's delegate (the frame hands it to the split view).
    BRMultiSplitViewDelegate* splitViewDelegate() { return this; }

    // ---- the toolbar controls' states ----
    // The handler runs after every change of them (the toolbar shows them on its item views).
    const KesaToolbarControlStates& toolbarControlStates() const override { return m_toolbarStates; }
    void setToolbarControlStatesHandler(std::function<void()> handler) { m_toolbarStatesHandler = std::move(handler); }
    void applyWindowFeaturesSettings() override;
    void reflectWindowFeaturesAvailability() override;
    // The toolbar's enabling around the dashboard, the track editor and the welcome panel.
    void setToolbarItemsEnabled(bool enabled, bool forTrackEditing, bool forDashboard) override;
    // The same state with the selection's emptiness given (the menus read it from the selection
    // order, without asking the view).
    KesaWindowFeatures::PaneState paneState(bool selectionEmpty) const override;

    // ---- the pane switches ----
    // A pane setting changed (0 sidebar, 1 browser, 2 map, 3 chart): its segment follows, its area
    // is shown or hidden (a shown map or chart is brought up to date first and comes 0.1 s later).
    void updateVisibiltyForWindowFeature(int feature);
    // The window-features switch clicked on a segment: 0 to 3 invert their setting, 4 toggles focus
    // mode, other values nothing.
    void toggleWindowFeatures(int selectedSegment);
    void toggleWindowFeature(int feature);
    // Hides the chart when nothing is selected and brings it back with a selection (0.25 s), when
    // automatic hiding is on, the chart is switched on and no welcome panel is going; completion
    // hears whether an animation ran (it runs at once otherwise).
    void autoToggleChart(bool show, std::function<void(bool)> completion) override;
    // With nothing selected the map shows the places of the listed activities (focus mode is left
    // first).
    void showPlaces();

    // Focus mode hides the sidebar and the browser over 1.0 s without changing their settings, and
    // brings back those whose settings are on when left. Not stored.
    bool activityFocusMode() const override { return m_activityFocusMode; }
    bool canEnterFocusMode() const;
    void toggleFocusModeWithCompletionHandler(std::function<void(bool)> completion);
    void toggleFocusMode() { toggleFocusModeWithCompletionHandler({}); }

    // The dashboard slides over the content while dashboardVisible is on; it is made on its first
    // showing and dropped after it has slid out. The status text fades out under it, and search,
    // places and the window switch are disabled meanwhile.
    void makeDashboardVisible(bool visible, bool animated);
    void ensureDashboardClosed() override;
    void toggleDashboard();
    DashboardController* dashboardController() const { return m_dashboardController.get(); }

    // The welcome panel: made at loading over an empty document, removed at the first content
    // (sidebar and browser come in over 0.55 s, the browser's first activity is selected 0.05 s
    // later, then the chart comes in); its progress page shows when a sync starts.
    void showContent(bool hasContent, bool mayCreate) override;
    void setProgressHidden(bool hidden) override;
    KesaEmptyDocumentOverlayController* emptyDocumentOverlay() const override { return m_emptyDocumentOverlay.get(); }
    bool isRemovingEmptyDocumentOverlay() const { return m_removingEmptyDocumentOverlay; }

    // The status strip: the filter's summary while fewer than two activities are selected, the
    // selection's otherwise, at the document's verbosity; a click cycles the verbosity.
    void updateStatusAnimated(bool animated, const platform::PredicatePtr& predicate) override;
    void updateStatusAnimated(bool animated) override;
    QString statusText() const { return m_statusText; }
    void statusViewControllerWasClicked();

private:
    static const KesaKeyReaction<KesaWindowPanes> kSettingsReactions[6];
    static const KesaKeyReaction<KesaWindowPanes> kStatusReactions[1];
    void addCommands();
    void dashboardSettingChanged();
    void sidebarSettingChanged() { updateVisibiltyForWindowFeature(KesaWindowFeatures::Sidebar); }
    void activitiesSettingChanged() { updateVisibiltyForWindowFeature(KesaWindowFeatures::Activities); }
    void trackSettingChanged() { updateVisibiltyForWindowFeature(KesaWindowFeatures::Track); }
    void chartSettingChanged() { updateVisibiltyForWindowFeature(KesaWindowFeatures::Chart); }
    void statusSettingChanged() { updateStatusAnimated(true); }
    KesaWindowFeatures::PaneState paneState() const;
    bool featureSetting(int feature) const;
    // Runs change on the toolbar states and tells the handler when they changed.
    void changeToolbarControlStates(const std::function<void(KesaToolbarControlStates&)>& change);
    // Hides or reveals the named areas that are not already so; completion (true when animated)
    // runs at the end, or at once when nothing moves or another area animation runs.
    void animateAreas(const QStringList& names, bool hide, double duration, std::function<void(bool)> completion);
    void applyAreaOfFeature(int feature);
    void createEmptyDocumentController();
    void removeEmptyDocumentController();
    void makeWindowFeaturesVisible();
    void selectActivitiesAndMakeChartFeatureVisible(const ActivityPtr& activity);
    void fadeStatusText(double opacity, bool animated);
    // Each time the window is shown: the dashboard comes 0.5 s later when its setting is on.
    void windowDidShow();
    void switchActivityBasedSetup(int kind);
    void dashboardControllerDidFinishOrderIn(DashboardController& controller) override;
    void dashboardControllerDidFinishOrderOut(DashboardController& controller) override;
    void multiSplitViewDidOrderInView(BRMultiSplitView& view, QWidget* orderedIn, QWidget* orderedOut) override;
    void multiSplitViewDidResizeArea(BRMultiSplitView& view, BRMultiSplitLayoutArea& area) override;

    KesaWindowContext& m_context;
    KesaObservedKeys m_observed;
    bool m_activityFocusMode = false;
    KesaToolbarControlStates m_toolbarStates;
    std::function<void()> m_toolbarStatesHandler;
    // The welcome panel over an empty document, until its slide out after the first content.
    std::unique_ptr<KesaEmptyDocumentOverlayController> m_emptyDocumentOverlay;
    std::unique_ptr<KesaEmptyDocumentOverlayController> m_releasedEmptyDocumentOverlay; // until the next turn
    bool m_removingEmptyDocumentOverlay = false; // from the panel's removal to the chart's reveal after it
    // From the dashboard's first showing until it has slid out.
    std::unique_ptr<DashboardController> m_dashboardController;
    // Hears the status strip's clicks (the strip's delegate is an object) and the window's showing.
    std::unique_ptr<QObject> m_statusStripDelegate;
    std::unique_ptr<QObject> m_windowShowWatcher;
    std::shared_ptr<KesaWidgetMotion> m_statusTextFade;
    platform::CancellationToken m_showPaneArea; // a shown map or chart comes 0.1 s after its update
    platform::CancellationToken m_selectAfterWelcome;
    platform::CancellationToken m_showDashboard;
    std::vector<uint64_t> m_notificationTokens;
    QString m_statusText;
    // Every change of the document (an edit, a trim, an undo) sums the status strip again, once
    // at the end of the turn that made it.
    platform::Coalescer m_statusRefresh{0.0, [this] { updateStatusAnimated(false); }};
};
