/*
 * Lays out and paints a stack of text lines, in coordinates where y grows upward, so the top of a
 * rectangle is its maxY. One routine does both the measuring and the painting, which keeps the
 * computed content size in step with what is drawn. When painting, it returns the rectangle still
 * free below the line, and that result is the input for the next line. The symbol styles are
 * derived from the text and relief styles whenever those are set, so the two pairs have to change
 * together.
 */
#include "BRFramework/controls/BRMarkerMetricsDrawer.h"

#include "BRFramework/BRColorAdjustments.h"
#include "BRFramework/BRGeometry.h"
#include "BRFramework/BRTextAttributesManager.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

#include <QFontMetricsF>
#include <algorithm>

using namespace platform;

const QString BRMarkerMetricTextInfoKey = QStringLiteral("BRMarkerMetricTextInfoKey");
const QString BRMarkerMetricImageInfoKey = QStringLiteral("BRMarkerMetricImageInfoKey");
const QString kBRMarkerMetricSymbolInfoKey = QStringLiteral("kBRMarkerMetricSymbolInfoKey");
const QString BRMarkerMetricSeparatorKey = QStringLiteral("BRMarkerMetricSeparatorKey");

namespace {

constexpr double kSymbolFontScale = 1.3;
constexpr double kMinimumSymbolCellWidth = 12.0;
constexpr double kSymbolSpacing = 4.0;
constexpr double kSeparatorHeight = 4.0;
// How far a line may overflow the rectangle's bottom and still be drawn.
constexpr double kOverflowTolerance = 2.0;

// A value of another type counts as no text, so a malformed entry is treated like an empty one.
QString stringFor(const ValueDictionary& metric, const QString& key)
{
    const Value& value = metric.value(key);
    return value.isString() ? value.toString() : QString();
}

double ascent(const TextAttributes& attributes)
{
    return QFontMetricsF(fontForDevice(attributes.effectiveFont(), nullptr)).ascent();
}

} // namespace

Size BRMarkerMetricImage::size() const
{
    // A ratio of zero or less falls back to 1, which avoids dividing by zero; an image 40 pixels
    // wide at ratio 2 measures 20 points.
    const double ratio = m_image.devicePixelRatio() > 0 ? m_image.devicePixelRatio() : 1.0;
    return {m_image.width() / ratio, m_image.height() / ratio};
}

BRMarkerMetricsDrawer::BRMarkerMetricsDrawer(std::optional<TextAttributes> textAttributes,
                                             std::optional<TextAttributes> reliefTextAttributes, double reliefOffset)
    : m_reliefOffset(reliefOffset)
{
    setTextAttributes(std::move(textAttributes));
    setReliefTextAttributes(std::move(reliefTextAttributes));
}

// The symbol variant is computed from the member, not the argument, because the argument has
// already been moved from.
void BRMarkerMetricsDrawer::setTextAttributes(std::optional<TextAttributes> attributes)
{
    m_textAttributes = std::move(attributes);
    m_symbolTextAttributes = symbolVariant(m_textAttributes);
}

void BRMarkerMetricsDrawer::setReliefTextAttributes(std::optional<TextAttributes> attributes)
{
    m_reliefTextAttributes = std::move(attributes);
    m_symbolReliefTextAttributes = symbolVariant(m_reliefTextAttributes);
}

QFont BRMarkerMetricsDrawer::symbolFontWithBaseAttributes(const TextAttributes& attributes)
{
    double size = BRTextAttributesManager::fontSizeInAttributes(attributes);
    // Written as a negated comparison so that a NaN size also takes the fallback, the point size
    // of the effective font. A size of 10 gives a 13 point symbol font.
    if (!(size > 0.0)) size = fontPointSize(attributes.effectiveFont());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(size * kSymbolFontScale);
    return font;
}

std::optional<TextAttributes> BRMarkerMetricsDrawer::symbolVariant(const std::optional<TextAttributes>& attributes) const
{
    if (!attributes) return std::nullopt;
    return BRTextAttributesManager::attributesByReplacingFontInAttributes(*attributes,
                                                                          symbolFontWithBaseAttributes(*attributes));
}

void BRMarkerMetricsDrawer::setTextBackgroundColor(const Color& color)
{
    if (!isDarkerThan(color, 0.5f)) return;
    // Both pairs are swapped so that glyphs keep matching their text. When no relief style was
    // set, the text style becomes empty and drawing falls back to default attributes, while the
    // former text style is used for the relief.
    std::swap(m_textAttributes, m_reliefTextAttributes);
    std::swap(m_symbolTextAttributes, m_symbolReliefTextAttributes);
}

