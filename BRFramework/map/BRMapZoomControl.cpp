/*
 * Lays out, hit-tests and paints the zoom buttons and the autozoom slider.
 * controlPartRectsWithRect is the one source of geometry: the mouse methods and both drawing
 * methods call it afresh, so a layout change reaches them together. A press stores the rectangle
 * it hit, a drag turns the thumb position into an autozoom delta for the map, and a release
 * compares the stored rectangle with the current ones to pick the owner's action. The map's delta
 * comes back through an observer, which refreshes content and position.
 */
#include "BRFramework/map/BRMapZoomControl.h"

#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/graphics/GraphicsContext.h"

#include <QPainterPath>
#include <cmath>

using namespace platform;

namespace {

// A zero rectangle marks a part that does not exist. Callers test for it before hit-testing or
// drawing, so no part may be laid out with this value.
bool isZeroRect(const Rect& r) { return r == Rect(); }

// The outline of a Qt path as our path (moves, lines and cubic curves).
BezierPath pathFromQt(const QPainterPath& qt)
{
    BezierPath path;
    for (int i = 0; i < qt.elementCount(); ++i) {
        const QPainterPath::Element e = qt.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) path.moveTo({e.x, e.y});
        else if (e.type == QPainterPath::LineToElement) path.lineTo({e.x, e.y});
        else if (e.type == QPainterPath::CurveToElement && i + 2 < qt.elementCount()) {
            // Qt stores a cubic curve as three elements: first control point, second control
            // point, end point. Our curveTo takes the end point first, so the order changes here,
            // and the index then skips the two elements already used.
            const auto c2 = qt.elementAt(i + 1), end = qt.elementAt(i + 2);
            path.curveTo({end.x, end.y}, {e.x, e.y}, {c2.x, c2.y});
            i += 2;
        }
    }
    return path;
}

} // namespace

BRMapZoomControl::BRMapZoomControl(std::shared_ptr<const BRMapPreferences> preferences, std::shared_ptr<BRMap> map,
                                   BRMapZoomControlOwner* owner, Layer* parentLayer)
    : BRMapInfoOverlay(std::move(preferences), std::move(map), parentLayer), m_owner(owner)
{
    // The parameter map hides the accessor and has already been moved from, so this-> is needed to
    // reach the map kept by the base.
    if (this->map()) {
        m_autozoomObservation = this->map()->addObserver(
            [this](const QString&, Object*, const ValueDictionary&, const void*) { updateContentAndPosition(); },
            QStringLiteral("autozoomDelta"));
    }
}

BRMapZoomControl::~BRMapZoomControl()
{
    // The observer's closure holds a bare this, so it has to be removed before the control is
    // gone. The key must be the one used when it was added.
    if (map()) map()->removeObserver(m_autozoomObservation.get(), QStringLiteral("autozoomDelta"));
}

bool BRMapZoomControl::hasSlider() const { return !mapPreferences()->zoomAllButtonOnly(); }

Transform3D BRMapZoomControl::inactiveTransform() const
{
    // Shifts the layer left by its own full width.
    return Transform3D::makeTranslation(-layerSize().width, 0);
}

Size BRMapZoomControl::sizeOfContent()
{
    const double m = margin();
    // 138 is the sum of the stacked parts: zoom-all 22, gap 12, zoom-out 22, slider 60, zoom-in
    // 22. A change to one of them in controlPartRectsWithRect has to be matched here.
    const double height = mapPreferences()->zoomAllButtonOnly() ? kButtonSide : 138.0;
    return {std::ceil(2 * m + kButtonSide), std::ceil(2 * m + height)};
}

BRMapZoomControlParts BRMapZoomControl::controlPartRectsWithRect(const Rect& r) const
{
    const double s = kButtonSide;
    BRMapZoomControlParts parts;
    if (mapPreferences()->zoomAllButtonOnly()) {
        parts.zoomAllButton = Rect(r.minX(), r.minY() + r.height() - s, s, s);
        return parts;
    }
    parts.zoomAllButton = Rect(r.minX(), r.minY(), s, s);
    parts.topButton = Rect(r.minX(), r.minY() + r.height() - s, s, s);
    // 34 is the zoom-all button's 22 plus a gap of 12, and the same 12 is subtracted again in the
    // slider length below.
    parts.bottomButton = Rect(r.minX(), r.minY() + 34, s, s);
    if (!hasSlider()) return parts;
    // The slider fills what the three buttons and the gap leave over. At a height of 138 that is
    // 138 − 66 − 12 = 60, running from y 56 to the lower edge of the top button at 116.
    const double length = r.height() - 3 * s - 12;
    parts.slider = Rect(parts.bottomButton.minX() + 10, parts.bottomButton.minY() + s, 2, length);
    // The thumb's centre stays 12 away from both slider ends. For a length of 60 the travel is 36:
    // delta 0 gives c = 18 and a thumb from 80 to 92, centred on the slider's middle at 86, while
    // delta 0.35 gives c = 36 and a centre at 104.
    const double travel = length - 24;
    const double delta = map() ? map()->autozoomDelta() : 0.0;
    const double c = std::trunc(delta / kMaximumAutozoomDelta * travel / 2 + travel / 2);
    parts.thumbRect = Rect(parts.slider.minX() - 8, parts.slider.minY() + 12 + c - 6, 18, 12);
    parts.thumbRectInner = parts.thumbRect.insetBy(8, 0);
    return parts;
}

