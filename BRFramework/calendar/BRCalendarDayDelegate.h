#pragma once

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Object.h"

class BRCalendarDayLayer;
class BRCalendarUnitHost;

namespace platform {
class GraphicsContext;
}

// The calendar's host: it draws every item and hears when items start and stop being shown. The
// calendar passes itself (its controller) as `calendar`; item indexes of the notices are always
// -1. Only drawing is required; the notices default to nothing. The delegate is a plain pointer
// its owner clears before it dies. Main thread only.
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
};
