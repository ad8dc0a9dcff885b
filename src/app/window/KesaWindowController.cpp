/*
 * Builds a document window's frame, starts the controllers that run inside it and takes both apart
 * again. The constructor makes the controllers and fills the context they share, without creating
 * a window. loadWindow then builds the widgets and hands over to awakeFromNib, which sets up the
 * panes before starting the controllers that use them. Commands go to the frame's own table or to
 * the first controller that responds, while validation asks the command-state object first.
 * teardown stops observers and pending calls before it releases the panes.
 */
#include "src/app/window/KesaWindowController.h"

#include "BRFramework/widgets/BRStatusViewController.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "src/app/panes/ChartViewController.h"
#include "src/app/panes/TrackEditorViewController.h"
#include "src/app/panes/TrackViewController.h"
#include "src/app/sheets/KesaSyncWidgetsInterface.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/app/window/KesaEditCommands.h"
#include "src/app/window/KesaMainMenu.h"
#include "src/app/window/KesaToolbarBinding.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/window/KesaWindowCommandState.h"
#include "src/app/window/KesaWindowImport.h"
#include "src/app/window/KesaWindowLayout.h"
#include "src/app/window/KesaWindowPanes.h"
#include "src/app/window/KesaWindowPopovers.h"
#include "src/app/window/KesaWindowSearch.h"
#include "src/app/window/KesaWindowSharing.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/sync/KesaSyncManager.h"
#include "src/presentation/panes/KesaActivitySelectionCoordinator.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// Asks the document whether the window may close (the master window's delegate is an object).
class KesaWindowController::CloseGuard final : public KesaDocumentMasterWindowDelegate {
public:
    explicit CloseGuard(std::function<bool()> canClose) : m_canClose(std::move(canClose)) {}
    // An empty function counts as permission to close.
    bool kesaDocumentMasterWindowCanClose(KesaDocumentMasterWindow&) override { return !m_canClose || m_canClose(); }

private:
    std::function<bool()> m_canClose;
};

KesaWindowController::KesaWindowController(std::shared_ptr<KesaData> data, std::function<bool()> canClose,
                                           AppPreferences* appPreferences)
    : m_canClose(std::move(canClose)), m_selectionCoordinator(std::make_shared<KesaActivitySelectionCoordinator>())
{
    m_context.data = std::move(data);
    // data must not be null: the settings are read from it at once, which is also why it is stored
    // first.
    m_context.settings = m_context.data->preferences();
    m_context.app = appPreferences ? appPreferences : &AppPreferences::sharedPreferences();
    // The context carries questions instead of stored pointers, because no window exists yet when
    // the controllers receive it.
    m_context.window = [this] { return window(); };
    m_context.isWindowLoaded = [this] { return isWindowLoaded(); };
    m_context.document = [this] { return document(); };
    m_closeGuard = std::make_unique<CloseGuard>(m_canClose);
    // Made in the order their observations must run; each reaches the others through the faces and
    // hooks of the context, filled in here before any of them runs.
    m_commands = std::make_unique<KesaWindowCommandState>(m_context);
    m_toolbar = std::make_unique<KesaToolbarBinding>(m_context);
    m_panes = std::make_unique<KesaWindowPanes>(m_context);
    m_browsing = std::make_unique<KesaWindowBrowsing>(m_context);
    m_popovers = std::make_unique<KesaWindowPopovers>(m_context);
    m_search = std::make_unique<KesaWindowSearch>(m_context);
    m_importer = std::make_unique<KesaWindowImport>(m_context);
    m_sharing = std::make_unique<KesaWindowSharing>(m_context);
    // These are bare pointers into the unique_ptr members: one browsing object answers for
    // selection, filter and displays, and one panes object for state and requests. They stay valid
    // only as long as those members do.
    m_context.selection = m_browsing.get();
    m_context.filter = m_browsing.get();
    m_context.displays = m_browsing.get();
    m_context.paneState = m_panes.get();
    m_context.paneRequests = m_panes.get();
    m_context.popovers = m_popovers.get();
    m_context.equipmentMenu = [commands = m_commands.get()] { return commands->equipmentPopupMenu(); };
    m_context.isImporting = [importer = m_importer.get()] { return importer->isImporting(); };
    // Before loading there is no window to ask, so the close command is enabled.
    addCommand(
        QStringLiteral("performClose"), [this](const platform::Command&) { close(); },
        [this](platform::CommandValidation&) { return !isWindowLoaded() || masterWindow()->canClose(); });
}

