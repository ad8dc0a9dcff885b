/*
 * Checks how beat-to-beat intervals in milliseconds are packed into bytes, read from text, and
 * turned into a heart-rate track and a variability figure. The byte layout is compared with hex
 * literals first, because the other tests build their input with the same append function. Input
 * without a usable result, such as empty data, has to give no value rather than zero.
 */
#include "src/core/calculations/KesaRRData.h"

#include "platform/foundation/values/Compression.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <vector>

namespace {

QByteArray rr(std::initializer_list<int64_t> intervals)
{
    QByteArray data;
    for (int64_t v : intervals) KesaAppendRRValue(v, data);
    return data;
}

TEST(KesaRRData, ParsingAndAppending)
{
    // Each interval takes two bytes, low byte first: 800 is 0x0320 and becomes 20 03. 70000 is
    // 0x11170, of which 0x1170 is kept.
    EXPECT_EQ(rr({800, 600}), QByteArray::fromHex("20035802"));
    EXPECT_EQ(rr({70000}), QByteArray::fromHex("7011")); // low 16 bits

    struct Case {
        const char* source;
        QByteArray data;
    };
    // A number without any space after it gives no data. A piece is read up to its first
    // non-digit, so 12x gives 12 and abc gives 0.
    const Case cases[] = {
        {"800 600", rr({800, 600})},
        {"800", {}},
        {"", {}},
        {"1000 abc 12x", rr({1000, 0, 12})},
        {"800  600", rr({800, 0, 600})}, // split at single spaces
    };
    for (const Case& c : cases) EXPECT_EQ(KesaRRDataFromNumbersInSource(QString::fromUtf8(c.source)), c.data) << c.source;
}

TEST(KesaRRData, HeartRateTrack)
{
    struct Case {
        const char* what;
        QByteArray data;
        std::vector<int64_t> track;
    };
    // Rates are 60000 divided by the interval, so 2500 ms gives 24. A rate out of range is stored
    // as -1 and still takes up its second.
    const Case cases[] = {
        {"one beat a second", rr({1000, 1000}), {60, 60}},
        {"two beats a second", rr({500, 500, 500, 500}), {120, 120}},
        {"a long beat fills the seconds it spans", rr({2500, 1000}), {24, 60, 60}},
        {"240 bpm is out of range", rr({250, 250, 250, 250, 1000}), {-1, 60}},
        {"0 ms is out of range", rr({0, 1000}), {-1}},
    };
    for (const Case& c : cases) {
        const auto track = KesaHeartRateTrackWithRRData(c.data);
        ASSERT_TRUE(track) << c.what;
        EXPECT_EQ(*track, c.track) << c.what;
    }
    EXPECT_FALSE(KesaHeartRateTrackWithRRData({}));
    // A single byte is only half an interval.
    EXPECT_FALSE(KesaHeartRateTrackWithRRData(QByteArray(1, '\x10')));
}

TEST(KesaRRData, HeartrateVariability)
{
    struct Case {
        const char* what;
        QByteArray data;
        std::optional<double> deviation;
    };
    // 800 and 600 ms are 75 and 100 bpm, each 12.5 away from their mean of 87.5. A deviation of
    // zero is reported as no value.
    const Case cases[] = {
        // Intervals over 1000 ms are left out of the sums and of the count.
        {"800, 600 and a long beat", rr({800, 600, 1200}), 12.5},
        {"long beat does not make equal beats vary", rr({800, 800, 1200}), std::nullopt},
        {"equal intervals", rr({500, 500, 500}), std::nullopt},
        {"only long intervals", rr({1200, 1500}), std::nullopt},
        {"an interval of 0 ms", rr({0, 800, 600}), std::nullopt},
        {"no data", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto deviation = KesaHeartrateVariabilityFromRRData(c.data);
        ASSERT_EQ(deviation.has_value(), c.deviation.has_value()) << c.what;
        if (deviation) {
            EXPECT_NEAR(*deviation, *c.deviation, 1e-9) << c.what;
        }
    }

    const auto compressed = platform::gzipDeflate(rr({800, 600, 1200}));
    ASSERT_TRUE(compressed);
    const auto fromCompressed = KesaHeartrateVariabilityFromCompressedRRData(*compressed);
    ASSERT_TRUE(fromCompressed);
    EXPECT_NEAR(*fromCompressed, 12.5, 1e-9);
    EXPECT_FALSE(KesaHeartrateVariabilityFromCompressedRRData({}));
    EXPECT_FALSE(KesaHeartrateVariabilityFromCompressedRRData(rr({800, 600})));   // not gzip
    EXPECT_FALSE(KesaHeartrateVariabilityFromCompressedRRData(*platform::gzipDeflate({})));
}

} // namespace
