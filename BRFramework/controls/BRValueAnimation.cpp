/*
 * Animates values by easing linear frame progress and passing the result on. Each constructor sets
 * up one destination: a list of object properties, a number or a point on one object, or a
 * delegate. setCurrentProgress runs per frame, eases the progress and picks the destination;
 * property writes go through the main queue, and the delegate is called directly. A stop flag
 * shared by start, stop and the write methods suppresses late writes. The easing functions at the
 * end are independent of the class.
 */
#include "BRFramework/controls/BRValueAnimation.h"

#include "platform/foundation/values/Date.h"
#include "platform/foundation/dispatch/MainQueue.h"

#include <cmath>

using namespace platform;

// These keys name the fields of each dictionary in the animations list: target object, key path,
// start value and end value.
const QString kBRValueAnimationObjectKey = QStringLiteral("kBRValueAnimationObjectKey");
const QString kBRValueAnimationKeyPathKey = QStringLiteral("kBRValueAnimationKeyPathKey");
const QString kBRValueAnimationStartValueKey = QStringLiteral("kBRValueAnimationStartValueKey");
const QString kBRValueAnimationEndValueKey = QStringLiteral("kBRValueAnimationEndValueKey");

namespace {

constexpr double kFramesPerSecond = 60.0;

// Rounding applies to the result, not to the progress, and halves go away from zero: 10 to 15 at q
// = 0.5 gives 12.5, rounded to 13.
double interpolate(double start, double end, float q, bool round)
{
    double value = start + double(q) * (end - start);
    return round ? std::round(value) : value;
}

} // namespace

// Each form eases by its own curve; the frames themselves run linearly.
BRValueAnimation::BRValueAnimation(double duration, int curve, ValueArray animations, bool roundValue)
    : FrameAnimation(duration, Linear), m_animations(std::move(animations)), m_hasAnimations(true),
      m_roundValue(roundValue), m_valueAnimationCurve(curve)
{
    setFrameRate(kFramesPerSecond);
}

BRValueAnimation::BRValueAnimation(double duration, int curve, ObjectPtr object, const QString& keyPath,
                                   double startValue, double endValue, bool roundValue)
    : FrameAnimation(duration, Linear), m_object(std::move(object)), m_keyPath(keyPath), m_startValue(startValue),
      m_endValue(endValue), m_roundValue(roundValue), m_valueAnimationCurve(curve)
{
    setFrameRate(kFramesPerSecond);
}

BRValueAnimation::BRValueAnimation(double duration, int curve, ObjectPtr object, const QString& keyPath,
                                   Point startPoint, Point endPoint, bool roundValue)
    : FrameAnimation(duration, Linear), m_object(std::move(object)), m_keyPath(keyPath), m_animatingPoints(true),
      m_startPoint(startPoint), m_endPoint(endPoint), m_roundValue(roundValue), m_valueAnimationCurve(curve)
{
    setFrameRate(kFramesPerSecond);
}

// This form has no start or end value; the delegate receives the eased progress and the context
// and works out its own values.
BRValueAnimation::BRValueAnimation(double duration, int curve, std::shared_ptr<BRValueAnimationDelegate> target,
                                   Value context)
    : FrameAnimation(duration, Linear), m_valueAnimationCurve(curve), m_animationTarget(std::move(target)),
      m_context(std::move(context))
{
    setFrameRate(kFramesPerSecond);
}

void BRValueAnimation::startAnimation()
{
    m_startTimestamp = Date::now().timeIntervalSinceReferenceDate;
    // A new start writes again, also after an earlier stop.
    m_valueAnimationStopped = false;
    FrameAnimation::startAnimation();
}

void BRValueAnimation::stopAnimation()
{
    // The flag is set before the base class stops, so a write still waiting for the main thread
    // finds it and does nothing.
    m_valueAnimationStopped = true;
    FrameAnimation::stopAnimation();
}

// Maps 0 to 0 and 1 to 1 on each curve. At p = 0.5 EaseIn gives 0.125 and EaseOut 0.875. EaseInOut
// joins two half-size cubics at 0.5: p = 0.25 gives 0.0625 and p = 0.75 gives 0.9375. Other curve
// values pass p through unchanged.
double BRValueAnimation::cubicProgressFromLinearProgress(double p) const
{
    switch (m_valueAnimationCurve) {
    case EaseIn: return p * p * p;
    case EaseOut: {
        double u = p - 1.0;
        return u * u * u + 1.0;
    }
    case EaseInOut: {
        double u = 2.0 * p;
        if (u < 1.0) return u * u * u / 2.0;
        u -= 2.0;
        return (u * u * u + 2.0) / 2.0;
    }
    default: return p;
    }
}

