/*
 * Reads and writes property lists in the binary "bplist00" format. For reading, open checks the
 * trailer, objectOfAnyKind describes one object in place in the caller's bytes, and TreeReader
 * follows references from the top object to build a whole Value. For writing, the add methods
 * return references, which are indexes into m_entries; scalar bytes gather in m_scalars and
 * container members in m_pool, so members are added before their container. writeFile then lays
 * out scalars, containers, offset table and trailer, either into one buffer or piece by piece to a
 * sink set with streamTo.
 */
#include "platform/foundation/values/BinaryPlist.h"

#include "platform/foundation/values/Log.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr char kSignature[] = "bplist00";
constexpr int kTrailerSize = 32;
constexpr int kHeaderSize = BinaryPlistReader::kHeaderBytes;
// sizeof counts the terminating zero, hence the minus one.
static_assert(kHeaderSize == sizeof(kSignature) - 1);

uint64_t readBE64(const uint8_t* p) { return BinaryPlistReader::readUnsigned(p, 8); }

// The exact bits serve both as the bytes to write and as the lookup key, so 0.0 and -0.0 remain
// different values.
uint64_t doubleToBits(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

// Writes v big-endian in `width` bytes at p (the widths 1, 2, 4 and 8 in one store). Inlined, so
// that a loop over references of one width is a loop of plain stores.
[[gnu::always_inline]] inline void putBE(uint8_t* p, uint64_t v, int width)
{
    // The swapped stores assume a little-endian host. They go through memcpy because p may have
    // any alignment.
    switch (width) {
    case 1: *p = uint8_t(v); return;
    case 2: {
        const uint16_t x = __builtin_bswap16(uint16_t(v));
        std::memcpy(p, &x, 2);
        return;
    }
    case 4: {
        const uint32_t x = __builtin_bswap32(uint32_t(v));
        std::memcpy(p, &x, 4);
        return;
    }
    case 8: {
        const uint64_t x = __builtin_bswap64(v);
        std::memcpy(p, &x, 8);
        return;
    }
    default:
        for (int b = width - 1; b >= 0; --b) {
            p[b] = uint8_t(v & 0xFF);
            v >>= 8;
        }
    }
}

// Appends a marker byte and v big-endian in `width` bytes.
void appendMarked(LargeByteString& out, uint8_t marker, uint64_t v, int width)
{
    const size_t at = out.size();
    out.resize(at + 1 + size_t(width));
    // Taken after the resize, which may move the buffer.
    uint8_t* p = reinterpret_cast<uint8_t*>(out.data()) + at;
    *p = marker;
    putBE(p + 1, v, width);
}

// The smallest of the sizes 1, 2, 4, 8 that holds v.
int sizeFor(uint64_t v)
{
    // 255 takes one byte and 256 takes two. The writer uses this for integers, counts, references
    // and offsets, so their widths are 1, 2, 4 or 8.
    if (v < (1u << 8)) return 1;
    if (v < (1u << 16)) return 2;
    if (v < (uint64_t(1) << 32)) return 4;
    return 8;
}

} // namespace

// ---- Reader ------------------------------------------------------------------------------------

bool BinaryPlistReader::fail(Error* error, const char* text)
{
    return setError(error, QString::fromLatin1(kArchiveErrorDomain), kFileReadCorruptFileError,
                    QStringLiteral("Corrupt binary property list: %1").arg(QString::fromLatin1(text)));
}

// Checks the trailer and takes the layout from it; the objects themselves are checked when they
// are read. Only a pointer to the bytes is kept, so they must outlive the reader and what points
// into them.
bool BinaryPlistReader::open(const QByteArray& bytes, Error* error, const BinaryPlistLimits& limits)
{
    m_bytes = reinterpret_cast<const uint8_t*>(bytes.constData());
    m_size = uint64_t(bytes.size());
    // Stays 0 if a check below fails, so that every reference is then out of range.
    m_count = 0;
    // The smallest possible file has 42 bytes: 8 of signature, one object byte, one offset byte
    // and the 32-byte trailer.
    if (m_size < uint64_t(kHeaderSize + 1 + 1 + kTrailerSize) || std::memcmp(m_bytes, kSignature, 8) != 0)
        return fail(error, "not a binary property list");
    // The trailer has the two sizes at bytes 6 and 7, then the object count, the top object and
    // the table's offset as 8-byte big-endian numbers. writeFile writes the same layout.
    const uint8_t* t = m_bytes + m_size - kTrailerSize;
    const int offsetSize = t[6];
    const int refSize = t[7];
    const uint64_t count = readBE64(t + 8);
    const uint64_t top = readBE64(t + 16);
    const uint64_t tableOffset = readBE64(t + 24);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return fail(error, "bad sizes in trailer");
    if (count == 0 || count > limits.maxObjects) return fail(error, "object count out of range");
    if (top >= count) return fail(error, "top object out of range");
    const uint64_t tableEnd = m_size - kTrailerSize;
    // The table has to leave room for at least one object byte after the signature and has to
    // start before the trailer.
    if (tableOffset < uint64_t(kHeaderSize + 1) || tableOffset >= tableEnd)
        return fail(error, "offset table out of range");
    // Dividing the room avoids the overflow that count times offsetSize could have. With 10 bytes
    // and 2-byte offsets, up to 5 objects fit.
    if (count > (tableEnd - tableOffset) / uint64_t(offsetSize)) return fail(error, "offset table truncated");
    m_count = count;
    m_top = top;
    m_tableOffset = tableOffset;
    m_offsetSize = offsetSize;
    m_refSize = refSize;
    // The bits of a 64-bit word that a number of this size leaves unused: 48 for 2 bytes, 0 for 8.
    m_offsetShift = unsigned(64 - 8 * offsetSize);
    m_refShift = unsigned(64 - 8 * refSize);
    return true;
}

