#include "platform/foundation/values/KeyedArchiver.h"

#include "platform/foundation/values/ArchivedObject.h"
#include "platform/foundation/values/KeyedArchiveBuiltins.h"
#include "platform/foundation/values/Log.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

uint64_t bitsOf(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

using ClassesByName = std::unordered_map<const char*, const ArchiveClass*>;

// The registered class of this name, looked up in the registry once per archiver: names are
// static texts, so their address identifies them.
const ArchiveClass* classInMap(ClassesByName& known, const char* name)
{
    auto it = known.find(name);
    if (it != known.end()) return it->second;
    const ArchiveClass* cls = ArchiveClassRegistry::find(QLatin1String(name));
    known.emplace(name, cls);
    return cls;
}

// What a table that grew from `from` to `to` over the first `done` of `count` like members will
// hold after all of them, with a margin. Members past the sample may hold a little more (sensors
// that start later): the vectors get a margin (their pages are only taken when used), the hash
// tables none (they are filled whole).
constexpr double kVectorMargin = 1.25, kTableMargin = 1.0;
uint64_t extrapolated(uint64_t from, uint64_t to, size_t done, size_t count, double margin)
{
    return to + uint64_t(double(to - from) * double(count - done) / double(done) * margin);
}

} // namespace

const ArchiveClass* KeyedArchiver::classNamed(const char* name)
{
    for (const RecentName& recent : m_recentNames)
        if (recent.name == name && name) return recent.cls;
    const ArchiveClass* cls = classInMap(m_classByName, name);
    m_recentNames[m_nextRecentName] = {name, cls};
    m_nextRecentName = (m_nextRecentName + 1) % kRecentClasses;
    return cls;
}

const ArchiveClass& KeyedArchiver::builtinClass(const char* name)
{
    const ArchiveClass* cls = classNamed(name);
    BR_ASSERT(cls);
    return *cls;
}

KeyedArchiver::KeyedArchiver()
{
    m_writer.setDeduplicatesContainers(false);
    m_objects.push_back(m_writer.addString(QStringLiteral("$null")));
    m_frames.resize(4);
}

KeyedArchiver::~KeyedArchiver() = default;

QByteArray KeyedArchiver::archivedData(const Value& root, QAnyStringView rootKey)
{
    KeyedArchiver archiver;
    archiver.encodeObject(root, rootKey);
    return archiver.encodedData();
}

KeyedArchiver::Ref KeyedArchiver::keyRef(QAnyStringView key)
{
    return m_keyCache.valueFor(key, [this](QAnyStringView k) { return m_writer.addString(k.toString()); });
}

void KeyedArchiver::put(QAnyStringView key, Ref value)
{
    if (m_finished) {
        BR_ASSERT(!"encoding into a finished archive");
        return;
    }
    const Ref k = keyRef(key);
    Frame& f = m_frames[m_depth];
    for (size_t i = 0; i < f.keys.size(); ++i)
        if (f.keys[i] == k) {
            f.values[i] = value; // the last value written for a key wins
            return;
        }
    f.keys.push_back(k);
    f.values.push_back(value);
}

uint64_t KeyedArchiver::newUid()
{
    m_objects.push_back(0);
    return m_objects.size() - 1;
}

uint64_t KeyedArchiver::classUid(const ArchiveClass& cls)
{
    auto it = m_classUids.find(&cls);
    if (it != m_classUids.end()) return it->second;
    std::vector<Ref> chain;
    for (const auto& c : cls.classes) chain.push_back(m_writer.addString(QString::fromUtf8(c)));
    const Ref keys[2] = {m_writer.addString(QStringLiteral("$classname")), m_writer.addString(QStringLiteral("$classes"))};
    const Ref values[2] = {m_writer.addString(QString::fromUtf8(cls.name)), m_writer.addArray(chain)};
    const uint64_t uid = newUid();
    m_objects[uid] = m_writer.addDictionary(keys, values, 2);
    m_classUids.emplace(&cls, uid);
    return uid;
}

