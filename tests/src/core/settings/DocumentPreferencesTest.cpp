/*
 * Checks that a document's settings survive archiving, that older archives still read and migrate,
 * and where secrets end up. The tests build or load a settings tree, change it, write it with the
 * keyed archiver and read the bytes back, so a value counts as kept only if the second object has
 * it. Authorisation tokens go to the shared secret store and leave the archive without their text,
 * while network sync passcodes stay inside the document. The golden comparison at the end needs
 * the same bytes on each run, so it first replaces generated ids and pins the publishing folder.
 */
#include "src/core/settings/SecretSettingsTestSupport.h"
#include "support/GoldenArchive.h"

#include "src/core/settings/KesaDocumentAthletePreferences.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentPublishingPreferences.h"
#include "src/core/settings/KesaDocumentSyncPreferences.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KeyringPasscodeMove.h"

#include "BRFramework/geo/BRMapCoordinate.h"
#include "platform/foundation/values/ArchiveTypes.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// Adds one shortcut to the common settings fixture, which supplies the archive reading and the
// secret store that the tests count entries in.
class DocumentPreferencesTest : public SettingsTest {
protected:
    // One archive holds several settings trees side by side, and the key picks one, such as
    // "empty", "legacy" or "bothZero". The archive is decoded again at each call, so a caller may
    // change the result without touching another test.
    static std::shared_ptr<KesaDocumentPreferences> root(const char* key)
    {
        return read<KesaDocumentPreferences>(fixture("document-preferences.archive"), "KesaDocumentPreferences", key);
    }
};

// Sets a few values away from what a new object has, leaves others alone, and checks both kinds
// after a round trip.
TEST_F(DocumentPreferencesTest, NewTreeArchivesAndReadsBackEqual)
{
    auto prefs = std::make_shared<KesaDocumentPreferences>();
    // A UUID text without braces: 32 hexadecimal digits and four hyphens make 36 characters.
    EXPECT_EQ(prefs->documentID().size(), 36);
    prefs->setDisplayMode(2);
    prefs->setOutlineSortDescriptorAscending(true);
    prefs->setShowTrack(false);
    prefs->setStartupMapCoordinate(std::make_shared<BRMapCoordinate>(47.5, 8.5, 0.0, true));
    prefs->saveSplitLayout(platform::Value(platform::ValueDictionary{{"w", 0.3}}), kKesaWindowControllerSplitLayoutKey);
    prefs->addSearchFilter("run");
    // Arguments are the passcode first, then the peer; the dictionary read back below is keyed by
    // the peer.
    prefs->addReceivedNetworkSyncPasscode("pc-8317-secret", "PEER");
    prefs->setTwitterAuthorizationInfo(platform::Value(platform::ValueDictionary{{"token", "tw-secret"}}));
    prefs->summaryPreferences()->setActiveConfigurationInterval(1);

    // Without a name the archiver files the object under "root", which is the key the reading
    // below has to use.
    const QByteArray bytes = platform::KeyedArchiver::archivedData(platform::Value(prefs));
    // The token itself must have gone to the secret store while archiving. The two checks after
    // this one pin down the split: the passcode is readable in the bytes, and the store has gained
    // a single entry.
    EXPECT_FALSE(containsText(bytes, "tw-secret"));
    EXPECT_TRUE(containsText(bytes, "pc-8317-secret")) << "passcodes are stored with the document";
    EXPECT_EQ(secrets->count(), 1) << "the Twitter authorisation only";
    const auto back = read<KesaDocumentPreferences>(bytes, "KesaDocumentPreferences", "root");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->documentID(), prefs->documentID());
    EXPECT_EQ(back->displayMode(), 2);
    EXPECT_TRUE(back->outlineSortDescriptorAscending());
    EXPECT_FALSE(back->showTrack());
    // Not set above, yet they matter: an archive without the key reads dashboardVisible and
    // collectionSortAscending as true and lastTrackSize as 0. Getting false, false and -1 here
    // shows that a new object's defaults are written out and not left to the decoder.
    EXPECT_FALSE(back->dashboardVisible());
    EXPECT_EQ(back->collectionSortKey(), "date");
    EXPECT_FALSE(back->collectionSortAscending());
    EXPECT_EQ(back->lastTrackSize(), -1);
    EXPECT_EQ(back->startupMapCoordinate()->longitude(), 8.5);
    EXPECT_EQ(back->splitLayoutForKey(kKesaWindowControllerSplitLayoutKey),
              prefs->splitLayoutForKey(kKesaWindowControllerSplitLayoutKey));
    EXPECT_EQ(back->recentSearchFilters(), QStringList{"run"});
    EXPECT_EQ(back->receivedNetworkSyncPasscodes().value("PEER").toString(), "pc-8317-secret");
    // Equal only if the reader follows the stored reference back to the secret store, since the
    // bytes do not hold the token.
    EXPECT_EQ(back->twitterAuthorizationInfo(), prefs->twitterAuthorizationInfo());
    EXPECT_EQ(back->summaryPreferences()->activeConfigurationInterval(), 1);
    // Nothing was set on the sync settings or the setups; a new tree already has eight sync items
    // and one default setup, and both survive.
    EXPECT_EQ(back->syncPreferences()->items().size(), 8u);
    EXPECT_EQ(back->variableConfiguration()->numberOfConfigurationItems(), 1);
    // Written again, the bytes do not change.
    EXPECT_EQ(platform::KeyedArchiver::archivedData(platform::Value(back)), bytes);
}

