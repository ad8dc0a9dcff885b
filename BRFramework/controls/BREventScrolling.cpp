/*
 * Copies an event's precise deltas out; either pointer may be null if the caller wants one axis.
 */
#include "BRFramework/controls/BREventScrolling.h"

bool BREventScrollingDeltas(const platform::InputEvent& event, double* dx, double* dy)
{
    if (!event.hasPreciseScrollingDeltas) return false;
    if (dx) *dx = event.scrollingDeltaX;
    if (dy) *dy = event.scrollingDeltaY;
    return true;
}