Rect BRMarkerMetricsDrawer::drawOrMeasureMetric(GraphicsContext* context, const ValueDictionary& metric,
                                                bool measureOnly, bool printSymbols, const Rect& rect) const
{
    // Without a context nothing can be painted, so a null one forces measuring whatever the caller
    // passed.
    measureOnly = measureOnly || !context;
    const Rect r = measureOnly ? Rect() : rect;
    const QString text = stringFor(metric, BRMarkerMetricTextInfoKey);
    if (text.isEmpty()) {
        // A line with neither text nor separator key takes no space: painting hands the rectangle
        // back unchanged, measuring gives an empty one.
        if (!metric.contains(BRMarkerMetricSeparatorKey)) return r;
        // The width is only nominal, so a separator hardly affects the content width; when painted
        // it spans the whole rectangle.
        if (measureOnly) return Rect(0, 0, kSeparatorHeight, kSeparatorHeight);
        const double y = r.maxY() - 2.0;
        const double x = r.minX() + 0.5;
        // Restores the dash, line width and stroke colour on return, so they do not leak into
        // later drawing.
        GraphicsStateSaver saver(*context);
        context->setLineWidth(1.0);
        context->setLineDash({1.0, 4.0}, 1.0);
        const Point line[] = {{x, y}, {x + r.width(), y}};
        // One point below the main line. With maxY at 100 the lines lie at 98 and 97, and the next
        // line starts at 96.
        const Point relief[] = {{x, y - 1.0}, {x + r.width(), y - 1.0}};
        context->setStrokeColor(m_textAttributes.value_or(TextAttributes()).effectiveForegroundColor());
        context->strokePolyline(line);
        if (m_reliefTextAttributes) {
            context->setStrokeColor(m_reliefTextAttributes->effectiveForegroundColor());
            context->strokePolyline(relief);
        }
        return Rect(r.minX(), r.minY(), r.width(), r.height() - kSeparatorHeight);
    }

    const TextAttributes attributes = m_textAttributes.value_or(TextAttributes());
    const Size b = sizeWithAttributes(text, attributes);
    Rect t = measureOnly ? Rect(0, 0, b.width, b.height) : Rect(r.minX(), r.maxY() - b.height, b.width, b.height);
    const double remainingHeight = r.height() - b.height;
    // With 15 points left, a 16 point line leaves -1 and is still drawn, while an 18 point line
    // leaves -3 and is skipped. The negative height returned tells the caller that the space has
    // run out.
    if (!measureOnly && remainingHeight < -kOverflowTolerance) {
        return Rect(r.minX(), r.minY(), r.width(), remainingHeight);
    }

    if (printSymbols) {
        const auto image = metric.value(BRMarkerMetricImageInfoKey).toObject<BRMarkerMetricImage>();
        const QString symbol = stringFor(metric, kBRMarkerMetricSymbolInfoKey);
        double cell = 0.0;
        // A picture wins over a glyph; a null image falls through to the glyph.
        if (image && !image->image().isNull()) {
            const Size imageSize = image->size();
            // The picture is fitted into a square as tall as the text, so the text alone decides
            // the line height.
            const Rect fitted = BRRectAspectFitIntegral(Rect(t.minX(), t.minY(), t.height(), t.height()),
                                                        Rect(0, 0, imageSize.width, imageSize.height));
            if (!measureOnly) context->drawImage(image->image(), fitted);
            cell = fitted.width() + kSymbolSpacing;
        } else if (!symbol.isEmpty()) {
            const TextAttributes symbolAttributes =
                m_symbolTextAttributes.value_or(*symbolVariant(TextAttributes()));
            const Size s = sizeWithAttributes(symbol, symbolAttributes);
            // The minimum width keeps texts aligned behind narrow glyphs. A glyph 7 points wide is
            // centred in a 12 point cell, 2.5 points in, and the text moves right by 16 with the
            // spacing.
            const double cellWidth = std::max(s.width, kMinimumSymbolCellWidth);
            if (!measureOnly) {
                // Centred in its cell, on the text's baseline.
                const double top = t.maxY() - ascent(attributes) + ascent(symbolAttributes);
                const Rect symbolRect(t.minX() + (cellWidth - s.width) / 2.0, top - s.height, s.width, s.height);
                if (m_symbolReliefTextAttributes) {
                    drawInRect(*context, symbol, symbolRect.offsetBy(0, m_reliefOffset), *m_symbolReliefTextAttributes);
                }
                drawInRect(*context, symbol, symbolRect, symbolAttributes);
            }
            cell = cellWidth + kSymbolSpacing;
        }
        // The text moves right past the cell and keeps its own width: narrowed by the cell, its
        // rectangle would cut the end of the line off.
        if (measureOnly) {
            t.size.width += cell;
        } else {
            t.origin.x += cell;
        }
    }
    if (measureOnly) return t;

    // The relief goes first so that the text is painted over it.
    if (m_reliefTextAttributes) drawInRect(*context, text, t.offsetBy(0, m_reliefOffset), *m_reliefTextAttributes);
    drawInRect(*context, text, t, attributes);
    return Rect(r.minX(), r.minY(), r.width(), r.height() - b.height);
}

Rect BRMarkerMetricsDrawer::drawMetric(GraphicsContext& context, const ValueDictionary& metric, const Rect& rect) const
{
    return drawOrMeasureMetric(&context, metric, false, true, rect);
}

Size BRMarkerMetricsDrawer::sizeOfContent() const
{
    Size size;
    for (const Value& line : m_metrics) {
        // Measured with symbols on, so the size leaves room for them even if they are later left
        // out.
        const Rect measured = drawOrMeasureMetric(nullptr, line.toDictionary(), true, true, Rect());
        size.height += measured.height();
        size.width = std::max(size.width, measured.width());
    }
    return size;
}

void BRMarkerMetricsDrawer::drawMetricsInRect(GraphicsContext& context, const Rect& rect, bool tryFit) const
{
    bool printSymbols = true;
    if (tryFit) {
        printSymbols = false;
        double remaining = rect.height();
        for (const Value& line : m_metrics) {
            // Widths are tested with the symbols included. In a rectangle 50 wide and 30 high,
            // lines of 60 by 14 and 40 by 14 leave 16, then 2; the first is too wide, the second
            // fits and turns symbols on for the whole list.
            const Rect measured = drawOrMeasureMetric(nullptr, line.toDictionary(), true, true, Rect());
            remaining -= measured.height();
            if (remaining < 0.0) break;
            if (measured.width() <= rect.width()) {
                printSymbols = true;
                break;
            }
        }
    }
    Rect left = rect;
    for (const Value& line : m_metrics) left = drawOrMeasureMetric(&context, line.toDictionary(), false, printSymbols, left);
}
