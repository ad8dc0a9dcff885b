/*
 * Runs exercise XML through KesaExerciseXMLReader and checks the activities that reach the
 * collector. The helper parses the bytes, picks the exercise nodes by their path and passes on the
 * reader's result. One test follows a sampled exercise and a summary-only one value by value; the
 * other covers input that must give no activity and a result of false.
 */
#include "src/core/import/xml/KesaExerciseXMLReader.h"

#include "XMLReaderTestSupport.h"

#include <gtest/gtest.h>

using namespace xmltest;

namespace {

bool importExercises(KesaDataImport& collector, const QByteArray& bytes)
{
    // The parsed document is kept in a local so that it outlives the reader's work on its nodes.
    const BRXMLDocument document = parse(bytes);
    return KesaExerciseXMLReader(collector).importPolarXML(
        document.rootElement().findNodeWithPath({"polar-exercise-data", "calendar-items", "exercise"}));
}

} // namespace

TEST(KesaExerciseXMLReader, SampledExerciseAndSummaryOnlyExercise)
{
    auto collector = makeCollector();
    ASSERT_TRUE(importExercises(*collector, fixture("exercise/exercises.xml")));
    // The third exercise's samples give no point: it yields nothing.
    ASSERT_EQ(collector->activities().size(), 2u);

    const Activity& sampled = *collector->activities()[0];
    const platform::Date start = utc("2012-09-01T07:00:00Z"); // local time, summer
    // The totals reach one sample step beyond the last point: that point lies at 10 s and 50 m,
    // and another 5 s at 5 m/s gives 15 s and 75 m.
    EXPECT_EQ(sampled.duration(), 15);
    EXPECT_EQ(sampled.distance(), 75);
    EXPECT_EQ(sampled.calories(), 10);
    // Every 5 s at 18 km/h: without a distance list each sample lies 25 m further on; the first
    // heart rate of 0 is none, but its point is made for its speed.
    struct Expected {
        std::optional<double> distance;
        std::optional<int64_t> heartrate;
    };
    const Expected expected[] = {{std::nullopt, std::nullopt}, {25, 120}, {50, 125}};
    ASSERT_EQ(sampled.trackPoints().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const TrackPoint& p = point(sampled, i);
        EXPECT_EQ(p.timeStamp(), start.dateByAddingTimeInterval(5.0 * double(i)));
        // Point speeds are in metres per second: 18 km/h / 3.6 = 5.
        EXPECT_EQ(p.speed(), 5);
        EXPECT_EQ(p.distance(), expected[i].distance);
        EXPECT_EQ(p.heartrate(), expected[i].heartrate);
    }
    // Laps of 0:05:00 and 0:04:30; the one of no duration is left out.
    ASSERT_EQ(lapCount(sampled), 2u);
    // The whole dictionary is compared, so an additional key would fail as well. Unlike the
    // points, a lap has its speed in km/h: 1000 m in 300 s is 3.33 m/s, or 12 km/h.
    EXPECT_EQ(lap(sampled, 0), (platform::ValueDictionary{{QStringLiteral("totalTime"), 300.0},
                                                         {QStringLiteral("distance"), 1000.0},
                                                         {QStringLiteral("avgSpeed"), 12.0},
                                                         {QStringLiteral("calories"), 50},
                                                         {QStringLiteral("avgHeartrate"), 140}}));
    EXPECT_EQ(lap(sampled, 1).value(QStringLiteral("totalTime")).toDouble(), 270);

    const Activity& summaryOnly = *collector->activities()[1];
    // There are no points here, so the heart rates below cannot have been worked out from a track.
    EXPECT_TRUE(summaryOnly.trackPoints().empty());
    EXPECT_EQ(summaryOnly.date(), utc("2012-09-02T07:00:00Z"));
    EXPECT_EQ(summaryOnly.duration(), 3600);
    EXPECT_EQ(summaryOnly.distance(), 10000);
    EXPECT_EQ(summaryOnly.calories(), 700);
    EXPECT_EQ(summaryOnly.averageHeartrate(), 145);
    EXPECT_EQ(summaryOnly.maxHeartrate(), 175);
}

TEST(KesaExerciseXMLReader, ExercisesThatYieldNothing)
{
    // Each document breaks one condition. The last one has a time and a duration of 1:00, yet
    // samples that give no point must not fall back to a summary-only activity.
    const char* documents[] = {
        // no time
        "<polar-exercise-data><calendar-items><exercise><result><duration>1:00</duration></result>"
        "</exercise></calendar-items></polar-exercise-data>",
        // no result
        "<polar-exercise-data><calendar-items><exercise><time>2012-09-01 09:00:00</time></exercise>"
        "</calendar-items></polar-exercise-data>",
        // samples without any value that counts
        "<polar-exercise-data><calendar-items><exercise><time>2012-09-01 09:00:00</time><result>"
        "<duration>1:00</duration><recording-rate>1</recording-rate><samples><sample><type>HEARTRATE</type>"
        "<values>0,10,x</values></sample></samples></result></exercise></calendar-items></polar-exercise-data>",
    };
    for (const char* xml : documents) {
        SCOPED_TRACE(xml);
        auto collector = makeCollector();
        EXPECT_FALSE(importExercises(*collector, xml));
        EXPECT_TRUE(collector->activities().empty());
    }
}
