// Bars: where each value's bar goes (slots, insets, side by side or stacked, sub-series), the
// shape of a bar (rounded value end, joins between stacked segments, the zone cap) and its colours.
#include "BRFramework/chart/drawing/BRChartDataDrawer.h"

#include "BRFramework/BRBezierShapes.h"
#include "BRFramework/BRColors.h"
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Gradient.h"

#include <algorithm>
#include <cmath>

using platform::BezierPath;
using platform::Color;
using platform::GraphicsContext;
using platform::Point;
using platform::Rect;

namespace {

// The empty margin left and right inside a slot when several bars share it.
double slotInset(double slotWidth)
{
    // The tiers use strict comparisons from the widest down, so a slot of exactly 50 gets 3. Taken
    // off both sides, the inset uses less than a third of a slot (just over 6 wide loses 2), which
    // leaves the sub-slots a positive width.
    if (slotWidth > 50.0) return 4.0;
    if (slotWidth > 25.0) return 3.0;
    if (slotWidth > 13.0) return 2.0;
    if (slotWidth > 6.0) return 1.0;
    return 0.0;
}

// The height of a zone cap at a bar's value end.
constexpr double kZoneCapHeight = 15.0;

} // namespace

// Stores a rectangle per value, relative to the origin that the drawing methods add later, and
// links stacked segments for the corner rounding. Heights are signed: a negative value's rectangle
// starts at its base and has a negative height, and the drawing code reads the bar's direction
// from that sign. The draw data and the axis range must be final before this runs, since
// unitWidth, zeroY and both heights go into the result.
void BRChartDataDrawer::determineBarCoordinatesForSeries(BRChartSeries& series, const BRChartSeries& masterSeries,
                                                         const BRChartVerticalAxis& axis, const Rect& rect,
                                                         int64_t subIndex, int64_t numberOfSubSeries) const
{
    series.lineHeightsKey() = {}; // the points' rectangles become bars
    const BRChartDataPointsDrawData& drawData = *series.drawData();
    const int64_t valueCount = drawData.maximumNumberOfValues;
    if (!(drawData.unitWidth > 0.0) || valueCount <= 0 || series.count() == 0 || numberOfSubSeries < 1) return;
    const bool stacked = series.stackedDisplay();
    double x = rect.origin.x + drawData.unitWidth * (series.relativeUnitStartValue() + drawData.unitOffset);
    for (int64_t i = 0; i < series.count(); ++i) {
        BRChartPoint& point = *series.pointAtIndex(i);
        // Slot widths come from the master series, so sub-series laid out in separate calls line
        // up at the same index even where their own points are narrower.
        const double widest = masterSeries.maximumPointUnitsAtIndex(i);
        const double slot = drawData.unitWidth * widest;
        if (!(widest > 0.0) || !(slot > 0.0)) continue;
        const double inset =
            numberOfSubSeries == 1 && !series.pointsRepresentIndividualDatasets() ? 0.0 : slotInset(slot);
        // For a slot of 60 and two sub-series the inset is 4 and a sub-slot (60 - 8) / 2 = 26. A
        // point of 1 unit where the widest has 2 gets a bar of 13, or 6.5 per value when two
        // values stand side by side. The second value of the second sub-series then starts at x +
        // 4 + 26 + 6.5.
        const double subSlot = (slot - 2.0 * inset) / double(numberOfSubSeries);
        const double barWidth = point.units() / widest * subSlot;
        const double valueWidth = stacked ? barWidth : barWidth / double(valueCount);
        // Positive and negative values stack apart, away from the zero line on either side. For 3,
        // -2, 4 the third value links to index 0 and starts where the 3 ends, while the -2 hangs
        // below zero without links.
        double positiveSum = 0.0;
        double negativeSum = 0.0;
        int64_t lastPositive = -1;
        int64_t lastNegative = -1;
        for (int64_t j = 0; j < valueCount; ++j) {
            // Clears links left by an earlier layout. The next link is filled in by a later value
            // of the same stack, after this reset has run for the earlier one, so it is not wiped
            // again.
            point.setPreviousStackIndex(-1, j);
            point.setNextStackIndex(-1, j);
            const double value = point.valueAtIndex(j);
            const double left = x + inset + subSlot * double(subIndex) + (stacked ? 0.0 : valueWidth * double(j));
            if (std::isnan(value)) {
                // A gap: not drawn, and in a stack neither linked nor summed, so the values after
                // it keep their base.
                point.setValueRect({left, drawData.zeroY, valueWidth, 0.0}, j);
                continue;
            }
            const bool positiveBranch = value >= 0.0;
            const double maxHeight = positiveBranch ? drawData.posHeight : -drawData.negHeight;
            double base = 0.0;
            // A zero stays out of both chains: linked in, its flat rectangle at the zero line
            // would hide the real segment below from the value after it.
            if (stacked && value != 0.0) {
                int64_t& previous = value > 0.0 ? lastPositive : lastNegative;
                if (previous >= 0) {
                    point.setPreviousStackIndex(previous, j);
                    point.setNextStackIndex(j, previous);
                }
                previous = j;
                base = value > 0.0 ? positiveSum : negativeSum;
            }
            const double height = axis.projectedHeight(value, maxHeight);
            if (stacked) (positiveBranch ? positiveSum : negativeSum) += height;
            point.setValueRect({left, drawData.zeroY + base, valueWidth, height}, j);
        }
        // Advances by the whole slot, not the bar's width, to keep the next point aligned across
        // sub-series.
        x += slot;
    }
}

