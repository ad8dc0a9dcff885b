#include "platform/graphics/ShapeBody.h"

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/BezierPathOffset.h"
#include "platform/graphics/CoverageBlend.h"
#include "platform/graphics/CoverageRaster.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PlainImage.h"
#include "platform/graphics/ShadowBlur.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform {

// A body's shape and outline in device pixels (the outline's empty when it has none, or a thin
// one), with the box of both.
struct ShapeBodyGeometry {
    std::vector<std::vector<QPointF>> shape, outline;
    QRectF bounds;
};

// The colours a body blends at each coverage of its shape and outline and each level of its
// shadow's mask.
struct ShapeBodyLevels {
    std::array<QRgb, 256> cast, fill, stroke, shadow;
};

namespace {

using Geometry = ShapeBodyGeometry;
using BodyLevels = ShapeBodyLevels;

// Curves are flattened to chords at most this far (device pixels) from the curve.
constexpr double kFlatness = 0.05;
// Shapes over more pixels than this (their box, shadow included) are left to the context.
constexpr long long kMostPixels = 512 * 512;

using Polygon = std::vector<QPointF>;

struct Subpath {
    Polygon points;
    bool closed = false;
};

QPointF toQ(Point p) { return QPointF(p.x, p.y); }

// The cubic from p0 through the control points to p3 as chords, appended without p0: as many as
// Wang's bound asks for kFlatness.
void appendCubic(Polygon& out, QPointF p0, QPointF p1, QPointF p2, QPointF p3)
{
    const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
    const double m = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
    const int n = std::clamp(int(std::ceil(std::sqrt(0.75 * m / kFlatness))), 1, 256);
    for (int i = 1; i < n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        out.push_back(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
    }
    out.push_back(p3);
}

// The path's subpaths through transform as polygons (a closing point equal to the first dropped).
std::vector<Subpath> flatten(const BezierPath& path, const QTransform& transform)
{
    std::vector<Subpath> subpaths;
    // The subpath being flattened grows here (its size is known once it ends) and is then copied
    // out at its size: one allocation a polygon.
    thread_local Polygon points;
    points.clear();
    bool started = false, closed = false;
    const auto finish = [&] {
        if (!started) return;
        const size_t size = points.size() > 1 && points.back() == points.front() ? points.size() - 1 : points.size();
        subpaths.push_back({Polygon(points.begin(), points.begin() + std::ptrdiff_t(size)), closed});
        points.clear();
        started = closed = false;
    };
    QPointF start, current;
    // A line or curve after a close (or on an empty path) starts a subpath from the current point.
    const auto open = [&] {
        if (started && !closed) return;
        finish();
        points.push_back(current);
        started = true;
    };
    for (const BezierPath::Element& element : path.elements()) {
        switch (element.type) {
        case BezierPath::ElementType::MoveTo:
            finish();
            start = current = transform.map(toQ(element.points[0]));
            points.push_back(current);
            started = true;
            break;
        case BezierPath::ElementType::LineTo:
            open();
            current = transform.map(toQ(element.points[0]));
            points.push_back(current);
            break;
        case BezierPath::ElementType::CurveTo: {
            open();
            const QPointF p1 = transform.map(toQ(element.points[0])), p2 = transform.map(toQ(element.points[1]));
            const QPointF p3 = transform.map(toQ(element.points[2]));
            appendCubic(points, current, p1, p2, p3);
            current = p3;
            break;
        }
        case BezierPath::ElementType::ClosePath:
            if (started) closed = true;
            current = start;
            break;
        }
    }
    finish();
    return subpaths;
}

// The outline a closed polygonal stroke covers, for the non-zero rule: its two edges (the
// polygons moved out and in by half the width, joined as the stroke joins), the inner one turned
// round, so that inside both the windings cancel. Empty when the stroke has an open subpath.
std::optional<std::vector<Polygon>> strokeOutline(const std::vector<Subpath>& subpaths, const BezierPath& stroke,
                                                  double halfWidth)
{
    for (const Subpath& subpath : subpaths)
        if (!subpath.closed) return std::nullopt;
    std::vector<Polygon> outline;
    outline.reserve(2 * subpaths.size());
    const auto add = [&](Polygon edge, double side) {
        if (edge.size() < 3) return;
        if (side < 0) std::reverse(edge.begin(), edge.end());
        outline.push_back(std::move(edge));
    };
    if (stroke.lineJoinStyle() != LineJoin::Round) {
        // Straight joins: the edges' corners straight from the polygons.
        thread_local std::vector<Point> corners, edge;
        for (const double side : {halfWidth, -halfWidth}) {
            for (const Subpath& subpath : subpaths) {
                if (subpath.points.size() < 2) continue;
                corners.clear();
                for (const QPointF& p : subpath.points) corners.emplace_back(p.x(), p.y());
                offsetClosedPolygon(corners, side, stroke.lineJoinStyle(), stroke.miterLimit(), edge);
                Polygon polygon(edge.size());
                for (size_t i = 0; i < edge.size(); ++i) polygon[i] = QPointF(edge[i].x, edge[i].y);
                add(std::move(polygon), side);
            }
        }
        return outline;
    }
    // Round joins are arcs: the edges as paths, flattened.
    BezierPath centre;
    for (const Subpath& subpath : subpaths) {
        if (subpath.points.size() < 2) continue;
        centre.moveTo({subpath.points[0].x(), subpath.points[0].y()});
        for (size_t i = 1; i < subpath.points.size(); ++i) centre.lineTo({subpath.points[i].x(), subpath.points[i].y()});
        centre.closePath();
    }
    centre.setLineJoinStyle(stroke.lineJoinStyle());
    centre.setMiterLimit(stroke.miterLimit());
    for (const double side : {halfWidth, -halfWidth})
        for (Subpath& edge : flatten(offsetPath(centre, side), QTransform())) add(std::move(edge.points), side);
    return outline;
}

using Levels = std::array<QRgb, 256>;

// The colour (premultiplied) times each coverage, as a solid fill blends it.
Levels fillLevels(QRgb colour)
{
    Levels levels;
    for (uint c = 0; c < 256; ++c) levels[c] = timesCoverage(colour, c);
    return levels;
}

// The shadow's colour (premultiplied) at each level of its blurred mask, as the context's shadows
// colour it.
Levels shadowLevels(QRgb colour)
{
    Levels levels{};
    for (uint32_t a = 0; a < 256; ++a) {
        const auto scaled = [&](int channel) { return (static_cast<uint32_t>(channel) * a + 127) / 255; };
        levels[a] = qRgba(scaled(qRed(colour)), scaled(qGreen(colour)), scaled(qBlue(colour)), scaled(qAlpha(colour)));
    }
    return levels;
}

QRectF boundsOf(const std::vector<Polygon>& polygons)
{
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const Polygon& polygon : polygons) {
        for (const QPointF& p : polygon) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    }
    return left <= right ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF();
}

// One past the last pixel of [x, last) up to which the shape covers whole pixels and the outline
// none (covered 255, outlined 0); eight pixels at a time.
int insideRunEnd(const uint8_t* covered, const uint8_t* outlined, int x, int last)
{
    for (uint64_t shape, edge; x + 8 <= last; x += 8) {
        std::memcpy(&shape, covered + x, sizeof shape);
        std::memcpy(&edge, outlined + x, sizeof edge);
        if (shape != ~uint64_t(0) || edge != 0) break;
    }
    while (x < last && covered[x] == 255 && outlined[x] == 0) ++x;
    return x;
}

// One past the last pixel of [x, last) up to which the pixels are clear; four pixels at a time.
int clearRunEnd(const QRgb* pixels, int x, int last)
{
    for (uint64_t pairs[2]; x + 4 <= last; x += 4) {
        std::memcpy(pairs, pixels + x, sizeof pairs);
        if ((pairs[0] | pairs[1]) != 0) break;
    }
    while (x < last && pixels[x] == 0) ++x;
    return x;
}

// out[x] = levels[level[x]] for x in [from, to).
void lookUpLevels(QRgb* __restrict out, const uint8_t* __restrict level, const Levels& levels, int from, int to)
{
#pragma GCC unroll 4
    for (int x = from; x < to; ++x) out[x] = levels[level[x]];
}

// Sets the bytes of a coverage span: the spans along a shape's edges are a byte or a few, below
// what a call of memset is worth.
void setCoverage(uint8_t* from, int count, uint8_t value)
{
    if (count >= 16) {
        std::memset(from, value, size_t(count));
        return;
    }
    for (int i = 0; i < count; ++i) from[i] = value;
}

// Sets [from, to) to value, eight pixels at a time where it can (blocks of a fixed size run as
// vector stores; a plain fill of a row runs pixel by pixel).
void fillPixels(QRgb* __restrict from, QRgb* to, QRgb value)
{
    constexpr int kPixels = 8;
    for (; to - from >= kPixels; from += kPixels)
        for (int i = 0; i < kPixels; ++i) from[i] = value;
    for (; from < to; ++from) *from = value;
}

// What a body is drawn with, kept per thread: the rasters and the masks.
struct Scratch {
    CoverageRaster fill, stroke;
    std::vector<uint8_t> coverage, shadow, strokeRow;
    std::vector<int> rowBegin, rowEnd;
    Polygon moved;
};

bool strokes(const ShapeBody& body) { return body.strokePath && body.strokeColor && !body.strokePath->isEmpty(); }

// Where body is drawn straight into: the image and the device transform; none where drawShapeBody
// declines before looking at the shape.
struct Target {
    QImage* image = nullptr;
    QTransform toDevice;
    double scale = 1.0;
};

std::optional<Target> targetFor(GraphicsContext& context, const ShapeBody& body)
{
    if (!body.fillPath) return std::nullopt;
    QImage* image = plainImage(context);
    if (!image) return std::nullopt;
    const QTransform toDevice = context.painter().deviceTransform();
    if (toDevice.type() > QTransform::TxScale) return std::nullopt;
    const double scale = std::abs(toDevice.m11());
    if (body.shadow && body.castColor && (body.shadow->offset.width != 0 || body.shadow->offset.height != 0))
        return std::nullopt;
    if (strokes(body) && (body.strokeWidth <= 0 || !body.strokePath->lineDash().empty()
                          || std::abs(std::abs(toDevice.m22()) - scale) > 1e-9 * scale))
        return std::nullopt;
    return Target{image, toDevice, scale};
}

// Qt draws outlines at most a pixel wide with a thin-line rasteriser of its own, whose soft edges
// an area coverage does not match: those are stroked through the context, after the rest.
bool strokesThin(const ShapeBody& body, double scale) { return strokes(body) && body.strokeWidth * scale <= 1.0; }

void strokeThrough(GraphicsContext& context, const ShapeBody& body, const BezierPath& path)
{
    GraphicsStateSaver saver(context);
    BezierPath stroke = path;
    stroke.setLineWidth(body.strokeWidth);
    context.setStrokeColor(*body.strokeColor);
    context.stroke(stroke);
}

// None where the outline cannot be made here (a stroke over a device pixel wide with open subpaths).
std::optional<Geometry> geometryOf(const ShapeBody& body, const QTransform& toDevice, double scale)
{
    Geometry geometry;
    std::vector<Subpath> shape = flatten(*body.fillPath, toDevice);
    if (strokes(body) && !strokesThin(body, scale)) {
        // A body that outlines its own shape (a bubble) has it flattened once.
        const std::vector<Subpath> outlined =
            body.strokePath == body.fillPath ? std::vector<Subpath>() : flatten(*body.strokePath, toDevice);
        auto edges = strokeOutline(body.strokePath == body.fillPath ? shape : outlined, *body.strokePath,
                                   body.strokeWidth * scale / 2.0);
        if (!edges) return std::nullopt;
        geometry.outline = std::move(*edges);
    }
    for (Subpath& subpath : shape)
        if (subpath.points.size() > 2) geometry.shape.push_back(std::move(subpath.points));
    geometry.bounds = boundsOf(geometry.shape).united(boundsOf(geometry.outline));
    return geometry;
}

// The pixels a body's levels are made from: its casting fill's, fill's and outline's as a solid
// fill paints them, and its shadow's colour premultiplied; clear for what it does not draw (whose
// levels are all clear).
std::array<QRgb, 4> levelPixelsOf(const ShapeBody& body)
{
    const bool casts = body.shadow && body.castColor;
    const auto solid = [](const std::optional<Color>& color) { return color ? solidFillPixel(*color) : QRgb(0); };
    return {solid(casts ? body.castColor : std::nullopt), solid(body.fillColor),
            solid(strokes(body) ? body.strokeColor : std::nullopt),
            casts ? qPremultiply(body.shadow->effectiveColor().toQColor().rgba()) : QRgb(0)};
}

// The colours body blends, valid until the next call on this thread: made again only when the
// pixels they come from change, since the bodies drawn one after another (a chart's or a map's
// bubbles) mostly share their colours.
const BodyLevels& levelsOf(const ShapeBody& body)
{
    struct Kept {
        std::optional<std::array<QRgb, 4>> pixels;
        BodyLevels levels;
    };
    thread_local Kept kept;
    const std::array<QRgb, 4> pixels = levelPixelsOf(body);
    if (kept.pixels == pixels) return kept.levels;
    kept.levels.cast = fillLevels(pixels[0]);
    kept.levels.fill = fillLevels(pixels[1]);
    kept.levels.stroke = fillLevels(pixels[2]);
    kept.levels.shadow = shadowLevels(pixels[3]);
    kept.pixels = pixels;
    return kept.levels;
}

// Adds polygons moved by shift to raster.
void addMoved(CoverageRaster& raster, const std::vector<Polygon>& polygons, QPointF shift, Polygon& moved)
{
    for (const Polygon& polygon : polygons) {
        moved.resize(polygon.size());
        for (size_t i = 0; i < polygon.size(); ++i) moved[i] = polygon[i] + shift;
        raster.addPolygon(moved.data(), moved.size());
    }
}

// Paints body's shadow, casting fill, fill and (not thin) outline from geometry moved by shift
// (device pixels) into image, with true; false, painting nothing, for a body over more than
// kMostPixels. levels: levelsOf(body).
bool paintBody(GraphicsContext& context, QImage& image, const ShapeBody& body, const Geometry& geometry, QPointF shift,
               const BodyLevels& levels)
{
    // The shadow: sigma in the context's base units (as the context's shadows take it) in pixels.
    const bool casts = body.shadow && body.castColor;
    const qreal ratio = context.painter().device()->devicePixelRatio();
    const bool shadowed = casts && body.shadow->effectiveColor().alphaComponent() > 0.0;
    const int radius =
        shadowed ? shadowblur::boxBlurRadius(body.shadow->blurRadius * context.baseScale() / 2.0 * ratio) : 0;
    QRect area = geometry.bounds.translated(shift).toAlignedRect();
    if (area.isEmpty()) return true;
    const int reach = 3 * radius + 1;
    area.adjust(-reach, -reach, reach, reach);
    if (qint64(area.width()) * area.height() > kMostPixels) return false;
    const QRect painted = area & image.rect();
    if (painted.isEmpty()) return true;

    thread_local Scratch scratch;
    const int width = area.width(), height = area.height(), stride = shadowblur::paddedWidth(width);
    const auto rule =
        body.fillPath->windingRule() == WindingRule::EvenOdd ? CoverageRaster::FillRule::EvenOdd : CoverageRaster::FillRule::NonZero;
    CoverageRaster& fillRaster = scratch.fill;
    fillRaster.reset(area);
    addMoved(fillRaster, geometry.shape, shift, scratch.moved);
    const size_t maskBytes = size_t(stride) * size_t(height);
    scratch.coverage.assign(maskBytes, 0);
    uint8_t* const coverage = scratch.coverage.data();
    // Per row, the columns the shape covers.
    std::vector<int>& rowBegin = scratch.rowBegin;
    std::vector<int>& rowEnd = scratch.rowEnd;
    rowBegin.resize(size_t(height));
    rowEnd.resize(size_t(height));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = coverage + size_t(y) * size_t(stride);
        int begin = width, end = 0;
        // By runs of one coverage: the inside of the shape is one run, whatever its width.
        fillRaster.forEachSpanOfRow(area.top() + y, rule, [&](int from, int to, uint8_t value) {
            setCoverage(row + from, to - from, value);
            begin = std::min(begin, from);
            end = to;
        });
        rowBegin[size_t(y)] = begin;
        rowEnd[size_t(y)] = end;
    }
    const bool cast = casts && body.castColor->alphaComponent() > 0.0;
    const Levels& castLevels = levels.cast;
    const Levels& shadowColours = levels.shadow;
    const Levels& fillColours = levels.fill;
    const Levels& strokeColours = levels.stroke;
    const bool fills = body.fillColor && body.fillColor->alphaComponent() > 0.0;
    // What a fully covered pixel inside the outline becomes, when that hides all below it.
    const bool opaqueInside = (fills && qAlpha(fillColours[255]) == 255) || (!fills && cast && qAlpha(castLevels[255]) == 255);
    uint8_t* shadow = nullptr;
    if (shadowed) {
        // The shadow's mask is the alpha the casting fill leaves.
        scratch.shadow.resize(maskBytes);
        shadow = scratch.shadow.data();
        const shadowblur::Mask shadowMask{shadow, width, height, stride};
        const shadowblur::Mask covered{coverage, width, height, stride};
        if (qAlpha(castLevels[255]) == 255) {
            // An opaque casting fill leaves the coverage itself: blurred straight from it. Where
            // the shape is opaque and covers whole pixels its shadow is never read (below).
            if (opaqueInside) shadowblur::blurRowsFirstAroundFull(covered, shadowMask, radius);
            else shadowblur::blurRowsFirst(covered, shadowMask, radius);
        } else {
            std::array<uint8_t, 256> alphas;
            for (size_t c = 0; c < 256; ++c) alphas[c] = uint8_t(qAlpha(castLevels[c]));
            for (size_t i = 0; i < maskBytes; ++i) shadow[i] = alphas[coverage[i]];
            shadowblur::blurRowsFirst(shadowMask, radius);
        }
    }
    CoverageRaster& strokeRaster = scratch.stroke;
    const bool outlines = !geometry.outline.empty();
    if (outlines) {
        strokeRaster.reset(area);
        addMoved(strokeRaster, geometry.outline, shift, scratch.moved);
    }
    // The outline's coverage of the row being painted; 0 where it has none (and without one).
    scratch.strokeRow.assign(size_t(width), 0);
    uint8_t* const strokeRow = scratch.strokeRow.data();

