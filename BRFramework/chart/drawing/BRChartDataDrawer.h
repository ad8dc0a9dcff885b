#pragma once

#include "BRFramework/chart/settings/BRChartObject.h"
#include "BRFramework/chart/series/BRChartSeries.h"
#include "BRFramework/chart/series/BRChartSeriesSelection.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
class GraphicsContext;
}
class BRChartHorizontalAxis;
class BRChartVerticalAxis;

// The display controller's list of range selections, shared with its data drawer so that the
// drawer always sees the current ones.
using BRChartSelectionList = std::vector<std::shared_ptr<BRChartSeriesSelection>>;

// A line whose stroke waits until every fill is drawn (the lines of sub-series and of stacked
// layers), with what it is stroked with.
struct BRChartLinePath {
    platform::BezierPath path;
    platform::Color color;
    double width = 2.0;
    std::optional<platform::Color> reliefColor;
    platform::LineCap cap = platform::LineCap::Butt;
    platform::LineJoin join = platform::LineJoin::Bevel;
};
using BRChartLinePaths = std::vector<BRChartLinePath>;

// How the light relief under a line is drawn: Offset (the default) strokes the line one point
// wider in the relief colour, moved down, before the line; Blurred is the reference look, a shadow
// blurred by one point, several times dearer; None leaves it out.
enum class BRChartReliefStyle : uint8_t { Offset, Blurred, None };

// The colours and strokes a line or dot series is drawn with.
struct BRChartLineLook {
    platform::Color lineColor;
    std::optional<platform::Color> reliefColor;
    std::optional<platform::Color> fillStartColor;  // none: no fill path
    std::optional<platform::Color> fillEndColor;
    std::optional<platform::Color> selectionColor;  // draw mode 1 only
    std::optional<platform::Color> selectionBorderColor;
    double lineWidth = 2.0;
    platform::LineCap cap = platform::LineCap::Butt;
    platform::LineJoin join = platform::LineJoin::Bevel;
    bool drawAsDots = false;
    bool drawZones = false;
};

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
// One file per display type: bars in BRChartDataDrawer+Bars.cpp, lines and dots in
// BRChartDataDrawer+Lines.cpp, pies in BRChartDataDrawer+Pies.cpp. Main thread only; the drawer
// holds its preferences and the shared selection list for as long as it lives.
class BRChartDataDrawer : public BRChartObject {
public:
    BRChartDataDrawer(std::shared_ptr<BRChartPreferences> preferences, std::shared_ptr<BRChartSelectionList> selections);

