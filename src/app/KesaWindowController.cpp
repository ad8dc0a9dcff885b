/*
 * Runs a document window: it builds the window with its notice bar, menu and sync manager, answers
 * whether it may close, and brings in files that are dropped or chosen. Dropped files and the
 * Import dialog both end in importFiles, which allows one run at a time. An ImportRun is the
 * delegate of its import controller; it merges the result on the main thread, then frees the
 * window for the next run and reports the number of added activities. The sync manager exists only
 * once loadWindow has run.
 */
#include "src/app/KesaWindowController.h"

#include "platform/appkit/DocumentController.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "src/app/KesaMainMenu.h"
#include "src/app/KesaSyncWidgetsInterface.h"
#include "src/core/import/KesaImportController.h"
#include "src/core/import/device/KesaImportControllerDeviceSync.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "src/core/store/KesaData.h"
#include "src/core/sync/KesaSyncManager.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// One import run: the delegate of the import controller. It holds itself (and the document's
// data) from the start of the run to its end, so that it outlives a window closed meanwhile.
struct KesaWindowController::ImportRun : KesaImportControllerDelegate, std::enable_shared_from_this<ImportRun> {
    std::unique_ptr<KesaImportController> controller = makeBuiltInImportController();
    std::shared_ptr<KesaData> document;
    // A deliberate reference to itself, set in importFiles before the import starts. The last step
    // of the run clears it; without that step the run and the document's data would never be
    // freed.
    std::shared_ptr<ImportRun> keepAlive;
    std::function<void(int64_t)> done;
    KesaWindowController* owner = nullptr; // cleared when the window controller goes

    KesaData* kesaDataForKesaImportController(KesaImportController&) override { return document.get(); }
    void kesaImportControllerDidFinishImportingData(KesaImportController& importController, KesaDataImport& collector) override
    {
        // Stays 0 when the import was stopped. Otherwise it is the growth of the document: 120
        // activities before the merge and 125 after it give 5.
        int64_t added = 0;
        // The worker waits while the main thread merges (the main thread never waits for it).
        platform::MainQueue::postAndWait([&] {
            if (importController.importStopped()) return;
            const int64_t before = document->countOfActivities();
            collector.mergeIntoDocument(*document, false);
            added = document->countOfActivities() - before;
        });
        // The posted function holds the run too, so clearing keepAlive inside it cannot destroy
        // the object while it is still in use. m_import is cleared before done is called, so done
        // may start another import. done is called even when the window controller is gone or the
        // import was stopped, so it must not count on either.
        platform::MainQueue::post([self = shared_from_this(), added] {
            if (self->owner) self->owner->m_import.reset();
            if (self->done) self->done(added);
            self->keepAlive.reset();
        });
    }
};

KesaWindowController::KesaWindowController(std::shared_ptr<KesaData> data, std::function<bool()> canClose)
    : m_data(std::move(data)), m_canClose(std::move(canClose))
{
    addCommand(QStringLiteral("importDataFromFile"), [this](const platform::Command&) { importDataFromFile(); });
    addCommand(QStringLiteral("syncUsingManager"), [this](const platform::Command&) { syncUsingManager(); });
    addCommand(QStringLiteral("performClose"), [this](const platform::Command&) { close(); },
               [this](platform::CommandValidation&) { return !isWindowLoaded() || masterWindow()->canClose(); });
}

KesaWindowController::~KesaWindowController()
{
    // The handlers stay registered with the shared notification centre until their tokens are
    // removed.
    for (uint64_t token : m_syncObservations) platform::NotificationCenter::defaultCenter().removeObserver(token);
    if (m_syncManager) m_syncManager->detach();
    if (m_import) {
        // The run may go on after this destructor, as it holds itself. Clearing owner keeps its
        // last step from touching a destroyed controller.
        m_import->owner = nullptr;
        m_import->controller->stopImport();
    }
    // Without this test, asking for the window here could load one just to take it apart. The
    // delegates are cleared because the window holds pointers to this object.
    if (isWindowLoaded()) {
        masterWindow()->setDropDelegate(nullptr);
        masterWindow()->setMasterWindowDelegate(nullptr);
    }
}