    const QRgb inside = fills ? sourceOver(fillColours[255], castLevels[255]) : castLevels[255];
    const bool opaqueOutline = outlines && qAlpha(strokeColours[255]) == 255;
    const int x0 = painted.left() - area.left(), x1 = painted.right() + 1 - area.left();
    // The image's rows from its pixels, detached once (each scanLine call checks again).
    uchar* const pixels = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    for (int y = painted.top(); y <= painted.bottom(); ++y) {
        const size_t offset = size_t(y - area.top()) * size_t(stride);
        const uint8_t* covered = coverage + offset;
        const uint8_t* shaded = shadow ? shadow + offset : nullptr;
        // The outline's coverage of the row (0 elsewhere), in [edgeBegin, edgeEnd).
        int edgeBegin = width, edgeEnd = 0;
        if (outlines) {
            strokeRaster.forEachSpanOfRow(y, CoverageRaster::FillRule::NonZero, [&](int from, int to, uint8_t value) {
                setCoverage(strokeRow + from, to - from, value);
                edgeBegin = std::min(edgeBegin, from);
                edgeEnd = to;
            });
        }
        auto* out = reinterpret_cast<QRgb*>(pixels + y * bytesPerLine) + area.left();
        // The shape and its outline cover [first, last); around them only the shadow falls.
        const int first = std::clamp(std::min(rowBegin[size_t(y - area.top())], edgeBegin), x0, x1);
        const int last = std::clamp(std::max(rowEnd[size_t(y - area.top())], edgeEnd), first, x1);
        const auto shade = [&](int from, int to) {
            if (!shaded) return;
            for (int x = from; x < to;) {
                // Over clear pixels (most of a fresh layer) the shadow's colour is the pixel, level 0
                // clear as well.
                const int clearEnd = clearRunEnd(out, x, to);
                lookUpLevels(out, shaded, shadowColours, x, clearEnd);
                x = clearEnd;
                for (; x < to && out[x] != 0; ++x) {
                    if (const uint level = shaded[x]) out[x] = sourceOver(shadowColours[level], out[x]);
                }
            }
        };
        shade(x0, first);
        for (int x = first; x < last; ++x) {
            const uint c = covered[x];
            const uint edge = strokeRow[x];
            if (edge == 255 && opaqueOutline) {
                // Wholly under an opaque outline: nothing below shows.
                out[x] = strokeColours[255];
                continue;
            }
            if (c == 255 && opaqueInside) {
                // Inside, the fill (or the casting fill) covers whatever lies below, shadow included:
                // the whole run of such pixels at once, or the outline over it.
                if (edge) {
                    out[x] = sourceOver(strokeColours[edge], inside);
                    continue;
                }
                const int end = insideRunEnd(covered, strokeRow, x, last);
                fillPixels(out + x, out + end, inside);
                x = end - 1;
                continue;
            }
            QRgb pixel = out[x];
            if (shaded && shaded[x]) pixel = sourceOver(shadowColours[shaded[x]], pixel);
            if (c) {
                if (cast) pixel = sourceOver(castLevels[c], pixel);
                if (fills) pixel = sourceOver(fillColours[c], pixel);
            }
            if (edge) pixel = sourceOver(strokeColours[edge], pixel);
            out[x] = pixel;
        }
        shade(last, x1);
        if (edgeBegin < edgeEnd) std::memset(strokeRow + edgeBegin, 0, size_t(edgeEnd - edgeBegin));
    }
    return true;
}

} // namespace

