/*
 * Runs edits on a ten-point track and checks what each leaves behind: the points, the derived
 * extents, start, end, laps and flags, the undo stack and the posted notifications. The fixture
 * ties one activity to a fake document, an undo manager and an observer that records the payload
 * of every track notification. Tests make an edit through a short-lived editor, usually inside its
 * own undo group, then walk undo and redo and compare whole tracks with the saved original. The
 * recorded list grows across edits, so tests that count notifications clear it first.
 */
#include "support/FakeDocument.h"
#include "support/FakeCalculations.h"

#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaActivityTrackEditor.h"

#include <gtest/gtest.h>
#include <functional>

using testsupport::FakeCalculations;
using testsupport::FakeDocument;

using platform::Date;
using platform::Value;

namespace {

// Point i depends only on i, so a longer track starts with exactly the points of a shorter one;
// the attach test relies on that. Latitude and longitude rise with i, which puts the first point
// in the south-west corner of the extents and the last in the north-east. Heart rate is 120 + i,
// so point 2 has 122.
TrackPointVector editingTrack(int count)
{
    TrackPointVector track;
    for (int i = 0; i < count; ++i)
        track.push_back(TrackPoint::initWithGPSTime(Date(710000000.0 + i), i, 47.0 + i * 1e-3, 8.0 + i * 1e-3, 400,
                                                    i * 4.0, 4.0, 18.0, 120 + i, 85, std::nullopt));
    return track;
}

// An activity in a document with an undo manager; each edit runs in its own top-level group.
class ActivityTrackEditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Groups are opened and closed by hand here, so a test decides exactly which edits one
        // undo takes back.
        undo.setGroupsByEvent(false);
        original = editingTrack(10);
        activity = Activity::activityWithTrack(original);
        activity->setKesaData(&document);
        activity->setUndoManager(&undo);
        activity->recalculateExtentsAndStartEndLocation();
        // Registered last, so the list holds only what is posted after the activity has been set
        // up.
        token = platform::NotificationCenter::defaultCenter().addObserver(
            kKesaDataActivityTrackChangeNotificationName, activity.get(),
            [this](const platform::Notification& n) { notifications.push_back(n.userInfo); });
    }
    // The observer's lambda captures the fixture, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override { platform::NotificationCenter::defaultCenter().removeObserver(token); }
    // Builds a new editor for each call, so anything that has to last from one edit to the next
    // must live in the activity or the undo manager.
    KesaActivityTrackEditor edit() { return KesaActivityTrackEditor(*activity, &calculations); }
    // Whatever the callable does becomes one undo step. If a group is already open, this one nests
    // in it and is undone together with the outer one.
    template <class F> void step(F edit)
    {
        undo.beginUndoGrouping();
        edit();
        undo.endUndoGrouping();
    }
    // Keeps the order and the duplicates of the payload, since some tests check exactly these.
    static std::vector<int64_t> indexesOf(const platform::ValueDictionary& info)
    {
        std::vector<int64_t> out;
        for (const Value& v : info.value(kKesaDataActivityTrackNotificationPointsKey).toArray()) out.push_back(v.toInt());
        return out;
    }
    // Looks the point up in the current track on every call. Don't hold the reference across an
    // edit or undo, which may replace the track's contents.
    const TrackPoint& point(size_t i) const { return (*activity->track())[i]; }

    FakeDocument document;
    FakeCalculations calculations;
    platform::UndoManager undo;
    TrackPointVector original;
    ActivityPtr activity;
    platform::NotificationCenter::Token token = 0;
    // One payload per notification, oldest first. An edit of single points lists their indexes; a
    // whole-track change carries no index list.
    std::vector<platform::ValueDictionary> notifications;
};

} // namespace

