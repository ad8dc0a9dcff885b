/*
 * Slides one area out and another in at the same place, and plays the shake that hints at a
 * rotation. While the user drags, only the layer moves and the area's frame stays put, so a reset
 * can return to it. A rotation keeps both areas in the list until the animation ends, and its
 * completion block then removes the outgoing one.
 */
#include "BRFramework/BRNumbers.h"
#include "BRFramework/chart/BRChartArea.h"
#include "platform/foundation/dispatch/Clock.h"
#include "platform/layers/BasicAnimation.h"
#include "platform/layers/Transaction.h"

using namespace platform;

namespace {

constexpr double kRotationDuration = 0.25;

// The shake's swings: share of the half width, duration, and whether it eases in only.
struct Swing {
    // Signed share of the half width, so the shake alternates sides. For an area 320 or wider and
    // direction 1, the first swing goes to 0.2 * 160 = 32 points and the second to -22.4. All
    // seven take 1.25 seconds.
    double share;
    double duration;
    bool easeInOnly;
};
constexpr Swing kShake[] = {{0.2, 0.35, true},   {-0.14, 0.15, false}, {0.09, 0.15, false}, {-0.05, 0.15, false},
                            {0.03, 0.15, false}, {-0.01, 0.15, false}, {0.0, 0.15, false}};

// Plays swing i and, once it has ended, the next one; the layer is held weakly.
void playSwing(const std::weak_ptr<Layer>& weakLayer, size_t i, double halfWidth, int direction)
{
    const LayerPtr layer = weakLayer.lock();
    if (!layer || i >= std::size(kShake)) return;
    const Swing& swing = kShake[i];
    const Transform3D from = layer->transform();
    // The closing swing goes back to the identity transform, so no offset remains.
    const Transform3D to = swing.share == 0.0 ? Transform3D()
                                              : Transform3D::makeTranslation(swing.share * halfWidth * direction, 0.0);
    auto animation = BasicAnimation::animationWithKeyPath(LayerKeys::transform);
    animation->setFromValue(LayerValue(from));
    animation->setToValue(LayerValue(to));
    animation->setDuration(swing.duration);
    animation->setTimingFunction(
        TimingFunction::named(swing.easeInOnly ? TimingFunction::Name::EaseIn : TimingFunction::Name::EaseInEaseOut));
    animation->setCompletion([weakLayer, i, halfWidth, direction](bool finished) {
        // An interrupted swing ends the chain here.
        if (finished) playSwing(weakLayer, i + 1, halfWidth, direction);
    });
    {
        QuietTransaction quiet;
        // The layer's own transform is set to the end value without animation, so it stays there
        // once the added animation is gone and the next swing starts from it.
        layer->setTransform(to);
    }
    layer->addAnimation(animation, LayerKeys::transform);
}

} // namespace

void BRChartArea::prepareCarouselForArea(BRChartArea& area, double delta, double maxOffset, double threshold)
{
    indicateCarouselRotationForArea(area, area.m_frame.minX() + BRRubberBandOffset(delta, maxOffset, threshold));
}

void BRChartArea::indicateCarouselRotationForArea(BRChartArea& area, double x)
{
    QuietTransaction quiet;
    area.m_layer->setPosition({x, area.m_layer->position().y});
}

void BRChartArea::resetCarouselRotationForArea(BRChartArea& area)
{
    area.m_layer->setPosition({area.m_frame.minX(), area.m_layer->position().y});
}

void BRChartArea::rotateCarouselFromArea(const BRChartAreaPtr& shown, const BRChartAreaPtr& next, int direction,
                                         std::function<void(bool)> completion)
{
    // The shown area must be a direct sub-area; if not, nothing changes and the completion gets
    // false.
    const int64_t index = shown ? indexOfArea(shown.get()) : -1;
    if (index < 0) {
        if (completion) completion(false);
        return;
    }
    if (next) {
        m_areas.insert(m_areas.begin() + index, next);
        next->m_superArea = this;
        if (const auto front = next->selectedDisplayController()) front->setIsVisible(true);
    }
    const Rect r = shown->m_frame;
    const double width = r.width();
    {
        // The incoming area is laid out beside the shown one, on the side it comes from.
        QuietTransaction quiet;
        if (next) {
            if (!next->m_layer->superlayer()) m_layer->addSublayer(next->m_layer);
            // The frame is shifted only while the layers are laid out, then set to its final
            // value. With width 300 and direction 1, the new area starts 300 to the right while
            // the shown one leaves 300 to the left.
            next->m_frame = r.offsetBy(direction * width, 0.0);
            next->positionLayers(true, true);
            next->m_frame = r;
        }
    }
    const std::weak_ptr<BRChartArea> weakSelf = sharedArea();
    const std::weak_ptr<BRChartArea> weakShown = shown;
    Transaction::begin();
    Transaction::setAnimationDuration(kRotationDuration);
    Transaction::setCompletionBlock([weakSelf, weakShown, completion = std::move(completion)] {
        const BRChartAreaPtr self = weakSelf.lock();
        const BRChartAreaPtr out = weakShown.lock();
        if (self && out) {
            // The index is looked up again because the list may have changed during the animation.
            if (const int64_t at = self->indexOfArea(out.get()); at >= 0) self->m_areas.erase(self->m_areas.begin() + at);
            out->m_superArea = nullptr;
            out->m_layer->removeFromSuperlayer();
            if (const auto front = out->selectedDisplayController()) front->setIsVisible(false);
            if (out->m_scopeBar) out->m_scopeBar->clearPressed();
        }
        // Runs even if the outgoing area is already gone, so the main area still learns that the
        // rotation is over.
        if (self && self->m_mainArea) self->m_mainArea->carouselRotationDidEnd(Clock::now());
        if (completion) completion(true);
    });
    if (next) next->m_layer->setPosition(r.origin);
    shown->m_layer->setPosition({r.minX() - direction * width, r.minY()});
    Transaction::commit();
}

void BRChartArea::visualizeCarouselWithDirection(int direction)
{
    playSwing(m_layer, 0, std::min(320.0, m_frame.width()) * 0.5, direction);
}
