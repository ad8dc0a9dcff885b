/*
 * Drives the training summary window, where one store of activities and log entries feeds a filter
 * list, a chart, a log table and a status line. User actions write to the summary preferences or
 * to the activity controller's predicate, and the result comes back by observation or a direct
 * call into updateDisplay, which refills chart, table and status together. The views must exist
 * before observation starts, and observation before the first rearrangement. Menu actions that
 * rebuild their own menu, and sheets that have just ended, are finished on a later turn of the
 * main queue.
 */
#include "src/app/panes/KesaSummaryWindowController.h"

#include "BRFramework/BRFirstWeekday.h"
#include "BRFramework/widgets/BRChartView.h"
#include "BRFramework/widgets/BRStatusViewController.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/files/UserDefaults.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/values/Uuid.h"
#include "src/app/panes/AthleteItemDetailsWindowController.h"
#include "src/app/panes/ChartViewController.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaResources.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaCharting.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataZonesDistributionIndex.h"
#include "src/presentation/panes/KesaActivitySelectionCoordinator.h"
#include "src/presentation/panes/KesaAthleteSelectionCoordinator.h"
#include "src/presentation/panes/KesaDataStatusSummaries.h"

#include <QAction>
#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QToolBar>
#include <QToolButton>

namespace R = KesaSummaryWindowRules;
namespace C = KesaSummaryWindowRules::commands;

// The coordinators' delegate: it only writes what they report to the log.
class KesaSummaryCoordinatorLog : public KesaActivitySelectionCoordinatorDelegate, public KesaAthleteSelectionCoordinatorDelegate {
public:
    void activitySelectionCoordinatorDidChangeSelectionForActivity(KesaActivitySelectionCoordinator&, const std::shared_ptr<Activity>&,
                                                                  int64_t fromIndex, int64_t toIndex) override
    {
        platform::logText(platform::formatC(QStringLiteral("activitySelectionCoordinator: fromIndex: %ld; toIndex: %ld"), fromIndex, toIndex));
    }
    void athleteSelectionCoordinatorDidUpdateSelection(KesaAthleteSelectionCoordinator&, const platform::ObjectPtr&, int64_t fromIndex,
                                                       int64_t toIndex) override
    {
        platform::logText(platform::formatC(QStringLiteral("athleteSelectionCoordinator: fromIndex: %ld; toIndex: %ld"), fromIndex, toIndex));
    }
};

namespace {

// Observation contexts are told apart by address, not by text, so each needs an array of its own,
// and the same array must be used for registering and for comparing.
const char kHidesEmptyGroupsContext[] = "kKesaSummaryWindowControllerHidesEmptyGroupsChangeContext";
const char kShowGridLinesContext[] = "kKesaSummaryWindowControllerShowGridLinesChangeContext";
const char kArrangedObjectsContext[] = "kKesaSummaryWindowControllerArrangedObjectsChangeContext";
const char kWeightHistoryContext[] = "kKesaSummaryWindowControllerWeightHistoryChangeContext";
const char kUnitOptionsContext[] = "kKesaSummaryWindowControllerUnitOptionsChangeContext";
const char kActivitiesContext[] = "kKesaSummaryWindowControllerActivitiesChangeContext";

// The position is the value: index 0 is daily and 3 is yearly. It becomes the button's id and then
// the interval stored in the preferences, so reordering the labels would change what a click
// stores.
const char* const kIntervalLabels[] = {"UI:OSX:Toolbar:Interval:Daily", "UI:OSX:Toolbar:Interval:Weekly",
                                       "UI:OSX:Toolbar:Interval:Monthly", "UI:OSX:Toolbar:Interval:Yearly"};
constexpr int kSegmentWidth = 32;
// The chart pane's least height: room for three stacked charts whose plots still read (each chart
// also carries its title bar and two rows of axis labels). The log table, which would otherwise
// keep its 300 points, gives way down to its own least height first.
constexpr double kChartAreaMinimumHeight = 450;

QString text(const char* key) { return platform::localized(QString::fromLatin1(key)); }

// A window that hands local files dropped on it to its handler; anything else is refused.
class SummaryWindow : public platform::Window {
public:
    explicit SummaryWindow(std::function<void(const QList<QUrl>&)> onDrop) : m_onDrop(std::move(onDrop)) { setAcceptDrops(true); }

protected:
    static QList<QUrl> localFiles(const QMimeData* data)
    {
        // Three dropped links of which one is a web address give two files. Missing mime data, or
        // data without URLs, gives an empty list, which the event handlers treat as a refusal.
        QList<QUrl> files;
        if (data && data->hasUrls())
            for (const QUrl& url : data->urls())
                if (url.isLocalFile()) files.push_back(url);
        return files;
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (localFiles(event->mimeData()).isEmpty()) return event->ignore();
        // The action is forced to copy, so the source of the drag is not told that its files were
        // moved away.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (localFiles(event->mimeData()).isEmpty()) return event->ignore();
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void dropEvent(QDropEvent* event) override
    {
        const QList<QUrl> files = localFiles(event->mimeData());
        if (files.isEmpty()) return event->ignore();
        event->acceptProposedAction();
        // The handler is called with at least one file, since an empty list was refused above.
        m_onDrop(files);
    }

private:
    std::function<void(const QList<QUrl>&)> m_onDrop;
};

// A snapshot in the store's order. Later changes to the store reach the activity controller only
// when the observer of the activities builds a new one.
platform::ValueArray activitiesContent(const KesaData& data)
{
    platform::ValueArray content;
    content.reserve(data.activities().size());
    for (const ActivityPtr& activity : data.activities()) content.push_back(platform::Value(activity));
    return content;
}

QToolButton* segmentButton(QWidget* parent, const QString& objectName)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setFixedWidth(kSegmentWidth);
    button->setAutoRaise(false);
    return button;
}

} // namespace

// The split layout is saved in the document preferences under this key; with another key, layouts
// saved earlier would no longer be found.
const QString KesaSummaryWindowController::kSplitLayoutKey = QStringLiteral("kKesaSummaryWindowControllerSplitLayoutKey");
const QString KesaSummaryWindowController::kStatusAreaName = QStringLiteral("kKesaSummaryWindowControllerStatusSplitAreaName");
const QString KesaSummaryWindowController::kOuterAreaName = QStringLiteral("kKesaSummaryWindowControllerOuterSplitAreaName");
const QString KesaSummaryWindowController::kFilterAreaName = QStringLiteral("kKesaSummaryWindowControllerFilterSplitAreaName");
const QString KesaSummaryWindowController::kContentAreaName = QStringLiteral("kKesaSummaryWindowControllerContentSplitAreaName");
const QString KesaSummaryWindowController::kTableAreaName = QStringLiteral("kKesaSummaryWindowControllerTableSplitAreaName");
// Serves both as the toolbar's object name and as the user defaults key of its shown items.
const QString KesaSummaryWindowController::kToolbarIdentifier = QStringLiteral("kesalog4History");
// The item identifiers are written to user defaults. Changing one would make a saved toolbar lose
// that item, because the saved list is matched by exact text.
const QString KesaSummaryWindowController::kIntervalItem = QStringLiteral("99E09BF2-BD85-48C8-B9B7-8667BD41E72F");
const QString KesaSummaryWindowController::kLogTableItem = QStringLiteral("78B4C42D-A5EA-4375-AF29-B931B0C91C6C");
const QString KesaSummaryWindowController::kAddEntryItem = QStringLiteral("481626F7-AE21-4506-B890-A45707105DC2");
const QString KesaSummaryWindowController::kActionItem = QStringLiteral("79142B5D-C7F7-4BA9-A99E-E1633EC4751A");
const QString KesaSummaryWindowController::kFilterItem = QStringLiteral("311A0D89-6393-47C2-8193-4D68107F77AA");
const QString KesaSummaryWindowController::kConfigurationItem = QStringLiteral("97FA86E8-861E-443D-996B-F2543FDD6BFB");
const QString KesaSummaryWindowController::kFlexibleSpaceItem = QStringLiteral("NSToolbarFlexibleSpaceItem");
const QString KesaSummaryWindowController::kSpaceItem = QStringLiteral("NSToolbarSpaceItem");
const QString KesaSummaryWindowController::kSeparatorItem = QStringLiteral("NSToolbarSeparatorItem");

