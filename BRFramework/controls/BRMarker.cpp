/*
 * Keeps one layer in step with a marker's state: a move measures the content, lets the subclass
 * compute a frame, writes that frame to the layer and asks for a redraw where one is due, after
 * which the layer calls back through drawLayer. The needs-update flag links these steps, since it
 * decides both whether the size is measured again and whether the layer is redrawn. Activation and
 * reveal run as chains of transactions, each stage started by the completion of the one before.
 * Moves, hiding, opacity and activation go on to the companion marker.
 */
#include "BRFramework/controls/BRMarker.h"

#include "BRFramework/controls/BRLayerTree.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/TimingFunction.h"
#include "platform/layers/Transaction.h"

#include <algorithm>

using namespace platform;

namespace {

bool isZeroSize(Size size) { return size.width == 0.0 && size.height == 0.0; }

// Opens a transaction with the given timing: no animation at all when disabled.
void beginTransaction(bool disableActions, double duration = 0.0,
                      TimingFunction::Name timing = TimingFunction::Name::Default)
{
    Transaction::begin();
    if (disableActions) {
        Transaction::setDisableActions(true);
    } else {
        Transaction::setAnimationDuration(duration);
        Transaction::setAnimationTimingFunction(TimingFunction::named(timing));
    }
}

constexpr double kPopDuration = 0.11;
constexpr double kSettleDuration = 0.04;
constexpr double kPlainDeactivationDuration = 0.07;
constexpr double kRevealGrowDuration = 0.15;
constexpr double kRevealShrinkDuration = 0.1;

} // namespace

BRMarker::BRMarker(std::shared_ptr<const BRMarkerPreferences> preferences, Layer* parentLayer, double zPosition,
                   LayerPtr layer)
    : m_preferences(std::move(preferences))
    , m_layer(layer ? std::move(layer) : Layer::layer())
    , m_inactiveZPosition(zPosition)
{
    // A new layer runs no actions before the transaction it was made in is committed, so these
    // settings show at once.
    m_layer->setDelegate(this);
    m_layer->setZPosition(zPosition);
    m_layer->setAnchorPoint({0, 0});
    m_layer->setMasksToBounds(true);
    if (parentLayer) addSublayerAndUpdateContentsScale(*parentLayer, m_layer);
}

BRMarker::~BRMarker()
{
    // The layer is shared and may outlive the marker, so it must stop calling the delegate before
    // the marker is gone.
    m_layer->setDelegate(nullptr);
    m_layer->removeFromSuperlayer();
}

// --- layer ---

Layer* BRMarker::parentLayer() const { return m_layer->superlayer(); }

void BRMarker::setParentLayer(Layer* parent)
{
    if (!parent) {
        // This path takes the companion out too, whereas a new parent receives only this marker's
        // own layer.
        removeLayer();
        return;
    }
    addSublayerAndUpdateContentsScale(*parent, m_layer);
}

void BRMarker::removeLayer()
{
    m_layer->removeFromSuperlayer();
    if (m_companionMarker) m_companionMarker->removeLayer();
}

void BRMarker::setLayerHidden(bool hidden) { m_layer->setHidden(hidden); }

bool BRMarker::isHidden() const { return m_layer->isHidden(); }

void BRMarker::hide()
{
    beginTransaction(true);
    m_layer->setHidden(true);
    Transaction::commit();
    if (m_companionMarker) m_companionMarker->hide();
}

void BRMarker::setOpacity(double opacity)
{
    m_layer->setOpacity(static_cast<float>(opacity));
    if (m_companionMarker) m_companionMarker->setOpacity(opacity);
}

Point BRMarker::layerPosition() const { return m_layer->position(); }

Size BRMarker::layerSize() const { return m_layer->bounds().size; }

double BRMarker::layerZPosition() const { return m_layer->zPosition(); }

void BRMarker::setLayerZPosition(double z) { m_layer->setZPosition(z); }

Rect BRMarker::transformedLayerFrame() const { return m_layer->frame(); }

bool BRMarker::isPointInTransformedFrame(Point p) const { return hasFrame() && transformedLayerFrame().contains(p); }

// --- update cycle ---

