// Pictures read from files and peers: any bytes give an image or an error, an image that reads is
// within the decoding cap, and it can be shrunk, greyed and averaged the way the pictures of
// athletes and equipment are.
#include "fuzz/support/FuzzSupport.h"

#include "BRFramework/BRImages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::Error error;
    const QImage image = imageWithData(fuzzsupport::bytes(data, size), &error);
    if (image.isNull()) {
        fuzzsupport::require(error.isSet(), "bytes that give no image give an error");
        return 0;
    }
    fuzzsupport::require(isImageSizeWithinCap(image.size()), "an image read is within the decoding cap");
    const QImage small = shrinkedImageWithMaximumSize(image, {48, 48});
    const QSizeF points = QSizeF(image.size()) / image.devicePixelRatio();
    if (points.width() > 48 || points.height() > 48) {
        const QSizeF shrunk = QSizeF(small.size()) / small.devicePixelRatio();
        fuzzsupport::require(small.cacheKey() == image.cacheKey() || (shrunk.width() <= 48.5 && shrunk.height() <= 48.5),
                             "a shrunk picture fits the size asked for");
    }
    (void)averageColorIgnoringWhiteWithAlpha(image, 0.0, true);
    fuzzsupport::require(grayscaleImage(image).size() == image.size(), "a grey copy keeps the picture's size");
    return 0;
}
