/*
 * Measures and paints one item of a scope bar in a layer of its own: a titled button, a label or a
 * separator. Setters store state and mark the layer for display; the layer later calls drawLayer,
 * which goes through drawInRect, where look() turns the state into the flags that colors are
 * chosen by. sizeInFrame adds up the same margins and parts that drawInRect takes off again, so
 * the two must change together. pointInPopupButton works from the popup width that sizeInFrame
 * stored last.
 */
#include "BRFramework/controls/BRScopeBarButton.h"

#include "BRFramework/BRImages.h"
#include "BRFramework/controls/BRLayerTree.h"
#include "BRFramework/controls/BRScopeBarColors.h"
#include "platform/foundation/text/Resources.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// Widths of the item's fixed parts.
constexpr double kScopeItemPopupIndicatorWidth = 12.0;
// Added to the 12 of the popup part for hit testing: 19 in all, the width drawInRect gives a split
// popup part (4 left of the 8-wide indicator, the indicator, and the margin of 7 on its right).
constexpr double kScopeItemPopupHitExtra = 7.0;
// Two grips of 20, each with 6 of space towards the title: 2 * (20 + 6) = 52. drawInRect repeats
// this as the plain numbers 26 and 52.
constexpr double kScopeItemDragIndicatorsWidth = 52.0;
constexpr double kScopeItemDragIndicatorWidth = 20.0;
constexpr double kScopeItemCornerRadius = 4.0;
// What a title keeps when the bar is crowded.
constexpr double kScopeItemMinimumTitleWidth = 15.0;

// Measured in place of a title when an item has none, so that separators and bare images still get
// the height of a text line.
const QString& scopeItemProbeText()
{
    static const QString probe = QStringLiteral("Bg");
    return probe;
}

// The drag grip template images, read once.
const QImage& scopeItemDragIndicatorImage(bool left)
{
    static const QImage images[2] = {
        QImage(resourcePath(QStringLiteral("images/BRScopeBarButtonDragIndicatorRight.png"))),
        QImage(resourcePath(QStringLiteral("images/BRScopeBarButtonDragIndicatorLeft.png"))),
    };
    return images[left ? 1 : 0];
}

} // namespace

BRScopeBarButton::BRScopeBarButton(BRScopeBarButtonOwner* owner, Layer& parentLayer, const TextAttributes& textAttributes)
    : m_owner(owner), m_layer(Layer::layer()), m_textAttributes(textAttributes)
{
    m_layer->setDelegate(this);
    // A resize in setLayerFrame draws again through this flag alone; a pure move keeps the
    // picture.
    m_layer->setNeedsDisplayOnBoundsChange(true);
    m_layer->setAnchorPoint({0, 0});
    addSublayerAndUpdateContentsScale(parentLayer, m_layer);
}

BRScopeBarButton::~BRScopeBarButton()
{
    // Cut first, so that no drawing or animation query can reach the button once it is gone.
    m_layer->setDelegate(nullptr);
    m_layer->removeFromSuperlayer();
}

void BRScopeBarButton::setLayerFrame(const Rect& frame)
{
    m_layer->setBounds(Rect(0, 0, frame.width(), frame.height()));
    m_layer->setPosition(frame.origin);
}

void BRScopeBarButton::redraw() { m_layer->setNeedsDisplay(); }

// Only marks the drawing as out of date: the preferred, shrinkable and popup widths stay those of
// the old title until sizeInFrame runs again.
void BRScopeBarButton::setTitle(const QString& title)
{
    if (title == m_title) return;
    m_title = title;
    redraw();
}

#define BR_SCOPE_BAR_STATE_SETTER(Name, field)                                                                        \
    void BRScopeBarButton::Name(bool value)                                                                           \
    {                                                                                                                 \
        if (field == value) return;                                                                                   \
        field = value;                                                                                                \
        redraw();                                                                                                     \
    }
BR_SCOPE_BAR_STATE_SETTER(setPopupHighlighted, m_popupHighlighted)
BR_SCOPE_BAR_STATE_SETTER(setEnabled, m_enabled)
BR_SCOPE_BAR_STATE_SETTER(setSelected, m_selected)
BR_SCOPE_BAR_STATE_SETTER(setDraggingAway, m_draggingAway)
BR_SCOPE_BAR_STATE_SETTER(setDraggingIn, m_draggingIn)
BR_SCOPE_BAR_STATE_SETTER(setFocused, m_focused)
BR_SCOPE_BAR_STATE_SETTER(setDisplayAccessoryButton, m_displayAccessoryButton)
#undef BR_SCOPE_BAR_STATE_SETTER