TEST_F(ActivityTrackEditingTest, OnePointEditUndoesAndRedoesWithItsBackup)
{
    const int64_t counter = activity->trackChangeCounter();
    step([&] { edit().modifyTrackPoint(2, QStringLiteral("heartrate"), Value(int64_t(150))); });
    EXPECT_EQ(point(2).heartrate(), 150);
    ASSERT_TRUE(point(2).backupAvailable());
    EXPECT_EQ(point(2).backup()->heartrate(), 122);
    EXPECT_TRUE(activity->trackIsDirty());
    // Only a rise is checked, because the first edit of a point counts twice: once for storing the
    // backup and once for the value.
    EXPECT_GT(activity->trackChangeCounter(), counter);
    ASSERT_FALSE(notifications.empty());
    EXPECT_EQ(indexesOf(notifications.back()), std::vector<int64_t>{2});
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Change Track"));
    EXPECT_EQ(activity->extents()->northEast()->latitude(), original.back().latitude()) << "extents untouched";

    undo.undo();
    EXPECT_EQ(*activity->track(), original) << "old value back, backup gone";
    // Backup and value were registered in the same group, so a single undo empties the stack.
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_EQ(point(2).heartrate(), 150);
    EXPECT_TRUE(point(2).backupAvailable());
    EXPECT_EQ(point(2).backup()->heartrate(), 122);
}

TEST_F(ActivityTrackEditingTest, CoordinateEditMovesExtentsAndStart)
{
    // 46.5 lies south of every other point, and point 0 is the start, so this one edit has to move
    // both the start location and the south-west corner.
    step([&] { edit().modifyTrackPoint(0, QStringLiteral("coordinate.latitude"), Value(46.5)); });
    EXPECT_EQ(activity->startLocation()->latitude(), 46.5);
    EXPECT_EQ(activity->extents()->southWest()->latitude(), 46.5);
    undo.undo();
    EXPECT_EQ(activity->startLocation()->latitude(), 47.0);
    EXPECT_EQ(activity->extents()->southWest()->latitude(), 47.0);
}

TEST_F(ActivityTrackEditingTest, ManyPointsAreOneStep)
{
    // The same key twice in one change: undo must end at the first value.
    const KesaActivityTrackEditor::TrackPointChanges changes = {{1, QStringLiteral("heartrate"), Value(int64_t(140))},
                                                 {1, QStringLiteral("heartrate"), Value(int64_t(160))},
                                                 {4, QStringLiteral("power"), Value(int64_t(250))},
                                                 {5, QStringLiteral("speed"), Value()}};
    notifications.clear();
    step([&] { edit().modifyTrackPointsWithChanges(changes, QStringLiteral("Power")); });
    EXPECT_EQ(point(1).heartrate(), 160);
    EXPECT_EQ(point(4).power(), 250);
    EXPECT_FALSE(point(5).speed());
    EXPECT_TRUE(point(4).backupAvailable());
    EXPECT_EQ(notifications.size(), 1u);
    // One index per change, in the order given, so point 1 appears twice. Indexes are merged only
    // when a change group collects them.
    EXPECT_EQ(indexesOf(notifications.back()), (std::vector<int64_t>{1, 1, 4, 5}));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Power"));
    EXPECT_TRUE(activity->hasTrackFlag(TrackFlagPower) == false) << "one point with power is no channel";

    undo.undo();
    // Point 1 began at 121. The old values must be put back last change first (140, then 121); in
    // forward order the point would end at 140.
    EXPECT_EQ(*activity->track(), original);
    undo.redo();
    EXPECT_EQ(point(1).heartrate(), 160);
    EXPECT_EQ(point(4).power(), 250);
    EXPECT_FALSE(point(5).speed());
    // A second undo shows that redo registered the old values again and not just the new ones.
    undo.undo();
    EXPECT_EQ(*activity->track(), original);
}

