#include "platform/layers/LayerCompositor.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageBlit.h"
#include "platform/layers/LayerAnimationClock.h"
#include "platform/layers/ShapeLayer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// The bounds outline: rounded by the corner radius.
BezierPath boundsPath(const Rect& bounds, double cornerRadius)
{
    if (cornerRadius > 0.0) return BezierPath::roundedRect(bounds, cornerRadius, cornerRadius);
    return BezierPath::rect(bounds);
}

// What a layer and its sublayers cover, in the layer's coordinates (shown values).
Rect subtreeBounds(const Layer& layer)
{
    const Layer& shown = layer.presentation();
    Rect area = shown.bounds();
    if (shown.masksToBounds()) return area;
    for (const auto& sublayer : layer.sublayers()) {
        if (sublayer->presentation().isHidden()) continue;
        area = area.unionWith(sublayer->transformToSuperlayer(true).applyToRect(subtreeBounds(*sublayer)));
    }
    return area;
}

// How far a layer's place moved, in whole device pixels, when it moved by whole device pixels. A
// place reached through transforms from fractional positions (a marker at a projected point) moves
// by the pan's whole pixels give or take rounding far below a pixel: that counts as whole. Qt's own
// point comparison is fuzzy, so the shifts are compared as integers, never as points.
std::optional<QPoint> wholePixelShift(const QRectF& before, const QRectF& after, double scale)
{
    constexpr double kTolerance = 1e-6; // device pixels
    const double dx = (after.left() - before.left()) * scale, dy = (after.top() - before.top()) * scale;
    const double x = std::round(dx), y = std::round(dy);
    if (std::abs(dx - x) > kTolerance || std::abs(dy - y) > kTolerance) return std::nullopt;
    return QPoint(int(x), int(y));
}

// The union of rects cut to view. Added one by one, a region's rectangles are walked again for
// each: hundreds of moved markers cost thousands of band merges. Merged in pairs, each rectangle
// takes part in a few merges only; one that covers the view ends it at once.
QRegion unionOfRects(std::vector<QRect> rects, const QRect& view)
{
    std::vector<QRegion> regions;
    regions.reserve(rects.size());
    for (const QRect& rect : rects) {
        const QRect inside = rect & view;
        if (inside.isEmpty()) continue;
        if (inside == view) return QRegion(view);
        regions.emplace_back(inside);
    }
    if (regions.empty()) return {};
    for (size_t step = 1; step < regions.size(); step *= 2)
        for (size_t i = 0; i + step < regions.size(); i += 2 * step) regions[i] += regions[i + step];
    return regions.front();
}

} // namespace

LayerCompositor::LayerCompositor(std::function<void()> damageAvailable) : m_damageAvailable(std::move(damageAvailable)) {}

LayerCompositor::~LayerCompositor()
{
    if (m_root) m_root->setHost(nullptr);
}

void LayerCompositor::setRootLayer(const LayerPtr& root)
{
    if (m_root == root) return;
    if (m_root) m_root->setHost(nullptr);
    m_entries.clear();
    m_fades.clear();
    m_dirty.clear();
    // The old tree's layers may die with it: nothing may point at them.
    m_contentChanged.clear();
    m_root = root;
    m_damage = QRegion(QRect(0, 0, int(std::ceil(m_viewSize.width)), int(std::ceil(m_viewSize.height))));
    if (m_root) {
        m_root->removeFromSuperlayer();
        m_root->setHost(this);
        setScaleRecursively(*m_root);
        setViewSize(m_viewSize);
        m_dirty.insert(m_root.get());
    }
    signalDamage();
}

void LayerCompositor::setViewSize(Size size)
{
    m_viewSize = size;
    if (!m_root) return;
    {
        QuietTransaction quiet;
        m_root->setFrame(Rect(0, 0, size.width, size.height));
    }
    // Everything moves in view coordinates when the height changes (y is flipped).
    m_damage += QRect(0, 0, int(std::ceil(size.width)), int(std::ceil(size.height)));
    m_dirty.insert(m_root.get());
    signalDamage();
}

void LayerCompositor::setContentsScale(double scale)
{
    if (!(scale > 0.0) || scale == m_contentsScale) return;
    m_contentsScale = scale;
    if (m_root) setScaleRecursively(*m_root);
}

void LayerCompositor::setScaleRecursively(Layer& layer)
{
    layer.setContentsScale(m_contentsScale);
    for (const auto& sublayer : layer.sublayers()) setScaleRecursively(*sublayer);
}

// ---- damage ---------------------------------------------------------------------------------------

void LayerCompositor::signalDamage()
{
    if (m_damageSignalled) return;
    m_damageSignalled = true;
    if (m_damageAvailable) m_damageAvailable();
}

void LayerCompositor::layerDidChange(Layer& layer, Change change)
{
    if (change == Change::Content) {
        m_contentChanged.insert(&layer);
        beginFade(layer);
    } else {
        m_dirty.insert(&layer);
    }
    signalDamage();
}

void LayerCompositor::layerWillLeaveTree(Layer& layer)
{
    forgetSubtree(layer);
    signalDamage();
}

void LayerCompositor::forgetSubtree(const Layer& layer)
{
    if (auto it = m_entries.find(&layer); it != m_entries.end()) {
        m_damage += it->second.lastViewRect.toAlignedRect();
        m_entries.erase(it);
    }
    m_dirty.erase(const_cast<Layer*>(&layer));
    m_contentChanged.erase(&layer);
    m_fades.erase(&layer);
    for (const auto& sublayer : layer.sublayers()) forgetSubtree(*sublayer);
}

