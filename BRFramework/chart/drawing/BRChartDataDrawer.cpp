/*
 * Turns the series of a vertical axis into stored geometry and later paints it, handing bars,
 * lines, dots and pies to methods chosen by display type. On layout, prepareDrawSeriesForAxis
 * fills the series' draw data, has the positions of its values computed and sets the zero line on
 * the axis. The drawing calls must come after that: they read what layout left in the series, its
 * points and the axis, and shift it by an origin. Zero line, average line and hover highlights are
 * separate calls, so their order decides what covers what.
 */
#include "BRFramework/chart/drawing/BRChartDataDrawer.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/chart/axes/BRChartHorizontalAxis.h"
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Gradient.h"

#include <cmath>

using platform::BezierPath;
using platform::Color;
using platform::GraphicsContext;
using platform::Point;
using platform::Rect;

// A null list is replaced by an empty one of the drawer's own, so isPointSelected can dereference
// m_selections without a check.
BRChartDataDrawer::BRChartDataDrawer(std::shared_ptr<BRChartPreferences> preferences,
                                     std::shared_ptr<BRChartSelectionList> selections)
    : BRChartObject(std::move(preferences)),
      m_selections(selections ? std::move(selections) : std::make_shared<BRChartSelectionList>())
{
}

bool BRChartDataDrawer::isPointSelected(const BRChartPoint& point, const BRChartSeries& series) const
{
    // The series is matched by address, so an equal copy of it does not count as selected. Null
    // entries in the list are skipped.
    for (const auto& selection : *m_selections) {
        if (selection && selection->series().get() == &series && selection->isPointInside(point.pointIndex()))
            return true;
    }
    return false;
}

// The covered area stays the same: {10, 50, 8, -20} becomes {10, 30, 8, 20}.
Rect BRChartDataDrawer::pointRectToViewRect(const Rect& rect)
{
    if (rect.size.height < 0.0)
        return {rect.origin.x, rect.origin.y + rect.size.height, rect.size.width, -rect.size.height};
    return rect;
}

Color BRChartDataDrawer::subSeriesColorForBaseColor(const Color& color, int64_t subIndex, int64_t)
{
    if (subIndex < 1) return color;
    // The shadow deepens in shrinking steps: 0.25 for index 1, 0.4375 for index 2, about 0.58 for
    // index 3.
    return color.shadow(1.0 - std::pow(0.75, double(subIndex)));
}

void BRChartDataDrawer::prepareForSeries(BRChartSeries& series, const BRChartVerticalAxis& axis,
                                         const BRChartHorizontalAxis& horizontalAxis, const Rect& rect, const Rect&)
{
    BRChartDataPointsDrawData& drawData = *series.drawData();
    // Set before the early returns, so it is current even when the rest of the draw data keeps its
    // former values.
    drawData.maximumNumberOfValues = series.maximumNumberOfValuesInPoints();
    const BRChartSeries* axisSeries = horizontalAxis.series().get();
    if (!axisSeries) return;
    const double totalUnits = axisSeries->totalUnits();
    // Written as a negated comparison so that NaN leaves here too, before the division by
    // totalUnits.
    if (!(totalUnits > 0.0)) return;
    // How many units the series starts after the horizontal axis' own series: 2 if it starts at 3
    // and the axis at 1, negative if it starts earlier.
    const double unitOffset = axisSeries == &series ? 0.0 : series.unitStartValue() - axisSeries->unitStartValue();
    drawData.unitWidth = rect.size.width / totalUnits;
    // The zero line splits the height into a part for positive and a part for negative values.
    // With a height of 200 and a zero offset of 0.25, zeroYOffset and negHeight are 50 and
    // posHeight is 150; zeroY then adds the rectangle's own y.
    drawData.zeroYOffset = axis.zeroOffset() * rect.size.height;
    drawData.posHeight = rect.size.height - drawData.zeroYOffset;
    drawData.negHeight = drawData.zeroYOffset;
    drawData.zeroY = drawData.zeroYOffset + rect.origin.y;
    drawData.unitOffset = unitOffset;
}

void BRChartDataDrawer::determineCoordinatesForSeries(BRChartSeries& series, const BRChartVerticalAxis& axis,
                                                      const Rect& rect)
{
    const auto& subSeries = series.subSeries();
    if (subSeries.empty()) {
        // A series without sub-series acts as its own master, as number 0 of 1.
        subDetermineCoordinatesForSeries(series, series, axis, rect, 0, 1);
        return;
    }
    const int64_t count = int64_t(subSeries.size());
    for (int64_t i = 0; i < count; ++i)
        subDetermineCoordinatesForSeries(*subSeries[size_t(i)], series, axis, rect, i, count);
}

