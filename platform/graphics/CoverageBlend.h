#pragma once

#include <QRgb>
#include <algorithm>

// Pixel arithmetic of painting coverage into a premultiplied ARGB32 image, rounded as Qt's blending
// rounds, so that what a coverage fill paints matches what Qt would paint for the same coverage.
// Shared by the coverage fills and by whatever paints coverage it kept from an earlier fill.

namespace platform {

// A premultiplied colour times a coverage of 0 to 255 (255 leaves the colour as it is).
inline QRgb timesCoverage(QRgb colour, uint coverage)
{
    uint redBlue = (colour & 0xff00ff) * coverage;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint alphaGreen = ((colour >> 8) & 0xff00ff) * coverage;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return redBlue | alphaGreen;
}

// Source over destination, premultiplied.
inline QRgb sourceOver(QRgb source, QRgb destination)
{
    const uint alpha = qAlpha(source);
    if (alpha == 255 || destination == 0) return source;
    if (source == 0) return destination;
    return source + timesCoverage(destination, 255 - alpha);
}

// Columns [from, to) of a row blended source over with one colour times coverage, looked up in
// sources (sources[c] is timesCoverage(colour, c)); a clear pixel takes the source. opaque: the
// colour has no transparency, so a whole coverage replaces the pixels.
inline void blendSpanFromTable(QRgb* from, QRgb* to, uint coverage, const QRgb* sources, bool opaque)
{
    const QRgb source = sources[coverage];
    if (coverage == 255 && opaque) {
        std::fill(from, to, source);
        return;
    }
    // Source over without shortcuts, which give the same: an opaque source leaves the destination
    // times 0, and a clear one the destination times 255, which is the destination.
    const uint inverse = 255 - qAlpha(source);
    for (QRgb* pixel = from; pixel < to; ++pixel) *pixel = *pixel ? source + timesCoverage(*pixel, inverse) : source;
}

} // namespace platform