void KeyedArchiver::beginObject(const ArchiveClass& cls)
{
    const RecentClass* recent = nullptr;
    for (const RecentClass& r : m_recentClasses)
        if (r.cls == &cls) recent = &r;
    // A class met first writes its own object, then (the first object of all) the key, then the
    // reference to the class's UID: in that order, which numbers what they write.
    const uint64_t cuid = recent ? recent->uid : classUid(cls);
    ++m_depth;
    if (m_frames.size() <= m_depth) m_frames.resize(m_depth + 1);
    Frame& f = m_frames[m_depth];
    f.keys.clear();
    f.values.clear();
    if (!m_classKeyRef) m_classKeyRef = keyRef(u"$class");
    f.keys.push_back(*m_classKeyRef);
    if (recent) {
        f.values.push_back(recent->uidRef);
        return;
    }
    const Ref uidRef = m_writer.addUid(cuid);
    f.values.push_back(uidRef);
    m_recentClasses[m_nextRecentClass] = {&cls, cuid, uidRef};
    m_nextRecentClass = (m_nextRecentClass + 1) % kRecentClasses;
}

void KeyedArchiver::endObject(uint64_t uid)
{
    Frame& f = m_frames[m_depth];
    m_objects[uid] = m_writer.addDictionary(f.keys, f.values);
    --m_depth;
}

const ArchiveClass* KeyedArchiver::classForObject(const Object& object)
{
    return classNamed(object.className());
}

uint64_t KeyedArchiver::uidFor(const Value& value, Mutability mutability)
{
    const bool isMutable = mutability == Mutability::Mutable;
    switch (value.type()) {
    case Value::Type::Null: return 0;
    case Value::Type::Bool: return uidForBool(value.toBool());
    case Value::Type::Int: return uidForInt(value.toInt());
    case Value::Type::Double: return uidForDouble(value.toDouble());
    case Value::Type::String: return isMutable ? uidForMutableString(value.toString()) : uidForString(value.toString());
    case Value::Type::Date: return uidForDate(value.toDate());
    case Value::Type::Data: return uidForData(value.toData(), isMutable);
    case Value::Type::Array:
    case Value::Type::Set:
    case Value::Type::Dictionary: return uidForContainer(value, isMutable);
    case Value::Type::Uid:
        BR_ASSERT(!"a UID is not an object");
        return 0;
    case Value::Type::Object: return uidForObject(value);
    }
    return 0;
}

uint64_t KeyedArchiver::uidForBool(bool value)
{
    uint64_t& slot = m_boolUids[value ? 1 : 0];
    if (!slot) {
        slot = newUid();
        m_objects[slot] = m_writer.addBool(value);
    }
    return slot;
}

uint64_t KeyedArchiver::uidForInt(int64_t value)
{
    return uidForNumber(m_writer.addInt(value));
}

uint64_t KeyedArchiver::uidForDouble(double value)
{
    return uidForNumber(m_writer.addReal(value));
}

// The writer's reference to a number is the same for every equal number and distinct from every
// other scalar, so it keys the number objects without a table of their own. Asking the writer
// first adds no entry that the object would not add anyway: the written bytes stay the same.
uint64_t KeyedArchiver::uidForNumber(Ref scalar)
{
    // New numbers come in order of their references: most often one more slot at the end.
    while (scalar >= m_numberUidByRef.size()) m_numberUidByRef.push_back(0);
    uint32_t& slot = m_numberUidByRef[scalar];
    if (!slot) {
        const uint64_t uid = newUid();
        BR_ASSERT(uid <= UINT32_MAX);
        m_objects[uid] = scalar;
        slot = uint32_t(uid);
    }
    return slot;
}

uint64_t KeyedArchiver::uidForString(const QString& value)
{
    auto it = m_stringUids.constFind(value);
    if (it != m_stringUids.constEnd()) return *it;
    const uint64_t uid = newUid();
    m_objects[uid] = m_writer.addString(value);
    m_stringUids.insert(value, uid);
    return uid;
}

uint64_t KeyedArchiver::uidForMutableString(const QString& value)
{
    // A mutable string is its own object: never shared by value.
    const uint64_t uid = newUid();
    beginObject(builtinClass("NSMutableString"));
    put(u"NS.string", m_writer.addString(value));
    endObject(uid);
    return uid;
}

uint64_t KeyedArchiver::uidForDate(const Date& value)
{
    const double t = value.timeIntervalSinceReferenceDate;
    bool inserted = false;
    const uint64_t uid = m_dateUids.findOrInsert(bitsOf(t), uint32_t(m_objects.size()), &inserted);
    if (!inserted) return uid;
    newUid();
    beginObject(builtinClass("NSDate"));
    put(u"NS.time", m_writer.addReal(t));
    endObject(uid);
    return uid;
}

