/*
 * Exercises how an activity's track grows and what is derived from it: points are appended, folded
 * or merged, and laps, flags, markers, thumbnails and step lengths are then read back. The helpers
 * build small synthetic tracks with known times and places, so the expected results can be worked
 * out by hand. Fake calculations record the calls made while laps are filled in, and a fake
 * document supplies a compressed track for activities restored from an archive. Several tests run
 * one activity through a sequence, where a step relies on the state left by the one before. In the
 * step length test the order is to edit the points, announce the edit with trackDidChange, and
 * only then read the list again.
 */
#include "support/FakeDocument.h"
#include "support/FakeCalculations.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/values/Observable.h"
#include "src/core/model/Activity.h"
#include "src/core/model/ActivityStepLengths.h"
#include "src/core/model/KesaTrackThumbnailRenderer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <numeric>

#include <cmath>
#include <cstring>
#include <limits>

using testsupport::FakeCalculations;
using testsupport::FakeDocument;

using platform::Date;
using platform::Value;

namespace {

// Seconds from the reference date. Whole seconds of this size are exact in a double, so the tests
// can compare sums such as kTrackT0 + 101 with plain equality.
constexpr double kTrackT0 = 700000000.0;

// A point at t0 + seconds; latitude 0 means no position.
TrackPoint trackTestPoint(std::optional<double> seconds, double latitude, double longitude,
                          std::optional<int64_t> heartrate = std::nullopt)
{
    // Without seconds the point gets no time stamp at all, not t0. Heart rate is the only optional
    // value that can be set, so a track of these points shows no other sensor channel.
    return TrackPoint::initWithGPSTime(seconds ? std::optional<Date>(Date(kTrackT0 + *seconds)) : std::nullopt, 0,
                                       latitude, longitude, 0, std::nullopt, std::nullopt, std::nullopt, heartrate,
                                       std::nullopt, std::nullopt);
}

// Passes on the activity's own answer: true when a new point was added, false when the values went
// into the last point or changed nothing there but its flags.
bool appendTestPoint(Activity& a, double seconds, double latitude, double longitude, std::optional<int64_t> heartrate,
                     bool split = false, bool stop = false)
{
    return a.addTrackPointWithTimestamp({.timeStamp = Date(kTrackT0 + seconds),
                                         .offset = seconds,
                                         .latitude = latitude,
                                         .longitude = longitude,
                                         .heartrate = heartrate,
                                         .isSplit = split,
                                         .forcedStop = stop});
}

// Points lie one second and 1e-4 degrees apart in both directions, so the track has a real extent
// and can be drawn. The split indices must be below count because they are used unchecked.
ActivityPtr activityWithSplits(int count, std::initializer_list<int> splits)
{
    TrackPointVector track;
    for (int i = 0; i < count; ++i) track.push_back(trackTestPoint(i, 47 + i * 1e-4, 8 + i * 1e-4, 120));
    for (int s : splits) track[size_t(s)].setIsSplitPoint(true);
    return Activity::activityWithTrack(std::move(track));
}

} // namespace

// One activity is fed step by step, and each append is judged against the last point left by the
// previous one, so the steps cannot be reordered.
TEST(ActivityTrackTest, AppendingAndFoldingPoints)
{
    ActivityPtr a = Activity::activity();
    // Latitude and longitude 0 count as no position: the point is added and dates the activity,
    // but there is no start location yet.
    EXPECT_TRUE(appendTestPoint(*a, 0, 0, 0, 100));
    EXPECT_EQ(a->date()->timeIntervalSinceReferenceDate, kTrackT0) << "the first point dates the activity";
    EXPECT_FALSE(a->startLocation());

    // Same time stamp, now with a position: folded into the last point, extents and ends follow.
    EXPECT_FALSE(appendTestPoint(*a, 0, 47.5, 8.5, std::nullopt));
    ASSERT_EQ(a->numberOfTrackPoints(), 1);
    EXPECT_EQ(a->track()->back().latitude(), 47.5);
    // The incoming point carried no heart rate, and folding keeps the stored 100 rather than
    // clearing it.
    EXPECT_EQ(a->track()->back().heartrate(), 100);
    ASSERT_TRUE(a->startLocation());
    EXPECT_EQ(a->startLocation()->latitude(), 47.5);
    EXPECT_EQ(a->endLocation()->latitude(), 47.5);
    EXPECT_TRUE(a->extents()->isValid());

    EXPECT_TRUE(appendTestPoint(*a, 1, 47.6, 8.6, 110));
    EXPECT_EQ(a->endLocation()->latitude(), 47.6);
    EXPECT_EQ(a->startLocation()->latitude(), 47.5);

    // An equal point appends nothing but passes on its split and forced-stop flags.
    EXPECT_FALSE(appendTestPoint(*a, 1, 47.6, 8.6, 110, true, true));
    // A false answer does not mean that the track is unchanged: the count stays at 2, but the
    // flags of the last point are now set.
    EXPECT_EQ(a->numberOfTrackPoints(), 2);
    EXPECT_TRUE(a->track()->back().isSplitPoint());
    EXPECT_TRUE(a->track()->back().isForcedStop());
    EXPECT_EQ(a->date()->timeIntervalSinceReferenceDate, kTrackT0);

    // The same time stamp at another place: a point of its own; that place again at that time is
    // folded into it.
    EXPECT_TRUE(appendTestPoint(*a, 1, 47.65, 8.65, std::nullopt));
    EXPECT_FALSE(appendTestPoint(*a, 1, 47.65, 8.65, 111));
    EXPECT_EQ(a->numberOfTrackPoints(), 3);
    // The stored point had no heart rate, so folding takes over the incoming 111. Together with
    // the first fold this shows that a value present on either side survives.
    EXPECT_EQ(a->track()->back().heartrate(), 111);
    EXPECT_EQ(a->endLocation()->latitude(), 47.65);

    // From a GPS text, with the offset from the reference date.
    EXPECT_TRUE(a->addTrackPointWithGPSData(QStringLiteral("2023-03-07T10:00:05Z"),
                                            Date(kTrackT0 + 100),
                                            {.latitude = 47.7, .longitude = 8.7, .altitude = 420.0, .distance = 12.0,
                                             .heartrate = 130}));
    const TrackPoint& gps = a->track()->back();
    const double stamp = gps.timeStamp()->timeIntervalSinceReferenceDate;
    // The offset is the date passed in minus the time read from the GPS text, so time stamp plus
    // offset gives kTrackT0 + 100 again.
    EXPECT_DOUBLE_EQ(gps.timeStampOffset(), kTrackT0 + 100 - stamp);
    EXPECT_EQ(gps.altitude(), 420.0);
    EXPECT_EQ(gps.distance(), 12.0);
}

