// The marker's colour scheme, text styles and the drawing helpers its subclasses share.
#include "BRFramework/BRGeometry.h"
#include "BRFramework/controls/BRMarker.h"
#include "platform/graphics/DrawingCache.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ShapeBody.h"
#include "platform/graphics/TextDrawing.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

Color grey(double level, double alpha = 1.0) { return Color::calibratedWhite(level, alpha); }
Color rgb(double r, double g, double b) { return Color::calibratedRGB(r, g, b); }

// The type is a plain int32_t that setType stores unchecked, so values such as -1 or 7 can arrive
// here; the test relies on the enum running from 0 to 3 without gaps.
bool isKnownType(int32_t type) { return type >= BRMarkerTypeNormal && type <= BRMarkerTypeBackground; }

// One colour per marker type (Normal, Attention, Selected, Background); none for other types.
std::optional<Color> byType(int32_t type, const Color& normal, const Color& attention, const Color& selected,
                            const Color& background)
{
    switch (type) {
    case BRMarkerTypeNormal: return normal;
    case BRMarkerTypeAttention: return attention;
    case BRMarkerTypeSelected: return selected;
    case BRMarkerTypeBackground: return background;
    default: return std::nullopt;
    }
}

// How far an opaque tint is darkened for the start and the end (and tip) of the fill: one minus
// the grey level of the untinted fill.
double tintShadowLevel(int32_t type, bool start)
{
    switch (type) {
    case BRMarkerTypeSelected: return start ? 0.45 : 0.83;
    case BRMarkerTypeBackground: return start ? 0.1 : 0.2;
    // Normal has the greys 0.95 and 0.75, hence 0.05 and 0.25. Attention, whose untinted fill is
    // no grey, shares these levels.
    default: return start ? 0.05 : 0.25;
    }
}

constexpr double kBorderWidth = 1.0;

// Bodies of markers of one shape and colours (the value bubbles of a chart or a map) come out the
// same pixels, shadow included: they are kept and copied. This thread's cache; about a hundred
// bubble bodies at 2x.
DrawingCache& bodyCache()
{
    thread_local DrawingCache cache(4 * 1024 * 1024);
    return cache;
}

void strokeWithWidth(GraphicsContext& context, BezierPath path, const Color& color, double width)
{
    path.setLineWidth(width);
    context.setStrokeColor(color);
    context.stroke(path);
}

} // namespace

// --- text styles ---

std::optional<TextAttributes> BRMarker::bubbleTextAttr() const
{
    const BRMarkerPreferences& p = *m_preferences;
    // A tint overrides the type here, even an unknown one. On a dark tint the Normal text and
    // relief styles trade places: the text takes the relief's attributes, and bubbleShadowAttr
    // makes the opposite choice, so the two must change together.
    if (m_tintColor) {
        return m_tintColorIsDark ? p.markerBubbleNormalTextShadowAttributes() : p.markerBubbleNormalTextAttributes();
    }
    switch (m_type) {
    case BRMarkerTypeNormal: return p.markerBubbleNormalTextAttributes();
    case BRMarkerTypeAttention: return p.markerBubbleAttentionTextAttributes();
    case BRMarkerTypeSelected: return p.markerBubbleSelectedTextAttributes();
    case BRMarkerTypeBackground: return p.markerBubbleBackgroundTextAttributes();
    default: return std::nullopt;
    }
}

std::optional<TextAttributes> BRMarker::bubbleShadowAttr() const
{
    const BRMarkerPreferences& p = *m_preferences;
    if (m_tintColor) {
        return m_tintColorIsDark ? p.markerBubbleNormalTextAttributes() : p.markerBubbleNormalTextShadowAttributes();
    }
    switch (m_type) {
    case BRMarkerTypeNormal: return p.markerBubbleNormalTextShadowAttributes();
    case BRMarkerTypeAttention: return p.markerBubbleAttentionTextShadowAttributes();
    case BRMarkerTypeSelected: return p.markerBubbleSelectedTextShadowAttributes();
    default: return std::nullopt; // Background markers have no relief
    }
}

