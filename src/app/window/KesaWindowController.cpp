#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaEditCommands.h"
#include "src/app/panes/TrackEditorViewController.h"
#include "src/app/views/ActivityGroupsViewController.h"

#include "BRFramework/widgets/BRStatusViewController.h"
#include "src/app/window/KesaEmptyDocumentOverlayController.h"
#include "src/app/window/KesaWindowControllerContexts.h"
#include "src/app/window/KesaWindowLayout.h"
#include "src/app/views/KesaSearchController.h"
#include "src/app/panes/ChartViewController.h"
#include "src/presentation/panes/KesaActivitySelectionCoordinator.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/model/KesaAthlete.h"

#include "platform/foundation/dispatch/MainQueue.h"
#include "src/app/window/KesaMainMenu.h"
#include "src/app/sheets/KesaSyncWidgetsInterface.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "src/core/store/KesaData.h"
#include "src/core/sync/KesaSyncManager.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

KesaWindowController::KesaWindowController(std::shared_ptr<KesaData> data, std::function<bool()> canClose,
                                           AppPreferences* appPreferences)
    : m_data(std::move(data)),
      m_documentPreferences(m_data->preferences()),
      m_appPreferences(appPreferences ? appPreferences : &AppPreferences::sharedPreferences()),
      m_canClose(std::move(canClose)),
      m_selectionCoordinator(std::make_shared<KesaActivitySelectionCoordinator>())
{
    addCommand(QStringLiteral("importDataFromFile"), [this](const platform::Command&) { importDataFromFile(); });
    addCommand(QStringLiteral("integrateDataFromDocument"), [this](const platform::Command&) { integrateDataFromDocument(); });
    addCommand(QStringLiteral("syncWithDevice"), [this](const platform::Command&) { syncWithDevice(); });
    addCommand(QStringLiteral("syncAll"), [this](const platform::Command&) { syncAll(); });
    addCommand(QStringLiteral("syncUsingManager"), [this](const platform::Command&) { syncUsingManager(); });
    addCommand(QStringLiteral("switchToTrackEditor"), [this](const platform::Command&) { switchToTrackEditor(); });
    addCommand(QStringLiteral("closeTrackEditor"), [this](const platform::Command&) { closeTrackEditor(); });
    addCommand(QStringLiteral("showActivityTrackData"), [this](const platform::Command&) { showActivityTrackData(); });
    addCommand(QStringLiteral("makeAndImportDemoActivities"), [this](const platform::Command&) { makeAndImportDemoActivities(); });
    addCommand(QStringLiteral("editCustomActivityGroup"), [this](const platform::Command&) { editCustomActivityGroup(); });
    addCommand(QStringLiteral("makeGroupFromSearchFilter"), [this](const platform::Command&) { makeGroupFromSearchFilter(); });
    addPopoverCommands();
    addSearchAndSheetCommands();
    addCommand(QStringLiteral("performClose"), [this](const platform::Command&) { close(); },
               [this](platform::CommandValidation&) { return !isWindowLoaded() || masterWindow()->canClose(); });
    addPaneCommands();
    addWindowCommands();
    addPreferencesObservers();
    if (const auto& athlete = m_data->athlete()) {
        athlete->addObserver(this, QStringLiteral("name"), platform::ObservingOptionNew, kAthleteNameChangeContext);
        athlete->addObserver(this, QStringLiteral("picture"), platform::ObservingOptionNew, kAthletePictureChangeContext);
        m_athleteObserved = true;
    }
}

KesaWindowController::~KesaWindowController()
{
    teardown();
}

