// The window's layout tree and the panes placed in it, each handed to the context as it is made.
#include "BRFramework/geo/BRMapCoordinate.h"
#include "BRFramework/widgets/BRStatusViewController.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/window/KesaWindowPanes.h"
#include "src/app/window/KesaWindowLayout.h"
#include "src/app/panes/ChartViewController.h"
#include "src/app/panes/TrackEditorViewController.h"
#include "src/presentation/panes/KesaActivitySelectionCoordinator.h"
#include "src/app/views/ActivityCalendarViewController.h"
#include "src/app/views/ActivityCollectionViewController.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/app/views/ActivityOutlineViewController.h"
#include "src/app/views/SegmentOutlineViewController.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"

// Builds the tree of layout areas from the document settings, makes each pane, places its view in
// a named area and publishes a plain pointer to it in the context. The unique pointers of this
// class own the panes; the context only borrows them. Order matters: the browsing views and the
// track editor come first, then chart, map and status, and the sidebar last because its selection
// acts on the others. Only then does the tree enter the split view, with the saved layout if there
// is one. The selection coordinator, the browsing and pane controllers and the split view must
// exist beforehand.
void KesaWindowController::setupSplitView(bool empty, bool chartVisible)
{
    KesaWindowLayout::StartState state;
    state.empty = empty;
    state.chartVisible = chartVisible;
    state.showSidebar = m_context.settings->showSidebar();
    state.showTrack = m_context.settings->showTrack();
    state.showActivities = m_context.settings->showActivities();
    state.hasSidebar = true;
    const BRMultiSplitLayoutAreaPtr root = KesaWindowLayout::makeAreas(state);
    // The areas by name before they hang in the view (areaWithName searches below the view's root).
    const auto area = [&](const QString& name) -> BRMultiSplitLayoutArea& {
        // Held in a std::function because a lambda cannot call itself by its own name. The search
        // goes depth first and tests an area before its children, so the root can match too.
        std::function<BRMultiSplitLayoutArea*(BRMultiSplitLayoutArea&)> find = [&](BRMultiSplitLayoutArea& in) -> BRMultiSplitLayoutArea* {
            if (in.name() == name) return &in;
            for (const auto& sub : in.subAreas())
                if (auto* found = find(*sub)) return found;
            return nullptr;
        };
        // The result is dereferenced untested, so each name asked for must be one that makeAreas
        // puts into the tree for this state.
        return *find(*root);
    };

    setupDisplayControllers();
    BRMultiSplitLayoutArea& collection = area(KesaWindowLayout::collection);
    std::vector<QObject*> views;
    // The views are collected in mode order, Tiles at 0 to Segments at 3, so a view's position
    // equals its display mode.
    for (int32_t mode = Tiles; mode <= Segments; ++mode) {
        ActivityCollectionBaseViewController* controller = displayController(mode);
        // The browsing controller takes its reports (KesaWindowBrowsing::start).
        controller->setupViewInMultiSplitArea(collection, nullptr, {});
        views.push_back(controller->view());
    }
    // The editor shares the collection area with the browsing views and comes after them, at
    // position 4. A new display mode would move it.
    m_trackEditorController->setupViewInMultiSplitArea(collection, nullptr, {});
    views.push_back(m_trackEditorController->view());
    collection.setViews(views);

    setupChartPane();
    m_chartViewController->setupViewInMultiSplitArea(area(KesaWindowLayout::chart), nullptr, {});

    // Fills in place and zoom together, and only when no place is stored, so a document's own
    // startup view is kept. It runs before the map pane is made, so the settings handed to that
    // pane already hold a coordinate.
    if (!m_context.settings->startupMapCoordinate()) {
        m_context.settings->setStartupMapCoordinate(BRMapCoordinate::mapCoordinateWithLatitude(kStartupLatitude, 0, 0));
        m_context.settings->setStartupMapZoom(kStartupZoom);
    }
    setupTrackPane();
    // The editor and the map's track manager follow each other's point selection.
    m_trackEditorController->setTrackViewManagementController(&m_trackViewController->controller());
    // Both links are plain pointers, one in each direction, so both controllers must exist by now
    // and neither may be used through the other once it is destroyed.
    m_trackViewController->controller().setEditorDelegate(m_trackEditorController.get());
    auto* placeholder = BRMultiSplitLayoutAreaPlaceholderView::placeholderViewWithProxy(m_trackViewController.get());
    m_trackViewController->setupView(placeholder, area(KesaWindowLayout::track), nullptr, {});

    m_statusViewController = std::make_unique<BRStatusViewController>(true);
    m_statusViewController->setUsesAppearanceBackgroundColor(true);
    m_statusViewController->setupViewInMultiSplitArea(area(KesaWindowLayout::status), nullptr, {});
    m_context.panes.status = m_statusViewController.get();
    // Last: its first selection filters the panes made above. Its collapsed roots are kept in the
    // document settings; it manages the group options, is dimmed while the track editor is open,
    // and is editable here.
    m_groupsViewController =
        std::make_unique<ActivityGroupsViewController>(m_context.data, m_context.settings, true, true, m_context.app);
    m_context.panes.groups = m_groupsViewController.get();
    // Copied into a local so that the callback captures the browsing controller alone and not
    // this. That controller must outlive the sidebar's reports.
    KesaWindowBrowsing* browsing = m_browsing.get();
    // Unlike the panes above, which get an empty callback, the sidebar reports its selection
    // changes from here on, so browsing must be ready to filter.
    m_groupsViewController->setupViewInMultiSplitArea(
        area(KesaWindowLayout::sidebar), window(), [browsing](QObject*) { browsing->activityGroupSelectionChanged(); });
    m_groupsViewController->makeEditable();

    // The map lies behind the whole layout; the placeholder tells it which part is seen.
    root->setBackgroundView(m_trackViewController->view());

    // A missing value or one of another type leaves layout empty, and the areas are then added
    // without a saved arrangement.
    const platform::Value saved = m_context.settings->splitLayoutForKey(kKesaWindowControllerSplitLayoutKey);
    std::optional<platform::ValueDictionary> layout;
    if (saved.isDictionary()) layout = saved.toDictionary();
    m_context.panes.splitView->addAreas({root}, true, layout);
    // Attached after the areas have been added, when the panes it deals with are all in place.
    m_context.panes.splitView->setDelegate(m_panes->splitViewDelegate());
}

