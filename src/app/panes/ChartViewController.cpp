/*
 * Builds the chart view inside a scroll area, hands its main area to the chart manager, and turns
 * clicks on it into menus, popovers and zooms. The view is loaded on demand: chart() goes through
 * view() first, whereas code that reads m_chart directly gives up while there is no chart. Two
 * helpers made in the constructor serve the chart through raw pointers, one filtering its events
 * and one building series popovers, and the destructor detaches both. Context menu entries carry
 * command names that travel the responder chain instead of calling the chart. The add-series
 * button is a sibling laid over the chart and recentred when the chart moves or resizes.
 */
#include "src/app/panes/ChartViewController.h"

#include "BRFramework/widgets/BRChartView.h"
#include "src/app/panes/ChartConfigurationItemViewController.h"
#include "src/app/views/ZonesViewController.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/KesaResources.h"

#include <QContextMenuEvent>
#include <QPushButton>
#include <QScrollArea>

namespace {

struct MenuRow {
    const char* titleKey; // null: a separator
    // Null together with titleKey. The loops below test this field to recognise a separator, and a
    // row with a command must have a title, which is converted without a check.
    const char* command;
    // Set on separators too, so that a hidden group takes its dividing line with it.
    bool activityChartOnly;
    bool radio; // one of the subdivision items
};

// Menu order is table order. In activity mode all 14 rows show; in another mode 5 remain: the
// three zooms, one separator and the grid lines.
const MenuRow kContextMenu[] = {
    {"UI:OSX:Chart:Menu:Context:Zoom In", "makeChartZoomIn", false, false},
    {"UI:OSX:Chart:Menu:Context:Zoom Out", "makeChartZoomOut", false, false},
    {"UI:OSX:Chart:Menu:Context:Zoom All", "makeChartZoomAll", false, false},
    {nullptr, nullptr, false, false},
    {"UI:OSX:Chart:Menu:Context:Distance Based", "makeChartDistanceBased", true, false},
    {"UI:OSX:Chart:Menu:Context:Time Based", "makeChartTimeBased", true, false},
    {nullptr, nullptr, true, false},
    {"UI:OSX:Chart:Menu:Context:Quick Statistics", "toggleChartShowMetrics", true, false},
    {nullptr, nullptr, true, false},
    {"UI:OSX:Chart:Menu:Context:Subdivisions:None", "setChartSubdivisionNone", true, true},
    {"UI:OSX:Chart:Menu:Context:Subdivisions:Sections", "setChartSubDivisionsSections", true, true},
    {"UI:OSX:Chart:Menu:Context:Subdivisions:Segments", "setChartSubDivisionsSegments", true, true},
    {nullptr, nullptr, true, false},
    {"UI:OSX:Chart:Menu:Context:Grid Lines", "toggleChartShowGridLines", false, false},
};

bool rowShown(const MenuRow& row, ChartViewManagementMode mode)
{
    return !row.activityChartOnly || mode == ChartViewManagementModeActivity;
}

} // namespace

// The chart view's series popovers: the zones editor or the item's configuration popover, as the
// manager decides; a popover's removal request goes to the manager.
class ChartPaneSeriesPopovers final : public BRChartSeriesButtonDelegate,
                                      public ChartConfigurationItemViewControllerDelegate {
public:
    explicit ChartPaneSeriesPopovers(ChartViewController& pane) : m_pane(pane) {}

    std::shared_ptr<BRShapeWindowViewController>
    chartViewNeedsAccessoryWindowViewControllerForSeries(BRChartView& view, BRChartSeries& series, bool alternate) override
    {
        const auto& manager = m_pane.chartManager();
        const ChartSeriesAccessory accessory = manager->accessoryForSeries(series, alternate);
        switch (accessory.content) {
        case ChartSeriesAccessory::Content::None: return nullptr;
        case ChartSeriesAccessory::Content::Zones: {
            auto zones = std::make_shared<ZonesViewController>(ZonesViewController::Interface::ZonesChartConfigurationView,
                                                               manager->athlete(), accessory.zones,
                                                               manager->variableConfiguration());
            zones->setUseNauticalUnits(accessory.useNauticalUnits);
            return zones;
        }
        case ChartSeriesAccessory::Content::Item: break;
        }
        // The series arrives as a plain reference, but the popover needs shared ownership, so the
        // owning pointer is found by comparing addresses. It stays null if the view does not list
        // the series.
        std::shared_ptr<BRChartSeries> shared;
        for (const auto& candidate : view.allSeries())
            if (candidate.get() == &series) shared = candidate;
        auto controller = std::make_shared<ChartConfigurationItemViewController>(
            shared, accessory.item, accessory.chartPreferences, accessory.zonesPreferences, accessory.hideRemoveButton,
            accessory.renameLineAverage, accessory.interfaceName);
        // The controller does not own its delegate, so this helper, and with it the pane, has to
        // outlive the popover's use of it.
        controller->setDelegate(this);
        // The controller starts with the gear-change row left out; passing true here brings it
        // back and the popover's height follows.
        controller->setShowGearChangeEventCheckBox(accessory.showGearChangeEventCheckBox);
        return controller;
    }

    void chartConfigurationItemViewControllerRequestsRemoval(ChartConfigurationItemViewController& controller) override
    {
        // The controller asks before it closes, so its series is still held while the manager
        // takes it out of the chart.
        m_pane.chartManager()->removeSeriesFromChart(controller.series());
    }

private:
    ChartViewController& m_pane;
};