// How a point joins the end of a track, times present, absent and not numbers.
TEST(ActivityTrackTest, HowAPointJoinsTheEnd)
{
    using Join = ActivityTrack::Join;
    // A NaN time is a time that is present but compares false with every number, which is a
    // different case from a point without a time.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Takes the seconds as they are, without kTrackT0, and keeps the longitude fixed, so rows
    // differ only in time, latitude and heart rate.
    const auto point = [](std::optional<double> seconds, double latitude, int64_t heartrate) {
        return TrackPoint::initWithGPSTime(seconds ? std::optional<Date>(Date(*seconds)) : std::nullopt, 0, latitude, 8,
                                           0, std::nullopt, std::nullopt, std::nullopt, heartrate, std::nullopt,
                                           std::nullopt);
    };
    // Each row gives the last point, the next one and the expected join. At equal times the place
    // decides first: latitude 47 to 48 appends, while the same place with heart rate 100 to 101
    // folds. NaN is not treated alike on both sides: after time 10 an otherwise identical NaN
    // point is Equal, but time 10 with another heart rate after NaN is appended.
    const struct {
        const char* name;
        TrackPoint last, next;
        Join join;
    } cases[] = {
        {"a later time", point(10, 47, 100), point(11, 47, 100), Join::Append},
        {"an earlier time", point(10, 47, 100), point(9, 47, 100), Join::Append},
        {"the same point", point(10, 47, 100), point(10, 47, 100), Join::Equal},
        {"the same time and place, another value", point(10, 47, 100), point(10, 47, 101), Join::Fold},
        {"the same time at another place", point(10, 47, 100), point(10, 48, 100), Join::Append},
        {"no time after a time", point(10, 47, 100), point(std::nullopt, 47, 100), Join::Append},
        {"no time after no time, the same point", point(std::nullopt, 47, 100), point(std::nullopt, 47, 100), Join::Equal},
        {"a time that is no number after a time", point(10, 47, 100), point(nan, 47, 100), Join::Equal},
        {"a time after one that is no number, another value", point(nan, 47, 100), point(10, 47, 101), Join::Append},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ActivityTrack().joinOf(c.next), Join::Append) << "an empty track";
        // joinOf judges a point before it is added and joinOfLastPoint judges it once it is in the
        // track. Both must give the same answer for the same pair, or a track would be read
        // differently from how it was built.
        EXPECT_EQ(ActivityTrack({c.last}).joinOf(c.next), c.join);
        // A single point has no predecessor to be folded into, so it counts as appended, just as
        // any point does on an empty track.
        EXPECT_EQ(ActivityTrack({c.next}).joinOfLastPoint(), Join::Append) << "the only point";
        EXPECT_EQ(ActivityTrack({c.last, c.next}).joinOfLastPoint(), c.join) << "the new point already in place";
    }
}

