#include "src/core/import/json/KesaSuuntoMovescountJSONReader.h"

#include "tests/src/core/import/json/JsonImportTestSupport.h"

#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/text/TimeZone.h"

using namespace jsonimporttest;
using platform::Value;

// The profile's offset of 120 minutes: times without a zone are read as UTC+02:00.
TEST(KesaSuuntoMovescountJSONReader, MoveWithTrackSamplesAndMarks)
{
    KesaDataImport collector;
    ASSERT_TRUE(importFixture(collector, QStringLiteral("moves_with_samples.json")));
    // The move without a start makes nothing.
    ASSERT_EQ(collector.activities().size(), 2u);

    const ActivityPtr move = activityAt(collector, "2014-05-01T08:00:00Z");
    ASSERT_TRUE(move);
    EXPECT_EQ(move->duration(), 400.0);
    EXPECT_EQ(move->distance(), 1000.0);
    EXPECT_EQ(move->activityTypeId(), typeId(collector, "Running"));
    EXPECT_EQ(move->timeZoneName(), platform::TimeZone::fromSecondsFromGMT(7200)->name());
    EXPECT_EQ(move->averageCadence(), 80); // the bike cadence when there is no other
    EXPECT_EQ(move->averageHeartrate(), 140);
    EXPECT_EQ(move->averagePower(), std::nullopt); // not a number
    EXPECT_EQ(move->plainNotes(), QStringLiteral("Intervals"));
    EXPECT_EQ(move->weatherData()->condition(), QStringLiteral("heavy rain"));

    // Track points and samples in one time line; those in one whole second make one point, with
    // GPS altitudes (the track's) chosen over the samples' barometric ones.
    const TrackPointVector& track = move->trackPoints();
    ASSERT_EQ(track.size(), 4u);
    struct Expected {
        const char* time;
        double latitude, altitude;
        std::optional<int64_t> heartrate, cadence;
        bool split, stop;
    } expected[] = {
        {"2014-05-01T08:00:00Z", 48.1, 500, std::nullopt, std::nullopt, false, false},
        {"2014-05-01T08:00:02Z", 48.2, 502, 120, 85, true, false}, // lap mark; "BikeCadence" not a number
        {"2014-05-01T08:00:04Z", 0, 504, std::nullopt, std::nullopt, false, true}, // pause mark
        {"2014-05-01T08:00:06Z", 0, 0, 125, 70, false, false},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const TrackPoint& p = track[i];
        EXPECT_EQ(p.timeStamp(), utc(expected[i].time));
        EXPECT_DOUBLE_EQ(p.latitude(), expected[i].latitude);
        EXPECT_DOUBLE_EQ(p.altitude(), expected[i].altitude);
        EXPECT_EQ(p.heartrate(), expected[i].heartrate);
        EXPECT_EQ(p.cadence(), expected[i].cadence);
        EXPECT_EQ(p.isSplitPoint(), expected[i].split);
        EXPECT_EQ(p.isForcedStop(), expected[i].stop);
    }

    // Laps: marks during a pause do not count; merged marks give the smallest average and the
    // largest maximum; a lap without time or distance carries on into the next.
    ASSERT_EQ(move->originalLapData()->size(), 3u);
    const platform::ValueDictionary& first = lap(*move, 0);
    EXPECT_EQ(first.value(QStringLiteral("totalTime")), Value(100.0));
    EXPECT_EQ(first.value(QStringLiteral("maxHeartrate")), Value(150));
    const platform::ValueDictionary& second = lap(*move, 1);
    EXPECT_EQ(second.value(QStringLiteral("totalTime")), Value(100.0));
    EXPECT_EQ(second.value(QStringLiteral("distance")), Value(200.0));
    EXPECT_EQ(second.value(QStringLiteral("avgSpeed")), Value(2.0));
    EXPECT_EQ(second.value(QStringLiteral("maxSpeed")), Value(3.5));
    EXPECT_EQ(second.value(QStringLiteral("avgHeartrate")), Value(140));
    const platform::ValueDictionary& third = lap(*move, 2);
    EXPECT_EQ(third.value(QStringLiteral("totalTime")), Value(60.0));
    EXPECT_EQ(third.value(QStringLiteral("avgCadence")), Value(80));
    EXPECT_EQ(third.value(QStringLiteral("maxPower")), Value(300));
    EXPECT_FALSE(third.contains(QStringLiteral("avgSpeed")));

    // Without records: track-less from the totals; a zone in the text wins over the profile's.
    const ActivityPtr trackLess = activityAt(collector, "2014-05-02T06:00:00Z");
    ASSERT_TRUE(trackLess);
    EXPECT_FALSE(trackLess->hasTrackData());
    EXPECT_EQ(trackLess->duration(), 1800.0);
    EXPECT_EQ(trackLess->activityTypeId(), QString());
}

TEST(KesaSuuntoMovescountJSONReader, BarometricAltitudeWhenPreferred)
{
    KesaDataImport collector;
    collector.setPreferBarometricElevationReading(true);
    ASSERT_TRUE(importFixture(collector, QStringLiteral("moves_with_samples.json")));
    const ActivityPtr move = activityAt(collector, "2014-05-01T08:00:00Z");
    ASSERT_TRUE(move);
    ASSERT_EQ(move->trackPoints().size(), 4u);
    EXPECT_EQ(move->trackPoints()[1].altitude(), 450.0);
    EXPECT_EQ(move->trackPoints()[2].altitude(), 0.0);
}

TEST(KesaSuuntoMovescountJSONReader, ZoneOfTheProfile)
{
    struct Case {
        const char* profile;
        std::optional<int> offset; // none: the default zone
    } cases[] = {
        {R"({"userProfile": {"LocalTimeOffsetFromUTC": 120}})", 7200},
        {R"({"userProfile": {"LocalTimeOffsetFromUTC": -330}})", -19800},
        {R"({"userProfile": {"LocalTimeOffsetFromUTC": "120"}})", std::nullopt},
        {R"({"userProfile": {"LocalTimeOffsetFromUTC": 1e300}})", std::nullopt},
        {R"({"userProfile": 120})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto object = platform::valueFromJson(c.profile);
        ASSERT_TRUE(object);
        const platform::TimeZone zone =
            KesaSuuntoMovescountJSONReader::timeZoneForSuuntoMovescountJSONData(object->toDictionary());
        EXPECT_EQ(zone, c.offset ? *platform::TimeZone::fromSecondsFromGMT(*c.offset) : platform::TimeZone::defaultZone())
            << c.profile;
    }
}