// Watches the chart view for the right click and for moves and resizes that recentre the button.
class ChartPaneEvents final : public QObject {
public:
    explicit ChartPaneEvents(ChartViewController& pane) : m_pane(pane) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before loadView, m_chart is null and matches no watched object, so such events pass
        // through untouched.
        if (watched != m_pane.m_chart.data()) return false;
        switch (event->type()) {
        case QEvent::ContextMenu:
            m_pane.showContextMenuAt(static_cast<QContextMenuEvent*>(event)->pos());
            // Consumes the event, so the chart view's own handling does not run after the menu
            // closes.
            return true;
        case QEvent::Resize:
        case QEvent::Move:
            // Qt delivers these events once the new geometry is in place, so the centring already
            // reads the final frame. Returning false lets the chart handle them as well.
            m_pane.centreAddSeriesButton();
            return false;
        default:
            return false;
        }
    }

private:
    ChartViewController& m_pane;
};

ChartViewController::ChartViewController(std::shared_ptr<KesaDocumentBaseChartPreferences> basePreferences,
                                         std::shared_ptr<KesaDocumentVariableConfiguration> variableConfiguration,
                                         std::shared_ptr<BRChartSeriesDelegate> activitySelectionCoordinator,
                                         std::shared_ptr<BRChartSeriesDelegate> athleteSelectionCoordinator,
                                         ChartViewManagementMode mode, std::shared_ptr<KesaActivityTypes> activityTypes,
                                         std::shared_ptr<KesaAthlete> athlete, std::shared_ptr<KesaSegments> segments)
    : m_manager(ChartViewManagementController::create(std::move(basePreferences), std::move(variableConfiguration),
                                                      std::move(segments), std::move(activitySelectionCoordinator),
                                                      std::move(athleteSelectionCoordinator), mode)),
      m_events(std::make_unique<ChartPaneEvents>(*this)), m_seriesPopovers(std::make_unique<ChartPaneSeriesPopovers>(*this))
{
    // These settings reach the manager before loadView gives it a chart to work on.
    m_manager->setActivityTypes(std::move(activityTypes));
    m_manager->setAthlete(std::move(athlete));
    m_manager->setShowAxisUnitLabels(true);
}

ChartViewController::~ChartViewController()
{
    // The manager is shared and may outlive this pane, and loadView gave it a raw pointer to the
    // pane as host.
    m_manager->setHost(nullptr);
    // Null if the view was not loaded or the chart has already been destroyed.
    if (m_chart) {
        m_chart->removeEventFilter(m_events.get());
        m_chart->setSeriesButtonDelegate(nullptr);
    }
    // The button's parent is the chart's parent widget, not this pane, so it is deleted
    // explicitly. Deleting a null pointer does nothing.
    delete m_addSeriesButton.data();
}

