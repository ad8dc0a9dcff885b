/*
 * Lays out an optional heading above a text and shows or hides the overlay by whether it has
 * content. Sizing wraps both to the width the map and a neighbouring overlay leave, and drawing
 * measures the heading again to divide the rectangle, so the two must agree on styles and spacing.
 * Whether it draws on the map is settled at construction and selects margins, text style and
 * background.
 */
#include "BRFramework/map/BRMapTextOverlay.h"

#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace platform;

BRMapTextOverlay::BRMapTextOverlay(std::shared_ptr<const BRMapPreferences> preferences, std::shared_ptr<BRMap> map,
                                   Layer* parentLayer, bool drawsOnMap)
    : BRMapInfoOverlay(std::move(preferences), std::move(map), parentLayer), m_drawsOnMap(drawsOnMap)
{
    if (m_drawsOnMap) setLayerZPosition(195.0);
}

void BRMapTextOverlay::setHeading(const QString& heading)
{
    if (heading == m_heading) return;
    m_heading = heading;
    setNeedsUpdate();
}

void BRMapTextOverlay::setText(const QString& text)
{
    if (text == m_text) return;
    m_text = text;
    setNeedsUpdate();
}

void BRMapTextOverlay::updateContentAndPosition()
{
    if (hasContent()) moveIntoPlaceWithAnimation(false);
    else hide();
}

BRMapInnerMargin BRMapTextOverlay::innerMargin() const
{
    return m_drawsOnMap ? BRMapInnerMargin{4, 4, 1, 1} : BRMapInnerMargin{7, 7, 4, 4};
}

const TextAttributes& BRMapTextOverlay::textAttributes() const
{
    const auto& styles = mapPreferences()->textStyles();
    return m_drawsOnMap ? styles.infoOverlayOnMap : styles.infoOverlayText;
}

Size BRMapTextOverlay::sizeOfContent()
{
    const Rect r = map() ? map()->contentLayoutRect() : Rect();
    const double m = margin();
    // Without a map the layout rectangle is empty, which ends in the zero size below. A width of
    // 800 with a margin of 5 and a neighbour of 200 leaves 580.
    double available = r.width() - 4 * m;
    if (m_neighborOverlay) available -= m_neighborOverlay->contentSize().width;
    if (available <= 0) return {};
    const double unbounded = std::numeric_limits<double>::max();
    Size heading, text;
    if (!m_heading.isEmpty())
        heading = boundingSizeWithSize(m_heading, {available, unbounded}, mapPreferences()->textStyles().infoOverlayHeading);
    if (!m_text.isEmpty()) text = boundingSizeWithSize(m_text, {available, unbounded}, textAttributes());
    // The heading counts one and a half times its height, the half being the gap: a heading of 20
    // over a text of 15 takes 45.
    const Size content{std::max(heading.width, text.width), (heading.height > 0 ? heading.height * 1.5 : 0) + text.height};
    // Returned before margins are added, so that empty content keeps a zero size.
    if (content.width == 0 && content.height == 0) return content;
    const BRMapInnerMargin in = innerMargin();
    return {std::ceil(content.width + 2 * m + in.left + in.right), std::ceil(content.height + 2 * m + in.top + in.bottom)};
}

void BRMapTextOverlay::drawInnerRect(GraphicsContext& context, const Rect& inner, const Rect&)
{
    if (!(inner.width() > 0 && inner.height() > 0)) return;
    Rect rest = inner;
    if (!m_heading.isEmpty()) {
        const auto& styles = mapPreferences()->textStyles();
        const Size size = boundingSizeWithSize(m_heading, inner.size, styles.infoOverlayHeading);
        const Rect headingRect(inner.minX() + (inner.width() - size.width) / 2, inner.maxY() - size.height, size.width,
                               size.height);
        drawText(context, m_heading, headingRect, styles.infoOverlayHeading, styles.infoOverlayHeadingShadow);
        // Takes the heading and its gap off at maxY and leaves the origin alone: of a height of
        // 45, a heading of 20 leaves the text the lowest 15.
        rest.size.height -= 1.5 * size.height;
    }
    if (!m_text.isEmpty() && rest.height() > 0) drawText(context, m_text, rest, textAttributes(), std::nullopt);
}

void BRMapTextOverlay::drawBackgroundInRect(GraphicsContext& context, const Rect& rect)
{
    if (!m_drawsOnMap) {
        BRMapInfoOverlay::drawBackgroundInRect(context, rect);
        return;
    }
    // Only the corners facing the map's inside are rounded: the others reach past the edge.
    const double r = cornerRadius();
    // The area number is read as a cell in rows of three, so 8 is row 2, column 2.
    const int row = attachmentArea() / 3, column = attachmentArea() % 3;
    Rect shape = rect;
    // The shape grows by the radius past the attached edges, which moves their rounded corners out
    // of the rectangle. For area 0, a radius of 5 and a 100 by 20 rectangle at the origin, it
    // spans x from -5 to 100 and y from 0 to 25, leaving one rounded corner at (100, 0). The
    // middle column doesn't grow sideways and keeps two.
    shape.size.height += r;
    if (row == 2) shape.origin.y -= r;
    if (column != 1) shape.size.width += r;
    if (column == 0) shape.origin.x -= r;
    context.setFillColor(Color::calibratedWhite(1.0, 0.63));
    context.fill(BezierPath::roundedRect(shape, r, r));
}
