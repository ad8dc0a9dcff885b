#pragma once

#include "platform/foundation/values/Geometry.h"

#include <QString>
#include <cstdint>

namespace platform {

// Modifier keys held during an event, as bits. The keys of a PC keyboard stand in as follows:
// Ctrl is Command, Alt is Option, Meta (the Windows key) is Control, Shift is Shift.
enum ModifierFlag : uint32_t {
    ModifierShift = 1u << 0,
    ModifierControl = 1u << 1,
    ModifierOption = 1u << 2,
    ModifierCommand = 1u << 3,
    // Set on the arrow keys (wherever they are) and on the other keys of the numeric keypad.
    ModifierNumericPad = 1u << 4,
};
using ModifierFlags = uint32_t;

enum class InputEventType : uint8_t {
    MouseDown,
    MouseUp,
    MouseDragged, // moved with a button held
    MouseMoved,   // moved with no button held (the host tracks the pointer)
    MouseEntered,
    MouseExited,
    ScrollWheel,
    Magnify,
    Rotate,
    KeyDown,
    KeyUp,
    FlagsChanged, // a modifier key went down or up; modifiers holds the new state
    ContextMenu,
};

enum class MouseButton : uint8_t { None, Left, Right, Other };

// Where a scroll or gesture stands in its sequence. None: the device does not tell, as with mouse
// wheels, and often with touchpads under X11; a momentum phase is never reported on Linux, so
// momentumPhase is None there. Receivers that wait for an end must not rely on one.
enum class EventPhase : uint8_t { None, Began, Changed, Ended };

// One input event as a plain value, made from the toolkit's events in one place (QtEventConverter)
// and handed by a host widget to its input receiver. Locations are in points in the receiving
// layer's coordinates, y growing upwards (the host's root layer; withLocation re-expresses the
// event for a sublayer). Fields that do not apply to a type keep their defaults.
struct InputEvent {
    InputEventType type = InputEventType::MouseMoved;
    Point location{};
    ModifierFlags modifiers = 0;
    // Seconds on the interface clock when the event was made.
    double timestamp = 0.0;

    // Mouse down, up and dragged: the button, and the number of quick successive presses
    // (1 single, 2 double...); 0 for other types.
    MouseButton button = MouseButton::None;
    int clickCount = 0;

    // Scroll wheel: with precise deltas, the distance in points a touchpad or smooth device asks
    // for; otherwise wheel notches (one click of a wheel is 1, fractions from high-resolution
    // wheels). Positive y scrolls towards the top of the content (wheel turned away from the user).
    double scrollingDeltaX = 0.0;
    double scrollingDeltaY = 0.0;
    bool hasPreciseScrollingDeltas = false;
    // Scroll wheel and gestures.
    EventPhase phase = EventPhase::None;
    EventPhase momentumPhase = EventPhase::None;

    // Magnify: the change of scale since the last event (0.1 is ten per cent larger). Rotate: the
    // change of angle in degrees, counter-clockwise positive.
    double magnification = 0.0;
    double rotation = 0.0;

    // Keys: the text the key produces with its modifiers, and without them (but with Shift); keys
    // that make no text give their key character (FunctionKey), also in both.
    QString characters{};
    QString charactersIgnoringModifiers{};
    bool isARepeat = false;

    bool hasModifier(ModifierFlag flag) const { return (modifiers & flag) != 0; }
    // The same event located at point (a conversion into another layer's coordinates).
    InputEvent withLocation(Point point) const
    {
        InputEvent copy = *this;
        copy.location = point;
        return copy;
    }
    // The one character of a key event, or 0 when the event has none or several (ignoring
    // modifiers, as key handlers compare them).
    char16_t keyCharacter() const
    {
        return charactersIgnoringModifiers.size() == 1 ? charactersIgnoringModifiers.at(0).unicode() : 0;
    }
};

// Key characters of keys that type no text, as key events carry them.
namespace FunctionKey {
constexpr char16_t Enter = 0x0003; // the numeric keypad's Enter
constexpr char16_t Backspace = 0x007F;
constexpr char16_t Tab = 0x0009;
constexpr char16_t BackTab = 0x0019; // Shift-Tab
constexpr char16_t Return = 0x000D;
constexpr char16_t Escape = 0x001B;
constexpr char16_t UpArrow = 0xF700;
constexpr char16_t DownArrow = 0xF701;
constexpr char16_t LeftArrow = 0xF702;
constexpr char16_t RightArrow = 0xF703;
constexpr char16_t F1 = 0xF704; // F1 to F35 follow one another
constexpr char16_t Insert = 0xF727;
constexpr char16_t Delete = 0xF728; // forward delete
constexpr char16_t Home = 0xF729;
constexpr char16_t End = 0xF72B;
constexpr char16_t PageUp = 0xF72C;
constexpr char16_t PageDown = 0xF72D;
constexpr char16_t Help = 0xF746;
} // namespace FunctionKey

} // namespace platform
