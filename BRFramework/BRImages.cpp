/*
 * Loads, redraws, averages and saves pictures held as QImage. Both loading functions wrap their
 * source in a QImageReader and hand it to readImage, which checks the header's size before it
 * decodes. Tinting and greying draw with QPainter in pixels, while shrinking and stacking draw in
 * a BitmapContext in points, with sizes from pointSize. Both colour averages read premultiplied
 * pixels, but only one of them undoes the premultiplication and leaves pixels out. Saving encodes
 * the whole PNG in memory first and then writes it atomically.
 */
#include "BRFramework/BRImages.h"

#include "BRFramework/BRGeometry.h"
#include "platform/foundation/files/AtomicFile.h"
#include "platform/graphics/GraphicsContext.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <cmath>

using platform::Color;
using platform::Rect;
using platform::Size;

namespace {

// Smallest cell of an image stack, in points.
constexpr double kMinimumStackCell = 64.0;
// Pixels above this alpha count for the average colour; grey is components within this distance.
constexpr double kCountedAlpha = 0.01;
constexpr double kGrayTolerance = 0.015;

Size pointSize(const QImage& image)
{
    const QSizeF size = image.deviceIndependentSize();
    return {size.width(), size.height()};
}

// The pixel's components without alpha premultiplication (0 to 1) and its alpha.
struct PixelColor {
    double red, green, blue, alpha;
};

PixelColor unpremultiplied(QRgb premultiplied)
{
    const int a = qAlpha(premultiplied);
    // Without alpha there is nothing to divide by.
    if (a == 0) return {qRed(premultiplied) / 255.0, qGreen(premultiplied) / 255.0, qBlue(premultiplied) / 255.0, 0.0};
    const double f = 1.0 / a;
    // A premultiplied component is the plain one times alpha, so red 64 at alpha 128 gives 0.5.
    // The minimum holds back a component that is larger than its alpha.
    return {std::min(1.0, qRed(premultiplied) * f), std::min(1.0, qGreen(premultiplied) * f),
            std::min(1.0, qBlue(premultiplied) * f), a / 255.0};
}

// Qt refuses on its own any decoding above an allocation limit of its own (128 MB by default),
// which would refuse pictures well inside the cap. The limit is raised, once for the process, to
// what a picture at the cap takes at four bytes a pixel; a picture of more bytes a pixel at the
// cap (16 bits a channel) stays refused by Qt.
void allowDecodingUpToTheCap()
{
    // The initializer of a local static runs once, even when several threads load pictures at the
    // same time.
    static const bool once = [] {
        constexpr qint64 bytes = kBRMaxImagePixels * 4;
        // The limit is in megabytes: 200,000,000 bytes round up to 191, and one more is added as
        // headroom.
        QImageReader::setAllocationLimit(int((bytes + (1 << 20) - 1) >> 20) + 1);
        return true;
    }();
    (void)once;
}

QImage readImage(QImageReader& reader, platform::Error* error)
{
    // The header's size comes first: a picture beyond the cap is refused before any pixel is
    // allocated, and so is one whose size cannot be read.
    const QSize size = reader.size();
    if (!isImageSizeWithinCap(size)) {
        // A device error means the source could not be read, which callers can tell from bad
        // picture data by the code.
        const bool notOpened = reader.error() == QImageReader::DeviceError;
        const QString text =
            size.isValid() ? QStringLiteral("The picture of %1 × %2 pixels is larger than %3 pixels or %4 pixels a side.")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(kBRMaxImagePixels)
                                 .arg(kBRMaxImageSide)
                           : reader.errorString();
        platform::setError(error, platform::kCocoaErrorDomain,
                           notOpened ? platform::kFileReadUnknownError : platform::kFileReadCorruptFileError, text);
        return QImage();
    }
    allowDecodingUpToTheCap();
    QImage image;
    // A good header does not promise good pixels: truncated data passes the size check and fails
    // only here.
    if (!reader.read(&image) || image.isNull()) {
        const bool notOpened = reader.error() == QImageReader::DeviceError;
        platform::setError(error, platform::kCocoaErrorDomain,
                           notOpened ? platform::kFileReadUnknownError : platform::kFileReadCorruptFileError,
                           reader.errorString());
        return QImage();
    }
    return image;
}

} // namespace