void BRScopeBarButton::setHighlighted(bool highlighted)
{
    // Done before the early return, so the popup part loses its highlight even when the item
    // itself was already not highlighted.
    if (!highlighted) m_popupHighlighted = false;
    if (m_highlighted == highlighted) return;
    m_highlighted = highlighted;
    redraw();
}

void BRScopeBarButton::setPressed(bool pressed)
{
    if (!pressed) m_popupPressed = false;
    if (m_pressed == pressed) return;
    m_pressed = pressed;
    redraw();
}

Size BRScopeBarButton::textSize(const QString& text) const { return sizeWithAttributes(text, m_textAttributes); }

Size BRScopeBarButton::sizeInFrame(const Rect&)
{
    Size size;
    m_shrinkableWidth = 0.0;
    m_popupButtonWidth = 0.0;
    double titleWidth = 0.0;
    if (m_isSeparator) {
        size = {1.0, textSize(scopeItemProbeText()).height};
    } else {
        if (!m_title.isEmpty()) {
            size = textSize(m_title);
            titleWidth = size.width;
        }
        // The color wins over the image here and in drawInRect, so an item that has both gets room
        // for the swatch only.
        if (m_color || !m_image.isNull()) {
            const double gap = m_color ? 5.0 : 8.0;
            if (size == Size()) {
                size.height = textSize(scopeItemProbeText()).height;
                if (shouldDisplayPopupButton() && m_splitPopupButton) size.width += 2.0;
            } else {
                size.width += 5.0;
            }
            // The square is never wider than the line is high. Next to a title 14 high, a swatch
            // adds 5 + 5 = 10 and an image 5 + 8 = 13, the same side + 5 that drawInRect cuts off.
            if (size != Size()) size.width += std::min(size.height, gap);
        }
        if (shouldDisplayPopupButton()) {
            // With the 1 added below, this is the indicator's side plus 5, the side being at most
            // 8: 12 + 1 = 13 for a height of 14, and 6 + 4 + 1 = 11 for a height of 6.
            const double part = size.height > 8.0 ? kScopeItemPopupIndicatorWidth : size.height + 4.0;
            size.width += part + 1.0;
            m_popupButtonWidth = part + kScopeItemPopupHitExtra;
        }
        if (m_showsDragIndicators) size.width += kScopeItemDragIndicatorsWidth;
    }
    if (size.width > 0.0 && size.height > 0.0) {
        size = {std::ceil(size.width), std::ceil(size.height)};
        if (m_isLabel) size = {size.width + 8.0, size.height + 1.0};
        else if (m_isSeparator) size.width += 8.0;
        else size = {size.width + 15.0, size.height + 3.0};
        // How much of the title's width can be given up: a title of 40.3 yields trunc(40.3 - 15) =
        // 25, one of 10 yields nothing.
        if (titleWidth > 0.0)
            m_shrinkableWidth = std::trunc(std::max(0.0, titleWidth - std::min(kScopeItemMinimumTitleWidth, titleWidth)));
        size = {size.width + 2.0, size.height + 2.0};
    } else {
        size = Size();
    }
    m_preferredSize = size;
    return size;
}

// The point is in the layer's coordinates. With a bounds width of 100 and a popup width of 19, x
// from 81 on hits the popup part; a popup width of 0 means there is none.
bool BRScopeBarButton::pointInPopupButton(Point point) const
{
    if (m_popupButtonWidth <= 0.0) return false;
    const Rect bounds = m_layer->bounds();
    return bounds.contains(point) && point.x >= bounds.width() - m_popupButtonWidth;
}

bool BRScopeBarButton::ownerEnabled() const { return !m_owner || m_owner->enabled(); }

// Pressed takes precedence over selected. A selected item that is not pressed looks down only with
// focus; one that is neither pressed nor selected still looks chosen if it is m_alwaysSelected. An
// item being dragged in counts as disabled, whatever m_enabled says.
BRScopeBarButton::Look BRScopeBarButton::look() const
{
    Look look;
    look.disabled = m_draggingIn || !m_enabled || !ownerEnabled();
    look.lit = m_highlighted || m_focused;
    if (m_pressed) {
        look.down = true;
        look.chosen = m_selected || m_alwaysSelected;
    } else if (m_selected) {
        look.down = m_focused;
        look.chosen = true;
    } else {
        look.chosen = m_alwaysSelected;
    }
    return look;
}

