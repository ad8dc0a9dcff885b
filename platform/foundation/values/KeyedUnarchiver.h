#pragma once

#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "platform/foundation/values/ArchiveKeyCache.h"
#include "platform/foundation/values/ArchiveKeyMarks.h"
#include "platform/foundation/values/ArchiveReadKey.h"
#include "platform/foundation/values/BinaryPlist.h"
#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/Coder.h"
#include "platform/foundation/values/Value.h"

#include <QAnyStringView>
#include <QByteArray>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace platform {

class ArchivedObject;

// Reads a keyed archive straight from its binary property-list bytes (no intermediate tree).
// Reading is tolerant: an absent key decodes as nil, 0 or false. Every decode of an object names
// the classes it accepts; any other class is an error, not an object. The first error stops the
// decode: later calls return nil/0 and error() tells what went wrong.
//
//     KeyedUnarchiver coder(bytes);
//     auto activity = coder.decodeObjectOfClass<Activity>("Activity", "activity");
//     if (coder.hasFailed()) ... coder.error() ...
class KeyedUnarchiver : public Coder {
public:
    struct Limits {
        BinaryPlistLimits plist;
        int maxDepth = 256; // nesting of objects being decoded
    };

    explicit KeyedUnarchiver(const QByteArray& data);
    KeyedUnarchiver(const QByteArray& data, const Limits& limits);
    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    // The object under rootKey, of one of the classes; nullopt and *error on any fault. A missing
    // root key or a "$null" root gives a null value (not a fault).
    static std::optional<Value> unarchivedObjectOfClasses(ArchiveClassList classes, const QByteArray& data,
                                                          QAnyStringView rootKey = u"root", Error* error = nullptr);

    // Objects. Plain values come back as platform::Value (strings, numbers, dates, data, arrays,
    // dictionaries, sets); registered classes as Value holding the object.
    Value decodeObjectOfClasses(ArchiveClassList classes, const DecodeKey& key);
    Value decodeObjectOfClass(const char* className, const DecodeKey& key)
    {
        return decodeObjectOfClasses({className}, key);
    }
    template <class T>
    std::shared_ptr<T> decodeObjectOfClass(const char* className, const DecodeKey& key)
    {
        return decodeObjectOfClasses({className}, key).toObject<T>();
    }
    // Like decodeObjectOfClasses, but a fault inside this one object does not stop the decode: the
    // value is null, *fault tells what went wrong and decoding goes on. An object the fault left
    // half decoded is never handed out: a later reference to it is a fault of its own. For parts a
    // reader can do without (one user-defined filter among many), never to read past damage.
    Value decodeObjectOfClassesSkippingFault(ArchiveClassList classes, QAnyStringView key, Error* fault);
    // Accepts every class and keeps objects of unregistered classes as ArchivedObject, so that they
    // are written back unchanged. Only for content that is carried, never interpreted.
    Value decodeAnyObject(QAnyStringView key);

    // The stored number object under key, as decodeObjectOfClass with the archived number class
    // decodes it and Value::toDouble / Value::toInt convert it, without making a Value (a track
    // point reads a dozen of them): nullopt where that decode gives a null Value.
    // (Made inline around reads that fill *out: an optional returned from a call goes through
    // memory, and reading it back as it is written stalls the processor.)
    std::optional<double> decodeNumberObjectAsDouble(const DecodeKey& key)
    {
        double d = 0;
        return numberObjectAsDouble(key, &d) ? std::optional<double>(d) : std::nullopt;
    }
    std::optional<int64_t> decodeNumberObjectAsInteger(const DecodeKey& key)
    {
        int64_t i = 0;
        return numberObjectAsInteger(key, &i) ? std::optional<int64_t>(i) : std::nullopt;
    }
    // The date object under key, as decodeObjectOfClass("NSDate", key) decodes it and Value::toDate
    // takes it, without making a Value (a track's every point has one): nullopt where that decode
    // gives no date.
    std::optional<Date> decodeDateObject(const DecodeKey& key)
    {
        Date date;
        return dateObject(key, &date) ? std::optional<Date>(date) : std::nullopt;
    }

