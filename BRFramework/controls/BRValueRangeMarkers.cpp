/*
 * Places and draws the two markers of a boundary: the divider's knob and line, and the bubble with
 * its value. A change of highlight, drag or nudge marks the marker for update and moves it into
 * place with animation; the positioning methods compute the frame from the owner's contentRect and
 * offsetForRange. The divider passes its raised state and nudge on to its value marker, so the two
 * move together. The y axis runs upwards here: a bubble above the bar is placed from the bar's
 * maxY.
 */
#include "BRFramework/controls/BRValueRangeMarkers.h"

#include "BRFramework/controls/BRFocusRing.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Shadow.h"
#include "platform/layers/Transaction.h"

#include <cmath>

using namespace platform;

namespace {

constexpr double kDividerZ = 100.0;
constexpr double kValueMarkerZ = 150.0;
constexpr double kValueMarkerHighlitZ = 200.0;
constexpr double kDividerKnob = 8.0;
constexpr double kDividerLineWidth = 6.0;
constexpr double kRaise = 4.0;
// Its address, not its value, tells this observation apart, so registering, removing and comparing
// must use the same variable.
const int kValueMarkerInteractiveContext = 0;

} // namespace

// ---------------------------------------------------------------- divider

BRValueRangeDivider::BRValueRangeDivider(BRValueRangeMarkerOwner* owner, BRValueRangePtr range,
                                         std::shared_ptr<const BRValueRangesViewPreferences> preferences,
                                         Layer* parentLayer)
    : BRMarker(preferences, parentLayer, kDividerZ), m_owner(owner), m_range(std::move(range)),
      m_barPreferences(std::move(preferences))
{
    // The line's length follows the bar's height, so a new size needs a new drawing.
    layer()->setNeedsDisplayOnBoundsChange(true);
}

BRValueRangeDivider::~BRValueRangeDivider() { layer()->removeAllAnimations(); }

bool BRValueRangeDivider::markerAbove() const { return m_marker && !m_marker->bottom(); }

void BRValueRangeDivider::setState(bool& field, bool value)
{
    // The transaction also covers the value marker's move, which then runs over the same 0.15 s.
    // The marker is updated even when the field is unchanged, and gets raised(), not value: ending
    // the highlight of a divider still being dragged leaves its bubble highlit.
    Transaction::begin();
    Transaction::setAnimationDuration(kStateDuration);
    if (field != value) {
        field = value;
        setNeedsUpdate();
        moveIntoPlaceWithAnimation(true);
    }
    if (m_marker) m_marker->setHighlit(raised());
    Transaction::commit();
}

void BRValueRangeDivider::setHighlit(bool highlit) { setState(m_highlit, highlit); }
void BRValueRangeDivider::setDragging(bool dragging) { setState(m_dragging, dragging); }

void BRValueRangeDivider::setFocused(bool focused)
{
    if (m_focused == focused) return;
    m_focused = focused;
    setLayerNeedsDisplay();
}

void BRValueRangeDivider::setNudge(double nudge)
{
    if (m_nudge == nudge) return;
    m_nudge = nudge;
    setNeedsUpdate();
    moveIntoPlaceWithAnimation(true);
    if (m_marker) m_marker->setNudge(nudge);
}

Size BRValueRangeDivider::sizeOfContent()
{
    const double h = m_owner ? m_owner->contentRect().height() : 0.0;
    const double m = margin();
    // With the margin of 6 and a bar 20 high this gives 20 × 40, or 20 × 48 when raised.
    return {2 * m + kDividerKnob, h + 2 * m + kDividerKnob + (raised() ? 2 * kRaise : 0.0)};
}

void BRValueRangeDivider::positionLayerFrameWithContentSize(Size size)
{
    if (!m_owner) return;
    const Rect content = m_owner->contentRect();
    const bool above = markerAbove();
    const double x = std::round(m_owner->offsetForRange(m_range.get()) - size.width / 2) + content.minX() + 2 * m_nudge;
    // s is how far the frame, less its margin, reaches below the bar. With the knob below, that is
    // 8 at rest and 12 raised; with the knob on top, 0 and 4. The rest of the height from
    // sizeOfContent falls above the bar.
    const double s = above ? (raised() ? kDividerKnob + kRaise : kDividerKnob) : (raised() ? kRaise : 0.0);
    setLayerFrame(Rect(x, content.minY() - margin() - s, size.width, size.height));
    setAnchorLocation(above ? BRMarkerAnchorLocationBelow : BRMarkerAnchorLocationAbove);
}

std::optional<Color> BRValueRangeDivider::magnifyingGlassFillColor() const
{
    if (m_dragging) return Color::calibratedWhite(0.8, 1.0);
    const auto base = BRMarker::magnifyingGlassFillColor();
    return base ? std::optional<Color>(base->withAlphaComponent(0.85)) : std::nullopt;
}

