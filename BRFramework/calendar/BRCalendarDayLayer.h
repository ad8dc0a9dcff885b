#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/layers/Layer.h"

#include <cstdint>
#include <memory>
#include <optional>

// The states of a day's number tab, as the pointer sets them.
enum BRCalendarHighlightState : int32_t {
    BRCalendarHighlightNone = 0,
    BRCalendarHighlightShown = 1,   // the pointer rests in the day
    BRCalendarHighlightHovered = 2, // the pointer is over the tab
    BRCalendarHighlightPressed = 3,
};

// One day cell of a calendar unit: a layer its unit controller draws (the unit is its drawing
// delegate). Besides the day it shows it keeps what the last drawing left for hit testing: the
// tab's rectangle and the item area.
//
// Two keyed values live on the layer (valueForKey / setValueForKey, as rectangles and numbers):
// "day_contentsRect", the item area in layer coordinates, written at every drawing; and
// "item-highlit", read (non-zero: true) when items are drawn and handed to the drawing delegate;
// the calendar never writes it, so it is false unless the host stores it. Main thread only.
class BRCalendarDayLayer : public platform::Layer {
public:
    static constexpr const char* kContentsRectKey = "day_contentsRect";
    static constexpr const char* kItemHighlitKey = "item-highlit";

    BRCalendarDayLayer() = default;

    // The start of the day shown.
    platform::Date date() const { return m_date; }
    void setDate(platform::Date date) { m_date = date; }
    // The day belongs to the month before or after the unit's (month and mini units).
    bool dateOutsideUnitRange() const { return m_dateOutsideUnitRange; }
    void setDateOutsideUnitRange(bool outside) { m_dateOutsideUnitRange = outside; }
    // How many times the day was drawn.
    int64_t drawCounter() const { return m_drawCounter; }
    void incrementDrawCounter() { ++m_drawCounter; }

    int32_t highlightState() const { return m_highlightState; }
    // Stores a changed state and redraws; an unchanged state does nothing. The change shows at once.
    void setHighlightState(int32_t state);
    // The tab in layer coordinates as last drawn; the zero rectangle for a day outside the unit.
    platform::Rect highlightBounds() const { return m_highlightBounds; }
    void setHighlightBounds(const platform::Rect& bounds) { m_highlightBounds = bounds; }
    // State 0 and no tab, without redrawing.
    void resetStateNotNeedingDisplay();

    // The item area as last drawn; none before the first drawing.
    std::optional<platform::Rect> dayContentsRect() const { return m_contentsRect; }
    bool itemHighlit() const { return m_itemHighlit; }

    platform::LayerValue valueForKey(const QString& key) const override;
    bool setValueForKey(const QString& key, const platform::LayerValue& value) override;

protected:
    BRCalendarDayLayer(PresentationCopy, const BRCalendarDayLayer& other);
    std::unique_ptr<platform::Layer> makePresentationCopy() const override;

private:
    platform::Date m_date;
    bool m_dateOutsideUnitRange = false;
    int64_t m_drawCounter = 0;
    int32_t m_highlightState = BRCalendarHighlightNone;
    platform::Rect m_highlightBounds;
    std::optional<platform::Rect> m_contentsRect;
    bool m_itemHighlit = false;
};

using BRCalendarDayLayerPtr = std::shared_ptr<BRCalendarDayLayer>;
