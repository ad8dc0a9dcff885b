/*
 * Packs beat intervals into a compact byte array and reads them back to derive a per-second
 * heart-rate track and a variability figure. Writing and reading must agree on the byte order, low
 * byte first. The readers take half the byte count as the number of intervals, so an odd last byte
 * is ignored.
 */
#include "src/core/calculations/KesaRRData.h"

#include "platform/foundation/values/Compression.h"
#include "platform/foundation/values/Log.h"

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

uint16_t rrAt(const QByteArray& data, qsizetype index)
{
    // The casts to uint8_t keep bytes above 127 from being sign-extended. Bytes 0x20 0x03 give
    // 0x0320, which is 800 ms. The index must be below half the data's size.
    const auto lo = uint8_t(data[index * 2]);
    const auto hi = uint8_t(data[index * 2 + 1]);
    return uint16_t(lo | (hi << 8));
}

// The integer at the start of a text: leading white space, an optional sign, then digits; 0 when
// there are none. Values beyond the 64-bit range are clamped.
int64_t leadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        // Tested before multiplying, since signed overflow would be undefined. Negating the
        // clamped value still fits into 64 bits.
        if (value > (INT64_MAX - digit) / 10) {
            value = INT64_MAX;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace

void KesaAppendRRValue(int64_t rr, QByteArray& data)
{
    // Larger or negative values wrap: 66336 is stored as 800 and -1 as 65535.
    const auto v = uint16_t(rr);
    data.append(char(v & 0xff));
    data.append(char(v >> 8));
}

QByteArray KesaRRDataFromNumbersInSource(const QString& source)
{
    QByteArray data;
    // Empty parts are kept, so two spaces in a row produce an interval of 0 between their
    // neighbours.
    const QStringList parts = source.split(u' ');
    if (parts.size() < 2) return data;
    data.reserve(parts.size() * 2);
    for (const QString& part : parts) KesaAppendRRValue(leadingInteger(part), data);
    return data;
}

std::optional<std::vector<int64_t>> KesaHeartRateTrackWithRRData(const QByteArray& rrData)
{
    const qsizetype n = rrData.size() / 2;
    if (n == 0) return std::nullopt;
    std::vector<int64_t> result;
    double t = 0.0;
    int64_t lastFilled = -1;
    for (qsizetype i = 0; i < n; ++i) {
        // Held as a double, so an interval of 0 gives an infinite rate, which becomes -1 below,
        // rather than an integer division by zero.
        const double rr = rrAt(rrData, i);
        const double rate = 60.0 / (rr / 1000.0);
        int64_t hr = -1;
        if (std::isfinite(rate)) {
            const double rounded = std::round(rate);
            if (rounded >= 20 && rounded <= 200) hr = int64_t(rounded);
        }
        const auto second = int64_t(std::floor(t));
        // Fills all seconds up to the one this beat starts in. Intervals 800, 800 and 700 start at
        // 0, 0.8 and 1.6 s: the first fills second 0 with 75, the second adds nothing, the third
        // fills second 1 with 86.
        for (int64_t s = lastFilled + 1; s <= second; ++s) result.push_back(hr);
        lastFilled = std::max(lastFilled, second);
        // Time advances even when the rate was rejected, so later beats keep their place.
        t += rr / 1000.0;
    }
    return result;
}

std::optional<double> KesaHeartrateVariabilityFromRRData(const QByteArray& rrData)
{
    const qsizetype n = rrData.size() / 2;
    double sum = 0.0;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const uint16_t rr = rrAt(rrData, i);
        if (rr > 1000) continue;
        // Intervals of 1000 and 750 ms give 60 and 80 bpm, a mean of 70, a variance of 200 / 2 =
        // 100 and a deviation of 10 bpm.
        sum += 60000.0 / rr;
        ++kept;
    }
    if (kept == 0) return std::nullopt;
    const double mean = sum / double(kept);
    double squares = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const uint16_t rr = rrAt(rrData, i);
        // Must be the same cutoff as in the first pass, because the variance is divided by that
        // pass's count.
        if (rr > 1000) continue;
        const double d = 60000.0 / rr - mean;
        squares += d * d;
    }
    const double variance = squares / double(kept);
    if (!(variance > 0)) return std::nullopt; // also NaN from an interval of 0 ms
    const double deviation = std::sqrt(variance);
    if (!(deviation > 0) || !std::isfinite(deviation)) return std::nullopt;
    return deviation;
}

std::optional<double> KesaHeartrateVariabilityFromCompressedRRData(const QByteArray& compressedRRData)
{
    if (compressedRRData.isEmpty()) return std::nullopt;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const std::optional<QByteArray> rrData = platform::gzipInflate(compressedRRData);
    const auto loaded = Clock::now();
    if (!rrData || rrData->size() < 2) return std::nullopt;
    const std::optional<double> deviation = KesaHeartrateVariabilityFromRRData(*rrData);
    const auto computed = Clock::now();
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // A missing deviation is logged as 0.0, but the caller still gets nullopt.
    BR_LOG("Deviation: %.1fbpm (loading: %.3fms; calculation: %.3fms)", deviation.value_or(0.0), ms(loaded - start),
           ms(computed - loaded));
    return deviation;
}
