// The queue of a run: starting it, one item after another, the import's hand-over and the end.
#include "src/core/sync/KesaSyncManager.h"

#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/values/Log.h"
#include "src/core/import/device/KesaImportControllerDeviceSync.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentSyncPreferences.h"
#include "src/core/store/KesaData.h"

KesaSyncManager::KesaSyncManager(std::shared_ptr<KesaData> data, KesaSyncEnvironment environment)
    : m_data(std::move(data)), m_environment(std::move(environment))
{
    // Settled first, because the default factory made below keeps a reference to these
    // preferences.
    m_appPreferences = m_environment.appPreferences ? m_environment.appPreferences : &AppPreferences::sharedPreferences();
    if (!m_environment.controllers)
        m_environment.controllers = std::make_shared<KesaSettingsSyncControllerFactory>(*m_appPreferences);
    if (!m_environment.makeImportController) m_environment.makeImportController = [] { return makeBuiltInImportController(); };
    if (m_data && m_data->preferences()) m_syncPreferences = m_data->preferences()->syncPreferences();
    // A document without sync preferences gets an object of the manager's own, so the rest of the
    // code can use the pointer without testing it.
    if (!m_syncPreferences) m_syncPreferences = std::make_shared<KesaDocumentSyncPreferences>();
}

KesaSyncManager::~KesaSyncManager() = default;

void KesaSyncManager::setResyncEverything(bool resync)
{
    m_resyncEverything = resync;
    m_appPreferences->setSessionSyncEverythingFlag(resync);
}

bool KesaSyncManager::isConfigured(const KesaSyncItem& item) const
{
    return m_environment.controllers->isConfigured(item.type());
}

// ---------------------------------------------------------------------------------------------
// Entry points

void KesaSyncManager::resetSyncItems()
{
    m_currentSyncItems.clear();
    m_nextSyncItemIndex = 0;
    // A new object instead of cleared counters: the previous one was handed to the sheet's result
    // page by shared pointer and must not change under it.
    m_globalImportResult = std::make_shared<KesaImportResult>();
    m_data->setClearLatestImportActivityIdsWithFirstNewActivity(true);
    m_isSingleItemSync = false;
}

void KesaSyncManager::syncAll()
{
    if (m_runOpen) return;
    resetSyncItems();
    for (const KesaSyncItemPtr& item : m_syncPreferences->items()) {
        // These are passed over without a log line; only an item that is ready but whose service
        // is not configured is logged.
        if (!item->active() || item->requiresSetup()) continue;
        if (!isConfigured(*item)) {
            platform::log("Sync: %s is not configured and was skipped", qPrintable(item->name()));
            continue;
        }
        m_currentSyncItems.push_back(item);
    }
    if (!m_currentSyncItems.empty()) startSync();
    else syncUsingManager();
}

void KesaSyncManager::syncUsingItemType(KesaSyncItemType type)
{
    if (KesaSyncItemPtr item = m_syncPreferences->itemForType(type)) syncUsingItem(item);
}

void KesaSyncManager::syncUsingItem(const KesaSyncItemPtr& item)
{
    if (m_runOpen || !item) return;
    resetSyncItems();
    // Has to follow resetSyncItems, which clears the flag. Together with m_resyncEverything it
    // decides whether a service downloads everything again.
    m_isSingleItemSync = true;
    // An item left out here leaves the queue empty, and startSync then returns without opening a
    // run.
    if (!item->requiresSetup() && isConfigured(*item)) m_currentSyncItems.push_back(item);
    startSync();
}

// All paths go into one queue item, so they share one import controller and are imported in one
// go.
void KesaSyncManager::importFromURLs(const QStringList& paths, const std::optional<QSet<QString>>& acceptableFileExtensions)
{
    if (m_runOpen) return;
    resetSyncItems();
    platform::ValueArray urls;
    for (const QString& path : paths) urls.push_back(platform::Value(platform::URL::fileURLWithPath(path)));
    // Stays null when no extensions were given, which extensionsOf turns back into no set. An
    // empty set becomes an empty list instead and stays distinct from that.
    platform::Value extensions;
    if (acceptableFileExtensions) {
        platform::ValueArray list;
        for (const QString& extension : *acceptableFileExtensions) list.push_back(platform::Value(extension));
        extensions = platform::Value(std::move(list));
    }
    m_currentSyncItems.push_back(KesaSyncItem::itemWithURLs(urls, true, extensions));
    startSync();
}

