/*
 * Builds Qt events by hand, passes them through a QtEventConverter and checks the InputEvent that
 * comes out: its type, flags, characters, deltas, phases and position. Positions come out with y
 * up, measured from the host height, so tests that check a location set that height first. A
 * converter also remembers the pointer's last position and the current run of clicks, so within a
 * test the order of the events matters. The last test leaves the converter aside and checks what
 * an InputReceiver's requests do with and without host services attached.
 */
#include "platform/input/InputReceiver.h"
#include "platform/input/QtEventConverter.h"
#include "support/RecordingHostServices.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// For events that must convert. A missing value fails the test but does not stop it: the caller
// goes on with a default event, since gtest's fatal assertions cannot be used in a function that
// returns a value.
InputEvent convert(QtEventConverter& converter, const QEvent& event)
{
    const std::optional<InputEvent> value = converter.convert(event);
    EXPECT_TRUE(value.has_value());
    return value.value_or(InputEvent{});
}

// As in Qt, button is the one that changed and held is the state after the event: a press includes
// its own button in held, a release does not. The one point serves as both local and global
// position.
QMouseEvent mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return QMouseEvent(type, at, at, button, held, modifiers);
}

} // namespace

TEST(QtEventConverter, ModifierKeysOfAPcKeyboard)
{
    struct Case {
        Qt::KeyboardModifiers qt;
        ModifierFlags flags;
    };
    // Ctrl stands for Command, Alt for Option and the Meta key for Control. The last row holds all
    // four at once, to show that each maps on its own and the flags are combined.
    const Case cases[] = {
        {Qt::NoModifier, 0},
        {Qt::ControlModifier, ModifierCommand},
        {Qt::AltModifier, ModifierOption},
        {Qt::MetaModifier, ModifierControl},
        {Qt::ShiftModifier, ModifierShift},
        {Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier,
         ModifierCommand | ModifierShift | ModifierOption | ModifierControl},
    };
    QtEventConverter converter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The mapping is checked both by itself and as it arrives in a converted event.
        EXPECT_EQ(modifierFlagsFromQt(c.qt), c.flags);
        const QMouseEvent press = mouse(QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton, c.qt);
        EXPECT_EQ(convert(converter, press).modifiers, c.flags);
    }
}

