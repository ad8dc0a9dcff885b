#pragma once

#include "BRFramework/calendar/BRCalendarVisualConfiguration.h"
#include "platform/foundation/values/Geometry.h"

#include <vector>

// Where the items of one day go inside its item area (y up), item 0 first by date.
//
// Without an item maximum size (the plain style) the items are rows filling the area, item 0 at
// the top; when the rows would be more than five times wider than high they become columns of
// rows instead. With one (the deep purple style) the items are squares of the maximum size's
// aspect in a grid that may overlap horizontally up to unitDayItemOverlap; the size shrinks row by
// row until they fit, and the search gives up (zero rectangles: no items drawn) below
// unitDayItemMinShrink of the maximum or, whatever that bound, below 1 point.
platform::Rect BRCalendarItemFrame(int index, int count, const platform::Rect& area, const BRCalendarUnitMetrics& metrics);

// The extent of each of count columns (or rows) sharing length with spacing between them: whole
// points, the spare points one each to the first ones. Offsets from the start of length.
struct BRCalendarSpan {
    double offset = 0.0;
    double length = 0.0;
};
std::vector<BRCalendarSpan> BRCalendarSpans(double length, int count, double spacing);
