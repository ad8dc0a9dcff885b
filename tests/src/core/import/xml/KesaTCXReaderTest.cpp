#include "src/core/import/xml/KesaXMLImport.h"

#include "src/core/import/KesaDataImport.h"
#include "src/core/import/ImportedActivity.h"
#include "src/core/store/collections/KesaActivityTypes.h"

#include <gtest/gtest.h>

using platform::Date;

namespace {

// 2020-05-01T10:00:00Z
constexpr double kTcxStart = 610020000.0;

QByteArray tcxTime(int seconds)
{
    return QByteArray("2020-05-01T10:") + QByteArray::number(seconds / 60).rightJustified(2, '0') + ':'
           + QByteArray::number(seconds % 60).rightJustified(2, '0') + 'Z';
}

QByteArray position(double latitude = 47.0, double longitude = 8.0)
{
    return "<Position><LatitudeDegrees>" + QByteArray::number(latitude, 'f', 6) + "</LatitudeDegrees><LongitudeDegrees>"
           + QByteArray::number(longitude, 'f', 6) + "</LongitudeDegrees></Position>";
}

// A track point at `seconds` after 10:00 with the given inner elements (none: a time-only point).
QByteArray point(int seconds, const QByteArray& inner = {}, const QByteArray& attributes = {})
{
    return "<Trackpoint" + attributes + "><Time>" + tcxTime(seconds) + "</Time>" + inner + "</Trackpoint>";
}

QByteArray lap(int startSeconds, const QByteArray& values, const QByteArray& points)
{
    return "<Lap StartTime=\"" + tcxTime(startSeconds) + "\">" + values + "<Track>" + points + "</Track></Lap>";
}

QByteArray activities(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TrainingCenterDatabase><Activities>" + body
           + "</Activities></TrainingCenterDatabase>";
}

QByteArray activity(const QByteArray& laps, const QByteArray& sport = "Running")
{
    return "<Activity Sport=\"" + sport + "\"><Id>" + tcxTime(0) + "</Id>" + laps + "</Activity>";
}

std::vector<ActivityPtr> importedTcx(const QByteArray& data, KesaDataImport& collector)
{
    EXPECT_TRUE(KesaXMLImport::importXMLData(collector, data));
    return collector.activities();
}

std::vector<ActivityPtr> importedTcx(const QByteArray& data)
{
    KesaDataImport collector;
    return importedTcx(data, collector);
}

} // namespace

// Laps become the activity's lap data and split points: the first point imported in each lap and
// a point with a "split" attribute are split points; the first point of a lap is placed relative
// to the lap's start; the laps' totals become the activity's; a lap without a distance gets what
// its points covered; notes after the laps reach the activity.
TEST(KesaTCXReader, LapsSplitsAndTotals)
{
    const QByteArray data = activities(activity(
        lap(0,
            "<TotalTimeSeconds>60</TotalTimeSeconds><DistanceMeters>150</DistanceMeters><MaximumSpeed>3.5</MaximumSpeed>"
            "<Calories>10</Calories><Cadence>80</Cadence><AverageHeartRateBpm><Value>140</Value></AverageHeartRateBpm>"
            "<MaximumHeartRateBpm><Value>160</Value></MaximumHeartRateBpm>",
            point(0, position() + "<DistanceMeters>0</DistanceMeters>")
                + point(10, position(47.0005) + "<DistanceMeters>50</DistanceMeters>")
                + point(20, position(47.001) + "<DistanceMeters>100</DistanceMeters>", " split=\"\""))
        + lap(58, "<TotalTimeSeconds>30</TotalTimeSeconds><Calories>abc</Calories>",
              point(60, position(47.0015) + "<DistanceMeters>150</DistanceMeters>")
                  + point(70, position(47.002) + "<DistanceMeters>210</DistanceMeters>"))
        + "<Notes>Windy</Notes>"));
    const std::vector<ActivityPtr> result = importedTcx(data);
    ASSERT_EQ(result.size(), 1u);
    Activity& run = *result[0];
    run.makeTrackAvailableImmediately();
    const TrackPointVector& track = run.trackPoints();
    ASSERT_EQ(track.size(), 5u);
    const bool splits[] = {true, false, true, true, false};
    for (size_t i = 0; i < track.size(); ++i) EXPECT_EQ(track[i].isSplitPoint(), splits[i]) << i;
    EXPECT_DOUBLE_EQ(track[3].timeStampOffset(), -2); // the lap started two seconds before its first point
    EXPECT_DOUBLE_EQ(track[1].timeStampOffset(), 0);
    EXPECT_EQ(run.date(), Date(kTcxStart));
    EXPECT_EQ(run.duration(), 90.0);
    EXPECT_EQ(run.distance(), 150.0);
    EXPECT_EQ(run.calories(), 10);
    EXPECT_EQ(run.plainNotes(), "Windy");

    ASSERT_TRUE(run.originalLapData());
    ASSERT_EQ(run.originalLapData()->size(), 2u);
    const platform::ValueDictionary first = (*run.originalLapData())[0].toDictionary();
    EXPECT_EQ(first.value(kKesaLapTotalTimeKey).toDouble(), 60);
    EXPECT_EQ(first.value(kKesaLapDistanceKey).toDouble(), 150);
    EXPECT_EQ(first.value(kKesaLapMaxSpeedKey).toDouble(), 3.5);
    EXPECT_EQ(first.value(kKesaLapCaloriesKey).toInt(), 10);
    EXPECT_EQ(first.value(kKesaLapAvgCadenceKey).toInt(), 80);
    EXPECT_EQ(first.value(kKesaLapAvgHeartrateKey).toInt(), 140);
    EXPECT_EQ(first.value(kKesaLapMaxHeartrateKey).toInt(), 160);
    const platform::ValueDictionary second = (*run.originalLapData())[1].toDictionary();
    EXPECT_EQ(second.value(kKesaLapDistanceKey).toDouble(), 110); // 210 less the first lap's 100
    EXPECT_FALSE(second.contains(kKesaLapCaloriesKey));           // not a number: missing
}