TEST(QtEventConverter, KeyCharactersAndTheirFlags)
{
    // The key, modifiers and text are what Qt delivers; the last three fields are what the
    // converted event must hold.
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QString characters;
        QString ignoringModifiers;
        bool numericPad;
    };
    // Keys that type no text are represented by single characters from Unicode's private use area.
    const QString up(QChar(0xF700)), down(QChar(0xF701)), left(QChar(0xF702)), right(QChar(0xF703));
    const QString home(QChar(0xF729)), end(QChar(0xF72B)), pageUp(QChar(0xF72C)), pageDown(QChar(0xF72D));
    // Control character U+0019. Both ways in which Qt can report shift-tab must give it, even when
    // Qt's own text is a plain tab.
    const QString backTab(QChar(25));
    // Arrows carry the numeric pad flag even without Qt's keypad modifier, while Home lacks it
    // even with that modifier; a digit has it when typed on the keypad. Ignoring modifiers does
    // not ignore Shift: Shift with A stays "A". With Ctrl held, Qt's text for A is the control
    // character 1, which characters keeps, so the plain "a" has to come from the key code.
    const Case cases[] = {
        {"up arrow", Qt::Key_Up, Qt::NoModifier, {}, up, up, true},
        {"down arrow", Qt::Key_Down, Qt::NoModifier, {}, down, down, true},
        {"left arrow", Qt::Key_Left, Qt::NoModifier, {}, left, left, true},
        {"right arrow, shifted", Qt::Key_Right, Qt::ShiftModifier, {}, right, right, true},
        {"home", Qt::Key_Home, Qt::NoModifier, {}, home, home, false},
        {"home on the keypad", Qt::Key_Home, Qt::KeypadModifier, {}, home, home, false},
        {"end", Qt::Key_End, Qt::NoModifier, {}, end, end, false},
        {"page up", Qt::Key_PageUp, Qt::NoModifier, {}, pageUp, pageUp, false},
        {"page down", Qt::Key_PageDown, Qt::NoModifier, {}, pageDown, pageDown, false},
        {"shift-tab as back-tab", Qt::Key_Backtab, Qt::ShiftModifier, {}, backTab, backTab, false},
        {"shift-tab as tab", Qt::Key_Tab, Qt::ShiftModifier, QStringLiteral("\t"), backTab, backTab, false},
        {"tab", Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), QStringLiteral("\t"), QStringLiteral("\t"), false},
        {"escape", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), QStringLiteral("\x1b"), QStringLiteral("\x1b"), false},
        {"space", Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "), false},
        {"shifted letter", Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A"), false},
        {"command-letter", Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"), QStringLiteral("\x01"), QStringLiteral("a"), false},
        {"command-plus", Qt::Key_Plus, Qt::ControlModifier, QStringLiteral("+"), QStringLiteral("+"), QStringLiteral("+"), false},
        {"keypad digit", Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("5"), true},
    };
    QtEventConverter converter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Inside the loop this name hides the down arrow's string, which only the table above
        // needs.
        const InputEvent down = convert(converter, QKeyEvent(QEvent::KeyPress, c.key, c.modifiers, c.text));
        EXPECT_EQ(down.type, InputEventType::KeyDown);
        EXPECT_EQ(down.characters, c.characters);
        EXPECT_EQ(down.charactersIgnoringModifiers, c.ignoringModifiers);
        EXPECT_EQ(down.hasModifier(ModifierNumericPad), c.numericPad);
        EXPECT_EQ(convert(converter, QKeyEvent(QEvent::KeyRelease, c.key, c.modifiers, c.text)).type,
                  InputEventType::KeyUp);
    }
    EXPECT_EQ(convert(converter, QKeyEvent(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier)).keyCharacter(),
              FunctionKey::UpArrow);

    // Modifier keys change the flags and type nothing. The platform reports the modifiers held
    // before the key; the value holds those after it.
    const InputEvent shift = convert(converter, QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier));
    // The event came with no modifiers, so the Shift flag is added from the key itself.
    EXPECT_EQ(shift.type, InputEventType::FlagsChanged);
    EXPECT_EQ(shift.modifiers, ModifierShift);
    // The reverse case: Qt still lists Ctrl as held while it is being released, and its flag must
    // be taken out, leaving 0.
    const InputEvent released = convert(converter, QKeyEvent(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier));
    EXPECT_EQ(released.type, InputEventType::FlagsChanged);
    EXPECT_EQ(released.modifiers, 0u);
    EXPECT_TRUE(convert(converter, QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", true)).isARepeat);
}

TEST(QtEventConverter, PreciseAndNotchScrollingWithEachPhase)
{
    struct Case {
        const char* name;
        QPoint pixels, angle;
        Qt::ScrollPhase phase;
        bool precise;
        double dx, dy;
        EventPhase expectedPhase, momentum;
    };
    // Without pixel deltas or a phase, the angle is divided by 120, Qt's value for one notch:
    // (-30, 60) gives (-0.25, 0.5). With pixel deltas those are taken unchanged and the angle is
    // ignored, so (3, -4) stays (3, -4). The end of a touchpad scroll has neither delta but still
    // counts as precise. Momentum is reported in momentumPhase alone, with phase left at None.
    const Case cases[] = {
        {"wheel notch up", {}, {0, 120}, Qt::NoScrollPhase, false, 0, 1, EventPhase::None, EventPhase::None},
        {"wheel notch down", {}, {0, -120}, Qt::NoScrollPhase, false, 0, -1, EventPhase::None, EventPhase::None},
        {"high-resolution wheel", {}, {-30, 60}, Qt::NoScrollPhase, false, -0.25, 0.5, EventPhase::None, EventPhase::None},
        {"touchpad without phases", {3, -4}, {24, -32}, Qt::NoScrollPhase, true, 3, -4, EventPhase::None, EventPhase::None},
        {"touchpad begins", {0, 2}, {0, 16}, Qt::ScrollBegin, true, 0, 2, EventPhase::Began, EventPhase::None},
        {"touchpad moves", {0, 7}, {0, 56}, Qt::ScrollUpdate, true, 0, 7, EventPhase::Changed, EventPhase::None},
        {"touchpad ends without delta", {}, {}, Qt::ScrollEnd, true, 0, 0, EventPhase::Ended, EventPhase::None},
        {"momentum", {0, 5}, {0, 40}, Qt::ScrollMomentum, true, 0, 5, EventPhase::None, EventPhase::Changed},
    };
    QtEventConverter converter;
    // With this height the events' y of 30 becomes 100 - 30 = 70.
    converter.setHostHeight(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QWheelEvent event({10, 30}, {10, 30}, c.pixels, c.angle, Qt::NoButton, Qt::NoModifier, c.phase, false);
        const InputEvent value = convert(converter, event);
        EXPECT_EQ(value.type, InputEventType::ScrollWheel);
        EXPECT_EQ(value.location, Point(10, 70));
        EXPECT_EQ(value.hasPreciseScrollingDeltas, c.precise);
        EXPECT_DOUBLE_EQ(value.scrollingDeltaX, c.dx);
        EXPECT_DOUBLE_EQ(value.scrollingDeltaY, c.dy);
        EXPECT_EQ(value.phase, c.expectedPhase);
        EXPECT_EQ(value.momentumPhase, c.momentum);
    }
}

TEST(QtEventConverter, CornersOfATwoTimesHostInYUpPoints)
{
    // A 100 x 50 point host on a 2x screen: Qt reports the centres of the corner device pixels a
    // quarter point in from each edge.
    struct Case {
        QPointF qt;
        Point yUp;
    };
    // The flip is height minus y, so 0.25 becomes 50 - 0.25 = 49.75. Rounding to whole points, or
    // subtracting from height - 1, would miss these values.
    const Case cases[] = {
        {{0.25, 0.25}, {0.25, 49.75}},   // top left
        {{99.75, 0.25}, {99.75, 49.75}}, // top right
        {{0.25, 49.75}, {0.25, 0.25}},   // bottom left
        {{99.75, 49.75}, {99.75, 0.25}}, // bottom right
    };
    QtEventConverter converter;
    converter.setHostHeight(50);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.qt.x() << "," << c.qt.y());
        EXPECT_EQ(convert(converter, mouse(QEvent::MouseButtonPress, c.qt, Qt::LeftButton, Qt::LeftButton)).location, c.yUp);
        EXPECT_EQ(convert(converter, QEnterEvent(c.qt, c.qt, c.qt)).location, c.yUp);
    }
    // A leave carries no position: the pointer's last one.
    const InputEvent exit = convert(converter, QEvent(QEvent::Leave));
    EXPECT_EQ(exit.type, InputEventType::MouseExited);
    // This is the bottom right corner, left by the loop's last enter event and already in y-up
    // points.
    EXPECT_EQ(exit.location, Point(99.75, 0.25));
}

