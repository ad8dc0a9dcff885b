/*
 * Keeps one day cell's state between drawings and serves two layer keys from typed members,
 * leaving other keys to the base class. A changed highlight state requests a redraw; storing
 * either keyed value does not.
 */
#include "BRFramework/calendar/BRCalendarDayLayer.h"

void BRCalendarDayLayer::setHighlightState(int32_t state)
{
    if (state == m_highlightState) return;
    m_highlightState = state;
    setNeedsDisplay();
}

void BRCalendarDayLayer::resetStateNotNeedingDisplay()
{
    // Set directly, since setHighlightState would request a redraw.
    m_highlightState = BRCalendarHighlightNone;
    m_highlightBounds = platform::Rect();
}

platform::LayerValue BRCalendarDayLayer::valueForKey(const QString& key) const
{
    if (key == QLatin1String(kContentsRectKey))
        return m_contentsRect ? platform::LayerValue(*m_contentsRect) : platform::LayerValue();
    if (key == QLatin1String(kItemHighlitKey)) return m_itemHighlit ? 1.0 : 0.0;
    return Layer::valueForKey(key);
}

bool BRCalendarDayLayer::setValueForKey(const QString& key, const platform::LayerValue& value)
{
    if (key == QLatin1String(kContentsRectKey)) {
        // A value of another type clears the rectangle, so the key then reads as empty.
        if (const auto* rect = std::get_if<platform::Rect>(&value)) m_contentsRect = *rect;
        else m_contentsRect.reset();
        return true;
    }
    if (key == QLatin1String(kItemHighlitKey)) {
        const auto* number = std::get_if<double>(&value);
        // Anything but a double counts as false; 0.5 is stored as true and reads back as 1.0.
        m_itemHighlit = number && *number != 0.0;
        return true;
    }
    return Layer::setValueForKey(key, value);
}

// The copy shown while animations run keeps the day it stands for.
BRCalendarDayLayer::BRCalendarDayLayer(PresentationCopy tag, const BRCalendarDayLayer& other)
    : Layer(tag, other),
      m_date(other.m_date),
      m_dateOutsideUnitRange(other.m_dateOutsideUnitRange),
      m_drawCounter(other.m_drawCounter)
{
}

std::unique_ptr<platform::Layer> BRCalendarDayLayer::makePresentationCopy() const
{
    // make_unique cannot reach the protected constructor. Members it does not copy, such as the
    // highlight state, start at their defaults.
    return std::unique_ptr<platform::Layer>(new BRCalendarDayLayer(PresentationCopy{}, *this));
}
