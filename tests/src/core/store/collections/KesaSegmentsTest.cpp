/*
 * Checks how a segment collection keeps its passes, indexes, ranks, undo records and notifications
 * in step. ObservedSegments wires a collection to an undo manager and writes its notifications
 * down as short strings, and pass() builds a pass of a segment by an activity. Tests about undo
 * make their changes through step(), so one undo() takes back one step. The grouping, archive and
 * range tests need no undo and use a bare collection or the static functions.
 */
#include "src/core/store/collections/KesaSegments.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/model/Activity.h"
#include "src/core/segments/SegmentsTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace segtest;

namespace {

// The collection with an undo manager, and every segment notification it posts.
struct ObservedSegments {
    // Stands before the collection, which keeps a pointer to it, so that it is destroyed after the
    // collection.
    platform::UndoManager undo;
    KesaSegmentsPtr segments = std::make_shared<KesaSegments>();
    QStringList notices; // "added:<segment>:<activity ids sorted>"
    std::vector<platform::NotificationCenter::Token> tokens;

    ObservedSegments()
    {
        undo.setGroupsByEvent(false);
        segments->setUndoManager(&undo);
        segments->startObservingData();
        // The observers listen to this collection alone and capture this, so the struct has to
        // stay where it was built until its destructor has removed them.
        for (const QString& name : {kKesaSegmentAddedNotificationName, kKesaSegmentRemovedNotificationName})
            tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, segments.get(), [this](const platform::Notification& n) {
                    QStringList ids;
                    for (const auto& v : n.userInfo.value(kKesaSegmentNotificationActivityIdsKey).toArray())
                        ids.append(v.toString());
                    // Sorting makes the text independent of the order in which the collection
                    // lists the activities. Passes of A, B and A give "added:<segment>:A,B", since
                    // an activity with several passes is expected once.
                    ids.sort();
                    notices.append((n.name == kKesaSegmentAddedNotificationName ? QStringLiteral("added:")
                                                                                 : QStringLiteral("removed:")) +
                                   n.userInfo.value(kKesaSegmentNotificationSegmentIdKey).toString() + QLatin1Char(':') +
                                   ids.join(QLatin1Char(',')));
                }));
    }
    // The callbacks append to notices, so they are unregistered here, before the members are
    // destroyed.
    ~ObservedSegments()
    {
        for (const auto& token : tokens) platform::NotificationCenter::defaultCenter().removeObserver(token);
    }
    // Wraps the change in an undo group of its own, which is needed because grouping by event is
    // off.
    template <class F> void step(F&& f)
    {
        undo.beginUndoGrouping();
        f();
        undo.endUndoGrouping();
    }
};

// The start serves as both the date and the start index, and the end index lies 10 after it. Tests
// that hand the pass to addMatchInfo together with an activity leave the id empty and later find
// the pass under that activity.
KesaSegmentMatchInfoPtr pass(const KesaSegmentPtr& segment, const QString& activityId, int64_t start, double duration)
{
    auto info = KesaSegmentMatchInfo::matchInfoWithSegmentId(segment->uniqueId(), platform::Date(start), start, start + 10,
                                                           duration, 1000);
    info->setActivityId(activityId);
    return info;
}

} // namespace

