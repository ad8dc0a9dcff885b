// Lines and dots: where each value sits on the x axis, which points a clip needs, the line with
// its gradient fill, zone bands and stacked layers, the selected ranges, dots, the relief under a
// line, and the hover line.
#include "BRFramework/chart/drawing/BRChartDataDrawer.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"
#include "platform/graphics/CoverageFill.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/PolylineStroke.h"
#include "platform/graphics/ShapeBody.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

using platform::BezierPath;
using platform::Color;
using platform::GraphicsContext;
using platform::GraphicsStateSaver;
using platform::Point;
using platform::PolylinePath;
using platform::Rect;

namespace {

// Moves whenever a line's point coordinates are worked out again: what was found from the
// coordinates before (the whole fill's rows) is then out of date.
std::atomic<uint64_t> g_lineLayoutStamp{0};

// The box of the points of one value index that a line draws (visible, with a value to draw, at a
// finite place), and the value of the first of them, as the layout placed them.
struct DrawnPointsBox {
    bool any = false;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    double firstValue = 0;

    void add(Point p, double value)
    {
        if (!any) {
            any = true;
            minX = maxX = p.x;
            minY = maxY = p.y;
            firstValue = value;
            return;
        }
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
};

// What the last line layout on this thread found of the points it placed, for each value index: a
// zoomed line's strips each need the rows of the whole line, which would otherwise be a second
// walk over every point of a long line after the layout's own. It holds while no line is laid out
// again (the stamp) and the points' visibility and values stay (the series' generation), for a
// line drawn as the layout's multiValue and stacked say.
struct LineLayoutRecord {
    const BRChartSeries* series = nullptr;
    uint64_t stamp = 0, generation = 0;
    bool multiValue = false, stacked = false;
    std::vector<DrawnPointsBox> boxes;
};
thread_local LineLayoutRecord t_lastLineLayout;

constexpr double kSinglePointDiameter = 4.0;
constexpr double kDotDiameter = 4.8;
constexpr double kSelectionEdgeWidth = 2.0;

Rect circleAround(Point center, double diameter)
{
    return {center.x - diameter / 2, center.y - diameter / 2, diameter, diameter};
}

Point moved(Point p, Point origin) { return {p.x + origin.x, p.y + origin.y}; }

QPointF toQPointF(Point p) { return {p.x, p.y}; }

Rect toRect(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The moves and lines of polyline, for the context's own fill, clip or stroke.
BezierPath pathOf(const PolylinePath& polyline)
{
    BezierPath path;
    for (size_t i = 0; i < polyline.subpathCount(); ++i) {
        const std::span<const QPointF> points = polyline.subpath(i);
        path.moveTo({points[0].x(), points[0].y()});
        for (size_t j = 1; j < points.size(); ++j) path.lineTo({points[j].x(), points[j].y()});
        if (polyline.isClosed(i)) path.closePath();
    }
    return path;
}

// The straight line from one point to another.
PolylinePath segment(Point from, Point to)
{
    PolylinePath line;
    line.moveTo(toQPointF(from));
    line.lineTo(toQPointF(to));
    return line;
}

// Appends the first sub-path of other traced backwards to polyline: as a continuation of its
// current sub-path (the first point becomes a line), so that both enclose one area, or with
// asSubpath as a sub-path of its own.
void appendReversed(PolylinePath& polyline, const PolylinePath& other, bool asSubpath)
{
    if (other.isEmpty()) return;
    const std::span<const QPointF> points = other.subpath(0);
    for (size_t i = points.size(); i-- > 0;) {
        if (asSubpath && i + 1 == points.size()) polyline.moveTo(points[i]);
        else polyline.lineTo(points[i]);
    }
}

// A line of a chart, as long outlines are made of it: the polyline of its points (outlines
// through coverage are built straight from these), or a path the polyline cannot be (the circle
// of a lone point, a dashed line), which only the context draws.
struct LineShape {
    PolylinePath points;
    std::optional<BezierPath> path;

    static LineShape of(const BezierPath& path)
    {
        if (path.lineDash().empty())
            if (std::optional<PolylinePath> points = PolylinePath::ofPath(path.toQPainterPath())) return {std::move(*points), {}};
        return {{}, path};
    }
    bool isEmpty() const { return path ? path->isEmpty() : points.isEmpty(); }
    BezierPath toPath() const { return path ? *path : pathOf(points); }
    // The shape moved down by dy (a relief's place), as a translation by (0, dy) moves each point.
    LineShape movedDown(double dy) const
    {
        if (!path) return {points.translated(0.0, dy), {}};
        BezierPath moved = *path;
        moved.transform(platform::AffineTransform::translation(0.0, dy));
        return {{}, std::move(moved)};
    }
};

// The pen a line is stroked with.
struct LinePen {
    double width = 1.0;
    platform::LineCap cap = platform::LineCap::Butt;
    platform::LineJoin join = platform::LineJoin::Bevel;

    // path with this pen.
    BezierPath applied(BezierPath path) const
    {
        path.setLineWidth(width);
        path.setLineCapStyle(cap);
        path.setLineJoinStyle(join);
        return path;
    }
};

// Long outlines (a line's fill, its zone band, the outline of its stroke) are filled through
// coverage (platform/graphics/CoverageFill): Qt's rasteriser renders them again band by band. The
// stroke of a jagged 250-point line at 2x took 450 million instructions whole and 160 million in
// runs of 32 segments.
constexpr int kThroughCoverageFromElements = 16;

using platform::CoverageFillBetween;
using platform::CoverageFillColours;
using platform::CoverageFillOutline;
using Polygons = std::vector<std::vector<QPointF>>;

// The fills through coverage of one line's drawing (its gradient fill, zone band, relief edge and
// line), gathered to be painted together: CoverageFill paints a batch band of rows by band of
// rows, every fill over a band in turn while its pixels are still in cache, where one fill after
// the other finds the pixels the fill before painted a whole picture ago. The pixels are those the
// fills painted one after the other give. Whatever is drawn another way paints what was gathered
// first (paint()), so the picture keeps the drawing order.
class CoverageBatch {
public:
    explicit CoverageBatch(QPainter& painter) : m_painter(painter) {}
    CoverageBatch(const CoverageBatch&) = delete;
    CoverageBatch& operator=(const CoverageBatch&) = delete;
    void add(CoverageFillOutline fill) { m_fills.push_back(std::move(fill)); }
    // Paints what was gathered, in the order it was gathered, and starts over.
    void paint()
    {
        if (m_fills.empty()) return;
        platform::fillThroughCoverage(m_painter, std::span<const CoverageFillOutline>(m_fills));
        m_fills.clear();
    }

private:
    QPainter& m_painter;
    std::vector<CoverageFillOutline> m_fills;
};

// Fills polygons by the non-zero rule through coverage in colours, or, with batch, gathers them
// there; with between, that region instead (the same polygons, painted by columns where its
// boundaries allow). false, with nothing drawn or gathered, where the painter cannot fill so.
bool fillOrGather(QPainter& painter, CoverageBatch* batch, Polygons polygons, CoverageFillColours colours,
                  std::optional<CoverageFillBetween> between = std::nullopt, std::optional<platform::PointBox> box = std::nullopt)
{
    constexpr auto rule = platform::CoverageRaster::FillRule::NonZero;
    if (between) polygons.clear();
    CoverageFillOutline fill{std::move(polygons), rule, std::move(colours), std::move(between), box};
    if (!batch) return platform::fillThroughCoverage(painter, std::span<const CoverageFillOutline>(&fill, 1));
    batch->add(std::move(fill));
    return true;
}

// Whether a path of this many elements is filled through coverage on context: a long path, drawn
// plainly into a picture whose x and y the context only scales and moves.
bool fillsThroughCoverage(GraphicsContext& context, int elements)
{
    return elements >= kThroughCoverageFromElements && platform::canFillThroughCoverage(context);
}

// The gradient fill under a line: the gradient from the bottom of gradientBounds to their top,
// inside the fill. fillBounds are the fill's own bounds (its points' box, which the caller has at
// hand: a long fill's bounds are a walk over all its points). between: the fill as the region
// between the line and its base (or the layer below), where the caller has them apart.
void fillWithGradient(GraphicsContext& context, const platform::Gradient& gradient, const LineShape& fill,
                      const Rect& fillBounds, const Rect& gradientBounds, CoverageBatch* batch,
                      std::optional<CoverageFillBetween> between)
{
    QPainter& painter = context.painter();
    const QTransform device = painter.deviceTransform();
    if (!fill.path && fillsThroughCoverage(context, fill.points.elementCount())) {
        // The gradient runs from the bottom of its bounds to their top, so a device pixel's colour
        // depends on its row only: one column of the gradient as the context draws it gives every
        // row's colour (not clipped to the bounds: the fill's coverage does that).
        const QRect rows =
            device.mapRect(QRectF(fillBounds.minX(), fillBounds.minY(), fillBounds.width(), fillBounds.height())).toAlignedRect();
        QImage column(1, std::max(1, rows.height()), QImage::Format_ARGB32_Premultiplied);
        column.fill(Qt::transparent);
        {
            QPainter columnPainter(&column);
            columnPainter.setWorldTransform(device * QTransform::fromTranslate(-rows.center().x(), -rows.top()));
            GraphicsContext columnContext(columnPainter);
            const Rect& bounds = gradientBounds;
            columnContext.drawLinearGradient(gradient, {bounds.midX(), bounds.maxY()}, {bounds.midX(), bounds.minY()});
        }
        CoverageFillColours colours;
        colours.firstRow = rows.top();
        for (int y = 0; y < column.height(); ++y) colours.rows.push_back(reinterpret_cast<const QRgb*>(column.constScanLine(y))[0]);
        if (fillOrGather(painter, batch, between ? Polygons() : fill.points.polygons(), std::move(colours), std::move(between)))
            return;
    }
    if (fill.isEmpty()) return;
    if (batch) batch->paint();
    GraphicsStateSaver saver(context);
    context.clipToPath(fill.toPath());
    context.drawGradientInRect(gradient, gradientBounds, 270.0);
}

// Fills the zone band (closed, between the line and its clip points) with each zone colour over
// its run of x. The runs span the whole height, so the colour of a device pixel depends on its
// column only: the runs are drawn once, antialiased as fills through the band would draw them,
// into a strip one pixel high that gives each column's colour. between: the band as the region
// between the line and its clip points, where the caller has them apart.
void fillZoneBand(GraphicsContext& context, const PolylinePath& band, const std::vector<std::pair<Rect, Color>>& runs,
                  CoverageBatch* batch, std::optional<CoverageFillBetween> between)
{
    QPainter& painter = context.painter();
    const QTransform device = painter.deviceTransform();
    if (fillsThroughCoverage(context, band.elementCount())) {
        const QRect columns = device.mapRect(band.boundingRect()).toAlignedRect();
        if (columns.isEmpty()) return;
        QImage strip(columns.width(), 1, QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::transparent);
        {
            QPainter stripPainter(&strip);
            stripPainter.setRenderHints(painter.renderHints());
            // x as on the device, shifted by whole pixels; every run covers the one row whole.
            stripPainter.setTransform(QTransform(device.m11(), 0, 0, 1, device.dx() - columns.left(), 0));
            for (const auto& [rect, color] : runs)
                stripPainter.fillRect(QRectF(rect.minX(), -1, rect.width(), 3), color.toQColor());
        }
        CoverageFillColours colours;
        colours.firstColumn = columns.left();
        const QRgb* pixels = reinterpret_cast<const QRgb*>(strip.constScanLine(0));
        colours.columns.assign(pixels, pixels + strip.width());
        if (fillOrGather(painter, batch, between ? Polygons() : band.polygons(), std::move(colours), std::move(between)))
            return;
    }
    if (batch) batch->paint();
    GraphicsStateSaver saver(context);
    context.clipToPath(pathOf(band));
    for (const auto& [rect, color] : runs) {
        context.setFillColor(color);
        context.fillRect(rect);
    }
}

// Strokes line with pen and colour: a long line as the outline its pen covers, filled through
// coverage. The outline of butt ends and bevel joins (every chart line's pen but the thick
// selected one) is made here from the line's points (PolylineStroke: the corners Qt's stroker
// makes, at a small share of its cost); other pens' outlines come from Qt's stroker.
void strokeLine(GraphicsContext& context, const PolylinePath& line, const LinePen& pen, const Color& colour,
                CoverageBatch* batch)
{
    if (fillsThroughCoverage(context, line.elementCount())) {
        CoverageFillColours colours;
        colours.colour = qPremultiply(colour.toQColor().rgba());
        if (pen.cap == platform::LineCap::Butt && pen.join == platform::LineJoin::Bevel) {
            platform::PointBox box;
            if (auto outline = platform::buttBevelStrokeOutline(line, pen.width, &box);
                outline && fillOrGather(context.painter(), batch, std::move(*outline), colours, std::nullopt, box))
                return;
        }
        if (batch) batch->paint();
        const BezierPath path = pen.applied(pathOf(line));
        QPainterPathStroker stroker;
        stroker.setWidth(path.lineWidth());
        stroker.setCapStyle(path.lineCapStyle() == platform::LineCap::Round    ? Qt::RoundCap
                            : path.lineCapStyle() == platform::LineCap::Square ? Qt::SquareCap
                                                                                : Qt::FlatCap);
        stroker.setJoinStyle(path.lineJoinStyle() == platform::LineJoin::Round   ? Qt::RoundJoin
                             : path.lineJoinStyle() == platform::LineJoin::Bevel ? Qt::BevelJoin
                                                                                 : Qt::MiterJoin);
        // The platform's miter limit is the whole miter's length in line widths, Qt's half of it.
        stroker.setMiterLimit(path.miterLimit() / 2.0);
        if (platform::fillThroughCoverage(context.painter(), stroker.createStroke(path.toQPainterPath()), colours)) return;
    }
    if (batch) batch->paint();
    context.setStrokeColor(colour);
    context.stroke(pen.applied(pathOf(line)));
}

// Strokes shape with pen and colour: its polyline as above, a path by the context.
void strokeLine(GraphicsContext& context, const LineShape& shape, const LinePen& pen, const Color& colour,
                CoverageBatch* batch)
{
    if (!shape.path) return strokeLine(context, shape.points, pen, colour, batch);
    if (batch) batch->paint();
    context.setStrokeColor(colour);
    context.stroke(pen.applied(*shape.path));
}

// Fills area with colour: a long outline through coverage, like the line's own fills; with
// batch, gathered there.
void fillArea(GraphicsContext& context, const PolylinePath& area, const Color& colour, CoverageBatch* batch)
{
    if (fillsThroughCoverage(context, area.elementCount())) {
        CoverageFillColours colours;
        colours.colour = qPremultiply(colour.toQColor().rgba());
        if (fillOrGather(context.painter(), batch, area.polygons(), std::move(colours))) return;
    }
    if (batch) batch->paint();
    context.setFillColor(colour);
    context.fill(pathOf(area));
}

// One selected run's paths, each present only when made.
struct SelectionRun {
    std::optional<PolylinePath> area, line, startLine, endLine;
    bool empty() const { return !area && !line && !startLine && !endLine; }
};

} // namespace

Point BRChartDataDrawer::makeLinePointFromValue(double value, const BRChartSeries& series, const BRChartVerticalAxis* axis,
                                                double maxHeight, double x)
{
    double height;
    if (axis) {
        height = axis->projectedHeight(value, maxHeight);
    } else {
        const double low = series.minPointValue(), high = series.maxPointValue();
        height = high == low ? maxHeight * 0.5 : (value - low) / (high - low) * maxHeight;
    }
    return {x, height + series.drawData()->zeroY};
}

void BRChartDataDrawer::determineLinePointCoordinatesForSeries(BRChartSeries& series, const BRChartVerticalAxis& axis,
                                                               const Rect& rect) const
{
    const uint64_t stamp = g_lineLayoutStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    const BRChartDataPointsDrawData& d = *series.drawData();
    const std::span<BRChartPoint> points = series.pointsData();
    const bool single = points.size() == 1;
    const BRChartLinePointOrigin pointOrigin = series.linePointOrigin();
    const bool stacked = series.stackedDisplay();
    // A NaN value of a multi-value line that does not stack is drawn on the base.
    const bool multiValue = d.maximumNumberOfValues >= 2;
    const bool nanOnBase = multiValue && !stacked;
    const double baseY = makeLinePointFromValue(axis.valueOffset(), series, &axis, d.posHeight, 0).y;
    const double startX = (series.relativeUnitStartValue() + d.unitOffset) * d.unitWidth + rect.origin.x;
    // A zoom step changes only x: the heights the last layout wrote stand while what it placed them
    // by is the same.
    const BRChartLineHeightsKey heightsKey{series.valuesStamp(), stacked, d.maximumNumberOfValues, axis.valueOffset(),
                                           axis.minValue(), axis.maxValue(), d.posHeight, d.negHeight, d.zeroY, baseY};
    BRChartLineHeightsKey& heightsWritten = series.lineHeightsKey();
    const bool heightsStand = heightsWritten == heightsKey;
    heightsWritten = {}; // none in full until the loop below is through
    LineLayoutRecord& record = t_lastLineLayout;
    record.series = nullptr; // not valid until complete
    record.boxes.assign(size_t(std::max<int64_t>(0, d.maximumNumberOfValues)), DrawnPointsBox{});
    // Every point at every zoom step of a long line: one pass over the points a value index, each
    // value's rectangle written in place, and the drawn points' box noted on the way (the walk of
    // a line reads each value's place as the point's value point).
    const auto layOut = [&](auto writeHeights) {
        for (int64_t i = 0; i < d.maximumNumberOfValues; ++i) {
            DrawnPointsBox& box = record.boxes[size_t(i)];
            double x = startX;
            for (BRChartPoint& point : points) {
                const double width = point.units() * d.unitWidth;
                double pointX = x + width / 2;
                if (pointOrigin == BRChartLinePointOriginEnd) pointX = x + width;
                else if (pointOrigin == BRChartLinePointOriginStart && !single) pointX = x;
                x += width;
                const std::span<BRChartDataPointValue> values = point.pointValues();
                if (size_t(i) >= values.size()) {
                    // A point without this value keeps no rectangle; a line draws it at (0, 0).
                    if (point.visible()) box.add(Point{}, stacked ? point.stackedValueAtIndex(i) : 0.0);
                    continue;
                }
                BRChartDataPointValue& slot = values[size_t(i)];
                const double value = stacked ? point.stackedValueAtIndex(i) : slot.value;
                const bool nan = std::isnan(value);
                if constexpr (writeHeights) {
                    slot.origin = {pointX, baseY};
                    if (nan) {
                        slot.dimensions = {0, 0};
                    } else {
                        const double height = axis.projectedHeight(value, value >= 0 ? d.posHeight : -d.negHeight);
                        slot.dimensions = {0, height + d.zeroY - baseY};
                    }
                } else {
                    slot.origin.x = pointX;
                }
                if (!point.visible() || (nan && !nanOnBase)) continue;
                const Point p = slot.screenPoint();
                if (std::isfinite(p.x) && std::isfinite(p.y)) box.add(p, value);
            }
        }
    };
    if (heightsStand) layOut(std::false_type{});
    else layOut(std::true_type{});
    heightsWritten = heightsKey;
    record.series = &series;
    record.stamp = stamp;
    record.generation = series.generation();
    record.multiValue = multiValue;
    record.stacked = stacked;
}

Point BRChartDataDrawer::zoneAreaClipPointForPoint(Point point, double zeroValueY, bool smallZones)
{
    const double depth = smallZones ? 7.0 : 40.0;
    if (point.y >= zeroValueY) return {point.x, std::max(point.y - depth, zeroValueY)};
    return {point.x, std::min(point.y + depth, zeroValueY)};
}

namespace {

// Strokes shape with pen and colour, with its relief in style in reliefColour; fills through
// coverage are gathered in batch when given.
void strokeLineWithRelief(GraphicsContext& context, const LineShape& shape, const LinePen& pen, const Color& colour,
                          const std::optional<Color>& reliefColour, BRChartReliefStyle style, CoverageBatch* batch)
{
    if (shape.isEmpty()) return;
    if (reliefColour && style != BRChartReliefStyle::None) {
        GraphicsStateSaver saver(context);
        if (style == BRChartReliefStyle::Blurred) {
            // The reference look: a blurred shadow below the line.
            if (batch) batch->paint();
            context.setShadow(platform::Shadow{{0.0, 1.0 - pen.width}, 1.0, *reliefColour});
            context.setStrokeColor(colour);
            context.stroke(pen.applied(shape.toPath()));
        } else {
            // The same light edge without a blur: the line one width wider, in the relief colour,
            // moved down so that it shows below the line.
            LinePen reliefPen = pen;
            reliefPen.width = pen.width + 1.0;
            strokeLine(context, shape.movedDown(1.0 - pen.width), reliefPen, *reliefColour, batch);
            strokeLine(context, shape, pen, colour, batch);
        }
        return;
    }
    strokeLine(context, shape, pen, colour, batch);
}

} // namespace

void BRChartDataDrawer::drawLine(GraphicsContext& context, const BRChartLinePath& line) const
{
    strokeLineWithRelief(context, LineShape::of(line.path), LinePen{line.width, line.cap, line.join}, line.color,
                         line.reliefColor, m_reliefStyle, nullptr);
}

void BRChartDataDrawer::drawLinePaths(GraphicsContext& context, const BRChartLinePaths& linePaths, bool inReverseOrder) const
{
    if (inReverseOrder) {
        for (auto it = linePaths.rbegin(); it != linePaths.rend(); ++it) drawLine(context, *it);
    } else {
        for (const BRChartLinePath& line : linePaths) drawLine(context, line);
    }
}

void BRChartDataDrawer::drawHighlightLineForPoint(GraphicsContext& context, const BRChartPoint& point, int64_t valueIndex,
                                                  Point origin) const
{
    const Rect rect = point.valueRectAtIndex(valueIndex);
    const Point linePoint = moved({rect.origin.x, rect.origin.y + rect.size.height}, origin);
    const Point zeroPoint = moved(rect.origin, origin);
    if (!std::isfinite(linePoint.y) || !std::isfinite(zeroPoint.y) || !std::isfinite(linePoint.x)) return;
    BezierPath line = BezierPath::line({linePoint.x, linePoint.y - 3.0}, {zeroPoint.x, zeroPoint.y});
    line.setLineWidth(1.0);
    context.setStrokeColor(BRColors::chartAreaHighlightLineColor());
    context.stroke(line);
}

void BRChartDataDrawer::drawLinesForSeries(GraphicsContext& context, const BRChartSeries& series,
                                           const BRChartVerticalAxis& axis, Point origin, const Rect& clip,
                                           bool fillCurve, bool drawZones, BRChartDrawMode mode, bool drawAsDots,
                                           int64_t subIndex, int64_t numberOfSubSeries, BRChartLinePaths* linePaths) const
{
    const BRChartPreferences& preferences = *this->preferences();
    BRChartLineLook look;
    look.lineColor = series.chartColor().value_or(BRColors::chartBarColorForIndex(0));
    if (!series.preventMultiValueColorShading())
        look.lineColor = subSeriesColorForBaseColor(look.lineColor, subIndex, numberOfSubSeries);
    look.lineWidth = drawAsDots ? 1.4 : 2.0;
    look.reliefColor = BRColors::chartLineReliefColor();
    if (fillCurve) {
        if (preferences.fillSelectedLine()) {
            look.fillStartColor = BRColors::chartAreaFillStartColorForColor(look.lineColor);
            look.fillEndColor = BRColors::chartAreaFillEndColorForColor(look.lineColor);
        } else if (preferences.thickSelectedLine()) {
            look.lineWidth *= 2.0;
            look.cap = platform::LineCap::Round;
        }
    }
    if (mode == BRChartDrawModeSelection) {
        if (preferences.singlePointSelection()) {
            look.selectionColor = BRColors::chartLightSelectionColorForColor(look.lineColor);
            look.selectionBorderColor = BRColors::chartSinglePointSelectionBorderColor();
        } else if (numberOfSubSeries >= 2) {
            look.selectionColor = BRColors::chartLightSelectionColorForColor(look.lineColor);
            look.selectionBorderColor = BRColors::chartLightSelectionBorderColor();
        } else {
            look.selectionColor = BRColors::chartSelectionColorForColor(look.lineColor);
            look.selectionBorderColor = BRColors::chartSelectionBorderColor();
        }
        look.reliefColor = BRColors::chartLineSelectionReliefColor();
    }
    look.drawAsDots = drawAsDots;
    look.drawZones = drawZones;
    drawLinesForPoints(context, series, axis, look, origin, clip, mode, subIndex, numberOfSubSeries, linePaths);
}

namespace {

// The visible points of a series, as places in it: the walks go through them rather than through
// every point, since most points of a long line are hidden by its reduction and each is large.
class VisiblePoints {
public:
    VisiblePoints(const BRChartSeries& series, int64_t valueIndex)
        : m_series(series), m_places(series.visibleIndexes()), m_valueIndex(valueIndex)
    {
    }
    size_t size() const { return m_places.size(); }
    int64_t place(size_t at) const { return m_places[at]; }
    // Whether the visible point at list position at can be drawn: it has a value at valueIndex.
    bool drawable(size_t at) const { return !std::isnan(m_series.pointsData()[size_t(m_places[at])].valueAtIndex(m_valueIndex)); }
    // The first list position in [from, to) whose point can be drawn, or to.
    size_t nextDrawable(size_t from, size_t to) const
    {
        while (from < to && !drawable(from)) ++from;
        return from;
    }
    // The last list position before to whose point can be drawn, or none.
    std::optional<size_t> lastDrawableBefore(size_t to) const
    {
        while (to > 0)
            if (drawable(--to)) return to;
        return std::nullopt;
    }
    // The first list position whose place is at least index.
    size_t firstAtOrAfter(int64_t index) const
    {
        return size_t(std::lower_bound(m_places.begin(), m_places.end(), index) - m_places.begin());
    }
    // The first list position from which every drawable point's x (moved by originX) is past bound
    // (> bound, or >= bound when atBound): drawable points lie in x order, so a binary search over
    // them; a probe that lands on a point that cannot be drawn takes the next drawable one instead.
    size_t firstDrawableBeyond(double originX, double bound, bool atBound) const
    {
        size_t low = 0, high = size();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            const size_t probe = nextDrawable(middle, high);
            if (probe == high) {
                high = middle;
                continue;
            }
            const double x = m_series.pointsData()[size_t(m_places[probe])].valuePointAtIndex(m_valueIndex).x + originX;
            if (atBound ? x >= bound : x > bound) high = middle;
            else low = probe + 1;
        }
        return low;
    }

private:
    const BRChartSeries& m_series;
    const std::vector<int64_t>& m_places;
    int64_t m_valueIndex;
};

} // namespace

std::pair<int64_t, int64_t> BRChartDataDrawer::visibleLineRange(const BRChartSeries& series, int64_t valueIndex,
                                                                Point origin, const Rect& clip, bool independent)
{
    const int64_t count = series.count();
    if (clip == Rect()) return {0, count - 1};
    const double left = clip.minX() - 2.0, right = clip.maxX() + 2.0;
    const VisiblePoints visible(series, valueIndex);
    const size_t n = visible.size();
    // End: the first drawable point at or right of the widened clip's right edge, else the last.
    const size_t endDrawable = visible.nextDrawable(visible.firstDrawableBeyond(origin.x, right, true), n);
    int64_t end = endDrawable < n ? visible.place(endDrawable) : count - 1;
    // Start: the last drawable point at or left of the widened left edge; without one, independent
    // lines start at the last point that cannot be drawn before the first that can (the line's
    // lead-in), the others at the first point.
    int64_t start;
    if (const auto atLeft = visible.lastDrawableBefore(visible.firstDrawableBeyond(origin.x, left, false))) {
        start = visible.place(*atLeft);
    } else {
        const size_t firstDrawable = visible.nextDrawable(0, n);
        start = independent ? std::max<int64_t>(0, (firstDrawable < n ? visible.place(firstDrawable) : count) - 1) : 0;
    }
    // Independent lines end at the last drawable point, not before the start.
    if (independent && end > start) {
        const auto last = visible.lastDrawableBefore(visible.firstAtOrAfter(end + 1));
        end = last ? std::max(start, visible.place(*last)) : start;
    }
    return {start, end};
}

namespace {

// The walk shared by the three ways of drawing a value index: the points between start and end
// (the clip's range) that are kept, each with its place and the place of its base, in order.
struct LineWalk {
    const BRChartSeries& series;
    const BRChartVerticalAxis& axis;
    Point origin;
    int64_t valueIndex = 0;
    int64_t start = 0, end = -1;
    bool multiValue = false, stacked = false, drawAsDots = false;