TEST(QtEventConverter, PressesDragsAndClickCounts)
{
    // One converter serves the whole test, so each click count below depends on the presses before
    // it.
    QtEventConverter converter;
    converter.setHostHeight(100);
    const auto press = [&](QPointF at, Qt::MouseButton button = Qt::LeftButton) {
        return convert(converter, mouse(QEvent::MouseButtonPress, at, button, button));
    };
    const auto release = [&](QPointF at, Qt::MouseButton button = Qt::LeftButton) {
        return convert(converter, mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton));
    };

    const InputEvent first = press({10, 10});
    EXPECT_EQ(first.type, InputEventType::MouseDown);
    EXPECT_EQ(first.button, MouseButton::Left);
    EXPECT_EQ(first.clickCount, 1);
    // Qt names no changed button for a move, so both the dragged type and the Left button must
    // come from the buttons held. The y is 100 - 12 = 88.
    const InputEvent drag = convert(converter, mouse(QEvent::MouseMove, {14, 12}, Qt::NoButton, Qt::LeftButton));
    EXPECT_EQ(drag.type, InputEventType::MouseDragged);
    EXPECT_EQ(drag.button, MouseButton::Left);
    EXPECT_EQ(drag.location, Point(14, 88));
    EXPECT_EQ(release({10, 10}).type, InputEventType::MouseUp);
    const InputEvent move = convert(converter, mouse(QEvent::MouseMove, {11, 10}, Qt::NoButton, Qt::NoButton));
    EXPECT_EQ(move.type, InputEventType::MouseMoved);
    // A plain move reports no clicks, but neither it nor the drag ends the run: the next press
    // counts as 2.
    EXPECT_EQ(move.clickCount, 0);

    // Quick presses in one place count up (Qt's double-click event is one of them); another
    // button or a distant press starts again.
    EXPECT_EQ(convert(converter, mouse(QEvent::MouseButtonDblClick, {10, 10}, Qt::LeftButton, Qt::LeftButton)).clickCount, 2);
    // A release reports the count of the press it ends.
    EXPECT_EQ(release({10, 10}).clickCount, 2);
    // Qt sends the third quick press as an ordinary press, so the converter has to do the counting
    // itself. Being one point away still counts as the same place.
    EXPECT_EQ(press({11, 10}).clickCount, 3);
    EXPECT_EQ(press({11, 10}, Qt::RightButton).clickCount, 1);
    EXPECT_EQ(press({11, 10}, Qt::RightButton).button, MouseButton::Right);
    // Same button as the two presses before it, but about 50 points away, so the count restarts.
    EXPECT_EQ(press({60, 60}, Qt::RightButton).clickCount, 1);

    const QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 20), QPoint(5, 20), Qt::ShiftModifier);
    const InputEvent context = convert(converter, menu);
    EXPECT_EQ(context.type, InputEventType::ContextMenu);
    EXPECT_EQ(context.location, Point(5, 80));
    EXPECT_EQ(context.modifiers, ModifierShift);
    // Calls the converter directly, because the helper above would fail on an empty result. An
    // event that is not input gives no value.
    EXPECT_FALSE(converter.convert(QEvent(QEvent::Paint)).has_value());
}

