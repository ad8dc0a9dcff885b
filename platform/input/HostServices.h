#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/input/PopupMenu.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

enum class Cursor : uint8_t {
    Arrow,
    PointingHand,
    ResizeLeftRight,
    ResizeUpDown,
    ResizeLeft,
    ResizeRight,
    ResizeUp,
    ResizeDown,
    OpenHand,
    ClosedHand,
    // Letting go here takes the dragged item away (a series dragged out of its chart, a bubble
    // torn off the map).
    DisappearingItem,
};

// Why keyboard focus comes to a host: Tab or Shift-Tab moved it there, a click, or anything else
// (the engine asked for it, a window opened).
enum class FocusReason : uint8_t { Tab, BackTab, Click, Other };

// What a drag carries: an image shown under the pointer, where the image's bottom-left corner lies
// relative to the pointer (points, y up; a negative y puts the image's bottom below the pointer),
// and data in one or more types (MIME type names, or the program's own type names).
struct DragStart {
    QImage image;
    Size imageOffset;
    std::vector<std::pair<QString, QByteArray>> data;
};

// The services an engine (a scope bar, a chart, a map, a calendar) asks of the widget hosting its
// layers: cursor, tooltips, focus, drags and menus at a point. Rectangles and points are in the host's root-layer coordinates (points, y up).
//
// Lifetime: the host owns the implementation and hands a pointer to its input receiver
// (InputReceiver::setHostServices); it takes the pointer back before it dies, and an engine
// without a host talks to a stand-in that does nothing (InputReceiver::host()). Main thread only.
class HostServices {
public:
    virtual ~HostServices() = default;

    virtual void setCursor(Cursor cursor) = 0;

    // Tooltip rectangles: when the pointer rests in one, the receiver is asked for its text with
    // the tag given here (InputReceiver::toolTip). Rectangles are looked up in the order added.
    virtual void addToolTipRect(const Rect& rect, quintptr tag) = 0;
    virtual void removeAllToolTips() = 0;

    // Keyboard focus. takeFocus asks for it (the receiver is then asked with FocusReason::Other);
    // giveUpFocus lets it go; the key-view calls pass it to the next or previous focusable widget
    // of the window. Each answers whether the focus moved.
    virtual bool takeFocus() = 0;
    virtual void giveUpFocus() = 0;
    virtual bool focusNextKeyView() = 0;
    virtual bool focusPreviousKeyView() = 0;
    virtual bool hasFocus() const = 0;

    // Starts a drag from the event being handled; returns once it has ended, true when something
    // took the drop.
    virtual bool startDrag(const DragStart& drag) = 0;

    // Pops the menu up at location and returns when it has closed. Without positionedItem the
    // menu's top-left corner lies at location; with it (an index into menu.items), the menu is
    // placed so that this item's top-left corner lies there, the item covering the point. When the
    // user chose an item, its action runs after the menu has closed, and the answer is true.
    //
    // The menu runs a nested event loop: while it is open, anything, the caller and this host
    // among them, may be destroyed. A caller keeps a weak reference to itself across the call and
    // touches nothing of its own afterwards unless that reference still holds; an action likewise.
    virtual bool popUpMenu(const PopupMenu& menu, Point location, std::optional<size_t> positionedItem) = 0;
};

} // namespace platform
