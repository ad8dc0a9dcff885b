/*
 * Turns two selected point indexes into a pair of dimension lines and strokes them. drawInRect
 * asks placement for the geometry; placement orders the two end rectangles from left to right,
 * scans the range for its extremes and hands both to placeMeasurementLines. The result is already
 * in drawing coordinates, so the draw methods don't consult the series again. The horizontal line
 * must be drawn before the vertical one, because the vertical one may need its ends swapped. No
 * geometry is cached: it is worked out afresh on each draw from the series and the two stored
 * indexes.
 */
#include "BRFramework/chart/BRChartMeasurementController.h"

#include "BRFramework/chartdata/BRChartDataPointValue.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"

#include <cfloat>
#include <cmath>
#include <utility>

using namespace platform;

namespace {

// How far the dimension lines stand from the measured values.
constexpr double kLineDistance = 20.0;
// How far each dimension line sits back from the ends of its extension lines.
constexpr double kLineInset = 5.0;
// Extension lines stop this short of the measured points.
constexpr double kExtensionGap = 3.0;
constexpr double kArrowLength = 7.0;
constexpr double kArrowHalfWidth = 2.0;
// Equal to kExtensionGap, so an extension line begins on the rim of the circle and the inside
// stays empty.
constexpr double kAnchorRadius = 3.0;
constexpr double kHaloWidth = 3.0;

Point plus(Point p, Point d) { return {p.x + d.x, p.y + d.y}; }

// The tip lies between the two wings, and closing the path adds the base, so the head can be
// filled as a triangle.
BezierPath arrowHead(Point tip, Point wing1, Point wing2)
{
    BezierPath path;
    path.moveTo(wing1);
    path.lineTo(tip);
    path.lineTo(wing2);
    path.closePath();
    return path;
}

// The value's rectangle in the drawing: its origin moved by origin.
Rect valueRect(const BRChartPoint& point, Point origin)
{
    // Only the first value of a point is measured. The caller must have ruled out a point without
    // values, as placement does.
    const BRChartDataPointValue& value = point.pointValues()[0];
    return Rect(value.origin.x + origin.x, value.origin.y + origin.y, value.dimensions.width, value.dimensions.height);
}

} // namespace

BRChartMeasurementController::BRChartMeasurementController(std::shared_ptr<BRChartSeries> series,
                                                           std::shared_ptr<BRChartPreferences> preferences)
    : BRChartObject(std::move(preferences)), m_series(std::move(series))
{
}

Color BRChartMeasurementController::lineColor() { return Color::calibratedWhite(0.1, 1.0); }
Color BRChartMeasurementController::haloColor() { return Color::calibratedWhite(1.0, 0.7); }

// Stores the indexes unchecked and asks for no redraw; placement tests them each time it runs.
void BRChartMeasurementController::setSelectionStartPoint(std::optional<int64_t> startPoint,
                                                          std::optional<int64_t> endPoint)
{
    m_selectionStartPoint = startPoint;
    m_selectionEndPoint = endPoint;
}

void BRChartMeasurementController::drawInRect(GraphicsContext& context, const Rect& rect, Point origin,
                                              const Rect& clip) const
{
    (void)rect, (void)clip;
    const std::optional<Placement> p = placement(origin);
    if (!p) return;
    // The placement already contains origin, so the extra offset is zero; passing origin here
    // would shift everything twice.
    drawMeasurementLines(context, p->startA, p->horizontalEndA, p->verticalEndA, p->startB, p->horizontalEndB,
                         p->verticalEndB, p->xMeasureLineOffset, p->yMeasureLineOffset, {0, 0}, lineColor(),
                         haloColor());
}

std::optional<BRChartMeasurementController::Placement> BRChartMeasurementController::placement(Point origin) const
{
    if (!m_selectionStartPoint || !m_selectionEndPoint) return std::nullopt;
    const BRChartPoint* start = m_series->pointAtIndex(*m_selectionStartPoint);
    const BRChartPoint* end = m_series->pointAtIndex(*m_selectionEndPoint);
    // Has to come before valueRect, which dereferences the point and reads its value 0.
    if (!start || !end || start->valueCount() == 0 || end->valueCount() == 0) return std::nullopt;

    Rect from = valueRect(*start, origin);
    Rect to = valueRect(*end, origin);
    int64_t first = *m_selectionStartPoint;
    int64_t last = *m_selectionEndPoint;
    // Decided by x position, not by index. With the start at x 200 and the end at x 50 the two are
    // swapped, so from is the one at 50 and the vertical line goes to the left. Equal x counts as
    // rightwards.
    const bool leftwards = from.minX() > to.minX();
    if (leftwards) {
        std::swap(from, to);
        std::swap(first, last);
    }
    // A zero height goes along with a negative one: heights -30 and 0 put the line below, while 0
    // and 0, or -30 and 10, keep it on top.
    const bool bothBelow = from.height() <= 0 && to.height() <= 0 && (from.height() < 0 || to.height() < 0);
    const Extremes extremes = extremePointsForSelection(first, last);
    return placeMeasurementLines(origin, from, to, !bothBelow, !leftwards, extremes.highest, extremes.smallest);
}

