#pragma once

#include "BRFramework/calendar/BRCalendarDayLayer.h"
#include "BRFramework/calendar/BRCalendarUnitController.h"
#include "BRFramework/controls/BRMarker.h"

#include <memory>

// The marker that frames the chosen day in day-selection mode: its layer covers the day with
// borderThickness + margin (20 points) on every side, in the unit's layer. It draws nothing of its
// own. Made with std::make_shared like every marker; it holds its unit, parent layer and day layer
// until they are replaced. Main thread only.
class BRCalendarDayMarker : public BRMarker {
public:
    static constexpr double kBorderThickness = 9.0;

    // No marker preferences, z position 30, anchor point (0, 0).
    explicit BRCalendarDayMarker(platform::Layer* parentLayer);

    const BRCalendarUnitControllerPtr& unit() const { return m_unit; }
    void setUnit(BRCalendarUnitControllerPtr unit) { m_unit = std::move(unit); }
    // Moves the layer to the new parent (nothing when unchanged) and holds it.
    void setParentLayer(platform::Layer* parent) override;
    const BRCalendarDayLayerPtr& dayLayer() const { return m_dayLayer; }
    // Holds the day; asks for an update when the content size no longer matches the layer's.
    void setDayLayer(BRCalendarDayLayerPtr dayLayer);

    // Frames dayLayer of unit: unit, parent (the unit's layer) and day set, moved into place
    // without animation, and the unit fades its other days.
    void placeAtDay(const BRCalendarUnitControllerPtr& unit, const BRCalendarDayLayerPtr& dayLayer);

    double borderThickness() const { return kBorderThickness; }
    // The day's size grown by borderThickness + margin on every side; zero without a day.
    platform::Size sizeOfContent() override;
    void positionLayerFrameWithContentSize(platform::Size size) override;

private:
    BRCalendarUnitControllerPtr m_unit;
    platform::LayerPtr m_parent;
    BRCalendarDayLayerPtr m_dayLayer;
};