    // Finds keys in the object being decoded, all at once, for a codec that reads the same keys
    // from many objects (a track's points): its reads then name found[i] instead of keys[i] and
    // take where the key was found, which is where looking for it at that read finds it. Where the
    // object's keys are not laid out in a table (see KeyLayout), each is looked for at its read.
    // keys lives for the run (a static array).
    FoundKeys findKeys(std::span<const ArchiveReadKey> keys);
    // The keys found in an object read by readFields as FieldRead::UnsharedObject, as findKeys
    // finds them once decodeUnsharedObject has opened it.
    FoundKeys findKeysIn(const FieldValue& object, std::span<const ArchiveReadKey> keys);
    // Reads every stored key of found (as reads[i] says, into out[i]) in one pass, for a codec that
    // reads the same fields from many objects: a dozen separate reads each look the object up,
    // check it and convert again. out[i] need not be initialized: every one is written, the keys
    // not stored as FieldValue{}, which is what the reads give for them. Only the forms the
    // archiver writes are read (and to what the separate reads give): false, with out left
    // unspecified and nothing else changed, when any stored value is in another form or damaged,
    // when the keys were not found ahead, or after a fault; the codec then reads its fields one by
    // one, which tells what they are or what is wrong.
    bool readFields(const FoundKeys& found, std::span<const FieldRead> reads, FieldValue* out);

    // Scalars. Any stored number converts; an absent key gives 0 / false / empty.
    bool decodeBoolForKey(const DecodeKey& key);
    int32_t decodeInt32ForKey(const DecodeKey& key);
    int64_t decodeInt64ForKey(const DecodeKey& key);
    int64_t decodeIntegerForKey(const DecodeKey& key) { return decodeInt64ForKey(key); }
    double decodeDoubleForKey(const DecodeKey& key);
    float decodeFloatForKey(const DecodeKey& key);
    QByteArray decodeBytesForKey(const DecodeKey& key);
    bool containsValueForKey(const DecodeKey& key);
    // The keys of the object being decoded, in stored order ("$class" left out).
    QStringList allKeys();
    // An inline array of object references (what NSArray stores under "NS.objects"); the members
    // must be of the classes given.
    ValueArray decodeArrayOfObjects(ArchiveClassList classes, QAnyStringView key);
    // The array under key (an archived array object of one of the classes given) whose members are
    // objects of className that nothing else refers to, as KeyedArchiver::encodeArrayOfUnsharedObjects
    // writes them, decoded straight into the caller's storage instead of each into an object of its
    // own: begin(count) is told the number of members, then member(coder) decodes each in turn from
    // the coder's keys (false: a fault). A member that is not such an object (of another class, or
    // decoded before) is decoded as decodeObjectOfClasses would and handed to other(value) instead.
    // An in-place member is not kept for references to it: a later one decodes it again, and one
    // from inside itself is a fault. nullopt, with nothing decoded, when the value under key is not
    // such an array (absent, null, inline, of another class, or decoded before): the caller then
    // decodes it as usual. false when the decode failed (error() says why).
    std::optional<bool> decodeArrayOfUnsharedObjects(ArchiveClassList classes, const char* className,
                                                     QAnyStringView key, const std::function<void(size_t count)>& begin,
                                                     const std::function<bool(KeyedUnarchiver&)>& member,
                                                     const std::function<bool(const Value&)>& other);

    // The object under key, of className itself, that nothing else refers to (as
    // KeyedArchiver::encodeUnsharedObject writes it), decoded by decode(coder) from its keys straight
    // into the caller's storage instead of into an object of its own. It is not kept for references
    // to it: a later one decodes it again. nullopt, with nothing decoded, when the value under key is
    // not such an object (absent, null, of another class, or decoded before): the caller then decodes
    // it as usual. false when the decode failed (error() says why). className lives for the run, as
    // the names of an ArchiveClassList do.
    std::optional<bool> decodeUnsharedObject(const char* className, const DecodeKey& key,
                                             const std::function<bool(KeyedUnarchiver&)>& decode);

