// Lines and dots: where each value sits on the x axis, which points a clip needs, the line with
// its gradient fill, zone bands and stacked layers, the selected ranges, dots, the relief under a
// line, and the hover line.
#include "BRFramework/chart/BRChartDataDrawer.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/chart/BRChartVerticalAxis.h"
#include "platform/graphics/CoverageRaster.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Gradient.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

using platform::BezierPath;
using platform::Color;
using platform::GraphicsContext;
using platform::GraphicsStateSaver;
using platform::Point;
using platform::Rect;

namespace {

constexpr double kSinglePointDiameter = 4.0;
constexpr double kDotDiameter = 4.8;
constexpr double kSelectionEdgeWidth = 2.0;

Rect circleAround(Point center, double diameter)
{
    return {center.x - diameter / 2, center.y - diameter / 2, diameter, diameter};
}

Point moved(Point p, Point origin) { return {p.x + origin.x, p.y + origin.y}; }

// Appends other traced backwards as a continuation of path's current sub-path (its first move
// becomes a line), so that path and other enclose one area.
void continueWithReversed(BezierPath& path, const BezierPath& other)
{
    const BezierPath reversed = other.reversed();
    for (const auto& element : reversed.elements()) {
        switch (element.type) {
        case BezierPath::ElementType::MoveTo:
        case BezierPath::ElementType::LineTo:
            path.lineTo(element.points[0]);
            break;
        case BezierPath::ElementType::CurveTo:
            path.curveTo(element.points[2], element.points[0], element.points[1]);
            break;
        case BezierPath::ElementType::ClosePath:
            break;
        }
    }
}

// Long outlines (a line's fill, its zone band, the outline of its stroke) cost Qt's rasteriser
// far more than their size: it works in a small fixed pool and renders an outline again band by
// band whenever the pool overflows. The stroke of a jagged 250-point line at 2x took 450 million
// instructions whole and 160 million in runs of 32 segments; strokes in runs and fills in slices
// still took most of a long line's redraw. So their coverage is computed here (CoverageRaster:
// exact areas, one pass) in slices of kSliceWidth device columns, each slice only as tall as what
// lies in it, and each slice is drawn as a picture of the colours times the coverage, pixel for
// pixel. Where a stroke's outline overlaps itself it counts once, so a translucent stroke needs no
// group and shows no seams.
constexpr int kSliceWidth = 64;
constexpr int kThroughCoverageFromElements = 16;

using Polygon = std::vector<QPointF>;

// The sub-paths of a path of moves and lines, each closed by filling; empty when it has curves.
std::vector<Polygon> polygonsOf(const QPainterPath& path)
{
    std::vector<Polygon> polygons;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& element = path.elementAt(i);
        if (element.isCurveTo()) return {};
        if (element.isMoveTo() || polygons.empty()) polygons.emplace_back();
        polygons.back().emplace_back(element.x, element.y);
    }
    return polygons;
}

// Whether drawing straight through the context's painter looks as drawing through the context:
// no shadow, no alpha, ordinary compositing.
bool drawsPlain(const GraphicsContext& context)
{
    return !context.shadow() && context.alpha() >= 1.0
        && context.compositingOperation() == platform::CompositingOperation::SourceOver;
}

// A premultiplied colour times a coverage of 0 to 255, rounded as Qt's blending rounds.
inline QRgb timesCoverage(QRgb colour, uint coverage)
{
    uint redBlue = (colour & 0xff00ff) * coverage;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint alphaGreen = ((colour >> 8) & 0xff00ff) * coverage;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return redBlue | alphaGreen;
}

// The device pixels a fill through coverage may touch on painter: the picture, within the clip.
QRect paintablePixels(QPainter& painter)
{
    QRect pixels = static_cast<const QImage*>(painter.device())->rect();
    if (painter.hasClipping())
        pixels &= painter.deviceTransform().mapRect(painter.clipBoundingRect()).toAlignedRect();
    return pixels;
}

// The premultiplied colour of each device pixel a fill paints: one colour, one for each row (from
// firstRow) or one for each column (from firstColumn).
struct FillColours {
    QRgb colour = 0;
    std::vector<QRgb> rows, columns;
    int firstRow = 0, firstColumn = 0;

