// The setup of a sync item: the login sheet, the folder chooser and the services' sign-in.
#include "src/core/sync/KesaSyncManager.h"

#include "BRFramework/web/BRGarminConnectAccessInfo.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/values/Log.h"
#include "src/core/settings/KesaDocumentSyncPreferences.h"

#include <QFileInfo>

// Refused while a run is on, because a run and a setup use the same slot for their download
// controller.
void KesaSyncManager::setupSyncItem(const KesaSyncItemPtr& item)
{
    if (!item || m_runOpen) return;
    if (!isConfigured(*item)) {
        platform::log("Sync: %s is not configured and cannot be set up", qPrintable(item->name()));
        return;
    }
    // Hidden, not dismissed: the same sheet comes back on its table page afterwards.
    if (m_sheet) m_sheet->hideSheet();
    startAuthorizationForItem(item);
}

// Starts one of three roads: the folder chooser, the login sheet or the service's own sign-in. The
// answer comes later through a callback, so returning from here does not mean that the setup is
// done.
void KesaSyncManager::startAuthorizationForItem(const KesaSyncItemPtr& item)
{
    const KesaSyncItemType type = item->type();
    if (type == KesaSyncItemTypeLocalDevice) {
        BR_ASSERT(!"This should never be called, there is no authorization/setup for local sync");
        return;
    }
    if (type == KesaSyncItemTypeUserFolder) {
        if (!m_environment.userInterface) return;
        // A setup does not hold the manager as a run does, so the manager may be gone when the
        // chooser answers. The item is held by the closure itself.
        std::weak_ptr<KesaSyncManager> weak = weak_from_this();
        m_environment.userInterface->chooseFolder(m_hostWindow, [weak, item](std::optional<QString> path) {
            const std::shared_ptr<KesaSyncManager> self = weak.lock();
            if (!self) return;
            // With no path, or a path that is not an existing folder, the item keeps its old info.
            // Otherwise the whole info is replaced by a list of one URL, under the key
            // startNextSyncItem reads.
            if (path && QFileInfo(*path).isDir())
                item->setInfo(platform::Value(platform::ValueDictionary{
                    {kKesaSyncItemURLsInfoKey, platform::Value(platform::ValueArray{platform::Value(platform::URL::fileURLWithPath(*path))})}}));
            self->showSyncManagerTable();
        });
        return;
    }
    const std::shared_ptr<BRCloudAccessController> controller = makeCurrentCloudControllerForItem(item);
    // Null means the factory made nothing or the slot is still taken. The table page is shown
    // again because setupSyncItem has hidden the sheet.
    if (!controller) {
        showSyncManagerTable();
        return;
    }
    // These two need account details typed into the login sheet first. For the others the sign-in
    // starts directly and reports through the authorisation callbacks.
    if (type == KesaSyncItemTypeGarminConnect || type == KesaSyncItemTypeSuuntoMovescount)
        startAuthorizationUsingLoginSheetForController(controller, type);
    else
        controller->startAuthorization();
}

// The request names the keys under which the sheet returns what was typed;
// cloudLoginSheetControllerDidEnd then passes that answer to the controller.
void KesaSyncManager::startAuthorizationUsingLoginSheetForController(const std::shared_ptr<BRCloudAccessController>& controller,
                                                                     KesaSyncItemType type)
{
    if (m_loginSheet || !m_environment.userInterface) return;
    KesaCloudLoginRequest request;
    request.accessController = controller;
    if (type == KesaSyncItemTypeGarminConnect) {
        // The answer is given whole to the controller and to the sync preferences, so it has to
        // use the keys of the controller's own access info.
        request.nameAuthKey = QString::fromLatin1(kBRGarminConnectAccessInfoNameKey);
        request.passAuthKey = QString::fromLatin1(kBRGarminConnectAccessInfoPasswordKey);
        request.nameLabel = platform::localized(QStringLiteral("CLOUD:LABEL:GC:NAME"));
        request.passwordLabel = platform::localized(QStringLiteral("CLOUD:LABEL:GC:PASSWORD"));
    } else {
        // Only an address is asked for here, so the password key and label stay unset. The same
        // key is used to read the answer back.
        request.nameAuthKey = kKesaWindowControllerSuuntMovescountEmailKey;
        request.nameLabel = platform::localized(QStringLiteral("CLOUD:LABEL:SM:EMAIL"));
    }
    m_loginSheet = m_environment.userInterface->makeCloudLoginSheet(*this, request);
    if (m_loginSheet) m_loginSheet->displaySheetForWindow(m_hostWindow);
}

