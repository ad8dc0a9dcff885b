/*
 * Checks how Garmin Connect JSON becomes activities, laps and track points. The first two tests
 * call the conversion helpers directly, with no document involved. The next two import a fixture
 * through importFixture, so the root-key dispatch of KesaJSONImportReader runs as well, and then
 * read the result back from the collector. The last one builds small documents in place to pin
 * down what is refused and what is still accepted. Each import starts with a fresh KesaDataImport,
 * so the counts belong to one document.
 */
#include "src/core/import/json/KesaGarminConnectJSONReader.h"

#include "tests/src/core/import/json/JsonImportTestSupport.h"

#include <cmath>
#include <limits>

using namespace jsonimporttest;
using platform::Value;

TEST(KesaGarminConnectJSONReader, UnitsConvertToTheStoredUnits)
{
    // The rows with inf, -inf and NaN expect 0, even where convert is false. A finite value passes
    // through unchanged when convert is false, so 1 mile stays 1, and likewise when the unit is
    // unknown or empty.
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* unit;
        bool convert;
        double value;
        // Speeds end in metres per second: 36 hmph is 3600 m in 3600 s, which gives 1, and 100
        // hydph is 10000 yards in 3600 s, about 2.54. A gmt value goes from milliseconds to
        // seconds.
        double expected;
    } cases[] = {
        {"fahrenheit", true, 212, 100},     {"fahrenheit", true, inf, 0},  {"celcius", true, 21, 21},
        {"mph", true, 10, 4.4704},          {"kph", true, 36, 10},         {"hmph", true, 36, 1},
        {"hydph", true, 100, 2.5399999961}, {"mile", true, 1, 1609.344},   {"kilometer", true, 1.5, 1500},
        {"foot", true, 1000, 304.7999995},  {"yard", true, 1, 0.9143999986}, {"centimeter", true, 8.5, 0.085},
        {"ms", true, 250, 0.25},            {"gmt", true, 1398931200000, 1398931200},
        {"bpm", true, 140, 140},            {"furlong", true, 3, 3},       {"", true, 3, 3},
        {"mile", false, 1, 1},              {"mile", false, -inf, 0},      {"kph", true, std::nan(""), 0},
    };
    // EXPECT_NEAR also fails when the result is NaN, so a non-finite value that slips through the
    // conversion is caught here.
    for (const Case& c : cases)
        EXPECT_NEAR(KesaGarminConnectConvertedValue(QString::fromLatin1(c.unit), c.convert, c.value), c.expected, 1e-6)
            << c.unit << " " << c.value;
}

TEST(KesaGarminConnectJSONReader, TypesAndStrokes)
{
    // The lookup gives a type name or nothing, so a caller has to handle a type without a mapping.
    EXPECT_EQ(KesaGarminConnectJSONReader::activityTypeIdFromGarminConnectActivityType(QStringLiteral("road_biking")),
              QStringLiteral("Road Cycling"));
    EXPECT_EQ(KesaGarminConnectJSONReader::activityTypeIdFromGarminConnectActivityType(QStringLiteral("Running")),
              std::nullopt);
    EXPECT_EQ(KesaGarminConnectSwimStrokeName(0), QStringLiteral("Freestyle"));
    EXPECT_EQ(KesaGarminConnectSwimStrokeName(4), QStringLiteral("Drill"));
    // Numbers just outside 0 to 4 fall back to "None". The smallest int64_t has 32 zero low bits,
    // so narrowing it to 32 bits before the range check would turn it into 0 and give "Freestyle".
    for (int64_t stroke : {int64_t(-1), int64_t(5), std::numeric_limits<int64_t>::min()})
        EXPECT_EQ(KesaGarminConnectSwimStrokeName(stroke), QStringLiteral("None"));
}