TEST_F(ActivityTrackEditingTest, TrimAndAttach)
{
    struct Case {
        void (KesaActivityTrackEditor::*trim)(int64_t);
        int64_t index;
        size_t first, count;
    };
    // The index given is itself kept: trimming before 3 leaves points 3 to 9 and trimming after 6
    // leaves points 0 to 6, seven each. Trimming before 0 or after 9 removes nothing, yet still
    // makes a named undo step and one notification.
    const Case cases[] = {{&KesaActivityTrackEditor::trimTrackBefore, 3, 3, 7}, {&KesaActivityTrackEditor::trimTrackAfter, 6, 0, 7},
                          {&KesaActivityTrackEditor::trimTrackBefore, 0, 0, 10}, {&KesaActivityTrackEditor::trimTrackAfter, 9, 0, 10}};
    for (const Case& c : cases) {
        notifications.clear();
        step([&] { (edit().*c.trim)(c.index); });
        const TrackPointVector kept(original.begin() + c.first, original.begin() + c.first + c.count);
        EXPECT_EQ(*activity->track(), kept) << c.index;
        EXPECT_EQ(activity->numberOfTrackPoints(), int64_t(c.count));
        EXPECT_EQ(activity->startLocation()->latitude(), kept.front().latitude());
        EXPECT_EQ(activity->endLocation()->latitude(), kept.back().latitude());
        ASSERT_EQ(notifications.size(), 1u);
        EXPECT_TRUE(notifications.back().isEmpty()) << "a whole-track change";
        EXPECT_EQ(undo.undoActionName(), QStringLiteral("Trim Track"));

        undo.undo();
        EXPECT_EQ(*activity->track(), original) << c.index;
        EXPECT_EQ(activity->numberOfTrackPoints(), 10);
        undo.redo();
        EXPECT_EQ(*activity->track(), kept) << c.index;
        undo.undo();
        EXPECT_EQ(*activity->track(), original);
    }
    EXPECT_TRUE(calculations.calls.contains(QStringLiteral("simplified:") + activity->uniqueId()));

    // Attaching is undone by cutting.
    const TrackPointVector extra = editingTrack(13);
    // Points 10 to 12 carry on where the original ends, so attaching them at the end must give
    // exactly the 13-point track.
    const TrackPointVector tail(extra.begin() + 10, extra.end());
    step([&] { edit().attachToTrack(tail, kKesaDataUndoTrackPointsAttachToEndContext); });
    EXPECT_EQ(*activity->track(), extra);
    EXPECT_EQ(activity->numberOfTrackPoints(), 13);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Trim Track"));
    undo.undo();
    EXPECT_EQ(*activity->track(), original);
    undo.redo();
    EXPECT_EQ(*activity->track(), extra);
    undo.undo();
    // The same three points now go in front although their times are later than the original's:
    // attaching joins the two runs as given and does not sort by time.
    const TrackPointVector head(extra.begin() + 10, extra.end());
    TrackPointVector headFirst = head;
    headFirst.insert(headFirst.end(), original.begin(), original.end());
    step([&] { edit().attachToTrack(head, kKesaDataUndoTrackPointsAttachToBeginningContext); });
    EXPECT_EQ(*activity->track(), headFirst);
    undo.undo();
    EXPECT_EQ(*activity->track(), original);
    undo.redo();
    EXPECT_EQ(*activity->track(), headFirst);
    undo.undo();

    // An index outside the track changes nothing.
    step([&] { edit().trimTrackAfter(10); });
    // The last valid index is 9, so 10 is the first one outside.
    EXPECT_EQ(*activity->track(), original);
}

TEST_F(ActivityTrackEditingTest, RestoreFromBackups)
{
    // Point 3 is edited twice, but its backup is made only by the first edit. It therefore still
    // holds the original heart rate and latitude, and one restore brings both back.
    step([&] {
        edit().modifyTrackPoint(3, QStringLiteral("heartrate"), Value(int64_t(99)));
        edit().modifyTrackPoint(3, QStringLiteral("coordinate.latitude"), Value(50.0));
        edit().modifyTrackPoint(6, QStringLiteral("isSplitPoint"), Value(true));
    });
    const TrackPointVector edited = *activity->track();
    EXPECT_EQ(activity->extents()->northEast()->latitude(), 50.0);

    notifications.clear();
    step([&] { edit().restoreTrackPoints({3, 6, 8}); });
    EXPECT_EQ(*activity->track(), original) << "values back, backups removed";
    EXPECT_EQ(activity->extents()->northEast()->latitude(), original.back().latitude());
    ASSERT_EQ(notifications.size(), 1u);
    // Point 8 was never edited and has no backup, but it is listed because the notice names the
    // points asked for, not those that changed.
    EXPECT_EQ(indexesOf(notifications.back()), (std::vector<int64_t>{3, 6, 8}));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Restore Track"));

    undo.undo();
    // Undoing a restore must bring back the backups too, or the points could not be restored a
    // second time.
    EXPECT_EQ(*activity->track(), edited) << "edited values and backups back";
    undo.redo();
    EXPECT_EQ(*activity->track(), original);

    // Points without backup: nothing changes, but the step and the notice are there.
    notifications.clear();
    step([&] { edit().restoreTrackPoints({1}); });
    EXPECT_EQ(*activity->track(), original);
    EXPECT_TRUE(undo.canUndo());
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(indexesOf(notifications.back()), std::vector<int64_t>{1});
}

