/*
 * Makes animations and computes the value one shows at a given moment: the elapsed fraction passes
 * through the timing function, then picks a point between the two end values.
 */
#include "platform/layers/BasicAnimation.h"
#include <algorithm>

namespace platform {

std::shared_ptr<BasicAnimation> BasicAnimation::animationWithKeyPath(const QString& keyPath)
{
    auto animation = std::make_shared<BasicAnimation>();
    animation->setKeyPath(keyPath);
    return animation;
}

LayerValue BasicAnimation::valueAt(double elapsedFraction, const LayerValue& modelValue) const
{
    // Without a timing function the progress is linear, with 1.2 clamped to 1.
    double t = m_timing ? m_timing->valueAt(elapsedFraction) : std::clamp(elapsedFraction, 0.0, 1.0);
    const LayerValue& to = m_to ? *m_to : modelValue;
    const LayerValue& from = m_from ? *m_from : modelValue;
    return interpolateLayerValue(from, to, t);
}

} // namespace platform