    // The base under x: the axis' value offset at maxHeight (positive values: the positive height).
    Point baseAt(double x, double maxHeight) const
    {
        return {x, BRChartDataDrawer::makeLinePointFromValue(axis.valueOffset(), series, &axis, maxHeight, x).y + origin.y};
    }
};

// One kept point: its index, the value drawn (stacked when the series stacks), where it sits and
// its base.
struct LineWalkPoint {
    int64_t index;
    const BRChartPoint& point;
    double value;
    Point at, base;
};

// The base under a point at x drawing value: positive values down to the positive height.
Point baseOf(const LineWalk& walk, double x, double value)
{
    const BRChartDataPointsDrawData& d = *walk.series.drawData();
    return walk.baseAt(x, value >= 0 ? d.posHeight : -d.negHeight);
}

// Calls visit(LineWalkPoint) for the point at index when its value can be drawn and its place is
// finite. A NaN value of a multi-value line that does not stack sits on the base; dots leave every
// NaN value out. Without withBase, the point's base is left {0, 0} (baseOf works it out where
// needed).
template <bool withBase, typename Visit>
void visitIfDrawable(const LineWalk& walk, int64_t index, Visit& visit)
{
    const int64_t i = walk.valueIndex;
    const BRChartPoint& point = walk.series.pointsData()[size_t(index)];
    const double raw = point.valueAtIndex(i);
    double value = walk.stacked ? point.stackedValueAtIndex(i) : raw;
    if (walk.drawAsDots && std::isnan(raw)) value = raw;
    const bool nanOnBase = std::isnan(value) && walk.multiValue && !walk.stacked && !walk.drawAsDots;
    if (std::isnan(value) && !nanOnBase) return;
    const Point p = moved(point.valuePointAtIndex(i), walk.origin);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if constexpr (withBase) visit(LineWalkPoint{index, point, value, p, baseOf(walk, p.x, value)});
    else visit(LineWalkPoint{index, point, value, p, Point{}});
}

// Calls visit(LineWalkPoint) for each visible point of walk's range that visitIfDrawable passes,
// in order: through the series' list of visible points, never reading a hidden one.
template <bool withBase = true, typename Visit>
void walkVisiblePoints(const LineWalk& walk, Visit&& visit)
{
    const std::vector<int64_t>& visible = walk.series.visibleIndexes();
    const auto first = std::lower_bound(visible.begin(), visible.end(), walk.start);
    const auto last = std::upper_bound(first, visible.end(), walk.end);
    // Kept points of a long line lie far apart in memory, each read first here: the point a few
    // places ahead is asked for early, so that its load overlaps the work on this one.
    constexpr ptrdiff_t kAhead = 6;
    const BRChartPoint* points = walk.series.pointsData().data();
    for (auto at = first; at != last; ++at) {
        if (last - at > kAhead) {
            const char* ahead = reinterpret_cast<const char*>(points + at[kAhead]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + 128);
        }
        visitIfDrawable<withBase>(walk, *at, visit);
    }
}

// As walkVisiblePoints, and a hidden point too where keepsHidden(index, point) keeps it, asked in
// order, after the points before it were visited. nextCandidate(from) tells the first place from
// `from` on that keepsHidden could keep as things stand (never one past it; max for none): the
// hidden points before it are passed over unread. Things stand until the next visit.
template <typename NextCandidate, typename KeepsHidden, typename Visit>
void walkKeptPoints(const LineWalk& walk, NextCandidate&& nextCandidate, KeepsHidden&& keepsHidden, Visit&& visit)
{
    const std::vector<int64_t>& visible = walk.series.visibleIndexes();
    const std::span<const BRChartPoint> points = walk.series.pointsData();
    auto nextVisible = std::lower_bound(visible.begin(), visible.end(), walk.start);
    for (int64_t from = walk.start; from <= walk.end;) {
        const int64_t visibleAt = nextVisible != visible.end() && *nextVisible <= walk.end ? *nextVisible : walk.end + 1;
        // Every point in [from, visibleAt) is hidden.
        for (int64_t index = nextCandidate(from); index < visibleAt; index = nextCandidate(index + 1))
            if (keepsHidden(index, points[size_t(index)])) visitIfDrawable<true>(walk, index, visit);
        if (visibleAt > walk.end) return;
        visitIfDrawable<true>(walk, visibleAt, visit);
        ++nextVisible;
        from = visibleAt + 1;
    }
}

// The point ranges (lowest, highest index) of the drawer's selections of one series, read once
// for a drawing: a point is selected when one of them holds its index (a point's index is its
// place in the series), as BRChartDataDrawer::isPointSelected asks of each selection in turn.
class SelectedRanges {
public:
    SelectedRanges(const BRChartDataDrawer& drawer, const BRChartSeries& series)
    {
        if (const auto& selections = drawer.selections()) {
            for (const auto& selection : *selections)
                if (selection && selection->series().get() == &series) m_ranges.push_back(selection->pointRange());
        }
        // The runs: the ranges within the series, in order, overlapping or touching ones joined.
        const int64_t last = series.count() - 1;
        for (auto [low, high] : m_ranges) {
            high = std::min(high, last);
            if (low <= high) m_runs.push_back({low, high});
        }
        std::sort(m_runs.begin(), m_runs.end());
        size_t kept = 0;
        for (const auto& run : m_runs) {
            if (kept > 0 && run.first <= m_runs[kept - 1].second + 1) m_runs[kept - 1].second = std::max(m_runs[kept - 1].second, run.second);
            else m_runs[kept++] = run;
        }
        m_runs.resize(kept);
    }
    // The first selected place from `from` on; max for none.
    int64_t nextSelected(int64_t from) const
    {
        for (const auto& [low, high] : m_runs)
            if (high >= from) return std::max(low, from);
        return std::numeric_limits<int64_t>::max();
    }
    // The first place from `from` on that is selected while the place after it is not (or is past
    // the series' last); max for none.
    int64_t nextRunEnd(int64_t from) const
    {
        for (const auto& run : m_runs)
            if (run.second >= from) return run.second;
        return std::numeric_limits<int64_t>::max();
    }
    bool contains(const BRChartPoint& point) const
    {
        const int64_t index = point.pointIndex();
        for (const auto& [low, high] : m_ranges)
            if (low <= index && index <= high) return true;
        return false;
    }
    // walk narrowed to the points between the lowest and the highest index the ranges cover (empty
    // without any): in selection mode no point outside adds to the drawing.
    LineWalk narrowed(const LineWalk& walk) const
    {
        LineWalk narrowed = walk;
        int64_t lowest = std::numeric_limits<int64_t>::max(), highest = std::numeric_limits<int64_t>::min();
        for (const auto& [low, high] : m_ranges) {
            lowest = std::min(lowest, low);
            highest = std::max(highest, high);
        }
        narrowed.start = std::max(walk.start, lowest);
        narrowed.end = std::min(walk.end, highest);
        return narrowed;
    }

private:
    std::vector<std::pair<int64_t, int64_t>> m_ranges;
    std::vector<std::pair<int64_t, int64_t>> m_runs;  // of selected places (lowest, highest)
};

BezierPath dotAround(Point center, const BRChartLineLook& look)
{
    BezierPath dot = BezierPath::oval(circleAround(center, kDotDiameter));
    dot.setLineWidth(look.lineWidth);
    dot.setLineCapStyle(look.cap);
    dot.setLineJoinStyle(look.join);
    return dot;
}

// Dots: in series mode every point filled and outlined; in selection mode the selected points
// outlined (a selected hidden point too).
void drawDots(GraphicsContext& context, const BRChartDataDrawer& drawer, const LineWalk& walk,
              const BRChartLineLook& look, BRChartDrawMode mode)
{
    if (mode == BRChartDrawModeSeries) {
        const Color outline = look.lineColor.shadow(0.3);
        // No fill colour in effect (sub-series, fill switched off): the line colour's own area
        // fill colour, never what the context holds.
        const Color fill = look.fillStartColor.value_or(BRColors::chartAreaFillStartColorForColor(look.lineColor));
        // Filled and outlined from one coverage of each dot where the context allows, the dot's
        // outline flattened and offset once for all of them.
        const BezierPath origin = dotAround({0, 0}, look);
        platform::ShapeBody body;
        body.fillPath = body.strokePath = &origin;
        body.fillColor = fill;
        body.strokeColor = outline;
        body.strokeWidth = look.lineWidth;
        platform::ShapeBodyStamp stamp(body);
        walkVisiblePoints(walk, [&](const LineWalkPoint& at) {
            if (stamp.draw(context, at.at)) return;
            const BezierPath dot = dotAround(at.at, look);
            context.setFillColor(fill);
            context.fill(dot);
            context.setStrokeColor(outline);
            context.stroke(dot);
        });
        return;
    }
    if (mode != BRChartDrawModeSelection) return;
    const Color stroke = look.selectionBorderColor.value_or(look.lineColor);
    const SelectedRanges ranges(drawer, walk.series);
    auto selected = [&](const BRChartPoint& point) { return ranges.contains(point); };
    const LineWalk selection = ranges.narrowed(walk);
    const auto nextSelected = [&](int64_t from) { return ranges.nextSelected(from); };
    walkKeptPoints(selection, nextSelected, [&](int64_t, const BRChartPoint& point) { return selected(point); }, [&](const LineWalkPoint& at) {
        if (!selected(at.point)) return;
        context.setStrokeColor(stroke);
        context.stroke(dotAround(at.at, look));
    });
}

// Selection mode of a line: each run of selected points as an area down to the base in the
// selection colour, the line along it and an edge at each end. A hidden selected point is kept
// where it opens or closes a run.
void drawSelectedRuns(GraphicsContext& context, const BRChartDataDrawer& drawer, const LineWalk& walk,
                      const BRChartLineLook& look)
{
    const BRChartDataPointsDrawData& d = *walk.series.drawData();
    const Color strokeColor = look.selectionBorderColor.value_or(look.lineColor);
    const SelectedRanges ranges(drawer, walk.series);
    auto selected = [&](const BRChartPoint& point) { return ranges.contains(point); };
    std::vector<SelectionRun> runs;
    bool runOpen = false;
    SelectionRun run;
    Point runFirst, runFirstBase;
    std::optional<Point> runLast;
    auto closeRun = [&]() {
        if (!runOpen) return;
        runOpen = false;
        const Point endPoint = runLast.value_or(runFirst);
        const Point endBase = walk.baseAt(endPoint.x, d.posHeight);
        if (run.area) run.area->lineTo(toQPointF(endBase));
        if (runLast && *runLast != runFirst && look.selectionColor) run.endLine = segment(endBase, *runLast);
        if (!run.empty()) runs.push_back(std::move(run));
        run = SelectionRun();
        runLast.reset();
    };
    auto keepsHidden = [&](int64_t index, const BRChartPoint& point) {
        if (!selected(point)) return false;
        const std::span<const BRChartPoint> points = walk.series.pointsData();
        const bool nextSelected = size_t(index) + 1 < points.size() && selected(points[size_t(index) + 1]);
        return !runOpen || !nextSelected;
    };
    // While a run is open only the last point of a run of selected points can be kept.
    const auto nextCandidate = [&](int64_t from) { return runOpen ? ranges.nextRunEnd(from) : ranges.nextSelected(from); };
    // The first drawable point past the selections would only close the open run, as the end does.
    walkKeptPoints(ranges.narrowed(walk), nextCandidate, keepsHidden, [&](const LineWalkPoint& at) {
        if (!selected(at.point)) {
            closeRun();
            return;
        }
        const Point p = at.at;
        if (!runOpen) {
            runOpen = true;
            runFirst = p;
            runFirstBase = at.base;
            if (look.selectionColor) run.startLine = segment(at.base, p);
        } else if (look.selectionColor) {
            if (!run.area) {
                run.area.emplace();
                run.area->moveTo(toQPointF(runFirstBase));
                run.area->lineTo(toQPointF(runFirst));
            }
            run.area->lineTo(toQPointF(p));
            if (!run.line) {
                run.line.emplace();
                run.line->moveTo(toQPointF(runFirst));
            }
            run.line->lineTo(toQPointF(p));
            runLast = p;
        }
    });
    closeRun();
    // A run's area and line, both long, are painted as one batch of coverage fills.
    CoverageBatch batch(context.painter());
    for (SelectionRun& selection : runs) {
        if (selection.area && look.selectionColor) fillArea(context, *selection.area, *look.selectionColor, &batch);
        auto strokeEdge = [&](const std::optional<PolylinePath>& line, double width) {
            if (line) strokeLine(context, *line, LinePen{width, look.cap, look.join}, strokeColor, &batch);
        };
        strokeEdge(selection.line, look.lineWidth);
        strokeEdge(selection.startLine, kSelectionEdgeWidth);
        strokeEdge(selection.endLine, kSelectionEdgeWidth);
    }
    batch.paint();
}

// The line a stacked layer above fills down to, and the rows its whole line spans (bottom, top).
struct PreviousLayer {
    std::optional<LineShape> line;
    Point first, last;
    std::pair<double, double> wholeRows;
};

// Whether no point outside walk's range could be drawn (visible, with a value): its fill is then
// the whole line's. Stops at the first such point.
bool keepsEveryDrawablePoint(const LineWalk& walk)
{
    const VisiblePoints visible(walk.series, walk.valueIndex);
    const size_t before = visible.firstAtOrAfter(walk.start), after = visible.firstAtOrAfter(walk.end + 1);
    return visible.nextDrawable(0, before) == before && visible.nextDrawable(after, visible.size()) == visible.size();
}

// The rows (lowest, highest) of the points walk's whole line draws, and the value of the first of
// them: from the last layout where its record holds, else by a walk over every point. Nothing
// drawable: none.
struct DrawnRows {
    double low, high, firstValue;
};
std::optional<DrawnRows> drawnRows(const LineWalk& walk)
{
    const LineLayoutRecord& record = t_lastLineLayout;
    if (record.series == &walk.series && record.stamp == g_lineLayoutStamp.load(std::memory_order_relaxed)
        && record.generation == walk.series.generation() && record.multiValue == walk.multiValue
        && record.stacked == walk.stacked && !walk.drawAsDots && walk.valueIndex >= 0
        && size_t(walk.valueIndex) < record.boxes.size()) {
        const DrawnPointsBox& box = record.boxes[size_t(walk.valueIndex)];
        if (!box.any) return std::nullopt;
        // Moved by the origin, each point lies between the moved corners of the box (a sum rounds
        // monotonically): finite corners leave every point drawn, the lowest and highest the same.
        const Point o = walk.origin;
        if (std::isfinite(box.minX + o.x) && std::isfinite(box.maxX + o.x) && std::isfinite(box.minY + o.y)
            && std::isfinite(box.maxY + o.y))
            return DrawnRows{box.minY + o.y, box.maxY + o.y, box.firstValue};
    }
    LineWalk whole = walk;
    whole.start = 0;
    whole.end = walk.series.count() - 1;
    std::optional<DrawnRows> rows;
    walkVisiblePoints<false>(whole, [&](const LineWalkPoint& at) {
        if (!rows) {
            rows = DrawnRows{at.at.y, at.at.y, at.value};
            return;
        }
        rows->low = std::min(rows->low, at.at.y);
        rows->high = std::max(rows->high, at.at.y);
    });
    return rows;
}

// The rows (bottom, top) the fill of walk's whole line spans, not only of the part between walk's
// start and end: the points, the base at both ends or, on a layer below, that layer's whole line.
// lineRows gets the rows of the points alone. Nothing drawable: {NaN, NaN}.
std::pair<double, double> findWholeFillRows(const LineWalk& walk, bool onPreviousLine, const PreviousLayer& previous,
                                            std::pair<double, double>& lineRows)
{
    const std::optional<DrawnRows> rows = drawnRows(walk);
    if (!rows) return lineRows = {NAN, NAN};
    lineRows = {rows->low, rows->high};
    double baseLow, baseHigh;
    if (onPreviousLine) {
        baseLow = previous.wholeRows.first;
        baseHigh = previous.wholeRows.second;
    } else {
        // The base's height does not depend on x: the first point's by the sign of its value, the
        // last one's the positive base.
        const double firstBase = baseOf(walk, 0.0, rows->firstValue).y;
        const double lastBase = walk.baseAt(0.0, walk.series.drawData()->posHeight).y;
        baseLow = std::min(firstBase, lastBase);
        baseHigh = std::max(firstBase, lastBase);
    }
    return {std::min(rows->low, baseLow), std::max(rows->high, baseHigh)};
}

// What the whole fill's rows depend on besides the points' coordinates, visibility and values (the
// layout stamp and the series' generation stand for those). Doubles compare by their bits, so that a
// NaN matches itself.
struct FillRowsKey {
    const BRChartSeries* series = nullptr;
    const BRChartVerticalAxis* axis = nullptr;
    uint64_t stamp = 0, generation = 0;
    int64_t count = 0, valueIndex = 0;
    std::array<uint64_t, 6> places{};  // origin, the positive and negative base, the layer below's rows
    bool multiValue = false, stacked = false, drawAsDots = false, onPreviousLine = false;

