#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/Object.h"
#include "platform/input/InputEvent.h"

class BRCalendarDayLayer;
class BRCalendarUnitHost;

namespace platform {
class GraphicsContext;
}

// The calendar's host: it draws every item, hears when items start and stop being shown, and
// hears every mouse event on items and on a day's number tab. The calendar passes itself (its
// controller) as `calendar`; item indexes are always -1. Only drawing is required; every other
// call defaults to nothing (and scrolling to allowed). Locations are in the day layer's
// coordinates (y up). The delegate is a plain pointer its owner clears before it dies; without one
// nothing is drawn or sent. Main thread only.
class BRCalendarDayDelegate {
public:
    virtual ~BRCalendarDayDelegate() = default;

    // Draws the item into context (the day layer's coordinates, y up) within rect. highlit is the
    // day layer's "item-highlit" value; dayIndex the item's place among the day's items by date.
    virtual void calendarViewDrawItem(BRCalendarUnitHost& calendar, const platform::ObjectPtr& item,
                                      BRCalendarDayLayer& layer, platform::GraphicsContext& context,
                                      const platform::Rect& rect, bool highlit, bool selected, int dayIndex) = 0;
    // The item became part of a unit's shown days (it may hear this again for an item it shows).
    virtual void calendarViewWillDisplayItem(BRCalendarUnitHost& calendar, const platform::ObjectPtr& item, int index) {}
    // A unit stops showing the item's day, or the item left the content.
    virtual void calendarViewWillRemoveItem(BRCalendarUnitHost& calendar, const platform::ObjectPtr& item, int index) {}

    // A press on an item, after the selection was updated; isSelected: the item is now selected.
    virtual void calendarViewMouseDown(BRCalendarUnitHost& calendar, const platform::InputEvent& event,
                                       platform::Point location, const platform::ObjectPtr& item, int index,
                                       BRCalendarDayLayer& layer, bool isSelected) {}
    // A release over an item of the unit the press started in, with the item's rectangle.
    virtual void calendarViewMouseUp(BRCalendarUnitHost& calendar, const platform::InputEvent& event,
                                     platform::Point location, const platform::ObjectPtr& item, int index,
                                     BRCalendarDayLayer& layer, bool isSelected, const platform::Rect& itemRect) {}
    // The pointer moves over an item (no button held).
    virtual void calendarViewMouseMoved(BRCalendarUnitHost& calendar, const platform::InputEvent& event,
                                        platform::Point location, const platform::ObjectPtr& item, int index,
                                        BRCalendarDayLayer& layer, bool isSelected) {}
    // A drag over an item of the unit the press started in.
    virtual void calendarViewMouseDragged(BRCalendarUnitHost& calendar, const platform::InputEvent& event,
                                          platform::Point location, const platform::ObjectPtr& item, int index,
                                          BRCalendarDayLayer& layer, bool isSelected) {}
    // The pointer left the item it was over (layer: that item's day layer).
    virtual void calendarViewMouseMovedAway(BRCalendarUnitHost& calendar, const platform::InputEvent& event,
                                            const platform::ObjectPtr& item, int index, BRCalendarDayLayer& layer,
                                            bool isSelected) {}
    // A press on a day's shown number tab, and the release of such a press inside the tab.
    virtual void calendarViewMouseDownAtDayActionLocation(BRCalendarUnitHost& calendar,
                                                          const platform::InputEvent& event, BRCalendarDayLayer& layer) {}
    virtual void calendarViewMouseUpAtDayActionLocation(BRCalendarUnitHost& calendar, const platform::InputEvent& event,
                                                        BRCalendarDayLayer& layer) {}
    // Day-selection mode: a click chose the day (its start).
    virtual void calendarViewDidSelectDay(BRCalendarUnitHost& calendar, platform::Date day,
                                          const platform::InputEvent& event, BRCalendarDayLayer& layer) {}
    // Asked before a drag starts scrolling the units; false keeps them still.
    virtual bool calendarViewShouldStartScrolling(BRCalendarUnitHost& calendar) { return true; }
    // Sent only by BRCalendarController::selectItemAtPoint.
    virtual void calendarViewDidSelectItem(BRCalendarUnitHost& calendar, const platform::ObjectPtr& item,
                                           BRCalendarDayLayer& layer, const platform::Rect& itemRect) {}
};