// The two tracks use latitudes 47 and 48, so a position tells which activity a merged point came
// from.
TEST(ActivityTrackTest, MergingShiftsOverlappingPoints)
{
    ActivityPtr mine = Activity::activity();
    for (int i = 0; i <= 100; i += 10) appendTestPoint(*mine, i, 47, 8 + i * 1e-4, 120);
    ActivityPtr other = Activity::activity();
    for (int i = 90; i <= 120; i += 10) appendTestPoint(*other, i, 48, 9 + i * 1e-4, 130);
    // Eleven points at 0, 10 to 100 s, so index n is where the first merged point will stand.
    const size_t n = mine->track()->size();

    mine->mergeTrackpointsFromActivity(*other, true);
    ASSERT_EQ(mine->numberOfTrackPoints(), int64_t(n + 4));
    const TrackPoint& first = (*mine->track())[n];
    // Mine ends at t0 + 100 and the other starts at t0 + 90, so all four points move by 100 - 90 +
    // 1 = 11 s. They land on t0 + 101 to t0 + 131, one second clear of the existing end.
    EXPECT_EQ(first.timeStamp()->timeIntervalSinceReferenceDate, kTrackT0 + 90 + 11) << "10 s overlap + 1";
    EXPECT_EQ(mine->track()->back().timeStamp()->timeIntervalSinceReferenceDate, kTrackT0 + 120 + 11);
    // The seam is marked as both a split and a forced stop, although the source point was neither.
    // Laps made later therefore divide where the recordings meet.
    EXPECT_TRUE(first.isSplitPoint());
    EXPECT_TRUE(first.isForcedStop());
    EXPECT_EQ(mine->endLocation()->latitude(), 48);
    EXPECT_EQ(other->track()->front().timeStamp()->timeIntervalSinceReferenceDate, kTrackT0 + 90) << "copies moved";

    // Without copying the points keep their times.
    ActivityPtr plain = Activity::activity();
    appendTestPoint(*plain, 100, 47, 8, 120);
    plain->mergeTrackpointsFromActivity(*other, false);
    // The merged point at t0 + 90 now follows one at t0 + 100, so after a merge without copying,
    // time stamps need not rise along the track.
    EXPECT_EQ((*plain->track())[1].timeStamp()->timeIntervalSinceReferenceDate, kTrackT0 + 90);

    // Device laps are joined.
    mine->setOriginalLapData(platform::ValueArray{Value(platform::ValueDictionary{{QStringLiteral("distance"), 1.0}})});
    other->setOriginalLapData(platform::ValueArray{Value(platform::ValueDictionary{{QStringLiteral("distance"), 2.0}})});
    // Lap data has a merge call of its own. One device lap on each side gives two, with no removal
    // or combining of entries.
    mine->mergeOriginalLapDataFromActivity(*other);
    EXPECT_EQ(mine->originalLapData()->size(), 2u);
}

TEST(ActivityTrackTest, LapsFromSplitPoints)
{
    struct Case {
        int points;
        std::initializer_list<int> splits;
        std::vector<std::pair<int64_t, int64_t>> laps;
    };
    // Neighbouring laps share their boundary point: splits 2 and 3 on six points give 0-2, 2-3 and
    // 3-5. The first and last points bound the laps with or without a split flag, so flags there
    // add no empty lap. A single point spans no lap and gives an empty list.
    const Case cases[] = {
        {10, {0, 4, 9}, {{0, 4}, {4, 9}}},
        {5, {}, {{0, 4}}},
        {6, {2, 3}, {{0, 2}, {2, 3}, {3, 5}}},
        {1, {0}, {}},
        {2, {1}, {{0, 1}}},
    };
    FakeCalculations calculations;
    for (const Case& c : cases) {
        // The recorder is shared by all cases, so it is emptied first; otherwise the count below
        // would include the laps of earlier rows.
        calculations.calls.clear();
        ActivityPtr a = activityWithSplits(c.points, c.splits);
        a->prepareLapsWithAthlete(nullptr, &calculations);
        // The list must exist even when it holds no laps, as in the single-point case. A missing
        // list is the answer only when there is neither a track nor device laps.
        ASSERT_TRUE(a->laps());
        std::vector<std::pair<int64_t, int64_t>> ranges;
        for (size_t i = 0; i < a->laps()->size(); ++i) {
            const LapMetricsPtr& lap = (*a->laps())[i];
            ranges.emplace_back(lap->trackStartIndex(), lap->trackEndIndex());
            EXPECT_EQ(lap->lapNumber(), int64_t(i) + 1);
        }
        EXPECT_EQ(ranges, c.laps) << c.points << " points";
        EXPECT_EQ(calculations.calls.size(), qsizetype(c.laps.size())) << "each lap is filled in";
    }

    // Without a track: one lap per device lap, or none.
    ActivityPtr trackless = Activity::activity();
    trackless->setOriginalLapData(platform::ValueArray{Value(platform::ValueDictionary{}), Value(platform::ValueDictionary{})});
    trackless->prepareLapsWithAthlete(nullptr, &calculations);
    ASSERT_EQ(trackless->laps()->size(), 2u);
    // A lap without a track has no points to refer to, so its start index is -1. Code that uses
    // these indices must check for that before it looks up a point.
    EXPECT_EQ((*trackless->laps())[1]->trackStartIndex(), -1);
    EXPECT_EQ((*trackless->laps())[1]->lapNumber(), 2);
    ActivityPtr bare = Activity::activity();
    bare->prepareLapsWithAthlete(nullptr, &calculations);
    EXPECT_FALSE(bare->laps());
}

