/*
 * Keeps a tree of layers, the model state of each and the animations running on it. A property
 * change writes the model value at once, may start an animation from the value shown before, and
 * tells the host, which is found through the root of the tree. During an animation the values to
 * show come from a presentation copy, built from the model state and the running animations and
 * reused within a clock frame until something changes. As time advances, ended animations are
 * dropped and their completions handed to the caller. Animations take missing timing, and their
 * completion tickets, from the current transaction.
 */
#include "platform/layers/Layer.h"

#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/layers/LayerAnimationClock.h"

#include <algorithm>
#include <cmath>

namespace platform {

// The same strings name a property in actions, in animation key paths and in key-value access, so
// one key leads from a change to its animation and on to the presented value.
const QString LayerKeys::bounds = QStringLiteral("bounds");
const QString LayerKeys::position = QStringLiteral("position");
const QString LayerKeys::zPosition = QStringLiteral("zPosition");
const QString LayerKeys::anchorPoint = QStringLiteral("anchorPoint");
const QString LayerKeys::transform = QStringLiteral("transform");
const QString LayerKeys::sublayerTransform = QStringLiteral("sublayerTransform");
const QString LayerKeys::opacity = QStringLiteral("opacity");
const QString LayerKeys::hidden = QStringLiteral("hidden");
const QString LayerKeys::masksToBounds = QStringLiteral("masksToBounds");
const QString LayerKeys::backgroundColor = QStringLiteral("backgroundColor");
const QString LayerKeys::borderColor = QStringLiteral("borderColor");
const QString LayerKeys::borderWidth = QStringLiteral("borderWidth");
const QString LayerKeys::cornerRadius = QStringLiteral("cornerRadius");
const QString LayerKeys::contents = QStringLiteral("contents");
const QString LayerKeys::contentsScale = QStringLiteral("contentsScale");

namespace {

LayerValue colorValue(const std::optional<Color>& color) { return color ? LayerValue(*color) : LayerValue(); }

// Anything but a Color reads as "no color", so an unset color survives the round trip through
// colorValue.
std::optional<Color> colorFrom(const LayerValue& value)
{
    if (auto* c = std::get_if<Color>(&value)) return *c;
    return std::nullopt;
}

} // namespace

// Remembers the commit count at creation. Until that count moves on, runsActions() is false, so
// setting up a new layer starts no implicit animations.
Layer::Layer()
{
    Transaction::ensureOpen();
    m_madeInCommit = Transaction::commitCount();
}

// Takes over state and delegates but not animations, sublayers or superlayer. With no animations
// of its own, the copy's presentation() is the copy itself, which ends the recursion.
Layer::Layer(PresentationCopy, const Layer& other) : m_state(other.m_state), m_delegate(other.m_delegate),
    m_drawingDelegate(other.m_drawingDelegate)
{
}

Layer::~Layer()
{
    // Also without animations: a layer whose last animation was removed stays on the clock's list
    // until its next frame.
    LayerAnimationClock::shared().removeClient(this);
    if (!m_animations.empty()) {
        // The transactions waiting for these animations hear of their end on the next turn, not
        // from inside a destructor.
        auto tickets = std::make_shared<std::vector<Transaction::CompletionTicket>>();
        // The tickets move into shared storage because the animations are destroyed with this
        // layer, before the posted closure runs.
        for (auto& running : m_animations) tickets->push_back(std::move(running.ticket));
        MainQueue::post([tickets] { tickets->clear(); });
    }
    // Sublayers are shared and may outlive this layer, so their plain back pointers must not keep
    // pointing at it.
    for (auto& sublayer : m_sublayers) sublayer->m_superlayer = nullptr;
}

// ---- properties -------------------------------------------------------------------------------

void Layer::setBounds(const Rect& bounds)
{
    // Saved first, as the change overwrites it. Only a new size asks for layout: moving the bounds
    // origin from (0, 0) to (0, 50) shifts the sublayers without laying them out again.
    Size before = m_state.bounds.size;
    changeProperty(LayerKeys::bounds, m_state.bounds, bounds);
    if (before != m_state.bounds.size) {
        setNeedsLayout();
        if (m_needsDisplayOnBoundsChange) setNeedsDisplay();
    }
}

void Layer::setPosition(Point position) { changeProperty(LayerKeys::position, m_state.position, position); }
void Layer::setZPosition(double z) { changeProperty(LayerKeys::zPosition, m_state.zPosition, z); }
void Layer::setAnchorPoint(Point anchor) { changeProperty(LayerKeys::anchorPoint, m_state.anchorPoint, anchor); }
void Layer::setTransform(const Transform3D& t) { changeProperty(LayerKeys::transform, m_state.transform, t); }
void Layer::setSublayerTransform(const Transform3D& t)
{
    changeProperty(LayerKeys::sublayerTransform, m_state.sublayerTransform, t);
}
void Layer::setOpacity(double opacity) { changeProperty(LayerKeys::opacity, m_state.opacity, opacity); }
void Layer::setHidden(bool hidden) { changeProperty(LayerKeys::hidden, m_state.hidden, hidden); }
void Layer::setMasksToBounds(bool masks) { changeProperty(LayerKeys::masksToBounds, m_state.masksToBounds, masks); }
void Layer::setBackgroundColor(const std::optional<Color>& color)
{
    changeProperty(LayerKeys::backgroundColor, m_state.backgroundColor, color);
}
void Layer::setBorderColor(const std::optional<Color>& color)
{
    changeProperty(LayerKeys::borderColor, m_state.borderColor, color);
}
void Layer::setBorderWidth(double width) { changeProperty(LayerKeys::borderWidth, m_state.borderWidth, width); }
void Layer::setCornerRadius(double radius) { changeProperty(LayerKeys::cornerRadius, m_state.cornerRadius, radius); }

void Layer::setContents(const QImage& image)
{
    // Images compare by pixels; the same image object (shared data) is the common unchanged case.
    if (m_state.contents.cacheKey() == image.cacheKey()) return;
    // After the swap `copy` holds the old image, which therefore stays alive until the change has
    // been reported.
    QImage copy = image;
    std::swap(m_state.contents, copy);
    propertyDidChange(LayerKeys::contents);
}

// This key has no entry in valueForKey or setValueForKey, so an animation of it would have no
// value to present.
void Layer::setContentsGravity(ContentsGravity gravity)
{
    if (m_state.contentsGravity == gravity) return;
    m_state.contentsGravity = gravity;
    propertyDidChange(QStringLiteral("contentsGravity"));
}

void Layer::setContentsScale(double scale) { changeProperty(LayerKeys::contentsScale, m_state.contentsScale, scale); }

// Places content of size c in the rectangle b. The y axis points up here: Top aligns with maxY,
// Bottom with minY.
Rect Layer::contentsPlacement(ContentsGravity gravity, const Rect& b, Size c)
{
    // Content without a positive size fills the bounds, which also keeps the divisions below away
    // from zero. The negated comparisons catch NaN too.
    if (gravity == ContentsGravity::Resize || !(c.width > 0.0) || !(c.height > 0.0)) return b;
    if (gravity == ContentsGravity::ResizeAspect || gravity == ContentsGravity::ResizeAspectFill) {
        double sx = b.width() / c.width, sy = b.height() / c.height;
        // For bounds of 200 x 100 at the origin and content of 100 x 100, sx is 2 and sy is 1.
        // ResizeAspect takes 1 and gives 100 x 100 at (50, 0); ResizeAspectFill takes 2 and gives
        // 200 x 200 at (0, -50), overhanging the bounds.
        double s = gravity == ContentsGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
        Size size{c.width * s, c.height * s};
        return Rect(b.midX() - size.width / 2, b.midY() - size.height / 2, size.width, size.height);
    }
    // The remaining gravities keep the content's own size. Both axes start centered and each case
    // moves only the axes it names, so Top stays centered in x and Center needs no case.
    double x = b.midX() - c.width / 2, y = b.midY() - c.height / 2;
    switch (gravity) {
    case ContentsGravity::Top: y = b.maxY() - c.height; break;
    case ContentsGravity::Bottom: y = b.minY(); break;
    case ContentsGravity::Left: x = b.minX(); break;
    case ContentsGravity::Right: x = b.maxX() - c.width; break;
    case ContentsGravity::TopLeft: x = b.minX(), y = b.maxY() - c.height; break;
    case ContentsGravity::TopRight: x = b.maxX() - c.width, y = b.maxY() - c.height; break;
    case ContentsGravity::BottomLeft: x = b.minX(), y = b.minY(); break;
    case ContentsGravity::BottomRight: x = b.maxX() - c.width, y = b.minY(); break;
    default: break;
    }
    return Rect(x, y, c.width, c.height);
}

// The anchor is a fraction of the bounds size, counted from the bounds origin: (0.5, 0.5) in
// bounds (10, 0, 100, 40) is the point (60, 20).
Point Layer::anchorPointInBounds() const
{
    const Rect& b = m_state.bounds;
    return {m_state.anchorPoint.x * b.width() + b.minX(), m_state.anchorPoint.y * b.height() + b.minY()};
}

Rect Layer::frame() const
{
    // The layer's own placement only: the superlayer's sublayer transform is not part of a frame.
    Point anchor = anchorPointInBounds();
    // The anchor moves to the origin first, so that the transform turns and scales around it, and
    // then lands on the position. With bounds (0, 0, 100, 40), anchor (0.5, 0.5), position (200,
    // 100) and no transform, the frame is (150, 80, 100, 40).
    AffineTransform t = AffineTransform::translation(-anchor.x, -anchor.y);
    if (!m_state.transform.isIdentity()) t = t.concatenating(m_state.transform.affinePart());
    t = t.concatenating(AffineTransform::translation(m_state.position.x, m_state.position.y));
    return t.applyToRect(m_state.bounds);
}

// Keeps the bounds origin and splits the frame into bounds size and position. Frame (10, 20, 100,
// 40) with anchor (0.5, 0.5) gives position (60, 40). The transform is not consulted, so frame()
// returns the same rectangle only while the transform leaves it unchanged.
void Layer::setFrame(const Rect& frame)
{
    Rect b = m_state.bounds;
    b.size = frame.size;
    setBounds(b);
    setPosition({frame.minX() + m_state.anchorPoint.x * frame.width(),
                 frame.minY() + m_state.anchorPoint.y * frame.height()});
}

// ---- key-value access ---------------------------------------------------------------------------

LayerValue Layer::valueForKey(const QString& key) const
{
    // Reads the model state, never a running animation. Booleans travel as 1.0 and 0.0; an unknown
    // key, and also "contents", gives a default-constructed value.
    const State& s = m_state;
    if (key == LayerKeys::bounds) return s.bounds;
    if (key == LayerKeys::position) return s.position;
    if (key == LayerKeys::zPosition) return s.zPosition;
    if (key == LayerKeys::anchorPoint) return s.anchorPoint;
    if (key == LayerKeys::transform) return s.transform;
    if (key == LayerKeys::sublayerTransform) return s.sublayerTransform;
    if (key == LayerKeys::opacity) return s.opacity;
    if (key == LayerKeys::hidden) return s.hidden ? 1.0 : 0.0;
    if (key == LayerKeys::masksToBounds) return s.masksToBounds ? 1.0 : 0.0;
    if (key == LayerKeys::backgroundColor) return colorValue(s.backgroundColor);
    if (key == LayerKeys::borderColor) return colorValue(s.borderColor);
    if (key == LayerKeys::borderWidth) return s.borderWidth;
    if (key == LayerKeys::cornerRadius) return s.cornerRadius;
    if (key == LayerKeys::contentsScale) return s.contentsScale;
    return {};
}

// Writes the state directly, with no action, no host notice and no layout request; presentation()
// fills in its copy this way. True means that the key is known, not that the value was stored: a
// value of another type leaves the field as it was, except that it clears a color.
bool Layer::setValueForKey(const QString& key, const LayerValue& value)
{
    State& s = m_state;
    auto number = [&](double& field) {
        if (auto* d = std::get_if<double>(&value)) field = *d;
        return true;
    };
    if (key == LayerKeys::bounds) {
        if (auto* r = std::get_if<Rect>(&value)) s.bounds = *r;
        return true;
    }
    if (key == LayerKeys::position || key == LayerKeys::anchorPoint) {
        if (auto* p = std::get_if<Point>(&value)) (key == LayerKeys::position ? s.position : s.anchorPoint) = *p;
        return true;
    }
    if (key == LayerKeys::transform || key == LayerKeys::sublayerTransform) {
        if (auto* t = std::get_if<Transform3D>(&value)) (key == LayerKeys::transform ? s.transform : s.sublayerTransform) = *t;
        return true;
    }
    if (key == LayerKeys::zPosition) return number(s.zPosition);
    if (key == LayerKeys::opacity) return number(s.opacity);
    if (key == LayerKeys::borderWidth) return number(s.borderWidth);
    if (key == LayerKeys::cornerRadius) return number(s.cornerRadius);
    if (key == LayerKeys::contentsScale) return number(s.contentsScale);
    if (key == LayerKeys::hidden || key == LayerKeys::masksToBounds) {
        if (auto* d = std::get_if<double>(&value)) (key == LayerKeys::hidden ? s.hidden : s.masksToBounds) = *d != 0.0;
        return true;
    }
    if (key == LayerKeys::backgroundColor) {
        s.backgroundColor = colorFrom(value);
        return true;
    }
    if (key == LayerKeys::borderColor) {
        s.borderColor = colorFrom(value);
        return true;
    }
    return false;
}

// The keys that animate implicitly with no action given. Others, such as "hidden" or "contents",
// animate on a change only when the delegate or the actions table supplies an animation.
bool Layer::isAnimatableKey(const QString& key) const
{
    static const QString keys[] = {LayerKeys::bounds, LayerKeys::position, LayerKeys::zPosition,
        LayerKeys::anchorPoint, LayerKeys::transform, LayerKeys::sublayerTransform, LayerKeys::opacity,
        LayerKeys::backgroundColor, LayerKeys::borderColor, LayerKeys::borderWidth, LayerKeys::cornerRadius};
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// ---- actions and changes --------------------------------------------------------------------------

bool Layer::runsActions() const
{
    return Transaction::commitCount() != m_madeInCommit && !Transaction::disableActions();
}

BasicAnimationPtr Layer::actionForKey(const QString& key)
{
    if (!runsActions()) return nullptr;
    // The search goes from delegate to actions table to default animation, and the first answer is
    // final even if the pointer in it is null. A null entry in the table thus switches off the
    // implicit animation of its key.
    if (m_delegate)
        if (auto action = m_delegate->actionForLayer(*this, key)) return *action;
    if (auto it = m_actions.find(key); it != m_actions.end()) return it->second;
    if (isAnimatableKey(key)) return BasicAnimation::animationWithKeyPath(key);
    return nullptr;
}

void Layer::didChangeProperty(const QString& key, const BasicAnimationPtr& action, const LayerValue& shown)
{
    Transaction::ensureOpen();
    // A presentation copy holds all properties, not just the animated ones, so one built before
    // this change would show the old value.
    invalidatePresentation();
    if (action) {
        // The action is a template that may serve many changes, so the key path and from-value are
        // set on a copy.
        BasicAnimationPtr animation = action->copy();
        animation->setKeyPath(key);
        if (!animation->fromValue()) animation->setFromValue(shown);
        addAnimation(animation, key);
    }
    // A property that asks for the content to be drawn again is still a change of the layer (its
    // place, or how its sublayers lie): the host is told both.
    if (needsDisplayForKey(key)) setNeedsDisplay();
    notifyHost(LayerTreeHost::Change::Composite);
}

// Asked on a property change and again while animations advance, so a key accepted here has its
// content redrawn at each step of its animation, not only at the start.
bool Layer::needsDisplayForKey(const QString& key) const { return key == LayerKeys::contentsScale; }

// ---- tree -------------------------------------------------------------------------------------

Layer* Layer::root()
{
    Layer* layer = this;
    while (layer->m_superlayer) layer = layer->m_superlayer;
    return layer;
}

const Layer* Layer::root() const { return const_cast<Layer*>(this)->root(); }

void Layer::setHost(LayerTreeHost* host) { m_host = host; }

// Only the root's host counts. This walks up the tree on each call, so a layer loses its host as
// soon as it is detached.
LayerTreeHost* Layer::host() const { return root()->m_host; }

void Layer::notifyHost(LayerTreeHost::Change change)
{
    if (LayerTreeHost* h = host()) h->layerDidChange(*this, change);
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) { insertSublayer(layer, int(m_sublayers.size())); }

// Moves the layer here from wherever it was. The index counts positions in the list after the
// layer has left its old place.
void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, int index)
{
    if (!layer || layer.get() == this) return;
    BR_ASSERT(!layer->m_host);
    // `layer` may refer to an element of the very list that the detach erases from, so the work
    // goes on with an own reference.
    std::shared_ptr<Layer> keep = layer;
    keep->detachFromSuperlayer();
    // Clamped after the detach, because the list may just have become shorter. Adding A again to
    // A, B, C passes index 3; B, C remain, the index becomes 2 and the result is B, C, A.
    index = std::clamp(index, 0, int(m_sublayers.size()));
    m_sublayers.insert(m_sublayers.begin() + index, keep);
    keep->m_superlayer = this;
    Transaction::ensureOpen();
    keep->notifyHost(LayerTreeHost::Change::Composite);
}

void Layer::removeFromSuperlayer()
{
    if (!m_superlayer) return;
    Transaction::ensureOpen();
    // The superlayer's list may hold the last reference, and this layer must live until the method
    // returns.
    std::shared_ptr<Layer> keep = shared_from_this();
    detachFromSuperlayer();
}

void Layer::detachFromSuperlayer()
{
    if (!m_superlayer) return;
    // The host is told while the layer is still linked, since host() finds it through the
    // superlayer.
    if (LayerTreeHost* h = host()) h->layerWillLeaveTree(*this);
    auto& siblings = m_superlayer->m_sublayers;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& l) { return l.get() == this; });
    m_superlayer = nullptr;
    // Erasing may drop a reference to this layer, so it comes last; both callers hold one of their
    // own meanwhile.
    if (it != siblings.end()) siblings.erase(it);
}

