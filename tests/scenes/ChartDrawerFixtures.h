#pragma once

// Fixture series for the data drawer, shared by the chart_drawer tool, the chart tests and the
// chart benchmark: a scene (preferences, selections, series, both axes, the drawer) prepared for a
// content rectangle, and its offscreen rendering.
#include "BRFramework/chart/drawing/BRChartDataDrawer.h"
#include "BRFramework/chart/axes/BRChartHorizontalAxis.h"
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"

#include "BRFramework/BRColors.h"
#include "platform/graphics/GraphicsContext.h"

#include <QImage>
#include <QString>
#include <cmath>
#include <memory>
#include <vector>

namespace chartfixtures {

struct Options {
    BRChartDisplayType type = BRChartDisplayTypeBar;
    double width = 600.0;      // of the visible content, points
    double height = 240.0;
    double zoom = 1.0;         // the content is zoom times as wide
    double scrollOffset = 0.0; // points scrolled to the right
    double scale = 1.0;        // pixels per point
    BRChartDrawMode mode = BRChartDrawModeSeries;
    bool stacked = false;      // three values a point, stacked
    bool zones = true;         // coloured value bands
    int pointCount = 24;
    bool jagged = false;       // every other value 50 above the wave, the others 50 below
};

struct Scene {
    std::shared_ptr<BRChartPreferences> preferences = std::make_shared<BRChartPreferences>();
    std::shared_ptr<BRChartSelectionList> selections = std::make_shared<BRChartSelectionList>();
    std::shared_ptr<BRChartSeries> series = std::make_shared<BRChartSeries>();
    BRChartVerticalAxis vertical{preferences};
    BRChartHorizontalAxis horizontal{preferences};
    BRChartDataDrawer drawer{preferences, selections};
    Options options;
};

// A wave between low and high (some values below zero when low is negative).
inline double waveValue(int index, double low, double high)
{
    return low + (high - low) * (0.5 + 0.5 * std::sin(index * 0.45));
}

// Fills the scene's series for the options, selects points 5...9 (slices 1 and 2 of a pie) and
// prepares it for the content.
inline void buildScene(Scene& scene, const Options& options)
{
    scene.options = options;
    BRChartSeries& series = *scene.series;
    series.setDisplayType(options.type);
    series.setUnitValue(1.0);
    series.setStackedDisplay(options.stacked);
    if (options.type == BRChartDisplayTypePie) {
        // Six slices in colours of their own; the third hatched.
        const double values[] = {30, 20, 15, 12, 8, 5};
        for (int i = 0; i < 6; ++i) {
            BRChartPoint point(values[i], QString(), 1.0, i, i, BRColors::chartBarColorForIndex(i));
            point.setUseFillPattern(i == 2);
            series.addPoint(std::move(point));
        }
    }
    for (int i = 0; options.type != BRChartDisplayTypePie && i < options.pointCount; ++i) {
        std::vector<double> values{waveValue(i, -30.0, 140.0) + (options.jagged ? (i % 2 ? 50.0 : -50.0) : 0.0)};
        if (options.stacked) {
            values = {waveValue(i, 20.0, 60.0), waveValue(i + 5, 10.0, 40.0), waveValue(i + 9, -25.0, 30.0)};
        }
        series.addPoint(BRChartPoint(QString(), values, 1.0, i, i, std::nullopt));
    }
    if (options.stacked) {
        series.setChartColors({platform::Color::calibratedRGB(0.20, 0.45, 0.80),
                               platform::Color::calibratedRGB(0.30, 0.65, 0.35),
                               platform::Color::calibratedRGB(0.85, 0.55, 0.20)});
    } else {
        series.setChartColors({platform::Color::calibratedRGB(0.20, 0.45, 0.80)});
    }
    if (options.zones) {
        series.addZone(QStringLiteral("easy"), platform::Color::calibratedRGB(0.3, 0.75, 0.3), 60.0);
        series.addZone(QStringLiteral("steady"), platform::Color::calibratedRGB(0.95, 0.75, 0.2), 100.0);
        series.addZone(QStringLiteral("hard"), platform::Color::calibratedRGB(0.9, 0.25, 0.2), 1000.0);
    }
    const bool pie = options.type == BRChartDisplayTypePie;
    auto selection = BRChartSeriesSelection::selectionWithSeries(scene.series, pie ? 1 : 5);
    selection->setEndPoint(pie ? 2 : 9);
    scene.selections->push_back(selection);

    scene.vertical.setMinMax(scene.series, true);
    scene.horizontal.setMinMax(scene.series);
    const platform::Rect content{0, 0, options.width * options.zoom, options.height};
    scene.drawer.prepareDrawSeriesForAxis(scene.vertical, scene.horizontal, content, {0, 0, options.width, options.height});
}

// Draws the visible part of the scene's content (the series, its zero line and its average) on a
// light ground; the content is scrolled left by scrollOffset.
inline QImage renderScene(Scene& scene)
{
    const Options& options = scene.options;
    platform::BitmapContext bitmap({options.width, options.height}, options.scale);
    platform::GraphicsContext& context = bitmap.context();
    context.setFillColor(platform::Color::calibratedWhite(0.96));
    context.fillRect({0, 0, options.width, options.height});
    const platform::Point origin{-options.scrollOffset, 0.0};
    const platform::Rect clip{0, 0, options.width, options.height};
    scene.drawer.drawSeries(context, *scene.series, scene.vertical, origin, clip, true, true, options.mode);
    if (options.mode == BRChartDrawModeSeries && options.type != BRChartDisplayTypePie) {
        scene.drawer.drawZeroLineForAxis(context, scene.vertical, origin, clip, true);
        scene.drawer.drawAverageLineForAxis(context, scene.vertical, origin, clip);
    }
    return bitmap.takeImage();
}

} // namespace chartfixtures