BRChartMeasurementController::Extremes BRChartMeasurementController::extremePointsForSelection(int64_t first,
                                                                                                 int64_t last) const
{
    Extremes extremes;
    // Starting at 0 means a range without positive values leaves highest null, and
    // placeMeasurementLines then falls back to the end values.
    double highestY = 0.0;
    double smallestY = FLT_MAX;
    // The loop counts upwards, and placement orders its two indexes by x, so they may arrive in
    // either order.
    if (first > last) std::swap(first, last);
    const auto points = m_series->pointsData();
    // An index below 0 or past the last point narrows the scan instead of reading outside the
    // points.
    for (int64_t i = std::max<int64_t>(first, 0); i <= last && i < int64_t(points.size()); ++i) {
        const BRChartPoint& point = points[size_t(i)];
        if (!point.visible()) continue;
        for (int64_t j = 0; j < point.valueCount(); ++j) {
            const double y = point.valuePointAtIndex(j).y;
            const BRChartDataPointValue* value = &point.pointValues()[size_t(j)];
            // Both comparisons are strict, so among equal values the earliest one is kept.
            if (y > highestY) {
                highestY = y;
                extremes.highest = value;
            }
            if (y < smallestY) {
                smallestY = y;
                extremes.smallest = value;
            }
        }
    }
    return extremes;
}

BRChartMeasurementController::Placement BRChartMeasurementController::placeMeasurementLines(
    Point origin, const Rect& from, const Rect& to, bool lineOnTop, bool verticalLineOnRight,
    const BRChartDataPointValue* highest, const BRChartDataPointValue* smallest) const
{
    // Without an extreme value in between, the higher (lower) of the two end values stands in.
    const double fromEnd = from.minY() + from.height();
    const double toEnd = to.minY() + to.height();
    double lineY;
    if (lineOnTop) {
        const double top = highest ? highest->screenPoint().y + origin.y : std::max(fromEnd, toEnd);
        lineY = std::trunc(top + kLineDistance) - 0.5;
    } else {
        const double bottom = smallest ? smallest->screenPoint().y + origin.y : std::min(fromEnd, toEnd);
        lineY = std::trunc(bottom - kLineDistance) + 0.5;
    }

    // Bars are measured from their outer edges at minY, other types from the middle of the value's
    // far end. A left value at x 10 with width 8 starts at x 10 as a bar and at 14 otherwise,
    // before rounding.
    const bool bars = m_series->displayType() == BRChartDisplayTypeBar;
    Point a = bars ? Point{from.minX(), from.minY()} : Point{from.minX() + from.width() / 2, fromEnd};
    Point b = bars ? Point{to.minX() + to.width(), to.minY()} : Point{to.minX() + to.width() / 2, toEnd};
    a = {std::round(a.x) - 0.5, std::round(a.y) - 0.5};
    b = {std::round(b.x) - 0.5, std::round(b.y) - 0.5};

    // Measured from the start point on the chosen side, after its rounding: b.x 99.5 gives 119.5,
    // cut to 119, then 118.5; on the left, a.x 49.5 gives 29.5, cut to 29, then 29.5.
    const double lineX = verticalLineOnRight ? std::trunc(b.x + kLineDistance) - 0.5 : std::trunc(a.x - kLineDistance) + 0.5;
    // The insets point back towards the measured points, so the extension lines run 5 past the
    // dimension line. With lineY 119.5 and the line on top, the dimension line itself lies at
    // 114.5.
    const double dx = verticalLineOnRight ? -kLineInset : kLineInset;
    const double dy = lineOnTop ? -kLineInset : kLineInset;
    return Placement{a, {a.x, lineY}, {lineX, a.y}, b, {b.x, lineY}, {lineX, b.y}, dx, dy};
}

