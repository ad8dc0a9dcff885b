#pragma once

#include "platform/appkit/WindowController.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "src/app/window/KesaDocumentWindow.h"
#include "src/app/window/KesaWindowContext.h"
#include "src/presentation/commands/KesaCommandTable.h"

#include <functional>
#include <memory>

class ActivityCollectionBaseViewController;
class ActivityGroupsViewController;
class BRMultiSplitView;
class BRStatusViewController;
class ChartViewController;
class KesaActivitySelectionCoordinator;
class KesaToolbarBinding;
class KesaWindowBrowsing;
class KesaWindowCommandState;
class KesaWindowImport;
class KesaWindowPanes;
class KesaWindowPopovers;
class KesaWindowSearch;
class KesaWindowSharing;
class QLabel;
class TrackEditorViewController;
class TrackViewController;

// The main window of a document: a frame over the controllers that each own one concern's state,
// observers and commands (KesaWindowImport, KesaWindowBrowsing, KesaWindowSearch, KesaWindowPanes,
// KesaWindowPopovers, KesaToolbarBinding, KesaWindowSharing, and KesaWindowCommandState for the
// menu items' validation). They share one KesaWindowContext (document, settings, selection
// order, panes), never the frame. The frame makes them, makes the panes as the window loads and
// wires the panes' delegates to them, passes each command to the controller that takes it (the
// command table's handler), and keeps construction, loading and teardown.
//
// Its window holds a multi-split layout of named areas (KesaWindowLayout): the status strip at the
// bottom, the groups sidebar at the left, the chart pane below, and above it the map pane and the
// activity browser, whose area shows one of the four browsing views (tiles, list, calendar,
// segments) as the document's display mode says, or the track-point editor. The map's own view
// lies behind the whole layout; a placeholder in the map's area tells the map pane which part of it
// is seen. The layout is restored from the document settings (KesaWindowPanes saves it).
//
// It refuses to close while the document's background work runs. Teardown: the controllers let go
// of what they watch, then the panes lose their delegates, then they go.
//
// Main thread only.
class KesaWindowController : public platform::WindowController {
public:
    using DisplayMode = KesaDisplayModes::Mode;
    using enum KesaDisplayModes::Mode;
    // How long the responder chains wait to be patched.
    static constexpr double kPatchResponderChainsDelay = 0.1;
    // Where the map starts in a document that stored no place.
    static constexpr double kStartupLatitude = 58.5;
    static constexpr double kStartupZoom = 2.0;

    // canClose answers whether the document may close now (false while its background work runs).
    // appPreferences: the application settings (null: the shared ones); they outlive the controller.
    KesaWindowController(std::shared_ptr<KesaData> data, std::function<bool()> canClose,
                         AppPreferences* appPreferences = nullptr);
    ~KesaWindowController() override;

    KesaDocumentMasterWindow* masterWindow();
    const std::shared_ptr<KesaData>& kesaData() const { return m_context.data; }
    const std::shared_ptr<KesaDocumentPreferences>& documentPreferences() const { return m_context.settings; }
    // The document's sync manager; null until the window loaded.
    const std::shared_ptr<KesaSyncManager>& syncManager() const { return m_context.syncManager; }
    // What the controllers share (tests and benchmarks read the selection order and the counts).
    const KesaWindowContext& context() const { return m_context; }

    // A line across the top of the window about the document as a whole (that it is read-only,
    // say); empty hides it. Kept until the window loads.
    void setNotice(const QString& text);
    const QString& notice() const { return m_notice; }

    // ---- the controllers ----
    KesaWindowImport& importer() { return *m_importer; }
    KesaWindowBrowsing& browsing() const { return *m_browsing; }
    KesaWindowSearch& search() { return *m_search; }
    KesaWindowPanes& panes() const { return *m_panes; }
    KesaWindowPopovers& popovers() { return *m_popovers; }
    KesaToolbarBinding& toolbarBinding() { return *m_toolbar; }
    KesaWindowSharing& sharing() { return *m_sharing; }
    KesaWindowCommandState& commands() const { return *m_commands; }
    // The responder that takes the commands of a command-table handler (null for a handler that
    // is not this window's).
    platform::Responder* commandHandler(KesaCommandTable::Handler handler);