// Observers go before what they watch, the window's references to the panes before the panes.
void KesaWindowController::teardown()
{
    m_patchResponderChains.cancel();
    m_selectAfterImport.cancel();
    m_showDashboard.cancel();
    m_showPaneArea.cancel();
    m_selectAfterWelcome.cancel();
    removeNotificationObservers();
    closeStickyDetailWindow();
    if (m_toolbarController) m_toolbarController->setDelegate(nullptr);
    if (m_customGroupEditor) m_customGroupEditor->setDelegate(nullptr);
    teardownSheets();
    if (m_athleteObserved) {
        m_data->athlete()->removeObserver(this, QStringLiteral("name"), kAthleteNameChangeContext);
        m_data->athlete()->removeObserver(this, QStringLiteral("picture"), kAthletePictureChangeContext);
        m_athleteObserved = false;
    }
    unbindActivityController();
    removePreferencesObservers();
    if (isWindowLoaded()) {
        if (m_windowShowWatcher) window()->removeEventFilter(m_windowShowWatcher.get());
        masterWindow()->setDropDelegate(nullptr);
        masterWindow()->setMasterWindowDelegate(nullptr);
    }
    if (m_multiSplitView) m_multiSplitView->setDelegate(nullptr);
    if (m_trackViewController) {
        m_trackViewController->setFilterDelegate(nullptr);
        if (m_multiSplitView)
            if (auto* track = m_multiSplitView->areaWithName(KesaWindowLayout::track))
                for (const auto& view : track->views())
                    if (auto* placeholder = qobject_cast<BRMultiSplitLayoutAreaPlaceholderView*>(view.data())) placeholder->setProxy(nullptr);
    }
    for (int32_t mode = Tiles; mode <= Segments; ++mode)
        if (ActivityCollectionBaseViewController* controller = displayController(mode)) {
            controller->setDelegate(nullptr);
            controller->setChangeAction({});
        }
    if (m_trackEditorController) {
        m_trackEditorController->setDelegate(nullptr);
        m_trackEditorController->setChangeAction({});
    }
    if (m_groupsViewController) m_groupsViewController->setChangeAction({});
    m_currentDisplayController = nullptr;
    m_animatingDisplayTarget = nullptr;
    if (m_dashboardController) m_dashboardController->setDelegate(nullptr);
    if (m_statusTextFade) m_statusTextFade->stopAnimation();
    m_statusTextFade.reset();
    if (m_statusViewController) m_statusViewController->setDelegate(nullptr);
    if (m_syncManager) m_syncManager->detach();
    m_syncManager.reset();
    if (QCoreApplication::closingDown()) {
        // Released by work the event loop never ran, while the application object clears its
        // queue under its lock: deleting the panes' widgets now would post to that queue and draw
        // without a main thread. The process ends; the panes are left to it, as the window is.
        static auto* leftToTheProcess = new std::vector<std::shared_ptr<void>>;
        leftToTheProcess->emplace_back(std::move(m_customGroupEditor));
        leftToTheProcess->emplace_back(std::move(m_toolbarController));
        leftToTheProcess->emplace_back(std::move(m_searchController));
        leftToTheProcess->emplace_back(std::move(m_dashboardController));
        leftToTheProcess->emplace_back(std::move(m_emptyDocumentOverlay));
        leftToTheProcess->emplace_back(std::move(m_releasedEmptyDocumentOverlay));
        leftToTheProcess->emplace_back(std::move(m_statusViewController));
        leftToTheProcess->emplace_back(std::move(m_trackEditorController));
        leftToTheProcess->emplace_back(std::move(m_trackViewController));
        leftToTheProcess->emplace_back(std::move(m_chartViewController));
        leftToTheProcess->emplace_back(std::move(m_calendarViewController));
        leftToTheProcess->emplace_back(std::move(m_activityOutlineViewController));
        leftToTheProcess->emplace_back(std::move(m_collectionViewController));
        leftToTheProcess->emplace_back(std::move(m_segmentOutlineViewController));
        leftToTheProcess->emplace_back(std::move(m_groupsViewController));
        leftToTheProcess->emplace_back(m_selectionCoordinator); // the map's tracks still name it
        return;
    }
    m_customGroupEditor.reset();
    m_toolbarController.reset();
    m_searchController.reset();
    m_dashboardController.reset(); // before the window whose content it covers
    m_emptyDocumentOverlay.reset();
    m_releasedEmptyDocumentOverlay.reset();
    m_statusViewController.reset();
    m_trackEditorController.reset();
    m_trackViewController.reset();
    m_chartViewController.reset();
    m_calendarViewController.reset();
    m_activityOutlineViewController.reset();
    m_collectionViewController.reset();
    m_segmentOutlineViewController.reset();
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
    m_multiSplitView = new BRMultiSplitView(content);
    m_multiSplitView->setObjectName(QStringLiteral("multiSplitView"));
    layout->addWidget(m_multiSplitView, 1);
    window->setCentralWidget(content);
    applyNotice();
    window->resize(1000, 680);
    window->setMinimumSize(600, 400);
    window->setDropDelegate(this);
    installKesaMainMenu(*window, [this](QMenu& menu) { rebuildEquipmentMenu(menu); });
    setWindow(window);
    KesaEditCommands::attach(*window);
    watchWindowShowing();
    awakeFromNib();
}

