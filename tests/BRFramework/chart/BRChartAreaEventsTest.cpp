/*
 * Drives a chart's main area with made-up presses, drags, wheels, pinches and pointer moves, and
 * checks which leaf reacts and how. Except in the accessory test, events enter at the main area
 * with a point in its coordinates, so a target layer's centre is converted before it is used. The
 * main area picks the leaf by position and remembers it as the clicked area until the release; a
 * leaf that holds the press also gets the later drags, wherever the pointer goes. A recording host
 * supplies the key state of the window and collects cursors, menus and accessory windows. Animated
 * results are read after a stepped clock has been advanced.
 */
#include "ChartAreaTestSupport.h"
#include "ChartHostTestSupport.h"

#include "support/SteppedClock.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace charttest;

namespace {

// Two leaves side by side (A left, B right) in a 601 x 300 chart with a host.
struct TwoLeaves : Chart {
    // 601 points make two columns of 300 with a divider of 1 point between them, which the divider
    // test relies on.
    explicit TwoLeaves(const QString& ids = "AB") : Chart({601, 300})
    {
        main->setChartHost(&host);
        add(ids);
        preferences->setAutoLayoutSeriesSideBySide(true);
        main->arrangeSeries(true);
    }
    // The host is a member of this struct and so is destroyed before the base class Chart and its
    // main area. Detaching it here keeps the main area from holding a pointer to a dead host
    // during its own teardown.
    ~TwoLeaves() { main->setChartHost(nullptr); }
    // Takes the first leaf of a column, without a bounds check: the column must exist and have at
    // least one sub-area.
    BRChartArea& leaf(size_t column) const { return *main->areas()[column]->areas()[0]; }
    // A point of a layer inside the chart, in the main area's coordinates.
    Point inMain(const LayerPtr& layer, Point p) const { return layer->convertPointToLayer(p, main->layer().get()); }
    // The midpoint is taken from the layer's bounds, thus in its own coordinates, and then
    // converted. The layer has to be in the main area's layer tree at that moment, so take the
    // point before removing layers.
    Point centreOf(const LayerPtr& layer) const
    {
        return inMain(layer, {layer->bounds().midX(), layer->bounds().midY()});
    }
    RecordingHost host;
};

InputEvent event(InputEventType type, Point at, int clicks = 1, ModifierFlags modifiers = 0)
{
    InputEvent e;
    e.type = type;
    e.location = at;
    e.clickCount = clicks;
    e.modifiers = modifiers;
    e.button = MouseButton::Left;
    return e;
}

// Leaves the location unset, because the point under the pointer is handed to scrollWheelWithEvent
// separately.
InputEvent wheel(double dx, double dy, bool precise)
{
    InputEvent e;
    e.type = InputEventType::ScrollWheel;
    e.scrollingDeltaX = dx;
    e.scrollingDeltaY = dy;
    e.hasPreciseScrollingDeltas = precise;
    return e;
}

// Press and release at the same point. The click count and the modifiers travel with the press
// only; the release gets no event.
void click(BRChartMainArea& main, Point at, int clicks = 1, ModifierFlags modifiers = 0)
{
    main.mouseClickedAtPoint(at, event(InputEventType::MouseDown, at, clicks, modifiers));
    main.mouseClickEndedAtPoint(at, 0.0);
}

} // namespace

TEST(BRChartAreaEvents, ScopeBarPressesCountOnlyWhileTheWindowIsKey)
{
    TwoLeaves chart("ABC");
    // Three series side by side give three leaves; put C into A's leaf to have two buttons.
    BRChartArea& left = chart.leaf(0);
    // The move brings C to the front of A's leaf, so a press on A's button has a visible effect:
    // the selection changes from C to A.
    chart.main->areaContainingSeries(chart.series("C").get())->moveSeries(chart.series("C").get(), &left, false, false);
    chart.main->layout(true);
    ASSERT_EQ(describe(left), "A C*");
    const auto button = left.scopeBar()->buttonRepresentingObject(chart.series("A").get());
    const Point at = chart.centreOf(button->layer());

    chart.host.key = false;
    click(*chart.main, at);
    EXPECT_EQ(describe(left), "A C*") << "not key: the press does nothing";
    EXPECT_FALSE(left.holdsPress());

    // Same button and same point as before. Only the key flag differs, so the new selection can
    // come from nothing else.
    chart.host.key = true;
    click(*chart.main, at);
    EXPECT_EQ(describe(left), "A* C");
}