uint64_t KeyedArchiver::uidForData(const QByteArray& value, bool isMutable)
{
    const uint64_t uid = newUid();
    if (isMutable) {
        beginObject(builtinClass("NSMutableData"));
        put(u"NS.data", m_writer.addData(value));
        endObject(uid);
    } else {
        m_objects[uid] = m_writer.addData(value);
    }
    return uid;
}

uint64_t KeyedArchiver::uidForContainer(const Value& value, bool isMutable)
{
    // The same container (shared, not merely equal) is written once.
    const void* identity = value.isDictionary() ? static_cast<const void*>(&value.toDictionary())
                                                : static_cast<const void*>(&value.toArray());
    bool inserted = false;
    const uint64_t uid = m_sharedUids.findOrInsert(uint64_t(reinterpret_cast<uintptr_t>(identity)), uint32_t(m_objects.size()), &inserted);
    if (!inserted) return uid;
    m_keepAlive.push_back(value);
    newUid();
    const char* name = value.isArray() ? (isMutable ? "NSMutableArray" : "NSArray")
                       : value.isSet() ? (isMutable ? "NSMutableSet" : "NSSet")
                                       : (isMutable ? "NSMutableDictionary" : "NSDictionary");
    beginObject(builtinClass(name));
    if (value.isDictionary()) {
        const ValueDictionary& d = value.toDictionary();
        std::vector<Ref> keys, objects;
        keys.reserve(size_t(d.size()));
        objects.reserve(size_t(d.size()));
        for (const auto& [k, v] : d) {
            keys.push_back(m_writer.addUid(uidFor(Value(k), Mutability::Immutable)));
            objects.push_back(m_writer.addUid(uidFor(v, Mutability::Immutable)));
        }
        put(u"NS.keys", m_writer.addArray(keys));
        put(u"NS.objects", m_writer.addArray(objects));
    } else {
        encodeArrayOfObjects(value.toArray(), u"NS.objects");
    }
    endObject(uid);
    return uid;
}

uint64_t KeyedArchiver::uidForObject(const Value& value)
{
    const ObjectPtr object = value.toObject();
    if (!object) return 0;
    bool inserted = false;
    // Recorded before the contents, so references back to the object resolve.
    const uint64_t uid = m_sharedUids.findOrInsert(uint64_t(reinterpret_cast<uintptr_t>(object.get())), uint32_t(m_objects.size()), &inserted);
    if (!inserted) return uid;
    m_keepAlive.push_back(value);
    newUid();
    if (auto archived = std::dynamic_pointer_cast<ArchivedObject>(object)) {
        beginObject(preservedClassOf(*archived));
        encodePreserved(*archived);
        endObject(uid);
        return uid;
    }
    const ArchiveClass* cls = classForObject(*object);
    if (!BR_ASSERT(cls && cls->encode)) {
        m_objects[uid] = m_objects[0];
        return 0;
    }
    beginObject(*cls);
    cls->encode(*object, *this);
    endObject(uid);
    return uid;
}

const ArchiveClass& KeyedArchiver::preservedClassOf(const ArchivedObject& archived)
{
    ArchiveClass cls;
    cls.name = archived.archivedClassName();
    cls.classes = archived.archivedClasses();
    // Class dictionaries are cached by entry address; keep the entry alive for the run of
    // this archiver.
    m_preservedClasses.push_back(std::make_unique<ArchiveClass>(std::move(cls)));
    const ArchiveClass* entry = m_preservedClasses.back().get();
    for (const auto& p : m_preservedClasses)
        if (p->name == entry->name && p->classes == entry->classes) {
            entry = p.get();
            break;
        }
    return *entry;
}

// Writes an object of an unknown class back as it was read: references as references, inline
// arrays of references as such, everything else as plain values.
void KeyedArchiver::encodePreserved(const ArchivedObject& object)
{
    for (const auto& [key, value] : object.m_values) {
        if (object.m_objectKeys.contains(key)) encodeObject(value, key);
        else if (object.m_arrayKeys.contains(key)) encodeArrayOfObjects(value.toArray(), key);
        else encodePlistValue(value, key);
    }
}

void KeyedArchiver::encodeObject(const Value& object, QAnyStringView key, Mutability mutability)
{
    if (m_finished) return;
    const uint64_t uid = uidFor(object, mutability);
    put(key, m_writer.addUid(uid));
}

void KeyedArchiver::encodeNumberObject(double value, QAnyStringView key)
{
    if (m_finished) return;
    put(key, m_writer.addUid(uidForDouble(value)));
}