// Back to front: ascending zPosition, with equal values in list order, so z values 0, 5, 0 draw
// first, third, second. The pointers own nothing and hold only while the sublayers stay in place.
std::vector<Layer*> Layer::sublayersInDrawingOrder(bool presentation) const
{
    std::vector<Layer*> order;
    if (m_sublayers.empty()) return order;
    order.reserve(m_sublayers.size());
    for (const auto& l : m_sublayers) order.push_back(l.get());
    bool sorted = true;
    for (size_t i = 1; i < order.size() && sorted; ++i)
        sorted = order[i - 1]->m_state.zPosition <= order[i]->m_state.zPosition;
    // The model order is often sorted already and then needs no sort. Presented z values can
    // differ from the model ones checked above, so that case is sorted regardless.
    if (presentation || !sorted)
        std::stable_sort(order.begin(), order.end(), [presentation](Layer* a, Layer* b) {
            if (presentation) return a->presentation().zPosition() < b->presentation().zPosition();
            return a->m_state.zPosition < b->m_state.zPosition;
        });
    return order;
}

void Layer::setDelegate(LayerDelegate* delegate)
{
    m_delegate = delegate;
    // Finds out once whether the delegate can also draw; a null or non-drawing delegate leaves
    // this null.
    m_drawingDelegate = dynamic_cast<LayerDrawingDelegate*>(delegate);
}