KesaWindowController::~KesaWindowController()
{
    // Called from the destructor body, while the members are still alive; their automatic
    // destruction afterwards follows declaration order in reverse and would not stop or unhook
    // anything first.
    teardown();
}

// Observers go before what they watch, the controllers' references to the panes before the panes.
void KesaWindowController::teardown()
{
    // The delayed call captures this, so it is cancelled before anything it would touch goes away.
    m_patchResponderChains.cancel();
    m_importer->stop();
    m_popovers->closeAll();
    m_toolbar->stop();
    m_search->stop();
    m_browsing->stop();
    m_panes->stop();
    if (isWindowLoaded()) {
        // The window was given pointers to the importer and the close guard, which this object
        // owns, so both are cleared before their targets go.
        masterWindow()->setDropDelegate(nullptr);
        masterWindow()->setMasterWindowDelegate(nullptr);
    }
    // Any placeholder in the track area lets go of its proxy while the track controller still
    // exists; other views fail the cast and are skipped.
    if (m_trackViewController && m_context.panes.splitView)
        if (auto* track = m_context.panes.splitView->areaWithName(KesaWindowLayout::track))
            for (const auto& view : track->views())
                if (auto* placeholder = qobject_cast<BRMultiSplitLayoutAreaPlaceholderView*>(view.data()))
                    placeholder->setProxy(nullptr);
    // The sync manager is shared, so dropping this reference may not end it; detach is called
    // explicitly first.
    if (m_context.syncManager) m_context.syncManager->detach();
    m_context.syncManager.reset();
    m_context.panes = {};
    if (QCoreApplication::closingDown()) {
        // Released by work the event loop never ran, while the application object clears its
        // queue under its lock: deleting the panes' widgets now would post to that queue and draw
        // without a main thread. The process ends; the panes are left to it, as the window is.
        static auto* leftToTheProcess = new std::vector<std::shared_ptr<void>>;
        // Each unique_ptr becomes a shared pointer to void that remembers the right deleter, so
        // one vector can hold unrelated types. The vector itself is allocated once and not
        // deleted, so the destructors of what it holds do not run at exit.
        leftToTheProcess->emplace_back(std::move(m_search));
        leftToTheProcess->emplace_back(std::move(m_toolbar));
        leftToTheProcess->emplace_back(std::move(m_panes)); // the dashboard and the welcome panel
        leftToTheProcess->emplace_back(std::move(m_statusViewController));
        leftToTheProcess->emplace_back(std::move(m_trackEditorController));
        leftToTheProcess->emplace_back(std::move(m_trackViewController));
        leftToTheProcess->emplace_back(std::move(m_chartViewController));
        for (auto& display : m_displayControllers) leftToTheProcess->emplace_back(std::move(display));
        leftToTheProcess->emplace_back(std::move(m_groupsViewController));
        leftToTheProcess->emplace_back(m_selectionCoordinator); // the map's tracks still name it
        return;
    }
    m_search.reset();
    m_toolbar.reset();
    m_panes.reset(); // the dashboard before the window whose content it covers
    m_statusViewController.reset();
    m_trackEditorController.reset();
    m_trackViewController.reset();
    m_chartViewController.reset();
    for (int32_t mode : {Calendar, List, Tiles, Segments}) m_displayControllers[size_t(mode)].reset();
    m_groupsViewController.reset();
}

