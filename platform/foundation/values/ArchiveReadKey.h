#pragma once

#include <QAnyStringView>
#include <atomic>
#include <concepts>
#include <cstdint>

namespace platform {

// A key a codec reads from every one of many objects (a track's points), numbered once for the run.
// An unarchiver finds what it knows of the key by that number, without hashing or comparing its
// text for each object. Made once, with static storage duration, from a text that lives for the
// run (a literal or a constant):
//
//     static const platform::ArchiveReadKey kSpeed(u"speed");
//     coder.decodeDoubleForKey(kSpeed);
class ArchiveReadKey {
public:
    explicit ArchiveReadKey(QAnyStringView text) : m_text(text), m_number(s_made.fetch_add(1)) {}
    ArchiveReadKey(const ArchiveReadKey&) = delete;
    ArchiveReadKey& operator=(const ArchiveReadKey&) = delete;

    QAnyStringView text() const { return m_text; }
    // From 0, one per key made in the run.
    uint32_t number() const { return m_number; }

private:
    QAnyStringView m_text;
    uint32_t m_number;
    static inline std::atomic<uint32_t> s_made{0};
};

// A key as an unarchiver's reads take it: any text (found by its address, confirmed by its
// content), or an ArchiveReadKey (found by its number).
class DecodeKey {
public:
    template <class Text>
    requires std::convertible_to<const Text&, QAnyStringView> DecodeKey(const Text& text) : m_text(text) {}
    DecodeKey(const ArchiveReadKey& key) : m_text(key.text()), m_read(&key) {}

    QAnyStringView text() const { return m_text; }
    const ArchiveReadKey* readKey() const { return m_read; }

private:
    QAnyStringView m_text;
    const ArchiveReadKey* m_read = nullptr;
};

} // namespace platform
