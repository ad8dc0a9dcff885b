#pragma once

#include "BRFramework/widgets/BRMultiSplitView.h"
#include "src/app/window/KesaSelectionOrder.h"

#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class ActivityCollectionBaseViewController;
class ActivityGroupsViewController;
class AppPreferences;
class BRStatusViewController;
class ChartViewController;
class KesaData;
class KesaDocumentPreferences;
class KesaSyncManager;
class KesaToolbarController;
class KesaWindowDisplays;
class KesaWindowFilter;
class KesaWindowPaneRequests;
class KesaWindowPaneState;
class KesaWindowPopoverRequests;
class KesaWindowSelection;
class TrackEditorViewController;
class TrackViewController;
namespace platform {
struct PopupMenu;
class Window;
class WindowControllerOwner;
} // namespace platform

// The browsing views of the document settings' displayMode.
namespace KesaDisplayModes {
enum Mode : int32_t { Tiles = 0, List = 1, Calendar = 2, Segments = 3 };
}

// What the controllers of one document window share: the document, its settings, the application
// settings, the selection order, the panes, the sync manager, and the few calls each controller
// makes of another. The window frame (KesaWindowController) makes one context, then the controllers
// over it, fills in those calls before any of them runs, and the panes as the window loads. A
// controller reaches another only through the narrow faces and hooks here, never through its class,
// so that no controller's header or source includes another's; none reaches the frame.
//
// Lifetimes: the frame owns the context, the controllers and the panes; the panes' pointers are
// null until the window loaded and again from the frame's teardown on. Main thread only.
struct KesaWindowContext {
    std::shared_ptr<KesaData> data;
    std::shared_ptr<KesaDocumentPreferences> settings;
    AppPreferences* app = nullptr; // outlives the window

    // The frame's window, loaded on first use (null when it cannot be made); whether it is loaded;
    // the document shown (null for a window without one).
    std::function<platform::Window*()> window;
    std::function<bool()> isWindowLoaded;
    std::function<platform::WindowControllerOwner*()> document;

    // The selection as the window keeps it, in the order the activities were selected.
    KesaSelectionOrder selectionOrder;

    // The panes (owned by the frame, their views by the split view in the window).
    struct Panes {
        QPointer<BRMultiSplitView> splitView;
        std::array<ActivityCollectionBaseViewController*, 4> displays{}; // by KesaDisplayModes::Mode
        TrackEditorViewController* trackEditor = nullptr;
        ChartViewController* chart = nullptr;
        TrackViewController* track = nullptr;
        BRStatusViewController* status = nullptr;
        ActivityGroupsViewController* groups = nullptr;
        KesaToolbarController* toolbar = nullptr; // owned by the toolbar binding
    } panes;

    // The document's sync manager; null until the window loaded.
    std::shared_ptr<KesaSyncManager> syncManager;

    // How often each pane was handed a list, the status text was set and a zone index task was
    // asked for (tests and benchmarks read them).
    struct PaneUpdates {
        int chart = 0;
        int track = 0;
        int places = 0;
        int status = 0;
        int zoneTasks = 0;
    } paneUpdates;

    // Completions that may run after the window went check this first (expired: gone).
    std::shared_ptr<int> alive = std::make_shared<int>(0);

    // What the controllers ask of each other (each face is one controller's, owned by the frame;
    // all set before any controller runs).
    KesaWindowSelection* selection = nullptr;       // the browsing's selection
    KesaWindowFilter* filter = nullptr;             // the browsing filter
    KesaWindowDisplays* displays = nullptr;         // the shown view and what chart and map show
    KesaWindowPaneState* paneState = nullptr;       // how the panes stand
    KesaWindowPaneRequests* paneRequests = nullptr; // what the panes are asked to do
    KesaWindowPopoverRequests* popovers = nullptr;  // the popovers others open and close
    // The browsing views' equipment submenu (the menus' rule validates its items); whether the sync
    // manager imports.
    std::function<std::shared_ptr<platform::PopupMenu>()> equipmentMenu;
    std::function<bool()> isImporting;
};