    // False when the bytes are not a keyed archive (error() says why).
    bool isValid() const { return m_valid; }
    bool hasFailed() const { return m_error.isSet(); }
    const Error& error() const { return m_error; }
    // Stops the decode with this error (the first one is kept). Class codecs call it.
    void failWithError(const Error& error);
    void failWithText(const QString& text);
    // The classes the enclosing decode accepted; collection codecs decode their members with it.
    ArchiveClassList acceptedClasses() const { return *m_accepted; }

private:
    // Where each key of one set of stored keys is, by key number (numbered archives only). The
    // objects of a long array (a track's points) store the same keys again and again, as the same
    // references in the same order: their table is made once and found again by those references,
    // and a key is then found, or known absent, without comparing it with any stored key.
    struct KeyLayout {
        std::vector<uint8_t> keyRefs; // the dictionary's key references as stored
        std::vector<int32_t> indexOf; // by key number: the key's index in the dictionary, or -1
        // For each list of keys found at once in such a dictionary (findKeys), known by its
        // address: the index of each key (or -1). Kept as long as the layout: a FoundKeys points at it.
        struct FoundIndex {
            const ArchiveReadKey* keys;
            std::vector<int32_t> index;
            std::vector<FoundKeys::StoredKey> stored; // those stored, in the order of keys
        };
        mutable std::vector<FoundIndex> found;
    };
    struct Frame {
        Frame() = default;
        // Made in place with its members' values rather than cleared whole first (a slow block
        // store for each member of a long array).
        Frame(const BinaryPlistReader::Object& d, uint64_t h) : dict(d), hint(h) {}
        BinaryPlistReader::Object dict;
        uint64_t hint = 0;
        bool holdsMembers = false; // a collection or preserved object: its members are held strongly
        // Marked once a key was looked for in vain: then another absent key is told at once.
        bool keysMarked = false;
        bool layoutSought = false; // layout was looked for (nullptr: the keys are searched instead)
        const KeyLayout* layout = nullptr;
        ArchiveKeyMarks keyMarks;
    };
    struct Slot {
        Value value;
        const ArchiveClass* cls = nullptr;
        uint8_t state = 0; // 1 being decoded, 2 done, 3 failed (decodeObjectOfClassesSkippingFault)
    };