// Finds the object through the offset table and describes it without copying: its data points into
// the file's bytes. *out is written only on success.
bool BinaryPlistReader::objectOfAnyKind(uint64_t ref, Object* out, Error* error) const
{
    if (ref >= m_count) return fail(error, "object reference out of range");
    // Within the file, because open checked that the table holds m_count offsets.
    const uint64_t offset = readUnsigned(m_bytes + m_tableOffset + ref * uint64_t(m_offsetSize), m_offsetSize);
    // Objects lie between the signature and the table. This also keeps the subtraction for avail
    // from going below zero.
    if (offset < uint64_t(kHeaderSize) || offset >= m_tableOffset) return fail(error, "object offset out of range");
    const uint8_t* p = m_bytes + offset;
    uint64_t avail = m_tableOffset - offset - 1; // bytes after the marker
    const uint8_t marker = *p++;
    // The high half of the marker is the type; the low half is a size, a count or a detail of the
    // type.
    const int high = marker >> 4, low = marker & 0x0F;
    Object o;
    switch (high) {
    case 0x0:
        if (low == 0x0) o.kind = Kind::Null;
        else if (low == 0x8 || low == 0x9) {
            o.kind = Kind::Bool;
            o.boolValue = low == 0x9;
        } else
            return fail(error, "unknown object type");
        *out = o;
        return true;
    case 0x1:
        if (low > 4) return fail(error, "integer too wide");
        o.kind = Kind::Int;
        // The low half is a power of two: marker 0x12 is an integer of 4 bytes, and 0x14 one of
        // 16.
        o.width = uint8_t(1u << low);
        break;
    case 0x2:
        if (low != 2 && low != 3) return fail(error, "bad real size");
        o.kind = Kind::Real;
        o.width = uint8_t(1u << low);
        break;
    case 0x3:
        if (low != 3) return fail(error, "bad date");
        o.kind = Kind::Date;
        o.width = 8;
        break;
    case 0x8:
        if (low > 7) return fail(error, "UID too wide");
        o.kind = Kind::Uid;
        // Unlike integers, a UID stores its width less one: 0x81 has 2 bytes.
        o.width = uint8_t(low + 1);
        break;
    case 0x4: o.kind = Kind::Data; break;
    case 0x5: o.kind = Kind::AsciiString; break;
    case 0x6: o.kind = Kind::Utf16String; break;
    case 0xA: o.kind = Kind::Array; break;
    case 0xC: o.kind = Kind::Set; break;
    case 0xD: o.kind = Kind::Dictionary; break;
    default: return fail(error, "unknown object type");
    }
    // The kinds with a fixed width end here; the rest carry a count.
    if (o.width) {
        if (avail < o.width) return fail(error, "object runs past the end");
        o.data = p;
        *out = o;
        return true;
    }
    uint64_t count = uint64_t(low);
    // A low half of 15 means that the count follows as an integer object: 5F 11 01 2C starts an
    // ASCII string of 300 characters.
    if (low == 0x0F) {
        if (avail < 1) return fail(error, "object runs past the end");
        const uint8_t intMarker = *p++;
        --avail;
        if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3) return fail(error, "bad count");
        const int width = 1 << (intMarker & 0x0F);
        if (avail < uint64_t(width)) return fail(error, "object runs past the end");
        count = readUnsigned(p, width);
        p += width;
        avail -= uint64_t(width);
    }
    // The bytes one counted element takes: 2 for a UTF-16 unit, one reference for a member, two
    // for a dictionary pair.
    uint64_t unit = 1;
    switch (o.kind) {
    case Kind::Utf16String: unit = 2; break;
    case Kind::Array:
    case Kind::Set: unit = uint64_t(m_refSize); break;
    case Kind::Dictionary: unit = 2 * uint64_t(m_refSize); break;
    default: break;
    }
    // A division again, because a corrupt count times unit could wrap around and pass.
    if (count > avail / unit) return fail(error, "object runs past the end");
    o.count = count;
    o.data = p;
    *out = o;
    return true;
}

