#pragma once

#include "BRFramework/chart/series/BRChartSeries.h"
#include "BRFramework/controls/BRMarker.h"

#include <memory>

// The round handle at one end of a range selection (z 3000): a circle of 7 points, 10 while
// highlit, in a layer 10 points larger (margin 5), centred across the anchored value's width and on
// its y. The handle belongs to point pointIndex (BRChartNotFound until its controller places it).
// Main thread only; the animations capture only the layer.
class BRChartPointSelectionMarker : public BRMarker {
public:
    static constexpr double kZPosition = 3000.0;
    static constexpr double kHighlitDiameter = 10.0;
    static constexpr double kDiameter = 7.0;
    static constexpr double kHighlightDuration = 0.1;
    static constexpr double kBounceDuration = 0.05;

    BRChartPointSelectionMarker(std::shared_ptr<BRChartSeries> series, int64_t pointIndex,
                                std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer,
                                bool initiallyHighlit);

    const std::shared_ptr<BRChartSeries>& series() const { return m_series; }
    int64_t pointIndex() const { return m_pointIndex; }
    void setPointIndex(int64_t pointIndex) { m_pointIndex = pointIndex; }
    bool highlit() const { return m_highlit; }
    // A change grows or shrinks the handle over 0.1 s; the same value changes nothing.
    void setHighlit(bool highlit);
    // A pulse of the layer's transform, 0.05 s out and 0.05 s back (ease in and out) about the
    // layer's centre: to 1.2 times the size for direction < 0, else to 0.85.
    void bounceWithDirection(int direction);
    // The horizontal part of the centring that rounding the frame to whole points lost.
    platform::Point midPointOffset() const { return m_midPointOffset; }

    double margin() const override { return 5.0; }
    platform::Size sizeOfContent() override;
    void positionLayerFrameWithContentSize(platform::Size size) override;
    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;

private:
    std::shared_ptr<BRChartSeries> m_series;
    int64_t m_pointIndex;
    bool m_highlit;
    platform::Point m_midPointOffset;
};