TEST(QtEventConverter, MagnifyAndRotateGestures)
{
    QtEventConverter converter;
    converter.setHostHeight(100);
    const auto gesture = [&](Qt::NativeGestureType type, double value) {
        // The 2 is the number of fingers, and the closing empty braces are the gesture's delta,
        // which stays zero.
        const QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, {20, 30}, {20, 30}, {20, 30},
                                        value, {});
        return convert(converter, event);
    };
    // Qt's begin event does not say which gesture will follow; it is converted as the start of a
    // magnification.
    const InputEvent begin = gesture(Qt::BeginNativeGesture, 0);
    EXPECT_EQ(begin.type, InputEventType::Magnify);
    EXPECT_EQ(begin.phase, EventPhase::Began);
    const InputEvent zoom = gesture(Qt::ZoomNativeGesture, 0.1);
    EXPECT_EQ(zoom.type, InputEventType::Magnify);
    EXPECT_EQ(zoom.phase, EventPhase::Changed);
    EXPECT_DOUBLE_EQ(zoom.magnification, 0.1);
    EXPECT_EQ(zoom.location, Point(20, 70));
    const InputEvent rotate = gesture(Qt::RotateNativeGesture, 15);
    EXPECT_EQ(rotate.type, InputEventType::Rotate);
    // The sign is reversed from Qt's: 15 comes out as -15.
    EXPECT_DOUBLE_EQ(rotate.rotation, -15);
    EXPECT_EQ(gesture(Qt::EndNativeGesture, 0).phase, EventPhase::Ended);
}

TEST(InputReceiver, RequestsWithoutAHostDoNothing)
{
    struct Receiver : InputReceiver {
        bool handleEvent(const InputEvent&) override { return false; }
    } receiver;
    // With no services attached, host() can still be called: requests that return a result answer
    // false and the others have no effect.
    EXPECT_FALSE(receiver.host().takeFocus());
    receiver.host().setCursor(Cursor::ClosedHand);
    EXPECT_FALSE(receiver.host().startDrag({}));

    testsupport::RecordingHostServices services;
    receiver.setHostServices(&services);
    EXPECT_TRUE(receiver.host().takeFocus());
    receiver.host().setCursor(Cursor::OpenHand);
    receiver.host().addToolTipRect(Rect(0, 0, 10, 10), 7);
    // The receiver holds a plain pointer and, being declared first, outlives services, so it is
    // detached before services is destroyed.
    receiver.setHostServices(nullptr);
    receiver.host().setCursor(Cursor::ResizeLeft); // the host is gone: not recorded
    // Only the cursor set while attached is here. The earlier ClosedHand was dropped, not saved up
    // and passed on when the services arrived.
    EXPECT_EQ(services.cursors, std::vector<Cursor>{Cursor::OpenHand});
    EXPECT_EQ(services.toolTips.size(), 1u);
    EXPECT_TRUE(services.focused);
}
