/*
 * Adds a heading band and a page selector to the dragable bubble and turns pages by clicks on the
 * selector's arrows. Measuring the content stores the sizes of both bands, and drawing, the
 * rectangle left for the metric lines and the arrow hit test all use these stored sizes, so
 * measuring has to come first. Pointer moves set the arrow highlights, and a click acts on the
 * highlight rather than on its own position. Turning a page flags the content as changed and
 * places the bubble again, because another page may need another size.
 */
#include "BRFramework/map/BRMapPagingMultilineMetricMarker.h"

#include "BRFramework/BRBezierShapes.h"
#include "BRFramework/BRColors.h"
#include "BRFramework/BRImages.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/Resources.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

#include <QImage>
#include <cmath>

using namespace platform;

namespace {

constexpr double kBandMinimum = 10;
// Three points above and three below the text; the drawing code takes them off again as an offset
// of 3 and a height reduced by 6.
constexpr double kBandPadding = 6;
constexpr double kArrowSide = 10;
constexpr double kHeadingWidening = 1.2;

// Both images are loaded on the first call and kept for the life of the process. Callers get a
// reference to the untinted template.
const QImage& arrowImage(bool left)
{
    static const QImage leftImage(resourcePath(QStringLiteral("images/BRMapPagingArrowLeft.png")));
    static const QImage rightImage(resourcePath(QStringLiteral("images/BRMapPagingArrowRight.png")));
    return left ? leftImage : rightImage;
}

} // namespace

BRMapPagingMultilineMetricMarker::BRMapPagingMultilineMetricMarker(BRMapCoordinatePtr coordinate,
                                                                   BRMapCoordinatePtr previousCoordinate,
                                                                   BRMapExtentsPtr extents,
                                                                   BRMapPreferencesPtr preferences, Layer* parentLayer,
                                                                   double zPosition)
    : BRMapDragableMultilineMetricMarker(std::move(coordinate), std::move(previousCoordinate), std::move(extents),
                                         std::move(preferences), parentLayer, zPosition)
{
}

// The index counts from 0 and the text from 1, so index 0 of 3 pages reads "1/3".
QString BRMapPagingMultilineMetricMarker::pagingText() const
{
    const QString fmt = m_pagingFormatString.isEmpty() ? QStringLiteral("%ld/%ld") : m_pagingFormatString;
    return format(fmt, m_currentPageIndex + 1, m_maxPages);
}

TextAttributes BRMapPagingMultilineMetricMarker::headingTextAttr() const
{
    return mapPreferences()->markerBubbleTruncatingTextAttributes();
}

// A heading 13.2 points high gives a band of 14 + 6 = 20. An empty one falls back to the minimum
// of 10 for both sides before the padding is added to the height.
Size BRMapPagingMultilineMetricMarker::sizeOfHeading() const
{
    const Size measured = m_heading.isEmpty() ? Size() : sizeWithAttributes(m_heading, headingTextAttr());
    return {std::max(kBandMinimum, std::ceil(measured.width)),
            std::ceil(std::max(kBandMinimum, measured.height)) + kBandPadding};
}

// The zero size doubles as the sign that there is no selector: drawing and the hit test check its
// height instead of the page count.
Size BRMapPagingMultilineMetricMarker::sizeOfPaging() const
{
    if (m_maxPages < 2) return {};
    const Size measured = sizeWithAttributes(pagingText(), bubbleTextAttr().value_or(TextAttributes()));
    return {std::ceil(measured.width), std::max(std::ceil(measured.height), kBandMinimum) + kBandPadding};
}

Size BRMapPagingMultilineMetricMarker::sizeOfContent()
{
    const Size base = BRMapDragableMultilineMetricMarker::sizeOfContent();
    m_headingSize = sizeOfHeading();
    m_pagingSize = sizeOfPaging();
    // Empty content stays empty; adding the bands would give a bubble without lines a size.
    if (base.width == 0 && base.height == 0) return base;
    const double headingWidth = m_headingSize.width + 2 * margin() + 2 * metricMarkerBorderSize();
    const double width = std::max(base.width, std::min(std::trunc(kHeadingWidening * base.width), headingWidth));
    return {width, base.height + m_headingSize.height + m_pagingSize.height};
}