    // 1.0 after creation; stored only.
    double animationFactor() const { return m_animationFactor; }
    void setAnimationFactor(double factor) { m_animationFactor = factor; }
    const std::shared_ptr<BRChartSelectionList>& selections() const { return m_selections; }
    BRChartReliefStyle reliefStyle() const { return m_reliefStyle; }
    void setReliefStyle(BRChartReliefStyle style) { m_reliefStyle = style; }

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
                       BRChartLinePaths* linePaths);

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

    // --- lines and dots (BRChartDataDrawer+Lines.cpp) ---
    // The point at x and at the value's height: projected by axis, or, without one, spread between
    // the series' smallest and largest point values (half height when they are equal).
    static platform::Point makeLinePointFromValue(double value, const BRChartSeries& series,
                                                  const BRChartVerticalAxis* axis, double maxHeight, double x);
    // Each value's rectangle (x, base height, 0, rise to the value): x by linePointOrigin, stacked
    // values summed; a NaN value sits on the base (height 0).
    void determineLinePointCoordinatesForSeries(BRChartSeries& series, const BRChartVerticalAxis& axis,
                                                const platform::Rect& rect) const;
    // The points of value index valueIndex a clip needs: from the last drawable point at or left of
    // the clip widened by 2 pt to the first at or right of it. {0, count - 1} for the zero clip.
    static std::pair<int64_t, int64_t> visibleLineRange(const BRChartSeries& series, int64_t valueIndex,
                                                        platform::Point origin, const platform::Rect& clip,
                                                        bool independentValues);
    // Chooses the look (colours by sub-series and draw mode, fill, widths) and draws.
    void drawLinesForSeries(platform::GraphicsContext& context, const BRChartSeries& series,
                            const BRChartVerticalAxis& axis, platform::Point origin, const platform::Rect& clip,
                            bool fillCurve, bool drawZones, BRChartDrawMode mode, bool drawAsDots, int64_t subIndex,
                            int64_t numberOfSubSeries, BRChartLinePaths* linePaths) const;
    // Every value index in order: line, gradient fill, zone bands, stacked layers, selected runs or
    // dots. Lines go to linePaths when given (stroked later by the caller).
    void drawLinesForPoints(platform::GraphicsContext& context, const BRChartSeries& series,
                            const BRChartVerticalAxis& axis, BRChartLineLook look, platform::Point origin,
                            const platform::Rect& clip, BRChartDrawMode mode, int64_t subIndex,
                            int64_t numberOfSubSeries, BRChartLinePaths* linePaths) const;
    // Where a zone band below (or above) a point ends: 40 pt towards the zero line (7 with
    // smallZones), never past it.
    static platform::Point zoneAreaClipPointForPoint(platform::Point point, double zeroValueY, bool smallZones);
    // Strokes the line with its relief (reliefStyle()).
    void drawLine(platform::GraphicsContext& context, const BRChartLinePath& line) const;
    void drawLinePaths(platform::GraphicsContext& context, const BRChartLinePaths& linePaths,
                       bool inReverseOrder = false) const;
    // A faint vertical line from 3 pt below the point down to its base.
    void drawHighlightLineForPoint(platform::GraphicsContext& context, const BRChartPoint& point, int64_t valueIndex,
                                   platform::Point origin) const;

    // --- pies (BRChartDataDrawer+Pies.cpp) ---
    // The cell of pie subIndex: rect itself for one pie; else two rows of ceil(n / 2) cells, the
    // first row on top, each inset by 5 pt.
    static platform::Rect layoutRectForRect(const platform::Rect& rect, int64_t subIndex, int64_t numberOfSubSeries);
    // Each point's first value gets the slice: centre (origin), radius, start and end angle in
    // degrees (dimensions), from 12 o'clock clockwise. Without a radius of at least 1 or a positive
    // total every slice is cleared (radius 0), so nothing stale is drawn. A NaN value is an empty slice.
    void determinePiePointCoordinatesForSeries(BRChartSeries& series, const platform::Rect& rect, int64_t subIndex,
                                               int64_t numberOfSubSeries) const;
    // The series' slices (in selection mode the selected ones) as drawPieWithCenter draws them. A pie
    // drawn before, moved by whole device pixels at most, is copied from this thread's kept pixels
    // (platform::DrawingCache, with its conditions: no clip, full alpha, source-over).
    void drawPieForSeries(platform::GraphicsContext& context, const BRChartSeries& series, platform::Point origin,
                          const platform::Rect& clip, BRChartDrawMode mode, int64_t subIndex,
                          int64_t numberOfSubSeries) const;
    // One slice, filled, hatched when fillPattern, outlined; nothing without a positive radius or
    // with angles that are not finite.
    void drawPieWithCenter(platform::GraphicsContext& context, platform::Point center, double radius, double startAngle,
                           double endAngle, const platform::Color& fillColor, const platform::Color& borderColor,
                           bool fillPattern) const;
    // The hatch lines over the square of side 20 ceil(radius / 10) around center: falling at 45°,
    // 10 pt apart along each axis (the caller clips them to the slice).
    static std::vector<std::pair<platform::Point, platform::Point>> hatchLines(platform::Point center, double radius);
    void drawHighlightPieForPoint(platform::GraphicsContext& context, const BRChartPoint& point, int64_t valueIndex,
                                  platform::Point origin) const;

private:
    std::shared_ptr<BRChartSelectionList> m_selections;
    BRChartReliefStyle m_reliefStyle = BRChartReliefStyle::Offset;
    double m_animationFactor = 1.0;
};