void ChartViewController::loadView()
{
    auto* chart = new BRChartView;
    chart->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_chart = chart;
    // A pane too short for every series at a readable height scrolls them instead of squeezing.
    auto* column = new QScrollArea;
    column->setFrameShape(QFrame::NoFrame);
    column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The chart fills the viewport but does not shrink below its minimum height. In a viewport 400
    // high, a minimum of 300 gives a chart of 400, while a minimum of 600 gives 600 and 200 to
    // scroll.
    column->setWidgetResizable(true);
    column->setAutoFillBackground(false);
    column->viewport()->setAutoFillBackground(false);
    // Reparents the chart to the viewport, which therefore becomes the parent of the add-series
    // button too.
    column->setWidget(chart);
    // Queued: the minimum comes out of a layout pass, which a resize made now would re-enter.
    QObject::connect(
        chart, &BRChartView::minimumReadableHeightChanged, chart,
        [chart] { chart->setMinimumHeight(chart->minimumReadableHeight()); }, Qt::QueuedConnection);
    setView(column);
    BRVisualEffectViewController::loadView();

    chart->installEventFilter(m_events.get());
    chart->preferences()->setTransparentBackground(true);
    chart->preferences()->setGlassScopebar(true);
    // Done last, so the manager receives a chart whose event filter and preferences are set. The
    // cast is unchecked: the main area must really be a BRChartMainArea.
    m_manager->setChart(std::static_pointer_cast<BRChartMainArea>(chart->mainArea().sharedArea()), this);
}

BRChartView* ChartViewController::chart()
{
    // Called for its effect of loading the view, which sets m_chart.
    view();
    return m_chart;
}

void ChartViewController::showActivities(std::vector<std::shared_ptr<Activity>> activities)
{
    // Loads the view first, so the manager has its chart before it receives the activities.
    chart();
    m_manager->setupChartForActivities(std::move(activities));
}

void ChartViewController::zoomIn()
{
    if (chart()) m_chart->zoomIn();
}

void ChartViewController::zoomOut()
{
    if (chart()) m_chart->zoomOut();
}

void ChartViewController::zoomAll()
{
    if (chart()) m_chart->zoomAll();
}

// These queries are not const because chart() may have to load the view.
bool ChartViewController::canZoomIn() { return chart() && m_chart->canZoomIn(); }
bool ChartViewController::canZoomOut() { return chart() && m_chart->canZoomOut(); }
bool ChartViewController::canZoomAll() { return chart() && m_chart->canZoomAll(); }

void ChartViewController::saveLayout() { m_manager->saveChartLayoutInPreferences(); }

std::vector<QString> ChartViewController::chartContextMenuCommands(ChartViewManagementMode mode)
{
    std::vector<QString> commands;
    // Separators become null strings, so indexes match the menu's items: outside activity mode,
    // index 3 is the separator and index 4 the grid lines.
    for (const MenuRow& row : kContextMenu)
        if (rowShown(row, mode)) commands.push_back(row.command ? QString::fromLatin1(row.command) : QString());
    return commands;
}

platform::PopupMenuPtr ChartViewController::chartContextMenu() const
{
    return contextMenuWithRadioImage(KesaResources::imageNamed(QStringLiteral("mi_radio")));
}

platform::PopupMenuPtr ChartViewController::contextMenuWithRadioImage(const QImage& radio) const
{
    auto menu = std::make_shared<platform::PopupMenu>();
    // A guarded copy for the actions: a menu kept longer than the chart then sends its command
    // with a null window instead of a dangling one.
    const QPointer<BRChartView> chart = m_chart;
    for (const MenuRow& row : kContextMenu) {
        if (!rowShown(row, m_manager->mode())) continue;
        if (!row.command) {
            menu->items.push_back(platform::PopupMenuItem::separator());
            continue;
        }
        platform::PopupMenuItem item;
        item.title = platform::localized(QString::fromLatin1(row.titleKey));
        // Kept on the item so that validatedContextMenu can ask the responders about the same
        // command.
        item.representedValue = QString::fromLatin1(row.command);
        // Without the image, a subdivision item keeps the default mark for its on state.
        if (row.radio && !radio.isNull()) item.onStateImage = radio;
        // Untargeted: the command travels the responder chain of the chart's window.
        const QString command = QString::fromLatin1(row.command);
        item.action = [chart, command] {
            platform::ResponderChain::sendCommand(platform::Command{command, {}}, chart ? chart->window() : nullptr);
        };
        menu->items.push_back(std::move(item));
    }
    return menu;
}

