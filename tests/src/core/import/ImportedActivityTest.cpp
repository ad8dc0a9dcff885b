#include "src/core/import/ImportedActivity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using platform::Date;

namespace {

constexpr double kTrackStart = 700000000.0;

// The import hash the model makes of a copy of the activity's points.
QString modelImportHash(const Activity& activity)
{
    const ActivityPtr copy = Activity::activityWithTrack(activity.trackPoints());
    copy->makeImportHash();
    return copy->importHash();
}

// A point a second after the last at `second`; every seventh comes again at the same time with
// its power, which the last point takes (the point is not final until the next time comes).
void addStreamedPoints(ImportedActivity& imported, int first, int count, bool withValues = true)
{
    for (int i = first; i < first + count; ++i) {
        TrackPointValues values{.timeStamp = Date(kTrackStart + i)};
        if (withValues) {
            values.latitude = 47 + i * 1e-5;
            values.longitude = 8 + std::sin(i / 50.0) * 1e-3;
            values.altitude = 400 + i % 13;
            values.distance = i * 2.5;
            values.heartrate = 120 + i % 40;
        }
        imported.addPoint(values);
        if (withValues && i % 7 == 0) {
            values.power = 200 + i % 60;
            imported.addPoint(values);
        }
    }
}

} // namespace

// A track whose hash was digested while its points came is handed over with the hash the model
// makes of the same points: short and long tracks, a vector that grows (and so moves) many times
// while the helper reads, points without any hashable text.
TEST(ImportedActivity, AnImportHashDigestedWhileThePointsComeIsTheTracksOwn)
{
    struct Case {
        const char* name;
        int points;
        size_t expected; // room made for the points
        bool withValues;
        bool handedWithHash; // digested while the points came
    };
    const Case cases[] = {
        {"shorter than a stream", int(ImportedActivity::kStreamedHashPoints) - 10, 100000, true, false},
        {"long, room for all", 20000, 100000, true, true},
        {"long, growing", 20000, 16, true, true},
        {"long, nothing hashable", 5000, 16, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportedActivity imported;
        imported.setExpectedPointCount(c.expected);
        imported.digestPointsWhileBuilding();
        addStreamedPoints(imported, 0, c.points, c.withValues);
        const ActivityPtr activity = imported.takeTrack();
        ASSERT_TRUE(activity);
        ASSERT_EQ(activity->trackPoints().size(), size_t(c.points));
        EXPECT_EQ(!activity->importHash().isNull(), c.handedWithHash);
        activity->makeImportHash(); // as the collector does: a hash there is kept
        EXPECT_EQ(activity->importHash(), modelImportHash(*activity));
        EXPECT_EQ(activity->importHash().isNull(), !c.withValues);
    }
}

// Points split off at a time mid-stream, and the points put back and built on: each part's hash is
// that of its own points.
TEST(ImportedActivity, PointsSplitOffWhileStreamedHashTheirOwn)
{
    ImportedActivity imported;
    imported.setExpectedPointCount(1000);
    imported.digestPointsWhileBuilding();
    addStreamedPoints(imported, 0, 9000);
    const ActivityPtr later = imported.takePointsAfter(Date(kTrackStart + 3999));
    ASSERT_TRUE(later);
    const ActivityPtr first = imported.takeTrack();
    imported.putBackPoints(later);
    addStreamedPoints(imported, 9000, 3000);
    const ActivityPtr second = imported.takeTrack();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->trackPoints().size(), 4000u);
    EXPECT_EQ(second->trackPoints().size(), 8000u);
    EXPECT_FALSE(second->importHash().isNull()); // the points put back were followed anew
    for (const ActivityPtr& part : {first, second}) {
        part->makeImportHash(); // a part no stream followed to its end gets its hash here
        EXPECT_FALSE(part->importHash().isNull());
        EXPECT_EQ(part->importHash(), modelImportHash(*part));
    }
}

// The points taken are those from the first one later than the time, or at or after it (a window
// that ends at the time is half-open), also when a later time stands among earlier ones; a point
// at the time that nothing follows ends the track and stays.
TEST(ImportedActivity, PointsAfterATimeStartAtTheFirstLaterOneOrAtTheTime)
{
    using Cut = ImportedActivity::Cut;
    struct Case {
        std::vector<double> seconds;
        double time;
        Cut cut;
        size_t kept; // of the points; all of them: nothing taken
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, 3, Cut::AfterTime, 4},
        {{0, 1, 2, 3}, 3, Cut::AtTime, 4},
        {{0, 1, 2, 3}, 2, Cut::AfterTime, 3},
        {{0, 1, 2, 3}, 2, Cut::AtTime, 2},
        {{0, 1, 2, 3}, 1.5, Cut::AtTime, 2},
        {{0, 1, 100, 2, 3}, 50, Cut::AfterTime, 2},
        {{0, 1, 100, 2, 3}, 100, Cut::AtTime, 5},
        {{0, 1, 100, 2, 3}, 1, Cut::AtTime, 1},
        {{5, 6}, 1, Cut::AfterTime, 0},
        {{5, 6}, 5, Cut::AtTime, 0},
    };
    for (const Case& c : cases) {
        ImportedActivity imported;
        for (double s : c.seconds) imported.addPoint({.timeStamp = Date(kTrackStart + s), .heartrate = 100});
        const ActivityPtr later = imported.takePointsAfter(Date(kTrackStart + c.time), c.cut);
        const size_t kept = imported.track() ? imported.track()->trackPoints().size() : 0;
        EXPECT_EQ(kept, c.kept) << c.time;
        EXPECT_EQ(later ? later->trackPoints().size() : 0, c.seconds.size() - c.kept) << c.time;
        // Once split, nothing left is later than the time (or at it).
        if (later) { EXPECT_FALSE(imported.takePointsAfter(Date(kTrackStart + c.time), c.cut)); }
    }
}