// Paints what drawLayer would, into a bitmap of the layer's bounds and scale, so the layer needs
// its frame beforehand. The result is a null image when the last measuring gave an empty size.
QImage BRScopeBarButton::imageRepresentation() const
{
    if (m_preferredSize == Size()) return QImage();
    const Rect bounds = m_layer->bounds();
    BitmapContext bitmap(bounds.size, m_layer->contentsScale());
    drawInRect(bitmap.context(), bounds.insetBy(1, 1).offsetBy(-0.5, 0.5));
    return bitmap.takeImage();
}

void BRScopeBarButton::drawLayer(Layer& layer, GraphicsContext& context)
{
    // Bounds of 58 by 19 become a rectangle at (0.5, 1.5) of 56 by 17. The half units let a stroke
    // 1 wide cover one whole column; filled shapes add (0.5, -0.5) to get back to whole edges.
    drawInRect(context, layer.bounds().insetBy(1, 1).offsetBy(-0.5, 0.5));
}

std::optional<BasicAnimationPtr> BRScopeBarButton::actionForLayer(Layer& layer, const QString& key)
{
    if (&layer == m_layer.get() && key == LayerKeys::contents) return BasicAnimationPtr();
    return std::nullopt;
}

// Each part takes its strip off content once it is drawn, so the title gets what is left. textOnly
// leaves out the separator line and the background of the popup part.
void BRScopeBarButton::drawInRect(GraphicsContext& context, const Rect& rect, double alpha, bool textOnly) const
{
    if (m_isLabel) repeatBarBackgroundInRect(context);
    else if (!m_isSeparator) drawBackgroundInRect(context, rect, alpha);
    if (m_draggingAway) return;

    Rect content = m_isLabel       ? Rect(rect.minX() + 8, rect.minY() + 2, rect.width() - 8, rect.height() - 1)
                 : m_isSeparator ? Rect(rect.minX() + 4, rect.minY(), rect.width() - 8, rect.height() - 4)
                                 : Rect(rect.minX() + 8, rect.minY() + 2, rect.width() - 15, rect.height() - 3);
    if (m_isSeparator) {
        if (!textOnly) drawSeparatorInRect(context, content);
        return;
    }

    const Look state = look();
    Color text = m_isLabel ? BRScopeBarColors::labelTextColor(state.disabled)
                           : BRScopeBarColors::itemTextColor(state.chosen, state.lit, state.down, state.disabled);
    std::optional<Color> relief = BRScopeBarColors::itemTextReliefColor(state.chosen, state.lit, state.down, state.disabled);
    if (alpha < 1.0) {
        text = text.withAlphaComponent(alpha);
        if (relief) relief = relief->withAlphaComponent(alpha);
    }

    if (m_color) {
        const double side = std::min(content.height(), 5.0);
        const Rect swatch(content.minX(), content.minY() + std::trunc((content.height() - side) * 0.5), side, side);
        Color fill = m_draggingIn ? text : m_color->withAlphaComponent(alpha);
        if (!m_draggingIn && m_highlighted) fill = fill.highlight(0.2);
        context.setFillColor(fill);
        context.fillRect(swatch);
        content = Rect(content.minX() + side + 5, content.minY(), content.width() - side - 5, content.height());
    } else if (!m_image.isNull()) {
        const double side = std::min(content.height(), 8.0);
        const double x = m_imageAlignment == BRScopeBarImageAlignmentRight ? content.maxX() - side : content.minX();
        const Rect square(x, content.minY() + std::trunc((content.height() - side) * 0.5), side, side);
        drawImageInRect(context, square, text,
                        BRScopeBarColors::itemReliefSolidColor(state.chosen, state.lit, state.down, state.disabled),
                        BRScopeBarColors::itemReliefAlpha(state.chosen, state.lit, state.down, state.disabled));
        const double dx = m_imageAlignment == BRScopeBarImageAlignmentLeft ? side + 5 : 0.0;
        content = Rect(content.minX() + dx, content.minY(), content.width() - side - 5, content.height());
    }

    if (shouldDisplayPopupButton()) {
        const double side = std::min(content.height(), 8.0);
        const Rect indicator(content.maxX() - side, content.minY() + std::trunc((content.height() - side) * 0.5), side,
                             side);
        if (m_splitPopupButton) {
            const auto background = BRScopeBarColors::itemPopupMenuBackgroundColor(
                state.chosen, state.lit, m_popupHighlighted, state.down, state.disabled);
            const auto line = BRScopeBarColors::itemPopupMenuBackgroundSeparatorColor(
                state.chosen, state.lit, m_popupHighlighted, state.down, state.disabled);
            if ((background || line) && !textOnly) {
                const double partX = indicator.minX() - 4;
                drawPopupButtonAtRect(context, Rect(partX, rect.minY(), rect.maxX() - partX, rect.height()), background,
                                      line);
            }
        }
        drawIndicatorInRect(context, indicator.offsetBy(0, -1), text, relief, !textOnly);
        content.size.width -= side + 5;
    }

    if (m_title.isEmpty()) return;
    if (m_showsDragIndicators) {
        drawDragIndicatorsInRect(context, content, text);
        content = Rect(content.minX() + 26, content.minY(), content.width() - 52, content.height());
    }
    // The relief has to come first: it is the same title one unit lower, and the second drawing
    // must lie on top of it.
    if (!m_isLabel && relief) drawTextInRect(context, content, {0, -1}, *relief);
    drawTextInRect(context, content, {0, 0}, text);
}