TEST_F(ActivityTrackEditingTest, SplitPointEditRebuildsLaps)
{
    step([&] { edit().modifyTrackPoint(5, QStringLiteral("isSplitPoint"), Value(true)); });
    ASSERT_TRUE(activity->laps());
    ASSERT_EQ(activity->laps()->size(), 2u);
    // The split point belongs to the lap it opens, so the second lap starts at index 5 itself.
    EXPECT_EQ((*activity->laps())[1]->trackStartIndex(), 5);
}

TEST_F(ActivityTrackEditingTest, ChangesInsideNestedGroupsAreAnnouncedOnceWhenTheOutermostCloses)
{
    const int64_t counter = activity->trackChangeCounter();
    int counterChanges = 0;
    const auto observation = activity->addObserver(
        [&](const QString&, platform::Object*, const platform::ValueDictionary&, const void*) { ++counterChanges; },
        QStringLiteral("trackChangeCounter"));
    {
        // The group closes in its destructor, so the braces decide when the announcement is made;
        // the checks on it must stand after the closing brace.
        Activity::TrackChangeGroup outer(*activity);
        step([&] { edit().modifyTrackPoint(5, QStringLiteral("heartrate"), Value(int64_t(150))); }); // backup + value
        {
            Activity::TrackChangeGroup inner(*activity);
            step([&] { edit().modifyTrackPoint(2, QStringLiteral("cadence"), Value(int64_t(90))); }); // backup + value
            step([&] { edit().modifyTrackPoint(5, QStringLiteral("cadence"), Value(int64_t(91))); }); // value
        }
        EXPECT_TRUE(notifications.empty()) << "nothing announced while a group is open";
        EXPECT_EQ(activity->trackChangeCounter(), counter);
    }
    // Two for point 5's heart rate (backup and value), two for point 2's cadence, and one for
    // point 5's cadence, as its backup already exists.
    EXPECT_EQ(activity->trackChangeCounter(), counter + 5) << "one step of the counter per change, as ungrouped";
    EXPECT_EQ(counterChanges, 1);
    ASSERT_EQ(notifications.size(), 1u);
    // The edits went to points 5, 2 and 5; the announcement lists them sorted and without the
    // repeat.
    EXPECT_EQ(indexesOf(notifications[0]), (std::vector<int64_t>{2, 5})) << "each changed point once";

    // A whole-track change in the group: the announcement names no points.
    notifications.clear();
    {
        // The point edit comes first and the whole-track change second; the latter wins, so the
        // index of point 1 is dropped from the payload.
        Activity::TrackChangeGroup group(*activity);
        step([&] { edit().modifyTrackPoint(1, QStringLiteral("heartrate"), Value(int64_t(99))); });
        step([&] { edit().updateWithStopDetection(true); });
    }
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_FALSE(notifications[0].contains(kKesaDataActivityTrackNotificationPointsKey));

    // One undo step per edit, as before: undoing the first group's edits restores the track.
    while (undo.canUndo()) undo.undo();
    EXPECT_EQ(*activity->track(), original);
    // The observer's lambda refers to the local counter, so it has to be removed before this
    // function returns.
    activity->removeObserver(observation.get());
}

TEST_F(ActivityTrackEditingTest, TrackFlagsFollowAGroupedEditWhenItIsAnnounced)
{
    TrackPointVector track = editingTrack(3);
    // Leaves cadence on points 0 and 1, just enough for the flag. Clearing point 0 in the group
    // leaves one, so the flag must drop when the group closes, without the test asking for an
    // update.
    track[2].setValueForKeyPath(Value(), QStringLiteral("cadence")); // a flag needs two points with a value
    activity->setNewTrack(track);
    activity->updateTrackFlags();
    ASSERT_TRUE(activity->hasTrackFlag(TrackFlagCadence));
    {
        Activity::TrackChangeGroup group(*activity);
        edit().modifyTrackPoint(0, QStringLiteral("cadence"), Value());
    }
    EXPECT_FALSE(activity->hasTrackFlag(TrackFlagCadence));
}

