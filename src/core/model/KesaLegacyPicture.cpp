/*
 * Turns an archived picture into PNG bytes, and holds the limit check and downscaling for
 * pictures. Decoding walks the archived value tree until some bytes pass the limits and decode as
 * an image, then encodes that image again as PNG.
 */
#include "src/core/model/KesaLegacyPicture.h"

#include "BRFramework/BRImages.h"
#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Log.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// Depth-first search for bytes that read as an image; archived image objects keep them in their
// representations ("NSReps" → bitmap representation → "NSTIFFRepresentation"). Depth is bounded
// because the archive comes from outside.
QImage legacyPictureImageIn(const platform::Value& value, int depth)
{
    // The root is depth 0 and each nested value adds one, so values at depth 8 are still examined
    // and those at 9 are not.
    if (depth > 8) return {};
    if (value.isData()) {
        // Checked first so that an oversized picture is never decoded; rejected bytes give a null
        // image and the search goes on with the next sibling.
        if (!isAcceptablePicturePng(value.toData())) return {};
        return imageWithData(value.toData());
    }
    if (value.isArray() || value.isSet()) {
        for (const platform::Value& v : value.toArray())
            if (QImage image = legacyPictureImageIn(v, depth + 1); !image.isNull()) return image;
        return {};
    }
    if (value.isDictionary()) {
        for (const auto& [key, v] : value.toDictionary())
            if (QImage image = legacyPictureImageIn(v, depth + 1); !image.isNull()) return image;
        return {};
    }
    if (const auto object = value.toObject<platform::ArchivedObject>()) {
        for (const auto& [key, v] : object->values())
            if (QImage image = legacyPictureImageIn(v, depth + 1); !image.isNull()) return image;
    }
    return {};
}

} // namespace

QByteArray decodeLegacyPicture(platform::KeyedUnarchiver& coder, QAnyStringView key, const char* owner)
{
    if (!coder.containsValueForKey(key)) return {};
    const platform::Value value = coder.decodeAnyObject(key);
    if (coder.hasFailed() || value.isNull()) return {};
    const QImage image = legacyPictureImageIn(value, 0);
    if (image.isNull()) {
        platform::log("%s: a picture of an older form that cannot be read was dropped", owner);
        return {};
    }
    return PNGDataRepresentation(image);
}

bool isAcceptablePicturePng(const QByteArray& png)
{
    if (png.isEmpty() || png.size() > kKesaMaxPictureBytes) return false;
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Without a readable size the result is invalid and the bytes are refused; 4096 × 4096 passes,
    // 4097 × 10 does not.
    const QSize size = reader.size();
    return size.isValid() && size.width() <= kKesaMaxPicturePixels && size.height() <= kKesaMaxPicturePixels;
}

QImage imageReducedToFit(const QImage& image, int maxSide)
{
    // With maxSide 1000, 4000 × 3000 becomes 1000 × 750, while 800 × 600 or a null image comes
    // back as it is.
    if (image.isNull() || (image.width() <= maxSide && image.height() <= maxSide)) return image;
    return image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