TEST(ActivityTrackTest, TrackFlags)
{
    // A point with the other sensor channels filled in. The second argument controls only whether
    // it has a heart rate, and an empty time leaves out the time stamp.
    const auto full = [](std::optional<double> t, bool second) {
        TrackPoint p = TrackPoint::initWithGPSTime(t ? std::optional<Date>(Date(kTrackT0 + *t)) : std::nullopt, 0, 47, 8,
                                                   300, 10.0, 3.0, 15.0, second ? std::optional<int64_t>(130) : std::nullopt,
                                                   80, 200);
        return p;
    };
    struct Case {
        const char* name;
        TrackPointVector track;
        uint64_t flags;
    };
    // An empty track still gets TrackFlagComputed, which tells "looked and found nothing" from
    // "not looked yet". Heart rate needs more than one usable point: 130 on one of two is not
    // enough, and 20 on both is ignored. Without time stamps the channel flags remain, but the
    // timing flag and the combined ones with timing are absent.
    const Case cases[] = {
        {"empty", {}, TrackFlagComputed},
        {"heart rate on one point", {trackTestPoint(0, 47, 8, 130), trackTestPoint(1, 47, 8)}, TrackFlagComputed | TrackFlagTiming | TrackFlagCoordinatesAndTiming | TrackFlagCoordinates},
        {"heart rate on two points", {trackTestPoint(0, 47, 8, 130), trackTestPoint(1, 47, 8, 130)},
         TrackFlagComputed | TrackFlagTiming | TrackFlagCoordinatesAndTiming | TrackFlagCoordinates | TrackFlagHeartrate},
        {"heart rate 20 does not count", {trackTestPoint(0, 0, 0, 20), trackTestPoint(1, 0, 0, 20)}, TrackFlagComputed | TrackFlagTiming},
        {"channels without time", {full(std::nullopt, false), full(std::nullopt, false)},
         TrackFlagComputed | TrackFlagCoordinates | TrackFlagSpeed | TrackFlagTemperature | TrackFlagElevationWithCoordinates | TrackFlagRawElevation | TrackFlagCadence | TrackFlagPower | TrackFlagDistance},
        {"channels with time", {full(0, true), full(1, true)},
         TrackFlagComputed | TrackFlagTiming | TrackFlagCoordinatesAndTiming | TrackFlagCoordinates | TrackFlagDistanceAndTiming | TrackFlagSpeedAndTiming | TrackFlagSpeed | TrackFlagTemperature | TrackFlagElevationWithCoordinates | TrackFlagRawElevation | TrackFlagPowerAndTiming | TrackFlagHeartrate | TrackFlagCadence | TrackFlagPower | TrackFlagDistance},
    };
    for (const Case& c : cases) {
        ActivityPtr a = Activity::activityWithTrack(c.track);
        // The flags are worked out on request, so this call has to come before they are read.
        a->updateTrackFlags();
        EXPECT_EQ(a->trackFlags(), c.flags) << c.name;
    }
    ActivityPtr a = Activity::activityWithTrack({full(0, true), full(1, true)});
    a->updateTrackFlags();
    EXPECT_TRUE(a->hasTrackFlag(TrackFlagComputed));
    EXPECT_TRUE(a->hasTrackFlag(TrackFlagHeartrate));
    EXPECT_TRUE(a->hasTrackFlag(TrackFlagPowerAndTiming));
    EXPECT_FALSE(a->hasTrackFlag(TrackFlagGear));
    // A combined mask asks for all of its bits: heart rate and power are both there, while heart
    // rate with gear fails because gear is missing.
    EXPECT_TRUE(a->hasTrackFlag(TrackFlagHeartrate | TrackFlagPower));
    EXPECT_FALSE(a->hasTrackFlag(TrackFlagHeartrate | TrackFlagGear));
    // The same answers by key, announced when the flags change.
    const std::pair<const char*, bool> keys[] = {{"hasTrackFlags", true},
                                                 {"hasCadenceTrackInformation", true},
                                                 {"hasTrackDataAndTimingInformation", true},
                                                 {"hasDistanceTrackInformation", true},
                                                 {"hasGearInformation", false}};
    for (const auto& [key, expected] : keys) EXPECT_EQ(a->valueForKey(QString::fromLatin1(key)).toBool(), expected) << key;
    int notices = 0;
    auto observer = a->addObserver([&](const auto&...) { ++notices; }, "hasGearInformation");
    // Adding the gear bit to the existing flags changes the answer for the observed key and must
    // send exactly one notice, not one for each flag.
    a->setTrackFlags(a->trackFlags() | TrackFlagGear);
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(a->valueForKey(QStringLiteral("hasGearInformation")).toBool());
    a->removeObserver(observer.get());
}