// Only the height shrinks. With y up the origin is the bottom edge, so the space is taken from the
// top, where the bands are.
Rect BRMapPagingMultilineMetricMarker::metricsContentRectForRect(const Rect& rect) const
{
    Rect content = BRMapDragableMultilineMetricMarker::metricsContentRectForRect(rect);
    content.size.height -= m_headingSize.height + m_pagingSize.height;
    return content;
}

// A colour set for the current page wins over the general heading colour; mid grey is used when
// neither is set.
Color BRMapPagingMultilineMetricMarker::currentHeadingColor() const
{
    const auto it = m_indexHighlights.find(m_currentPageIndex);
    if (it != m_indexHighlights.end()) return it->second;
    return m_headingBackgroundColor.value_or(Color::calibratedWhite(0.5));
}

// The bands are painted over the inherited content, stacked down from the top edge. In a rect 100
// high with two bands of 20, the heading covers 80 to 100 and the selector 60 to 80. The
// selector's background is derived from the heading's colour, so a page highlight tints both.
void BRMapPagingMultilineMetricMarker::drawGlossyContentInRect(GraphicsContext& context, const Rect& rect)
{
    BRMapDragableMultilineMetricMarker::drawGlossyContentInRect(context, rect);
    const double border = metricMarkerBorderSize();
    const Rect heading(rect.minX(), rect.maxY() - m_headingSize.height, rect.width(), m_headingSize.height);
    const Color colour = currentHeadingColor();
    drawPageHeadingInRect(context, heading, border, colour);
    if (m_pagingSize.height > 0) {
        const Rect selector(rect.minX(), heading.minY() - m_pagingSize.height, rect.width(), m_pagingSize.height);
        drawPageSelectorInRect(context, selector, border, BRColors::pagingMapMarkerPagingBackgroundWithHeadingColor(colour));
    }
}

void BRMapPagingMultilineMetricMarker::drawPageHeadingInRect(GraphicsContext& context, const Rect& rect, double border,
                                                             const Color& background) const
{
    const Rect outline(rect.minX() + 0.5, rect.minY() - 0.5, rect.width() - 1, rect.height());
    BezierPath path = bezierPathWithOpenRoundRectCurve(outline, metricMarkerCornerRadius(), 0, 0, false);
    path.closePath();
    context.setFillColor(background);
    context.fill(path);
    const Rect text(rect.minX() + border, rect.minY() + 3, rect.width() - 2 * border, rect.height() - 6);
    // The qualification is needed: the marker classes have a member drawInRect, which would hide
    // the text function of the same name.
    platform::drawInRect(context, m_heading, text, headingTextAttr());
}

void BRMapPagingMultilineMetricMarker::drawPageSelectorInRect(GraphicsContext& context, const Rect& rect, double border,
                                                              const Color& background) const
{
    context.setFillColor(background);
    context.fillRect(Rect(rect.minX() + 0.5, rect.minY() - 0.5, rect.width() - 1, rect.height()));
    // Truncating keeps the centred text on a whole offset: 21 points of text in a band of 120
    // start at 49, not 49.5.
    const Rect text(rect.minX() + std::trunc((rect.width() - m_pagingSize.width) / 2), rect.minY() + 3,
                    m_pagingSize.width, rect.height() - 6);
    const std::optional<TextAttributes> attributes = bubbleTextAttr();
    platform::drawInRect(context, pagingText(), text, attributes.value_or(TextAttributes()));
    Rect left, right;
    // The band is narrowed by the border on both sides exactly as in respondToMoveToPoint().
    // Change both together, or the arrows will react beside where they are drawn.
    arrowRectsForPagingRect(Rect(rect.minX() + border, rect.minY(), rect.width() - 2 * border, rect.height()), &left,
                            &right);
    // Arrows take the colour of the page text, or black when the attributes carry none. A
    // highlighted arrow is white instead, to stand out on its darkened square.
    const Color ink = attributes && attributes->foregroundColor() ? *attributes->foregroundColor() : Color::calibratedWhite(0);
    for (const bool isLeft : {true, false}) {
        const Rect arrow = isLeft ? left : right;
        const bool highlit = isLeft ? m_leftArrowHighlit : m_rightArrowHighlit;
        if (highlit) {
            // Widened by the border towards the bubble's outer edge.
            Rect back = arrow.insetBy(-4.5, -4.5);
            // The arrow's square has grown from 10 to 19 points. Widening alone extends it to the
            // right, so the left arrow's origin also moves back by the border.
            back.size.width += border;
            if (isLeft) back.origin.x -= border;
            context.setFillColor(Color::calibratedWhite(0, 0.2));
            context.fillRect(back);
        }
        const QImage image = tintedImageFromTemplate(arrowImage(isLeft), highlit ? Color::calibratedWhite(1) : ink, QSize());
        context.drawImage(image, arrow);
    }
}

