// The metrics drawer: measuring and stacking lines, separators, symbol cells, fitting, and the
// exchange of text and relief styles on dark backgrounds.
#include "BRFramework/controls/BRMarkerMetricsDrawer.h"

#include "MarkerTestSupport.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace markertest;

namespace {

const Color kText = Color::calibratedRGB(0.0, 0.0, 0.6);
const Color kRelief = Color::calibratedRGB(0.0, 0.8, 0.0);

ValueDictionary textLine(const QString& text, const QString& symbol = QString())
{
    ValueDictionary line{{BRMarkerMetricTextInfoKey, text}};
    if (!symbol.isNull()) line.insert(kBRMarkerMetricSymbolInfoKey, symbol);
    return line;
}
ValueDictionary separator() { return ValueDictionary{{BRMarkerMetricSeparatorKey, BRMarkerMetricSeparatorKey}}; }

BRMarkerMetricsDrawer drawer(ValueArray lines)
{
    BRMarkerMetricsDrawer d(style(kText), style(kRelief), -1.0);
    d.setMetrics(std::move(lines));
    return d;
}

// Rows (from the bottom, in points, top row first) where a pixel of the colour appears.
std::vector<int> rowsWithColour(const QImage& image, const QColor& colour)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 100 && channelDistance(QColor(c.red(), c.green(), c.blue()), colour) < 40) {
                rows.push_back(image.height() - 1 - y);
                break;
            }
        }
    }
    return rows;
}

// Drawn into the picture; bubbles hand the drawer a rectangle on half points, as halfPoints does.
QImage draw(const BRMarkerMetricsDrawer& d, Size size, bool tryFit = false, bool halfPoints = false)
{
    BitmapContext bitmap(size);
    const Rect rect = halfPoints ? Rect(0, 0.5, size.width, size.height - 1) : Rect(0, 0, size.width, size.height);
    d.drawMetricsInRect(bitmap.context(), rect, tryFit);
    return bitmap.takeImage();
}

} // namespace

TEST(BRMarkerMetricsDrawer, EmptyLinesTakeNoSpaceAndSeparatorsFourPoints)
{
    const Size text = textSize(QStringLiteral("12.3 km"));
    auto d = drawer({textLine(QStringLiteral("12.3 km")), textLine(QString()), ValueDictionary{},
                     textLine(QStringLiteral("8:45"))});
    EXPECT_EQ(d.sizeOfContent().height, text.height + textSize(QStringLiteral("8:45")).height);
    EXPECT_EQ(d.sizeOfContent().width, text.width);
    EXPECT_EQ(d.drawOrMeasureMetric(nullptr, textLine(QString()), true, true, Rect(5, 5, 50, 50)), Rect());
    EXPECT_EQ(d.drawOrMeasureMetric(nullptr, separator(), true, true, Rect()), Rect(0, 0, 4, 4));

    // Two separators in a row: dotted lines 4 points apart, each with its relief one point below.
    auto two = drawer({separator(), separator()});
    EXPECT_EQ(two.sizeOfContent(), (Size{4, 8}));
    const QImage image = draw(two, {40, 20}, false, true);
    EXPECT_EQ(rowsWithColour(image, QColor(0, 0, 153)), (std::vector<int>{17, 13}));
    EXPECT_EQ(rowsWithColour(image, QColor(0, 204, 0)), (std::vector<int>{16, 12}));
}

