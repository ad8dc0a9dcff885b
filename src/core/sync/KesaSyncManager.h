#pragma once

#include "BRFramework/web/BRCloudAccessController.h"
#include "BRFramework/web/BRSuuntoMovescountAccessController.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "src/core/import/KesaImportController.h"
#include "src/core/settings/KesaSyncItem.h"
#include "src/core/sync/KesaSyncControllerFactory.h"
#include "src/core/sync/KesaSyncUserInterface.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppPreferences;
class KesaData;
class KesaDocumentSyncPreferences;

// The sync manager's notifications, posted on the main thread to the default centre. Sender: the
// manager for the first three, the document's KesaData for the last two.
inline const QString kKesaSyncManagerStartedDataImportNotificationName =
    QStringLiteral("kKesaSyncManagerStartedDataImportNotificationName");
inline const QString kKesaSyncManagerAddedNewActivitiesNotificationName =
    QStringLiteral("kKesaSyncManagerAddedNewActivitiesNotificationName");
inline const QString kKesaSyncManagerFinishedDataImportNotificationName =
    QStringLiteral("kKesaSyncManagerFinishedDataImportNotificationName");
// User info of the finished notification: the run's imported activities (an integer).
inline const QString kKesaSyncManagerFinishedDataImportNumberOfNewActivitiesKey =
    QStringLiteral("kKesaSyncManagerFinishedDataImportNumberOfNewActivitiesKey");
inline const QString kKesaSyncManagerCompletedEmptySyncNotificationName =
    QStringLiteral("kKesaSyncManagerCompletedEmptySyncNotificationName");
inline const QString kKesaSyncManagerCompletedNoActivitiesNotificationName =
    QStringLiteral("kKesaSyncManagerCompletedNoActivitiesNotificationName");
// The key of the Suunto Movescount account's e-mail address in the login sheet's answer.
inline const QString kKesaWindowControllerSuuntMovescountEmailKey =
    QString::fromLatin1(BRSuuntoMovescountAccessController::kLoginSheetEmailKey);
// The domain of the errors a run presents.
inline const QString kKesaSyncErrorDomain = QStringLiteral("com.brightmere.kesalog4");

// What a sync manager is made with besides its document. Each is replaced by tests.
struct KesaSyncEnvironment {
    std::shared_ptr<KesaSyncUserInterface> userInterface; // null: no interface (as suppressUI)
    std::shared_ptr<KesaSyncControllerFactory> controllers; // null: the settings' factory
    // One import controller per item; null: makeBuiltInImportController.
    std::function<std::unique_ptr<KesaImportController>()> makeImportController;
    AppPreferences* appPreferences = nullptr; // null: AppPreferences::sharedPreferences()
};