// A value has two defaults: the one a new object starts with and the one the decoder takes when
// the key is absent. They differ on purpose for several settings, so making them the same would
// change how documents without these keys open.
TEST_F(DocumentPreferencesTest, MissingKeysDifferFromNewObjects)
{
    const auto empty = root("empty");
    ASSERT_TRUE(empty);
    const KesaDocumentPreferences fresh;
    // Pairs what the archive without keys gives (archived) with what the constructor gives
    // (created).
    struct Case {
        const char* what;
        bool archived, created;
    } cases[] = {
        {"dashboardVisible", empty->dashboardVisible(), fresh.dashboardVisible()},
        {"showTrack", empty->showTrack(), fresh.showTrack()},
        {"showSidebar", empty->showSidebar(), fresh.showSidebar()},
        {"collectionSortAscending", empty->collectionSortAscending(), fresh.collectionSortAscending()},
        {"outlineSortDescriptorAscending", empty->outlineSortDescriptorAscending(), fresh.outlineSortDescriptorAscending()},
        {"segmentOutlineSortDescriptorAscending", empty->segmentOutlineSortDescriptorAscending(),
         fresh.segmentOutlineSortDescriptorAscending()},
    };
    // Rows follow the order of the cases above, each as archived, then created. The first says
    // dashboardVisible is true when its key is missing but false in a new object; only
    // showSidebar, the third, agrees on both sides. A case added above needs its row here at the
    // same position.
    const bool expected[][2] = {{true, false}, {false, true}, {true, true}, {true, false}, {true, false}, {true, false}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].archived, expected[i][0]) << cases[i].what;
        EXPECT_EQ(cases[i].created, expected[i][1]) << cases[i].what;
    }
    // Differs from a new object too, which has -1.
    EXPECT_EQ(empty->lastTrackSize(), 0);
    EXPECT_EQ(empty->collectionSortKey(), "date");
    // Null, not merely empty: no sort column was stored, in contrast to the collection sort key,
    // which falls back to "date".
    EXPECT_TRUE(empty->outlineSortDescriptorKey().isNull());
    EXPECT_EQ(empty->statusMessageVerbosity(), 1);
    EXPECT_TRUE(empty->chartPreferences()); // a default object, never none
    EXPECT_EQ(empty->dashboardPreferences()->intervalIndex(), -1);
    // An archive without an id still yields a document with one, made up while reading.
    EXPECT_EQ(empty->documentID().size(), 36);
    EXPECT_FALSE(empty->startupMapCoordinate());
    // The tree under "bothZero" reads like one with no startup coordinate at all, so the map must
    // cope with a null pointer in both cases.
    EXPECT_FALSE(root("bothZero")->startupMapCoordinate());
}

// Values of free form may nest, here a dictionary in an array in a dictionary. The reader must
// accept container classes at each depth, or such a value would be lost.
TEST_F(DocumentPreferencesTest, LegacyValuesHoldingContainersInsideContainersRead)
{
    const auto prefs = root("legacyNested");
    ASSERT_TRUE(prefs);
    // Mixes a string and a dictionary in one array, so that both a plain and a container element
    // are covered.
    const platform::Value list = platform::ValueArray{"a", platform::ValueDictionary{{"k", 1}}};
    EXPECT_EQ(prefs->lastNewObjectInfo(), platform::Value(platform::ValueDictionary{{"list", list}}));
    const platform::Value strava = prefs->syncPreferences()->infoForType(KesaSyncItemTypeStrava);
    // Only the scopes entry is compared, an array within the info dictionary.
    EXPECT_EQ(strava.toDictionary().value("scopes"), platform::Value(platform::ValueArray{"read"}));
}

