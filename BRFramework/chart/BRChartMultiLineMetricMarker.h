#pragma once

#include "BRFramework/chart/series/BRChartSeries.h"
#include "BRFramework/controls/BRMultiLineMetricMarker.h"

#include <memory>

class BRChartPointSelectionMarker;

// The bubble of metric lines beside a range selection (z 2400, black at half opacity). It stands
// beside the selection's end handle on the outer side when it fits in its parent layer (10 points
// to spare on the right, 20 on the left and at the top), else beside the start handle on the outer
// side, else inside the range against the end handle; its bottom at the left handle's y, lowered
// to stay under the top. The lines come from its delegate. Holds its two handles; main thread only.
class BRChartMultiLineMetricMarker : public BRMultiLineMetricMarker {
public:
    static constexpr double kZPosition = 2400.0;

    BRChartMultiLineMetricMarker(std::shared_ptr<BRChartSeries> series, std::shared_ptr<BRChartPointSelectionMarker> startMarker,
                                 std::shared_ptr<BRChartPointSelectionMarker> endMarker,
                                 std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer);

    const std::shared_ptr<BRChartSeries>& series() const { return m_series; }
    const std::shared_ptr<BRChartPointSelectionMarker>& startMarker() const { return m_startMarker; }
    const std::shared_ptr<BRChartPointSelectionMarker>& endMarker() const { return m_endMarker; }

    void positionLayerFrameWithContentSize(platform::Size size) override;

private:
    std::shared_ptr<BRChartSeries> m_series;
    std::shared_ptr<BRChartPointSelectionMarker> m_startMarker;
    std::shared_ptr<BRChartPointSelectionMarker> m_endMarker;
};