    QRgb ofRow(int y) const { return rows[size_t(std::clamp(y - firstRow, 0, int(rows.size()) - 1))]; }
    QRgb ofColumn(int x) const { return columns[size_t(std::clamp(x - firstColumn, 0, int(columns.size()) - 1))]; }
};

// One row of a slice: the colours times the coverage from begin to end, which is the same from
// steady on.
void paintRow(QRgb* out, int width, int left, int y, const uint8_t* coverage, int begin, int steady, int end,
              const FillColours& colours)
{
    std::fill(out, out + begin, 0);
    std::fill(out + end, out + width, 0);
    if (!colours.columns.empty()) {
        for (int x = begin; x < end; ++x) out[x] = timesCoverage(colours.ofColumn(left + x), coverage[x]);
        return;
    }
    const QRgb colour = colours.rows.empty() ? colours.colour : colours.ofRow(y);
    for (int x = begin; x < steady; ++x) out[x] = timesCoverage(colour, coverage[x]);
    if (steady < end) std::fill(out + steady, out + end, timesCoverage(colour, coverage[steady]));
}

// Fills path (user space) on painter through coverage with colours. false, with nothing drawn,
// for a path with curves.
bool fillThroughCoverage(QPainter& painter, const QPainterPath& path, const FillColours& colours)
{
    const QTransform device = painter.deviceTransform();
    std::vector<Polygon> polygons = polygonsOf(path);
    if (polygons.empty()) return path.isEmpty();
    struct Edge {
        QPointF from, to;
        double minX, maxX, minY, maxY;
    };
    std::vector<Edge> edges;
    edges.reserve(size_t(path.elementCount()) + polygons.size());
    for (Polygon& polygon : polygons) {
        for (QPointF& point : polygon) point = device.map(point);
        for (size_t i = 0; i < polygon.size(); ++i) {
            // Level edges add no coverage but bound what lies in a slice.
            const QPointF from = polygon[i], to = polygon[(i + 1) % polygon.size()];
            edges.push_back({from, to, std::min(from.x(), to.x()), std::max(from.x(), to.x()),
                             std::min(from.y(), to.y()), std::max(from.y(), to.y())});
        }
    }
    const QRect box = device.mapRect(path.controlPointRect()).toAlignedRect();
    const QRect paintable = paintablePixels(painter) & box;
    if (edges.empty() || paintable.isEmpty()) return true;
    const auto rule = path.fillRule() == Qt::OddEvenFill ? platform::CoverageRaster::FillRule::EvenOdd
                                                         : platform::CoverageRaster::FillRule::NonZero;
    thread_local platform::CoverageRaster raster;
    thread_local std::vector<QRgb> pixels;
    thread_local std::vector<float> coverFromLeft;
    // Slices from the path's left end, so that each passes on the winding of all before it;
    // those left of what can be painted only pass it on.
    coverFromLeft.assign(size_t(paintable.height()), 0.0f);
    painter.save();
    // World coordinates become device pixels, whatever lies between (the device's pixel ratio).
    painter.setWorldTransform(device.inverted() * painter.worldTransform());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The edges reaching into the slice: taken on in order of their left ends, dropped once the
    // slices have passed their right ends.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.minX < b.minX; });
    std::vector<const Edge*> active;
    size_t next = 0;
    for (int left = box.left(); left <= paintable.right(); left += kSliceWidth) {
        const int right = std::min(left + kSliceWidth, paintable.right() + 1);
        std::erase_if(active, [left](const Edge* edge) { return edge->maxX < left; });
        for (; next < edges.size() && edges[next].minX < right; ++next)
            if (edges[next].maxX >= left) active.push_back(&edges[next]);
        // Only the rows the edges in the slice's columns reach can be covered in it.
        double top = paintable.bottom() + 1, bottom = paintable.top();
        for (const Edge* edge : active) {
            top = std::min(top, edge->minY);
            bottom = std::max(bottom, edge->maxY);
        }
        const int firstRow = std::max(paintable.top(), int(std::floor(top)));
        const int lastRow = std::min(paintable.bottom(), int(std::ceil(bottom)) - 1);
        if (lastRow < firstRow) continue;
        const QRect area(QPoint(left, firstRow), QPoint(right - 1, lastRow));
        raster.reset(area);
        for (int y = firstRow; y <= lastRow; ++y) raster.addCoverFromLeft(y, coverFromLeft[size_t(y - paintable.top())]);
        for (const Edge* edge : active)
            if (edge->maxY > firstRow && edge->minY < lastRow + 1) raster.addEdge(edge->from, edge->to);
        if (right > paintable.left()) {
            pixels.resize(size_t(area.width()) * size_t(area.height()));
            QRgb* out = pixels.data();
            for (int y = firstRow; y <= lastRow; ++y, out += area.width()) {
                int begin, steady, end;
                const uint8_t* coverage = raster.coverageOfRow(y, rule, begin, steady, end);
                paintRow(out, area.width(), left, y, coverage, begin, steady, end, colours);
            }
            const QImage slice(reinterpret_cast<const uchar*>(pixels.data()), area.width(), area.height(),
                               area.width() * int(sizeof(QRgb)), QImage::Format_ARGB32_Premultiplied);
            painter.drawImage(area.topLeft(), slice);
        }
        for (int y = firstRow; y <= lastRow; ++y) coverFromLeft[size_t(y - paintable.top())] = raster.coverAcrossRow(y);
    }
    painter.restore();
    return true;
}

