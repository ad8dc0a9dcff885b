#include "src/core/import/KesaDataImport.h"

#include "platform/foundation/ArchiveTypes.h"
#include "platform/foundation/Compression.h"
#include "src/core/import/KesaDataImportKeys.h"
#include "src/core/store/KesaActivityTypes.h"

#include <gtest/gtest.h>

using platform::Date;
using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

constexpr double kStart = 700000000.0;

// Points at kStart + the given seconds (no position, heart rate 100).
void addPoints(KesaDataImport& collector, std::initializer_list<double> seconds)
{
    for (double s : seconds)
        collector.importTrackPointWithTimestamp({.timeStamp = Date(kStart + s), .heartrate = 100});
}

ActivityPtr finishWithInfo(KesaDataImport& collector, const ValueDictionary& info)
{
    collector.resetTCXStoredProperties();
    addPoints(collector, {0, 1, 2});
    const ActivityPtr activity = collector.currentImportActivity();
    collector.addImportedActivityWithSplits({}, {}, info);
    return activity;
}

TEST(KesaDataImport, ActivityInfoValuesAndTheirPrecedence)
{
    KesaDataImport collector;
    const ValueDictionary info{{"avgHR", 150},
                               {"avgHeartrate", 140},
                               {"maxHR", 181},
                               {"maxHeartrate", 170},
                               {"minHR", 90.4},
                               {"avgSpeed", "fast"}, // a member of an unexpected type counts as missing
                               {"ascent", 120.5},
                               {"equipment", "Old shoes"},
                               {"tag", "race"},
                               {"timeZone", "Europe/Zurich"},
                               {"weather", "Sunny"},
                               {"temperature", 21},
                               {"notes", "Felt good"},
                               {"startTimestamp", Date(kStart - 3600)},
                               {"RRData", QByteArray("\xe8\x03\xd0\x07", 4)}};
    const ActivityPtr activity = finishWithInfo(collector, info);
    ASSERT_EQ(collector.countOfActivities(), 1);
    EXPECT_EQ(activity->averageHeartrate(), 150);
    EXPECT_EQ(activity->maxHeartrate(), 181);
    EXPECT_EQ(activity->minHeartrate(), 90);
    EXPECT_FALSE(activity->averageSpeed());
    EXPECT_EQ(activity->ascent(), 120.5);
    EXPECT_EQ(activity->importEquipmentIds(), QStringList{QStringLiteral("Old shoes")});
    EXPECT_EQ(activity->tags(), QStringList{QStringLiteral("race")});
    EXPECT_EQ(activity->timeZoneName(), QStringLiteral("Europe/Zurich"));
    EXPECT_EQ(activity->weatherData()->condition(), QStringLiteral("Sunny"));
    EXPECT_EQ(activity->plainNotes(), QStringLiteral("Felt good"));
    // The first track point set the date already.
    EXPECT_EQ(activity->date()->timeIntervalSinceReferenceDate, kStart);
    EXPECT_EQ(platform::gzipInflate(activity->compressedRRData()), QByteArray("\xe8\x03\xd0\x07", 4));
    EXPECT_EQ(activity->importFlags(), 0u);
}

