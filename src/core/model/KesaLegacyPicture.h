#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QImage>
#include <QSize>

namespace platform {
class KeyedUnarchiver;
} // namespace platform

// Pictures held by model objects (a type's picture, the athlete's and a log entry's) are kept as
// PNG bytes. Older documents stored them as archived image objects under a key of their own.

// The picture archived under `key` by an older version, as PNG bytes: an image object whose
// representations hold image file bytes (TIFF, PNG, JPEG) is decoded; a picture of any other form
// is dropped with a log line naming `owner`, and the rest of the object is read as usual. Empty
// when the key is absent or nothing could be decoded.
QByteArray decodeLegacyPicture(platform::KeyedUnarchiver& coder, QAnyStringView key, const char* owner);

// Limits of a picture taken from outside (peers, imports): its PNG bytes and its pixel size.
inline constexpr qsizetype kKesaMaxPictureBytes = 8 * 1024 * 1024;
inline constexpr int kKesaMaxPicturePixels = 4096;
// Whether the PNG bytes are within both limits, read without decoding the pixels.
bool isAcceptablePicturePng(const QByteArray& png);

// The image reduced to fit within maxSide × maxSide (aspect kept); smaller images unchanged.
QImage imageReducedToFit(const QImage& image, int maxSide);