void BRMarker::setNeedsUpdateConditionally() { setNeedsUpdate(); }

Size BRMarker::contentSize()
{
    // While held, the first call after setNeedsUpdate measures and marks the result; later calls
    // return it although m_needsUpdate is still set. Not held, each call measures until a move
    // clears the flag. A zero size is never taken from the cache, so an empty marker is measured
    // again every time.
    if ((!m_needsUpdate || m_measuredWhileHeld) && !isZeroSize(m_contentSize)) return m_contentSize;
    m_contentSize = sizeOfContent();
    m_measuredWhileHeld = m_contentSizeHeld;
    return m_contentSize;
}

void BRMarker::positionLayerFrameWithContentSize(Size) { m_layerFrame = Rect(); }

void BRMarker::applyLayerFrame()
{
    Layer& layer = *m_layer;
    if (!(layer.anchorPoint() == m_layerAnchorPoint)) layer.setAnchorPoint(m_layerAnchorPoint);
    const Size size = m_layerFrame.size;
    if (layer.bounds().width() != size.width || layer.bounds().height() != size.height) {
        layer.setBounds(Rect(0, 0, size.width, size.height));
    }
    // The position places the layer's anchor point, not its corner, so the offset has to make up
    // for the anchor. A 40 by 20 frame at (100, 50) with anchor (0.5, 0) needs the offset (20, 0):
    // position (120, 50) puts the layer's left edge back at 100.
    const Point position{m_layerFrame.minX() + m_layerPositionOffset.x, m_layerFrame.minY() + m_layerPositionOffset.y};
    if (!(layer.position() == position)) layer.setPosition(position);
    if (!(layer.transform() == m_layerTransform)) layer.setTransform(m_layerTransform);
}

void BRMarker::applyLayerFrameWithAnimation(bool animated, bool showIfHidden, Completion completion)
{
    if (animated) {
        // The changes take the enclosing transaction's implicit animations; a transaction of our
        // own only to learn when they end.
        const bool opened = static_cast<bool>(completion);
        if (opened) {
            Transaction::begin();
            Transaction::setCompletionBlock(std::move(completion));
        }
        applyLayerFrame();
        if (showIfHidden && m_layer->isHidden()) m_layer->setHidden(false);
        if (opened) Transaction::commit();
        return;
    }
    beginTransaction(true);
    if (completion) Transaction::setCompletionBlock(std::move(completion));
    applyLayerFrame();
    if (showIfHidden && m_layer->isHidden()) m_layer->setHidden(false);
    if (m_needsUpdate && !isZeroSize(m_layerFrame.size)) {
        m_layer->setNeedsDisplay();
        m_needsUpdate = false;
    }
    Transaction::commit();
}

void BRMarker::applyLayerFrameWithContentSize(Size size, bool animated, bool showIfHidden, Completion completion)
{
    if (isZeroSize(size)) return;
    positionLayerFrameWithContentSize(size);
    applyLayerFrameWithAnimation(animated, showIfHidden, std::move(completion));
}

void BRMarker::moveIntoPlaceWithAnimation(bool animated, Completion completion)
{
    const Size size = contentSize();
    applyLayerFrameWithContentSize(size, animated, true, std::move(completion));
    // Serves the animated move; the other kind has already asked for the redraw and cleared the
    // flag once its frame has a size.
    if (m_needsUpdate && !isZeroSize(size)) m_layer->setNeedsDisplay();
    // Cleared even for an empty marker; contentSize measures that one again anyway because its
    // cached size is zero.
    m_needsUpdate = false;
    if (m_companionMarker) m_companionMarker->moveIntoPlaceWithAnimation(animated);
}

void BRMarker::moveIntoPlaceNotCommittingLocation()
{
    const Size size = contentSize();
    // The layer and m_needsUpdate stay as they are, so that commitLocationWithAnimation can later
    // write the frame and still redraw. With no content the earlier frame is kept.
    if (!isZeroSize(size)) positionLayerFrameWithContentSize(size);
}

void BRMarker::commitLocationWithAnimation(bool animated)
{
    applyLayerFrameWithAnimation(animated, true, {});
    if (m_needsUpdate && hasFrame()) m_layer->setNeedsDisplay();
    m_needsUpdate = false;
    if (m_companionMarker) m_companionMarker->moveIntoPlaceWithAnimation(animated);
}