void BRScopeBarButton::drawBackgroundInRect(GraphicsContext& context, const Rect& rect, double) const
{
    Look state = look();
    state.disabled = state.disabled || m_draggingAway;
    if (state.disabled && m_owner && m_owner->transparentBackground()) return;
    const auto color = BRScopeBarColors::itemBackgroundColor(state.chosen, state.lit, state.down, state.disabled);
    if (!color) return;
    context.setFillColor(*color);
    // Undoes the half-unit shift from drawLayer: (0.5, 1.5) becomes (1, 1), so the straight sides
    // of the fill fall on whole coordinates.
    context.fill(BezierPath::roundedRect(Rect(rect.minX() + 0.5, rect.minY() - 0.5, rect.width(), rect.height()),
                                         kScopeItemCornerRadius, kScopeItemCornerRadius));
}

void BRScopeBarButton::repeatBarBackgroundInRect(GraphicsContext& context) const
{
    if (m_owner) m_owner->drawBackgroundInButton(context, *this);
}

void BRScopeBarButton::drawSeparatorInRect(GraphicsContext& context, const Rect& content) const
{
    // For content 1 wide at 4.5 this stays at 4.5, so the line fills the column from 4 to 5.
    const double x = content.minX() + std::trunc(content.width() * 0.5);
    BezierPath line = BezierPath::line({x, content.minY()}, {x, content.maxY()});
    line.setLineWidth(1.0);
    context.setStrokeColor(BRScopeBarColors::barBackgroundSeparatorColor());
    context.stroke(line);
}

void BRScopeBarButton::drawImageInRect(GraphicsContext& context, const Rect& rect, const Color& color,
                                       const std::optional<Color>& reliefColor, double reliefAlpha) const
{
    const double opacity = m_draggingIn ? 0.5 : 1.0;
    // Moved to whole coordinates and made one larger each way: an 8 by 8 square at x 8.5 is drawn
    // 9 wide from 8, which still covers it.
    const Rect target(std::trunc(rect.minX()), std::trunc(rect.minY()), rect.width() + 1, rect.height() + 1);
    if (reliefColor)
        context.drawImage(tintedImageFromTemplate(m_image, *reliefColor, QSize()), target.offsetBy(0, -1),
                          CompositingOperation::SourceOver, reliefAlpha * opacity);
    context.drawImage(tintedImageFromTemplate(m_image, color, QSize()), target, CompositingOperation::SourceOver, opacity);
}

void BRScopeBarButton::drawDragIndicatorsInRect(GraphicsContext& context, const Rect& rect, const Color& color) const
{
    const Rect left(rect.minX(), rect.minY(), kScopeItemDragIndicatorWidth, rect.height());
    const Rect right(rect.maxX() - kScopeItemDragIndicatorWidth, rect.minY(), kScopeItemDragIndicatorWidth, rect.height());
    for (const auto& [image, target] : {std::pair{&scopeItemDragIndicatorImage(true), left}, std::pair{&scopeItemDragIndicatorImage(false), right}})
        if (!image->isNull())
            context.drawImage(tintedImageFromTemplate(*image, color, QSize()), target, CompositingOperation::SourceOver, 1.0);
}

