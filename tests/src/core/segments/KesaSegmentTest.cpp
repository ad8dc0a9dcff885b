/*
 * Follows route segments from their sources to their ranked passes: decoding polylines, building a
 * segment from a JSON description, deriving its category, finding passes in a track, ranking them
 * and archiving the result. The matcher tests lay segments and tracks along one line in metres, so
 * that expected indices, distances and durations can be worked out by hand. isContainedInTrack()
 * returns the passes it finds or nothing at all; they get their ranks once they are handed to
 * addMatchInfos().
 */
#include "SegmentsTestSupport.h"

#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/model/Activity.h"
#include "src/core/segments/KesaPolyline.h"
#include "src/core/segments/KesaSegmentMatchInfoCollection.h"

#include <gtest/gtest.h>

using namespace segtest;

namespace {

// The published example line: (38.5, -120.2), (40.7, -120.95), (43.252, -126.453).
const char* const kExampleLine = "_p~iF~ps|U_ulLnnqC_mqNvxq`@";

std::vector<std::pair<double, double>> latLons(const std::vector<GeoCoordinatePtr>& coordinates)
{
    std::vector<std::pair<double, double>> result;
    for (const auto& c : coordinates) result.emplace_back(c->latitude(), c->longitude());
    return result;
}

// The fatal size check leaves this helper before the loop could index past the end of the shorter
// list; the calling test goes on with its next case.
void expectNear(const std::vector<std::pair<double, double>>& actual,
                const std::vector<std::pair<double, double>>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-9) << i;
    }
}

} // namespace

TEST(KesaPolyline, DecodesLinesAndDropsTheOriginPoint)
{
    const std::pair<double, double> a{38.5, -120.2}, b{40.7, -120.95}, c{43.252, -126.453};
    struct Case {
        const char* line;
        std::vector<std::pair<double, double>> expected;
    };
    // Each point is stored as the difference from the one before, so a dropped origin leaves the
    // following point unchanged. In the cut line the three longitude bytes sum to 31 + 544 + 20480
    // = 21055; being odd it stands for -10528, which is -0.10528 degrees.
    const Case cases[] = {
        {kExampleLine, {a, b, c}},
        {"", {}},
        // (0, 0) first: left out, the sums go on from it.
        {"??_p~iF~ps|U", {a}},
        // Cut in the middle of the longitude: the last byte ends the number (31 + 17 << 5 + 20 << 10, odd).
        {"_p~iF~ps", {{38.5, -0.10528}}},
    };
    for (const auto& c : cases) {
        platform::Error error;
        const auto coordinates = KesaMakeCoordinatesFromPolyline(QString::fromLatin1(c.line), &error);
        ASSERT_TRUE(coordinates.has_value()) << c.line;
        EXPECT_FALSE(error.isSet());
        expectNear(latLons(*coordinates), c.expected);
        for (const auto& coordinate : *coordinates) EXPECT_EQ(coordinate->altitude(), 0);
    }
}

TEST(KesaPolyline, RefusesMalformedAndOverlongLines)
{
    // One 'A' is the number 1 and a point takes two numbers, so this line holds one point more
    // than the bound. The points climb by 0.00001 degrees from (1, 1) steps on, so none is dropped
    // as the origin and the count is exact.
    const QString tooManyPoints = QString(int(2 * (kKesaPolylineMaximumCoordinates + 1)), QLatin1Char('A'));
    struct Case {
        QString line;
        int code;
    };
    const Case cases[] = {
        {QStringLiteral("_p~iF ~ps|U"), KesaPolylineErrorMalformed},         // blank below the alphabet
        {QStringLiteral("_p~iF~ps|U\u00e9"), KesaPolylineErrorMalformed},   // bytes above it
        {QStringLiteral("~~~~~~~~?"), KesaPolylineErrorMalformed},          // a number of 8 bytes
        {tooManyPoints, KesaPolylineErrorTooLong},
    };
    for (const auto& c : cases) {
        platform::Error error;
        // Only the first 20 characters go into the message, as the overlong line would flood it.
        EXPECT_FALSE(KesaMakeCoordinatesFromPolyline(c.line, &error).has_value()) << c.line.left(20).toStdString();
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.domain, QString::fromLatin1(kKesaPolylineErrorDomain));
    }
    // Just inside the bound the line reads.
    const QString longest = QString(int(2 * kKesaPolylineMaximumCoordinates), QLatin1Char('A'));
    const auto coordinates = KesaMakeCoordinatesFromPolyline(longest, nullptr);
    ASSERT_TRUE(coordinates.has_value());
    EXPECT_EQ(int64_t(coordinates->size()), kKesaPolylineMaximumCoordinates);
}

