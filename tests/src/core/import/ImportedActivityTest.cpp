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
