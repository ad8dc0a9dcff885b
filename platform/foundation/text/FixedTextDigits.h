#pragma once

// The digit work behind writeFixedC (FixedText.h), shared by its form for any precision and the
// inline form for a precision known when compiling. Not for other callers: use FixedText.h.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace platform::fixedtext {

inline constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                 "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                 "8081828384858687888990919293949596979899";

// Writes the decimal digits of value (at least one) so that they end at `end`, two at a time;
// answers where they begin.
inline char* writeDigitsBackwards(char* end, uint64_t value)
{
    char* p = end;
    while (value >= 100) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * value, 2);
    } else {
        *--p = char('0' + value);
    }
    return p;
}

// 10^0 to 10^19.
inline constexpr uint64_t kPowersOfTen[] = {1u,
                                            10u,
                                            100u,
                                            1000u,
                                            10000u,
                                            100000u,
                                            1000000u,
                                            10000000u,
                                            100000000u,
                                            1000000000u,
                                            10000000000u,
                                            100000000000u,
                                            1000000000000u,
                                            10000000000000u,
                                            100000000000000u,
                                            1000000000000000u,
                                            10000000000000000u,
                                            100000000000000000u,
                                            1000000000000000000u,
                                            10000000000000000000u};

// The count of decimal digits of value (0 for 0): the power of two's digit count, then one
// comparison with the power of ten at that count.
[[gnu::always_inline]] inline int decimalDigitCount(uint64_t value)
{
    const int n = (int(std::bit_width(value | 1)) * 1233) >> 12; // ⌊bits × log10 2⌋
    return n + (value >= kPowersOfTen[n] ? 1 : 0);
}

// Writes value's decimal digits at `out` and answers their end.
[[gnu::always_inline]] inline char* writeWholeNumber(char* out, uint64_t value)
{
    if (value < 10) {
        *out = char('0' + value);
        return out + 1;
    }
    if (value < 100) {
        std::memcpy(out, kPairs + 2 * value, 2);
        return out + 2;
    }
    char* const end = out + decimalDigitCount(value);
    writeDigitsBackwards(end, value);
    return end;
}

