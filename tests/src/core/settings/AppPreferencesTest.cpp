/*
 * Checks the application settings object, mostly against a UserDefaults store opened on a
 * temporary file. A setter changes the object and, for settings that are kept, the store at once;
 * the tests look at both sides, or open a second store and object on the same file to see what a
 * restart brings back. Observers show which derived keys are announced and in what state. Some
 * tests change state of the whole process, such as the default locale, the first weekday, HOME and
 * a file size limit, and put it back afterwards, so those steps must stay paired.
 */
#include "src/core/settings/AppPreferences.h"

#include "BRFramework/BRFirstWeekday.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/files/UserDefaults.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>
#include <csignal>
#include <memory>
#include <sys/resource.h>

using platform::Value;
using platform::ValueArray;

namespace {

// Only builds the path and neither creates nor empties the file. A test that reopens its settings
// keeps the returned path, so that both stores surely share one file.
QString freshDefaultsPath()
{
    return testsupport::temporaryFolder() + QStringLiteral("/defaults.json");
}

} // namespace

TEST(AppPreferences, RegisteredDefaultsFollowTheLocale)
{
    const platform::ValueDictionary table = AppPreferences::registeredDefaults();
    EXPECT_EQ(table.size(), 64);
    EXPECT_EQ(table.entries().front().first, "unitOptions");
    EXPECT_EQ(table.entries().back().first, "healthKitItemConsolidationThreshold");
    EXPECT_EQ(table.value("unitOptions"), Value(0)); // tests run in en_US
    EXPECT_EQ(table.value("bikeWheelDiameter"), Value(0.7112));
    EXPECT_EQ(table.value("peerExchangeMaximumMessageSize"), Value(64 << 20));
    EXPECT_EQ(table.value("preferGarminFITDataDuringSync"), Value(true));
    EXPECT_EQ(table.value("activityGroupsHiddenRootNodes"), Value(2));
    EXPECT_FALSE(table.contains("firstWeekDay"));

    // A default-constructed QLocale copies the current default, which is process-wide, so it has
    // to be put back below. The second call gives another value than the first, so the table is
    // worked out at each call and follows the locale of that moment.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // 1982 is 2+4+8+16+32+128+256+512+1024: the metric flags are set, and 64, the bit of
    // dhmsUnitsForTimeIntervals, is not.
    EXPECT_EQ(AppPreferences::registeredDefaults().value("unitOptions"), Value(1982));
    QLocale::setDefault(saved);
}