// Summary, laps and the per-second details of one run.
TEST(KesaGarminConnectJSONReader, RunWithLapsAndDetails)
{
    KesaDataImport collector;
    ASSERT_TRUE(importFixture(collector, QStringLiteral("trail_run_laps_details.json")));
    // Must be fatal, because front() on an empty list is undefined.
    ASSERT_EQ(collector.activities().size(), 1u);
    const Activity& run = *collector.activities().front();
    EXPECT_EQ(run.date(), utc("2014-05-01T08:00:00Z"));
    // No moving time: the total duration counts.
    EXPECT_EQ(run.duration(), 1200.0);
    EXPECT_EQ(run.distance(), 3000.0);
    EXPECT_EQ(run.calories(), 250);
    EXPECT_EQ(run.activityTypeId(), typeId(collector, "Trail Running"));
    EXPECT_EQ(run.plainNotes(), QStringLiteral("Hill loop\n\nWindy"));

    // Laps: values that are missing (or of the wrong kind) are left out, never stored as 0; a
    // lap without an end time adds nothing.
    ASSERT_EQ(run.originalLapData()->size(), 3u);
    const platform::ValueDictionary& first = lap(run, 0);
    EXPECT_EQ(first.value(QStringLiteral("totalTime")), Value(300.0));
    // One mile and 10 mph give these same numbers in the units test above; lap values end in
    // metres and metres per second too.
    EXPECT_NEAR(first.value(QStringLiteral("distance")).toDouble(), 1609.344, 1e-9);
    EXPECT_NEAR(first.value(QStringLiteral("avgSpeed")).toDouble(), 4.4704, 1e-9);
    EXPECT_EQ(first.value(QStringLiteral("maxSpeed")), Value(10.0));
    EXPECT_EQ(first.value(QStringLiteral("calories")), Value(80));
    // Steps of both feet, halved; the bike cadence is not looked at.
    EXPECT_EQ(first.value(QStringLiteral("avgCadence")), Value(85));
    EXPECT_EQ(first.value(QStringLiteral("maxCadence")), Value(90));
    EXPECT_EQ(first.value(QStringLiteral("avgHeartrate")), Value(150));
    EXPECT_EQ(first.value(QStringLiteral("maxPower")), Value(400));
    const platform::ValueDictionary& second = lap(run, 1);
    EXPECT_EQ(second.value(QStringLiteral("avgCadence")), Value(80));
    EXPECT_EQ(second.value(QStringLiteral("maxCadence")), Value(95));
    EXPECT_EQ(second.value(QStringLiteral("totalTime")), Value(0.5)); // an unknown unit converts nothing
    // Comparing the whole key list shows that nothing else was stored, such as a distance of 0. It
    // also fixes the order of the keys.
    EXPECT_EQ(second.keys(), (QStringList{QStringLiteral("totalTime"), QStringLiteral("avgCadence"),
                                          QStringLiteral("maxCadence")}));
    const platform::ValueDictionary& third = lap(run, 2);
    EXPECT_EQ(third.keys(), QStringList{QStringLiteral("distance")});

    // Details: columns in metrics-index order; a sample longer than the index is read up to it,
    // one without a time adds no point, and non-numbers are missing values.
    const TrackPointVector& track = run.trackPoints();
    // Fatal, as the code below indexes both points.
    ASSERT_EQ(track.size(), 2u);
    const TrackPoint& p0 = track[0];
    EXPECT_EQ(p0.timeStamp(), utc("2014-05-01T08:00:00Z"));
    EXPECT_DOUBLE_EQ(p0.latitude(), 48.1);
    EXPECT_DOUBLE_EQ(p0.longitude(), 11.5);
    EXPECT_NEAR(*p0.temperature(), 100.0, 1e-9);
    EXPECT_EQ(p0.leftRightBalance(), 51.0);
    EXPECT_EQ(p0.heartrate(), 140);
    EXPECT_NEAR(*p0.speed(), 10.0, 1e-9);
    // A missing distance has to stay empty; 0 would read as a real position at the start of the
    // run.
    EXPECT_EQ(p0.distance(), std::nullopt);
    EXPECT_NEAR(*p0.verticalOscillation(), 0.085, 1e-9);
    EXPECT_NEAR(*p0.stanceTime(), 0.25, 1e-9);
    // The tolerance is wider here because the foot factor is slightly below 0.3048: by the units
    // test 1000 feet give 304.7999995, so 100 feet give 30.47999995, which is 5e-8 off and would
    // fail at 1e-9.
    EXPECT_NEAR(p0.altitude(), 30.48, 1e-6);
    EXPECT_EQ(p0.cadence(), 85); // the later cadence column wins
    EXPECT_EQ(p0.power(), 210);
    const TrackPoint& p1 = track[1];
    EXPECT_EQ(p1.timeStamp(), utc("2014-05-01T08:00:01Z"));
    EXPECT_NEAR(*p1.temperature(), 10.0, 1e-9);
    EXPECT_EQ(p1.leftRightBalance(), 50.0);
    // Empty here although the first point has both values: a gap is not filled from the sample
    // before it.
    EXPECT_EQ(p1.heartrate(), std::nullopt);
    EXPECT_EQ(p1.verticalOscillation(), std::nullopt);
    // The first lap's end marks the second point as a split.
    EXPECT_FALSE(p0.isSplitPoint());
    EXPECT_TRUE(p1.isSplitPoint());
}

