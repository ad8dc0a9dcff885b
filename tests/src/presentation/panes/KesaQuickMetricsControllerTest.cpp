/*
 * Checks the text lines that the controller builds for a range, a single point, a segment or a lap
 * of an activity's track. Each test makes an activity from sample points, hands it over with
 * setActivity, asks by track index and reads the answer back as plain texts. The fixture keeps
 * metric units in force, so the expected figures can be written out. Lap numbers can also be asked
 * for between a begin and an end call, and the answers must then equal those given without the
 * pair.
 */
#include "src/presentation/panes/KesaQuickMetricsController.h"

#include "BRFramework/controls/BRMarkerMetricsDrawer.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/TimeZone.h"
#include "src/core/settings/AppPreferences.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"
#include "tests/scenes/MapPaneFixtures.h"

#include <gtest/gtest.h>

using mappane::activityOf;
using mappane::straightRun;
using testsupport::Sample;

namespace {

// The hair space that stands between a value and its unit in the expected texts. An ordinary space
// would not match.
const QString hs = QStringLiteral("\u200A");

// Keeps the order of the lines, which lets tests address a line by position, such as 0 for the
// duration and 1 for the distance of a range.
QStringList textsOf(const platform::ValueArray& lines)
{
    QStringList texts;
    for (const auto& line : lines) texts << line.toDictionary().value(BRMarkerMetricTextInfoKey).toString();
    return texts;
}

// The hair space before the unit is part of the match. Without it, "m" would also be found at the
// end of "km".
bool hasLineEndingWith(const platform::ValueArray& lines, const QString& unit)
{
    for (const QString& text : textsOf(lines))
        if (text.endsWith(hs + unit)) return true;
    return false;
}

// Builds the expected time of day in the named zone, without a date. The zone name must be known
// and the point must have a time stamp, since both results are dereferenced unchecked.
QString timeText(const ActivityPtr& activity, int64_t index, const QString& zone)
{
    platform::DateFormatter formatter(platform::Locale::current(), *platform::TimeZone::fromName(zone));
    formatter.setDateStyle(platform::DateFormatter::Style::None);
    formatter.setTimeStyle(platform::DateFormatter::Style::Medium);
    return formatter.stringFromDate(*activity->trackPoints()[size_t(index)].timeStamp());
}

} // namespace

class QuickMetricsTest : public ::testing::Test {
protected:
    // Declared first, so the metric units are set before the document and the controller are built
    // and are given up after both are gone.
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    KesaQuickMetricsController controller{nullptr};
};

// Five points make 0 to 4 the valid indexes, so 5 is the first one past the end. The pairs put the
// bad index at either end and at both, and metrics() must be empty after each refusal too.
TEST_F(QuickMetricsTest, IndexesOutsideTheTrackGiveNothing)
{
    controller.setActivity(activityOf(document, straightRun(5)));
    const struct {
        int64_t from, to;
    } cases[] = {{-1, 2}, {2, -1}, {0, 5}, {5, 5}, {-1, -1}};
    for (const auto& c : cases) {
        EXPECT_TRUE(controller.quickMetricsFromIndex(c.from, c.to, false).empty()) << c.from << ".." << c.to;
        EXPECT_TRUE(controller.metrics().empty());
    }
    // Shows that the last valid index is accepted, so the empty answers above do come from the
    // bounds.
    EXPECT_FALSE(controller.quickMetricsFromIndex(0, 4, false).empty());
}