    bool operator==(const FillRowsKey&) const = default;
};

FillRowsKey fillRowsKey(const LineWalk& walk, bool onPreviousLine, const PreviousLayer& previous)
{
    const BRChartDataPointsDrawData& d = *walk.series.drawData();
    const std::pair<double, double> below = onPreviousLine ? previous.wholeRows : std::pair<double, double>{0, 0};
    return {&walk.series,
            &walk.axis,
            g_lineLayoutStamp.load(std::memory_order_relaxed),
            walk.series.generation(),
            walk.series.count(),
            walk.valueIndex,
            {std::bit_cast<uint64_t>(walk.origin.x), std::bit_cast<uint64_t>(walk.origin.y),
             std::bit_cast<uint64_t>(walk.baseAt(0, d.posHeight).y), std::bit_cast<uint64_t>(walk.baseAt(0, -d.negHeight).y),
             std::bit_cast<uint64_t>(below.first), std::bit_cast<uint64_t>(below.second)},
            walk.multiValue,
            walk.stacked,
            walk.drawAsDots,
            onPreviousLine};
}

// The whole fill's rows as findWholeFillRows finds them, kept from the last few lines drawn: a
// zoomed chart draws each line in strips, and every strip needs the rows of the whole line (a walk
// over all its points where the last layout's record does not tell them, as for all but the last
// of several lines laid out together). Kept per thread, so that no lock is needed; an entry holds
// until the coordinates are laid out again.
std::pair<double, double> wholeFillRows(const LineWalk& walk, bool onPreviousLine, const PreviousLayer& previous,
                                        std::pair<double, double>& lineRows)
{
    struct Entry {
        FillRowsKey key;
        std::pair<double, double> rows, lineRows;
    };
    thread_local std::array<std::optional<Entry>, 8> entries;
    thread_local size_t nextEntry = 0;
    const FillRowsKey key = fillRowsKey(walk, onPreviousLine, previous);
    for (const auto& entry : entries) {
        if (!entry || !(entry->key == key)) continue;
        lineRows = entry->lineRows;
        return entry->rows;
    }
    const std::pair<double, double> rows = findWholeFillRows(walk, onPreviousLine, previous, lineRows);
    entries[nextEntry] = Entry{key, rows, lineRows};
    nextEntry = (nextEntry + 1) % entries.size();
    return rows;
}

// The zone runs along a line: each run of points in one zone as a rectangle over the clip's height
// in the zone's colour, split where the line crosses the zone's upper value.
class ZoneRuns {
public:
    ZoneRuns(const BRChartSeries& series, const Rect& clip) : m_series(series), m_clip(clip) {}

