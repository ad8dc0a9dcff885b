/*
 * Checks how moves with recorded samples, GPS fixes, lap marks or only a summary turn into
 * activities. Most tests send XML through a shared helper and inspect what the reader left in the
 * collector; one calls the static sample condensing step directly, with plain lists of text. The
 * two fixture tests import the same document and look at different moves in it, so changing that
 * fixture can affect both.
 */
#include "src/core/import/xml/KesaMovesCountReader.h"

#include "XMLReaderTestSupport.h"

#include <gtest/gtest.h>

using namespace xmltest;

namespace {

// Returns the reader's own verdict, so tests can tell a recognised document from a rejected one.
// The parsed document is a local that stays alive until the import is done.
bool importMoves(KesaDataImport& collector, const QByteArray& bytes)
{
    const BRXMLDocument document = parse(bytes);
    return KesaMovesCountReader(collector).importSuuntoMovesCount(document.rootElement());
}

} // namespace

TEST(KesaMovesCountReader, SamplesBetweenGPSFixes)
{
    auto collector = makeCollector();
    ASSERT_TRUE(importMoves(*collector, fixture("moves/moves.xml")));
    ASSERT_EQ(collector->activities().size(), 3u);
    const Activity& move = *collector->activities()[0];
    // Central European winter time is one hour ahead of UTC, so this is 10:00 local.
    const platform::Date start = utc("2011-03-05T09:00:00Z"); // local time, winter
    EXPECT_EQ(move.duration(), 7);

    // Samples every second with fixes at 3 s and 6 s: the sample at a fix's second is dropped,
    // the one a second later kept, and those after the last fix are not imported.
    struct Expected {
        // Distance and heart rate are optional, so a fix without them expects nullopt, while
        // latitude and altitude are plain numbers that read 0 where a sample has no position.
        // Distance goes from 10 at 2 s to 20 at 4 s, twice the usual step of 5: the second whose
        // sample gives way to the fix still counts towards the total.
        double seconds;
        std::optional<double> distance;
        std::optional<int64_t> heartrate;
        double latitude;
        double altitude;
    };
    const Expected expected[] = {
        {0, 0, 120, 0, 0},  {1, 5, 121, 0, 0},  {2, 10, 122, 0, 0},   {3, std::nullopt, std::nullopt, 61.5, 140},
        {4, 20, 124, 0, 0}, {5, 25, 125, 0, 0}, {6, std::nullopt, std::nullopt, 61.6, 0},
    };
    ASSERT_EQ(move.trackPoints().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const TrackPoint& p = point(move, i);
        EXPECT_EQ(p.timeStamp(), start.dateByAddingTimeInterval(expected[i].seconds));
        EXPECT_EQ(p.distance(), expected[i].distance);
        EXPECT_EQ(p.heartrate(), expected[i].heartrate);
        EXPECT_EQ(p.latitude(), expected[i].latitude);
        EXPECT_EQ(p.altitudeRaw(), expected[i].altitude);
    }
    EXPECT_EQ(point(move, 0).temperature(), 20);
    EXPECT_EQ(point(move, 3).speed(), 4.5);
}

TEST(KesaMovesCountReader, SamplesWithoutFixesAndLapMarks)
{
    auto collector = makeCollector();
    ASSERT_TRUE(importMoves(*collector, fixture("moves/moves.xml")));
    ASSERT_EQ(collector->activities().size(), 3u);
    const Activity& move = *collector->activities()[1];
    EXPECT_EQ(move.duration(), 600); // "10:00"
    ASSERT_EQ(move.trackPoints().size(), 7u);
    EXPECT_EQ(point(move, 6).timeStamp(), utc("2011-03-06T09:10:00Z"));
    EXPECT_EQ(point(move, 1).cadence(), 80);
    EXPECT_EQ(point(move, 2).cadence(), std::nullopt); // "x"
    EXPECT_EQ(point(move, 2).heartrate(), 140);

    // Lap times 5:00 and 4:30 split at 300 s and 570 s (the first point from there on).
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // Point 6 lies at 600 s, so points are 100 s apart: 300 s falls exactly on point 3, while
        // 570 s lies between points 5 and 6 and moves on to 6.
        EXPECT_EQ(point(move, i).isSplitPoint(), i == 3 || i == 6);
    }
    ASSERT_EQ(lapCount(move), 2u);
    // Comparing the whole dictionary also fails on an extra or missing key, not just on a wrong
    // value.
    EXPECT_EQ(lap(move, 0), (platform::ValueDictionary{{QStringLiteral("totalTime"), 300.0},
                                                       {QStringLiteral("distance"), 1000.0},
                                                       {QStringLiteral("maxSpeed"), 4.2},
                                                       {QStringLiteral("calories"), 60},
                                                       {QStringLiteral("avgCadence"), 82},
                                                       {QStringLiteral("avgHeartrate"), 135}}));
    // 4:30 is 4 * 60 + 30 = 270, the lap's own length and not the 570 s at which it ends.
    EXPECT_EQ(lap(move, 1).value(QStringLiteral("totalTime")).toDouble(), 270);

    // A move with a summary but no samples still becomes an activity, with its totals and no track
    // points.
    const Activity& summaryOnly = *collector->activities()[2];
    EXPECT_TRUE(summaryOnly.trackPoints().empty());
    EXPECT_EQ(summaryOnly.date(), utc("2011-03-07T09:00:00Z"));
    EXPECT_EQ(summaryOnly.duration(), 3600);
    EXPECT_EQ(summaryOnly.distance(), 10000);
    EXPECT_EQ(summaryOnly.averageHeartrate(), 141);
    EXPECT_EQ(summaryOnly.maxHeartrate(), 171);
}

TEST(KesaMovesCountReader, DistanceIncrementsAddUp)
{
    // The lists differ in length on purpose: the longest, with five distances, sets the number of
    // samples, and the shorter ones leave their values absent from where they end. Sample i is
    // timed at i * 2 s, so the last is at 8 s.
    const auto samples = KesaMovesCountReader::condenseSuuntoMovesCountSamples(
        utc("2011-03-05T09:00:00Z"), 2, {"100", "101"}, {}, {"0", "5", "5", "?", "5"}, {"120"}, {});
    // Running sum of the increments 0, 5, 5, ?, 5. The unreadable one gives no distance for its
    // sample but does not reset the sum, which goes on from 10 to 15.
    const std::optional<double> distances[] = {0, 5, 10, std::nullopt, 15};
    ASSERT_EQ(samples.size(), std::size(distances));
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(samples[i].distance, distances[i]);
        EXPECT_EQ(samples[i].time, utc("2011-03-05T09:00:00Z").dateByAddingTimeInterval(2.0 * double(i)));
    }
    EXPECT_EQ(samples[1].altitude, 101);
    EXPECT_EQ(samples[2].altitude, std::nullopt);
    EXPECT_EQ(samples[0].heartrate, 120);
}

TEST(KesaMovesCountReader, MoveWithoutSamplesOrStartIsNotRecognised)
{
    auto collector = makeCollector();
    // The first move has a duration but no start or samples, the second document no moves at all.
    // Both use one collector, so the final check covers both.
    EXPECT_FALSE(importMoves(*collector, "<MovesCount><Moves><Move><Header><Duration>10:00</Duration></Header>"
                                         "</Move></Moves></MovesCount>"));
    EXPECT_FALSE(importMoves(*collector, "<MovesCount/>"));
    EXPECT_TRUE(collector->activities().empty());
}
