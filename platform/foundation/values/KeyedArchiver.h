#pragma once

#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "platform/foundation/values/ArchiveKeyCache.h"
#include "platform/foundation/values/BinaryPlist.h"
#include "platform/foundation/values/Coder.h"
#include "platform/foundation/values/Value.h"

#include <QAnyStringView>
#include <QByteArray>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

class ArchivedObject;

// Writes the standard keyed-archive container as a binary property list:
//   { "$version": 100000, "$archiver": "NSKeyedArchiver", "$top": {key: UID...},
//     "$objects": ["$null", ...] }
// Keys encoded outside any object go into "$top". Objects shared in the graph (the same
// platform::Object, the same container, equal strings and numbers) are written once.
//
//     KeyedArchiver archiver;
//     archiver.encodeObject(activity, "activity");
//     QByteArray bytes = archiver.encodedData();
class KeyedArchiver : public Coder {
public:
    // Which platform class a plain value is written as: NSArray or NSMutableArray and so on.
    enum class Mutability { Immutable, Mutable };

    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    // One value archived under rootKey.
    static QByteArray archivedData(const Value& root, QAnyStringView rootKey = u"root");

    // Plain values are written as the platform's classes: strings as NSString (plist strings),
    // bool/int/double as NSNumber (plist bool/integer/real), Date as NSDate, data as NSData,
    // arrays, dictionaries and sets as NSArray, NSDictionary, NSSet; objects through their
    // registered class. A null value is written as the "$null" reference.
    void encodeObject(const Value& object, QAnyStringView key, Mutability mutability = Mutability::Immutable);
    // encodeObject of a number or a date: the same bytes, without making a Value (for the many
    // numbers of a long track).
    void encodeNumberObject(double value, QAnyStringView key);
    void encodeNumberObject(int64_t value, QAnyStringView key);
    void encodeDateObject(const Date& value, QAnyStringView key);
    void encodeBool(bool value, QAnyStringView key);
    void encodeInt32(int32_t value, QAnyStringView key);
    void encodeInt64(int64_t value, QAnyStringView key);
    void encodeInteger(int64_t value, QAnyStringView key) { encodeInt64(value, key); }
    void encodeDouble(double value, QAnyStringView key);
    void encodeFloat(float value, QAnyStringView key);
    void encodeBytes(const QByteArray& bytes, QAnyStringView key);
    // A dictionary whose keys are numbers (an NSDictionary with NSNumber keys), for stored forms
    // that key by integers; plain dictionaries (string keys) go through encodeObject. Reading gives
    // the keys as their decimal text.
    void encodeDictionaryWithIntegerKeys(const std::vector<std::pair<int64_t, Value>>& entries, QAnyStringView key,
                                         Mutability mutability = Mutability::Immutable);
    // An inline array of object references (what NSArray writes under "NS.objects").
    void encodeArrayOfObjects(const ValueArray& objects, QAnyStringView key);
    // A property-list value stored inline under key, not as an object (object references inside
    // it are not allowed). For codecs that must reproduce a stored form exactly.
    void encodePlistValue(const Value& value, QAnyStringView key);

    // An object that nothing else in the archive refers to, written without a platform::Object
    // for it: a new UID of the registered class className (a static text), whose keys
    // encode(*this) writes as that class's encode would. The bytes are those of encodeObject with
    // a new object of the class. For the many small objects of a long track, which would otherwise
    // each be made, found by address and kept alive until the archive is closed.
    template <class Encode> void encodeUnsharedObject(const char* className, QAnyStringView key, Encode&& encode)
    {
        if (m_finished) return;
        put(key, m_writer.addUid(unsharedObjectUid(className, encode)));
    }
    // An array (NSArray, or NSMutableArray) of count such objects, object i written by
    // encode(i, *this): the bytes of encodeObject with a new array of count new objects.
    template <class Encode>
    void encodeArrayOfUnsharedObjects(size_t count, const char* className, QAnyStringView key, Mutability mutability,
                                      Encode&& encode)
    {
        if (m_finished) return;
        const uint64_t array = beginArrayObject(mutability);
        std::vector<Ref> members;
        members.reserve(count);
        const Usage before = usage();
        for (size_t i = 0; i < count; ++i) {
            if (i == kSampledMembers && count >= 4 * kSampledMembers) reserveForMembers(before, i, count);
            auto encodeMember = [&encode, i](KeyedArchiver& coder) { encode(i, coder); };
            members.push_back(m_writer.addUid(unsharedObjectUid(className, encodeMember)));
        }
        endArrayObject(array, members, key);
    }

    // Hints for a long run of like objects whose values are known one object ahead: each starts
    // loading the places in the working tables where writing that value will look for an equal
    // one written before (a cache miss each, in tables of megabytes), so that the lookups find them
    // loaded. They write nothing, and are inlined always (U64Map::prefetch).
    Q_ALWAYS_INLINE void prefetchDouble(double value) const { m_writer.prefetchReal(value); }
    Q_ALWAYS_INLINE void prefetchDate(const Date& value) const
    {
        const auto bits = std::bit_cast<uint64_t>(value.timeIntervalSinceReferenceDate);
        m_dateUids.prefetch(bits);
        m_writer.prefetchReal(value.timeIntervalSinceReferenceDate);
    }

    // Lets go of the objects and containers written so far, which the archiver otherwise keeps until
    // it closes so that a later reference to one is written as the same object: after this they are
    // no longer recognised, so only values that do not refer to them may follow. For an archive
    // that is ended on another thread than the one that wrote the objects (their last reference
    // must not go there).
    void releaseWrittenObjects();

