/*
 * Checks how track preferences are stored, how older archives are turned into current values, and
 * which flags follow from the decoration. Stored entries come from one fixture archive, where each
 * key stands for one older or incomplete form. New objects serve as the contrast, because several
 * settings read differently when their key is missing than they start out in a new object.
 */
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaEnumDescriptionMapping.h"

#include "src/core/settings/SettingsTestSupport.h"

using namespace settingstest;
using Track = KesaDocumentTrackPreferences;

namespace {

// Decodes a fresh object on each call, so a test may change what it gets without affecting others.
std::shared_ptr<Track> stored(const char* key)
{
    // A function-local static is initialised on the first call, so the file is read once for all
    // tests.
    static const QByteArray bytes = readFixture("settings/track-preferences.archive");
    return fixtureObject<Track>(bytes, "KesaDocumentTrackPreferences", key);
}

} // namespace

TEST(TrackPreferences, NewObjectArchivesAndReadsBackEqual)
{
    auto prefs = std::make_shared<Track>();
    EXPECT_EQ(prefs->decorationStyles().size(), 4u);
    EXPECT_EQ(prefs->decorationStyles()[3]->description(), "On Track");
    prefs->setDecoration(Track::DecorationFur);
    prefs->setMapProviderIndex(5);
    prefs->setNumberOfPeaks(7);
    prefs->setAutomaticallyShowPointInfo(true);
    auto back = roundTrip(prefs, "KesaDocumentTrackPreferences");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->decoration(), Track::DecorationFur);
    EXPECT_EQ(back->mapProviderIndex(), 5);
    EXPECT_EQ(back->numberOfPeaks(), 7);
    EXPECT_TRUE(back->showSegments());
    EXPECT_EQ(back->decorationStyles().size(), 4u);

    platform::KeyedUnarchiver keys(archive(back));
    // The index 5 survived the round trip above, yet no key of this name is written: the value is
    // saved under another key, and this name is left to older archives.
    EXPECT_FALSE(keys.allKeys().contains("mapProviderIndex"));
}

TEST(TrackPreferences, MissingKeysAndLegacyZoneIndex)
{
    auto empty = stored("empty");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->showDirection()); // read as stored, unlike a new object
    EXPECT_TRUE(empty->showSegments());   // read only when present
    // A missing drawing style reads as 1, and so does a stored 0, as the last check of this test
    // shows.
    EXPECT_EQ(empty->trackDrawingStyle(), 1u);
    EXPECT_EQ(empty->decoration(), Track::DecorationNone);
    EXPECT_TRUE(Track().showDirection());

    // Older archives hold a single zone index, which becomes the primary one while the secondary
    // is filled in. Index 3 gives 3 and 0, index 1 gives 1 and 3, so in both cases the two differ.
    // The decoration becomes a band, where an entry without the index gets none.
    auto three = stored("zonesIndex3");
    EXPECT_EQ(three->primaryZonesIndex(), 3);
    EXPECT_EQ(three->secondaryZonesIndex(), 0);
    EXPECT_EQ(three->decoration(), Track::DecorationBand);
    EXPECT_EQ(three->decorationOrientation(), 0);
    auto one = stored("zonesIndex1");
    EXPECT_EQ(one->primaryZonesIndex(), 1);
    EXPECT_EQ(one->secondaryZonesIndex(), 3);
    EXPECT_EQ(stored("drawingStyle0")->trackDrawingStyle(), 1u);
}

TEST(TrackPreferences, MapProviderKeysOfThreeGenerations)
{
    struct Case {
        const char* key;
        int64_t expected;
    };
    // Older provider numbers are translated, not copied: mapProvider2 gives index 3, while
    // mapProvider5 ends at 0, the same index as the empty entry.
    for (const Case& c : {Case{"mapProvider2", 3}, Case{"mapProvider5", 0}, Case{"mapProvider32", 1},
                          Case{"mapProvider33", 2}, Case{"empty", 0}})
        EXPECT_EQ(stored(c.key)->mapProviderIndex(), c.expected) << c.key;
}

TEST(TrackPreferences, DecorationDerivedFlags)
{
    struct Case {
        int32_t decoration;
        bool primary, secondary, orientation;
    };
    // The three flags are computed from the decoration alone. Orientation is not simply tied to
    // primary zones: decoration 3 shows primary zones but has no orientation, and only decoration
    // 2 shows secondary zones.
    for (const Case& c : {Case{0, false, false, false}, Case{1, true, false, true}, Case{2, true, true, true},
                          Case{3, true, false, false}}) {
        Track prefs;
        prefs.setDecoration(c.decoration);
        EXPECT_EQ(prefs.displaysPrimaryZones(), c.primary) << c.decoration;
        EXPECT_EQ(prefs.displaysSecondaryZones(), c.secondary) << c.decoration;
        EXPECT_EQ(prefs.hasZonesOrientation(), c.orientation) << c.decoration;
    }
    auto original = std::make_shared<Track>();
    original->setShowStops(true);
    auto copy = original->copy();
    EXPECT_TRUE(copy->showStops());
    // Compares pointers: the copy must hold style objects of its own, not share those of the
    // original.
    EXPECT_NE(copy->decorationStyles()[0], original->decorationStyles()[0]);
}

// Every stored form read and written again, a new object and one with every value changed: the
// bytes are the ones the hand-written archiving produced.
TEST(TrackPreferences, ArchivesStayByteIdentical)
{
    auto changed = std::make_shared<Track>();
    changed->setShowDirection(false);
    changed->setShowMyMarkers(false);
    changed->setShowSplitMarkers(false);
    changed->setAbsoluteSplitMetrics(true);
    changed->setShowStops(true);
    // Set against showStops, which is on, so the bytes show that the two flags are stored
    // independently.
    changed->setShowStopDuration(false);
    changed->setShowPeaks(false);
    changed->setNumberOfPeaks(9);
    changed->setShowSegments(false);
    changed->setDecoration(Track::DecorationOnTrack);
    changed->setDecorationOrientation(1);
    changed->setPrimaryZonesIndex(4);
    changed->setSecondaryZonesIndex(2);
    changed->setCollapseSelectionMetrics(true);
    changed->setMapProviderIndex(6);
    changed->setTrackDrawingStyle(3);
    changed->setAutomaticallyShowPointInfo(true);
    // Reading alone would not notice a renamed key that is renamed on both sides; comparing with
    // the golden bytes does.
    expectArchivesAsGolden<Track>("settings/track-preferences.archive", "KesaDocumentTrackPreferences",
                                  {{QStringLiteral("new"), std::make_shared<Track>()}, {QStringLiteral("changed"), changed}},
                                  "settings/track-preferences.golden.archive");
}