    void add(const LineWalkPoint& at, bool last)
    {
        const Point p = at.at;
        const BRChartDataPointsZone* zone = m_series.zoneOfValue(at.value);
        const double currentValue = m_series.zonesMirrorNegative() ? std::fabs(at.value) : at.value;
        if (!m_zone) {
            if (zone) {
                m_zone = zone;
                m_startX = p.x;
            }
        } else if (zone != m_zone && !last) {
            double boundary = p.x;
            const double rise = currentValue - m_previousValue;
            if (rise > 0.0)
                boundary = m_previousX + (p.x - m_previousX) / rise * (m_zone->maxValue - m_previousValue);
            else if (rise < 0.0 && zone)
                boundary = m_previousX + (p.x - m_previousX) / -rise * (m_previousValue - zone->maxValue);
            record(boundary);
            m_zone = zone;
            m_startX = boundary;
        }
        if (last && m_zone) {
            if (p.x > m_startX) record(p.x);
            m_zone = nullptr;
        }
        m_previousX = p.x;
        m_previousValue = currentValue;
    }
    const std::vector<std::pair<Rect, Color>>& records() const { return m_records; }

private:
    void record(double endX)
    {
        if (m_zone->color) m_records.push_back({{m_startX, m_clip.origin.y, endX - m_startX, m_clip.size.height}, *m_zone->color});
    }

