#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/Object.h"
#include "platform/foundation/values/Value.h"
#include "platform/layers/FrameAnimation.h"

#include <QString>
#include <memory>

class BRValueAnimation;

// Keys of an animation description (a dictionary): the object, its key path, and the start and end
// numbers.
extern const QString kBRValueAnimationObjectKey;
extern const QString kBRValueAnimationKeyPathKey;
extern const QString kBRValueAnimationStartValueKey;
extern const QString kBRValueAnimationEndValueKey;

// Told the eased progress of an animation built with a target, at each frame.
class BRValueAnimationDelegate {
public:
    virtual ~BRValueAnimationDelegate() = default;
    virtual void valueAnimation(BRValueAnimation& animation, float progress, const platform::Value& context) = 0;
};

// Eases plain values over time: at sixty frames a second on the main queue, it writes numbers or
// points between a start and an end into key paths of objects (several at once with descriptions),
// or tells a target its eased progress. Each frame eases the linear progress by the animation's
// curve (valueAnimationCurve: 0 ease in-out, 1 ease in, 2 ease out, 3 linear, all cubic) and writes
// start + q × (end − start), rounded half away from zero when roundValue is set.
//
// A point is written as a two-number array [x, y] (pointValue); numbers as doubles.
// stopAnimation() leaves the last written values in place: nothing is written after it.
//
// Create with std::make_shared; a running animation keeps itself alive. Threads: main thread only;
// the values are written, and the target told, on the main thread.
class BRValueAnimation : public platform::FrameAnimation {
public:
    // Descriptions: an array of dictionaries with the four keys above.
    BRValueAnimation(double duration, int animationCurve, platform::ValueArray animations, bool roundValue);
    BRValueAnimation(double duration, int animationCurve, platform::ObjectPtr object, const QString& valueKeyPath,
                     double startValue, double endValue, bool roundValue);
    BRValueAnimation(double duration, int animationCurve, platform::ObjectPtr object, const QString& valueKeyPath,
                     platform::Point startPoint, platform::Point endPoint, bool roundValue);
    BRValueAnimation(double duration, int animationCurve, std::shared_ptr<BRValueAnimationDelegate> animationTarget,
                     platform::Value context);

    void startAnimation() override;
    void stopAnimation() override;
    void setCurrentProgress(float progress) override;

    // The eased progress of the linear progress p by the animation's curve.
    double cubicProgressFromLinearProgress(double p) const;

    double startValue() const { return m_startValue; }
    void setStartValue(double value) { m_startValue = value; }
    double endValue() const { return m_endValue; }
    void setEndValue(double value) { m_endValue = value; }
    platform::Point startPoint() const { return m_startPoint; }
    void setStartPoint(platform::Point point) { m_startPoint = point; }
    platform::Point endPoint() const { return m_endPoint; }
    void setEndPoint(platform::Point point) { m_endPoint = point; }
    int valueAnimationCurve() const { return m_valueAnimationCurve; }
    const platform::Value& context() const { return m_context; }
    const std::shared_ptr<BRValueAnimationDelegate>& animationTarget() const { return m_animationTarget; }
    void setAnimationTarget(std::shared_ptr<BRValueAnimationDelegate> target) { m_animationTarget = std::move(target); }
    // Reference-date seconds at the last start.
    double startTimestamp() const { return m_startTimestamp; }

    // A point as it is written into key paths, and back (nullopt for any other value).
    static platform::Value pointValue(platform::Point point);
    static std::optional<platform::Point> pointFromValue(const platform::Value& value);

private:
    void setAnimationsProgressOnMainThread(float progress);
    void setObjectValueOnMainThread(const platform::Value& value);

    platform::ValueArray m_animations;
    bool m_hasAnimations = false;
    platform::ObjectPtr m_object;
    QString m_keyPath;
    bool m_animatingPoints = false;
    double m_startValue = 0.0;
    double m_endValue = 0.0;
    platform::Point m_startPoint;
    platform::Point m_endPoint;
    bool m_roundValue = false;
    int m_valueAnimationCurve = 0;
    double m_startTimestamp = 0.0;
    bool m_valueAnimationStopped = false;
    std::shared_ptr<BRValueAnimationDelegate> m_animationTarget;
    platform::Value m_context;
};

// Easing of time t from begin b by change c over duration d: the value at t.
double BREaseInQuad(double t, double b, double c, double d);
double BREaseOutQuad(double t, double b, double c, double d);
double BREaseInOutQuad(double t, double b, double c, double d);
double BREaseInCubic(double t, double b, double c, double d);
double BREaseOutCubic(double t, double b, double c, double d);
double BREaseInOutCubic(double t, double b, double c, double d);