void KesaSyncManager::executeAction()
{
    // The queue is emptied whenever a run ends, so items in it mean that a run is on, including
    // one that waits for its error to be dismissed.
    if (!m_currentSyncItems.empty() || m_currentImportController) stopSync();
    else syncAll();
}

void KesaSyncManager::stopSync()
{
    // The flag is set before the others are told to stop, so a callback that arrives meanwhile
    // already sees it.
    m_syncStopped.store(true);
    if (m_sheet) m_sheet->syncStopping();
    if (m_currentCloudAccessController) m_currentCloudAccessController->stopDownload();
    if (m_currentImportController) m_currentImportController->stopImport();
}

void KesaSyncManager::didFinishPresentingSyncError()
{
    // The run was kept open while the error was shown; this is the step that closes it.
    if (m_runOpen) endSyncAfterError(true);
}

// The flags come before the stop, so the run's remaining steps find the interface already switched
// off. The sheets are let go after it, since stopSync still tells the sheet.
void KesaSyncManager::detach()
{
    m_detached = true;
    m_suppressUI = true;
    m_hostWindow = nullptr;
    // With no run to stop, a controller here belongs to a setup. It loses its delegate because
    // nothing holds the manager for it, and a sign-in answered later must not call back into it.
    if (m_runOpen) stopSync();
    else if (m_currentCloudAccessController) m_currentCloudAccessController->setDelegate(nullptr);
    releaseLater(m_sheet);
    releaseLater(m_loginSheet);
}

// ---------------------------------------------------------------------------------------------
// The run

bool KesaSyncManager::nextSyncItemAvailable() const
{
    // The index points at the item to start next: with three items, 0 to 2 are available and 3
    // ends the run. A stop makes the answer false too, which drops the items still waiting.
    return !m_syncStopped.load() && m_nextSyncItemIndex >= 0 && m_nextSyncItemIndex < int64_t(m_currentSyncItems.size());
}

void KesaSyncManager::startSync()
{
    // Cleared before the test below, which would otherwise refuse to start after a stopped run.
    m_syncStopped.store(false);
    if (!nextSyncItemAvailable()) return;
    // A run lasts over many turns of the main loop, so grouping by event would split it.
    // endSyncAfterError makes the same test for an undo manager, which keeps the opened and closed
    // groups in balance.
    if (platform::UndoManager* undo = m_data->undoManager()) {
        // Two nested groups: whatever the run's imports group and name inside stays one step.
        undo->setGroupsByEvent(false);
        undo->beginUndoGrouping();
        undo->setActionName(KesaData::undoName(QStringLiteral("UNDO:Sync")));
        undo->beginUndoGrouping();
    }
    // From here on the run must end through endSyncAfterError, which closes the undo groups and
    // lets go of m_keepAlive.
    m_runOpen = true;
    m_keepAlive = shared_from_this();
    makeSyncManagerWithInitialPage(KesaSyncManagerSheetPageProgress);
    if (m_sheet) {
        m_sheet->setIndeterminate(true);
        m_sheet->syncStarted();
    }
    startNextSyncItem();
    postNotification(kKesaSyncManagerStartedDataImportNotificationName, this);
}

namespace {

// Takes URL objects as well as plain path strings and keeps their order; values of other kinds are
// left out.
QStringList pathsOfURLs(const platform::ValueArray& urls)
{
    QStringList paths;
    for (const platform::Value& url : urls) {
        if (const auto object = url.toObject<platform::URL>()) paths << object->path();
        else if (url.isString()) paths << url.toString();
    }
    return paths;
}

// Null gives no set, which leaves the choice to the importer. A list gives its entries in lower
// case, so "FIT" and "fit" become one entry, and a value of another kind gives an empty set.
std::optional<QSet<QString>> extensionsOf(const platform::Value& value)
{
    if (value.isNull()) return std::nullopt;
    QSet<QString> extensions;
    if (value.isArray())
        for (const platform::Value& extension : value.toArray()) extensions.insert(extension.toString().toLower());
    return extensions;
}

} // namespace

