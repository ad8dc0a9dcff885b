/*
 * Tests an index that keeps sets of zone counters per activity, filed by chart basis and chart
 * type. Sets get in by three routes: handed over directly, counted from an activity's track, or
 * worked out by a background task whose results are applied in a second step. The tests use small
 * sets or tracks with known totals and read them back through the lookup and accumulating calls.
 * Activities with a track have their flags updated before they are counted or offered to a task.
 */
#include "src/core/store/KesaDataZonesDistributionIndex.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tuples give zone index, negative side and units, whereas addUnits takes the units first. An
// empty list gives a set without units, which the first test uses to remove a stored one.
KesaDocumentZonesCounterPtr counter(KesaChartBasis basis, KLChartType type,
                                    std::initializer_list<std::tuple<int64_t, bool, double>> zones)
{
    auto set = KesaDocumentZonesCounter::initWithBasis(basis, type);
    for (const auto& [index, negative, units] : zones) set->addUnits(units, index, negative);
    return set;
}

// Makes a new object from the archived bytes, so what a caller checks has passed through the
// archive. Writing and reading must use the same key.
KesaDataZonesDistributionIndexPtr roundTrip(const KesaDataZonesDistributionIndexPtr& index)
{
    const QByteArray bytes = platform::KeyedArchiver::archivedData(platform::Value(index), u"zdindex");
    return platform::KeyedUnarchiver::unarchivedObjectOfClasses({"KesaDataZonesDistributionIndex"}, bytes, u"zdindex")
        ->toObject<KesaDataZonesDistributionIndex>();
}

} // namespace

TEST(KesaDataZonesDistributionIndex, StoresReplacesAndAccumulatesPerBasisAndType)
{
    auto index = std::make_shared<KesaDataZonesDistributionIndex>();
    const auto a = storetest::makeActivity(0);
    const auto b = storetest::makeActivity(0, 700100000.0);
    const auto c = storetest::makeActivity(0, 700200000.0);
    // The key joins basis and type, so one chart type counted by time and by distance has two
    // separate entries.
    EXPECT_EQ(KesaDataZonesDistributionIndex::indexKeyBasis(KesaChartBasisTime, KLHeartRateChartType), "b:1/t:6");

    // Zone 2 of a mirrored set: 30 s below zero and 40 s above are two counters.
    index->applyZonesCounter(counter(KesaChartBasisTime, KLGradientChartType, {{2, true, 30}, {2, false, 40}}), *a);
    // a holds 30 + 40 units, b holds 5 + 1 and c none. c stands in the middle of the list below to
    // show that an activity without a set is skipped and does not end or void the sum.
    index->applyZonesCounter(counter(KesaChartBasisTime, KLGradientChartType, {{2, true, 5}, {3, false, 1}}), *b);
    const auto sum = index->accumulatedZonesCounterForActivities({a, c, b}, KesaChartBasisTime, KLGradientChartType);
    ASSERT_TRUE(sum);
    // The two sides of zone 2 are summed apart: 30 + 5 = 35 below zero and 40 above. With the
    // single unit of zone 3 the total is 76.
    EXPECT_EQ(sum->unitsInZoneWithIndex(2, true), 35);
    // The negative side of zone 2 is found under a key of its own, 1002, apart from the positive
    // side.
    EXPECT_EQ(sum->counters().at(1002)->negative(), true);
    EXPECT_EQ(sum->unitsInZoneWithIndex(2, false), 40);
    EXPECT_EQ(sum->sumOfUnits(), 76);
    // A zone without a counter reads as NaN, not 0. NaN is unequal even to itself, so the check
    // needs isnan.
    EXPECT_TRUE(std::isnan(sum->unitsInZoneWithIndex(4, false)));
    // The stored sets are not touched by accumulating.
    EXPECT_EQ(index->zonesCounterForActivity(*a, KesaChartBasisTime, KLGradientChartType, false)->sumOfUnits(), 70);
    // With no set to add up the result is null, not an empty set: c has none at all, and a has
    // none by distance.
    EXPECT_FALSE(index->accumulatedZonesCounterForActivities({c}, KesaChartBasisTime, KLGradientChartType));
    EXPECT_FALSE(index->accumulatedZonesCounterForActivities({a}, KesaChartBasisDistance, KLGradientChartType));

    // A new set replaces the old one; an empty one removes it, and the entry stays.
    index->applyZonesCounter(counter(KesaChartBasisTime, KLGradientChartType, {{1, false, 9}}), *a);
    // 9 and not 79: the new set takes the place of the 70 units and is not added to them.
    EXPECT_EQ(index->zonesCounterForActivity(*a, KesaChartBasisTime, KLGradientChartType, false)->sumOfUnits(), 9);
    index->applyZonesCounter(counter(KesaChartBasisTime, KLGradientChartType, {}), *a);
    EXPECT_FALSE(index->zonesCounterForActivity(*a, KesaChartBasisTime, KLGradientChartType, false));
    // The set of a is already gone, so dropping b takes out the last activity of this entry.
    index->removeActivityWithId(b->uniqueId());
    ASSERT_TRUE(index->activityIndexWithBasis(KesaChartBasisTime, KLGradientChartType, false));
    EXPECT_TRUE(index->activityIndexWithBasis(KesaChartBasisTime, KLGradientChartType, false)->isEmpty());
    // Nothing was stored for this basis and type, and the removal answers false.
    EXPECT_FALSE(index->removeZonesCounterForActivity(*a, KesaChartBasisDistance, KLPowerChartType));
}

