#include "platform/foundation/values/BinaryPlist.h"

#include "platform/foundation/values/Log.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr char kSignature[] = "bplist00";
constexpr int kTrailerSize = 32;
constexpr int kHeaderSize = 8;

uint64_t readBE64(const uint8_t* p) { return BinaryPlistReader::readUnsigned(p, 8); }

double bitsToDouble(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

uint64_t doubleToBits(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

// Writes v big-endian in `width` bytes at p (the widths 1, 2, 4 and 8 in one store).
void putBE(uint8_t* p, uint64_t v, int width)
{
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
    uint8_t* p = reinterpret_cast<uint8_t*>(out.data()) + at;
    *p = marker;
    putBE(p + 1, v, width);
}

// The smallest of the sizes 1, 2, 4, 8 that holds v.
int sizeFor(uint64_t v)
{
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

bool BinaryPlistReader::open(const QByteArray& bytes, Error* error, const BinaryPlistLimits& limits)
{
    m_bytes = reinterpret_cast<const uint8_t*>(bytes.constData());
    m_size = uint64_t(bytes.size());
    m_count = 0;
    if (m_size < uint64_t(kHeaderSize + 1 + 1 + kTrailerSize) || std::memcmp(m_bytes, kSignature, 8) != 0)
        return fail(error, "not a binary property list");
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
    if (tableOffset < uint64_t(kHeaderSize + 1) || tableOffset >= tableEnd)
        return fail(error, "offset table out of range");
    if (count > (tableEnd - tableOffset) / uint64_t(offsetSize)) return fail(error, "offset table truncated");
    m_count = count;
    m_top = top;
    m_tableOffset = tableOffset;
    m_offsetSize = offsetSize;
    m_refSize = refSize;
    return true;
}

bool BinaryPlistReader::object(uint64_t ref, Object* out, Error* error) const
{
    if (ref >= m_count) return fail(error, "object reference out of range");
    const uint64_t offset = readUnsigned(m_bytes + m_tableOffset + ref * uint64_t(m_offsetSize), m_offsetSize);
    if (offset < uint64_t(kHeaderSize) || offset >= m_tableOffset) return fail(error, "object offset out of range");
    const uint8_t* p = m_bytes + offset;
    uint64_t avail = m_tableOffset - offset - 1; // bytes after the marker
    const uint8_t marker = *p++;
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
    if (o.width) {
        if (avail < o.width) return fail(error, "object runs past the end");
        o.data = p;
        *out = o;
        return true;
    }
    uint64_t count = uint64_t(low);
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
    uint64_t unit = 1;
    switch (o.kind) {
    case Kind::Utf16String: unit = 2; break;
    case Kind::Array:
    case Kind::Set: unit = uint64_t(m_refSize); break;
    case Kind::Dictionary: unit = 2 * uint64_t(m_refSize); break;
    default: break;
    }
    if (count > avail / unit) return fail(error, "object runs past the end");
    o.count = count;
    o.data = p;
    *out = o;
    return true;
}

int64_t BinaryPlistReader::intValue(const Object& o, bool* beyond64, double* asDouble)
{
    if (beyond64) *beyond64 = false;
    switch (o.width) {
    case 1:
    case 2:
    case 4: return int64_t(readUnsigned(o.data, o.width)); // narrow forms are unsigned
    case 8: return int64_t(readBE64(o.data));
    default: {
        // 128-bit form: written for unsigned values beyond the signed 64-bit range.
        const uint64_t hi = readBE64(o.data), lo = readBE64(o.data + 8);
        if ((hi == 0 && lo <= uint64_t(INT64_MAX)) || (hi == ~uint64_t(0) && lo > uint64_t(INT64_MAX)))
            return int64_t(lo);
        if (beyond64) *beyond64 = true;
        if (asDouble) *asDouble = double(int64_t(hi)) * 18446744073709551616.0 + double(lo);
        return hi == 0 ? INT64_MAX : (int64_t(hi) < 0 ? INT64_MIN : INT64_MAX);
    }
    }
}

double BinaryPlistReader::realValue(const Object& o)
{
    if (o.width == 4) {
        uint32_t bits = uint32_t(readUnsigned(o.data, 4));
        float f;
        std::memcpy(&f, &bits, 4);
        return double(f);
    }
    return bitsToDouble(readBE64(o.data));
}

QString BinaryPlistReader::stringValue(const Object& o)
{
    if (o.kind == Kind::AsciiString) return QString::fromLatin1(reinterpret_cast<const char*>(o.data), qsizetype(o.count));
    if (o.kind != Kind::Utf16String) return QString();
    QString s(qsizetype(o.count), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(s.data());
    for (uint64_t i = 0; i < o.count; ++i) d[i] = char16_t((o.data[2 * i] << 8) | o.data[2 * i + 1]);
    return s;
}

bool BinaryPlistReader::stringEquals(const Object& o, QAnyStringView text)
{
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
        return beyond ? Value(d) : Value(i);
    }
    case Kind::Real: return Value(realValue(o));
    case Kind::Date: return Value(Date(realValue(o)));
    case Kind::Data: return Value(dataValue(o));
    case Kind::AsciiString:
    case Kind::Utf16String: return Value(stringValue(o));
    case Kind::Uid: return Value::uid(uidValue(o));
    default: return Value();
    }
}

// ---- Whole-value reading -----------------------------------------------------------------------

namespace {

class TreeReader {
public:
    TreeReader(const BinaryPlistReader& r, const BinaryPlistLimits& limits, Error* error)
        : m_r(r), m_limits(limits), m_error(error), m_state(r.objectCount(), 0), m_memo(r.objectCount())
    {
    }

    bool read(uint64_t ref, int depth, Value* out)
    {
        if (m_state[ref] == 2) {
            *out = m_memo[ref];
            return true;
        }
        if (m_state[ref] == 1) return fail("cyclic reference");
        if (depth > m_limits.maxDepth) return fail("nesting too deep");
        BinaryPlistReader::Object o;
        if (!m_r.object(ref, &o, m_error)) return false;
        Value v;
        switch (o.kind) {
        case BinaryPlistReader::Kind::Array:
        case BinaryPlistReader::Kind::Set: {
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
    return bytes.startsWith(kSignature);
}

// ---- Writer ------------------------------------------------------------------------------------

BinaryPlistWriter::Ref BinaryPlistWriter::newScalar()
{
    // The scalars before this one are complete: a full piece of them can go.
    if (m_sink && m_scalars.size() >= kStreamPieceBytes) streamScalars();
    m_entries.push_back(Entry{m_streamedScalars + uint64_t(m_scalars.size()), 0, 0});
    return Ref(m_entries.size() - 1);
}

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
    const Ref found = Ref(m_ints.findOrInsert(uint64_t(i), m_entries.size(), &inserted));
    if (!inserted) return found;
    newScalar();
    const int width = i < 0 ? 8 : sizeFor(uint64_t(i));
    appendMarked(m_scalars, uint8_t(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)), uint64_t(i), width);
    return found;
}

BinaryPlistWriter::Ref BinaryPlistWriter::addReal(double d)
{
    const uint64_t bits = doubleToBits(d);
    bool inserted = false;
    const Ref found = Ref(m_reals.findOrInsert(bits, m_entries.size(), &inserted));
    if (!inserted) return found;
    newScalar();
    appendMarked(m_scalars, 0x23, bits, 8);
    return found;
}

BinaryPlistWriter::Ref BinaryPlistWriter::addDate(Date date)
{
    const uint64_t bits = doubleToBits(date.timeIntervalSinceReferenceDate);
    bool inserted = false;
    const Ref found = Ref(m_dates.findOrInsert(bits, m_entries.size(), &inserted));
    if (!inserted) return found;
    newScalar();
    appendMarked(m_scalars, 0x33, bits, 8);
    return found;
}

BinaryPlistWriter::Ref BinaryPlistWriter::addUid(uint64_t uid)
{
    Ref found = kNoRef;
    if (uid < kDenseUids) {
        if (uid >= m_denseUids.size()) m_denseUids.resize(std::max<size_t>(size_t(uid) + 1, 2 * m_denseUids.size()), kNoRef);
        Ref& slot = m_denseUids[size_t(uid)];
        if (slot != kNoRef) return slot;
        found = slot = Ref(m_entries.size());
    } else {
        bool inserted = false;
        found = Ref(m_uids.findOrInsert(uid, m_entries.size(), &inserted));
        if (!inserted) return found;
    }
    newScalar();
    const int width = sizeFor(uid);
    appendMarked(m_scalars, uint8_t(0x80 | (width - 1)), uid, width);
    return found;
}

BinaryPlistWriter::Ref BinaryPlistWriter::addData(const QByteArray& bytes)
{
    auto it = m_datas.constFind(bytes);
    if (it != m_datas.constEnd()) return *it;
    const Ref r = newScalar();
    appendHeader(m_scalars, 0x40, uint64_t(bytes.size()));
    m_scalars.append(bytes.constData(), size_t(bytes.size()));
    m_datas.insert(bytes, r);
    return r;
}

BinaryPlistWriter::Ref BinaryPlistWriter::addString(const QString& s)
{
    auto it = m_strings.constFind(s);
    if (it != m_strings.constEnd()) return *it;
    const Ref r = newScalar();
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
        appendHeader(m_scalars, 0x60, uint64_t(s.size()));
        for (QChar c : s) {
            m_scalars.push_back(char(c.unicode() >> 8));
            m_scalars.push_back(char(c.unicode() & 0xFF));
        }
    }
    m_strings.insert(s, r);
    return r;
}

BinaryPlistWriter::Ref BinaryPlistWriter::addContainerRefs(uint8_t marker, const Ref* a, const Ref* b, size_t count)
{
    BR_ASSERT(count <= UINT32_MAX);
    ContainerKey key{marker, uint64_t(count), 0};
    if (m_dedupeContainers) {
        // Hash of the member references; equal containers are written once.
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < count; ++i) h = (h ^ a[i]) * 1099511628211ull;
        if (b)
            for (size_t i = 0; i < count; ++i) h = (h ^ b[i]) * 1099511628211ull;
        key.hash = h;
        auto range = m_containers.equal_range(key);
        for (auto it = range.first; it != range.second; ++it) {
            const Entry& e = m_entries[it->second];
            const Ref* p = m_pool.data() + e.where;
            if (std::equal(a, a + count, p) && (!b || std::equal(b, b + count, p + count))) return it->second;
        }
    }
    m_entries.push_back(Entry{uint64_t(m_pool.size()), uint32_t(count), marker});
    m_pool.insert(m_pool.end(), a, a + count);
    if (b) m_pool.insert(m_pool.end(), b, b + count);
    const Ref r = Ref(m_entries.size() - 1);
    if (m_dedupeContainers) m_containers.emplace(key, r);
    return r;
}

BinaryPlistWriter::Ref BinaryPlistWriter::addDictionary(const std::vector<Ref>& keys, const std::vector<Ref>& values)
{
    BR_ASSERT(keys.size() == values.size());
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
        const Ref r = addContainerValue(value);
        m_visited.emplace(identity, r);
        m_keepAlive.push_back(value); // keeps the address from being reused by another container
        return r;
    }
    case Value::Type::Object:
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
    default: return addValue(value);
    }
}