// A pool swim never imports its samples: its laps' lengths become the lap data of a track-less
// swimming activity, numbered by swim interval.
TEST(KesaGarminConnectJSONReader, PoolSwimBecomesLengths)
{
    KesaDataImport collector;
    ASSERT_TRUE(importFixture(collector, QStringLiteral("pool_swim_lengths.json")));
    ASSERT_EQ(collector.activities().size(), 1u);
    const Activity& swim = *collector.activities().front();
    EXPECT_EQ(swim.date(), utc("2014-05-02T18:00:00Z"));
    EXPECT_FALSE(swim.hasTrackData());
    // Compared with the collector's own swimming type, so the test does not depend on how that
    // type is named.
    EXPECT_EQ(swim.activityTypeId(), collector.activityTypes()->swimmingActivityTypeId());
    // isNull() is stricter than isEmpty(): an empty but non-null text would fail.
    EXPECT_TRUE(swim.notes().isNull()); // a name that is not the user's title is no note

    ASSERT_EQ(swim.originalLapData()->size(), 4u);
    struct Expected {
        // Metres. The second row's 25.0 over 20 s corresponds to a mean speed of 1.25 m/s. The
        // last row is 50 yards at the factor 0.9143999986; the exact yard would give 45.72, about
        // 7e-8 away and outside the 1e-9 allowed below.
        std::optional<double> distance;
        double totalTime;
        // False for the rest of 50 s, which has a time but no distance, stroke or stroke count.
        bool active;
        // Counts from 0. The rest keeps the number of the interval before it, and the next swum
        // length starts number 1.
        int64_t group;
        // The text "None" and nullptr differ: a swum length without a known stroke still stores
        // "None", while the rest stores no description.
        const char* stroke; // nullptr: none
        std::optional<int64_t> strokes;
    } expected[] = {
        {25.0, 30, true, 0, "Breaststroke", 18},
        {25.0, 20, true, 0, "None", std::nullopt}, // no distance: duration times mean speed
        {std::nullopt, 50, false, 0, nullptr, std::nullopt},
        {45.7199999305, 40, true, 1, "Freestyle", 30}, // the service's yard
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const platform::ValueDictionary& length = lap(swim, i);
        const Expected& e = expected[i];
        SCOPED_TRACE(i);
        // A length without a distance must lack the key altogether; a stored 0 or null entry would
        // fail the contains() check.
        if (e.distance) EXPECT_NEAR(length.value(QStringLiteral("distance")).toDouble(), *e.distance, 1e-9);
        else EXPECT_FALSE(length.contains(QStringLiteral("distance")));
        EXPECT_EQ(length.value(QStringLiteral("totalTime")), Value(e.totalTime));
        EXPECT_EQ(length.value(QStringLiteral("isActiveExercise")), Value(e.active));
        EXPECT_EQ(length.value(QStringLiteral("exerciseGroup")), Value(e.group));
        EXPECT_EQ(length.value(QStringLiteral("exerciseDescription")),
                  e.stroke ? Value(QString::fromLatin1(e.stroke)) : Value());
        EXPECT_EQ(length.value(QStringLiteral("numberOfExerciseUnits")), e.strokes ? Value(*e.strokes) : Value());
        // Only the kind of the value is checked, not the time itself.
        EXPECT_TRUE(length.value(QStringLiteral("timestamp")).isDate());
    }
}