// Whether path is filled through coverage on context: a long path, drawn plainly into a picture
// whose x and y the context only scales and moves.
bool fillsThroughCoverage(GraphicsContext& context, const QPainterPath& path)
{
    QPainter& painter = context.painter();
    return drawsPlain(context) && path.elementCount() >= kThroughCoverageFromElements
        && painter.device()->devType() == QInternal::Image && painter.deviceTransform().type() <= QTransform::TxScale;
}

// The gradient fill under a line: the gradient over the fill's bounds, inside the fill.
void fillWithGradient(GraphicsContext& context, const platform::Gradient& gradient, const BezierPath& fill)
{
    const QPainterPath& path = fill.toQPainterPath();
    QPainter& painter = context.painter();
    const QTransform device = painter.deviceTransform();
    if (fillsThroughCoverage(context, path)) {
        // The gradient runs from the top of the fill's bounds to their bottom, so a device
        // pixel's colour depends on its row only: one column of the gradient as the context draws
        // it gives every row's colour (not clipped to the bounds: the fill's coverage does that).
        const QRect rows = device.mapRect(path.controlPointRect()).toAlignedRect();
        QImage column(1, std::max(1, rows.height()), QImage::Format_ARGB32_Premultiplied);
        column.fill(Qt::transparent);
        {
            QPainter columnPainter(&column);
            columnPainter.setWorldTransform(device * QTransform::fromTranslate(-rows.center().x(), -rows.top()));
            GraphicsContext columnContext(columnPainter);
            const Rect bounds = fill.bounds();
            columnContext.drawLinearGradient(gradient, {bounds.midX(), bounds.maxY()}, {bounds.midX(), bounds.minY()});
        }
        FillColours colours;
        colours.firstRow = rows.top();
        for (int y = 0; y < column.height(); ++y) colours.rows.push_back(reinterpret_cast<const QRgb*>(column.constScanLine(y))[0]);
        if (fillThroughCoverage(painter, path, colours)) return;
    }
    context.drawGradientInPath(gradient, fill, 270.0);
}