TEST(KesaDataZonesDistributionIndex, ArchivesUnderEntryKeysAndReadsBackChangeable)
{
    auto index = std::make_shared<KesaDataZonesDistributionIndex>();
    const auto a = storetest::makeActivity(0);
    index->applyZonesCounter(counter(KesaChartBasisTime, KLHeartRateChartType, {{1, false, 60}, {2, false, 30}}), *a);
    index->applyZonesCounter(counter(KesaChartBasisDistance, KLGradientChartType, {{2, true, 500}}), *a);
    const auto read = roundTrip(index);
    ASSERT_TRUE(read);
    // Equal descriptions compare the index as a whole; the lookups after it check that values are
    // still found by activity, basis, type and sign.
    EXPECT_EQ(read->description(), index->description());
    const auto heart = read->zonesCounterForActivity(*a, KesaChartBasisTime, KLHeartRateChartType, false);
    ASSERT_TRUE(heart);
    EXPECT_EQ(heart->unitsInZoneWithIndex(1, false), 60);
    EXPECT_EQ(read->zonesCounterForActivity(*a, KesaChartBasisDistance, KLGradientChartType, false)->unitsInZoneWithIndex(2, true),
              500);
    // Storing into an entry that was read works like into a new one.
    const auto b = storetest::makeActivity(0, 700100000.0);
    read->applyZonesCounter(counter(KesaChartBasisTime, KLHeartRateChartType, {{1, false, 10}}), *b);
    // 60 + 30 for a from the archive, plus the 10 just stored for b.
    EXPECT_EQ(read->accumulatedZonesCounterForActivities({a, b}, KesaChartBasisTime, KLHeartRateChartType)->sumOfUnits(), 100);
    // An empty index archives an empty dictionary and reads back empty.
    EXPECT_TRUE(roundTrip(std::make_shared<KesaDataZonesDistributionIndex>())->isEmpty());
}

TEST(KesaDataZonesDistributionIndex, CountsWhatTheActivityHasDataForAndKeepsTheRest)
{
    auto index = std::make_shared<KesaDataZonesDistributionIndex>();
    auto configuration = std::make_shared<KesaDocumentVariableConfiguration>();
    const auto athlete = std::make_shared<KesaAthlete>();
    const platform::ValueArray info =
        KesaDataZonesDistributionIndex::processInfoForChartTypes({KLHeartRateChartType, KLTemperatureChartType});
    // Two chart types by two bases, time and distance, give four entries.
    ASSERT_EQ(info.size(), 4u);
    EXPECT_EQ(info[1].toDictionary().value(kKesaDataZonesDistributionIndexProcessInfoBasisKey).toInt(), 1);

    // Heart rate but no temperature: a stale temperature set stays, heart rate is counted anew.
    TrackPointVector track = storetest::shortTrack(120);
    // Cleared before the activity is made and its flags are updated, so the flags come from a
    // track without temperature.
    for (TrackPoint& point : track) point.setTemperature(std::nullopt);
    const auto activity = Activity::activityWithTrack(track);
    activity->updateTrackFlags();
    index->applyZonesCounter(counter(KesaChartBasisTime, KLTemperatureChartType, {{1, false, 7}}), *activity);
    // Zone 999 is a planted marker: units still found there after the build would mean that the
    // old set was kept or added to.
    index->applyZonesCounter(counter(KesaChartBasisTime, KLHeartRateChartType, {{999, false, 1}}), *activity);
    index->buildCountersForActivity(*activity, configuration.get(), info, athlete);
    const auto heart = index->zonesCounterForActivity(*activity, KesaChartBasisTime, KLHeartRateChartType, false);
    ASSERT_TRUE(heart);
    EXPECT_TRUE(std::isnan(heart->unitsInZoneWithIndex(999, false)));
    // 120 points one second apart enclose 119 intervals, so about 119 s are spread over the zones.
    EXPECT_NEAR(heart->sumOfUnits(), 119, 1);
    // No distance set was stored beforehand, so this one comes from the build, which covers both
    // bases.
    EXPECT_TRUE(index->zonesCounterForActivity(*activity, KesaChartBasisDistance, KLHeartRateChartType, false));
    EXPECT_EQ(index->zonesCounterForActivity(*activity, KesaChartBasisTime, KLTemperatureChartType, false)->sumOfUnits(), 7);

    // The same through the background task's worker and main-thread halves.
    auto other = std::make_shared<KesaDataZonesDistributionIndex>();
    const auto task = KesaDataZonesDistributionIndex::makeBackgroundTaskForActivities({activity}, *configuration,
                                                                                     {KLHeartRateChartType}, nullptr);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->activityIds(), QStringList{activity->uniqueId()});
    const auto snapshot = KesaBackgroundProcessor::makeSnapshot(*activity);
    ASSERT_TRUE(snapshot);
    // The context holds plain pointers to the task's info and the athlete, so both must outlive
    // the worker call.
    KesaBackgroundTaskContext context{task->type(), &task->info(), athlete.get(), 0};
    // The worker half gets the snapshot, not the activity, and hands its counters back as a value.
    // The second half needs that value together with the task's type and info to store them.
    const platform::Value results = other->processBackgroundTask(*snapshot, context);
    other->applyBackgroundTaskResults(results, activity, task->type(), task->info());
    // Compared with the set counted directly, so a change to either route must keep the two in
    // step.
    EXPECT_EQ(other->zonesCounterForActivity(*activity, KesaChartBasisTime, KLHeartRateChartType, false)->description(),
              heart->description());
}

