// Runs of pixels blended several at a time give, byte for byte, what blending each pixel on its
// own gives: for every coverage, opaque, translucent and clear colours (by column also in runs of
// opaque ones), over clear, translucent and opaque pixels, in runs of every length from none to
// past two groups of sixteen (a span over clear pixels takes sixteen or eight at a time).
#include "platform/graphics/CoverageBlend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Premultiplied pixels of every kind, from a fixed sequence: a few of each alpha class, and runs
// of clear pixels long enough to be passed over four at a time.
std::vector<QRgb> mixedPixels(size_t count, uint32_t seed)
{
    std::vector<QRgb> pixels;
    uint32_t state = seed;
    const auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
    while (pixels.size() < count) {
        const uint kind = next() % 5;
        if (kind == 0) {
            pixels.insert(pixels.end(), 4 + next() % 6, 0u);
            continue;
        }
        const uint alpha = kind == 1 ? 255 : next() % 256;
        pixels.push_back(qRgba(int(next() % (alpha + 1)), int(next() % (alpha + 1)), int(next() % (alpha + 1)), int(alpha)));
    }
    pixels.resize(count);
    return pixels;
}

} // namespace

TEST(CoverageBlend, RunsGiveWhatEachPixelBlendedOnItsOwnGives)
{
    const std::vector<QRgb> colours = {qPremultiply(qRgba(200, 40, 0, 160)), qRgba(20, 200, 60, 255), 0u,
                                       qPremultiply(qRgba(255, 255, 255, 1)), qPremultiply(qRgba(90, 10, 250, 254))};
    // Mixed pixels, then a stretch of clear ones long enough to be passed over sixteen at a time
    // (a fresh layer), then mixed ones again.
    std::vector<QRgb> destinations = mixedPixels(64, 7);
    destinations.insert(destinations.end(), 36, 0u);
    const std::vector<QRgb> after = mixedPixels(20, 9);
    destinations.insert(destinations.end(), after.begin(), after.end());
    const std::vector<QRgb> mixedColumns = mixedPixels(destinations.size(), 11);
    // A zone band's colours: runs of opaque colours, one translucent column among them.
    std::vector<QRgb> opaqueColumns;
    for (int x = 0; x < int(destinations.size()); ++x) opaqueColumns.push_back(x == 23 ? qPremultiply(qRgba(30, 90, 200, 200)) : qRgba(x * 4, 190 - x, 40, 255));
    const std::vector<const std::vector<QRgb>*> columnSets = {&mixedColumns, &opaqueColumns};
    for (uint coverage = 0; coverage < 256; ++coverage) {
        for (int length = 0; length <= 35; ++length) {
            for (int start = 0; start + length <= int(destinations.size()); start += 5) {
                SCOPED_TRACE("coverage " + std::to_string(coverage) + ", columns " + std::to_string(start) + " to "
                             + std::to_string(start + length));
                for (const QRgb colour : colours) {
                    std::vector<QRgb> row = destinations;
                    blendSpan(row.data() + start, row.data() + start + length, timesCoverage(colour, coverage));
                    for (int x = 0; x < int(row.size()); ++x) {
                        const bool inside = x >= start && x < start + length;
                        ASSERT_EQ(row[x], inside ? sourceOver(timesCoverage(colour, coverage), destinations[x]) : destinations[x])
                            << "colour " << std::hex << colour << " at " << std::dec << x;
                    }
                }
                for (const std::vector<QRgb>* byColumn : columnSets) {
                    std::vector<QRgb> row = destinations;
                    blendColours(row.data() + start, byColumn->data() + start, length, coverage);
                    for (int x = 0; x < int(row.size()); ++x) {
                        const bool inside = x >= start && x < start + length;
                        ASSERT_EQ(row[x], inside ? sourceOver(timesCoverage((*byColumn)[x], coverage), destinations[x]) : destinations[x])
                            << "by column at " << x;
                    }
                }
            }
        }
    }
}