bool drawShapeBody(GraphicsContext& context, const ShapeBody& body)
{
    const std::optional<Target> target = targetFor(context, body);
    if (!target) return false;
    const std::optional<Geometry> geometry = geometryOf(body, target->toDevice, target->scale);
    if (!geometry) return false;
    if (!paintBody(context, *target->image, body, *geometry, QPointF(), levelsOf(body))) return false;
    if (strokesThin(body, target->scale)) strokeThrough(context, body, *body.strokePath);
    return true;
}

ShapeBodyStamp::ShapeBodyStamp(const ShapeBody& body) : m_body(body)
{
    if (body.fillPath) m_fillPath = *body.fillPath;
    if (body.strokePath) m_strokePath = *body.strokePath;
    m_body.fillPath = body.fillPath ? &*m_fillPath : nullptr;
    m_body.strokePath = body.strokePath ? &*m_strokePath : nullptr;
}

ShapeBodyStamp::~ShapeBodyStamp() = default;

struct ShapeBodyStamp::Kept {
    // The device scale the geometry was made for (the device transform without its move), each
    // way; exactly that scale reuses it.
    std::optional<std::pair<double, double>> madeFor;
    // None: the body's outline cannot be made here.
    std::optional<Geometry> geometry;
    BodyLevels levels;
};

bool ShapeBodyStamp::draw(GraphicsContext& context, Point at)
{
    const std::optional<Target> target = targetFor(context, m_body);
    if (!target) return false;
    const QTransform& toDevice = target->toDevice;
    const QTransform scaling(toDevice.m11(), 0, 0, toDevice.m22(), 0, 0);
    if (!m_kept) {
        m_kept = std::make_unique<Kept>();
        m_kept->levels = levelsOf(m_body);
    }
    const std::pair<double, double> scaleEachWay(toDevice.m11(), toDevice.m22());
    if (m_kept->madeFor != scaleEachWay) {
        m_kept->madeFor = scaleEachWay;
        m_kept->geometry = geometryOf(m_body, scaling, target->scale);
    }
    if (!m_kept->geometry) return false;
    if (!paintBody(context, *target->image, m_body, *m_kept->geometry, toDevice.map(QPointF(at.x, at.y)), m_kept->levels))
        return false;
    if (strokesThin(m_body, target->scale)) {
        BezierPath moved = *m_body.strokePath;
        moved.transform(AffineTransform::translation(at.x, at.y));
        strokeThrough(context, m_body, moved);
    }
    return true;
}

} // namespace platform