TEST(AppPreferences, FreshSettingsAndWriteBack)
{
    platform::UserDefaults defaults(freshDefaultsPath());
    AppPreferences prefs(defaults);

    EXPECT_EQ(prefs.unitOptions(), 0);
    // The seconds are looked up from the current threshold index. With nothing stored that index
    // is 8, which gives 3600, and 12 is the highest one because the list has 13 entries.
    EXPECT_DOUBLE_EQ(prefs.activityJoinThresholdSeconds(), 3600.0);
    EXPECT_EQ(prefs.maxActivityJoinThresholdIndex(), 12u);
    EXPECT_EQ(prefs.GRaysWinTecWBTDeviceName(), "cu.G-Rays2-SPPslave-1");
    EXPECT_EQ(prefs.tomTomDeviceName(), "TomTom GPS Watch");
    EXPECT_TRUE(prefs.setRegionInfoDuringImport());
    EXPECT_FALSE(prefs.joinActivitiesDuringImport());
    EXPECT_TRUE(prefs.preferGarminFITDataDuringSync());
    EXPECT_EQ(prefs.cloudDownloadLimit(), 200);
    EXPECT_EQ(prefs.numberOfDaysToShareWithIPhoneSync(), 30);
    EXPECT_EQ(prefs.numberOfDaysToDownloadFromCloudSync(), 30);
    EXPECT_TRUE(prefs.activityGroupsHiddenRootNodesLocation());
    EXPECT_FALSE(prefs.effectViewBackgroundColor());
    EXPECT_FALSE(prefs.collapsedAthleteLogPanes());
    EXPECT_TRUE(prefs.shouldDemoChartCarousel());

    // Each change is in the defaults at once, in the kind of its context.
    prefs.setLargeSidebar(true);
    EXPECT_EQ(defaults.objectForKey("largeSidebar"), Value(true));
    prefs.setUnitOptions(1980);
    EXPECT_EQ(defaults.objectForKey("unitOptions"), Value(1980));
    prefs.setLastImportDirectory("/data/imports");
    EXPECT_EQ(defaults.objectForKey("lastImportDirectory"), Value("/data/imports"));
    prefs.setLastImportDirectory(QString());
    EXPECT_TRUE(defaults.objectForKey("lastImportDirectory").isNull());
    // Key-value access ends in the same write-back as a setter: index 3 reaches the store, and the
    // derived seconds go from 3600 to 600.
    prefs.setValueForKey(Value(3), "currentActivityJoinThresholdIndex"); // as a binding does
    EXPECT_EQ(defaults.integerForKey("currentActivityJoinThresholdIndex"), 3);
    EXPECT_DOUBLE_EQ(prefs.activityJoinThresholdSeconds(), 600.0);

    // Not written back, or refused.
    prefs.setBikeWheelDiameter(0.7);
    EXPECT_DOUBLE_EQ(prefs.bikeWheelDiameter(), 0.7);
    EXPECT_EQ(defaults.objectForKey("bikeWheelDiameter"), Value(0.7112));
    prefs.setMaximumNumberOfActivitiesInChartAndTrack(0);
    prefs.setMaximumNumberOfActivitiesInChartAndTrack(-3);
    EXPECT_EQ(prefs.maximumNumberOfActivitiesInChartAndTrack(), 4);

    // Derived values announce themselves with the setting they come from.
    int factorChanges = 0;
    // Observing the derived key must give exactly one notice for one change of the index behind
    // it. Index 3 gives 1.55; the list has 7 levels, so 7 is one past the last index and gives
    // 0.0.
    auto token = prefs.addObserver([&](const QString&, platform::Object*, const platform::ValueDictionary&,
                                       const void*) { ++factorChanges; },
                                   "metabolismActivityLevelFactor");
    prefs.setMetabolismActivityLevelIndex(3);
    EXPECT_EQ(factorChanges, 1);
    EXPECT_DOUBLE_EQ(prefs.metabolismActivityLevelFactor(), 1.55);
    prefs.removeObserver(token.get());
    prefs.setMetabolismActivityLevelIndex(7);
    EXPECT_DOUBLE_EQ(prefs.metabolismActivityLevelFactor(), 0.0);
}