TEST(BRChartAreaEvents, DoubleClicksZoomOneStepWheelsZoomOrScrollAndSeriesWithoutZoomIgnoreThem)
{
    // Declared before the chart, so it outlives it: locals are destroyed in reverse order.
    testsupport::SteppedClock clock;
    TwoLeaves chart;
    BRChartArea& leaf = chart.leaf(0);
    const auto controller = leaf.selectedDisplayController();
    const Point axis = chart.centreOf(controller->horizontalAxisLayer());
    const Point content = chart.centreOf(controller->contentLayer());
    const auto zoom = [&] { return chart.preferences->horizontalZoom(); };

    click(*chart.main, axis, 2);
    // The clock moves on before the zoom is read and before the next double click, so that the
    // second one starts from a settled 2 and comes back to 1.
    clock.advance(0.3);
    EXPECT_EQ(zoom(), 2.0) << "a double click on the axis zooms in one step";
    click(*chart.main, axis, 2, ModifierShift);
    clock.advance(0.3);
    EXPECT_EQ(zoom(), 1.0) << "with Shift out";

    // Expectations for a series that supports zoom; for one that doesn't, the loop below replaces
    // them with "nothing changes".
    struct Case {
        const char* name;
        InputEvent wheel;
        double zoomAfter;      // from 3
        double scrolledBy;     // at once
        bool pagingAnimation;
    };
    // With precise deltas the sideways part must clearly outweigh the vertical one: 10 to 3 is
    // refused, 10 to 2 scrolls by the delta itself. Without precise deltas one vertical notch
    // changes the zoom by 1, from 3 to 4 or 2, and a sideways notch starts a paging animation
    // instead of moving at once.
    const Case cases[] = {
        {"trackpad 10, 3: not sideways enough", wheel(10, 3, true), 3, 0, false},
        {"trackpad 10, 2: scrolls 10 at once", wheel(10, 2, true), 3, 10, false},
        {"wheel down: zooms out", wheel(0, -1, false), 2, 0, false},
        {"wheel up: zooms in", wheel(0, 1, false), 4, 0, false},
        {"wheel sideways: scrolls animated", wheel(1, 0, false), 3, 0, true},
    };
    for (bool zooms : {true, false}) {
        chart.series("A")->setSupportsZoom(zooms);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (zooms ? "" : ", series without zoom"));
            // Zoom and offset are set afresh for each case, since the case before may have changed
            // both. The clock is advanced so that setting the zoom is over before the wheel
            // arrives.
            leaf.setHorizontalZoomAbsolute(3.0);
            clock.advance(0.3);
            controller->setNewScrollOffset({-100, 0});
            // Read back instead of taken as -100, so that the check compares only the distance
            // scrolled.
            const double before = controller->scrollOffset().x;
            chart.main->scrollWheelWithEvent(c.wheel, content);
            // Checked before the clock moves: a trackpad scroll has to be there already, while the
            // animated sideways wheel has moved by 0 so far and shows only as paging in progress.
            EXPECT_EQ(controller->scrollOffset().x, before + (zooms ? c.scrolledBy : 0));
            EXPECT_EQ(controller->pagingInProgress(), zooms && c.pagingAnimation);
            // Gives zoom and paging animations time to end, both for the zoom check and so that
            // nothing runs on into the next case.
            clock.advance(0.5);
            EXPECT_EQ(zoom(), zooms ? c.zoomAfter : 3.0);
        }
        // A pinch of 0.5 multiplies by 1.5; a pan scrolls by its value.
        InputEvent pinch;
        pinch.type = InputEventType::Magnify;
        pinch.magnification = 0.5;
        leaf.setHorizontalZoomAbsolute(2.0);
        // 2.0 * (1 + 0.5) = 3.0, read without advancing the clock: a pinch follows the fingers and
        // takes effect at once.
        chart.main->magnifyWithEvent(pinch, content, 0.0);
        EXPECT_EQ(zoom(), zooms ? 3.0 : 2.0);
        controller->setNewScrollOffset({-100, 0});
        const double before = controller->scrollOffset().x;
        // A pan is a sequence of begin, value and end. The begin picks the leaf under the point,
        // the value carries no position of its own, and the end lets the leaf go again.
        chart.main->panBeganAtPoint(content);
        chart.main->panHorizontallyWithValue(-30);
        chart.main->panEndedAtPoint(content);
        EXPECT_EQ(controller->scrollOffset().x, before + (zooms ? -30 : 0));
        EXPECT_EQ(chart.main->clickedArea(), nullptr) << "the pan's end arrives";
    }
}

