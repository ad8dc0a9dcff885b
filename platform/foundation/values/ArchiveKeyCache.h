#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace platform {

// What a coder keeps per key text (the archiver its string reference, the unarchiver its key
// number), found by the address of the caller's text: keys are nearly always literals or
// constants. A hit is confirmed by content, since a temporary text may reuse the address of
// another. One direct-mapped table; a key that collides is made again.
template <class T> class ArchiveKeyCache {
public:
    // The value kept for key; else make(key), kept and returned.
    template <class Make> T valueFor(QAnyStringView key, Make&& make)
    {
        const auto address = reinterpret_cast<uintptr_t>(key.data());
        const int encoding = key.visit([](auto view) {
            using V = decltype(view);
            return std::is_same_v<V, QStringView> ? 2 : std::is_same_v<V, QUtf8StringView> ? 1 : 0;
        });
        const size_t bytes = size_t(key.size_bytes());
        Entry& entry = m_entries[((address >> 3) ^ (address >> 10)) % m_entries.size()];
        if (entry.address == key.data() && entry.size == key.size() && entry.encoding == encoding
            && (bytes == 0 || std::memcmp(entry.bytes.constData(), key.data(), bytes) == 0))
            return entry.value;
        entry.address = key.data();
        entry.size = key.size();
        entry.encoding = encoding;
        entry.bytes = QByteArray(static_cast<const char*>(key.data()), qsizetype(bytes));
        entry.value = make(key);
        return entry.value;
    }

private:
    struct Entry {
        const void* address = nullptr;
        qsizetype size = 0; // in code units of the key's encoding
        int encoding = -1;  // 0 Latin-1, 1 UTF-8, 2 UTF-16
        QByteArray bytes;   // the key's text as it was given
        T value{};
    };
    std::array<Entry, 128> m_entries;
};

} // namespace platform