// Takes the present instant and the calendar with the user's first weekday; the other constructor
// lets a caller fix both.
KesaSummaryWindowController::KesaSummaryWindowController(std::shared_ptr<KesaData> data,
                                                         std::shared_ptr<KesaDocumentPreferences> preferences)
    : KesaSummaryWindowController(std::move(data), std::move(preferences), currentCalendarWithCustomFirstWeekDay(), platform::Date::now())
{
}

// Neither data nor preferences may be null, as the initialisers dereference them at once. They
// also read members set just before them, such as m_athlete from m_data, so the order of
// declaration matters. The period filters are made here from the given calendar and instant, and
// the filter index in the preferences is a position in that list.
KesaSummaryWindowController::KesaSummaryWindowController(std::shared_ptr<KesaData> data,
                                                         std::shared_ptr<KesaDocumentPreferences> preferences,
                                                         platform::Calendar calendar, platform::Date now,
                                                         AppPreferences* appPreferences)
    : m_data(std::move(data)), m_athlete(m_data->athlete()), m_documentPreferences(std::move(preferences)),
      m_summaryPreferences(m_documentPreferences->summaryPreferences()),
      m_appPreferences(appPreferences ? appPreferences : &AppPreferences::sharedPreferences()),
      m_filters(R::periodFilters(calendar, now)), m_activityController(std::make_shared<BRArrayController>()),
      m_activityCoordinator(std::make_shared<KesaActivitySelectionCoordinator>()),
      m_athleteCoordinator(std::make_shared<KesaAthleteSelectionCoordinator>()),
      m_coordinatorLog(std::make_shared<KesaSummaryCoordinatorLog>()),
      m_configurationMenu(m_summaryPreferences->variableConfiguration(), this)
{
    setShouldCloseDocument(false);
    m_activityCoordinator->setDelegate(m_coordinatorLog);
    m_athleteCoordinator->setDelegate(m_coordinatorLog);
    m_activityCoordinator->setCompanionCoordinator(m_athleteCoordinator);
    m_athleteCoordinator->setCompanionCoordinator(m_activityCoordinator);
    // Filled before observation starts, so this does not trigger a redraw; the first one comes
    // from windowDidLoad.
    m_activityController->setContent(activitiesContent(*m_data));
    const platform::Value shown = platform::UserDefaults::standardUserDefaults().objectForKey(kToolbarIdentifier);
    // The default list stands when nothing usable is stored.
    m_toolbarItems = toolbarDefaultItemIdentifiers();
    if (shown.isArray()) {
        // A stored list names the shown items; anything else in it is ignored.
        QStringList saved;
        for (const platform::Value& value : shown.toArray())
            if (value.isString()) saved.push_back(value.toString());
        QStringList items;
        // The defaults are walked, not the saved list, so the order is fixed and spaces stay. A
        // saved list of Filter then Interval gives space, flexible space, Interval, space, space,
        // flexible space, Filter. Unknown saved names drop out.
        for (const QString& item : m_toolbarItems)
            if (item == kSpaceItem || item == kFlexibleSpaceItem || item == kSeparatorItem || saved.contains(item)) items.push_back(item);
        m_toolbarItems = items;
    }
    addCommands();
}

KesaSummaryWindowController::~KesaSummaryWindowController()
{
    if (m_stickyDetails) {
        // The delegate is cleared first, so that closing the details window cannot call back into
        // an object that is being destroyed.
        m_stickyDetails->setDelegate(nullptr);
        m_stickyDetails->closeImmediatelyAndDoNotNotify();
        m_stickyDetails.reset();
    }
    // The sheets, the split view and the table hold this object as their delegate as well, and
    // they are detached before the members go.
    if (m_configurationSheet) m_configurationSheet->setDelegate(nullptr);
    if (m_newEntrySheet) m_newEntrySheet->setDelegate(nullptr);
    if (m_multiSplitView) m_multiSplitView->setDelegate(nullptr);
    if (m_table) m_table->setHistoryDelegate(nullptr);
    // The notification handlers capture a bare this, so they must be gone before the object is.
    stopObserving();
}

QString KesaSummaryWindowController::windowTitleForDocumentDisplayName(const QString& displayName)
{
    return platform::format(platform::localized(QStringLiteral("UI:%@ \\U2014 Training Summary")), displayName);
}

void KesaSummaryWindowController::fileURLsDropped(const QList<QUrl>& urls)
{
    // Without a handler a drop is accepted by the window and then has no effect.
    if (m_droppedFilesHandler) m_droppedFilesHandler(urls);
}

void KesaSummaryWindowController::addCommands()
{
    // Wraps an action without parameters as a command handler; the command's argument is dropped.
    const auto add = [this](const QString& name, std::function<void()> action) {
        addCommand(name, [action = std::move(action)](const platform::Command&) { action(); });
    };
    add(C::zoomIn, [this] { makeChartZoomIn(); });
    add(C::zoomOut, [this] { makeChartZoomOut(); });
    add(C::zoomAll, [this] { makeChartZoomAll(); });
    add(C::toggleGridLines, [this] { toggleChartShowGridLines(); });
    add(C::toggleHidesEmptyGroups, [this] { toggleChartHidesEmptyGroups(); });
    add(C::changeSelectedInterval, [this] { changeSelectedInterval(); });
    add(C::toggleLogTable, [this] { toggleLogTable(); });
    add(C::showAthleteLog, [this] { showAthleteLog(); });
    add(C::addLogEntry, [this] { addLogEntry(); });
    add(C::addNewLogEntry, [this] { addNewLogEntry(); });
    add(C::removeLogEntry, [this] { removeLogEntry(); });
    add(C::heartrateForCurrentItem, [this] { calculateMissingHeartrateValueForCurrentItem(); });
    add(C::heartratesForAllItems, [this] { calculateMissingHeartrateValuesForAllItems(); });
    add(C::metabolicForCurrentItem, [this] { calculateMissingMetabolicValuesForCurrentItem(); });
    add(C::metabolicForAllItems, [this] { calculateMissingMetabolicValuesForAllItems(); });
    // Registered on its own because it reads the argument, which is the filter's index. Without an
    // argument the stored index is applied again, which amounts to a refresh.
    addCommand(C::changeSelectedFilterIndex, [this](const platform::Command& command) {
        changeSelectedFilterIndex(command.argument.isValid() ? command.argument.toLongLong()
                                                             : m_summaryPreferences->activeConfigurationFilterSelectionIndex());
    });
}

