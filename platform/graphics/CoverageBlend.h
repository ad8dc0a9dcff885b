#pragma once

#include <QRgb>
#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Pixel arithmetic of painting coverage into a premultiplied ARGB32 image, rounded as Qt's blending
// rounds, so that what a coverage fill paints matches what Qt would paint for the same coverage.
// Shared by the coverage fills and by whatever paints coverage it kept from an earlier fill.
//
// Runs of pixels are blended four at a time where the processor has SSE2 (every x86-64 does), in
// 16-bit lanes that round exactly as timesCoverage rounds, so they give the same bytes as the
// pixel-by-pixel arithmetic that paints the rest.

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

namespace coverage_blend {

// Source over destination without shortcuts, which give the same: an opaque source leaves the
// destination times 0, a clear destination adds nothing, and a clear source leaves the
// destination times 255, which is the destination. (Pixel by pixel, a clear destination is still
// worth passing over: most of a fresh layer is.)
inline QRgb over(QRgb source, QRgb destination)
{
    return source + timesCoverage(destination, 255 - qAlpha(source));
}

#if defined(__SSE2__)
// Each 16-bit lane (0-255) times the lane of multipliers (0-255), rounded as timesCoverage.
inline __m128i timesLanes(__m128i lanes, __m128i multipliers)
{
    __m128i product = _mm_mullo_epi16(lanes, multipliers);
    product = _mm_add_epi16(product, _mm_srli_epi16(product, 8));
    return _mm_srli_epi16(_mm_add_epi16(product, _mm_set1_epi16(0x80)), 8);
}

// Four pixels, each times its own multiplier (0-255, one in each 32-bit lane).
inline __m128i timesEach(__m128i pixels, __m128i multipliers)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i pairs = _mm_or_si128(multipliers, _mm_slli_epi32(multipliers, 16));
    const __m128i low = timesLanes(_mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi32(pairs, pairs));
    const __m128i high = timesLanes(_mm_unpackhi_epi8(pixels, zero), _mm_unpackhi_epi32(pairs, pairs));
    return _mm_packus_epi16(low, high);
}

// Four pixels times one multiplier (0-255 in each 16-bit lane).
inline __m128i timesAll(__m128i pixels, __m128i multiplier)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(timesLanes(_mm_unpacklo_epi8(pixels, zero), multiplier),
                            timesLanes(_mm_unpackhi_epi8(pixels, zero), multiplier));
}

// over() for four sources and destinations.
inline __m128i over(__m128i sources, __m128i destinations)
{
    const __m128i inverse = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(sources, 24));
    return _mm_add_epi32(sources, timesEach(destinations, inverse));
}

// Four pixels blended source over, each with its source times its own coverage (0-255, one in each
// 32-bit lane): what blendSpan gives each of them on its own.
inline void blendFour(QRgb* pixels, __m128i sources, __m128i coverages)
{
    auto* at = reinterpret_cast<__m128i*>(pixels);
    _mm_storeu_si128(at, over(timesEach(sources, coverages), _mm_loadu_si128(at)));
}

// The count (at least 4) pixels of row, four at a time: blended(at, destinations) gives the pixels
// row[at] to row[at + 3] from what they hold. A run that is no whole number of fours ends with its
// last four blended over again from what they held before the loop, which gives the pixels the
// loop blended the same values, instead of a pixel-by-pixel tail of a varying length.
template <class Blended>
[[gnu::always_inline]] inline void inFours(QRgb* row, int count, Blended&& blended)
{
    auto* const last = reinterpret_cast<__m128i*>(row + count - 4);
    const __m128i lastDestinations = _mm_loadu_si128(last);
    int x = 0;
    for (; count - x >= 4; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(row + x);
        _mm_storeu_si128(at, blended(x, _mm_loadu_si128(at)));
    }
    if (x < count) _mm_storeu_si128(last, blended(count - 4, lastDestinations));
}