AffineTransform LayerCompositor::rootToView() const
{
    // y-up root coordinates to the y-down view.
    AffineTransform flip{1, 0, 0, -1, 0, m_viewSize.height};
    return m_root->transformToSuperlayer(true).concatenating(flip);
}

QRectF LayerCompositor::viewRect(const AffineTransform& toView, const Rect& bounds) const
{
    if (bounds.isEmpty()) return {};
    Rect r = toView.applyToRect(bounds);
    // Antialiased edges reach into the next pixel.
    return QRectF(r.minX(), r.minY(), r.width(), r.height()).adjusted(-1, -1, 1, 1);
}

void LayerCompositor::damageFrom(const Layer& layer, bool subtree, std::vector<Move>& moves)
{
    if (layer.host() != this) return;
    bool hidden = false, member = false;
    for (Layer* up = layer.superlayer(); up; up = up->superlayer()) {
        hidden = hidden || up->presentation().isHidden();
        member = member || (m_isScrollMember && m_isScrollMember(*up));
    }
    const AffineTransform toView = layer.transformToLayer(nullptr, true).concatenating(rootToView());
    if (subtree) {
        damageSubtree(layer, toView, hidden, member, moves);
        return;
    }
    // A layer that neither draws content nor showed drawn content (one that shows a contents
    // image) looks the same after a request to draw again.
    const auto entry = m_entries.find(&layer);
    if (!layer.hasDrawnContent() && (entry == m_entries.end() || entry->second.content.isNull())) return;
    damageLayer(layer, toView, hidden || layer.presentation().isHidden(),
                member || (m_isScrollMember && m_isScrollMember(layer)), moves);
}

void LayerCompositor::damageSubtree(const Layer& layer, const AffineTransform& toView, bool hidden, bool member,
                                     std::vector<Move>& moves)
{
    hidden = hidden || layer.presentation().isHidden();
    member = member || (m_isScrollMember && m_isScrollMember(layer));
    damageLayer(layer, toView, hidden, member, moves);
    for (const auto& sublayer : layer.sublayers())
        damageSubtree(*sublayer, sublayer->transformToSuperlayer(true).concatenating(toView), hidden, member, moves);
}

void LayerCompositor::damageLayer(const Layer& layer, const AffineTransform& toView, bool hidden, bool member,
                                  std::vector<Move>& moves)
{
    const Layer& shown = layer.presentation();
    QRectF now = hidden ? QRectF() : viewRect(toView, shown.bounds());
    Entry& entry = m_entries[&layer];
    // needsDisplay counts only for layers that draw: it is never cleared on the others.
    const bool contentChanged = m_contentChanged.count(&layer) || (layer.hasDrawnContent() && layer.needsDisplay());
    // A layer that stayed where it was and asked for a part of its content: only that part.
    const std::optional<Rect>& part = layer.needsDisplayRect();
    if (contentChanged && part && layer.needsDisplay() && entry.lastViewRect == now && !m_fades.count(&layer)) {
        const QRectF partRect = viewRect(toView, *part).intersected(now);
        moves.push_back({&layer, partRect, partRect, member, contentChanged});
    } else {
        moves.push_back({&layer, entry.lastViewRect, now, member, contentChanged});
    }
    entry.lastViewRect = now;
}

QRegion LayerCompositor::takeDamage(QPoint* scroll)
{
    m_damageSignalled = false;
    if (scroll) {
        *scroll = QPoint();
        m_lastFrameScroll = QPointF();
    }
    std::vector<Move> moves;
    if (m_root) {
        // A layer whose ancestor also changed is covered by the ancestor's walk.
        const auto underChanged = [&](const Layer& layer) {
            for (Layer* up = layer.superlayer(); up; up = up->superlayer())
                if (m_dirty.count(up)) return true;
            return false;
        };
        for (Layer* layer : m_dirty)
            if (!underChanged(*layer)) damageFrom(*layer, true, moves);
        // Content alone changed: the layer's own picture, not its sublayers, which stayed as they were.
        for (const Layer* layer : m_contentChanged)
            if (!m_dirty.count(const_cast<Layer*>(layer)) && !underChanged(*layer)) damageFrom(*layer, false, moves);
    }
    m_dirty.clear();
    m_contentChanged.clear();
    const QRect view(0, 0, int(std::ceil(m_viewSize.width)), int(std::ceil(m_viewSize.height)));
    const std::optional<QPointF> delta = scroll && m_isScrollMember && m_painted ? scrollOfMoves(moves) : std::nullopt;
    if (delta) {
        damageScrolledFrame(moves, *delta);
        *scroll = delta->toPoint();
        m_lastFrameScroll = *delta;
    } else {
        std::vector<QRect> rects;
        rects.reserve(2 * moves.size());
        for (const Move& move : moves) {
            rects.push_back(move.before.toAlignedRect());
            rects.push_back(move.after.toAlignedRect());
        }
        m_damage += unionOfRects(std::move(rects), view);
    }
    QRegion damage = m_damage.intersected(view);
    m_damage = QRegion();
    return damage;
}

