// The track-point editor's rows: values derived from the points before each row (a point without
// position, untimed points, equal time stamps), channels the activity lacks, changed points
// measured again, and when the editor's commands may run.
#include "src/presentation/panes/TrackPointProxy.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

TrackPoint pointAt(std::optional<double> seconds, double latitude, double longitude)
{
    TrackPointValues values;
    if (seconds) values.timeStamp = platform::Date(1000.0 + *seconds);
    values.latitude = latitude;
    values.longitude = longitude;
    values.heartrate = 120;
    return TrackPoint(values);
}

// 0: start; 1: no position (0, 0); 2: usable; 3: usable but untimed; 4: usable; 5: same time as 4.
std::vector<TrackPoint> mixedTrack()
{
    return {pointAt(0, 47.0, 8.0),     pointAt(10, 0, 0),        pointAt(20, 47.001, 8.0),
            pointAt(std::nullopt, 47.002, 8.0), pointAt(30, 47.003, 8.0), pointAt(30, 47.004, 8.0)};
}

TrackPointChannels heartRateOnly()
{
    TrackPointChannels channels;
    channels.heartrate = true;
    return channels;
}

void expectSameRows(const TrackPointRows& a, const TrackPointRows& b, std::span<const TrackPoint> track)
{
    ASSERT_EQ(a.count(), b.count());
    for (int64_t i = 0; i < a.count(); ++i) {
        const TrackPointProxy x = a.row(track, i), y = b.row(track, i);
        for (const char* key : {"distanceFromStart", "distanceFromLastPoint", "speedSinceLastPoint", "durationSinceStart",
                                "durationSinceLastPoint"}) {
            const platform::Value vx = x.valueForKey(QLatin1String(key)), vy = y.valueForKey(QLatin1String(key));
            EXPECT_EQ(vx.isNull(), vy.isNull()) << key << " row " << i;
            if (!vx.isNull() && !vy.isNull()) {
                EXPECT_NEAR(vx.toDouble(), vy.toDouble(), 1e-9) << key << " row " << i;
            }
        }
    }
}

} // namespace

TEST(TrackPointRows, DerivedValuesSkipPointsWithoutPositionOrTime)
{
    const std::vector<TrackPoint> track = mixedTrack();
    TrackPointRows rows;
    rows.rebuild(track, heartRateOnly());
    ASSERT_EQ(rows.count(), 6);
    const double d02 = track[0].distanceTo(track[2], true);
    const double d23 = track[2].distanceTo(track[3], true);
    const double d34 = track[3].distanceTo(track[4], true);
    const double d45 = track[4].distanceTo(track[5], true);
    ASSERT_GT(d02, 100.0);

    const TrackPointProxy first = rows.row(track, 0);
    EXPECT_EQ(first.displayIndex(), 1);
    EXPECT_EQ(*first.distanceFromLastPoint, 0.0);
    EXPECT_EQ(*first.durationSinceLastPoint, 0.0);
    EXPECT_FALSE(first.speedSinceLastPoint);

    // No position: no coordinates, no distances, but its time counts.
    const TrackPointProxy noPosition = rows.row(track, 1);
    EXPECT_FALSE(noPosition.latitude || noPosition.longitude || noPosition.distanceFromStart || noPosition.distanceFromLastPoint);
    EXPECT_EQ(*noPosition.durationSinceLastPoint, 10.0);

    // The next usable point measures from the last usable one, over the time between them.
    const TrackPointProxy second = rows.row(track, 2);
    EXPECT_NEAR(*second.distanceFromLastPoint, d02, 1e-9);
    EXPECT_NEAR(*second.distanceFromStart, d02, 1e-9);
    EXPECT_NEAR(*second.speedSinceLastPoint, d02 / 20.0, 1e-9);
    EXPECT_EQ(*second.durationSinceLastPoint, 10.0);

    // Untimed: a distance but no durations and no speed.
    const TrackPointProxy untimed = rows.row(track, 3);
    EXPECT_NEAR(*untimed.distanceFromStart, d02 + d23, 1e-9);
    EXPECT_FALSE(untimed.durationSinceStart || untimed.durationSinceLastPoint || untimed.speedSinceLastPoint);

    // The next timed point measures its duration from the last timed one; its speed needs the
    // last usable point's time, which the untimed point lacks.
    const TrackPointProxy afterUntimed = rows.row(track, 4);
    EXPECT_EQ(*afterUntimed.durationSinceLastPoint, 10.0);
    EXPECT_EQ(*afterUntimed.durationSinceStart, 30.0);
    EXPECT_FALSE(afterUntimed.speedSinceLastPoint);

    // The same time stamp twice: no speed for the later point.
    const TrackPointProxy sameTime = rows.row(track, 5);
    EXPECT_EQ(*sameTime.durationSinceLastPoint, 0.0);
    EXPECT_FALSE(sameTime.speedSinceLastPoint);
    EXPECT_NEAR(*sameTime.distanceFromStart, d02 + d23 + d34 + d45, 1e-9);
}

