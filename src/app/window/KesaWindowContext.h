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
class KesaWindowBrowsing;
class KesaWindowImport;
class KesaWindowPanes;
class KesaWindowPopovers;
class KesaWindowSearch;
class KesaWindowCommandState;
class TrackEditorViewController;
class TrackViewController;
namespace platform {
class Window;
class WindowControllerOwner;
} // namespace platform

// The browsing views of the document settings' displayMode.
namespace KesaDisplayModes {
enum Mode : int32_t { Tiles = 0, List = 1, Calendar = 2, Segments = 3 };
}

// What the controllers of one document window share: the document, its settings, the application
// settings, the selection order, the panes, the sync manager, and each other. The window frame
// (KesaWindowController) makes one context, then the controllers over it, fills in the sibling
// pointers before any of them runs, and the panes as the window loads. A controller reads the
// context and calls its siblings' public faces; none reaches the frame.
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

    // The controllers (owned by the frame; set before any of them runs).
    KesaWindowImport* importer = nullptr;
    KesaWindowBrowsing* browsing = nullptr;
    KesaWindowSearch* search = nullptr;
    KesaWindowPanes* panesController = nullptr;
    KesaWindowPopovers* popovers = nullptr;
    KesaWindowCommandState* commands = nullptr;
};