// With y up, text in a rectangle at y 10 has its relief at 9, or at 11 on a dark tint, where the
// styles are exchanged.
double BRMarker::bubbleReliefOffset() const { return m_tintColor && m_tintColorIsDark ? 1.0 : -1.0; }

// --- colours ---

std::optional<Color> BRMarker::bubbleBorderColor() const
{
    // The tint is not consulted, so a tinted marker keeps the border of its type; that border also
    // colours the shape that casts the shadow.
    return byType(m_type, grey(0.35), rgb(1.0, 2.0 / 3, 2.0 / 15), grey(0.1), grey(0.45));
}

std::optional<Color> BRMarker::bubbleContentColor() const
{
    return byType(m_type, grey(0.22), rgb(77.0 / 255, 48.0 / 255, 1.0 / 255), grey(0.85), grey(0.45));
}

std::optional<Color> BRMarker::tintedFillStartColor() const
{
    if (!m_tintColor) return std::nullopt;
    // A translucent tint goes through unchanged at both ends of the fill, as does a tint on an
    // unknown type. Opaque ones are darkened by type: on a Selected marker 0.45 here and 0.83 in
    // tintedFillEndColor.
    if (m_tintColorIsTranslucent || !isKnownType(m_type)) return m_tintColor;
    return m_tintColor->shadow(tintShadowLevel(m_type, true));
}

std::optional<Color> BRMarker::tintedFillEndColor() const
{
    if (!m_tintColor) return std::nullopt;
    if (m_tintColorIsTranslucent || !isKnownType(m_type)) return m_tintColor;
    return m_tintColor->shadow(tintShadowLevel(m_type, false));
}

std::optional<Color> BRMarker::tintedFillTipColor() const { return tintedFillEndColor(); }

std::optional<Color> BRMarker::bubbleFillStartColor() const
{
    if (m_tintColor) return tintedFillStartColor();
    return byType(m_type, grey(0.95), rgb(1.0, 14.0 / 15, 0.4), grey(0.55), grey(0.9));
}

std::optional<Color> BRMarker::bubbleFillEndColor() const
{
    if (m_tintColor) return tintedFillEndColor();
    return byType(m_type, grey(0.75), rgb(1.0, 199.0 / 255, 63.0 / 255), grey(0.17), grey(0.8));
}

std::optional<Color> BRMarker::bubbleFillTipColor() const
{
    if (m_tintColor) return tintedFillTipColor();
    return byType(m_type, grey(0.75), rgb(1.0, 199.0 / 255, 63.0 / 255), grey(0.17), grey(0.8));
}

std::optional<Color> BRMarker::bubbleShadowColor() const
{
    if (m_type == BRMarkerTypeBackground || !isKnownType(m_type)) return std::nullopt;
    return grey(0.3);
}

std::optional<Color> BRMarker::magnifyingGlassRimColor() const { return grey(0.2, 0.8); }

std::optional<Color> BRMarker::magnifyingGlassFillColor() const { return grey(1.0, 0.5); }

// --- drawing helpers ---

namespace {

// How far a body's stroke reaches beyond its path: a miter half its length, at most half the
// limit times the width (miterRatio as markerBodyExtent takes it).
double strokeReach(const BezierPath& strokePath, std::optional<double> miterRatio = std::nullopt)
{
    // An unknown ratio counts as the full limit: a limit of 10 gives 1 * 10 / 2 = 5. A known ratio
    // of 3 gives 1.5, and one of 1.2 would give 0.6 but is raised to a whole stroke width.
    const double limit = strokePath.miterLimit();
    return kBorderWidth * std::max(1.0, std::min(limit, miterRatio.value_or(limit)) / 2.0);
}

// How far a body's shadow reaches beyond the body: the blur's three boxes reach no further than
// three deviations, half the blur radius each.
double shadowReach(double shadowBlurRadius) { return 1.5 * shadowBlurRadius; }

} // namespace