// ---- the window ---------------------------------------------------------------------------------

void KesaSummaryWindowController::loadWindow()
{
    // Only the empty shell is made here. The panes and the toolbar are added in windowDidLoad,
    // which needs window() to be set.
    auto* window = new SummaryWindow([this](const QList<QUrl>& urls) { fileURLsDropped(urls); });
    window->setObjectName(QStringLiteral("KesaSummary"));
    window->resize(1100, 700);
    m_multiSplitView = new BRMultiSplitView(window);
    window->setCentralWidget(m_multiSplitView);
    setWindow(window);
}

// The order matters. The last step sets the predicate and rearranges the activities, and the
// redraw follows from observing that change, so the panes must exist and observation must be
// running by then.
void KesaSummaryWindowController::windowDidLoad()
{
    setupSplitView();
    setupWindowToolbar();
    startObserving();
    updateUserInterfaceInResponseToConfigurationChange();
}

void KesaSummaryWindowController::windowWillClose()
{
    // The chart's layout is saved here, unlike the split layout, which is saved on each resize.
    if (m_chart) m_chart->saveLayout();
    notifyActivityControllersToClose();
}

void KesaSummaryWindowController::setupSplitView()
{
    using Area = BRMultiSplitLayoutArea;
    const auto statusArea = Area::areaWithName(kStatusAreaName, 0.01, 24, 24, 0, false, std::vector<QObject*>{}, false);
    const auto filterArea = Area::areaWithName(kFilterAreaName, 0.01, 188, 300, 188, true, std::vector<QObject*>{}, false);
    // The last argument starts the log table hidden when the preference says so, which keeps the
    // pane in step with the toolbar segment.
    const auto tableArea =
        Area::areaWithName(kTableAreaName, 0.1, 150, 0, 300, false, std::vector<QObject*>{}, !m_summaryPreferences->showLogTable());
    const auto chartArea =
        Area::areaWithName(kContentAreaName, 0.9, kChartAreaMinimumHeight, 0, 0, false, std::vector<QObject*>{}, false);
    // Areas are built from the leaves up: table and chart go into the content area, then the
    // filter list and the content go into the outer area. Status and outer area are what the split
    // view gets at the top.
    const auto contentArea =
        Area::areaWithName(kContentAreaName, 0.9, 0, 0, 0, true, std::vector<BRMultiSplitLayoutAreaPtr>{tableArea, chartArea}, false);
    const auto outerArea =
        Area::areaWithName(kOuterAreaName, 0.9, 0, 0, 0, false, std::vector<BRMultiSplitLayoutAreaPtr>{filterArea, contentArea}, false);

    m_chart = std::make_unique<ChartViewController>(m_summaryPreferences, m_summaryPreferences->variableConfiguration(),
                                                    m_activityCoordinator, m_athleteCoordinator, ChartViewManagementModeHistory,
                                                    m_data->activityTypes(), m_athlete, nullptr);
    // The zone distribution history takes its setup from the document's own configuration, while
    // the rest of the chart uses the one of the summary preferences.
    m_chart->chartManager()->setVariableConfigurationForDistributionHistory(m_documentPreferences->variableConfiguration());
    m_chart->chartManager()->setZonesDistributionIndex(m_data->zonesDistributionIndex());
    m_chart->setEffectiveBlendingMode(0);
    m_chart->setupViewInMultiSplitArea(*chartArea, nullptr, {});
    if (BRChartView* chart = m_chart->chart()) chart->preferences()->setAutoLayoutSeriesVerticalLayout(true);

    m_groups = std::make_unique<ActivityGroupsViewController>(m_data, m_documentPreferences, false, false, m_appPreferences);
    m_groups->setUsesVisualEffectsBackground(false);
    m_groups->setShowsBadges(false);
    // A change of selection in the group list goes to activityGroupSelectionChanged, which makes a
    // new predicate for the activity controller.
    m_groups->setupViewInMultiSplitArea(*filterArea, window(), [this](QObject*) { activityGroupSelectionChanged(); });
    if (m_groups->outline()) m_groups->outline()->setContextMenuPolicy(Qt::NoContextMenu);

    m_table = std::make_unique<AthleteHistoryTableViewController>(m_data, m_documentPreferences, m_appPreferences);
    // The selection callback is empty on purpose of the wiring: selections and double clicks in
    // the table arrive through the history delegate set on the next line.
    m_table->setupViewInMultiSplitArea(*tableArea, window(), [](QObject*) {});
    m_table->setHistoryDelegate(this);

    m_status = std::make_unique<BRStatusViewController>(false);
    m_status->setUsesVisualEffectsBackground(true);
    m_status->setEffectiveBlendingMode(0);
    m_status->setupViewInMultiSplitArea(*statusArea, nullptr, {});

    const platform::Value saved = m_documentPreferences->splitLayoutForKey(kSplitLayoutKey);
    std::optional<platform::ValueDictionary> layout;
    // Anything but a dictionary leaves the layout unset, and the areas then open with the sizes
    // given above.
    if (saved.isDictionary()) layout = saved.toDictionary();
    m_multiSplitView->addAreas({statusArea, outerArea}, true, layout);
    // Set after the areas are added, so a resize reported while they are being laid out cannot
    // overwrite the saved layout.
    m_multiSplitView->setDelegate(this);
}

void KesaSummaryWindowController::multiSplitViewDidOrderInView(BRMultiSplitView&, QWidget*, QWidget*) {}

void KesaSummaryWindowController::multiSplitViewDidResizeArea(BRMultiSplitView& view, BRMultiSplitLayoutArea&)
{
    // The whole layout is written each time, not just the resized area, so nothing is left to save
    // when the window closes.
    m_documentPreferences->saveSplitLayout(platform::Value(view.currentLayout()), kSplitLayoutKey);
}

// ---- toolbar ------------------------------------------------------------------------------------

QStringList KesaSummaryWindowController::toolbarAllowedItemIdentifiers() const
{
    return {kIntervalItem, kLogTableItem, kAddEntryItem, kFilterItem, kConfigurationItem, kActionItem,
            kFlexibleSpaceItem, kSeparatorItem, kSpaceItem};
}

QStringList KesaSummaryWindowController::toolbarDefaultItemIdentifiers() const
{
    // This is also the master order of the toolbar. The constructor and setToolbarItemShown both
    // filter this list, so a new item has to be placed here to be shown at all, besides being made
    // in makeToolbarControl.
    return {kSpaceItem,  kConfigurationItem, kFlexibleSpaceItem, kIntervalItem, kSpaceItem,         kActionItem,
            kAddEntryItem, kSpaceItem,       kLogTableItem,      kFlexibleSpaceItem, kFilterItem};
}

