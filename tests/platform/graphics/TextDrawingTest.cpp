#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace platform;

namespace {

TextAttributes attributes(double size, LineBreakMode mode = LineBreakMode::ByWordWrapping)
{
    TextAttributes a;
    a.setFont(systemFont(size));
    a.setForegroundColor(Color::calibratedRGB(0, 0, 0));
    a.setParagraphStyle({TextAlignment::Left, mode});
    return a;
}

// The rows (counted from the bottom, y up) holding any ink, as [lowest, highest]; {-1, -1} if none.
std::pair<int, int> inkRows(const QImage& image)
{
    int low = -1, high = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, image.height() - 1 - y).alpha() > 60) {
                if (low < 0) low = y;
                high = y;
                break;
            }
        }
    }
    return {low, high};
}

int inkRightEdge(const QImage& image)
{
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 60) right = std::max(right, x);
    return right;
}

} // namespace

TEST(TextDrawing, PointSizesAreUserUnitsAtEveryScale)
{
    EXPECT_EQ(systemFontSizeForControlSize(ControlSize::Regular), 13);
    EXPECT_EQ(systemFontSizeForControlSize(ControlSize::Small), 11);
    EXPECT_EQ(systemFontSizeForControlSize(ControlSize::Mini), 9);

    const Size small = sizeWithAttributes("Hello", attributes(10));
    const Size large = sizeWithAttributes("Hello", attributes(20));
    EXPECT_GT(small.width, 10);
    EXPECT_NEAR(large.width / small.width, 2.0, 0.1);
    EXPECT_NEAR(small.height, 10 * 1.17, 2.5); // a line is a little taller than the size

    // Drawn at 1x and 2x, the ink ends at the same place in points, and the measured width holds it.
    int right[2] = {0, 0};
    const double scales[2] = {1.0, 2.0};
    for (int i = 0; i < 2; ++i) {
        BitmapContext bitmap({100, 30}, scales[i]);
        drawAtPoint(bitmap.context(), "Hello", {0, 5}, attributes(20));
        right[i] = inkRightEdge(bitmap.image());
    }
    EXPECT_NEAR(right[0], right[1] / 2.0, 1.5);
    EXPECT_LE(right[0], large.width + 1);
    EXPECT_GT(right[0], large.width - 6);
}

TEST(TextDrawing, DrawnUprightFromTheTopOfTheRect)
{
    BitmapContext bitmap({100, 100}, 1.0);
    drawInRect(bitmap.context(), "Hg", Rect(10, 10, 80, 80), attributes(20));
    const auto [low, high] = inkRows(bitmap.image());
    // The line hangs from the rectangle's top edge (y = 90), not from its bottom.
    EXPECT_GT(high, 75);
    EXPECT_LE(high, 90);
    EXPECT_GT(low, 60);
    // Upright: the descender of "g" is the lowest ink, below the "H"'s baseline; an upside-down
    // line would put its lowest ink near the top.
    EXPECT_LT(low, high - 15);
}

TEST(TextDrawing, WrappingAndTruncation)
{
    const QString text = "one two three four five six seven";
    const double width = sizeWithAttributes(text, attributes(12)).width;
    const Size wrapped = boundingSizeWithSize(text, {width / 2, 0}, attributes(12));
    const Size oneLine = sizeWithAttributes(text, attributes(12));
    EXPECT_LE(wrapped.width, width / 2);
    EXPECT_GE(wrapped.height, 2 * oneLine.height - 1);

    const Size truncated = boundingSizeWithSize(text, {width / 2, 0}, attributes(12, LineBreakMode::ByTruncatingTail));
    EXPECT_NEAR(truncated.height, oneLine.height, 0.5);
    EXPECT_LE(truncated.width, width / 2);

    // Drawn truncated, nothing passes the rectangle's right edge.
    BitmapContext bitmap({200, 30}, 1.0);
    drawInRect(bitmap.context(), text, Rect(0, 0, width / 2, 30), attributes(12, LineBreakMode::ByTruncatingTail));
    EXPECT_LE(inkRightEdge(bitmap.image()), width / 2 + 1);
    EXPECT_GT(inkRightEdge(bitmap.image()), width / 2 - 20);
}