// ---- drawing and layout ---------------------------------------------------------------------------

void Layer::setNeedsDisplayInRect(const Rect& rect)
{
    // Areas outside the bounds ask for nothing. Unlike setNeedsDisplay(), a partial redraw runs no
    // action for "contents".
    const Rect part = rect.intersection(m_state.bounds);
    if (part.isEmpty()) return;
    // A set flag without a rectangle means that the whole layer is due. Partial requests grow into
    // one enclosing rectangle: (0, 0, 10, 10) and (90, 0, 10, 10) become (0, 0, 100, 10).
    if (!m_needsDisplay) m_needsDisplayRect = part;
    else if (m_needsDisplayRect) m_needsDisplayRect = m_needsDisplayRect->unionWith(part);
    else return; // all of it is drawn again anyway
    m_needsDisplay = true;
    notifyHost(LayerTreeHost::Change::Content);
}

void Layer::setNeedsDisplay()
{
    m_needsDisplay = true;
    m_needsDisplayRect.reset();
    // A change of drawn content runs the action for "contents": an animation of it is a cross-fade
    // from the content shown to the new one, which the host draws while the animation runs (its
    // duration set here, so that the host can read it off the running copy).
    if (hasDrawnContent()) {
        if (BasicAnimationPtr action = actionForKey(LayerKeys::contents)) {
            BasicAnimationPtr fade = action->copy();
            fade->setKeyPath(LayerKeys::contents);
            // An animation without a duration of its own takes the transaction's. It is written on
            // the copy, so the action stays reusable with other transactions.
            if (!(fade->duration() > 0.0)) fade->setDuration(Transaction::animationDuration());
            addAnimation(fade, LayerKeys::contents);
        }
    }
    notifyHost(LayerTreeHost::Change::Content);
}