    void open(const QByteArray& data);
    // Key texts are numbered once per archive: the caller's key by the address of its text
    // (confirmed by content), a stored key by its object reference. A lookup compares numbers.
    int32_t keyId(QAnyStringView key);
    int32_t keyId(const DecodeKey& key);
    int32_t readKeyId(const ArchiveReadKey& key);
    bool storedKeyId(uint64_t keyRef, int32_t* id);
    int32_t internKey(const QString& text);
    // Finds key in dict, looking first at index start, then at every key from there on.
    bool lookup(const BinaryPlistReader::Object& dict, QAnyStringView key, uint64_t start, uint64_t* index, uint64_t* valueRef);
    // Whether the stored key at index i is key number `wanted` (numbered archives only).
    bool keyAt(const BinaryPlistReader::Object& dict, uint64_t i, int32_t wanted, uint64_t* valueRef) const;
    // Every key from index start on, compared by number (wanted) in numbered archives, else by text.
    bool scanKeys(const BinaryPlistReader::Object& dict, QAnyStringView key, int32_t wanted, uint64_t start,
                  uint64_t* index, uint64_t* valueRef);
    bool findKey(const DecodeKey& key, uint64_t* valueRef);
    // findKey in a frame whose layout is known, and in any other (which looks for its layout first).
    bool keyInLayout(const Frame& frame, const DecodeKey& key, uint64_t* valueRef);
    bool searchKey(const DecodeKey& key, uint64_t* valueRef);
    // Marks every key of the frame's dictionary (see Frame::keyMarks).
    void markKeys(Frame& frame);
    // The layout of the dictionary's keys: one made before for the same stored keys, else a new one;
    // nullptr when the keys are not all readable texts met once each (they are then searched, and
    // the search reports what is wrong), or when the coder holds as many layouts as it keeps.
    const KeyLayout* layoutOf(const BinaryPlistReader::Object& dict);
    const KeyLayout* makeLayout(const BinaryPlistReader::Object& dict, size_t bytes);
    // layoutOf, the layout found last (*recent) tried first: the objects of a long array store the same
    // keys one after another, and their inner objects theirs, so each kind of read keeps its own.
    const KeyLayout* recentLayoutOf(const BinaryPlistReader::Object& dict, const KeyLayout** recent);
    Value decodeUid(uint64_t uid, const ArchiveClassList& accepted, bool preserveUnknown);
    Value decodeRef(uint64_t plistRef, const ArchiveClassList& accepted, bool preserveUnknown);
    Value plainEntry(const BinaryPlistReader::Object& o, const ArchiveClassList& accepted);
    bool arrayOfObjects(const ArchiveClassList& classes, QAnyStringView key, bool preserveUnknown, ValueArray* out);
    // The members of the array object whose frame is open, for decodeArrayOfUnsharedObjects.
    bool unsharedMembers(const ArchiveClassList& classes, const ArchiveClass* cls,
                         const std::function<void(size_t count)>& begin,
                         const std::function<bool(KeyedUnarchiver&)>& member,
                         const std::function<bool(const Value&)>& other);
    // The class of an archived object's dictionary; *classIndex is where "$class" is in it.
    const ArchiveClass* classOf(const BinaryPlistReader::Object& dict, bool preserveUnknown, QByteArray* unknownName,
                                std::vector<QByteArray>* unknownChain, uint64_t* classIndex);
    const ArchiveClass* searchClassOf(const BinaryPlistReader::Object& dict, bool preserveUnknown,
                                      QByteArray* unknownName, std::vector<QByteArray>* unknownChain,
                                      uint64_t* classIndex);
    bool decodeBuiltin(int builtin, Value* out);
    // A date, from its dictionary (the search for its time starting at `hint`). A date refers to no
    // object, so it is made again wherever it is referred to instead of being kept in a slot: a
    // track's every point has one, and each kept would cost a slot written and a value held.
    bool dateFromDictionary(const BinaryPlistReader::Object& dict, uint64_t hint, Date* out);
    bool decodePreserved(ArchivedObject& object);
    // Whether an object of cls may be decoded where `accepted` is. The answers for the last few
    // classes and lists are kept: a long array asks the same question for every member, and a
    // list's names are texts that live for the run (see ArchiveClassList), so the same name
    // addresses get the same answer.
    bool accepts(const ArchiveClass* cls, const ArchiveClassList& accepted);
    bool refuse(const ArchiveClass* cls, const QByteArray& name, const ArchiveClassList& accepted);
    bool fail(const QString& text);
    // Stops the decode with m_readError and clears it for the next read.
    void failWithReadError();
    bool number(const DecodeKey& key, BinaryPlistReader::Object* out);
    // The number stored at ref, as number() reads the value it finds.
    bool numberAt(uint64_t ref, BinaryPlistReader::Object* out);
    // The number object under key (see decodeNumberObjectAsDouble): Read with *out its stored number;
    // Absent (nothing stored, or a fault); Other with *ref what is stored, which otherNumberObject
    // then decodes the usual way (null, a number of another form, or null and a fault).
    enum class NumberObject : uint8_t { Read, Absent, Other };
    NumberObject numberObject(const DecodeKey& key, BinaryPlistReader::Object* out, uint64_t* ref);
    Value otherNumberObject(uint64_t ref);
    // decodeNumberObjectAsDouble, decodeNumberObjectAsInteger, decodeDateObject: false for nullopt.
    bool numberObjectAsDouble(const DecodeKey& key, double* out);
    bool numberObjectAsInteger(const DecodeKey& key, int64_t* out);
    bool dateObject(const DecodeKey& key, Date* out);
    static double numberValue(const BinaryPlistReader::Object& o);
    // The stored number as decodeBoolForKey, decodeInt64ForKey and decodeNumberObjectAsInteger convert it.
    static bool boolOfNumber(const BinaryPlistReader::Object& o);
    static int64_t int64OfNumber(const BinaryPlistReader::Object& o);
    static int64_t integerOfNumberObject(const BinaryPlistReader::Object& o);
    // The class of an object's dictionary when classOf finds it at once (its "$class" first, naming
    // a class met before), else nullptr: nothing is looked up, nothing reported.
    const ArchiveClass* knownClassOf(const BinaryPlistReader::Object& dict) const;
    // Where keys are in a dictionary of layout (see findKeys), into found.
    void findInLayout(const KeyLayout& layout, const BinaryPlistReader::Object& dict,
                      std::span<const ArchiveReadKey> keys, FoundKeys* found);
    // The indexes of keys in layout, made the first time they are looked for.
    const KeyLayout::FoundIndex& foundIndex(const KeyLayout& layout, std::span<const ArchiveReadKey> keys);
    // A number object read in place by readField, found again by the reference of the UID that
    // named it: the number it holds, as BinaryPlistReader::plainNumber read it. A track's sensor
    // values repeat (a heart rate, a cadence, a temperature), and the archiver stores each value
    // once, so most of a point's number objects were read for an earlier point. What the checks
    // found for that reference cannot change: the bytes do not, and an object that is no
    // dictionary is never given a slot (decodeUid returns it as a plain value, and only
    // dictionaries are decoded in place), so it stays "not decoded before".
    struct NumberMemo {
        uint64_t ref = ~uint64_t(0); // none: no reference is that large
        uint64_t bits = 0;
        BinaryPlistReader::PlainNumber form = BinaryPlistReader::PlainNumber::None;
    };
    // Direct-mapped by the reference's hash: room for a long track's distinct heart rates,
    // cadences and powers while its always new numbers (distances) pass through.
    static constexpr int kNumberMemoBits = 9;
    static size_t numberMemoSlot(uint64_t ref)
    {
        return size_t((ref * 0x9E3779B97F4A7C15ull) >> (64 - kNumberMemoBits));
    }
    // What readField checks one object's fields against, and what stays the same while they are
    // read (whether numbers are accepted, how deeply objects are nested), found once for them all.
    struct FieldContext {
        const BinaryPlistReader& reader;
        const BinaryPlistReader::Object& objects; // "$objects"
        const uint32_t* slotIndex;                // m_slotIndex
        NumberMemo* numberMemo;                   // m_numberMemo, or nullptr where there is none
        bool numberAccepted;                      // a number object is accepted where only numbers are
        bool nestedTooDeeply;                     // an object opened here would be nested too deeply
        // The dictionary or scalar of the object that the UID at ref names, when it is one not
        // decoded before (as decodeUid would decode it): the checks of decodeUid, nothing reported.
        Q_ALWAYS_INLINE bool unsharedObjectRef(uint64_t ref, uint64_t* objectRef) const
        {
            uint64_t uid = 0;
            return reader.uid(ref, &uid) && uid != 0 && uid < objects.count && slotIndex[size_t(uid)] == 0 &&
                   reader.memberRef(objects, uid, objectRef, nullptr);
        }
    };
    // One field for readFields, from its value's reference; false when it is not in the form read.
    bool readField(const FieldContext& context, const FieldRead& read, uint64_t ref, FieldValue* out);
    bool readDateObject(const FieldContext& context, uint64_t ref, double* time);
    // A number field in a form BinaryPlistReader::plainNumber does not read (a real of 4 bytes).
    bool otherNumberField(FieldRead::Kind read, uint64_t ref, FieldValue* out) const;