void KeyedArchiver::encodeNumberObject(int64_t value, QAnyStringView key)
{
    if (m_finished) return;
    put(key, m_writer.addUid(uidForInt(value)));
}

void KeyedArchiver::encodeDateObject(const Date& value, QAnyStringView key)
{
    if (m_finished) return;
    put(key, m_writer.addUid(uidForDate(value)));
}

void KeyedArchiver::encodeBool(bool value, QAnyStringView key)
{
    put(key, m_writer.addBool(value));
}

void KeyedArchiver::encodeInt32(int32_t value, QAnyStringView key)
{
    put(key, m_writer.addInt(value));
}

void KeyedArchiver::encodeInt64(int64_t value, QAnyStringView key)
{
    put(key, m_writer.addInt(value));
}

void KeyedArchiver::encodeDouble(double value, QAnyStringView key)
{
    put(key, m_writer.addReal(value));
}

void KeyedArchiver::encodeFloat(float value, QAnyStringView key)
{
    put(key, m_writer.addReal(double(value)));
}

void KeyedArchiver::encodeBytes(const QByteArray& bytes, QAnyStringView key)
{
    put(key, m_writer.addData(bytes));
}

void KeyedArchiver::encodeDictionaryWithIntegerKeys(const std::vector<std::pair<int64_t, Value>>& entries,
                                                    QAnyStringView key, Mutability mutability)
{
    if (m_finished) return;
    const uint64_t uid = newUid();
    beginObject(builtinClass(mutability == Mutability::Mutable ? "NSMutableDictionary" : "NSDictionary"));
    std::vector<Ref> keys, objects;
    keys.reserve(entries.size());
    objects.reserve(entries.size());
    for (const auto& [k, v] : entries) {
        keys.push_back(m_writer.addUid(uidFor(Value(k), Mutability::Immutable)));
        objects.push_back(m_writer.addUid(uidFor(v, Mutability::Immutable)));
    }
    put(u"NS.keys", m_writer.addArray(keys));
    put(u"NS.objects", m_writer.addArray(objects));
    endObject(uid);
    put(key, m_writer.addUid(uid));
}

void KeyedArchiver::encodeArrayOfObjects(const ValueArray& objects, QAnyStringView key)
{
    if (m_finished) return;
    const size_t count = objects.size();
    std::vector<Ref> refs;
    refs.reserve(count);
    const Usage before = usage();
    const size_t sharedBefore = m_sharedUids.size();
    // A long array of like small objects (the points of a track) reserves the vectors once its
    // first members are written, as an array of unshared objects does, but not the hash tables:
    // here the sample says less about them (sensor values all new in the first members, repeated
    // later; shared objects), and a table reserved larger than it grows is slower to probe than a
    // grown one is to grow. Members that are not all objects, that brought many objects each, or
    // whose second half of the sample brought far fewer than the first (the first of them may hold
    // a large graph that the rest only refer to) reserve nothing.
    size_t objectsAtHalf = 0;
    const auto reserveForLikeMembers = [&](size_t done) {
        constexpr uint64_t kMaxObjectsPerMember = 64;
        for (size_t i = 0; i < done; ++i)
            if (objects[i].type() != Value::Type::Object) return;
        const uint64_t firstHalf = objectsAtHalf - before.objects, secondHalf = m_objects.size() - objectsAtHalf;
        if (secondHalf == 0 || firstHalf + secondHalf > kMaxObjectsPerMember * done || 2 * secondHalf < firstHalf) return;
        const Usage now = usage();
        const auto expected = [done, count](uint64_t from, uint64_t to) {
            return extrapolated(from, to, done, count, kVectorMargin);
        };
        BinaryPlistWriter::Usage total; // the hash tables (ints, reals, dates) left at none
        total.entries = expected(before.writer.entries, now.writer.entries);
        total.poolRefs = expected(before.writer.poolRefs, now.writer.poolRefs);
        total.denseUids = expected(before.writer.denseUids, now.writer.denseUids);
        m_writer.reserve(total);
        m_objects.reserve(size_t(expected(before.objects, now.objects)));
        m_numberUidByRef.reserve(size_t(total.entries));
        m_keepAlive.reserve(m_keepAlive.size() + size_t(expected(sharedBefore, m_sharedUids.size()) - m_sharedUids.size()));
    };
    for (size_t i = 0; i < count; ++i) {
        if (i == kSampledMembers / 2) objectsAtHalf = m_objects.size();
        if (i == kSampledMembers && count >= 4 * kSampledMembers) reserveForLikeMembers(i);
        refs.push_back(m_writer.addUid(uidFor(objects[i], Mutability::Immutable)));
    }
    put(key, m_writer.addArray(refs));
}