BRMarker::BodyDrawing BRMarker::bodyDrawing(const BezierPath* strokePath, const BezierPath& fillPath, bool shadow,
                                            double shadowBlurRadius) const
{
    BodyDrawing body;
    body.border = bubbleBorderColor();
    body.fill = bubbleFillStartColor();
    body.shadowColor = bubbleShadowColor();
    // The shadow is cast by a fill in the border colour, so without a border there is none. Under
    // a translucent tint that casting fill would show through the body, so the shadow is dropped
    // there.
    body.drawsShadow = shadow && body.shadowColor && !(m_tintColor && m_tintColorIsTranslucent) && body.border;
    body.strokes = strokePath && body.border;
    // Compares addresses, not shapes: a caller gets the shortcut only by passing the same object
    // twice, as drawBubbleTipAtBase does. Equal but separate paths still draw, with both measured
    // and both put in the key.
    body.outlinesFill = body.strokes && strokePath == &fillPath;
    body.bounds = fillPath.bounds();
    if (body.strokes) {
        const double reach = strokeReach(*strokePath);
        body.bounds =
            body.bounds.unionWith((body.outlinesFill ? body.bounds : strokePath->bounds()).insetBy(-reach, -reach));
    }
    body.shadowReach = body.drawsShadow ? shadowReach(shadowBlurRadius) : 0.0;
    return body;
}

Rect BRMarker::markerBodyExtent(const BezierPath* strokePath, const BezierPath& fillPath, bool shadow,
                                double shadowBlurRadius, std::optional<double> miterRatio)
{
    // The control points hold the curves (and cost no search for their extremes).
    Rect extent = fillPath.controlPointBounds();
    if (strokePath) {
        const double reach = strokeReach(*strokePath, miterRatio);
        extent = extent.unionWith(
            (strokePath == &fillPath ? extent : strokePath->controlPointBounds()).insetBy(-reach, -reach));
    }
    const double beyond = shadow ? shadowReach(shadowBlurRadius) : 0.0;
    // Added after the stroke so that the shadow surrounds the outline as well. With a miter limit
    // of 10 and a blur radius of 3, the extent lies 5 + 4.5 = 9.5 beyond the control points on
    // each side.
    return extent.insetBy(-beyond, -beyond);
}

void BRMarker::drawMarkerWithStrokePath(GraphicsContext& context, const BezierPath* strokePath,
                                        const BezierPath& fillPath, bool shadow, double shadowBlurRadius,
                                        double) const
{
    const BodyDrawing body = bodyDrawing(strokePath, fillPath, shadow, shadowBlurRadius);
    // Paints the body from scratch into the target it is given. It may depend only on what goes
    // into the key below; anything more would let a kept body be copied where a different one is
    // due. Its captures are references, valid during this call only.
    const auto drawBody = [&](GraphicsContext& target) {
        ShapeBody shape;
        shape.fillPath = &fillPath;
        if (body.drawsShadow) {
            shape.shadow = Shadow{{0, 0}, shadowBlurRadius, body.shadowColor};
            shape.castColor = body.border;
        }
        shape.fillColor = body.fill;
        if (body.strokes) {
            shape.strokePath = strokePath;
            shape.strokeColor = body.border;
            shape.strokeWidth = kBorderWidth;
        }
        // A true result means the body is painted; otherwise the same shadow, fill and stroke are
        // made one by one below.
        if (drawShapeBody(target, shape)) return;
        if (body.drawsShadow) {
            // Confines the shadow to this one fill; left set, the fill and stroke that follow
            // would cast shadows too.
            GraphicsStateSaver saver(target);
            target.setShadow(Shadow{{0, 0}, shadowBlurRadius, body.shadowColor});
            target.setFillColor(*body.border);
            target.fill(fillPath);
        }
        if (body.fill) {
            target.setFillColor(*body.fill);
            target.fill(fillPath);
        }
        if (body.strokes) strokeWithWidth(target, *strokePath, *body.border, kBorderWidth);
    };
    // A body that outlines the very path it fills (a bubble) has that path in its key and its
    // bounds measured once: both are worked out for every body drawn, kept or not.
    DrawingKey key;
    // A body without a shadow enters no shadow colour and, on the next line, a radius of 0, so
    // that calls differing only in unused shadow settings share one kept body.
    key.add(fillPath).add(body.border).add(body.fill).add(body.drawsShadow ? body.shadowColor : std::nullopt);
    // The second number tells the stroke cases apart: 0 for none, 1 for a separate stroke path,
    // which is then added too, and 2 for an outline of the fill path, which the key already holds.
    key.add({body.drawsShadow ? shadowBlurRadius : 0.0, !body.strokes ? 0.0 : body.outlinesFill ? 2.0 : 1.0});
    if (body.strokes && !body.outlinesFill) key.add(*strokePath);
    bodyCache().draw(context, key, body.bounds, body.shadowReach, drawBody);
}