double BRChartDataDrawer::roundingRadiusForRect(const Rect& rect)
{
    const double corner = std::min(2.0, rect.size.width / 3.0);
    return corner >= 2.0 ? std::min(2.0, std::fabs(rect.size.height)) : 0.0;
}

double BRChartDataDrawer::barRoundingRadiusForPoint(const BRChartPoint& point, int64_t valueIndex)
{
    double radius = roundingRadiusForRect(point.valueRectAtIndex(valueIndex));
    // Down the stack; the step count bounds a malformed chain of links.
    const auto values = point.pointValues();
    int64_t below = valueIndex >= 0 && valueIndex < int64_t(values.size()) ? values[size_t(valueIndex)].previousStackIndex : -1;
    for (size_t steps = 0; below >= 0 && below < int64_t(values.size()) && steps < values.size(); ++steps) {
        radius = std::max(radius, roundingRadiusForRect(point.valueRectAtIndex(below)));
        below = values[size_t(below)].previousStackIndex;
    }
    return radius;
}

Rect BRChartDataDrawer::adjustBarRect(const Rect& rect, Point origin)
{
    return {rect.origin.x + origin.x, rect.origin.y + origin.y, rect.size.width, rect.size.height};
}

BezierPath BRChartDataDrawer::constructRoundedBarForPoint(const BRChartPoint& point, int64_t valueIndex, Point origin,
                                                          bool zoneBar)
{
    Rect r = adjustBarRect(point.valueRectAtIndex(valueIndex), origin);
    const double radius = barRoundingRadiusForPoint(point, valueIndex);
    double& h = r.size.height;
    // h refers into r, so these edits change the rectangle itself. A bar from 100 with height -40
    // becomes a cap from 75 with height -15: the value end stays at 60. Bars up to the cap height
    // are kept whole.
    if (zoneBar && std::fabs(h) > kZoneCapHeight) {
        const double sign = h >= 0.0 ? 1.0 : -1.0;
        r.origin.y += sign * (std::fabs(h) - kZoneCapHeight);
        h = sign * kZoneCapHeight;
    }
    if (radius <= 0.0) return bezierPathWithOpenBottomRect(r);

    const double x0 = r.origin.x;
    const double y0 = r.origin.y;
    const double w = r.size.width;
    const double sign = h >= 0.0 ? 1.0 : -1.0;
    // With base 50, height 0.5 and radius 2, the base moves to 48.5 and the height becomes 2, so
    // the end remains at 50.5. x0 and y0 keep the unmoved base for the join below.
    if (radius > std::fabs(h)) {
        // A segment lower than the radius it inherits: its value end stays, its base goes down.
        r.origin.y -= (radius - std::fabs(h)) * sign;
        h = radius * sign;
    }
    BezierPath path = bezierPathWithOpenRoundRectCurve(r, radius, 0.0, 0.0, false);

    const auto values = point.pointValues();
    const int64_t below =
        valueIndex >= 0 && valueIndex < int64_t(values.size()) ? values[size_t(valueIndex)].previousStackIndex : -1;
    // The same function gives the radius the lower segment is drawn with, so both curves match.
    const double belowRadius = below >= 0 ? barRoundingRadiusForPoint(point, below) : 0.0;
    if (belowRadius > 0.0) {
        // Close the base along the rounded end of the segment below, filling the notches beside
        // its rounded corners.
        const bool clockwise = sign < 0.0;
        // The angle at which the arcs touch the base line y0: up for positive bars, down for
        // negative ones. The turning direction flips along with it, so both arcs stay quarter
        // turns.
        const double side = sign > 0.0 ? 90.0 : 270.0;
        path.lineTo({x0 + w, y0 - sign * belowRadius});
        path.appendArc({x0 + w - belowRadius, y0 - sign * belowRadius}, belowRadius, 0.0, side, clockwise);
        path.lineTo({x0 + belowRadius, y0});
        path.appendArc({x0 + belowRadius, y0 - sign * belowRadius}, belowRadius, side, 180.0, clockwise);
        path.lineTo(r.origin);
    }
    return path;
}

