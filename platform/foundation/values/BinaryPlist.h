#pragma once

#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/LargeBufferAllocator.h"
#include "platform/foundation/values/Value.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

// Bounds applied to every binary property list that is read. A file beyond them is refused.
struct BinaryPlistLimits {
    uint64_t maxObjects = 64u * 1024u * 1024u; // objects in the offset table
    int maxDepth = 512;                         // nesting of containers
};

// Open-addressing map from 64-bit keys to 32-bit values below 2^32-1, for the writers'
// deduplication tables (hundreds of thousands of entries, no allocation per entry). Every key
// asked for is a probe at a place no earlier key predicts (a cache miss in a table of megabytes),
// so the table is kept small: 12-byte slots, filled up to kMaxLoad before it grows, and a table
// reserved for its final count is made at that count's size once.
class U64Map {
public:
    // The value for key; inserts `value` and returns it (with *inserted = true) when absent.
    uint32_t findOrInsert(uint64_t key, uint32_t value, bool* inserted)
    {
        if (m_size >= m_limit) rehash(m_slots.empty() ? kFirstCapacity : 2 * m_slots.size());
        const size_t capacity = m_slots.size();
        for (size_t i = index(key);;) {
            Slot& s = m_slots[i];
            if (s.value == kEmpty) {
                s = Slot{uint32_t(key), uint32_t(key >> 32), value};
                ++m_size;
                *inserted = true;
                return value;
            }
            if (s.key() == key) {
                *inserted = false;
                return s.value;
            }
            if (++i == capacity) i = 0;
        }
    }

    size_t size() const { return m_size; }
    // Starts loading the slot where the search for key begins, for a caller that knows its next
    // keys ahead: the probe that follows then finds the slot in the cache. Changes nothing (a
    // prefetch never faults, so an empty table needs no test). Inlined always, as is every caller
    // down from the one that has other work: a function whose only work is a prefetch counts as one
    // without effects to the compiler, which then drops the calls to it.
    Q_ALWAYS_INLINE void prefetch(uint64_t key) const { __builtin_prefetch(m_slots.data() + index(key)); }
    // Room for `entries` entries in all without growing: the table is made at its final size once
    // instead of doubling its way there (each doubling fills a new table of fresh pages).
    void reserve(size_t entries)
    {
        const size_t capacity = capacityFor(entries);
        if (capacity > m_slots.size()) rehash(capacity);
    }

private:
    static constexpr uint32_t kEmpty = ~uint32_t(0);
    static constexpr size_t kFirstCapacity = 64;
    // A table grows when filled to 4/5; one reserved for n entries is made for n at 7/10, so an
    // estimate a little short of the final count still never grows it.
    static size_t limitFor(size_t capacity) { return capacity / 5 * 4; }
    static size_t capacityFor(size_t entries) { return std::max(kFirstCapacity, entries / 7 * 10 + 10); }
    struct Slot {
        uint32_t keyLow = 0, keyHigh = 0; // the key in two halves: a slot takes 12 bytes, not 16
        uint32_t value = kEmpty;
        uint64_t key() const { return uint64_t(keyHigh) << 32 | keyLow; }
    };
    // The key's mixed bits scaled to the capacity (which need not be a power of two).
    size_t index(uint64_t key) const
    {
        const uint64_t mixed = key * 0x9E3779B97F4A7C15ull;
        return size_t((unsigned __int128)mixed * m_slots.size() >> 64);
    }
    void rehash(size_t capacity)
    {
        LargeVector<Slot> old = std::move(m_slots);
        m_slots.assign(capacity, Slot{});
        m_limit = limitFor(capacity);
        for (const Slot& s : old)
            if (s.value != kEmpty) {
                size_t i = index(s.key());
                while (m_slots[i].value != kEmpty)
                    if (++i == capacity) i = 0;
                m_slots[i] = s;
            }
    }

    LargeVector<Slot> m_slots;
    size_t m_size = 0;
    size_t m_limit = 0; // entries at which the table grows
};

// Binary property lists ("bplist00"): the whole-value reader and writer.
class BinaryPlist {
public:
    // Decodes a whole property list into a value. Any fault of the bytes (truncation, offsets or
    // references out of range, cycles, nesting beyond the limits) gives nullopt and fills *error.
    // Unsigned 128-bit integers that do not fit 64 bits signed become doubles.
    static std::optional<Value> read(const QByteArray& bytes, Error* error = nullptr,
                                     const BinaryPlistLimits& limits = {});
    // Encodes a value. Equal strings, numbers, dates and data, and equal containers, are written
    // once. Object references cannot be written and become null (with an assertion).
    static QByteArray write(const Value& root);
    static bool hasSignature(const QByteArray& bytes);
};