TEST(AppPreferences, SettingsSurviveARestart)
{
    const QString path = freshDefaultsPath();
    // The first weekday in force is a process-wide value outside the settings object. It starts at
    // 0 here, so that the checks below cannot be met by a value another test left behind.
    setCustomFirstWeekDay(0);
    {
        platform::UserDefaults defaults(path);
        AppPreferences prefs(defaults);
        prefs.setUnitOptions(1982);
        prefs.setLargeSidebar(true);
        prefs.setRestoreOpenDocuments(false);
        prefs.setTomTomDeviceName("My Watch");
        prefs.setFirstWeekDay(2);
        prefs.setAthleteLogPaneWithTitle("Weight", true);
        prefs.setIOSVisibleActivityViewPanes(ValueArray{Value("map"), Value(3)});
        prefs.setPairedSensors(platform::ValueDictionary{{"hr", Value("AA:BB")}});
        // The explicit length matters: the data starts with a zero byte, and a QByteArray built
        // from the bare literal would end there and be empty.
        prefs.setSecurityScopedPublishingURLData(QByteArray("\x00\x01", 2));
        prefs.setEffectViewBackgroundColor(platform::Color::calibratedRGB(0.25, 0.5, 0.75, 0.9));
        prefs.setEquipmentGroupsHiddenRootNodesUsage(true);
        prefs.addKnownIPhoneSyncService("phone-1");
        prefs.setValueForKey(Value(40), "currentActivityJoinThresholdIndex"); // out of range
        prefs.setChartCarouselDemoCounter(1);                                   // run-only
        // What follows the block reads the file again, so a failed write ends the test here. The
        // block also destroys the first object and store before the second pair opens the file.
        ASSERT_TRUE(defaults.synchronize());
    }
    EXPECT_EQ(customFirstWeekDay(), 0u) << "takes effect at the next start";

    platform::UserDefaults defaults(path);
    AppPreferences prefs(defaults);
    EXPECT_EQ(prefs.unitOptions(), 1982);
    EXPECT_TRUE(prefs.largeSidebar());
    EXPECT_FALSE(prefs.restoreOpenDocuments());
    EXPECT_TRUE(prefs.restoreMostRecentlyClosedDocument());
    EXPECT_EQ(prefs.tomTomDeviceName(), "My Watch");
    EXPECT_EQ(prefs.firstWeekDay(), 2);
    // Creating the settings object is what puts the stored weekday in force: setting 2 above left
    // the process value at 0, and the second construction changes it to 2.
    EXPECT_EQ(customFirstWeekDay(), 2u);
    EXPECT_TRUE(prefs.isCollapsedAthleteLogPane("Weight"));
    EXPECT_EQ(prefs.iOSVisibleActivityViewPanes(), (ValueArray{Value("map"), Value(3)}));
    EXPECT_EQ(prefs.pairedSensors()->value("hr"), Value("AA:BB"));
    EXPECT_EQ(prefs.securityScopedPublishingURLData(), QByteArray("\x00\x01", 2));
    ASSERT_TRUE(prefs.effectViewBackgroundColor());
    EXPECT_TRUE(prefs.effectViewBackgroundColor()->isApproximatelyEqual(
        platform::Color::calibratedRGB(0.25, 0.5, 0.75, 0.9), 1e-6));
    EXPECT_TRUE(prefs.equipmentGroupsHiddenRootNodesEquipmentUsage());
    EXPECT_EQ(prefs.knownIPhoneSyncServices(), QStringList{"phone-1"});
    EXPECT_EQ(prefs.currentActivityJoinThresholdIndex(), 8u) << "an index outside the list reads as the default";
    EXPECT_EQ(defaults.integerForKey("currentActivityJoinThresholdIndex"), 40) << "and is not rewritten";
    EXPECT_EQ(prefs.chartCarouselDemoCounter(), 5);
    setCustomFirstWeekDay(0);
}

TEST(AppPreferences, Operations)
{
    platform::UserDefaults defaults(freshDefaultsPath());
    AppPreferences prefs(defaults);

    // Hidden root nodes: masks, aliases and the updating flag around the change.
    prefs.setActivityGroupRootNode(2, false);
    std::vector<bool> updatingSeen;
    auto token = prefs.addObserver(
        [&](const QString&, platform::Object*, const platform::ValueDictionary&, const void*) {
            // The flag is sampled while the notice is being delivered: it must be up during the
            // change and down again once the setter has returned. Comparing the whole vector also
            // requires exactly one notice.
            updatingSeen.push_back(prefs.currentlyUpdatingGroups());
        },
        "activityGroupsHiddenRootNodesLocation");
    prefs.setActivityGroupRootNode(2, true);
    prefs.removeObserver(token.get());
    EXPECT_EQ(updatingSeen, std::vector<bool>{true});
    EXPECT_FALSE(prefs.currentlyUpdatingGroups());
    EXPECT_EQ(prefs.activityGroupsHiddenRootNodes(), 2);
    EXPECT_TRUE(prefs.activityGroupsHiddenRootNodesLocation());
    // With 2 stored, 2 & 3 is 2 and thus not zero, yet 3 must not count as hidden: one matching
    // bit is not enough.
    EXPECT_FALSE(prefs.isHiddenActivityGroupRootNode(3));
    EXPECT_EQ(defaults.integerForKey("activityGroupsHiddenRootNodes"), 2);

    // Phone sync services.
    prefs.addKnownIPhoneSyncService("a");
    prefs.addKnownIPhoneSyncService("a");
    EXPECT_EQ(defaults.stringArrayForKey("knownIPhoneSyncServices"), QStringList{"a"});
    prefs.addDisallowedIPhoneSyncService("b");
    prefs.removeKnownIPhoneSyncService("a");
    EXPECT_EQ(defaults.stringArrayForKey("knownIPhoneSyncServices"), QStringList());
    prefs.forgetSyncPreferences();
    EXPECT_FALSE(prefs.knownIPhoneSyncServices());
    EXPECT_TRUE(defaults.objectForKey("disallowedIPhoneSyncServices").isNull());

    // Collapsed panes: expanding the only one leaves nothing stored.
    prefs.setAthleteLogPaneWithTitle("Sleep", true);
    prefs.setAthleteLogPaneWithTitle("Sleep", false);
    EXPECT_FALSE(prefs.collapsedAthleteLogPanes());
    EXPECT_TRUE(defaults.objectForKey("collapsedAthleteLogPanes").isNull());

    // Pane lists keep duplicates on add and drop every copy on remove.
    prefs.addIOSVisibleAthleteViewPane(Value("hr"));
    prefs.addIOSVisibleAthleteViewPane(Value("hr"));
    // A null value is not added, so the size stays 2. After the removal the list is present but
    // empty, whereas the collapsed panes above go back to being absent.
    prefs.addIOSVisibleAthleteViewPane(Value());
    EXPECT_EQ(prefs.iOSVisibleAthleteViewPanes()->size(), 2u);
    prefs.removeIOSVisibleAthleteViewPane(Value("hr"));
    EXPECT_EQ(prefs.iOSVisibleAthleteViewPanes(), ValueArray());

    // Sizes, demo counter, new-user form.
    EXPECT_EQ(prefs.socialPostingChartImageSize(), (platform::Size{600, 338}));
    EXPECT_EQ(prefs.socialPostingImageSizeWithIndex(6), (platform::Size{0, 0}));
    EXPECT_EQ(prefs.socialPostingImageSizeWithIndex(-1), (platform::Size{0, 0}));
    for (int i = 0; i < 5; ++i) prefs.didDemoChartCarousel();
    EXPECT_FALSE(prefs.shouldDemoChartCarousel());
    prefs.didSkipIOSNewUserForm();
    EXPECT_TRUE(prefs.shouldDisplayNewUserForm());
    EXPECT_TRUE(prefs.shouldDisplayNewUserSkipWarning());
    prefs.didSkipIOSNewUserForm();
    EXPECT_FALSE(prefs.shouldDisplayNewUserForm());
    EXPECT_EQ(defaults.integerForKey("iOSNewUserFormSkipped"), 2);
}