void KesaWindowController::loadWindow()
{
    auto* window = new KesaDocumentMasterWindow;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_noticeLabel = new QLabel(content);
    m_noticeLabel->setObjectName(QStringLiteral("documentNotice"));
    m_noticeLabel->setWordWrap(true);
    m_noticeLabel->setMargin(8);
    // Without this the label would not paint the background colour set in its palette.
    m_noticeLabel->setAutoFillBackground(true);
    QPalette palette = m_noticeLabel->palette();
    palette.setColor(QPalette::Window, QColor(255, 236, 179)); // a pale amber bar
    palette.setColor(QPalette::WindowText, QColor(64, 48, 0));
    m_noticeLabel->setPalette(palette);
    layout->addWidget(m_noticeLabel);
    // Takes up the remaining height, so the notice stays a bar at the top.
    layout->addStretch(1);
    window->setCentralWidget(content);
    // A notice may have been set before the label existed; its text is put in now.
    applyNotice();
    window->resize(1000, 680);
    window->setMinimumSize(600, 400);
    window->setDropDelegate(this);
    window->setMasterWindowDelegate(this);
    installKesaMainMenu(*window);
    setWindow(window);
    // Has to follow setWindow, because the sync manager receives window() as its host.
    makeSyncManager();
}

void KesaWindowController::makeSyncManager()
{
    KesaSyncEnvironment environment;
    environment.userInterface = std::make_shared<KesaSyncWidgetsInterface>();
    m_syncManager = std::make_shared<KesaSyncManager>(m_data, std::move(environment));
    m_syncManager->setHostWindow(window());
    // The views that follow a run (the empty document's progress, the latest import's group, the
    // most recent activity) come with the window's content; until then the handlers have nothing
    // to update.
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Only notifications sent by this window's own manager are observed, so the syncs of other
    // documents do not arrive here. The tokens are kept for the destructor.
    for (const QString& name : {kKesaSyncManagerStartedDataImportNotificationName, kKesaSyncManagerFinishedDataImportNotificationName,
                                kKesaSyncManagerAddedNewActivitiesNotificationName})
        m_syncObservations.push_back(center.addObserver(name, m_syncManager.get(), [](const platform::Notification&) {}));
    // While the document is empty its window stands in for the sheet.
    m_syncManager->setSuppressUI(m_data->countOfActivities() == 0);
}

void KesaWindowController::syncUsingManager()
{
    // Called for its effect: the sync manager used below is made while the window loads.
    window();
    if (m_syncManager->isCurrentlyImporting()) {
        platform::systemBeep();
        return;
    }
    // The user asked for this sync, so its interface is shown even while the document is empty.
    m_syncManager->setSuppressUI(false);
    m_syncManager->syncUsingManager();
}

// May be called before the window is loaded, as the text is kept until there is a label. An empty
// text hides the bar.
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
    // The cast holds because loadWindow sets a window of exactly this type.
    return static_cast<KesaDocumentMasterWindow*>(window());
}

bool KesaWindowController::kesaDocumentMasterWindowCanClose(KesaDocumentMasterWindow&)
{
    // Without a canClose function the window may always close.
    return !m_canClose || m_canClose();
}

bool KesaWindowController::windowShouldClose()
{
    // The window's own answer comes first; a refusal there ends the matter before the base class
    // is asked.
    if (isWindowLoaded() && !masterWindow()->canClose()) return false;
    return WindowController::windowShouldClose();
}

void KesaWindowController::fileURLsDropped(const QList<QUrl>& urls)
{
    platform::DocumentController* documents = platform::DocumentController::sharedDocumentController();
    QStringList imports;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        // Files that the document controller recognises are opened as documents and the rest are
        // collected for import. Without a controller, all of them are imported.
        if (documents && !documents->typeForContentsOfPath(path).isEmpty()) {
            documents->openDocumentWithContentsOfPath(path, true, [documents](const platform::DocumentPtr&, bool, const platform::Error& error) {
                // A cancelled opening was the user's own choice, so it is not presented as an
                // error.
                if (error.isSet() && error.code != platform::kUserCancelledError) documents->presentError(error, nullptr);
            });
        } else {
            imports << path;
        }
    }
    // The paths go in together because a second call would be refused while the first run is
    // active. One document and two other files give one opening and one run with two paths.
    if (!imports.isEmpty()) importFiles(imports);
}

bool KesaWindowController::importFiles(const QStringList& paths, std::function<void(int64_t added)> done)
{
    // On false nothing was started and done is never called.
    if (m_import || paths.isEmpty()) return false;
    auto run = std::make_shared<ImportRun>();
    run->document = m_data;
    run->done = std::move(done);
    run->owner = this;
    // Set before the import starts, so the run is already held when its worker calls back.
    run->keepAlive = run;
    m_import = run;
    run->controller->setImportResult(std::make_shared<KesaImportResult>());
    run->controller->prepareImportWithDelegate(run.get(), false);
    run->controller->importURLs(paths, true);
    return true;
}

void KesaWindowController::importDataFromFile()
{
    auto* dialog = new QFileDialog(window(), QApplication::translate("KesaWindowController", "Import"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog is the connection's context and a child of the window; it deletes itself on
    // closing, and the connection goes with it.
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [this](const QStringList& paths) { importFiles(paths); });
    // open() returns at once, so the chosen paths arrive later through the signal, and cancelling
    // imports nothing.
    dialog->open();
}