std::optional<QPointF> LayerCompositor::scrollOfMoves(const std::vector<Move>& moves) const
{
    // The root must be a plain background: its pixels are the same wherever they scroll to.
    const Layer& root = m_root->presentation();
    if (m_root->hasDrawnContent() || !root.contents().isNull() || !(root.opacity() >= 1.0)) return std::nullopt;
    // Whole device pixels only, the same for every member that moved.
    std::optional<QPoint> shift;
    std::unordered_set<const Layer*> moved;
    for (const Move& move : moves) {
        if (!move.member || move.contentChanged || move.before.isEmpty() || move.after.isEmpty()
            || move.before.size() != move.after.size())
            continue;
        const std::optional<QPoint> s = wholePixelShift(move.before, move.after, m_contentsScale);
        if (!s) return std::nullopt;
        if (s->isNull()) continue;
        if (shift && *shift != *s) return std::nullopt;
        shift = s;
        moved.insert(move.layer);
    }
    if (!shift) return std::nullopt;
    // Whole points too: the host moves its pixels by whole points.
    const QPointF points = QPointF(*shift) / m_contentsScale;
    if (points.x() != std::round(points.x()) || points.y() != std::round(points.y())) return std::nullopt;
    std::unordered_set<const Layer*> touched;
    for (const Move& move : moves) touched.insert(move.layer);
    // Every member on screen must have moved along: one left in place would be scrolled away.
    bool allMoved = true;
    std::function<void(const Layer&, bool)> check = [&](const Layer& layer, bool member) {
        if (!allMoved || layer.presentation().isHidden()) return;
        member = member || m_isScrollMember(layer);
        if (member) {
            const auto entry = m_entries.find(&layer);
            const bool shown = entry != m_entries.end() && !entry->second.lastViewRect.isEmpty();
            // Members that changed otherwise are drawn again; one not touched at all stayed.
            if (shown && !moved.count(&layer) && !touched.count(&layer)) allMoved = false;
        }
        for (const auto& sublayer : layer.sublayers()) check(*sublayer, member);
    };
    for (const auto& sublayer : m_root->sublayers()) check(*sublayer, false);
    if (!allMoved) return std::nullopt;
    return points;
}

void LayerCompositor::damageScrolledFrame(const std::vector<Move>& moves, QPointF delta)
{
    const QRect view(0, 0, int(std::ceil(m_viewSize.width)), int(std::ceil(m_viewSize.height)));
    const QPoint shift = delta.toPoint();
    // Damage still waiting (layers that left the tree) moves with the pixels, and stays where it was.
    m_damage = m_damage.translated(shift) + m_damage;
    // The strips the scroll uncovers.
    m_damage += QRegion(view) - QRegion(view.translated(shift));
    const QPoint pixels(int(std::lround(delta.x() * m_contentsScale)), int(std::lround(delta.y() * m_contentsScale)));
    std::unordered_set<const Layer*> changed;
    for (const Move& move : moves) {
        changed.insert(move.layer);
        const bool scrolled = move.member && !move.contentChanged && !move.before.isEmpty() && !move.after.isEmpty()
                           && move.before.size() == move.after.size()
                           && wholePixelShift(move.before, move.after, m_contentsScale) == pixels;
        if (scrolled) continue;
        // Its old pixels were carried along by the scroll; its new place is drawn afresh.
        m_damage += move.before.translated(delta).toAlignedRect();
        m_damage += move.after.toAlignedRect();
    }
    // Layers outside the group that did not change were carried along too: drawn at both places.
    std::function<void(const Layer&, bool)> fixed = [&](const Layer& layer, bool member) {
        if (layer.presentation().isHidden()) return;
        member = member || m_isScrollMember(layer);
        if (!member && !changed.count(&layer)) {
            if (const auto entry = m_entries.find(&layer); entry != m_entries.end() && !entry->second.lastViewRect.isEmpty()) {
                m_damage += entry->second.lastViewRect.toAlignedRect();
                m_damage += entry->second.lastViewRect.translated(delta).toAlignedRect();
            }
        }
        if (member) return;
        for (const auto& sublayer : layer.sublayers()) fixed(*sublayer, member);
    };
    for (const auto& sublayer : m_root->sublayers()) fixed(*sublayer, false);
}

// ---- drawing ---------------------------------------------------------------------------------------

void LayerCompositor::paint(QPainter& painter, const QRegion& region)
{
    m_lastFrameDrawnArea = 0.0;
    if (!m_root || region.isEmpty()) return;
    for (const QRect& r : region) m_lastFrameDrawnArea += double(r.width()) * r.height();
    m_painted = true;
    m_root->layoutIfNeeded();
    drawRegion(painter, region);
}

namespace {
QRect wholePixelsInside(const QRectF& rect);
} // namespace

void LayerCompositor::drawRegion(QPainter& painter, const QRegion& region)
{
    // Each rectangle culls the tree on its own: two thin strips at opposite edges draw only what
    // lies in them, not everything of their bounding box. Regions of very many rectangles (many
    // small layers changed at once) are culled by their bounding box instead.
    constexpr int kMostRectsCulledOneByOne = 32;
    std::vector<QRect> rects;
    if (region.rectCount() <= kMostRectsCulledOneByOne) rects.assign(region.begin(), region.end());
    else rects.push_back(region.boundingRect());
    for (const QRect& box : rects) {
        painter.save();
        if (rects.size() == 1) painter.setClipRegion(region);
        else painter.setClipRect(box);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        {
            m_wholeInsideClips = wholePixelsInside(painter.deviceTransform().mapRect(QRectF(box)));
            GraphicsContext context(painter, FlipY{m_viewSize.height});
            Rect cullRect(box.x(), m_viewSize.height - box.y() - box.height(), box.width(), box.height());
            drawLayer(context, *m_root, m_root->transformToSuperlayer(true), cullRect);
        }
        painter.restore();
    }
    m_wholeInsideClips.reset();
}