TEST_F(ActivityTrackEditingTest, EnclosingGroupKeepsItsName)
{
    undo.beginUndoGrouping();
    undo.setActionName(QStringLiteral("Import"));
    step([&] {
        edit().modifyTrackPoint(1, QStringLiteral("cadence"), Value(int64_t(90)));
        edit().trimTrackBefore(2);
        // After the trim, index 0 is the original point 2. The edited point 1 has been cut off, so
        // there is no backup to restore here.
        edit().restoreTrackPoints({0});
    });
    undo.endUndoGrouping();
    // Each of the three edits names its step when it stands alone; inside a group that already has
    // a name they must leave it as it is.
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Import"));
    undo.undo();
    EXPECT_EQ(*activity->track(), original);
}

TEST_F(ActivityTrackEditingTest, WithoutUndoManagerEditsApply)
{
    activity->setUndoManager(nullptr);
    edit().modifyTrackPoint(2, QStringLiteral("heartrate"), Value(int64_t(150)));
    edit().trimTrackBefore(5);
    EXPECT_EQ(activity->numberOfTrackPoints(), 5);
    // The manager still exists but is detached from the activity, so nothing may have reached it.
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(ActivityTrackEditingTest, OptionChangesRecalculate)
{
    constexpr uint64_t kPowerFlags = TrackFlagComputed | TrackFlagPower;
    // Flags and the estimated mark give the state before the change. Calls are the calculations
    // expected, in order and without the activity id, which the loop adds.
    struct Case {
        const char* name;
        uint64_t flags;
        bool estimated;
        std::function<void(KesaActivityTrackEditor&)> change;
        QStringList calls;
        size_t notifications;
        bool estimatedAfter;
    };
    // Removing power takes both the power flag and the estimated mark: with the same flags but
    // measured power, nothing is called. Adding an estimate is skipped when one is already there.
    // Segments are added after the power is computed and removed before it is reset.
    const Case cases[] = {
        {"stop detection", 0x1, false, [](KesaActivityTrackEditor& a) { a.updateWithStopDetection(true); }, {"properties"}, 1, false},
        {"elevation correction", 0x1, false, [](KesaActivityTrackEditor& a) { a.updateWithElevationCorrection(false); },
         {"properties"}, 1, false},
        {"device laps", 0x1, false, [](KesaActivityTrackEditor& a) { a.updateWithOriginalLapData(true); }, {"properties"}, 0, false},
        {"estimate power", 0x1, false, [](KesaActivityTrackEditor& a) { a.updateWithEstimatedTrackPower(true); },
         {"power", "addPowerSegments"}, 0, true},
        {"no power to remove", 0x1, false, [](KesaActivityTrackEditor& a) { a.updateWithEstimatedTrackPower(false); }, {}, 0, false},
        {"remove estimate", kPowerFlags, true, [](KesaActivityTrackEditor& a) { a.updateWithEstimatedTrackPower(false); },
         {"removePowerSegments", "resetPower"}, 0, false},
        {"estimate already there", kPowerFlags, true, [](KesaActivityTrackEditor& a) { a.updateWithEstimatedTrackPower(true); }, {},
         0, true},
        {"measured power stays", kPowerFlags, false, [](KesaActivityTrackEditor& a) { a.updateWithEstimatedTrackPower(false); }, {},
         0, false},
    };
    for (const Case& c : cases) {
        // All cases share one activity, so each sets its full starting state instead of inheriting
        // what the case before left.
        activity->setTrackFlags(c.flags);
        activity->setPowerInformationIsEstimated(c.estimated);
        calculations.calls.clear();
        notifications.clear();
        // A named editor is needed because the change takes a non-const reference, which a
        // temporary cannot bind to.
        KesaActivityTrackEditor editor = edit();
        c.change(editor);
        QStringList expected;
        for (const QString& call : c.calls) expected << call + QLatin1Char(':') + activity->uniqueId();
        // Compares the whole list, so an extra call or a different order fails as well as a
        // missing one.
        EXPECT_EQ(calculations.calls, expected) << c.name;
        EXPECT_EQ(notifications.size(), c.notifications) << c.name;
        EXPECT_EQ(activity->powerInformationIsEstimated(), c.estimatedAfter) << c.name;
    }
}
