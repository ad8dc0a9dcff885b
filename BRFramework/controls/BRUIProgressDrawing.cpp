/*
 * Draws a round progress ring. BRUIProgressDraw derives the geometry from the rectangle, lets the
 * state choose between the discrete sector and the two indeterminate arcs, and fills and strokes
 * the resulting path. Both path builders use the same geometry and take angles in degrees,
 * counter-clockwise from three o'clock, so twelve o'clock is 90.
 */
#include "BRFramework/controls/BRUIProgressDrawing.h"

#include "BRFramework/BRColors.h"
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

using namespace platform;

BRUIProgressGeometry BRUIProgressGeometry::inRect(const Rect& r)
{
    BRUIProgressGeometry g;
    g.inset = (r.width() > 30.0 && r.height() > 30.0) ? 10.0 : 1.0;
    const Rect box = r.insetBy(g.inset, g.inset);
    const double side = std::min(box.width(), box.height());
    if (box.width() > box.height())
        g.outer = Rect(std::trunc(box.minX() + (box.width() - side) / 2.0), box.minY(), side, side);
    else
        g.outer = Rect(box.minX(), std::trunc(box.minY() + (box.height() - side) / 2.0), side, side);
    g.radius = side / 2.0;
    g.ringWidth = std::min(std::trunc(side / 5.0), 40.0);
    g.inner = g.outer.insetBy(g.ringWidth, g.ringWidth);
    g.lineWidth = side < 30.0 ? 1.0 : 2.0;
    return g;
}

Color BRUIProgressLineColor(bool darkBackground)
{
    return darkBackground ? BRColors::lightBlueColor() : BRColors::blueColor();
}

BezierPath BRUIProgressDiscretePath(const BRUIProgressGeometry& g, double progress, bool inactive)
{
    BezierPath path;
    if (progress >= 1.0) {
        path.appendOval(g.outer);
        path.appendOval(g.inner);
        // Even-odd winding leaves the inner oval as a hole; the fill would otherwise depend on the
        // directions of the two ovals.
        path.setWindingRule(WindingRule::EvenOdd);
        return path;
    }
    if (progress <= 0.0 && inactive) return path;
    // The minimum of 0.005 turns is a sector of 1.8 degrees. It also applies to progress below 0
    // when the indicator is active.
    const double turns = std::max(progress, kBRUIProgressMinimumSector);
    const Point c = g.center();
    // Angles fall as progress grows: 0.25 ends at 0 degrees, which is three o'clock.
    const double end = 90.0 - 360.0 * turns;
    const double innerRadius = g.radius - g.ringWidth;
    path.moveTo({c.x, c.y + g.radius});
    path.appendArc(c, g.radius, 90.0, end, true);
    const double radians = end * M_PI / 180.0;
    path.lineTo({c.x + innerRadius * std::cos(radians), c.y + innerRadius * std::sin(radians)});
    // Going back counter-clockwise along the inner circle bounds the band between the circles
    // instead of a pie slice.
    path.appendArc(c, innerRadius, end, 90.0, false);
    path.closePath();
    return path;
}

namespace {

// fmod keeps the sign of its argument, so negative angles need a full turn added: -108 becomes
// 252.
double progressDegrees(double angle)
{
    const double wrapped = std::fmod(angle, 360.0);
    return wrapped < 0.0 ? wrapped + 360.0 : wrapped;
}

// Angles above 270 count from −90, so that arcs either side of twelve o'clock compare as near.
double progressComparable(double angle) { return angle > 270.0 ? angle - 360.0 : angle; }

} // namespace

BRUIProgressArcs BRUIProgressIndeterminateArcs(const BRUIProgressGeometry& g, double m)
{
    constexpr double kArc = 36.0;
    const Point c = g.center();
    const double innerRadius = g.radius - g.ringWidth;
    const double outerStart = progressDegrees(360.0 * (1.0 - m) + 72.0);
    const double innerStart = progressDegrees(360.0 * m - 108.0);
    BRUIProgressArcs arcs;
    // At phase 0 the starts are 72 and 252, so the arcs are apart. At 0.25 both are 342, compared
    // as -18, and at 0.75 both are 162, so the arcs join around these two phases.
    arcs.joined = std::fabs(progressComparable(outerStart) - progressComparable(innerStart)) < 45.0;
    arcs.path.appendArc(c, g.radius, outerStart, outerStart + kArc, false);
    if (arcs.joined) {
        // Traced back along the inner circle, so that the two arcs bound one band.
        arcs.path.appendArc(c, innerRadius, innerStart + kArc, innerStart, true);
        arcs.path.closePath();
    } else {
        const double radians = innerStart * M_PI / 180.0;
        // Moving first starts the inner arc as a subpath of its own, with no line from the end of
        // the outer arc.
        arcs.path.moveTo({c.x + innerRadius * std::cos(radians), c.y + innerRadius * std::sin(radians)});
        arcs.path.appendArc(c, innerRadius, innerStart, innerStart + kArc, false);
    }
    return arcs;
}

void BRUIProgressDraw(GraphicsContext& context, const Rect& rect, const BRUIProgressState& state)
{
    const BRUIProgressGeometry g = BRUIProgressGeometry::inRect(rect);
    const Color line = BRUIProgressLineColor(state.darkBackground);
    GraphicsStateSaver saver(context);
    context.setStrokeColor(line);
    context.setFillColor(line.withAlphaComponent(0.1));
    context.setLineWidth(g.lineWidth);
    if (state.indeterminate) {
        BRUIProgressArcs arcs = BRUIProgressIndeterminateArcs(g, state.progress);
        arcs.path.setLineWidth(g.lineWidth);
        // Separate arcs are open lines without an area to show, so they get the stroke alone.
        if (arcs.joined) context.fill(arcs.path);
        context.stroke(arcs.path);
        return;
    }
    BezierPath path = BRUIProgressDiscretePath(g, state.progress, state.inactive);
    // An inactive indicator without progress yields an empty path and leaves the context
    // unpainted.
    if (path.isEmpty()) return;
    path.setLineWidth(g.lineWidth);
    context.fill(path);
    context.stroke(path);
}
