#include "platform/graphics/ImageBlit.h"

#include <QImage>
#include <QPainter>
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
