#pragma once

#include "BRFramework/chart/BRChartObject.h"
#include "BRFramework/chart/BRChartSeries.h"
#include "BRFramework/chart/BRChartSeriesSelection.h"
#include "platform/foundation/Geometry.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class GraphicsContext;
}
class BRChartHorizontalAxis;
class BRChartVerticalAxis;

// The display controller's list of range selections, shared with its data drawer so that the
// drawer always sees the current ones.
using BRChartSelectionList = std::vector<std::shared_ptr<BRChartSeriesSelection>>;

// How a series is drawn: the series itself, or only its points inside a selection of it, in the
// selection look.
enum BRChartDrawMode : int32_t {
    BRChartDrawModeSeries = 0,
    BRChartDrawModeSelection = 1,
};

// Draws the data of one series into the content of its display controller.
//
// Preparing a series for a drawing rectangle D (origin (0, 0), as wide as the zoomed content) fills
// its shared draw data (BRChartDataPointsDrawData) and stores every value's rectangle in its point,
// relative to D; the vertical axis gets its zero line. Drawing only reads that geometry and adds an
// origin O (the content's place in the layer, scroll offset included) to every coordinate, in a
// y-up platform::GraphicsContext. The drawer keeps no geometry of its own.
//
// One file per display type: bars in BRChartDataDrawer+Bars.cpp. Main thread only; the drawer
// holds its preferences and the shared selection list for as long as it lives.
class BRChartDataDrawer : public BRChartObject {
public:
    BRChartDataDrawer(std::shared_ptr<BRChartPreferences> preferences, std::shared_ptr<BRChartSelectionList> selections);

    // 1.0 after creation; stored only.
    double animationFactor() const { return m_animationFactor; }
    void setAnimationFactor(double factor) { m_animationFactor = factor; }
    const std::shared_ptr<BRChartSelectionList>& selections() const { return m_selections; }

    // --- frame ---
    // true when a selection of the shared list belongs to series and contains the point.
    bool isPointSelected(const BRChartPoint& point, const BRChartSeries& series) const;
    // The rectangle with a negative height turned positive.
    static platform::Rect pointRectToViewRect(const platform::Rect& rect);
    // The colour itself for index < 1, else its shadow at level 1 - 0.75^index; count is not used.
    static platform::Color subSeriesColorForBaseColor(const platform::Color& color, int64_t subIndex,
                                                      int64_t numberOfSubSeries);

    // Fills series' draw data for rect. When the horizontal axis' series has no units, only
    // maximumNumberOfValues changes. clip is not used.
    void prepareForSeries(BRChartSeries& series, const BRChartVerticalAxis& axis,
                          const BRChartHorizontalAxis& horizontalAxis, const platform::Rect& rect,
                          const platform::Rect& clip);
    // Every value rectangle of series (of each sub-series in order), by display type.
    void determineCoordinatesForSeries(BRChartSeries& series, const BRChartVerticalAxis& axis, const platform::Rect& rect);
    void subDetermineCoordinatesForSeries(BRChartSeries& series, const BRChartSeries& masterSeries,
                                          const BRChartVerticalAxis& axis, const platform::Rect& rect,
                                          int64_t subIndex, int64_t numberOfSubSeries);
    // The axis' zero line: from (rect.x, round(zeroOffset × rect.h) + rect.y), rect.w long.
    void determineZeroLinesForSeries(const BRChartSeries& series, BRChartVerticalAxis& axis, const platform::Rect& rect);
    // All three steps for the axis' series (nothing without one); run on every layout.
    void prepareDrawSeriesForAxis(BRChartVerticalAxis& axis, const BRChartHorizontalAxis& horizontalAxis,
                                  const platform::Rect& rect, const platform::Rect& clip);

    // Draws series (each sub-series unfilled, then all their lines on top). A clip of the zero
    // rectangle draws everything.
    void drawSeries(platform::GraphicsContext& context, BRChartSeries& series, const BRChartVerticalAxis& axis,
                    platform::Point origin, const platform::Rect& clip, bool fillCurve, bool drawZones,
                    BRChartDrawMode mode);
    void subDrawSeries(platform::GraphicsContext& context, BRChartSeries& series, const BRChartVerticalAxis& axis,
                       platform::Point origin, const platform::Rect& clip, bool fillCurve, bool drawZones,
                       BRChartDrawMode mode, int64_t subIndex, int64_t numberOfSubSeries,
                       std::vector<platform::BezierPath>* linePaths);