TEST(KesaPolyline, NumbersAreZigzagAndStopAtTheEnd)
{
    struct Case {
        const char* bytes;
        int32_t value;
        int64_t position;
    };
    // A byte gives its code minus 63: the low five bits are data, lowest group first, and 32 marks
    // that more follow. For "_p~iF" the groups 0, 17, 31, 10 and 7 make 7700000; the number is
    // even, so halving it gives 3850000. "@" is 1, odd, and gives -1. The position ends behind the
    // bytes used, and empty input yields 0 without moving it.
    const Case cases[] = {{"?", 0, 1}, {"@", -1, 1}, {"A", 1, 1}, {"_p~iF", 3850000, 5}, {"", 0, 0}};
    for (const auto& c : cases) {
        int64_t position = 0;
        const auto value = KesaDecodePolylineNumber(QByteArrayView(c.bytes), &position, nullptr);
        ASSERT_TRUE(value.has_value()) << c.bytes;
        EXPECT_EQ(*value, c.value) << c.bytes;
        EXPECT_EQ(position, c.position) << c.bytes;
    }
}

namespace {

// The description in JSON text, with EXAMPLE standing for the example line.
platform::ValueDictionary description(QString text)
{
    // Plain replacement before parsing keeps the JSON valid because the example line contains
    // neither a quote nor a backslash.
    text.replace(QStringLiteral("EXAMPLE"), QString::fromLatin1(kExampleLine));
    const auto value = platform::valueFromJson(text.toUtf8());
    EXPECT_TRUE(value && value->isDictionary()) << text.toStdString();
    // The expectation above does not stop the test, so bad text yields an empty dictionary here
    // instead of a null access.
    return value && value->isDictionary() ? value->toDictionary() : platform::ValueDictionary();
}

} // namespace