QImage tintedImageFromTemplate(const QImage& templateImage, const std::optional<platform::Color>& color,
                               QSize targetSize)
{
    // QSize counts as empty as soon as one side is zero or negative, so a target with only a width
    // also falls back to the template's size.
    const QSize size = targetSize.isEmpty() ? templateImage.size() : targetSize;
    if (size.isEmpty()) return QImage();
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode copies the template's alpha along with its colours instead of blending them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(QPoint(0, 0), size), templateImage);
    if (color) {
        // SourceAtop keeps the alpha already drawn: a half-transparent edge stays half transparent
        // and clear areas stay clear.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.fillRect(QRect(QPoint(0, 0), size), color->toQColor());
    }
    // The painter must let go of the image before it is returned.
    painter.end();
    return result;
}

QImage shrinkedImageWithMaximumSize(const QImage& image, Size maximumSize)
{
    const Size size = pointSize(image);
    const double w = size.width, h = size.height, W = maximumSize.width, H = maximumSize.height;
    if (!(w > 0.0) || !(h > 0.0) || (W >= w && H >= h)) return image;
    const double q = w / h;
    // The relatively longer side takes its limit. For 400 by 200 into 100 by 100, q is 2 and the
    // result 100 by 50.
    const Size fitted = q > W / H ? Size{W, std::trunc(W / q)} : Size{std::trunc(q * H), H};
    // Dropping the fraction can leave nothing: 1000 by 1 into 100 by 100 gives a height of 0.1,
    // cut to 0, so the original is returned.
    if (!(fitted.width > 0.0) || !(fitted.height > 0.0)) return image;

    platform::BitmapContext bitmap(fitted, image.devicePixelRatio());
    platform::GraphicsContext& context = bitmap.context();
    context.setInterpolationQuality(platform::InterpolationQuality::High);
    context.drawImage(image, Rect({0, 0}, fitted), platform::CompositingOperation::Copy, 1.0);
    return bitmap.takeImage();
}

QImage grayRepresentation(const QImage& image)
{
    if (image.isNull()) return image;
    QImage canvas(image.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        QImage source = image;
        // The canvas has a ratio of 1, so the source needs the same to be drawn pixel for pixel.
        // Setting it on a copy leaves the caller's image alone.
        source.setDevicePixelRatio(1.0);
        painter.drawImage(QPoint(0, 0), source);
    }
    QImage gray = canvas.convertToFormat(QImage::Format_Grayscale8);
    // The ratio was dropped for drawing and has to be put back.
    gray.setDevicePixelRatio(image.devicePixelRatio());
    return gray;
}

QImage grayscaleImage(const QImage& image)
{
    const QImage gray = grayRepresentation(image);
    return gray.isNull() ? image : gray;
}

QImage imageStackWithImages(const std::vector<QImage>& images)
{
    if (images.empty()) return QImage();
    // Five images give a root of 2.24 and so three cells a row; the unused cells stay white.
    const int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(images.size()))));
    double side = 0.0;
    bool haveSide = false;
    for (const QImage& image : images) {
        const Size size = pointSize(image);
        for (double s : {size.width, size.height}) {
            // Only positive sides count, so that a null image cannot shrink the cells.
            if (s > 0.0 && (!haveSide || s < side)) side = s, haveSide = true;
        }
    }
    side = std::max(side, kMinimumStackCell);
    const double total = perRow * side;

    platform::BitmapContext bitmap({total, total}, 1.0);
    platform::GraphicsContext& context = bitmap.context();
    context.setFillColor(Color::calibratedWhite(1.0));
    context.fillRect(Rect(0, 0, total, total));
    context.setInterpolationQuality(platform::InterpolationQuality::High);
    double x = 0.0, y = total - side; // y up: the top row first
    for (const QImage& image : images) {
        const Rect cell(x, y, side, side);
        const Size size = pointSize(image);
        // A null image draws nothing but still takes up its cell.
        if (!image.isNull() && size.width > 0.0 && size.height > 0.0) {
            const Rect fitted = BRRectAspectFitIntegral(cell, Rect({0, 0}, size));
            // Restores the state at the end of each round; otherwise the clip would carry over to
            // the next cell.
            platform::GraphicsStateSaver saver(context);
            context.clipToRect(cell);
            // The fill step needs the rectangle already fitted. A 200 by 100 image in a cell of 64
            // is fitted to 64 by 32, then enlarged to 128 by 64 and shifted left by 32, and the
            // clip cuts off both ends.
            context.drawImage(image, BRRectAspectFill(fitted, cell), platform::CompositingOperation::SourceOver, 1.0);
        }
        x += side;
        // Half a point of slack keeps rounding in the summed x from adding a cell to the row.
        if (x >= total - 0.5) x = 0.0, y -= side;
    }
    return bitmap.takeImage();
}

