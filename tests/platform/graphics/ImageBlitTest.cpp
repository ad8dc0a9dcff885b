#include "platform/graphics/ImageBlit.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace platform;

namespace {

// A picture with every alpha from clear to opaque and colours that change from pixel to pixel, so
// that a sample taken from the wrong place or blended twice shows.
QImage speckledPicture(QSize size, unsigned seed)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random(seed);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = int(random() % 256);
            image.setPixelColor(x, y, QColor(int(random() % 256), int(random() % 256), int(random() % 256), alpha));
        }
    return image;
}

QImage background(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, 128, 200 + (x + y) % 56));
    return image;
}

// The pixels where a and b differ, and the largest difference of a channel ("" when equal).
std::string differences(const QImage& a, const QImage& b)
{
    int count = 0, most = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (p == q) continue;
            if (!count++) first = {x, y};
            for (int shift = 0; shift < 32; shift += 8) most = std::max(most, std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
        }
    if (!count) return {};
    return std::to_string(count) + " pixels differ, first at " + std::to_string(first.x()) + "," + std::to_string(first.y())
           + ", by up to " + std::to_string(most);
}

} // namespace

// Pixel-for-pixel copies in bands, as one drawing copies them: odd rectangles, partly outside the device, under a clip, with
// opacity.
TEST(ImageBlit, BlittingInBandsCopiesWhatOneDrawingCopies)
{
    const QImage picture = speckledPicture({37, 71}, 11);
    const struct {
        QPoint topLeft;
        QRect clip; // empty for none
        double opacity;
    } cases[] = {
        {{3, 5}, {}, 1.0}, {{-9, -13}, {}, 1.0}, {{40, 30}, {}, 1.0}, {{7, 2}, {10, 9, 21, 33}, 1.0}, {{1, 1}, {}, 0.35},
    };
    for (const auto& c : cases) {
        QImage once = background({64, 80}), banded = once;
        for (QImage* image : {&once, &banded}) {
            QPainter painter(image);
            painter.setOpacity(c.opacity);
            if (!c.clip.isEmpty()) painter.setClipRect(c.clip);
            if (image == &once) painter.drawImage(c.topLeft, picture);
            else blitImage(painter, c.topLeft, picture);
        }
        EXPECT_EQ(differences(once, banded), "") << c.topLeft.x() << "," << c.topLeft.y();
    }
}

// A picture whose rows are each one colour, marked so, is filled row run by row run: the pixels
// come out as a copy of it makes them, on either kind of destination, under a clip of whole pixels.
// Where a fill could not give the same pixels (translucent or unmarked picture, opacity, another
// mode) nothing is filled.
TEST(ImageBlit, RowsOfOneColourFillWhatACopyWrites)
{
    const auto band = [](QImage::Format format, int alpha, bool marked = true) {
        QImage image(45, 70, format);
        for (int y = 0; y < image.height(); ++y) { // runs of rows from 1 to 20 long
            const QColor colour(200 - y / 4, y < 20 ? 40 : 40 + y % 7, 90 + (y / 20) * 30, alpha);
            for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, colour);
        }
        if (marked) markRowsOfOneColour(image);
        return image;
    };
    const struct {
        const char* name;
        QImage::Format destination;
        QImage picture;
        QPoint topLeft;
        QRegion clip; // empty for none
        double opacity;
        QPainter::CompositionMode mode;
        bool fills;
    } cases[] = {
        {"whole", QImage::Format_ARGB32_Premultiplied, band(QImage::Format_RGB32, 255), {3, 5}, {}, 1.0,
         QPainter::CompositionMode_SourceOver, true},
        {"rgb32 destination, partly outside", QImage::Format_RGB32, band(QImage::Format_RGB32, 255), {-9, -13}, {}, 1.0,
         QPainter::CompositionMode_SourceOver, true},
        {"clip region", QImage::Format_ARGB32_Premultiplied, band(QImage::Format_RGB32, 255), {7, 2},
         QRegion(10, 9, 21, 33) + QRegion(2, 30, 50, 7), 1.0, QPainter::CompositionMode_SourceOver, true},
        {"source mode", QImage::Format_ARGB32_Premultiplied, band(QImage::Format_RGB32, 255), {1, 1}, {}, 1.0,
         QPainter::CompositionMode_Source, true},
        {"opacity", QImage::Format_ARGB32_Premultiplied, band(QImage::Format_RGB32, 255), {1, 1}, {}, 0.35,
         QPainter::CompositionMode_SourceOver, false},
        {"translucent", QImage::Format_ARGB32_Premultiplied, band(QImage::Format_ARGB32_Premultiplied, 120), {1, 1}, {},
         1.0, QPainter::CompositionMode_SourceOver, false},
        {"multiply", QImage::Format_ARGB32_Premultiplied, band(QImage::Format_RGB32, 255), {1, 1}, {}, 1.0,
         QPainter::CompositionMode_Multiply, false},
        {"unmarked", QImage::Format_ARGB32_Premultiplied, band(QImage::Format_RGB32, 255, false), {1, 1}, {}, 1.0,
         QPainter::CompositionMode_SourceOver, false},
    };
    for (const auto& c : cases) {
        QImage once = background({64, 80}).convertToFormat(c.destination), banded = once;
        for (QImage* image : {&once, &banded}) {
            QPainter painter(image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setOpacity(c.opacity);
            painter.setCompositionMode(c.mode);
            if (!c.clip.isEmpty()) painter.setClipRegion(c.clip);
            if (image == &once) painter.drawImage(c.topLeft, c.picture);
            else EXPECT_EQ(fillRowsOfOneColour(painter, c.topLeft, c.picture), c.fills) << c.name;
        }
        if (c.fills) { EXPECT_EQ(differences(once, banded), "") << c.name; }
    }

    // A band filled, then given other colours, fills with its new colours.
    QImage picture = band(QImage::Format_RGB32, 255);
    const auto fillsAsACopy = [&](const char* name) {
        QImage once = background({64, 80}), banded = once;
        QPainter copy(&once), fill(&banded);
        copy.drawImage(QPoint(2, 3), picture);
        EXPECT_TRUE(fillRowsOfOneColour(fill, QPoint(2, 3), picture)) << name;
        copy.end();
        fill.end();
        EXPECT_EQ(differences(once, banded), "") << name;
    };
    fillsAsACopy("before");
    for (int y = 10; y < 50; ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixelColor(x, y, y < 30 ? QColor(10, 200, 30) : QColor(250, 20, 60));
    fillsAsACopy("after new colours");
}