// Reads a document in the old layout, checks where each old value lands in the current objects,
// then saves it and checks that the old keys are gone from the bytes.
TEST_F(DocumentPreferencesTest, OlderDocumentMigrates)
{
    const auto prefs = root("legacy");
    ASSERT_TRUE(prefs);
    // A stored id is kept as it is; only a missing one is generated.
    EXPECT_EQ(prefs->documentID(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(prefs->outlineColumnSetup(), platform::Value(platform::ValueArray{"date", "distance"}));
    // Compared as a whole dictionary, so the activity type must be its single entry. The old key
    // of its own, lastNewActivityTypeId, must not be written again, as the search through the
    // bytes below confirms.
    EXPECT_EQ(prefs->lastNewObjectInfo(),
              platform::Value(platform::ValueDictionary{{kKesaDocumentPreferencesLastNewActivityTypeIdKey, "Running"}}));
    // Per-service authorisation becomes sync items; the MapMyFitness one has no item.
    const auto& sync = *prefs->syncPreferences();
    EXPECT_TRUE(sync.itemForType(KesaSyncItemTypeStrava)->active());
    EXPECT_EQ(sync.infoForType(KesaSyncItemTypeStrava).toDictionary().value("token").toString(), "strava-secret");
    EXPECT_EQ(sync.infoForType(KesaSyncItemTypeWithings).toDictionary().value("token").toString(), "withings-secret");
    // The item exists although the document had nothing for this service; it is just inactive.
    EXPECT_FALSE(sync.itemForType(KesaSyncItemTypeGarminConnect)->active());
    // Moved, not copied: once the Withings token is in the sync item, the athlete settings must no
    // longer hold it, so that a single place owns it.
    EXPECT_TRUE(prefs->athletePreferences()->withingsAuthorizationInfo().isNull());
    // The interval was stored under dashboardIntervalIndex in the old layout; a dashboard without
    // a stored interval would give -1.
    EXPECT_EQ(prefs->dashboardPreferences()->intervalIndex(), 4);
    EXPECT_EQ(prefs->dashboardPreferences()->infoKeys(), platform::Value(platform::ValueArray{"distance"}));
    // The value must come back as a set. It is turned into an array only for the comparison, and
    // with one member the order cannot matter.
    const platform::Value& deselected = prefs->dashboardPreferences()->deselectedActivityTypeIds();
    EXPECT_TRUE(deselected.isSet());
    EXPECT_EQ(deselected.toArray(), platform::ValueArray{"Cycling"});
    // The single track settings object of the oldest documents becomes the default setup's.
    const auto& setups = *prefs->variableConfiguration();
    // An assertion that ends the test, as the lines below dereference the default setup.
    ASSERT_EQ(setups.numberOfConfigurationItems(), 1);
    const auto setup = setups.defaultConfiguration();
    // All three parts have to exist before they are used; a plain expectation would carry on and
    // dereference a null pointer.
    ASSERT_TRUE(setup->trackConfiguration() && setup->chartConfiguration() && setup->zonesConfiguration());
    EXPECT_TRUE(setup->trackConfiguration()->showStops());
    EXPECT_EQ(setup->trackConfiguration()->primaryZonesIndex(), 1);
    EXPECT_EQ(setup->trackConfiguration()->secondaryZonesIndex(), 3);
    EXPECT_EQ(setup->chartConfiguration()->items().size(), 10u);
    // The coordinate is present although its latitude is 0.0, so a zero latitude alone does not
    // count as missing.
    ASSERT_TRUE(prefs->startupMapCoordinate());
    EXPECT_EQ(prefs->startupMapCoordinate()->latitude(), 0.0);
    EXPECT_EQ(prefs->twitterAuthorizationInfo().toDictionary().value("token").toString(), "twitter-secret");
    EXPECT_EQ(prefs->issuedNetworkSyncPasscodes().value("PEER-1").toString(), "passcode-secret");

    // Written again: current keys only, and no secret in the clear (the passcodes stay with the
    // document).
    const QByteArray bytes = platform::KeyedArchiver::archivedData(platform::Value(prefs));
    // The first four texts are secrets, the last three old key names. The MapMyFitness secret has
    // no sync item to move to, so it must be dropped altogether: absent from the bytes and not
    // counted among the three stored secrets below.
    for (const char* text : {"strava-secret", "withings-secret", "twitter-secret", "mmf-secret",
                             "lastNewActivityTypeId", "dashboardIntervalIndex", "stravaAuthorizationInfo"})
        EXPECT_FALSE(containsText(bytes, QString::fromLatin1(text))) << text;
    EXPECT_TRUE(containsText(bytes, "passcode-secret"));
    // The key the column setup is written under now; the text has to match the writer exactly, or
    // saved columns would not be found.
    EXPECT_TRUE(containsText(bytes, "outlineColumnSetup222"));
    EXPECT_EQ(secrets->count(), 3); // Strava, Withings, Twitter
    // The second reading starts from migrated bytes, so the Strava info can only come by way of
    // the secret store, and the migration must not run into trouble with its own output.
    const auto again = read<KesaDocumentPreferences>(bytes, "KesaDocumentPreferences", "root");
    EXPECT_EQ(again->syncPreferences()->infoForType(KesaSyncItemTypeStrava), sync.infoForType(KesaSyncItemTypeStrava));
    EXPECT_EQ(again->outlineColumnSetup(), prefs->outlineColumnSetup());
}

// An issued passcode is valid for one generation number. Asking with another number gives nothing,
// and issuing under a new number discards what was issued before.
TEST_F(DocumentPreferencesTest, IssuedPasscodesPairOnlyUnderTheGenerationTheyWereIssuedIn)
{
    auto prefs = std::make_shared<KesaDocumentPreferences>();
    prefs->addIssuedNetworkSyncPasscode("pc-old", "PEER-1", 3);
    // The generation has to travel in the archive along with the passcode; otherwise a reopened
    // document could not tell which passcodes are out of date.
    const auto again = read<KesaDocumentPreferences>(platform::KeyedArchiver::archivedData(platform::Value(prefs)),
                                                     "KesaDocumentPreferences", "root");
    EXPECT_EQ(again->issuedNetworkSyncPasscodesGeneration(), 3) << "kept with the document";
    EXPECT_EQ(again->issuedNetworkSyncPasscodes(3).value("PEER-1").toString(), "pc-old");
    // The passcode for PEER-1 is still there under generation 3, but a caller in generation 4 must
    // not see it.
    EXPECT_TRUE(again->issuedNetworkSyncPasscodes(4).isEmpty());
    again->addIssuedNetworkSyncPasscode("pc-new", "PEER-2", 4);
    // The issue under generation 4 replaced the whole dictionary: PEER-1 from generation 3 is gone
    // and only PEER-2 remains.
    EXPECT_EQ(again->issuedNetworkSyncPasscodes(4).keys(), QStringList{"PEER-2"}) << "the older generation's went";
}

// Settings a previous version wrote with the passcodes filed in the keyring (its golden archive of
// these settings): at the opening they move into the settings, read off the main thread, and the
// next save stores them there. A keyring that cannot answer keeps the references for the next
// opening; one that holds nothing drops them.
TEST_F(DocumentPreferencesTest, PasscodesFiledInTheKeyringMoveIntoTheDocument)
{
    // The three outcomes of the move: the passcodes are found, the keyring refuses to answer, or
    // it answers that it has nothing. The last two look alike to the user but must be treated
    // differently, as only a refusal may be worth another try.
    enum class Keyring { Holds, Unavailable, Empty };
    for (const Keyring keyring : {Keyring::Holds, Keyring::Unavailable, Keyring::Empty}) {
        SCOPED_TRACE(int(keyring));
        // A new store for each round, so that secrets filed in the first round cannot be found in
        // the later ones.
        auto store = std::make_shared<platform::InMemorySecretStore>();
        platform::SecretStore::setShared(store);
        // The archive's root is a dictionary of settings trees, so both the dictionary class and
        // the settings class must be allowed.
        const auto written = platform::KeyedUnarchiver::unarchivedObjectOfClasses(
            {"NSDictionary", "KesaDocumentPreferences"}, fixture("document-preferences-keyring-passcodes.archive"),
            u"root");
        ASSERT_TRUE(written);
        const auto prefs = written->toDictionary().value("filled").toObject<KesaDocumentPreferences>();
        ASSERT_TRUE(prefs);
        // A copy, taken before the move, since a successful move clears the references in the
        // settings and they are needed for the checks at the end.
        const KesaDocumentPreferences::KeyringPasscodes references = prefs->keyringPasscodes();
        ASSERT_FALSE(references.issuedReference.isEmpty());
        ASSERT_FALSE(references.receivedReference.isEmpty());
        EXPECT_TRUE(prefs->issuedNetworkSyncPasscodes().isEmpty()) << "nothing read from the keyring while opening";
        if (keyring == Keyring::Holds) {
            // Files the passcodes under the very references the archive holds, encoded as a
            // dictionary from peer to passcode, which is the form the move expects to decode.
            store->store(references.issuedReference,
                         platform::SecretValue::encodeValue(platform::ValueDictionary{{"PEER-1", "issued-secret"}}));
            store->store(references.receivedReference,
                         platform::SecretValue::encodeValue(platform::ValueDictionary{{"PEER-2", "received-secret"}}));
        }
        // Paired meanwhile: the document's own passcode for a peer wins over the keyring's.
        prefs->addReceivedNetworkSyncPasscode("newer", "PEER-2");
        bool moved = false;
        // No keyring installed: the store that refuses every call.
        if (keyring == Keyring::Unavailable) platform::SecretStore::setShared(nullptr);
        // The move finishes later through the callback, so the test waits for the flag before it
        // looks at the settings. The flag is captured by reference and must outlive the callback;
        // hence it is declared outside and the wait stops the test if it fails.
        moveKeyringPasscodesIntoSettings(prefs, platform::SecretStore::shared(), [&moved] { moved = true; });
        ASSERT_TRUE(testsupport::runUntil([&moved] { return moved; }));

        const QByteArray bytes = platform::KeyedArchiver::archivedData(platform::Value(prefs));
        const auto again = read<KesaDocumentPreferences>(bytes, "KesaDocumentPreferences", "root");
        // Holds in all three rounds, whatever the keyring answered.
        EXPECT_EQ(again->receivedNetworkSyncPasscodes().value("PEER-2").toString(), "newer");
        EXPECT_EQ(again->issuedNetworkSyncPasscodes().value("PEER-1").toString(),
                  keyring == Keyring::Holds ? QStringLiteral("issued-secret") : QString());
        // References survive only if the keyring was unavailable. After a move they are used up,
        // and an empty keyring has nothing they could lead to.
        EXPECT_EQ(!again->keyringPasscodes().isEmpty(), keyring == Keyring::Unavailable);
        // The same rule seen in the saved bytes: the reference text is written only while another
        // attempt is still open.
        EXPECT_EQ(containsText(bytes, references.issuedReference), keyring == Keyring::Unavailable);
    }
}

// The list of recent filters runs from newest to oldest. Entries are trimmed, kept unique and
// limited to ten, and a filter that continues the newest one takes its place.
TEST_F(DocumentPreferencesTest, SearchFilters)
{
    KesaDocumentPreferences prefs;
    prefs.addSearchFilter("  run \n");
    EXPECT_EQ(prefs.recentSearchFilters(), QStringList{"run"});
    // Typing on from "run" to "runn" replaces the entry, so that a search typed letter by letter
    // does not leave one entry per letter.
    prefs.addSearchFilter("runn");
    EXPECT_EQ(prefs.recentSearchFilters(), QStringList{"runn"});
    prefs.addSearchFilter("bike");
    // A repeated filter moves to the front and is not added twice: "bike", "runn" becomes "runn",
    // "bike".
    prefs.addSearchFilter("runn");
    EXPECT_EQ(prefs.recentSearchFilters(), (QStringList{"runn", "bike"}));
    // Trims to nothing and is ignored, so the size stays at two.
    prefs.addSearchFilter("   ");
    EXPECT_EQ(prefs.recentSearchFilters().size(), 2);
    // None of x0y to x9y continues another, so each gets an entry of its own. Two old and ten new
    // ones would make twelve; the limit of ten pushes out the oldest two, "runn" and "bike", and
    // x9y is in front.
    for (int i = 0; i < 10; ++i) prefs.addSearchFilter(QStringLiteral("x%1y").arg(i));
    EXPECT_EQ(prefs.recentSearchFilters().size(), 10);
    EXPECT_EQ(prefs.recentSearchFilters().front(), "x9y");
    EXPECT_FALSE(prefs.recentSearchFilters().contains("runn"));
}

// Covers the setups a new history starts with, the settings that belong to each setup, and what
// becomes of chart layouts in stored history settings.
TEST_F(DocumentPreferencesTest, HistorySetupsAndOneTimeLayoutReset)
{
    KesaDocumentSummaryPreferences summary;
    // The comparison includes the order: keys come sorted, with the empty key of the standard
    // setup first.
    EXPECT_EQ(summary.variableConfiguration()->store().keys(), (QList<QString>{"", "Conditions", "Log", "Training"}));
    // The names are stored with the setups, so each must have a text of its own.
    const struct {
        const char* key;
        const char* name;
    } names[] = {{"", "Standard"}, {"Conditions", "Conditions"}, {"Training", "Training Stress"}, {"Log", "Athlete Log"}};
    for (const auto& [key, name] : names)
        EXPECT_EQ(summary.variableConfiguration()->nameOfConfigurationWithKey(key), name) << key;
    // These are the standard setup's own values, since it is the active one at the start.
    EXPECT_EQ(summary.activeConfigurationInterval(), 2);
    EXPECT_EQ(summary.activeConfigurationFilterSelectionIndex(), 9);
    // The interval belongs to the active setup, not to the summary as a whole. Setting 1 under
    // "Training" leaves the standard setup at 2, and switching back to "Training" brings the 1
    // back. Code that sets an interval must therefore choose the setup first.
    summary.variableConfiguration()->setActiveConfigurationKey("Training");
    summary.setActiveConfigurationInterval(1);
    summary.variableConfiguration()->setActiveConfigurationKey("");
    EXPECT_EQ(summary.activeConfigurationInterval(), 2);
    summary.variableConfiguration()->setActiveConfigurationKey("Training");
    EXPECT_EQ(summary.activeConfigurationInterval(), 1);
    // Type 37 has a list with one allowed value type and type 22 a list with two, while type 0 has
    // no list. A caller must test the result before dereferencing it.
    EXPECT_EQ(summary.allowedValueTypesForChartType(KLChartType(37))->size(), 1u);
    EXPECT_EQ(summary.allowedValueTypesForChartType(KLChartType(22))->size(), 2u);
    EXPECT_FALSE(summary.allowedValueTypesForChartType(KLChartType(0)));

    KesaDocumentDashboardPreferences dashboard;
    const auto& items = dashboard.variableConfiguration()->defaultConfiguration()->chartConfiguration()->items();
    // The item checks below index up to 2, so a different count has to end the test here.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0]->groupByActivityType() && items[0]->stackedGroups());
    EXPECT_EQ(int(items[2]->chartType()), 19);

    const QByteArray bytes = fixture("history.archive");
    // Reading this older tree clears the chart layouts but leaves other settings alone: the log
    // table flag is still set, and the layout index is empty.
    const auto reset = read<KesaDocumentSummaryPreferences>(bytes, "KesaDocumentSummaryPreferences", "storedBeforeReset");
    ASSERT_TRUE(reset);
    EXPECT_TRUE(reset->showLogTable());
    EXPECT_TRUE(reset->variableConfiguration()->defaultConfiguration()->chartConfiguration()->layoutIndex().isEmpty());
    const auto legacy = read<KesaDocumentSummaryPreferences>(bytes, "KesaDocumentSummaryPreferences", "historyConfiguration");
    ASSERT_TRUE(legacy);
    // The four built-in setups plus one made from the old single history configuration.
    EXPECT_EQ(legacy->variableConfiguration()->numberOfConfigurationItems(), 5);
    int kept = 0;
    // The converted setup has a generated key, so it cannot be looked up by a fixed one. It is
    // recognised by being the only setup with chart layouts; the four built-in ones are skipped.
    for (const auto& item : legacy->variableConfiguration()->store()) {
        if (item->chartConfiguration()->layoutIndex().isEmpty()) continue;
        ++kept;
        EXPECT_EQ(legacy->variableConfiguration()->nameOfConfigurationWithKey(item->key()), "New Setup");
    }
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(read<KesaDocumentDashboardPreferences>(bytes, "KesaDocumentDashboardPreferences", "dashboardEmpty")
                  ->intervalIndex(),
              -1);
}

} // namespace

namespace {

// Archive bytes with every UUID text (document ids, secret references, keys of setups made from
// legacy settings) replaced by a fixed one of the same length, in order of first appearance, so that
// objects holding such ids archive to the same bytes on every run.
QByteArray withFixedUuids(QByteArray bytes)
{
    // Static, so the pattern is compiled once. Its groups of 8, 4, 4, 4 and 12 digits with four
    // hyphens match exactly 36 characters.
    static const QRegularExpression uuid(
        QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"));
    // Latin-1 turns each byte into exactly one character, so a position in the text is also the
    // position in the bytes. With UTF-8 a byte above 127 could shift the positions after it.
    const QString latin = QString::fromLatin1(bytes);
    QHash<QString, QByteArray> fixed;
    // Searches the untouched text while the bytes are edited. That works because each replacement
    // is as long as the match, so later positions stay right.
    for (auto it = uuid.globalMatch(latin); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        auto found = fixed.find(match.captured());
        // The first distinct id becomes 00000000-0000-4000-8000-000000000001, the second ends in
        // 2, and so on: 24 fixed characters and a number padded to 12 digits. An id met again gets
        // the replacement it had before, so places that refer to the same id still agree.
        if (found == fixed.end())
            found = fixed.insert(match.captured(),
                                 QStringLiteral("00000000-0000-4000-8000-%1").arg(fixed.size() + 1, 12, 10, QChar('0')).toLatin1());
        bytes.replace(match.capturedStart(), 36, *found);
    }
    return bytes;
}

// The object written and read back with fixed ids.
template <class T>
std::shared_ptr<T> fixedIds(const std::shared_ptr<T>& object, const char* className)
{
    // Names the root explicitly, as the decoder below asks for the same name.
    const QByteArray bytes = withFixedUuids(platform::KeyedArchiver::archivedData(platform::Value(object), u"root"));
    platform::KeyedUnarchiver coder(bytes);
    auto back = coder.decodeObjectOfClass<T>(className, u"root");
    // An expectation and not an assertion, because an assertion returns without a value and cannot
    // be used in a function that returns one. The caller may receive null after a failure.
    EXPECT_TRUE(back) << className;
    return back;
}

// Compares the archives of a new, a filled, a sparse and several older settings trees with stored
// golden files, so that a change in keys, order or encoding shows up. Objects with generated ids
// must pass through fixedIds first, or the bytes would differ on each run.
TEST_F(DocumentPreferencesTest, ArchivesAsGolden)
{
    using Prefs = KesaDocumentPreferences;
    using V = platform::Value;
    // Applied last, after all changes to a tree: it returns another object, read from the
    // rewritten bytes, and leaves the one passed in as it was.
    const auto fixedRoot = [](const std::shared_ptr<Prefs>& prefs) { return fixedIds(prefs, "KesaDocumentPreferences"); };
    // A new object points its publishing at the home folder, which differs between machines.
    const auto withPublishingURL = [](std::shared_ptr<Prefs> prefs) {
        // Changes the object passed in and returns the same pointer, so that the call can be
        // nested in others.
        prefs->publishingPreferences()->setURL(platform::URL::fileURLWithPath("/srv/www"));
        return prefs;
    };

    // Sets values that differ from a new object's, such as dashboardVisible true for false and
    // lastTrackSize 420 for -1. A setting added to the class should get a value here as well, or
    // the golden file covers only its default.
    auto filled = withPublishingURL(std::make_shared<Prefs>());
    filled->setDashboardVisible(true);
    filled->setDisplayMode(3);
    filled->setShowSidebar(false);
    filled->setShowActivities(false);
    filled->setShowTrack(false);
    filled->setShowChart(false);
    filled->setLastTrackSize(420);
    filled->setLastChartSize(230);
    filled->setShowAthleteInfo(false);
    // The groups have no setter; the list is changed in place through the reference the getter
    // returns.
    filled->collapsedActivityGroups().push_back(V("2026"));
    filled->collapsedEquipmentGroups().push_back(V("Shoes"));
    filled->setCollectionSortKey("distance");
    filled->setCollectionSortAscending(true);
    filled->setOutlineColumnSetup(V(platform::ValueArray{"date", "distance"}));
    filled->setOutlineSortDescriptorKey("duration");
    filled->setOutlineSortDescriptorAscending(true);
    filled->setSegmentOutlineColumnSetup(V(platform::ValueArray{"name"}));
    filled->setSegmentOutlineSortDescriptorKey("rank");
    filled->setSegmentOutlineSortDescriptorAscending(true);
    filled->setTrackPointEditorColumnSetup(V(platform::ValueDictionary{{"time", 80}}));
    filled->setEquipmentDisplay(2);
    filled->setEquipmentCollectionSortKey("purchaseDate");
    filled->setEquipmentCollectionSortAscending(false);
    filled->setEquipmentOutlineColumnSetup(V(platform::ValueArray{"name", "distance"}));
    filled->setEquipmentOutlineSortDescriptorKey("distance");
    filled->setEquipmentOutlineSortDescriptorAscending(false);
    filled->setTwitterAuthorizationInfo(V(platform::ValueDictionary{{"token", "tw-secret"}}));
    filled->setFacebookAuthorizationInfo(V(platform::ValueDictionary{{"token", "fb-secret"}}));
    filled->setPublishLocationInfoOnTwitter(true);
    filled->setPublishChartOnFacebook(true);
    filled->setStatusMessageVerbosity(2);
    filled->setLastNewObjectInfo(V(platform::ValueDictionary{{kKesaDocumentPreferencesLastNewActivityTypeIdKey, "Running"}}));
    filled->setCalendarDisplayMode(1);
    filled->setCalendarOrderedDescending(false);
    filled->addSearchFilter("bike");
    // "run" does not continue "bike", so both stay, with "run" in front.
    filled->addSearchFilter("run");
    filled->setDisplayTableInAthleteDetails(true);
    filled->saveSplitLayout(V(platform::ValueDictionary{{"w", 0.3}}), kKesaWindowControllerSplitLayoutKey);
    filled->setStartupMapCoordinate(std::make_shared<BRMapCoordinate>(47.5, 8.5, 0.0, true));
    filled->setStartupMapZoom(11.5);
    filled->setEditingTrackData(true); // not stored
    filled->addIssuedNetworkSyncPasscode("issued-secret", "PEER-1");
    filled->addReceivedNetworkSyncPasscode("received-secret", "PEER-2");
    filled->syncPreferences()->setInfoForType(V(platform::ValueDictionary{{"token", "strava-secret"}}),
                                              KesaSyncItemTypeStrava);
    filled->syncPreferences()->itemForType(KesaSyncItemTypeStrava)->setActive(true);
    filled->recorderTrackPreferences()->setShowStops(true);
    const auto setups = filled->variableConfiguration();
    // The default setup serves as the model for the new one. The pointer is used again below,
    // where this setup's chart configuration is compared on its own.
    auto running = setups->makeConfigurationForKey("Running", setups->defaultConfiguration());
    running->setCustomConfiguration(V(platform::ValueDictionary{{"interval", 1}}));
    running->chartConfiguration()->layoutIndex().insert("speed|pace", V(platform::ValueDictionary{{"height", 80}}));
    // Renaming changes the title only. The key stays "Running", which is why the next line can
    // still activate the setup by it.
    setups->renameConfigurationWithKey("Running", "Runs");
    setups->setActiveConfigurationKey("Running");
    const auto summary = filled->summaryPreferences();
    summary->setHidesEmptyGroups(true);
    summary->setShowGridLines(true);
    summary->collapsedActivityGroups().push_back(V("Foot"));
    summary->setCurrentActivityTypes(V(platform::ValueArray{"Running", "Cycling"}));
    // Fixed dates, since the current time would give other bytes at each run.
    summary->setStartDate(platform::Date(8.0e8));
    summary->setEndDate(platform::Date(8.1e8));
    summary->setShowLogTable(true);
    // Has to come before the interval: the 3 is stored with the setup that is active at that
    // moment, here "Training".
    summary->variableConfiguration()->setActiveConfigurationKey("Training");
    summary->setActiveConfigurationInterval(3);
    const auto dashboard = filled->dashboardPreferences();
    dashboard->setHidesEmptyGroups(true);
    dashboard->setShowGridLines(true);
    dashboard->setIntervalIndex(4);
    dashboard->setDeselectedActivityTypeIds(V::set({"Cycling"}));
    dashboard->setInfoKeys(V(platform::ValueArray{"distance"}));

    // The counterpart of the filled tree: an optional part set to null and an empty list, to pin
    // down how absent things are written.
    auto withoutOptions = withPublishingURL(std::make_shared<Prefs>());
    withoutOptions->setRecorderTrackPreferences(nullptr);
    withoutOptions->setRecentSearchFilters(QStringList());

    std::vector<std::pair<QString, std::shared_ptr<Prefs>>> objects = {
        {"new", fixedRoot(withPublishingURL(std::make_shared<Prefs>()))},
        {"filled", fixedRoot(filled)},
        {"withoutOptions", fixedRoot(withoutOptions)}};
    // Older archives, as this version writes them again.
    for (const char* key : {"legacy", "legacyNested", "empty", "bothZero"})
        objects.emplace_back(QString::fromLatin1(key), fixedRoot(withPublishingURL(root(key))));
    testsupport::expectArchivesAsGolden<Prefs>(nullptr, "KesaDocumentPreferences", objects,
                                  "settings/document-preferences.golden.archive");

    // The history settings and sync lists of older versions.
    const QByteArray history = fixture("history.archive");
    // Mixes summary, dashboard and plain history settings in one golden file. Only
    // historyConfiguration goes through fixedIds, as its converted setup gets a generated key.
    testsupport::expectArchivesAsGolden<KesaDocumentHistoryPreferences>(
        nullptr, "KesaDocumentHistoryPreferences",
        {{"storedBeforeReset", read<KesaDocumentSummaryPreferences>(history, "KesaDocumentSummaryPreferences",
                                                                    "storedBeforeReset")},
         {"historyConfiguration",
          fixedIds(read<KesaDocumentSummaryPreferences>(history, "KesaDocumentSummaryPreferences", "historyConfiguration"),
                   "KesaDocumentSummaryPreferences")},
         {"dashboardEmpty",
          read<KesaDocumentDashboardPreferences>(history, "KesaDocumentDashboardPreferences", "dashboardEmpty")},
         {"history", std::make_shared<KesaDocumentHistoryPreferences>()}},
        "settings/history.golden.archive");
    // Takes the chart configuration of the "Running" setup from above, including its layout entry
    // for "speed|pace". Changing the filled tree therefore changes this golden file too.
    testsupport::expectArchivesAsGolden<KesaDocumentChartConfiguration>(
        "settings/chart-configuration.archive", "KesaDocumentChartConfiguration",
        {{"new", KesaDocumentChartConfiguration::defaultForActivities()}, {"running", running->chartConfiguration()}},
        "settings/chart-configurations.golden.archive", {"beforeBarSplitMove", "extremeBarSplits"});
    const QByteArray sync = fixture("sync.archive");
    testsupport::expectArchivesAsGolden<KesaDocumentSyncPreferences>(
        nullptr, "KesaDocumentSyncPreferences",
        {{"noItems", read<KesaDocumentSyncPreferences>(sync, "KesaDocumentSyncPreferences", "noItems")},
         {"clearInfo", fixedIds(read<KesaDocumentSyncPreferences>(sync, "KesaDocumentSyncPreferences", "clearInfo"),
                                "KesaDocumentSyncPreferences")}},
        "settings/sync.golden.archive");

    // What the classes write, they read back whole.
    const std::pair<const char*, const char*> goldens[] = {
        {"settings/document-preferences.golden.archive", "KesaDocumentPreferences"},
        {"settings/history.golden.archive", "KesaDocumentHistoryPreferences"},
        {"settings/chart-configurations.golden.archive", "KesaDocumentChartConfiguration"},
        {"settings/sync.golden.archive", "KesaDocumentSyncPreferences"}};
    // The comparisons above look at writing only. This pass reads each golden file again, so that
    // a key which is written but ignored by the reader is noticed.
    for (const auto& [golden, className] : goldens) testsupport::expectGoldenReadsBackUnchanged(golden, className);
}

} // namespace
