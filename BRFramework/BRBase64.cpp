/*
 * Converts between bytes and Base64 text in buffers the caller provides. Each direction first
 * checks the buffer against its length function, then works in groups of three bytes and four
 * characters. outputLength is the capacity on entry and the count written on success, so it must
 * be set again before the buffer is reused.
 */
#include "BRFramework/BRBase64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineLength = 72;

// 6-bit value of each byte; -1 for bytes outside the alphabet (skipped), -2 for "=" (end).
constexpr std::array<int8_t, 256> makeDecodeTable()
{
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[uint8_t(kAlphabet[i])] = int8_t(i);
    table[uint8_t('=')] = -2;
    return table;
}
constexpr auto kDecode = makeDecodeTable();

} // namespace

size_t BRBase64EncodedLength(size_t byteCount)
{
    // Every started group of three bytes takes four characters, and each full line adds two. For
    // 55 bytes that is 76 + 2 = 78; for 54 bytes it is 72 + 2 = 74, because a full last line also
    // gets its break.
    size_t length = (byteCount + 2) / 3 * 4;
    return length + 2 * (length / kLineLength);
}

size_t BRBase64DecodedLength(size_t characterCount) { return (characterCount + 3) / 4 * 3; }

bool BRBase64Encode(const uint8_t* input, size_t inputLength, char* output, size_t& outputLength)
{
    const size_t needed = BRBase64EncodedLength(inputLength);
    if (outputLength < needed) return false;
    char* out = output;
    size_t line = 0;
    size_t i = 0;
    while (i < inputLength) {
        const size_t left = inputLength - i;
        const uint32_t b0 = input[i];
        const uint32_t b1 = left > 1 ? input[i + 1] : 0;
        const uint32_t b2 = left > 2 ? input[i + 2] : 0;
        // Missing bytes count as zero. The single byte 0x4D gives the group 0x4D0000, whose first
        // two 6-bit values are 19 and 16, so the text is "TQ==".
        const uint32_t group = (b0 << 16) | (b1 << 8) | b2;
        *out++ = kAlphabet[(group >> 18) & 63];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        *out++ = left > 2 ? kAlphabet[group & 63] : '=';
        i += left > 2 ? 3 : left;
        line += 4;
        // The equality test is enough because line grows by 4 and 72 is a multiple of 4.
        if (line == kLineLength) {
            *out++ = '\r';
            *out++ = '\n';
            line = 0;
        }
    }
    outputLength = size_t(out - output);
    return true;
}

bool BRBase64Decode(const char* input, size_t inputLength, uint8_t* output, size_t& outputLength)
{
    if (outputLength < BRBase64DecodedLength(inputLength)) return false;
    uint8_t* out = output;
    uint32_t group = 0;
    int count = 0;
    for (size_t i = 0; i < inputLength; ++i) {
        const int8_t v = kDecode[uint8_t(input[i])];
        // The end mark has to be tested before the general negative check, which would merely skip
        // it and read on.
        if (v == -2) break;
        if (v < 0) continue;
        group = (group << 6) | uint32_t(v);
        if (++count == 4) {
            *out++ = uint8_t(group >> 16);
            *out++ = uint8_t(group >> 8);
            *out++ = uint8_t(group);
            group = 0;
            count = 0;
        }
    }
    // Two leftover values give one byte, three give two; a single one gives nothing.
    if (count == 2) {
        *out++ = uint8_t(group >> 4);
    } else if (count == 3) {
        *out++ = uint8_t(group >> 10);
        *out++ = uint8_t(group >> 2);
    }
    outputLength = size_t(out - output);
    return true;
}
