/*
 * Places a bubble of metric lines next to the two handles of a range selection. Each time the
 * content size is known, the positioning method reads both handles' anchors and the parent layer's
 * bounds, then picks a side and a height. The handles must therefore be non-null and have current
 * anchors before the bubble is laid out.
 */
#include "BRFramework/chart/BRChartMultiLineMetricMarker.h"

#include "BRFramework/chart/BRChartPointSelectionMarker.h"

#include <cmath>

using namespace platform;

namespace {

constexpr double kRightSpare = 10.0;
constexpr double kTopSpare = 20.0;
constexpr double kLeftSpare = 20.0;

} // namespace

BRChartMultiLineMetricMarker::BRChartMultiLineMetricMarker(std::shared_ptr<BRChartSeries> series,
                                                           std::shared_ptr<BRChartPointSelectionMarker> startMarker,
                                                           std::shared_ptr<BRChartPointSelectionMarker> endMarker,
                                                           std::shared_ptr<const BRMarkerPreferences> preferences,
                                                           Layer* parentLayer)
    : BRMultiLineMetricMarker(std::move(preferences), parentLayer, kZPosition), m_series(std::move(series)),
      m_startMarker(std::move(startMarker)), m_endMarker(std::move(endMarker))
{
    setLayerAnchorPoint({0, 0});
    setTintColor(Color::calibratedWhite(0.0, 0.5));
}

void BRChartMultiLineMetricMarker::positionLayerFrameWithContentSize(Size size)
{
    const Layer* superlayer = layer()->superlayer();
    const Rect bounds = superlayer ? superlayer->bounds() : Rect();
    // This limit lies 10 beyond the parent's right edge, so the bubble may overhang there, while
    // the top and left limits lie 20 inside.
    const double rightLimit = bounds.maxX() + kRightSpare;
    const double topLimit = bounds.maxY() - kTopSpare;
    const double leftLimit = bounds.minX() + kLeftSpare;
    const double w = size.width, h = size.height, m = margin();

    // Handles at the same x count as start on the left.
    const bool startIsLeft = !(m_endMarker->anchorOrigin().x < m_startMarker->anchorOrigin().x);
    const BRMarker& left = startIsLeft ? *m_startMarker : *m_endMarker;
    const BRMarker& right = startIsLeft ? *m_endMarker : *m_startMarker;
    const double xL = left.anchorOrigin().x, wL = left.anchorDimensions().width;
    const double xR = right.anchorOrigin().x, wR = right.anchorDimensions().width;
    // The layer's margin is left out of the test. With a limit of 410, a width of 100 and a margin
    // of 5, a right handle ending at 310 fits, as 405 is within 410.
    const bool fitsRight = xR + wR + w - m <= rightLimit;
    const bool fitsLeft = xL - w + m > leftLimit;
    double x;
    if (startIsLeft)
        x = fitsRight ? xR + wR : fitsLeft ? xL - w : xR - w;
    else
        x = fitsLeft ? xL - w : fitsRight ? xR + wR : xL + wL;
    double y = left.anchorOrigin().y;
    // With a limit of 280 and a height of 80, a y of 230 drops to 200. A bubble taller than the
    // limit stays at 0 and reaches over the top.
    if (y + h > topLimit) y = std::max(0.0, topLimit - h);
    setLayerFrame(Rect(std::round(x), std::round(y), w, h));
    setLayerTransform(Transform3D());
}