    // ---- the panes (null until the window loaded) ----
    BRMultiSplitView* multiSplitView() const { return m_context.panes.splitView; }
    ChartViewController* chartViewController() const { return m_chartViewController.get(); }
    TrackViewController* trackViewController() const { return m_trackViewController.get(); }
    BRStatusViewController* statusViewController() const { return m_statusViewController.get(); }
    ActivityGroupsViewController* groupsViewController() const { return m_groupsViewController.get(); }
    // The track-point editor, shown in the browser's place while editingTrackData is on.
    TrackEditorViewController* trackEditorController() const { return m_trackEditorController.get(); }
    // The browsing view of a display mode (null outside 0 to 3).
    ActivityCollectionBaseViewController* displayController(int32_t mode) const;
    // Carries range selections between the chart's series and the map's tracks; made with the
    // controller, handed to both panes, goes after them.
    const std::shared_ptr<KesaActivitySelectionCoordinator>& selectionCoordinator() const
    {
        return m_selectionCoordinator;
    }
    // Lets the responders of the panes and of the shown browsing view follow their views in the
    // responder chain.
    void patchViewControllerResponderChains();

    // ---- commands: each goes to its controller; the window's rule validates the items ----
    bool respondsToCommand(const QString& name) const override;
    bool performCommand(const platform::Command& command) override;
    bool validateCommand(platform::CommandValidation& validation) const override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;
    void windowWillClose() override;
    bool windowShouldClose() override;

private:
    class CloseGuard;
    platform::Responder* responderFor(const QString& command) const;
    void awakeFromNib();
    void makeSyncManager(bool empty);
    void applyNotice();
    void teardown();
    // The layout and the panes (KesaWindowController+Layout.cpp).
    void setupSplitView(bool empty, bool chartVisible);
    void setupDisplayControllers();
    void setupChartPane();
    void setupTrackPane();

    KesaWindowContext m_context;
    std::function<bool()> m_canClose;
    std::unique_ptr<CloseGuard> m_closeGuard;
    QString m_notice;
    QLabel* m_noticeLabel = nullptr; // owned by the window
    platform::CancellationToken m_patchResponderChains;

    // The controllers, in the order their observations were made (the toolbar's display-mode
    // control follows a setting before the views do).
    std::unique_ptr<KesaWindowCommandState> m_commands;
    std::unique_ptr<KesaToolbarBinding> m_toolbar;
    std::unique_ptr<KesaWindowPanes> m_panes;
    std::unique_ptr<KesaWindowBrowsing> m_browsing;
    std::unique_ptr<KesaWindowPopovers> m_popovers;
    std::unique_ptr<KesaWindowSearch> m_search;
    std::unique_ptr<KesaWindowImport> m_importer;
    std::unique_ptr<KesaWindowSharing> m_sharing;

    // The panes. The split view (owned by the window) owns the areas and, through them, the panes'
    // views; the controllers are owned here and go after the window is gone.
    std::shared_ptr<KesaActivitySelectionCoordinator> m_selectionCoordinator; // before the panes: outlives them
    std::array<std::unique_ptr<ActivityCollectionBaseViewController>, 4> m_displayControllers;
    std::unique_ptr<TrackEditorViewController> m_trackEditorController; // goes before the map pane it links to
    std::unique_ptr<ChartViewController> m_chartViewController;
    std::unique_ptr<TrackViewController> m_trackViewController;
    std::unique_ptr<BRStatusViewController> m_statusViewController;
    std::unique_ptr<ActivityGroupsViewController> m_groupsViewController;
};