void KesaSummaryWindowController::setupWindowToolbar()
{
    m_toolbar = new QToolBar(window());
    m_toolbar->setObjectName(kToolbarIdentifier);
    m_toolbar->setMovable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Replaces Qt's own toolbar menu, which would offer to hide the whole bar, with the one that
    // lists the items.
    m_toolbar->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(m_toolbar, &QWidget::customContextMenuRequested, m_toolbar, [this](const QPoint& point) {
        if (QMenu* menu = toolbarContextMenu()) menu->popup(m_toolbar->mapToGlobal(point));
    });
    window()->addToolBar(Qt::TopToolBarArea, m_toolbar);
    rebuildToolbar();
}

QMenu* KesaSummaryWindowController::toolbarContextMenu()
{
    if (!m_toolbar) return nullptr;
    // An earlier menu may still be handling a click, so it is deleted once control is back in the
    // event loop.
    if (m_toolbarContextMenu) m_toolbarContextMenu->deleteLater();
    m_toolbarContextMenu = new QMenu(m_toolbar);
    // Spaces have no entry here, so the user can hide controls but not the gaps between them.
    const std::pair<QString, const char*> labels[] = {
        {kIntervalItem, "UI:OSX:Toolbar:Item:Interval"},         {kLogTableItem, "UI:OSX:Toolbar:Item:Athlete Log"},
        {kAddEntryItem, "UI:OSX:Toolbar:Item:Athlete Log:Add Entry"}, {kFilterItem, "UI:OSX:Toolbar:Item:Filter"},
        {kConfigurationItem, "UI:OSX:Toolbar:Item:Configuration"}, {kActionItem, "OSX:UI:Main:Toolbar:Action"}};
    for (const auto& [identifier, label] : labels) {
        QAction* action = m_toolbarContextMenu->addAction(text(label));
        action->setCheckable(true);
        // Set before the signal is connected; otherwise filling the menu would already call
        // setToolbarItemShown.
        action->setChecked(m_toolbarItems.contains(identifier));
        action->setData(identifier);
        QObject::connect(action, &QAction::toggled, m_toolbarContextMenu,
                         [this, identifier](bool on) { setToolbarItemShown(identifier, on); });
    }
    return m_toolbarContextMenu;
}

void KesaSummaryWindowController::setToolbarItemShown(const QString& identifier, bool shown)
{
    // Nothing to do when the item is in the wanted state already, which saves a write to user
    // defaults and a rebuild.
    if (shown == m_toolbarItems.contains(identifier)) return;
    // Items are only shown or hidden, never moved: the shown ones keep the default order, spaces included.
    QStringList items;
    for (const QString& item : toolbarDefaultItemIdentifiers()) {
        const bool isSpace = item == kSpaceItem || item == kFlexibleSpaceItem || item == kSeparatorItem;
        // The item in question follows the new state and the others keep theirs. Showing Filter
        // again while Action is hidden puts Filter back at the end, its default place, and leaves
        // Action out.
        if (isSpace || (item == identifier ? shown : m_toolbarItems.contains(item))) items.push_back(item);
    }
    m_toolbarItems = items;
    platform::ValueArray stored;
    for (const QString& item : m_toolbarItems) stored.push_back(platform::Value(item));
    // The choice is kept in the user's defaults and not in the document, so windows made later
    // start with it, whichever document they belong to.
    platform::UserDefaults::standardUserDefaults().setObject(platform::Value(stored), kToolbarIdentifier);
    rebuildToolbar();
}

void KesaSummaryWindowController::rebuildToolbar()
{
    if (!m_toolbar) return;
    m_toolbar->clear();
    // These point into controls that are about to be deleted. The rest of the class takes null to
    // mean that the item is not on the toolbar, so they are cleared first and only the shown items
    // set them again.
    m_intervalSegments = nullptr;
    m_logTableSegment = nullptr;
    m_addEntrySegment = nullptr;
    m_filterButton = nullptr;
    m_configurationButton = nullptr;
    m_actionButton = nullptr;
    m_configurationPopupMenu = nullptr;
    // Removes the old controls, found by the identifier given as their object name. The name test
    // spares the child widgets that Qt itself puts into a toolbar. Deletion is deferred because a
    // rebuild can start from within a signal.
    for (QWidget* child : m_toolbar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->objectName().isEmpty() && toolbarAllowedItemIdentifiers().contains(child->objectName())) child->deleteLater();
    for (const QString& identifier : m_toolbarItems) {
        if (identifier == kSeparatorItem) {
            m_toolbar->addSeparator();
        } else if (identifier == kSpaceItem || identifier == kFlexibleSpaceItem) {
            auto* space = new QWidget(m_toolbar);
            // A flexible space takes up the free width, so the two in the default list keep the
            // middle group between the outer items.
            if (identifier == kFlexibleSpaceItem) space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            else space->setFixedWidth(12);
            m_toolbar->addWidget(space);
        } else if (QWidget* control = makeToolbarControl(identifier)) {
            // This name is what the next rebuild looks for when it removes the control.
            control->setObjectName(identifier);
            m_toolbar->addWidget(control);
        }
    }
    // The new buttons have empty menus and no checked segment yet, so their contents are filled in
    // again; each of the three calls copes with its item being hidden.
    rebuildConfigurationPopup();
    rebuildFilterPopup();
    selectShownInterval();
}

