/*
 * Feeds synthetic mouse, key, pinch and scroll events to the controller and checks how each is
 * read: as a click, a pan, a zoom or nothing at all. Small helpers build the events, and results
 * are read from the map's pixel origin and zoom, the performance mode and the recorded interaction
 * events. Many tests probe a threshold from both sides. Event timestamps and the SteppedClock are
 * separate: the first space out pinch events, the second drives animations and delayed clicks.
 */
#include "BRFramework/map/BRMapController.h"

#include "BRFramework/map/BRMapPlacesController.h"
#include "MapControllerTestSupport.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

#include <cmath>

using maptest::ControllerFixture;
using maptest::key;
using maptest::mouse;
using platform::InputEvent;
using platform::InputEventType;
using platform::Point;
using testsupport::SteppedClock;
namespace FunctionKey = platform::FunctionKey;

namespace {

// The pointer rests at the middle of the 800 by 600 view. The precise flag decides the meaning:
// precise deltas pan the map, others zoom it by steps.
InputEvent scroll(double dx, double dy, bool precise)
{
    InputEvent e;
    e.type = InputEventType::ScrollWheel;
    e.location = {400, 300};
    e.scrollingDeltaX = dx;
    e.scrollingDeltaY = dy;
    e.hasPreciseScrollingDeltas = precise;
    return e;
}

// The timestamp, in seconds, is given by the caller because a continuous pinch is thinned out by
// the time between its events.
InputEvent pinch(platform::EventPhase phase, double magnification, double timestamp)
{
    InputEvent e;
    e.type = InputEventType::Magnify;
    e.location = {400, 300};
    e.phase = phase;
    e.magnification = magnification;
    e.timestamp = timestamp;
    return e;
}

} // namespace

