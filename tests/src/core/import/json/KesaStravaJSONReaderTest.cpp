#include "src/core/import/json/KesaStravaJSONReader.h"

#include "tests/src/core/import/json/JsonImportTestSupport.h"

using namespace jsonimporttest;
using platform::Value;
using platform::ValueArray;

TEST(KesaStravaJSONReader, RunWithLapsStreamsAndSummary)
{
    KesaDataImport collector;
    ASSERT_TRUE(importFixture(collector, QStringLiteral("activities_laps_streams.json")));
    // Skipped: no moving time, no activity object.
    ASSERT_EQ(collector.activities().size(), 3u);

    const ActivityPtr run = activityAt(collector, "2014-05-01T08:00:00Z");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->duration(), 600.0);
    EXPECT_EQ(run->rawDuration(), 700.0);
    EXPECT_EQ(run->distance(), 2000.0);
    EXPECT_EQ(run->calories(), 150);
    EXPECT_EQ(run->activityTypeId(), typeId(collector, "Running"));
    EXPECT_EQ(run->plainNotes(), QStringLiteral("Lunch Run\n\nFelt good"));
    EXPECT_EQ(run->location(), QStringLiteral("Bavaria"));
    EXPECT_EQ(run->timeZoneName(), QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(run->stravaSegmentIds(), (ValueArray{Value(123), Value(456)}));
    // A lap keeps its numeric members only; one with none adds nothing.
    ASSERT_EQ(run->originalLapData()->size(), 2u);
    EXPECT_EQ(lap(*run, 0).value(QStringLiteral("maxCadence")), Value(90));
    EXPECT_EQ(lap(*run, 1).keys(), (QStringList{QStringLiteral("totalTime"), QStringLiteral("distance"),
                                                QStringLiteral("avgHeartrate")}));

    // Six samples: the position series is the shortest. A series value that is not usable is
    // taken from the next series of the same name.
    const TrackPointVector& track = run->trackPoints();
    ASSERT_EQ(track.size(), 6u);
    struct Expected {
        const char* time;
        double latitude;
        int64_t heartrate;
        bool split;
        bool forcedStop;
    } expected[] = {
        {"2014-05-01T08:00:00Z", 48.1, 100, false, false}, // not moving, but the first point
        {"2014-05-01T08:00:01Z", 48.1, 91, false, false},
        {"2014-05-01T08:00:02Z", 0.0, 102, false, false},  // a position that is not a pair
        {"2014-05-01T08:00:03Z", 0.0, 103, true, false},   // a lap starts here
        {"2014-05-01T08:00:04Z", 48.3, 104, false, true},  // not moving
        {"2014-05-01T08:00:05Z", 48.4, 105, false, false}, // 5.9 s: whole seconds
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(track[i].timeStamp(), utc(expected[i].time));
        EXPECT_DOUBLE_EQ(track[i].latitude(), expected[i].latitude);
        EXPECT_EQ(track[i].heartrate(), expected[i].heartrate);
        EXPECT_EQ(track[i].isSplitPoint(), expected[i].split);
        EXPECT_EQ(track[i].isForcedStop(), expected[i].forcedStop);
        EXPECT_EQ(track[i].distance(), 3.0 * double(i));
    }

    // A ride without streams: track-less with its laps; the location from the parts present; a
    // zone text without a blank names no zone (the activity keeps the one it has).
    const ActivityPtr ride = activityAt(collector, "2014-05-04T08:00:00Z");
    ASSERT_TRUE(ride);
    EXPECT_FALSE(ride->hasTrackData());
    EXPECT_EQ(ride->originalLapData()->size(), 2u);
    EXPECT_EQ(ride->location(), QStringLiteral("Munich, Germany"));
    EXPECT_EQ(ride->plainNotes(), QStringLiteral("Commute"));
    EXPECT_NE(ride->timeZoneName(), QStringLiteral("UTC"));
}

// Cumulative distances 0, 25, 50, 50: three lengths, the last one a rest.
TEST(KesaStravaJSONReader, SwimBecomesLengths)
{
    KesaDataImport collector;
    ASSERT_TRUE(importFixture(collector, QStringLiteral("activities_laps_streams.json")));
    const ActivityPtr swim = activityAt(collector, "2014-05-02T18:00:00Z");
    ASSERT_TRUE(swim);
    EXPECT_FALSE(swim->hasTrackData());
    ASSERT_EQ(swim->originalLapData()->size(), 3u);
    struct Expected {
        double distance, totalTime, speed;
        bool active;
        const char* time;
    } expected[] = {
        {25, 30, 0.8, true, "2014-05-02T18:00:30Z"},
        {25, 30, 0.9, true, "2014-05-02T18:01:00Z"},
        {0, 15, 0, false, "2014-05-02T18:01:15Z"},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const platform::ValueDictionary& length = lap(*swim, i);
        EXPECT_EQ(length.value(QStringLiteral("distance")).toDouble(), expected[i].distance);
        EXPECT_EQ(length.value(QStringLiteral("totalTime")).toDouble(), expected[i].totalTime);
        EXPECT_EQ(length.value(QStringLiteral("avgSpeed")).toDouble(), expected[i].speed);
        EXPECT_EQ(length.value(QStringLiteral("isActiveExercise")), Value(expected[i].active));
        EXPECT_EQ(length.value(QStringLiteral("timestamp")), Value(utc(expected[i].time)));
    }
}

// What one swim leaves must not reach the next: its lengths start from that swim's first sample,
// and without a distance series a length's distance is its time at its speed.
TEST(KesaStravaJSONReader, SwimsStartAfresh)
{
    const QByteArray json = R"({"kBRStravaRootJSONObjectName": {"kBRStravaActivitiesJSONObjectName": [
      {"kBRStravaActivityDetailsJSONObjectName": {"start_date": "2014-05-02T18:00:00Z", "type": "Swim", "moving_time": 60},
       "kBRStravaActivityStreamsJSONObjectName": [{"type": "time", "data": [0, 30]}, {"type": "distance", "data": [0, 25]}]},
      {"kBRStravaActivityDetailsJSONObjectName": {"start_date": "2014-05-03T18:00:00Z", "type": "Swim", "moving_time": 60},
       "kBRStravaActivityStreamsJSONObjectName": [{"type": "time", "data": [0, 40]}, {"type": "velocity_smooth", "data": [0, 0.5]}]}
    ]}})";
    KesaDataImport collector;
    KesaJSONImportReader reader;
    ASSERT_TRUE(reader.importData(collector, json, QString()));
    const ActivityPtr second = activityAt(collector, "2014-05-03T18:00:00Z");
    ASSERT_TRUE(second);
    ASSERT_EQ(second->originalLapData()->size(), 1u);
    EXPECT_EQ(lap(*second, 0).value(QStringLiteral("totalTime")), Value(40.0));
    EXPECT_EQ(lap(*second, 0).value(QStringLiteral("distance")), Value(20.0));
    EXPECT_EQ(lap(*second, 0).value(QStringLiteral("isActiveExercise")), Value(true));
}

TEST(KesaStravaJSONReader, TypeTable)
{
    EXPECT_EQ(KesaStravaJSONReader::activityTypeIdFromStravaActivityType(QStringLiteral("WeightTraining")),
              QStringLiteral("Power"));
    EXPECT_EQ(KesaStravaJSONReader::activityTypeIdFromStravaActivityType(QStringLiteral("run")), std::nullopt);
}