// Without an answer or a current item the setup ends with nothing stored. Garmin Connect's details
// are stored without contacting the service here; a refused login shows up in a run, through
// loginFailed.
void KesaSyncManager::cloudLoginSheetControllerDidEnd(KesaCloudLoginSheet& sheet, const std::optional<platform::ValueDictionary>& info)
{
    // A sheet that is no longer the manager's own is ignored, so a late answer cannot disturb a
    // newer setup.
    if (&sheet != m_loginSheet.get()) return;
    // The sheet is the caller, so it must outlive this call; the field is cleared at once so that
    // a new login sheet can be made.
    releaseLater(m_loginSheet);
    const std::shared_ptr<BRCloudAccessController> controller = m_currentCloudAccessController;
    const KesaSyncItemPtr item = controller ? itemOfController(*controller) : nullptr;
    if (info && item) {
        if (item->type() == KesaSyncItemTypeGarminConnect) {
            controller->setAuthorizationInfo(*info);
            m_syncPreferences->setInfoForType(platform::Value(*info), KesaSyncItemTypeGarminConnect);
        } else if (item->type() == KesaSyncItemTypeSuuntoMovescount) {
            // The service's sign-in goes on with the address; it ends in the authorisation callbacks.
            controller->setAuthorizationInfo(
                {{kKesaWindowControllerSuuntMovescountEmailKey, info->value(kKesaWindowControllerSuuntMovescountEmailKey)}});
            controller->startAuthorization();
            // Returns before the release below: the controller has to stay current until its
            // sign-in has ended.
            return;
        }
    }
    // Reached when Garmin Connect's details were stored, when there was no answer and when no item
    // was found.
    releaseCurrentCloudController();
    showSyncManagerTable();
}

void KesaSyncManager::authorizationAccessControllerDidFinishAuthorization(BRAuthorizationAccessController& controller)
{
    const KesaSyncItemPtr item = itemOfController(controller);
    platform::log("Authorized %s", item ? qPrintable(item->name()) : "an unknown service");
    // Garmin Connect's account is stored from the login sheet.
    if (item && item->type() != KesaSyncItemTypeGarminConnect && KesaSyncItem::keepsInfoSecret(item->type())) {
        // What is stored here is what makeCurrentCloudControllerForItem gives to the next
        // controller of this type, so a later run can use the sign-in.
        if (const std::optional<platform::ValueDictionary> info = controller.authorizationInfo())
            m_syncPreferences->setInfoForType(platform::Value(*info), item->type());
    }
    // The comparison keeps a late callback of an older controller from releasing a newer one.
    if (&controller == m_currentCloudAccessController.get()) releaseCurrentCloudController();
    showSyncManagerTable();
}

// Ends the setup like a finished one, but leaves the account info stored earlier as it was.
void KesaSyncManager::authorizationAccessControllerDidCancelAuthorization(BRAuthorizationAccessController& controller)
{
    const KesaSyncItemPtr item = itemOfController(controller);
    platform::log("Authorization canceled %s", item ? qPrintable(item->name()) : "an unknown service");
    if (&controller == m_currentCloudAccessController.get()) releaseCurrentCloudController();
    showSyncManagerTable();
}

// A missing path fails isDir. The suffix is compared as well because isBundle recognises packages
// only on Apple's platforms; the case does not matter, so a folder "Log.KesaLog4" is refused too.
bool KesaSyncManager::shouldEnableURL(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isBundle() && info.suffix().compare(QStringLiteral("kesalog4"), Qt::CaseInsensitive) != 0;
}