void BRMarker::updatePositionWithAnimation(bool animated, bool showIfHidden)
{
    // The frame's own size stands in for a measured one, so a marker that was never placed does
    // not move; its companion is still told.
    applyLayerFrameWithContentSize(m_layerFrame.size, animated, showIfHidden, {});
    if (m_companionMarker) m_companionMarker->updatePositionWithAnimation(animated, showIfHidden);
}

void BRMarker::setLayerNeedsDisplay() { m_layer->setNeedsDisplay(); }

// --- activation and reveal ---

void BRMarker::companionActivationChanged(bool activate)
{
    if (!m_companionMarker) return;
    if (!m_companionMarker->supportsActivation()) {
        m_companionMarker->setLayerNeedsDisplay();
    } else if (activate) {
        m_companionMarker->activate();
    } else {
        m_companionMarker->deactivate();
    }
}

void BRMarker::activate()
{
    if (m_isActive) return;
    m_isActive = true;
    m_activationAnimationIsRunning = true;
    auto self = shared_from_this();
    beginTransaction(false, kPopDuration, TimingFunction::Name::EaseIn);
    // Set on the outer transaction, so the settling stage starts only once the pop has ended; that
    // stage opens a transaction of its own, whose completion closes the sequence.
    Transaction::setCompletionBlock([self] {
        beginTransaction(false, kSettleDuration, TimingFunction::Name::Linear);
        Transaction::setCompletionBlock([self] {
            // Deactivated during the pop: the pop ends by going back.
            if (!self->m_isActive) self->deactivateAnimation();
            self->m_activationAnimationIsRunning = false;
        });
        self->m_layer->setTransform(self->activeTransform());
        // Relative to the stored resting value rather than the layer's present one, so repeated
        // activations do not climb: a marker at 5 goes to 6 each time.
        self->m_layer->setZPosition(self->m_inactiveZPosition + 1.0);
        Transaction::commit();
    });
    m_layer->setTransform(overdriveTransform());
    companionActivationChanged(true);
    Transaction::commit();
}

void BRMarker::deactivate()
{
    // A pop in progress is not interrupted. Clearing m_isActive is enough, as the pop's last
    // completion reads it and then runs deactivateAnimation.
    if (m_activationAnimationIsRunning) {
        m_isActive = false;
        return;
    }
    if (!m_isActive) return;
    deactivateAnimation();
    m_isActive = false;
}

void BRMarker::deactivateAnimation()
{
    const Transform3D underdrive = underdriveTransform();
    // The base class returns the identity, which selects the single-step way back; a subclass with
    // its own underdrive gets the two stages.
    if (underdrive.isIdentity()) {
        beginTransaction(false, kPlainDeactivationDuration, TimingFunction::Name::EaseIn);
        m_layer->setTransform(inactiveTransform());
    } else {
        beginTransaction(false, kPopDuration, TimingFunction::Name::EaseIn);
        auto self = shared_from_this();
        Transaction::setCompletionBlock([self] {
            beginTransaction(false, kSettleDuration, TimingFunction::Name::Linear);
            self->m_layer->setTransform(self->inactiveTransform());
            Transaction::commit();
        });
        m_layer->setTransform(underdrive);
    }
    m_layer->setZPosition(m_inactiveZPosition);
    Transaction::commit();
    companionActivationChanged(false);
}

void BRMarker::reveal() { revealMultipleMarkers({shared_from_this()}, kRevealGrowDuration, kRevealShrinkDuration); }

void BRMarker::revealMultipleMarkers(const std::vector<std::shared_ptr<BRMarker>>& markers, double growDuration,
                                     double shrinkDuration)
{
    for (const auto& marker : markers) marker->m_activationAnimationIsRunning = true;
    revealStage(markers, 0, growDuration, shrinkDuration);
}

