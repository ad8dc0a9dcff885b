#pragma once

// A leaf area of a chart without the area classes: an area layer hosted by a compositor, display
// controllers laid out in the order the area lays them out, and the composited picture. Shared by
// the chart_display tool, the chart tests and the chart benchmark.
#include "BRFramework/chart/axes/BRChartHorizontalAxis.h"
#include "BRFramework/chart/BRChartSeriesDisplayController.h"
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"
#include "platform/layers/LayerCompositor.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <memory>
#include <vector>

namespace chartdisplay {

using ControllerPtr = std::shared_ptr<BRChartSeriesDisplayController>;

// The area's layout pass over the controllers of one leaf, with front in front: every step for
// every controller before the next step, the tallest horizontal axis and the widest vertical axis
// shared.
inline void layoutLeaf(const std::vector<ControllerPtr>& controllers, const platform::Rect& frame,
                       const BRChartSeriesDisplayController* front, double topBarHeight = 0.0)
{
    double axisHeight = 0, axisWidth = 0;
    for (const auto& c : controllers) {
        c->prepareFitInFrame(frame);
        if (c->series()->displayType() != BRChartDisplayTypePie)
            axisHeight = std::max(axisHeight, c->horizontalAxis().height());
    }
    for (const auto& c : controllers) c->resetHorizontalAxisHeight(axisHeight);
    for (const auto& c : controllers) {
        c->prepareVerticalAxisInFrame(frame);
        axisWidth = std::max(axisWidth, c->verticalAxis().width());
    }
    for (const auto& c : controllers) c->fitInFrame(frame, axisWidth, topBarHeight);
    for (const auto& c : controllers) c->prepareFittedContent();
    for (const auto& c : controllers) c->applyLayerFrames(c.get() == front, front);
}

struct Scene {
    explicit Scene(platform::Size size) : size(size)
    {
        compositor.setRootLayer(area);
        compositor.setViewSize(size);
    }

    ControllerPtr add(std::shared_ptr<BRChartSeries> series)
    {
        auto controller = std::make_shared<BRChartSeriesDisplayController>(std::move(series), preferences, area, area);
        controllers.push_back(controller);
        return controller;
    }
    void layout(const platform::Rect& frame, const BRChartSeriesDisplayController* front, double topBarHeight = 0.0)
    {
        layoutLeaf(controllers, frame, front, topBarHeight);
    }

    // Draws the changed part of the view over image (made on the first call or a new scale), as a
    // host does at each frame.
    const QImage& render(double scale)
    {
        if (image.isNull() || compositor.contentsScale() != scale) {
            compositor.setContentsScale(scale);
            image = QImage(int(size.width * scale), int(size.height * scale), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::white);
            compositor.takeDamage();
            QPainter painter(&image);
            compositor.paint(painter, QRegion(0, 0, int(size.width), int(size.height)));
            return image;
        }
        const QRegion damage = compositor.takeDamage();
        QPainter painter(&image);
        painter.setClipRegion(damage);
        painter.fillRect(damage.boundingRect(), Qt::white);
        compositor.paint(painter, damage);
        return image;
    }

    platform::Size size;
    std::shared_ptr<BRChartPreferences> preferences = std::make_shared<BRChartPreferences>();
    platform::LayerPtr area = platform::Layer::layer();
    platform::LayerCompositor compositor;
    std::vector<ControllerPtr> controllers;
    QImage image;
};

} // namespace chartdisplay