// Reads a 16-byte integer. When the value does not fit in int64_t, it sets *beyond64, gives the
// nearest double and returns the limit on the value's side. Both out pointers may be null.
int64_t BinaryPlistReader::wideIntValue(const Object& o, bool* beyond64, double* asDouble)
{
    if (beyond64) *beyond64 = false;
    // 128-bit form: written for unsigned values beyond the signed 64-bit range.
    const uint64_t hi = readBE64(o.data), lo = readBE64(o.data + 8);
    // The value fits when the high half only repeats the sign bit of the low half. A high half of
    // 0 with a low half of 2^63 does not fit.
    if ((hi == 0 && lo <= uint64_t(INT64_MAX)) || (hi == ~uint64_t(0) && lo > uint64_t(INT64_MAX))) return int64_t(lo);
    if (beyond64) *beyond64 = true;
    // The high half carries the sign and counts in units of 2^64.
    if (asDouble) *asDouble = double(int64_t(hi)) * 18446744073709551616.0 + double(lo);
    return hi == 0 ? INT64_MAX : (int64_t(hi) < 0 ? INT64_MIN : INT64_MAX);
}

QString BinaryPlistReader::stringValue(const Object& o)
{
    if (o.kind == Kind::AsciiString) return QString::fromLatin1(reinterpret_cast<const char*>(o.data), qsizetype(o.count));
    if (o.kind != Kind::Utf16String) return QString();
    // May stay uninitialized, as the loop fills every unit. The count is in UTF-16 units, not
    // bytes.
    QString s(qsizetype(o.count), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(s.data());
    for (uint64_t i = 0; i < o.count; ++i) d[i] = char16_t((o.data[2 * i] << 8) | o.data[2 * i + 1]);
    return s;
}

bool BinaryPlistReader::stringEquals(const Object& o, QAnyStringView text)
{
    // The plain form is compared in place; only UTF-16 text is turned into a string first.
    if (o.kind == Kind::AsciiString)
        return QAnyStringView::equal(text, QLatin1String(reinterpret_cast<const char*>(o.data), qsizetype(o.count)));
    if (o.kind == Kind::Utf16String) return QAnyStringView::equal(text, stringValue(o));
    return false;
}

Value BinaryPlistReader::scalarValue(const Object& o)
{
    switch (o.kind) {
    case Kind::Null: return Value();
    case Kind::Bool: return Value(o.boolValue);
    case Kind::Int: {
        bool beyond = false;
        double d = 0;
        int64_t i = intValue(o, &beyond, &d);
        // An integer beyond 64 bits becomes a double, which keeps its size but not all its digits.
        return beyond ? Value(d) : Value(i);
    }
    case Kind::Real: return Value(realValue(o));
    case Kind::Date: return Value(Date(realValue(o)));
    case Kind::Data: return Value(dataValue(o));
    case Kind::AsciiString:
    case Kind::Utf16String: return Value(stringValue(o));
    case Kind::Uid: return Value::uid(uidValue(o));
    // Containers have no scalar form and give a null value; TreeReader handles them itself.
    default: return Value();
    }
}

// ---- Whole-value reading -----------------------------------------------------------------------

namespace {

// Builds a Value depth first and remembers the result of each object it read. An object that many
// containers refer to is thus read once, which keeps the work from multiplying in a file of
// heavily shared containers.
class TreeReader {
public:
    TreeReader(const BinaryPlistReader& r, const BinaryPlistLimits& limits, Error* error)
        : m_r(r), m_limits(limits), m_error(error), m_state(r.objectCount(), 0), m_memo(r.objectCount())
    {
    }

    bool read(uint64_t ref, int depth, Value* out)
    {
        // ref must be below the object count, since m_state is indexed before the object is looked
        // up.
        if (m_state[ref] == 2) {
            *out = m_memo[ref];
            return true;
        }
        // Still being read means that the object is one of its own ancestors; going on would never
        // end.
        if (m_state[ref] == 1) return fail("cyclic reference");
        if (depth > m_limits.maxDepth) return fail("nesting too deep");
        BinaryPlistReader::Object o;
        if (!m_r.object(ref, &o, m_error)) return false;
        Value v;
        switch (o.kind) {
        case BinaryPlistReader::Kind::Array:
        case BinaryPlistReader::Kind::Set: {
            // Only containers are marked, as a scalar cannot lead back to itself.
            m_state[ref] = 1;
            ValueArray members;
            members.reserve(size_t(o.count));
            for (uint64_t i = 0; i < o.count; ++i) {
                uint64_t child = 0;
                if (!m_r.memberRef(o, i, &child, m_error)) return false;
                Value m;
                if (!read(child, depth + 1, &m)) return false;
                members.push_back(std::move(m));
            }
            v = o.kind == BinaryPlistReader::Kind::Set ? Value::setOfDistinct(std::move(members)) : Value(std::move(members));
            break;
        }
        case BinaryPlistReader::Kind::Dictionary: {
            m_state[ref] = 1;
            ValueDictionary d;
            for (uint64_t i = 0; i < o.count; ++i) {
                uint64_t k = 0, val = 0;
                if (!m_r.keyRef(o, i, &k, m_error) || !m_r.valueRef(o, i, &val, m_error)) return false;
                BinaryPlistReader::Object ko;
                // Keys are looked up directly, not through read, because they must be strings and
                // need no place in the memo.
                if (!m_r.object(k, &ko, m_error)) return false;
                if (ko.kind != BinaryPlistReader::Kind::AsciiString && ko.kind != BinaryPlistReader::Kind::Utf16String)
                    return fail("dictionary key is not a string");
                Value m;
                if (!read(val, depth + 1, &m)) return false;
                d.insert(BinaryPlistReader::stringValue(ko), std::move(m));
            }
            v = Value(std::move(d));
            break;
        }
        default: v = BinaryPlistReader::scalarValue(o); break;
        }
        // Marked as read only once complete, so that a half-built container is never handed out.
        m_state[ref] = 2;
        m_memo[ref] = v;
        *out = std::move(v);
        return true;
    }

private:
    bool fail(const char* text)
    {
        return setError(m_error, QString::fromLatin1(kArchiveErrorDomain), kFileReadCorruptFileError,
                        QStringLiteral("Corrupt binary property list: %1").arg(QString::fromLatin1(text)));
    }

    const BinaryPlistReader& m_r;
    const BinaryPlistLimits& m_limits;
    Error* m_error;
    std::vector<uint8_t> m_state; // 0 unread, 1 being read, 2 read
    std::vector<Value> m_memo;
};

} // namespace

std::optional<Value> BinaryPlist::read(const QByteArray& bytes, Error* error, const BinaryPlistLimits& limits)
{
    BinaryPlistReader reader;
    if (!reader.open(bytes, error, limits)) return std::nullopt;
    // The reader and the limits are held by reference and have to outlive the tree.
    TreeReader tree(reader, limits, error);
    Value v;
    if (!tree.read(reader.topObject(), 0, &v)) return std::nullopt;
    return v;
}

QByteArray BinaryPlist::write(const Value& root)
{
    BinaryPlistWriter w;
    const auto top = w.addValue(root);
    return w.finish(top);
}

bool BinaryPlist::hasSignature(const QByteArray& bytes)
{
    // Compares only the signature; the rest of the file may still be corrupt, which open and the
    // reads find out.
    return bytes.startsWith(kSignature);
}

// ---- Writer ------------------------------------------------------------------------------------

BinaryPlistWriter::Ref BinaryPlistWriter::newScalar()
{
    // The scalars before this one are complete: a full piece of them can go.
    if (m_sink && m_scalars.size() >= kStreamPieceBytes) streamScalars();
    // Records where the scalar's bytes will start, counted from the first scalar, so this must run
    // before the marker is appended. Marker 0 distinguishes a scalar from a container, and
    // writeFile adds the 8 bytes of the signature.
    m_entries.push_back(Entry{m_streamedScalars + uint64_t(m_scalars.size()), 0, 0});
    return Ref(m_entries.size() - 1);
}

// Writes a count below 15 into the marker itself. A larger one follows as an integer object: 300
// with marker 0x50 gives 5F 11 01 2C.
void BinaryPlistWriter::appendHeader(LargeByteString& out, uint8_t marker, uint64_t count)
{
    if (count < 15) {
        out.push_back(char(marker | count));
        return;
    }
    out.push_back(char(marker | 0x0F));
    const int width = sizeFor(count);
    appendMarked(out, uint8_t(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)), count, width);
}