bool Layer::hasDrawnContent() const { return m_drawingDelegate || drawsOwnContent(); }

void Layer::drawContent(GraphicsContext& context)
{
    if (m_drawingDelegate)
        m_drawingDelegate->drawLayer(*this, context);
    else
        // A layer drawing itself draws the values shown, so that its animated properties move.
        const_cast<Layer&>(presentation()).drawInContext(context);
}

// Only a drawing delegate can name a rectangle; a layer that draws itself gives none.
std::optional<Rect> Layer::drawnContentRect() const
{
    return m_drawingDelegate ? m_drawingDelegate->drawnRectOfLayer(*this) : std::nullopt;
}

void Layer::setNeedsLayout() { m_needsLayout = true; }

void Layer::layoutIfNeeded()
{
    if (m_needsLayout) {
        // Cleared before the layout, so that a request made during it is kept for the next pass.
        // Sublayers follow their superlayer, so sizes set by its layout are acted on in the same
        // pass.
        m_needsLayout = false;
        layoutSublayers();
    }
    // Copied: layout may add or remove sublayers.
    auto sublayers = m_sublayers;
    for (auto& sublayer : sublayers) sublayer->layoutIfNeeded();
}

void Layer::layoutSublayers()
{
    if (m_delegate) m_delegate->layoutSublayersOfLayer(*this);
}