QByteArray PNGDataRepresentation(const QImage& image)
{
    if (image.isNull()) return QByteArray();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return QByteArray();
    return data;
}

bool saveAsPNGToURL(const QImage& image, const QString& path, platform::Error* error)
{
    const QByteArray data = PNGDataRepresentation(image);
    // Stops before the write, so an existing file is not replaced by an empty one.
    if (data.isEmpty()) {
        return platform::setError(error, platform::kCocoaErrorDomain, platform::kFileWriteUnknownError,
                                  QStringLiteral("The image has no PNG form."));
    }
    return platform::writeFileAtomically(path, data, error);
}

bool isImageSizeWithinCap(QSize pixelSize)
{
    if (pixelSize.width() <= 0 || pixelSize.height() <= 0) return false;
    if (pixelSize.width() > kBRMaxImageSide || pixelSize.height() > kBRMaxImageSide) return false;
    // Both limits apply together: at the full side of 16,384 the other side may be 3,051 at most.
    // The product is taken in 64 bits.
    return qint64(pixelSize.width()) * pixelSize.height() <= kBRMaxImagePixels;
}

QImage imageWithContentsOfFile(const QString& path, platform::Error* error)
{
    QFile file(path);
    // Opened here rather than by the reader, so that a failure to open gets its own code and
    // message.
    if (!file.open(QIODevice::ReadOnly)) {
        platform::setError(error, platform::kCocoaErrorDomain, platform::kFileReadUnknownError, file.errorString());
        return QImage();
    }
    QImageReader reader(&file);
    return readImage(reader, error);
}

QImage imageWithData(const QByteArray& data, platform::Error* error)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readImage(reader, error);
}

std::optional<Color> averageColor(const QImage& image)
{
    if (image.isNull()) return std::nullopt;
    // One fixed format lets the scan lines be read as QRgb whatever the image's own format.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The one-pixel drawing of the whole image: the mean of the premultiplied pixels.
    double red = 0, green = 0, blue = 0, alpha = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            red += qRed(line[x]), green += qGreen(line[x]), blue += qBlue(line[x]), alpha += qAlpha(line[x]);
        }
    }
    // Also keeps the division by the alpha sum below from dividing by zero.
    if (alpha == 0.0) return Color::calibratedRGB(0, 0, 0, 0);
    const double count = static_cast<double>(pixels.width()) * pixels.height();
    // Dividing by the alpha sum undoes the premultiplication. One opaque red and one clear pixel
    // give full red with alpha 0.5.
    return Color::calibratedRGB(red / alpha, green / alpha, blue / alpha, alpha / count / 255.0);
}

std::optional<Color> averageColorIgnoringWhiteWithAlpha(const QImage& image, double alpha, bool ignoreGrays)
{
    if (image.isNull()) return std::nullopt;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double red = 0, green = 0, blue = 0, alphaSum = 0;
    long long counted = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const PixelColor p = unpremultiplied(line[x]);
            if (!(p.alpha > kCountedAlpha)) continue;
            if (p.red == 1.0 && p.green == 1.0 && p.blue == 1.0) continue;
            // All three pairs are compared because closeness does not carry over: 0.50, 0.51 and
            // 0.52 are close in turn, but the outer two differ by 0.02, so the pixel counts as
            // coloured.
            if (ignoreGrays && std::fabs(p.red - p.green) < kGrayTolerance && std::fabs(p.green - p.blue) < kGrayTolerance
                && std::fabs(p.red - p.blue) < kGrayTolerance) {
                continue;
            }
            // Each counted pixel weighs the same here, however faint, unlike in averageColor,
            // where alpha is the weight.
            red += p.red, green += p.green, blue += p.blue, alphaSum += p.alpha;
            ++counted;
        }
    }
    if (counted == 0) return std::nullopt;
    const double n = static_cast<double>(counted);
    return Color::calibratedRGB(red / n, green / n, blue / n, alpha > 0.0 ? alpha : alphaSum / n);
}