BinaryPlistWriter::Ref BinaryPlistWriter::addNull()
{
    if (!m_null) {
        m_null = newScalar();
        m_scalars.push_back(char(0x00));
    }
    return *m_null;
}

BinaryPlistWriter::Ref BinaryPlistWriter::addBool(bool b)
{
    // A reference to the slot, so that the first use of either value fills it for later calls.
    auto& slot = b ? m_true : m_false;
    if (!slot) {
        slot = newScalar();
        m_scalars.push_back(char(b ? 0x09 : 0x08));
    }
    return *slot;
}

BinaryPlistWriter::Ref BinaryPlistWriter::addInt(int64_t i)
{
    bool inserted = false;
    // The entry's index is stored before the entry exists, so newScalar has to be the next thing
    // to add an entry. The other lookups of this kind rely on the same order.
    const Ref found = Ref(m_ints.findOrInsert(uint64_t(i), uint32_t(m_entries.size()), &inserted));
    if (!inserted) return found;
    newScalar();
    // The format reads the shorter integers as unsigned, so a negative one takes the full 8 bytes:
    // 200 is 10 C8, while -1 is 13 and eight bytes of FF.
    const int width = i < 0 ? 8 : sizeFor(uint64_t(i));
    appendMarked(m_scalars, uint8_t(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)), uint64_t(i), width);
    return found;
}

BinaryPlistWriter::Ref BinaryPlistWriter::addReal(double d)
{
    const uint64_t bits = doubleToBits(d);
    bool inserted = false;
    // Looked up by bits, so a NaN finds its own equal too, which comparing doubles would not do.
    const Ref found = Ref(m_reals.findOrInsert(bits, uint32_t(m_entries.size()), &inserted));
    if (!inserted) return found;
    newScalar();
    appendMarked(m_scalars, 0x23, bits, 8);
    return found;
}

