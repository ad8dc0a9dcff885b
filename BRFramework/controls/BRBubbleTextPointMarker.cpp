/*
 * Draws a text bubble whose tip points at a chart value, above it or, for a bar with negative
 * height, below it. Measuring stores the text rectangle; positioning then turns the anchor into a
 * whole-point frame and records the side and the fraction it dropped; drawing builds the outline
 * from all three. Measuring and positioning therefore have to come before drawing. The drawn
 * extent is worked out from the same outline and has to be kept in step with the drawing.
 */
#include "BRFramework/controls/BRBubbleTextPointMarker.h"

#include "platform/graphics/GraphicsContext.h"

#include <cmath>
#include <numbers>

using namespace platform;

namespace {

// The tip's half width and length; a tipless body still keeps one point below it.
constexpr double kTipHalfWidth = 6.0;
constexpr double kTipLength = 10.0;
// The tip's 10 points and the one point that a tipless body keeps as well.
constexpr double kTipAllowance = 11.0;
constexpr double kNoTipAllowance = 1.0;
// A height fraction beyond this moves the bubble a whole point up (or down).
constexpr double kFractionThreshold = 0.2;
constexpr double kBubbleShadowBlur = 3.0;
// The elements of a bubble's outline: a move, six lines, four quarter arcs (a line may join one)
// and the close, with room to spare.
constexpr int kBubbleElements = 16;

// Nullness is compared separately because QString treats a null and an empty text as equal.
bool sameText(const QString& a, const QString& b) { return a.isNull() == b.isNull() && a == b; }

} // namespace

BRBubbleTextPointMarker::BRBubbleTextPointMarker(std::shared_ptr<const BRMarkerPreferences> preferences,
                                                 Layer* parentLayer, double zPosition)
    : BRTextMarker(std::move(preferences), parentLayer, zPosition)
{
    setType(BRMarkerTypeNormal);
}

// Compares with the text that drawInRect() recorded, so a change of the anchor alone does not flag
// an update here.
void BRBubbleTextPointMarker::setNeedsUpdateConditionally()
{
    if (!sameText(valueText(), m_currentText)) setNeedsUpdate();
}

Size BRBubbleTextPointMarker::measureBubbleWithValueText(const QString& text, bool showTip)
{
    const Size textSize = measuredTextSize(text);
    setTextRect(Rect(0, 0, textSize.width, textSize.height));
    const double r = bubbleCornerRadius(), vs = bubbleTextVerticalSpacing(), hs = bubbleTextHorizontalSpacing();
    const double m = margin();
    // Short texts are widened to the minimum so that the body has room for the tip. The margin is
    // added after rounding up, on both sides.
    const double width = std::ceil(2 * hs + 2 * r + std::max(kMinimumTextWidth, textSize.width)) + 2 * m;
    const double height =
        std::ceil(textSize.height + 2 * vs + 2 * r + (showTip ? kTipAllowance : kNoTipAllowance)) + 2 * m;
    return {width, height};
}

Size BRBubbleTextPointMarker::sizeOfContent() { return measureBubbleWithValueText(valueText(), true); }

