#include "src/core/store/KesaDataDerivedActivities.h"

#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/keyring/SecretStore.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataServices.h"
#include "src/core/store/RecordingTestSupport.h"
#include "src/core/store/StoreTestSupport.h"

#include <gtest/gtest.h>

using namespace recordingtest;

namespace {

constexpr double kDay = 86400.0;

struct DerivedDocument {
    platform::UndoManager undo;
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    KesaDataDerivedActivities derived{*data};
    DerivedDocument()
    {
        undo.setGroupsByEvent(false);
        data->setUndoManager(&undo);
    }
    // One user command: one undo step.
    template <class F> auto command(F&& f)
    {
        undo.beginUndoGrouping();
        auto result = f();
        undo.endUndoGrouping();
        return result;
    }
};

std::vector<double> timesOf(const Activity& activity)
{
    std::vector<double> times;
    for (const TrackPoint& point : activity.trackPoints()) times.push_back(secondsOf(point));
    return times;
}

platform::ValueArray laps(std::initializer_list<int> marks)
{
    platform::ValueArray array;
    for (int mark : marks) array.push_back(platform::Value(int64_t(mark)));
    return array;
}

} // namespace

TEST(KesaDataDerivedActivities, SplittingGivesTwoPiecesThatShareThePointAtTheIndex)
{
    DerivedDocument doc;
    ActivityPtr source = storetest::makeActivity(100);
    doc.data->addActivitiesNotUndoable({source});

    const auto pieces = doc.command([&] { return doc.derived.createActivitiesBySplittingActivity(*source, 40); });
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0]->numberOfTrackPoints(), 41);
    EXPECT_EQ(pieces[1]->numberOfTrackPoints(), 60);
    EXPECT_EQ(secondsOf(pieces[0]->trackPoints().back()), secondsOf(source->trackPoints()[40]));
    EXPECT_EQ(secondsOf(pieces[1]->trackPoints().front()), secondsOf(source->trackPoints()[40]));
    EXPECT_EQ(pieces[1]->date(), source->trackPoints()[40].timeStamp());
    EXPECT_EQ(source->numberOfTrackPoints(), 100);
    EXPECT_EQ(doc.data->countOfActivities(), 3);
    EXPECT_NE(pieces[0]->importHash(), pieces[1]->importHash());

    doc.undo.undo();
    EXPECT_EQ(storetest::idsOf(*doc.data), QStringList{source->uniqueId()});
    EXPECT_TRUE(doc.derived.createActivitiesBySplittingActivity(*source, 100).empty());
    EXPECT_TRUE(doc.derived.createActivitiesBySplittingActivity(*source, -1).empty());
}

TEST(KesaDataDerivedActivities, DuplicatingOntoADateShiftsEveryPointAndMakesAHashOfItsOwn)
{
    // The copy asks for its weather; no service is configured here, so nothing is sent.
    platform::SecretStore::setShared(std::make_shared<platform::InMemorySecretStore>());
    DerivedDocument doc;
    ActivityPtr source = storetest::makeActivity(20);
    source->setLocation(QStringLiteral("Hills"));
    source->makeImportHash();
    doc.data->addActivitiesNotUndoable({source});
    const platform::Date later(source->date()->timeIntervalSinceReferenceDate + 3 * kDay);

    ActivityPtr copy = doc.command([&] { return doc.derived.createActivityByDuplicatingActivity(*source, later); });
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->date(), later);
    const std::vector<double> original = timesOf(*source), shifted = timesOf(*copy);
    ASSERT_EQ(shifted.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i) EXPECT_EQ(shifted[i], original[i] + 3 * kDay);
    EXPECT_FALSE(copy->importHash().isEmpty());
    EXPECT_NE(copy->importHash(), source->importHash());
    EXPECT_EQ(copy->location(), QStringLiteral("Hills"));
    EXPECT_EQ(doc.data->countOfActivities(), 2);

    // A hand-entered activity is copied value by value.
    ActivityPtr manual = storetest::makeActivity(0);
    manual->setCalories(321);
    doc.data->addActivitiesNotUndoable({manual});
    ActivityPtr manualCopy = doc.derived.createActivityByDuplicatingActivity(*manual, later);
    EXPECT_EQ(manualCopy->calories(), 321);
    EXPECT_EQ(manualCopy->distance(), manual->distance());
    EXPECT_EQ(manualCopy->date(), later);
}