void KesaWindowController::awakeFromNib()
{
    masterWindow()->setMasterWindowDelegate(this);
    const bool empty = m_data->countOfActivities() == 0;
    const bool chartVisible = m_documentPreferences->showChart() &&
                              (!m_appPreferences->hideChartAutomatically() || m_appPreferences->selectMostRecentActivityAfterLaunch());
    setupSplitView(empty, chartVisible);
    updateDisplayMode(false);
    m_trackViewController->setInitialLocation();
    if (m_appPreferences->selectMostRecentActivityAfterLaunch()) {
        if (m_currentDisplayController) m_currentDisplayController->selectMostRecentActivity();
    } else {
        m_trackViewController->showActivities({});
        updatePlacesIfNilSelection();
    }
    bindActivityController();
    showContent(!empty, true);
    updateStatusAnimated(false, nullptr);
    setupWindowToolbar();
    applyWindowFeaturesSettings();
    m_patchResponderChains = platform::MainQueue::after(kPatchResponderChainsDelay, [this] { patchViewControllerResponderChains(); });
    makeSyncManager(empty);
    addNotificationObservers();
}

void KesaWindowController::windowDidLoad()
{
    if (m_syncManager) m_syncManager->setHostWindow(window());
}

void KesaWindowController::windowWillClose()
{
    if (m_chartViewController) m_chartViewController->saveLayout();
}

// The window's list follows the document's activities; its changes refresh the status text.
void KesaWindowController::bindActivityController()
{
    m_activityController.addObserver(this, QStringLiteral("arrangedObjects"), platform::ObservingOptionNew, kArrangedObjectsChangeContext);
    m_data->addObserver(this, QStringLiteral("activities"), platform::ObservingOptionNew, kActivitiesContentContext);
    m_activityController.setContent(activityValues(m_data->activities()));
    m_activityControllerBound = true;
}

void KesaWindowController::unbindActivityController()
{
    if (!m_activityControllerBound) return;
    m_activityController.removeObserver(this, QStringLiteral("arrangedObjects"), kArrangedObjectsChangeContext);
    m_data->removeObserver(this, QStringLiteral("activities"), kActivitiesContentContext);
    m_activityControllerBound = false;
}

void KesaWindowController::makeSyncManager(bool empty)
{
    KesaSyncEnvironment environment;
    environment.userInterface = std::make_shared<KesaSyncWidgetsInterface>();
    m_syncManager = std::make_shared<KesaSyncManager>(m_data, std::move(environment));
    m_syncManager->setHostWindow(window());
    // While the document is empty its window stands in for the sheet.
    m_syncManager->setSuppressUI(empty);
}

void KesaWindowController::patchViewControllerResponderChains()
{
    if (m_chartViewController) m_chartViewController->patchResponderChain();
    if (m_trackViewController) m_trackViewController->patchResponderChain();
    if (m_currentDisplayController) m_currentDisplayController->patchResponderChain();
}

ActivityCollectionBaseViewController* KesaWindowController::displayController(int32_t mode) const
{
    switch (mode) {
    case Tiles: return m_collectionViewController.get();
    case List: return m_activityOutlineViewController.get();
    case Calendar: return m_calendarViewController.get();
    case Segments: return m_segmentOutlineViewController.get();
    default: return nullptr;
    }
}

void KesaWindowController::setNotice(const QString& text)
{
    m_notice = text;
    applyNotice();
}

void KesaWindowController::applyNotice()
{
    if (!m_noticeLabel) return;
    m_noticeLabel->setText(m_notice);
    m_noticeLabel->setVisible(!m_notice.isEmpty());
}

KesaDocumentMasterWindow* KesaWindowController::masterWindow()
{
    return static_cast<KesaDocumentMasterWindow*>(window());
}

bool KesaWindowController::kesaDocumentMasterWindowCanClose(KesaDocumentMasterWindow&)
{
    return !m_canClose || m_canClose();
}

bool KesaWindowController::windowShouldClose()
{
    if (isWindowLoaded() && !masterWindow()->canClose()) return false;
    return WindowController::windowShouldClose();
}