// Devices write time-only points while paused: two or more in a row make the next point with data
// a forced stop, one does not.
TEST(KesaTCXReader, TimeOnlyPointsMarkForcedStops)
{
    for (int timeOnly : {0, 1, 2, 3}) {
        SCOPED_TRACE(timeOnly);
        QByteArray points = point(0, position());
        for (int i = 0; i < timeOnly; ++i) points += point(10 + i);
        points += point(20, position(47.001)) + point(30, position(47.002));
        const std::vector<ActivityPtr> result = importedTcx(activities(activity(lap(0, {}, points))));
        ASSERT_EQ(result.size(), 1u);
        result[0]->makeTrackAvailableImmediately();
        const TrackPointVector& track = result[0]->trackPoints();
        ASSERT_EQ(track.size(), 3u);
        EXPECT_EQ(track[1].isForcedStop(), timeOnly >= 2);
        EXPECT_FALSE(track[2].isForcedStop());
    }
}

// Laps whose points carry only times make an activity without track; its duration comes from the
// laps, or, when they state none, from the last point's time less the first lap's start.
TEST(KesaTCXReader, TrackLessActivitiesFromTimeOnlyLaps)
{
    struct Case {
        const char* name;
        QByteArray values;
        double duration;
    };
    const Case cases[] = {
        {"laps state the time", "<TotalTimeSeconds>95.5</TotalTimeSeconds><DistanceMeters>300</DistanceMeters>", 95.5},
        {"time from the last point", "<TotalTimeSeconds>0</TotalTimeSeconds>", 99},
        {"no time stated", {}, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ActivityPtr> result =
            importedTcx(activities(activity(lap(0, c.values, point(0) + point(50) + point(99)))));
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0]->numberOfTrackPoints(), 0);
        EXPECT_EQ(result[0]->date(), Date(kTcxStart));
        EXPECT_EQ(result[0]->duration(), c.duration);
    }
    // Without a start time there is no date, and no activity.
    EXPECT_TRUE(importedTcx(activities(activity("<Lap><Track>" + point(0) + "</Track></Lap>"))).empty());
}