// Makes the control of one item and records it in the matching member. An identifier it does not
// know gives null, and the caller then adds nothing.
QWidget* KesaSummaryWindowController::makeToolbarControl(const QString& identifier)
{
    if (identifier == kIntervalItem) {
        auto* holder = new QWidget(m_toolbar);
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_intervalSegments = new QButtonGroup(holder);
        m_intervalSegments->setExclusive(true);
        for (int i = 0; i < 4; ++i) {
            auto* segment = new QToolButton(holder);
            segment->setText(text(kIntervalLabels[i]));
            segment->setCheckable(true);
            // The id is the interval's value, which lets changeSelectedInterval store checkedId()
            // as it is.
            m_intervalSegments->addButton(segment, i);
            row->addWidget(segment);
        }
        holder->setToolTip(text("UI:OSX:Toolbar:Item:Interval"));
        // idClicked comes from the user's clicks only. selectShownInterval checks a segment by
        // code, which therefore does not lead back here.
        QObject::connect(m_intervalSegments, &QButtonGroup::idClicked, holder, [this](int) { changeSelectedInterval(); });
        return holder;
    }
    if (identifier == kLogTableItem) {
        m_logTableSegment = segmentButton(m_toolbar, identifier);
        m_logTableSegment->setCheckable(true);
        const QImage image = KesaResources::imageNamed(QStringLiteral("tb_TableTemplate"));
        // A text sign stands in when the image resource cannot be loaded.
        if (image.isNull()) m_logTableSegment->setText(QStringLiteral("▤"));
        else m_logTableSegment->setIcon(QIcon(QPixmap::fromImage(image)));
        m_logTableSegment->setToolTip(text("UI:OSX:Toolbar:Item:Athlete Log"));
        m_logTableSegment->setChecked(m_summaryPreferences->showLogTable());
        // The click has already flipped the segment, and toggleLogTable then sets it from the
        // preference, so the two cannot drift apart.
        QObject::connect(m_logTableSegment, &QToolButton::clicked, m_logTableSegment, [this] { toggleLogTable(); });
        return m_logTableSegment;
    }
    if (identifier == kAddEntryItem) {
        m_addEntrySegment = segmentButton(m_toolbar, identifier);
        m_addEntrySegment->setText(QStringLiteral("+"));
        m_addEntrySegment->setToolTip(text("UI:OSX:Toolbar:Item:Athlete Log:Add Entry"));
        QObject::connect(m_addEntrySegment, &QToolButton::clicked, m_addEntrySegment, [this] { addLogEntry(); });
        return m_addEntrySegment;
    }
    if (identifier == kActionItem) {
        m_actionButton = new QToolButton(m_toolbar);
        m_actionButton->setText(text("OSX:UI:Main:Toolbar:Action"));
        m_actionButton->setToolTip(m_actionButton->text());
        m_actionButton->setPopupMode(QToolButton::InstantPopup);
        m_actionButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        auto* menu = new QMenu(m_actionButton);
        // An entry with an empty command is a separator and has no title.
        struct Entry {
            QString command;
            const char* title;
        };
        const std::vector<Entry> entries{
            {C::zoomIn, "UI:OSX:Chart:Menu:Context:Zoom In"},
            {C::zoomOut, "UI:OSX:Chart:Menu:Context:Zoom Out"},
            {C::zoomAll, "UI:OSX:Chart:Menu:Context:Zoom All"},
            {QString(), nullptr},
            {C::toggleGridLines, "UI:OSX:Chart:Menu:Context:Grid Lines"},
            {C::toggleHidesEmptyGroups, "UI:OSX:Summary:Menu:Show Empty Groups"},
            {QString(), nullptr},
            {C::addNewLogEntry, "UI:OSX:Summary:Menu:Add Log Entry"},
            {C::removeLogEntry, "UI:OSX:Summary:Menu:Remove Log Entry"},
            {QString(), nullptr},
            {C::heartrateForCurrentItem, "UI:OSX:Summary:Menu:Heart Rates for Entry"},
            {C::heartratesForAllItems, "UI:OSX:Summary:Menu:Heart Rates for All"},
            {C::metabolicForCurrentItem, "UI:OSX:Summary:Menu:Metabolic Rates for Entry"},
            {C::metabolicForAllItems, "UI:OSX:Summary:Menu:Metabolic Rates for All"},
        };
        for (const Entry& entry : entries) {
            if (entry.command.isEmpty()) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(text(entry.title));
            action->setData(entry.command);
            // The click goes through performCommand and so runs the handler registered in
            // addCommands. The command is captured by value because the list of entries ends with
            // this call.
            QObject::connect(action, &QAction::triggered, menu, [this, command = entry.command] { performCommand({command, {}}); });
        }
        // The states are worked out when the menu opens, so nothing has to keep them up to date
        // while the selection or the zoom changes.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
            for (QAction* action : menu->actions()) {
                if (action->isSeparator()) continue;
                platform::CommandValidation validation{action->data().toString(), std::nullopt};
                action->setEnabled(validateCommand(validation));
                // Must come before setChecked, which has no effect on an action that is not
                // checkable. Only the two toggles bring a checked value; the others stay plain.
                action->setCheckable(validation.checked.has_value());
                if (validation.checked) action->setChecked(*validation.checked);
            }
        });
        m_actionButton->setMenu(menu);
        return m_actionButton;
    }
    if (identifier == kFilterItem) {
        m_filterButton = new QToolButton(m_toolbar);
        m_filterButton->setPopupMode(QToolButton::InstantPopup);
        m_filterButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_filterButton->setToolTip(text("UI:OSX:Toolbar:Item:Filter"));
        // Left empty here; rebuildFilterPopup fills it, as rebuildConfigurationPopup does for the
        // setups below.
        m_filterButton->setMenu(new QMenu(m_filterButton));
        return m_filterButton;
    }
    if (identifier == kConfigurationItem) {
        m_configurationButton = new QToolButton(m_toolbar);
        m_configurationButton->setPopupMode(QToolButton::InstantPopup);
        m_configurationButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_configurationButton->setToolTip(text("UI:OSX:Toolbar:Item:Configuration"));
        m_configurationPopupMenu = new QMenu(m_configurationButton);
        m_configurationButton->setMenu(m_configurationPopupMenu);
        return m_configurationButton;
    }
    return nullptr;
}

void KesaSummaryWindowController::rebuildConfigurationPopup()
{
    // Brought up to date even when the toolbar item is hidden, so the menu's own list matches the
    // setups whenever the button returns.
    m_configurationMenu.setupConfigurationsMenu();
    if (!m_configurationButton || !m_configurationPopupMenu) return;
    m_configurationButton->setText(m_configurationMenu.title());
    m_configurationPopupMenu->clear();
    for (const auto& item : m_configurationMenu.items()) {
        if (item.hidden) continue;
        if (item.separator) {
            m_configurationPopupMenu->addSeparator();
            continue;
        }
        QAction* action = m_configurationPopupMenu->addAction(item.title);
        // Only the checked item is made checkable, so the others show no empty box.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        // The item is copied: performing it may rebuild the menu.
        QObject::connect(action, &QAction::triggered, m_configurationPopupMenu,
                         [this, item] { platform::MainQueue::post([this, item, alive = std::weak_ptr<bool>(m_alive)] {
                             // The controller may be gone by the time this runs; the weak pointer
                             // to m_alive then fails to lock and the item is dropped.
                             if (alive.lock()) m_configurationMenu.performItem(item);
                         }); });
    }
}

void KesaSummaryWindowController::rebuildFilterPopup()
{
    if (!m_filterButton || !m_filterButton->menu()) return;
    QMenu* menu = m_filterButton->menu();
    menu->clear();
    const int64_t selected = m_summaryPreferences->activeConfigurationFilterSelectionIndex();
    for (size_t index = 0; index < m_filters.size(); ++index) {
        // The action carries the position in m_filters, and that same number is what the
        // preferences store.
        QAction* action = menu->addAction(m_filters[index]->name());
        action->setCheckable(true);
        action->setChecked(int64_t(index) == selected);
        // Later: the change rebuilds this menu, which must not go while its action is being handled.
        QObject::connect(action, &QAction::triggered, menu, [this, index] {
            platform::MainQueue::post([this, index, alive = std::weak_ptr<bool>(m_alive)] {
                if (alive.lock()) changeSelectedFilterIndex(int64_t(index));
            });
        });
    }
    // The stored index is not trusted to fit. With five filters, 0 to 4 show a name, while -1 or 5
    // leave the button blank and no action checked.
    const bool inside = selected >= 0 && selected < int64_t(m_filters.size());
    m_filterButton->setText(inside ? m_filters[size_t(selected)]->name() : QString());
}