TEST(TextDrawing, ShadowAndKerningAttributes)
{
    TextAttributes plain = attributes(16);
    TextAttributes spaced = plain;
    spaced.setKerning(3);
    EXPECT_NEAR(sizeWithAttributes("abcd", spaced).width - sizeWithAttributes("abcd", plain).width, 12, 3.5);

    // Red text with a sharp blue shadow ten units below it.
    TextAttributes shadowed = plain;
    shadowed.setForegroundColor(Color::calibratedRGB(1, 0, 0));
    shadowed.setShadow({{0, -10}, 0, Color::calibratedRGB(0, 0, 1)});
    BitmapContext bitmap({60, 60}, 1.0);
    drawInRect(bitmap.context(), "H", Rect(10, 20, 40, 30), shadowed);
    const QImage image = bitmap.image();
    int lowestRed = 1000, lowestBlue = 1000;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) {
            const QColor c = image.pixelColor(x, 59 - y);
            if (c.alpha() < 200) continue;
            if (c.red() > 200) lowestRed = std::min(lowestRed, y);
            if (c.blue() > 200) lowestBlue = std::min(lowestBlue, y);
        }
    }
    ASSERT_LT(lowestRed, 1000);
    EXPECT_NEAR(lowestRed - lowestBlue, 10, 1);
}

TEST(TextDrawing, KeptMeasurementsAreWhatMeasuringAfreshGives)
{
    // Measurements are kept per thread: measured on a fresh thread, each is its own first; measured
    // here over and over, mixed, each must still be the same. Neighbouring cases differ in one thing
    // each (size, weight, spacing, width by a hair, line-break mode, alignment).
    TextAttributes bold = attributes(12);
    QFont boldFont = systemFont(12);
    boldFont.setBold(true);
    bold.setFont(boldFont);
    TextAttributes spaced = attributes(12);
    spaced.setKerning(2);
    TextAttributes centred = attributes(12, LineBreakMode::ByTruncatingTail);
    centred.setParagraphStyle({TextAlignment::Center, LineBreakMode::ByTruncatingTail});
    struct Case {
        QString text;
        double width;
        TextAttributes attributes;
    };
    const QString longText = QStringLiteral("one two three four five six seven");
    const std::vector<Case> cases = {
        {longText, 0, attributes(12)},
        {longText, 0, attributes(13)},
        {longText, 0, bold},
        {longText, 0, spaced},
        {longText, 80, attributes(12)},
        {longText, 80.5, attributes(12)},
        {longText, 80, attributes(12, LineBreakMode::ByCharWrapping)},
        {longText, 80, attributes(12, LineBreakMode::ByTruncatingTail)},
        {longText, 80, attributes(12, LineBreakMode::ByTruncatingHead)},
        {longText, 80, centred},
        {longText, 80, bold},
        {QStringLiteral("one two\nthree four five six"), 60, attributes(12, LineBreakMode::ByTruncatingMiddle)},
        {QStringLiteral("abcd"), 0, attributes(12)},
    };
    const auto measure = [](const Case& c) {
        return std::pair{sizeWithAttributes(c.text, c.attributes), boundingSizeWithSize(c.text, {c.width, 0}, c.attributes)};
    };
    std::vector<std::pair<Size, Size>> fresh(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) std::thread([&, i] { fresh[i] = measure(cases[i]); }).join();
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "case " << i << " round " << round);
            const auto [size, bounded] = measure(cases[i]);
            EXPECT_EQ(size, fresh[i].first);
            EXPECT_EQ(bounded, fresh[i].second);
        }
    }
    // The cases are not alike: the bold, larger and spaced texts are each wider than the plain one,
    // and the truncated one is a single line where the wrapped one is several.
    EXPECT_GT(fresh[1].first.width, fresh[0].first.width);
    EXPECT_GT(fresh[2].first.width, fresh[0].first.width);
    EXPECT_GT(fresh[3].first.width, fresh[0].first.width);
    EXPECT_LT(fresh[7].second.height, fresh[4].second.height);
}