TEST(AppPreferences, SharedInstanceUsesTheStandardDefaults)
{
    AppPreferences& shared = AppPreferences::sharedPreferences();
    EXPECT_EQ(&shared, &AppPreferences::sharedPreferences());
    shared.setHideChartAutomatically(false);
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().objectForKey("hideChartAutomatically"), Value(false));
    // This test has not set the limit: 200 comes from the registered defaults, so using the shared
    // object also makes them available through the standard store.
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().objectForKey("cloudDownloadLimit"), Value(200));
}

TEST(AppPreferences, OptionLists)
{
    platform::UserDefaults defaults(freshDefaultsPath());
    AppPreferences prefs(defaults);

    ASSERT_EQ(prefs.weatherDescriptions().size(), 117u);
    EXPECT_EQ(prefs.weatherDescriptions().back()->name(), "unknown");
    ASSERT_EQ(prefs.weatherCarouselData().size(), 43u);
    EXPECT_EQ(prefs.weatherCarouselData()[5][0]->name(), "light mist");
    EXPECT_EQ(prefs.weatherCarouselData()[5][1]->name(), "mist");
    EXPECT_EQ(prefs.weatherCarouselData().back()[0]->name(), "unknown");
    ASSERT_EQ(prefs.windDirections().size(), 18u);
    EXPECT_EQ(prefs.windDirections()[16]->name(), "VARIABLE");
    EXPECT_EQ(prefs.windDirections()[17]->name(), "NONE");
    EXPECT_EQ(prefs.activityJoinThresholds().size(), 13u);
    EXPECT_EQ(prefs.moodDescriptions().size(), 4);
    EXPECT_EQ(prefs.equipmentDescriptions().size(), 5);
    EXPECT_EQ(prefs.metabolismActivityLevels().size(), 7u);
    EXPECT_EQ(prefs.cloudSyncLimits().back()->tag(), 365);
    EXPECT_EQ(prefs.socialPostingImageSizeDescriptions()[2]->localizedName(), QString::fromUtf8("Medium (800 × 450)"));

    // Variants sort together under their base, the plain one first.
    const auto& weather = prefs.weatherDescriptions();
    // Gives the position in the list, or the list's size when the name is missing. If rain is at
    // n, heavy rain must be at n + 1 and light rain at n + 2.
    const auto at = [&](const char* name) {
        return std::find_if(weather.begin(), weather.end(), [&](const auto& r) { return r->name() == name; }) -
               weather.begin();
    };
    EXPECT_EQ(at("light rain"), at("rain") + 2);
    EXPECT_EQ(at("heavy rain"), at("rain") + 1);
    // The last entry, unknown, is left out because it stands at the end whatever the sorting says.
    // With 117 entries i runs from 1 to 115, so the last pair compared is 114 and 115.
    for (size_t i = 1; i + 1 < weather.size(); ++i) EXPECT_LE(weather[i - 1]->compareLocalizedName(*weather[i]), 0) << i;

    // Translated texts back to stored names.
    EXPECT_EQ(prefs.normalizedWeatherConditionFor(platform::localized("partly cloudy").toUpper()), "partly cloudy");
    EXPECT_EQ(prefs.normalizedWeatherConditionFor("meteor shower"), "meteor shower");
    EXPECT_EQ(prefs.normalizedWeatherWindDirectionFor(platform::localized("WIND:NNE")), "NNE");
}

