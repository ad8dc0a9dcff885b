#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/geo/BRMapExtents.h"
#include "BRFramework/map/BRMapPoofEffect.h"
#include "MarkedTrackTestSupport.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace platform;
using maptest::key;
using maptest::MarkedTrackFixture;
using maptest::mouse;
using testsupport::SteppedClock;

namespace {

using Type = InputEventType;

// 21 points along y 300, x 100 … 500 every 20 points.
struct LineFixture : MarkedTrackFixture {
    explicit LineFixture(double zoom = 10) : MarkedTrackFixture(maptest::row(100, 500, 20, 300), zoom) {}
    Point p(size_t i, double dx = 0, double dy = 0) const { return {pointOf(i).x + dx, pointOf(i).y + dy}; }
    void click(Point at, ModifierFlags modifiers = 0)
    {
        send(mouse(Type::MouseDown, at, 1, modifiers));
        send(mouse(Type::MouseUp, at, 1, modifiers));
    }
    std::vector<size_t> selectedIndexes() const
    {
        std::vector<size_t> out;
        for (size_t i = 0; i < track->track()->size(); ++i)
            if (track->selectedCoordinates().contains(coordinate(i))) out.push_back(i);
        return out;
    }
    std::vector<std::pair<int64_t, int64_t>> ranges() const
    {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const auto& s : track->selections()) out.emplace_back(s->startIndex(), s->endIndex());
        return out;
    }
};

using Ranges = std::vector<std::pair<int64_t, int64_t>>;

} // namespace

TEST(BRMapTrackInteraction, HitTestsMissAtTheirDistancesAndPreferTheEarlierEnd)
{
    LineFixture f;
    struct Case {
        const char* name;
        Point point;
        int64_t index;
    };
    const Case points[] = {
        {"on a point", f.p(3), 3},
        {"19.9 points off", f.p(3, 0, 19.9), 3},
        {"20 points off misses", f.p(3, 0, 20), -1},
        {"between two, the lower index", f.p(3, 10), 3},
    };
    for (const Case& c : points) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.track->mapCoordinateIndexNearPoint(c.point), c.index);
    }
    // Decimated points are never hit.
    f.coordinate(3)->setVisible(false);
    EXPECT_EQ(f.track->mapCoordinateIndexNearPoint(f.p(3, 0, 5)), -1);
    f.coordinate(3)->setVisible(true);

    // Selection ends: 14.9 hits, 15 misses; equally near, the earlier selection, and its start.
    f.track->addSelectionWithStartIndex(0, 3);
    f.track->addSelectionWithStartIndex(4, 8);
    f.track->addSelectionWithStartIndex(12, 11);
    struct End {
        const char* name;
        Point point;
        int64_t selection, index;
    };
    const End ends[] = {
        {"14.9 points off an end", f.p(8, 0, 14.9), 1, 8},
        {"15 points off misses", f.p(8, 0, 15), -1, -1},
        {"midway between two selections", f.p(3, 10), 0, 3},
        {"midway between a start and an end", f.p(11, 10), 2, 12},
    };
    for (const End& c : ends) {
        SCOPED_TRACE(c.name);
        int64_t index = -1;
        const BRMapTrackSelectionPtr found = f.track->findSelectionAndIndexNearMousePoint(c.point, &index);
        EXPECT_EQ(found, c.selection < 0 ? nullptr : f.track->selections()[size_t(c.selection)]);
        EXPECT_EQ(index, c.index);
    }

    // A press within 1 point of the last hover on both axes acts on the hover point.
    f.send(mouse(Type::MouseMoved, f.p(5, 0, 6)));
    EXPECT_EQ(f.track->verifiedMouseDownPoint(f.p(5, 1, 5)), f.p(5, 0, 6));
    EXPECT_EQ(f.track->verifiedMouseDownPoint(f.p(5, 1.5, 6)), f.p(5, 1.5, 6));
}