TEST(BRChartAreaEvents, PressesRouteToTheLeafUnderThePointerWhichKeepsTheGesture)
{
    TwoLeaves chart;
    BRChartArea& left = chart.leaf(0);
    BRChartArea& right = chart.leaf(1);
    const auto a = left.selectedDisplayController();
    const auto b = right.selectedDisplayController();

    // A press outside every area, and its release, do nothing.
    chart.main->mouseClickedAtPoint({-5, 150}, event(InputEventType::MouseDown, {-5, 150}));
    EXPECT_EQ(chart.main->clickedArea(), nullptr);
    // The release has no clicked area to go to and must cope with that.
    chart.main->mouseClickEndedAtPoint({-5, 150}, 0.0);

    // A press the display controller declines (none of its layers is under the point: here they
    // are taken out) leaves no drag target, so the next events are routed by position again.
    const Point inA = chart.centreOf(a->contentLayer());
    // The point was computed above, while the layer was still in the tree; after this call it
    // could no longer be converted.
    a->removeLayers();
    chart.main->mouseClickedAtPoint(inA, event(InputEventType::MouseDown, inA));
    // Being the clicked area and holding the press are two separate states: the leaf was hit by
    // position, but nothing in it took the press.
    EXPECT_EQ(chart.main->clickedArea(), &left);
    EXPECT_FALSE(left.holdsPress());
    chart.main->mouseClickEndedAtPoint(inA, 0.0);
    // Puts the layers back under the leaf and lays them out again, since the drag below needs A's
    // plot in place.
    a->setParentLayer(left.layer());
    chart.main->layout(true);

    // Moving from A's button to B's: A hears the exit (its highlight goes) and B the move.
    const auto buttonOf = [&](BRChartArea& leaf) { return leaf.scopeBar()->items().back(); };
    // No tool menu is set here, so the last item of each bar is the button of its only series.
    chart.main->mouseMovedAtPoint(chart.centreOf(buttonOf(left)->layer()));
    EXPECT_EQ(chart.main->mouseMovedArea(), &left);
    EXPECT_EQ(left.scopeBar()->findHighlightButton(), buttonOf(left).get());
    chart.main->mouseMovedAtPoint(chart.centreOf(buttonOf(right)->layer()));
    EXPECT_EQ(chart.main->mouseMovedArea(), &right);
    EXPECT_EQ(left.scopeBar()->findHighlightButton(), nullptr);
    EXPECT_EQ(right.scopeBar()->findHighlightButton(), buttonOf(right).get());
    // Leaving the chart altogether clears the highlight and the remembered area, just as moving to
    // another leaf does for the one left behind.
    chart.main->respondToMouseExit();
    EXPECT_EQ(right.scopeBar()->findHighlightButton(), nullptr);
    EXPECT_EQ(chart.main->mouseMovedArea(), nullptr);

    const Point start = chart.centreOf(a->contentLayer());
    const Point intoB = chart.centreOf(b->contentLayer());
    // A drag from A's plot into B stays with A, in A's coordinates.
    chart.main->mouseClickedAtPoint(start, event(InputEventType::MouseDown, start));
    EXPECT_TRUE(left.holdsPress());
    // The first drag stays 40 points inside A, the second ends in B. The distance passed along is
    // measured from the start of the press, not from the previous drag.
    for (const Point p : {Point(start.x + 40, start.y), intoB})
        chart.main->mouseDraggedToPoint(p, p.x - start.x, 0.0, event(InputEventType::MouseDragged, p));
    EXPECT_EQ(chart.main->clickedArea(), &left);
    chart.main->mouseClickEndedAtPoint(intoB, 0.0);
    EXPECT_FALSE(left.holdsPress());
    // The finished drag leaves one selection in A and none in B, although the release happened
    // over B.
    EXPECT_EQ(a->selections()->size(), 1u);
    EXPECT_TRUE(b->selections()->empty());
    EXPECT_EQ(chart.main->clickedArea(), nullptr);
}