// Both arrows keep 4 points from their end of the band: 18 is that gap on each side plus the
// arrow's 10. In a band 100 wide and 20 high they span 4 to 14 and 86 to 96, 5 points above the
// bottom. Either output may be null.
void BRMapPagingMultilineMetricMarker::arrowRectsForPagingRect(const Rect& rect, Rect* left, Rect* right)
{
    const Rect l(rect.minX() + 4, rect.minY() + std::trunc((rect.height() - kArrowSide) / 2), kArrowSide, kArrowSide);
    if (left) *left = l;
    if (right) *right = l.offsetBy(rect.width() - 18, 0);
}

void BRMapPagingMultilineMetricMarker::respondToMoveToPoint(Point point)
{
    if (!(m_pagingSize.height > 0)) return;
    const double border = metricMarkerBorderSize();
    const Rect body = transformedLayerFrame().insetBy(margin(), margin());
    // Rebuilds the selector's rectangle in the parent's coordinates, in the same order from the
    // top as the drawing: heading first, selector under it.
    const Rect band(body.minX() + border, body.maxY() - m_headingSize.height - m_pagingSize.height,
                    body.width() - 2 * border, m_pagingSize.height);
    bool leftHighlit = false, rightHighlit = false;
    if (band.contains(point)) {
        Rect left, right;
        arrowRectsForPagingRect(band, &left, &right);
        leftHighlit = left.contains(point);
        // In a band narrower than 28 points the arrows overlap. The left one then wins, so at most
        // one is highlighted.
        rightHighlit = !leftHighlit && right.contains(point);
    }
    // Pointer moves come often; the layer is redrawn only when a highlight changes. Leaving the
    // band clears both flags and so redraws once.
    if (leftHighlit == m_leftArrowHighlit && rightHighlit == m_rightArrowHighlit) return;
    m_leftArrowHighlit = leftHighlit;
    m_rightArrowHighlit = rightHighlit;
    setLayerNeedsDisplay();
}

bool BRMapPagingMultilineMetricMarker::respondToClickOrTapEndAtPoint(Point point)
{
    // The base goes first because it also springs the bubble back. A release it counts as a drag
    // must not turn a page as well.
    if (BRMapDragableMultilineMetricMarker::respondToClickOrTapEndAtPoint(point)) return true;
    if (!m_leftArrowHighlit && !m_rightArrowHighlit) return false;
    // Wraps at both ends: with 3 pages, going left from index 0 gives -1 and then 2, and going
    // right from index 2 gives 3 and then 0.
    int64_t page = m_currentPageIndex + (m_leftArrowHighlit ? -1 : 1);
    if (page < 0) page = m_maxPages - 1;
    if (page >= m_maxPages) page = 0;
    if (page == m_currentPageIndex) return false;
    m_currentPageIndex = page;
    // The flag has to be set before the move, so that the bubble is placed with the size of the
    // new page.
    setNeedsUpdate();
    moveIntoPlaceWithAnimation(false);
    return true;
}