double BRMapZoomControl::autozoomDeltaFromThumbPoint(Point point, const Rect& slider) const
{
    // Inverse of the thumb placement in controlPartRectsWithRect, so the inset of 12 must agree
    // with the one there. With a slider from 56 to 116 the track is 68 to 104, and p = 95 gives
    // (95 − 68 − 18) / 18 × 0.35 = 0.175. Points beyond the track are clamped to ±0.35.
    const Rect track = slider.insetBy(0, 12);
    const double p = point.y + m_thumbClickYOffset;
    if (p > track.maxY()) return kMaximumAutozoomDelta;
    if (p < track.minY()) return -kMaximumAutozoomDelta;
    return (p - track.minY() - track.height() / 2) / (track.height() / 2) * kMaximumAutozoomDelta;
}

bool BRMapZoomControl::isPointInVisibleFrame(Point point) const { return BRMapInfoOverlay::isPointInVisibleFrame(point); }

bool BRMapZoomControl::mouseDownAtPoint(Point point)
{
    m_thumbClicked = false;
    m_thumbClickYOffset = 0;
    const BRMapZoomControlParts parts = controlPartRectsWithRect(visibleBounds());
    m_mouseDownRect = Rect();
    for (const Rect& part : {parts.topButton, parts.bottomButton, parts.zoomAllButton, parts.thumbRect}) {
        if (isZeroRect(part) || !part.contains(point)) continue;
        m_mouseDownRect = part;
        setPressed(true);
        if (part == parts.thumbRect) {
            // Remembers how far from the thumb's centre the press fell, so that the thumb does not
            // jump to the pointer when the drag begins.
            m_thumbClickYOffset = part.midY() - point.y;
            m_thumbClicked = true;
        }
        break;
    }
    // Runs after the hit test, and also when the press missed every part, so any press halts a
    // running autozoom.
    if (map()) map()->stopAutozoom();
    return !isZeroRect(m_mouseDownRect);
}

bool BRMapZoomControl::mouseDraggedToPoint(Point point)
{
    // Only a drag that began on the thumb has an effect. The slider is laid out again for each
    // event because the delta is relative to its current bounds.
    if (m_thumbClicked && map())
        map()->startAutozoomWithDelta(autozoomDeltaFromThumbPoint(point, controlPartRectsWithRect(visibleBounds()).slider));
    return false;
}

bool BRMapZoomControl::mouseUpAtPoint(Point point)
{
    m_thumbClicked = false;
    const BRMapZoomControlParts parts = controlPartRectsWithRect(visibleBounds());
    bool handled = false;
    // The release must fall inside the rectangle that was pressed, so sliding off a button cancels
    // it. The rectangle must also equal a current one: if the layout changed in between, nothing
    // happens. A release on the thumb matches no branch and only stops the autozoom below.
    if (!isZeroRect(m_mouseDownRect) && m_mouseDownRect.contains(point) && m_owner) {
        if (m_mouseDownRect == parts.topButton) {
            m_owner->zoomIn();
            handled = true;
        } else if (m_mouseDownRect == parts.bottomButton) {
            m_owner->zoomOut();
            handled = true;
        } else if (m_mouseDownRect == parts.zoomAllButton) {
            m_owner->zoomAllWithOption(2);
            handled = true;
        }
    }
    if (map()) map()->stopAutozoom();
    return handled;
}

bool BRMapZoomControl::mouseMoveAtPoint(Point point)
{
    const BRMapZoomControlParts parts = controlPartRectsWithRect(visibleBounds());
    auto in = [point](const Rect& r) { return !isZeroRect(r) && r.contains(point); };
    const bool top = in(parts.topButton), bottom = in(parts.bottomButton), all = in(parts.zoomAllButton),
               thumb = in(parts.thumbRect);
    // Compares with the old flags before they are overwritten, so moving about within one part
    // causes no redraw.
    if (top != m_topButtonHighlit || bottom != m_bottomButtonHighlit || all != m_zoomAllButtonHighlit
        || thumb != m_thumbHighlit)
        setLayerNeedsDisplay();
    m_topButtonHighlit = top;
    m_bottomButtonHighlit = bottom;
    m_zoomAllButtonHighlit = all;
    m_sliderThumbHighlit = thumb;
    m_thumbHighlit = thumb;
    return top || bottom || all || thumb;
}

