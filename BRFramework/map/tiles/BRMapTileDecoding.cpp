/*
 * Accepts image data in two steps: the size the reader finds must be one of the two tile sizes,
 * then a full decode must give an image of that same size.
 */
#include "BRFramework/map/tiles/BRMapTileDecoding.h"

#include "BRFramework/BRImages.h"

#include <QBuffer>
#include <QImageReader>

QImage BRMapDecodeTileImage(const QByteArray& data, QString* reason)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // size() is invalid when the reader cannot tell one, which picks the second reason.
    if (!(size == QSize(256, 256) || size == QSize(512, 512))) {
        if (reason) *reason = size.isValid() ? QStringLiteral("not a tile-sized image (%1 x %2)").arg(size.width()).arg(size.height())
                                             : QStringLiteral("not an image");
        return QImage();
    }
    platform::Error error;
    QImage image = imageWithData(data, &error);
    if (image.isNull() || image.size() != size) {
        if (reason) *reason = QStringLiteral("the image does not decode");
        return QImage();
    }
    return image;
}