void BRChartDataDrawer::drawBarForPoint(GraphicsContext& context, const BRChartPoint& point, int64_t valueIndex,
                                        Point origin, const Color& fillColor, const Color& borderColor,
                                        const std::optional<Color>& zoneColor, const Rect& clip) const
{
    const Rect valueRect = point.valueRectAtIndex(valueIndex);
    // Tested first because comparisons with NaN are false, so the size check below would let such
    // a rectangle through.
    if (!std::isfinite(valueRect.size.width) || !std::isfinite(valueRect.size.height)
        || !std::isfinite(valueRect.origin.x) || !std::isfinite(valueRect.origin.y))
        return;
    if (std::fabs(valueRect.size.width) < 0.01 || std::fabs(valueRect.size.height) < 0.1) return;
    // An empty clip means no culling. Otherwise the clip only decides whether the bar is drawn at
    // all; it does not cut the path.
    if (clip != Rect() && !pointRectToViewRect(adjustBarRect(valueRect, origin)).intersects(clip)) return;

    BezierPath outline = constructRoundedBarForPoint(point, valueIndex, origin, false);
    outline.setLineWidth(1.0);
    // The border goes under the fill, which covers its inner half. Bars no wider than the line
    // itself go without one.
    if (valueRect.size.width > 1.0) {
        context.setStrokeColor(borderColor);
        context.stroke(outline);
    }
    context.setFillColor(fillColor);
    context.fill(outline);

    if (zoneColor && zoneColor->alphaComponent() > 0.0) {
        BezierPath cap = constructRoundedBarForPoint(point, valueIndex, origin, true);
        cap.setLineWidth(1.0);
        const Color darker = BRColors::borderColorForColor(*zoneColor);
        // The angle turns with the bar's sign, so the gradient runs the same way relative to the
        // value end above and below zero.
        context.drawGradientInPath(platform::Gradient(*zoneColor, darker), cap, valueRect.size.height >= 0.0 ? 270.0 : 90.0);
        context.setStrokeColor(darker);
        context.stroke(cap);
    }
}

void BRChartDataDrawer::drawHighlightBarForPoint(GraphicsContext& context, const BRChartPoint& point,
                                                 int64_t valueIndex, Point origin) const
{
    drawBarForPoint(context, point, valueIndex, origin, BRColors::chartBarHighlightLineColor(),
                    BRColors::charBarHighlightBorderColor(), std::nullopt, Rect());
}

Color BRChartDataDrawer::barColorOfBaseColor(const Color& color, bool applyShade, bool, int64_t subIndex,
                                             int64_t numberOfSubSeries, BRChartDrawMode mode)
{
    // Selection takes precedence over shading. Index 0 keeps the base colour even when shading is
    // asked for.
    if (mode == BRChartDrawModeSelection) return BRColors::chartSelectionColorForColor(color);
    if (applyShade && subIndex > 0) return subSeriesColorForBaseColor(color, subIndex, numberOfSubSeries);
    return color;
}

void BRChartDataDrawer::drawBarsForSeries(GraphicsContext& context, const BRChartSeries& series, Point origin,
                                          const Rect& clip, BRChartDrawMode mode, int64_t subIndex,
                                          int64_t numberOfSubSeries) const
{
    const int64_t valueCount = series.drawData()->maximumNumberOfValues;
    if (valueCount <= 0) return;
    const bool stacked = series.stackedDisplay();
    const Color seriesColor = series.chartColor().value_or(BRColors::chartBarColorForIndex(0));
    const auto& colors = series.chartColors();
    for (int64_t i = 0; i < series.count(); ++i) {
        const BRChartPoint& point = *series.pointAtIndex(i);
        if (mode != BRChartDrawModeSeries && !isPointSelected(point, series)) continue;
        // The order matters in a stack: a thin segment's base reaches down into its neighbour,
        // which is painted afterwards and covers the overlap with its rounded end.
        for (int64_t step = 0; step < valueCount; ++step) {
            // A stack is drawn from its top segment down.
            const int64_t j = stacked ? valueCount - 1 - step : step;
            const double value = point.valueAtIndex(j);
            if (std::isnan(value)) continue;
            const bool ownColor = j < int64_t(colors.size()) && (subIndex == 0 || series.preventMultiValueColorShading());
            const Color base = ownColor ? colors[size_t(j)] : seriesColor;
            // In the main series the shade tells values apart, in a sub-series it tells the
            // sub-series apart: value 1 of 3 is shaded as 1 of 3, but as 2 of 4 in sub-series 2 of
            // 4.
            const int64_t shadeIndex = subIndex < 1 ? j : subIndex;
            const int64_t shadeCount = subIndex < 1 ? valueCount : numberOfSubSeries;
            const Color fill = barColorOfBaseColor(base, !ownColor, series.selected(), shadeIndex, shadeCount, mode);
            std::optional<Color> zoneColor;
            // Zone caps appear only in the normal series mode, shaded like the sub-series or value
            // they belong to, even if the bar has its own unshaded colour.
            if (mode == BRChartDrawModeSeries) {
                const BRChartDataPointsZone* zone = series.zoneOfValue(value);
                if (zone && zone->color && zone->color->alphaComponent() > 0.0)
                    zoneColor = barColorOfBaseColor(*zone->color, true, series.selected(), shadeIndex, shadeCount, mode);
            }
            drawBarForPoint(context, point, j, origin, fill, BRColors::borderColorForColor(fill), zoneColor, clip);
        }
    }
}
