/*
 * Checks the import of a workout element with its summary, segments and samples, and which
 * workouts are rejected. The fixture test goes through the whole import and reads the activity
 * back from the collector. The summary test calls the static summary parser on small snippets,
 * which isolates its handling of missing and unreadable values, and the last test feeds in
 * workouts that must leave the collector empty.
 */
#include "src/core/import/xml/KesaPwxReader.h"

#include "XMLReaderTestSupport.h"

#include <gtest/gtest.h>

using namespace xmltest;

namespace {

bool importWorkout(KesaDataImport& collector, const QByteArray& bytes)
{
    const BRXMLDocument document = parse(bytes);
    return KesaPwxReader(collector).importPeakswareWorkout(document.rootElement().findNodeWithPath({"pwx", "workout"}));
}

} // namespace

TEST(KesaPwxReader, WorkoutWithSummarySegmentsAndSamples)
{
    auto collector = makeCollector();
    ASSERT_TRUE(importWorkout(*collector, fixture("pwx/workout.pwx")));
    ASSERT_EQ(collector->activities().size(), 1u);
    const Activity& workout = *collector->activities()[0];
    // The start has no zone: local time (the tests run in Central European time, summer here).
    const platform::Date start = utc("2014-06-01T05:00:00Z");
    // Central European summer time is two hours ahead of UTC, so 05:00 UTC is 07:00 local.
    EXPECT_EQ(workout.date(), start);
    EXPECT_EQ(workout.duration(), 120);
    EXPECT_EQ(workout.distance(), 400);
    // 1000 / 4.184 is about 239.006 kcal, kept as the whole number 239.
    EXPECT_EQ(workout.calories(), 239); // 1000 kJ
    EXPECT_EQ(workout.averageHeartrate(), 150);
    EXPECT_EQ(workout.maxHeartrate(), 170);
    EXPECT_EQ(workout.maxSpeed(), 4.5);

    // The sample without a time offset is not a point; one with nothing but an offset is.
    ASSERT_EQ(workout.trackPoints().size(), 3u);
    const TrackPoint& first = point(workout, 0);
    EXPECT_EQ(first.timeStamp(), start);
    EXPECT_EQ(first.latitude(), 52.5);
    EXPECT_EQ(first.longitude(), 13.4);
    EXPECT_EQ(first.altitudeRaw(), 30);
    EXPECT_EQ(first.heartrate(), 120);
    EXPECT_EQ(first.speed(), 3.1);
    EXPECT_EQ(first.cadence(), 85);
    EXPECT_EQ(first.power(), 250);
    EXPECT_EQ(first.verticalOscillation(), std::nullopt);
    const TrackPoint& second = point(workout, 1);
    // The fraction of an offset is cut off, not rounded: 12.7 s gives 12, not 13.
    EXPECT_EQ(second.timeStamp(), start.dateByAddingTimeInterval(12)); // 12.7 s
    EXPECT_EQ(second.verticalOscillation(), 0.085);
    EXPECT_EQ(second.stanceTime(), 0.25);
    EXPECT_EQ(point(workout, 2).timeStamp(), start.dateByAddingTimeInterval(60));

    // Segments at 0 s and 60 s; the one beginning before the start is left out.
    EXPECT_TRUE(point(workout, 2).isSplitPoint());
    ASSERT_EQ(lapCount(workout), 2u);
    // The second segment runs from 60 s to the end of the 120 s workout.
    EXPECT_EQ(lap(workout, 1).value(QStringLiteral("totalTime")).toDouble(), 60);
    EXPECT_EQ(lap(workout, 1).value(QStringLiteral("distance")).toDouble(), 200);
}

TEST(KesaPwxReader, SummaryValues)
{
    struct Case {
        const char* name;
        const char* summary;
        platform::ValueDictionary expected;
        // Without a beginning element the offset is 0, with a readable one it is that number, here
        // 30; the last case, with unreadable text and no values, expects no offset at all.
        std::optional<double> startOffset;
    };
    const Case cases[] = {
        {"work in kilojoules", "<work>1000</work>", {{"calories", int64_t(239)}}, 0},
        {"speeds only with their attributes", "<spd max=\"5\"/><beginning>30</beginning>", {{"maxSpeed", 5.0}}, 30},
        {"negative and unreadable values left out", "<duration>-1</duration><dist>x</dist><hr avg=\"150\"/>",
         {{"avgHeartrate", int64_t(150)}}, 0},
        {"nothing found", "<beginning>oops</beginning>", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BRXMLDocument document = parse(QByteArray("<summarydata>") + c.summary + "</summarydata>");
        // No case expects -100, so the comparison below fails if the parser leaves the offset
        // untouched.
        std::optional<double> offset = -100;
        auto values = KesaPwxReader::importPeakswareSummaryData(document.rootElement(), &offset);
        EXPECT_EQ(values.value_or(platform::ValueDictionary()), c.expected);
        // Finding nothing must give nullopt and not an empty dictionary, which value_or alone
        // could not tell apart.
        EXPECT_EQ(values.has_value(), !c.expected.isEmpty());
        EXPECT_EQ(offset, c.startOffset);
    }
}

TEST(KesaPwxReader, WorkoutsThatAddNothing)
{
    // In order: samples but no start time, a start and summary but no samples, and a start time
    // that cannot be read.
    const char* workouts[] = {
        "<pwx><workout><sample><timeoffset>0</timeoffset><hr>100</hr></sample></workout></pwx>",
        "<pwx><workout><time>2014-06-01T07:00:00</time><summarydata><duration>60</duration></summarydata>"
        "</workout></pwx>",
        "<pwx><workout><time>tomorrow</time><sample><timeoffset>0</timeoffset></sample></workout></pwx>",
    };
    for (const char* xml : workouts) {
        SCOPED_TRACE(xml);
        // A new collector for each workout keeps an activity wrongly added by one from failing the
        // others too.
        auto collector = makeCollector();
        EXPECT_FALSE(importWorkout(*collector, xml));
        EXPECT_TRUE(collector->activities().empty());
    }
}