// ---- coordinates and hit testing -------------------------------------------------------------------

AffineTransform Layer::transformToSuperlayer(bool presentation) const
{
    // Only the state comes from the presentation copy. The copy has no link to the tree, so the
    // superlayer below is read from this layer.
    const Layer& l = presentation ? this->presentation() : *this;
    const State& s = l.m_state;
    Point anchor = l.anchorPointInBounds();
    AffineTransform t = AffineTransform::translation(-anchor.x, -anchor.y);
    if (!s.transform.isIdentity()) t = t.concatenating(s.transform.affinePart());
    t = t.concatenating(AffineTransform::translation(s.position.x, s.position.y));
    if (m_superlayer) {
        const Layer& sup = presentation ? m_superlayer->presentation() : *m_superlayer;
        if (!sup.m_state.sublayerTransform.isIdentity()) {
            // The superlayer's sublayer transform works around the superlayer's anchor point, in
            // the coordinates where this layer has just been placed: shift the anchor to the
            // origin, transform, shift back.
            Point a = sup.anchorPointInBounds();
            t = t.concatenating(AffineTransform::translation(-a.x, -a.y))
                    .concatenating(sup.m_state.sublayerTransform.affinePart())
                    .concatenating(AffineTransform::translation(a.x, a.y));
        }
    }
    return t;
}

