#pragma once

#include <Qt>

class QWidget;

namespace testsupport {

// Presses and releases a mouse button at the centre of `widget` the way a user's mouse does: the
// event goes to the widget's window at that point, and the window hands it to whatever lies on
// top there. Before pressing it checks what lies on top; when that is neither `widget` nor one of
// its children (another widget covers it, it is hidden, or its window is not shown) the running
// test fails naming the widget that would get the click, and nothing is pressed. Returns whether it
// pressed. Main thread only.
bool clickAt(QWidget* widget, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The widget that a click at the centre of `widget` reaches in its window (null when its window is
// not shown).
QWidget* widgetOnTopOf(QWidget* widget);

} // namespace testsupport