// Runs the sync of one document: a queue of sync items (the local device, user folders and one-off
// file imports, the web services) run one after another. Each item's data goes through one
// KesaImportController; what it yields is added to the document on the main thread, and the whole
// run is one change of the document's undo manager, named "UNDO:Sync" (grouping by event off, two
// nested groups, closed by every ending: finished, stopped, error, no sheet). The manager keeps each
// service's download state in the document, drives the sync-manager sheet and the login sheet
// (KesaSyncUserInterface), runs the setup of items, and posts the notifications above.
//
// A run: idle → running (startSync with at least one item) → per item importing (an import
// controller exists; for a service also a current download controller) → ended (endSyncAfterError:
// groups closed, finished notification, queue empty, result page, table page or no sheet). A stop
// sets flags only; the running download and import end on their own and every later step skips
// storing and adding. While a run is on, the entry points that start runs do nothing.
//
// Setup is separate from running: a current download controller or a login sheet exists while the
// sheet hides; it ends with the table page shown again.
//
// Threads: main thread, but for two callbacks on workers. kesaImportControllerDidFinishImportingData
// hands the collector to the main thread and waits; BRCloudAccessControllerDidFinishDownloadOfObject
// imports the object at once on the download's worker (whose import then hands over the same way).
// So for a service the download, the import of one object and its addition to the document run
// strictly one after another. The download controller and the import controller are made and
// released on the main thread only; the import controller of a service lives until the download's
// end. The stop flag is atomic.
//
// Lifetime: made with std::make_shared. A run holds the manager until it has ended, so a window
// closed meanwhile (detach) does not pull it away from the workers.
class KesaSyncManager : public std::enable_shared_from_this<KesaSyncManager>,
                        public KesaImportControllerDelegate,
                        public BRCloudAccessControllerDownloadDelegate,
                        public BRAuthorizationAccessControllerDelegate {
public:
    KesaSyncManager(std::shared_ptr<KesaData> data, KesaSyncEnvironment environment);
    ~KesaSyncManager() override;
    KesaSyncManager(const KesaSyncManager&) = delete;
    KesaSyncManager& operator=(const KesaSyncManager&) = delete;

    // --- Properties ---
    const std::shared_ptr<KesaData>& data() const { return m_data; }
    const std::shared_ptr<KesaDocumentSyncPreferences>& syncPreferences() const { return m_syncPreferences; }
    AppPreferences& appPreferences() const { return *m_appPreferences; }
    // The window sheets attach to (a handle; the manager only passes it on).
    QObject* hostWindow() const { return m_hostWindow; }
    void setHostWindow(QObject* window) { m_hostWindow = window; }
    // While set, no sheet is made or shown (the empty document's overlay reports progress instead).
    bool suppressUI() const { return m_suppressUI; }
    void setSuppressUI(bool suppress) { m_suppressUI = suppress; }
    bool isCurrentlyImporting() const { return bool(m_currentImportController); }
    bool isRunning() const { return m_runOpen; }
    // The Option key's state (from the sheet); also the application's session flag the cells show.
    bool resyncEverything() const { return m_resyncEverything; }
    void setResyncEverything(bool resync);
    // Whether the item's service can be set up and synced (always for the device and folders).
    bool isConfigured(const KesaSyncItem& item) const;

    // --- Entry points (main thread) ---
    // Every active item that needs no setup (services not configured are skipped with a log line);
    // with none, the sheet on its table page.
    void syncAll();
    // The sync preferences' item of that type alone; nothing when the list has none.
    void syncUsingItemType(KesaSyncItemType type);
    // A single-item run; an item that needs setup (or is not configured) starts nothing.
    void syncUsingItem(const KesaSyncItemPtr& item);
    // The sheet on its table page, unless a sheet exists.
    void syncUsingManager();
    // A one-off import of files and folders (local paths); no extensions: the importer's default set.
    void importFromURLs(const QStringList& paths, const std::optional<QSet<QString>>& acceptableFileExtensions);
    // Hides the sheet and starts the item's setup (login sheet, folder chooser or the service's
    // sign-in). Nothing for a service not configured.
    void setupSyncItem(const KesaSyncItemPtr& item);
    // The sheet's action button: stop a running run, else syncAll.
    void executeAction();
    // Sets the flags and asks the download and the import to stop; never waits.
    void stopSync();
    // The sheet's user dismissed the presented error: the run ends.
    void didFinishPresentingSyncError();
    // The window goes: no more interface, the run is stopped and ends on its own.
    void detach();

    // --- Callbacks of the interface ---
    void syncManagerSheetDidClose(KesaSyncManagerSheet& sheet);
    void cloudLoginSheetControllerDidEnd(KesaCloudLoginSheet& sheet, const std::optional<platform::ValueDictionary>& info);
    // What the folder chooser may pick: an existing folder that is not a document package.
    static bool shouldEnableURL(const QString& path);

    // --- State for the interface and tests ---
    KesaSyncManagerSheet* sheetController() const { return m_sheet.get(); }
    KesaCloudLoginSheet* cloudLoginSheetController() const { return m_loginSheet.get(); }
    BRCloudAccessController* currentCloudAccessController() const { return m_currentCloudAccessController.get(); }
    const std::vector<KesaSyncItemPtr>& currentSyncItems() const { return m_currentSyncItems; }
    // The run's counters; a new one for every run.
    std::shared_ptr<const KesaImportResult> globalImportResult() const { return m_globalImportResult; }

    // --- KesaImportControllerDelegate ---
    KesaData* kesaDataForKesaImportController(KesaImportController& controller) override;
    void kesaImportControllerDidFinishImportingData(KesaImportController& controller, KesaDataImport& collector) override;

    // --- BRCloudAccessControllerDownloadDelegate ---
    void BRCloudAccessControllerDidStartDownload(BRCloudAccessController& controller) override;
    void BRCloudAccessControllerDidCompleteDownloadStep(BRCloudAccessController& controller) override;
    void BRCloudAccessControllerDidFinishDownloadSuccess(BRCloudAccessController& controller, bool success) override;
    bool BRCloudAccessControllerDidFinishDownloadOfObject(BRCloudAccessController& controller, const platform::Value& object) override;

    // --- BRAuthorizationAccessControllerDelegate ---
    void authorizationAccessControllerDidFinishAuthorization(BRAuthorizationAccessController& controller) override;
    void authorizationAccessControllerDidCancelAuthorization(BRAuthorizationAccessController& controller) override;

private:
    // Queue (KesaSyncManager.cpp).
    void resetSyncItems();
    bool nextSyncItemAvailable() const;
    void startSync();
    void startNextSyncItem();
    void startCloudItem(const KesaSyncItemPtr& item);
    bool prepareImportControllerForCloudAccessController(BRCloudAccessController* controller);
    void finishedImportingData(KesaDataImport& collector, bool importStopped);
    void cleanupImportControllerAndContinueWithError(const std::optional<platform::Error>& error);
    void proceedToNextSyncItemOrEndSync();
    void endSyncAfterError(bool afterError);
    void presentImportResults();
    void postNotification(const QString& name, const void* sender, const platform::ValueDictionary& userInfo = {});

    // Services (KesaSyncManager+Cloud.cpp).
    std::shared_ptr<BRCloudAccessController> makeCurrentCloudControllerForItem(const KesaSyncItemPtr& item);
    void storeDownloadState(const BRCloudAccessController& controller);
    void processCloudDownloadDataForAccessController(BRCloudAccessController& controller);
    void releaseCurrentCloudController();
    static KesaSyncItemPtr itemOfController(const BRAuthorizationAccessController& controller);

    // Setup (KesaSyncManager+Setup.cpp).
    void startAuthorizationForItem(const KesaSyncItemPtr& item);
    void startAuthorizationUsingLoginSheetForController(const std::shared_ptr<BRCloudAccessController>& controller,
                                                        KesaSyncItemType type);

    // Sheet (KesaSyncManager+Sheet.cpp).
    void makeSyncManagerWithInitialPage(KesaSyncManagerSheetPage page);
    void showSyncManagerWithPage(KesaSyncManagerSheetPage page, const QString& initialTask);
    void showSyncManagerTable() { showSyncManagerWithPage(KesaSyncManagerSheetPageTable, QString()); }
    void showProgressTask(const QString& task);
    // Clears the field at once and lets the object go on a later turn of the main loop: the
    // object may be the one whose call is running.
    template <class T> static void releaseLater(std::shared_ptr<T>& object)
    {
        if (object) platform::MainQueue::post([held = std::move(object)] {});
    }

    std::shared_ptr<KesaData> m_data;
    std::shared_ptr<KesaDocumentSyncPreferences> m_syncPreferences;
    AppPreferences* m_appPreferences;
    KesaSyncEnvironment m_environment;
    QPointer<QObject> m_hostWindow;

    std::shared_ptr<KesaImportController> m_currentImportController;
    std::shared_ptr<KesaCloudLoginSheet> m_loginSheet;
    std::shared_ptr<BRCloudAccessController> m_currentCloudAccessController;
    std::shared_ptr<KesaSyncManagerSheet> m_sheet;
    std::vector<KesaSyncItemPtr> m_currentSyncItems;
    int64_t m_nextSyncItemIndex = 0;
    std::shared_ptr<KesaImportResult> m_globalImportResult = std::make_shared<KesaImportResult>();

    std::atomic<bool> m_syncStopped{false};
    bool m_suppressUI = false;
    bool m_isSingleItemSync = false;
    bool m_resyncEverything = false;
    bool m_runOpen = false;       // undo groups open, between startSync and endSyncAfterError
    bool m_detached = false;
    // Whether the object handed to the import last was taken (download worker only; written on
    // the main thread while that worker waits).
    bool m_lastObjectImported = false;
    std::shared_ptr<KesaSyncManager> m_keepAlive; // held by a running run
};
