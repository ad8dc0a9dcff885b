// Editing on the map and the answers to the map's clicks: a drag is one undoable change whose echo
// does not come back onto the map while it is applied, the undo moves the drawn point back, a
// double click on a result bubble asks to edit its segment, and stale map coordinates are skipped.
#include "src/presentation/panes/TrackViewManagementController.h"

#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapPagingMultilineMetricMarker.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/input/InputEvent.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/segments/KesaSegment.h"
#include "src/core/segments/KesaSegmentMatchInfo.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/store/collections/KesaSegments.h"
#include "tests/scenes/MapPaneFixtures.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"

#include <gtest/gtest.h>

namespace {

// Test double that keeps edit requests in the order they arrive, so a test can tell "none yet"
// from "exactly one" and then look at the coordinate and match that came with it. Centre updates
// are dropped.
struct EditRequests final : TrackViewManagementControllerDelegate {
    void trackViewManagementControllerDidUpdateCenter(TrackViewManagementController&, const BRMapCoordinatePtr&, double) override {}
    void trackViewManagementControllerWantsToEditSegmentEndingAtCoordinate(TrackViewManagementController&,
                                                                          const BRMapCoordinatePtr& coordinate,
                                                                          const std::shared_ptr<KesaSegmentMatchInfo>& match) override
    {
        requests.push_back({coordinate, match});
    }
    std::vector<std::pair<BRMapCoordinatePtr, std::shared_ptr<KesaSegmentMatchInfo>>> requests;
};

// Stores one entry per callback, so a test can check both how often the editor was told and which
// indexes it got. The indexes come as a set, so the order of picking is not kept.
struct PointSelections final : TrackViewManagementControllerEditorDelegate {
    void trackViewManagementControllerDidChangeCoordinateSelection(TrackViewManagementController&,
                                                                   const std::set<int64_t>& indexes) override
    {
        heard.push_back(indexes);
    }
    std::vector<std::set<int64_t>> heard;
};

// Shows a ten-point run on an 800 by 600 map and wires it to recording delegates. Member order
// matters: members are built top to bottom and destroyed bottom to top, so the manager goes first,
// while the delegates, map and document it was given still exist.
class TrackViewEditingTest : public ::testing::Test {
protected:
    TrackViewEditingTest()
    {
        map->setTileLoadingDisabled(true);
        mapController->map()->setZoom(14);
        mapController->map()->centerTo(*BRMapCoordinate::mapCoordinateWithLatitude(47.0, 8.0, 0));
        mapController->startup();
        manager.setMapController(mapController);
        manager.setDelegate(&requests);
        manager.setEditorDelegate(&selections);
        // With grouping by event off, the drag test opens and closes its own undo group, so what
        // counts as one step does not depend on an event loop.
        undo.setGroupsByEvent(false);
        run->setUndoManager(&undo);
        // Needs the map controller set above. It also has to run before any use of info(), which
        // looks this activity up.
        manager.showActivities({run});
    }
    // The undo manager is declared after the run and so dies before it; clearing the pointer here
    // keeps the run from holding a dangling one. The map is detached while both controllers are
    // still alive.
    ~TrackViewEditingTest() override
    {
        run->setUndoManager(nullptr);
        manager.setMapController(nullptr);
    }
    // Dereferences the lookup without a check, so it is valid only while the run is shown. The
    // tests call it again after a change to read the current state.
    const TrackViewManagementController::TrackInfo& info() const { return *manager.infoForActivity(run.get()); }

    // Declared first, so it is in place before the other members are built and is destroyed after
    // them.
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    ActivityPtr run = mappane::activityOf(document, mappane::straightRun(10));
    platform::UndoManager undo;
    EditRequests requests;
    PointSelections selections;
    std::shared_ptr<BRMapPreferences> map = std::make_shared<BRMapPreferences>();
    std::shared_ptr<BRMapController> mapController =
        std::make_shared<BRMapController>(map, nullptr, nullptr, platform::Size{800, 600});
    std::shared_ptr<KesaSegments> segments = std::make_shared<KesaSegments>();
    TrackViewManagementController manager{nullptr, std::make_shared<KesaDocumentVariableConfiguration>(), nullptr, segments,
                                          document.types};
};

TEST_F(TrackViewEditingTest, ADragIsOneUndoableChangeWithoutEcho)
{
    // Copied as plain numbers before the drag, because the run's own point changes and the undo is
    // compared with these values.
    const double latitude = run->trackPoints()[3].latitude();
    const double longitude = run->trackPoints()[3].longitude();
    // The drag as the map hands it over: the moved coordinate (east only) and a stale one past the track.
    const auto moved = info().track->at(3);
    moved->setLongitude(longitude + 0.001);
    const auto stale = BRMapCoordinate::mapCoordinateWithLatitude(47.0, 8.0, 0);
    // The represented object carries the point index. The run has indexes 0 to 9, so 99 matches no
    // point, although the position itself is an ordinary one.
    stale->setRepresentedObject(std::make_shared<TrackViewManagementPointIndexInfo>(99));
    std::vector<std::vector<int64_t>> changed;
    std::vector<bool> applying;
    // The applying flag is sampled inside the notification, since it is false again once the drag
    // call returns. The lambda captures locals by reference, so the observer must be removed
    // before the test body ends.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kKesaDataActivityTrackChangeNotificationName, run.get(), [&](const platform::Notification& n) {
            std::vector<int64_t> points;
            for (const auto& p : n.userInfo.value(kKesaDataActivityTrackNotificationPointsKey).toArray()) points.push_back(p.toInt());
            changed.push_back(points);
            applying.push_back(manager.isApplyingCoordinateChanges());
        });
    undo.beginUndoGrouping();
    manager.trackControllerDidMoveCoordinates(*info().trackController, {moved, stale});
    undo.endUndoGrouping();
    EXPECT_EQ(changed, (std::vector<std::vector<int64_t>>{{3}})) << "one change, the stale coordinate skipped";
    EXPECT_EQ(applying, std::vector<bool>{true}) << "the map ignores its own echo";
    EXPECT_FALSE(manager.isApplyingCoordinateChanges());
    EXPECT_DOUBLE_EQ(run->trackPoints()[3].longitude(), longitude + 0.001);
    EXPECT_DOUBLE_EQ(run->trackPoints()[3].latitude(), latitude) << "no latitude change for an east move";
    EXPECT_EQ(undo.undoActionName(), platform::localized(QStringLiteral("UNDO:Coordinate change")));

    // The undo is one step, and the drawn point follows it back (a change from elsewhere).
    undo.undo();
    // One undo empties the stack, which shows the whole drag was registered as a single step.
    EXPECT_FALSE(undo.canUndo());
    EXPECT_DOUBLE_EQ(run->trackPoints()[3].longitude(), longitude);
    EXPECT_DOUBLE_EQ(info().track->at(3)->longitude(), longitude);
    platform::NotificationCenter::defaultCenter().removeObserver(token);

    // An unmoved drag changes nothing and registers nothing.
    manager.trackControllerDidMoveCoordinates(*info().trackController, {info().track->at(5)});
    EXPECT_FALSE(undo.canUndo());
}