TEST(BRChartAreaEvents, ADividerDragsWithTheResizeCursorUntilTheRelease)
{
    TwoLeaves chart;
    // The middle of the 1-point gap: the left column ends at 300 and the right one starts at 301.
    const double divider = chart.main->areas()[0]->frame().maxX() + 0.5; // 300.5
    chart.main->mouseMovedAtPoint({divider, 150});
    ASSERT_FALSE(chart.host.cursors.empty());
    EXPECT_EQ(chart.host.cursors.back(), Cursor::ResizeLeftRight);
    chart.main->mouseMovedAtPoint({150, 150});
    EXPECT_EQ(chart.host.cursors.back(), Cursor::Arrow);

    // The outer edge is no divider: the press goes to the leaf.
    chart.main->mouseClickedAtPoint({1, 150}, event(InputEventType::MouseDown, {1, 150}));
    // -1 stands for "no divider is being dragged".
    EXPECT_EQ(chart.main->splittingAreaIndex(), -1);
    EXPECT_EQ(chart.main->clickedArea(), &chart.leaf(0));
    chart.main->mouseClickEndedAtPoint({1, 150}, 0.0);

    chart.main->mouseClickedAtPoint({divider, 150}, event(InputEventType::MouseDown, {divider, 150}));
    // The divider between columns 0 and 1 has the index of the area after it. The area being split
    // is the parent of the two columns, here the main area itself.
    EXPECT_EQ(chart.main->splittingAreaIndex(), 1);
    EXPECT_EQ(chart.main->splittingArea(), chart.main.get());
    // Emptied so that the comparison after the first drag sees only the cursors set by that drag.
    chart.host.cursors.clear();
    const auto dragTo = [&](double x) {
        chart.main->mouseDraggedToPoint({x, 150}, x - divider, 0.0, event(InputEventType::MouseDragged, {x, 150}));
    };
    dragTo(divider + 60);
    // The column follows the pointer: 300 + 60 = 360.
    EXPECT_EQ(chart.main->areas()[0]->frame().width(), 360);
    EXPECT_EQ(chart.host.cursors, std::vector<Cursor>{Cursor::ResizeLeftRight});
    // Beyond the right column's minimum the divider stops, and follows again only once the
    // pointer has come back to it.
    dragTo(divider + 300);
    // At divider + 300 the pointer is at 600.5, which would leave the right column no width at
    // all, so it stays at its minimum. The cursor then shows the one direction still open.
    EXPECT_EQ(chart.main->areas()[1]->frame().width(), BRChartArea::kMinimumSplitWidth);
    EXPECT_EQ(chart.host.cursors.back(), Cursor::ResizeLeft);
    // Still past the stop: following the pointer to 550.5 would leave the right column just 50
    // points.
    dragTo(divider + 250);
    EXPECT_EQ(chart.main->areas()[1]->frame().width(), BRChartArea::kMinimumSplitWidth);
    chart.main->mouseClickEndedAtPoint({divider + 250, 150}, 0.0);
    EXPECT_EQ(chart.host.cursors.back(), Cursor::Arrow);
    EXPECT_EQ(chart.main->splittingAreaIndex(), -1);
    EXPECT_EQ(chart.main->splittingArea(), nullptr);
}

