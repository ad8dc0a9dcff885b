#pragma once

#include <QAnyStringView>
#include <atomic>
#include <bit>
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

class FoundKeys;

// A key as an unarchiver's reads take it: any text (found by its address, confirmed by its
// content), an ArchiveReadKey (found by its number), or one of FoundKeys (taken as found).
class DecodeKey {
public:
    template <class Text>
    requires std::convertible_to<const Text&, QAnyStringView> DecodeKey(const Text& text) : m_text(text) {}
    DecodeKey(const ArchiveReadKey& key) : m_text(key.text()), m_read(&key) {}
    DecodeKey(const ArchiveReadKey& key, const FoundKeys& found) : m_text(key.text()), m_read(&key), m_found(&found) {}

    QAnyStringView text() const { return m_text; }
    const ArchiveReadKey* readKey() const { return m_read; }
    const FoundKeys* found() const { return m_found; }

private:
    QAnyStringView m_text;
    const ArchiveReadKey* m_read = nullptr;
    const FoundKeys* m_found = nullptr;
};

// How KeyedUnarchiver::readFields reads one field: as the read named here reads it.
struct FieldRead {
    enum Kind : uint8_t {
        Stored,                // containsValueForKey alone (the value is not read)
        Bool,                  // decodeBoolForKey
        Int64,                 // decodeInt64ForKey
        Double,                // decodeDoubleForKey
        NumberObjectAsDouble,  // decodeNumberObjectAsDouble
        NumberObjectAsInteger, // decodeNumberObjectAsInteger
        DateObject,            // decodeDateObject
        UnsharedObject,        // the object of className that decodeUnsharedObject would decode in place
    };
    Kind kind;
    const char* className = nullptr; // UnsharedObject: lives for the run, as in decodeUnsharedObject
};

// What readFields read of one field. Value-initialized (FieldValue{}) it is what every read gives for
// an absent key: no value, 0 or false. Made without an initializer it holds nothing yet: readFields
// writes every entry it is given, so that a codec's array of them is not cleared ahead for every
// object (clearing a few hundred bytes of fixed size is a slow block store).
struct FieldValue {
    // Double, NumberObjectAsDouble, DateObject (its time).
    double real() const { return std::bit_cast<double>(bits); }
    // Bool (0 or 1), Int64, NumberObjectAsInteger.
    int64_t integer() const { return int64_t(bits); }
    void setReal(double d) { bits = std::bit_cast<uint64_t>(d); }
    void setInteger(int64_t i) { bits = uint64_t(i); }

    // The one number the read gives, in 8 bytes (0 is both 0.0 and 0): a point makes two dozen of
    // these. UnsharedObject: where the object's stored pairs start, and pairCount how many there are
    // (for findKeysIn).
    uint64_t bits;
    uint32_t pairCount;
    bool stored; // the key is stored (what containsValueForKey tells)
    bool given;  // the optional reads (number and date objects, objects): the read gives a value
};

// A list of ArchiveReadKeys found ahead in one object being decoded, all at once
// (KeyedUnarchiver::findKeys): a read that names found[i] takes where keys[i] was found instead of
// looking for it. In any other object, or where they were not found ahead, the key is looked for
// as usual.
class FoundKeys {
public:
    DecodeKey operator[](size_t i) const { return DecodeKey(m_keys[i], *this); }

private:
    friend class KeyedUnarchiver;
    const ArchiveReadKey* m_keys = nullptr;
    // The object's stored pairs (where they start, how many), and by key the index of its pair, or
    // -1; nullptr: not found ahead.
    const uint8_t* m_pairs = nullptr;
    uint64_t m_pairCount = 0;
    const int32_t* m_index = nullptr;
    // The keys stored, for readFields: each key's place in the list, and where its value's
    // reference is in the stored pairs (in bytes from their start), worked out once for all the
    // objects whose keys repeat the layout.
    struct StoredKey {
        uint32_t key;
        uint32_t valueAt;
    };
    const StoredKey* m_stored = nullptr;
    uint32_t m_storedCount = 0;
};

} // namespace platform