// Reads a binary property list in place: objects are looked up through the offset table and
// decoded on demand, nothing is copied. Every offset, count and reference is checked against the
// buffer. The buffer must outlive the reader.
class BinaryPlistReader {
public:
    enum class Kind : uint8_t { Null, Bool, Int, Real, Date, Data, AsciiString, Utf16String, Uid, Array, Set, Dictionary };

    // A checked object header: its kind, its count (bytes, characters or members) and where its
    // contents start in the buffer.
    struct Object {
        Kind kind = Kind::Null;
        uint8_t width = 0;     // bytes of an Int/Real/Uid
        uint64_t count = 0;    // members of containers, characters of strings, bytes of data
        const uint8_t* data = nullptr;
        bool boolValue = false;
    };

    BinaryPlistReader() = default;
    // Checks the header and trailer. Returns false and fills *error when the buffer is not a
    // well-formed binary property list.
    bool open(const QByteArray& bytes, Error* error, const BinaryPlistLimits& limits = {});

    uint64_t objectCount() const { return m_count; }
    uint64_t topObject() const { return m_top; }
    int refSize() const { return m_refSize; }

    // The header of object `ref`; false when it is out of range or malformed. The kinds a keyed
    // archive holds by the hundred thousand (booleans, fixed-width numbers, UIDs, dictionaries of
    // fewer than 15 pairs) are read here, inline, with the checks objectOfAnyKind makes for them; anything else
    // (another kind, a fault) goes to objectOfAnyKind, which reads and checks every kind.
    Q_ALWAYS_INLINE bool object(uint64_t ref, Object* out, Error* error) const
    {
        if (ref < m_count) {
            const uint64_t offset = offsetAt(ref);
            if (offset >= uint64_t(kHeaderBytes) && offset < m_tableOffset) {
                const uint8_t marker = m_bytes[offset];
                const uint64_t avail = m_tableOffset - offset - 1; // bytes after the marker
                const unsigned low = marker & 0x0Fu;
                Object o;
                switch (marker >> 4) {
                case 0x0:
                    if (low == 0x8 || low == 0x9) {
                        o.kind = Kind::Bool;
                        o.boolValue = low == 0x9;
                        *out = o;
                        return true;
                    }
                    break;
                case 0x1:
                    o.kind = Kind::Int;
                    o.width = low <= 3 ? uint8_t(1u << low) : 0;
                    break;
                case 0x2:
                    o.kind = Kind::Real;
                    o.width = low == 2 || low == 3 ? uint8_t(1u << low) : 0;
                    break;
                case 0x8:
                    o.kind = Kind::Uid;
                    o.width = low <= 7 ? uint8_t(low + 1) : 0;
                    break;
                case 0xD:
                    // Multiplied rather than divided: a division takes tens of cycles, and a
                    // track's every point reads three dictionaries.
                    if (low < 0x0F && uint64_t(low) * 2 * uint64_t(m_refSize) <= avail) {
                        o.kind = Kind::Dictionary;
                        o.count = low;
                        o.data = m_bytes + offset + 1;
                        *out = o;
                        return true;
                    }
                    break;
                default: break;
                }
                if (o.width != 0 && avail >= o.width) {
                    o.data = m_bytes + offset + 1;
                    *out = o;
                    return true;
                }
            }
        }
        return objectOfAnyKind(ref, out, error);
    }
    bool objectOfAnyKind(uint64_t ref, Object* out, Error* error) const;
    // Object `ref` when it is a real of 8 bytes, an integer of 1, 2, 4 or 8 (the forms the writer
    // gives every number) or a boolean (as the integer 0 or 1, which every reading of a number
    // converts alike), its bits read at once; None, with nothing reported, for anything else. The
    // checks are object()'s for those forms.
    enum class PlainNumber : uint8_t { None, Real8, Int };
    Q_ALWAYS_INLINE PlainNumber plainNumber(uint64_t ref, uint64_t* bits) const
    {
        if (ref >= m_count) return PlainNumber::None;
        const uint64_t offset = offsetAt(ref);
        if (offset < uint64_t(kHeaderBytes) || offset >= m_tableOffset) return PlainNumber::None;
        const uint8_t marker = m_bytes[offset];
        const uint64_t avail = m_tableOffset - offset - 1;
        if (marker == 0x23) {
            if (avail < 8) return PlainNumber::None;
            *bits = readPadded(m_bytes + offset + 1, 0);
            return PlainNumber::Real8;
        }
        if (marker == 0x08 || marker == 0x09) {
            *bits = marker & 1u;
            return PlainNumber::Int;
        }
        if ((marker & 0xFC) != 0x10) return PlainNumber::None;
        const unsigned width = 1u << (marker & 3);
        if (avail < width) return PlainNumber::None;
        *bits = readPadded(m_bytes + offset + 1, 64 - 8 * width); // the narrow forms are unsigned
        return PlainNumber::Int;
    }
    // The header of object `ref` when it is a boolean, an integer of 1, 2, 4 or 8 bytes or a real
    // of 4 or 8, with the checks object() makes for them; false, with nothing reported, for
    // anything else (object() then tells what it is or what is wrong with it).
    Q_ALWAYS_INLINE bool number(uint64_t ref, Object* out) const
    {
        if (ref >= m_count) return false;
        const uint64_t offset = offsetAt(ref);
        if (offset < uint64_t(kHeaderBytes) || offset >= m_tableOffset) return false;
        const uint8_t marker = m_bytes[offset];
        const unsigned low = marker & 0x0Fu;
        Object o;
        switch (marker >> 4) {
        case 0x0:
            if (low != 0x8 && low != 0x9) return false;
            o.kind = Kind::Bool;
            o.boolValue = low == 0x9;
            *out = o;
            return true;
        case 0x1:
            if (low > 3) return false;
            o.kind = Kind::Int;
            break;
        case 0x2:
            if (low != 2 && low != 3) return false;
            o.kind = Kind::Real;
            break;
        default: return false;
        }
        o.width = uint8_t(1u << low);
        if (m_tableOffset - offset - 1 < o.width) return false;
        o.data = m_bytes + offset + 1;
        *out = o;
        return true;
    }
    // The number of object `ref` when it is a well-formed UID (a keyed archive's every reference to
    // an object is one): the same checks as object(), without filling a header. False, with nothing
    // reported, for anything else; object() then tells what it is or what is wrong with it.
    Q_ALWAYS_INLINE bool uid(uint64_t ref, uint64_t* out) const
    {
        if (ref >= m_count) return false;
        const uint64_t offset = offsetAt(ref);
        if (offset < uint64_t(kHeaderBytes) || offset >= m_tableOffset) return false;
        const uint8_t marker = m_bytes[offset];
        const uint64_t width = uint64_t(marker & 0x0F) + 1;
        if ((marker >> 4) != 0x8 || width > 8 || m_tableOffset - offset - 1 < width) return false;
        *out = readPadded(m_bytes + offset + 1, unsigned(64 - 8 * width));
        return true;
    }
    // Member i of an array/set, or key i / value i of a dictionary. The caller has checked i < count.
    // Returns false when the stored reference is out of range.
    Q_ALWAYS_INLINE bool memberRef(const Object& container, uint64_t i, uint64_t* ref, Error* error) const
    {
        uint64_t r = readPadded(container.data + i * uint64_t(m_refSize), m_refShift);
        if (r >= m_count) return fail(error, "object reference out of range");
        *ref = r;
        return true;
    }
    // The reference at p, a place among the references of a checked container (where memberRef
    // reads member i, worked out ahead); false, with nothing reported, when it is out of range.
    Q_ALWAYS_INLINE bool refAt(const uint8_t* p, uint64_t* ref) const
    {
        const uint64_t r = readPadded(p, m_refShift);
        if (r >= m_count) return false;
        *ref = r;
        return true;
    }
    Q_ALWAYS_INLINE bool keyRef(const Object& dict, uint64_t i, uint64_t* ref, Error* error) const
    {
        return memberRef(dict, i, ref, error);
    }
    Q_ALWAYS_INLINE bool valueRef(const Object& dict, uint64_t i, uint64_t* ref, Error* error) const
    {
        return memberRef(dict, dict.count + i, ref, error);
    }

