#pragma once

#include <QAnyStringView>
#include <array>
#include <cstdint>
#include <optional>

namespace platform {

// Marks for the keys of one archived dictionary, so that a key it does not hold is known absent
// without comparing it with every stored key. A reader asks for many keys an archive may lack
// (older names, optional values); each such question used to scan the whole dictionary.
//
// A key's mark comes from its length and its first, middle and last UTF-16 code units; each mark
// sets two of 256 bits. Equal texts have equal marks, so a key whose bits are not all set is
// surely absent; one whose bits are set may still be absent and is looked for as before.
class ArchiveKeyMarks {
public:
    // The mark of a text of `length` UTF-16 code units, given three of them (0 for an empty text).
    static uint64_t mark(uint64_t length, char16_t first, char16_t middle, char16_t last)
    {
        const uint64_t packed = length << 48 ^ uint64_t(first) << 32 ^ uint64_t(middle) << 16 ^ uint64_t(last);
        return (packed ^ packed >> 29) * 0x9E3779B97F4A7C15ull;
    }
    // The mark of a caller's key; nullopt for UTF-8 text beyond ASCII, whose UTF-16 code units are
    // not at hand (such a key is never ruled out).
    static std::optional<uint64_t> markOf(QAnyStringView key)
    {
        return key.visit([](auto view) -> std::optional<uint64_t> {
            using V = decltype(view);
            const qsizetype n = view.size();
            if (n == 0) return mark(0, 0, 0, 0);
            if constexpr (std::is_same_v<V, QUtf8StringView>) {
                for (const char c : view)
                    if (uchar(c) >= 0x80) return std::nullopt;
                return mark(uint64_t(n), uchar(view[0]), uchar(view[n / 2]), uchar(view[n - 1]));
            } else if constexpr (std::is_same_v<V, QLatin1StringView>) {
                return mark(uint64_t(n), uchar(view[0].toLatin1()), uchar(view[n / 2].toLatin1()), uchar(view[n - 1].toLatin1()));
            } else {
                return mark(uint64_t(n), view[0].unicode(), view[n / 2].unicode(), view[n - 1].unicode());
            }
        });
    }

    void add(uint64_t mark)
    {
        for (const unsigned bit : bitsOf(mark)) m_bits[bit >> 6] |= uint64_t(1) << (bit & 63);
    }
    // False when no key of this mark was added.
    bool mayHold(uint64_t mark) const
    {
        for (const unsigned bit : bitsOf(mark))
            if (!(m_bits[bit >> 6] >> (bit & 63) & 1)) return false;
        return true;
    }

private:
    static std::array<unsigned, 2> bitsOf(uint64_t mark) { return {unsigned(mark >> 56), unsigned(mark >> 48) & 255u}; }
    std::array<uint64_t, 4> m_bits{};
};

} // namespace platform