QByteArray BinaryPlistWriter::finish(Ref top)
{
    QByteArray out;
    writeFile(top, [&out](size_t size) {
        out = QByteArray(qsizetype(size), Qt::Uninitialized);
        return reinterpret_cast<uint8_t*>(out.data());
    });
    return out;
}

LargeByteString BinaryPlistWriter::finishLarge(Ref top)
{
    LargeByteString out;
    writeFile(top, [&out](size_t size) {
        out.resize(size);
        return reinterpret_cast<uint8_t*>(out.data());
    });
    return out;
}

void BinaryPlistWriter::streamTo(ByteSink sink)
{
    BR_ASSERT(!m_sink);
    m_sink = std::move(sink);
    m_sink(kSignature, 8);
}

void BinaryPlistWriter::streamScalars()
{
    m_sink(m_scalars.data(), m_scalars.size());
    m_streamedScalars += m_scalars.size();
    m_scalars.clear(); // its room is used again for the next piece
}

void BinaryPlistWriter::finishStreaming(Ref top)
{
    if (!BR_ASSERT(m_sink)) return;
    LargeByteString rest;
    writeFile(top, [&rest](size_t size) {
        rest.resize(size);
        return reinterpret_cast<uint8_t*>(rest.data());
    });
    m_sink(rest.data(), rest.size());
}

