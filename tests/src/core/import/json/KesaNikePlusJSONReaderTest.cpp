/*
 * Checks the two Nike+ document forms, a run document with a summary and data series, and an
 * activity document with waypoints. Both go through the dispatch of KesaJSONImportReader, and the
 * result is read from the collector. The first two tests follow one fixture each in detail, while
 * the last one lists which parts each form needs before an activity is made.
 */
#include "src/core/import/json/KesaNikePlusJSONReader.h"

#include "tests/src/core/import/json/JsonImportTestSupport.h"

using namespace jsonimporttest;
using platform::Value;

// Heart rates every 10 s over points every 3 s: the points at 0, 12 and 24 s take the three
// values; cadence with interval 0 gives one value per point until the list runs out (a value that
// is not a number gives its point none).
TEST(KesaNikePlusJSONReader, RunDocumentWithSeries)
{
    KesaDataImport collector;
    ASSERT_TRUE(importFixture(collector, QStringLiteral("run_extended_series.json")));
    ASSERT_EQ(collector.activities().size(), 1u);
    const Activity& run = *collector.activities().front();
    EXPECT_EQ(run.date(), utc("2014-05-01T08:00:00Z"));
    EXPECT_NEAR(*run.distance(), 5200.0, 1e-9);
    EXPECT_EQ(run.duration(), 1800.0);
    EXPECT_EQ(run.calories(), 400);
    EXPECT_EQ(run.route(), QStringLiteral("River"));
    EXPECT_EQ(run.plainNotes(), QStringLiteral("Nice"));
    // The run form gives one lap, also when it has no waypoints; the activity form gives none, as
    // the last test shows.
    ASSERT_EQ(run.originalLapData()->size(), 1u);

    const TrackPointVector& track = run.trackPoints();
    // Fatal, because the loop below uses the track's size to index two arrays of exactly 11
    // entries.
    ASSERT_EQ(track.size(), 11u); // one waypoint without time is skipped
    const std::optional<int64_t> none;
    // The 10 s count from the point that took the last value. The second value is due at 10 s and
    // goes to the point at 12 s; the third is then due at 22 s and goes to the point at 24 s.
    // Counting from the start instead would put it at 21 s, one entry earlier.
    const std::optional<int64_t> heartrates[] = {120, none, none, none, 121, none, none, none, 122, none, none};
    const std::optional<int64_t> cadences[] = {80, none, none, none, none, none, none, none, none, none, none};
    for (size_t i = 0; i < track.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(track[i].heartrate(), heartrates[i]);
        EXPECT_EQ(track[i].cadence(), cadences[i]);
    }
    EXPECT_EQ(track[0].altitude(), 500.0);
    EXPECT_EQ(track[1].altitude(), 0.0);
}

TEST(KesaNikePlusJSONReader, ActivityDocumentWithPositionsOnly)
{
    KesaDataImport collector;
    ASSERT_TRUE(importFixture(collector, QStringLiteral("waypoints_activity.json")));
    ASSERT_EQ(collector.activities().size(), 1u);
    const Activity& activity = *collector.activities().front();
    EXPECT_EQ(activity.date(), utc("2014-05-03T07:00:00Z"));
    EXPECT_EQ(activity.duration(), 1500.0);
    EXPECT_EQ(activity.distance(), 4000.0);
    EXPECT_EQ(activity.calories(), 300);
    ASSERT_EQ(activity.trackPoints().size(), 2u);
    EXPECT_EQ(activity.trackPoints()[0].altitude(), 500.0);
    // Here points without a time are kept, while the run form skips them. They cannot yield a
    // duration, so the 1500 s above have to come from elsewhere in the document.
    EXPECT_EQ(activity.trackPoints()[0].timeStamp(), std::nullopt);
}

TEST(KesaNikePlusJSONReader, SummariesAndRefusals)
{
    struct Case {
        const char* name;
        const char* json;
        // A run summary needs a start and a distance that is a number; the text "5.2" is not
        // converted. An activity needs a start and either waypoints or a duration.
        bool recognised;
        size_t laps; // of the one activity made, when recognised
    } cases[] = {
        {"complete run summary without waypoints",
         R"({"plusService": {"sportsData": {"runSummary": {"startTime": "2014-05-01T08:00:00Z", "distance": 5.2, "duration": 1800000}}}})",
         true, 1},
        {"run summary without a start",
         R"({"plusService": {"sportsData": {"runSummary": {"distance": 5.2, "duration": 1800000}}}})", false, 0},
        {"run summary with a distance of the wrong kind",
         R"({"plusService": {"sportsData": {"runSummary": {"startTime": "2014-05-01T08:00:00Z", "distance": "5.2", "duration": 1800000}}}})",
         false, 0},
        {"activity with waypoints but no duration",
         R"({"activity": {"startTimeUtc": "2014-05-03T07:00:00Z", "geo": {"waypoints": [{"lat": 1, "lon": 2}]}}})", true, 0},
        {"activity with a duration only",
         R"({"activity": {"startTimeUtc": "2014-05-03T07:00:00Z", "duration": 60000}})", true, 0},
        {"activity without waypoints or duration", R"({"activity": {"startTimeUtc": "2014-05-03T07:00:00Z"}})", false, 0},
        {"activity without a start", R"({"activity": {"duration": 60000, "geo": {"waypoints": [{"lat": 1, "lon": 2}]}}})",
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KesaDataImport collector;
        KesaJSONImportReader reader;
        EXPECT_EQ(reader.importData(collector, QByteArray(c.json), QString()), c.recognised);
        // A refused document must also leave no half-made activity in the collector.
        ASSERT_EQ(collector.activities().size(), c.recognised ? 1u : 0u);
        if (c.recognised) {
            // Missing lap data counts as 0 laps, the same as an empty list.
            EXPECT_EQ(collector.activities().front()->originalLapData().value_or(platform::ValueArray()).size(), c.laps);
        }
    }
}