// Only bars use masterSeries, and lines and dots ignore the sub-series position as well. A display
// type not listed here leaves the stored geometry as it was.
void BRChartDataDrawer::subDetermineCoordinatesForSeries(BRChartSeries& series, const BRChartSeries& masterSeries,
                                                         const BRChartVerticalAxis& axis, const Rect& rect,
                                                         int64_t subIndex, int64_t numberOfSubSeries)
{
    switch (series.displayType()) {
    case BRChartDisplayTypeBar:
        determineBarCoordinatesForSeries(series, masterSeries, axis, rect, subIndex, numberOfSubSeries);
        break;
    case BRChartDisplayTypeLine:
    case BRChartDisplayTypeDots:
        determineLinePointCoordinatesForSeries(series, axis, rect);
        break;
    case BRChartDisplayTypePie:
        determinePiePointCoordinatesForSeries(series, rect, subIndex, numberOfSubSeries);
        break;
    default:
        break;
    }
}

void BRChartDataDrawer::determineZeroLinesForSeries(const BRChartSeries&, BRChartVerticalAxis& axis, const Rect& rect)
{
    // Rounded to a whole offset from the rectangle's y, while zeroYOffset in the draw data stays
    // unrounded: 66.6 there is 67 here.
    axis.setZeroLineStartPoint({rect.origin.x, std::round(axis.zeroOffset() * rect.size.height) + rect.origin.y});
    axis.setZeroLineWidth(rect.size.width);
}

void BRChartDataDrawer::prepareDrawSeriesForAxis(BRChartVerticalAxis& axis, const BRChartHorizontalAxis& horizontalAxis,
                                                 const Rect& rect, const Rect& clip)
{
    const std::shared_ptr<BRChartSeries> series = axis.series();
    if (!series) return;
    // The draw data comes first because it belongs to the geometry of this rectangle;
    // drawAverageLineForAxis later combines its heights with the zero line set last.
    prepareForSeries(*series, axis, horizontalAxis, rect, clip);
    determineCoordinatesForSeries(*series, axis, rect);
    determineZeroLinesForSeries(*series, axis, rect);
}

void BRChartDataDrawer::drawSeries(GraphicsContext& context, BRChartSeries& series, const BRChartVerticalAxis& axis,
                                   Point origin, const Rect& clip, bool fillCurve, bool drawZones, BRChartDrawMode mode)
{
    const auto& subSeries = series.subSeries();
    if (subSeries.empty()) {
        subDrawSeries(context, series, axis, origin, clip, fillCurve, drawZones, mode, 0, 1, nullptr);
        return;
    }
    // Collects the lines of the sub-series so that they are stroked after the loop; otherwise a
    // later sub-series could paint over the line of an earlier one.
    BRChartLinePaths linePaths;
    const int64_t count = int64_t(subSeries.size());
    for (int64_t i = 0; i < count; ++i)
        subDrawSeries(context, *subSeries[size_t(i)], axis, origin, clip, false, drawZones, mode, i, count, &linePaths);
    drawLinePaths(context, linePaths);
}

void BRChartDataDrawer::subDrawSeries(GraphicsContext& context, BRChartSeries& series, const BRChartVerticalAxis& axis,
                                      Point origin, const Rect& clip, bool fillCurve, bool drawZones,
                                      BRChartDrawMode mode, int64_t subIndex, int64_t numberOfSubSeries,
                                      BRChartLinePaths* linePaths)
{
    switch (series.displayType()) {
    case BRChartDisplayTypeBar:
        drawBarsForSeries(context, series, origin, clip, mode, subIndex, numberOfSubSeries);
        break;
    case BRChartDisplayTypeLine:
        drawLinesForSeries(context, series, axis, origin, clip, fillCurve, drawZones, mode, false, subIndex,
                           numberOfSubSeries, linePaths);
        break;
    case BRChartDisplayTypeDots:
        drawLinesForSeries(context, series, axis, origin, clip, fillCurve, drawZones, mode, true, subIndex,
                           numberOfSubSeries, nullptr);
        // Dots get no list to add to, so they are painted at once, even among sub-series.
        break;
    case BRChartDisplayTypePie:
        drawPieForSeries(context, series, origin, clip, mode, subIndex, numberOfSubSeries);
        break;
    default:
        break;
    }
}

void BRChartDataDrawer::drawZeroLine(GraphicsContext& context, const BRChartVerticalAxis& axis, Point origin,
                                     const Rect&, bool mainAxis) const
{
    const Point start{axis.zeroLineStartPoint().x + origin.x, axis.zeroLineStartPoint().y + origin.y};
    double length = axis.zeroLineWidth();
    // The start stays put, so the overhang lengthens the line at its right end only.
    if (mainAxis) length += preferences()->horizontalAxisOverhang();
    BezierPath line = BezierPath::line(start, {start.x + length, start.y});
    line.setLineWidth(1.0);
    context.setStrokeColor(BRColors::chartAxisColor());
    context.stroke(line);
}

void BRChartDataDrawer::drawZeroLineForAxis(GraphicsContext& context, const BRChartVerticalAxis& axis, Point origin,
                                            const Rect& clip, bool mainAxis, bool& drewMinValue, bool& drewMaxValue,
                                            bool& drewZeroY) const
{
    const double zeroOffset = axis.zeroOffset();
    // Picks the flag for the edge the line lies on. The comparisons with 0 and 1 are exact, so
    // 0.001 counts as inside and needs the main axis. NaN matches no case and draws nothing.
    bool* flag = nullptr;
    if (zeroOffset == 0.0) flag = &drewMinValue;
    else if (zeroOffset == 1.0) flag = &drewMaxValue;
    else if (zeroOffset > 0.0 && zeroOffset < 1.0 && mainAxis) flag = &drewZeroY;
    // A second axis with zero offset 0 finds drewMinValue already set and does not paint the same
    // edge again.
    if (!flag || *flag) return;
    drawZeroLine(context, axis, origin, clip, mainAxis);
    *flag = true;
}