void KesaSummaryWindowController::selectShownInterval()
{
    if (!m_intervalSegments) return;
    const int32_t interval = m_summaryPreferences->activeConfigurationInterval();
    QAbstractButton* segment = m_intervalSegments->button(interval);
    if (segment) {
        segment->setChecked(true);
        return;
    }
    // An interval outside the four selects no segment.
    m_intervalSegments->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, hence the switch off and on
    // again around this loop.
    for (QAbstractButton* button : m_intervalSegments->buttons()) button->setChecked(false);
    m_intervalSegments->setExclusive(true);
}

// ---- observation --------------------------------------------------------------------------------

void KesaSummaryWindowController::startObserving()
{
    // The interval and the filter index are not observed, so the methods that change them refresh
    // the window themselves.
    m_observations.add(*m_summaryPreferences, QStringLiteral("hidesEmptyGroups"), kHidesEmptyGroupsContext);
    m_observations.add(*m_summaryPreferences, QStringLiteral("showGridLines"), kShowGridLinesContext);
    m_observations.add(*m_activityController, QStringLiteral("arrangedObjects"), kArrangedObjectsContext);
    // Without the new value: the log's list is announced, not read.
    m_observations.add(*m_athlete, QStringLiteral("weightHistory"), kWeightHistoryContext, platform::ObservingOptions{});
    m_observations.add(*m_appPreferences, QStringLiteral("unitOptions"), kUnitOptionsContext);
    m_observations.add(*m_data, QStringLiteral("activities"), kActivitiesContext);
    auto& center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<bool> alive = m_alive;
    // Bound to this athlete, so an import into another document does not hold back this window.
    m_notificationTokens.push_back(center.addObserver(QStringLiteral("kKesaDataWillAddImportedAthleteLogEntriesNotificationName"),
                                                      m_athlete.get(), [this](const platform::Notification&) {
                                                          // An import can add many entries, and each may
                                                          // announce a change of the weight history. The flag
                                                          // makes the observer skip those, so 300 entries lead
                                                          // to one redraw and not to 300.
                                                          m_temporarilyBlockDisplayUpdates = true;
                                                      }));
    m_notificationTokens.push_back(center.addObserver(QStringLiteral("kKesaDataDidAddImportedAthleteLogEntriesNotificationName"),
                                                      m_athlete.get(), [this, alive](const platform::Notification&) {
                                                          // The single redraw is posted, so it runs after this
                                                          // notification has been delivered; the flag is
                                                          // already down by then.
                                                          platform::MainQueue::post([this, alive] {
                                                              if (alive.lock()) updateDisplay();
                                                          });
                                                          m_temporarilyBlockDisplayUpdates = false;
                                                      }));
}

void KesaSummaryWindowController::stopObserving()
{
    // The list is emptied before the tokens are removed, so a second call finds nothing left to
    // remove.
    for (const auto token : std::exchange(m_notificationTokens, {})) platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_observations.removeAll();
}

void KesaSummaryWindowController::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&,
                                                         const void* context)
{
    if (context == kShowGridLinesContext) {
        // Grid lines change only how the chart is drawn, so the setting is passed on without
        // refilling anything.
        if (m_chart && m_chart->chart()) m_chart->chart()->preferences()->setShowGridLines(m_summaryPreferences->showGridLines());
        return;
    }
    if (context == kActivitiesContext) {
        // Only the controller's content is replaced here; the redraw is left to the branch for the
        // arranged objects.
        m_activityController->setContent(activitiesContent(*m_data));
        return;
    }
    if (context == kArrangedObjectsContext) {
        // While the controller is marked to rearrange later, its changes are passed over. See
        // updateActivityControllerPredicateAndRearrange, which sets that mark.
        if (!m_activityController->willRearrangeLater()) updateDisplay();
        return;
    }
    if (context == kWeightHistoryContext) {
        // Skipped during an import, whose end brings one redraw for all entries.
        if (!m_temporarilyBlockDisplayUpdates) updateDisplay();
        return;
    }
    // Both alter figures or groups throughout the window, so everything is refilled.
    if (context == kHidesEmptyGroupsContext || context == kUnitOptionsContext) updateDisplay();
}

// ---- display ------------------------------------------------------------------------------------

platform::PredicatePtr KesaSummaryWindowController::logFilterPredicate() const
{
    // Used for the activities and for the log entries alike, so the chart and the table always
    // cover the same period.
    return R::periodPredicate(m_filters, m_summaryPreferences->activeConfigurationFilterSelectionIndex());
}

void KesaSummaryWindowController::updateActivityControllerPredicateAndRearrange(bool rearrange)
{
    // Before the panes are made there is no group list, and the period alone decides.
    const platform::PredicatePtr groups = m_groups ? m_groups->currentCompoundPredicate() : nullptr;
    const platform::PredicatePtr predicate = R::activityListPredicate(groups, logFilterPredicate());
    // Sets the predicate without the explicit rearrangement or the mark that holds back redraws.
    if (!rearrange) {
        m_activityController->setFilterPredicate(predicate);
        return;
    }
    // Marked first, so that the change of predicate on the next line does not redraw the window by
    // itself just before the rearrangement does.
    m_activityController->setWillRearrangeLater(true);
    m_activityController->setFilterPredicate(predicate);
    m_activityController->rearrangeObjects();
}

void KesaSummaryWindowController::activityGroupSelectionChanged() { updateActivityControllerPredicateAndRearrange(true); }

void KesaSummaryWindowController::updateDisplay()
{
    ++m_updateDisplayCount;
    // The chart gets two lists. This one ignores the period and keeps only the activity type part
    // of the group selection; the arranged list below obeys the full predicate. With one type
    // chosen and a period of a month, 200 activities of that type might stand here against 15
    // arranged ones.
    std::vector<ActivityPtr> unfiltered;
    const platform::PredicatePtr types = m_groups ? m_groups->currentCompoundActivityTypePredicate() : nullptr;
    for (const ActivityPtr& activity : m_data->activities())
        if (!types || types->evaluateWithObject(platform::Value(activity))) unfiltered.push_back(activity);

    // Log entries are limited by the period only, since the groups apply to activities.
    m_shownLogEntries = R::logEntriesInPeriod(m_athlete->weightHistory(), logFilterPredicate());
    if (m_table) m_table->setItems(m_shownLogEntries);

    std::vector<ActivityPtr> arranged;
    // Taken from the controller, so filtering and order are its work; a value that is not an
    // activity is left out.
    for (const platform::Value& value : m_activityController->arrangedObjects())
        if (auto activity = value.toObject<Activity>()) arranged.push_back(std::move(activity));
    if (m_chart) {
        // The chart gets the entries sorted by date, while the table has them in the order of the
        // log. They are set before the chart is set up for the activities, so that it can draw on
        // them.
        m_chart->chartManager()->setAthleteHistory(R::sortedByDate(m_shownLogEntries));
        m_chart->chartManager()->setupChartForActivities(arranged, std::move(unfiltered));
    }
    const QString activityPart = KesaDataStatusSummaries(*m_data).activityStatusMessageWithActivities(arranged, 3);
    // Kept in a member as well, so the text is there even without a status view. It combines the
    // arranged activities with the number of log entries shown.
    m_statusText = R::statusLine(activityPart, int64_t(m_shownLogEntries.size()));
    if (m_status) m_status->setStatus(m_statusText, true);
}