// Maps this layer's coordinates to those of `other`, or to the root's when it is null. Both paths
// run up to the root and the second is inverted, which needs both layers in one tree. For plain
// offsets of 10 and 30 from the root, x = 0 becomes 10 and then -20.
AffineTransform Layer::transformToLayer(const Layer* other, bool presentation) const
{
    AffineTransform toRoot;
    for (const Layer* l = this; l->m_superlayer; l = l->m_superlayer)
        toRoot = toRoot.concatenating(l->transformToSuperlayer(presentation));
    if (!other) return toRoot;
    AffineTransform otherToRoot;
    for (const Layer* l = other; l->m_superlayer; l = l->m_superlayer)
        otherToRoot = otherToRoot.concatenating(l->transformToSuperlayer(presentation));
    return toRoot.concatenating(otherToRoot.inverted());
}

Point Layer::convertPointToLayer(Point p, const Layer* other) const { return transformToLayer(other).apply(p); }

Point Layer::convertPointFromLayer(Point p, const Layer* other) const
{
    // `other` is where the point comes from, so the map to it is inverted; null again stands for
    // the root.
    return transformToLayer(other).inverted().apply(p);
}

Rect Layer::convertRectToLayer(const Rect& r, const Layer* other) const
{
    return transformToLayer(other).applyToRect(r);
}

