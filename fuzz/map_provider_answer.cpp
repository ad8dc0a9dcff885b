// What the map's tile sources send: the input is read as a provider-service answer (Base64 of
// gzip of JSON) and as tile data (size-checked image decoding). A decoded answer's prefix is then
// judged like any other (a prefix allowed is an https address on a listed host); a decoded tile has
// one of the two tile sizes.
#include "fuzz/support/FuzzSupport.h"

#include "BRFramework/map/tiles/BRMapProviderService.h"
#include "BRFramework/map/tiles/BRMapTileDecoding.h"

#include <QImage>
#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzzsupport::bytes(data, size);
    if (const auto answer = BRMapProviderService::decodeAnswer(input)) {
        // An allowed prefix is an https address on the listed host, whatever the answer said.
        if (BRMapProviderService::isAllowedPrefix(answer->prefix, {QStringLiteral("tiles.example.org")})) {
            const QUrl url(answer->prefix, QUrl::StrictMode);
            fuzzsupport::require(url.scheme() == QLatin1String("https") && url.userInfo().isEmpty() &&
                                     url.host().compare(QLatin1String("tiles.example.org"), Qt::CaseInsensitive) == 0,
                                 "an allowed prefix is an https address on a listed host");
        }
    }
    const QImage tile = BRMapDecodeTileImage(input);
    fuzzsupport::require(tile.isNull() || tile.size() == QSize(256, 256) || tile.size() == QSize(512, 512),
                         "a decoded tile has a tile size");
    return 0;
}