TEST(ActivityTrackTest, Navigation)
{
    // 0: no position, 1: moving, 2: stop, 3: no time and no position, 4: stop, 5: moving
    TrackPointVector track = {trackTestPoint(0, 0, 0), trackTestPoint(1, 47, 8), trackTestPoint(2, 47.1, 8),
                              trackTestPoint(std::nullopt, 0, 0), trackTestPoint(4, 47.2, 8),
                              trackTestPoint(5, 47.3, 8)};
    track[2].setIsStop(true);
    // Point 4 is both a stop and the only split, so it serves the search for moving points as well
    // as the search for a lap's start.
    track[4].setIsStop(true);
    track[4].setIsSplitPoint(true);
    ActivityPtr activity = Activity::activityWithTrack(track);
    // Points into the activity, so it is usable only while the activity lives.
    const ActivityTrack* a = &activity->activityTrack();

    struct Case {
        int64_t start;
        int direction;
        int64_t coordinate, timestamp;
    };
    // The search includes the start index itself: from 0 backwards the time stamp is found at 0,
    // but no coordinate is found. From 3, which has neither, it reaches 4 going forward and 2
    // going back. Starts outside the track, -1 and 6, give -1 and are not moved to the nearest
    // end.
    const Case cases[] = {{0, 1, 1, 0}, {3, 1, 4, 4}, {3, -1, 2, 2}, {0, -1, -1, 0}, {-1, 1, -1, -1}, {6, -1, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(a->trackPointIndexWithValidCoordinateBeginningAtIndex(c.start, c.direction), c.coordinate)
            << c.start << "/" << c.direction;
        EXPECT_EQ(a->trackPointIndexWithValidTimestampBeginningAtIndex(c.start, c.direction), c.timestamp)
            << c.start << "/" << c.direction;
    }
    // Comparing addresses shows that the lookups return the stored points themselves, not copies.
    EXPECT_EQ(a->firstTrackPointWithValidCoordinate(), &(*activity->track())[1]);
    EXPECT_EQ(a->lastTrackPointWithValidCoordinate(), &(*activity->track())[5]);
    EXPECT_EQ(a->lastTrackPointWithValidTimestamp(), &(*activity->track())[5]);
    EXPECT_EQ(a->lastTrackPoint(), &(*activity->track())[5]);
    EXPECT_EQ(a->trackPointWithIndex(-1), nullptr);
    // Going forward from 2 skips the stop at 2, the empty point 3 and the stop at 4, which leaves
    // 5. Going back from 4 skips 4, 3 and 2 in the same way and ends at 1.
    EXPECT_EQ(a->movingTrackPointWithValidCoordinateBeginningAtIndex(2, 1), &(*activity->track())[5]);
    EXPECT_EQ(a->movingTrackPointWithValidCoordinateBeginningAtIndex(4, -1), &(*activity->track())[1]);
    EXPECT_EQ(a->movingTrackPointWithValidCoordinateBeginningAtIndex(2, -1), &(*activity->track())[1]);
    EXPECT_EQ(a->movingTrackPointWithValidCoordinateBeginningAtIndex(-1, 1), nullptr);
    // The start is the nearest earlier split, here 4. With no split before index 3 the answer is
    // -1, not 0, so a caller has to handle the first lap itself.
    EXPECT_EQ(a->trackPointStartIndexForLapEndingAtIndex(5), 4);
    EXPECT_EQ(a->trackPointStartIndexForLapEndingAtIndex(3), -1);
    EXPECT_EQ(a->trackPointStartIndexForLapEndingAtIndex(6), -1);
    EXPECT_EQ(Activity::activity()->activityTrack().lastTrackPoint(), nullptr);
    EXPECT_EQ(Activity::activity()->activityTrack().getTrack(0, 1).size(), 0u);
    // Both ends are included: 4 to 5 gives two points. On the empty track above, the same kind of
    // request gives an empty result.
    EXPECT_EQ(a->getTrack(4, 5).size(), 2u);
}

TEST(ActivityTrackTest, MarkersThroughTheObservableList)
{
    ActivityPtr a = activityWithSplits(10, {});
    std::vector<int> kinds;
    // Records the kind of every change announced for the list, in order, so that calls without
    // effect can be told from real edits at the end.
    auto handle = a->addObserver(
        [&kinds](const QString&, platform::Object*, const platform::ValueDictionary& change, const void*) {
            kinds.push_back(int(change.value(platform::kKeyValueChangeKindKey).toInt()));
        },
        QStringLiteral("markers"));
    TrackPointMarkerPtr marker = a->addTrackMarkerAtTrackIndex(3);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->index(), 3);
    EXPECT_FALSE(a->addTrackMarkerAtTrackIndex(3)) << "one marker per point";
    ASSERT_TRUE(a->addTrackMarkerAtTrackIndex(7));
    // The result is the marker's position in the marker list, not its track index: the marker on
    // point 7 is the second one, hence 1.
    EXPECT_EQ(a->findTrackMarkerWithTrackIndex(7), 1);
    EXPECT_EQ(a->findTrackMarkerWithTrackIndex(5), -1);
    a->removeTrackMarkerWithTrackIndex(3);
    // No marker sits on point 5, so this must leave the list alone and announce nothing.
    a->removeTrackMarkerWithTrackIndex(5);
    ASSERT_EQ(a->countOfMarkers(), 1);
    EXPECT_EQ(a->objectInMarkersAtIndex(0)->index(), 7);
    const int insertion = int(platform::KeyValueChange::Insertion), removal = int(platform::KeyValueChange::Removal);
    // Five calls give three notices: the second marker on point 3 was refused and the removal at 5
    // found nothing.
    EXPECT_EQ(kinds, (std::vector<int>{insertion, insertion, removal}));
    a->removeObserver(handle.get());
}

