// What the map's tile sources send: the input is read as a provider-service answer (Base64 of
// gzip of JSON) and as tile data (size-checked image decoding). A decoded answer's prefix is then
// judged like any other; a decoded tile has one of the two tile sizes.
#include "fuzz/support/FuzzSupport.h"

#include "BRFramework/map/BRMapProviderService.h"
#include "BRFramework/map/BRMapTileDecoding.h"

#include <QImage>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzzsupport::bytes(data, size);
    if (const auto answer = BRMapProviderService::decodeAnswer(input))
        (void)BRMapProviderService::isAllowedPrefix(answer->prefix, {QStringLiteral("tiles.example.org")});
    const QImage tile = BRMapDecodeTileImage(input);
    fuzzsupport::require(tile.isNull() || tile.size() == QSize(256, 256) || tile.size() == QSize(512, 512),
                         "a decoded tile has a tile size");
    return 0;
}
