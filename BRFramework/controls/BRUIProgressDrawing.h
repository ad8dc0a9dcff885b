#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"

namespace platform {
class GraphicsContext;
}

// The drawing of the round progress indicator (BRUIProgressView), free of widgets: a ring whose
// filled sector grows clockwise from twelve o'clock with the progress, or, indeterminate, two
// 36° arcs chasing round the ring in opposite directions. Coordinates are y-up points.

// Where the ring lies in a rectangle r: r is inset by 10 when it is wider and higher than 30, else
// by 1; the outer square is the largest square in what is left, centred along the longer side
// (its origin there truncated to a whole point); the ring is a fifth of the square's width
// (truncated, at most 40) wide; lines are 1 wide on squares narrower than 30, else 2.
struct BRUIProgressGeometry {
    double inset = 0.0;
    platform::Rect outer;
    double radius = 0.0;     // of the outer circle
    double ringWidth = 0.0;  // the inner circle's radius is radius − ringWidth
    platform::Rect inner;
    double lineWidth = 0.0;

    static BRUIProgressGeometry inRect(const platform::Rect& r);
    platform::Point center() const { return {outer.midX(), outer.midY()}; }
};

// What one drawing shows.
struct BRUIProgressState {
    // 0 to 1 in discrete mode; in indeterminate mode the phase of the turn.
    double progress = 0.0;
    // With progress 0 (discrete), nothing is drawn.
    bool inactive = false;
    bool indeterminate = false;
    // The light line colour, for dark surroundings.
    bool darkBackground = false;
};

// The smallest sector drawn: progress 0 of an active indicator shows a hairline at twelve o'clock.
inline constexpr double kBRUIProgressMinimumSector = 0.005;

// The line colour (BRColors' light blue on dark backgrounds, blue otherwise); fills use it at
// alpha 0.1.
platform::Color BRUIProgressLineColor(bool darkBackground);

// The discrete shape: the whole ring (even-odd) at progress ≥ 1; the sector of
// max(progress, kBRUIProgressMinimumSector) turns below that unless inactive with progress ≤ 0;
// else an empty path.
platform::BezierPath BRUIProgressDiscretePath(const BRUIProgressGeometry& geometry, double progress, bool inactive);

// The indeterminate arcs at phase m: the outer one from (360 × (1 − m) + 72) mod 360 degrees, the
// inner one from (360 × m − 108) mod 360, each 36° counter-clockwise. When their starts (angles above
// 270 taken minus 360) lie less than 45° apart they form one closed band (joined true), filled and
// stroked; otherwise the two arcs are stroked apart.
struct BRUIProgressArcs {
    platform::BezierPath path;
    bool joined = false;
};
BRUIProgressArcs BRUIProgressIndeterminateArcs(const BRUIProgressGeometry& geometry, double phase);

// Draws the indicator for state into rect.
void BRUIProgressDraw(platform::GraphicsContext& context, const platform::Rect& rect, const BRUIProgressState& state);
