/*
 * Builds a slanted text tag for one point of a chart series. The constructor takes text and style
 * from the point, and the style then decides type, tint and depth; positioning later reads the
 * same style to choose the scale.
 */
#include "BRFramework/chart/BRChartAnnotationMarker.h"

#include "BRFramework/chart/settings/BRChartPreferences.h"

#include <cmath>

using namespace platform;

namespace {

constexpr int32_t kStyleNormal = 1;
constexpr int32_t kStyleBackground = 2;
// Where the tag's body lies: any value but "right" points the tag's tip to its right end.
constexpr int32_t kAnchorLocation = 3;

} // namespace

BRChartAnnotationMarker::BRChartAnnotationMarker(std::shared_ptr<BRChartSeries> series, int64_t pointIndex,
                                                 int64_t valueIndex, std::shared_ptr<const BRChartPreferences> preferences,
                                                 Layer* parentLayer)
    : BRTagTextPointMarker(std::move(preferences), parentLayer, kZPosition), m_series(std::move(series)),
      m_pointIndex(pointIndex), m_valueIndex(valueIndex)
{
    // Stays in force for styles other than normal and background, which replace it below.
    setType(BRMarkerTypeSelected);
    setAnchorLocation(kAnchorLocation);
    setContentSpacing({4.0, 0.0, 0.0, 0.0});
    // Without a series or a point, text and style keep their initial values.
    const BRChartPoint* point = m_series ? m_series->pointAtIndex(pointIndex) : nullptr;
    if (point) {
        m_markerText = point->annotation();
        m_style = point->annotationStyle();
    }
    if (m_style == kStyleBackground) {
        setTintColor(Color::calibratedWhite(0.1, 0.1));
        setType(BRMarkerTypeBackground);
        setLayerZPosition(kBackgroundZPosition);
    } else if (m_style == kStyleNormal) {
        setType(BRMarkerTypeNormal);
    } else if (m_series) {
        setTintColor(m_series->chartColor());
    }
}

void BRChartAnnotationMarker::positionLayerFrameWithContentSize(Size size)
{
    // A negative height puts the anchor below the origin: y 50 with height -20 gives 30, and the
    // slant below flips sign.
    const Point anchor{anchorOrigin().x + anchorDimensions().width / 2.0, anchorOrigin().y + anchorDimensions().height};
    const Point middle{anchor.x, anchor.y - size.height / 2.0};
    // Keeps the signed fraction that rounding drops: a middle x of 10.6 rounds to 11 and leaves
    // -0.4.
    setLayerOffset({middle.x - std::round(middle.x), middle.y - std::round(middle.y)});
    setLayerFrame(Rect(std::round(anchor.x), std::round(anchor.y), size.width, size.height));
    const double angle = anchorDimensions().height >= 0.0 ? -kSlant : kSlant;
    const double scale = m_style == kStyleBackground ? 0.7 : 0.85;
    setLayerTransform(Transform3D::makeTranslation(margin(), 0).rotated(angle).scaled(scale, scale, 1.0));
}
