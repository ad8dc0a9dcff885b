#pragma once

#include "src/core/settings/KesaSyncItem.h"

#include <QString>
#include <cstdint>
#include <memory>

class AppPreferences;
class BRAuthorizationAccessControllerDelegate;
class BRCloudAccessController;

// Makes the download controller of a web-service sync item (types 1 to 7). The sync manager gives
// the new controller its download state, its authorisation info and the window its sign-in sheet
// attaches to; the factory only picks the class and hands it the service's settings.
//
// Main thread.
class KesaSyncControllerFactory {
public:
    virtual ~KesaSyncControllerFactory() = default;
    // Whether the service can be set up and synced: its controller exists and its hosts and client
    // id are set. Items that are no service (the local device, user folders) are always configured.
    virtual bool isConfigured(KesaSyncItemType type) const = 0;
    // A new controller, or null for a type that is no service or a service not configured.
    virtual std::shared_ptr<BRCloudAccessController> makeController(KesaSyncItemType type, int64_t downloadLimit, int64_t syncDays,
                                                                    BRAuthorizationAccessControllerDelegate* delegate) = 0;
};

// The program's factory: every service's hosts, client id and secret come from the application
// settings (AppPreferences::webServiceConfiguration under the service's name), read when a
// controller is made. Services whose controller the program does not have yet are not configured.
class KesaSettingsSyncControllerFactory : public KesaSyncControllerFactory {
public:
    explicit KesaSettingsSyncControllerFactory(const AppPreferences& preferences) : m_preferences(preferences) {}
    bool isConfigured(KesaSyncItemType type) const override;
    std::shared_ptr<BRCloudAccessController> makeController(KesaSyncItemType type, int64_t downloadLimit, int64_t syncDays,
                                                            BRAuthorizationAccessControllerDelegate* delegate) override;

    // The settings' name of a service ("MapMyFitness"); empty for a type that is no service.
    static QString serviceNameForType(KesaSyncItemType type);

private:
    const AppPreferences& m_preferences;
};