TEST(KesaDataImport, ActivityTypeRules)
{
    struct Case {
        const char* name;
        ValueDictionary info;
        bool preset;
        const char* expectedTypeId; // nullptr: unset
        uint64_t flags;
    };
    const Case cases[] = {
        {"FIT swim wins over a named type", {{"garminFitSport", 7}, {"activityType", "Running"}}, true, "Swimming",
         KesaImportFlagFromFITFile},
        {"Suunto swim", {{"kKesaDataImportActivityInfoIsSuuntoSwimmingKey", true}, {"activityType", "Running"}}, true,
         "Swimming", 0},
        {"another FIT sport keeps the named type", {{"garminFitSport", 1}, {"activityType", "Running"}}, true, "Running",
         KesaImportFlagFromFITFile},
        {"a name in another case", {{"activityType", "running"}}, true, "Running", 0},
        {"preset off", {{"activityType", "Running"}}, false, nullptr, 0},
        {"a name no type has", {{"activityType", "Underwater Chess"}}, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KesaDataImport collector;
        collector.setUseActivityTypePreset(c.preset);
        const ActivityPtr activity = finishWithInfo(collector, c.info);
        const QString expected =
            c.expectedTypeId ? collector.activityTypes()->activityTypeForId(c.expectedTypeId)->uniqueId() : QString();
        EXPECT_EQ(activity->activityTypeId(), expected);
        EXPECT_EQ(activity->importFlags(), c.flags);
        // Nothing was created for an unknown name.
        EXPECT_FALSE(collector.activityTypes()->activityTypeForIdOrName(QStringLiteral("Underwater Chess"), false));
    }
}

TEST(KesaDataImport, SplitAndStopMarkersArePlacedInsideTheTimedTrack)
{
    KesaDataImport collector;
    addPoints(collector, {0, 2, 4, 6, 8});
    const ActivityPtr activity = collector.currentImportActivity();
    const ValueArray splits{-1.0,                // before the first point: ignored
                            Value(3),            // the point at 4 s, 1 s after the marker
                            Date(kStart + 8),    // exactly the last point
                            9.0,                 // after the last point: ignored
                            Value("not a time")};
    collector.addImportedActivityWithSplits(splits, ValueArray{Date(kStart + 2)});
    const TrackPointVector& track = activity->trackPoints();
    ASSERT_EQ(track.size(), 5u);
    std::vector<bool> isSplit, isStop;
    for (const TrackPoint& p : track) {
        isSplit.push_back(p.isSplitPoint());
        isStop.push_back(p.isForcedStop());
    }
    EXPECT_EQ(isSplit, (std::vector<bool>{false, false, true, false, true}));
    EXPECT_EQ(isStop, (std::vector<bool>{false, true, false, false, false}));
    EXPECT_DOUBLE_EQ(track[2].timeStampOffset(), -1.0);
    EXPECT_DOUBLE_EQ(track[4].timeStampOffset(), 0.0);
    EXPECT_FALSE(collector.currentImportActivity());
}

TEST(KesaDataImport, HeartRatesSpreadUntilThePointOutsideTheList)
{
    KesaDataImport collector;
    // The fifth point lies 12 s after the start: a 10-value list reaches only the first four.
    addPoints(collector, {0, 3, 6, 9.5, 12, 1});
    const ActivityPtr activity = collector.currentImportActivity();
    collector.addImportedActivityWithSplits({}, {}, std::nullopt, {60, 61, 62, 63, 64, 65, 66, 67, 68, 69});
    std::vector<int64_t> rates;
    for (const TrackPoint& p : activity->trackPoints()) rates.push_back(p.heartrate().value_or(-1));
    EXPECT_EQ(rates, (std::vector<int64_t>{60, 63, 66, 69, 100, 100}));
}

TEST(KesaDataImport, PendingTotalsAndLapsApplyOnlyWhenGiven)
{
    KesaDataImport collector;
    collector.setTCXTotalTimeSeconds(0);
    collector.setTCXDistanceMeters(2500);
    collector.setTCXCalories(-1);
    collector.TCXLapData().push_back(ValueDictionary{{kKesaLapTotalTimeKey, 60.0}});
    addPoints(collector, {0, 1});
    const ActivityPtr activity = collector.currentImportActivity();
    activity->setDuration(42.0);
    collector.addImportedActivityWithSplits();
    EXPECT_EQ(activity->duration(), 42.0);
    EXPECT_EQ(activity->distance(), 2500.0);
    EXPECT_FALSE(activity->calories());
    ASSERT_TRUE(activity->originalLapData());
    EXPECT_EQ(activity->originalLapData()->size(), 1u);
    // The pending laps stay until the next reset; the activity holds its own copy.
    collector.TCXLapData().clear();
    EXPECT_EQ(activity->originalLapData()->size(), 1u);
    collector.resetTCXStoredProperties();
    EXPECT_EQ(collector.TCXDistanceMeters(), 0.0);
}

TEST(KesaDataImport, TheSameTrackTwiceInOneRunIsKeptOnce)
{
    KesaDataImport collector;
    for (int i = 0; i < 2; ++i) {
        addPoints(collector, {0, 1, 2});
        collector.addImportedActivityWithSplits();
    }
    EXPECT_EQ(collector.countOfActivities(), 1);
    EXPECT_FALSE(collector.currentImportActivity());
}

TEST(KesaDataImport, TrackLessActivities)
{
    KesaDataImport collector;
    collector.resetTCXStoredProperties();
    EXPECT_FALSE(collector.addTrackDataLessActivityForDate(std::nullopt, std::nullopt, true));
    // No positive total time: nothing unless told to ignore the duration.
    EXPECT_FALSE(collector.addTrackDataLessActivityForDate(Date(kStart)));
    collector.setTCXCalories(-1);
    collector.setTCXDistanceMeters(-5);
    const ActivityPtr first = collector.addTrackDataLessActivityForDate(Date(kStart), ValueDictionary{{"avgHR", 140}}, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->calories(), 0);
    EXPECT_EQ(first->distance(), 0.0);
    EXPECT_EQ(first->averageHeartrate(), 140);

    // The same date again: returned, not added. Points collected so far are dropped.
    collector.setTCXTotalTimeSeconds(1800);
    addPoints(collector, {0, 1});
    const ValueArray laps{ValueDictionary{{kKesaLapDistanceKey, 400.0}}};
    const ActivityPtr second = collector.addTrackDataLessActivityForDate(Date(kStart), std::nullopt, false, laps);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->duration(), 1800.0);
    EXPECT_EQ(second->originalLapData()->size(), 1u);
    EXPECT_EQ(collector.countOfActivities(), 1);
    EXPECT_FALSE(collector.currentImportActivity());
}

TEST(KesaDataImport, RunningDynamicsGoToTheLastPoint)
{
    KesaDataImport collector;
    collector.updateCurrentTrackpointWithVerticalOscillation(0.08, 0.25, 50); // no point yet: nothing
    addPoints(collector, {0, 1});
    collector.updateCurrentTrackpointWithVerticalOscillation(-1, -1, KesaDataImport::kMissingLeftRightBalance);
    collector.updateCurrentTrackpointWithVerticalOscillation(0.085, -1, 48);
    const TrackPointVector& track = collector.currentImportActivity()->trackPoints();
    EXPECT_FALSE(track[0].isVerticalOscillationValid());
    EXPECT_EQ(track[1].verticalOscillation(), 0.085);
    EXPECT_FALSE(track[1].isStanceTimeValid());
    EXPECT_EQ(track[1].leftRightBalance(), 48.0);
}

TEST(KesaDataImport, ClearEmptiesTheRunButKeepsTypesAndLog)
{
    KesaDataImport collector;
    const auto types = collector.activityTypes();
    addPoints(collector, {0, 1});
    collector.addImportedActivityWithSplits();
    collector.importResult().increaseNumberOfImportedActivitiesBy(1);
    collector.setTCXTotalTimeSeconds(10);
    collector.clear();
    EXPECT_EQ(collector.countOfActivities(), 0);
    EXPECT_TRUE(collector.importResult().isEmpty());
    EXPECT_EQ(collector.TCXTotalTimeSeconds(), 0.0);
    EXPECT_EQ(collector.activityTypes(), types);
}

} // namespace