// Where each value of a point comes from: plain or nested heart rate and cadence, the extension
// block with or without prefix, the running cadence only as a fallback; a text that is not a number
// is a missing value; a point without time is skipped.
TEST(KesaTCXReader, PointValues)
{
    struct Expected {
        std::optional<int64_t> heartrate, cadence, power;
        std::optional<double> speed;
    };
    struct Case {
        const char* name;
        QByteArray inner;
        Expected expected;
    };
    const QByteArray tpx = "<Extensions><TPX><Speed>3.25</Speed><Watts>250</Watts><RunCadence>90</RunCadence></TPX></Extensions>";
    const QByteArray ns3 = "<Extensions><ns3:TPX><ns3:Speed>2.5</ns3:Speed><ns3:Watts>180</ns3:Watts>"
                           "<ns3:RunCadence>88</ns3:RunCadence></ns3:TPX></Extensions>";
    const Case cases[] = {
        {"plain heart rate (version 1)", "<HeartRateBpm>141</HeartRateBpm>", {141, {}, {}, {}}},
        {"nested heart rate (version 2)", "<HeartRateBpm><Value>141</Value></HeartRateBpm>", {141, {}, {}, {}}},
        {"nested cadence", "<Cadence><Value>77</Value></Cadence>", {{}, 77, {}, {}}},
        {"extension block", tpx, {{}, 90, 250, 3.25}},
        {"cadence wins over running cadence", "<Cadence>75</Cadence>" + tpx, {{}, 75, 250, 3.25}},
        {"prefixed block when the plain one is missing", ns3, {{}, 88, 180, 2.5}},
        {"plain block wins", QByteArray(tpx).replace("</Extensions>", ns3.mid(12)), {{}, 90, 250, 3.25}},
        {"not numbers", "<HeartRateBpm><Value>high</Value></HeartRateBpm><Cadence>1e999</Cadence>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ActivityPtr> result =
            importedTcx(activities(activity(lap(0, {}, point(0, position() + c.inner)))));
        ASSERT_EQ(result.size(), 1u);
        result[0]->makeTrackAvailableImmediately();
        ASSERT_EQ(result[0]->trackPoints().size(), 1u);
        const TrackPoint& p = result[0]->trackPoints()[0];
        EXPECT_EQ(p.heartrate(), c.expected.heartrate);
        EXPECT_EQ(p.cadence(), c.expected.cadence);
        EXPECT_EQ(p.power(), c.expected.power);
        EXPECT_EQ(p.speed(), c.expected.speed);
    }
    // A point without Time is left out.
    const std::vector<ActivityPtr> result = importedTcx(activities(activity(
        lap(0, {}, point(0, position()) + "<Trackpoint>" + position(47.1) + "</Trackpoint>" + point(10, position(47.2))))));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0]->numberOfTrackPoints(), 2);
}

TEST(KesaTCXReader, SportGivesTheTypeOnlyWhenAsked)
{
    struct Case {
        const char* sport;
        bool option;
        bool typed;
    };
    for (const Case& c : {Case{"Running", true, true}, Case{"Running", false, false}, Case{"Other", true, false},
                          Case{"OTHER", true, false}}) {
        SCOPED_TRACE(std::string(c.sport) + (c.option ? " with option" : ""));
        KesaDataImport collector;
        collector.mutableReaderOptions().useActivityTypeFromTCXData = c.option;
        const std::vector<ActivityPtr> result =
            importedTcx(activities(activity(lap(0, {}, point(0, position()) + point(5, position(47.1))), c.sport)), collector);
        ASSERT_EQ(result.size(), 1u);
        const QString expected =
            c.typed ? collector.activityTypes()->activityTypeForId(QStringLiteral("Running"))->uniqueId() : QString();
        EXPECT_EQ(result[0]->activityTypeId(), expected);
    }
}

// Every sport of a multisport session is an activity of its own; in the history form every Track
// of the first lap of the first run is one.
TEST(KesaTCXReader, MultisportSessionsAndHistory)
{
    const QByteArray multisport =
        "<TrainingCenterDatabase><Activities><MultiSportSession><Id>x</Id><FirstSport>"
        + activity(lap(0, {}, point(0, position()) + point(10, position(47.1)))) + "</FirstSport><Transition/><NextSport>"
        + activity(lap(600, {}, point(600, position(47.2)) + point(610, position(47.3))), "Biking")
        + "</NextSport></MultiSportSession></Activities></TrainingCenterDatabase>";
    EXPECT_EQ(importedTcx(multisport).size(), 2u);

    const QByteArray history = "<TrainingCenterDatabase><History><Running><Run><Lap><Track>" + point(0, position())
                               + point(10, position(47.1)) + "</Track><Track>" + point(100, position(47.2))
                               + "</Track></Lap><Lap><Track>" + point(200, position(47.3))
                               + "</Track></Lap></Run></Running></History></TrainingCenterDatabase>";
    const std::vector<ActivityPtr> result = importedTcx(history);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0]->numberOfTrackPoints(), 2);
    EXPECT_EQ(result[1]->numberOfTrackPoints(), 1);
}