TEST(KesaSegmentJSON, AcceptsDescriptionsWithIdAndThreePoints)
{
    const auto segment = KesaSegment::segmentWithStravaJSON(description(QStringLiteral(
        R"({"id": 42, "name": "Col", "distance": 1500.5, "average_grade": 5.5, "maximum_grade": 12,
            "elevation_high": 900, "elevation_low": 818.5, "total_elevation_gain": 81.5, "star_count": 3,
            "map": {"polyline": "EXAMPLE"}})")));
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->stravaId(), 42);
    EXPECT_EQ(segment->name(), QStringLiteral("Col"));
    EXPECT_EQ(segment->distance(), 1500.5);
    // Grades arrive in percent and are kept as fractions: 5.5 becomes 0.055.
    EXPECT_DOUBLE_EQ(*segment->gradientAverage(), 0.055);
    EXPECT_DOUBLE_EQ(*segment->gradientMax(), 0.12);
    EXPECT_EQ(segment->elevationHighest(), 900);
    EXPECT_EQ(segment->elevationLowest(), 818.5);
    EXPECT_EQ(segment->ascent(), 81.5);
    EXPECT_EQ(segment->rating(), 3);
    EXPECT_FALSE(segment->descent().has_value());
    EXPECT_EQ(segment->track().size(), 3u);
    EXPECT_NEAR(segment->startLocation()->latitude(), 38.5, 1e-9);
    EXPECT_NEAR(segment->endLocation()->longitude(), -126.453, 1e-9);
    EXPECT_NEAR(segment->extents()->southWest()->latitude(), 38.5, 1e-9);
    EXPECT_NEAR(segment->extents()->northEast()->latitude(), 43.252, 1e-9);
    EXPECT_FALSE(segment->uniqueId().isEmpty());

    struct Case {
        const char* what;
        const char* json;
        bool accepted;
        size_t points;
    };
    // The id must be a JSON number with a whole value, so 4.0 passes while 4.5, text and a bool do
    // not. The line is taken from the map's polyline first; "points" steps in when that is absent
    // or malformed. Fewer than three decoded points refuse the description, as the shortened line
    // with two shows.
    const Case cases[] = {
        {"no id", R"({"map": {"polyline": "EXAMPLE"}})", false, 0},
        {"id as text", R"({"id": "42", "map": {"polyline": "EXAMPLE"}})", false, 0},
        {"id as a bool", R"({"id": true, "map": {"polyline": "EXAMPLE"}})", false, 0},
        {"id with a fraction", R"({"id": 4.5, "map": {"polyline": "EXAMPLE"}})", false, 0},
        {"id written as a double", R"({"id": 4.0, "map": {"polyline": "EXAMPLE"}})", true, 3},
        {"two points", R"({"id": 1, "map": {"polyline": "_p~iF~ps|U_ulLnnqC"}})", false, 0},
        {"points instead of the map", R"({"id": 1, "map": {"summary_polyline": "x"}, "points": "EXAMPLE"})", true, 3},
        {"map not an object", R"({"id": 1, "map": "EXAMPLE", "points": "EXAMPLE"})", true, 3},
        {"malformed polyline, good points", R"({"id": 1, "map": {"polyline": "a b"}, "points": "EXAMPLE"})", true, 3},
        {"malformed everything", R"({"id": 1, "map": {"polyline": "a b"}, "points": 7})", false, 0},
    };
    for (const auto& c : cases) {
        const auto made = KesaSegment::segmentWithStravaJSON(description(QString::fromUtf8(c.json)));
        EXPECT_EQ(bool(made), c.accepted) << c.what;
        if (made) { EXPECT_EQ(made->track().size(), c.points) << c.what; }
    }

    // Values of the wrong kind count as absent.
    const auto lenient = KesaSegment::segmentWithStravaJSON(description(QStringLiteral(
        R"({"id": 7, "name": 3, "distance": "1500", "average_grade": null, "maximum_grade": true,
            "star_count": [], "points": "EXAMPLE"})")));
    ASSERT_TRUE(lenient);
    EXPECT_TRUE(lenient->name().isEmpty());
    EXPECT_FALSE(lenient->distance().has_value());
    EXPECT_FALSE(lenient->gradientAverage().has_value());
    EXPECT_FALSE(lenient->gradientMax().has_value());
    EXPECT_FALSE(lenient->rating().has_value());
}

TEST(KesaSegment, CategoryFromLengthTimesGradient)
{
    struct Case {
        std::optional<double> distance;
        std::optional<double> gradient;
        int64_t category;
    };
    // Length in metres times gradient decides, and a bound belongs to the easier side: 1000 * 0.08
    // = 80 is still 5 while 1001 * 0.08 = 80.08 is 4, and 800 is 1 while 800.8 is 0. 100000 *
    // 0.029 = 2900 would be far above that, yet too gentle a gradient keeps it at 5. A missing or
    // negative value also ends at 5.
    const Case cases[] = {
        {1000, 0.08, 5},     {1001, 0.08, 4},    {100000, 0.029, 5}, {std::nullopt, 0.08, 5},
        {1000, std::nullopt, 5}, {-1000, 0.08, 5}, {1000, 0.80, 1},     {1001, 0.80, 0},
        {2000, 0.05, 4},     {4000, 0.0401, 3},  {8000, 0.041, 2},   {8000, 0.0801, 1},
    };
    for (const auto& c : cases) {
        const auto segment = straightSegment(0, 100, c.distance);
        segment->setGradientAverage(c.gradient);
        EXPECT_EQ(segment->category(), c.category) << c.distance.value_or(-1) << " " << c.gradient.value_or(-1);
    }
}

TEST(KesaSegment, RanksByFasterThenLongerAndDurationZeroLast)
{
    const auto segment = straightSegment(0, 1000, 1000);
    const QString id = segment->uniqueId();
    auto pass = [&](double duration, double distance) {
        return KesaSegmentMatchInfo::matchInfoWithSegmentId(id, std::nullopt, 0, 1, duration, distance);
    };
    const auto stalled = pass(0, 1000);
    const auto slow = pass(200, 1000);
    const auto fastShort = pass(100, 1000);
    const auto fastLong = pass(101, 1010); // same speed as fastShort, longer
    // Ranks are written into the very objects held by this test. fastShort runs 1000 / 100 and
    // fastLong 1010 / 101, both 10 m/s, so the longer one goes first; slow runs 5 m/s. A duration
    // of 0 gives no speed to compare and goes last.
    segment->addMatchInfos({stalled, slow, fastShort, fastLong});
    EXPECT_EQ(fastLong->rank(), 1);
    EXPECT_EQ(fastShort->rank(), 2);
    EXPECT_EQ(slow->rank(), 3);
    EXPECT_EQ(stalled->rank(), 4);

    KesaSegmentMatchInfoCollection collection;
    for (const auto& info : {stalled, slow, fastShort, fastLong}) collection.addMatchInfo(info);
    // The collection compares durations, not speeds: 100 s at index 2 is the fastest although
    // fastLong has rank 1, and the stalled pass with 0 s is passed over.
    EXPECT_EQ(collection.fastestIndex(), 2);
    EXPECT_EQ(collection.slowestIndex(), 1);
    EXPECT_EQ(collection.fastest(), 100);
    EXPECT_EQ(collection.slowest(), 200);
    // Without passes there is no start, and the value returned is not usable as a point index.
    EXPECT_EQ(KesaSegmentMatchInfoCollection().startIndex(), std::numeric_limits<int64_t>::max());

    slow->setActivityId(QStringLiteral("A"));
    // Only slow carries this activity id; the ranks behind it close up, so stalled moves from 4 to
    // 3.
    segment->removeMatchesForActivityId(QStringLiteral("A"));
    EXPECT_EQ(segment->matches().size(), 3u);
    EXPECT_EQ(stalled->rank(), 3);
}

namespace {

// A straight track from 50 m before the segment start to `endEast` + 20 m, with a point exactly at
// `endEast`; two long steps keep the geodesic rounding far below a centimetre.
TrackPointVector straightTrack(double endEast)
{
    return trackOfSamples({{.t = 0, .east = -50},
                           {.t = 10, .east = 0},
                           {.t = 100, .east = endEast / 2},
                           {.t = 200, .east = endEast},
                           {.t = 202, .east = endEast + 20}});
}

} // namespace

TEST(KesaSegmentMatcher, LengthToleranceIsTenPercentAtMostTwoHundredMetres)
{
    struct Case {
        double length;
        double travelled;
        bool accepted;
    };
    // Ten percent of 1500 is 150, which allows 1350 to 1650. Ten percent of 5000 would be 500, but
    // the cap of 200 narrows it to 4800 to 5200, so 4600 is refused. The cases sit 5 cm on either
    // side of the bounds.
    const Case cases[] = {
        {1500, 1350.05, true}, {1500, 1649.95, true}, {1500, 1349.95, false}, {1500, 1650.05, false},
        {5000, 4800.05, true}, {5000, 5199.95, true}, {5000, 4799.95, false}, {5000, 4600.0, false},
    };
    for (const auto& c : cases) {
        // The segment's line ends where the track's pass ends; its stored length is the case's.
        const auto segment = straightSegment(0, c.travelled, c.length);
        const auto passes = segment->isContainedInTrack(straightTrack(c.travelled));
        EXPECT_EQ(passes.has_value(), c.accepted) << c.length << " " << c.travelled;
        if (passes) {
            ASSERT_EQ(passes->size(), 1u);
            EXPECT_NEAR(passes->front()->distance(), c.travelled, 0.01);
            // Point 0 lies 50 m before the start. The pass runs from point 1 at 10 s to point 3 at
            // 200 s, which makes 190 s.
            EXPECT_EQ(passes->front()->startIndex(), 1);
            EXPECT_EQ(passes->front()->endIndex(), 3);
            EXPECT_EQ(passes->front()->duration(), 190);
            EXPECT_EQ(passes->front()->segmentId(), segment->uniqueId());
            EXPECT_EQ(passes->front()->timestamp(), platform::Date(10));
        }
    }
}

TEST(KesaSegmentMatcher, EndIsTakenOnlyAfterTheMinimumDistance)
{
    // An out-and-back segment of 1500 m that ends where it starts: the end search passes over the
    // start point (0 m travelled) and takes the return after 1500 m.
    std::vector<GeoCoordinatePtr> line{at(0), at(750), at(0)};
    const auto segment = KesaSegment::initWithName(QStringLiteral("Out and back"), line.front(), line.back(),
                                                   GeoMapExtents::geoMapExtentsWithCoordinates(line), line);
    segment->setDistance(1500);
    std::vector<Sample> samples;
    appendRun(samples, -20, 750, 10, 5, 0);
    // The way back begins at 740, not 750, so that the turning point is not repeated; 10 m at 5
    // m/s account for the 2 s.
    appendRun(samples, 740, -20, 10, 5, samples.back().t + 2);
    const auto passes = segment->isContainedInTrack(trackOfSamples(samples));
    ASSERT_TRUE(passes.has_value());
    ASSERT_EQ(passes->size(), 1u);
    EXPECT_EQ(passes->front()->startIndex(), 2);
    EXPECT_NEAR(passes->front()->distance(), 1500, 0.05);
}

TEST(KesaSegmentMatcher, LeavingTheBoxBetweenStartAndEndGivesNoPass)
{
    const auto segment = straightSegment(0, 1000, 1000);
    // One point 200 m north of the line: outside the widened box.
    const auto detour = trackOfSamples({{.t = 0, .east = -50},
                                        {.t = 10, .east = 0},
                                        {.t = 60, .east = 500, .north = 200},
                                        {.t = 110, .east = 1000},
                                        {.t = 112, .east = 1020}});
    // Start and end are both met, and the detour is about 2 * 538.5 = 1077 m long, within the ten
    // percent allowed for 1000 m. Only leaving the box can refuse this pass.
    EXPECT_FALSE(segment->isContainedInTrack(detour).has_value());
    // An invalid point on the way changes nothing.
    auto withGap = trackOfSamples({{.t = 0, .east = -50},
                                   {.t = 10, .east = 0},
                                   {.t = 60, .east = 500},
                                   {.t = 110, .east = 1000},
                                   {.t = 112, .east = 1020}});
    // The point at 500 m no longer counts as valid; it must be skipped rather than break off the
    // pass.
    withGap[2].setCoordinateIgnored(true);
    ASSERT_TRUE(segment->isContainedInTrack(withGap).has_value());
}

TEST(KesaSegmentMatcher, ThreeLoopsGiveThreePassesRankedBySpeed)
{
    std::vector<Sample> samples;
    double t = 0;
    const double speeds[] = {5, 10, 7.5};
    for (double speed : speeds) {
        appendRun(samples, -20, 1020, 10, speed, t);
        // The return leads 500 m north of the line, outside the box, so it adds no pass of its
        // own. Its last sample is at t + 200 and the next run starts at t + 260, which keeps the
        // times rising.
        t = samples.back().t;
        // Back to the start well north of the segment.
        samples.push_back({.t = t + 60, .east = 1020, .north = 500});
        samples.push_back({.t = t + 200, .east = -20, .north = 500});
        t += 260;
    }
    const auto segment = straightSegment(0, 1000, 1000);
    const auto passes = segment->isContainedInTrack(trackOfSamples(samples));
    ASSERT_TRUE(passes.has_value());
    ASSERT_EQ(passes->size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR((*passes)[i]->duration(), 1000 / speeds[i], 1e-6) << i;
        EXPECT_NEAR((*passes)[i]->distance(), 1000, 0.05) << i;
        // Passes come in track order and share no points.
        if (i) { EXPECT_GT((*passes)[i]->startIndex(), (*passes)[i - 1]->endIndex()); }
    }
    segment->addMatchInfos(*passes);
    EXPECT_EQ((*passes)[1]->rank(), 1);
    EXPECT_EQ((*passes)[2]->rank(), 2);
    EXPECT_EQ((*passes)[0]->rank(), 3);
}

TEST(KesaSegmentMatcher, SegmentWithoutLengthHasNoPassAndEnds)
{
    // Start and end at the same place, a track that sits on it: the search must still end.
    std::vector<Sample> samples;
    // The points step through 0, 1 and 2 m again and again, so start and end are met constantly
    // while no length sets a minimum distance between them.
    for (int i = 0; i < 200; ++i) samples.push_back({.t = double(i), .east = double(i % 3)});
    const auto points = trackOfSamples(samples);
    for (std::optional<double> length : {std::optional<double>(), std::optional<double>(0.0),
                                         std::optional<double>(-5.0)}) {
        const auto segment = straightSegment(0, 0, length);
        EXPECT_FALSE(segment->isContainedInTrack(points).has_value());
    }
    EXPECT_FALSE(straightSegment(0, 1000, 1000)->isContainedInTrack({}).has_value());
}

TEST(KesaSegment, ArchivesWithItsPasses)
{
    const auto segment = straightSegment(0, 1000, 1000);
    // This id does not fit into 32 bits, so a narrower type on the way through the archive would
    // show.
    segment->setStravaId(12345678901);
    segment->setGradientAverage(0.04);
    auto pass = KesaSegmentMatchInfo::matchInfoWithSegmentId(segment->uniqueId(), platform::Date(5), 3, 9, 100, 1000);
    pass->setActivityId(QStringLiteral("activity-1"));
    pass->setAverageHeartrate(150);
    segment->addMatchInfos({pass});

    platform::KeyedArchiver archiver;
    archiver.encodeObject(platform::Value(segment), "root");
    platform::KeyedUnarchiver unarchiver(archiver.encodedData());
    const auto read = unarchiver.decodeObjectOfClass<KesaSegment>("KesaSegment", "root");
    ASSERT_TRUE(read) << unarchiver.error().description().toStdString();
    EXPECT_EQ(read->uniqueId(), segment->uniqueId());
    EXPECT_EQ(read->name(), segment->name());
    EXPECT_EQ(read->distance(), 1000);
    EXPECT_EQ(read->stravaId(), 12345678901);
    EXPECT_EQ(read->gradientAverage(), 0.04);
    // A value that was not set has to come back as absent, not as 0.
    EXPECT_FALSE(read->rating().has_value());
    EXPECT_EQ(read->track().size(), 3u);
    EXPECT_TRUE(read->startLocation()->isEqualToCoordinate(*segment->startLocation()));
    EXPECT_TRUE(read->extents()->containsExtents(*segment->extents()));
    ASSERT_EQ(read->matches().size(), 1u);
    const auto& readPass = read->matches().front();
    EXPECT_EQ(readPass->activityId(), QStringLiteral("activity-1"));
    EXPECT_EQ(readPass->timestamp(), platform::Date(5));
    EXPECT_EQ(readPass->endIndex(), 9);
    EXPECT_EQ(readPass->rank(), 1);
    EXPECT_EQ(readPass->averageHeartrate(), 150);
    EXPECT_FALSE(readPass->averagePower().has_value());
}

TEST(KesaSegmentMatchInfo, PassValuesComeFromTheRange)
{
    std::vector<Sample> samples;
    appendRun(samples, 0, 100, 10, 5, 0, 140);
    auto points = trackOfSamples(samples);
    auto activity = Activity::activityWithTrack(points);
    // Points are 10 m and 2 s apart, so points 2 to 8 span 60 m and 12 s, from 4 s to 16 s. The
    // pass has no timestamp of its own; the dictionary takes it from the point at index 2.
    auto pass = KesaSegmentMatchInfo::matchInfoWithSegmentId(QStringLiteral("s"), std::nullopt, 2, 8, 12, 60);
    const auto properties = pass->propertiesDictionaryWithActivity(*activity, points, nullptr);
    ASSERT_TRUE(properties.has_value());
    EXPECT_EQ((*properties)[QStringLiteral("averageHeartrate")].toInt(), 140);
    // The samples carry no power, so the key is left out instead of holding a 0.
    EXPECT_FALSE(properties->contains(QStringLiteral("averagePower")));
    EXPECT_EQ((*properties)[QStringLiteral("timestamp")].toDate(), platform::Date(4));
    EXPECT_FALSE(pass->averageHeartrate().has_value()); // the dictionary leaves the pass alone

    pass->applyPropertiesFromDictionary(*properties);
    EXPECT_EQ(pass->averageHeartrate(), 140);
    EXPECT_EQ(pass->timestamp(), platform::Date(4));

    const auto copy = pass->copy();
    // A copy keeps the range but neither the rank nor the measured values, even though the
    // original has its heart rate by now.
    EXPECT_EQ(copy->rank(), 0);
    EXPECT_FALSE(copy->averageHeartrate().has_value());
    EXPECT_EQ(copy->endIndex(), 8);
}
