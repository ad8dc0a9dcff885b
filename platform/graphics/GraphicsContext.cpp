#include "platform/graphics/GraphicsContext.h"

#include "platform/graphics/Gradient.h"
#include "platform/graphics/ImageBlit.h"
#include "platform/graphics/ShadowBlur.h"

#include <QHashFunctions>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

namespace platform {

using shadowblur::Mask;
using shadowblur::kBlock;
using shadowblur::paddedWidth;

namespace {

Qt::PenCapStyle toQt(LineCap cap)
{
    switch (cap) {
    case LineCap::Butt: return Qt::FlatCap;
    case LineCap::Round: return Qt::RoundCap;
    case LineCap::Square: return Qt::SquareCap;
    }
    return Qt::FlatCap;
}

Qt::PenJoinStyle toQt(LineJoin join)
{
    switch (join) {
    case LineJoin::Miter: return Qt::MiterJoin;
    case LineJoin::Round: return Qt::RoundJoin;
    case LineJoin::Bevel: return Qt::BevelJoin;
    }
    return Qt::MiterJoin;
}

QRectF toQRectF(const Rect& r) { return QRectF(r.minX(), r.minY(), r.width(), r.height()); }

// What a shadow is made in, kept per thread and reused: the image the shape is drawn into (grown,
// never shrunk; a shadow uses its top-left part) and the alpha mask.
struct ShadowBuffers {
    QImage image;
    std::vector<uint8_t> mask;
    bool busy = false;
};

// Qt's stroker slows down far more than linearly on long lines that cross themselves (a noisy
// chart line of 40,000 points takes seconds whole). Stroked as runs of kStrokeRunSegments
// segments, each run repeating the last segment of the one before, the same pixels take a small
// fraction of the time: every join lies inside some run, and a run's end lies under the next
// run's first segment. A closed subpath's last run goes on over its first segment, so that the
// closing join is drawn too. Empty when the path is short enough to stroke whole.
constexpr int kStrokeRunSegments = 32;
constexpr int kStrokeRunsFromSegments = 256;

std::vector<QPainterPath> strokeRuns(const QPainterPath& path)
{
    const int count = path.elementCount();
    if (count <= kStrokeRunsFromSegments) return {};
    // A segment is a line (one element) or a cubic curve (three elements); subpaths start at moves.
    struct Segment {
        int first; // element index of the segment's first element
        bool curve;
    };
    std::vector<QPainterPath> runs;
    int start = 0;
    while (start < count) {
        std::vector<Segment> segments;
        int i = start + 1;
        while (i < count && path.elementAt(i).type != QPainterPath::MoveToElement) {
            const bool curve = path.elementAt(i).type == QPainterPath::CurveToElement;
            segments.push_back({i, curve});
            i += curve ? 3 : 1;
        }
        const QPointF first = path.elementAt(start);
        const QPointF last = segments.empty() ? first : QPointF(path.elementAt(std::min(i, count) - 1));
        const bool closed = segments.size() > 1 && first == last;
        if (closed) segments.push_back(segments.front()); // the closing join
        const auto pointBefore = [&](int segment) {
            return segment == 0 ? first : QPointF(path.elementAt(segments[static_cast<size_t>(segment)].first - 1));
        };
        const int n = static_cast<int>(segments.size());
        for (int from = 0; from < n; from += kStrokeRunSegments - 1) {
            const int to = std::min(n, from + kStrokeRunSegments);
            QPainterPath run;
            run.moveTo(pointBefore(from));
            for (int k = from; k < to; ++k) {
                const Segment& seg = segments[static_cast<size_t>(k)];
                if (seg.curve) {
                    run.cubicTo(path.elementAt(seg.first), path.elementAt(seg.first + 1), path.elementAt(seg.first + 2));
                } else {
                    run.lineTo(path.elementAt(seg.first));
                }
            }
            runs.push_back(std::move(run));
            if (to == n) break;
        }
        start = i;
    }
    return runs;
}

} // namespace

QPainter::CompositionMode toQtCompositionMode(CompositingOperation operation)
{
    switch (operation) {
    case CompositingOperation::Clear: return QPainter::CompositionMode_Clear;
    case CompositingOperation::Copy: return QPainter::CompositionMode_Source;
    case CompositingOperation::SourceOver: return QPainter::CompositionMode_SourceOver;
    case CompositingOperation::SourceIn: return QPainter::CompositionMode_SourceIn;
    case CompositingOperation::SourceOut: return QPainter::CompositionMode_SourceOut;
    case CompositingOperation::SourceAtop: return QPainter::CompositionMode_SourceAtop;
    case CompositingOperation::DestinationOver: return QPainter::CompositionMode_DestinationOver;
    case CompositingOperation::DestinationIn: return QPainter::CompositionMode_DestinationIn;
    case CompositingOperation::DestinationOut: return QPainter::CompositionMode_DestinationOut;
    case CompositingOperation::DestinationAtop: return QPainter::CompositionMode_DestinationAtop;
    case CompositingOperation::Xor: return QPainter::CompositionMode_Xor;
    case CompositingOperation::PlusLighter: return QPainter::CompositionMode_Plus;
    case CompositingOperation::Multiply: return QPainter::CompositionMode_Multiply;
    case CompositingOperation::Screen: return QPainter::CompositionMode_Screen;
    case CompositingOperation::Highlight: return QPainter::CompositionMode_SourceOver;
    }
    return QPainter::CompositionMode_SourceOver;
}

// A transparency layer: the painter and image drawn into between begin and end, placed at origin
// in the parent painter's logical coordinates.
struct GraphicsContext::Layer {
    QImage image;
    std::unique_ptr<QPainter> painter;
    QPainter* parent = nullptr;
    QPointF origin;
    QTransform parentBase;
    State stateAtBegin;
    size_t stackDepth = 0;
    bool empty = false;
};

GraphicsContext::GraphicsContext(QPainter& painter) : m_painter(&painter), m_hostPainter(&painter)
{
    m_painter->save();
    initialise();
}

GraphicsContext::GraphicsContext(QPainter& painter, FlipY flip) : m_painter(&painter), m_hostPainter(&painter)
{
    m_painter->save();
    m_painter->translate(0.0, flip.height);
    m_painter->scale(1.0, -1.0);
    initialise();
}

GraphicsContext::GraphicsContext(QPainter& painter, PainterOfItsOwn)
    : m_painter(&painter), m_hostPainter(&painter), m_restoresHost(false)
{
    initialise();
}

void GraphicsContext::initialise()
{
    // A context is often made for one drawing (a layer's content) that saves a few levels deep.
    m_stateStack.reserve(4);
    m_baseTransform = m_painter->worldTransform();
    m_baseScale = std::sqrt(std::fabs(m_baseTransform.determinant()));
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_painter->setOpacity(1.0);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

GraphicsContext::~GraphicsContext()
{
    while (!m_layers.empty()) endTransparencyLayer();
    while (!m_stateStack.empty()) restoreGState();
    if (m_restoresHost) m_hostPainter->restore();
}

QTransform GraphicsContext::currentBaseTransform() const
{
    if (m_layers.empty()) return m_baseTransform;
    const Layer& layer = *m_layers.back();
    return layer.parentBase * QTransform::fromTranslate(-layer.origin.x(), -layer.origin.y());
}

// --- state ---

void GraphicsContext::saveGState()
{
    m_stateStack.push_back(m_state);
    m_painter->save();
}

void GraphicsContext::restoreGState()
{
    const size_t floor = m_layers.empty() ? 0 : m_layers.back()->stackDepth;
    if (m_stateStack.size() <= floor) return;
    m_painter->restore();
    m_state = std::move(m_stateStack.back());
    m_stateStack.pop_back();
}

void GraphicsContext::translateCTM(double tx, double ty) { m_painter->translate(tx, ty); }
void GraphicsContext::scaleCTM(double sx, double sy) { m_painter->scale(sx, sy); }
void GraphicsContext::rotateCTM(double radians) { m_painter->rotate(radians * 180.0 / M_PI); }

void GraphicsContext::concatCTM(const AffineTransform& transform)
{
    m_painter->setWorldTransform(transform.toQTransform(), true);
}

AffineTransform GraphicsContext::ctm() const
{
    const QTransform base = currentBaseTransform();
    return AffineTransform::fromQTransform(m_painter->worldTransform() * base.inverted());
}

void GraphicsContext::setFillColor(const Color& color) { m_state.fillColor = color; }
void GraphicsContext::setStrokeColor(const Color& color) { m_state.strokeColor = color; }

void GraphicsContext::setLineDash(std::vector<double> pattern, double phase)
{
    m_state.dash = std::move(pattern);
    m_state.dashPhase = phase;
}

void GraphicsContext::setAlpha(double alpha)
{
    m_state.alpha = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
    m_painter->setOpacity(m_state.alpha);
}

void GraphicsContext::setCompositingOperation(CompositingOperation operation)
{
    m_state.operation = operation;
    m_painter->setCompositionMode(toQtCompositionMode(operation));
}

void GraphicsContext::setShadow(const Shadow& shadow) { m_state.shadow = shadow; }
void GraphicsContext::clearShadow() { m_state.shadow.reset(); }

void GraphicsContext::setInterpolationQuality(InterpolationQuality quality)
{
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform,
                             quality != InterpolationQuality::None && quality != InterpolationQuality::Low);
}

void GraphicsContext::setShouldAntialias(bool antialias) { m_painter->setRenderHint(QPainter::Antialiasing, antialias); }

// --- current path ---

void GraphicsContext::beginPath() { m_path.removeAllPoints(); }
void GraphicsContext::addPath(const BezierPath& path) { m_path.appendPath(path); }
void GraphicsContext::addRect(const Rect& rect) { m_path.appendRect(rect); }
void GraphicsContext::addEllipseInRect(const Rect& rect) { m_path.appendOval(rect); }

void GraphicsContext::drawPath(PathDrawingMode mode)
{
    if (m_path.isEmpty()) return;
    const bool evenOdd = mode == PathDrawingMode::EvenOddFill || mode == PathDrawingMode::EvenOddFillStroke;
    m_path.setWindingRule(evenOdd ? WindingRule::EvenOdd : WindingRule::NonZero);
    const QPainterPath& path = m_path.toQPainterPath();
    if (mode != PathDrawingMode::Stroke) fillQPath(path);
    if (mode == PathDrawingMode::Stroke || mode == PathDrawingMode::FillStroke
        || mode == PathDrawingMode::EvenOddFillStroke) {
        strokeQPath(path, pen(m_state.lineWidth, m_state.lineCap, m_state.lineJoin, m_state.miterLimit, m_state.dash,
                              m_state.dashPhase));
    }
    m_path = BezierPath();
}

void GraphicsContext::clip()
{
    if (m_path.isEmpty()) {
        m_painter->setClipRect(QRectF(), Qt::ReplaceClip);
        return;
    }
    m_path.setWindingRule(WindingRule::NonZero);
    m_painter->setClipPath(m_path.toQPainterPath(), m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    m_path = BezierPath();
}

// --- whole shapes ---

QPen GraphicsContext::pen(double width, LineCap cap, LineJoin join, double miterLimit, const std::vector<double>& dash,
                          double dashPhase) const
{
    QPen pen(m_state.strokeColor.toQColor(), width, Qt::SolidLine, toQt(cap), toQt(join));
    // Qt measures the miter from the join point in pen widths; the platform the whole miter length.
    pen.setMiterLimit(miterLimit / 2.0);
    if (!dash.empty()) {
        // Qt's dash lengths are in pen widths; a zero-width (hairline) pen counts as one.
        const double unit = width > 0.0 ? width : 1.0;
        QList<qreal> pattern;
        for (double length : dash) pattern.append(std::max(length, 0.0) / unit);
        if (pattern.size() % 2 == 1) pattern.append(pattern); // an odd pattern repeats to make pairs
        pen.setDashPattern(pattern);
        pen.setDashOffset(dashPhase / unit);
    }
    return pen;
}

void GraphicsContext::fillQPath(const QPainterPath& path)
{
    const QBrush brush(m_state.fillColor.toQColor());
    perform(path.boundingRect(), [&](QPainter& p) { p.fillPath(path, brush); });
}

void GraphicsContext::strokeQPath(const QPainterPath& path, const QPen& pen)
{
    const double grow = std::max(pen.widthF(), 1.0) * std::max(1.0, pen.miterLimit());
    const QRectF bounds = path.boundingRect().adjusted(-grow, -grow, grow, grow);
    // Runs only draw the same pixels as the whole line for solid lines whose run ends are hidden
    // under the next run: flat caps, or round caps that every join covers.
    const bool runsLookTheSame = pen.style() == Qt::SolidLine
        && (pen.capStyle() == Qt::FlatCap || (pen.capStyle() == Qt::RoundCap && pen.joinStyle() != Qt::BevelJoin));
    const std::vector<QPainterPath> runs = runsLookTheSame ? strokeRuns(path) : std::vector<QPainterPath>();
    if (runs.empty()) {
        perform(bounds, [&](QPainter& p) { p.strokePath(path, pen); });
        return;
    }
    const QColor color = pen.color();
    const bool opaque = color.alpha() == 255 && m_state.alpha >= 1.0 && m_state.operation == CompositingOperation::SourceOver;
    if (opaque) {
        perform(bounds, [&](QPainter& p) {
            for (const QPainterPath& run : runs) p.strokePath(run, pen);
        });
        return;
    }
    // Where runs overlap a translucent stroke would show twice: draw them opaque into a group
    // that is composited once with the stroke's alpha.
    saveGState();
    setAlpha(m_state.alpha * color.alphaF());
    beginTransparencyLayer();
    QPen opaquePen = pen;
    QColor opaqueColor = color;
    opaqueColor.setAlpha(255);
    opaquePen.setColor(opaqueColor);
    for (const QPainterPath& run : runs) m_painter->strokePath(run, opaquePen);
    endTransparencyLayer();
    restoreGState();
}

void GraphicsContext::fill(const BezierPath& path)
{
    if (!path.isEmpty()) fillQPath(path.toQPainterPath());
}

void GraphicsContext::stroke(const BezierPath& path)
{
    if (path.isEmpty()) return;
    strokeQPath(path.toQPainterPath(), pen(path.lineWidth(), path.lineCapStyle(), path.lineJoinStyle(),
                                           path.miterLimit(), path.lineDash(), path.lineDashPhase()));
}

void GraphicsContext::fillRect(const Rect& rect)
{
    const QRectF r = toQRectF(rect);
    const QColor color = m_state.fillColor.toQColor();
    perform(r, [&](QPainter& p) { p.fillRect(r, color); });
}

void GraphicsContext::strokeRect(const Rect& rect)
{
    QPainterPath path;
    path.addRect(toQRectF(rect));
    strokeQPath(path, pen(m_state.lineWidth, m_state.lineCap, m_state.lineJoin, m_state.miterLimit, m_state.dash,
                          m_state.dashPhase));
}

void GraphicsContext::clearRect(const Rect& rect)
{
    m_painter->save();
    m_painter->setOpacity(1.0);
    m_painter->setCompositionMode(QPainter::CompositionMode_Clear);
    m_painter->fillRect(toQRectF(rect), Qt::black);
    m_painter->restore();
}

void GraphicsContext::fillEllipseInRect(const Rect& rect)
{
    QPainterPath path;
    path.addEllipse(toQRectF(rect));
    fillQPath(path);
}

void GraphicsContext::strokePolyline(std::span<const Point> points)
{
    if (points.size() < 2) return;
    QPainterPath path;
    path.reserve(static_cast<int>(points.size()));
    path.moveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x, points[i].y);
    strokeQPath(path, pen(m_state.lineWidth, m_state.lineCap, m_state.lineJoin, m_state.miterLimit, m_state.dash,
                          m_state.dashPhase));
}

// --- clipping ---

void GraphicsContext::clipToRect(const Rect& rect)
{
    m_painter->setClipRect(toQRectF(rect), m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void GraphicsContext::clipToPath(const BezierPath& path)
{
    if (path.isEmpty()) {
        m_painter->setClipRect(QRectF(), Qt::ReplaceClip);
        return;
    }
    m_painter->setClipPath(path.toQPainterPath(), m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

Rect GraphicsContext::clipBoundingBox() const
{
    const QRectF device = deviceClipBounds();
    const QRectF user = m_painter->worldTransform().inverted().mapRect(device);
    return Rect(user.x(), user.y(), user.width(), user.height());
}

QRectF GraphicsContext::deviceRect() const
{
    const QPaintDevice* device = m_painter->device();
    // Images and pixmaps report pixels; the painter's logical coordinates are those over the ratio.
    if (device->devType() == QInternal::Image) {
        return QRectF(QPointF(0, 0), static_cast<const QImage*>(device)->deviceIndependentSize());
    }
    if (device->devType() == QInternal::Pixmap) {
        return QRectF(QPointF(0, 0), static_cast<const QPixmap*>(device)->deviceIndependentSize());
    }
    return QRectF(0, 0, device->width(), device->height());
}

QRectF GraphicsContext::deviceClipBounds() const
{
    const QRectF device = deviceRect();
    if (!m_painter->hasClipping()) return device;
    return m_painter->worldTransform().mapRect(m_painter->clipBoundingRect()).intersected(device);
}

// --- transparency layers ---

void GraphicsContext::beginTransparencyLayer()
{
    auto layer = std::make_unique<Layer>();
    layer->parent = m_painter;
    layer->stateAtBegin = m_state;
    layer->stackDepth = m_stateStack.size();
    layer->parentBase = currentBaseTransform();
    const QRect bounds = deviceClipBounds().toAlignedRect().intersected(deviceRect().toAlignedRect());
    layer->empty = bounds.isEmpty();
    layer->origin = bounds.topLeft();
    const qreal dpr = m_painter->device()->devicePixelRatio();
    const QSize pixels = layer->empty ? QSize(1, 1) : (QSizeF(bounds.size()) * dpr).toSize().expandedTo(QSize(1, 1));
    layer->image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    layer->image.setDevicePixelRatio(dpr);
    layer->image.fill(Qt::transparent);
    layer->painter = std::make_unique<QPainter>(&layer->image);
    QPainter& lp = *layer->painter;
    lp.setRenderHints(m_painter->renderHints());
    if (m_painter->hasClipping()) {
        const QPainterPath clip = m_painter->worldTransform().map(m_painter->clipPath());
        lp.setClipPath(clip.translated(-layer->origin));
    }
    lp.setWorldTransform(m_painter->worldTransform() * QTransform::fromTranslate(-layer->origin.x(), -layer->origin.y()));
    m_painter = &lp;
    m_layers.push_back(std::move(layer));
    m_state.alpha = 1.0;
    m_state.operation = CompositingOperation::SourceOver;
    m_state.shadow.reset();
}

void GraphicsContext::endTransparencyLayer()
{
    if (m_layers.empty()) return;
    std::unique_ptr<Layer> layer = std::move(m_layers.back());
    m_layers.pop_back();
    layer->painter->end();
    m_stateStack.resize(layer->stackDepth);
    m_painter = layer->parent;
    m_state = layer->stateAtBegin;
    if (layer->empty) return;
    const QImage& image = layer->image;
    const QPointF origin = layer->origin;
    m_painter->save();
    m_painter->resetTransform();
    perform(QRectF(origin, image.deviceIndependentSize()), [&](QPainter& p) { p.drawImage(origin, image); });
    m_painter->restore();
}

// --- images, gradients, custom drawing ---

namespace {

// An image whose pixels land one for one on whole device pixels (kept layer content at the screen's
// scale, moved but not scaled) is copied as it is (blitImage: only where the clip lets it, on this
// thread). Through any scale, even one that cancels the image's own pixel ratio, Qt resamples span
// by span, and hands the spans of an image over 96 rows to its thread pool and waits: 20 times
// slower for the layers of a panned window. false when the transform or the position asks for
// resampling.
bool blitPixelForPixel(QPainter& p, const QRectF& target, const QImage& image)
{
    const QTransform toDevice = p.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0.0 || toDevice.m22() <= 0.0) return false;
    const QRectF pixels = toDevice.mapRect(target);
    const QPointF origin(std::round(pixels.x()), std::round(pixels.y()));
    constexpr double kTolerance = 1e-3;
    if (std::fabs(pixels.width() - image.width()) > kTolerance || std::fabs(pixels.height() - image.height()) > kTolerance ||
        std::fabs(pixels.x() - origin.x()) > kTolerance || std::fabs(pixels.y() - origin.y()) > kTolerance)
        return false;
    // World coordinates become device pixels. What lies beyond the world transform (a view
    // transform, the device's pixel ratio, a widget's offset in its window's backing store) is
    // undone through the whole device transform, not assumed. The two settings changed are put
    // back as they were (cheaper than saving all of the painter's state, once for every picture).
    const QTransform world = p.worldTransform();
    const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
    p.setWorldTransform(toDevice.inverted() * world);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    blitImage(p, origin.toPoint(), image);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    p.setWorldTransform(world);
    return true;
}

} // namespace

void GraphicsContext::drawImage(const QImage& image, const Rect& destination, double fraction)
{
    drawImage(image, destination, m_state.operation, fraction);
}

void GraphicsContext::drawImage(const QImage& image, const Rect& destination, CompositingOperation operation,
                                double fraction)
{
    if (image.isNull() || destination.isEmpty()) return;
    const CompositingOperation saved = m_state.operation;
    if (operation != saved) setCompositingOperation(operation);
    const QRectF target(0, 0, destination.width(), destination.height());
    // Upright, as drawUpright sets the painter up; the transform and the opacity, all this changes,
    // are put back as they were instead of saving all of the painter's state.
    perform(toQRectF(destination), [&](QPainter& p) {
        const QTransform world = p.worldTransform();
        const qreal opacity = p.opacity();
        p.translate(destination.minX(), destination.maxY());
        p.scale(1.0, -1.0);
        p.setOpacity(opacity * std::clamp(fraction, 0.0, 1.0));
        if (!blitPixelForPixel(p, target, image)) p.drawImage(target, image);
        p.setOpacity(opacity);
        p.setWorldTransform(world);
    });
    if (operation != saved) setCompositingOperation(saved);
}

void GraphicsContext::drawLinearGradient(const Gradient& gradient, Point start, Point end)
{
    QLinearGradient linear(start.x, start.y, end.x, end.y);
    linear.setStops(gradient.toQGradientStops());
    linear.setSpread(QGradient::PadSpread);
    const QBrush brush(linear);
    const QRectF area = toQRectF(clipBoundingBox());
    perform(area, [&](QPainter& p) { p.fillRect(area, brush); });
}

void GraphicsContext::drawGradientInRect(const Gradient& gradient, const Rect& rect, double angleDegrees)
{
    if (rect.isEmpty() || gradient.stops().empty()) return;
    const double radians = angleDegrees * M_PI / 180.0;
    const double dx = std::cos(radians), dy = std::sin(radians);
    // Half the rectangle's extent along the axis: the farthest corner's projection.
    const double extent = std::fabs(rect.width() * 0.5 * dx) + std::fabs(rect.height() * 0.5 * dy);
    const Point centre{rect.midX(), rect.midY()};
    GraphicsStateSaver saver(*this);
    clipToRect(rect);
    drawLinearGradient(gradient, {centre.x - dx * extent, centre.y - dy * extent},
                       {centre.x + dx * extent, centre.y + dy * extent});
}

void GraphicsContext::drawGradientInPath(const Gradient& gradient, const BezierPath& path, double angleDegrees)
{
    if (path.isEmpty()) return;
    GraphicsStateSaver saver(*this);
    clipToPath(path);
    drawGradientInRect(gradient, path.bounds(), angleDegrees);
}

void GraphicsContext::drawUpright(const Rect& userRect, const std::function<void(QPainter&)>& draw)
{
    perform(toQRectF(userRect), [&](QPainter& p) {
        p.save();
        p.translate(userRect.minX(), userRect.maxY());
        p.scale(1.0, -1.0);
        draw(p);
        p.restore();
    });
}

// --- shadows ---

void GraphicsContext::perform(const QRectF& userBounds, const std::function<void(QPainter&)>& op)
{
    if (!m_state.shadow || m_state.shadow->effectiveColor().alphaComponent() <= 0.0) {
        op(*m_painter);
        return;
    }
    const Shadow& shadow = *m_state.shadow;
    // Offset and blur are in base units: through the base transform into the painter's logical units.
    const QTransform base = currentBaseTransform();
    const QPointF offset = base.map(QPointF(shadow.offset.width, shadow.offset.height)) - base.map(QPointF(0, 0));
    const double sigma = shadow.blurRadius * m_baseScale / 2.0;
    const double margin = std::ceil(3.0 * sigma) + 2.0;

    const QTransform world = m_painter->worldTransform();
    const QRectF shapeBounds = world.mapRect(userBounds).adjusted(-1, -1, 1, 1);
    // Only the part of the shadow that can land inside the clip is made.
    const QRectF reach = deviceClipBounds().translated(-offset).adjusted(-margin, -margin, margin, margin);
    const QRect area = shapeBounds.adjusted(-margin, -margin, margin, margin).intersected(reach).toAlignedRect();
    if (!area.isEmpty()) drawShadowMask(area, offset, sigma, op);
    op(*m_painter);
}

// The shadow of what op draws, made in a reused per-thread buffer: op draws into it once, its
// alpha is blurred as one channel and only then coloured, and the result is drawn at the offset.
// area is the part of the painter's logical space the shadow is made for.
void GraphicsContext::drawShadowMask(const QRect& area, QPointF offset, double sigma,
                                     const std::function<void(QPainter&)>& op)
{
    thread_local ShadowBuffers shared;
    // A shadow made while another is being made on this thread (a drawing callback of op drawing
    // into another context) gets buffers of its own.
    ShadowBuffers own;
    ShadowBuffers& buffers = shared.busy ? own : shared;
    buffers.busy = true;

    const qreal dpr = m_painter->device()->devicePixelRatio();
    const QSize pixels = (QSizeF(area.size()) * dpr).toSize().expandedTo(QSize(1, 1));
    const int w = pixels.width(), h = pixels.height();
    if (buffers.image.width() < paddedWidth(w) || buffers.image.height() < h) {
        buffers.image = QImage(QSize(paddedWidth(w), h).expandedTo(buffers.image.size()),
                               QImage::Format_ARGB32_Premultiplied);
    }
    QImage& image = buffers.image;
    image.setDevicePixelRatio(dpr);
    for (int y = 0; y < h; ++y) std::memset(image.scanLine(y), 0, static_cast<size_t>(paddedWidth(w)) * 4);
    {
        QPainter bp(&image);
        bp.setClipRect(QRectF(0, 0, w / dpr, h / dpr));
        bp.setRenderHints(m_painter->renderHints());
        bp.setWorldTransform(m_painter->worldTransform() * QTransform::fromTranslate(-area.x(), -area.y()));
        op(bp);
    }

    // The alpha channel as the mask (image rows are at least paddedWidth(w) pixels long).
    const int stride = paddedWidth(w);
    buffers.mask.resize(static_cast<size_t>(stride) * static_cast<size_t>(h));
    const Mask mask{buffers.mask.data(), w, h, stride};
    for (int y = 0; y < h; ++y) {
        const auto* __restrict in = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        uint8_t* __restrict out = mask.row(y);
        for (int b = 0; b < stride; b += kBlock)
            for (int k = 0; k < kBlock; ++k) out[b + k] = static_cast<uint8_t>(in[b + k] >> 24);
    }
    shadowblur::blur(mask, shadowblur::boxBlurRadius(sigma * dpr));
    // Coloured: each mask level times the shadow's premultiplied colour, looked up.
    const QRgb colour = qPremultiply(m_state.shadow->effectiveColor().toQColor().rgba());
    uint32_t levels[256];
    for (uint32_t a = 0; a < 256; ++a) {
        const auto scaled = [&](int channel) { return (static_cast<uint32_t>(channel) * a + 127) / 255; };
        levels[a] = qRgba(scaled(qRed(colour)), scaled(qGreen(colour)), scaled(qBlue(colour)), scaled(qAlpha(colour)));
    }
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
        const uint8_t* in = mask.row(y);
        for (int x = 0; x < w; ++x) out[x] = levels[in[x]];
    }

    m_painter->save();
    m_painter->resetTransform();
    m_painter->drawImage(QPointF(area.topLeft()) + offset, image, QRectF(0, 0, w, h));
    m_painter->restore();
    buffers.busy = false;
}

// --- offscreen target ---

BitmapContext::BitmapContext(Size size, double scale) : m_size(size), m_scale(scale > 0.0 ? scale : 1.0)
{
    const int width = std::max(1, static_cast<int>(std::ceil(std::max(size.width, 0.0) * m_scale)));
    const int height = std::max(1, static_cast<int>(std::ceil(std::max(size.height, 0.0) * m_scale)));
    m_image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    m_painter = std::make_unique<QPainter>(&m_image);
    m_painter->translate(0.0, height);
    m_painter->scale(m_scale, -m_scale);
    m_context = std::make_unique<GraphicsContext>(*m_painter);
}

BitmapContext::~BitmapContext()
{
    m_context.reset();
    if (m_painter) m_painter->end();
}

QImage BitmapContext::image() const
{
    QImage copy = m_image.copy();
    copy.setDevicePixelRatio(m_scale);
    return copy;
}

QImage BitmapContext::takeImage()
{
    m_context.reset();
    if (m_painter) m_painter->end();
    m_painter.reset();
    m_image.setDevicePixelRatio(m_scale);
    return std::move(m_image);
}

} // namespace platform