void KesaWindowController::loadWindow()
{
    auto* window = new KesaDocumentMasterWindow;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_noticeLabel = new QLabel(content);
    m_noticeLabel->setObjectName(QStringLiteral("documentNotice"));
    m_noticeLabel->setWordWrap(true);
    m_noticeLabel->setMargin(8);
    m_noticeLabel->setAutoFillBackground(true);
    QPalette palette = m_noticeLabel->palette();
    palette.setColor(QPalette::Window, QColor(255, 236, 179)); // a pale amber bar
    palette.setColor(QPalette::WindowText, QColor(64, 48, 0));
    m_noticeLabel->setPalette(palette);
    layout->addWidget(m_noticeLabel);
    auto* splitView = new BRMultiSplitView(content);
    splitView->setObjectName(QStringLiteral("multiSplitView"));
    m_context.panes.splitView = splitView;
    // The stretch of 1 gives the split view the spare height; the notice bar above it was added
    // with none.
    layout->addWidget(splitView, 1);
    window->setCentralWidget(content);
    // Brings in a notice set before loading, which setNotice could only store.
    applyNotice();
    window->resize(1000, 680);
    window->setMinimumSize(600, 400);
    window->setDropDelegate(m_importer.get());
    installKesaMainMenu(*window, [this](QMenu& menu) { m_commands->rebuildEquipmentMenu(menu); });
    // Must come before awakeFromNib, which reaches the window through masterWindow.
    setWindow(window);
    KesaEditCommands::attach(*window);
    awakeFromNib();
}

void KesaWindowController::awakeFromNib()
{
    masterWindow()->setMasterWindowDelegate(m_closeGuard.get());
    const bool empty = m_context.data->countOfActivities() == 0;
    // Avoids opening a chart with nothing selected to show. With showChart and
    // hideChartAutomatically both on, it appears only if the most recent activity is selected at
    // launch; with hideChartAutomatically off, showChart alone decides.
    const bool chartVisible = m_context.settings->showChart() && (!m_context.app->hideChartAutomatically() ||
                                                                  m_context.app->selectMostRecentActivityAfterLaunch());
    // Sets up the panes, so it precedes the starts below; the map pane is used further down
    // without a null test.
    setupSplitView(empty, chartVisible);
    m_browsing->start();
    m_panes->start();
    m_browsing->updateDisplayMode(false);
    m_trackViewController->setInitialLocation();
    // Launch ends in one of two states: the most recent activity is selected, or the map shows no
    // activities and the places are updated for an empty selection.
    if (m_context.app->selectMostRecentActivityAfterLaunch()) {
        if (ActivityCollectionBaseViewController* shown = m_browsing->currentActivityDisplayController())
            shown->selectMostRecentActivity();
    } else {
        m_trackViewController->showActivities({});
        m_browsing->updatePlacesIfNilSelection();
    }
    m_browsing->bindActivityList();
    m_panes->showContent(!empty, true);
    m_panes->updateStatusAnimated(false, nullptr);
    m_search->start();
    // Before the toolbar's items join: each is shown in the states of the moment.
    m_panes->setToolbarControlStatesHandler([toolbar = m_toolbar.get()] { toolbar->showToolbarControlStates(); });
    // The search starts first because the toolbar takes its search controller.
    m_toolbar->install(*m_search->searchController());
    m_panes->applyWindowFeaturesSettings();
    m_patchResponderChains = platform::MainQueue::after(kPatchResponderChainsDelay, [this] { patchViewControllerResponderChains(); });
    makeSyncManager(empty);
    m_importer->start();
}

void KesaWindowController::windowDidLoad()
{
    if (m_context.syncManager) m_context.syncManager->setHostWindow(window());
}

void KesaWindowController::windowWillClose()
{
    // The chart layout is saved here while the chart pane still exists; teardown releases it
    // later.
    if (m_chartViewController) m_chartViewController->saveLayout();
}

