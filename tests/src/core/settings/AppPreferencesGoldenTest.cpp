#include "src/core/settings/AppPreferences.h"

#include "BRFramework/BRFirstWeekday.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/files/UserDefaults.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using platform::Value;

// What the settings register, read and write back, held against golden files written before the
// settings class was last reshaped: the registered defaults in their order, every key-value of
// fresh settings and of settings over a stored file with odd values, and the file those settings
// write back. BR_WRITE_GOLDEN set writes the golden files instead and fails the run (review and commit them).

namespace {

QString line(const QString& key, const Value& value)
{
    return key + QStringLiteral(" = ") + QString::fromLatin1(Value::typeName(value.type())) + QLatin1Char(' ')
           + value.debugDescription() + QLatin1Char('\n');
}

// Every key of the key-value table but the two that depend on the machine's files.
QStringList dumpedKeys(const AppPreferences& prefs)
{
    QStringList keys = prefs.propertyTable().keys();
    keys.removeAll(QStringLiteral("systemSoundNames"));
    keys.removeAll(QStringLiteral("suuntoMovesCountAvailable"));
    keys.sort();
    return keys;
}

QByteArray dump(const AppPreferences& prefs)
{
    QString text;
    for (const QString& key : dumpedKeys(prefs)) text += line(key, prefs.valueForKey(key));
    if (const auto& color = prefs.effectViewBackgroundColor())
        text += QStringLiteral("effectViewBackgroundColor components = %1 %2 %3 %4\n")
                    .arg(color->redComponent())
                    .arg(color->greenComponent())
                    .arg(color->blueComponent())
                    .arg(color->alphaComponent());
    return text.toUtf8();
}

void expectGolden(const char* golden, const QByteArray& bytes)
{
    if (testsupport::rewriteFixtureWhenAsked("BR_WRITE_GOLDEN", QString::fromLatin1(golden), bytes)) return;
    QFile file(testsupport::fixturePath(QString::fromLatin1(golden)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << golden;
    const QByteArray expected = file.readAll();
    EXPECT_TRUE(expected == bytes) << golden << ": changed; now:\n" << bytes.toStdString();
}

QString copiedFixture()
{
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/defaults.json");
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(testsupport::fixturePath(QStringLiteral("settings/app-preferences.defaults.json")), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

} // namespace

TEST(AppPreferencesGolden, RegisteredDefaultsAndFreshSettings)
{
    QString registered;
    for (const auto& [key, value] : AppPreferences::registeredDefaults()) registered += line(key, value);

    platform::UserDefaults defaults(testsupport::temporaryFolder() + QStringLiteral("/fresh.json"));
    AppPreferences prefs(defaults);
    expectGolden("settings/app-preferences-defaults.golden.txt", registered.toUtf8() + "----\n" + dump(prefs));
    setCustomFirstWeekDay(0);
}

TEST(AppPreferencesGolden, StoredFileReadAndWrittenBack)
{
    const QString path = copiedFixture();
    {
        platform::UserDefaults defaults(path);
        AppPreferences prefs(defaults);
        expectGolden("settings/app-preferences-loaded.golden.txt", dump(prefs));

        // Every settable key set again to the value it reads, as a binding would: each writes
        // itself back in its own form. Then a few new values, a colour among them.
        for (const QString& key : dumpedKeys(prefs)) {
            const platform::PropertyTable::Property* property = prefs.propertyTable().find(key);
            if (property && property->set) prefs.setValueForKey(prefs.valueForKey(key), key);
        }
        prefs.setEffectViewBackgroundColor(platform::Color::calibratedRGB(0.25, 0.5, 0.75, 1));
        prefs.setTomTomDeviceName(QStringLiteral("Watch \"2\""));
        prefs.setBikeWheelDiameter(0.7);
        prefs.setMaximumNumberOfActivitiesInChartAndTrack(9);
        prefs.setCollapsedAthleteLogPanes(std::nullopt);
        prefs.setFitlogCategoryImportOption(3);
        prefs.setSessionActivityDetailsTabIndex(2);
        ASSERT_TRUE(defaults.synchronize());
    }
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    expectGolden("settings/app-preferences-written.golden.json", written.readAll());
    setCustomFirstWeekDay(0);
}