TEST(AppPreferences, MoveslinkSettingsFile)
{
    // The Moveslink path is derived from the home folder, so HOME points to a temporary folder
    // during the test and the user's own settings file stays out of it.
    const QByteArray savedHome = qgetenv("HOME");
    const QString home = testsupport::temporaryFolder();
    qputenv("HOME", home.toLocal8Bit());
    platform::UserDefaults defaults(freshDefaultsPath());
    AppPreferences prefs(defaults);

    const QString folder = home + QStringLiteral("/Library/Application Support/Suunto/Moveslink");
    const QString path = folder + QStringLiteral("/Settings.xml");
    EXPECT_TRUE(prefs.suuntoMovesCountSettingsPath().isNull());
    EXPECT_FALSE(prefs.checkOrSetupSuuntoMovesCountApp(true)) << "no file: nothing to do";

    // mkpath also creates the parent folders. Only the last one, standing where the file belongs,
    // is removed again, so that write finds its folder in place.
    ASSERT_TRUE(QDir().mkpath(path)); // a folder in place of the file
    EXPECT_FALSE(prefs.suuntoMovesCountAvailable());
    ASSERT_TRUE(QDir().rmdir(path));

    const auto write = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    const auto read = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Two elements carry the attribute and one value is not ASCII. The final comparison can thus
    // show that setup changes only the first occurrence from 1 to 0 and keeps the other bytes.
    const QByteArray original = "<s removeTemporaryFiles=\"1\" x=\"\xc3\xa4\"/><t removeTemporaryFiles=\"1\"/>";

    write("<s removeTemporaryFiles=\"0\"/>");
    EXPECT_TRUE(prefs.suuntoMovesCountAvailable());
    EXPECT_FALSE(prefs.checkOrSetupSuuntoMovesCountApp(false));
    write("<s removeTemporaryFiles=\"1\" \xff/>");
    EXPECT_FALSE(prefs.checkOrSetupSuuntoMovesCountApp(false)) << "not UTF-8";

    write(original);
    EXPECT_TRUE(prefs.checkOrSetupSuuntoMovesCountApp(false));
    EXPECT_EQ(read(), original) << "checking changes nothing";
    int asked = 0;
    EXPECT_FALSE(prefs.offerSuuntoMovesCountSetup([&] { return ++asked, false; }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(read(), original);

    // A write that fails (files may not grow past a few bytes) is reported and leaves the file.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error the code can report. Only the soft limit is lowered,
    // so it can be raised again afterwards.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // The result is kept and judged only after the limit is lifted, since test output going to a
    // file would fall under it too. The unchanged bytes below rule out a file emptied before the
    // failed write.
    const bool appliedWhileFull = prefs.checkOrSetupSuuntoMovesCountApp(true);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(appliedWhileFull);
    EXPECT_EQ(read(), original);

    EXPECT_TRUE(prefs.offerSuuntoMovesCountSetup([] { return true; }));
    EXPECT_EQ(read(), "<s removeTemporaryFiles=\"0\" x=\"\xc3\xa4\"/><t removeTemporaryFiles=\"1\"/>");

    qputenv("HOME", savedHome);
}
