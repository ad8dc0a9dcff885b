#include "src/core/import/json/KesaRunKeeperJSONReader.h"

#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "tests/src/core/import/json/JsonImportTestSupport.h"

#include "platform/foundation/text/TimeZone.h"

using namespace jsonimporttest;
using platform::TimeZone;

// The service's times carry no zone: they are wall-clock times of the default zone (the test
// program runs in Europe/Berlin, summer time in May).
TEST(KesaRunKeeperJSONReader, ActivitiesAndWeights)
{
    KesaDataImport collector;
    ASSERT_TRUE(importFixture(collector, QStringLiteral("activities_paths_weights.json")));
    // Refused: no duration, a start that does not read, a start that is not a text.
    ASSERT_EQ(collector.activities().size(), 4u);

    // Series merged by offset and imported in ascending order; a heart rate without a path point
    // becomes a point without position; the first of two samples at one offset wins.
    const ActivityPtr run = activityAt(collector, "2014-05-01T08:00:02Z");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->duration(), 600.0);
    EXPECT_EQ(run->distance(), 2000.5);
    EXPECT_EQ(run->calories(), 150);
    EXPECT_EQ(run->activityTypeId(), typeId(collector, "Running"));
    EXPECT_EQ(run->plainNotes(), QStringLiteral("Tempo"));
    const TrackPointVector& track = run->trackPoints();
    ASSERT_EQ(track.size(), 4u);
    struct Expected {
        const char* time;
        double latitude;
        std::optional<int64_t> heartrate;
        std::optional<double> distance;
        bool forcedStop;
    } expected[] = {
        {"2014-05-01T08:00:02Z", 48.1, 120, 0.0, false},
        {"2014-05-01T08:00:05Z", 48.2, std::nullopt, 15.5, true}, // "resume"
        {"2014-05-01T08:00:07Z", 0.0, 130, std::nullopt, false},
        {"2014-05-01T08:00:10Z", 48.3, std::nullopt, std::nullopt, false}, // distance of the wrong kind
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(track[i].timeStamp(), utc(expected[i].time));
        EXPECT_DOUBLE_EQ(track[i].latitude(), expected[i].latitude);
        EXPECT_EQ(track[i].heartrate(), expected[i].heartrate);
        EXPECT_EQ(track[i].distance(), expected[i].distance);
        EXPECT_EQ(track[i].isForcedStop(), expected[i].forcedStop);
    }

    // Without series: track-less from the totals. Types: mapped in any letter case, "Other" none,
    // anything else as written.
    struct TrackLess {
        const char* date;
        const char* type; // nullptr: none
        double duration;
    } trackLess[] = {
        {"2014-05-02T05:30:00Z", "Biking", 3600},
        {"2014-05-02T17:00:00Z", nullptr, 1800},
        {"2014-05-03T07:00:00Z", "Mountain Biking", 900},
    };
    for (const TrackLess& t : trackLess) {
        SCOPED_TRACE(t.date);
        const ActivityPtr activity = activityAt(collector, t.date);
        ASSERT_TRUE(activity);
        EXPECT_FALSE(activity->hasTrackData());
        EXPECT_EQ(activity->duration(), t.duration);
        EXPECT_EQ(activity->activityTypeId(), t.type ? typeId(collector, t.type) : QString());
        EXPECT_TRUE(activity->notes().isNull());
    }

    // Weights reach the collector's athlete log; entries without a readable date are skipped.
    const auto& log = collector.athlete()->weightHistory();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]->date(), utc("2014-05-03T05:00:00Z"));
    EXPECT_EQ(log[0]->weight(), 70.5);
    EXPECT_EQ(log[0]->value(KesaAthleteWeightHistoryItem::KeyBodyFatPercent), 20.0);
    EXPECT_NEAR(log[0]->value(KesaAthleteWeightHistoryItem::KeyBodyFatMass).value_or(0), 14.1, 1e-9);
    EXPECT_EQ(log[1]->date(), utc("2014-05-04T05:00:00Z"));
    EXPECT_EQ(log[1]->weight(), 71.0);
    EXPECT_EQ(log[1]->value(KesaAthleteWeightHistoryItem::KeyBodyFatPercent), std::nullopt);
}

TEST(KesaRunKeeperJSONReader, WeightsAloneAreRecognised)
{
    KesaDataImport collector;
    ASSERT_TRUE(importFixture(collector, QStringLiteral("weights_only.json")));
    EXPECT_TRUE(collector.activities().empty());
    ASSERT_EQ(collector.athlete()->weightHistory().size(), 1u);
    EXPECT_EQ(collector.athlete()->weightHistory()[0]->weight(), 69.8);
}

TEST(KesaRunKeeperJSONReader, TimesFollowTheDefaultZone)
{
    const std::optional<TimeZone> tokyo = TimeZone::fromName(QStringLiteral("Asia/Tokyo"));
    ASSERT_TRUE(tokyo);
    TimeZone::setDefaultZone(*tokyo);
    const std::optional<platform::Date> date =
        KesaRunKeeperJSONReader::dateFromRunKeeperDate(QStringLiteral("Thu, 1 May 2014 10:00:00"));
    TimeZone::resetDefaultZone();
    EXPECT_EQ(date, utc("2014-05-01T01:00:00Z"));
    for (const char* text : {"1 May 2014 10:00:00", "Thu, 31 Apr 2014 10:00:00", "", "Thu, 1 May 2014"})
        EXPECT_EQ(KesaRunKeeperJSONReader::dateFromRunKeeperDate(QString::fromLatin1(text)), std::nullopt) << text;
}

TEST(KesaRunKeeperJSONReader, NothingReadIsNotRecognised)
{
    for (const char* json : {R"({"RunKeeper": {}})", R"({"RunKeeper": {"activities": "x", "weight": {}}})",
                             R"({"RunKeeper": {"activities": [{"duration": 60}], "weight": [{"weight": 70}]}})"}) {
        KesaDataImport collector;
        KesaJSONImportReader reader;
        EXPECT_FALSE(reader.importData(collector, json, QString())) << json;
        EXPECT_TRUE(collector.athlete()->weightHistory().empty());
    }
}
