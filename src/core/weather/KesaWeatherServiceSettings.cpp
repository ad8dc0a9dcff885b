/*
 * Keeps two settings per weather service, an address in the user defaults and a key in the secret
 * store, both found through the constant names in a Service entry. A caller picks an entry from
 * services() and passes it to the other functions, which hold no state of their own. Both setters
 * end alike: once the write has succeeded, the shared forecast client configures itself again,
 * whichever service was changed.
 */
#include "src/core/weather/KesaWeatherServiceSettings.h"

#include "platform/foundation/files/UserDefaults.h"
#include "platform/keyring/SecretStore.h"
#include "src/core/weather/BRWeatherForecastManager.h"
#include "src/core/weather/KesaWeatherImportOpenWeatherMap.h"

#include <QUrl>

namespace KesaWeatherServiceSettings {

namespace {

QString referenceOf(const Service& service) { return QString::fromLatin1(service.keyReference); }

// The shared forecast client keeps what it read; the station clients read the settings each time
// they are made.
void settingsChanged() { BRWeatherForecastManager::sharedManager().configureFromSettings(); }

} // namespace

const std::vector<Service>& services()
{
    // Built on the first call and kept until the program ends, so references to the entries stay
    // valid.
    static const std::vector<Service> list = {
        {"UI-PREFS:Weather:Forecast service", BRWeatherForecastManager::kServiceURLDefaultsKey,
         BRWeatherForecastManager::kAPIKeySecretReference},
        {"UI-PREFS:Weather:Weather station service", KesaWeatherImportOpenWeatherMap::kServiceURLDefaultsKey,
         KesaWeatherImportOpenWeatherMap::kAPIKeySecretReference},
    };
    return list;
}

QString address(const Service& service)
{
    return platform::UserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(service.addressKey));
}

bool setAddress(const Service& service, const QString& address, platform::Error* error)
{
    const QString trimmed = address.trimmed();
    // Strict mode makes QUrl reject malformed text instead of repairing it, so what is checked is
    // what gets stored. Empty text skips the check because it means removal.
    if (!trimmed.isEmpty() && !BRWeatherForecastManager::isUsableServiceURL(QUrl(trimmed, QUrl::StrictMode)))
        return platform::setError(error, QString::fromLatin1(BRWeatherForecastManager::kErrorDomain),
                                  BRWeatherForecastManager::ErrorUnsupportedURL,
                                  QStringLiteral("The address of a weather service must be an HTTPS address"));
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(service.addressKey);
    if (trimmed.isEmpty())
        defaults.removeObjectForKey(key);
    else
        defaults.setObject(platform::Value(trimmed), key);
    settingsChanged();
    return true;
}

bool hasKey(const Service& service) { return platform::SecretStore::shared()->read(referenceOf(service)).has_value(); }

bool setKey(const Service& service, const QString& key, platform::Error* error)
{
    const std::shared_ptr<platform::SecretStore> store = platform::SecretStore::shared();
    // An empty key is removed, not stored as an empty secret, since hasKey asks only whether
    // something can be read.
    const bool stored = key.isEmpty() ? store->remove(referenceOf(service), error)
                                      : store->store(referenceOf(service), key.toUtf8(), error);
    // After a refused write the client keeps its present configuration.
    if (stored) settingsChanged();
    return stored;
}

} // namespace KesaWeatherServiceSettings
