#include "BRFramework/BRImages.h"

#include "support/PngHeader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace platform;

namespace {

QImage filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

} // namespace

TEST(BRImageUtilities, ShrinkingKeepsTheAspectRatio)
{
    struct Case {
        QSize image;
        Size maximum;
        QSize expected;
        bool same;
    };
    const Case cases[] = {
        {{400, 200}, {100, 100}, {100, 50}, false},
        {{200, 400}, {100, 100}, {50, 100}, false},
        {{301, 100}, {100, 100}, {100, 33}, false}, // 33.2 -> 33
        {{50, 50}, {100, 100}, {50, 50}, true},     // already fits
        {{1000, 1}, {100, 100}, {1000, 1}, true},   // the height would be 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.image.width() << "x" << c.image.height());
        const QImage image = filled(c.image.width(), c.image.height(), Qt::red);
        const QImage shrunk = shrinkedImageWithMaximumSize(image, c.maximum);
        EXPECT_EQ(shrunk.size(), c.expected);
        EXPECT_EQ(shrunk.cacheKey() == image.cacheKey(), c.same);
        if (!c.same) {
            EXPECT_EQ(shrunk.pixelColor(shrunk.width() / 2, shrunk.height() / 2), QColor(Qt::red));
        }
    }
    // Sizes are in points: a 2x image of 400 x 200 pixels is 200 x 100 points.
    QImage retina = filled(400, 200, Qt::blue);
    retina.setDevicePixelRatio(2.0);
    const QImage shrunk = shrinkedImageWithMaximumSize(retina, {100, 100});
    EXPECT_EQ(shrunk.deviceIndependentSize(), QSizeF(100, 50));
    EXPECT_EQ(shrunk.size(), QSize(200, 100));
}

