#pragma once

#include "BRFramework/chart/settings/BRChartObject.h"
#include "BRFramework/chart/series/BRChartSeries.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/Color.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {
class GraphicsContext;
}
struct BRChartDataPointValue;

// Draws a dimension-line measurement of a range selection of a series, as in a technical drawing:
// a horizontal dimension line spanning the selection 20 points above its highest value (below its
// lowest when both ends are negative), a vertical one 20 points beside it spanning the height
// difference of its two end values, each with extension lines from the measured points, closed
// arrow heads and a light halo under every stroke; the two measured points get small hollow
// circles. Lines only, no texts.
//
// The points are indexes into the series' own points, as the drawer has placed them (value
// rectangles relative to the content, y up); drawing adds the origin. A selection made leftwards
// draws as the same range made rightwards, with the vertical line on the left. Main thread only.
class BRChartMeasurementController : public BRChartObject {
public:
    BRChartMeasurementController(std::shared_ptr<BRChartSeries> series, std::shared_ptr<BRChartPreferences> preferences);

    const std::shared_ptr<BRChartSeries>& series() const { return m_series; }
    // The selection's end points (point indexes of the series); nullopt for none.
    void setSelectionStartPoint(std::optional<int64_t> startPoint, std::optional<int64_t> endPoint);
    const std::optional<int64_t>& selectionStartPoint() const { return m_selectionStartPoint; }
    const std::optional<int64_t>& selectionEndPoint() const { return m_selectionEndPoint; }

    // Draws the measurement; nothing unless both points are set and inside the series. rect and
    // clip do not limit it.
    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect, platform::Point origin,
                    const platform::Rect& clip) const;

    // The values with the largest and the smallest far-end y over the visible points from first to
    // last (inclusive, point indexes). highest only takes values above 0 and stays null otherwise;
    // smallest stays null when no value lies below the largest finite float.
    struct Extremes {
        const BRChartDataPointValue* highest = nullptr;
        const BRChartDataPointValue* smallest = nullptr;
    };
    Extremes extremePointsForSelection(int64_t first, int64_t last) const;

    // Where the two dimension lines go: the measured points A (left) and B (right), the ends of
    // their extension lines towards the horizontal line (hA, hB) and towards the vertical line
    // (vA, vB), and how far each dimension line sits back from those ends (dx for the vertical
    // line, dy for the horizontal one).
    struct Placement {
        platform::Point startA, horizontalEndA, verticalEndA;
        platform::Point startB, horizontalEndB, verticalEndB;
        double xMeasureLineOffset = 0.0;
        double yMeasureLineOffset = 0.0;
    };
    // The placement for the current points drawn at origin; nullopt when nothing is drawn.
    std::optional<Placement> placement(platform::Point origin) const;
    // The placement for the value rectangles from and to (origin added) of the left and the right
    // point. Without a highest (lowest) value the line goes 20 points beyond the higher (lower) of
    // the two end values instead.
    Placement placeMeasurementLines(platform::Point origin, const platform::Rect& from, const platform::Rect& to,
                                    bool lineOnTop, bool verticalLineOnRight, const BRChartDataPointValue* highest,
                                    const BRChartDataPointValue* smallest) const;
    // The horizontal dimension line (A to hA, B to hB), then the vertical one (A to vA, B to vB).
    void drawMeasurementLines(platform::GraphicsContext& context, platform::Point startA, platform::Point horizontalEndA,
                              platform::Point verticalEndA, platform::Point startB, platform::Point horizontalEndB,
                              platform::Point verticalEndB, double xMeasureLineOffset, double yMeasureLineOffset,
                              platform::Point offset, const platform::Color& color,
                              const platform::Color& borderColor) const;
    // One dimension line from endA + (dx, dy) to endB + (dx, dy), extension lines from the start
    // points (3 points short of them) to the ends, arrow heads pointing outwards, and with anchors
    // the hollow circles at the start points: a 3-point halo pass, then a 1-point line pass.
    void drawMeasurementLine(platform::GraphicsContext& context, platform::Point startA, platform::Point endA,
                             platform::Point startB, platform::Point endB, double xMeasureLineOffset,
                             double yMeasureLineOffset, bool isHorizontal, bool drawAnchors,
                             const platform::Color& color, const platform::Color& borderColor) const;

    static platform::Color lineColor();
    static platform::Color haloColor();

private:
    std::shared_ptr<BRChartSeries> m_series;
    std::optional<int64_t> m_selectionStartPoint;
    std::optional<int64_t> m_selectionEndPoint;
};
