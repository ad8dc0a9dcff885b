/*
 * Places a layer around one calendar day by outsetting the day's frame. Placement stores the unit,
 * then the parent layer, then the day, and only then moves the layer, because both size and
 * position are computed from the stored day and the position also needs the parent's coordinates.
 * Without a day the content size is zero and the layer's frame is left alone.
 */
#include "BRFramework/calendar/BRCalendarDayMarker.h"

using platform::Size;

BRCalendarDayMarker::BRCalendarDayMarker(platform::Layer* parentLayer) : BRMarker(nullptr, parentLayer, 30)
{
    setLayerAnchorPoint({0, 0});
    // Recorded here because setParentLayer compares against m_parent to skip an unchanged parent.
    if (parentLayer) m_parent = parentLayer->shared_from_this();
}

void BRCalendarDayMarker::setParentLayer(platform::Layer* parent)
{
    if (parent == m_parent.get()) return;
    BRMarker::setParentLayer(parent);
    m_parent = parent ? parent->shared_from_this() : nullptr;
}

void BRCalendarDayMarker::setDayLayer(BRCalendarDayLayerPtr dayLayer)
{
    m_dayLayer = std::move(dayLayer);
    if (m_dayLayer && !(sizeOfContent() == layerSize())) setNeedsUpdate();
}

void BRCalendarDayMarker::placeAtDay(const BRCalendarUnitControllerPtr& unit, const BRCalendarDayLayerPtr& dayLayer)
{
    setUnit(unit);
    setParentLayer(unit ? unit->layer().get() : nullptr);
    setDayLayer(dayLayer);
    moveIntoPlaceWithAnimation(false);
    if (unit) unit->activateLayer(dayLayer.get());
}

Size BRCalendarDayMarker::sizeOfContent()
{
    if (!m_dayLayer) return {};
    const double grow = 2 * (kBorderThickness + margin());
    const Size day = m_dayLayer->frame().size;
    // With 20 points a side, a 100 by 80 day gives 140 by 120.
    return {day.width + grow, day.height + grow};
}

void BRCalendarDayMarker::positionLayerFrameWithContentSize(Size size)
{
    if (!m_dayLayer) return;
    const platform::Layer* parent = parentLayer();
    platform::Point origin = m_dayLayer->frame().origin;
    // The day's frame is in its superlayer's coordinates, which need not be those of the marker's
    // parent.
    if (parent && m_dayLayer->superlayer())
        origin = m_dayLayer->superlayer()->convertPointToLayer(origin, parent);
    const double outset = margin() + kBorderThickness;
    setLayerFrame(platform::Rect(origin.x - outset, origin.y - outset, size.width, size.height));
}