    // Scalar accessors on a checked header.
    static Q_ALWAYS_INLINE int64_t intValue(const Object& o, bool* beyond64 = nullptr, double* asDouble = nullptr)
    {
        if (o.width > 8) return wideIntValue(o, beyond64, asDouble);
        if (beyond64) *beyond64 = false;
        return int64_t(readUnsigned(o.data, o.width)); // the narrow forms are unsigned
    }
    static Q_ALWAYS_INLINE double realValue(const Object& o)
    {
        const uint64_t bits = readUnsigned(o.data, o.width);
        if (o.width == 4) {
            float f;
            const uint32_t narrow = uint32_t(bits);
            std::memcpy(&f, &narrow, 4);
            return double(f);
        }
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    static uint64_t uidValue(const Object& o) { return readUnsigned(o.data, o.width); }
    static QString stringValue(const Object& o);
    static QByteArray dataValue(const Object& o) { return QByteArray(reinterpret_cast<const char*>(o.data), qsizetype(o.count)); }
    // True when the string object holds exactly this text.
    static bool stringEquals(const Object& o, QAnyStringView text);
    // A scalar object as a value (null for containers).
    static Value scalarValue(const Object& o);

    // A big-endian number of `width` bytes; the usual widths 1, 2, 4 and 8 read in one load.
    static Q_ALWAYS_INLINE uint64_t readUnsigned(const uint8_t* p, int width)
    {
        switch (width) {
        case 1: return p[0];
        case 2: return uint64_t(p[0]) << 8 | p[1];
        case 4: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return std::endian::native == std::endian::little ? __builtin_bswap32(v) : v;
        }
        case 8: {
            uint64_t v;
            std::memcpy(&v, p, 8);
            return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
        }
        default: {
            uint64_t v = 0;
            for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
            return v;
        }
        }
    }