// Fills the zone band (closed, between the line and its clip points) with each zone colour over
// its run of x. The runs span the whole height, so the colour of a device pixel depends on its
// column only: the runs are drawn once, antialiased as fills through the band would draw them,
// into a strip one pixel high that gives each column's colour.
void fillZoneBand(GraphicsContext& context, const BezierPath& band, const std::vector<std::pair<Rect, Color>>& runs)
{
    const QPainterPath& path = band.toQPainterPath();
    QPainter& painter = context.painter();
    const QTransform device = painter.deviceTransform();
    if (fillsThroughCoverage(context, path)) {
        const QRect columns = device.mapRect(path.controlPointRect()).toAlignedRect();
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
        FillColours colours;
        colours.firstColumn = columns.left();
        const QRgb* pixels = reinterpret_cast<const QRgb*>(strip.constScanLine(0));
        colours.columns.assign(pixels, pixels + strip.width());
        if (fillThroughCoverage(painter, path, colours)) return;
    }
    GraphicsStateSaver saver(context);
    context.clipToPath(band);
    for (const auto& [rect, color] : runs) {
        context.setFillColor(color);
        context.fillRect(rect);
    }
}

// Strokes path with colour: a long line of straight segments as the outline its pen covers,
// filled through coverage.
void strokeLine(GraphicsContext& context, const BezierPath& path, const Color& colour)
{
    if (fillsThroughCoverage(context, path.toQPainterPath()) && path.lineDash().empty()) {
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
        FillColours colours;
        colours.colour = qPremultiply(colour.toQColor().rgba());
        if (fillThroughCoverage(context.painter(), stroker.createStroke(path.toQPainterPath()), colours)) return;
    }
    context.setStrokeColor(colour);
    context.stroke(path);
}

// One selected run's paths, each present only when made.
struct SelectionRun {
    std::optional<BezierPath> area, line, startLine, endLine;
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
    const BRChartDataPointsDrawData& d = *series.drawData();
    const bool single = series.count() == 1;
    const double baseY = makeLinePointFromValue(axis.valueOffset(), series, &axis, d.posHeight, 0).y;
    for (int64_t i = 0; i < d.maximumNumberOfValues; ++i) {
        double x = (series.relativeUnitStartValue() + d.unitOffset) * d.unitWidth + rect.origin.x;
        for (int64_t index = 0; index < series.count(); ++index) {
            BRChartPoint& point = *series.pointAtIndex(index);
            const double width = point.units() * d.unitWidth;
            double pointX = x + width / 2;
            if (series.linePointOrigin() == BRChartLinePointOriginEnd) pointX = x + width;
            else if (series.linePointOrigin() == BRChartLinePointOriginStart && !single) pointX = x;
            const double value = series.stackedDisplay() ? point.stackedValueAtIndex(i) : point.valueAtIndex(i);
            if (std::isnan(value)) {
                point.setValueRect({pointX, baseY, 0, 0}, i);
            } else {
                const double height = axis.projectedHeight(value, value >= 0 ? d.posHeight : -d.negHeight);
                point.setValueRect({pointX, baseY, 0, height + d.zeroY - baseY}, i);
            }
            x += width;
        }
    }
}

Point BRChartDataDrawer::zoneAreaClipPointForPoint(Point point, double zeroValueY, bool smallZones)
{
    const double depth = smallZones ? 7.0 : 40.0;
    if (point.y >= zeroValueY) return {point.x, std::max(point.y - depth, zeroValueY)};
    return {point.x, std::min(point.y + depth, zeroValueY)};
}