TEST(ActivityTrackTest, ThumbnailSizesAndEmptyExtents)
{
    ActivityPtr a = activityWithSplits(50, {});
    const QImage phone = KesaTrackThumbnailRenderer::thumbnailWithTrack(*a->track(), QSizeF(63, 68));
    // A size of 63 by 68 gives at most 126 by 136 pixels. Which side fills its limit depends on
    // the shape of the track, so the check below accepts either.
    ASSERT_FALSE(phone.isNull());
    // The track's proportions within the size, at twice the size in pixels: one side fills it.
    EXPECT_TRUE((phone.width() == 126 && phone.height() <= 136) || (phone.height() == 136 && phone.width() <= 126));
    const QImage pad = KesaTrackThumbnailRenderer::thumbnailWithTrack(*a->track(), QSizeF(91, 90));
    EXPECT_TRUE((pad.width() == 182 && pad.height() <= 180) || (pad.height() == 180 && pad.width() <= 182));
    int drawn = 0;
    // Counts pixels that are not fully transparent. The lower bound is loose, so the check does
    // not depend on the exact stroke or smoothing.
    for (int y = 0; y < phone.height(); ++y)
        for (int x = 0; x < phone.width(); ++x) drawn += qAlpha(phone.pixel(x, y)) > 0;
    EXPECT_GT(drawn, 100) << "the track is drawn";
    EXPECT_EQ(qAlpha(phone.pixel(0, 0)), 0) << "the margin stays clear";
    // The track's colour is the palette's, stroked over its border colour: opaque pixels carry it.
    const QColor palette = BRColors::thumbnailTrackColor().toQColor();
    bool colourDrawn = false;
    // Only fully opaque pixels are compared, because smoothed edge pixels mix colours and would
    // not match the palette exactly.
    for (int y = 0; y < phone.height() && !colourDrawn; ++y)
        for (int x = 0; x < phone.width() && !colourDrawn; ++x)
            colourDrawn = phone.pixelColor(x, y).alpha() == 255 && phone.pixelColor(x, y).rgb() == palette.rgb();
    EXPECT_TRUE(colourDrawn);

    // Three ways to have nothing to scale: no points, points without a position, and two points at
    // the same place. Each must give a null image.
    const TrackPointVector noExtent[] = {{}, {trackTestPoint(0, 0, 0), trackTestPoint(1, 0, 0)},
                                         {trackTestPoint(0, 47, 8), trackTestPoint(1, 47, 8)}};
    for (const TrackPointVector& track : noExtent)
        EXPECT_TRUE(KesaTrackThumbnailRenderer::thumbnailWithTrack(track, QSizeF(63, 68)).isNull());
}

TEST(ActivityTrackTest, ThumbnailsAreKeptAsPng)
{
    using Renderer = KesaTrackThumbnailRenderer;
    ActivityPtr a = activityWithSplits(20, {});
    Renderer::updateTrackThumbnails(*a, QSizeF(63, 68), QSizeF(91, 90), false);
    const QByteArray phonePng = a->trackThumbnailPhone_png(), padPng = a->trackThumbnailPad_png();
    ASSERT_FALSE(phonePng.isEmpty());
    ASSERT_FALSE(padPng.isEmpty());

    // Not forced: drawings that exist stay as they are.
    Renderer::updateTrackThumbnails(*a, QSizeF(30, 30), QSizeF(30, 30), false);
    EXPECT_EQ(a->trackThumbnailPhone_png(), phonePng);
    EXPECT_EQ(a->trackThumbnailPad_png(), padPng);
    // Forcing replaces both drawings. A size of 30 by 30 at two pixels per unit makes the longer
    // side 60.
    Renderer::updateTrackThumbnails(*a, QSizeF(30, 30), QSizeF(30, 30), true);
    const QSize redrawn = Renderer::trackThumbnailFromPng(a->trackThumbnailPhone_png()).size();
    EXPECT_TRUE(redrawn.width() == 60 || redrawn.height() == 60);
    EXPECT_LE(std::max(redrawn.width(), redrawn.height()), 60);
    Renderer::redrawTrackThumbnails(*a);
    // Redrawing takes no sizes and goes back to 91 by 90 and 63 by 68, whatever size was drawn
    // last. Only the dimensions are compared here, not the pixels.
    EXPECT_EQ(Renderer::trackThumbnailFromPng(a->trackThumbnailPad_png()).size(),
              Renderer::thumbnailWithTrack(*a->track(), QSizeF(91, 90)).size());
    EXPECT_EQ(Renderer::trackThumbnailFromPng(a->trackThumbnailPhone_png()).size(),
              Renderer::thumbnailWithTrack(*a->track(), QSizeF(63, 68)).size());
    EXPECT_TRUE(Renderer::trackThumbnailFromPng(QByteArray()).isNull());

    // Without a loaded track nothing is drawn.
    ActivityPtr b = Activity::activity();
    // An activity without points has nothing to draw, so the call must return quietly and leave
    // the image data empty.
    Renderer::redrawTrackThumbnails(*b);
    EXPECT_TRUE(b->trackThumbnailPhone_png().isEmpty());
}