TEST(TextDrawing, DrawnAsQtDrawsTheTextLineByLine)
{
    // drawInRect keeps a text's layout and draws its lines itself; each case must give the very
    // pixels of QPainter::drawText with the same font, rectangle and flags, at 1x and 2x, drawn
    // twice over (the second time from the kept layout).
    const auto withQt = [](GraphicsContext& context, const QString& text, const Rect& rect, const TextAttributes& a) {
        context.drawUpright(rect, [&](QPainter& p) {
            const ParagraphStyle style = a.effectiveParagraphStyle();
            p.setFont(fontForDevice(a.effectiveFont(), p.device()));
            p.setPen(a.effectiveForegroundColor().toQColor());
            const QRectF box(0, 0, rect.width(), rect.height());
            p.setClipRect(box);
            const int align = style.alignment == TextAlignment::Center  ? Qt::AlignHCenter
                              : style.alignment == TextAlignment::Right ? Qt::AlignRight
                                                                        : Qt::AlignLeft;
            const int wrap = style.lineBreakMode == LineBreakMode::ByWordWrapping   ? Qt::TextWordWrap
                             : style.lineBreakMode == LineBreakMode::ByCharWrapping ? Qt::TextWrapAnywhere
                                                                                    : 0;
            p.drawText(box, align | Qt::AlignTop | wrap, text);
        });
    };
    const auto styled = [](TextAlignment alignment, LineBreakMode mode) {
        TextAttributes a = attributes(11, mode);
        a.setParagraphStyle({alignment, mode});
        a.setForegroundColor(Color::calibratedRGB(0.2, 0.1, 0.6));
        return a;
    };
    struct Case {
        QString text;
        Rect rect;
        TextAlignment alignment;
        LineBreakMode mode;
    };
    const QString words = QStringLiteral("one two three four five six seven eight");
    const std::vector<Case> cases = {
        {QStringLiteral("123 W"), Rect(3.5, 2, 40, 16), TextAlignment::Natural, LineBreakMode::ByWordWrapping},
        {QStringLiteral("123 W"), Rect(3.25, 2.5, 22, 16), TextAlignment::Left, LineBreakMode::ByWordWrapping},
        {QStringLiteral("trailing  "), Rect(2, 2, 90, 16), TextAlignment::Center, LineBreakMode::ByClipping},
        {QStringLiteral("trailing  "), Rect(2, 2, 90, 16), TextAlignment::Right, LineBreakMode::ByWordWrapping},
        {words, Rect(1, 1, 70, 60), TextAlignment::Left, LineBreakMode::ByWordWrapping},
        {words, Rect(1, 1, 70, 60), TextAlignment::Center, LineBreakMode::ByWordWrapping},
        {words, Rect(1, 1, 70, 60), TextAlignment::Right, LineBreakMode::ByCharWrapping},
        {words, Rect(1, 1, 70, 20), TextAlignment::Left, LineBreakMode::ByWordWrapping},
        {QStringLiteral("first\nsecond line\r\tthird"), Rect(4, 3, 90, 60), TextAlignment::Left, LineBreakMode::ByClipping},
        {QStringLiteral("first\nsecond line\r\tthird"), Rect(4, 3, 90, 60), TextAlignment::Center, LineBreakMode::ByWordWrapping},
        {QStringLiteral("a & b"), Rect(2, 2, 60, 16), TextAlignment::Left, LineBreakMode::ByWordWrapping},
    };
    for (const double scale : {1.0, 2.0}) {
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "case " << i << " at " << scale << "x");
            const Case& c = cases[i];
            const TextAttributes a = styled(c.alignment, c.mode);
            BitmapContext ours({100, 70}, scale), theirs({100, 70}, scale);
            for (int round = 0; round < 2; ++round) {
                drawInRect(ours.context(), c.text, c.rect, a);
                withQt(theirs.context(), c.text, c.rect, a);
            }
            EXPECT_TRUE(ours.image() == theirs.image());
            EXPECT_NE(ours.image(), BitmapContext({100, 70}, scale).image()); // some ink
        }
    }
}