void BRChartDataDrawer::drawLine(GraphicsContext& context, const BRChartLinePath& line) const
{
    if (line.path.isEmpty()) return;
    BezierPath path = line.path;
    path.setLineWidth(line.width);
    path.setLineCapStyle(line.cap);
    path.setLineJoinStyle(line.join);
    if (line.reliefColor && m_reliefStyle != BRChartReliefStyle::None) {
        GraphicsStateSaver saver(context);
        if (m_reliefStyle == BRChartReliefStyle::Blurred) {
            // The reference look: a blurred shadow below the line.
            context.setShadow(platform::Shadow{{0.0, 1.0 - line.width}, 1.0, *line.reliefColor});
            context.setStrokeColor(line.color);
            context.stroke(path);
        } else {
            // The same light edge without a blur: the line one width wider, in the relief colour,
            // moved down so that it shows below the line.
            BezierPath relief = path;
            relief.setLineWidth(line.width + 1.0);
            relief.transform(platform::AffineTransform::translation(0.0, 1.0 - line.width));
            strokeLine(context, relief, *line.reliefColor);
            strokeLine(context, path, line.color);
        }
        return;
    }
    strokeLine(context, path, line.color);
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

std::pair<int64_t, int64_t> BRChartDataDrawer::visibleLineRange(const BRChartSeries& series, int64_t valueIndex,
                                                                Point origin, const Rect& clip, bool independent)
{
    const int64_t count = series.count();
    if (clip == Rect()) return {0, count - 1};
    const double left = clip.minX() - 2.0, right = clip.maxX() + 2.0;
    int64_t start = 0, end = -1;
    bool metDrawable = false;
    auto drawable = [&](const BRChartPoint& point) { return point.visible() && !std::isnan(point.valueAtIndex(valueIndex)); };
    for (int64_t index = 0; index < count; ++index) {
        const BRChartPoint& point = *series.pointAtIndex(index);
        if (!drawable(point)) {
            if (!metDrawable && independent) start = index;
            continue;
        }
        metDrawable = true;
        const double x = point.valuePointAtIndex(valueIndex).x + origin.x;
        if (x <= left) start = index;
        if (x >= right) {
            end = index;
            break;
        }
    }
    if (end < 0) end = count - 1;
    if (independent)
        while (end > start && !drawable(*series.pointAtIndex(end))) --end;
    return {start, end};
}

void BRChartDataDrawer::drawLinesForPoints(GraphicsContext& context, const BRChartSeries& series,
                                           const BRChartVerticalAxis& axis, BRChartLineLook look, Point origin,
                                           const Rect& clip, BRChartDrawMode mode, int64_t subIndex,
                                           int64_t numberOfSubSeries, BRChartLinePaths* linePaths) const
{
    const BRChartPreferences& preferences = *this->preferences();
    const BRChartDataPointsDrawData& d = *series.drawData();
    const int64_t valueCount = d.maximumNumberOfValues;
    const bool multiValue = valueCount >= 2;
    const bool stacked = series.stackedDisplay();
    const bool independent = !multiValue || series.assumeMultiValuesAreNonOverlapping();
    const bool drawAsLine = !look.drawAsDots;
    const bool fillPassed = look.fillStartColor.has_value();

    BRChartLinePaths ownLinePaths;
    const bool collectStack = stacked && !linePaths && multiValue && mode == BRChartDrawModeSeries;
    BRChartLinePaths* deferred = collectStack ? &ownLinePaths : linePaths;

    std::optional<BezierPath> previousLine;
    Point previousFirst, previousLast;
    const auto& colors = series.chartColors();

    for (int64_t i = 0; i < valueCount; ++i) {
        BezierPath linePath, fillPath, zonePath;
        std::vector<std::pair<Rect, Color>> zoneRecords;
        std::vector<SelectionRun> runs;
        const bool makeZones = drawAsLine && mode == BRChartDrawModeSeries && look.drawZones;
        const bool smallZones = !fillPassed;

        if (!series.preventMultiValueColorShading() && i < int64_t(colors.size())) {
            look.lineColor = subSeriesColorForBaseColor(colors[size_t(i)], subIndex, numberOfSubSeries);
            if (preferences.fillSelectedLine()) {
                look.fillStartColor = BRColors::chartAreaFillStartColorForColor(look.lineColor);
                look.fillEndColor = BRColors::chartAreaFillEndColorForColor(look.lineColor);
            }
        }
        const Color dotOutline = look.lineColor.shadow(0.3);
        const double zeroY = makeLinePointFromValue(axis.valueOffset(), series, &axis, d.posHeight, 0).y + origin.y;

        const auto [start, end] = visibleLineRange(series, i, origin, clip, independent);
        if (start > end) continue;
        const Color strokeColor = mode == BRChartDrawModeSelection && look.selectionBorderColor ? *look.selectionBorderColor : look.lineColor;

        bool firstDrawn = true;
        Point first, last;
        // Zone runs.
        const BRChartDataPointsZone* runZone = nullptr;
        double runStartX = 0.0;
        double previousX = 0.0, previousValue = 0.0;
        // Selected runs.
        bool runOpen = false;
        SelectionRun run;
        Point runFirst, runFirstBase;
        std::optional<Point> runLast;
        auto baseAt = [&](double x, double maxHeight) {
            return Point{x, makeLinePointFromValue(axis.valueOffset(), series, &axis, maxHeight, x).y + origin.y};
        };
        auto closeRun = [&]() {
            if (!runOpen) return;
            runOpen = false;
            const Point endPoint = runLast.value_or(runFirst);
            const Point endBase = baseAt(endPoint.x, d.posHeight);
            if (run.area) run.area->lineTo(endBase);
            if (runLast && *runLast != runFirst && look.selectionColor) run.endLine = BezierPath::line(endBase, *runLast);
            if (!run.empty()) runs.push_back(std::move(run));
            run = SelectionRun();
            runLast.reset();
        };

        for (int64_t index = start; index <= end; ++index) {
            const BRChartPoint& point = *series.pointAtIndex(index);
            const double raw = point.valueAtIndex(i);
            double value = stacked ? point.stackedValueAtIndex(i) : raw;
            if (look.drawAsDots && std::isnan(raw)) value = raw;
            bool selected = false, forced = false;
            if (mode == BRChartDrawModeSelection) {
                selected = isPointSelected(point, series);
                if (selected && !point.visible()) {
                    const BRChartPoint* next = series.pointAtIndex(index + 1);
                    const bool nextSelected = next && isPointSelected(*next, series);
                    forced = !runOpen || !nextSelected;
                }
            }
            const bool nanOnBase = std::isnan(value) && multiValue && !stacked && drawAsLine;
            if (!(point.visible() || forced) || (std::isnan(value) && !nanOnBase)) continue;

            const Point p = moved(point.valuePointAtIndex(i), origin);
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            const Point b = baseAt(p.x, value >= 0 ? d.posHeight : -d.negHeight);

            if (look.drawAsDots) {
                if (mode == BRChartDrawModeSeries) {
                    BezierPath dot = BezierPath::oval(circleAround(p, kDotDiameter));
                    dot.setLineWidth(look.lineWidth);
                    dot.setLineCapStyle(look.cap);
                    dot.setLineJoinStyle(look.join);
                    // No fill colour in effect (sub-series, fill switched off): the line colour's
                    // own area fill colour, never what the context holds.
                    context.setFillColor(look.fillStartColor.value_or(BRColors::chartAreaFillStartColorForColor(look.lineColor)));
                    context.fill(dot);
                    context.setStrokeColor(dotOutline);
                    context.stroke(dot);
                } else if (selected) {
                    BezierPath dot = BezierPath::oval(circleAround(p, kDotDiameter));
                    dot.setLineWidth(look.lineWidth);
                    dot.setLineCapStyle(look.cap);
                    dot.setLineJoinStyle(look.join);
                    context.setStrokeColor(strokeColor);
                    context.stroke(dot);
                }
                continue;
            }

            if (mode == BRChartDrawModeSelection) {
                if (selected) {
                    if (!runOpen) {
                        runOpen = true;
                        runFirst = p;
                        runFirstBase = b;
                        if (look.selectionColor) run.startLine = BezierPath::line(b, p);
                    } else if (look.selectionColor) {
                        if (!run.area) {
                            run.area.emplace();
                            run.area->moveTo(runFirstBase);
                            run.area->lineTo(runFirst);
                        }
                        run.area->lineTo(p);
                        if (!run.line) {
                            run.line.emplace();
                            run.line->moveTo(runFirst);
                        }
                        run.line->lineTo(p);
                        runLast = p;
                    }
                } else {
                    closeRun();
                }
                continue;
            }
            if (mode != BRChartDrawModeSeries) continue;

            if (firstDrawn) {
                firstDrawn = false;
                if (series.count() < 2) linePath.appendOval(circleAround(p, kSinglePointDiameter));
                else linePath.moveTo(p);
                if (fillPassed) {
                    const bool onPreviousLine = stacked && !independent && previousLine;
                    fillPath.moveTo(onPreviousLine ? previousFirst : b);
                    fillPath.lineTo(p);
                }
                if (makeZones) {
                    zonePath.moveTo(p);
                    zonePath.lineTo(zoneAreaClipPointForPoint(p, zeroY, smallZones));
                }
                first = p;
            } else {
                linePath.lineTo(p);
                if (fillPassed) fillPath.lineTo(p);
                if (makeZones) {
                    zonePath.lineTo(zoneAreaClipPointForPoint(p, zeroY, smallZones));
                    if (index == end) zonePath.lineTo(p);
                }
            }
            last = p;

            if (makeZones) {
                const BRChartDataPointsZone* zone = series.zoneOfValue(value);
                const bool mirror = series.zonesMirrorNegative();
                const double currentValue = mirror ? std::fabs(value) : value;
                if (!runZone) {
                    if (zone) {
                        runZone = zone;
                        runStartX = p.x;
                    }
                } else if (zone != runZone && index != end) {
                    double boundary = p.x;
                    const double rise = currentValue - previousValue;
                    if (rise > 0.0)
                        boundary = previousX + (p.x - previousX) / rise * (runZone->maxValue - previousValue);
                    else if (rise < 0.0 && zone)
                        boundary = previousX + (p.x - previousX) / -rise * (previousValue - zone->maxValue);
                    if (runZone->color) zoneRecords.push_back({{runStartX, clip.origin.y, boundary - runStartX, clip.size.height}, *runZone->color});
                    runZone = zone;
                    runStartX = boundary;
                }
                if (index == end && runZone) {
                    if (runZone->color && p.x > runStartX)
                        zoneRecords.push_back({{runStartX, clip.origin.y, p.x - runStartX, clip.size.height}, *runZone->color});
                    runZone = nullptr;
                }
                previousX = p.x;
                previousValue = currentValue;
            }
        }

        if (mode == BRChartDrawModeSelection) {
            closeRun();
            for (const SelectionRun& selection : runs) {
                if (selection.area && look.selectionColor) {
                    context.setFillColor(*look.selectionColor);
                    context.fill(*selection.area);
                }
                auto strokeEdge = [&](const std::optional<BezierPath>& path, double width) {
                    if (!path) return;
                    BezierPath edge = *path;
                    edge.setLineWidth(width);
                    edge.setLineCapStyle(look.cap);
                    edge.setLineJoinStyle(look.join);
                    context.setStrokeColor(strokeColor);
                    context.stroke(edge);
                };
                strokeEdge(selection.line, look.lineWidth);
                strokeEdge(selection.startLine, kSelectionEdgeWidth);
                strokeEdge(selection.endLine, kSelectionEdgeWidth);
            }
            continue;
        }
        if (!drawAsLine || firstDrawn) continue;

        // A lone visible point of a longer series shows as the single-point circle.
        if (linePath.elementCount() == 1 && last != Point{0, 0}) {
            linePath.removeAllPoints();
            linePath.appendOval(circleAround(last, kSinglePointDiameter));
        }
        if (fillPassed && fillPath.elementCount() > 2) {
            // Close the fill: down to the base, or, stacked, back along the previous layer's line.
            if (stacked && !independent && previousLine) {
                fillPath.lineTo(previousLast);
                fillPath.appendPath(previousLine->reversed());
            } else {
                fillPath.lineTo(baseAt(last.x, d.posHeight));
            }
        }
        if (fillPassed && !fillPath.isEmpty() && !series.doNotFill() && look.fillStartColor && look.fillEndColor)
            fillWithGradient(context, platform::Gradient(*look.fillStartColor, *look.fillEndColor), fillPath);
        if (!zoneRecords.empty() && !zonePath.isEmpty()) {
            continueWithReversed(zonePath, linePath);
            zonePath.closePath();
            fillZoneBand(context, zonePath, zoneRecords);
        }
        BRChartLinePath line{linePath, look.lineColor, look.lineWidth, look.reliefColor, look.cap, look.join};
        if (deferred) deferred->push_back(std::move(line));
        else drawLine(context, line);
        previousLine = linePath;
        previousFirst = first;
        previousLast = last;
    }
    if (collectStack) drawLinePaths(context, ownLinePaths, true);
}