BinaryPlistWriter::Ref BinaryPlistWriter::addDate(Date date)
{
    const uint64_t bits = doubleToBits(date.timeIntervalSinceReferenceDate);
    // Dates have their own table: the same bits as a real need a different marker.
    bool inserted = false;
    const Ref found = Ref(m_dates.findOrInsert(bits, uint32_t(m_entries.size()), &inserted));
    if (!inserted) return found;
    newScalar();
    appendMarked(m_scalars, 0x33, bits, 8);
    return found;
}

BinaryPlistWriter::Ref BinaryPlistWriter::addUid(uint64_t uid)
{
    Ref found = kNoRef;
    // Small UIDs index a plain vector, where kNoRef means not added yet; larger ones go through a
    // hash table so that the vector stays bounded.
    if (uid < kDenseUids) {
        // UIDs are added nearly in order: most often one more slot at the end, or none.
        while (uid >= m_denseUids.size()) m_denseUids.push_back(kNoRef);
        Ref& slot = m_denseUids[size_t(uid)];
        if (slot != kNoRef) return slot;
        found = slot = Ref(m_entries.size());
    } else {
        bool inserted = false;
        found = Ref(m_uids.findOrInsert(uid, uint32_t(m_entries.size()), &inserted));
        if (!inserted) return found;
    }
    newScalar();
    const int width = sizeFor(uid);
    // The low half is the width less one: UID 300 becomes 81 01 2C.
    appendMarked(m_scalars, uint8_t(0x80 | (width - 1)), uid, width);
    return found;
}

BinaryPlistWriter::Usage BinaryPlistWriter::usage() const
{
    return Usage{m_entries.size(), m_pool.size(), m_ints.size(), m_reals.size(), m_dates.size(), m_denseUids.size()};
}

// Takes counts such as usage() reports and makes room ahead. It changes only capacity, so a wrong
// estimate costs memory or time but not correctness.
void BinaryPlistWriter::reserve(const Usage& total)
{
    m_entries.reserve(size_t(total.entries));
    m_pool.reserve(size_t(total.poolRefs));
    m_ints.reserve(size_t(total.ints));
    m_reals.reserve(size_t(total.reals));
    m_dates.reserve(size_t(total.dates));
    // Capped because addUid never grows this vector beyond kDenseUids.
    m_denseUids.reserve(size_t(std::min(total.denseUids, kDenseUids)));
}

BinaryPlistWriter::Ref BinaryPlistWriter::addData(const QByteArray& bytes)
{
    auto it = m_datas.constFind(bytes);
    if (it != m_datas.constEnd()) return *it;
    const Ref r = newScalar();
    // The header goes into the buffer first; the streaming branch then empties the buffer, so the
    // header reaches the sink ahead of its data.
    appendHeader(m_scalars, 0x40, uint64_t(bytes.size()));
    if (m_sink && size_t(bytes.size()) >= kStreamPieceBytes) {
        // Streaming, large data goes to the sink as it is instead of through the scalars' buffer.
        streamScalars();
        m_sink(bytes.constData(), size_t(bytes.size()));
        // Bytes that bypassed the buffer must be counted too, or the offsets of all later scalars
        // would be wrong.
        m_streamedScalars += uint64_t(bytes.size());
    } else {
        m_scalars.append(bytes.constData(), size_t(bytes.size()));
    }
    m_datas.insert(bytes, r);
    return r;
}

BinaryPlistWriter::Ref BinaryPlistWriter::addString(const QString& s)
{
    auto it = m_strings.constFind(s);
    if (it != m_strings.constEnd()) return *it;
    const Ref r = newScalar();
    // One unit of 0x80 or above makes the whole string UTF-16, since a string object has a single
    // form.
    bool ascii = true;
    for (QChar c : s)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        appendHeader(m_scalars, 0x50, uint64_t(s.size()));
        const size_t start = m_scalars.size();
        m_scalars.resize(start + size_t(s.size()));
        char* d = m_scalars.data() + start;
        for (qsizetype i = 0; i < s.size(); ++i) d[i] = char(s.at(i).unicode());
    } else {
        // The count is in UTF-16 units, though each takes two bytes: a lone U+00E9 is written 61
        // 00 E9.
        appendHeader(m_scalars, 0x60, uint64_t(s.size()));
        for (QChar c : s) {
            m_scalars.push_back(char(c.unicode() >> 8));
            m_scalars.push_back(char(c.unicode() & 0xFF));
        }
    }
    m_strings.insert(s, r);
    return r;
}

