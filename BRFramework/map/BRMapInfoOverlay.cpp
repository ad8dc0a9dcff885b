/*
 * Keeps panels at fixed places of the map's layout rectangle and draws their rounded background.
 * One flag, m_offScreen, decides whether positioning yields the resting place or the one outside
 * the edge, so sliding means changing the flag and then moving with animation. Highlight and press
 * changes only ask for a redraw, and the colour methods read the state when drawing happens.
 * Subclasses supply the content through drawInnerRect and may replace single colours or the
 * outline.
 */
#include "BRFramework/map/BRMapInfoOverlay.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Transaction.h"

#include <algorithm>
#include <cmath>

using namespace platform;

BRMapInfoOverlay::BRMapInfoOverlay(std::shared_ptr<const BRMapPreferences> preferences, std::shared_ptr<BRMap> map,
                                   Layer* parentLayer)
    : BRMarker(preferences, parentLayer, 200.0), m_mapPreferences(std::move(preferences)), m_map(std::move(map))
{
}

BRMapInfoOverlay::~BRMapInfoOverlay() { m_slideIn.cancel(); }

void BRMapInfoOverlay::setHighlit(bool highlit)
{
    if (highlit == m_highlit) return;
    m_highlit = highlit;
    setLayerNeedsDisplay();
}

void BRMapInfoOverlay::setPressed(bool pressed)
{
    if (pressed == m_pressed) return;
    m_pressed = pressed;
    setLayerNeedsDisplay();
}

// In the parent layer's coordinates, whereas visibleBounds uses the layer's own. Both leave out
// the margin, which gives the shadow room, so a point there does not count as a hit.
Rect BRMapInfoOverlay::visibleFrame() const
{
    const double m = margin();
    return layer()->frame().insetBy(m, m);
}

Rect BRMapInfoOverlay::visibleBounds() const
{
    const double m = margin();
    return layer()->bounds().insetBy(m, m);
}

bool BRMapInfoOverlay::isPointInVisibleFrame(Point point) const
{
    return !isHidden() && visibleFrame().contains(point);
}

void BRMapInfoOverlay::updateContentAndPosition()
{
    setNeedsUpdate();
    moveIntoPlaceWithAnimation(false);
}

void BRMapInfoOverlay::slideOut()
{
    if (m_offScreen) return;
    m_slideIn.cancel();
    // Set before the move, because positionLayerFrameWithContentSize chooses the target place from
    // this flag.
    m_offScreen = true;
    moveIntoPlaceWithAnimation(true);
}

void BRMapInfoOverlay::slideIn()
{
    if (!m_offScreen) return;
    // The flag is still true here, so this puts the panel just outside the map's present edge; the
    // map may have been resized since it slid out. The animated move then starts from there.
    moveIntoPlaceWithAnimation(false);
    m_slideIn.cancel();
    std::weak_ptr<BRMarker> weak = weak_from_this();
    m_slideIn = MainQueue::after(0.01, [weak] {
        auto self = std::static_pointer_cast<BRMapInfoOverlay>(weak.lock());
        // The flag is checked again because setOffScreen may have cleared it during the delay.
        if (!self || !self->m_offScreen) return;
        self->m_offScreen = false;
        self->moveIntoPlaceWithAnimation(true);
    });
}

// In a layout rectangle of 800 by 600 at the origin, a panel of 120 by 40 in area 8 (row 2, column
// 2) rests at (680, 0) and goes to (800, 0) off screen. In area 7 it drops to y = -40. The centre,
// area 4, has no off-screen place and stays put. An area outside 0 to 8 leaves the origin at its
// default.
void BRMapInfoOverlay::positionLayerFrameWithContentSize(Size size)
{
    const Rect r = m_map ? m_map->contentLayoutRect() : Rect();
    const double w = size.width, h = size.height;
    const int area = m_attachmentArea;
    Point origin;
    if (area >= 0 && area <= 8) {
        const int row = area / 3, column = area % 3;
        if (row == 0) origin.y = (m_offScreen && area == 1) ? r.maxY() : r.maxY() - h;
        else if (row == 1) origin.y = r.minY() + std::trunc((r.height() - h) / 2);
        else origin.y = (m_offScreen && area == 7) ? r.minY() - h : r.minY();
        if (column == 0) origin.x = m_offScreen ? r.minX() - w : r.minX();
        else if (column == 1) origin.x = r.minX() + std::trunc((r.width() - w) / 2);
        else origin.x = m_offScreen ? r.maxX() : r.maxX() - w;
    }
    setLayerFrame(Rect(origin, size));
}

