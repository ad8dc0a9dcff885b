/*
 * Decides whether a sync source is ready for use and builds the access controller that downloads
 * from it. The item type is turned into a service name, which selects the web service
 * configuration in the preferences; that configuration is checked by isConfigured and then handed
 * to the new controller. Types that keep no secret information count as configured without any
 * lookup, yet get no controller. The name switch, hasController and the switch in makeController
 * each list the web services, so a new service has to be entered in all three.
 */
#include "src/core/sync/KesaSyncControllerFactory.h"

#include "BRFramework/web/BRFitbitAccessController.h"
#include "BRFramework/web/BRGarminConnectAccessController.h"
#include "BRFramework/web/BRMapMyFitnessAccessController.h"
#include "BRFramework/web/BRRunKeeperAccessController.h"
#include "BRFramework/web/BRStravaAccessController.h"
#include "BRFramework/web/BRSuuntoMovescountAccessController.h"
#include "BRFramework/web/BRWithingsAccessController.h"
#include "src/core/settings/AppPreferences.h"

// The name is the key under which the preferences are asked for the configuration, so changing one
// detaches the settings kept under it. Local devices and user folders have no web service and give
// a null string.
QString KesaSettingsSyncControllerFactory::serviceNameForType(KesaSyncItemType type)
{
    switch (type) {
    case KesaSyncItemTypeGarminConnect: return QStringLiteral("GarminConnect");
    case KesaSyncItemTypeSuuntoMovescount: return QStringLiteral("SuuntoMovescount");
    case KesaSyncItemTypeStrava: return QString::fromLatin1(BRStravaAccessController::kServiceName);
    case KesaSyncItemTypeRunKeeper: return QString::fromLatin1(BRRunKeeperAccessController::kServiceName);
    case KesaSyncItemTypeMapMyFitness: return QString::fromLatin1(BRMapMyFitnessAccessController::kServiceName);
    case KesaSyncItemTypeWithings: return QString::fromLatin1(BRWithingsAccessController::kServiceName);
    case KesaSyncItemTypeFitbit: return QString::fromLatin1(BRFitbitAccessController::kServiceName);
    case KesaSyncItemTypeLocalDevice:
    case KesaSyncItemTypeUserFolder: break;
    }
    // Also reached by a value outside the enumeration, since the switch has no default.
    return QString();
}

namespace {

// The services whose download controller the program has.
bool hasController(KesaSyncItemType type)
{
    switch (type) {
    case KesaSyncItemTypeGarminConnect:
    case KesaSyncItemTypeSuuntoMovescount:
    case KesaSyncItemTypeMapMyFitness:
    case KesaSyncItemTypeStrava:
    case KesaSyncItemTypeRunKeeper:
    case KesaSyncItemTypeFitbit:
    case KesaSyncItemTypeWithings: return true;
    default: return false;
    }
}

} // namespace

bool KesaSettingsSyncControllerFactory::isConfigured(KesaSyncItemType type) const
{
    // Has to come first: sources without secret information have no web configuration to examine.
    if (!KesaSyncItem::keepsInfoSecret(type)) return true;
    const BRWebServiceConfiguration configuration = m_preferences.webServiceConfiguration(serviceNameForType(type));
    // Garmin Connect signs on with the user's account: it needs its hosts, no client id.
    if (type == KesaSyncItemTypeGarminConnect) return !configuration.apiHost.isEmpty();
    // Both halves are needed: a complete configuration is of no use for a type that makeController
    // cannot build.
    return hasController(type) && configuration.isConfigured();
}

// Returns nullptr when the type is not configured or needs no web access, so callers have to test
// the result. The limit, the day count and the delegate are passed on unchanged.
std::shared_ptr<BRCloudAccessController> KesaSettingsSyncControllerFactory::makeController(
    KesaSyncItemType type, int64_t downloadLimit, int64_t syncDays, BRAuthorizationAccessControllerDelegate* delegate)
{
    // The second test is not redundant, because isConfigured answers true for the types without
    // secret information.
    if (!isConfigured(type) || !KesaSyncItem::keepsInfoSecret(type)) return nullptr;
    // Read again here because isConfigured reports only yes or no and does not hand out the
    // configuration it examined.
    const BRWebServiceConfiguration configuration = m_preferences.webServiceConfiguration(serviceNameForType(type));
    switch (type) {
    case KesaSyncItemTypeGarminConnect:
        return std::make_shared<BRGarminConnectAccessController>(downloadLimit, syncDays, configuration, delegate);
    case KesaSyncItemTypeSuuntoMovescount:
        return std::make_shared<BRSuuntoMovescountAccessController>(downloadLimit, syncDays, configuration, delegate);
    case KesaSyncItemTypeMapMyFitness:
        return std::make_shared<BRMapMyFitnessAccessController>(downloadLimit, syncDays, configuration, delegate);
    case KesaSyncItemTypeStrava: return std::make_shared<BRStravaAccessController>(downloadLimit, syncDays, configuration, delegate);
    case KesaSyncItemTypeRunKeeper:
        return std::make_shared<BRRunKeeperAccessController>(downloadLimit, syncDays, configuration, delegate);
    case KesaSyncItemTypeFitbit: return std::make_shared<BRFitbitAccessController>(downloadLimit, syncDays, configuration, delegate);
    case KesaSyncItemTypeWithings:
        return std::make_shared<BRWithingsAccessController>(downloadLimit, syncDays, configuration, delegate);
    default: return nullptr;
    }
}