void BRBubbleTextPointMarker::positionLayerFrameWithContentSize(Size size)
{
    const double w = size.width, h = size.height, m = margin();
    const Point origin = anchorOrigin();
    Rect frame(0, 0, w, h);
    if (usesCircularAnchor()) {
        // A pie slice: the middle of its angle, two thirds out.
        const double theta = (anchorDimensions().width + anchorDimensions().height) / 2.0 * std::numbers::pi / 180.0;
        // The two anchor dimensions hold the slice's angles in degrees. Angles 30 and 90 with
        // radius 90 give 60 degrees and a distance of 60; from an origin of (100, 100) the tip
        // lies at x 130 and y 152.
        const double rho = 2.0 * anchorRadius() / 3.0;
        const double x0 = origin.x + std::cos(theta) * rho - w / 2.0;
        frame.origin.x = std::trunc(x0);
        // The fraction cut from x is kept and added back when the outline is built, so the tip
        // stays centred on the anchor although the frame starts on a whole point.
        m_layerOffset = {x0 - frame.origin.x, 0};
        frame.origin.y = std::trunc(std::round(std::sin(theta) * rho) + origin.y) - m;
        setAnchorLocation(BRMarkerAnchorLocationAbove);
        setLayerFrame(frame);
        return;
    }
    const Size dims = anchorDimensions();
    const double x0 = origin.x + (dims.width - w) / 2.0;
    frame.origin.x = std::trunc(x0);
    m_layerOffset = {x0 - frame.origin.x, 0};
    const double fraction = dims.height - std::trunc(dims.height);
    const double adjust = fraction > kFractionThreshold ? 1.0 : fraction < -kFractionThreshold ? -1.0 : 0.0;
    // With an origin y of 10, a height of 40.1 gives 50 and 40.3 gives 51; a height of -40.3 gives
    // -31. The adjustment follows the bar's direction, away from its origin.
    frame.origin.y = std::trunc(std::trunc(dims.height) + origin.y) + adjust;
    if (dims.height < 0) {
        // Drawing insets the frame by the margin and puts the tip at the top of what is left, so
        // the frame's top lies one margin above the anchor.
        frame.origin.y = frame.origin.y - h + m;
        setAnchorLocation(BRMarkerAnchorLocationBelow);
    } else {
        frame.origin.y -= m;
        setAnchorLocation(BRMarkerAnchorLocationAbove);
        const Rect limits = anchorLimits();
        // Limits without an area mean no limit. Otherwise a tip beyond the top edge is brought
        // back onto it: with the edge at 200, a tip at 215 moves down by 15. The body may still
        // reach past the edge.
        if (limits.width() > 0 && limits.height() > 0 && frame.origin.y + m > limits.maxY()) {
            frame.origin.y -= frame.origin.y + m - limits.maxY();
        }
    }
    setLayerFrame(frame);
}

// One set of formulas serves both sides: d is 1 for a bubble above its anchor and -1 for one
// below, and distances from the tip are multiplied by it. A positive inset gives a smaller outline
// inside the same body and has to stay below the corner radius.
BezierPath BRBubbleTextPointMarker::constructBubbleInRect(const Rect& rect, bool showTip, Point* textReferenceLocation,
                                                          double* tipBase, double inset) const
{
    const bool below = anchorLocation() == BRMarkerAnchorLocationBelow;
    const double d = below ? -1.0 : 1.0;
    const Rect text = textRect();
    const double halfW = text.width() < kMinimumTextWidth ? kMinimumTextWidth / 2 : std::ceil(text.width() / 2.0);
    const double th = std::ceil(text.height());
    const double r = bubbleCornerRadius(), hs = bubbleTextHorizontalSpacing(), vs = bubbleTextVerticalSpacing();
    const double p = layerPositionOffset().x;
    const double i = inset;

    const double cx = rect.minX() + rect.width() / 2.0 + m_layerOffset.x;
    const double yA = below ? rect.maxY() : rect.minY() + m_layerOffset.y;
    double tipLeft = cx, tipRight = cx, y0 = yA;
    if (showTip) {
        tipLeft = cx - kTipHalfWidth;
        tipRight = cx + kTipHalfWidth;
        // The body's near edge falls on a half point, where a one-point line covers a whole row: a
        // tip at 4 gives 14.5, and a tip at 50 pointing up gives 39.5.
        y0 = std::trunc(yA + kTipLength * d) + 0.5 * d;
    }
    const double left = std::trunc(cx) - 0.5 - halfW - hs;
    const double right = std::trunc(cx) + 0.5 + halfW + hs;
    const double nearCentre = y0 + d * r;
    // The body is 2 * vs + th high, which must be at least twice the corner radius, or the far arc
    // centres would pass the near ones.
    const double farCentre = y0 + d * (2 * vs + th - r);
    const double nearEdge = y0 + d * i;
    const double farEdge = y0 + d * (2 * vs + th) - d * i;
    const double apex = yA + d * i;
    const double arcRadius = r - i;
    const double a1 = below ? 90.0 : 270.0;
    const double a2 = below ? 270.0 : 90.0;
    // The direction turns with the side, since a mirrored outline runs the other way round; the
    // wrong one would draw three quarters of a circle at each corner.
    const bool clockwise = d > 0;

    BezierPath path;
    path.reserve(kBubbleElements);
    // The walk goes from the apex to the left, around the body and back to the tip's right foot.
    // The offset p is taken off the tip's points alone, so the tip slides along the body while the
    // body stays.
    path.moveTo({cx - p, apex});
    path.lineTo({tipLeft - p, nearEdge});
    path.lineTo({left, nearEdge});
    path.appendArc({left, nearCentre}, arcRadius, a1, 180.0, clockwise);
    path.lineTo({left - r + i, farCentre});
    path.appendArc({left, farCentre}, arcRadius, 180.0, a2, clockwise);
    path.lineTo({right, farEdge});
    path.appendArc({right, farCentre}, arcRadius, a2, 0.0, clockwise);
    path.lineTo({right + r - i, nearCentre});
    path.appendArc({right, nearCentre}, arcRadius, 0.0, a1, clockwise);
    path.lineTo({tipRight - p, nearEdge});
    path.closePath();

    if (below) {
        // The reference has to be the body's lower edge, because the text is placed upwards from
        // it: the far edge here, the near edge for a bubble above.
        if (textReferenceLocation) *textReferenceLocation = {right, farEdge};
        if (tipBase) *tipBase = (apex - nearEdge) / (apex - farEdge);
    } else {
        if (textReferenceLocation) *textReferenceLocation = {tipLeft - p, nearEdge};
        // The tip's share of the whole height, positive on both sides: a tip of 10.5 under a body
        // of 30 gives about 0.26.
        if (tipBase) *tipBase = (nearEdge - apex) / (farEdge - apex);
    }
    return path;
}