platform::PopupMenuPtr ChartViewController::validatedContextMenu() const
{
    platform::PopupMenuPtr menu = chartContextMenu();
    QWidget* window = m_chart ? m_chart->window() : nullptr;
    for (platform::PopupMenuItem& item : menu->items) {
        if (item.isSeparator) continue;
        // The check state starts unset. If validation leaves it so, the item's state is not
        // touched, which separates commands with no check mark from those that are switched off.
        platform::CommandValidation validation{item.representedValue.toString(), std::nullopt};
        item.enabled = platform::ResponderChain::validate(validation, window);
        if (validation.checked) item.state = *validation.checked ? platform::MenuItemState::On : platform::MenuItemState::Off;
    }
    return menu;
}

void ChartViewController::showContextMenuAt(QPoint widgetPoint)
{
    if (!m_chart) return;
    // Qt counts y downwards and the menu location counts it upwards: in a chart 400 high, a click
    // at y 100 becomes 300.
    const platform::Point location{double(widgetPoint.x()), double(m_chart->height() - widgetPoint.y())};
    const platform::PopupMenuPtr menu = validatedContextMenu();
    m_chart->hostServices().popUpMenu(*menu, location, std::nullopt);
}

// ---- The add-series button ----

void ChartViewController::showAddSeriesButton()
{
    // Does nothing when a button exists, so repeated calls do not stack buttons.
    if (m_addSeriesButton || !chart()) return;
    QWidget* superview = m_chart->parentWidget();
    if (!superview) return;
    auto* button = new QPushButton(platform::localized(QStringLiteral("CTB:Add Series Verbose")), superview);
    button->setFixedSize(kAddSeriesButtonWidth, kAddSeriesButtonHeight);
    // Weak, so the button does not keep the manager alive; a click after the manager is gone does
    // nothing.
    const std::weak_ptr<ChartViewManagementController> manager = m_manager;
    QObject::connect(button, &QPushButton::clicked, button, [manager] {
        if (const auto m = manager.lock()) m->addNewSeriesToLayout();
    });
    // Must be set before centring, which returns early without it.
    m_addSeriesButton = button;
    centreAddSeriesButton();
    button->raise();
    button->show();
}

QPushButton* ChartViewController::addSeriesButton() const { return m_addSeriesButton.data(); }

bool ChartViewController::isShowingAddSeriesButton() const { return !m_addSeriesButton.isNull(); }

void ChartViewController::removeAddSeriesButton()
{
    if (!m_addSeriesButton) return;
    m_addSeriesButton->hide();
    // Deletion waits for the event loop because the removal may happen inside the button's own
    // click handler. Hiding it takes effect at once, and clearing the pointer lets a new button be
    // made straight away.
    m_addSeriesButton->deleteLater();
    m_addSeriesButton = nullptr;
}

void ChartViewController::popUpAddSeriesMenu(const platform::PopupMenuPtr& menu)
{
    if (!menu || !m_addSeriesButton || !m_chart) return;
    // Under the button, in the chart view's points (y up). The menu runs its own loop, in which
    // choosing an entry may rebuild the chart and take the button away: a copy is shown.
    const QRect frame = m_addSeriesButton->geometry().translated(-m_chart->geometry().topLeft());
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. With a chart 400
    // high and a button at top 180, 40 high, bottom() is 219 and y is 180, the button's lower
    // edge.
    const platform::Point location{double(frame.left()), double(m_chart->height() - frame.bottom() - 1)};
    const platform::PopupMenu shown = *menu;
    m_chart->hostServices().popUpMenu(shown, location, std::nullopt);
}

void ChartViewController::centreAddSeriesButton()
{
    if (!m_addSeriesButton || !m_chart) return;
    // Chart and button share a parent, so no mapping is needed. When the chart is scrolled, its y
    // is negative and the button follows its centre.
    const QRect frame = m_chart->geometry();
    m_addSeriesButton->move(frame.x() + (frame.width() - kAddSeriesButtonWidth) / 2,
                            frame.y() + (frame.height() - kAddSeriesButtonHeight) / 2);
}

void ChartViewController::setSeriesButtonDelegateToManager(bool enabled)
{
    // Loads the view even when disabling; with null, the chart no longer asks this pane for series
    // popovers.
    if (chart()) m_chart->setSeriesButtonDelegate(enabled ? m_seriesPopovers.get() : nullptr);
}
