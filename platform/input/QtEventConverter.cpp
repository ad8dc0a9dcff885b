/*
 * Translates Qt's mouse, wheel, gesture, key, enter, leave and context-menu events into InputEvent
 * values. convert picks the handler by event type, and free helpers map Qt's enums and key codes.
 * The converter carries state between events: the last pointer location, which key and leave
 * events reuse, and the latest press, from which clicks are counted. Events must therefore pass
 * through one converter in the order they arrive, with the host height already set, since
 * locations are flipped around it.
 */
#include "platform/input/QtEventConverter.h"

#include "platform/foundation/dispatch/Clock.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QStyleHints>
#include <QWheelEvent>
#include <cmath>

namespace platform {

namespace {

// Qt measures a wheel's turn in eighths of a degree; one notch of a common wheel is 15 degrees.
constexpr double kAngleDeltaPerNotch = 120.0;

MouseButton buttonFromQt(Qt::MouseButton button)
{
    switch (button) {
    case Qt::NoButton: return MouseButton::None;
    case Qt::LeftButton: return MouseButton::Left;
    case Qt::RightButton: return MouseButton::Right;
    default: return MouseButton::Other;
    }
}

// The button a drag is made with: the left one when several are held.
MouseButton heldButton(Qt::MouseButtons buttons)
{
    if (buttons & Qt::LeftButton) return MouseButton::Left;
    if (buttons & Qt::RightButton) return MouseButton::Right;
    return buttons ? MouseButton::Other : MouseButton::None;
}

EventPhase phaseFromQt(Qt::ScrollPhase phase)
{
    switch (phase) {
    case Qt::ScrollBegin: return EventPhase::Began;
    case Qt::ScrollUpdate: return EventPhase::Changed;
    case Qt::ScrollEnd: return EventPhase::Ended;
    case Qt::NoScrollPhase:
    // Momentum gives None here because wheel reports it separately in momentumPhase.
    case Qt::ScrollMomentum: return EventPhase::None;
    }
    return EventPhase::None;
}

// Names the keys that key reports as FlagsChanged, whether pressed or released. Caps Lock and
// AltGr are among them, though modifierFlagsFromQt has no bit of their own for them.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R: return true;
    default: return false;
    }
}

// The key character of a key that types no text, 0 for the others.
char16_t keyCharacterFromQt(int key, Qt::KeyboardModifiers modifiers)
{
    // Both ranges run without gaps, so the offset carries over: F5 gives 0xF704 + 4 = 0xF708, and
    // F35 gives 0xF726, just below Insert.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return char16_t(FunctionKey::F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Up: return FunctionKey::UpArrow;
    case Qt::Key_Down: return FunctionKey::DownArrow;
    case Qt::Key_Left: return FunctionKey::LeftArrow;
    case Qt::Key_Right: return FunctionKey::RightArrow;
    case Qt::Key_Home: return FunctionKey::Home;
    case Qt::Key_End: return FunctionKey::End;
    case Qt::Key_PageUp: return FunctionKey::PageUp;
    case Qt::Key_PageDown: return FunctionKey::PageDown;
    case Qt::Key_Insert: return FunctionKey::Insert;
    case Qt::Key_Delete: return FunctionKey::Delete;
    case Qt::Key_Help: return FunctionKey::Help;
    case Qt::Key_Backtab: return FunctionKey::BackTab;
    // Shift-Tab can arrive as Key_Backtab or as Key_Tab with Shift held; both end up as BackTab.
    case Qt::Key_Tab: return (modifiers & Qt::ShiftModifier) ? FunctionKey::BackTab : FunctionKey::Tab;
    case Qt::Key_Return: return FunctionKey::Return;
    case Qt::Key_Enter: return FunctionKey::Enter;
    case Qt::Key_Backspace: return FunctionKey::Backspace;
    case Qt::Key_Escape: return FunctionKey::Escape;
    default: return 0;
    }
}

// Relies on the four arrow codes being adjacent, 0xF700 to 0xF703.
bool isArrow(char16_t c) { return c >= FunctionKey::UpArrow && c <= FunctionKey::RightArrow; }
// Return, Enter, Tab, Backspace and Escape lie outside this range, which lets key mark them as
// keypad keys.
bool isFunctionKeyCharacter(char16_t c) { return c >= 0xF700 && c <= 0xF8FF; }

// What a text key gives without its modifiers but with Shift: the key's own character (Qt names
// letter keys by their capital), or the typed text when Qt has no character for the key.
QString textIgnoringModifiers(const QKeyEvent& event)
{
    const int key = event.key();
    // Qt's codes for character keys are Unicode code points, while its special keys start at
    // 0x01000000. Control characters and special keys fall through to the event's text.
    if (key >= 0x20 && key < 0x01000000 && key != 0x7F) {
        QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(&key), 1);
        // The key code of a letter is the same with and without Shift, so Shift alone decides the
        // case: 0x41 gives "a", or "A" with Shift. Caps Lock plays no part.
        return (event.modifiers() & Qt::ShiftModifier) ? text.toUpper() : text.toLower();
    }
    return event.text();
}

} // namespace