void BRChartMeasurementController::drawMeasurementLines(GraphicsContext& context, Point startA, Point horizontalEndA,
                                                        Point verticalEndA, Point startB, Point horizontalEndB,
                                                        Point verticalEndB, double xMeasureLineOffset,
                                                        double yMeasureLineOffset, Point offset, const Color& color,
                                                        const Color& borderColor) const
{
    // The points are by-value parameters, so moving them here leaves the caller's placement alone.
    if (offset.x != 0 || offset.y != 0) {
        for (Point* p : {&startA, &horizontalEndA, &verticalEndA, &startB, &horizontalEndB, &verticalEndB})
            *p = plus(*p, offset);
    }
    // Needs A on the left, because its arrow wings extend to the right of A and to the left of B.
    // The circles are drawn in this call only, since both lines share the same start points.
    drawMeasurementLine(context, startA, horizontalEndA, startB, horizontalEndB, 0, yMeasureLineOffset, true, true,
                        color, borderColor);
    // The vertical line runs from its lower end.
    if (verticalEndA.y > verticalEndB.y) {
        // The vertical arrow wings extend upwards from A and downwards from B, so A must be the
        // lower end. The start points are swapped along with the ends, or the extension lines
        // would cross over to the wrong point.
        std::swap(verticalEndA, verticalEndB);
        std::swap(startA, startB);
    }
    drawMeasurementLine(context, startA, verticalEndA, startB, verticalEndB, xMeasureLineOffset, 0, false, false,
                        color, borderColor);
}

void BRChartMeasurementController::drawMeasurementLine(GraphicsContext& context, Point startA, Point endA,
                                                       Point startB, Point endB, double xMeasureLineOffset,
                                                       double yMeasureLineOffset, bool isHorizontal, bool drawAnchors,
                                                       const Color& color, const Color& borderColor) const
{
    const Point shift{xMeasureLineOffset, yMeasureLineOffset};
    const Point lineA = plus(endA, shift);
    const Point lineB = plus(endB, shift);
    const BezierPath dimension = BezierPath::line(lineA, lineB);

    BezierPath arrowA, arrowB;
    Point gap{0, 0};
    if (isHorizontal) {
        arrowA = arrowHead(lineA, plus(lineA, {kArrowLength, kArrowHalfWidth}), plus(lineA, {kArrowLength, -kArrowHalfWidth}));
        arrowB = arrowHead(lineB, plus(lineB, {-kArrowLength, kArrowHalfWidth}), plus(lineB, {-kArrowLength, -kArrowHalfWidth}));
        // The direction is read from side A and used for both sides, so both ends must lie on the
        // same side of their start points. With a start at y 80 and an end at 119.5 the extension
        // line begins at 83; with equal y there is no gap.
        if (endA.y > startA.y) gap.y = kExtensionGap;
        if (endA.y < startA.y) gap.y = -kExtensionGap;
    } else {
        arrowA = arrowHead(lineA, plus(lineA, {-kArrowHalfWidth, kArrowLength}), plus(lineA, {kArrowHalfWidth, kArrowLength}));
        arrowB = arrowHead(lineB, plus(lineB, {-kArrowHalfWidth, -kArrowLength}), plus(lineB, {kArrowHalfWidth, -kArrowLength}));
        if (endA.x > startA.x) gap.x = kExtensionGap;
        if (endA.x < startA.x) gap.x = -kExtensionGap;
    }
    const BezierPath extensionA = BezierPath::line(plus(startA, gap), endA);
    const BezierPath extensionB = BezierPath::line(plus(startB, gap), endB);
    const auto anchor = [](Point p) {
        return BezierPath::oval(Rect(p.x - kAnchorRadius, p.y - kAnchorRadius, 2 * kAnchorRadius, 2 * kAnchorRadius));
    };
    const BezierPath anchorA = anchor(startA);
    const BezierPath anchorB = anchor(startB);

    // Runs one pass over all the paths, telling arrows and circles apart by address. The circles
    // are never filled, which keeps them hollow.
    const auto strokeAll = [&](double width, bool fillArrows) {
        for (const BezierPath* path : std::initializer_list<const BezierPath*>{&extensionA, &extensionB, &dimension, &arrowA, &arrowB, &anchorA, &anchorB}) {
            if (!drawAnchors && (path == &anchorA || path == &anchorB)) continue;
            // The width is set on a copy, so the second pass starts from the same unchanged paths.
            BezierPath stroked = *path;
            stroked.setLineWidth(width);
            if (fillArrows && (path == &arrowA || path == &arrowB)) context.fill(stroked);
            context.stroke(stroked);
        }
    };
    GraphicsStateSaver saver(context);
    // The halo under every stroke keeps the lines readable over the chart.
    context.setStrokeColor(borderColor);
    context.setFillColor(borderColor);
    // The halo pass covers all paths before the first line is drawn; alternating the two for each
    // path would lay later halos over finished lines.
    strokeAll(kHaloWidth, false);
    context.setStrokeColor(color);
    context.setFillColor(color);
    strokeAll(1.0, true);
}
