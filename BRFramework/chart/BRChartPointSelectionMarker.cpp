/*
 * Sizes, places, draws and animates the round handle of a range selection. The highlight state
 * decides the content size, the size decides the frame, and placing the frame records the rounding
 * loss that drawing later makes up for. Positioning must therefore run before drawing. The bounce
 * works on the layer's transform alone and leaves size and frame as they are.
 */
#include "BRFramework/chart/BRChartPointSelectionMarker.h"

#include "platform/graphics/BezierPath.h"
#include "platform/layers/BasicAnimation.h"
#include "platform/layers/Transaction.h"

#include <cmath>

using namespace platform;

BRChartPointSelectionMarker::BRChartPointSelectionMarker(std::shared_ptr<BRChartSeries> series, int64_t pointIndex,
                                                         std::shared_ptr<const BRMarkerPreferences> preferences,
                                                         Layer* parentLayer, bool initiallyHighlit)
    : BRMarker(std::move(preferences), parentLayer, kZPosition), m_series(std::move(series)), m_pointIndex(pointIndex),
      m_highlit(initiallyHighlit)
{
    setLayerAnchorPoint({0, 0});
}

Size BRChartPointSelectionMarker::sizeOfContent()
{
    // The margin counts on both sides: 7 + 10 gives 17, and 10 + 10 gives 20 while highlit.
    const double side = (m_highlit ? kHighlitDiameter : kDiameter) + 2.0 * margin();
    return {side, side};
}

void BRChartPointSelectionMarker::positionLayerFrameWithContentSize(Size size)
{
    const Point c{anchorOrigin().x + anchorDimensions().width / 2.0 - size.width / 2.0,
                  anchorOrigin().y - size.height / 2.0};
    const Point rounded{std::round(c.x), std::round(c.y)};
    setLayerFrame(Rect(rounded, size));
    // An anchor at x 100 with width 10 and a size of 17 gives 96.5, rounded to 97, so the offset
    // is -0.5 and the circle is still centred on 105. The vertical loss is dropped.
    m_midPointOffset = {c.x - rounded.x, 0.0};
    setLayerTransform(Transform3D());
}

void BRChartPointSelectionMarker::drawInRect(GraphicsContext& context, const Rect& rect)
{
    const double m = margin();
    // Insetting by the margin brings the rectangle back to the circle's own diameter, 17 to 7.
    const Rect circle = rect.insetBy(m, m).offsetBy(m_midPointOffset.x, m_midPointOffset.y);
    const BezierPath oval = BezierPath::oval(circle);
    drawMarkerWithStrokePath(context, &oval, oval, true, 4.0, 0.0);
}

void BRChartPointSelectionMarker::setHighlit(bool highlit)
{
    if (highlit == m_highlit) return;
    // Must change before the update and the move, because sizeOfContent reads it.
    m_highlit = highlit;
    setNeedsUpdate();
    Transaction::begin();
    Transaction::setAnimationDuration(kHighlightDuration);
    moveIntoPlaceWithAnimation(true);
    Transaction::commit();
}

void BRChartPointSelectionMarker::bounceWithDirection(int direction)
{
    const double factor = direction < 0 ? 1.2 : 0.85;
    const Rect bounds = layer()->bounds();
    // The layer's anchor point is its corner, so scaling alone would push the handle off centre;
    // the translation brings it back. At size 17 and factor 1.2 it moves by -1.7, and the layer
    // spans -1.7 to 18.7 around the same centre, 8.5.
    const Transform3D swell = Transform3D::makeScale(factor, factor, 1.0)
                                  .concat(Transform3D::makeTranslation(bounds.width() * (1.0 - factor) / 2.0,
                                                                       bounds.height() * (1.0 - factor) / 2.0));
    const auto leg = [](const Transform3D& from, const Transform3D& to) {
        auto animation = BasicAnimation::animationWithKeyPath(LayerKeys::transform);
        animation->setFromValue(LayerValue(from));
        animation->setToValue(LayerValue(to));
        animation->setDuration(kBounceDuration);
        animation->setTimingFunction(TimingFunction::named(TimingFunction::Name::EaseInEaseOut));
        return animation;
    };
    auto out = leg(Transform3D(), swell);
    auto back = leg(swell, Transform3D());
    // The way back starts where the way out ends; the layer, not the marker, is captured.
    std::weak_ptr<Layer> weakLayer = layer();
    out->setCompletion([weakLayer, back](bool finished) {
        // If the first leg is cut short or the layer is gone, the return leg is not started.
        if (const auto l = weakLayer.lock(); l && finished) l->addAnimation(back, LayerKeys::transform);
    });
    layer()->addAnimation(out, LayerKeys::transform);
}
