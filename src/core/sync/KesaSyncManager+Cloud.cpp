// The web services' road: making a service's controller, its download reports, each downloaded
// object imported on the download's worker, the end of a download.
#include "src/core/sync/KesaSyncManager.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Log.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentSyncPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataAuxiliaryProperties.h"

namespace {

// Where a service's download state is kept in the document; the services not named keep none.
std::optional<KesaDataAuxiliaryProperties::Service> stateServiceForType(KesaSyncItemType type)
{
    // Both the reading of a state in makeCurrentCloudControllerForItem and its writing in
    // storeDownloadState go through this mapping, so a service added here has its state read and
    // written under the same key.
    switch (type) {
    case KesaSyncItemTypeGarminConnect: return KesaDataAuxiliaryProperties::GarminConnect;
    case KesaSyncItemTypeSuuntoMovescount: return KesaDataAuxiliaryProperties::SuuntoMovescount;
    case KesaSyncItemTypeStrava: return KesaDataAuxiliaryProperties::Strava;
    case KesaSyncItemTypeRunKeeper: return KesaDataAuxiliaryProperties::RunKeeper;
    case KesaSyncItemTypeMapMyFitness: return KesaDataAuxiliaryProperties::MapMyFitness;
    default: return std::nullopt;
    }
}

// MapMyFitness is given its state but never writes one.
bool storesDownloadState(KesaSyncItemType type)
{
    // The has_value half is what lets storeDownloadState dereference stateServiceForType without a
    // check of its own.
    return type != KesaSyncItemTypeMapMyFitness && stateServiceForType(type).has_value();
}

// Picks the services whose results are collected from outputDataObjects at the download's end and
// given straight to the athlete's log, without the import controller.
bool deliversMeasurements(KesaSyncItemType type)
{
    return type == KesaSyncItemTypeWithings || type == KesaSyncItemTypeFitbit;
}

} // namespace

// The cast is unchecked: it relies on makeCurrentCloudControllerForItem having set a KesaSyncItem
// as the represented object. A controller with none gives null, which the callers test for.
KesaSyncItemPtr KesaSyncManager::itemOfController(const BRAuthorizationAccessController& controller)
{
    return std::static_pointer_cast<KesaSyncItem>(controller.representedObject());
}

// Serves both a run and a setup, which share the one current slot. Returns null when the slot is
// taken or the factory makes nothing, so callers must handle null; the slot is filled only once
// the controller has its item, window, account info and state.
std::shared_ptr<BRCloudAccessController> KesaSyncManager::makeCurrentCloudControllerForItem(const KesaSyncItemPtr& item)
{
    BR_ASSERT(!m_currentCloudAccessController);
    if (m_currentCloudAccessController) return nullptr;
    const KesaSyncItemType type = item->type();
    std::shared_ptr<BRCloudAccessController> controller = m_environment.controllers->makeController(
        type, m_appPreferences->cloudDownloadLimit(), m_appPreferences->numberOfDaysToDownloadFromCloudSync(), this);
    if (!controller) return nullptr;
    // The callbacks find their item only through the represented object, so it must be set before
    // a download or sign-in starts.
    controller->setRepresentedObject(item);
    controller->setSheetHost(m_hostWindow);
    // A value that is no dictionary, such as one for an account not stored yet, is not passed on,
    // and the controller keeps what it was made with.
    const platform::Value info = m_syncPreferences->infoForType(type);
    if (info.isDictionary()) controller->setAuthorizationInfo(info.toDictionary());
    if (const auto service = stateServiceForType(type)) {
        const platform::Value state = m_data->auxiliaryProperties()->downloadState(*service);
        if (state.isDictionary()) controller->setDownloadState(state.toDictionary());
    }
    // Only a single-item run started with Option held downloads everything again.
    controller->setResyncEverything(m_resyncEverything && m_isSingleItemSync);
    m_currentCloudAccessController = controller;
    return controller;
}

// The slot is empty on return, so the next item's controller can be made in the same turn, before
// the old one is destroyed.
void KesaSyncManager::releaseCurrentCloudController()
{
    releaseLater(m_currentCloudAccessController);
}

// Starts a service's item in a fixed order: the controller, then the import controller its objects
// go to, then the delegate, and the download last, because its reports need all of these.
void KesaSyncManager::startCloudItem(const KesaSyncItemPtr& item)
{
    const std::shared_ptr<BRCloudAccessController> controller = makeCurrentCloudControllerForItem(item);
    if (!controller) {
        // A service without its controller would leave the run waiting for an end that never comes.
        platform::log("Sync: no download for %s", qPrintable(item->name()));
        proceedToNextSyncItemOrEndSync();
        return;
    }
    controller->setSendIndividualObjectsOnBackgroundThread(true);
    // Must come before startDownload: BRCloudAccessControllerDidFinishDownloadOfObject turns
    // objects away while there is no import controller.
    prepareImportControllerForCloudAccessController(controller.get());
    // Replaces the general import text, which the preparation has just shown, with one that names
    // the service.
    showProgressTask(platform::format(platform::localized(QStringLiteral("UI:OSX:SyncManager:Processing:%@")), item->name()));
    controller->setDownloadDelegate(this);
    controller->startDownload();
}