// Takes a point in the superlayer's coordinates and works on model values, so a moving layer is
// hit at its destination. A hidden layer hides its whole subtree from the test; opacity plays no
// part.
std::shared_ptr<Layer> Layer::hitTest(Point p)
{
    if (m_state.hidden) return nullptr;
    AffineTransform toSuperlayer = transformToSuperlayer();
    // A layer squashed flat (a zero scale) covers nothing.
    if (toSuperlayer.a * toSuperlayer.d - toSuperlayer.b * toSuperlayer.c == 0.0) return nullptr;
    Point q = toSuperlayer.inverted().apply(p);
    // Without masking, sublayers reaching beyond the bounds can still be hit, so the layer's own
    // bounds are checked only at the end.
    if (m_state.masksToBounds && !containsPoint(q)) return nullptr;
    auto order = sublayersInDrawingOrder();
    // Drawing order runs back to front, so the reverse walk finds the frontmost sublayer first,
    // and sublayers win over the layer itself.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (auto hit = (*it)->hitTest(q)) return hit;
    return containsPoint(q) ? shared_from_this() : nullptr;
}

// ---- animations ---------------------------------------------------------------------------------

void Layer::addAnimation(const BasicAnimationPtr& animation, const QString& key)
{
    if (!animation) return;
    Transaction::ensureOpen();
    RunningAnimation running;
    // An empty key falls back to the key path for later lookup, but only a key passed in replaces
    // a running animation. Two animations added without a key can therefore run side by side under
    // the same name.
    running.key = key.isEmpty() ? animation->keyPath() : key;
    running.animation = animation->copy();
    // Timing and duration are settled now, on the running copy and its entry, because later frames
    // run outside the transaction that supplies them.
    if (!running.animation->timingFunction()) running.animation->setTimingFunction(Transaction::animationTimingFunction());
    running.duration = animation->duration() > 0.0 ? animation->duration() : Transaction::animationDuration();
    running.ticket = Transaction::takeCompletionTicket();
    if (!key.isEmpty()) removeAnimation(key);
    // The clock decides the begin time and learns of the duration, so that it knows when the
    // animation is due to end.
    running.beginTime = LayerAnimationClock::shared().addAnimation(this, running.duration);
    m_animations.push_back(std::move(running));
    invalidatePresentation();
    notifyHost(LayerTreeHost::Change::Composite);
}

void Layer::removeAnimation(const QString& key)
{
    auto it = std::find_if(m_animations.begin(), m_animations.end(), [&](const auto& r) { return r.key == key; });
    if (it == m_animations.end()) return;
    // Moved out so that the animation and its ticket outlive the entry. `key` may be a reference
    // into that entry, as when removeAllAnimations() calls, and must not be read from here on.
    RunningAnimation removed = std::move(*it);
    m_animations.erase(it);
    invalidatePresentation();
    notifyHost(LayerTreeHost::Change::Composite);
    // Reported on the next turn: the removal may happen inside a property change.
    auto ticket = std::make_shared<Transaction::CompletionTicket>(std::move(removed.ticket));
    // The animation's own completion runs before the ticket is released, so a transaction waiting
    // for the ticket hears of the end afterwards.
    MainQueue::post([animation = removed.animation, ticket] {
        if (animation->completion()) animation->completion()(false);
        ticket->release();
    });
}