// The index is not checked here: callers must have seen nextSyncItemAvailable return true. An
// item's work goes on after this returns, and its end leads to
// cleanupImportControllerAndContinueWithError.
void KesaSyncManager::startNextSyncItem()
{
    const KesaSyncItemPtr item = m_currentSyncItems[size_t(m_nextSyncItemIndex)];
    // Advanced before the item starts, because startCloudItem may move on at once when it gets no
    // controller; with the old index the same item would be started again without end.
    ++m_nextSyncItemIndex;
    switch (item->type()) {
    case KesaSyncItemTypeUserFolder: {
        const platform::ValueDictionary info = item->info().toDictionary();
        if (!prepareImportControllerForCloudAccessController(nullptr)) return;
        m_currentImportController->importURLs(pathsOfURLs(info.value(kKesaSyncItemURLsInfoKey).toArray()),
                                              info.value(kKesaSyncItemIsFileImportInfoKey).toBool(),
                                              extensionsOf(info.value(kKesaSyncItemAcceptableFileExtensionsInfoKey)));
        return;
    }
    case KesaSyncItemTypeLocalDevice:
        if (!prepareImportControllerForCloudAccessController(nullptr)) return;
        m_currentImportController->syncDevice();
        return;
    // The web services end up here; startCloudItem prepares their import controller itself, once
    // the download controller exists.
    default: startCloudItem(item); return;
    }
}

// Makes the item's import controller on the main thread. Returns false and leaves the existing one
// alone if the previous item has not released its own yet. The argument is null for files, folders
// and the device.
bool KesaSyncManager::prepareImportControllerForCloudAccessController(BRCloudAccessController* controller)
{
    if (m_currentImportController) return false;
    showProgressTask(platform::localized(QStringLiteral("UI:OSX:SyncManager:Importing Data")));
    m_currentImportController = m_environment.makeImportController();
    // All items of a run share this result, so their counts add up to one total for the result
    // page.
    m_currentImportController->setImportResult(m_globalImportResult);
    const KesaSyncItemPtr item = controller ? itemOfController(*controller) : nullptr;
    m_currentImportController->prepareImportWithDelegate(this, item && item->type() == KesaSyncItemTypeGarminConnect);
    return true;
}

KesaData* KesaSyncManager::kesaDataForKesaImportController(KesaImportController&)
{
    return m_data.get();
}

// Called on a worker. The merge is done on the main thread while the worker waits, which keeps the
// controller, the collector and the locals captured by reference valid.
void KesaSyncManager::kesaImportControllerDidFinishImportingData(KesaImportController& controller, KesaDataImport& collector)
{
    bool fromService = false;
    platform::MainQueue::postAndWait([&] {
        // Read inside the block because the slot belongs to the main thread.
        fromService = bool(m_currentCloudAccessController);
        finishedImportingData(collector, controller.importStopped());
    });
    // A file, folder or device item goes on once the import's worker is done with its controller
    // (this call is the last thing the run does with it). A service's import goes on at the
    // download's end.
    if (!fromService)
        platform::MainQueue::post([self = shared_from_this()] { self->cleanupImportControllerAndContinueWithError(std::nullopt); });
}

// Runs on the main thread while the worker waits: stores the state reached so far, merges the
// collector into the document and corrects the counts.
void KesaSyncManager::finishedImportingData(KesaDataImport& collector, bool importStopped)
{
    // Set to false first, so an early return reports the object as not taken.
    m_lastObjectImported = false;
    if (m_syncStopped.load() || importStopped) return;
    // Everything the download state holds so far was imported before (the controller adds an
    // object only once its import was taken).
    if (m_currentCloudAccessController) storeDownloadState(*m_currentCloudAccessController);
    const bool hasActivities = collector.countOfActivities() > 0;
    // The difference below corrects the run's total: with 10 entries counted by the import and 7
    // taken by the document, -3 is added.
    const int64_t logEntriesCounted = collector.importResult().numberOfImportedAthleteLogEntries();
    const int64_t logEntriesTaken =
        collector.mergeIntoDocument(*m_data, m_appPreferences->addEstimatedPowerAfterImport(), true);
    // Entries the log already held are not counted as imported.
    m_globalImportResult->increaseNumberOfImportedAthleteLogEntriesBy(logEntriesTaken - logEntriesCounted);
    // Posted after the merge, so observers find the new activities in the document.
    if (hasActivities) postNotification(kKesaSyncManagerAddedNewActivitiesNotificationName, this);
    // An object without activities still counts as taken. Only one in an unknown format does not,
    // and it stays out of the download state.
    m_lastObjectImported = !collector.importResult().dataInUnknownFormat();
}