TEST(KesaDataZonesDistributionIndex, TasksSelectOnlyActivitiesThatNeedThem)
{
    auto configuration = std::make_shared<KesaDocumentVariableConfiguration>();
    const auto withTrack = Activity::activityWithTrack(storetest::shortTrack(10));
    withTrack->updateTrackFlags();
    const auto withoutTrack = storetest::makeActivity(0);
    const auto heartZones = KesaDocumentZones::zonesForChartType(KLHeartRateChartType);

    // When no activity of the list qualifies, the result is a null task, not a task without
    // activities.
    EXPECT_FALSE(KesaDataZonesDistributionIndex::makeBackgroundTaskForActivities({withoutTrack}, *configuration,
                                                                                {KLHeartRateChartType}, nullptr));
    // A changed zone set of a type that is no distribution chart: nothing to do.
    EXPECT_FALSE(KesaDataZonesDistributionIndex::makeBackgroundTaskForActivities({withTrack}, *configuration,
                                                                                {KLPowerChartType}, heartZones.get()));
    // A zone set equal to, but not the one the activity's setup uses: not selected.
    EXPECT_FALSE(KesaDataZonesDistributionIndex::makeBackgroundTaskForActivities({withTrack}, *configuration,
                                                                                {KLHeartRateChartType}, heartZones.get()));
    // A null zone set does not narrow the choice: the activity refused just above for a foreign
    // zone set is taken here.
    const auto task = KesaDataZonesDistributionIndex::makeBackgroundTaskForActivities(
        {withoutTrack, withTrack}, *configuration, {KLHeartRateChartType, KLPowerChartType}, nullptr);
    ASSERT_TRUE(task);
    // The activity without a track is left out and does not void the task for the other.
    EXPECT_EQ(task->activityIds(), QStringList{withTrack->uniqueId()});
    // 2 types by 2 bases again give 4 entries.
    EXPECT_EQ(task->info().value(kKesaDataZonesDistributionBackgroundTaskProcessInfoKey).toArray().size(), 4u);
}

TEST(KesaDataZonesDistributionIndex, DocumentCountsAddedActivitiesAndForgetsRemovedOnes)
{
    auto data = std::make_shared<KesaData>();
    const auto activity = Activity::activityWithTrack(storetest::shortTrack(60));
    activity->updateTrackFlags();
    // The lookups below follow without any wait, so the counting has to be finished when this call
    // returns.
    data->addActivitiesUndoable({activity});
    const auto types = data->preferences()->summaryPreferences()->distributionChartTypesConstants();
    // With no types the loop after the removal would run zero times and pass without checking
    // anything.
    ASSERT_FALSE(types.empty());
    // One counted type is enough here, as the track need not have data for every type in the
    // preferences.
    bool counted = false;
    for (KLChartType type : types)
        counted = counted || data->zonesDistributionIndex()->zonesCounterForActivity(*activity, KesaChartBasisTime, type, false);
    EXPECT_TRUE(counted);
    // The check after the removal is stricter: no type may keep a set.
    data->removeActivities({activity});
    for (KLChartType type : types)
        EXPECT_FALSE(data->zonesDistributionIndex()->zonesCounterForActivity(*activity, KesaChartBasisTime, type, false));
}