    // Closes the archive (further encodes are ignored) and returns its bytes.
    QByteArray encodedData();
    void finishEncoding();
    // Closes the archive and returns its bytes in a buffer of the large-buffer allocator, for an
    // archive of megabytes that is read once and dropped (BinaryPlistWriter::finishLarge). Instead
    // of encodedData, not after it: an archive's bytes are made once.
    LargeByteString encodedLargeData();
    // Streaming (BinaryPlistWriter::streamTo): the archive's bytes go to sink as they become final,
    // for an archive that is compressed while it is made. Called before anything is encoded;
    // finishStreaming closes the archive and gives the rest of its bytes to sink (instead of
    // encodedData).
    void streamTo(BinaryPlistWriter::ByteSink sink) { m_writer.streamTo(std::move(sink)); }
    void finishStreaming();

private:
    using Ref = BinaryPlistWriter::Ref;
    // What the archiver and its writer have used of their working tables.
    struct Usage {
        BinaryPlistWriter::Usage writer;
        uint64_t objects = 0;
        uint64_t dates = 0;
    };
    Usage usage() const;
    // A long array of like objects: once the first `done` of its `count` members are written (from
    // `before` on), the tables are reserved for the whole array at the rate those members used them.
    static constexpr size_t kSampledMembers = 64;
    void reserveForMembers(const Usage& before, size_t done, size_t count);
    struct Frame {
        std::vector<Ref> keys;
        std::vector<Ref> values;
    };

    // Adds "$top", "$objects" and the archive's own dictionary; returns that dictionary.
    Ref closeArchive();
    Ref keyRef(QAnyStringView key);
    void put(QAnyStringView key, Ref value);
    uint64_t uidFor(const Value& object, Mutability mutability);
    // One per kind of value; each answers the UID the value is written under (values equal by
    // content share one, containers and objects by identity).
    uint64_t uidForBool(bool value);
    uint64_t uidForInt(int64_t value);
    uint64_t uidForDouble(double value);
    uint64_t uidForNumber(Ref scalar);
    uint64_t uidForString(const QString& value);
    uint64_t uidForMutableString(const QString& value);
    uint64_t uidForDate(const Date& value);
    uint64_t uidForData(const QByteArray& value, bool isMutable);
    uint64_t uidForContainer(const Value& value, bool isMutable);
    uint64_t uidForObject(const Value& value);
    const ArchiveClass& preservedClassOf(const ArchivedObject& archived);
    void encodePreserved(const ArchivedObject& object);
    uint64_t newUid();
    uint64_t classUid(const ArchiveClass& cls);
    void beginObject(const ArchiveClass& cls);
    void endObject(uint64_t uid);
    void encodeValueContents(const Value& value, int builtin);
    // A new object of the registered class className begun; its UID, or 0 (nothing begun) when no
    // such class is registered.
    uint64_t beginUnsharedObject(const char* className);
    template <class Encode> uint64_t unsharedObjectUid(const char* className, Encode& encode)
    {
        const uint64_t uid = beginUnsharedObject(className);
        if (uid) {
            encode(*this);
            endObject(uid);
        }
        return uid;
    }
    // A new array object begun (its UID), and ended with its members and put under key.
    uint64_t beginArrayObject(Mutability mutability);
    void endArrayObject(uint64_t uid, const std::vector<Ref>& members, QAnyStringView key);
    const ArchiveClass* classForObject(const Object& object);

    BinaryPlistWriter m_writer;
    std::vector<Ref> m_objects;      // "$objects" by UID
    std::vector<Frame> m_frames;     // frames[0] is "$top"; reused between objects
    size_t m_depth = 0;
    bool m_finished = false;
    QByteArray m_data;
    ArchiveKeyCache<Ref> m_keyCache;
    U64Map m_sharedUids; // objects and containers by address
    LargeVector<Value> m_keepAlive;                          // holds what m_sharedUids points at
    QHash<QString, uint64_t> m_stringUids;
    // The UID of each number object by the writer's reference to its scalar (the writer already
    // shares equal numbers, so its reference identifies the value); 0 where none was made.
    LargeVector<uint32_t> m_numberUidByRef;
    U64Map m_dateUids;
    uint64_t m_boolUids[2] = {0, 0};
    std::unordered_map<const ArchiveClass*, uint64_t> m_classUids;
    std::unordered_map<const char*, const ArchiveClass*> m_classByName;
    // The classes named and begun lately, found without the maps: a long track's points, their
    // coordinates and their dates take turns, several objects a point. Each entry repeats what the
    // maps and the writer answered for it (the writer shares equal UIDs and strings).
    static constexpr size_t kRecentClasses = 4;
    struct RecentName {
        const char* name = nullptr;
        const ArchiveClass* cls = nullptr;
    };
    struct RecentClass {
        const ArchiveClass* cls = nullptr;
        uint64_t uid = 0;
        Ref uidRef = 0; // the writer's reference to uid
    };
    std::array<RecentName, kRecentClasses> m_recentNames{};
    std::array<RecentClass, kRecentClasses> m_recentClasses{};
    size_t m_nextRecentName = 0, m_nextRecentClass = 0;
    std::optional<Ref> m_classKeyRef; // "$class", once written
    // The registered class of this name (a static text, identified by its address), or nullptr.
    const ArchiveClass* classNamed(const char* name);
    // The same for a class that must be registered (asserted).
    const ArchiveClass& builtinClass(const char* name);
    std::vector<std::unique_ptr<ArchiveClass>> m_preservedClasses; // classes of ArchivedObject
};

} // namespace platform