// Adds an array, set or dictionary given the references of its members. For a dictionary, a holds
// the keys and b the values; otherwise b is null. Only the references are kept, and the header is
// made in writeFile, once the reference size is known.
BinaryPlistWriter::Ref BinaryPlistWriter::addContainerRefs(uint8_t marker, const Ref* a, const Ref* b, size_t count)
{
    BR_ASSERT(count <= UINT32_MAX);
    ContainerKey key{marker, uint64_t(count), 0};
    if (m_dedupeContainers) {
        // Hash of the member references; equal containers are written once.
        uint64_t h = 1469598103934665603ull;
        // Order counts: two sets with the same members in a different order are written
        // separately.
        for (size_t i = 0; i < count; ++i) h = (h ^ a[i]) * 1099511628211ull;
        if (b)
            for (size_t i = 0; i < count; ++i) h = (h ^ b[i]) * 1099511628211ull;
        key.hash = h;
        auto range = m_containers.equal_range(key);
        for (auto it = range.first; it != range.second; ++it) {
            const Entry& e = m_entries[it->second];
            const Ref* p = m_pool.data() + e.where();
            // Equal hashes do not prove equal members, so the references in the pool are compared
            // before an entry is reused.
            if (std::equal(a, a + count, p) && (!b || std::equal(b, b + count, p + count))) return it->second;
        }
    }
    // Must come before the inserts, as the pool's size is now the place where this container's
    // references will start.
    m_entries.push_back(Entry{uint64_t(m_pool.size()), uint32_t(count), marker});
    m_pool.insert(m_pool.end(), a, a + count);
    // The values follow all the keys, the order in which the format stores a dictionary.
    if (b) m_pool.insert(m_pool.end(), b, b + count);
    const Ref r = Ref(m_entries.size() - 1);
    if (m_dedupeContainers) m_containers.emplace(key, r);
    return r;
}

BinaryPlistWriter::Ref BinaryPlistWriter::addDictionary(const std::vector<Ref>& keys, const std::vector<Ref>& values)
{
    BR_ASSERT(keys.size() == values.size());
    // If the lengths differ, the smaller one keeps the reads within both lists.
    return addContainerRefs(0xD0, keys.data(), values.data(), std::min(keys.size(), values.size()));
}

BinaryPlistWriter::Ref BinaryPlistWriter::addDictionary(const Ref* keys, const Ref* values, size_t count)
{
    return addContainerRefs(0xD0, keys, values, count);
}

BinaryPlistWriter::Ref BinaryPlistWriter::addValue(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null: return addNull();
    case Value::Type::Bool: return addBool(value.toBool());
    case Value::Type::Int: return addInt(value.toInt());
    case Value::Type::Double: return addReal(value.toDouble());
    case Value::Type::String: return addString(value.toString());
    case Value::Type::Date: return addDate(value.toDate());
    case Value::Type::Data: return addData(value.toData());
    case Value::Type::Uid: return addUid(value.toUid());
    case Value::Type::Array:
    case Value::Type::Set:
    case Value::Type::Dictionary: {
        // The same container (shared, not only equal) is visited once: a graph of shared
        // containers is written in time linear in its distinct parts.
        const void* identity = value.isDictionary() ? static_cast<const void*>(&value.toDictionary())
                                                    : static_cast<const void*>(&value.toArray());
        auto it = m_visited.find(identity);
        if (it != m_visited.end()) return it->second;
        // Adds all members through recursion, which changes m_visited, so the iterator from the
        // lookup is not used after it.
        const Ref r = addContainerValue(value);
        m_visited.emplace(identity, r);
        m_keepAlive.push_back(value); // keeps the address from being reused by another container
        return r;
    }
    case Value::Type::Object:
        // A null takes the object's place, so that the references around it still point at
        // something.
        BR_ASSERT(!"an object reference has no property-list form");
        return addNull();
    }
    return addNull();
}

BinaryPlistWriter::Ref BinaryPlistWriter::addContainerValue(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Array:
    case Value::Type::Set: {
        std::vector<Ref> refs;
        refs.reserve(value.toArray().size());
        // Members come first, so a container's index is higher than those of its members.
        for (const auto& m : value.toArray()) refs.push_back(addValue(m));
        return value.isSet() ? addSet(refs) : addArray(refs);
    }
    case Value::Type::Dictionary: {
        std::vector<Ref> keys, values;
        keys.reserve(size_t(value.toDictionary().size()));
        values.reserve(size_t(value.toDictionary().size()));
        for (const auto& [k, v] : value.toDictionary()) {
            keys.push_back(addString(k));
            values.push_back(addValue(v));
        }
        return addDictionary(keys, values);
    }
    // addValue passes only containers here, so this does not loop.
    default: return addValue(value);
    }
}

// The bytes of the file as writeFile lays them out, in order. Whole: into one buffer of the file's
// size, written in place. Streamed: gathered in a piece buffer that goes to the sink whenever it
// cannot take what comes next, so the consumer works on the front while the rest is laid out and
// the rest is never held whole.
class BinaryPlistWriter::FileOut {
public:
    static constexpr size_t kPieceBytes = kStreamPieceBytes;

    // The whole file into a buffer of its size, laid out as `layout` says (worked out once, to size the buffer).
    FileOut(uint8_t* whole, const Layout& layout) : m_layout(layout), m_begin(whole), m_p(whole), m_end(whole + layout.size) {}
    // Keeps a pointer to the sink, which must outlive this object. No layout is known in this
    // form.
    explicit FileOut(const ByteSink& sink) : m_sink(&sink), m_piece(kPieceBytes)
    {
        m_begin = m_p = reinterpret_cast<uint8_t*>(m_piece.data());
        m_end = m_begin + kPieceBytes;
    }

