// Pictures read from files and peers: any bytes give an image or an error, an image that reads is
// within the decoding cap, and it can be shrunk, greyed and averaged the way the pictures of
// athletes and equipment are.
#include "fuzz/support/FuzzSupport.h"

#include "BRFramework/BRImages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::Error error;
    const QImage image = imageWithData(fuzzsupport::bytes(data, size), &error);
    if (image.isNull()) return 0;
    if (!isImageSizeWithinCap(image.size())) __builtin_trap();
    (void)shrinkedImageWithMaximumSize(image, {48, 48});
    (void)averageColorIgnoringWhiteWithAlpha(image, 0.0, true);
    (void)grayscaleImage(image);
    return 0;
}
