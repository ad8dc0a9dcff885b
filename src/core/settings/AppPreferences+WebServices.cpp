// The web services' settings: hosts, client id and loopback port in the settings row, the client
// secret in the system keyring.
#include "src/core/settings/AppPreferences.h"

#include "platform/keyring/SecretStore.h"

namespace {

// Names the keyring entry of a service: a fixed prefix and then the service name. Reading, storing
// and removing share it, so changing the prefix would cut off the secrets already stored.
QString secretReference(const QString& service)
{
    return QString::fromLatin1(AppPreferences::kWebServiceClientSecretReferencePrefix) + service;
}

QString keyText(const char* key)
{
    return QString::fromLatin1(key);
}

} // namespace

platform::Value AppPreferences::webServiceSetting(const QString& service, const char* key) const
{
    // Goes from all the settings through the service's dictionary to the one key; an empty
    // dictionary stands in while nothing is stored.
    return m_webServiceSettings.value_or(platform::ValueDictionary()).value(service).toDictionary().value(keyText(key));
}

// Copies the nested dictionaries, changes one key and sets the whole again, because a change has
// to pass through setWebServiceSettings to be noticed.
void AppPreferences::setWebServiceSetting(const QString& service, const char* key, const platform::Value& value)
{
    platform::ValueDictionary all = m_webServiceSettings.value_or(platform::ValueDictionary());
    platform::ValueDictionary settings = all.value(service).toDictionary();
    settings.insert(keyText(key), value);
    all.insert(service, settings);
    setWebServiceSettings(all);
}

BRWebServiceConfiguration AppPreferences::webServiceConfiguration(const QString& service) const
{
    BRWebServiceConfiguration configuration;
    configuration.siteHost = webServiceSetting(service, kWebServiceSiteHostKey).toString();
    configuration.apiHost = webServiceSetting(service, kWebServiceApiHostKey).toString();
    configuration.clientId = webServiceSetting(service, kWebServiceClientIdKey).toString();
    const int64_t port = webServiceSetting(service, kWebServiceLoopbackPortKey).toInt();
    // Ports outside 1 to 65535 become 0. Without the test the conversion to 16 bits would turn
    // 65537 into 1.
    configuration.loopbackPort = port > 0 && port <= 65535 ? uint16_t(port) : 0;
    configuration.referer = webServiceSetting(service, kWebServiceRefererKey).toString();
    if (const std::optional<QByteArray> secret = platform::SecretStore::shared()->read(secretReference(service)))
        configuration.clientSecret = QString::fromUtf8(*secret);
    return configuration;
}

bool AppPreferences::setWebServiceConfiguration(const QString& service, const BRWebServiceConfiguration& configuration,
                                                platform::Error* error)
{
    platform::ValueDictionary all = m_webServiceSettings.value_or(platform::ValueDictionary());
    // Replaces the service's dictionary as a whole, so a key other than these five is dropped,
    // unlike in setWebServiceSetting.
    all.insert(service, platform::ValueDictionary{{keyText(kWebServiceSiteHostKey), configuration.siteHost},
                                                  {keyText(kWebServiceApiHostKey), configuration.apiHost},
                                                  {keyText(kWebServiceClientIdKey), configuration.clientId},
                                                  {keyText(kWebServiceLoopbackPortKey), int64_t(configuration.loopbackPort)},
                                                  {keyText(kWebServiceRefererKey), configuration.referer}});
    setWebServiceSettings(all);
    // The other settings are already changed at this point, so the result speaks for the secret
    // alone. An empty clientSecret removes the stored one.
    return setWebServiceClientSecret(service, configuration.clientSecret, error);
}

bool AppPreferences::hasWebServiceClientSecret(const QString& service) const
{
    return platform::SecretStore::shared()->read(secretReference(service)).has_value();
}

bool AppPreferences::setWebServiceClientSecret(const QString& service, const QString& secret, platform::Error* error)
{
    const std::shared_ptr<platform::SecretStore> store = platform::SecretStore::shared();
    // Removing the entry keeps an empty secret from being counted as present by
    // hasWebServiceClientSecret.
    if (secret.isEmpty()) return store->remove(secretReference(service), error);
    return store->store(secretReference(service), secret.toUtf8(), error);
}
