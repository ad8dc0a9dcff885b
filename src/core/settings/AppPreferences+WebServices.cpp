// The web services' settings: hosts, client id and loopback port in the settings row, the client
// secret in the system keyring.
#include "src/core/settings/AppPreferences.h"

#include "platform/keyring/SecretStore.h"

namespace {

QString secretReference(const QString& service)
{
    return QString::fromLatin1(AppPreferences::kWebServiceClientSecretReferencePrefix) + service;
}

} // namespace

BRWebServiceConfiguration AppPreferences::webServiceConfiguration(const QString& service) const
{
    BRWebServiceConfiguration configuration;
    const platform::ValueDictionary settings = m_webServiceSettings.value_or(platform::ValueDictionary()).value(service).toDictionary();
    configuration.siteHost = settings.value(QStringLiteral("siteHost")).toString();
    configuration.apiHost = settings.value(QStringLiteral("apiHost")).toString();
    configuration.clientId = settings.value(QStringLiteral("clientId")).toString();
    const int64_t port = settings.value(QStringLiteral("loopbackPort")).toInt();
    configuration.loopbackPort = port > 0 && port <= 65535 ? uint16_t(port) : 0;
    configuration.referer = settings.value(QStringLiteral("referer")).toString();
    if (const std::optional<QByteArray> secret = platform::SecretStore::shared()->read(secretReference(service)))
        configuration.clientSecret = QString::fromUtf8(*secret);
    return configuration;
}

bool AppPreferences::setWebServiceConfiguration(const QString& service, const BRWebServiceConfiguration& configuration,
                                                platform::Error* error)
{
    platform::ValueDictionary all = m_webServiceSettings.value_or(platform::ValueDictionary());
    all.insert(service, platform::ValueDictionary{{QStringLiteral("siteHost"), configuration.siteHost},
                                                  {QStringLiteral("apiHost"), configuration.apiHost},
                                                  {QStringLiteral("clientId"), configuration.clientId},
                                                  {QStringLiteral("loopbackPort"), int64_t(configuration.loopbackPort)},
                                                  {QStringLiteral("referer"), configuration.referer}});
    setWebServiceSettings(all);
    const std::shared_ptr<platform::SecretStore> store = platform::SecretStore::shared();
    if (configuration.clientSecret.isEmpty()) return store->remove(secretReference(service), error);
    return store->store(secretReference(service), configuration.clientSecret.toUtf8(), error);
}