// The bits are tested one by one, so combinations add up: Ctrl with Shift gives ModifierCommand |
// ModifierShift. Qt's keypad modifier is not translated here; key adds that bit itself.
ModifierFlags modifierFlagsFromQt(Qt::KeyboardModifiers modifiers)
{
    ModifierFlags flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= ModifierShift;
    if (modifiers & Qt::ControlModifier) flags |= ModifierCommand;
    if (modifiers & Qt::AltModifier) flags |= ModifierOption;
    if (modifiers & Qt::MetaModifier) flags |= ModifierControl;
    return flags;
}

double inputEventTime()
{
    // Read at conversion, not taken from Qt's event, so the time between two clicks is the time
    // between their conversions.
    return Clock::now();
}

std::optional<InputEvent> QtEventConverter::convert(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    // Qt sends this in place of the second press, so it must be handled as a press or the count
    // would stop at 1.
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: return mouse(static_cast<const QMouseEvent&>(event));
    case QEvent::Wheel: return wheel(static_cast<const QWheelEvent&>(event));
    case QEvent::NativeGesture: return gesture(static_cast<const QNativeGestureEvent&>(event));
    case QEvent::KeyPress: return key(static_cast<const QKeyEvent&>(event), true);
    case QEvent::KeyRelease: return key(static_cast<const QKeyEvent&>(event), false);
    case QEvent::Enter: {
        const auto& enter = static_cast<const QEnterEvent&>(event);
        m_lastLocation = locationInHost(enter.position());
        InputEvent value{.type = InputEventType::MouseEntered, .location = m_lastLocation,
                         .modifiers = modifierFlagsFromQt(QGuiApplication::keyboardModifiers()),
                         .timestamp = inputEventTime()};
        return value;
    }
    case QEvent::Leave:
        // A leave event is a plain QEvent with neither position nor modifiers, so the last known
        // location stands in and the modifiers are asked of the application.
        return InputEvent{.type = InputEventType::MouseExited, .location = m_lastLocation,
                          .modifiers = modifierFlagsFromQt(QGuiApplication::keyboardModifiers()),
                          .timestamp = inputEventTime()};
    case QEvent::ContextMenu: {
        const auto& menu = static_cast<const QContextMenuEvent&>(event);
        // Remembered as well, so that a key event following the menu request carries this
        // location.
        m_lastLocation = locationInHost(menu.pos());
        return InputEvent{.type = InputEventType::ContextMenu, .location = m_lastLocation,
                          .modifiers = modifierFlagsFromQt(menu.modifiers()), .timestamp = inputEventTime()};
    }
    default: return std::nullopt;
    }
}

InputEvent QtEventConverter::mouse(const QMouseEvent& event)
{
    InputEvent value;
    value.location = locationInHost(event.position());
    value.modifiers = modifierFlagsFromQt(event.modifiers());
    value.timestamp = inputEventTime();
    m_lastLocation = value.location;
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        value.type = InputEventType::MouseDown;
        value.button = buttonFromQt(event.button());
        // Needs the location and time filled in above, as both are compared with those of the
        // previous press.
        value.clickCount = countClick(value.button, value.location, value.timestamp);
        break;
    case QEvent::MouseButtonRelease:
        value.type = InputEventType::MouseUp;
        value.button = buttonFromQt(event.button());
        // A release repeats the count of the latest press, so the second release of a double click
        // reports 2.
        value.clickCount = m_clickCount;
        break;
    default:
        // A move is not caused by a button, so the buttons held down decide: with none it is
        // MouseMoved with count 0, otherwise MouseDragged with the count of the latest press.
        value.button = heldButton(event.buttons());
        value.type = value.button == MouseButton::None ? InputEventType::MouseMoved : InputEventType::MouseDragged;
        value.clickCount = value.button == MouseButton::None ? 0 : m_clickCount;
        break;
    }
    return value;
}

int QtEventConverter::countClick(MouseButton button, Point location, double time)
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    // Qt gives milliseconds; time is in seconds.
    const double interval = hints->mouseDoubleClickInterval() / 1000.0;
    const double distance = hints->mouseDoubleClickDistance();
    // Both limits are inclusive, and the test for a positive count keeps the first press from
    // being compared with default values. With limits of 400 ms and 5 points, presses at 10.0 s
    // and 10.3 s that lie 3 points apart count 1 and 2; another at 10.9 s starts again at 1.
    const bool continues = m_clickCount > 0 && button == m_lastPressButton && time - m_lastPressTime <= interval
        && std::hypot(location.x - m_lastPressLocation.x, location.y - m_lastPressLocation.y) <= distance;
    m_clickCount = continues ? m_clickCount + 1 : 1;
    // Each press becomes the reference for the next, whether or not it continued the run, so the
    // limits apply from press to press and not from the first one. The count has no upper bound.
    m_lastPressButton = button;
    m_lastPressLocation = location;
    m_lastPressTime = time;
    return m_clickCount;
}

