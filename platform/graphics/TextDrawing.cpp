#include "platform/graphics/TextDrawing.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>
#include <cmath>
#include <memory>
#include <optional>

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

// ---- drawing from kept layouts ----
//
// QPainter::drawText lays its text out afresh at every call, and a marker draws the same text twice
// (its relief, then the text), each time it is drawn. A text is therefore laid out once, as
// drawText lays it out, and kept per thread by what the layout depends on: the text, the
// painter's font (which is made for the device), the device's resolution, the width it is broken
// to, the flags and the layout direction. Drawing a kept layout draws its lines where drawText
// draws them, so the pixels are the same. Texts that drawText treats in ways not followed here
// (right to left, decorations, justification, length variants, lines not hung from the top) are
// handed to drawText.

// At most this many layouts are kept (a few kilobytes each, the value bubbles of a chart or a map
// fit); past that they are all forgotten and laid out again as needed.
constexpr qsizetype kMostLayouts = 512;

struct LayoutKey {
    QString text;
    QFont font;
    int dpiX, dpiY;
    double width;
    int flags;
    Qt::LayoutDirection direction;
    bool operator==(const LayoutKey&) const = default;
};

size_t qHash(const LayoutKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.dpiX, key.dpiY, key.width, key.flags, int(key.direction));
}

// A text laid out as QPainter::drawText(rect, flags, text) lays it out for a rectangle width wide.
class KeptLayout {
public:
    KeptLayout(const QString& text, const QFont& font, double width, int flags, Qt::LayoutDirection direction)
        : m_layout(lineText(text), font)
    {
        QTextOption option;
        option.setTextDirection(direction);
        option.setAlignment(Qt::AlignLeft); // the lines are placed by draw
        if (flags & Qt::TextWrapAnywhere) option.setWrapMode(QTextOption::WrapAnywhere);
        m_layout.setTextOption(option);
        m_layout.setCacheEnabled(true);
        const bool wraps = flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
        const double lineWidth = wraps ? std::max(0.0, width) : double(0x01000000);
        const double leading = QFontMetricsF(font).leading();
        double height = -leading;
        m_layout.beginLayout();
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(lineWidth);
            // Each line on whole units below the one before, as drawText places them.
            height = std::ceil(height + leading);
            line.setPosition(QPointF(0.0, height));
            height += line.ascent() + line.descent();
            m_bottoms.push_back(height);
        }
        m_layout.endLayout();
    }

    // Whether drawText would lay text out as this class does (see above).
    static bool follows(const QString& text, const QFont& font, int flags, Qt::LayoutDirection direction)
    {
        constexpr int kOwnFlags = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap
                                  | Qt::TextWrapAnywhere;
        if ((flags & ~kOwnFlags) || !(flags & Qt::AlignTop) || direction == Qt::RightToLeft) return false;
        if (font.underline() || font.overline() || font.strikeOut()) return false;
        return !text.isEmpty() && !text.contains(QChar(0x9c)) && !text.isRightToLeft();
    }

    // Draws the lines into rect (the painter's units) as drawText draws them: each line placed by
    // the horizontal alignment, the lines below the one that reaches the rectangle's bottom left out.
    void draw(QPainter& painter, const QRectF& rect, int flags) const
    {
        for (int i = 0; i < m_layout.lineCount(); ++i) {
            const QTextLine line = m_layout.lineAt(i);
            const double advance = line.horizontalAdvance();
            double x = 0.0;
            if (flags & Qt::AlignRight) x = rect.width() - advance;
            else if (flags & Qt::AlignHCenter) x = (rect.width() - advance) / 2;
            line.draw(&painter, QPointF(rect.x() + x, rect.y()));
            if (m_bottoms[size_t(i)] >= rect.height()) break;
        }
    }

private:
    // Line breaks become line separators, and carriage returns and tabs spaces, as drawText has them.
    static QString lineText(QString text)
    {
        for (QChar& c : text) {
            if (c == u'\n') c = QChar::LineSeparator;
            else if (c == u'\r' || c == u'\t') c = u' ';
        }
        return text;
    }

    QTextLayout m_layout;
    std::vector<double> m_bottoms; // each line's bottom, from the top of the first
};

const KeptLayout& keptLayout(const QString& text, const QFont& font, const QPaintDevice* device, double width, int flags,
                             Qt::LayoutDirection direction)
{
    thread_local QHash<LayoutKey, std::shared_ptr<const KeptLayout>> layouts;
    LayoutKey key{text, font, device ? device->logicalDpiX() : 0, device ? device->logicalDpiY() : 0,
                  flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere) ? width : 0.0, flags, direction};
    if (const auto found = layouts.constFind(key); found != layouts.cend()) return **found;
    if (layouts.size() >= kMostLayouts) layouts.clear();
    auto layout = std::make_shared<const KeptLayout>(text, font, key.width, flags, direction);
    return **layouts.insert(std::move(key), std::move(layout));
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
    // Only a shadow changes the context's state (drawUpright puts the painter back as it was).
    std::optional<GraphicsStateSaver> saver;
    if (const auto shadow = attributes.shadow()) {
        saver.emplace(context);
        context.setShadow(*shadow);
    }
    const ParagraphStyle style = attributes.effectiveParagraphStyle();
    const QColor color = attributes.effectiveForegroundColor().toQColor();
    context.drawUpright(rect, [&](QPainter& p) {
        const QFont font = qtFont(attributes, p.device());
        p.setFont(font);
        p.setPen(color);
        const QRectF box(0, 0, rect.width(), rect.height());
        p.setClipRect(box, p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        const int flags = alignmentFlags(style.alignment) | Qt::AlignTop | wrapFlags(style.lineBreakMode);
        // The measuring font is made only for a line break that cuts the text to the width.
        const QString shown = elideMode(style.lineBreakMode)
                                  ? truncated(text, qtFont(attributes, nullptr), style.lineBreakMode, rect.width())
                                  : text;
        if (KeptLayout::follows(shown, p.font(), flags, p.layoutDirection()))
            keptLayout(shown, p.font(), p.device(), rect.width(), flags, p.layoutDirection()).draw(p, box, flags);
        else
            p.drawText(box, flags, shown);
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