BezierPath BRMapZoomControl::backgroundPathWithRect(const Rect& rect) const
{
    // The inset of 0.5 is the same as in drawInnerRect, which keeps the background aligned with
    // the symbols painted on it.
    const BRMapZoomControlParts parts = controlPartRectsWithRect(rect.insetBy(0.5, 0.5));
    const double r = cornerRadius();
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    auto add = [&outline](const Rect& part, double radius) {
        if (isZeroRect(part)) return;
        QPainterPath piece;
        piece.addRoundedRect(QRectF(part.minX(), part.minY(), part.width(), part.height()), radius, radius);
        // Uniting the pieces removes the edges where they overlap, leaving one outline around
        // buttons, track and thumb.
        outline = outline.united(piece);
    };
    add(parts.topButton, r);
    add(parts.bottomButton, r);
    if (!isZeroRect(parts.slider) && !isZeroRect(parts.topButton)) {
        // The track between the buttons, widened by the corner radius, and the thumb.
        add(Rect(parts.slider.minX() - r, parts.bottomButton.midY(), parts.slider.width() + 2 * r,
                 parts.topButton.midY() - parts.bottomButton.midY()),
            0);
        add(parts.thumbRect, 2.0);
    }
    BezierPath path = pathFromQt(outline.simplified());
    // The zoom-all button is separated from the others by the gap, so it is added as a shape of
    // its own. In button-only mode it is the whole background.
    if (!isZeroRect(parts.zoomAllButton)) path.appendRoundedRect(parts.zoomAllButton, r, r);
    return path;
}

void BRMapZoomControl::drawInnerRect(GraphicsContext& context, const Rect&, const Rect& boundsRect)
{
    const BRMapZoomControlParts parts = controlPartRectsWithRect(boundsRect.insetBy(0.5, 0.5));
    auto colour = [this](bool flag) { return foregroundColorHovering(isHighlit() && flag, isPressed() && flag); };
    const bool pressedTop = isPressed() && m_mouseDownRect == parts.topButton;
    const bool pressedBottom = isPressed() && m_mouseDownRect == parts.bottomButton;
    const bool pressedAll = isPressed() && m_mouseDownRect == parts.zoomAllButton;
    auto discIn = [&](const Rect& r, bool highlit, bool pressed) {
        BezierPath d = BezierPath::oval(r);
        d.setLineWidth(1.0);
        const Color c = foregroundColorHovering(highlit || pressed, pressed);
        context.setFillColor(c);
        context.setStrokeColor(c);
        context.fill(d);
        context.stroke(d);
    };
    if (!isZeroRect(parts.topButton) && !isZeroRect(parts.bottomButton)) {
        // The two zoom symbols are discs that differ in size: insets of 5 and 8 in a 22 square
        // leave 12 across for zoom-in and 6 for zoom-out.
        discIn(parts.topButton.insetBy(5, 5), m_topButtonHighlit, pressedTop);
        discIn(parts.bottomButton.insetBy(8, 8), m_bottomButtonHighlit, pressedBottom);
    }
    if (!isZeroRect(parts.zoomAllButton)) {
        const Rect r = parts.zoomAllButton.insetBy(5.5, 5.5);
        // Each corner bracket has arms a third of the side long, which leaves the middle third of
        // every edge open.
        const double l = r.width() / 3;
        BezierPath brackets;
        brackets.moveTo({r.minX(), r.minY() + l}); brackets.lineTo({r.minX(), r.minY()}); brackets.lineTo({r.minX() + l, r.minY()});
        brackets.moveTo({r.maxX() - l, r.minY()}); brackets.lineTo({r.maxX(), r.minY()}); brackets.lineTo({r.maxX(), r.minY() + l});
        brackets.moveTo({r.maxX(), r.maxY() - l}); brackets.lineTo({r.maxX(), r.maxY()}); brackets.lineTo({r.maxX() - l, r.maxY()});
        brackets.moveTo({r.minX() + l, r.maxY()}); brackets.lineTo({r.minX(), r.maxY()}); brackets.lineTo({r.minX(), r.maxY() - l});
        brackets.setLineWidth(2.0);
        context.setStrokeColor(foregroundColorHovering(m_zoomAllButtonHighlit || pressedAll, pressedAll));
        context.stroke(brackets);
    }
    if (!isZeroRect(parts.thumbRect)) {
        BezierPath thumb = BezierPath::roundedRect(parts.thumbRect.insetBy(3, 3), 1, 1);
        thumb.setLineWidth(1.0);
        const Color c = colour(m_sliderThumbHighlit);
        context.setFillColor(c);
        context.setStrokeColor(c);
        context.fill(thumb);
        context.stroke(thumb);
    }
}