// Equal indexes select one point. The distance then runs from the start of the track: two steps of
// 30 m give 0.06 km at index 2.
TEST_F(QuickMetricsTest, SinglePointShowsTheTrackUpToItAndThePointsOwnValues)
{
    auto samples = straightRun(5);
    samples[2].heartrate = 151;
    samples[2].cadence = 77;
    samples[2].power = 222;
    // Tokyo is nine hours ahead of UTC all year, so the two time texts compared below cannot be
    // the same.
    const ActivityPtr activity = activityOf(document, samples, QStringLiteral("Running"), 800000000,
                                            QStringLiteral("Asia/Tokyo"));
    controller.setActivity(activity);
    const QStringList texts = textsOf(controller.quickMetricsFromIndex(2, 2, false));
    EXPECT_TRUE(texts.contains(QStringLiteral("0.06") + hs + QStringLiteral("km"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("402") + hs + QStringLiteral("m"))) << "the point's own altitude";
    EXPECT_TRUE(texts.contains(QStringLiteral("151") + hs + QStringLiteral("bpm")));
    EXPECT_TRUE(texts.contains(QStringLiteral("77") + hs + QStringLiteral("rpm")));
    EXPECT_TRUE(texts.contains(QStringLiteral("222") + hs + QStringLiteral("W")));
    EXPECT_TRUE(texts.contains(timeText(activity, 2, QStringLiteral("Asia/Tokyo")))) << "time of day in the activity's zone";
    EXPECT_FALSE(texts.contains(timeText(activity, 2, QStringLiteral("UTC"))));
    EXPECT_TRUE(texts.contains(QStringLiteral("10.8") + hs + QStringLiteral("km/h"))) << "the speed at the point";
}

// Swapping the indexes leaves duration and distance alone, but the values of a single point are
// read at the second argument: point 4 going forward, point 1 going backward.
TEST_F(QuickMetricsTest, BackwardRangeKeepsTheStatisticsButReadsTheSecondPoint)
{
    auto samples = straightRun(6);
    // Only point 1 loses its power, so the power and energy lines tell which end was read.
    samples[1].power.reset();
    const ActivityPtr activity = activityOf(document, samples);
    controller.setActivity(activity);
    const platform::ValueArray forward = controller.quickMetricsFromIndex(1, 4, false);
    const platform::ValueArray backward = controller.quickMetricsFromIndex(4, 1, false);
    EXPECT_EQ(textsOf(forward)[0], textsOf(backward)[0]) << "duration";
    EXPECT_EQ(textsOf(forward)[1], textsOf(backward)[1]) << "distance";
    EXPECT_TRUE(textsOf(forward).contains(timeText(activity, 4, QStringLiteral("UTC"))));
    EXPECT_TRUE(textsOf(backward).contains(timeText(activity, 1, QStringLiteral("UTC"))));
    EXPECT_TRUE(hasLineEndingWith(forward, QStringLiteral("W"))) << "point 4 carries power";
    EXPECT_FALSE(hasLineEndingWith(backward, QStringLiteral("W"))) << "point 1 carries none";
    EXPECT_FALSE(hasLineEndingWith(backward, QStringLiteral("kJ")));
}

// A heart rate line needs at least 20: 19 gives none and 20 gives one. The distance line has no
// such limit and shows 0.00 when the track does not move.
TEST_F(QuickMetricsTest, LinesByTheirConditions)
{
    const struct {
        const char* name;
        int64_t heartrate;
        bool samePlace;
        bool heartLine;
        QString distance;
    } cases[] = {
        {"heart rate 19", 19, false, false, QStringLiteral("0.09")},
        {"heart rate 20", 20, false, true, QStringLiteral("0.09")},
        {"no distance", 140, true, true, QStringLiteral("0.00")},
    };
    for (const auto& c : cases) {
        auto samples = straightRun(4);
        for (auto& s : samples) {
            s.heartrate = c.heartrate;
            // The commas join the three assignments into one statement, so the if governs them
            // all. Position and recorded distance are both cleared, since either can supply the
            // distance.
            if (c.samePlace) s.east = 0, s.distance = 0, s.speed = 0;
        }
        controller.setActivity(activityOf(document, samples));
        const platform::ValueArray lines = controller.quickMetricsFromIndex(0, 3, false);
        EXPECT_EQ(hasLineEndingWith(lines, QStringLiteral("bpm")), c.heartLine) << c.name;
        EXPECT_TRUE(textsOf(lines).contains(c.distance + hs + QStringLiteral("km"))) << c.name;
        // Power at the end point: the power and energy lines, no effective power without an athlete.
        QStringList power;
        for (const QString& t : textsOf(lines))
            if (t.endsWith(hs + QStringLiteral("W")) || t.endsWith(hs + QStringLiteral("kJ"))) power << t;
        EXPECT_EQ(power.size(), 2) << c.name << ": " << power.join('|').toStdString();
    }
}

// The activity type switches speed and distance between land and nautical units. Ascent and
// descent stay in metres for both types.
TEST_F(QuickMetricsTest, NauticalTypesGiveSpeedAndDistanceButNeverElevationInNauticalUnits)
{
    // Read while the fixture's metric setting is in force, so the unit names taken here match
    // those the controller uses.
    const AppPreferences& units = AppPreferences::sharedPreferences();
    const struct {
        const char* type;
        QString speedUnit, distanceUnit;
    } cases[] = {
        {"Running", units.speedUnitName(), units.distanceUnitName()},
        {"Sailing", units.nauticalSpeedUnitName(), units.nauticalDistanceUnitName()},
    };
    for (const auto& c : cases) {
        controller.setActivity(activityOf(document, straightRun(5), QString::fromLatin1(c.type)));
        const platform::ValueArray lines = controller.quickMetricsFromIndex(0, 4, false);
        EXPECT_TRUE(hasLineEndingWith(lines, c.speedUnit)) << c.type;
        EXPECT_TRUE(hasLineEndingWith(lines, c.distanceUnit)) << c.type;
        // Over 0 to 4 the track climbs 1 m a step and does not descend, which gives 4 m up and 0 m
        // down.
        EXPECT_TRUE(textsOf(lines).contains(QStringLiteral("4") + hs + QStringLiteral("m") + hs + QStringLiteral("/") + hs
                                            + QStringLiteral("0") + hs + QStringLiteral("m")))
            << c.type << ": ascent and descent in metres";
    }
}

TEST_F(QuickMetricsTest, LapsSegmentsAndSymbols)
{
    // The second argument lists the split points. A split point still belongs to the lap it
    // closes, so index 3 is in lap 1, index 6 in lap 2 and index 7 in lap 3.
    const ActivityPtr activity = activityOf(document, straightRun(8, {3, 6}));
    controller.setActivity(activity);
    const QString part = activity->activityType()->localizedActivityPartName();
    ASSERT_FALSE(part.isEmpty());
    const struct {
        int64_t index;
        bool absolute;
        QString lap, distance;
    } cases[] = {
        {3, false, part + QStringLiteral(" 1"), QStringLiteral("0.09")}, // the first split: from the start
        {6, false, part + QStringLiteral(" 2"), QStringLiteral("0.09")}, // from the split before
        {6, true, part + QStringLiteral(" 2"), QStringLiteral("0.18")},  // from the start
        {7, false, part + QStringLiteral(" 3"), QStringLiteral("0.03")},
    };
    for (const auto& c : cases) {
        // The second argument chooses where the figures start: at index 6, false measures from the
        // split at 3 (0.09 km) and true from the start (0.18 km). The lap number is the same
        // either way.
        const QStringList texts = textsOf(controller.lapMetricsAtIndex(c.index, c.absolute, true));
        ASSERT_GE(texts.size(), 3) << c.index;
        EXPECT_EQ(texts[0], c.lap) << c.index;
        EXPECT_EQ(texts[2], c.distance + hs + QStringLiteral("km")) << c.index;
        EXPECT_TRUE(texts[3].endsWith(hs + AppPreferences::sharedPreferences().shortPaceUnitName())) << "pace";
    }
    // The segment list: duration, distance, speed, gradient, power and energy; nothing of the point.
    const QStringList segment = textsOf(controller.segmentQuickMetricsFromIndex(1, 5, false));
    ASSERT_EQ(segment.size(), 6) << segment.join('|').toStdString();
    // Four steps of 30 m between points 1 and 5.
    EXPECT_EQ(segment[1], QStringLiteral("0.12") + hs + QStringLiteral("km"));
    EXPECT_TRUE(segment[3].endsWith(hs + QStringLiteral("%")));

    controller.addMetricNamed(QStringLiteral("coordinate_empty"), QStringLiteral("x"));
    controller.addMetricNamed(QStringLiteral("heartrate"), QString());
    // The last line is expected to be the first one added, because a metric with an empty text
    // adds no line.
    const platform::ValueDictionary line = controller.metrics().back().toDictionary();
    EXPECT_EQ(line.value(BRMarkerMetricTextInfoKey).toString(), QStringLiteral("x"));
    EXPECT_TRUE(line.value(kBRMarkerMetricSymbolInfoKey).isNull());
    EXPECT_TRUE(line.value(BRMarkerMetricImageInfoKey).toObject<BRMarkerMetricImage>()) << "the image am_coordinate_empty";
    // A line that was there before the additions has a symbol, whereas the added one has an image
    // and no symbol.
    const platform::ValueDictionary first = controller.metrics().front().toDictionary();
    EXPECT_FALSE(first.value(kBRMarkerMetricSymbolInfoKey).toString().isEmpty());
}

TEST_F(QuickMetricsTest, LapNumbersCountedInOrderMatchACountFromTheStart)
{
    // Laps asked in track order, backwards, again and on another track array: counting on from the
    // previous answer gives the number and the lap's own figures (from the split point before it)
    // that a count from the start gives, whatever the order.
    const ActivityPtr activity = activityOf(document, straightRun(12, {2, 4, 5, 9}));
    const ActivityPtr other = activityOf(document, straightRun(12, {1, 2, 3, 4, 5, 6, 7, 8}));
    // Sets the activity before each question, also between the begin and end calls, so the track
    // changes in the middle of a count. Joining with '|' lets section() pick single lines out
    // later.
    const auto lapOf = [&](const ActivityPtr& a, int64_t index) {
        controller.setActivity(a);
        return textsOf(controller.lapMetricsAtIndex(index, false, true)).join('|');
    };
    // The order matters: 4 is asked twice, 5 comes after 9, and the other track is visited between
    // two questions on the first.
    const struct {
        const ActivityPtr* activity;
        int64_t index;
    } asks[] = {{&activity, 2}, {&activity, 4}, {&activity, 4}, {&activity, 9}, {&activity, 5},
                {&activity, 11}, {&other, 3}, {&other, 8}, {&activity, 9}, {&activity, 2}};
    QStringList fromTheStart, inOrder;
    // This pass runs outside the begin and end calls and serves as the reference for the second
    // one.
    for (const auto& ask : asks) fromTheStart << lapOf(*ask.activity, ask.index);
    controller.beginCountingLapsInOrder();
    for (const auto& ask : asks) inOrder << lapOf(*ask.activity, ask.index);
    controller.endCountingLapsInOrder();
    EXPECT_EQ(inOrder, fromTheStart);
    const QString part = activity->activityType()->localizedActivityPartName();
    EXPECT_EQ(fromTheStart[3].section('|', 0, 0), part + QStringLiteral(" 4")) << "three split points before index 9";
    EXPECT_EQ(fromTheStart[3].section('|', 2, 2), QStringLiteral("0.12") + hs + QStringLiteral("km")) << "from 5 to 9";
    // Entry 7 is index 8 of the other track, with the seven split points 1 to 7 before it; the
    // split at 8 itself does not count.
    EXPECT_EQ(fromTheStart[7].section('|', 0, 0), part + QStringLiteral(" 8"));

    // A track point made a split point after a count: the next placement counts it.
    controller.setActivity(activity);
    controller.beginCountingLapsInOrder();
    EXPECT_EQ(textsOf(controller.lapMetricsAtIndex(9, false, true)).value(0), part + QStringLiteral(" 4"));
    controller.endCountingLapsInOrder();
    // The change is made on a local vector and reaches the activity only through setTrack.
    TrackPointVector points = activity->trackPoints();
    points[7].setIsSplitPoint(true);
    activity->setTrack(points);
    // setActivity is not called again, so the new split must be found through the activity the
    // controller already has. The splits before 9 are now 2, 4, 5 and 7, which makes lap 5.
    controller.beginCountingLapsInOrder();
    EXPECT_EQ(textsOf(controller.lapMetricsAtIndex(9, false, true)).value(0), part + QStringLiteral(" 5"));
    controller.endCountingLapsInOrder();
}

TEST_F(QuickMetricsTest, LapBubbleTextsOfUnevenTracks)
{
    // Uneven steps, a stop, a point without a position and a split at the first point: every line a
    // lap bubble shows, in pace and in speed, on land and at sea, from the split and from the start.
    auto samples = straightRun(12, {4, 8});
    const double east[] = {0, 25, 61, 90, 90, 130, 171, 199, 240, 262, 310, 333};
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i].east = east[i];
        // The remainder of the square makes the time steps uneven: point 4 lies at 36 + 16 % 7 =
        // 38 seconds and point 8 at 72 + 64 % 7 = 73.
        samples[i].t = 9.0 * double(i) + double(i * i % 7);
    }
    // The step after a stop counts for neither time nor distance. Lap 2 lasts 73 - 38 - 11 = 24
    // seconds and covers 240 - 90 - 40 = 110 m, which is 16.5 km/h.
    samples[4].stop = true;
    // The step over this point is measured straight from point 5 to point 7, 199 - 130 = 69 m, so
    // the lap loses no distance.
    samples[6].east.reset();
    // Copied after the times and the stop are set, so the two tracks differ in their positions
    // only. Recorded distances give (11 - 1) * 30 = 300 m up to the last point.
    auto withoutPositions = samples; // measured by the recorded distances alone
    for (auto& sample : withoutPositions) sample.east.reset();
    const struct {
        const char* type;
        int64_t index;
        bool absolute, usePace, positions;
        // An underscore stands for the hair space and is replaced before the comparison; the space
        // before "min" is an ordinary one.
        const char* texts;
    } cases[] = {
        {"Running", 0, false, true, true, "Lap 1|0.00_km|5:33_/km"}, // a single point: its own speed
        {"Running", 4, false, true, true, "Lap 1|0:38 min|0.09_km|7:02_/km"},
        {"Running", 8, false, false, true, "Lap 2|0:24 min|0.11_km|16.5_km/h"},
        {"Running", 8, true, true, true, "Lap 2|1:02 min|0.20_km|5:10_/km"},
        {"Running", 11, false, false, true, "Lap 3|0:28 min|0.09_km|12.0_km/h"},
        {"Running", 11, true, false, false, "Lap 3|1:30 min|0.30_km|12.0_km/h"},
        {"Sailing", 8, false, false, true, "Leg 2|0:24 min|0.06_nmi|8.9_kn"},
        {"Sailing", 11, true, true, true, "Leg 3|1:30 min|0.16_nmi|5:07_/km"},
    };
    for (const auto& c : cases) {
        controller.setActivity(
            activityOf(document, c.positions ? samples : withoutPositions, QString::fromLatin1(c.type)));
        // With usePace set, a sailing lap still shows pace per kilometre although its distance is
        // in nautical miles: 90 seconds over 293 m give 5:07.
        const QString texts = textsOf(controller.lapMetricsAtIndex(c.index, c.absolute, c.usePace)).join('|');
        EXPECT_EQ(texts, QString::fromUtf8(c.texts).replace('_', hs)) << c.type << " " << c.index << " " << c.absolute;
    }
}
