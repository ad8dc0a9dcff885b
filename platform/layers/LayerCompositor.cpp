#include "platform/layers/LayerCompositor.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/ShapeLayer.h"

#include <QPainter>
#include <cmath>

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
    m_dirty.clear();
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

void LayerCompositor::layerDidChange(Layer& layer, Change)
{
    m_dirty.insert(&layer);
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

void LayerCompositor::damageSubtree(const Layer& layer, const AffineTransform& toView, bool hidden)
{
    const Layer& shown = layer.presentation();
    hidden = hidden || shown.isHidden();
    QRectF now = hidden ? QRectF() : viewRect(toView, shown.bounds());
    Entry& entry = m_entries[&layer];
    m_damage += entry.lastViewRect.toAlignedRect();
    m_damage += now.toAlignedRect();
    entry.lastViewRect = now;
    for (const auto& sublayer : layer.sublayers())
        damageSubtree(*sublayer, sublayer->transformToSuperlayer(true).concatenating(toView), hidden);
}

QRegion LayerCompositor::takeDamage()
{
    m_damageSignalled = false;
    if (m_root && !m_dirty.empty()) {
        // A layer whose ancestor is also dirty is covered by the ancestor's walk.
        std::vector<Layer*> tops;
        for (Layer* layer : m_dirty) {
            bool covered = false;
            for (Layer* up = layer->superlayer(); up && !covered; up = up->superlayer()) covered = m_dirty.count(up);
            if (!covered) tops.push_back(layer);
        }
        for (Layer* layer : tops) {
            if (layer->host() != this) continue;
            bool hidden = false;
            for (Layer* up = layer->superlayer(); up; up = up->superlayer()) hidden = hidden || up->presentation().isHidden();
            damageSubtree(*layer, layer->transformToLayer(nullptr, true).concatenating(rootToView()), hidden);
        }
    }
    m_dirty.clear();
    QRegion damage = m_damage.intersected(QRect(0, 0, int(std::ceil(m_viewSize.width)), int(std::ceil(m_viewSize.height))));
    m_damage = QRegion();
    return damage;
}

// ---- drawing ---------------------------------------------------------------------------------------

void LayerCompositor::paint(QPainter& painter, const QRegion& region)
{
    if (!m_root || region.isEmpty()) return;
    m_root->layoutIfNeeded();
    painter.save();
    painter.setClipRegion(region);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    {
        GraphicsContext context(painter, FlipY{m_viewSize.height});
        QRectF box = region.boundingRect();
        Rect cullRect(box.x(), m_viewSize.height - box.y() - box.height(), box.width(), box.height());
        context.concatCTM(m_root->transformToSuperlayer(true));
        drawLayer(context, *m_root, cullRect);
    }
    painter.restore();
}

void LayerCompositor::drawLayer(GraphicsContext& context, Layer& layer, const Rect& cullRect)
{
    const Layer& shown = layer.presentation();
    if (shown.isHidden() || !(shown.opacity() > 0.0)) return;
    GraphicsStateSaver saver(context);
    const Rect bounds = shown.bounds();
    const bool group = shown.opacity() < 1.0;
    if (group) {
        // Only what the subtree covers needs the group's buffer.
        context.clipToRect(subtreeBounds(layer));
        context.setAlpha(shown.opacity());
        context.beginTransparencyLayer();
    }
    const bool visible = !bounds.isEmpty() && context.ctm().applyToRect(bounds).intersects(cullRect);
    const BezierPath outline = boundsPath(bounds, shown.cornerRadius());

    if (visible) {
        if (const auto& background = shown.backgroundColor(); background && background->alphaComponent() > 0.0) {
            context.setFillColor(*background);
            context.fill(outline);
        }
        if (auto* shape = dynamic_cast<const ShapeLayer*>(&shown)) shape->drawShape(context);
    }
    if (shown.masksToBounds()) context.clipToPath(outline);
    if (visible) {
        if (layer.hasDrawnContent()) {
            const Entry& entry = content(layer, shown);
            if (!entry.content.isNull())
                context.drawImage(entry.content, Layer::contentsPlacement(shown.contentsGravity(), bounds, entry.contentSize));
        } else if (const QImage& image = shown.contents(); !image.isNull()) {
            double scale = shown.contentsScale() > 0.0 ? shown.contentsScale() : 1.0;
            Size size{image.width() / scale, image.height() / scale};
            context.drawImage(image, Layer::contentsPlacement(shown.contentsGravity(), bounds, size));
        }
    }
    const AffineTransform ctm = layer.sublayers().empty() ? AffineTransform() : context.ctm();
    for (Layer* sublayer : layer.sublayersInDrawingOrder(true)) {
        // A leaf outside the region to draw costs no state change (most markers of a large tree).
        if (sublayer->sublayers().empty()) {
            const Layer& leaf = sublayer->presentation();
            Rect area = sublayer->transformToSuperlayer(true).concatenating(ctm).applyToRect(leaf.bounds());
            if (leaf.isHidden() || !area.intersects(cullRect)) continue;
        }
        GraphicsStateSaver sublayerSaver(context);
        context.concatCTM(sublayer->transformToSuperlayer(true));
        drawLayer(context, *sublayer, cullRect);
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
}

const LayerCompositor::Entry& LayerCompositor::content(Layer& layer, const Layer& shown)
{
    Entry& entry = m_entries[&layer];
    const double scale = shown.contentsScale() > 0.0 ? shown.contentsScale() : 1.0;
    if (!layer.needsDisplay() && !entry.content.isNull() && entry.contentScale == scale) return entry;
    const Rect bounds = shown.bounds();
    entry.content = QImage();
    entry.contentSize = bounds.size;
    entry.contentScale = scale;
    layer.clearNeedsDisplay();
    if (bounds.isEmpty()) return entry;
    BitmapContext bitmap(bounds.size, scale);
    bitmap.context().translateCTM(-bounds.minX(), -bounds.minY());
    layer.drawContent(bitmap.context());
    ++m_contentDraws;
    entry.content = bitmap.takeImage();
    return entry;
}

} // namespace platform