TEST(BRImageUtilities, MosaicSizesAndPlacement)
{
    // Five images: a 3 x 3 grid of 64-point cells (all images are smaller), the last row partly white.
    std::vector<QImage> images;
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    for (const QColor& c : colors) images.push_back(filled(20, 30, c));
    const QImage stack = imageStackWithImages(images);
    ASSERT_EQ(stack.size(), QSize(192, 192));
    EXPECT_EQ(stack.pixelColor(32, 32), QColor(Qt::red));       // top-left cell first
    EXPECT_EQ(stack.pixelColor(160, 32), QColor(Qt::blue));     // third in the top row
    EXPECT_EQ(stack.pixelColor(32, 96), QColor(Qt::yellow));    // second row
    EXPECT_EQ(stack.pixelColor(96, 96), QColor(Qt::cyan));
    EXPECT_EQ(stack.pixelColor(160, 96), QColor(Qt::white));    // empty cells stay white
    EXPECT_EQ(stack.pixelColor(96, 160), QColor(Qt::white));

    // Cells as wide as the smallest side; each image covers its cell.
    const QImage big = imageStackWithImages({filled(300, 100, Qt::red), filled(200, 400, Qt::green)});
    EXPECT_EQ(big.size(), QSize(200, 200));
    EXPECT_EQ(big.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(big.pixelColor(99, 98), QColor(Qt::red));
    EXPECT_EQ(big.pixelColor(101, 1), QColor(Qt::green));
    EXPECT_TRUE(imageStackWithImages({}).isNull());
}

TEST(BRImageUtilities, TintKeepsAlphaAndGreyDropsIt)
{
    QImage templ(4, 4, QImage::Format_ARGB32);
    templ.fill(Qt::transparent);
    templ.setPixelColor(1, 1, QColor(0, 0, 0, 255));
    templ.setPixelColor(2, 2, QColor(0, 0, 0, 100));
    const QImage tinted = tintedImageFromTemplate(templ, Color::calibratedRGB(1, 0, 0), QSize());
    EXPECT_EQ(tinted.pixelColor(1, 1), QColor(255, 0, 0, 255));
    EXPECT_EQ(tinted.pixelColor(2, 2).alpha(), 100);
    EXPECT_EQ(tinted.pixelColor(2, 2).red(), 255);
    EXPECT_EQ(tinted.pixelColor(0, 0).alpha(), 0);
    // Without a colour the template is only scaled.
    const QImage scaled = tintedImageFromTemplate(templ, std::nullopt, QSize(8, 8));
    EXPECT_EQ(scaled.size(), QSize(8, 8));
    EXPECT_EQ(scaled.pixelColor(3, 3).red(), 0);

    QImage colour = filled(2, 1, QColor(255, 0, 0));
    colour.setPixelColor(1, 0, Qt::transparent);
    const QImage gray = grayscaleImage(colour);
    EXPECT_EQ(gray.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(gray.size(), QSize(2, 1));
    EXPECT_GT(qGray(gray.pixel(0, 0)), 40);
    EXPECT_EQ(qGray(gray.pixel(1, 0)), 0); // transparent turns black
    EXPECT_TRUE(grayscaleImage(QImage()).isNull());
}

TEST(BRImageUtilities, AverageColours)
{
    QImage image = filled(4, 1, Qt::white);
    EXPECT_FALSE(averageColorIgnoringWhiteWithAlpha(image, 1.0, false)); // all white: none
    image.setPixelColor(0, 0, QColor(255, 0, 0));
    image.setPixelColor(1, 0, QColor(0, 0, 255));
    image.setPixelColor(2, 0, QColor(128, 128, 128));
    auto colour = averageColorIgnoringWhiteWithAlpha(image, 0.0, false);
    ASSERT_TRUE(colour);
    EXPECT_NEAR(colour->redComponent(), (1.0 + 128 / 255.0) / 3, 1e-6);
    EXPECT_NEAR(colour->blueComponent(), (1.0 + 128 / 255.0) / 3, 1e-6);
    EXPECT_DOUBLE_EQ(colour->alphaComponent(), 1.0);
    colour = averageColorIgnoringWhiteWithAlpha(image, 0.4, true); // the grey pixel is left out too
    ASSERT_TRUE(colour);
    EXPECT_NEAR(colour->redComponent(), 0.5, 1e-6);
    EXPECT_NEAR(colour->blueComponent(), 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(colour->alphaComponent(), 0.4);

    // Half-transparent white is still white, half-transparent red still red: components are read
    // without the alpha premultiplication.
    QImage translucent = filled(2, 1, QColor(255, 255, 255, 128));
    EXPECT_FALSE(averageColorIgnoringWhiteWithAlpha(translucent, 1.0, false));
    translucent.setPixelColor(1, 0, QColor(255, 0, 0, 128));
    colour = averageColorIgnoringWhiteWithAlpha(translucent, 0.0, false);
    ASSERT_TRUE(colour);
    EXPECT_NEAR(colour->redComponent(), 1.0, 1e-6);
    EXPECT_NEAR(colour->alphaComponent(), 128 / 255.0, 1e-6);

    const auto mean = averageColor(filled(2, 2, QColor(255, 0, 0, 128)));
    ASSERT_TRUE(mean);
    EXPECT_NEAR(mean->redComponent(), 1.0, 1e-6);
    EXPECT_NEAR(mean->alphaComponent(), 128 / 255.0, 1e-6);
    QImage halves = filled(2, 1, Qt::red);
    halves.setPixelColor(1, 0, Qt::blue);
    EXPECT_TRUE(averageColor(halves)->isApproximatelyEqual(Color::calibratedRGB(0.5, 0, 0.5), 1e-6));
    EXPECT_FALSE(averageColor(QImage()));
}

TEST(BRImageUtilities, PNGRoundTripAtomicSaveAndBadFiles)
{
    const QString folder = testsupport::temporaryFolder();
    const QString path = folder + "/picture.png";
    QImage image = filled(3, 2, QColor(10, 200, 30, 255));
    Error error;
    ASSERT_TRUE(saveAsPNGToURL(image, path, &error)) << error.description().toStdString();
    const QImage read = imageWithContentsOfFile(path, &error);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), QSize(3, 2));
    EXPECT_EQ(read.pixelColor(2, 1), QColor(10, 200, 30));
    EXPECT_TRUE(PNGDataRepresentation(image).startsWith("\x89PNG"));
    // Only the final file is left: no temporary beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"picture.png"});

    // A failed save is reported and leaves the old file as it was.
    Error saveError;
    EXPECT_FALSE(saveAsPNGToURL(QImage(), path, &saveError));
    EXPECT_TRUE(saveError.isSet());
    EXPECT_FALSE(saveAsPNGToURL(image, folder + "/picture.png/inside.png", &saveError));
    EXPECT_EQ(imageWithContentsOfFile(path).size(), QSize(3, 2));

    // Corrupt, truncated and missing files give no image and an error.
    const QByteArray png = PNGDataRepresentation(image);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {{"garbage", QByteArray("not an image at all")},
                          {"truncated", png.left(png.size() / 2)},
                          {"empty", QByteArray()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Error readError;
        EXPECT_TRUE(imageWithData(c.bytes, &readError).isNull());
        EXPECT_EQ(readError.code, kFileReadCorruptFileError);
    }
    Error missing;
    EXPECT_TRUE(imageWithContentsOfFile(folder + "/missing.png", &missing).isNull());
    EXPECT_EQ(missing.code, kFileReadUnknownError);
}

// Pictures come from documents, peers and drops: the size in the header decides before any pixel is
// allocated. Real one-bit pictures stand at and just beyond each limit (a few megabytes each).
TEST(BRImageUtilities, PicturesBeyondThePixelCapAreRefusedFromTheirHeader)
{
    const auto monoPng = [](int width, int height) {
        QImage image(width, height, QImage::Format_Mono);
        image.fill(0);
        return PNGDataRepresentation(image);
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize decoded; // empty: refused
    };
    const int side = kBRMaxImageSide;
    const Case cases[] = {
        {"header claims 100,000 × 100,000", testsupport::pngClaimingSize(100'000, 100'000), QSize(0, 0)},
        {"header claims one pixel more than a side", testsupport::pngClaimingSize(side + 1, 1), QSize(0, 0)},
        {"a side at the cap", monoPng(side, 8), QSize(side, 8)},
        {"pixels at the cap", monoPng(7072, 7070), QSize(7072, 7070)},  // 49,999,040 pixels
        {"pixels beyond the cap", monoPng(7072, 7071), QSize(0, 0)},        // 50,006,112 pixels
    };
    const QString folder = testsupport::temporaryFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Error dataError;
        EXPECT_EQ(imageWithData(c.bytes, &dataError).size(), c.decoded);
        // The file form goes through the same reader; the large pictures that decode are read once.
        if (c.decoded.width() * qint64(c.decoded.height()) > 1'000'000) continue;
        const QString path = folder + "/capped.png";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        Error fileError;
        EXPECT_EQ(imageWithContentsOfFile(path, &fileError).size(), c.decoded);
        if (c.decoded.isEmpty()) {
            // Refused like bad data, and for its size (not for the missing pixels).
            EXPECT_EQ(dataError.code, kFileReadCorruptFileError);
            EXPECT_EQ(fileError.code, kFileReadCorruptFileError);
            EXPECT_TRUE(dataError.description().contains("larger than")) << dataError.description().toStdString();
        }
    }
    EXPECT_TRUE(isImageSizeWithinCap(QSize(1, 1)));
    EXPECT_FALSE(isImageSizeWithinCap(QSize(0, 5)));
}