// ---- scrolling fast path ---------------------------------------------------------------------------

void LayerCompositor::setScrollGroup(std::function<bool(const Layer&)> isMember) { m_isScrollMember = std::move(isMember); }

namespace {

// Whether all the layer draws is its picture (drawn content or contents image): no background,
// shape, border or sublayers.
bool showsOnlyItsPicture(const Layer& layer, const Layer& shown)
{
    const auto& background = shown.backgroundColor();
    const auto& border = shown.borderColor();
    return layer.sublayers().empty() && !(background && background->alphaComponent() > 0.0)
           && !(shown.borderWidth() > 0.0 && border && border->alphaComponent() > 0.0)
           && !dynamic_cast<const ShapeLayer*>(&shown);
}

QRectF toQRectF(const Rect& r) { return QRectF(r.minX(), r.minY(), r.width(), r.height()); }

// The whole device pixels inside rect (device coordinates); a hair of rounding error is allowed.
QRect wholePixelsInside(const QRectF& rect)
{
    constexpr double kTolerance = 1e-6;
    const int x0 = int(std::ceil(rect.left() - kTolerance)), y0 = int(std::ceil(rect.top() - kTolerance));
    const int x1 = int(std::floor(rect.right() + kTolerance)), y1 = int(std::floor(rect.bottom() + kTolerance));
    return x1 > x0 && y1 > y0 ? QRect(x0, y0, x1 - x0, y1 - y0) : QRect();
}

// Where, in device pixels, layer's sublayers lay an opaque picture over the layer's own: a sublayer
// shown whole (not hidden, full opacity), only moved, whose contents image has no alpha channel
// covers the whole pixels inside its placement (cut by its bounds when it masks to them). Its
// picture is drawn after the layer's and replaces every such pixel, so the layer's picture need not
// be drawn there: the pixels come out the same.
QRegion opaqueSublayerCover(const Layer& layer, const QTransform& toDevice, const QRect& wholeInsideClips)
{
    QRegion covered;
    for (const auto& sublayer : layer.sublayers()) {
        const Layer& shown = sublayer->presentation();
        if (shown.isHidden() || shown.opacity() < 1.0 || sublayer->hasDrawnContent()) continue;
        const QImage& image = shown.contents();
        if (image.isNull() || image.hasAlphaChannel()) continue;
        if (shown.masksToBounds() && shown.cornerRadius() > 0.0) continue;
        const AffineTransform toLayer = sublayer->transformToSuperlayer(true);
        if (toLayer.a != 1.0 || toLayer.b != 0.0 || toLayer.c != 0.0 || toLayer.d != 1.0) continue;
        const double scale = shown.contentsScale() > 0.0 ? shown.contentsScale() : 1.0;
        const Rect bounds = shown.bounds();
        Rect area = Layer::contentsPlacement(shown.contentsGravity(), bounds,
                                             Size{image.width() / scale, image.height() / scale});
        if (shown.masksToBounds()) area = area.intersection(bounds);
        if (area.isEmpty()) continue;
        covered += wholePixelsInside(toDevice.mapRect(toQRectF(toLayer.applyToRect(area)))) & wholeInsideClips;
    }
    return covered;
}

// Whether image placed at device (device pixels) lands one pixel on one whole device pixel: it is
// then copied, not resampled (GraphicsContext::drawImage).
bool landsPixelForPixel(const QRectF& device, QSize image)
{
    constexpr double kTolerance = 1e-3;
    return std::fabs(device.width() - image.width()) <= kTolerance && std::fabs(device.height() - image.height()) <= kTolerance
           && std::fabs(device.x() - std::round(device.x())) <= kTolerance
           && std::fabs(device.y() - std::round(device.y())) <= kTolerance;
}

// Fills a picture that lands pixel for pixel at device (device pixels) with its rows' colours when
// it is marked as rows of one colour (a kept background band): the pixels a copy writes, without
// reading the picture. The clips must be of whole pixels (rectClips). false when it is not filled.
bool fillRowsInDevicePixels(QPainter& painter, const QRectF& device, const QImage& image)
{
    // Most pictures are not marked: they are drawn without the painter's state saved and set for nothing.
    if (!hasRowsOfOneColour(image)) return false;
    painter.save();
    painter.setWorldTransform(painter.deviceTransform().inverted() * painter.worldTransform());
    const bool filled = fillRowsOfOneColour(painter, QPoint(int(std::lround(device.x())), int(std::lround(device.y()))), image);
    painter.restore();
    return filled;
}

// Fills a marked picture that lands pixel for pixel at device as fillRowsInDevicePixels does, but
// only in shown (device pixels), rectangle by rectangle: a kept band mostly covered by opaque
// sublayers fills the strips between them, instead of a fill for each run of rows over its whole box
// that the clip then throws away. The clips must be of whole pixels. false when it is not filled.
bool fillRowsShownInDevicePixels(QPainter& painter, const QRectF& device, const QImage& image, const QRegion& shown)
{
    if (!hasRowsOfOneColour(image)) return false;
    painter.save();
    painter.setWorldTransform(painter.deviceTransform().inverted() * painter.worldTransform());
    const QPoint topLeft(int(std::lround(device.x())), int(std::lround(device.y())));
    bool filled = true;
    for (const QRect& rect : shown) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        // Whether a fill gives a copy's pixels does not depend on the rectangle: only the first can refuse.
        filled = fillRowsOfOneColour(painter, topLeft, image);
        painter.restore();
        if (!filled) break;
    }
    painter.restore();
    return filled;
}