// Strokes an open chevron that points down, or up when reverse is set, as y grows upwards. It is
// at most 8 by 3 and centered: in an 8 by 8 rectangle dy is round(2.5) = 3, so the tip lies at 3
// and the ends at 6.
void BRScopeBarButton::drawArrowInRect(GraphicsContext& context, const Rect& r, const Color& color, bool reverse) const
{
    const double h = std::min(3.0, r.height());
    const double w = std::min(8.0, r.width());
    const double dx = std::trunc((r.width() - w) * 0.5);
    const double dy = std::round((r.height() - h) * 0.5);
    const Point a(r.minX() + dx, r.minY() + dy + (reverse ? 0 : h));
    const Point tip(r.minX() + dx + w * 0.5, r.minY() + dy + (reverse ? h : 0));
    const Point b(r.minX() + dx + w, a.y);
    BezierPath path;
    path.moveTo(a);
    path.lineTo(tip);
    path.lineTo(b);
    path.setLineWidth(2.0);
    context.setStrokeColor(color);
    context.stroke(path);
}

void BRScopeBarButton::drawPulldownIndicatorInRect(GraphicsContext& context, const Rect& rect, const Color& color,
                                                   const std::optional<Color>& reliefColor) const
{
    if (reliefColor) drawArrowInRect(context, rect.offsetBy(0, -1), *reliefColor, false);
    drawArrowInRect(context, rect, color, false);
}

void BRScopeBarButton::drawPopupIndicatorInRect(GraphicsContext& context, const Rect& rect, const Color& color,
                                                const std::optional<Color>& reliefColor) const
{
    const Rect inset(rect.minX() + 1, rect.minY(), rect.width() - 2, rect.height());
    // Height 8 gives two halves of 4, each then shortened to 3, which leaves a gap of 1 between
    // the arrows. Height 7 gives 3 and 4, and the lower is cut to 3.
    const double upperHeight = std::trunc(inset.height() * 0.5);
    Rect upper(inset.minX(), inset.maxY() - upperHeight, inset.width(), upperHeight);
    Rect lower(inset.minX(), inset.minY(), inset.width(), inset.height() - upperHeight);
    // The lower part keeps its top edge (next to the upper part) when cut to the upper's height.
    if (lower.height() > upperHeight) lower = Rect(lower.minX(), lower.maxY() - upperHeight, lower.width(), upperHeight);
    upper.size.height -= 1;
    lower.size.height -= 1;
    if (reliefColor) {
        drawArrowInRect(context, upper.offsetBy(0, -1), *reliefColor, true);
        drawArrowInRect(context, lower.offsetBy(0, -1), *reliefColor, false);
    }
    drawArrowInRect(context, upper, color, true);
    drawArrowInRect(context, lower, color, false);
}

// The outline is a fixed 9 by 6 shape with its lower right corner cut out, and doesn't scale with
// the rectangle. drawHollow leaves out the fill, so only the outline remains.
void BRScopeBarButton::drawAccessoryIndicatorInRect(GraphicsContext& context, const Rect& r, const Color& color,
                                                    const std::optional<Color>& reliefColor, bool drawHollow) const
{
    const auto glyph = [&](Point o, const Color& c) {
        BezierPath path;
        path.moveTo(o);
        for (const Point p : {Point(0, 6), Point(9, 6), Point(9, 2), Point(5, 2), Point(5, 0)})
            path.lineTo({o.x + p.x, o.y + p.y});
        path.closePath();
        path.setLineWidth(1.0);
        if (!drawHollow) {
            context.setFillColor(c);
            context.fill(path);
        }
        context.setStrokeColor(c);
        context.stroke(path);
    };
    const Point origin(r.minX() + std::trunc((r.width() - 9) * 0.5), r.minY() + std::trunc((r.height() - 6) * 0.5));
    if (reliefColor) glyph({origin.x, origin.y - 1}, *reliefColor);
    glyph(origin, color);
}

