#pragma once

#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/Color.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

// Image helpers of the framework. An image is a QImage; its size in points is its
// device-independent size (pixels divided by its device-pixel ratio). Every function runs on the
// calling thread and leaves its argument unchanged.

// A new image of targetSize (the template's own size when targetSize is empty) with the template
// drawn scaled over the whole area; with a colour, every pixel then takes the colour and keeps the
// template's alpha. An empty area gives an empty image.
QImage tintedImageFromTemplate(const QImage& templateImage, const std::optional<platform::Color>& color,
                               QSize targetSize);

// The image no larger than maximumSize (points) with its aspect ratio, whole-point sides (the
// fraction dropped); the image itself when it already fits, has no positive size, or the fitted
// size would not be positive. Keeps the device-pixel ratio.
QImage shrinkedImageWithMaximumSize(const QImage& image, platform::Size maximumSize);

// A grey copy without alpha (8 bits a pixel), same pixel size and device-pixel ratio; transparent
// areas turn black, as when drawn into a fresh grey bitmap. The image itself when it is null.
QImage grayRepresentation(const QImage& image);
QImage grayscaleImage(const QImage& image);

// A square mosaic of ceil(sqrt(n)) cells a side on white, cells as wide as the smallest side of
// any image but at least 64 points, filled row by row from the top-left, each image covering its
// cell (aspect kept, overflow cut off). A null image for an empty list.
QImage imageStackWithImages(const std::vector<QImage>& images);

// PNG data (not interlaced); empty for a null image.
QByteArray PNGDataRepresentation(const QImage& image);
// Writes the PNG data to path atomically (a temporary file renamed over the old one); false and
// *error when the image gives no data or the file cannot be written (the old file then stays).
bool saveAsPNGToURL(const QImage& image, const QString& path, platform::Error* error = nullptr);

// The largest picture any caller decodes: at most kBRMaxImagePixels pixels and at most
// kBRMaxImageSide pixels a side. Pictures come from documents, peers and drops, so their size is
// read from the file's header and a larger one is refused before its pixels are allocated. (The
// readers raise Qt's own allocation limit, for the whole process, so that a picture at the cap
// decodes at four bytes a pixel.)
inline constexpr qint64 kBRMaxImagePixels = 50'000'000;
inline constexpr int kBRMaxImageSide = 16'384;
// Whether a picture of this pixel size may be decoded (a positive size within both limits).
bool isImageSizeWithinCap(QSize pixelSize);

// Reads an image from a file or from bytes (any format Qt reads, PNG, JPEG and TIFF among them).
// An unreadable, corrupt, truncated or oversized image gives a null image and *error (never a
// crash): the file-read-corrupt code for bad data and for a picture whose header size is beyond
// the cap above (or cannot be read), the file-read-unknown code when the file does not open.
QImage imageWithContentsOfFile(const QString& path, platform::Error* error = nullptr);
QImage imageWithData(const QByteArray& data, platform::Error* error = nullptr);

// The colour of the whole image drawn into one pixel (the alpha-weighted mean colour, with the
// mean alpha); nullopt for a null image. A fully transparent image gives transparent black.
std::optional<platform::Color> averageColor(const QImage& image);
// The mean colour of the image's coloured pixels: pixels with alpha above 0.01 that are not pure
// white and, with ignoreGrays, not grey (components pairwise within 0.015). Alpha is the given
// alpha when above 0, else the counted pixels' mean alpha. nullopt when no pixel counts.
std::optional<platform::Color> averageColorIgnoringWhiteWithAlpha(const QImage& image, double alpha,
                                                                  bool ignoreGrays);