void BRMarker::drawBubbleTipAtBase(GraphicsContext& context, Point base, bool smallSize) const
{
    const double d = m_anchorLocation == BRMarkerAnchorLocationBelow ? -1.0 : 1.0;
    const double halfWidth = smallSize ? 4.0 : 6.0;
    const double length = smallSize ? 6.0 : 10.0;
    // The base is the point of the tip; the flat side lies toward the body. At base.y 20.3 the
    // large tip ends at trunc(30.3) + 0.5 = 30.5, or at trunc(10.3) - 0.5 = 9.5 when the marker is
    // below. The half point lets the stroke of width 1 fill one whole row.
    const double y = std::trunc(base.y + length * d) + 0.5 * d;
    BezierPath tip;
    tip.moveTo(base);
    tip.lineTo({base.x - halfWidth, y});
    tip.lineTo({base.x + halfWidth, y});
    tip.closePath();
    drawMarkerWithStrokePath(context, &tip, tip, true, 3.0);
}

void BRMarker::drawBubbleSphereInRect(GraphicsContext& context, const Rect& rect) const
{
    const BezierPath oval = BezierPath::oval(rect);
    drawMarkerWithStrokePath(context, &oval, oval, true, 3.0);
}

void BRMarker::drawDirectionArrowBackgroundCenteredAt(GraphicsContext& context, Point center, double diameter,
                                                      bool setGloss)
{
    // Only the radius is cut to a whole number. A diameter of 15 round a centre at 10 gives r = 7
    // and a rectangle from 3 to 18: whole centres keep whole edges, at the cost of half a point of
    // offset.
    const double r = std::trunc(diameter / 2.0);
    const Rect rect(center.x - r, center.y - r, diameter, diameter);
    const BezierPath oval = BezierPath::oval(rect);
    drawMarkerWithStrokePath(context, &oval, oval, true, 4.0);
    // Nothing glossy is painted yet: the request waits until drawLayer has finished drawInRect.
    if (setGloss) requestGlossPass(oval, rect);
}

void BRMarker::drawDirectionArrowCenteredAt(GraphicsContext& context, Point center, Point referencePoint,
                                            double diameter, double arrowLength, bool setGloss, bool fill,
                                            bool stroke)
{
    drawDirectionArrowBackgroundCenteredAt(context, center, diameter, setGloss);
    // No direction when the reference is the centre itself.
    if (center == referencePoint) return;
    Point start, end;
    BRSegmentCenteredAtPoint(start, end, center, referencePoint, arrowLength);
    const auto content = bubbleContentColor();
    // The flags fill and stroke pick where the one content colour goes; with both false, or for an
    // unknown type, no arrow appears on the disc.
    drawArrowWithStartPoint(context, start, end, fill ? content : std::nullopt, std::nullopt,
                            stroke ? content : std::nullopt, false);
}

