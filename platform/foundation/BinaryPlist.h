#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

// Bounds applied to every binary property list that is read. A file beyond them is refused.
struct BinaryPlistLimits {
    uint64_t maxObjects = 64u * 1024u * 1024u; // objects in the offset table
    int maxDepth = 512;                         // nesting of containers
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

    // The header of object `ref`; false when it is out of range or malformed.
    bool object(uint64_t ref, Object* out, Error* error) const;
    // Member i of an array/set, or key i / value i of a dictionary. The caller has checked i < count.
    // Returns false when the stored reference is out of range.
    bool memberRef(const Object& container, uint64_t i, uint64_t* ref, Error* error) const
    {
        uint64_t r = readUnsigned(container.data + i * uint64_t(m_refSize), m_refSize);
        if (r >= m_count) return fail(error, "object reference out of range");
        *ref = r;
        return true;
    }
    bool keyRef(const Object& dict, uint64_t i, uint64_t* ref, Error* error) const { return memberRef(dict, i, ref, error); }
    bool valueRef(const Object& dict, uint64_t i, uint64_t* ref, Error* error) const
    {
        return memberRef(dict, dict.count + i, ref, error);
    }

    // Scalar accessors on a checked header.
    static int64_t intValue(const Object& o, bool* beyond64 = nullptr, double* asDouble = nullptr);
    static double realValue(const Object& o);
    static uint64_t uidValue(const Object& o) { return readUnsigned(o.data, o.width); }
    static QString stringValue(const Object& o);
    static QByteArray dataValue(const Object& o) { return QByteArray(reinterpret_cast<const char*>(o.data), qsizetype(o.count)); }
    // True when the string object holds exactly this text.
    static bool stringEquals(const Object& o, QAnyStringView text);
    // A scalar object as a value (null for containers).
    static Value scalarValue(const Object& o);

    static uint64_t readUnsigned(const uint8_t* p, int width)
    {
        uint64_t v = 0;
        for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
        return v;
    }

private:
    static bool fail(Error* error, const char* text);

    const uint8_t* m_bytes = nullptr;
    uint64_t m_size = 0;
    uint64_t m_count = 0;
    uint64_t m_top = 0;
    uint64_t m_tableOffset = 0;
    int m_offsetSize = 0;
    int m_refSize = 0;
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
    QByteArray finish(Ref top);

private:
    struct Entry {
        uint8_t marker;      // 0 for scalars (bytes already in m_scalars)
        uint32_t poolIndex;  // containers: first ref in m_pool (keys, then values)
        uint64_t count;      // containers: members or pairs
        uint64_t offset;     // scalars: offset in m_scalars
    };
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
    void appendHeader(QByteArray& out, uint8_t marker, uint64_t count);
    Ref addContainerValue(const Value& value);

    std::vector<Entry> m_entries;
    QByteArray m_scalars;
    std::vector<Ref> m_pool;
    std::optional<Ref> m_null, m_true, m_false;
    std::unordered_map<int64_t, Ref> m_ints;
    std::unordered_map<uint64_t, Ref> m_reals;
    std::unordered_map<uint64_t, Ref> m_dates;
    std::unordered_map<uint64_t, Ref> m_uids;
    QHash<QString, Ref> m_strings;
    QHash<QByteArray, Ref> m_datas;
    std::unordered_multimap<ContainerKey, Ref, ContainerKeyHash> m_containers;
    std::unordered_map<const void*, Ref> m_visited; // containers added by addValue, by identity
    std::vector<Value> m_keepAlive;
};

} // namespace platform