TEST(TrackPointRows, ChannelsTheActivityLacksStayEmpty)
{
    std::vector<TrackPoint> track = mixedTrack();
    track[2].setCadence(80);
    TrackPointRows rows;
    rows.rebuild(track, heartRateOnly());
    const TrackPointProxy row = rows.row(track, 2);
    EXPECT_EQ(row.valueForKey(QStringLiteral("heartrate")).toDouble(), 120.0);
    EXPECT_TRUE(row.valueForKey(QStringLiteral("cadence")).isNull());
    EXPECT_TRUE(row.valueForKey(QStringLiteral("altitude")).isNull());
    EXPECT_EQ(row.valueForKey(QStringLiteral("index")).toInt(), 3);
    EXPECT_FALSE(row.pointBackupAvailable);
    EXPECT_EQ(row.pointTextColor(), TrackPointProxy{}.pointTextColor());

    track[2].setBackup(std::make_shared<const TrackPoint>(track[2]));
    rows.update(track, {2});
    EXPECT_TRUE(rows.row(track, 2).pointBackupAvailable);
    EXPECT_NE(rows.row(track, 2).pointTextColor(), rows.row(track, 1).pointTextColor());
}

// A point changed in place is measured again with its neighbour; the rows equal a rebuild.
TEST(TrackPointRows, ChangedPointsGiveTheRowsOfARebuild)
{
    const struct {
        const char* what;
        std::function<void(std::vector<TrackPoint>&)> change;
        std::set<int64_t> changed;
    } cases[] = {
        {"ignored", [](auto& t) { t[2].setCoordinateIgnored(true); }, {2}},
        {"moved", [](auto& t) { t[4].setLatitude(47.01); }, {4}},
        {"position given", [](auto& t) { t[1].setLatitude(47.0005), t[1].setLongitude(8.0005); }, {1}},
        {"first ignored", [](auto& t) { t[0].setCoordinateIgnored(true); }, {0}},
        {"two apart", [](auto& t) { t[0].setLatitude(46.99), t[5].setLatitude(47.02); }, {0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TrackPoint> track = mixedTrack();
        TrackPointRows updated;
        updated.rebuild(track, heartRateOnly());
        c.change(track);
        updated.update(track, c.changed);
        TrackPointRows rebuilt;
        rebuilt.rebuild(track, heartRateOnly());
        expectSameRows(updated, rebuilt, track);
    }
    // A track of another length is rebuilt.
    std::vector<TrackPoint> track = mixedTrack();
    TrackPointRows rows;
    rows.rebuild(track, heartRateOnly());
    track.pop_back();
    rows.update(track, {});
    EXPECT_EQ(rows.count(), 5);
}

TEST(TrackPointRows, KeyPathsOfTheEditableProperties)
{
    EXPECT_EQ(TrackPointProxy::editableKeys().size(), 16);
    for (const QString& key : TrackPointProxy::editableKeys()) {
        const bool coordinate = QStringList{"isIgnored", "latitude", "longitude", "altitudeRaw", "altitude"}.contains(key);
        EXPECT_EQ(TrackPointProxy::trackPointKeyPath(key), coordinate ? QStringLiteral("coordinate.") + key : key);
        // Every key path reaches a value of a point.
        TrackPoint point = pointAt(0, 47.0, 8.0);
        EXPECT_TRUE(point.setValueForKeyPath(platform::Value(1.0), TrackPointProxy::trackPointKeyPath(key))) << qPrintable(key);
    }
}

TEST(TrackEditorCommandRules, EnablingAtTheEnds)
{
    using C = TrackEditorCommand;
    const int64_t n = 5;
    const struct {
        std::optional<int64_t> k;
        bool trimBefore, trimAfter, split, splitButton;
    } cases[] = {
        {std::nullopt, false, false, false, false},
        {0, false, true, true, false},
        {1, true, true, true, true},
        {3, true, true, true, true},
        {4, true, false, false, false},
        {5, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k ? *c.k : -1);
        EXPECT_EQ(TrackEditorCommandRules::isEnabled(C::TrimBefore, c.k, n, false), c.trimBefore);
        EXPECT_EQ(TrackEditorCommandRules::isEnabled(C::TrimAfter, c.k, n, false), c.trimAfter);
        EXPECT_EQ(TrackEditorCommandRules::isEnabled(C::SplitAt, c.k, n, false), c.split);
        EXPECT_EQ(TrackEditorCommandRules::isSplitButtonEnabled(c.k, n), c.splitButton);
        EXPECT_EQ(TrackEditorCommandRules::isEnabled(C::RestoreFromBackup, c.k, n, true), c.k && *c.k < n);
        EXPECT_FALSE(TrackEditorCommandRules::isEnabled(C::RestoreFromBackup, c.k, n, false));
    }
}
