/*
 * Draws a centred message into a host's context in one of two looks, chosen by drawNoDataMessage.
 * The simple look measures the text and draws it once or twice. The extended look draws the icon
 * first, because the rectangle that returns decides where the text and its panel go. Drawing
 * changes none of the view's own state, so it can be repeated for the same bounds.
 */
#include "BRFramework/widgets/BRTextMessageView.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

#include <QGuiApplication>
#include <QIcon>
#include <cmath>

using namespace platform;

namespace {

constexpr double kIconSize = 96.0;
const Color kControlShadow = Color::calibratedWhite(0.5);
const Color kControlHighlight = Color::calibratedWhite(1.0);
const Color kControlBackground = Color::calibratedWhite(1.0);

// Measuring and drawing have to share font and wrapping, or the text would break differently from
// the box measured for it; the colour may change in between.
TextAttributes centred(const QFont& font, const Color& color)
{
    TextAttributes attributes;
    attributes.setFont(font);
    attributes.setForegroundColor(color);
    attributes.setParagraphStyle(ParagraphStyle{TextAlignment::Center, LineBreakMode::ByWordWrapping});
    return attributes;
}

} // namespace

BRTextMessageView::BRTextMessageView(QWidget* parent)
    : QWidget(parent), m_fontSize(2 * systemFontSizeForControlSize(ControlSize::Regular))
{
}

QImage BRTextMessageView::icon() const
{
    if (!m_icon.isNull()) return m_icon;
    const QIcon windowIcon = QGuiApplication::windowIcon();
    // QIcon may return a pixmap smaller than the size asked for; the logo's rectangle stays 96 x
    // 96 regardless.
    return windowIcon.isNull() ? QImage() : windowIcon.pixmap(int(kIconSize)).toImage();
}

void BRTextMessageView::drawNoDataMessage(GraphicsContext& context, const Rect& bounds, const Rect& dirty)
{
    if (m_message.isEmpty()) return;
    if (m_extended)
        drawExtendedMessage(context, bounds, dirty);
    else
        drawSimpleMessage(context, bounds);
}

void BRTextMessageView::drawSimpleMessage(GraphicsContext& context, const Rect& rect)
{
    TextAttributes attributes = centred(systemFont(m_fontSize), m_shadowColor.value_or(kControlHighlight));
    const Size measured = boundingSizeWithSize(m_message, rect.size, attributes);
    // The relief sits one point below the centre and the text is moved back up onto it. For a 400
    // x 300 rectangle at the origin and a 200 x 30 text, the relief is at (100, 134) and the text
    // at (100, 135). The relief comes first so that the text covers it.
    const Rect text(rect.minX() + (rect.width() - measured.width) / 2,
                    rect.minY() + (rect.height() - measured.height) / 2 - 1, measured.width, measured.height);
    if (m_emboss) drawInRect(context, m_message, text, attributes);
    attributes.setForegroundColor(m_textColor.value_or(kControlShadow));
    drawInRect(context, m_message, text.offsetBy(0, 1), attributes);
}

Rect BRTextMessageView::drawExtendedMessageLogo(GraphicsContext& context, const Rect& bounds)
{
    const QImage image = icon();
    if (image.isNull()) return Rect();
    // The offset is cut to a whole number before the half point is added: a width of 401 gives
    // 200.5 - 48 = 152.5, cut to 152, then 152.5. Bounds smaller than the icon give a negative
    // offset, and the icon reaches past them on both sides.
    const Rect rect(std::trunc(bounds.width() / 2 - kIconSize / 2) + bounds.minX() + 0.5,
                    std::trunc(bounds.height() / 2 - kIconSize / 2) + bounds.minY() + 0.5, kIconSize, kIconSize);
    if (rect.intersects(bounds)) context.drawImage(image, rect);
    return rect;
}

Rect BRTextMessageView::extendedTextArea(const Rect& bounds, const Rect& logo)
{
    // A real logo is 96 wide, so the zero rectangle can only mean no icon. The insets leave 240 on
    // each axis: 500 x 400 is inset by 130 and 80. Below 240 the inset turns negative and the area
    // grows beyond the bounds.
    if (logo == Rect())
        return bounds.insetBy((bounds.width() - 280) / 2 + 20, (bounds.height() - 280) / 2 + 20);
    // With y up, this is the space above the icon. For bounds 500 high from 0, the logo ends at
    // 298.5 and the text gets 201.5.
    return Rect(bounds.minX() + 36, logo.maxY(), bounds.width() - 72, bounds.maxY() - logo.maxY());
}

void BRTextMessageView::drawExtendedMessage(GraphicsContext& context, const Rect& bounds, const Rect& dirty)
{
    const Rect area = extendedTextArea(bounds, drawExtendedMessageLogo(context, bounds));
    if (area.intersects(dirty)) drawExtendedMessageText(context, area);
}

QString BRTextMessageView::extendedMessageText(const QString& message, double width)
{
    QString text = message;
    // A message that fits keeps its own line breaks; one that must wrap anyway would get stray
    // short lines from them.
    if (sizeWithAttributes(text, centred(systemFont(12), kControlShadow)).width > width) text.replace(u'\n', u' ');
    return text;
}

Rect BRTextMessageView::drawExtendedMessageText(GraphicsContext& context, const Rect& area)
{
    const TextAttributes attributes = centred(systemFont(12), kControlShadow);
    const QString message = extendedMessageText(m_message, area.width());
    const Size measured = boundingSizeWithSize(message, area.size, attributes);
    const Rect text(std::trunc((area.width() - measured.width) / 2) + area.minX(),
                    std::trunc((area.height() - measured.height) / 2) + area.minY(), measured.width,
                    measured.height);
    const Rect grown = text.insetBy(-10, -10);
    // The half point centres the 1-point outline on a pixel row at one pixel per point, which
    // keeps it crisp. Text from 20 to 120.4 grows to 10 to 130.4, so the panel starts at 10.5 and
    // is 131 - 10 = 121 wide.
    const Rect panel(std::floor(grown.minX()) + 0.5, std::floor(grown.minY()) + 0.5,
                     std::ceil(grown.maxX()) - std::floor(grown.minX()), std::ceil(grown.maxY()) - std::floor(grown.minY()));
    const BezierPath path = BezierPath::roundedRect(panel, 8, 8);
    {
        // The colours and line width are set in a scope of their own, which ends before the text
        // is drawn.
        GraphicsStateSaver saver(context);
        context.setFillColor(kControlBackground.withAlphaComponent(0.2));
        context.fill(path);
        context.setLineWidth(1);
        context.setStrokeColor(kControlShadow.withAlphaComponent(0.25));
        context.stroke(path);
    }
    drawInRect(context, message, text, attributes);
    return panel;
}