InputEvent QtEventConverter::wheel(const QWheelEvent& event)
{
    InputEvent value;
    value.type = InputEventType::ScrollWheel;
    value.location = locationInHost(event.position());
    value.modifiers = modifierFlagsFromQt(event.modifiers());
    value.timestamp = inputEventTime();
    m_lastLocation = value.location;
    value.phase = phaseFromQt(event.phase());
    // Qt does not tell where momentum starts or stops, so each momentum event is reported as
    // Changed, while phase stays None.
    value.momentumPhase = event.phase() == Qt::ScrollMomentum ? EventPhase::Changed : EventPhase::None;
    // Devices that report pixels or a gesture's phases are touchpads and smooth wheels; a phase
    // event may carry no delta at all (the end of a touchpad gesture).
    value.hasPreciseScrollingDeltas = !event.pixelDelta().isNull() || event.phase() != Qt::NoScrollPhase;
    if (value.hasPreciseScrollingDeltas) {
        value.scrollingDeltaX = event.pixelDelta().x();
        value.scrollingDeltaY = event.pixelDelta().y();
    } else {
        // The divisor is a double, so fractions survive: an angle delta of 120 gives 1, 30 gives
        // 0.25 and -240 gives -2.
        value.scrollingDeltaX = event.angleDelta().x() / kAngleDeltaPerNotch;
        value.scrollingDeltaY = event.angleDelta().y() / kAngleDeltaPerNotch;
    }
    return value;
}

std::optional<InputEvent> QtEventConverter::gesture(const QNativeGestureEvent& event)
{
    InputEvent value;
    value.location = locationInHost(event.position());
    value.modifiers = modifierFlagsFromQt(event.modifiers());
    value.timestamp = inputEventTime();
    // The toolkit opens and closes a touchpad gesture without saying which: both come as a
    // magnification of nothing that begins or ends the gesture.
    switch (event.gestureType()) {
    case Qt::BeginNativeGesture:
        value.type = InputEventType::Magnify;
        value.phase = EventPhase::Began;
        break;
    case Qt::EndNativeGesture:
        value.type = InputEventType::Magnify;
        value.phase = EventPhase::Ended;
        break;
    case Qt::ZoomNativeGesture:
        value.type = InputEventType::Magnify;
        value.phase = EventPhase::Changed;
        // Qt's value is already a change of scale since the last event, so it is passed on
        // unchanged.
        value.magnification = event.value();
        break;
    case Qt::RotateNativeGesture:
        value.type = InputEventType::Rotate;
        value.phase = EventPhase::Changed;
        value.rotation = -event.value(); // Qt turns clockwise on the y-down screen
        break;
    // Other native gestures have no InputEvent type, and convert passes this nullopt on to its
    // caller.
    default: return std::nullopt;
    }
    return value;
}

InputEvent QtEventConverter::key(const QKeyEvent& event, bool down)
{
    InputEvent value;
    // Key events carry no position, so they take the pointer's last known one.
    value.location = m_lastLocation;
    value.modifiers = modifierFlagsFromQt(event.modifiers());
    value.timestamp = inputEventTime();
    // Tested before anything else: the event returns with its text and repeat fields at their
    // defaults, and down does not matter.
    if (isModifierKey(event.key())) {
        value.type = InputEventType::FlagsChanged;
        return value;
    }
    value.type = down ? InputEventType::KeyDown : InputEventType::KeyUp;
    value.isARepeat = event.isAutoRepeat();
    // A key that types no text gives a non-zero character, which fills both text fields.
    if (const char16_t c = keyCharacterFromQt(event.key(), event.modifiers())) {
        value.characters = value.charactersIgnoringModifiers = QString(QChar(c));
        // An arrow gets the bit wherever it sits on the keyboard. The keypad's Enter, 0x0003, gets
        // it through Qt's keypad modifier.
        if (isArrow(c) || (!isFunctionKeyCharacter(c) && (event.modifiers() & Qt::KeypadModifier)))
            value.modifiers |= ModifierNumericPad;
        return value;
    }
    value.charactersIgnoringModifiers = textIgnoringModifiers(event);
    // The two texts can differ: Ctrl+A types a control character, while the text without modifiers
    // is "a". Where Qt reports no text, both are the same.
    value.characters = event.text().isEmpty() ? value.charactersIgnoringModifiers : event.text();
    if (event.modifiers() & Qt::KeypadModifier) value.modifiers |= ModifierNumericPad;
    return value;
}

} // namespace platform