// Makes the controllers only; their views are set up afterwards by setupSplitView. Each slot index
// is a display mode, which the loop below and the context's array both rely on.
void KesaWindowController::setupDisplayControllers()
{
    m_displayControllers[Tiles] =
        std::make_unique<ActivityCollectionViewController>(m_context.data, m_context.settings);
    m_displayControllers[List] = std::make_unique<ActivityOutlineViewController>(m_context.data, m_context.settings);
    m_displayControllers[Calendar] =
        std::make_unique<ActivityCalendarViewController>(m_context.data, m_context.settings);
    m_displayControllers[Segments] = std::make_unique<SegmentOutlineViewController>(m_context.data, m_context.settings);
    // Works with the document's own undo manager, the same one the map pane is given, so edits
    // from both share one undo history.
    m_trackEditorController =
        std::make_unique<TrackEditorViewController>(m_context.data, m_context.settings, m_context.data->undoManager());
    for (int32_t mode = Tiles; mode <= Segments; ++mode) {
        m_displayControllers[size_t(mode)]->setUsesAppearanceBackgroundColor(true);
        // The same slot in both arrays, so a mode looked up through the context finds the
        // controller owned here.
        m_context.panes.displays[size_t(mode)] = m_displayControllers[size_t(mode)].get();
    }
    m_trackEditorController->setUsesAppearanceBackgroundColor(true);
    m_context.panes.trackEditor = m_trackEditorController.get();
}

void KesaWindowController::setupChartPane()
{
    // Takes the shared coordinator pointer itself, so the coordinator must have been made before
    // this call. Chart and map get the same one, which is how they work on a common selection.
    m_chartViewController = std::make_unique<ChartViewController>(
        m_context.settings->chartPreferences(), m_context.settings->variableConfiguration(), m_selectionCoordinator,
        nullptr, ChartViewManagementModeActivity, m_context.data->activityTypes(), m_context.data->athlete(),
        m_context.data->segments());
    m_chartViewController->setUsesAppearanceBackgroundColor(true);
    // From here on KesaWindowCommandState::state finds a chart and fills in its zoom flags.
    m_context.panes.chart = m_chartViewController.get();
}

void KesaWindowController::setupTrackPane()
{
    // Receives the coordinator as a plain pointer, so the coordinator has to outlive this pane.
    m_trackViewController = std::make_unique<TrackViewController>(
        m_selectionCoordinator.get(), m_context.settings->variableConfiguration(), m_context.data->athlete(),
        m_context.data->segments(), m_context.data->activityTypes(), m_context.settings);
    m_trackViewController->setUndoManager(m_context.data->undoManager());
    m_context.panes.track = m_trackViewController.get();
}