// Failures and fallbacks, each from a small wrapper.
TEST(KesaGarminConnectJSONReader, WhatIsRefusedAndWhatFallsBack)
{
    // One member of the root object without enclosing braces, so that the cases below can splice
    // it in, alone or followed by a details member. Its 60 is the duration expected at the end of
    // the loop.
    const QByteArray summary =
        R"("kBRGarminConnectActivitySummaryJSONObjectName": {"activity": {"activitySummary": {
             "BeginTimestamp": {"value": "2014-05-01T08:00:00Z"}, "SumDuration": {"value": 60}}}})";
    struct Case {
        const char* name;
        QByteArray json;
        // The summary decides this: without one, or with a start that is not a text, the import is
        // refused. The refused number is the same instant as the accepted text, in milliseconds.
        // Faulty or absent details cost only points, never the activity.
        bool recognised;
        size_t activities;
        // Samples without a time column give 0 points. In the last case the entry "x" does not
        // spoil the columns after it, and the one sample still gives its point.
        size_t points;
    } cases[] = {
        {"no summary", R"({"kBRGarminConnectRootJSONObjectName": {}})", false, 0, 0},
        {"start as a number",
         R"({"kBRGarminConnectRootJSONObjectName": {"kBRGarminConnectActivitySummaryJSONObjectName":
             {"activity": {"activitySummary": {"BeginTimestamp": {"value": 1398931200000}}}}}})",
         false, 0, 0},
        {"no details", "{\"kBRGarminConnectRootJSONObjectName\": {" + summary + "}}", true, 1, 0},
        {"details without a time column",
         "{\"kBRGarminConnectRootJSONObjectName\": {" + summary +
             R"(, "kBRGarminConnectActivityDetailsJSONObjectName": {"com.garmin.activity.details": {
                 "measurements": [{"key": "directHeartRate", "unit": "bpm", "metricsIndex": 0}],
                 "metrics": [{"metrics": [120]}]}}}})",
         true, 1, 0},
        {"details with a measurement that is not an object",
         "{\"kBRGarminConnectRootJSONObjectName\": {" + summary +
             R"(, "kBRGarminConnectActivityDetailsJSONObjectName": {"com.garmin.activity.details": {
                 "measurements": ["x", {"key": "directTimestamp", "unit": "gmt"}],
                 "metrics": [{"metrics": [1, 1398931200000]}]}}}})",
         true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, or the counts would add up from one case to the next.
        KesaDataImport collector;
        KesaJSONImportReader reader;
        EXPECT_EQ(reader.importData(collector, c.json, QString()), c.recognised);
        // Fatal, since the checks below take front(). A failure here ends the whole test,
        // including the cases still to come.
        ASSERT_EQ(collector.activities().size(), c.activities);
        if (c.activities) {
            EXPECT_EQ(collector.activities().front()->trackPoints().size(), c.points);
            EXPECT_EQ(collector.activities().front()->duration(), 60.0);
        }
    }
}