// Called before each object is merged and once more at the download's end, so the stored state
// keeps pace with the document during a long download.
void KesaSyncManager::storeDownloadState(const BRCloudAccessController& controller)
{
    const KesaSyncItemPtr item = itemOfController(controller);
    if (!item || !storesDownloadState(item->type())) return;
    const std::optional<platform::ValueDictionary> state = controller.downloadState();
    // A controller without a state leaves the one already in the document as it is.
    if (!state) return;
    m_data->auxiliaryProperties()->setDownloadState(*stateServiceForType(item->type()), platform::Value(*state));
}

void KesaSyncManager::BRCloudAccessControllerDidStartDownload(BRCloudAccessController& controller)
{
    const KesaSyncItemPtr item = itemOfController(controller);
    if (m_sheet && item && !m_suppressUI)
        m_sheet->showProgress(platform::format(platform::localized(QStringLiteral("UI:OSX:SyncManager:Processing:%@")), item->name()),
                              QString(), true, 0.0);
}

void KesaSyncManager::BRCloudAccessControllerDidCompleteDownloadStep(BRCloudAccessController& controller)
{
    if (!m_sheet || m_suppressUI) return;
    const int64_t total = controller.totalSteps();
    // Step 3 of 12 gives 0.25. With a total below 1 there is nothing to divide by, so the bar is
    // shown as indeterminate with 0.0.
    const double progress = total < 1 ? 0.0 : double(controller.progressStep()) / double(total);
    m_sheet->showProgress(QString(), controller.currentTaskName(), total < 1, progress);
}

// The result tells the download controller whether the object was taken, and only then does the
// object enter the download state. importData leads through
// kesaImportControllerDidFinishImportingData to finishedImportingData, which sets
// m_lastObjectImported on the main thread before importData returns here.
bool KesaSyncManager::BRCloudAccessControllerDidFinishDownloadOfObject(BRCloudAccessController&, const platform::Value& object)
{
    // The import controller lives until the download's end, which comes after this call.
    const std::shared_ptr<KesaImportController> importer = m_currentImportController;
    // After a stop the object is reported as not taken, so it stays out of the download state.
    if (m_syncStopped.load() || !importer) return false;
    // One import controller serves all objects of a download, so it is reset before it gets the
    // next one.
    importer->resetData();
    // An object that is not a list is wrapped into a list of one, since importData takes an array.
    importer->importData(object.isArray() ? object.toArray() : platform::ValueArray{object}, true);
    return m_lastObjectImported;
}

// The success flag is not used: both outcomes take the same road, and a failed login is asked of
// the controller later. The delegate is cleared first, so the finished controller has no download
// delegate while it waits for its release.
void KesaSyncManager::BRCloudAccessControllerDidFinishDownloadSuccess(BRCloudAccessController& controller, bool)
{
    controller.setDownloadDelegate(nullptr);
    processCloudDownloadDataForAccessController(controller);
}

// Ends a service's item on the main thread: picks up a login error or the measurements, stores the
// state, empties the slot and hands over to the next item or the error page.
void KesaSyncManager::processCloudDownloadDataForAccessController(BRCloudAccessController& controller)
{
    const bool isCurrent = &controller == m_currentCloudAccessController.get();
    if (!isCurrent)
        platform::log("Error in processCloudDownloadDataForAccessController: Cloud controller %s is not the current controller",
                      qPrintable(controller.serviceName()));
    const KesaSyncItemPtr item = itemOfController(controller);
    // Without an item the type falls back to the local device, which matches neither branch below,
    // so only the closing steps are carried out.
    const KesaSyncItemType type = item ? item->type() : KesaSyncItemTypeLocalDevice;
    std::optional<platform::Error> error;
    if (!m_syncStopped.load()) {
        if (type == KesaSyncItemTypeGarminConnect && controller.loginFailed()) {
            // The title, then on its own line the reason (the sheet shows them as such).
            const QString service = controller.serviceName();
            error = platform::Error(kKesaSyncErrorDomain, 0,
                                    platform::format(platform::localized(QStringLiteral("CLOUD:ImportFailed:Title: %@")), service) +
                                        QLatin1Char('\n') +
                                        platform::format(platform::localized(QStringLiteral("CLOUD:ImportFailed:Description:%@")), service));
        } else if (deliversMeasurements(type)) {
            // Outputs that are no dictionaries are dropped. Fitbit's entries go through
            // importWithingsHistory too, and the count it returns is added to the run's result.
            std::vector<platform::ValueDictionary> measures;
            for (const platform::Value& output : controller.outputDataObjects())
                if (output.isDictionary()) measures.push_back(output.toDictionary());
            // Always checked: a resync delivers every entry again.
            if (!measures.empty() && m_data->athlete())
                m_globalImportResult->increaseNumberOfImportedAthleteLogEntriesBy(m_data->athlete()->importWithingsHistory(measures, true));
        }
    }
    // Also after a stop: the state holds exactly the objects that were imported.
    if (isCurrent) {
        // The state is read from the controller before the slot is emptied. A controller that is
        // not the current one touches neither the document's state nor the slot.
        storeDownloadState(controller);
        releaseCurrentCloudController();
    }
    // Comes last because it may start the next service at once, and that needs the slot to be
    // empty. With an error set, the run waits on the sheet or ends instead.
    cleanupImportControllerAndContinueWithError(error);
}
