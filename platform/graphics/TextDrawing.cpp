#include "platform/graphics/TextDrawing.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"

#include <QFontMetricsF>
#include <QHash>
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

// What measuring a text gave, kept per thread by what it depends on: the text, the measuring
// font (Qt's own equality: family, size, weight, style, spacing, decorations...), the width and
// how lines break. Shaping a text is dear and tiles and bubbles measure the same texts again and
// again (a measurement, then the truncation of the same text when it is drawn). Measurements are
// pure functions of the key, so a kept one is exactly what measuring again would give. At most
// kMostMeasurements are kept; past that they are all forgotten and measured again as needed.
enum class Measure { Size, BoundingSize, ElidedLine };

struct MeasureKey {
    Measure measure;
    QString text;
    QFont font;
    double width;
    int flags;    // Qt's alignment and wrap flags, or the elide mode
    int lineBreak; // LineBreakMode
    bool operator==(const MeasureKey&) const = default;
};

size_t qHash(const MeasureKey& key, size_t seed = 0)
{
    return qHashMulti(seed, static_cast<int>(key.measure), key.text, key.font, key.width, key.flags, key.lineBreak);
}

struct Measurement {
    QSizeF size;
    QString text;
};

constexpr qsizetype kMostMeasurements = 2048;

QHash<MeasureKey, Measurement>& threadMeasurements()
{
    thread_local QHash<MeasureKey, Measurement> measurements;
    return measurements;
}

template <class Make> Measurement kept(MeasureKey key, Make make)
{
    QHash<MeasureKey, Measurement>& measurements = threadMeasurements();
    if (const auto found = measurements.constFind(key); found != measurements.cend()) return *found;
    if (measurements.size() >= kMostMeasurements) measurements.clear();
    Measurement made = make();
    measurements.insert(std::move(key), made);
    return made;
}

QString elidedLine(const QString& line, const QFont& font, Qt::TextElideMode elide, double width)
{
    return kept({Measure::ElidedLine, line, font, width, static_cast<int>(elide), 0},
                [&] { return Measurement{{}, QFontMetricsF(font).elidedText(line, elide, width)}; })
        .text;
}

// The text with every line truncated to width when the mode truncates; font is the measuring font.
QString truncated(const QString& text, const QFont& font, LineBreakMode mode, double width)
{
    const auto elide = elideMode(mode);
    if (!elide || !(width > 0.0)) return text;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) line = elidedLine(line, font, *elide, width);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

Size sizeWithAttributes(const QString& text, const TextAttributes& attributes)
{
    const QFont font = qtFont(attributes, nullptr);
    const QSizeF size =
        kept({Measure::Size, text, font, 0.0, 0, 0}, [&] { return Measurement{QFontMetricsF(font).size(0, text), {}}; }).size;
    return {std::ceil(size.width() * 1000.0) / 1000.0, size.height()};
}

Size boundingSizeWithSize(const QString& text, Size maxSize, const TextAttributes& attributes)
{
    if (!(maxSize.width > 0.0)) return sizeWithAttributes(text, attributes);
    const QFont font = qtFont(attributes, nullptr);
    const ParagraphStyle style = attributes.effectiveParagraphStyle();
    const int flags = alignmentFlags(style.alignment) | Qt::AlignTop | wrapFlags(style.lineBreakMode);
    const int lineBreak = static_cast<int>(style.lineBreakMode);
    const QSizeF box = kept({Measure::BoundingSize, text, font, maxSize.width, flags, lineBreak}, [&] {
        const QString laidOut = truncated(text, font, style.lineBreakMode, maxSize.width);
        return Measurement{QFontMetricsF(font).boundingRect(QRectF(0, 0, maxSize.width, 1e6), flags, laidOut).size(), {}};
    }).size;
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
        p.setFont(font);
        p.setPen(color);
        p.setClipRect(QRectF(0, 0, rect.width(), rect.height()), p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        p.drawText(QRectF(0, 0, rect.width(), rect.height()),
                   alignmentFlags(style.alignment) | Qt::AlignTop | wrapFlags(style.lineBreakMode),
                   truncated(text, qtFont(attributes, nullptr), style.lineBreakMode, rect.width()));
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
