#include "BRFramework/controls/BRShapeWindowGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

using Edge = BRRectEdge;
constexpr auto Tab = BRShapeAnchorMode::Tab;
constexpr auto Tip = BRShapeAnchorMode::Tip;

BRShapeWindowPlacement placement(Rect anchor, Size content, Rect boundary, BRShapeAnchorMode mode = Tab,
                                 Edge preferred = Edge::MinY, bool centerTip = false)
{
    BRShapeWindowPlacement p;
    p.anchorFrame = anchor;
    p.contentSize = content;
    p.boundary = boundary;
    p.anchorMode = mode;
    p.preferredEdge = preferred;
    p.centerTip = centerTip;
    return p;
}

} // namespace

TEST(BRShapeWindowGeometry, TabPopoverBelowItsButton)
{
    // 300 × 200 content under a 60 × 20 button: 320 × 242, the top 2 pt above the button, the left
    // side 22 pt left of it, the content 10 pt inside.
    const auto p = placement({100, 300, 60, 20}, {300, 200}, {0, 0, 800, 600});
    const auto t = p.target();
    EXPECT_EQ(t.edge, Edge::MinY);
    EXPECT_EQ(t.frame, Rect(78, 80, 320, 242));
    EXPECT_EQ(t.frame.maxY(), 320.0 + 2.0);
    EXPECT_EQ(p.clientViewOrigin(t.edge), Point(10, 10));
    EXPECT_EQ(p.zoomStartFrame(t.edge), Rect(100, 302, 60, 20));
}