void BRValueRangeDivider::drawInRect(GraphicsContext& context, const Rect& rect)
{
    const double m = margin();
    const Rect inner = rect.insetBy(m, m);
    const bool above = markerAbove();
    const double side = inner.width();
    const Rect knob(inner.minX(), above ? inner.minY() : inner.maxY() - side, side, side);
    const double lineX = inner.midX() - kDividerLineWidth / 2;
    const Rect line = above ? Rect(lineX, knob.maxY(), kDividerLineWidth, inner.maxY() - knob.maxY())
                            : Rect(lineX, inner.minY(), kDividerLineWidth, knob.minY() - inner.minY());
    const bool fixed = m_isFixed || m_barPreferences->allDividersFixed();
    const Point tipPoint{inner.midX(), line.minY()};
    if (m_focused) {
        const BezierPath ring = fixed ? BezierPath::rect(Rect(tipPoint.x - 4, tipPoint.y - 6, 8, 12)) : BezierPath::oval(knob);
        BRDrawFocusRing(context, ring);
    }
    if (fixed)
        drawBubbleTipAtBase(context, tipPoint, true);
    else
        drawBubbleSphereInRect(context, knob);

    // The line: a light inner stroke, then the outer outline over a white glow.
    const BezierPath outer = BezierPath::roundedRect(line.insetBy(0.5, 0.5), 2, 2);
    // On the 6-wide line the outer stroke fills the outermost point and this one the next, leaving
    // 2 in the middle unstroked.
    const BezierPath innerPath = BezierPath::roundedRect(line.insetBy(1.5, 1.5), 1, 1);
    GraphicsStateSaver saver(context);
    context.setLineWidth(1.0);
    if (const auto fill = bubbleFillEndColor()) {
        context.setStrokeColor(*fill);
        context.stroke(innerPath);
    }
    // Set after the inner stroke, so the glow surrounds the outer outline alone.
    context.setShadow(Shadow{{0, 0}, 6.0, Color::calibratedWhite(1.0, 1.0)});
    if (const auto border = bubbleBorderColor()) {
        context.setStrokeColor(*border);
        context.stroke(outer);
    }
}

// ---------------------------------------------------------------- value marker

BRValueRangeValueMarker::BRValueRangeValueMarker(BRValueRangeMarkerOwner* owner, BRValueRangePtr range,
                                                 std::shared_ptr<BRValueRangesViewPreferences> preferences,
                                                 Layer* parentLayer)
    : BRBubbleTextPointMarker(preferences, parentLayer, kValueMarkerZ), m_owner(owner), m_range(std::move(range)),
      m_barPreferences(std::move(preferences))
{
    // The parameter has been moved from by now, so the member is used. The destructor must remove
    // the observer with the same key path and context, as the shared preferences can outlive the
    // marker.
    m_barPreferences->addObserver(this, QStringLiteral("isInteractive"), ObservingOptionNew,
                                  &kValueMarkerInteractiveContext);
}

BRValueRangeValueMarker::~BRValueRangeValueMarker()
{
    m_barPreferences->removeObserver(this, QStringLiteral("isInteractive"), &kValueMarkerInteractiveContext);
}

void BRValueRangeValueMarker::observeValueForKeyPath(const QString&, Object*, const ValueDictionary&,
                                                     const void* context)
{
    if (context == &kValueMarkerInteractiveContext) moveIntoPlaceWithAnimation(true);
}

void BRValueRangeValueMarker::setHighlit(bool highlit)
{
    if (m_highlit == highlit) return;
    m_highlit = highlit;
    setNeedsUpdate();
    setLayerZPosition(highlit ? kValueMarkerHighlitZ : kValueMarkerZ);
    moveIntoPlaceWithAnimation(true);
}

void BRValueRangeValueMarker::setNudge(double nudge)
{
    if (m_nudge == nudge) return;
    m_nudge = nudge;
    setNeedsUpdate();
    moveIntoPlaceWithAnimation(true);
}

double BRValueRangeValueMarker::maximumBubbleOffset()
{
    const Size size = contentSize();
    // Half of what the bubble has over its minimum width: at 72 wide, with a margin of 6 and a
    // minimum of 40, it may shift by 10. A bubble at or under the minimum gives 0.
    return std::max(0.0, (size.width - 2 * margin() - bubbleMinimumWidth()) / 2);
}

QString BRValueRangeValueMarker::valueText() const { return m_owner ? m_owner->textForRange(*m_range) : QString(); }

void BRValueRangeValueMarker::positionLayerFrameWithContentSize(Size size)
{
    if (!m_owner) return;
    const Rect content = m_owner->contentRect();
    const double w = size.width, h = size.height, m = margin();
    const double boundary = std::round(content.minX() + m_owner->offsetForRange(m_range.get())) + 2 * m_nudge;
    // Truncating keeps x whole for odd widths: w = 51 gives x = boundary − 25, and the layer
    // offset of −0.5 below takes the tip from the centre, boundary + 0.5, back to the boundary.
    const double x = std::trunc(-w / 2) + boundary;
    // The tip is drawn at the bubble's centre plus the layer offset: put it on the boundary.
    setLayerOffset({boundary - x - w / 2, 0});
    double y;
    if (m_bottom) {
        setAnchorLocation(BRMarkerAnchorLocationBelow);
        // The frame overlaps the bar by the margin, which brings the content inside the margin
        // right up to the bar's edge.
        y = content.minY() + m - h - (m_highlit ? kRaise : 0.0);
    } else {
        setAnchorLocation(BRMarkerAnchorLocationAbove);
        y = content.maxY() - m + (m_highlit ? kRaise : 0.0);
    }
    setLayerFrame(Rect(x, y, w, h));
}
