// The window's layout tree, the panes placed in it, and the layout saved when a divider is let go.
#include "BRFramework/geo/BRMapCoordinate.h"
#include "BRFramework/widgets/BRStatusViewController.h"
#include "src/app/window/KesaEditCommands.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowControllerContexts.h"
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

void KesaWindowController::setupSplitView(bool empty, bool chartVisible)
{
    KesaWindowLayout::StartState state;
    state.empty = empty;
    state.chartVisible = chartVisible;
    state.showSidebar = m_documentPreferences->showSidebar();
    state.showTrack = m_documentPreferences->showTrack();
    state.showActivities = m_documentPreferences->showActivities();
    state.hasSidebar = true;
    const BRMultiSplitLayoutAreaPtr root = KesaWindowLayout::makeAreas(state);
    // The areas by name before they hang in the view (areaWithName searches below the view's root).
    const auto area = [&](const QString& name) -> BRMultiSplitLayoutArea& {
        std::function<BRMultiSplitLayoutArea*(BRMultiSplitLayoutArea&)> find = [&](BRMultiSplitLayoutArea& in) -> BRMultiSplitLayoutArea* {
            if (in.name() == name) return &in;
            for (const auto& sub : in.subAreas())
                if (auto* found = find(*sub)) return found;
            return nullptr;
        };
        return *find(*root);
    };

    setupDisplayControllers();
    BRMultiSplitLayoutArea& collection = area(KesaWindowLayout::collection);
    std::vector<QObject*> views;
    for (int32_t mode = Tiles; mode <= Segments; ++mode) {
        ActivityCollectionBaseViewController* controller = displayController(mode);
        controller->setupViewInMultiSplitArea(collection, window(), [this, controller](QObject*) { activitySelectionChangedBy(controller); });
        // Only the shown view reports to the window (updateDisplayMode connects it).
        controller->setDelegate(nullptr);
        KesaEditCommands::addDeleteKeys(*controller->view(), window());
        views.push_back(controller->view());
    }
    m_trackEditorController->setupViewInMultiSplitArea(collection, window(), [this](QObject*) {
        activitySelectionChangedBy(m_trackEditorController.get());
    });
    m_trackEditorController->setDelegate(nullptr);
    views.push_back(m_trackEditorController->view());
    collection.setViews(views);

    setupChartPane();
    m_chartViewController->setupViewInMultiSplitArea(area(KesaWindowLayout::chart), nullptr, {});

    if (!m_documentPreferences->startupMapCoordinate()) {
        m_documentPreferences->setStartupMapCoordinate(BRMapCoordinate::mapCoordinateWithLatitude(kStartupLatitude, 0, 0));
        m_documentPreferences->setStartupMapZoom(kStartupZoom);
    }
    setupTrackPane();
    // The editor and the map's track manager follow each other's point selection.
    m_trackEditorController->setTrackViewManagementController(&m_trackViewController->controller());
    m_trackViewController->controller().setEditorDelegate(m_trackEditorController.get());
    auto* placeholder = BRMultiSplitLayoutAreaPlaceholderView::placeholderViewWithProxy(m_trackViewController.get());
    m_trackViewController->setupView(placeholder, area(KesaWindowLayout::track), nullptr, {});

    setupStatusStrip();
    m_statusViewController->setupViewInMultiSplitArea(area(KesaWindowLayout::status), nullptr, {});
    connectStatusStrip(); // after the setup, which sets the strip's delegate
    // Last: its first selection filters the panes made above.
    setupGroupsSidebar(area(KesaWindowLayout::sidebar));

    // The map lies behind the whole layout; the placeholder tells it which part is seen.
    root->setBackgroundView(m_trackViewController->view());

    const platform::Value saved = m_documentPreferences->splitLayoutForKey(kKesaWindowControllerSplitLayoutKey);
    std::optional<platform::ValueDictionary> layout;
    if (saved.isDictionary()) layout = saved.toDictionary();
    m_multiSplitView->addAreas({root}, true, layout);
    m_multiSplitView->setDelegate(this);
}

// The groups sidebar: the document's activity groups, its collapsed roots kept in the document
// settings, managing the group options and dimmed while the track editor is open; editable here.
void KesaWindowController::setupGroupsSidebar(BRMultiSplitLayoutArea& area)
{
    m_groupsViewController = std::make_unique<ActivityGroupsViewController>(m_data, m_documentPreferences, true, true, m_appPreferences);
    m_groupsViewController->setupViewInMultiSplitArea(area, window(), [this](QObject*) { activityGroupSelectionChanged(); });
    m_groupsViewController->makeEditable();
}

void KesaWindowController::setupDisplayControllers()
{
    m_collectionViewController = std::make_unique<ActivityCollectionViewController>(m_data, m_documentPreferences);
    m_activityOutlineViewController = std::make_unique<ActivityOutlineViewController>(m_data, m_documentPreferences);
    m_calendarViewController = std::make_unique<ActivityCalendarViewController>(m_data, m_documentPreferences);
    m_segmentOutlineViewController = std::make_unique<SegmentOutlineViewController>(m_data, m_documentPreferences);
    m_trackEditorController = std::make_unique<TrackEditorViewController>(m_data, m_documentPreferences, m_data->undoManager());
    for (int32_t mode = Tiles; mode <= Segments; ++mode) displayController(mode)->setUsesAppearanceBackgroundColor(true);
    m_trackEditorController->setUsesAppearanceBackgroundColor(true);
    static_cast<ActivityOutlineViewController&>(*m_activityOutlineViewController).setLapSelectionHandler([this](const LapMetricsPtr& lap) {
        lapSelectionChanged(lap);
    });
}

void KesaWindowController::setupChartPane()
{
    m_chartViewController = std::make_unique<ChartViewController>(
        m_documentPreferences->chartPreferences(), m_documentPreferences->variableConfiguration(), m_selectionCoordinator, nullptr,
        ChartViewManagementModeActivity, m_data->activityTypes(), m_data->athlete(), m_data->segments());
    m_chartViewController->setUsesAppearanceBackgroundColor(true);
}

void KesaWindowController::setupTrackPane()
{
    m_trackViewController = std::make_unique<TrackViewController>(m_selectionCoordinator.get(), m_documentPreferences->variableConfiguration(),
                                                                  m_data->athlete(), m_data->segments(),
                                                                  m_data->activityTypes(), m_documentPreferences);
    m_trackViewController->setFilterDelegate(this);
    m_trackViewController->setUndoManager(m_data->undoManager());
}

void KesaWindowController::setupStatusStrip()
{
    m_statusViewController = std::make_unique<BRStatusViewController>(true);
    m_statusViewController->setUsesAppearanceBackgroundColor(true);
}

void KesaWindowController::multiSplitViewDidResizeArea(BRMultiSplitView& view, BRMultiSplitLayoutArea&)
{
    m_documentPreferences->saveSplitLayout(platform::Value(view.currentLayout()), kKesaWindowControllerSplitLayoutKey);
}