TEST(BRShapeWindowGeometry, EdgeOrderPreferredOppositeOtherAxisThenForced)
{
    struct Case {
        const char* name;
        Rect anchor;
        Rect boundary;
        Edge preferred;
        Edge expected;
        Rect frame;
    };
    const Case cases[] = {
        {"room below", {100, 300, 60, 20}, {0, 0, 800, 600}, Edge::MinY, Edge::MinY, {78, 80, 320, 242}},
        {"near the bottom: above", {100, 100, 60, 20}, {0, 0, 800, 600}, Edge::MinY, Edge::MaxY, {78, 100, 320, 242}},
        {"no room up or down: right", {100, 140, 60, 20}, {0, 0, 800, 300}, Edge::MinY, Edge::MaxX, {100, 0, 382, 220}},
        {"and not right: left", {600, 140, 60, 20}, {0, 0, 800, 300}, Edge::MinY, Edge::MinX, {280, 0, 382, 220}},
        {"preferred above, room only below", {100, 500, 60, 20}, {0, 0, 800, 600}, Edge::MaxY, Edge::MinY, {78, 280, 320, 242}},
        {"preferred left, room only right", {20, 300, 60, 20}, {0, 0, 800, 600}, Edge::MinX, Edge::MaxX, {20, 120, 382, 220}},
        {"preferred left, no room sideways: below", {20, 300, 60, 20}, {0, 0, 300, 600}, Edge::MinX, Edge::MinY,
         {-2, 80, 320, 242}},
        {"preferred left, no room sideways or below: above", {20, 100, 60, 20}, {0, 0, 300, 600}, Edge::MinX, Edge::MaxY,
         {-2, 100, 320, 242}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = placement(c.anchor, {300, 200}, c.boundary, Tab, c.preferred).target();
        EXPECT_EQ(t.edge, c.expected);
        EXPECT_EQ(t.frame, c.frame);
    }

    // Nothing fits anywhere: the preferred edge unchecked, slid as far as its room allows.
    const auto forced = placement({200, 140, 60, 20}, {300, 200}, {0, 0, 500, 300}, Tab, Edge::MinY).target();
    EXPECT_EQ(forced.edge, Edge::MinY);
    EXPECT_EQ(forced.frame, Rect(178, -80, 320, 242));
}

TEST(BRShapeWindowGeometry, TipAnchorAreaAndCentring)
{
    // A 40 × 40 target in tip mode: a 28 × 18 area centred across the edge at its bottom end; the
    // window trunc((width − 18) / 2) left of the area with centerTip, else 20 pt.
    const Rect target{200, 300, 40, 40};
    for (bool centred : {false, true}) {
        SCOPED_TRACE(centred);
        const auto p = placement(target, {300, 200}, {0, 0, 800, 600}, Tip, Edge::MinY, centred);
        EXPECT_EQ(p.windowAnchorSize(Edge::MinY), Size(28, 18));
        const Rect area = p.anchorFrameOnEdge(Edge::MinY);
        EXPECT_EQ(area, Rect(206, 300, 28, 18));
        const auto t = p.target();
        EXPECT_EQ(t.frame.width(), 320);
        EXPECT_EQ(area.minX() - t.frame.minX(), centred ? std::trunc((320 - 18) / 2.0) : 20.0);
    }

    struct AreaCase {
        Rect target;
        Edge edge;
        Rect area;
    };
    const AreaCase areas[] = {
        {{200, 300, 40, 40}, Edge::MaxY, {206, 322, 28, 18}},   // at the top end
        {{200, 300, 40, 40}, Edge::MinX, {200, 306, 18, 28}},   // the left end, centred vertically
        {{200, 300, 40, 40}, Edge::MaxX, {222, 306, 18, 28}},   // the right end
        {{200, 300, 30, 10}, Edge::MaxX, {215, 300, 18, 10}},   // never left of the centre
        {{200, 300, 10, 30}, Edge::MaxY, {200, 315, 10, 18}},   // never below it
        {{200.5, 300.5, 10, 10}, Edge::MinY, {201, 301, 10, 10}}, // whole points, halves away from zero
        {{200, 300, 9, 9}, Edge::MinX, {200, 300, 9, 9}},       // small targets keep their size
    };
    for (const AreaCase& c : areas) {
        SCOPED_TRACE(static_cast<int>(c.edge));
        EXPECT_EQ(placement(c.target, {300, 200}, {}, Tip).anchorFrameOnEdge(c.edge), c.area);
    }

    // Window sizes per axis and the client origins beside the anchor area.
    const auto p = placement(target, {300, 200}, {}, Tip);
    EXPECT_EQ(p.windowContentSizeForEdge(Edge::MinY), Size(320, 240));
    EXPECT_EQ(p.windowContentSizeForEdge(Edge::MinX), Size(340, 220));
    EXPECT_EQ(p.clientViewOrigin(Edge::MinX), Point(10, 10));
    EXPECT_EQ(p.clientViewOrigin(Edge::MaxX), Point(30, 10));
    EXPECT_EQ(p.clientViewOrigin(Edge::MaxY), Point(10, 30));
}

TEST(BRShapeWindowGeometry, SlidesAlongTheEdgeAsFarAsItsRoomAllows)
{
    struct Case {
        const char* name;
        Rect anchor;
        BRShapeAnchorMode mode;
        Edge preferred;
        Point origin;
    };
    const Case cases[] = {
        // 30 pt out on the right; room 320 − 60 − 22 − 20 = 218.
        {"30 out right", {532, 300, 60, 20}, Tab, Edge::MinY, {510 - 30, 80}},
        // A 250-wide anchor leaves 320 − 250 − 22 − 20 = 28 pt of room, and 20 − 7 more where the
        // window's edge would still cut the popover (the anchor then comes as close to the
        // bubble's end as its corner radius): the whole 30 pt. 45 pt out, it stops at 41.
        {"room ends", {532, 300, 250, 20}, Tab, Edge::MinY, {510 - 30, 80}},
        {"room ends, further out", {547, 300, 250, 20}, Tab, Edge::MinY, {525 - 41, 80}},
        {"out left", {10, 300, 60, 20}, Tab, Edge::MinY, {0, 80}},
        // Left of the anchor, 80 pt under the bottom; room 220 − 3 × 20.
        {"out at the bottom", {600, 100, 60, 20}, Tab, Edge::MinX, {280, 0}},
        // A tab on a side edge has no room towards the top; a centred tip has 220 − 20 − 105.
        {"tab out at the top", {600, 590, 60, 20}, Tab, Edge::MinX, {280, 410}},
        {"tip out at the top", {600, 590, 10, 10}, Tip, Edge::MinX, {280, 485 - 95}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = placement(c.anchor, {300, 200}, {0, 0, 800, 600}, c.mode, c.preferred).target();
        EXPECT_EQ(t.edge, c.preferred);
        EXPECT_EQ(t.frame.origin, c.origin);
    }
    // Wider than the boundary and already at its left: it stays, partly outside.
    const auto wide = placement({10, 300, 60, 20}, {300, 200}, {0, 0, 300, 600}).target();
    EXPECT_EQ(wide.frame, Rect(-12, 80, 320, 242));
}

TEST(BRShapeWindowGeometry, RevealStepsAndTheirTimes)
{
    const Rect t{100, 100, 300, 200};
    const Rect c{10, 10, 200, 120};
    const double d = std::hypot(300.0, 200.0) / 4500.0;
    EXPECT_NEAR(d, 0.08, 0.0002);

    const auto tab = BRShapeRevealSteps(t, c, Edge::MinY, Tab);
    ASSERT_EQ(tab.size(), 1u);
    EXPECT_EQ(tab[0].frame, t);
    EXPECT_EQ(tab[0].clipFrame, c);
    EXPECT_DOUBLE_EQ(tab[0].duration, d);
    EXPECT_EQ(tab[0].timing, TimingFunction(0.2, 0.8, 0.5, 0.95));

    struct Case {
        Edge edge;
        Rect strip;
        Rect clip;
    };
    const Case cases[] = {
        {Edge::MinX, {310, 100, 90, 200}, {10, 10, 0, 120}},
        {Edge::MinY, {100, 230, 300, 70}, {10, 10, 200, 0}},
        {Edge::MaxX, {100, 100, 10, 200}, {10, 10, 0, 120}},
        {Edge::MaxY, {100, 100, 300, 10}, {10, 10, 200, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.edge));
        const auto steps = BRShapeRevealSteps(t, c, k.edge, Tip);
        ASSERT_EQ(steps.size(), 2u);
        EXPECT_EQ(steps[0].frame, k.strip);
        EXPECT_EQ(steps[0].clipFrame, k.clip);
        EXPECT_NEAR(steps[0].duration, 0.016, 0.0001);
        EXPECT_EQ(steps[0].timing, TimingFunction::named(TimingFunction::Name::EaseIn));
        EXPECT_EQ(steps[1].frame, t);
        EXPECT_EQ(steps[1].clipFrame, c);
        EXPECT_DOUBLE_EQ(steps[1].duration, d);
        EXPECT_EQ(steps[1].timing, TimingFunction::named(TimingFunction::Name::EaseOut));
    }
}

TEST(BRShapeWindowGeometry, TabBubble)
{
    // The 320 × 242 popover of a 60 × 20 button at (22, 220) in the window: a 68-pt tab from
    // x = 18 to 86, body corners of radius 7, tab corners 3 (11 with a round anchor border).
    const Rect bounds{0, 0, 320, 242};
    const Rect anchor{22, 220, 60, 20};
    const BezierPath path = BRShapeBubblePath(bounds, anchor, Edge::MinY, {});
    EXPECT_EQ(path.elementAt(0).points[0], Point(18 + 3, 242));
    EXPECT_EQ(path.bounds(), bounds);
    struct Probe {
        Point at;
        bool inside;
    };
    const Probe probes[] = {
        {{18.5, 235}, true},   {{17.5, 235}, false}, {{85.5, 235}, true}, {{86.5, 235}, false},
        {{10, 219}, true},     {{10, 221}, false},  // body top at 220 beside the tab
        {{17.5, 220.5}, true},                      // inside the concave fillet's corner
        {{2.3, 2.3}, true},    {{1.9, 1.9}, false}, // radius 7 at the body corners
        {{18.6, 241.4}, false},                     // the tab's corner is rounded
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.at.x << "," << p.at.y);
        EXPECT_EQ(path.containsPoint(p.at), p.inside);
    }

    BRShapeBubbleStyle round;
    round.drawsRoundAnchorBorder = true;
    EXPECT_EQ(BRShapeBubblePath(bounds, anchor, Edge::MinY, round).elementAt(0).points[0], Point(18 + 11, 242));
    BRShapeBubbleStyle set;
    set.roundAnchorRadius = 5;
    EXPECT_EQ(BRShapeBubblePath(bounds, anchor, Edge::MinY, set).elementAt(0).points[0], Point(18 + 5, 242));

    // Every edge: a point inside the tab next to the anchor and one just beyond the tab's margin.
    struct EdgeCase {
        Edge edge;
        Rect bounds;
        Rect anchor;
        Point inTab, besideTab;
    };
    const EdgeCase edges[] = {
        {Edge::MaxY, {0, 0, 320, 242}, {22, 2, 60, 20}, {19, 3}, {17, 3}},
        {Edge::MinX, {0, 0, 382, 220}, {320, 180, 60, 20}, {379, 179}, {379, 177}},
        {Edge::MaxX, {0, 0, 382, 220}, {2, 180, 60, 20}, {3, 180}, {3, 178}},
    };
    for (const EdgeCase& c : edges) {
        SCOPED_TRACE(static_cast<int>(c.edge));
        const BezierPath p = BRShapeBubblePath(c.bounds, c.anchor, c.edge, {});
        EXPECT_TRUE(p.containsPoint(c.inTab));
        EXPECT_FALSE(p.containsPoint(c.besideTab));
        EXPECT_TRUE(p.containsPoint({c.bounds.midX(), c.bounds.midY()}));
    }
}

TEST(BRShapeWindowGeometry, TipBubble)
{
    BRShapeBubbleStyle tip;
    tip.anchorMode = Tip;
    // A 28 × 18 area on edge 1: half-angle atan(14 / 18) ≈ 37.9°, the apex rounded with radius 3.
    const double theta = BRShapeTipHalfAngle({28, 18}, Edge::MinY);
    EXPECT_NEAR(theta * 180.0 / M_PI, 37.87, 0.01);
    const Rect bounds{0, 0, 320, 240};
    const BezierPath path = BRShapeBubblePath(bounds, {20, 220, 28, 18}, Edge::MinY, tip);
    const Point tangent = path.elementAt(0).points[0];
    const Point baseEnd = path.elementAt(1).points[0];
    EXPECT_EQ(baseEnd, Point(20, 222));
    EXPECT_NEAR((tangent.x - baseEnd.x) / (tangent.y - baseEnd.y), 14.0 / 18.0, 1e-9);
    EXPECT_NEAR(path.bounds().maxY(), 240 - 3 / std::sin(theta) + 3, 1e-6);
    EXPECT_TRUE(path.containsPoint({34, 236}));  // under the apex
    EXPECT_FALSE(path.containsPoint({22, 236})); // beside the tip

    // A 40 × 30 tip bubble is drawn at 84 × 54, centred along the edge and keeping the side that
    // faces the anchor; 54 × 84 on edge 0.
    const Rect small{0, 0, 40, 30};
    const Rect below = BRShapeBubblePath(small, {6, 12, 28, 18}, Edge::MinY, tip).bounds();
    EXPECT_EQ(below.minX(), -22);
    EXPECT_EQ(below.maxX(), 62);
    EXPECT_EQ(below.minY(), -24);
    const Rect left = BRShapeBubblePath(small, {22, 1, 18, 28}, Edge::MinX, tip).bounds();
    EXPECT_EQ(left.minX(), -14);
    EXPECT_EQ(left.minY(), -27);
    EXPECT_EQ(left.maxY(), 57);
}

TEST(BRShapeWindowGeometry, BubbleWithoutAnchorOrArea)
{
    const Rect bounds{0, 0, 100, 60};
    EXPECT_EQ(BRShapeBubblePath(bounds, {}, Edge::MinY, {}).elements(), BezierPath::roundedRect(bounds, 10, 10).elements());
    EXPECT_EQ(BRShapeBubblePath(bounds, {10, 10, 0, 20}, Edge::MaxY, {}).elements(),
              BezierPath::roundedRect(bounds, 10, 10).elements());
    EXPECT_TRUE(BRShapeBubblePath({0, 0, 0, 60}, {10, 10, 20, 20}, Edge::MinY, {}).isEmpty());
    EXPECT_TRUE(BRShapeBubblePath({0, 0, 100, -1}, {10, 10, 20, 20}, Edge::MinY, {}).isEmpty());
}