// An item without a menu gets the accessory shape, the only one that uses drawHollow. With a menu
// it is a single arrow for a pulldown and a pair of arrows otherwise.
void BRScopeBarButton::drawIndicatorInRect(GraphicsContext& context, const Rect& rect, const Color& color,
                                           const std::optional<Color>& reliefColor, bool drawHollow) const
{
    if (!m_menu) drawAccessoryIndicatorInRect(context, rect, color, reliefColor, drawHollow);
    else if (m_pulldownButton) drawPulldownIndicatorInRect(context, rect, color, reliefColor);
    else drawPopupIndicatorInRect(context, rect, color, reliefColor);
}

void BRScopeBarButton::drawPopupButtonAtRect(GraphicsContext& context, const Rect& part,
                                             const std::optional<Color>& backgroundColor,
                                             const std::optional<Color>& lineColor) const
{
    // A part of 19 by 17 becomes 18 by 15, which keeps it 1 inside the item's outline at the top,
    // right and bottom. An item that isn't selected gets 16, reaching up to the top edge.
    Rect q = part.offsetBy(0.5, -0.5);
    q = Rect(q.minX(), q.minY() + 1, q.width() - 1, q.height() - 2);
    if (!m_selected && !m_alwaysSelected) q.size.height += 1;
    if (backgroundColor) {
        BezierPath path;
        path.moveTo({q.minX(), q.maxY()});
        path.lineTo({q.maxX() - kScopeItemCornerRadius, q.maxY()});
        path.appendArc({q.maxX() - kScopeItemCornerRadius, q.maxY() - kScopeItemCornerRadius}, kScopeItemCornerRadius, 90, 0, true);
        path.lineTo({q.maxX(), q.minY() + kScopeItemCornerRadius});
        path.appendArc({q.maxX() - kScopeItemCornerRadius, q.minY() + kScopeItemCornerRadius}, kScopeItemCornerRadius, 0, -90, true);
        path.lineTo({q.minX(), q.minY()});
        path.closePath();
        context.setFillColor(*backgroundColor);
        context.fill(path);
    }
    if (lineColor) {
        BezierPath line = BezierPath::line({q.minX() + 0.5, q.maxY()}, {q.minX() + 0.5, q.minY()});
        line.setLineWidth(1.0);
        context.setStrokeColor(*lineColor);
        context.stroke(line);
    }
}

void BRScopeBarButton::drawTextInRect(GraphicsContext& context, const Rect& rect, Point offset, const Color& color) const
{
    // A copy, so that the color of one drawing doesn't stay in the attributes that textSize
    // measures with.
    TextAttributes attributes = m_textAttributes;
    attributes.setForegroundColor(color);
    // The qualifier is needed: inside the class, drawInRect alone would find the member function.
    platform::drawInRect(context, m_title, rect.offsetBy(offset.x, offset.y), attributes);
}

void BRScopeBarButton::drawBackgroundHighlight(GraphicsContext& context, const Rect& rect, double radius,
                                               const Color& topColor, const Color& bottomColor) const
{
    // Open outlines: the top edge with its rounded corners, and the bottom edge with its own.
    BezierPath top;
    // Starts radius below the top on the left side and ends at the same height on the right. With
    // a height of 17 and a radius of 4, the sides between 4 and 13 stay without a stroke.
    top.moveTo({rect.minX(), rect.maxY() - radius});
    top.appendArc({rect.minX() + radius, rect.maxY() - radius}, radius, 180, 90, true);
    top.lineTo({rect.maxX() - radius, rect.maxY()});
    top.appendArc({rect.maxX() - radius, rect.maxY() - radius}, radius, 90, 0, true);
    top.setLineWidth(1.0);
    context.setStrokeColor(topColor);
    context.stroke(top);
    BezierPath bottom;
    bottom.moveTo({rect.minX(), rect.minY() + radius});
    // Runs counterclockwise, unlike the top corners: clockwise from 180 to 270 would go the long
    // way round, through the top.
    bottom.appendArc({rect.minX() + radius, rect.minY() + radius}, radius, 180, 270, false);
    bottom.lineTo({rect.maxX() - radius, rect.minY()});
    bottom.appendArc({rect.maxX() - radius, rect.minY() + radius}, radius, 270, 360, false);
    bottom.setLineWidth(1.0);
    context.setStrokeColor(bottomColor);
    context.stroke(bottom);
}