// Draws a picture that is resampled (scaled, or at a fractional place) in bands of device rows.
// Qt's raster engine hands a fill of 96 spans or more to its thread pool and waits for it, and an
// antialiased picture of 32 rows already makes that many (an edge pixel, the inside, an edge pixel
// per row): every marker of a map woke the pool's threads. Each band is the same drawing cut by a
// clip to its rows, so every pixel is sampled and covered as in one drawing, provided the clips
// so far are rectangles (rectClips): a band's rectangle cut from an antialiased clip path would
// round its soft edge anew.
void drawResampledInBands(GraphicsContext& context, const QImage& image, const Rect& placement, double opacity,
                          bool rectClips)
{
    QPainter& painter = context.painter();
    const QTransform toDevice = painter.deviceTransform();
    const QRectF device = toDevice.mapRect(toQRectF(placement));
    if (rectClips && opacity >= 1.0 && toDevice.type() <= QTransform::TxScale && landsPixelForPixel(device, image.size())
        && fillRowsInDevicePixels(painter, device, image))
        return;
    if (!rectClips || toDevice.type() > QTransform::TxScale || device.height() <= kRowsPerBlit
        || landsPixelForPixel(device, image.size())) {
        context.drawImage(image, placement, opacity);
        return;
    }
    QRect rows = device.toAlignedRect();
    if (painter.hasClipping()) rows &= toDevice.mapRect(painter.clipBoundingRect()).toAlignedRect();
    const QTransform world = painter.worldTransform();
    const QTransform deviceToWorld = toDevice.inverted() * world;
    for (int y = rows.top(); y <= rows.bottom(); y += kRowsPerBlit) {
        painter.save();
        painter.setWorldTransform(deviceToWorld);
        painter.setClipRect(QRect(rows.left(), y, rows.width(), std::min(kRowsPerBlit, rows.bottom() + 1 - y)),
                            painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        painter.setWorldTransform(world);
        context.drawImage(image, placement, opacity);
        painter.restore();
    }
}

} // namespace

void LayerCompositor::drawPicture(GraphicsContext& context, Layer& layer, const QImage& image, const Rect& placement,
                                  double opacity)
{
    QPainter& painter = context.painter();
    const QTransform toDevice = painter.deviceTransform();
    QRegion covered;
    if (m_wholeInsideClips && !layer.sublayers().empty() && toDevice.type() <= QTransform::TxScale)
        covered = opaqueSublayerCover(layer, toDevice, *m_wholeInsideClips);
    const bool rectClips = m_wholeInsideClips.has_value();
    if (covered.isEmpty()) {
        drawResampledInBands(context, image, placement, opacity, rectClips);
        return;
    }
    const QRectF device = toDevice.mapRect(toQRectF(placement));
    const QRegion shown = QRegion(device.toAlignedRect()) - covered;
    if (opacity >= 1.0 && landsPixelForPixel(device, image.size()) && fillRowsShownInDevicePixels(painter, device, image, shown))
        return;
    // The clip is set in device pixels, then the drawing goes on in the layer's coordinates.
    const QTransform world = painter.worldTransform();
    painter.save();
    painter.setWorldTransform(toDevice.inverted() * world);
    painter.setClipRegion(shown, Qt::IntersectClip);
    painter.setWorldTransform(world);
    drawResampledInBands(context, image, placement, opacity, rectClips);
    painter.restore();
}