void KesaWindowController::makeSyncManager(bool empty)
{
    KesaSyncEnvironment environment;
    environment.userInterface = std::make_shared<KesaSyncWidgetsInterface>();
    m_context.syncManager = std::make_shared<KesaSyncManager>(m_context.data, std::move(environment));
    m_context.syncManager->setHostWindow(window());
    // While the document is empty its window stands in for the sheet.
    m_context.syncManager->setSuppressUI(empty);
}

void KesaWindowController::patchViewControllerResponderChains()
{
    if (m_chartViewController) m_chartViewController->patchResponderChain();
    if (m_trackViewController) m_trackViewController->patchResponderChain();
    // Only the view shown at this moment is patched; this call leaves the other browsing views as
    // they are.
    if (ActivityCollectionBaseViewController* shown = m_browsing->currentActivityDisplayController())
        shown->patchResponderChain();
}

ActivityCollectionBaseViewController* KesaWindowController::displayController(int32_t mode) const
{
    // The range is tested before the cast, so -1 gives null instead of a huge index.
    return mode >= Tiles && mode <= Segments ? m_displayControllers[size_t(mode)].get() : nullptr;
}

// ---- commands ----

platform::Responder* KesaWindowController::commandHandler(KesaCommandTable::Handler handler)
{
    using H = KesaCommandTable::Handler;
    switch (handler) {
    case H::Window: return this;
    case H::Import: return m_importer.get();
    case H::Browsing: return m_browsing.get();
    case H::Search: return m_search.get();
    case H::Panes: return m_panes.get();
    case H::Popovers: return m_popovers.get();
    case H::Toolbar: return m_toolbar.get();
    case H::Sharing: return m_sharing.get();
    default: return nullptr;
    }
}

platform::Responder* KesaWindowController::responderFor(const QString& command) const
{
    // The order decides who wins when two controllers respond to the same name: the first in this
    // list takes it, for performing and validating alike.
    for (platform::Responder* controller :
         std::initializer_list<platform::Responder*>{m_browsing.get(), m_panes.get(), m_popovers.get(), m_search.get(),
                                                     m_importer.get(), m_toolbar.get(), m_sharing.get()})
        if (controller && controller->respondsToCommand(command)) return controller;
    return nullptr;
}

bool KesaWindowController::respondsToCommand(const QString& name) const
{
    return WindowController::respondsToCommand(name) || responderFor(name);
}

// The frame's own table first (close, and what a test puts there), then the controller that takes it.
bool KesaWindowController::performCommand(const platform::Command& command)
{
    if (WindowController::respondsToCommand(command.name)) return WindowController::performCommand(command);
    if (platform::Responder* controller = responderFor(command.name)) return controller->performCommand(command);
    return false;
}

bool KesaWindowController::validateCommand(platform::CommandValidation& validation) const
{
    bool enabled = false;
    // The command-state object has the first say, and enabled counts only if validate returns
    // true. Otherwise the responding controller decides, and the frame's own table comes last,
    // whereas performCommand asks that table first.
    if (m_commands->validate(validation, enabled)) return enabled;
    if (platform::Responder* controller = responderFor(validation.command))
        return controller->validateCommand(validation);
    return WindowController::validateCommand(validation);
}

// ---- the window ----

void KesaWindowController::setNotice(const QString& text)
{
    m_notice = text;
    applyNotice();
}

void KesaWindowController::applyNotice()
{
    // The label is null until loadWindow makes it.
    if (!m_noticeLabel) return;
    m_noticeLabel->setText(m_notice);
    m_noticeLabel->setVisible(!m_notice.isEmpty());
}

KesaDocumentMasterWindow* KesaWindowController::masterWindow()
{
    // The unchecked cast relies on loadWindow, which installs a window of exactly this type.
    return static_cast<KesaDocumentMasterWindow*>(window());
}

bool KesaWindowController::windowShouldClose()
{
    // Either side can refuse: the window's own rule is asked first, and the base class only if it
    // agrees. An unloaded window skips the first question.
    if (isWindowLoaded() && !masterWindow()->canClose()) return false;
    return WindowController::windowShouldClose();
}