    QByteArray m_data;
    Error m_readError; // filled by a failed read of the property list, then passed to failWithError
    Limits m_limits;
    BinaryPlistReader m_reader;
    bool m_valid = false;
    Error m_error;
    BinaryPlistReader::Object m_objectsArray;
    std::vector<Frame> m_frames; // m_frames[0] is "$top"
    std::vector<uint32_t> m_slotIndex; // by UID: 0 none, kInPlaceSlot, else index + 1 into m_slots
    // An array member being decoded into its caller's storage (decodeArrayOfUnsharedObjects).
    static constexpr uint32_t kInPlaceSlot = UINT32_MAX;
    std::vector<Slot> m_slots;
    struct ResolvedClass {
        uint64_t uidRef; // the stored UID object that named it
        uint64_t uid;    // the class dictionary's number
        const ArchiveClass* cls;
    };
    std::vector<ResolvedClass> m_classes;
    std::vector<int32_t> m_storedKeyIds; // by object reference: kUnseenKey, kNotAKey or the key's number
    QHash<QString, int32_t> m_keyIds;    // key texts met so far, numbered
    std::vector<int32_t> m_readKeyIds;   // by ArchiveReadKey::number(): kUnseenKey or the key's number
    ArchiveKeyCache<int32_t> m_keyCache;
    int32_t m_classKeyId = -1;                         // the number of "$class" once looked up
    std::vector<std::unique_ptr<KeyLayout>> m_layouts; // live as long as the coder: frames point at them
    static constexpr int kLayoutBits = 6;
    std::array<const KeyLayout*, size_t(1) << kLayoutBits> m_layoutTable{}; // by the stored keys' hash
    const KeyLayout* m_recentFrameLayout = nullptr;                         // the last found by findKeys
    const KeyLayout* m_recentInnerLayout = nullptr;                         // the last found by findKeysIn
    // Longer lists of accepted class names are checked each time.
    static constexpr size_t kKeptAcceptedNames = 4;
    struct Acceptance {
        const ArchiveClass* cls = nullptr;
        std::array<const char*, kKeptAcceptedNames> names{};
        size_t count = 0;
        bool accepted = false;
    };
    static constexpr int kAcceptanceBits = 4;
    std::array<Acceptance, size_t(1) << kAcceptanceBits> m_acceptances; // by class and first name
    // The classes the decode in progress accepts; points at the list its caller holds for it.
    const ArchiveClassList* m_accepted = nullptr;
    bool m_preserveUnknown = false;
    const ArchiveClass* m_stringClass = nullptr;
    const ArchiveClass* m_numberClass = nullptr;
    const ArchiveClass* m_dataClass = nullptr;
    const ArchiveClass* m_dateClass = nullptr;
    int8_t m_numberAccepted = -1; // whether a number is accepted where only numbers are, once asked
    int8_t m_dateAccepted = -1;   // the same for a date where only dates are
    int32_t m_dateTimeKeyId = -1; // the number of a date's time key once looked up
    // The class decodeUnsharedObject was last asked for, by the address of its name.
    const char* m_unsharedName = nullptr;
    const ArchiveClass* m_unsharedClass = nullptr;
    // Made by the first readFields of an archive that numbers its keys (a long track's).
    std::unique_ptr<NumberMemo[]> m_numberMemo;
};

} // namespace platform