TEST(BRMarkerMetricsDrawer, SymbolCellIsAtLeastTwelvePointsPlusFour)
{
    auto d = drawer({});
    const Size text = textSize(QStringLiteral("145 bpm"));
    const TextAttributes symbolStyle = *d.symbolTextAttributes();
    EXPECT_EQ(symbolStyle.font()->family(), QStringLiteral("DejaVu Sans"));
    EXPECT_DOUBLE_EQ(symbolStyle.font()->pointSizeF(), 11.0 * 1.3);
    for (const QString& symbol : {QStringLiteral("\u2022"), QStringLiteral("WWW")}) {
        SCOPED_TRACE(symbol.toStdString());
        const double symbolWidth = sizeWithAttributes(symbol, symbolStyle).width;
        const Rect measured = d.drawOrMeasureMetric(nullptr, textLine(QStringLiteral("145 bpm"), symbol), true, true, Rect());
        EXPECT_DOUBLE_EQ(measured.width(), std::max(symbolWidth, 12.0) + 4 + text.width);
        EXPECT_DOUBLE_EQ(measured.height(), text.height);
        // Without symbols the line is the text alone.
        EXPECT_DOUBLE_EQ(d.drawOrMeasureMetric(nullptr, textLine(QStringLiteral("145 bpm"), symbol), true, false, Rect()).width(),
                         text.width);
    }
    EXPECT_LT(sizeWithAttributes(QStringLiteral("\u2022"), symbolStyle).width, 12.0);

    // Drawn in the size it measured, the whole text follows the cell: the last glyph reaches the
    // right end (a text rectangle narrowed by the cell would cut it off).
    auto line = drawer({textLine(QStringLiteral("145 bpm"), QStringLiteral("\u2022"))});
    const Size size = line.sizeOfContent();
    const QImage image = draw(line, {std::ceil(size.width), std::ceil(size.height)});
    int inkAtTheEnd = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = image.width() - 4; x < image.width(); ++x) inkAtTheEnd += image.pixelColor(x, y).alpha() > 100;
    }
    EXPECT_GT(inkAtTheEnd, 3);
    EXPECT_GT(sizeWithAttributes(QStringLiteral("WWW"), symbolStyle).width, 12.0);
}

TEST(BRMarkerMetricsDrawer, TryFitPrintsPicturesOnlyWhenTheLinesFit)
{
    // A red picture before the text: red pixels show whether symbols were printed.
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ValueDictionary line = textLine(QStringLiteral("5:12 /km"));
    line.insert(BRMarkerMetricImageInfoKey, std::make_shared<BRMarkerMetricImage>(red));
    auto d = drawer({line});
    const Size text = textSize(QStringLiteral("5:12 /km"));
    auto hasRed = [](const QImage& image) { return !rowsWithColour(image, QColor(255, 0, 0)).empty(); };

    const double wide = text.width + text.height + 10;
    EXPECT_TRUE(hasRed(draw(d, {wide, text.height + 5}, true)));
    EXPECT_TRUE(hasRed(draw(d, {wide, text.height + 5}, false)));
    // The first line is a point too tall: no symbols, though the line is still drawn.
    const QImage tooTall = draw(d, {wide, std::ceil(text.height) - 1}, true);
    EXPECT_FALSE(hasRed(tooTall));
    EXPECT_FALSE(rowsWithColour(tooTall, QColor(0, 0, 153)).empty());
    // Too narrow for the line with its picture and no more lines to try: none either.
    EXPECT_FALSE(hasRed(draw(d, {text.width, text.height + 5}, true)));
    // More than two points too tall: the line is not drawn at all.
    EXPECT_TRUE(rowsWithColour(draw(d, {wide, std::floor(text.height) - 3}, false), QColor(0, 0, 153)).empty());
}

TEST(BRMarkerMetricsDrawer, DarkBackgroundExchangesTextAndRelief)
{
    auto d = drawer({});
    const auto text = d.textAttributes(), relief = d.reliefTextAttributes();
    const auto symbolText = d.symbolTextAttributes(), symbolRelief = d.symbolReliefTextAttributes();

    d.setTextBackgroundColor(Color::calibratedWhite(0.8));
    EXPECT_EQ(d.textAttributes(), text);

    d.setTextBackgroundColor(Color::calibratedWhite(0.2));
    EXPECT_EQ(d.textAttributes(), relief);
    EXPECT_EQ(d.reliefTextAttributes(), text);
    EXPECT_EQ(d.symbolTextAttributes(), symbolRelief);

    // A second dark call brings the first attributes back: hosts set fresh ones before each call.
    d.setTextBackgroundColor(Color::calibratedRGB(0.1, 0.1, 0.3));
    EXPECT_EQ(d.textAttributes(), text);
    EXPECT_EQ(d.reliefTextAttributes(), relief);
    EXPECT_EQ(d.symbolTextAttributes(), symbolText);
    EXPECT_EQ(d.symbolReliefTextAttributes(), symbolRelief);
}