void LayerCompositor::drawLayer(GraphicsContext& context, Layer& layer, const AffineTransform& toSuperlayer,
                                const Rect& cullRect)
{
    const Layer& shown = layer.presentation();
    if (shown.isHidden() || !(shown.opacity() > 0.0)) return;
    GraphicsStateSaver saver(context);
    context.concatCTM(toSuperlayer);
    const Rect bounds = shown.bounds();
    // A layer that shows one picture and nothing else (no background, shape, border or sublayers)
    // is drawn with its opacity as it is: grouped, the picture would be copied into a fresh buffer
    // of its size first and that drawn with the opacity, which gives the same pixels.
    const bool picture = shown.opacity() < 1.0 && showsOnlyItsPicture(layer, shown);
    const bool group = shown.opacity() < 1.0 && !picture;
    const double pictureOpacity = picture ? shown.opacity() : 1.0;
    const std::optional<QRect> outerClips = m_wholeInsideClips;
    if (group) {
        // The group's buffer is composed at its end: what it covers whole is not followed here.
        m_wholeInsideClips.reset();
        // Only what the subtree covers needs the group's buffer.
        context.clipToRect(subtreeBounds(layer));
        context.setAlpha(shown.opacity());
        context.beginTransparencyLayer();
    }
    const bool visible = !bounds.isEmpty() && context.ctm().applyToRect(bounds).intersects(cullRect);
    // The outline is made only for a background or a rounded mask (most layers of a large tree
    // have neither), and once for a layer with both.
    std::optional<BezierPath> madeOutline;
    const auto outline = [&]() -> const BezierPath& {
        if (!madeOutline) madeOutline = boundsPath(bounds, shown.cornerRadius());
        return *madeOutline;
    };

    if (visible) {
        if (const auto& background = shown.backgroundColor(); background && background->alphaComponent() > 0.0) {
            context.setFillColor(*background);
            context.fill(outline());
        }
        if (auto* shape = dynamic_cast<const ShapeLayer*>(&shown)) shape->drawShape(context);
    }
    if (shown.masksToBounds()) {
        // Square corners clip to the bounds as a rectangle (the clip a rectangular outline gives),
        // with no outline built and converted for it: every marker's layer masks to its bounds.
        if (shown.cornerRadius() > 0.0) context.clipToPath(outline());
        else context.clipToRect(bounds);
        const QTransform toDevice = context.painter().deviceTransform();
        if (!m_wholeInsideClips || shown.cornerRadius() > 0.0 || toDevice.type() > QTransform::TxScale)
            m_wholeInsideClips.reset();
        else
            *m_wholeInsideClips &= wholePixelsInside(toDevice.mapRect(toQRectF(bounds)));
    }
    if (visible) {
        if (layer.hasDrawnContent()) {
            Entry& entry = content(layer, shown);
            const Rect placement = Layer::contentsPlacement(shown.contentsGravity(), bounds, entry.contentSize);
            if (const QImage* faded = m_fades.empty() ? nullptr : fadedContent(layer, entry))
                drawPicture(context, layer, *faded, placement, pictureOpacity);
            else if (!entry.content.isNull())
                drawContent(context, layer, entry, placement, pictureOpacity);
        } else if (const QImage& image = shown.contents(); !image.isNull()) {
            double scale = shown.contentsScale() > 0.0 ? shown.contentsScale() : 1.0;
            Size size{image.width() / scale, image.height() / scale};
            drawPicture(context, layer, image, Layer::contentsPlacement(shown.contentsGravity(), bounds, size),
                        pictureOpacity);
        }
    }
    const AffineTransform ctm = layer.sublayers().empty() ? AffineTransform() : context.ctm();
    for (Layer* sublayer : layer.sublayersInDrawingOrder(true)) {
        const AffineTransform toLayer = sublayer->transformToSuperlayer(true);
        // A leaf outside the region to draw costs no state change (most markers of a large tree).
        if (sublayer->sublayers().empty()) {
            const Layer& leaf = sublayer->presentation();
            Rect area = toLayer.concatenating(ctm).applyToRect(leaf.bounds());
            if (leaf.isHidden() || !area.intersects(cullRect)) continue;
        }
        drawLayer(context, *sublayer, toLayer, cullRect);
    }
    if (visible && shown.borderWidth() > 0.0) {
        if (const auto& border = shown.borderColor(); border && border->alphaComponent() > 0.0) {
            double w = shown.borderWidth();
            BezierPath path = boundsPath(bounds.insetBy(w / 2, w / 2), std::max(0.0, shown.cornerRadius() - w / 2));
            path.setLineWidth(w);
            context.setStrokeColor(*border);
            context.stroke(path);
        }
    }
    if (group) context.endTransparencyLayer();
    m_wholeInsideClips = outerClips;
}