    // --- reference lines ---
    // A 1-pt line in chartAxisColor along the axis' zero line, horizontalAxisOverhang longer when main.
    void drawZeroLine(platform::GraphicsContext& context, const BRChartVerticalAxis& axis, platform::Point origin,
                      const platform::Rect& clip, bool mainAxis) const;
    // Draws the zero line at the bottom edge, the top edge or (main axis only) inside, each once
    // across the calls that share the three flags; nothing for a zero offset outside 0...1.
    void drawZeroLineForAxis(platform::GraphicsContext& context, const BRChartVerticalAxis& axis,
                             platform::Point origin, const platform::Rect& clip, bool mainAxis, bool& drewMinValue,
                             bool& drewMaxValue, bool& drewZeroY) const;
    void drawZeroLineForAxis(platform::GraphicsContext& context, const BRChartVerticalAxis& axis,
                             platform::Point origin, const platform::Rect& clip, bool mainAxis) const;
    // The dashed average line of the axis' series with its relief 1 pt below.
    void drawAverageLineForAxis(platform::GraphicsContext& context, const BRChartVerticalAxis& axis,
                                platform::Point origin, const platform::Rect& clip) const;
    // The hover highlight of each point, by the series' display type.
    void drawHighlightForSeries(platform::GraphicsContext& context, const BRChartSeries& series,
                                const std::vector<const BRChartPoint*>& highlitPoints, int64_t valueIndex,
                                platform::Point origin) const;
    // Shades rect outside startX...endX: full 50 pt away from the range, fading into light at it.
    void drawHighlightBackgroundInRect(platform::GraphicsContext& context, const platform::Rect& rect,
                                       double highlightStartX, double highlightEndX) const;

    // --- bars (BRChartDataDrawer+Bars.cpp) ---
    // Stores every value rectangle of a bar series (or sub-series subIndex of numberOfSubSeries) and
    // the links of stacked values. A NaN value gets a zero-high rectangle on the zero line and, in a
    // stack, is neither linked nor added to a running sum.
    void determineBarCoordinatesForSeries(BRChartSeries& series, const BRChartSeries& masterSeries,
                                          const BRChartVerticalAxis& axis, const platform::Rect& rect,
                                          int64_t subIndex, int64_t numberOfSubSeries) const;
    void drawBarsForSeries(platform::GraphicsContext& context, const BRChartSeries& series,
                           platform::Point origin, const platform::Rect& clip, BRChartDrawMode mode,
                           int64_t subIndex, int64_t numberOfSubSeries) const;
    // One bar: outlined in borderColor when wider than 1 pt, filled, and with a zone cap when
    // zoneColor is given and not transparent. Nothing for a rectangle under 0.01 wide, under 0.1 high,
    // not finite, or (with a clip other than the zero rectangle) outside the clip.
    void drawBarForPoint(platform::GraphicsContext& context, const BRChartPoint& point, int64_t valueIndex,
                         platform::Point origin, const platform::Color& fillColor,
                         const platform::Color& borderColor, const std::optional<platform::Color>& zoneColor,
                         const platform::Rect& clip) const;
    void drawHighlightBarForPoint(platform::GraphicsContext& context, const BRChartPoint& point,
                                  int64_t valueIndex, platform::Point origin) const;
    // The open outline of a bar (base left open; closed along the rounded end of the segment it
    // stands on) or, with zoneBar, of its 15-pt zone cap at the value end.
    static platform::BezierPath constructRoundedBarForPoint(const BRChartPoint& point, int64_t valueIndex,
                                                            platform::Point origin, bool zoneBar);
    // 0 for bars under 6 pt wide, else min(2, |height|).
    static double roundingRadiusForRect(const platform::Rect& rect);
    // The radius of the value's rectangle or, stacked, the largest radius down its stack.
    static double barRoundingRadiusForPoint(const BRChartPoint& point, int64_t valueIndex);
    static platform::Rect adjustBarRect(const platform::Rect& rect, platform::Point origin);
    static platform::Color barColorOfBaseColor(const platform::Color& color, bool applyShade, bool selected,
                                               int64_t subIndex, int64_t numberOfSubSeries, BRChartDrawMode mode);

private:
    std::shared_ptr<BRChartSelectionList> m_selections;
    double m_animationFactor = 1.0;
};
