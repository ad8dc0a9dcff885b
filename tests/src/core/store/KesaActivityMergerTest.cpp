#include "src/core/store/KesaActivityMerger.h"

#include "src/core/store/RecordingTestSupport.h"
#include "src/core/store/StoreTestSupport.h"

#include <gtest/gtest.h>

using namespace recordingtest;

namespace {

TrackPointVector merge(const std::vector<ActivityPtr>& activities, bool bestOrder, ActivityPtr* primary,
                       bool* didMergeData)
{
    KesaActivityMerger merger(nullptr);
    return merger.mergeActivityTracks(activities, false, false, bestOrder, primary, didMergeData);
}

} // namespace

TEST(KesaActivityMerger, AWatchAndABikeComputerStartedThreeSecondsApartMergeOntoTheWatchTimeLine)
{
    const double start = 700000000.0;
    ActivityPtr watch = recording(kWatch, 10, start);
    ActivityPtr bike = recording(kBikeComputer, 10, start + 3);
    ActivityPtr primary;
    bool didMergeData = false;
    const TrackPointVector merged = merge({watch, bike}, false, &primary, &didMergeData);

    EXPECT_EQ(primary, watch);
    EXPECT_TRUE(didMergeData);
    ASSERT_EQ(merged.size(), 10u);
    for (size_t i = 0; i < merged.size(); ++i) {
        SCOPED_TRACE(i);
        const TrackPoint& p = merged[i];
        // The bike computer's samples are aligned on its first time stamp and carried onto the watch's.
        EXPECT_EQ(secondsOf(p), start + double(i));
        EXPECT_TRUE(p.hasValidCoordinate());
        EXPECT_EQ(p.heartrate(), 120 + int64_t(i) % 10);
        EXPECT_EQ(p.power(), 200 + int64_t(i));
        EXPECT_EQ(p.cadence(), 80);
    }
    // The sources are untouched.
    EXPECT_FALSE(watch->trackPoints()[0].power());
    EXPECT_FALSE(bike->trackPoints()[0].heartrate());
}

TEST(KesaActivityMerger, APointBetweenPrimaryPointsStandsAloneWithOnlyTheMissingChannels)
{
    const double start = 700000000.0;
    ActivityPtr watch = recording(kWatch, 3, start);
    // A bike computer that also records heart rate (which the watch has) and marks a lap.
    TrackPointVector bikeTrack = recordedTrack({.heartrate = true, .power = true}, 2, start + 50);
    bikeTrack[1].setTimeStamp(platform::Date(start + 50 + 1.5));
    bikeTrack[1].setIsSplitPoint(true);
    bikeTrack[1].setIsForcedStop(true);
    ActivityPtr bike = Activity::activityWithTrack(bikeTrack);

    ActivityPtr primary;
    const TrackPointVector merged = merge({watch, bike}, false, &primary, nullptr);
    ASSERT_EQ(merged.size(), 4u);
    // Relative 0 s: both devices in one point; 1 s: watch; 1.5 s: the bike alone; 2 s: watch.
    EXPECT_EQ(merged[0].power(), 200);
    EXPECT_EQ(merged[0].heartrate(), 120);
    const TrackPoint& alone = merged[2];
    EXPECT_EQ(secondsOf(alone), start + 1.5);
    EXPECT_EQ(alone.power(), 201);
    EXPECT_FALSE(alone.heartrate()); // the primary has heart rate: not taken from elsewhere
    EXPECT_FALSE(alone.isSplitPoint());
    EXPECT_FALSE(alone.isForcedStop());
    EXPECT_FALSE(alone.hasValidCoordinate());
    EXPECT_EQ(secondsOf(merged[3]), start + 2);
}

TEST(KesaActivityMerger, BestOrderPrefersTheRecordingWithSplitPoints)
{
    ActivityPtr watch = recording(kWatch, 5, 700000000.0);
    TrackPointVector bikeTrack = recordedTrack(kBikeComputer, 5, 700000000.0);
    bikeTrack[2].setIsSplitPoint(true);
    ActivityPtr bike = Activity::activityWithTrack(bikeTrack);
    ActivityPtr primary;
    merge({watch, bike}, true, &primary, nullptr);
    EXPECT_EQ(primary, bike);
    merge({watch, bike}, false, &primary, nullptr);
    EXPECT_EQ(primary, watch);
}

TEST(KesaActivityMerger, APrimaryWithEveryDecisiveChannelMergesNothingButStillBuildsTheTrack)
{
    ActivityPtr full = storetest::makeActivity(5);
    ActivityPtr other = recording({.temperature = true}, 5, 700000000.0);
    ActivityPtr primary;
    bool didMergeData = true;
    const TrackPointVector merged = merge({full, other}, false, &primary, &didMergeData);
    EXPECT_FALSE(didMergeData);
    EXPECT_EQ(merged.size(), 5u);
}

TEST(KesaActivityMerger, FewerThanTwoRecordingsWithPointsGiveNothing)
{
    ActivityPtr primary = storetest::makeActivity(3);
    bool didMergeData = true;
    const TrackPointVector merged =
        merge({storetest::makeActivity(3), storetest::makeActivity(0)}, false, &primary, &didMergeData);
    EXPECT_TRUE(merged.empty());
    EXPECT_FALSE(primary);
    EXPECT_FALSE(didMergeData);
}

TEST(KesaActivityMerger, ChannelFlagsNameWhatATrackLacks)
{
    TrackPointVector track = recordedTrack(kWatch, 3, 0);
    track[1].setIsForcedStop(true);
    const KesaActivityMergeInfo info = KesaActivityMergeInfo::forTrack(track);
    struct Case {
        KesaActivityMergeChannel channel;
        bool lacks;
    };
    const Case cases[] = {{KesaMergeCoordinate, false}, {KesaMergeAltitude, false}, {KesaMergeHeartrate, false},
                          {KesaMergeStops, false},      {KesaMergePower, true},     {KesaMergeDistance, true},
                          {KesaMergeSplits, true},      {KesaMergeGearInfo, true}};
    for (const Case& c : cases) EXPECT_EQ(info.lacks(c.channel), c.lacks) << int(c.channel);
}
