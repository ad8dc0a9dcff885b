#include "platform/graphics/TextDrawing.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"

#include <QFontMetricsF>
#include <QStringList>
#include <cmath>

namespace platform {

namespace {

// The font as Qt draws it on device (measuring when null): attributes applied.
QFont qtFont(const TextAttributes& attributes, const QPaintDevice* device)
{
    QFont font = fontForDevice(attributes.effectiveFont(), device);
    if (attributes.underlineStyle().value_or(0) != 0) font.setUnderline(true);
    if (const auto kerning = attributes.kerning(); kerning && *kerning != 0.0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, *kerning);
    }
    return font;
}

int alignmentFlags(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Right: return Qt::AlignRight;
    case TextAlignment::Center: return Qt::AlignHCenter;
    case TextAlignment::Justified: return Qt::AlignJustify;
    case TextAlignment::Left:
    case TextAlignment::Natural: return Qt::AlignLeft;
    }
    return Qt::AlignLeft;
}

std::optional<Qt::TextElideMode> elideMode(LineBreakMode mode)
{
    switch (mode) {
    case LineBreakMode::ByTruncatingHead: return Qt::ElideLeft;
    case LineBreakMode::ByTruncatingMiddle: return Qt::ElideMiddle;
    case LineBreakMode::ByTruncatingTail: return Qt::ElideRight;
    default: return std::nullopt;
    }
}

int wrapFlags(LineBreakMode mode)
{
    switch (mode) {
    case LineBreakMode::ByWordWrapping: return Qt::TextWordWrap;
    case LineBreakMode::ByCharWrapping: return Qt::TextWrapAnywhere;
    default: return 0;
    }
}

// The text with every line truncated to width when the mode truncates.
QString truncated(const QString& text, const QFontMetricsF& metrics, LineBreakMode mode, double width)
{
    const auto elide = elideMode(mode);
    if (!elide || !(width > 0.0)) return text;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) line = metrics.elidedText(line, *elide, width);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

Size sizeWithAttributes(const QString& text, const TextAttributes& attributes)
{
    const QFontMetricsF metrics(qtFont(attributes, nullptr));
    const QSizeF size = metrics.size(0, text);
    return {std::ceil(size.width() * 1000.0) / 1000.0, size.height()};
}

Size boundingSizeWithSize(const QString& text, Size maxSize, const TextAttributes& attributes)
{
    const QFontMetricsF metrics(qtFont(attributes, nullptr));
    const ParagraphStyle style = attributes.effectiveParagraphStyle();
    if (!(maxSize.width > 0.0)) return sizeWithAttributes(text, attributes);
    const QString laidOut = truncated(text, metrics, style.lineBreakMode, maxSize.width);
    const QRectF box = metrics.boundingRect(QRectF(0, 0, maxSize.width, 1e6),
                                            alignmentFlags(style.alignment) | Qt::AlignTop | wrapFlags(style.lineBreakMode),
                                            laidOut);
    return {std::min(box.width(), maxSize.width), box.height()};
}

void drawInRect(GraphicsContext& context, const QString& text, const Rect& rect, const TextAttributes& attributes)
{
    if (text.isEmpty() || rect.isEmpty()) return;
    GraphicsStateSaver saver(context);
    if (const auto shadow = attributes.shadow()) context.setShadow(*shadow);
    const ParagraphStyle style = attributes.effectiveParagraphStyle();
    const QColor color = attributes.effectiveForegroundColor().toQColor();
    context.drawUpright(rect, [&](QPainter& p) {
        const QFont font = qtFont(attributes, p.device());
        const QFontMetricsF metrics(qtFont(attributes, nullptr));
        p.setFont(font);
        p.setPen(color);
        p.setClipRect(QRectF(0, 0, rect.width(), rect.height()), p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        p.drawText(QRectF(0, 0, rect.width(), rect.height()),
                   alignmentFlags(style.alignment) | Qt::AlignTop | wrapFlags(style.lineBreakMode),
                   truncated(text, metrics, style.lineBreakMode, rect.width()));
    });
}

void drawAtPoint(GraphicsContext& context, const QString& text, Point point, const TextAttributes& attributes)
{
    if (text.isEmpty()) return;
    const Size size = sizeWithAttributes(text, attributes);
    TextAttributes unbounded = attributes;
    ParagraphStyle style = attributes.effectiveParagraphStyle();
    style.lineBreakMode = LineBreakMode::ByClipping;
    unbounded.setParagraphStyle(style);
    // A hair of extra width so that rounding never clips the last glyph.
    drawInRect(context, text, Rect(point.x, point.y, size.width + 1.0, size.height), unbounded);
}

} // namespace platform