TEST(ActivityTrackTest, PeerArchiveCarriesThumbnails)
{
    FakeDocument document;
    ActivityPtr packaged = activityWithSplits(30, {});
    // The track is filed under the activity's unique id, so activities restored from its summary
    // can get their points from the document.
    document.setCompressedTrack(packaged->uniqueId(), packaged->compressedTrackData(false));
    ActivityPtr stored = Activity::activityFromArchive(Activity::archivedSummary(packaged));
    stored->setKesaData(&document);
    // Makes sure that the restored activity holds only the summary. With the points already in
    // memory the archive checks would show less.
    ASSERT_FALSE(stored->isTrackLoaded());

    struct Case {
        bool thumbnails;
        bool expectPng;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        // A new sender for each case keeps thumbnails drawn in one round from reaching the next.
        ActivityPtr sender = Activity::activityFromArchive(Activity::archivedSummary(packaged));
        sender->setKesaData(&document);
        const ActivityPtr received = Activity::activityFromArchive(
            c.thumbnails ? KesaTrackThumbnailRenderer::archivedSummaryWithThumbnails(sender)
                         : Activity::archivedSummary(sender, false, true));
        ASSERT_TRUE(received);
        // The point count travels with the archive in both cases, with or without images.
        EXPECT_EQ(received->numberOfTrackPoints(), 30);
        EXPECT_EQ(!received->trackThumbnailPhone_png().isEmpty(), c.expectPng);
        EXPECT_EQ(!received->trackThumbnailPad_png().isEmpty(), c.expectPng);
        if (c.expectPng) {
            // The track's proportions inside the peers' sizes, at twice the pixels: one side fills it.
            const QSize phone = KesaTrackThumbnailRenderer::trackThumbnailFromPng(received->trackThumbnailPhone_png()).size();
            const QSize pad = KesaTrackThumbnailRenderer::trackThumbnailFromPng(received->trackThumbnailPad_png()).size();
            EXPECT_TRUE((phone.width() == 126 && phone.height() <= 136) || (phone.height() == 136 && phone.width() <= 126));
            EXPECT_TRUE((pad.width() == 182 && pad.height() <= 180) || (pad.height() == 180 && pad.width() <= 182));
        }
    }
    // The summary itself never draws, not even a peer's.
    EXPECT_TRUE(Activity::activityFromArchive(Activity::archivedSummary(stored, false, true))
                    ->trackThumbnailPhone_png()
                    .isEmpty());
}

namespace {

// A winding track over three blocks of measuring work, with points that have no valid position
// (none, ignored) around a seam of two blocks and a repeated point.
TrackPointVector stepLengthsTestTrack()
{
    TrackPointVector track;
    for (int i = 0; i < 4500; ++i)
        track.push_back(trackTestPoint(i, 47 + i * 3e-5 + 1e-4 * std::sin(i * 0.01), 8 + i * 4e-5, 120));
    // Two points at the same place give a step of exactly 0, which must stay distinct from the NaN
    // used where a position is missing.
    track[5] = track[4];
    // A point without a valid position spoils two steps, the one leading to it and the one leaving
    // it. These points sit close together, so valid and invalid steps meet near the seam.
    track[2048].setLatitude(0);
    track[2049].setLongitude(0);
    track[2051].setCoordinateIgnored(true);
    return track;
}

// Each step k is exactly what measuring point k back to point k - 1 answers, NaN without positions.
void expectStepLengthsOf(const TrackPointVector& points, const std::vector<double>& lengths)
{
    // A fatal failure leaves only this helper, not the calling test, but it does prevent the reads
    // below from running past the end of a shorter list.
    ASSERT_EQ(lengths.size(), points.size());
    // The first point has no predecessor, yet it keeps a slot so that step k and point k share the
    // same index.
    EXPECT_TRUE(std::isnan(lengths[0]));
    for (size_t k = 1; k < points.size(); ++k) {
        const GeoCoordinate a = points[k - 1].coordinate(), b = points[k].coordinate();
        if (!a.isValid() || !b.isValid()) {
            EXPECT_TRUE(std::isnan(lengths[k])) << "step " << k;
            continue;
        }
        // Measured from the later point back to the earlier one, as the list does. The direction
        // matters because rounding could differ the other way round.
        const double measured = b.distanceTo(a);
        // Compares the bits, which is stricter than equality of values: even 0.0 and -0.0 would
        // count as different.
        EXPECT_EQ(std::memcmp(&lengths[k], &measured, sizeof measured), 0) << "step " << k;
    }
}

} // namespace

