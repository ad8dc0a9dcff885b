#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace platform {

// What a coder keeps per key text (the archiver its string reference, the unarchiver its key
// number), found by the address of the caller's text: keys are nearly always literals or
// constants. A hit is confirmed by content, since a temporary text may reuse the address of
// another.
//
// The table is open: a key is looked for in a short run of slots from the one its address hashes
// to, so two keys whose addresses hash alike both stay. Where the literals lie depends on where
// the program was loaded; a table that kept one key a slot lost a pair of hot keys to each other
// in some runs and not in others (four remakes a track point in one run, none in the next).
// Entries are never emptied, only replaced (a new text at a known address, or a full run), so a
// lookup ends at the first empty slot.
template <class T> class ArchiveKeyCache {
public:
    // The value kept for key; else make(key), kept and returned. A key found in its own slot or
    // the next, as nearly all are, takes a few loads and a compare of its text; the rest goes out
    // of line. The next slot is looked at here too: a coder's twenty-odd hot keys share a slot
    // between two of them more often than not, and the second would go out of line on every use.
    template <class Make> T valueFor(QAnyStringView key, Make&& make)
    {
        const void* address = key.data();
        const int encoding = encodingOf(key);
        const size_t bytes = size_t(key.size_bytes());
        const size_t home = homeSlot(address);
        for (const Entry* inline_ : {&m_entries[home], &m_entries[(home + 1) % kSlots]})
            if (holds(*inline_, address, key.size(), encoding, bytes)) return inline_->value;
        return search(key, encoding, bytes, make);
    }

    static constexpr int kSlotBits = 7;
    static constexpr size_t kSlots = size_t(1) << kSlotBits;
    static constexpr size_t kRun = 8; // slots looked at from a key's own
    // The slot where the search for a key at address starts (Fibonacci hashing: the high bits of
    // the product depend on every bit of the address).
    static size_t homeSlot(const void* address)
    {
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(address)) * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
    }

private:
    static int encodingOf(QAnyStringView key)
    {
        return key.visit([](auto view) {
            using V = decltype(view);
            return std::is_same_v<V, QStringView> ? 2 : std::is_same_v<V, QUtf8StringView> ? 1 : 0;
        });
    }

    // Keys are a few dozen bytes: compared here in words, the last one overlapping, which costs
    // less than a call.
    template <class Word>
    static Word load(const char* p)
    {
        Word w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    static Q_ALWAYS_INLINE bool sameBytes(const char* a, const char* b, size_t n)
    {
        if (n >= 8) {
            for (size_t i = 0; i + 8 < n; i += 8)
                if (load<uint64_t>(a + i) != load<uint64_t>(b + i)) return false;
            return load<uint64_t>(a + n - 8) == load<uint64_t>(b + n - 8);
        }
        if (n >= 4)
            return load<uint32_t>(a) == load<uint32_t>(b) && load<uint32_t>(a + n - 4) == load<uint32_t>(b + n - 4);
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

    struct Entry;
    static Q_ALWAYS_INLINE bool holds(const Entry& entry, const void* address, qsizetype size, int encoding,
                                      size_t bytes)
    {
        return entry.address == address && entry.size == size && entry.encoding == encoding &&
               sameBytes(entry.bytes.constData(), static_cast<const char*>(address), bytes);
    }

    // The run of slots from the key's own: its entry, else a free or replaced one.
    template <class Make>
    Q_NEVER_INLINE T search(QAnyStringView key, int encoding, size_t bytes, Make& make)
    {
        const void* address = key.data();
        const size_t home = homeSlot(address);
        for (size_t probe = 0; probe < kRun; ++probe) {
            Entry& entry = m_entries[(home + probe) % kSlots];
            if (entry.address == address) {
                if (holds(entry, address, key.size(), encoding, bytes)) return entry.value;
                return remake(entry, key, encoding, bytes, make); // the text that was there is gone
            }
            if (!entry.address) return remake(entry, key, encoding, bytes, make);
        }
        // A full run: its slots take turns giving way.
        m_nextVictim = (m_nextVictim + 1) % kRun;
        return remake(m_entries[(home + m_nextVictim) % kSlots], key, encoding, bytes, make);
    }

    struct Entry {
        const void* address = nullptr;
        qsizetype size = 0; // in code units of the key's encoding
        int encoding = -1;  // 0 Latin-1, 1 UTF-8, 2 UTF-16
        QByteArray bytes;   // the key's text as it was given
        T value{};
    };

    template <class Make> T remake(Entry& entry, QAnyStringView key, int encoding, size_t bytes, Make& make)
    {
        entry.address = key.data();
        entry.size = key.size();
        entry.encoding = encoding;
        entry.bytes = QByteArray(static_cast<const char*>(key.data()), qsizetype(bytes));
        entry.value = make(key);
        return entry.value;
    }

    std::array<Entry, kSlots> m_entries;
    size_t m_nextVictim = 0;
};

} // namespace platform