void BRChartDataDrawer::drawZeroLineForAxis(GraphicsContext& context, const BRChartVerticalAxis& axis, Point origin,
                                            const Rect& clip, bool mainAxis) const
{
    // Fresh flags make this call independent of lines drawn earlier.
    bool drewMinValue = false, drewMaxValue = false, drewZeroY = false;
    drawZeroLineForAxis(context, axis, origin, clip, mainAxis, drewMinValue, drewMaxValue, drewZeroY);
}

void BRChartDataDrawer::drawAverageLineForAxis(GraphicsContext& context, const BRChartVerticalAxis& axis, Point origin,
                                               const Rect&) const
{
    const BRChartSeries* series = axis.series().get();
    if (!series) return;
    const double average = series->averageValue();
    const BRChartDataPointsDrawData& drawData = *series->drawData();
    // The height available on the average's side of the zero line, negative below it, so that a
    // negative average is projected downwards.
    const double maxHeight = average >= 0.0 ? drawData.posHeight : -drawData.negHeight;
    const double y = axis.projectedHeight(average, maxHeight) + axis.zeroLineStartPoint().y;
    // An average or projection that gives no finite height draws no line.
    if (!std::isfinite(y)) return;
    // The height is rounded up before the origin is added, and x is set to the middle of a point:
    // 12.7 becomes 12.5 and 100.2 becomes 101.
    const Point start{std::trunc(axis.zeroLineStartPoint().x) + 0.5 + origin.x, std::ceil(y) + origin.y};
    const double length = axis.zeroLineWidth();
    auto dashed = [&](double dy, const Color& color) {
        BezierPath line = BezierPath::line({start.x, start.y + dy}, {start.x + length, start.y + dy});
        line.setLineWidth(1.0);
        line.setLineDash({2.0, 3.0}, 0.0);
        context.setStrokeColor(color);
        context.stroke(line);
    };
    // The relief goes first. Both lines are 1 pt thick and 1 pt apart, so they touch without
    // overlapping, and equal dash phases keep their dashes aligned.
    dashed(-1.0, BRColors::chartAxisAverageReliefColor());
    dashed(0.0, BRColors::chartAxisAverageColor());
}

void BRChartDataDrawer::drawHighlightForSeries(GraphicsContext& context, const BRChartSeries& series,
                                               const std::vector<const BRChartPoint*>& highlitPoints,
                                               int64_t valueIndex, Point origin) const
{
    for (const BRChartPoint* point : highlitPoints) {
        // Null entries are allowed in the list and skipped.
        if (!point) continue;
        switch (series.displayType()) {
        case BRChartDisplayTypeBar:
            drawHighlightBarForPoint(context, *point, valueIndex, origin);
            break;
        case BRChartDisplayTypeLine:
        case BRChartDisplayTypeDots:
            drawHighlightLineForPoint(context, *point, valueIndex, origin);
            break;
        case BRChartDisplayTypePie:
            drawHighlightPieForPoint(context, *point, valueIndex, origin);
            break;
        default:
            break;
        }
    }
}

void BRChartDataDrawer::drawHighlightBackgroundInRect(GraphicsContext& context, const Rect& rect,
                                                      double highlightStartX, double highlightEndX) const
{
    const Color dark = Color::calibratedWhite(0.0, 0.2);
    const Color light = Color::calibratedWhite(1.0, 0.3);
    const double s = highlightStartX;
    if (s > rect.origin.x) {
        // Gradient position where the dark part ends and the last 50 pt begin to fade: for a start
        // of 200 it is 150 / 200 = 0.75. At 50 or less it is 0 and this side is not shaded.
        const double p = s > 50.0 ? (s - 50.0) / s : 0.0;
        if (p > 0.0)
            context.drawGradientInRect(platform::Gradient({{dark, 0.0}, {dark, p}, {light, 1.0}}),
                                       {rect.origin.x, rect.origin.y, s, rect.size.height}, 0.0);
    }
    const double e = highlightEndX;
    if (e < rect.origin.x + rect.size.width) {
        const double rightWidth = rect.size.width - (e - rect.origin.x);
        // The mirror case, with the fade at the beginning: a strip 200 pt wide turns fully dark at
        // 50 / 200 = 0.25. A strip of 50 pt or less gives 1 and is not shaded.
        const double q = rightWidth > 50.0 ? 50.0 / rightWidth : 1.0;
        if (q < 1.0)
            context.drawGradientInRect(platform::Gradient({{light, 0.0}, {dark, q}, {dark, 1.0}}),
                                       {e, rect.origin.y, rightWidth, rect.size.height}, 0.0);
    }
}