TEST(KesaDataDerivedActivities, JoiningFollowsTheSelectionOrderAndMovesEarlyPointsBehindTheEnd)
{
    DerivedDocument doc;
    const double t = 700000000.0;
    ActivityPtr a = recording(kWatch, 10, t);        // earlier
    ActivityPtr b = recording(kWatch, 10, t + 1000); // later, but selected first
    a->setCalories(100);
    b->setCalories(50);
    a->setOriginalLapData(laps({1}));
    b->setOriginalLapData(laps({2}));
    b->setSelectionOrderIndex(0);
    a->setSelectionOrderIndex(1);
    doc.data->addActivitiesNotUndoable({a, b});

    ActivityPtr joined = doc.command([&] { return doc.derived.createActivityByJoiningActivities({a, b}); });
    ASSERT_TRUE(joined);
    const std::vector<double> times = timesOf(*joined);
    ASSERT_EQ(times.size(), 20u);
    EXPECT_EQ(times.front(), t + 1000);
    // A starts before B's last point (t + 1009): its copies start 1 s after it.
    EXPECT_EQ(times[10], t + 1010);
    EXPECT_EQ(times.back(), t + 1019);
    EXPECT_TRUE(joined->trackPoints()[10].isSplitPoint());
    EXPECT_TRUE(joined->trackPoints()[10].isForcedStop());
    EXPECT_EQ(joined->date(), b->date());
    EXPECT_EQ(joined->originalLapData(), laps({2, 1}));
    // The sources stay as they were.
    EXPECT_EQ(timesOf(*a).front(), t);
    EXPECT_EQ(doc.data->countOfActivities(), 3);
    EXPECT_FALSE(doc.derived.createActivityByJoiningActivities({a}));
}

TEST(KesaDataDerivedActivities, MergingSelectedRecordingsAddsOneActivityWithTheChannelsOfBoth)
{
    DerivedDocument doc;
    const double t = 700000000.0;
    ActivityPtr bike = recording(kBikeComputer, 10, t + 3);
    ActivityPtr watch = recording(kWatch, 10, t);
    watch->setSelectionOrderIndex(0);
    bike->setSelectionOrderIndex(1);
    doc.data->addActivitiesNotUndoable({bike, watch});
    doc.data->setLatestImportActivityIds(QSet<QString>{bike->uniqueId(), watch->uniqueId()});

    ActivityPtr merged = doc.command([&] { return doc.derived.createActivityByMergingActivities({bike, watch}); });
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->date(), watch->date());
    EXPECT_EQ(merged->numberOfTrackPoints(), 10);
    EXPECT_TRUE(merged->hasTrackFlag(TrackFlagPower));
    EXPECT_TRUE(merged->hasTrackFlag(TrackFlagHeartrate));
    EXPECT_TRUE(doc.data->documentServices().isLatestImportActivity(*merged));
    EXPECT_EQ(doc.data->countOfActivities(), 3);

    EXPECT_FALSE(doc.derived.createActivityByMergingActivities({watch, storetest::makeActivity(0)}));
}

