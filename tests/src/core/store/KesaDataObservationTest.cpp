/*
 * Checks what a document does when something it observes changes: it records undo steps and names
 * them, marks the activity's summary as dirty, recomputes dependent values and informs the group
 * trees. ObservedDocument joins a KesaData, an undo manager and a RecordingGroups that only notes
 * the calls it receives. A test makes an edit, usually through edit() so that it forms one undo
 * step, and then reads the activity, the undo manager and the notes. Work that is delayed or
 * repeated runs on a SteppedClock, so time passes only when a test advances it.
 */
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataServices.h"

#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/model/KesaWeatherData.h"
#include "src/core/model/TrackPointMarker.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/StoreTestSupport.h"
#include "src/core/store/KesaDataRecorder.h"

#include "support/SteppedClock.h"

#include <gtest/gtest.h>

using namespace storetest;

namespace {

// Group trees that note what the root reports.
class RecordingGroups : public ActivityGroups {
public:
    RecordingGroups() : ActivityGroups(true, 0) {}
    QStringList refiled;
    // Old distance and old duration of each call; an empty value stands for a quantity that did
    // not change.
    std::vector<std::pair<std::optional<double>, std::optional<double>>> usage;
    int recounts = 0;
    int madeGroups = 0;

    void updateActivity(Activity&, const QString& key, const platform::Value&, const platform::Value&) override
    {
        refiled << key;
    }
    void updateUsageCountersForActivity(Activity&, std::optional<double> oldDistance, std::optional<double> oldDuration) override
    {
        usage.emplace_back(oldDistance, oldDuration);
    }
    void updateCustomGroupCountersForActivities(const std::vector<ActivityPtr>&, KesaCustomGroupCounterMode mode) override
    {
        // Other modes are ignored, so the counter shows full recounts only.
        if (mode == KesaCustomGroupCounterMode::Recount) ++recounts;
    }
    void makeGroupsForActivities(const std::vector<ActivityPtr>&, bool) override { ++madeGroups; }
    int dateRefreshes = 0;
    size_t dateRefreshedActivities = 0;
    void updateDateGroupsForActivities(const std::vector<ActivityPtr>& activities) override
    {
        ++dateRefreshes;
        // Holds the size of the latest call, not a sum.
        dateRefreshedActivities = activities.size();
    }
};

// A document with one activity, its observers in place before the activity arrives. The undo
// manager is declared before the data and so outlives it. The groups pointer is kept here as well,
// which lets a test read the notes even after the document has been given other trees.
struct ObservedDocument {
    platform::UndoManager undo;
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    std::shared_ptr<RecordingGroups> groups = std::make_shared<RecordingGroups>();
    ActivityPtr activity = makeActivity(0);

