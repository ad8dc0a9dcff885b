/*
 * Checks how the athlete and publishing preferences of a document are read from archives, copied
 * and written again. Entries from fixture archives cover older stored forms: unmarked filter
 * indexes, absent values, unusable sizes and authorisation data that is no longer written. Round
 * trips through an archive then show that a changed object comes back equal, and the last test
 * holds the written bytes against golden archives. New objects and decoded empty ones are compared
 * separately, because their starting values differ.
 */
#include "src/core/settings/SecretSettingsTestSupport.h"
#include "support/GoldenArchive.h"

#include "src/core/settings/KesaDocumentAthletePreferences.h"
#include "src/core/settings/KesaDocumentPublishingPreferences.h"

#include <QDir>

namespace {

class AthletePublishingTest : public SettingsTest {};

TEST_F(AthletePublishingTest, AthleteFilterIndexMigration)
{
    const QByteArray bytes = fixture("athlete.archive");
    // The filter3 entry must read as 12 but filter3updated as 3, so the marker decides whether an
    // index is moved on reading, while 0 stays 0 in both forms. The two extreme entries must end
    // at INT64_MAX, which means the move stops at the largest value instead of wrapping round to a
    // negative index.
    const struct {
        const char* key;
        int64_t index;
    } cases[] = {{"filter3", 12}, {"filter3updated", 3}, {"filter0", 0}, {"filter0updated", 0},
                 // Stored indexes beyond any list stay beyond it instead of overflowing.
                 {"filterExtreme", INT64_MAX}, {"filterNearlyExtreme", INT64_MAX}};
    for (const auto& c : cases) {
        const auto prefs = read<KesaDocumentAthletePreferences>(bytes, "KesaDocumentAthletePreferences", c.key);
        ASSERT_TRUE(prefs) << c.key;
        EXPECT_EQ(prefs->filterSelectionIndex(), c.index) << c.key;
        // Written again, it carries the marker and does not move a second time.
        EXPECT_EQ(roundTrip(prefs, "KesaDocumentAthletePreferences")->filterSelectionIndex(), c.index) << c.key;
    }
}

TEST_F(AthletePublishingTest, AthleteNewObjectDiffersFromAnEmptyArchive)
{
    // An entry without stored values does not take over the constructor's values. Here showTable
    // reads as false and lastTableSize as 0, where a new object has true and -1; the training
    // chart members read as true all the same. Making the two sets of starting values agree would
    // change how old documents open.
    const auto empty = read<KesaDocumentAthletePreferences>(fixture("athlete.archive"),
                                                            "KesaDocumentAthletePreferences", "empty");
    ASSERT_TRUE(empty);
    const KesaDocumentAthletePreferences fresh;
    EXPECT_FALSE(empty->showTable());
    EXPECT_TRUE(fresh.showTable());
    EXPECT_TRUE(empty->displayTrainingChartMembers());
    EXPECT_FALSE(empty->displayBasicChartMembers());
    EXPECT_TRUE(fresh.displayBasicChartMembers());
    EXPECT_EQ(empty->lastTableSize(), 0);
    EXPECT_EQ(fresh.lastTableSize(), -1);
    EXPECT_EQ(fresh.filterSelectionIndex(), 9);

    auto changed = std::make_shared<KesaDocumentAthletePreferences>();
    changed->setTableSortDescriptorKey("weight");
    changed->setTableColumnSetup(platform::Value(platform::ValueArray{"date", "weight"}));
    // layoutIndex hands out the object's own dictionary, so the insertion changes the preferences
    // directly, without a setter.
    changed->layoutIndex().insert("chart", platform::Value(platform::ValueDictionary{{"a", 1}}));
    changed->setDisplayBodyChartMembers(true);
    EXPECT_TRUE(*roundTrip(changed, "KesaDocumentAthletePreferences") == *changed);
}

TEST_F(AthletePublishingTest, AthleteLegacyAuthorisationIsReadButNeverWritten)
{
    const auto prefs = read<KesaDocumentAthletePreferences>(fixture("athlete.archive"),
                                                            "KesaDocumentAthletePreferences", "legacyAuth");
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->withingsAuthorizationInfo().toDictionary().value("token").toString(), "withings-secret");
    EXPECT_EQ(prefs->fitbitAuthorizationInfo().toDictionary().value("token").toString(), "fitbit-secret");
    // The object still holds both tokens at this point, so their absence from the new bytes shows
    // that encoding leaves them out and not that reading lost them.
    const QByteArray bytes = platform::KeyedArchiver::archivedData(platform::Value(prefs));
    platform::KeyedUnarchiver coder(bytes);
    EXPECT_FALSE(containsText(bytes, QStringLiteral("withingsAuthorizationInfo")));
    EXPECT_FALSE(containsText(bytes, QStringLiteral("fitbit-secret")));
}

TEST_F(AthletePublishingTest, PublishingSizesFallBackWhenNotPositive)
{
    const auto prefs = read<KesaDocumentPublishingPreferences>(fixture("publishing.archive"),
                                                               "KesaDocumentPublishingPreferences", "sizes");
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->chartSizeX(), 600);
    EXPECT_EQ(prefs->chartSizeY(), 250);
    EXPECT_EQ(prefs->trackSizeX(), 800);
    EXPECT_EQ(prefs->trackSizeY(), 400);
    // An entry can come back without a folder, so a caller has to expect a null URL here, while a
    // new object points at the home folder. The sizes differ as well: trackSizeY is 400 from this
    // entry and 350 in a new object.
    EXPECT_FALSE(prefs->URL());
    EXPECT_FALSE(prefs->createChart());

    const KesaDocumentPublishingPreferences fresh;
    EXPECT_EQ(fresh.chartSizeX(), 500);
    EXPECT_EQ(fresh.trackSizeY(), 350);
    EXPECT_EQ(fresh.URL()->path(), QDir::homePath());
}

