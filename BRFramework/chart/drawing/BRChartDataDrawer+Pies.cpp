// Pies: one pie per series or sub-series (two rows of them), slices from 12 o'clock clockwise, and
// the diagonal hatching of slices whose point asks for a fill pattern.
#include "BRFramework/chart/drawing/BRChartDataDrawer.h"

#include "BRFramework/BRColors.h"
#include "platform/graphics/DrawingCache.h"
#include "platform/graphics/GraphicsContext.h"

#include <cmath>
#include <vector>

using platform::BezierPath;
using platform::Color;
using platform::DrawingCache;
using platform::DrawingKey;
using platform::GraphicsContext;
using platform::Point;
using platform::Rect;

namespace {

// Space between the pie cells of sub-series.
constexpr double kPieCellInset = 5.0;
// Distance of hatch lines along each axis.
constexpr double kHatchSpacing = 10.0;

// A pie comes back unchanged while its chart is resized (its cell keeps its height, its centre moves
// by whole points) and when a chart is shown again: its pixels are kept and copied. The outlines'
// strokes cost Qt over a million instructions a slice at 2x. Room for a few pies of a large chart
// at 2x; this thread's cache.
DrawingCache& pieCache()
{
    thread_local DrawingCache cache(16 * 1024 * 1024);
    return cache;
}

// A slice as drawPieWithCenter takes it.
struct PieSlice {
    Point center;
    double radius, startAngle, endAngle;
    Color fill, border;
    bool fillPattern;
};

} // namespace

Rect BRChartDataDrawer::layoutRectForRect(const Rect& rect, int64_t subIndex, int64_t numberOfSubSeries)
{
    if (numberOfSubSeries <= 1) return rect;
    const int64_t columns = (numberOfSubSeries + 1) / 2;
    const double width = std::trunc(rect.size.width / double(columns));
    const double height = std::trunc(rect.size.height / 2.0);
    const bool topRow = subIndex < columns;
    const double column = double(topRow ? subIndex : subIndex - columns);
    const double y = rect.origin.y + rect.size.height - (topRow ? height : 2.0 * height);
    return {rect.origin.x + column * width + kPieCellInset, y + kPieCellInset, width - 2 * kPieCellInset,
            height - 2 * kPieCellInset};
}

void BRChartDataDrawer::determinePiePointCoordinatesForSeries(BRChartSeries& series, const Rect& rect, int64_t subIndex,
                                                              int64_t numberOfSubSeries) const
{
    series.lineHeightsKey() = {}; // the points' rectangles become slices
    const Rect cell = layoutRectForRect(rect, subIndex, numberOfSubSeries);
    const Point center{std::trunc(cell.size.width * 0.5) + cell.origin.x, std::trunc(cell.size.height * 0.5) + cell.origin.y};
    const double radius = std::trunc(std::min(cell.size.width, cell.size.height) * 0.5) - 1.0;
    const double total = series.count() > 0 ? series.totalValueSumAtValueIndex(0) : 0.0;
    const bool usable = radius >= 1.0 && std::isfinite(radius) && total > 0.0 && std::isfinite(total);
    double sum = 0.0;
    for (int64_t i = 0; i < series.count(); ++i) {
        BRChartPoint& point = *series.pointAtIndex(i);
        if (point.pointValues().empty()) continue;
        BRChartDataPointValue& slice = point.pointValues()[0];
        if (!usable) {
            // Nothing stale stays to be drawn.
            slice.origin = {};
            slice.radius = 0.0;
            slice.dimensions = {};
            continue;
        }
        const double value = std::isfinite(slice.value) ? slice.value : 0.0;
        slice.origin = center;
        slice.radius = radius;
        slice.dimensions = {90.0 - sum * 360.0 / total, 90.0 - (sum + value) * 360.0 / total};
        sum += value;
    }
}

std::vector<std::pair<Point, Point>> BRChartDataDrawer::hatchLines(Point center, double radius)
{
    std::vector<std::pair<Point, Point>> lines;
    if (!(radius > 0.0) || !std::isfinite(radius)) return lines;
    const double m = std::ceil(radius / kHatchSpacing);
    Point a{center.x - kHatchSpacing * m, center.y - kHatchSpacing * m};
    Point b = a;
    const int64_t steps = int64_t(2 * m);
    auto run = [&](Point da, Point db) {
        for (int64_t i = 0; i < steps; ++i) {
            a = {a.x + da.x, a.y + da.y};
            b = {b.x + db.x, b.y + db.y};
            lines.emplace_back(a, b);
        }
    };
    run({0, kHatchSpacing}, {kHatchSpacing, 0});
    run({kHatchSpacing, 0}, {0, kHatchSpacing});
    return lines;
}