TEST(KesaDataDerivedActivities, JoinableRecordingsStartWithinTheThresholdAfterTheFirstEnds)
{
    const double t = 700000000.0;
    ActivityPtr first = recording(kWatch, 11, t); // ends at t + 10
    struct Case {
        const char* name;
        ActivityPtr second;
        bool joinable;
    };
    const Case cases[] = {
        {"gap 600 s", recording(kWatch, 5, t + 610), true},
        {"gap 601 s", recording(kWatch, 5, t + 611), false},
        {"no gap", recording(kWatch, 5, t + 10), true},
        {"negative gap", recording(kWatch, 5, t + 9), false},
        {"no points", storetest::makeActivity(0, t + 20), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KesaDataDerivedActivities::isActivityJoinable(*first, *c.second, 600), c.joinable) << c.name;
}

TEST(KesaDataDerivedActivities, AutoJoinCollapsesAChainIntoItsFirstMember)
{
    const double t = 700000000.0;
    ActivityPtr third = recording(kWatch, 5, t + 2 * 604);
    ActivityPtr first = recording(kWatch, 5, t);
    ActivityPtr second = recording(kWatch, 5, t + 604); // 600 s after the first ends
    ActivityPtr far = recording(kWatch, 5, t + 10000);
    ActivityPtr manual = storetest::makeActivity(0, t);
    first->setCalories(10);
    second->setCalories(20);
    third->setCalories(30);
    std::vector<ActivityPtr> run{third, far, first, manual, second};

    KesaDataDerivedActivities::autoJoinActivities(run, 0);
    EXPECT_EQ(run.size(), 5u);
    KesaDataDerivedActivities::autoJoinActivities(run, 600);
    // Sorted: activities without points first, then by date.
    EXPECT_EQ(run, (std::vector<ActivityPtr>{manual, first, far}));
    EXPECT_EQ(first->trackPoints().size(), 15u);
    EXPECT_EQ(first->calories(), 60);
    EXPECT_TRUE(first->trackPoints()[5].isSplitPoint());
    EXPECT_TRUE(first->trackPoints()[10].isForcedStop());
}

TEST(KesaDataDerivedActivities, AutoMergeTakesRecordingsLessThanFiveSecondsApart)
{
    const double t = 700000000.0;
    struct Case {
        double offset;
        int remaining;
    };
    const Case cases[] = {{4.9, 1}, {5.0, 2}, {-4.9, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        ActivityPtr watch = recording(kWatch, 10, t);
        ActivityPtr bike = recording(kBikeComputer, 10, t + c.offset);
        bike->setNotes(platform::Value(QStringLiteral("intervals")));
        std::vector<ActivityPtr> run{bike, watch};
        KesaDataDerivedActivities::autoMergeActivities(run);
        ASSERT_EQ(run.size(), size_t(c.remaining));
        if (c.remaining != 1) continue;
        const ActivityPtr& kept = run.front();
        const TrackPoint& p = kept->trackPoints()[3];
        EXPECT_TRUE(p.heartrate() && p.power() && p.cadence() && p.hasValidCoordinate());
        EXPECT_EQ(kept->notes(), platform::Value(QStringLiteral("intervals")));
    }
}

TEST(KesaDataDerivedActivities, AutoMergeOfARunOfThreeKeepsEveryChannelInOneActivity)
{
    const double t = 700000000.0;
    ActivityPtr watch = recording(kWatch, 20, t);
    ActivityPtr bike = recording(kBikeComputer, 20, t + 3);
    ActivityPtr thermometer = recording(kThermometer, 20, t + 6); // 3 s after the bike, 6 s after the watch
    ActivityPtr unrelated = recording(kWatch, 20, t + 3600);
    std::vector<ActivityPtr> run{thermometer, unrelated, bike, watch};
    KesaDataDerivedActivities::autoMergeActivities(run);

    ASSERT_EQ(run, (std::vector<ActivityPtr>{unrelated, watch}));
    const TrackPoint& p = watch->trackPoints()[5];
    EXPECT_TRUE(p.hasValidCoordinate());
    EXPECT_TRUE(p.heartrate());
    EXPECT_TRUE(p.power());
    EXPECT_TRUE(p.cadence());
    EXPECT_TRUE(p.temperature());
}

TEST(KesaDataDerivedActivities, AutoMergeLeavesRecordingsAloneWhenThePrimaryLacksNothing)
{
    ActivityPtr full = storetest::makeActivity(10);
    ActivityPtr thermometer = recording(kThermometer, 10, 700000001.0);
    std::vector<ActivityPtr> run{full, thermometer};
    KesaDataDerivedActivities::autoMergeActivities(run);
    EXPECT_EQ(run.size(), 2u);
}

TEST(KesaDataDerivedActivities, TheDuplicateTestComparesHashesElsePointsElseDates)
{
    KesaData data;
    ActivityPtr manual = storetest::makeActivity(0, 700000000.0);
    ActivityPtr recorded = storetest::makeActivity(5, 700100000.0);
    data.appendActivities({manual, recorded});

    ActivityPtr sameDay = storetest::makeActivity(0, 700000000.0);
    ActivityPtr otherDay = storetest::makeActivity(0, 700000001.0);
    ActivityPtr samePoints = storetest::makeActivity(5, 700100000.0);
    EXPECT_EQ(data.existingActivityMatchingActivity(*sameDay, false), manual);
    EXPECT_FALSE(data.existingActivityMatchingActivity(*otherDay, false));
    EXPECT_EQ(data.existingActivityMatchingActivity(*samePoints, true), recorded);

    // With a hash on both sides only the hashes count.
    manual->setImportHash(QStringLiteral("a"));
    sameDay->setImportHash(QStringLiteral("b"));
    EXPECT_FALSE(data.existingActivityMatchingActivity(*sameDay, false));
    otherDay->setImportHash(QStringLiteral("a"));
    EXPECT_EQ(data.existingActivityMatchingActivity(*otherDay, false), manual);
}
