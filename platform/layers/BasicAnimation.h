#pragma once

#include "platform/layers/LayerValue.h"
#include "platform/layers/TimingFunction.h"

#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// An animation of one layer property from one value to another over a duration: the basic
// animation of the layer tree. It is a description: adding it to a layer (Layer::addAnimation)
// runs a copy, so one description may be added to several layers. While the copy runs, the layer's
// presentation shows the interpolated value; the model value is never touched. The copy is removed
// when it ends, and its completion is called with finished = true, or with false when it was
// removed or replaced before its end.
//
// Used as a per-key action (Layer::setActions), it is the template of the implicit animation of that
// key: the key path is set to the key and an unset from-value becomes the value shown before the
// change.
//
// Main thread only, like the layers themselves.
class BasicAnimation {
public:
    static std::shared_ptr<BasicAnimation> animationWithKeyPath(const QString& keyPath);
    virtual ~BasicAnimation() = default;

    const QString& keyPath() const { return m_keyPath; }
    void setKeyPath(const QString& keyPath) { m_keyPath = keyPath; }

    // Unset from: the value shown when the animation is added. Unset to: the model value.
    const std::optional<LayerValue>& fromValue() const { return m_from; }
    void setFromValue(std::optional<LayerValue> value) { m_from = std::move(value); }
    const std::optional<LayerValue>& toValue() const { return m_to; }
    void setToValue(std::optional<LayerValue> value) { m_to = std::move(value); }

    // Seconds; 0 or below takes the enclosing transaction's duration when the animation is added.
    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds; }

    // Unset: the enclosing transaction's timing function when added, else linear.
    const std::optional<TimingFunction>& timingFunction() const { return m_timing; }
    void setTimingFunction(std::optional<TimingFunction> timing) { m_timing = std::move(timing); }

    // Called on the main thread once the animation left its layer.
    using Completion = std::function<void(bool finished)>;
    const Completion& completion() const { return m_completion; }
    void setCompletion(Completion completion) { m_completion = std::move(completion); }

    std::shared_ptr<BasicAnimation> copy() const { return std::make_shared<BasicAnimation>(*this); }

    // The value at the fraction of elapsed time (0...1), with the timing function applied, between
    // from and to (to defaults to modelValue).
    LayerValue valueAt(double elapsedFraction, const LayerValue& modelValue) const;

private:
    QString m_keyPath;
    std::optional<LayerValue> m_from;
    std::optional<LayerValue> m_to;
    double m_duration = 0.0;
    std::optional<TimingFunction> m_timing;
    Completion m_completion;
};

using BasicAnimationPtr = std::shared_ptr<BasicAnimation>;

} // namespace platform