void BRBubbleTextPointMarker::drawHighlightBubbleWithText(GraphicsContext& context, const QString& text,
                                                          const Rect& rect, bool showTip, bool)
{
    Point reference;
    const BezierPath path = constructBubbleInRect(rect, showTip, &reference, nullptr, 0.0);
    drawMarkerWithStrokePath(context, &path, path, true, kBubbleShadowBlur);
    drawText(context, text, bubbleTextRect(rect, reference));
}

Rect BRBubbleTextPointMarker::bubbleTextRect(const Rect& rect, Point reference) const
{
    const double cx = rect.minX() + rect.width() / 2.0 + m_layerOffset.x;
    const Rect t = textRect();
    // Uses the same truncated centre as the body's left and right edges, so the text stays in the
    // middle of the body even when the tip is a fraction off.
    return Rect(std::trunc(cx) - t.width() / 2.0, reference.y + bubbleTextVerticalSpacing(), t.width(), t.height());
}

void BRBubbleTextPointMarker::drawInRect(GraphicsContext& context, const Rect& rect)
{
    const QString text = valueText();
    // Recorded for setNeedsUpdateConditionally(), which would otherwise go on flagging updates for
    // a text already drawn.
    setCurrentText(text);
    const double m = margin();
    drawHighlightBubbleWithText(context, text, rect.insetBy(m, m), true, false);
}

std::optional<Rect> BRBubbleTextPointMarker::drawnRectInRect(const Rect& rect)
{
    // As drawInRect draws.
    const double m = margin();
    const Rect inset = rect.insetBy(m, m);
    Point reference;
    const BezierPath path = constructBubbleInRect(inset, true, &reference, nullptr, 0.0);
    const Rect text = bubbleTextRect(inset, reference);
    // A glyph's ink may stand out of its line (accents, overhanging letters): half a line's height
    // is left around the text, and its relief copy lies a point above or below it.
    const double ink = text.height() / 2.0;
    const Rect texts = text.unionWith(text.offsetBy(0, bubbleReliefOffset())).insetBy(-ink, -ink);
    // The outline's sharpest corner is the tip's apex (the arcs meet their lines smoothly).
    const double apexMiter = std::hypot(kTipHalfWidth, kTipLength) / kTipHalfWidth;
    // The stroke and shadow arguments match those of the drawing call. The miter factor is about
    // 11.66 / 6 = 1.94, the reach of the stroke's point at the apex relative to half its width.
    // The result is cut to the rectangle passed in.
    return markerBodyExtent(&path, path, true, kBubbleShadowBlur, apexMiter).unionWith(texts).intersection(rect);
}