// With y up, the bottom margin moves the origin and the top one only reduces the height. A visible
// size of 100 by 30 with the default margins leaves 86 by 22.
Rect BRMapInfoOverlay::innerRectOf(const Rect& visible) const
{
    const BRMapInnerMargin in = innerMargin();
    return Rect(visible.minX() + in.left, visible.minY() + in.bottom, visible.width() - in.left - in.right,
                visible.height() - in.top - in.bottom);
}

void BRMapInfoOverlay::drawInRect(GraphicsContext& context, const Rect& rect)
{
    const double m = margin();
    // Half a point larger than the visible rectangle on each side, so the 1 point border, centred
    // on this outline, runs along the outside of that rectangle.
    const Rect background = rect.insetBy(m - 0.5, m - 0.5);
    drawBackgroundInRect(context, background);
    drawInnerRect(context, innerRectOf(rect.insetBy(m, m)), background);
}

Color BRMapInfoOverlay::foregroundColorHovering(bool hovering, bool active) const
{
    // Active wins over hovering and gives the darker blue.
    if (hovering || active) {
        Color blue = BRColors::blueColor();
        return active ? blue.blendedColor(0.2, Color::calibratedWhite(0.0)) : blue;
    }
    return Color::calibratedWhite(0.34375, 1.0);
}

std::optional<Color> BRMapInfoOverlay::backgroundColor() const
{
    return Color::calibratedWhite(1.0, m_highlit ? 0.9 : 0.85);
}

std::optional<Color> BRMapInfoOverlay::borderColor() const { return Color::calibratedWhite(1.0, 0.7); }

std::optional<Color> BRMapInfoOverlay::highlightColor() const
{
    return Color::calibratedWhite(1.0, m_highlit ? 0.02 : 0.15);
}

BezierPath BRMapInfoOverlay::backgroundPathWithRect(const Rect& rect) const
{
    return BezierPath::roundedRect(rect, cornerRadius(), cornerRadius());
}

// The order matters: fill, then glow, then border on top. An empty colour skips its step, and
// without a fill there is no shadow either. The first saver keeps the shadow off the later
// strokes.
void BRMapInfoOverlay::drawBackgroundInRect(GraphicsContext& context, const Rect& rect)
{
    BezierPath path = backgroundPathWithRect(rect);
    if (auto fill = backgroundColor()) {
        GraphicsStateSaver saver(context);
        context.setShadow(Shadow{{0, 0}, 4.0, Color::calibratedWhite(0.3, 1.0)});
        context.setFillColor(*fill);
        context.fill(path);
    }
    if (auto glow = highlightColor()) {
        GraphicsStateSaver saver(context);
        context.clipToPath(path);
        // Clipping to the path hides the outer half of the stroke, leaving 1.5 points of glow
        // inside the edge.
        path.setLineWidth(3.0);
        context.setStrokeColor(*glow);
        context.stroke(path);
    }
    if (auto border = borderColor()) {
        path.setLineWidth(1.0);
        context.setStrokeColor(*border);
        context.stroke(path);
    }
}

void BRMapInfoOverlay::drawImage(GraphicsContext& context, const QImage& image, const Rect& rect, bool highlit,
                                 bool selected) const
{
    if (image.isNull() || rect.isEmpty()) return;
    // The smaller ratio fits the whole image: 40 by 20 in a square of 20 gives 0.5, so 20 by 10,
    // centred. Small images are enlarged.
    const double scale = std::min(rect.width() / image.width(), rect.height() / image.height());
    const Size fitted{image.width() * scale, image.height() * scale};
    const Rect target(rect.midX() - fitted.width / 2, rect.midY() - fitted.height / 2, fitted.width, fitted.height);
    // Selected without highlight keeps the image's own colours; the other cases are tinted, with
    // grey when neither flag is set.
    if (selected && !highlit) {
        context.drawImage(image, target);
        return;
    }
    // A template image: its alpha filled with the colour.
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QColor colour = foregroundColorHovering(highlit, selected).toQColor();
    for (int y = 0; y < tinted.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < tinted.width(); ++x) {
            const int a = qAlpha(line[x]) * colour.alpha() / 255;
            // The format is premultiplied, so each channel is scaled by the alpha: red 200 at
            // alpha 128 is stored as 100.
            line[x] = qRgba(colour.red() * a / 255, colour.green() * a / 255, colour.blue() * a / 255, a);
        }
    }
    context.drawImage(tinted, target);
}