// A track set anew while the map edits (a trim in the editor, its undo) is drawn at once: the
// map's line takes the new points.
TEST_F(TrackViewEditingTest, ATrackSetAnewWhileEditingReplacesTheDrawnLine)
{
    mapController->setEditing(true);
    ASSERT_EQ(info().track->size(), 10u);
    // Copies points 0 to 5 into a separate vector, so the run keeps its ten points until setTrack
    // replaces them.
    TrackPointVector shorter(run->trackPoints().begin(), run->trackPoints().begin() + 6);
    run->setTrack(std::move(shorter));
    EXPECT_EQ(info().track->size(), 6u);
    // Index 5 is the last point of the shortened line; comparing its latitude checks the content
    // as well as the count.
    EXPECT_DOUBLE_EQ(info().track->at(5)->latitude(), run->trackPoints()[5].latitude());
}

TEST_F(TrackViewEditingTest, SelectedPointsGoToTheEditorWithinTheTrack)
{
    const auto stale = BRMapCoordinate::mapCoordinateWithLatitude(47.0, 8.0, 0);
    stale->setRepresentedObject(std::make_shared<TrackViewManagementPointIndexInfo>(42));
    // Passed as 6, stale, 2: index 42 lies outside the ten points and is dropped, and the set
    // yields 2 and 6. One call must give one callback, not one per point.
    manager.trackControllerDidSelectCoordinates(*info().trackController, {info().track->at(6), stale, info().track->at(2)});
    ASSERT_EQ(selections.heard.size(), 1u);
    EXPECT_EQ(selections.heard[0], (std::set<int64_t>{2, 6}));
}

TEST_F(TrackViewEditingTest, ADoubleClickOnAResultBubbleAsksToEditItsSegment)
{
    auto segment = KesaSegment::initWithName(QStringLiteral("Hill"), nullptr, nullptr, nullptr, {});
    segments->addSegments(std::vector<KesaSegmentPtr>{segment});
    // The match spans points 2 to 6 of the run; the start index 2 identifies it again at the end
    // of the test.
    segments->addMatchInfo(KesaSegmentMatchInfo::matchInfoWithSegmentId(segment->uniqueId(), std::nullopt, 2, 6, 40.0, 100.0),
                           *run);
    // The activity was first shown in the fixture's constructor, before this match existed, so it
    // is drawn again to get its bubble.
    manager.redisplayActivity(run);
    const auto& bubbles = info().markerInfo.at(kTrackViewControllerMarkerInfoTypeSegmentInfoKey);
    ASSERT_EQ(bubbles.size(), 1u);
    // The cast is unchecked and relies on markers under this key being of this type. The size
    // assertion above protects the access to the first element.
    const auto bubble = std::static_pointer_cast<BRMapPagingMultilineMetricMarker>(bubbles[0]);
    platform::InputEvent click;
    click.clickCount = 1;
    manager.trackControllerDidClickOnMetricsMarker(*info().trackController, *bubble, bubble->coordinate(), click);
    EXPECT_TRUE(requests.requests.empty()) << "a single click asks nothing";
    // The same event is reused with a count of 2, so the click count is the only difference
    // between the call that asks nothing and the one that asks.
    click.clickCount = 2;
    manager.trackControllerDidClickOnMetricsMarker(*info().trackController, *bubble, bubble->coordinate(), click);
    ASSERT_EQ(requests.requests.size(), 1u);
    EXPECT_EQ(requests.requests[0].first, bubble->coordinate());
    EXPECT_EQ(requests.requests[0].second->startIndex(), 2);
    EXPECT_TRUE(info().trackController->selections().empty()) << "a bubble click selects nothing";
}

} // namespace