void BRChartDataDrawer::drawPieWithCenter(GraphicsContext& context, Point center, double radius, double startAngle,
                                          double endAngle, const Color& fillColor, const Color& borderColor,
                                          bool fillPattern) const
{
    if (!(radius > 0.0) || !std::isfinite(radius) || !std::isfinite(startAngle) || !std::isfinite(endAngle)) return;
    BezierPath slice;
    slice.moveTo(center);
    slice.appendArc(center, radius, startAngle, endAngle, true);
    slice.lineTo(center);
    slice.setLineWidth(1.0);
    context.setFillColor(fillColor);
    context.fill(slice);
    if (fillPattern) {
        platform::GraphicsStateSaver saver(context);
        context.clipToPath(slice);
        context.setStrokeColor(fillColor.shadow(0.2));
        for (const auto& [from, to] : hatchLines(center, radius)) context.stroke(BezierPath::line(from, to));
    }
    context.setStrokeColor(borderColor);
    context.stroke(slice);
}

void BRChartDataDrawer::drawPieForSeries(GraphicsContext& context, const BRChartSeries& series, Point origin,
                                         const Rect&, BRChartDrawMode mode, int64_t, int64_t) const
{
    const Color seriesColor = series.chartColor().value_or(BRColors::chartBarColorForIndex(0));
    std::vector<PieSlice> slices;
    for (int64_t i = 0; i < series.count(); ++i) {
        const BRChartPoint& point = *series.pointAtIndex(i);
        if (point.pointValues().empty()) continue;
        if (mode != BRChartDrawModeSeries && !isPointSelected(point, series)) continue;
        const BRChartDataPointValue& slice = point.pointValues()[0];
        Color fill = point.color().value_or(seriesColor);
        if (mode == BRChartDrawModeSelection) fill = BRColors::chartSelectionColorForColor(fill);
        slices.push_back({{slice.origin.x + origin.x, slice.origin.y + origin.y}, slice.radius, slice.dimensions.width,
                          slice.dimensions.height, fill, BRColors::borderColorForColor(fill), point.useFillPattern()});
    }
    if (slices.empty()) return;
    const auto draw = [&](GraphicsContext& target, Point shift) {
        for (const PieSlice& s : slices)
            drawPieWithCenter(target, {s.center.x - shift.x, s.center.y - shift.y}, s.radius, s.startAngle, s.endAngle,
                              s.fill, s.border, s.fillPattern);
    };
    // One pie has one centre and radius (determinePiePointCoordinatesForSeries): it is drawn about
    // its centre, so that the same pie elsewhere is the same drawing.
    const Point center = slices.front().center;
    const double radius = slices.front().radius;
    bool onePie = radius > 0.0 && std::isfinite(radius) && std::isfinite(center.x) && std::isfinite(center.y);
    for (const PieSlice& s : slices) onePie = onePie && s.center == center && s.radius == radius;
    if (!onePie) {
        draw(context, {0, 0});
        return;
    }
    DrawingKey key;
    key.add(radius);
    for (const PieSlice& s : slices)
        key.add(s.startAngle).add(s.endAngle).add(s.fill).add(s.border).add(s.fillPattern ? 1.0 : 0.0);
    platform::GraphicsStateSaver saver(context);
    context.translateCTM(center.x, center.y);
    // The outline's stroke reaches half its width of 1 pt beyond the radius.
    const double reach = radius + 1.0;
    pieCache().draw(context, key, Rect(-reach, -reach, 2.0 * reach, 2.0 * reach), 0.0,
                    [&](GraphicsContext& target) { draw(target, center); });
}

void BRChartDataDrawer::drawHighlightPieForPoint(GraphicsContext& context, const BRChartPoint& point, int64_t valueIndex,
                                                 Point origin) const
{
    const auto values = point.pointValues();
    if (valueIndex < 0 || valueIndex >= int64_t(values.size())) return;
    const BRChartDataPointValue& slice = values[size_t(valueIndex)];
    drawPieWithCenter(context, {slice.origin.x + origin.x, slice.origin.y + origin.y}, slice.radius,
                      slice.dimensions.width, slice.dimensions.height, BRColors::chartBarHighlightLineColor(),
                      BRColors::charBarHighlightBorderColor(), false);
}
