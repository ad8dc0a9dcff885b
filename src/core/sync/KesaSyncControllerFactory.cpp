#include "src/core/sync/KesaSyncControllerFactory.h"

#include "BRFramework/web/BRMapMyFitnessAccessController.h"
#include "src/core/settings/AppPreferences.h"

QString KesaSettingsSyncControllerFactory::serviceNameForType(KesaSyncItemType type)
{
    switch (type) {
    case KesaSyncItemTypeGarminConnect: return QStringLiteral("GarminConnect");
    case KesaSyncItemTypeSuuntoMovescount: return QStringLiteral("SuuntoMovescount");
    case KesaSyncItemTypeStrava: return QStringLiteral("Strava");
    case KesaSyncItemTypeRunKeeper: return QStringLiteral("RunKeeper");
    case KesaSyncItemTypeMapMyFitness: return QString::fromLatin1(BRMapMyFitnessAccessController::kServiceName);
    case KesaSyncItemTypeWithings: return QStringLiteral("Withings");
    case KesaSyncItemTypeFitbit: return QStringLiteral("Fitbit");
    case KesaSyncItemTypeLocalDevice:
    case KesaSyncItemTypeUserFolder: break;
    }
    return QString();
}

namespace {

// The services whose download controller the program has.
bool hasController(KesaSyncItemType type) { return type == KesaSyncItemTypeMapMyFitness; }

} // namespace

bool KesaSettingsSyncControllerFactory::isConfigured(KesaSyncItemType type) const
{
    if (!KesaSyncItem::keepsInfoSecret(type)) return true;
    return hasController(type) && m_preferences.webServiceConfiguration(serviceNameForType(type)).isConfigured();
}

std::shared_ptr<BRCloudAccessController> KesaSettingsSyncControllerFactory::makeController(
    KesaSyncItemType type, int64_t downloadLimit, int64_t syncDays, BRAuthorizationAccessControllerDelegate* delegate)
{
    if (!isConfigured(type) || !KesaSyncItem::keepsInfoSecret(type)) return nullptr;
    const BRWebServiceConfiguration configuration = m_preferences.webServiceConfiguration(serviceNameForType(type));
    switch (type) {
    case KesaSyncItemTypeMapMyFitness:
        return std::make_shared<BRMapMyFitnessAccessController>(downloadLimit, syncDays, configuration, delegate);
    default: return nullptr;
    }
}