TEST_F(AthletePublishingTest, PublishingCopyAndRoundTrip)
{
    auto prefs = std::make_shared<KesaDocumentPublishingPreferences>();
    prefs->setFilenamePrefix("week-");
    prefs->setChartSizeX(900);
    prefs->setBaseFilenameKind(1);
    prefs->setOverwriteCSSFile(true);
    prefs->setURL(platform::URL::fileURLWithPath("/srv/www/log"));

    const auto copy = prefs->copy();
    EXPECT_TRUE(*copy == *prefs);
    // The copy has a URL object of its own and still compares equal, so equality looks at the
    // content of the URLs and not at the pointers. Changing the copy's prefix must then leave the
    // source alone.
    EXPECT_NE(copy->URL(), prefs->URL());
    copy->setFilenamePrefix("other");
    EXPECT_EQ(prefs->filenamePrefix(), "week-");

    EXPECT_TRUE(*roundTrip(prefs, "KesaDocumentPublishingPreferences") == *prefs);

    // The map tiles' address and attribution are kept only once set.
    prefs->setMapTileURLTemplate("https://tiles.example/{z}/{x}/{y}.png");
    prefs->setMapTileAttribution("Example tiles");
    const auto withTiles = roundTrip(prefs, "KesaDocumentPublishingPreferences");
    EXPECT_TRUE(*withTiles == *prefs);
    // Checked apart from the equality above, which would also hold if the comparison left this
    // value out.
    EXPECT_EQ(withTiles->mapTileURLTemplate(), "https://tiles.example/{z}/{x}/{y}.png");
}

} // namespace

namespace {

// Every stored form read and written again, new objects and ones with every value changed: the
// bytes are the ones the hand-written archiving produced.
TEST_F(AthletePublishingTest, ArchivesStayByteIdentical)
{
    using Athlete = KesaDocumentAthletePreferences;
    // Gives the stored settings values other than those of a new object, so that a value dropped
    // or swapped in writing shows up in the bytes. A setting added to the archive would alter the
    // golden bytes unless it is left out while unset, as the map tile values are.
    auto changedAthlete = std::make_shared<Athlete>();
    changedAthlete->setTableColumnSetup(platform::Value(platform::ValueArray{"date", "weight"}));
    changedAthlete->setTableSortDescriptorKey("weight");
    changedAthlete->setTableSortDescriptorAscending(false);
    changedAthlete->setShowTable(false);
    changedAthlete->setLastTableSize(240);
    changedAthlete->setShowInspector(false);
    changedAthlete->setDisplayBasicChartMembers(false);
    changedAthlete->setDisplayFitnessChartMembers(true);
    changedAthlete->setDisplayTrainingChartMembers(false);
    changedAthlete->setDisplayBodyChartMembers(true);
    changedAthlete->setDisplayConstitutionChartMembers(true);
    changedAthlete->setDisplayInfoChartMembers(true);
    changedAthlete->setPictureInspectorTabIndex(2);
    changedAthlete->setFilterSelectionIndex(4);
    changedAthlete->layoutIndex().insert("chart", platform::Value(platform::ValueDictionary{{"a", 1}}));
    // Besides the entries of the fixture archive, a new and a changed object are written under
    // their own names, and the result is held against the golden archive. The names belong to the
    // comparison and must match it.
    testsupport::expectArchivesAsGolden<Athlete>("settings/athlete.archive", "KesaDocumentAthletePreferences",
                                                 {{QStringLiteral("new"), std::make_shared<Athlete>()},
                                                  {QStringLiteral("changed"), changedAthlete}},
                                                 "settings/athlete.golden.archive");

    using Publishing = KesaDocumentPublishingPreferences;
    // A new object points at the home folder, which differs between machines.
    auto fresh = std::make_shared<Publishing>();
    fresh->setURL(platform::URL::fileURLWithPath("/srv/www"));
    auto changed = std::make_shared<Publishing>();
    changed->setURL(platform::URL::fileURLWithPath("/srv/www/log"));
    changed->setBaseFilenameKind(2);
    changed->setFilenamePrefix("week-");
    changed->setPublishAll(true);
    changed->setCreateActivityIcon(false);
    changed->setCreateLapIcons(false);
    changed->setCreateChart(false);
    changed->setChartSizeX(900);
    changed->setChartSizeY(300);
    changed->setCreateHTMLFile(false);
    changed->setCreateCSSFile(false);
    changed->setOverwriteCSSFile(true);
    changed->setAddTrack(false);
    changed->setTrackSizeX(640);
    changed->setTrackSizeY(480);
    auto noURL = std::make_shared<Publishing>();
    // A missing folder is a form of its own in the archive, which neither of the other two objects
    // covers.
    noURL->setURL(nullptr);
    testsupport::expectArchivesAsGolden<Publishing>(
        "settings/publishing.archive", "KesaDocumentPublishingPreferences",
        {{QStringLiteral("new"), fresh}, {QStringLiteral("changed"), changed}, {QStringLiteral("noURL"), noURL}},
        "settings/publishing.golden.archive");
}

} // namespace