namespace {

// How much larger than the content (pixels, each way) a buffer made for a new size is, and how
// much larger it may be and still be drawn into.
constexpr int kBufferRoom = 128;

// Whether buffer can be drawn into for content of pixels: it holds them, is not much larger, and
// no view of it is left (a cross-fade may hold one).
bool bufferHolds(const QImage& buffer, QSize pixels)
{
    return !buffer.isNull() && buffer.isDetached() && buffer.width() >= pixels.width() && buffer.height() >= pixels.height()
           && buffer.width() <= pixels.width() + 2 * kBufferRoom && buffer.height() <= pixels.height() + 2 * kBufferRoom;
}

// An image of buffer's top-left pixels: a view that keeps the buffer alive while it lives, so
// that a copy held after the buffer is replaced still shows its pixels.
QImage viewOf(const QImage& buffer, QSize pixels)
{
    auto* hold = new QImage(buffer);
    return QImage(const_cast<uchar*>(buffer.constBits()), pixels.width(), pixels.height(), buffer.bytesPerLine(),
                  buffer.format(), [](void* held) { delete static_cast<QImage*>(held); }, hold);
}

// Small layers are drawn on a per-thread scratch image and their pixels copied into the layer's
// kept buffer: Qt makes a paint engine (several allocations and its set-up) for every image painted
// on, so the scratch's engine, made once, serves every small drawing, and its memory stays warm
// from one drawing to the next. A larger layer is drawn on its buffer straight: copying it would
// cost more than an engine. The scratch may be larger than what is drawn: only its top-left pixels
// of that size are cleared, drawn on and copied; what strays beyond them is never read.
constexpr int kMostScratchSide = 256;

struct Scratch {
    QImage image;
    bool inUse = false; // a drawing on it that draws layers of its own draws those on their buffers
};

// The thread's scratch for a drawing of pixels, while it lives; none for a partial redraw (drawn
// over the kept pixels), for pixels too large, or while the scratch is taken.
class ScratchLease {
public:
    ScratchLease(QSize pixels, bool wanted)
    {
        thread_local Scratch scratch;
        if (!wanted || scratch.inUse || pixels.width() > kMostScratchSide || pixels.height() > kMostScratchSide)
            return;
        if (scratch.image.width() < pixels.width() || scratch.image.height() < pixels.height())
            scratch.image = QImage(pixels.expandedTo(scratch.image.size()), QImage::Format_ARGB32_Premultiplied);
        scratch.inUse = true;
        m_scratch = &scratch;
    }
    ~ScratchLease()
    {
        if (m_scratch) m_scratch->inUse = false;
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    QImage* image() const { return m_scratch ? &m_scratch->image : nullptr; }

private:
    Scratch* m_scratch = nullptr;
};

// The top-left pixels of from copied into to, or of image cleared (premultiplied 32-bit images).
void copyTopLeft(const QImage& from, QImage& to, QSize pixels)
{
    const uchar* source = from.constBits();
    uchar* target = to.bits();
    const qsizetype sourceStride = from.bytesPerLine(), targetStride = to.bytesPerLine();
    const size_t rowBytes = size_t(pixels.width()) * 4;
    for (int y = 0; y < pixels.height(); ++y) std::memcpy(target + y * targetStride, source + y * sourceStride, rowBytes);
}

void clearTopLeft(QImage& image, QSize pixels)
{
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const size_t rowBytes = size_t(pixels.width()) * 4;
    for (int y = 0; y < pixels.height(); ++y) std::memset(bits + y * stride, 0, rowBytes);
}

// The content's pixels (pixels of them, top-left origin, bounds drawn at scale) that hold what
// the layer draws: the whole pixels around its drawn rect, or all of them.
QRect drawnPixels(const std::optional<Rect>& drawn, const Rect& bounds, double scale, QSize pixels)
{
    const QRect whole(QPoint(), pixels);
    if (!drawn) return whole;
    // y grows upwards from the bottom row, rows count down from the top one.
    const auto column = [&](double x) { return std::clamp((x - bounds.minX()) * scale, 0.0, double(pixels.width())); };
    const auto row = [&](double y) {
        return std::clamp(pixels.height() - (y - bounds.minY()) * scale, 0.0, double(pixels.height()));
    };
    const int left = int(std::floor(column(drawn->minX()))), right = int(std::ceil(column(drawn->maxX())));
    const int top = int(std::floor(row(drawn->maxY()))), bottom = int(std::ceil(row(drawn->minY())));
    // Drawing nothing at all is rare enough to be kept whole.
    return right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : whole;
}

} // namespace

LayerCompositor::Entry& LayerCompositor::content(Layer& layer, const Layer& shown)
{
    Entry& entry = m_entries[&layer];
    const double scale = shown.contentsScale() > 0.0 ? shown.contentsScale() : 1.0;
    const Rect bounds = shown.bounds();
    const bool arrived = entry.drawnOnTheWay && bounds == layer.bounds();
    if (!layer.needsDisplay() && !arrived && !entry.content.isNull() && entry.contentScale == scale) return entry;
    // The layer's pixel buffer is drawn over again when it holds the size asked for and its pixels
    // are nobody else's (a fade may still show them): a layer of a large view at 2x is tens of
    // megabytes, and a fresh buffer of that size is paid for again in page faults at every redraw.
    // The content is a view of the buffer's top-left corner: a live resize or a divider drag, which
    // changes the size a little at every step, draws into the same buffer.
    entry.content = QImage(); // lets go of its hold on the buffer
    entry.whole = QImage();
    // A part asked for with setNeedsDisplayInRect is drawn over the content kept when that
    // content is still the layer's own at this size and scale.
    bool partial = layer.needsDisplay() && layer.needsDisplayRect() && !arrived && entry.contentSize == bounds.size &&
                   entry.contentScale == scale;
    const Rect part = partial ? *layer.needsDisplayRect() : Rect();
    entry.contentSize = bounds.size;
    entry.contentScale = scale;
    entry.drawnOnTheWay = bounds != layer.bounds();
    layer.clearNeedsDisplay();
    if (bounds.isEmpty()) return entry;
    const QSize pixels(std::max(1, int(std::ceil(bounds.width() * scale))), std::max(1, int(std::ceil(bounds.height() * scale))));
    // Only the pixels the layer draws in are kept, cleared, drawn and composited.
    const QRect drawn = drawnPixels(layer.drawnContentRect(), bounds, scale, pixels);
    partial = partial && drawn == entry.part;
    entry.pixels = pixels;
    entry.part = drawn;
    if (!bufferHolds(entry.buffer, drawn.size())) {
        // The first buffer has the size asked for; one made because the size changed has room to
        // change on.
        const QSize room = entry.buffer.isNull() ? drawn.size() : drawn.size() + QSize(kBufferRoom, kBufferRoom);
        entry.buffer = QImage(room, QImage::Format_ARGB32_Premultiplied);
        ++m_contentBuffers;
        partial = false;
    }
    const ScratchLease scratch(drawn.size(), !partial);
    QImage view;
    QImage* canvas = scratch.image();
    if (canvas) {
        clearTopLeft(*canvas, drawn.size());
    } else {
        view = viewOf(entry.buffer, drawn.size());
        view.setDevicePixelRatio(1.0);
        if (!partial) view.fill(Qt::transparent);
        canvas = &view;
    }
    {
        // As BitmapContext draws: bounds in points, y up, from the bottom-left corner of all of the
        // content's pixels, of which the image holds the part drawn (moved by whole pixels, which
        // keeps the coordinates' arithmetic exact where the bounds begin at 0).
        QPainter painter(canvas);
        painter.translate(-drawn.x(), pixels.height() - drawn.y());
        painter.scale(scale, -scale);
        GraphicsContext context(painter, PainterOfItsOwn{});
        context.translateCTM(-bounds.minX(), -bounds.minY());
        if (partial) {
            // Whole pixels, so that no edge pixel is left half cleared.
            const double x0 = std::floor((part.minX() - bounds.minX()) * scale) / scale;
            const double y0 = std::floor((part.minY() - bounds.minY()) * scale) / scale;
            const double x1 = std::ceil((part.maxX() - bounds.minX()) * scale) / scale;
            const double y1 = std::ceil((part.maxY() - bounds.minY()) * scale) / scale;
            const Rect userPart(bounds.minX() + x0, bounds.minY() + y0, x1 - x0, y1 - y0);
            context.clipToRect(userPart);
            context.clearRect(userPart);
        }
        layer.drawContent(context);
    }
    ++m_contentDraws;
    if (!scratch.image()) {
        view.setDevicePixelRatio(scale);
        entry.content = std::move(view);
        return entry;
    }
    copyTopLeft(*canvas, entry.buffer, drawn.size());
    if (entry.buffer.size() == drawn.size()) {
        // The buffer itself, shared: set while it is still only the entry's, so that nothing copies it.
        entry.buffer.setDevicePixelRatio(scale);
        entry.content = entry.buffer;
    } else {
        entry.content = viewOf(entry.buffer, drawn.size());
        entry.content.setDevicePixelRatio(scale);
    }
    return entry;
}

void LayerCompositor::drawContent(GraphicsContext& context, Layer& layer, Entry& entry, const Rect& placement,
                                  double opacity)
{
    const QRect& part = entry.part;
    if (part == QRect(QPoint(), entry.pixels)) {
        drawPicture(context, layer, entry.content, placement, opacity);
        return;
    }
    // As GraphicsContext::drawImage decides to copy: bounds y up to device y down, no more than a
    // scale, landing pixel for pixel.
    const QTransform toDevice = context.painter().deviceTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0.0 || toDevice.m22() >= 0.0
        || !landsPixelForPixel(toDevice.mapRect(toQRectF(placement)), entry.pixels)) {
        drawPicture(context, layer, wholeContent(entry), placement, opacity);
        return;
    }
    const double perColumn = placement.width() / entry.pixels.width();
    const double perRow = placement.height() / entry.pixels.height();
    const Rect at(placement.minX() + part.x() * perColumn, placement.maxY() - (part.y() + part.height()) * perRow,
                  part.width() * perColumn, part.height() * perRow);
    drawPicture(context, layer, entry.content, at, opacity);
}