// inFours for a run whose pixels are mostly clear (a fresh layer under a translucent fill): sixteen,
// then eight, at a time where all of them are clear, which take `clear` (what blended gives four
// clear pixels), with one test instead of one for each four; any other eight, and what is left
// past the last eight, as inFours.
template <class Blended>
[[gnu::always_inline]] inline void inFoursMostlyClear(QRgb* row, int count, __m128i clear, Blended&& blended)
{
    auto* const last = reinterpret_cast<__m128i*>(row + count - 4);
    const __m128i lastDestinations = _mm_loadu_si128(last);
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; count - x >= 16; x += 16) {
        auto* at = reinterpret_cast<__m128i*>(row + x);
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                                         _mm_or_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) != 0xffff) break;
        for (int i = 0; i < 4; ++i) _mm_storeu_si128(at + i, clear);
    }
    for (; count - x >= 8; x += 8) {
        auto* at = reinterpret_cast<__m128i*>(row + x);
        const __m128i first = _mm_loadu_si128(at), second = _mm_loadu_si128(at + 1);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(first, second), zero)) == 0xffff) {
            _mm_storeu_si128(at, clear);
            _mm_storeu_si128(at + 1, clear);
            continue;
        }
        _mm_storeu_si128(at, blended(x, first));
        _mm_storeu_si128(at + 1, blended(x + 4, second));
    }
    // Four or more left: none of them written yet, inFours takes them as they are.
    if (count - x >= 4) {
        inFours(row + x, count - x, [&](int at, __m128i destinations) { return blended(x + at, destinations); });
        return;
    }
    if (x < count) _mm_storeu_si128(last, blended(count - 4, lastDestinations));
}
#endif

} // namespace coverage_blend

// Columns [from, to) of a row blended source over with one premultiplied source. Always inlined:
// a track's kept strokes paint many short spans, and as a call of its own (the last-four tail made
// it too large for the compiler to inline) a span cost its set-up and the call each time.
[[gnu::always_inline]] inline void blendSpan(QRgb* from, QRgb* to, QRgb source)
{
    if (qAlpha(source) == 255) {
        std::fill(from, to, source);
        return;
    }
    QRgb* pixel = from;
#if defined(__SSE2__)
    if (to - from >= 4) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i sources = _mm_set1_epi32(int(source));
        const __m128i inverse = _mm_set1_epi16(short(255 - qAlpha(source)));
        coverage_blend::inFoursMostlyClear(from, int(to - from), sources, [&](int, __m128i destinations) {
            // Four clear pixels (most of a fresh layer) take the source as it is.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(destinations, zero)) == 0xffff) return sources;
            return _mm_add_epi32(sources, coverage_blend::timesAll(destinations, inverse));
        });
        return;
    }
#endif
    for (; pixel < to; ++pixel) *pixel = *pixel ? coverage_blend::over(source, *pixel) : source;
}

// count pixels of a row blended source over, each with its own colour (colours[i] for row[i])
// times one coverage.
inline void blendColours(QRgb* row, const QRgb* colours, int count, uint coverage)
{
    int x = 0;
#if defined(__SSE2__)
    if (count >= 4) {
        const __m128i times = _mm_set1_epi16(short(coverage));
        const __m128i opaque = _mm_set1_epi32(int(0xff000000));
        coverage_blend::inFours(row, count, [&](int at, __m128i destinations) {
            __m128i sources = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + at));
            if (coverage != 255) {
                sources = coverage_blend::timesAll(sources, times);
            } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sources, opaque), opaque)) == 0xffff) {
                // Four opaque colours covering whole (a zone band's inside) leave them as they are.
                return sources;
            }
            return coverage_blend::over(sources, destinations);
        });
        return;
    }
#endif
    for (; x < count; ++x) {
        const QRgb source = timesCoverage(colours[x], coverage);
        row[x] = row[x] ? coverage_blend::over(source, row[x]) : source;
    }
}

} // namespace platform