// Removes from the front until none is left. The front entry is the first match for its own key,
// so each pass removes exactly that one, even when keys repeat.
void Layer::removeAllAnimations()
{
    while (!m_animations.empty()) removeAnimation(m_animations.front().key);
}

// Returns the running copy, not the object passed to addAnimation(); with repeated keys, the one
// added first.
BasicAnimationPtr Layer::animationForKey(const QString& key) const
{
    for (const auto& r : m_animations)
        if (r.key == key) return r.animation;
    return nullptr;
}

std::vector<QString> Layer::animationKeys() const
{
    std::vector<QString> keys;
    for (const auto& r : m_animations) keys.push_back(r.key);
    return keys;
}

std::unique_ptr<Layer> Layer::makePresentationCopy() const
{
    return std::unique_ptr<Layer>(new Layer(PresentationCopy{}, *this));
}

// Without animations this is the layer itself, not a copy. Otherwise the reference is good only
// until the next change or rebuild, so callers should not keep it.
const Layer& Layer::presentation() const
{
    if (m_animations.empty()) return *this;
    auto& clock = LayerAnimationClock::shared();
    // Calls within one clock frame share a copy, so drawing and sorting see the same values and
    // the animations are evaluated once.
    if (m_presentation && m_presentationFrame == clock.frameNumber()) return *m_presentation;
    m_presentation = makePresentationCopy();
    m_presentationFrame = clock.frameNumber();
    double time = clock.frameTime();
    for (const auto& r : m_animations) {
        // Begun at 10.0 with duration 0.5, an animation at time 10.2 is at 0.4. A zero duration
        // counts as finished instead of dividing by zero, and times before the beginning are
        // clamped to 0.
        double fraction = r.duration > 0.0 ? (time - r.beginTime) / r.duration : 1.0;
        fraction = std::clamp(fraction, 0.0, 1.0);
        const QString& keyPath = r.animation->keyPath().isEmpty() ? r.key : r.animation->keyPath();
        // The content's cross-fade is the host's to draw; it has no value here.
        if (keyPath == LayerKeys::contents) continue;
        // The fallback value comes from this layer's model, not from the copy being filled. When
        // two animations share a key path, the later one in the list overwrites the earlier.
        m_presentation->setValueForKey(keyPath, r.animation->valueAt(fraction, valueForKey(keyPath)));
    }
    return *m_presentation;
}

// Drops the animations that have ended by `time` and returns the earliest end among the rest, or
// nothing when none remain. Completions are appended to `finished` for the caller, since running
// them inside the loop could change the list being walked.
std::optional<double> Layer::advanceAnimations(double time, std::vector<std::function<void()>>& finished)
{
    if (m_animations.empty()) return std::nullopt;
    invalidatePresentation();
    bool redrawContent = false;
    for (auto it = m_animations.begin(); it != m_animations.end();) {
        const QString& keyPath = it->animation->keyPath().isEmpty() ? it->key : it->animation->keyPath();
        // Checked before a possible removal, so the frame in which the animation ends still
        // redraws the content.
        redrawContent = redrawContent || needsDisplayForKey(keyPath);
        // The end as the animation clock scheduled its frame: begin plus duration.
        if (time >= it->beginTime + it->duration) {
            auto ticket = std::make_shared<Transaction::CompletionTicket>(std::move(it->ticket));
            finished.push_back([animation = it->animation, ticket] {
                if (animation->completion()) animation->completion()(true);
                ticket->release();
            });
            it = m_animations.erase(it);
        } else {
            ++it;
        }
    }
    // Waits until the loop is over because setNeedsDisplay() may add or replace a "contents"
    // animation. Coming before the search for the next end, it also lets a new fade count there.
    if (redrawContent) setNeedsDisplay();
    // Sent even if the last animation has just ended, as the host must still show the final model
    // value.
    notifyHost(LayerTreeHost::Change::Composite);
    std::optional<double> nextEnd;
    for (const auto& r : m_animations) {
        const double end = r.beginTime + r.duration;
        // The first round compares an end with itself. Ends at 2.5 and 2.0 then leave 2.0.
        nextEnd = std::min(nextEnd.value_or(end), end);
    }
    return nextEnd;
}

} // namespace platform