const QImage& LayerCompositor::wholeContent(Entry& entry)
{
    if (entry.content.isNull() || entry.part == QRect(QPoint(), entry.pixels)) return entry.content;
    if (entry.whole.isNull()) {
        QImage whole(entry.pixels, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        const QRect& part = entry.part;
        for (int y = 0; y < part.height(); ++y)
            std::memcpy(whole.scanLine(part.y() + y) + part.x() * 4, entry.content.constScanLine(y), size_t(part.width()) * 4);
        whole.setDevicePixelRatio(entry.content.devicePixelRatio());
        entry.whole = std::move(whole);
    }
    return entry.whole;
}

// ---- content cross-fades ---------------------------------------------------------------------------

void LayerCompositor::beginFade(const Layer& layer)
{
    // The layer's setNeedsDisplay added the animation just before telling: it began now.
    BasicAnimationPtr animation = layer.animationForKey(LayerKeys::contents);
    if (!animation) return;
    const double now = LayerAnimationClock::shared().now();
    Fade& fade = m_fades[&layer];
    if (fade.animation == animation) return;
    // What is shown now: the mix of a fade still running, else the content drawn last.
    QImage shown;
    if (fade.animation && !fade.shown.isNull() && now < fade.begin + fade.animation->duration()) shown = fade.shown;
    else if (const auto entry = m_entries.find(&layer); entry != m_entries.end()) shown = wholeContent(entry->second);
    fade = Fade{std::move(animation), now, std::move(shown), QImage()};
}

const QImage* LayerCompositor::fadedContent(const Layer& layer, Entry& entry)
{
    const auto it = m_fades.find(&layer);
    if (it == m_fades.end()) return nullptr;
    Fade& fade = it->second;
    if (layer.animationForKey(LayerKeys::contents) != fade.animation || entry.content.isNull()) {
        m_fades.erase(it); // ended, or nothing to fade to
        return nullptr;
    }
    const BasicAnimation& animation = *fade.animation;
    const double elapsed = LayerAnimationClock::shared().frameTime() - fade.begin;
    const double fraction = animation.duration() > 0.0 ? std::clamp(elapsed / animation.duration(), 0.0, 1.0) : 1.0;
    const double progress = animation.timingFunction() ? animation.timingFunction()->valueAt(fraction) : fraction;
    // from × (1 − progress) + content × progress, channel by channel (premultiplied), in the
    // content's pixels.
    QImage to = wholeContent(entry).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage from = fade.from.isNull() ? QImage() : fade.from.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!from.isNull() && from.size() != to.size())
        from = from.scaled(to.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage mix(to.size(), QImage::Format_ARGB32_Premultiplied);
    const uint weight = uint(std::lround(progress * 256.0));
    for (int y = 0; y < mix.height(); ++y) {
        const QRgb* next = reinterpret_cast<const QRgb*>(to.constScanLine(y));
        const QRgb* before = from.isNull() ? nullptr : reinterpret_cast<const QRgb*>(from.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(mix.scanLine(y));
        for (int x = 0; x < mix.width(); ++x) {
            const QRgb a = before ? before[x] : 0, b = next[x];
            const auto channel = [&](int shift) {
                const uint ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
                return ((ca * (256 - weight) + cb * weight + 128) >> 8) << shift;
            };
            out[x] = channel(24) | channel(16) | channel(8) | channel(0);
        }
    }
    mix.setDevicePixelRatio(entry.content.devicePixelRatio());
    fade.shown = std::move(mix);
    return &fade.shown;
}

} // namespace platform