// The eight decimal digits of value (below 10^8, leading zeros kept) as ASCII in one word, the
// first digit in the byte stored first. The number is split into halves, quarters and single
// digits in all lanes of the word at once, by multiplications with reciprocals that are exact
// for the lanes' ranges, instead of a chain of divisions one digit pair after the other.
[[gnu::always_inline]] inline uint64_t eightDigitsWord(uint64_t value)
{
    uint64_t v = value / 10000 | (value % 10000) << 32;      // two lanes of four digits
    uint64_t high = (v * 10486 >> 20) & 0x0000007F0000007Fu; // ÷ 100 in each lane (below 10^4)
    v = high | (v - high * 100) << 16;                       // four lanes of two digits
    high = (v * 103 >> 10) & 0x000F000F000F000Fu;            // ÷ 10 in each lane (below 100)
    v = high | (v - high * 10) << 8;                         // eight lanes of one digit
    v |= 0x3030303030303030u;
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// A finite magnitude as mantissa / 2^shift exactly, read from its bits (the sign bit is clear).
// The shift lies in 1 to 63 for the normal numbers from 2^-11 to below 2^52: the magnitudes of
// everyday numbers, those roundScaledNarrow takes.
struct ScaledBits {
    uint64_t mantissa;
    int shift;
};
[[gnu::always_inline]] inline ScaledBits scaledBits(uint64_t bits)
{
    const auto biasedExponent = int(bits >> 52 & 0x7FF);
    uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
    if (biasedExponent != 0) mantissa |= uint64_t(1) << 52; // normal: the hidden bit
    return {mantissa, 1075 - std::max(biasedExponent, 1)};
}
// The biased exponents whose shift lies in 1 to 63.
constexpr int kNarrowExponentsFrom = 1075 - 63, kNarrowExponentsTo = 1074;

// mantissa × 10^precision / 2^shift rounded half to even (as the C library prints), for a shift
// of 1 to 63, or false when that does not fit 64 bits: the 128-bit product shifted right on its two
// 64-bit halves, rounded by the remainder. No double of the range rounds up to 2^64.
[[gnu::always_inline]] inline bool roundScaledNarrow(uint64_t mantissa, int shift, int precision, uint64_t& digits)
{
    const auto scaled = (unsigned __int128)mantissa * kPowersOfTen[precision];
    const auto high = uint64_t(scaled >> 64), low = uint64_t(scaled);
    if (high >> shift) return false;
    digits = (high << (63 - shift) << 1) | (low >> shift);
    const uint64_t remainder = low & ((uint64_t(1) << shift) - 1);
    const uint64_t half = uint64_t(1) << (shift - 1);
    digits += (remainder > half) | ((remainder == half) & digits);
    return true;
}

// The biased exponents of the magnitudes the inline form of writeFixedC takes for a precision:
// normal numbers from 2^-11 (a shift of at most 63), and, scaled by 10^Precision, below 2^63 for
// its digits to fit 64 bits with room for rounding up. Up to 4 decimals the scaling is by 5^Precision
// in 64 bits and a shift smaller by Precision (m × 10^P / 2^s = m × 5^P / 2^(s-P), below 2^63 for a
// 53-bit m), which must stay at least 1; with more, by 10^Precision in 128 bits, shifted at least 1.
template <int Precision>
constexpr int kInlineExponentsFrom = kNarrowExponentsFrom;
template <int Precision>
constexpr int kInlineExponentsTo = Precision <= 4
                                       ? kNarrowExponentsTo - Precision
                                       : std::min(kNarrowExponentsTo,
                                                  1023 + 62 - int(std::bit_width(kPowersOfTen[Precision] - 1)));

// mantissa × 10^Precision / 2^shift rounded half to even for a magnitude of the exponents above:
// the product is shifted so that the whole digits fill one word and the fraction another, whose
// top bit is then the half.
template <int Precision>
[[gnu::always_inline]] inline uint64_t roundScaledInline(uint64_t mantissa, int shift)
{
    uint64_t digits, fraction;
    if constexpr (Precision <= 4) {
        constexpr uint64_t kPowerOfFive = kPowersOfTen[Precision] >> Precision;
        const uint64_t scaled = mantissa * kPowerOfFive;
        digits = scaled >> (shift - Precision);
        fraction = scaled << (64 - (shift - Precision));
    } else {
        const auto scaled = (unsigned __int128)mantissa * kPowersOfTen[Precision];
        const auto high = uint64_t(scaled >> 64), low = uint64_t(scaled);
        digits = (high << (64 - shift)) | (low >> shift);
        fraction = low << (64 - shift);
    }
    // Up past the half, and at the half to an even last digit.
    constexpr uint64_t half = uint64_t(1) << 63;
    return digits + (fraction > half - (digits & 1));
}

// roundScaledNarrow for the other shifts (magnitudes under 2^-11, zero among them, or of 2^52 and
// more), with 128-bit shifts. In Format.cpp.
bool roundScaledWide(uint64_t mantissa, int shift, int precision, uint64_t& digits);

// magnitude × 10^precision rounded half to even, or false when that does not fit 64 bits (huge
// values).
[[gnu::always_inline]] inline bool roundScaled(double magnitude, int precision, uint64_t& digits)
{
    const ScaledBits scaled = scaledBits(std::bit_cast<uint64_t>(magnitude));
    if (scaled.shift < 1 || scaled.shift > 63) return roundScaledWide(scaled.mantissa, scaled.shift, precision, digits);
    return roundScaledNarrow(scaled.mantissa, scaled.shift, precision, digits);
}

// The text of digits / 10^Precision with all its decimals ("%.<Precision>f" of a magnitude whose
// rounded digits these are): the whole part, the point, then the decimals, the last eight as one
// eight-byte store of which only the text's bytes count (writeFixedC's room holds the store).
template <int Precision>
[[gnu::always_inline]] inline char* writeFixedDigits(char* out, uint64_t digits)
{
    static_assert(Precision >= 0 && Precision <= 9);
    if constexpr (Precision > 0 && Precision < 8 && std::endian::native == std::endian::little) {
        // Up to eight digits in all (the values of everyday channels) come from one word: its
        // leading zeros dropped, the point put in before the decimals (the first byte stored is
        // the word's lowest).
        if (digits < 100000000) {
            // The leading zeros are the word's lowest bytes whose digit is 0; all but the one
            // before the point go.
            const uint64_t allDigits = eightDigitsWord(digits);
            const int zeros = std::min(std::countr_zero(allDigits & 0x0F0F0F0F0F0F0F0Fu) >> 3, 7 - Precision);
            const int count = 8 - zeros;
            const uint64_t word = allDigits >> (8 * zeros);
            const int wholeBits = 8 * (count - Precision);
            const uint64_t wholeMask = (uint64_t(1) << wholeBits) - 1;
            const uint64_t text = (word & wholeMask) | (uint64_t('.') << wholeBits) | ((word & ~wholeMask) << 8);
            std::memcpy(out, &text, sizeof text);
            out[8] = char(word >> 56); // the last digit of eight, pushed out of the word by the point
            return out + count + 1;
        }
    }
    constexpr uint64_t scale = kPowersOfTen[Precision];
    char* p = writeWholeNumber(out, digits / scale);
    if constexpr (Precision > 0) {
        *p++ = '.';
        uint64_t decimals = digits % scale;
        if constexpr (Precision == 9) {
            *p++ = char('0' + decimals / 100000000);
            decimals %= 100000000;
        }
        constexpr int inWord = std::min(Precision, 8);
        const uint64_t word = eightDigitsWord(decimals * kPowersOfTen[8 - inWord]);
        std::memcpy(p, &word, sizeof word);
        p += inWord;
    }
    return p;
}

// "%.<Precision>f" of a finite magnitude for up to 9 decimals, or nullptr for what roundScaled
// cannot take.
template <int Precision>
char* writeFixedQuickly(char* out, double magnitude)
{
    uint64_t digits;
    if (!roundScaled(magnitude, Precision, digits)) return nullptr;
    return writeFixedDigits<Precision>(out, digits);
}

} // namespace platform::fixedtext