    // Room for n bytes (at most kPieceBytes) from the returned pointer on; done(end) ends the write.
    uint8_t* room(size_t n)
    {
        // Flushing makes the whole piece free when streaming. With a whole buffer it frees
        // nothing, and the assert then shows that the layout was too small.
        if (size_t(m_end - m_p) < n) {
            flush();
            BR_ASSERT(size_t(m_end - m_p) >= n);
        }
        return m_p;
    }
    // end may lie before the end of the room asked for, so callers can ask for the largest size
    // and use less.
    void done(uint8_t* end) { m_p = end; }
    // Bytes of room at the write position, at least kPieceBytes / 2 after a flush when streaming.
    size_t available() const { return size_t(m_end - m_p); }
    // Many bytes in order: streamed, they go to the sink as they are (after what is gathered).
    void put(const char* data, size_t size)
    {
        if (m_sink) {
            // What was gathered comes earlier in the file, so it has to leave first.
            flush();
            if (size) (*m_sink)(data, size);
            return;
        }
        BR_ASSERT(available() >= size);
        std::memcpy(m_p, data, size);
        m_p += size;
    }
    void flush()
    {
        // Has no effect on a whole buffer, whose bytes are already in their final place.
        if (m_sink && m_p > m_begin) (*m_sink)(reinterpret_cast<const char*>(m_begin), size_t(m_p - m_begin));
        if (m_sink) m_p = m_begin;
    }
    // A whole buffer must end up exactly full, as it was created uninitialized and sized by
    // layout().
    bool filled() const { return m_sink || m_p == m_end; }
    const std::optional<Layout>& knownLayout() const { return m_layout; }

private:
    std::optional<Layout> m_layout;
    const ByteSink* m_sink = nullptr;
    std::vector<char> m_piece;
    uint8_t* m_begin = nullptr;
    uint8_t* m_p = nullptr;
    uint8_t* m_end = nullptr;
};

QByteArray BinaryPlistWriter::finish(Ref top)
{
    // A list needs a top object, and open refuses a count of 0. This has to come before layout(),
    // which counts the entries.
    if (m_entries.empty()) top = addNull();
    const Layout l = layout();
    QByteArray out(qsizetype(l.size), Qt::Uninitialized);
    FileOut file(reinterpret_cast<uint8_t*>(out.data()), l);
    writeFile(top, file);
    return out;
}

LargeByteString BinaryPlistWriter::finishLarge(Ref top)
{
    if (m_entries.empty()) top = addNull();
    const Layout l = layout();
    LargeByteString out;
    out.resize(size_t(l.size));
    FileOut file(reinterpret_cast<uint8_t*>(out.data()), l);
    writeFile(top, file);
    return out;
}

// From here on full pieces of scalars go out while objects are still being added. The signature is
// sent at once because it is the start of the file. Only one sink can be set, and finishStreaming
// ends the file.
void BinaryPlistWriter::streamTo(ByteSink sink)
{
    BR_ASSERT(!m_sink);
    m_sink = std::move(sink);
    m_sink(kSignature, 8);
}

void BinaryPlistWriter::streamScalars()
{
    m_sink(m_scalars.data(), m_scalars.size());
    // Counted before the buffer is cleared, so that newScalar goes on giving offsets from the
    // first scalar.
    m_streamedScalars += m_scalars.size();
    m_scalars.clear(); // its room is used again for the next piece
}

void BinaryPlistWriter::finishStreaming(Ref top)
{
    if (!BR_ASSERT(m_sink)) return;
    if (m_entries.empty()) top = addNull();
    FileOut file(m_sink);
    writeFile(top, file);
}

namespace {
// One byte, or the marker, an integer marker and the count's bytes: 4 for a count of 300. It must
// agree with the headers writeFile makes.
uint64_t containerHeaderSize(uint64_t count) { return count < 15 ? 1 : 2 + uint64_t(sizeFor(count)); }
} // namespace

// Works out the file's sizes without writing. A list holding just null has its table at 9, needs
// 1-byte offsets and references, and takes 9 + 1 + 32 = 42 bytes.
BinaryPlistWriter::Layout BinaryPlistWriter::layout() const
{
    const uint64_t count = m_entries.size();
    // Sized for the count, which is above every reference in the file.
    const int refSize = sizeFor(count);
    uint64_t end = 8 + m_streamedScalars + uint64_t(m_scalars.size());
    for (const Entry& e : m_entries) {
        if (e.marker == 0) continue;
        const uint64_t refs = e.marker == 0xD0 ? 2 * uint64_t(e.count) : e.count;
        end += containerHeaderSize(e.count) + refs * uint64_t(refSize);
    }
    // The table's own offset is above every object's offset, so a size that holds it holds them
    // all.
    const int offsetSize = sizeFor(end);
    return Layout{end, offsetSize, refSize, end + count * uint64_t(offsetSize) + 32};
}