// ---- commands -----------------------------------------------------------------------------------

void KesaSummaryWindowController::makeChartZoomIn()
{
    // The chart exists only once the window has loaded; until then the three zoom commands do
    // nothing.
    if (m_chart) m_chart->zoomIn();
}

void KesaSummaryWindowController::makeChartZoomOut()
{
    if (m_chart) m_chart->zoomOut();
}

void KesaSummaryWindowController::makeChartZoomAll()
{
    if (m_chart) m_chart->zoomAll();
}

void KesaSummaryWindowController::toggleChartShowGridLines()
{
    // Only the preference is written. Its observer passes the value to the chart, so a change made
    // elsewhere takes the same path.
    m_summaryPreferences->setShowGridLines(!m_summaryPreferences->showGridLines());
}

void KesaSummaryWindowController::toggleChartHidesEmptyGroups()
{
    // As with the grid lines, the observer reacts to the preference, here with a full redraw.
    m_summaryPreferences->setHidesEmptyGroups(!m_summaryPreferences->hidesEmptyGroups());
}

void KesaSummaryWindowController::changeSelectedInterval()
{
    if (!m_intervalSegments) return;
    const int selected = m_intervalSegments->checkedId();
    // Qt gives -1 when no segment is checked, which happens when the stored interval is outside
    // the four.
    if (selected < 0) return;
    selectInterval(selected);
}

// Stores the interval, then refreshes by hand because nothing observes it. Choosing monthly stores
// 2, checks the third segment and groups the chart anew; the set of activities stays, so no new
// predicate is needed.
void KesaSummaryWindowController::selectInterval(int32_t interval)
{
    m_summaryPreferences->setActiveConfigurationInterval(interval);
    selectShownInterval();
    updateDisplay();
}

void KesaSummaryWindowController::changeSelectedFilterIndex(int64_t index)
{
    // The index must be stored before the next two steps, since the popup and the period predicate
    // both read it back from the preferences.
    m_summaryPreferences->setActiveConfigurationFilterSelectionIndex(index);
    rebuildFilterPopup();
    updateActivityControllerPredicateAndRearrange(true);
}

void KesaSummaryWindowController::toggleLogTable()
{
    const bool show = !m_summaryPreferences->showLogTable();
    // The preference is the master: the segment and the pane are set from the same value. Without
    // a window the pane is skipped, and setupSplitView later reads the preference.
    m_summaryPreferences->setShowLogTable(show);
    if (m_logTableSegment) m_logTableSegment->setChecked(show);
    if (!m_multiSplitView) return;
    if (show) m_multiSplitView->revealAreaNamed(kTableAreaName);
    else m_multiSplitView->hideAreaNamed(kTableAreaName);
}

void KesaSummaryWindowController::showAthleteLog()
{
    // Opens the table but never hides it, in contrast to toggleLogTable.
    if (m_summaryPreferences->showLogTable()) return;
    toggleLogTable();
    if (m_logTableSegment) m_logTableSegment->setChecked(true);
}

void KesaSummaryWindowController::addNewLogEntry()
{
    // One entry sheet at a time, and it needs a window to be attached to.
    if (m_newEntrySheet || !window()) return;
    m_newEntrySheet = std::make_unique<NewAthleteItemSheetController>(nullptr, m_data, m_appPreferences);
    m_newEntrySheet->setDelegate(static_cast<NewAthleteItemSheetControllerDelegate*>(this));
    // A sheet that could not be shown will not report its end, so it is dropped here; otherwise
    // the check above would block every later attempt.
    if (!m_newEntrySheet->displaySheetForWindow(*window())) m_newEntrySheet.reset();
}

void KesaSummaryWindowController::newAthleteItemSheetDidClose(NewAthleteItemSheetController& sheet)
{
    if (m_newEntrySheet.get() != &sheet) return;
    // The sheet's own handler is still running: it goes on the next turn of the main loop.
    std::shared_ptr<NewAthleteItemSheetController> done(m_newEntrySheet.release());
    // The empty block exists to hold the last reference. The member is free already, so a new
    // sheet can be opened before the old one is destroyed.
    platform::MainQueue::post([done] {});
}

KesaAthlete::ItemPtr KesaSummaryWindowController::selectedLogEntry() const
{
    // A hidden table counts as having no selection, so that commands for the current entry cannot
    // act on a row the user does not see.
    if (!m_summaryPreferences->showLogTable() || !m_table) return nullptr;
    return m_table->selectedHistoryItem();
}

void KesaSummaryWindowController::removeLogEntry()
{
    // No redraw is asked for here; the observer of the weight history takes care of it.
    if (const auto entry = selectedLogEntry()) m_athlete->removeWeightHistoryItem(entry);
}

void KesaSummaryWindowController::afterFillIn(int chartType)
{
    // Filled-in values alter existing entries, and the window is refilled only if the active setup
    // has a chart of this type. Heart rates worked out while the setup charts only weight change
    // nothing on screen.
    if (R::activeSetupChartsType(*m_summaryPreferences, chartType)) updateDisplay();
}

void KesaSummaryWindowController::calculateMissingHeartrateValueForCurrentItem()
{
    const auto entry = selectedLogEntry();
    // Validation normally disables the command without a selection, but it can also be called
    // directly.
    if (!entry) return;
    m_athlete->calculateHeartratesForItem(*entry);
    afterFillIn(KLAthleteHeartRateChartType);
}

void KesaSummaryWindowController::calculateMissingHeartrateValuesForAllItems()
{
    // Covers the whole log, not just the entries of the shown period.
    m_athlete->calculateHeartrates();
    afterFillIn(KLAthleteHeartRateChartType);
}

void KesaSummaryWindowController::calculateMissingMetabolicValuesForCurrentItem()
{
    const auto entry = selectedLogEntry();
    if (!entry) return;
    // The stored activities and the activity level factor go into the result, so the same entry
    // can come out differently after either has changed.
    m_athlete->calculateMetabolicRatesForItem(*entry, R::metabolicRateCalculationOptions(*m_appPreferences), true,
                                              m_appPreferences->metabolismActivityLevelFactor(), m_data->activities());
    afterFillIn(KLAthleteMetabolismChartType);
}

void KesaSummaryWindowController::calculateMissingMetabolicValuesForAllItems()
{
    m_athlete->calculateMetabolicRatesWithOptions(R::metabolicRateCalculationOptions(*m_appPreferences),
                                                  m_appPreferences->metabolismActivityLevelFactor(), m_data->activities());
    afterFillIn(KLAthleteMetabolismChartType);
}

R::CommandState KesaSummaryWindowController::commandState() const
{
    R::CommandState state;
    // Without a chart the zoom flags keep the defaults of the state struct.
    if (m_chart) {
        state.canZoomIn = m_chart->canZoomIn();
        state.canZoomOut = m_chart->canZoomOut();
        state.canZoomAll = m_chart->canZoomAll();
    }
    state.entrySelected = bool(selectedLogEntry());
    state.hasBirthday = m_athlete->birthDay().has_value();
    state.logHasEntries = !m_athlete->weightHistory().empty();
    state.showGridLines = m_summaryPreferences->showGridLines();
    state.hidesEmptyGroups = m_summaryPreferences->hidesEmptyGroups();
    return state;
}