TEST(KesaSegments, AddAndRemoveAreUndoableWithTheirPassesAndNotices)
{
    ObservedSegments doc;
    const auto segment = straightSegment(0, 1000, 1000);
    // The passes are on the segment before it joins the collection, so the lookup by activity
    // works only if adding the segment also indexes what it brings along.
    segment->addMatchInfos({pass(segment, "A", 5, 100), pass(segment, "B", 7, 90), pass(segment, "A", 50, 80)});
    const QString id = segment->uniqueId();

    doc.step([&] { doc.segments->undoableAddSegment(segment); });
    EXPECT_EQ(doc.segments->segmentById(id), segment);
    EXPECT_EQ(doc.segments->matchInfosForActivityId("A").size(), 2u);
    // Undoing the addition has to clear the index as well, or a lookup by activity would return
    // passes of a segment that is no longer in the collection.
    doc.undo.undo();
    EXPECT_FALSE(doc.segments->segmentById(id));
    EXPECT_TRUE(doc.segments->matchInfosForActivityId("A").empty());
    EXPECT_TRUE(doc.segments->matchInfosForActivityId("B").empty());
    EXPECT_EQ(segment->matches().size(), 3u); // kept for the redo
    doc.undo.redo();
    EXPECT_EQ(doc.segments->items().size(), 1u);
    EXPECT_EQ(doc.segments->matchInfosForActivityId("A").size(), 2u);
    // One notice each for the addition, its undo and its redo: undo and redo announce themselves
    // just as direct calls do.
    EXPECT_EQ(doc.notices, (QStringList{"added:" + id + ":A,B", "removed:" + id + ":A,B", "added:" + id + ":A,B"}));

    doc.step([&] { doc.segments->removeSegmentWithId(id); });
    EXPECT_TRUE(doc.segments->items().empty());
    doc.undo.undo();
    EXPECT_EQ(doc.segments->matchInfosForActivityId("B").size(), 1u);
    // The flag is expected to be set still after the undo; going back a step does not clear it.
    EXPECT_TRUE(doc.segments->isDirty());
}

TEST(KesaSegments, EditedValuesAreUndoneIncludingFromNothing)
{
    ObservedSegments doc;
    const auto segment = straightSegment(0, 1000, 1000);
    doc.step([&] { doc.segments->undoableAddSegment(segment); });
    doc.step([&] { segment->setName(QStringLiteral("Hill")); });
    // Three steps are now on the stack: addition, name, rating. The first undo takes back the
    // rating, the second the name, and the redo then repeats the name, the step undone last.
    doc.step([&] { segment->setRating(3.0); });
    doc.undo.undo();
    // The rating had no value before the edit, so the undo must restore that absence and not a
    // rating of 0.
    EXPECT_FALSE(segment->rating().has_value());
    doc.undo.undo();
    EXPECT_EQ(segment->name(), QStringLiteral("Straight"));
    doc.undo.redo();
    EXPECT_EQ(segment->name(), QStringLiteral("Hill"));
}

TEST(KesaSegments, RemovedActivityLeavesEverySegmentReranked)
{
    ObservedSegments doc;
    const auto first = straightSegment(0, 1000, 1000);
    const auto second = straightSegment(0, 500, 500);
    doc.step([&] { doc.segments->addSegments({first, second}); });
    const auto activityA = Activity::activity();
    const auto activityB = Activity::activity();
    // On the first segment A takes 100 and B 200, so A ranks 1 and B ranks 2. Once A is removed,
    // B's pass is the only one left and must move up to rank 1.
    doc.segments->addMatchInfo(pass(first, "", 1, 100), *activityA);
    doc.segments->addMatchInfo(pass(first, "", 2, 200), *activityB);
    doc.segments->addMatchInfo(pass(second, "", 3, 50), *activityA);
    EXPECT_EQ(first->matches()[1]->rank(), 2);
    // Emptied so that what follows shows the removal of the activity alone. The segments
    // themselves stay in the collection, so no added or removed notice may appear.
    doc.notices.clear();
    // Read beforehand because the earlier steps already left something to undo; the test asks that
    // removing an activity leaves this state as it was.
    const bool couldUndo = doc.undo.canUndo();
    doc.segments->removeActivityWithId(activityA->uniqueId());
    EXPECT_EQ(first->matches().size(), 1u);
    EXPECT_EQ(first->matches()[0]->rank(), 1);
    EXPECT_TRUE(second->matches().empty());
    EXPECT_TRUE(doc.segments->matchInfosForActivity(*activityA).empty());
    EXPECT_TRUE(doc.notices.isEmpty());
    EXPECT_EQ(doc.undo.canUndo(), couldUndo);
}

