/*
 * Reads a wheel event's pixel distance; without one, both outputs keep their old values.
 */
#include "BRFramework/BRFoundationFunctions.h"

#include <QWheelEvent>

bool BREventScrollingDeltas(const QWheelEvent& event, double* dx, double* dy)
{
    const QPoint pixels = event.pixelDelta();
    if (pixels.isNull()) return false;
    if (dx) *dx = pixels.x();
    if (dy) *dy = pixels.y();
    return true;
}