TEST(BRMapInteractionTest, APressAndReleaseCloseTogetherIsAClickADragIsNot)
{
    // The limit is exclusive, so exactly 2.0 points is no click. The diagonal case moves 1.3435 on
    // both axes, a straight distance of 1.9; adding the axes would give 2.687 and wrongly refuse
    // it.
    struct Case {
        const char* name;
        Point release;
        bool drag;
        bool reported;
    } cases[] = {
        {"1.9 points", {301.9, 200}, false, true},
        {"2.0 points", {302.0, 200}, false, false},
        {"diagonal 1.9", {301.3435, 201.3435}, false, true},
        {"a drag, even back to the start", {300, 200}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case starts the event list empty, so its size is the count for
        // this case alone.
        ControllerFixture f;
        const auto origin = f.map().pixelOrigin();
        f.controller->handleEvent(mouse(InputEventType::MouseDown, {300, 200}));
        if (c.drag) {
            f.controller->handleEvent(mouse(InputEventType::MouseDragged, {340, 180}));
            // The map follows the pointer: 40 to the right takes the origin 40 to the left. The
            // pointer's y falls by 20 and the origin's y falls too, since view y grows upwards and
            // pixel y downwards.
            EXPECT_EQ(f.map().pixelOrigin().x, origin.x - 40);
            EXPECT_EQ(f.map().pixelOrigin().y, origin.y - 20);
            // Back at the press point the release is 0 points away, so only the memory of the drag
            // can keep it from counting as a click.
            f.controller->handleEvent(mouse(InputEventType::MouseDragged, {300, 200}));
        }
        f.controller->handleEvent(mouse(InputEventType::MouseUp, c.release));
        EXPECT_EQ(f.interaction.events.size(), c.reported ? 1 : 0);
        EXPECT_EQ(f.preferences->performanceMode(), 0);
    }
}

TEST(BRMapInteractionTest, TwoPlaceClicksWithinAQuarterSecondAreOneDoubleClick)
{
    SteppedClock clock;
    ControllerFixture f;
    auto coordinate = f.map().coordinateAtPoint({300, 200});
    f.controller->setPlaces({f.controller->makePlaceAtCoordinate(coordinate, nullptr, QStringLiteral("P"), std::nullopt,
                                                                  std::make_shared<int>(0))},
                            false);
    // Taken from the place itself, so that the pointer hits its marker wherever the map has put
    // it.
    const Point at = f.controller->placesController().allPlaces().front()->mapPoint();
    // Moving over the place makes it the active one, which the clicks below are then reported for.
    f.controller->handleEvent(mouse(InputEventType::MouseMoved, at));
    ASSERT_TRUE(f.controller->placesController().activePlace());

    f.controller->handleEvent(mouse(InputEventType::MouseDown, at, 1));
    f.controller->handleEvent(mouse(InputEventType::MouseUp, at, 1));
    clock.advance(0.1);
    f.controller->handleEvent(mouse(InputEventType::MouseDown, at, 2));
    f.controller->handleEvent(mouse(InputEventType::MouseUp, at, 2));
    // Well past the quarter second, so a single click still waiting from the first press would
    // have been reported by now.
    clock.advance(1.0);
    EXPECT_EQ(f.interaction.events, QStringList({"doubleClick(1)"}));

    // A single click is reported 0.25 s later.
    f.interaction.events.clear();
    f.controller->handleEvent(mouse(InputEventType::MouseMoved, at));
    f.controller->handleEvent(mouse(InputEventType::MouseDown, at, 1));
    f.controller->handleEvent(mouse(InputEventType::MouseUp, at, 1));
    // The checks fall at 0.24 and 0.26 s. The delay is what lets a second click turn the pair into
    // a double click before anything is reported.
    clock.advance(0.24);
    EXPECT_TRUE(f.interaction.events.isEmpty());
    clock.advance(0.02);
    EXPECT_EQ(f.interaction.events, QStringList({"places(1)"}));
}

TEST(BRMapInteractionTest, ArrowKeysPanBySteps)
{
    SteppedClock clock;
    struct Case {
        const char* name;
        char16_t key;
        platform::ModifierFlags modifiers;
        Point move;
        bool animated;
    } cases[] = {
        {"Alt-Right: 90 % of the width, truncated", FunctionKey::RightArrow, platform::ModifierOption, {719, 0}, true},
        {"Shift-Right: one pixel at once", FunctionKey::RightArrow, platform::ModifierShift, {1, 0}, false},
        {"Up: 10 % of the height", FunctionKey::UpArrow, 0, {0, -60}, true},
        {"Left", FunctionKey::LeftArrow, 0, {-79, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A width of 799 tells truncation from rounding: 10 % is 79.9, which must give 79 and not
        // 80, and 90 % is 719.1, giving 719.
        ControllerFixture f(maptest::preferences(), {799, 600});
        const auto origin = f.map().pixelOrigin();
        EXPECT_TRUE(f.controller->handleEvent(key(c.key, c.modifiers)));
        // Asked before the clock moves, since the two seconds below let the pan finish and the
        // final offset alone would not show whether it was animated.
        EXPECT_EQ(f.map().isAnimating(), c.animated);
        clock.advance(2.0);
        EXPECT_EQ(f.map().pixelOrigin().x - origin.x, c.move.x);
        EXPECT_EQ(f.map().pixelOrigin().y - origin.y, c.move.y);
    }
}

// The return value tells the caller whether the key was used. The same plus key is taken with
// Command and declined without it, so the modifier is part of the decision.
TEST(BRMapInteractionTest, KeysNothingTakesAreDeclined)
{
    SteppedClock clock;
    ControllerFixture f;
    EXPECT_FALSE(f.controller->handleEvent(key(FunctionKey::Escape))); // nothing selected
    EXPECT_FALSE(f.controller->handleEvent(key(u'x')));
    EXPECT_FALSE(f.controller->handleEvent(key(FunctionKey::Home))); // nothing to fit
    EXPECT_TRUE(f.controller->handleEvent(key(u'+', platform::ModifierCommand)));
    clock.advance(1.0);
    EXPECT_EQ(f.map().zoom(), 11);
    EXPECT_FALSE(f.controller->handleEvent(key(u'+')));
}

TEST(BRMapInteractionTest, AContinuousPinchScalesTheZoomAndDropsEventsThatComeTooSoon)
{
    ControllerFixture f;
    using platform::EventPhase;
    f.controller->handleEvent(pinch(EventPhase::Began, 0, 1.00));
    EXPECT_EQ(f.preferences->performanceMode(), 2);
    // Events 0.03 s apart count, but one 0.01 s after the last is dropped together with its
    // magnification. Had the 0.5 counted, the sum would be 1.1 and the zoom about 11.83 instead of
    // 11.
    f.controller->handleEvent(pinch(EventPhase::Changed, 0.3, 1.03));
    f.controller->handleEvent(pinch(EventPhase::Changed, 0.5, 1.04)); // 0.01 s later: lost
    f.controller->handleEvent(pinch(EventPhase::Changed, 0.3, 1.07));
    EXPECT_DOUBLE_EQ(f.map().zoom(), 11.0); // (1 + 0.6 / 6) × 10
    f.controller->handleEvent(pinch(EventPhase::Ended, 0, 1.10));
    EXPECT_EQ(f.preferences->performanceMode(), 0);
}

TEST(BRMapInteractionTest, WithoutContinuousZoomAPinchStepsOnceItsSumPassesAHalf)
{
    SteppedClock clock;
    auto settings = maptest::preferences();
    settings->setContinousZoom(false);
    ControllerFixture f(settings);
    using platform::EventPhase;
    f.controller->handleEvent(pinch(EventPhase::Began, 0, 1));
    // The sum goes 0.3, restarts at the change of sign, then 0.3, 0.5 and 0.51, and only the last
    // is above a half. Without the restart it would reach 0.7 one event earlier and step too soon.
    f.controller->handleEvent(pinch(EventPhase::Changed, 0.3, 1.1));
    f.controller->handleEvent(pinch(EventPhase::Changed, -0.1, 1.2)); // the sign changes: the sum restarts
    f.controller->handleEvent(pinch(EventPhase::Changed, 0.3, 1.3));
    f.controller->handleEvent(pinch(EventPhase::Changed, 0.2, 1.4)); // 0.5: not yet
    EXPECT_FALSE(f.map().isAnimating());
    f.controller->handleEvent(pinch(EventPhase::Changed, 0.01, 1.5));
    EXPECT_TRUE(f.map().isAnimating());
    clock.advance(1.0);
    EXPECT_EQ(f.map().zoom(), 11);
}

TEST(BRMapInteractionTest, PreciseScrollsMoveOnEveryFifthEventByTheTruncatedSums)
{
    SteppedClock clock;
    ControllerFixture f;
    const auto origin = f.map().pixelOrigin();
    // The fraction is cut from the running sum after each event, not carried over: the five deltas
    // add up to 13 and -7.5, but the map moves by 10 and 5. Nothing moves until the fifth event.
    for (int i = 0; i < 4; ++i) f.controller->handleEvent(scroll(2.6, -1.5, true));
    EXPECT_EQ(f.map().pixelOrigin(), origin);
    f.controller->handleEvent(scroll(2.6, -1.5, true));
    // x: trunc(2.6) = 2, trunc(4.6) = 4 … 10; y: −1, −2 … −5.
    EXPECT_EQ(f.map().pixelOrigin().x, origin.x - 10);
    EXPECT_EQ(f.map().pixelOrigin().y, origin.y + 5);

    // A wheel zooms one step about the pointer.
    f.controller->handleEvent(scroll(0, 1, false));
    clock.advance(1.0);
    EXPECT_EQ(f.map().zoom(), 11);
    f.controller->handleEvent(scroll(0, -1, false));
    clock.advance(1.0);
    EXPECT_EQ(f.map().zoom(), 10);
}

TEST(BRMapInteractionTest, TheZoomControlTakesItsPressAndAReleaseOutsideDoesNothing)
{
    SteppedClock clock;
    ControllerFixture f;
    const auto& control = f.controller->zoomControl();
    const platform::Rect frame = control->visibleFrame();
    const BRMapZoomControlParts parts = control->controlPartRectsWithRect(control->visibleBounds());
    // The part rectangles are in the control's own bounds, so its layer position is added to get a
    // point in the view.
    const Point zoomIn{control->layerPosition().x + parts.topButton.midX(), control->layerPosition().y + parts.topButton.midY()};
    ASSERT_TRUE(frame.contains(zoomIn));
    const auto origin = f.map().pixelOrigin();
    f.controller->handleEvent(mouse(InputEventType::MouseDown, zoomIn));
    // The press belongs to the control until the release, so this drag neither pans the map nor
    // reports a click, and letting go outside the button cancels the zoom.
    f.controller->handleEvent(mouse(InputEventType::MouseDragged, {zoomIn.x + 200, zoomIn.y - 200}));
    f.controller->handleEvent(mouse(InputEventType::MouseUp, {zoomIn.x + 200, zoomIn.y - 200}));
    clock.advance(1.0);
    EXPECT_EQ(f.map().zoom(), 10);
    EXPECT_EQ(f.map().pixelOrigin(), origin); // the drag did not pan
    EXPECT_TRUE(f.interaction.events.isEmpty());
    // The same point released in place does zoom, which proves that the first press really hit the
    // button.
    f.controller->handleEvent(mouse(InputEventType::MouseDown, zoomIn));
    f.controller->handleEvent(mouse(InputEventType::MouseUp, zoomIn));
    clock.advance(1.0);
    EXPECT_EQ(f.map().zoom(), 11);
}
