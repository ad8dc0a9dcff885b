#pragma once

// A leaf area for display controller tests: the area layer hosted by a compositor, controllers laid
// out in the order the area lays them out, and which of their layers wait to be redrawn.
#include "support/SteppedClock.h"
#include "tests/scenes/ChartDisplayScene.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace charttest {

using Controller = BRChartSeriesDisplayController;
using chartdisplay::ControllerPtr;

// n one-unit points of a wave between 20 and 180.
inline std::shared_ptr<BRChartSeries> waveSeries(int n, BRChartDisplayType type)
{
    auto s = std::make_shared<BRChartSeries>();
    s->setDisplayType(type);
    s->setUnitValue(1.0);
    s->setChartColors({platform::Color::calibratedRGB(0.2, 0.45, 0.8)});
    for (int i = 0; i < n; ++i)
        s->addPoint(BRChartPoint(100 + 80 * std::sin(i * 0.3), QString(), 1.0, i, i));
    return s;
}

// A leaf of 800 x 400 points with its area layer hosted by a compositor.
struct Leaf : chartdisplay::Scene {
    Leaf() : chartdisplay::Scene({800, 400}) {}

    // Lays out so that the horizontal axis of the first controller is axisWidth wide (the axis
    // widths do not depend on the frame's width).
    platform::Rect layoutForAxisWidth(double axisWidth, const Controller* front, double height = 300)
    {
        platform::Rect frame(0, 0, 600, height);
        layout(frame, front);
        frame.size.width += axisWidth - controllers.front()->horizontalAxisPositionRect().width();
        layout(frame, front);
        return frame;
    }

    // Draws what waits, as the host does on the next frame; the content draws so far.
    uint64_t paint(double scale = 1.0)
    {
        testsupport::SteppedClock::runQueuedWork();
        render(scale);
        return compositor.contentDrawCount();
    }

    // Draws, then marks every layer drawn (transparent ones are not drawn by the compositor).
    void settle()
    {
        paint();
        for (auto& c : controllers)
            for (int i = 0; i < Controller::kLayerRoleCount; ++i)
                if (const auto& l = c->layer(Controller::LayerRole(i))) l->clearNeedsDisplay();
    }
};

// The names of the controller's layers that wait to be redrawn.
inline std::set<std::string> dirtyLayers(const Controller& c)
{
    std::set<std::string> names;
    for (int i = 0; i < Controller::kLayerRoleCount; ++i) {
        const auto role = Controller::LayerRole(i);
        if (c.layer(role) && c.layer(role)->needsDisplay()) names.insert(Controller::layerName(role));
    }
    return names;
}

} // namespace charttest