// The file is the signature, the scalars' bytes (kept in the order of their entries), the
// containers in the order of their entries, the offset table and the trailer. The containers'
// offsets follow from their sizes, so the table is worked out again as it is written instead of
// being kept.
void BinaryPlistWriter::writeFile(Ref top, FileOut& out)
{
    // The reference size follows from the count; the offset size from where the containers end,
    // which the first pass below finds (streamed, nothing needs it sooner: no pass of its own).
    const uint64_t count = m_entries.size();
    const int refSize = sizeFor(count);
    const uint64_t scalarsEnd = 8 + m_streamedScalars + uint64_t(m_scalars.size());
    if (!m_sink) out.put(kSignature, 8); // streaming, the signature and the streamed scalars are out already
    // Scalars come first, in the order of their entries, so the offsets noted by newScalar hold.
    out.put(m_scalars.data(), m_scalars.size());

    // Headers are at most 10 bytes; references are written in runs that fit the room there is.
    constexpr size_t kMaxHeader = 10;
    uint64_t containerBytes = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const Entry& e = m_entries[i];
        // Scalars are out already; their entries matter again for the offset table.
        if (e.marker == 0) continue;
        uint8_t* p = out.room(kMaxHeader);
        const uint8_t* const header = p;
        if (e.count < 15) {
            *p++ = uint8_t(e.marker | e.count);
        } else {
            *p++ = uint8_t(e.marker | 0x0F);
            const int width = sizeFor(e.count);
            *p++ = uint8_t(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3));
            putBE(p, e.count, width);
            p += width;
        }
        out.done(p);
        const uint64_t refs = e.marker == 0xD0 ? 2 * uint64_t(e.count) : e.count;
        containerBytes += uint64_t(p - header) + refs * uint64_t(refSize);
        const Ref* r = m_pool.data() + e.where();
        for (uint64_t j = 0; j < refs;) {
            // As many references as fit the room left. When not even one fits, a run of up to a
            // whole piece is asked for, which makes room() flush.
            uint64_t run = std::min<uint64_t>(refs - j, out.available() / size_t(refSize));
            if (run == 0) run = std::min<uint64_t>(refs - j, FileOut::kPieceBytes / size_t(refSize));
            p = out.room(size_t(run) * size_t(refSize));
            const Ref* from = r + j;
            // Each case passes a constant width, so that the inlined putBE comes down to one kind
            // of store per loop.
            switch (refSize) {
            case 1:
                for (uint64_t k = 0; k < run; ++k) *p++ = uint8_t(from[k]);
                break;
            case 2:
                for (uint64_t k = 0; k < run; ++k, p += 2) putBE(p, from[k], 2);
                break;
            case 4:
                for (uint64_t k = 0; k < run; ++k, p += 4) putBE(p, from[k], 4);
                break;
            default:
                for (uint64_t k = 0; k < run; ++k, p += refSize) putBE(p, from[k], refSize);
            }
            out.done(p);
            j += run;
        }
    }

    const uint64_t tableOffset = scalarsEnd + containerBytes;
    const int offsetSize = sizeFor(tableOffset);
    // The buffer was sized from layout(), so a difference here means that the two calculations no
    // longer agree.
    if (out.knownLayout()) BR_ASSERT(out.knownLayout()->tableOffset == tableOffset && out.knownLayout()->offsetSize == offsetSize);
    const size_t perRun = FileOut::kPieceBytes / size_t(offsetSize);
    // The second pass repeats the first one's order and sizes: a container starts where the one
    // before it ended.
    uint64_t containerAt = scalarsEnd;
    for (uint64_t i = 0; i < count;) {
        uint64_t run = std::min<uint64_t>(count - i, out.available() / size_t(offsetSize));
        if (run == 0) run = std::min<uint64_t>(count - i, perRun);
        uint8_t* p = out.room(size_t(run) * size_t(offsetSize));
        for (const uint64_t last = i + run; i < last; ++i, p += offsetSize) {
            const Entry& e = m_entries[i];
            if (e.marker == 0) {
                // The recorded place starts at the first scalar, which follows the 8 bytes of the
                // signature.
                putBE(p, 8 + e.where(), offsetSize);
                continue;
            }
            putBE(p, containerAt, offsetSize);
            const uint64_t refs = e.marker == 0xD0 ? 2 * uint64_t(e.count) : e.count;
            containerAt += containerHeaderSize(e.count) + refs * uint64_t(refSize);
        }
        out.done(p);
    }
    // Both passes have to arrive at the same end, or the offsets just written are wrong.
    BR_ASSERT(containerAt == tableOffset);

    // Six zero bytes, the two sizes and three 8-byte numbers make up the 32 bytes that open reads
    // from the end.
    uint8_t* p = out.room(32);
    std::memset(p, 0, 6);
    p += 6;
    *p++ = uint8_t(offsetSize);
    *p++ = uint8_t(refSize);
    putBE(p, count, 8);
    putBE(p + 8, top, 8);
    putBE(p + 16, tableOffset, 8);
    out.done(p + 24);
    // Sends the last piece, which would otherwise stay in the buffer when streaming.
    out.flush();
    BR_ASSERT(out.filled());
}

} // namespace platform