    // markers: the activity's user markers when the document takes it.
    explicit ObservedDocument(std::vector<TrackPointMarkerPtr> markers = {})
    {
        // Set before the document takes the activity, so these markers are covered by the start of
        // observation and not by a later insertion.
        activity->setMarkers(std::move(markers));
        undo.setGroupsByEvent(false);
        data->setActivityGroups(groups);
        data->setUndoManager(&undo);
        data->addActivitiesNotUndoable({activity});
        // Cleared last, so that a dirty summary seen in a test comes from the test's own edit.
        activity->setSummaryIsDirty(false);
    }
    // One user edit: one undo step.
    template <class F> void edit(F&& change)
    {
        undo.beginUndoGrouping();
        change();
        undo.endUndoGrouping();
    }
};

TEST(KesaDataObservation, ADistanceEditRecomputesTheAverageSpeedAndMovesTheUsageCounters)
{
    ObservedDocument doc;
    doc.edit([&] { doc.activity->setDistance(1500.0); });
    // The activity starts with distance 1000 and duration 500, so the new average is 1500 / 500 =
    // 3.0.
    EXPECT_EQ(doc.activity->averageSpeed(), 3.0);
    ASSERT_EQ(doc.groups->usage.size(), 1u);
    // The counters get the distance from before the edit, which they need to move the activity's
    // share from 1000 to 1500. The duration was not touched and is passed as empty.
    EXPECT_EQ(doc.groups->usage[0].first, 1000.0);
    EXPECT_EQ(doc.groups->usage[0].second, std::nullopt);
    EXPECT_TRUE(doc.groups->refiled.contains(QStringLiteral("distance")));
    EXPECT_TRUE(doc.activity->summaryIsDirty());
    EXPECT_TRUE(doc.activity->modifiedDate());

    doc.edit([&] { doc.activity->setDuration(0.0); });
    // A duration of zero has no average, so the speed becomes empty instead of being divided by
    // zero.
    EXPECT_EQ(doc.activity->averageSpeed(), std::nullopt);

    doc.undo.undo();
    doc.undo.undo();
    EXPECT_EQ(doc.activity->distance(), 1000.0);
    EXPECT_EQ(doc.activity->duration(), 500.0);
    // The value from before the edit comes back through its own record (the activity had none).
    EXPECT_EQ(doc.activity->averageSpeed(), std::nullopt);
    // Only the distance step is redone; the duration step stays undone, so the speed is 3.0 again
    // and not empty.
    doc.undo.redo();
    EXPECT_EQ(doc.activity->distance(), 1500.0);
    EXPECT_EQ(doc.activity->averageSpeed(), 3.0);
}

TEST(KesaDataObservation, AWeatherEditIsNamedMarksTheActivityAndRefilesNothing)
{
    ObservedDocument doc;
    // The change happens in the weather object, not in the activity itself, yet it has to reach
    // the activity's summary.
    doc.edit([&] { doc.activity->weatherData()->setTemperature(21.5); });
    EXPECT_EQ(doc.undo.undoActionName(), QStringLiteral("Weather"));
    EXPECT_TRUE(doc.activity->summaryIsDirty());
    EXPECT_FALSE(doc.groups->refiled.contains(QStringLiteral("temperature")));
    doc.undo.undo();
    // Only a difference from the edited value is asked for, so the test does not depend on the
    // temperature the activity began with.
    EXPECT_NE(doc.activity->weatherData()->temperature(), std::optional<double>(21.5));
}

// A user marker's title and switches are edited in place (its popover writes straight into it):
// each edit is a named undo step that marks the activity's summary, whose markers are saved with
// it, for markers held from the start and markers added later alike; a marker taken away is no
// longer recorded.
TEST(KesaDataObservation, MarkerEditsAreNamedUndoStepsOfTheActivityUntilTheMarkerLeaves)
{
    const auto held = TrackPointMarker::markerWithIndex(3);
    ObservedDocument doc({held});
    const auto added = TrackPointMarker::markerWithIndex(9);
    // Inserted after the document took the activity, behind the held marker, so observation has to
    // pick it up on insertion.
    doc.activity->insertObjectInMarkersAtIndex(added, 1);

    for (const auto& marker : {held, added}) {
        // The insertion or the previous round may have left the summary dirty, which would hide a
        // missing mark.
        doc.activity->setSummaryIsDirty(false);
        doc.edit([&] { marker->setTitle(QStringLiteral("Bridge")); });
        EXPECT_EQ(doc.undo.undoActionName(), QStringLiteral("Change Marker"));
        EXPECT_TRUE(doc.activity->summaryIsDirty());
        doc.edit([&] { marker->setShowHeartrate(true); });
        // Title and switch are two separate steps. Two undos take back both, and the single redo
        // further down returns the title only, so the switch stays off.
        doc.undo.undo();
        doc.undo.undo();
        EXPECT_EQ(marker->title(), QString());
        EXPECT_FALSE(marker->showHeartrate());
        doc.undo.redo();
        EXPECT_EQ(marker->title(), QStringLiteral("Bridge"));
        EXPECT_FALSE(marker->showHeartrate());
    }

    doc.activity->removeObjectFromMarkersAtIndex(1);
    // Counted after the removal, so that only a record made by the following edit could change the
    // number.
    const uint64_t steps = doc.undo.recordedStepCount();
    doc.edit([&] { added->setTitle(QStringLiteral("Gone")); });
    EXPECT_EQ(doc.undo.recordedStepCount(), steps) << "a marker the activity no longer holds";
}

// In the program a turn of the event loop is one step, opened by the turn's first record: a named
// edit that records nothing else names its own step, never the step before it.
TEST(KesaDataObservation, AnEditMadeOutsideAGroupNamesItsOwnStep)
{
    const auto marker = TrackPointMarker::markerWithIndex(3);
    ObservedDocument doc({marker});
    // Switches from the fixture's manual steps to one step per turn; closeEventGroup() stands for
    // the end of a turn.
    doc.undo.setGroupsByEvent(true);
    doc.edit([&] { doc.activity->setNotes(QStringLiteral("windy")); });
    doc.undo.closeEventGroup();                 // the turn ends
    marker->setTitle(QStringLiteral("Bridge")); // the next turn
    doc.undo.closeEventGroup();
    EXPECT_EQ(doc.undo.undoActionName(), QStringLiteral("Change Marker"));
    // Taking back the marker's step brings the notes' step to the top. Had the name been set
    // before the marker's step was opened, it would show up here.
    doc.undo.undo();
    EXPECT_EQ(doc.undo.undoActionName(), QString()) << "the notes' step keeps no name";
}

TEST(KesaDataObservation, OptionSwitchesAreNamedOnlyWhenTheyChange)
{
    ObservedDocument doc;
    doc.edit([&] { doc.activity->setUsesStopDetection(!doc.activity->usesStopDetection()); });
    EXPECT_EQ(doc.undo.undoActionName(), QStringLiteral("Change Stop Detection"));
    doc.undo.undo();
    // The option was on at the start, so the undo has to bring back exactly that.
    EXPECT_TRUE(doc.activity->usesStopDetection());
    // Switching one bit announces every option; only the switched one is a change.
    doc.edit([&] { doc.activity->setUsesElevationCorrection(!doc.activity->usesElevationCorrection()); });
    EXPECT_EQ(doc.undo.undoActionName(), QStringLiteral("Change Elevation Smoothing"));
    // Repeated rounds would reveal a record that restores a wrong value or touches another option:
    // after each redo only elevation correction may be off.
    for (int i = 0; i < 3; ++i) {
        doc.undo.undo();
        doc.undo.redo();
    }
    EXPECT_FALSE(doc.activity->usesElevationCorrection());
    EXPECT_TRUE(doc.activity->usesStopDetection());
}

TEST(KesaDataObservation, AnEnclosingGroupKeepsItsName)
{
    ObservedDocument doc;
    doc.undo.beginUndoGrouping();
    // The name belongs to the outer group. The option changes in a nested group, which becomes
    // part of the outer step, so the name shown for undo must remain the outer one.
    doc.undo.setActionName(QStringLiteral("Activity Import"));
    doc.undo.beginUndoGrouping();
    doc.activity->setUsesOriginalLapData(true);
    doc.undo.endUndoGrouping();
    doc.undo.endUndoGrouping();
    EXPECT_EQ(doc.undo.undoActionName(), QStringLiteral("Activity Import"));
}

// Each edit pushes the recount back to three seconds after itself. With edits at 0 and 1 second it
// is due at 4: nothing has happened at 3.99, and one recount has run at 4.01. A timer that was not
// pushed back would already have fired at 3.
TEST(KesaDataObservation, ABurstOfEditsCausesOneRecountThreeSecondsAfterTheLast)
{
    testsupport::SteppedClock clock;
    ObservedDocument doc;
    doc.activity->setLocation(QStringLiteral("a"));
    clock.advance(1.0);
    doc.activity->setLocation(QStringLiteral("b"));
    doc.activity->setRating(3.0);
    EXPECT_TRUE(doc.data->recorder().isCustomGroupsRecountPending());
    clock.advance(2.99); // 3.99 after the first edit, 2.99 after the last
    EXPECT_EQ(doc.groups->recounts, 0);
    clock.advance(0.02);
    EXPECT_EQ(doc.groups->recounts, 1);
    EXPECT_FALSE(doc.data->recorder().isCustomGroupsRecountPending());
    // The recount is a single shot, so a long quiet time adds no further one.
    clock.advance(60.0);
    EXPECT_EQ(doc.groups->recounts, 1);
}

TEST(KesaDataObservation, UndoingALocationChangeDoesNotDateTheActivity)
{
    ObservedDocument doc;
    // Compared as a whole with the value after the undo, so the test holds whether or not the
    // activity had a date at the start.
    const auto modified = doc.activity->modifiedDate();
    doc.edit([&] { doc.activity->setLocation(QStringLiteral("Ridge")); });
    EXPECT_NE(doc.activity->modifiedDate(), modified);
    doc.undo.undo();
    EXPECT_EQ(doc.activity->location(), QString());
    // The undo has to restore the old date; treating the restored location as a fresh edit would
    // stamp a new one.
    EXPECT_EQ(doc.activity->modifiedDate(), modified);
}

TEST(KesaDataObservation, AnObservedActivityPointsToItsRootUntilObservationEnds)
{
    // Created outside the inner scope, so the activity outlives the document and can show that the
    // document's end clears its pointer.
    ActivityPtr activity = makeActivity(0);
    {
        KesaData data;
        data.addActivitiesNotUndoable({activity});
        EXPECT_EQ(activity->kesaData(), &data.documentServices());
        // Stopping detaches the activity although it still belongs to the document, and starting
        // again attaches it once more.
        data.recorder().stopObservingData();
        EXPECT_EQ(activity->kesaData(), nullptr);
        data.recorder().startObservingData();
        EXPECT_EQ(activity->kesaData(), &data.documentServices());
    }
    EXPECT_EQ(activity->kesaData(), nullptr);
    // Edits after the root went reach nobody.
    activity->setDistance(5.0);
}

TEST(KesaDataObservation, TheRootsSetsAreUndoableAndMarkItChanged)
{
    ObservedDocument doc;
    // Adding the activity may already have marked the document, so the mark is cleared to leave
    // only the effect of the edit.
    doc.data->setIsDirty(false);
    doc.edit([&] { doc.data->setDeletedActivityIdsGlobal(QSet<QString>{QStringLiteral("x")}); });
    EXPECT_TRUE(doc.data->isDirty());
    doc.undo.undo();
    // The set returns to being absent, which is different from being empty.
    EXPECT_EQ(doc.data->deletedActivityIdsGlobal(), std::nullopt);
}

TEST(KesaDataObservation, TheDateGroupRefreshRunsOneTimerAndStops)
{
    testsupport::SteppedClock clock;
    ObservedDocument doc;
    doc.data->activityGroups()->startRegularDateGroupsUpdates();
    // A second start must not add a second timer. With two, the count at 60.1 seconds would be 2
    // and not 1.
    doc.data->activityGroups()->startRegularDateGroupsUpdates();
    clock.advance(59.9);
    EXPECT_EQ(doc.groups->dateRefreshes, 0);
    clock.advance(0.2);
    EXPECT_EQ(doc.groups->dateRefreshes, 1);
    EXPECT_EQ(doc.groups->dateRefreshedActivities, doc.data->activities().size());
    clock.advance(60.0);
    EXPECT_EQ(doc.groups->dateRefreshes, 2);
    // Trees put in place meanwhile take the refresh over.
    const auto replacement = std::make_shared<RecordingGroups>();
    // The running refresh is not started again here. At the next minute the old trees stay at 2
    // and the new ones receive their first call.
    doc.data->setActivityGroups(replacement);
    clock.advance(60.0);
    EXPECT_EQ(doc.groups->dateRefreshes, 2);
    EXPECT_EQ(replacement->dateRefreshes, 1);
    doc.data->activityGroups()->stopRegularDateGroupsUpdates();
    // Stopping twice is allowed, and two more minutes bring no further call.
    doc.data->activityGroups()->stopRegularDateGroupsUpdates();
    clock.advance(120.0);
    EXPECT_EQ(replacement->dateRefreshes, 1);
}

} // namespace