TEST(BRChartAreaEvents, AltOpensTheAlternateAccessoryAndAskingForItReopensAtTheSameButton)
{
    TwoLeaves chart;
    chart.series("A")->setDisplaysAccessoryButton(true);
    // Arranging again rebuilds the bar from the changed series, so the button is looked up only
    // afterwards; the assertion below confirms that it has its accessory part.
    chart.main->arrangeSeries(true);
    BRChartArea& leaf = chart.leaf(0);
    const auto button = leaf.scopeBar()->buttonRepresentingObject(chart.series("A").get());
    ASSERT_TRUE(button && button->displayAccessoryButton());

    for (bool alt : {false, true}) {
        SCOPED_TRACE(alt);
        chart.host.opened.clear();
        // The Alt of the press that reached the popup part chooses the form.
        const Point corner = leaf.scopeFrame().origin;
        // Sent straight to the leaf, with a point in the leaf's coordinates. This press only
        // supplies the modifiers; the popup itself is triggered by calling the scope bar's
        // delegate method by hand.
        leaf.respondToClickOrTapAtPoint(
            corner, event(InputEventType::MouseDown, corner, 1, alt ? ModifierFlags(ModifierOption) : 0));
        leaf.respondToClickOrTapEndAtPoint(corner, 0.0);
        leaf.BRScopeBarDidSelectPopupForButton(*leaf.scopeBar(), *button);
        ASSERT_EQ(chart.host.opened.size(), 1u);
        EXPECT_EQ(chart.host.opened[0].alternate, alt);
        EXPECT_EQ(chart.host.opened[0].button, button);
        // Opening the window must leave the button in its resting state, with no pressed or
        // highlighted look behind.
        EXPECT_FALSE(button->pressed() || button->popupPressed() || button->highlighted());
        EXPECT_TRUE(leaf.hasAccessoryWindow());
    }

    // Asking for the alternate form closes the popover and opens the alternate one at the same
    // button, anchored at its rectangle in the chart.
    chart.host.opened.clear();
    leaf.requestAlternateViewControllerForSeries(chart.series("A"));
    EXPECT_EQ(chart.host.closed, 1);
    ASSERT_EQ(chart.host.opened.size(), 1u);
    EXPECT_TRUE(chart.host.opened[0].alternate);
    EXPECT_EQ(chart.host.opened[0].button, button);
    // The anchor is in the main area's coordinates, so the button layer's origin is converted
    // while its size is taken as it is.
    EXPECT_EQ(chart.host.opened[0].anchor.origin, chart.inMain(button->layer(), {0, 0}));
    EXPECT_EQ(chart.host.opened[0].anchor.size, button->layer()->bounds().size);

    // A menu button records its area as the menu area while the menu is open.
    auto menuButton = leaf.scopeBar()->addButtonWithTitle("More", std::nullopt, QImage());
    // With a menu set, the same delegate call opens the menu and not an accessory window.
    menuButton->setMenu(std::make_shared<PopupMenu>());
    BRChartArea* whileOpen = nullptr;
    // Captured from inside the open menu, because the menu area is cleared again by the time the
    // delegate call returns.
    chart.host.whileMenuOpen = [&] { whileOpen = chart.main->menuArea(); };
    leaf.BRScopeBarDidSelectPopupForButton(*leaf.scopeBar(), *menuButton);
    EXPECT_EQ(chart.host.menus, 1);
    EXPECT_EQ(whileOpen, &leaf);
    EXPECT_EQ(chart.main->menuArea(), nullptr);
}
