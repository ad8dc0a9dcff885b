// The chart's horizontal zoom as the areas change it: limited, stepped to whole factors with an
// animation, or set at once.
#include "BRFramework/controls/BRValueAnimation.h"
#include "BRFramework/chart/BRChartArea.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/layers/Transaction.h"

#include <cmath>

using namespace platform;

namespace {
constexpr double kZoomAnimationDuration = 0.25;
}

// What the zoom animation writes into: forwards "horizontalZoomAnimationSafe" to its area until
// the area lets it go, so that a running animation never holds the area.
class BRChartArea::ZoomTarget : public Object {
public:
    explicit ZoomTarget(BRChartArea* area) : area(area) {}

    const PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const PropertyTable& staticPropertyTable()
    {
        // Built once on first use, on top of the base table. The property name has to match the
        // one handed to BRValueAnimation in autoZoomWithStartValue, or the animation has nothing
        // to write to.
        static const PropertyTable table = PropertyTable(Object::staticPropertyTable())
                                               .property("horizontalZoomAnimationSafe", &ZoomTarget::zoom,
                                                         &ZoomTarget::setZoom);
        return table;
    }
    Value zoom() const { return area ? Value(area->horizontalZoomAnimationSafe()) : Value(); }
    void setZoom(Value value)
    {
        if (area && value.isNumber()) area->zoomAnimationStep(value.toDouble());
    }

    // Not owned. The area sets it to null in stopZoomAnimation, which its destructor calls, or
    // after the last frame; from then on reads give a null Value and writes do nothing.
    BRChartArea* area;
};

double BRChartArea::limitZoomFactor(double zoom) const
{
    // The minimum is applied last and wins if the two limits should cross.
    return std::max(preferences()->horizontalZoomMinimum(), std::min(zoom, preferences()->horizontalZoomMaximum()));
}

void BRChartArea::setHorizontalZoomAbsolute(double zoom)
{
    const double limited = limitZoomFactor(zoom);
    if (limited != horizontalZoomAnimationSafe()) setHorizontalZoomAnimationSafe(limited);
}

void BRChartArea::setHorizontalZoomWithDelta(double delta)
{
    setHorizontalZoomAbsolute(horizontalZoomAnimationSafe() + delta);
}

void BRChartArea::autoZoomWithDirection(double direction)
{
    const double zoom = horizontalZoomAnimationSafe();
    // Steps to a whole factor: from 2.3 a direction of 1 gives ceil(3.3) = 4 and -1 gives
    // floor(1.3) = 1, while from 2 they give 3 and 1. The limits applied afterwards may end on a
    // fraction.
    const double target = direction < 0 ? std::floor(zoom + direction) : std::ceil(zoom + direction);
    autoZoomWithStartValue(zoom, limitZoomFactor(target));
}

void BRChartArea::autoZoomWithStartValue(double startValue, double endValue)
{
    if (startValue == endValue) return;
    // The previous animation must be cut off first, otherwise its target would still point here
    // and two animations would write the zoom in turn.
    stopZoomAnimation();
    m_zoomTarget = std::make_shared<ZoomTarget>(this);
    m_valueAnimation = std::make_shared<BRValueAnimation>(kZoomAnimationDuration, FrameAnimation::EaseOut, m_zoomTarget,
                                                          QStringLiteral("horizontalZoomAnimationSafe"), startValue,
                                                          endValue, false);
    m_valueAnimation->startAnimation();
}

void BRChartArea::zoomAnimationStep(double zoom)
{
    setHorizontalZoomAnimationSafe(zoom);
    // The last frame: the animation ends by itself (it keeps itself alive through that frame).
    if (m_valueAnimation && m_valueAnimation->currentProgress() >= 1.0f) {
        // Same release as in stopZoomAnimation but without stopping, since this call comes from
        // within the animation's own last step.
        m_zoomTarget->area = nullptr;
        m_zoomTarget.reset();
        m_valueAnimation.reset();
    }
}

void BRChartArea::stopZoomAnimation()
{
    // Detached before the stop, so a value written while the animation is stopping no longer
    // reaches the area.
    if (m_zoomTarget) m_zoomTarget->area = nullptr;
    if (m_valueAnimation) m_valueAnimation->stopAnimation();
    m_zoomTarget.reset();
    m_valueAnimation.reset();
}

void BRChartArea::setHorizontalZoomAnimationSafe(double zoom)
{
    // Lives to the end of the function, so layer changes made while the preference is being set
    // fall inside this transaction. The value is stored as given; the callers have limited it.
    QuietTransaction quiet;
    preferences()->setHorizontalZoom(zoom);
}

double BRChartArea::horizontalZoomAnimationSafe() const { return preferences()->horizontalZoom(); }

void BRChartArea::scrollSeries(double delta, bool animated)
{
    if (const auto controller = selectedDisplayController()) controller->scrollWithDelta(delta, animated);
}
