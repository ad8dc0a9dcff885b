#pragma once

#include "platform/input/InputEvent.h"

#include <QPointF>
#include <optional>

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QNativeGestureEvent;

namespace platform {

// Turns the toolkit's events into InputEvent values: the one place where Qt's events are read.
// A converter belongs to one host: it knows the host's height in points (locations flip around it
// into the y-up coordinates of the host's root layer) and keeps what a sequence of events needs
// (the click count, the pointer's last location for events that carry none, the modifiers).
//
// Qt hands positions in device-independent pixels, which are points here, whatever the screen's
// pixel ratio: a 2x host of 100 x 50 points receives positions from 0 to 100 and 0 to 50 in steps
// of half a point.
//
// Click counting: a press counts one more than the press before it when it comes with the same
// button within the double-click interval (QStyleHints) and distance, measured on the interface
// clock, so that stepped tests count as a person clicking would; Qt's own double-click events are
// taken as presses. Key presses of modifier keys become FlagsChanged.
//
// Main thread only (a host's events).
class QtEventConverter {
public:
    void setHostHeight(double points) { m_hostHeight = points; }
    double hostHeight() const { return m_hostHeight; }

    // The event as a value, or nullopt for events that are not input (paint, resize...).
    std::optional<InputEvent> convert(const QEvent& event);

    // A position in the host's y-down device-independent pixels as a y-up point of its root layer.
    Point locationInHost(QPointF position) const { return {position.x(), m_hostHeight - position.y()}; }

private:
    InputEvent mouse(const QMouseEvent& event);
    InputEvent wheel(const QWheelEvent& event);
    std::optional<InputEvent> gesture(const QNativeGestureEvent& event);
    InputEvent key(const QKeyEvent& event, bool down);
    int countClick(MouseButton button, Point location, double time);

    double m_hostHeight = 0.0;
    Point m_lastLocation;
    MouseButton m_lastPressButton = MouseButton::None;
    Point m_lastPressLocation;
    double m_lastPressTime = 0.0;
    int m_clickCount = 0;
};

// The modifier bits for Qt's keyboard modifiers (Ctrl is Command, Alt Option, Meta Control).
ModifierFlags modifierFlagsFromQt(Qt::KeyboardModifiers modifiers);

// Seconds on the interface clock: the time stamp of events made now.
double inputEventTime();

} // namespace platform
