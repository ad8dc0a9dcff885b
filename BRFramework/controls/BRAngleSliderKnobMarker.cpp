/*
 * Places and draws a dial's knob, asking the owner for the centre and the focus state each time
 * instead of keeping copies.
 */
#include "BRFramework/controls/BRAngleSliderKnobMarker.h"

#include "BRFramework/controls/BRFocusRing.h"

#include <cmath>

using namespace platform;

BRAngleSliderKnobMarker::BRAngleSliderKnobMarker(const BRAngleSliderKnobOwner& owner, Layer* parentLayer,
                                                 double zPosition)
    : BRMarker(nullptr, parentLayer, zPosition), m_owner(owner)
{
}

void BRAngleSliderKnobMarker::positionLayerFrameWithContentSize(Size size)
{
    const Point c = m_owner.knobFrameCenter();
    // Only the half size is cut to whole points; the centre keeps its fraction, so 50.5 with a
    // size of 18 gives 41.5.
    setLayerFrame(Rect(c.x - std::trunc(size.width / 2), c.y - std::trunc(size.height / 2), size.width, size.height));
}

void BRAngleSliderKnobMarker::drawInRect(GraphicsContext& context, const Rect& rect)
{
    const BezierPath path = BezierPath::oval(rect.insetBy(margin(), margin()));
    // The ring goes first so that the disc is painted over it.
    if (m_owner.knobShowsFocus()) BRDrawFocusRing(context, path);
    drawMarkerWithStrokePath(context, &path, path, false, 0.0);
}