TEST(KesaSegments, PassesAreGroupedBySegmentThenByFirstStart)
{
    // Both segments have the same shape, so the passes can be told apart by segment id only.
    const auto a = straightSegment(0, 1000, 1000);
    const auto b = straightSegment(0, 1000, 1000);
    // The input is deliberately out of order. Segment a has starts 500 and 50, sorted to 50 and
    // 500; its group begins at 50 and so comes before that of b, which begins at 100.
    const auto groups = KesaSegments::segmentSortedMatchInfoCollectionsForMatchInfos(
        {pass(b, "X", 100, 10), pass(a, "X", 500, 10), pass(a, "X", 50, 10)});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->infos().front()->segmentId(), a->uniqueId());
    EXPECT_EQ(groups[0]->infos().size(), 2u);
    EXPECT_EQ(groups[0]->infos()[0]->startIndex(), 50);
    EXPECT_EQ(groups[1]->infos().front()->segmentId(), b->uniqueId());
}

TEST(KesaSegments, ArchiveRebuildsIndexesRanksAndTheUpgradeFlag)
{
    auto segments = std::make_shared<KesaSegments>();
    const auto segment = straightSegment(0, 1000, 1000);
    segments->addSegments({segment});
    const auto activity = Activity::activity();
    segments->addMatchInfo(pass(segment, "", 1, 100), *activity);
    segments->addMatchInfo(pass(segment, "", 2, 50), *activity);
    // The ranks are wiped before writing, so a correct rank after reading cannot come from the
    // archive and must have been worked out anew.
    for (const auto& info : segment->matches()) info->setRank(0);

    const QByteArray bytes = platform::KeyedArchiver::archivedData(platform::Value(segments), u"segments");
    const auto read = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"KesaSegments"}, bytes, u"segments")
                          ->toObject<KesaSegments>();
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->requiresUpgrade());
    ASSERT_EQ(read->items().size(), 1u);
    // Finding the passes by activity shows that the index was rebuilt. The second one took 50
    // against 100 and therefore ranks 1.
    const auto infos = read->matchInfosForActivity(*activity);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[1]->rank(), 1); // the faster pass, re-ranked while reading

    // An archive of an older version (no "segments_v410") asks for the pass refresh.
    platform::KeyedArchiver old;
    old.encodeObject(platform::Value(platform::ValueArray{}), u"items");
    auto legacy = std::make_shared<KesaSegments>();
    platform::KeyedUnarchiver coder(old.encodedData());
    // The archive was written key by key without a root object, so the collection is initialised
    // from the coder directly.
    ASSERT_TRUE(legacy->initWithCoder(coder));
    EXPECT_TRUE(legacy->requiresUpgrade());
}

// A segment made from a range of an activity takes its distance and climb; the elevations only
// when the range has altitudes (not the "none found" extremes of the summary).
TEST(KesaSegments, SegmentFromAnActivityRange)
{
    std::vector<Sample> samples;
    // The points lie 10 apart, so the range from index 10 to index 60 spans 50 steps, which is the
    // distance of 500 checked below.
    appendRun(samples, 0, 1000, 10, 5, 700000000.0);
    TrackPointVector flat = trackOfSamples(samples);
    const auto withoutAltitudes = KesaSegments::makeSegmentForActivity(*prepared(Activity::activityWithTrack(flat)), 10, 60);
    ASSERT_TRUE(withoutAltitudes);
    EXPECT_NEAR(withoutAltitudes->distance().value_or(0), 500, 1);
    // Without altitudes the elevations stay absent, while the climb is present and equals 0.
    EXPECT_FALSE(withoutAltitudes->elevationLowest());
    EXPECT_FALSE(withoutAltitudes->elevationHighest());
    EXPECT_EQ(withoutAltitudes->ascent(), 0.0);

    TrackPointVector hilly = flat;
    // The altitudes climb from 400 to 419 and drop back every 20 points. The range from 10 to 60
    // contains both index 19 (419) and index 20 (400), so the exact extremes are known.
    for (size_t i = 0; i < hilly.size(); ++i) hilly[i].setAltitude(400.0 + double(i % 20));
    const auto withAltitudes = KesaSegments::makeSegmentForActivity(*prepared(Activity::activityWithTrack(hilly)), 10, 60);
    ASSERT_TRUE(withAltitudes);
    EXPECT_EQ(withAltitudes->elevationLowest(), 400.0);
    EXPECT_EQ(withAltitudes->elevationHighest(), 419.0);
    EXPECT_GT(withAltitudes->ascent().value_or(0), 0.0);
}