bool KesaSummaryWindowController::validateCommand(platform::CommandValidation& validation) const
{
    const R::CommandValidation result = R::validateCommand(validation.command, commandState());
    // The checked value is copied for the two toggles only. For other commands it stays unset, and
    // the action menu takes that to mean that the item has no check mark.
    if (validation.command == C::toggleGridLines || validation.command == C::toggleHidesEmptyGroups) validation.checked = result.checked;
    return result.enabled;
}

// ---- setups -------------------------------------------------------------------------------------

void KesaSummaryWindowController::setActiveConfiguration(const QString& key)
{
    m_summaryPreferences->variableConfiguration()->setActiveConfigurationKey(key);
    updateUserInterfaceInResponseToConfigurationChange();
}

// A setup brings its own interval and filter index, so the menu title, the segment and the filter
// popup are all read again. The redraw follows from the rearrangement at the end, which is why
// updateDisplay is not called here.
void KesaSummaryWindowController::updateUserInterfaceInResponseToConfigurationChange()
{
    rebuildConfigurationPopup();
    selectShownInterval();
    rebuildFilterPopup();
    updateActivityControllerPredicateAndRearrange(true);
}

void KesaSummaryWindowController::variableConfigurationRequestsSetActiveConfigurationKey(KesaDocumentVariableConfigurationMenu&,
                                                                                        const std::optional<QString>& key)
{
    // A missing key and an empty one are treated alike; removing the active setup uses the empty
    // one too.
    setActiveConfiguration(key.value_or(QString()));
}

void KesaSummaryWindowController::variableConfigurationRequestsNewConfiguration(KesaDocumentVariableConfigurationMenu& menu)
{
    // The new setup has only a fresh key and a proposed name so far. It is applied to the
    // configuration when the sheet ends, so cancelling leaves no half-made setup behind.
    variableConfigurationRequestsEditConfigurationItem(menu, platform::uuidString(),
                                                       R::proposedSetupName(*m_summaryPreferences->variableConfiguration()), true);
}

void KesaSummaryWindowController::variableConfigurationRequestsEditConfigurationItem(KesaDocumentVariableConfigurationMenu&,
                                                                                    const QString& key, const QString& name,
                                                                                    bool isNewItem)
{
    if (m_configurationSheet || !window()) return;
    m_configurationSheet = std::make_unique<KesaSummaryConfigurationSheetController>(key, name, isNewItem);
    m_configurationSheet->setDelegate(static_cast<KesaSummaryConfigurationSheetControllerDelegate*>(this));
    // The sheet's closing call does not pass this on, so it is remembered here for
    // applySetupSheetEnd.
    m_isNewItem = isNewItem;
    if (!m_configurationSheet->displaySheetForWindow(*window())) m_configurationSheet.reset();
}

void KesaSummaryWindowController::variableConfigurationRequestsRemovalOfActiveConfiguration(KesaDocumentVariableConfigurationMenu&)
{
    R::removeActiveSetup(*m_summaryPreferences->variableConfiguration());
    // After the removal no setup is active under the old key, so the choice is reset and the whole
    // window is refreshed.
    setActiveConfiguration(QString());
}

void KesaSummaryWindowController::kesaSummaryConfigurationSheetControllerDidEnd(KesaSummaryConfigurationSheetController& sheet,
                                                                                int returnCode, bool, const QString& newName)
{
    // Only the sheet in hand counts. A call from another one must not release the present sheet.
    if (m_configurationSheet.get() != &sheet) return;
    // The sheet's own handler is still running: it goes on the next turn of the main loop.
    std::shared_ptr<KesaSummaryConfigurationSheetController> done(m_configurationSheet.release());
    platform::MainQueue::post([done] {});
    // The sheet can still be read here although the member has let go of it: the local pointer
    // holds it until this method returns.
    const QString key = sheet.itemKey();
    // The delegate's changed flag is not used; the outcome is worked out from the return code, the
    // new-item mark and both names. A rename needs just the menu titles, while a new setup becomes
    // active and so refreshes everything.
    switch (R::applySetupSheetEnd(*m_summaryPreferences->variableConfiguration(), key, returnCode, m_isNewItem, sheet.originalName(),
                                  newName)) {
    case R::SetupSheetOutcome::Nothing: return;
    case R::SetupSheetOutcome::RebuildMenu: rebuildConfigurationPopup(); return;
    case R::SetupSheetOutcome::ActivateNewSetup: setActiveConfiguration(key); return;
    }
}

// ---- the log table and the entry editor ---------------------------------------------------------

void KesaSummaryWindowController::athleteHistoryTableViewControllerDidSelectItemAtIndex(AthleteHistoryTableViewController&, int row)
{
    platform::logText(platform::formatC(QStringLiteral("Selected history item %ld"), int64_t(row)));
}

void KesaSummaryWindowController::notifyActivityControllersToClose()
{
    if (!m_stickyDetails) return;
    // Moved out first, so the member is already empty when closing calls back into the delegate
    // methods below. The local pointer keeps the controller alive until the close call has
    // returned.
    const std::shared_ptr<BRShapeWindowController> details = std::move(m_stickyDetails);
    if (!details->controllerIsClosing()) details->closeWindowAndMakeParentKey(false);
}

void KesaSummaryWindowController::athleteHistoryTableViewControllerDidDoubleClickItemAtIndex(AthleteHistoryTableViewController& controller,
                                                                                            int row, const QRectF& anchorFrame)
{
    // Closes the window of the previous entry first, so at most one is open. This happens even
    // when the row then turns out to have no entry.
    notifyActivityControllersToClose();
    const auto entry = controller.itemAtRow(row);
    if (!entry) return;
    auto details = std::make_shared<AthleteItemDetailsWindowController>(m_data, entry, window(), anchorFrame, m_appPreferences);
    details->setPreferredAnchorEdge(BRRectEdge::MaxX);
    details->setAutoreleasesWhenClosed(true);
    // The details stay open while the user works in the main window; they go with the next double
    // click, when this window closes, or when the user closes them.
    details->setClosesWhenLoosingKey(false);
    details->setAnchorMode(BRShapeAnchorMode::Tip);
    details->setDelegate(this);
    // Held before the window is shown, so that a close reported during the showing finds the right
    // controller to release.
    m_stickyDetails = details;
    details->orderFrontWindow();
}

void KesaSummaryWindowController::shapeWindowControllerWindowWillCloseOutOfOrder(BRShapeWindowController& controller)
{
    // The comparison protects a newer details window: when the older one reports late, the member
    // already holds its successor.
    if (m_stickyDetails.get() == &controller) m_stickyDetails.reset();
}

void KesaSummaryWindowController::shapeWindowControllerWindowDidClose(BRShapeWindowController& controller)
{
    // A controller that is still held elsewhere after closing must not keep a pointer to this
    // object.
    controller.setDelegate(nullptr);
    if (m_stickyDetails.get() == &controller) m_stickyDetails.reset();
}
