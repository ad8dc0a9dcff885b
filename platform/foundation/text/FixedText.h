#pragma once

#include "platform/foundation/text/FixedTextDigits.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

// The text formatC("%.<precision>f") gives for a double (sign only when negative, "nan" and "inf"
// for values that are no numbers), written as ASCII bytes straight into a character buffer: for
// loops that build machine-read texts in bulk, where appending piece by piece to a string costs
// more than the digits themselves (an import writes several for every track point).

// The bytes writeFixedC may use for a precision: a sign, the 309 digits of the largest double, the
// point and the decimals (precisions above 350 are written as 350).
constexpr size_t fixedCTextRoom(int precision)
{
    return 1 + 309 + 1 + size_t(std::clamp(precision, 0, 350));
}

// Writes v at `out`, which must have fixedCTextRoom(precision) bytes of room, and answers the end
// of the text. No terminating zero.
char* writeFixedC(char* out, double v, int precision);

// writeFixedC for a precision known when compiling, inline, for the loops that write a text for
// every record: the normal numbers from 2^-11 up to a bound that the precision sets (the values
// of everyday channels; fixedtext::kInlineExponentsTo) are written here, without the checks for
// signs, numbers that are none and magnitudes that need wider arithmetic; the rest by
// writeFixedC. The same text and room as writeFixedC.
template <int Precision>
[[gnu::always_inline]] inline char* writeFixedC(char* out, double v)
{
    const auto bits = std::bit_cast<uint64_t>(v);
    const auto biasedExponent = int(bits >> 52 & 0x7FF);
    if (biasedExponent < fixedtext::kInlineExponentsFrom<Precision> ||
        biasedExponent > fixedtext::kInlineExponentsTo<Precision>)
        return writeFixedC(out, v, Precision);
    const fixedtext::ScaledBits scaled = fixedtext::scaledBits(bits);
    *out = '-'; // kept only for a negative value
    return fixedtext::writeFixedDigits<Precision>(
        out + (bits >> 63), fixedtext::roundScaledInline<Precision>(scaled.mantissa, scaled.shift));
}

// writeFixedC<Precision> for one field of records whose texts are written one after another into
// one buffer: a value that comes again (bit for bit) has its text copied from where it was last
// written instead of made anew, as the records of a track repeat many values (a temperature, an
// altitude) from one to the next. The texts written through it must stay where they are while it
// is used (forget() when they move); each write has writeFixedC's room at `out`.
template <int Precision>
class RepeatedFixedText {
public:
    [[gnu::always_inline]] char* write(char* out, double v)
    {
        const auto bits = std::bit_cast<uint64_t>(v);
        if (m_text && bits == m_bits) {
            // The text lies before `out` (the bytes read after it lie in out's room), perhaps
            // closer than the length copied.
            std::memmove(out, m_text, kMostCopied);
            m_text = out;
            return out + m_length;
        }
        char* const end = writeFixedC<Precision>(out, v);
        m_length = size_t(end - out);
        m_text = m_length <= kMostCopied ? out : nullptr;
        m_bits = bits;
        return end;
    }
    void forget() { m_text = nullptr; }

private:
    static constexpr size_t kMostCopied = 16;
    static_assert(kMostCopied <= fixedCTextRoom(0));
    const char* m_text = nullptr; // the last text written, when one to copy
    size_t m_length = 0;
    uint64_t m_bits = 0;
};

} // namespace platform