void BRMarker::drawDirectionDotCenteredAt(GraphicsContext& context, Point center, double diameter, bool setGloss,
                                          bool fill, bool)
{
    drawDirectionArrowBackgroundCenteredAt(context, center, diameter, setGloss);
    const auto content = bubbleContentColor();
    if (!content) return;
    const BezierPath dot = BezierPath::oval(Rect(center.x - 4, center.y - 4, 8, 8));
    if (fill) {
        context.setFillColor(*content);
        context.fill(dot);
    } else {
        strokeWithWidth(context, dot, *content, 1.0);
    }
}

void BRMarker::drawArrowWithStartPoint(GraphicsContext& context, Point start, Point end,
                                       const std::optional<Color>& color, const std::optional<Color>& reliefColor,
                                       const std::optional<Color>& borderColor, bool slim) const
{
    const double dx = end.x - start.x, dy = end.y - start.y;
    const Point mid{(start.x + end.x) / 2, (start.y + end.y) / 2};
    // These vectors run along the arrow; turned a quarter, to (-y, x), they give the half widths
    // of head and shaft. From (0, 0) to (20, 0) the head spans x 10 to 20 and is 20 wide, the
    // shaft 8 wide; slim makes the widths 10 and 4.
    const Point h{dx / (slim ? 4 : 2), dy / (slim ? 4 : 2)};
    const Point s{dx / (slim ? 10 : 5), dy / (slim ? 10 : 5)};
    BezierPath arrow;
    arrow.moveTo(end);
    arrow.lineTo({mid.x - h.y, mid.y + h.x});
    arrow.lineTo({mid.x - s.y, mid.y + s.x});
    arrow.lineTo({start.x - s.y, start.y + s.x});
    arrow.lineTo({start.x + s.y, start.y - s.x});
    arrow.lineTo({mid.x + s.y, mid.y - s.x});
    arrow.lineTo({mid.x + h.y, mid.y - h.x});
    arrow.closePath();
    if (reliefColor) {
        GraphicsStateSaver saver(context);
        // One point down whatever the tint, unlike the text relief. The saver takes the shift back
        // before the arrow itself is drawn.
        context.translateCTM(0, -1);
        context.setFillColor(*reliefColor);
        context.fill(arrow);
    }
    if (color) {
        context.setFillColor(*color);
        context.fill(arrow);
    }
    if (borderColor) strokeWithWidth(context, arrow, *borderColor, 1.0);
}

void BRMarker::drawMagnifyingLensInRect(GraphicsContext& context, const Rect& rect,
                                        const std::optional<Color>& rimColor) const
{
    const BezierPath outer = BezierPath::oval(rect);
    if (const auto fill = magnifyingGlassFillColor()) {
        context.setFillColor(*fill);
        context.fill(outer);
    }
    // Moved in by 1, this stroke of width 2 just touches the edge of rect from inside. The thin
    // rim that follows is centred on that edge and reaches half a point beyond rect.
    if (rimColor) strokeWithWidth(context, BezierPath::oval(rect.insetBy(1, 1)), *rimColor, 2.0);
    if (const auto rim = magnifyingGlassRimColor()) strokeWithWidth(context, outer, *rim, 1.0);
}

void BRMarker::drawText(GraphicsContext& context, const QString& text, const Rect& rect,
                        const std::optional<TextAttributes>& textAttributes,
                        const std::optional<TextAttributes>& shadowAttributes) const
{
    if (shadowAttributes) platform::drawInRect(context, text, rect.offsetBy(0, bubbleReliefOffset()), *shadowAttributes);
    // Without attributes (a type outside the known ones) the text takes the drawing defaults.
    platform::drawInRect(context, text, rect, textAttributes.value_or(TextAttributes()));
}

void BRMarker::drawText(GraphicsContext& context, const QString& text, const Rect& rect) const
{
    drawText(context, text, rect, bubbleTextAttr(), bubbleShadowAttr());
}
