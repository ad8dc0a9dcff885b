#pragma once

#include "BRFramework/chart/series/BRChartSeries.h"
#include "BRFramework/controls/BRTagTextPointMarker.h"

#include <memory>

class BRChartPreferences;

// The slanted tag with a point's annotation, its right end on the top centre of the anchored bar or
// point (the bottom centre of a negative bar), turned by -55 degrees (+55 under a negative bar).
// By the point's annotationStyle: 2 a faint background tag (z 105, scale 0.7), 1 a normal tag,
// any other a tag in the series' colour (z 1000, scale 0.85). The text is the annotation at
// creation. Main thread only.
class BRChartAnnotationMarker : public BRTagTextPointMarker {
public:
    static constexpr double kZPosition = 1000.0;
    static constexpr double kBackgroundZPosition = 105.0;
    // 55 degrees.
    static constexpr double kSlant = 0.9599310885968813;

    BRChartAnnotationMarker(std::shared_ptr<BRChartSeries> series, int64_t pointIndex, int64_t valueIndex,
                            std::shared_ptr<const BRChartPreferences> preferences, platform::Layer* parentLayer);

    const std::shared_ptr<BRChartSeries>& series() const { return m_series; }
    int64_t pointIndex() const { return m_pointIndex; }
    int64_t valueIndex() const { return m_valueIndex; }
    const QString& markerText() const { return m_markerText; }

    QString valueText() const override { return m_markerText; }
    void positionLayerFrameWithContentSize(platform::Size size) override;

private:
    std::shared_ptr<BRChartSeries> m_series;
    int64_t m_pointIndex;
    int64_t m_valueIndex;
    QString m_markerText;
    int32_t m_style = 0;
};