KeyedArchiver::Usage KeyedArchiver::usage() const
{
    return Usage{m_writer.usage(), m_objects.size(), m_dateUids.size()};
}

void KeyedArchiver::reserveForMembers(const Usage& before, size_t done, size_t count)
{
    const Usage now = usage();
    const auto expected = [done, count](uint64_t from, uint64_t to, double margin) {
        return extrapolated(from, to, done, count, margin);
    };
    BinaryPlistWriter::Usage total;
    total.entries = expected(before.writer.entries, now.writer.entries, kVectorMargin);
    total.poolRefs = expected(before.writer.poolRefs, now.writer.poolRefs, kVectorMargin);
    total.ints = expected(before.writer.ints, now.writer.ints, kTableMargin);
    total.reals = expected(before.writer.reals, now.writer.reals, kTableMargin);
    total.dates = expected(before.writer.dates, now.writer.dates, kTableMargin);
    total.denseUids = expected(before.writer.denseUids, now.writer.denseUids, kVectorMargin);
    m_writer.reserve(total);
    m_objects.reserve(size_t(expected(before.objects, now.objects, kVectorMargin)));
    m_numberUidByRef.reserve(size_t(total.entries));
    m_dateUids.reserve(size_t(expected(before.dates, now.dates, kTableMargin)));
}

uint64_t KeyedArchiver::beginUnsharedObject(const char* className)
{
    // The steps of uidForObject for an object met for the first time.
    const uint64_t uid = newUid();
    const ArchiveClass* cls = classNamed(className);
    if (!BR_ASSERT(cls)) {
        m_objects[uid] = m_objects[0];
        return 0;
    }
    beginObject(*cls);
    return uid;
}

uint64_t KeyedArchiver::beginArrayObject(Mutability mutability)
{
    // The steps of uidForContainer for an array met for the first time.
    const uint64_t uid = newUid();
    beginObject(builtinClass(mutability == Mutability::Mutable ? "NSMutableArray" : "NSArray"));
    return uid;
}

void KeyedArchiver::endArrayObject(uint64_t uid, const std::vector<Ref>& members, QAnyStringView key)
{
    put(u"NS.objects", m_writer.addArray(members));
    endObject(uid);
    put(key, m_writer.addUid(uid));
}

void KeyedArchiver::encodePlistValue(const Value& value, QAnyStringView key)
{
    put(key, m_writer.addValue(value));
}

void KeyedArchiver::releaseWrittenObjects()
{
    m_sharedUids = U64Map();
    m_keepAlive = LargeVector<Value>();
}

void KeyedArchiver::finishEncoding()
{
    if (m_finished) return;
    m_data = m_writer.finish(closeArchive());
    m_finished = true;
}

LargeByteString KeyedArchiver::encodedLargeData()
{
    if (!BR_ASSERT(!m_finished)) return LargeByteString(m_data.constData(), size_t(m_data.size()));
    m_finished = true;
    return m_writer.finishLarge(closeArchive());
}

void KeyedArchiver::finishStreaming()
{
    if (!BR_ASSERT(!m_finished)) return;
    m_finished = true;
    m_writer.finishStreaming(closeArchive());
}

BinaryPlistWriter::Ref KeyedArchiver::closeArchive()
{
    BR_ASSERT(m_depth == 0);
    const Ref objects = m_writer.addArray(m_objects);
    const Frame& top = m_frames[0];
    const Ref topDict = m_writer.addDictionary(top.keys, top.values);
    const Ref keys[4] = {m_writer.addString(QStringLiteral("$version")), m_writer.addString(QStringLiteral("$archiver")),
                         m_writer.addString(QStringLiteral("$top")), m_writer.addString(QStringLiteral("$objects"))};
    const Ref values[4] = {m_writer.addInt(100000), m_writer.addString(QStringLiteral("NSKeyedArchiver")), topDict, objects};
    return m_writer.addDictionary(keys, values, 4);
}

QByteArray KeyedArchiver::encodedData()
{
    finishEncoding();
    return m_data;
}

} // namespace platform