template <class Room> void BinaryPlistWriter::writeFile(Ref top, Room room)
{
    if (m_entries.empty()) top = addNull();
    const uint64_t count = m_entries.size();
    const int refSize = sizeFor(count);
    auto headerSize = [](uint64_t n) { return n < 15 ? 1 : 2 + sizeFor(n); };

    // Offsets first (scalars, then containers), so the file is allocated once.
    LargeVector<uint64_t> offsets(count);
    uint64_t end = 8 + m_streamedScalars + uint64_t(m_scalars.size());
    for (uint64_t i = 0; i < count; ++i) {
        const Entry& e = m_entries[i];
        if (e.marker == 0) {
            offsets[i] = 8 + e.where;
            continue;
        }
        offsets[i] = end;
        const uint64_t refs = e.marker == 0xD0 ? 2 * uint64_t(e.count) : e.count;
        end += uint64_t(headerSize(e.count)) + refs * uint64_t(refSize);
    }
    const uint64_t tableOffset = end;
    const int offsetSize = sizeFor(tableOffset);
    const uint64_t size = tableOffset + count * uint64_t(offsetSize) + 32;
    // Streaming, the signature and the scalars streamed so far are out already.
    const uint64_t from = m_sink ? 8 + m_streamedScalars : 0;
    uint8_t* d = room(size_t(size - from));
    auto put = [](uint8_t*& p, uint64_t v, int width) {
        putBE(p, v, width);
        p += width;
    };
    uint8_t* p = d;
    if (!m_sink) {
        std::memcpy(p, kSignature, 8);
        p += 8;
    }
    std::memcpy(p, m_scalars.data(), m_scalars.size());
    p += m_scalars.size();
    for (uint64_t i = 0; i < count; ++i) {
        const Entry& e = m_entries[i];
        if (e.marker == 0) continue;
        if (e.count < 15) {
            *p++ = uint8_t(e.marker | e.count);
        } else {
            *p++ = uint8_t(e.marker | 0x0F);
            const int width = sizeFor(e.count);
            *p++ = uint8_t(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3));
            put(p, e.count, width);
        }
        const uint64_t refs = e.marker == 0xD0 ? 2 * uint64_t(e.count) : e.count;
        const Ref* r = m_pool.data() + e.where;
        switch (refSize) {
        case 1:
            for (uint64_t j = 0; j < refs; ++j) *p++ = uint8_t(r[j]);
            break;
        case 2:
            for (uint64_t j = 0; j < refs; ++j, p += 2) putBE(p, r[j], 2);
            break;
        case 4:
            for (uint64_t j = 0; j < refs; ++j, p += 4) putBE(p, r[j], 4);
            break;
        default:
            for (uint64_t j = 0; j < refs; ++j) put(p, r[j], refSize);
        }
    }
    for (uint64_t o : offsets) put(p, o, offsetSize);
    std::memset(p, 0, 6);
    p += 6;
    *p++ = uint8_t(offsetSize);
    *p++ = uint8_t(refSize);
    put(p, count, 8);
    put(p, top, 8);
    put(p, tableOffset, 8);
    BR_ASSERT(p == d + (size - from));
}

} // namespace platform
