/*
 * Checks that the configuration of a web service is split on saving and joined again on reading.
 * Host, client id and port go to the settings file, while the client secret goes to the keyring
 * under a key ending in the service's name. A second store and settings object on the same file
 * then rebuild the whole configuration, including the addresses derived from it.
 */
#include "src/core/settings/AppPreferences.h"

#include "platform/foundation/files/UserDefaults.h"
#include "src/core/settings/SecretSettingsTestSupport.h"

#include <QFile>

using WebServiceSettingsTest = SettingsTest;

TEST_F(WebServiceSettingsTest, HostsIdAndPortInTheSettingsTheSecretInTheKeyring)
{
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/web-services.json");
    // A file left by an earlier run could already hold a configuration and defeat the check that a
    // service starts without one.
    QFile::remove(path);
    {
        platform::UserDefaults defaults(path);
        AppPreferences prefs(defaults);
        // Nothing is built in: a service starts not configured.
        EXPECT_FALSE(prefs.webServiceConfiguration(QStringLiteral("MapMyFitness")).isConfigured());

        BRWebServiceConfiguration configuration;
        configuration.apiHost = QStringLiteral("api.example.com");
        configuration.clientId = QStringLiteral("client-1");
        configuration.clientSecret = QStringLiteral("S3CRET-VALUE");
        configuration.loopbackPort = 8123;
        ASSERT_TRUE(prefs.setWebServiceConfiguration(QStringLiteral("MapMyFitness"), configuration));
        ASSERT_TRUE(defaults.synchronize());
    }
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The raw bytes are searched, so the secret would be found under whatever key it had been
    // written.
    const QByteArray stored = written.readAll();
    EXPECT_TRUE(stored.contains("api.example.com"));
    EXPECT_FALSE(stored.contains("S3CRET-VALUE"));
    EXPECT_TRUE(secrets->contains(QStringLiteral("BRWebServiceClientSecret.MapMyFitness")));

    platform::UserDefaults again(path);
    AppPreferences read(again);
    const BRWebServiceConfiguration back = read.webServiceConfiguration(QStringLiteral("MapMyFitness"));
    EXPECT_TRUE(back.isConfigured());
    EXPECT_EQ(back.apiURL(QStringLiteral("/3.1/oauth/authorize")), "https://api.example.com/3.1/oauth/authorize");
    EXPECT_EQ(back.siteURL(QStringLiteral("/")), "https://api.example.com/");
    EXPECT_EQ(back.clientId, "client-1");
    EXPECT_EQ(back.clientSecret, "S3CRET-VALUE");
    EXPECT_EQ(back.callbackURLString(), "http://127.0.0.1:8123/get_access_token.html");
    EXPECT_FALSE(read.webServiceConfiguration(QStringLiteral("Strava")).isConfigured());

    // An empty secret removes it from the keyring.
    BRWebServiceConfiguration without = back;
    // Works on a copy of what was read, so the secret is the only difference in the second save.
    without.clientSecret.clear();
    ASSERT_TRUE(read.setWebServiceConfiguration(QStringLiteral("MapMyFitness"), without));
    EXPECT_FALSE(secrets->contains(QStringLiteral("BRWebServiceClientSecret.MapMyFitness")));
}