    static constexpr int kHeaderBytes = 8; // the signature "bplist00", before the first object

private:
    static bool fail(Error* error, const char* text);
    // The big-endian number of (64 - shift) / 8 bytes at p, read as eight bytes and shifted: no
    // branch on its width. For the numbers that are followed by at least seven more bytes of the
    // file: an offset in the table (the 32-byte trailer follows it), and a reference or a UID in an
    // object (the table and the trailer follow every object), once checked to be there.
    static Q_ALWAYS_INLINE uint64_t readPadded(const uint8_t* p, unsigned shift)
    {
        uint64_t v;
        std::memcpy(&v, p, 8);
        if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
        return v >> shift;
    }
    // Where object ref starts (ref < m_count).
    Q_ALWAYS_INLINE uint64_t offsetAt(uint64_t ref) const
    {
        return readPadded(m_bytes + m_tableOffset + ref * uint64_t(m_offsetSize), m_offsetShift);
    }
    // intValue of the 128-bit form.
    static int64_t wideIntValue(const Object& o, bool* beyond64, double* asDouble);

    const uint8_t* m_bytes = nullptr;
    uint64_t m_size = 0;
    uint64_t m_count = 0;
    uint64_t m_top = 0;
    uint64_t m_tableOffset = 0;
    int m_offsetSize = 0;
    int m_refSize = 0;
    unsigned m_offsetShift = 0; // 64 - 8 * m_offsetSize, for readPadded
    unsigned m_refShift = 0;    // 64 - 8 * m_refSize
};

// Builds a binary property list object by object; containers refer to objects added before them
// (or after: references are plain numbers). Scalars are deduplicated by value and containers by
// their contents. `finish` lays out the file with the smallest reference and offset sizes.
class BinaryPlistWriter {
public:
    using Ref = uint32_t;

    Ref addNull();
    Ref addBool(bool b);
    Ref addInt(int64_t i);
    Ref addReal(double d);
    Ref addDate(Date d);
    Ref addData(const QByteArray& bytes);
    Ref addString(const QString& s);
    Ref addUid(uint64_t uid);
    Ref addArray(const std::vector<Ref>& members) { return addContainer(0xA0, members.data(), members.size()); }
    Ref addSet(const std::vector<Ref>& members) { return addContainer(0xC0, members.data(), members.size()); }
    // keys and values have the same length.
    Ref addDictionary(const std::vector<Ref>& keys, const std::vector<Ref>& values);
    Ref addDictionary(const Ref* keys, const Ref* values, size_t count);
    // Adds a value recursively (object references become null).
    Ref addValue(const Value& value);

    uint64_t objectCount() const { return m_entries.size(); }
    // Starts loading the place where addReal(d) will look for an equal real (U64Map::prefetch).
    Q_ALWAYS_INLINE void prefetchReal(double d) const { m_reals.prefetch(std::bit_cast<uint64_t>(d)); }