    const BRChartSeries& m_series;
    const Rect& m_clip;
    const BRChartDataPointsZone* m_zone = nullptr;
    double m_startX = 0.0, m_previousX = 0.0, m_previousValue = 0.0;
    std::vector<std::pair<Rect, Color>> m_records;
};

// Series mode of a line: with fillPassed its gradient fill (down to the base, or stacked, to the
// layer below), its zone bands, and the line itself, stroked now or handed to deferred.
// fillPassed is whether the caller's look had fill colours: colours a value index sets do not
// make a fill.
void drawSeriesLine(GraphicsContext& context, const BRChartDataDrawer& drawer, const LineWalk& walk,
                    const BRChartLineLook& look, bool fillPassed, const Rect& clip, bool independent,
                    PreviousLayer& previous, BRChartLinePaths* deferred)
{
    const BRChartSeries& series = walk.series;
    const BRChartDataPointsDrawData& d = *series.drawData();
    const bool makeZones = look.drawZones;
    const bool smallZones = !fillPassed;
    const bool onPreviousLine = walk.stacked && !independent && previous.line;
    const double zeroY = walk.baseAt(0, d.posHeight).y;
    // The line, its fill and its zone band's outline, built straight as polylines from the walk.
    LineShape line;
    PolylinePath fill, zone;
    // The zone band's clip points, one for each point of the line, and where the fill begins on
    // its base: the fill and the band are filled as the regions between these and the line.
    std::vector<QPointF> zoneClip;
    QPointF firstBase;
    const size_t span = size_t(std::max<int64_t>(0, walk.end - walk.start + 1));
    line.points.reserve(span);
    if (fillPassed) fill.reserve(span + 2);
    if (makeZones) {
        zone.reserve(3 * span + 2);
        zoneClip.reserve(span);
    }
    const auto circle = [](Point center) {
        BezierPath path;
        path.appendOval(circleAround(center, kSinglePointDiameter));
        return path;
    };
    ZoneRuns zones(series, clip);
    CoverageBatch batch(context.painter());
    int64_t drawn = 0;
    Point first, last;
    walkVisiblePoints(walk, [&](const LineWalkPoint& at) {
        const Point p = at.at;
        const QPointF q = toQPointF(p);
        if (drawn++ == 0) {
            if (series.count() < 2) line.path = circle(p);
            else line.points.moveTo(q);
            if (fillPassed) {
                firstBase = toQPointF(onPreviousLine ? previous.first : at.base);
                fill.moveTo(firstBase);
                fill.lineTo(q);
            }
            if (makeZones) {
                zoneClip.push_back(toQPointF(BRChartDataDrawer::zoneAreaClipPointForPoint(p, zeroY, smallZones)));
                zone.moveTo(q);
                zone.lineTo(zoneClip.back());
            }
            first = p;
        } else {
            line.points.lineTo(q);
            if (fillPassed) fill.lineTo(q);
            if (makeZones) {
                zoneClip.push_back(toQPointF(BRChartDataDrawer::zoneAreaClipPointForPoint(p, zeroY, smallZones)));
                zone.lineTo(zoneClip.back());
                if (at.index == walk.end) zone.lineTo(q);
            }
        }
        last = p;
        if (makeZones) zones.add(at, at.index == walk.end);
    });
    if (drawn == 0) return;

    // A lone visible point of a longer series shows as the single-point circle.
    if (drawn == 1 && !line.path && last != Point{0, 0}) line = {{}, circle(last)};
    LineShape fillShape;
    // The line as one boundary of the regions of its fill and zone band (a polyline of one part).
    const bool lineIsBoundary = !line.path && line.points.subpathCount() == 1;
    std::optional<CoverageFillBetween> fillBetween;
    if (fillPassed && drawn >= 2) {
        // Close the fill: down to the base, or, stacked, back along the previous layer's line.
        if (onPreviousLine) {
            fill.lineTo(toQPointF(previous.last));
            if (previous.line->path) {
                fillShape.path = pathOf(fill);
                fillShape.path->appendPath(previous.line->path->reversed());
            } else {
                appendReversed(fill, previous.line->points, true);
                // Where the two lines begin and end at the same x, the fill is the region between
                // them: its lines to the previous line's ends are vertical, and the chord that
                // closes each of its two parts is crossed once each way.
                if (lineIsBoundary && previous.line->points.subpathCount() == 1 && previous.first.x == first.x
                    && previous.last.x == last.x) {
                    const std::span<const QPointF> below = previous.line->points.subpath(0);
                    fillBetween = CoverageFillBetween{{}, {below.begin(), below.end()}};
                }
            }
        } else {
            const QPointF lastBase = toQPointF(walk.baseAt(last.x, d.posHeight));
            fill.lineTo(lastBase);
            if (lineIsBoundary) fillBetween = CoverageFillBetween{{}, {firstBase, lastBase}};
        }
        if (fillBetween) {
            const std::span<const QPointF> points = line.points.subpath(0);
            fillBetween->first.assign(points.begin(), points.end());
        }
    }
    if (!fillShape.path) fillShape.points = std::move(fill);
    // A line drawn in parts (strips of a zoomed chart, a clip) takes the gradient of its whole
    // fill, so that the parts meet without a step in colour. A clip that keeps every point draws
    // the whole fill: its own bounds, without a second walk.
    std::pair<double, double> lineRows{NAN, NAN};
    const bool whole = clip == Rect() || keepsEveryDrawablePoint(walk);
    const std::pair<double, double> fillRows =
        whole || !fillPassed ? std::pair<double, double>{NAN, NAN} : wholeFillRows(walk, onPreviousLine, previous, lineRows);
    if (fillPassed && !fillShape.isEmpty() && !series.doNotFill() && look.fillStartColor && look.fillEndColor) {
        const Rect fillBounds = fillShape.path ? fillShape.path->bounds() : toRect(fillShape.points.boundingRect());
        Rect gradientBounds = fillBounds;
        if (!whole && std::isfinite(fillRows.first) && drawn >= 2)
            gradientBounds = {gradientBounds.minX(), fillRows.first, gradientBounds.width(), fillRows.second - fillRows.first};
        fillWithGradient(context, platform::Gradient(*look.fillStartColor, *look.fillEndColor), fillShape, fillBounds,
                         gradientBounds, &batch, std::move(fillBetween));
    }
    // Zone runs need two points, so the line is a polyline here.
    if (!zones.records().empty() && !zone.isEmpty() && !line.path) {
        appendReversed(zone, line.points, false);
        zone.closeSubpath();
        std::optional<CoverageFillBetween> zoneBetween;
        if (lineIsBoundary) {
            const std::span<const QPointF> points = line.points.subpath(0);
            zoneBetween = CoverageFillBetween{std::move(zoneClip), {points.begin(), points.end()}};
        }
        fillZoneBand(context, zone, zones.records(), &batch, std::move(zoneBetween));
    }
    if (deferred)
        deferred->push_back({line.toPath(), look.lineColor, look.lineWidth, look.reliefColor, look.cap, look.join});
    else
        strokeLineWithRelief(context, line, LinePen{look.lineWidth, look.cap, look.join}, look.lineColor, look.reliefColor,
                             drawer.reliefStyle(), &batch);
    batch.paint();
    previous.line = std::move(line);
    previous.first = first;
    previous.last = last;
    previous.wholeRows = lineRows;
}

} // namespace

void BRChartDataDrawer::drawLinesForPoints(GraphicsContext& context, const BRChartSeries& series,
                                           const BRChartVerticalAxis& axis, BRChartLineLook look, Point origin,
                                           const Rect& clip, BRChartDrawMode mode, int64_t subIndex,
                                           int64_t numberOfSubSeries, BRChartLinePaths* linePaths) const
{
    const BRChartPreferences& preferences = *this->preferences();
    const int64_t valueCount = series.drawData()->maximumNumberOfValues;
    const bool multiValue = valueCount >= 2;
    const bool stacked = series.stackedDisplay();
    const bool independent = !multiValue || series.assumeMultiValuesAreNonOverlapping();
    const bool fillPassed = look.fillStartColor.has_value();

    BRChartLinePaths ownLinePaths;
    const bool collectStack = stacked && !linePaths && multiValue && mode == BRChartDrawModeSeries;
    BRChartLinePaths* deferred = collectStack ? &ownLinePaths : linePaths;
    PreviousLayer previous;
    const auto& colors = series.chartColors();

    for (int64_t i = 0; i < valueCount; ++i) {
        if (!series.preventMultiValueColorShading() && i < int64_t(colors.size())) {
            look.lineColor = subSeriesColorForBaseColor(colors[size_t(i)], subIndex, numberOfSubSeries);
            if (preferences.fillSelectedLine()) {
                look.fillStartColor = BRColors::chartAreaFillStartColorForColor(look.lineColor);
                look.fillEndColor = BRColors::chartAreaFillEndColorForColor(look.lineColor);
            }
        }
        const auto [start, end] = visibleLineRange(series, i, origin, clip, independent);
        if (start > end) continue;
        const LineWalk walk{series, axis, origin, i, start, end, multiValue, stacked, look.drawAsDots};
        if (look.drawAsDots) drawDots(context, *this, walk, look, mode);
        else if (mode == BRChartDrawModeSelection) drawSelectedRuns(context, *this, walk, look);
        else if (mode == BRChartDrawModeSeries) drawSeriesLine(context, *this, walk, look, fillPassed, clip, independent, previous, deferred);
    }
    if (collectStack) drawLinePaths(context, ownLinePaths, true);
}
