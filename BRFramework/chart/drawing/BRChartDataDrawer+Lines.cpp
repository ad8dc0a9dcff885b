// Lines and dots: where each value sits on the x axis, which points a clip needs, the line with
// its gradient fill, zone bands and stacked layers, the selected ranges, dots, the relief under a
// line, and the hover line.
#include "BRFramework/chart/drawing/BRChartDataDrawer.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"
#include "platform/graphics/CoverageFill.h"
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

// Long outlines (a line's fill, its zone band, the outline of its stroke) are filled through
// coverage (platform/graphics/CoverageFill): Qt's rasteriser renders them again band by band. The
// stroke of a jagged 250-point line at 2x took 450 million instructions whole and 160 million in
// runs of 32 segments.
constexpr int kThroughCoverageFromElements = 16;

using platform::CoverageFillColours;

// Whether path is filled through coverage on context: a long path, drawn plainly into a picture
// whose x and y the context only scales and moves.
bool fillsThroughCoverage(GraphicsContext& context, const QPainterPath& path)
{
    return path.elementCount() >= kThroughCoverageFromElements && platform::canFillThroughCoverage(context);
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
        CoverageFillColours colours;
        colours.firstRow = rows.top();
        for (int y = 0; y < column.height(); ++y) colours.rows.push_back(reinterpret_cast<const QRgb*>(column.constScanLine(y))[0]);
        if (platform::fillThroughCoverage(painter, path, colours)) return;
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
        CoverageFillColours colours;
        colours.firstColumn = columns.left();
        const QRgb* pixels = reinterpret_cast<const QRgb*>(strip.constScanLine(0));
        colours.columns.assign(pixels, pixels + strip.width());
        if (platform::fillThroughCoverage(painter, path, colours)) return;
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
        CoverageFillColours colours;
        colours.colour = qPremultiply(colour.toQColor().rgba());
        if (platform::fillThroughCoverage(context.painter(), stroker.createStroke(path.toQPainterPath()), colours)) return;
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