// The four stages of a reveal, one transaction each for all markers, each started by the
// completion of the one before: the frame at once, the start transform at once, the grow, the
// shrink to the resting transform.
void BRMarker::revealStage(const std::vector<std::shared_ptr<BRMarker>>& markers, int stage, double growDuration,
                           double shrinkDuration)
{
    switch (stage) {
    case 0:
    case 1: beginTransaction(true); break;
    case 2: beginTransaction(false, growDuration, TimingFunction::Name::EaseInEaseOut); break;
    default: beginTransaction(false, shrinkDuration, TimingFunction::Name::EaseInEaseOut); break;
    }
    // The capture copies the vector, and with it a share in each marker, so none is destroyed
    // between stages.
    Transaction::setCompletionBlock([markers, stage, growDuration, shrinkDuration] {
        if (stage < 3) {
            revealStage(markers, stage + 1, growDuration, shrinkDuration);
        } else {
            for (const auto& marker : markers) marker->m_activationAnimationIsRunning = false;
        }
    });
    for (const auto& marker : markers) {
        switch (stage) {
        // Passing true only makes the move join this stage's transaction, where actions are
        // disabled; the frame therefore lands at once.
        case 0: marker->moveIntoPlaceWithAnimation(true); break;
        case 1: marker->m_layer->setTransform(marker->revealStartTransform()); break;
        case 2: marker->m_layer->setTransform(marker->revealOverdriveTransform()); break;
        default:
            // Markers with activation come to rest inactive; the others have no inactive state and
            // end on their active transform.
            marker->m_layer->setTransform(marker->supportsActivation() ? marker->inactiveTransform()
                                                                       : marker->activeTransform());
            break;
        }
    }
    Transaction::commit();
}

void BRMarker::conceal()
{
    m_layer->setTransform(revealStartTransform());
    // The marker is not hidden by this. The move operations write the stored transform again but
    // leave the opacity at 0, so showing the marker afterwards also takes setOpacity.
    m_layer->setOpacity(0.0);
    if (m_companionMarker) m_companionMarker->conceal();
}

// --- tint ---

namespace {

// The white level a fill shows: a translucent one is seen over the ground under the marker, taken
// as a light chart or map (a nearly clear dark tint reads light, and wants dark text).
constexpr double kGroundWhiteLevel = 0.8;

double seenWhiteLevel(const Color& fill)
{
    const Color white = fill.toCalibratedWhite();
    const double alpha = std::clamp(white.alphaComponent(), 0.0, 1.0);
    // Black at alpha 0.1 gives 0 + 0.8 * 0.9 = 0.72 and reads light; at alpha 0.5 it gives 0.4 and
    // reads dark. An opaque colour is judged by its own white level.
    return white.whiteComponent() * alpha + kGroundWhiteLevel * (1.0 - alpha);
}

} // namespace

void BRMarker::setTintColor(const std::optional<Color>& tint)
{
    if (tint == m_tintColor) return;
    m_tintColor = tint;
    // Translucency first: the darkness is read from the tinted end colour, which depends on it.
    m_tintColorIsTranslucent = tint && tint->alphaComponent() < 1.0;
    // The end colour of an opaque tint depends on m_type, so the type has to be set before the
    // tint: one that is light on a Normal marker, darkened by 0.25, can be dark on a Selected one,
    // darkened by 0.83.
    const auto end = tintedFillEndColor();
    m_tintColorIsDark = tint && end && seenWhiteLevel(*end) < 0.5;
}

// --- drawing ---

void BRMarker::requestGlossPass(const BezierPath& path, const Rect& rect)
{
    m_glossyClippingPath = path;
    m_glossyRect = rect;
}

std::optional<Rect> BRMarker::drawnRectOfLayer(const Layer& layer) { return drawnRectInRect(layer.bounds()); }

void BRMarker::drawLayer(Layer& layer, GraphicsContext& context)
{
    GraphicsStateSaver saver(context);
    drawInRect(context, layer.bounds());
    if (m_glossyClippingPath) {
        // Taken out and reset before the pass, so one request gives one pass; moving alone would
        // leave the optional engaged. The rectangle is cleared after the call, which receives it
        // by reference.
        const BezierPath clip = std::move(*m_glossyClippingPath);
        m_glossyClippingPath.reset();
        drawGlossyEffectInRect(context, m_glossyRect, clip);
        m_glossyRect = Rect();
    }
}