TEST(ActivityStepLengthsTest, MeasuredOnceAndForgottenWhenThePointsChange)
{
    ActivityPtr a = Activity::activityWithTrack(stepLengthsTestTrack());
    // measured only looks for an existing list, while of makes one when needed. The checks that a
    // list was forgotten must therefore use measured, since of would build it anew.
    EXPECT_EQ(ActivityStepLengths::measured(*a), nullptr) << "nothing is measured before it is asked for";
    const auto lengths = ActivityStepLengths::of(*a);
    ASSERT_NE(lengths, nullptr);
    expectStepLengthsOf(a->trackPoints(), *lengths);
    EXPECT_EQ(lengths->at(5), 0.0);
    // The same pointer, not merely equal contents, proves that the second request did not measure
    // again.
    EXPECT_EQ(ActivityStepLengths::of(*a), lengths) << "kept";
    EXPECT_EQ(ActivityStepLengths::measured(*a), lengths);

    // An edit of named points in place ends with trackDidChange: the list is carried to the new
    // counter with the steps at those points measured again, the old list left as it was for
    // readers still holding it. Edits at both ends, a position made invalid and one made valid
    // again, and points edited in one group.
    (*a->mutableTrack())[3000].setLongitude(8.3);
    a->trackDidChange({{3000}});
    const auto edited = ActivityStepLengths::measured(*a);
    ASSERT_NE(edited, nullptr) << "carried over";
    EXPECT_NE(edited, lengths);
    // Moving point 3000 changes two steps: 3000, measured from 2999, and 3001, measured from 3000.
    // Measuring only the step of the named index would leave the next one stale.
    EXPECT_NE(edited->at(3000), lengths->at(3000));
    EXPECT_NE(edited->at(3001), lengths->at(3001));
    expectStepLengthsOf(a->trackPoints(), *edited);
    // The earlier list must still match the track as first built, so a reader holding it never
    // sees values change under it.
    expectStepLengthsOf(stepLengthsTestTrack(), *lengths);
    (*a->mutableTrack())[0].setLatitude(47.5);
    (*a->mutableTrack())[4499].setLatitude(0);
    (*a->mutableTrack())[2048].setLatitude(47.06);
    {
        // The braces end the group before the list is read. The two announcements inside name
        // points 0, 4499 and 2048, which cover the first step, the last step and a place near the
        // seam.
        Activity::TrackChangeGroup group(*a);
        a->trackDidChange({{0, 4499}});
        a->trackDidChange({{2048}});
    }
    ASSERT_NE(ActivityStepLengths::measured(*a), nullptr);
    expectStepLengthsOf(a->trackPoints(), *ActivityStepLengths::measured(*a));
    // A change of the whole track, or of many points, forgets the list.
    a->trackDidChange(std::nullopt);
    EXPECT_EQ(ActivityStepLengths::measured(*a), nullptr) << "whole track";
    // Builds the list again, because the next check needs something to be forgotten.
    ActivityStepLengths::of(*a);
    // Names 3000 of the 4500 points. Unlike the edits of one to three points above, this is no
    // longer carried over step by step.
    std::vector<int64_t> many(3000);
    std::iota(many.begin(), many.end(), int64_t(0));
    a->trackDidChange(many);
    EXPECT_EQ(ActivityStepLengths::measured(*a), nullptr) << "many points";
    expectStepLengthsOf(a->trackPoints(), *ActivityStepLengths::of(*a));

    // The activity's own changes of its points forget them too.
    TrackPoint moved = a->trackPoints()[10];
    moved.setLatitude(47.2);
    // Here the test makes no call to trackDidChange: the activity's own method must see to it that
    // the old list is dropped.
    a->replaceObjectInTrackAtIndex(10, moved);
    EXPECT_EQ(ActivityStepLengths::measured(*a), nullptr) << "replaced point";
    expectStepLengthsOf(a->trackPoints(), *ActivityStepLengths::of(*a));
    a->setTrack(stepLengthsTestTrack());
    EXPECT_EQ(ActivityStepLengths::measured(*a), nullptr) << "new track";

    // No list without two points; only the tracks asked about last are kept.
    EXPECT_EQ(ActivityStepLengths::of(*Activity::activity()), nullptr);
    std::vector<ActivityPtr> others;
    for (size_t i = 0; i < ActivityStepLengths::kKeptTracks; ++i) {
        // Three points are enough, since a list needs at least two. The activities stay in the
        // vector so that they are alive when their lists are looked up below.
        others.push_back(Activity::activityWithTrack(TrackPointVector(a->trackPoints().begin(), a->trackPoints().begin() + 3)));
        ActivityStepLengths::of(*others.back());
    }
    EXPECT_EQ(ActivityStepLengths::measured(*a), nullptr);
    // The first of kKeptTracks tracks still has its list after the others were measured, so that
    // many lists are kept side by side.
    EXPECT_NE(ActivityStepLengths::measured(*others.front()), nullptr);
}