TEST(BRMapTrackInteraction, RangeSelectionsByClickShiftClickCtrlClickAndDrag)
{
    LineFixture f;
    struct Step {
        const char* name;
        size_t index;
        ModifierFlags modifiers;
        Ranges after;
    };
    const Step steps[] = {
        {"a plain click starts a one-point selection", 3, 0, {{3, 3}}},
        {"Shift drags the last selection's end", 6, ModifierShift, {{3, 6}}},
        {"Ctrl adds one and keeps the others", 10, ModifierCommand, {{3, 6}, {10, 10}}},
        {"a plain click starts anew", 15, 0, {{15, 15}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        f.click(f.p(s.index), s.modifiers);
        EXPECT_EQ(f.ranges(), s.after);
    }
    // A press and drag along the track drags the new selection's end; off the track nothing more.
    f.send(mouse(Type::MouseDown, f.p(2)));
    f.send(mouse(Type::MouseDragged, f.p(4, 3)));
    f.send(mouse(Type::MouseDragged, f.p(7, 0, -4)));
    f.send(mouse(Type::MouseDragged, f.p(7, 0, -80)));
    f.send(mouse(Type::MouseUp, f.p(7, 0, -80)));
    EXPECT_EQ(f.ranges(), (Ranges{{2, 7}}));
    // Escape removes them (taken); with none left it is declined.
    EXPECT_TRUE(f.send(key(FunctionKey::Escape)));
    EXPECT_TRUE(f.ranges().empty());
    EXPECT_FALSE(f.send(key(FunctionKey::Escape)));
}

TEST(BRMapTrackInteraction, SelectionBubbleToggleAndTearOffRemovesItsSelection)
{
    SteppedClock clock;
    LineFixture f;
    f.click(f.p(4));
    f.click(f.p(9), ModifierShift);
    ASSERT_EQ(f.ranges(), (Ranges{{4, 9}}));
    const auto bubble = f.markers().selectionMarkers(f.track->selections()[0])->metricMarker();
    ASSERT_TRUE(bubble->hasFrame());
    const Rect frame = bubble->transformedLayerFrame();
    const Point on{frame.midX(), frame.midY()};

    // A click on it collapses it to a tab (and the setting follows); a click on the tab expands it.
    f.click(on);
    EXPECT_TRUE(bubble->collapsed());
    EXPECT_TRUE(f.preferences->collapseSelectionMetricMarker());
    clock.advance(1);
    const Rect tab = bubble->transformedLayerFrame();
    EXPECT_LT(tab.width(), frame.width() / 2);
    f.click({tab.midX(), tab.midY()});
    EXPECT_FALSE(bubble->collapsed());
    clock.advance(1);

    // Dragged 60 points away and let go: the selection is removed, with the disappearing cursor
    // during the drag and a puff where it was let go.
    f.selections.events.clear();
    f.send(mouse(Type::MouseDown, on));
    f.send(mouse(Type::MouseDragged, {on.x + 30, on.y + 10}));
    EXPECT_EQ(f.host.cursor(), Cursor::PointingHand);
    f.send(mouse(Type::MouseDragged, {on.x + 60, on.y + 20}));
    EXPECT_EQ(f.host.cursor(), Cursor::DisappearingItem);
    const auto puffs = [&] {
        const auto& layers = f.controller->rootLayer()->sublayers();
        return std::count_if(layers.begin(), layers.end(),
                             [](const LayerPtr& l) { return l->zPosition() == BRMapPoofEffect::kZPosition; });
    };
    const auto before = puffs();
    f.send(mouse(Type::MouseUp, {on.x + 60, on.y + 20}));
    EXPECT_TRUE(f.ranges().empty());
    EXPECT_EQ(f.selections.events, QStringList{QStringLiteral("willRemove")});
    // The puff takes its layer away when it has faded.
    clock.advance(BRMapPoofEffect::kDuration + 0.01);
    EXPECT_EQ(puffs(), before);
}

TEST(BRMapTrackInteraction, EditModeClicksSelectPointsAsTheModifiersSay)
{
    LineFixture f;
    f.controller->setEditing(true);
    struct Step {
        const char* name;
        size_t index;
        ModifierFlags modifiers;
        std::vector<size_t> atPress, atRelease;
    };
    const Step steps[] = {
        {"a click selects one point and anchors", 5, 0, {5}, {5}},
        {"Shift extends from the anchor", 8, ModifierShift, {5, 6, 7, 8}, {5, 6, 7, 8}},
        {"a plain click on one of several keeps all until a release without drag", 7, 0, {5, 6, 7, 8}, {7}},
        {"Ctrl adds a point", 9, ModifierCommand, {7, 9}, {7, 9}},
        {"Ctrl removes a selected point", 7, ModifierCommand, {9}, {9}},
        {"Shift on the anchor itself leaves nothing", 7, ModifierShift, {}, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        f.send(mouse(Type::MouseDown, f.p(s.index), 1, s.modifiers));
        EXPECT_EQ(f.selectedIndexes(), s.atPress);
        f.send(mouse(Type::MouseUp, f.p(s.index), 1, s.modifiers));
        EXPECT_EQ(f.selectedIndexes(), s.atRelease);
    }
    // The editor hears of every click; Escape without a drag clears and tells it with nothing.
    EXPECT_TRUE(f.editor.events.size() >= 6);
    f.click(f.p(3));
    f.editor.events.clear();
    EXPECT_TRUE(f.send(key(FunctionKey::Escape)));
    EXPECT_TRUE(f.selectedIndexes().empty());
    EXPECT_EQ(f.editor.events, QStringList{QStringLiteral("select(0)")});
    // A press away from every point is not taken by the track.
    EXPECT_FALSE(f.track->respondToClickOrTapAtPoint(f.p(3, 0, 40), mouse(Type::MouseDown, f.p(3, 0, 40))));
}

TEST(BRMapTrackInteraction, EditDragPullsNeighboursOnTheRubberBandUnlessMetaIsHeld)
{
    LineFixture f;
    f.controller->setEditing(true);
    f.click(f.p(10));
    std::vector<Point> before;
    for (size_t i = 0; i < 21; ++i) before.push_back(f.pointOf(i));
    const auto movedBy = [&](size_t i) { return f.pointOf(i).y - before[i].y; };
    const auto above = [&](double dy) { return Point{before[10].x, before[10].y + dy}; };
    const double weights[] = {1, 0.8825, 0.6065, 0.3247, 0.1353, 0.0439, 0};

    // Without Meta the neighbours follow by their weights, up to five points away on each side.
    f.send(mouse(Type::MouseDown, above(0)));
    f.send(mouse(Type::MouseDragged, above(4)));
    f.send(mouse(Type::MouseDragged, above(10)));
    for (size_t k = 0; k <= 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(movedBy(10 + k), 10 * weights[k], 1e-3);
        EXPECT_NEAR(movedBy(10 - k), 10 * weights[k], 1e-3);
    }
    // Meta pressed during the drag: only the selected point moves; released: they follow again.
    InputEvent flags;
    flags.type = Type::FlagsChanged;
    flags.modifiers = ModifierControl;
    f.send(flags);
    EXPECT_NEAR(movedBy(10), 10, 1e-9);
    EXPECT_EQ(movedBy(11), 0);
    flags.modifiers = 0;
    f.send(flags);
    EXPECT_NEAR(movedBy(12), 10 * weights[2], 1e-3);

    // Escape during the drag restores every point, and nothing is committed.
    EXPECT_TRUE(f.send(key(FunctionKey::Escape)));
    for (size_t i = 0; i < 21; ++i) EXPECT_EQ(f.pointOf(i), before[i]) << i;
    f.send(mouse(Type::MouseUp, above(0)));
    EXPECT_TRUE(f.editor.moved.empty());

    // With Meta held from the press only the selected point moves, and the release commits it.
    f.send(mouse(Type::MouseDown, above(0), 1, ModifierControl));
    f.send(mouse(Type::MouseDragged, above(10), 0, ModifierControl));
    EXPECT_EQ(movedBy(9), 0);
    EXPECT_NEAR(movedBy(10), 10, 1e-9);
    f.send(mouse(Type::MouseUp, above(10), 1, ModifierControl));
    EXPECT_EQ(f.editor.moved, std::vector<BRMapCoordinatePtr>{f.coordinate(10)});
}

TEST(BRMapTrackInteraction, CommittedPointsTakeTheInverseProjectedLatitude)
{
    // At zoom 5 a 200-point drag north crosses a few degrees of latitude, where Mercator stretches.
    LineFixture f(5);
    f.controller->setEditing(true);
    f.click(f.p(10));
    const double longitude = f.coordinate(10)->longitude();
    f.send(mouse(Type::MouseDown, f.p(10), 1, ModifierControl));
    f.send(mouse(Type::MouseDragged, f.p(10, 0, 200), 0, ModifierControl));
    const Point dropped = f.pointOf(10);
    f.send(mouse(Type::MouseUp, f.p(10, 0, 200), 1, ModifierControl));
    ASSERT_EQ(f.editor.moved.size(), 1u);
    const BRMapCoordinatePtr expected = f.map().coordinateAtPoint(dropped);
    EXPECT_NEAR(f.coordinate(10)->latitude(), expected->latitude(), 1e-9);
    EXPECT_NEAR(f.coordinate(10)->longitude(), longitude, 1e-9);
    EXPECT_GT(f.coordinate(10)->latitude() - f.coordinate(9)->latitude(), 2.0);
    // And the point is drawn where it was dropped after the next layout.
    f.controller->updateTrackOfController(*f.track);
    EXPECT_NEAR(f.pointOf(10).y, dropped.y, 1e-6);
}

TEST(BRMapTrackInteraction, ACtrlClickThatUnselectsThePressedPointThenDragsMovesWithThePointer)
{
    LineFixture f;
    f.controller->setEditing(true);
    f.click(f.p(5));
    f.click(f.p(12), ModifierCommand);
    const Point start = f.pointOf(5);
    // Ctrl-press on 12 unselects it; the drag still moves point 5 exactly as the pointer moves.
    f.send(mouse(Type::MouseDown, f.p(12), 1, ModifierCommand | ModifierControl));
    ASSERT_EQ(f.selectedIndexes(), std::vector<size_t>{5});
    for (int step = 1; step <= 4; ++step)
        f.send(mouse(Type::MouseDragged, f.p(12, 0, 5.0 * step), 0, ModifierCommand | ModifierControl));
    EXPECT_NEAR(f.pointOf(5).x, start.x, 1e-9);
    EXPECT_NEAR(f.pointOf(5).y, start.y + 20, 1e-9);
    f.send(mouse(Type::MouseUp, f.p(12, 0, 20), 1, ModifierCommand | ModifierControl));
}

TEST(BRMapTrackInteraction, HoverShowsTheLensThePointBubbleWithAltAndTheHandCursor)
{
    LineFixture f;
    const auto& lens = f.markers().hoverMarker();
    const auto& bubble = f.markers().hoverMetricMarker();
    f.send(mouse(Type::MouseMoved, f.p(6, 0, 5)));
    EXPECT_EQ(lens->coordinate(), f.coordinate(6));
    EXPECT_FALSE(lens->isHidden());
    EXPECT_TRUE(bubble->isHidden());
    EXPECT_EQ(f.host.cursor(), Cursor::PointingHand);
    // With Alt the point bubble shows for the hovered point.
    f.send(mouse(Type::MouseMoved, f.p(8, 0, 5), 1, ModifierOption));
    EXPECT_EQ(bubble->coordinate(), f.coordinate(8));
    EXPECT_EQ(bubble->previousCoordinate(), f.coordinate(7));
    EXPECT_FALSE(bubble->isHidden());
    // Off the track: both go and the map's open hand is back.
    f.send(mouse(Type::MouseMoved, f.p(8, 0, 60)));
    EXPECT_TRUE(lens->isHidden());
    EXPECT_TRUE(bubble->isHidden());
    EXPECT_EQ(f.host.cursor(), Cursor::OpenHand);
}