    // How much of its working tables the writer has used. A caller that knows how the rest of the
    // file goes on (many more objects like the ones so far) reserves the tables for the whole file
    // once, instead of their growing step by step: each step takes fresh pages, which the system
    // must clear, and copies what was there. Reserving changes nothing in the bytes written.
    struct Usage {
        uint64_t entries = 0;   // objects
        uint64_t poolRefs = 0;  // references held by containers
        uint64_t ints = 0;      // distinct integers
        uint64_t reals = 0;     // distinct reals
        uint64_t dates = 0;     // distinct dates
        uint64_t denseUids = 0; // the highest UID below kDenseUids, plus one
    };
    Usage usage() const;
    void reserve(const Usage& total);
    // Equal containers are written once unless switched off (the keyed archiver's object
    // dictionaries are distinct by construction; looking them up costs time for nothing).
    void setDeduplicatesContainers(bool on) { m_dedupeContainers = on; }
    QByteArray finish(Ref top);
    // The same bytes in a buffer of the large-buffer allocator, for a file of megabytes that is read
    // once and dropped (a track compressed as it is saved): such a buffer's pages are used again
    // from one file to the next instead of being faulted in afresh.
    LargeByteString finishLarge(Ref top);

    // Streaming, for a file that is consumed as it is made (compressed while the rest is still
    // being added): the file's bytes go to sink in order as they become final instead of being kept
    // and returned. The signature goes at once; the scalars (the front of the file) while they are
    // added, in pieces of kStreamPieceBytes or more (data of that size or more goes on as it is
    // given, not copied), and the rest (the containers and the tables, never held whole) in
    // finishStreaming, which then stands for finish, in pieces of about that size. Set once, before
    // finishing; sink is called on the adding thread.
    using ByteSink = std::function<void(const char* data, size_t size)>;
    static constexpr size_t kStreamPieceBytes = size_t(64) << 10;
    void streamTo(ByteSink sink);
    void finishStreaming(Ref top);

private:
    // Where the laid-out file goes: one buffer of the whole file, or pieces handed to the sink.
    class FileOut;
    // Lays out the file (streaming: what was not streamed yet) into out.
    void writeFile(Ref top, FileOut& out);
    // The size of the whole file (with its table's offset and entry size) as writeFile lays it out.
    struct Layout {
        uint64_t tableOffset;
        int offsetSize;
        int refSize;
        uint64_t size;
    };
    Layout layout() const;
    // One per object, hundreds of thousands of them: 12 bytes (`where` kept in 48 bits).
    struct Entry {
        Entry(uint64_t where, uint32_t count, uint8_t marker)
            : whereLow(uint32_t(where)), count(count), whereHigh(uint16_t(where >> 32)), marker(marker)
        {
        }
        // Scalars: offset of their bytes from the end of the signature; containers: first ref in m_pool.
        uint64_t where() const { return uint64_t(whereHigh) << 32 | whereLow; }
        uint32_t whereLow;
        uint32_t count;     // containers: members or pairs
        uint16_t whereHigh;
        uint8_t marker;     // 0 for scalars (bytes already in m_scalars)
    };
    static_assert(sizeof(Entry) == 12);
    struct ContainerKey {
        uint8_t marker;
        uint64_t count;
        uint64_t hash;
        bool operator==(const ContainerKey& o) const { return marker == o.marker && count == o.count && hash == o.hash; }
    };
    struct ContainerKeyHash {
        size_t operator()(const ContainerKey& k) const { return size_t(k.hash ^ (uint64_t(k.marker) << 56) ^ k.count); }
    };

    Ref newScalar();
    Ref addContainer(uint8_t marker, const Ref* refs, size_t count) { return addContainerRefs(marker, refs, nullptr, count); }
    Ref addContainerRefs(uint8_t marker, const Ref* a, const Ref* b, size_t count);
    void appendHeader(LargeByteString& out, uint8_t marker, uint64_t count);
    Ref addContainerValue(const Value& value);

    void streamScalars();

    LargeVector<Entry> m_entries;
    LargeByteString m_scalars; // the scalars' bytes, in the order of their entries (after the streamed ones)
    ByteSink m_sink;
    uint64_t m_streamedScalars = 0; // bytes of scalars given to m_sink and dropped from m_scalars
    LargeVector<Ref> m_pool;
    std::optional<Ref> m_null, m_true, m_false;
    U64Map m_ints, m_reals, m_dates, m_uids;
    // UIDs below kDenseUids (a keyed archive's are numbers of its objects, from 0 up): the
    // reference of each, kNoRef while it has none.
    static constexpr uint64_t kDenseUids = uint64_t(1) << 26;
    static constexpr Ref kNoRef = ~Ref(0);
    LargeVector<Ref> m_denseUids;
    bool m_dedupeContainers = true;
    QHash<QString, Ref> m_strings;
    QHash<QByteArray, Ref> m_datas;
    std::unordered_multimap<ContainerKey, Ref, ContainerKeyHash> m_containers;
    std::unordered_map<const void*, Ref> m_visited; // containers added by addValue, by identity
    std::vector<Value> m_keepAlive;
};

} // namespace platform