void KesaSyncManager::cleanupImportControllerAndContinueWithError(const std::optional<platform::Error>& error)
{
    // Released before anything else, since prepareImportControllerForCloudAccessController refuses
    // the next item while an import controller exists.
    releaseLater(m_currentImportController);
    // A call that comes when the run has already ended stops here, with only the import controller
    // released.
    if (!m_runOpen) return;
    if (!error) {
        proceedToNextSyncItemOrEndSync();
    } else if (m_suppressUI || !m_sheet) {
        // Nothing can present the error: the run ends as after a dismissed one.
        platform::log("Sync: %s", qPrintable(error->text));
        endSyncAfterError(true);
    } else {
        // The run and its undo groups stay open until didFinishPresentingSyncError. The items
        // still waiting are not started after an error.
        m_sheet->showErrorAndReturn(*error);
    }
}

// A stopped run ends here as well, because nextSyncItemAvailable is false once the stop flag is
// set.
void KesaSyncManager::proceedToNextSyncItemOrEndSync()
{
    if (nextSyncItemAvailable()) startNextSyncItem();
    else endSyncAfterError(false);
}

void KesaSyncManager::endSyncAfterError(bool afterError)
{
    if (!m_runOpen) return;
    // Cleared first, so a second call, for instance from an observer of the notification below,
    // returns at the test above.
    m_runOpen = false;
    if (platform::UndoManager* undo = m_data->undoManager()) {
        // Two ends for the two groups that startSync opened; grouping by event is turned on again
        // only after both are closed.
        undo->endUndoGrouping();
        undo->endUndoGrouping();
        undo->setGroupsByEvent(true);
    }
    postNotification(kKesaSyncManagerFinishedDataImportNotificationName, this,
                     {{kKesaSyncManagerFinishedDataImportNumberOfNewActivitiesKey,
                       platform::Value(int64_t(m_globalImportResult->numberOfImportedActivities()))}});
    // The reference is dropped on a later turn, so the manager still exists for the rest of this
    // method even if this was the last one.
    releaseLater(m_keepAlive);
    // An error with nothing imported leads back to the table page without a result page or a
    // completed notification. If something was imported before the error, the results are shown as
    // usual.
    if (afterError && m_globalImportResult->isEmpty()) {
        resetSyncItems();
        if (m_sheet && !m_suppressUI) m_sheet->showTable();
        return;
    }
    QString completed;
    // The empty case is tested first, because a run that brought nothing has 0 activities as well.
    // A run with new activities posts neither of the two.
    if (m_globalImportResult->isEmptyRegardlessOfErrors()) completed = kKesaSyncManagerCompletedEmptySyncNotificationName;
    else if (m_globalImportResult->numberOfImportedActivities() == 0) completed = kKesaSyncManagerCompletedNoActivitiesNotificationName;
    // Emptied before the results are shown, so the sheet's action button starts a new run instead
    // of stopping this one.
    m_currentSyncItems.clear();
    presentImportResults();
    if (!completed.isEmpty()) postNotification(completed, m_data.get());
}

void KesaSyncManager::presentImportResults()
{
    // Files the run refused are always told: while an empty window's panel stands in for the sheet
    // it shows progress, never which files were refused, so the result page comes all the same.
    const bool refused = !m_globalImportResult->urlsWithUnknownFormat().isEmpty() ||
                         !m_globalImportResult->urlsWithOpenErrors().isEmpty();
    const bool suppressed = m_suppressUI;
    if (suppressed && (!refused || m_detached)) return;
    // After a stop with nothing to tell, the sheet is closed instead of showing an empty result
    // page.
    if (m_syncStopped.load() && m_globalImportResult->isEmpty()) {
        if (m_sheet) m_sheet->dismissSheet();
        return;
    }
    // Lifted for the next call only, which would return at once while the flag is set, and then
    // put back to what it was.
    m_suppressUI = false;
    showSyncManagerWithPage(KesaSyncManagerSheetPageResult, QString());
    m_suppressUI = suppressed;
    if (m_sheet) m_sheet->showResult(m_globalImportResult);
}

void KesaSyncManager::postNotification(const QString& name, const void* sender, const platform::ValueDictionary& userInfo)
{
    platform::NotificationCenter::defaultCenter().post(name, sender, userInfo);
}
