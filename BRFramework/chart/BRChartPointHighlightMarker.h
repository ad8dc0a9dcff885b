#pragma once

#include "BRFramework/chart/series/BRChartSeries.h"
#include "BRFramework/controls/BRBubbleTextPointMarker.h"

#include <memory>
#include <optional>

class BRChartPreferences;
struct BRChartDataPointsZone;

// The bubble over the value under the pointer (z 4000), in the chart's main area layer so that it
// may reach over neighbouring areas. It shows value valueIndex of point pointIndex of series,
// formatted as the chart formats that series, under the value's name when the series names its
// values. Over a pie it sits inside the slice (a circular anchor). Main thread only.
class BRChartPointHighlightMarker : public BRBubbleTextPointMarker {
public:
    static constexpr double kZPosition = 4000.0;

    BRChartPointHighlightMarker(std::shared_ptr<BRChartPreferences> preferences, platform::Layer* parentLayer);

    const std::shared_ptr<BRChartSeries>& series() const { return m_series; }
    int64_t pointIndex() const { return m_pointIndex; }
    int64_t valueIndex() const { return m_valueIndex; }
    // What the bubble shows; takes effect with the next measuring (setNeedsUpdateConditionally).
    void setPoint(std::shared_ptr<BRChartSeries> series, int64_t pointIndex, int64_t valueIndex);

    // The value shown, none without a point or value.
    std::optional<double> pointValue() const;
    // "name\nvalue" when the series has a name for valueIndex, else the value's text; a null text
    // without a value.
    QString valueText() const override;
    // The formatted value (selected and zone do not change it).
    QString bubbleTextForValue(double value, bool selected, const BRChartDataPointsZone* zone) const;
    // The series' zone of value while the series is selected, else none.
    const BRChartDataPointsZone* pointZoneForValue(double value) const;
    bool usesCircularAnchor() const override;

private:
    std::shared_ptr<BRChartPreferences> m_chartPreferences;
    std::shared_ptr<BRChartSeries> m_series;
    int64_t m_pointIndex = BRChartNotFound;
    int64_t m_valueIndex = 0;
};