namespace {

// A point of the bookkeeping cases: no time when `second` is negative, no position when the
// latitude is 0.
struct PlacedPoint {
    double second, latitude, longitude, altitude;
};

std::vector<double> coordinateParts(const GeoCoordinatePtr& c)
{
    return c ? std::vector<double>{c->latitude(), c->longitude(), c->altitudeRaw(), c->altitude()}
             : std::vector<double>{};
}

std::vector<double> extentsParts(const Activity& activity)
{
    const GeoMapExtents& extents = *activity.extents();
    if (!extents.isValid()) return {};
    const GeoCoordinate &sw = *extents.southWest(), &ne = *extents.northEast();
    return {sw.latitude(), sw.longitude(), sw.altitude(), ne.latitude(), ne.longitude(), ne.altitude()};
}

} // namespace

// The bookkeeping of a track built point by point: the point count, the extents (latitude,
// longitude and altitude of each corner), the start and end location and the date are what
// adding the points one at a time gives. A point folded into the last one (the same time) is
// noted with its own coordinate, though the last point keeps its altitude.
TEST(ImportedActivity, ATrackBuiltKeepsTheExtentsEndsCountAndDateOfItsPoints)
{
    constexpr double none = -1;
    struct Case {
        const char* name;
        std::vector<PlacedPoint> points;
        int64_t count;
        std::vector<double> extents, start, end; // empty: none
        double dateSecond;                       // none: not dated by a point
    };
    const Case cases[] = {
        {"a fold gives the first point its position",
         {{0, 0, 0, 100}, {0, 47.1, 8.1, 250}, {1, 47.2, 8.0, 90}, {2, 0, 0, 500}},
         3,
         {47.1, 8.0, 90, 47.2, 8.1, 250},
         {47.1, 8.1, 250, 250},
         {47.2, 8.0, 90, 90},
         0},
        {"a fold after points with positions ends the track",
         {{0, 47.0, 8.0, 10}, {1, 0, 0, 20}, {1, 47.5, 8.5, 30}, {2, 0, 0, 40}},
         3,
         {47.0, 8.0, 10, 47.5, 8.5, 30},
         {47.0, 8.0, 10, 10},
         {47.5, 8.5, 30, 30},
         0},
        {"an undated first point",
         {{none, 47.3, 8.3, 5}, {3, 47.4, 8.2, -5}},
         2,
         {47.3, 8.2, -5, 47.4, 8.3, 5},
         {47.3, 8.3, 5, 5},
         {47.4, 8.2, -5, -5},
         none},
        {"no positions", {{0, 0, 0, 10}, {1, 0, 0, 20}, {1, 0, 0, 20}}, 2, {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportedActivity imported;
        for (const PlacedPoint& p : c.points)
            imported.addPoint(
                {.timeStamp = p.second < 0 ? std::nullopt : std::optional<Date>(Date(kTrackStart + p.second)),
                 .latitude = p.latitude,
                 .longitude = p.longitude,
                 .altitude = p.altitude});
        const ActivityPtr activity = imported.takeTrack();
        ASSERT_TRUE(activity);
        EXPECT_EQ(activity->numberOfTrackPoints(), c.count);
        EXPECT_EQ(extentsParts(*activity), c.extents);
        EXPECT_EQ(coordinateParts(activity->storedStartLocation()), c.start);
        EXPECT_EQ(coordinateParts(activity->storedEndLocation()), c.end);
        ASSERT_TRUE(activity->date());
        const double dateSecond = activity->date()->timeIntervalSinceReferenceDate - kTrackStart;
        if (c.dateSecond != none) {
            EXPECT_EQ(dateSecond, c.dateSecond);
        } else {
            for (const PlacedPoint& p : c.points) EXPECT_NE(dateSecond, p.second);
        }
    }
}

// A long track, streamed, split at a time and built on after the split: each part has the extents,
// ends and count its points give.
TEST(ImportedActivity, TheBookkeepingOfLongAndSplitTracksFollowsTheirPoints)
{
    const auto expectOwnBookkeeping = [](const Activity& activity) {
        const ActivityPtr again = Activity::activityWithTrack(activity.trackPoints());
        again->recalculateExtentsAndStartEndLocation();
        EXPECT_EQ(activity.numberOfTrackPoints(), int64_t(activity.trackPoints().size()));
        EXPECT_EQ(extentsParts(activity), extentsParts(*again));
        EXPECT_EQ(coordinateParts(activity.storedStartLocation()), coordinateParts(again->storedStartLocation()));
        EXPECT_EQ(coordinateParts(activity.storedEndLocation()), coordinateParts(again->storedEndLocation()));
    };
    ImportedActivity imported;
    imported.setExpectedPointCount(64);
    imported.digestPointsWhileBuilding();
    addStreamedPoints(imported, 0, 6000);
    const ActivityPtr whole = imported.takeTrack();
    ASSERT_TRUE(whole);
    expectOwnBookkeeping(*whole);

    addStreamedPoints(imported, 0, 6000);
    const ActivityPtr later = imported.takePointsAfter(Date(kTrackStart + 2500));
    ASSERT_TRUE(later);
    const ActivityPtr first = imported.takeTrack();
    imported.putBackPoints(later);
    addStreamedPoints(imported, 6000, 3000);
    const ActivityPtr second = imported.takeTrack();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->numberOfTrackPoints(), 2501);
    EXPECT_EQ(second->numberOfTrackPoints(), 6499);
    expectOwnBookkeeping(*first);
    expectOwnBookkeeping(*second);
}