void BRValueAnimation::setCurrentProgress(float progress)
{
    // The base class gets the linear progress even after a stop; only the value writes are
    // skipped.
    FrameAnimation::setCurrentProgress(progress);
    if (m_valueAnimationStopped) return;
    float q = float(cubicProgressFromLinearProgress(progress));
    if (m_hasAnimations) {
        // Capturing by reference relies on the wait: q and the other locals must live until the
        // main thread has run the block.
        MainQueue::postAndWait([&] { setAnimationsProgressOnMainThread(q); });
    } else if (m_animatingPoints) {
        Point p{interpolate(m_startPoint.x, m_endPoint.x, q, m_roundValue),
                interpolate(m_startPoint.y, m_endPoint.y, q, m_roundValue)};
        MainQueue::postAndWait([&] { setObjectValueOnMainThread(pointValue(p)); });
    } else if (m_animationTarget) {
        // The delegate runs on the calling thread, so it must not assume the main thread.
        m_animationTarget->valueAnimation(*this, q, m_context);
    } else {
        Value v(interpolate(m_startValue, m_endValue, q, m_roundValue));
        MainQueue::postAndWait([&] { setObjectValueOnMainThread(v); });
    }
}

void BRValueAnimation::setAnimationsProgressOnMainThread(float q)
{
    // Checked again here because a stop may arrive between the check in setCurrentProgress and
    // this block's turn on the main thread.
    if (m_valueAnimationStopped) return;
    for (const Value& item : m_animations) {
        const ValueDictionary& description = item.toDictionary();
        ObjectPtr object = description.value(kBRValueAnimationObjectKey).toObject();
        // An entry without an object is skipped, and the remaining entries are still written.
        if (!object) continue;
        double value = interpolate(description.value(kBRValueAnimationStartValueKey).toDouble(),
                                   description.value(kBRValueAnimationEndValueKey).toDouble(), q, m_roundValue);
        object->setValueForKeyPath(Value(value), description.value(kBRValueAnimationKeyPathKey).toString());
        // A write may stop the animation (an observer reacting to the value).
        if (m_valueAnimationStopped) return;
    }
}

void BRValueAnimation::setObjectValueOnMainThread(const Value& value)
{
    if (m_valueAnimationStopped || !m_object) return;
    m_object->setValueForKeyPath(value, m_keyPath);
}

// Points travel as a two-element array, x first; pointFromValue reads the same layout back.
Value BRValueAnimation::pointValue(Point point) { return Value(ValueArray{Value(point.x), Value(point.y)}); }

// Anything but an array of exactly two elements gives nullopt; the types of the elements are not
// checked.
std::optional<Point> BRValueAnimation::pointFromValue(const Value& value)
{
    if (value.type() != Value::Type::Array) return std::nullopt;
    const ValueArray& a = value.toArray();
    if (a.size() != 2) return std::nullopt;
    return Point{a[0].toDouble(), a[1].toDouble()};
}

double BREaseInQuad(double t, double b, double c, double d)
{
    t /= d;
    return c * t * t + b;
}

double BREaseOutQuad(double t, double b, double c, double d)
{
    t /= d;
    return -c * t * (t - 2.0) + b;
}

double BREaseInOutQuad(double t, double b, double c, double d)
{
    // Dividing by half the duration makes 1 the midpoint, where both halves meet at b + c / 2.
    t /= d / 2.0;
    if (t < 1.0) return c / 2.0 * t * t + b;
    t -= 1.0;
    return -c / 2.0 * (t * (t - 2.0) - 1.0) + b;
}

double BREaseInCubic(double t, double b, double c, double d)
{
    t /= d;
    return c * t * t * t + b;
}

double BREaseOutCubic(double t, double b, double c, double d)
{
    // Shifting to -1 to 0 turns the cubic's steep start into a slow end.
    t = t / d - 1.0;
    return c * (t * t * t + 1.0) + b;
}

double BREaseInOutCubic(double t, double b, double c, double d)
{
    t /= d / 2.0;
    if (t < 1.0) return c / 2.0 * t * t * t + b;
    // Since t runs from 1 to 2 here, subtracting 2 mirrors the first half: with b = 10, c = 20, d
    // = 1, t = 0.75 gives 28.75.
    t -= 2.0;
    return c / 2.0 * (t * t * t + 2.0) + b;
}
