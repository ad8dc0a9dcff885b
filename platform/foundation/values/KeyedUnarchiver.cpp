/*
 * Reads a keyed archive from a binary property list and gives its contents back key by key. open()
 * checks the container, makes "$top" the first frame and sizes an index with one entry per stored
 * object; each decode call then looks up its key in the frame on top of the stack. References pass
 * through decodeRef to decodeUid, which finds the class, pushes a frame for the object's
 * dictionary, runs its decoder against this same coder and pops the frame. The slot index lets a
 * shared object be decoded once and a cycle be noticed. The first error is kept and makes later
 * lookups find nothing, so a decoder may read many keys before hasFailed() is asked. Shorter
 * routes for numbers, dates and unshared objects hand whatever they do not recognise to the
 * general one.
 */
#include "platform/foundation/values/KeyedUnarchiver.h"

#include "platform/foundation/values/ArchivedObject.h"
#include "platform/foundation/values/KeyedArchiveBuiltins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace platform {

namespace {

using Kind = BinaryPlistReader::Kind;
using PObject = BinaryPlistReader::Object;

// Stands for "no number given yet", both for stored keys (m_storedKeyIds) and for read keys
// (m_readKeyIds). Real numbers start at 0, so the negative values are free for marks.
constexpr int32_t kUnseenKey = -1;
constexpr int32_t kNotAKey = -2; // a stored "key" that is no string: matches nothing
// Class entries kept for UID objects that repeat a known class (see classOf).
constexpr size_t kKeptClassAliases = 64;
// Archives of at least this many objects number their keys; in smaller ones (a summary) numbering
// each key once costs more than comparing the few texts it saves.
constexpr uint64_t kNumberedKeysFrom = 4096;

// True for an empty text. The cast to uchar matters: where char is signed, a byte of 0x80 or more
// would be negative and pass as ASCII.
bool isAscii(const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (uchar(p[i]) >= 0x80) return false;
    return true;
}

// Compares a stored key with the caller's key; literal keys take the byte-compare path.
bool keyEquals(const PObject& o, QAnyStringView key)
{
    // An ASCII string is stored one byte per character, so it can be compared in place without
    // making a QString.
    if (o.kind == Kind::AsciiString) {
        const char* stored = reinterpret_cast<const char*>(o.data);
        const qsizetype n = qsizetype(o.count);
        return key.visit([&](auto view) {
            using V = decltype(view);
            // Latin-1 has one byte per character too: equal length and equal bytes decide the
            // matter.
            if constexpr (std::is_same_v<V, QLatin1StringView>) {
                return view.size() == n && std::memcmp(view.data(), stored, size_t(n)) == 0;
            } else if constexpr (std::is_same_v<V, QUtf8StringView>) {
                // Equal bytes prove equal texts only while they are ASCII. The UTF-8 key "é" is
                // the two bytes C3 A9, which as one-byte characters would read "Ã©"; so a match of
                // bytes counts only for an ASCII key.
                const char* k = reinterpret_cast<const char*>(view.data());
                if (view.size() == n && std::memcmp(k, stored, size_t(n)) == 0 && isAscii(k, n)) return true;
                // An ASCII key that got this far differs in length or bytes, so it cannot be
                // equal. Only a key with other characters needs the slower comparison below, which
                // decodes it.
                if (isAscii(k, view.size())) return false;
                return QAnyStringView::equal(view, QLatin1StringView(stored, n));
            } else {
                // A UTF-16 key is compared character by character with the stored bytes widened as
                // Latin-1.
                return QAnyStringView::equal(view, QLatin1StringView(stored, n));
            }
        });
    }
    return BinaryPlistReader::stringEquals(o, key);
}

// What m_accepted points at before any object is being decoded, so that the pointer is never null.
// It is static because the coder keeps the address.
const ArchiveClassList& noClasses()
{
    static const ArchiveClassList none{};
    return none;
}

// lookup() recognises this key by the address of its text, so calls that look for an object's
// class should pass this constant. The same text at another address is still found, through its
// number, but without the kept m_classKeyId.
constexpr QStringView kClassKey = u"$class";
// Passed together with preserve set to true, where decodeUid does not check the class of an object
// stored as a dictionary. Plain strings, numbers and data still go through accepts() with this
// list.
const char* const kAnyClass[] = {"NSObject"};
// The keys of a stored dictionary may be strings or numbers; decodeBuiltin turns both into text.
const char* const kKeyClasses[] = {"NSString", "NSNumber"};
const char* const kStringClass[] = {"NSString"};
const char* const kNumberClass[] = {"NSNumber"};
const char* const kDateClass[] = {"NSDate"};

// One key object shared by all date reads, so that its number finds the key's id in m_readKeyIds
// without comparing text. It is made on first use.
const ArchiveReadKey& dateTimeKey()
{
    static const ArchiveReadKey key(u"NS.time"); // a track's every point has a date
    return key;
}

// Converting a double outside the range of int64_t is undefined in C++, so the ends are tested
// first. The limit is 2^63, which itself no longer fits, hence ">=": 1e19 gives INT64_MAX and
// -1e19 gives INT64_MIN. In between the fraction is dropped (2.9 gives 2, -2.9 gives -2), and a
// NaN gives 0.
int64_t clampToInt64(double d)
{
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return INT64_MAX;
    if (d <= -9.2233720368547758e18) return INT64_MIN;
    return int64_t(d);
}

} // namespace

KeyedUnarchiver::KeyedUnarchiver(const QByteArray& data) : KeyedUnarchiver(data, Limits{}) {}

// Opens the archive at once. A constructor cannot return a failure, so a bad archive leaves
// m_error set and m_valid false, and every later lookup then finds nothing.
KeyedUnarchiver::KeyedUnarchiver(const QByteArray& data, const Limits& limits) : m_limits(limits), m_accepted(&noClasses())
{
    // Looked up once, since plainEntry and the date and number routes need these classes for value
    // after value and compare them by pointer.
    m_stringClass = ArchiveClassRegistry::find(u"NSString");
    m_numberClass = ArchiveClassRegistry::find(u"NSNumber");
    m_dataClass = ArchiveClassRegistry::find(u"NSData");
    m_dateClass = ArchiveClassRegistry::find(u"NSDate");
    open(data);
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

// Returns false in every case, so that a function answering bool can report and leave in one
// statement: return fail(...).
bool KeyedUnarchiver::fail(const QString& text)
{
    failWithError(Error(QString::fromLatin1(kCocoaErrorDomain), kCoderReadCorruptError, text));
    return false;
}

void KeyedUnarchiver::failWithError(const Error& error)
{
    // The first error wins. Callers rely on this when they report a read error and then a general
    // message: the second call has an effect only if there was no read error.
    if (!m_error.isSet()) m_error = error;
}

// m_readError is a scratch place that many reads share. It is moved to the coder's error and
// emptied, so that a later test of it does not see this old fault.
void KeyedUnarchiver::failWithReadError()
{
    failWithError(m_readError);
    m_readError = Error();
}

void KeyedUnarchiver::failWithText(const QString& text)
{
    fail(text);
}

// Numbers the distinct key texts from 0 in the order they are met. Stored keys and the keys
// callers ask for share this one table, so two equal numbers mean equal texts. A number never
// changes once given; m_storedKeyIds, m_readKeyIds and the layouts all keep copies of it.
int32_t KeyedUnarchiver::internKey(const QString& text)
{
    const auto it = m_keyIds.constFind(text);
    if (it != m_keyIds.constEnd()) return *it;
    const int32_t id = int32_t(m_keyIds.size());
    m_keyIds.insert(text, id);
    return id;
}

// Goes through m_keyCache, and the QString that the table of numbers needs is made only inside the
// callback.
inline int32_t KeyedUnarchiver::keyId(QAnyStringView key)
{
    return m_keyCache.valueFor(key, [this](QAnyStringView k) { return internKey(k.toString()); });
}

// A key with an ArchiveReadKey behind it is found by an index into m_readKeyIds; one given as
// plain text goes through the text cache.
inline int32_t KeyedUnarchiver::keyId(const DecodeKey& key)
{
    const ArchiveReadKey* read = key.readKey();
    if (!read) return keyId(key.text());
    // Numbered once per coder by its text, then found by its own number.
    const size_t n = read->number();
    // The table grows as read keys are met, so a key's number may still lie beyond its end.
    if (n < m_readKeyIds.size() && m_readKeyIds[n] != kUnseenKey) return m_readKeyIds[n];
    return readKeyId(*read);
}

// The slow half of keyId for read keys. Growing the table fills the gap with kUnseenKey: if key
// number 5 comes first, the table gets 6 entries and 0 to 4 stay open until their own first use.
int32_t KeyedUnarchiver::readKeyId(const ArchiveReadKey& key)
{
    const size_t n = key.number();
    if (n >= m_readKeyIds.size()) m_readKeyIds.resize(n + 1, kUnseenKey);
    m_readKeyIds[n] = keyId(key.text());
    return m_readKeyIds[n];
}

// Gives the number of a stored key, reading its text the first time its reference is met and
// keeping the answer by reference. Needs an archive with numbered keys and a keyRef already
// checked against the object count. False means that the key could not be read, and the error is
// then set.
bool KeyedUnarchiver::storedKeyId(uint64_t keyRef, int32_t* id)
{
    // The reference into the table stays good during the call, since numbering a text changes
    // m_keyIds and not the size of this table.
    int32_t& known = m_storedKeyIds[size_t(keyRef)];
    if (known == kUnseenKey) {
        PObject ko;
        if (!m_reader.object(keyRef, &ko, &m_readError)) {
            failWithReadError();
            return false;
        }
        known = ko.kind == Kind::AsciiString || ko.kind == Kind::Utf16String ? internKey(BinaryPlistReader::stringValue(ko)) : kNotAKey;
    }
    *id = known;
    return true;
}

// Tests the single pair at position i. False means only "not proved here": the key may be
// elsewhere, or its text may not have been numbered yet, and the caller has to go on to a search.
// The wanted number must be 0 or more, as the negative marks would compare equal to each other.
// keyRef has to come before the table access because it checks the reference used as index.
Q_ALWAYS_INLINE bool KeyedUnarchiver::keyAt(const PObject& dict, uint64_t i, int32_t wanted, uint64_t* valueRef) const
{
    // A fault of the bytes is left to the full search, which reports it.
    uint64_t kr = 0;
    return i < dict.count && m_reader.keyRef(dict, i, &kr, nullptr) && m_storedKeyIds[size_t(kr)] == wanted &&
           m_reader.valueRef(dict, i, valueRef, nullptr);
}

// Finds a key in a dictionary that need not be a frame, such as the container's top or a class
// description. It tries the pair at start first and then all pairs. False stands for an absent key
// and for a failed read alike, so callers also look at the error.
inline bool KeyedUnarchiver::lookup(const PObject& dict, QAnyStringView key, uint64_t start, uint64_t* index,
                                    uint64_t* valueRef)
{
    // Without numbered keys the texts are compared and the wanted number is not used; kNotAKey
    // only fills its place.
    if (m_storedKeyIds.empty()) return scanKeys(dict, key, kNotAKey, start, index, valueRef);
    // Every object names its class: that key's number is kept rather than looked up each time.
    const bool isClassKey = key.data() == kClassKey.data();
    if (isClassKey && m_classKeyId < 0) m_classKeyId = keyId(key);
    const int32_t wanted = isClassKey ? m_classKeyId : keyId(key);
    if (keyAt(dict, start, wanted, valueRef)) {
        *index = start;
        return true;
    }
    return scanKeys(dict, key, wanted, start, index, valueRef);
}

// Walks all pairs once in a circle from start, which must be below the count: with 5 pairs and
// start 3 the order is 3, 4, 0, 1, 2. The pair that matches first in this order wins, so for a key
// stored twice the answer depends on start.
bool KeyedUnarchiver::scanKeys(const PObject& dict, QAnyStringView key, int32_t wanted, uint64_t start, uint64_t* index,
                               uint64_t* valueRef)
{
    const uint64_t n = dict.count;
    if (n == 0) return false;
    const bool numbered = !m_storedKeyIds.empty();
    for (uint64_t k = 0; k < n; ++k) {
        uint64_t i = start + k;
        // Both start and k are below n, so their sum is below 2n and one subtraction brings it
        // back into range.
        if (i >= n) i -= n;
        uint64_t kr = 0;
        if (!m_reader.keyRef(dict, i, &kr, &m_readError)) {
            failWithReadError();
            return false;
        }
        bool match = false;
        if (numbered) {
            // keyRef checked kr against the object count, which sized m_storedKeyIds.
            int32_t stored = m_storedKeyIds[size_t(kr)];
            // A key met for the first time gets its number here. That is how the quick tests,
            // which never read a text, come to succeed for the objects that follow.
            if (stored == kUnseenKey && !storedKeyId(kr, &stored)) return false;
            match = stored == wanted;
        } else {
            PObject ko;
            if (!m_reader.object(kr, &ko, &m_readError)) {
                failWithReadError();
                return false;
            }
            match = keyEquals(ko, key);
        }
        if (match) {
            if (!m_reader.valueRef(dict, i, valueRef, &m_readError)) {
                failWithReadError();
                return false;
            }
            *index = i;
            return true;
        }
    }
    return false;
}

// Checks the container from the outside in and sets m_valid only as the last step, so that leaving
// early at any point gives a coder on which every lookup finds nothing.
void KeyedUnarchiver::open(const QByteArray& data)
{
    Error err;
    // The member is what gets opened. Frames, layouts and found keys hold pointers to the stored
    // bytes, so the bytes must live as long as the coder.
    m_data = data;
    if (!m_reader.open(m_data, &err, m_limits.plist)) {
        failWithError(err);
        return;
    }
    // The table has one entry for each object of the property list, keys and scalars included,
    // since it is indexed by reference. An empty table is the sign, tested throughout, that keys
    // are compared as text.
    if (m_reader.objectCount() >= kNumberedKeysFrom) m_storedKeyIds.assign(size_t(m_reader.objectCount()), kUnseenKey);
    PObject top;
    if (!m_reader.object(m_reader.topObject(), &top, &err)) {
        failWithError(err);
        return;
    }
    if (top.kind != Kind::Dictionary) {
        fail(QStringLiteral("Not a keyed archive: the top object is not a dictionary"));
        return;
    }
    uint64_t index = 0, ref = 0;
    PObject o;
    // The archiver's name may be missing, but if it is there it must be the known one.
    if (lookup(top, u"$archiver", 0, &index, &ref)) {
        if (!m_reader.object(ref, &o, &err)) return failWithError(err);
        if (!BinaryPlistReader::stringEquals(o, u"NSKeyedArchiver")) {
            fail(QStringLiteral("Not a keyed archive: unknown archiver"));
            return;
        }
    }
    // The table must have at least one entry, because UID 0 is taken as the null reference and not
    // as an object.
    if (!lookup(top, u"$objects", 0, &index, &ref) || !m_reader.object(ref, &m_objectsArray, &err)
        || m_objectsArray.kind != Kind::Array || m_objectsArray.count == 0) {
        // If the read itself failed, its error is recorded first and the general message after it
        // is ignored.
        if (err.isSet()) failWithError(err);
        fail(QStringLiteral("Not a keyed archive: no object table"));
        return;
    }
    Frame f;
    if (!lookup(top, u"$top", 0, &index, &ref) || !m_reader.object(ref, &f.dict, &err) || f.dict.kind != Kind::Dictionary) {
        if (err.isSet()) failWithError(err);
        fail(QStringLiteral("Not a keyed archive: no top dictionary"));
        return;
    }
    // The lookup of "$archiver" may have failed on unreadable bytes, which there looks like a
    // missing key. This is where such a fault stops the opening.
    if (hasFailed()) return;
    m_frames.push_back(f);
    // One entry per UID: 0 for an object not met so far, otherwise its position in m_slots plus
    // one, or kInPlaceSlot while it is decoded without a slot.
    m_slotIndex.assign(size_t(m_objectsArray.count), 0);
    m_valid = true;
}

// Looks a key up in the object being decoded, the top frame. It takes the quickest of three ways
// that applies: keys found ahead by findKeys, the object's layout, or a search. False covers an
// absent key, an earlier error and a read that fails now; callers who must tell them apart ask
// hasFailed().
Q_ALWAYS_INLINE bool KeyedUnarchiver::findKey(const DecodeKey& key, uint64_t* valueRef)
{
    if (!m_valid || hasFailed()) return false;
    Frame& f = m_frames.back();
    // Found ahead in this very object (the same stored pairs: the same keys and values), as
    // keyInLayout finds it.
    if (const FoundKeys* found = key.found();
        found && found->m_pairs == f.dict.data && found->m_pairCount == f.dict.count) {
        // The position in the index comes from subtracting pointers, so the read key must be an
        // element of the very array that was given to findKeys.
        const int32_t index = found->m_index[key.readKey() - found->m_keys];
        if (index < 0) return false;
        if (!m_reader.valueRef(f.dict, uint64_t(index), valueRef, &m_readError)) {
            failWithReadError();
            return false;
        }
        return true;
    }
    // A layout knows all keys of the object, so its "absent" is final and no search follows.
    if (f.layout) return keyInLayout(f, key, valueRef);
    return searchKey(key, valueRef);
}

// Finds a whole list of keys in the current object at once, for a decoder that then reads its
// fields by index. Where no layout can be had the result stays unfilled, and lookups made with it
// take the usual way. The list is known afterwards by its address, so the array must stay in place
// with the same keys for as long as the coder is used.
FoundKeys KeyedUnarchiver::findKeys(std::span<const ArchiveReadKey> keys)
{
    FoundKeys found;
    found.m_keys = keys.data();
    if (!m_valid || hasFailed()) return found;
    Frame& f = m_frames.back();
    // The layout is sought once per frame. layoutSought also remembers a search that gave none,
    // which a null pointer alone could not tell.
    if (!f.layoutSought) {
        f.layout = recentLayoutOf(f.dict, &m_recentFrameLayout);
        f.layoutSought = true;
    }
    if (f.layout) findInLayout(*f.layout, f.dict, keys, &found);
    return found;
}

// The same for an object that readFields met as an UnsharedObject field and for which no frame was
// pushed. The field carries the address of its pairs and their count, enough to build the header
// again. The last layout is remembered apart from that of the frames, so outer and inner objects
// taking turns do not push each other out.
FoundKeys KeyedUnarchiver::findKeysIn(const FieldValue& object, std::span<const ArchiveReadKey> keys)
{
    FoundKeys found;
    found.m_keys = keys.data();
    if (!m_valid || hasFailed() || !object.given || !object.bits) return found;
    PObject dict;
    dict.kind = Kind::Dictionary;
    dict.count = object.pairCount;
    dict.data = reinterpret_cast<const uint8_t*>(uintptr_t(object.bits));
    if (const KeyLayout* layout = recentLayoutOf(dict, &m_recentInnerLayout)) findInLayout(*layout, dict, keys, &found);
    return found;
}

// Compares the stored key references as raw bytes: the same references in the same order mean the
// same keys at the same positions. With 5 pairs and 2-byte references that is one comparison of 10
// bytes. The lengths are compared first, which also keeps the comparison within this dictionary's
// references.
Q_ALWAYS_INLINE const KeyedUnarchiver::KeyLayout* KeyedUnarchiver::recentLayoutOf(const PObject& dict,
                                                                                  const KeyLayout** recent)
{
    const KeyLayout* last = *recent;
    if (last && last->keyRefs.size() == size_t(dict.count) * size_t(m_reader.refSize()) &&
        std::memcmp(last->keyRefs.data(), dict.data, last->keyRefs.size()) == 0)
        return last;
    const KeyLayout* layout = layoutOf(dict);
    // An object without a layout does not clear the remembered one, so a single odd object does
    // not slow down the like ones after it.
    if (layout) *recent = layout;
    return layout;
}

// Ties a list of keys to one object: the pairs and their count come from the object, the index and
// the stored positions from the layout, which keeps them for each list it was asked about. The
// result points into that entry and copies nothing.
Q_ALWAYS_INLINE void KeyedUnarchiver::findInLayout(const KeyLayout& layout, const PObject& dict,
                                                   std::span<const ArchiveReadKey> keys, FoundKeys* found)
{
    const KeyLayout::FoundIndex* known = nullptr;
    for (const KeyLayout::FoundIndex& k : layout.found)
        if (k.keys == keys.data()) {
            known = &k;
            break;
        }
    if (!known) known = &foundIndex(layout, keys);
    found->m_pairs = dict.data;
    found->m_pairCount = dict.count;
    found->m_index = known->index.data();
    found->m_stored = known->stored.data();
    found->m_storedCount = uint32_t(known->stored.size());
}

// Works out once, for one layout and one list of keys, where each key is. index has an entry for
// each key, -1 if absent; stored lists only the keys present, with the byte offset of the value's
// reference, so that readFields need not visit absent ones.
const KeyedUnarchiver::KeyLayout::FoundIndex& KeyedUnarchiver::foundIndex(const KeyLayout& layout,
                                                                          std::span<const ArchiveReadKey> keys)
{
    // Each key's index, as keyInLayout finds it.
    KeyLayout::FoundIndex made{keys.data(), std::vector<int32_t>(keys.size()), {}};
    const size_t refSize = size_t(m_reader.refSize());
    // keyRefs holds nothing but the references of the keys, so its length gives back the number of
    // pairs.
    const size_t pairCount = layout.keyRefs.size() / refSize;
    for (size_t i = 0; i < keys.size(); ++i) {
        const int32_t wanted = keyId(keys[i]);
        // A number beyond the end of indexOf belongs to a key this layout does not hold: every
        // text key of the object was numbered, and the table grown to it, when the layout was
        // made.
        made.index[i] = size_t(wanted) < layout.indexOf.size() ? layout.indexOf[size_t(wanted)] : -1;
        // The value's reference where valueRef reads it: after the keys' references.
        if (made.index[i] >= 0)
            made.stored.push_back({uint32_t(i), uint32_t((pairCount + size_t(made.index[i])) * refSize)});
    }
    return layout.found.emplace_back(std::move(made));
}

// Reads many fields of the current object in one pass. reads[i] belongs to key i of the list given
// to findKeys, and out must have room for as many values as there are reads. False means that some
// field was not of the simple form looked for; no error is set and no slot is taken, so the caller
// can read the object again with the usual calls, but must not use out. Absent keys leave their
// value zeroed with stored false.
bool KeyedUnarchiver::readFields(const FoundKeys& found, std::span<const FieldRead> reads, FieldValue* out)
{
    if (!found.m_index || !m_valid || hasFailed()) return false;
    // Cleared here, for as many as are read, by a call told the size: it stores in wide blocks.
    static_assert(std::is_trivially_copyable_v<FieldValue>);
    std::memset(static_cast<void*>(out), 0, reads.size() * sizeof(FieldValue));
    // -1 means not asked yet. The answer cannot differ from one number to the next, so it is kept
    // for the whole archive and shared with numberObject.
    if (m_numberAccepted < 0) m_numberAccepted = accepts(m_numberClass, ArchiveClassList(kNumberClass, 1)) ? 1 : 0;
    // The memo of numbers is made only for archives large enough to have numbered keys; a small
    // one does without.
    if (!m_numberMemo && !m_storedKeyIds.empty())
        m_numberMemo = std::make_unique<NumberMemo[]>(size_t(1) << kNumberMemoBits);
    // Gathers what each field needs, so that the loop does not fetch it from the coder again. The
    // pointers stay good because reading a field neither pushes a frame nor changes the slot
    // index.
    const FieldContext context{.reader = m_reader,
                               .objects = m_objectsArray,
                               .slotIndex = m_slotIndex.data(),
                               .numberMemo = m_numberMemo.get(),
                               .numberAccepted = m_numberAccepted != 0,
                               .nestedTooDeeply = int(m_frames.size()) > m_limits.maxDepth};
    const uint8_t* const pairs = found.m_pairs;
    const FoundKeys::StoredKey* const stored = found.m_stored;
    const uint32_t storedCount = found.m_storedCount;
    for (uint32_t k = 0; k < storedCount; ++k) {
        const uint32_t i = stored[k].key;
        uint64_t ref = 0;
        if (!context.reader.refAt(pairs + stored[k].valueAt, &ref) || !readField(context, reads[i], ref, &out[i]))
            return false;
        out[i].stored = true;
    }
    return true;
}

namespace {

// A real of 8 bytes or an integer (its bits as plainNumber read them) as read would convert it:
// what the conversions below give for such a number, without making its header.
Q_ALWAYS_INLINE void plainNumberField(FieldRead::Kind read, BinaryPlistReader::PlainNumber form, uint64_t bits,
                                      FieldValue* out)
{
    const bool real = form == BinaryPlistReader::PlainNumber::Real8;
    const double d = std::bit_cast<double>(bits);
    // Each kind converts as its own decode call does: a real of 0.5 is true as a Bool but 0 as an
    // Int64, while the integer 3 read as a double is 3.0. An integer needs no clamping, as its
    // bits already are an int64_t.
    switch (read) {
    case FieldRead::Bool: out->setInteger((real ? d != 0.0 : bits != 0) ? 1 : 0); break;
    case FieldRead::Int64:
    case FieldRead::NumberObjectAsInteger: out->setInteger(real ? clampToInt64(d) : int64_t(bits)); break;
    default: out->setReal(real ? d : double(int64_t(bits))); break;
    }
}

} // namespace

Q_ALWAYS_INLINE bool KeyedUnarchiver::readField(const FieldContext& c, const FieldRead& read, uint64_t ref,
                                                FieldValue* out)
{
    uint64_t objectRef = 0, bits = 0;
    BinaryPlistReader::PlainNumber form = BinaryPlistReader::PlainNumber::None;
    switch (read.kind) {
    // Only the presence of the key is asked for; readFields marks it as stored.
    case FieldRead::Stored: return true;
    case FieldRead::Bool:
    case FieldRead::Int64:
    case FieldRead::Double:
        // A number stored inline, as number() reads it.
        if ((form = c.reader.plainNumber(ref, &bits)) == BinaryPlistReader::PlainNumber::None)
            return otherNumberField(read.kind, ref, out);
        plainNumberField(read.kind, form, bits, out);
        return true;
    case FieldRead::NumberObjectAsDouble:
    case FieldRead::NumberObjectAsInteger: {
        // A reference to a stored number not decoded before, as numberObject() reads it in place.
        if (!c.numberAccepted) return false;
        // The memo has one entry per hashed position, and a later number landing there replaces
        // the earlier one. The whole reference is compared, so a collision costs a new read and
        // cannot give another number.
        NumberMemo* const memo = c.numberMemo ? &c.numberMemo[numberMemoSlot(ref)] : nullptr;
        // Keyed by the reference to the UID, which skips both the step to "$objects" and the
        // reading of the number. The slot index need not be asked again: numbers are plain
        // entries, which decodeUid returns without giving them a slot.
        if (memo && memo->ref == ref) {
            out->given = true;
            plainNumberField(read.kind, memo->form, memo->bits, out);
            return true;
        }
        if (!c.unsharedObjectRef(ref, &objectRef)) return false;
        out->given = true;
        // A number in another form, such as a boolean, is read through its header and not kept in
        // the memo.
        if ((form = c.reader.plainNumber(objectRef, &bits)) == BinaryPlistReader::PlainNumber::None)
            return otherNumberField(read.kind, objectRef, out);
        if (memo) *memo = NumberMemo{ref, bits, form};
        plainNumberField(read.kind, form, bits, out);
        return true;
    }
    case FieldRead::DateObject: {
        double time = 0;
        if (!readDateObject(c, ref, &time)) return false;
        out->setReal(time);
        out->given = true;
        return true;
    }
    case FieldRead::UnsharedObject: {
        // A reference to an object of the class not decoded before, as decodeUnsharedObject opens it.
        PObject o;
        // pairCount has 32 bits, hence the limit on the count. An object already in a slot is
        // refused as well, since a shared object must not be read as a separate one.
        if (!c.unsharedObjectRef(ref, &objectRef) || !c.reader.object(objectRef, &o, nullptr) ||
            o.kind != Kind::Dictionary || o.count > UINT32_MAX || c.nestedTooDeeply)
            return false;
        // The name is compared by address and the registry is asked only when it changes.
        // decodeUnsharedObject uses and updates the same pair, so both members must be set
        // together.
        if (read.className != m_unsharedName) {
            m_unsharedClass = ArchiveClassRegistry::find(read.className);
            m_unsharedName = read.className;
        }
        // Finds only classes met before. The first object of a class therefore ends here with
        // false, and the usual way, which the caller then takes, enters the class into m_classes
        // for the objects after it.
        const ArchiveClass* cls = knownClassOf(o);
        if (!cls || cls != m_unsharedClass) return false;
        out->given = true;
        // The object is not decoded here. Its address and count are handed out, and findKeysIn
        // makes them into a dictionary again.
        out->bits = uint64_t(reinterpret_cast<uintptr_t>(o.data));
        out->pairCount = uint32_t(o.count);
        return true;
    }
    }
    return false;
}

// The fallback for numbers that are not plain 8-byte reals or integers. It uses the same
// conversions as the single decode calls, so a field's value does not depend on how its number was
// stored. False means that ref is no number at all.
bool KeyedUnarchiver::otherNumberField(FieldRead::Kind read, uint64_t ref, FieldValue* out) const
{
    PObject o;
    if (!m_reader.number(ref, &o)) return false;
    switch (read) {
    case FieldRead::Bool: out->setInteger(boolOfNumber(o) ? 1 : 0); break;
    case FieldRead::Int64: out->setInteger(int64OfNumber(o)); break;
    case FieldRead::NumberObjectAsInteger: out->setInteger(integerOfNumberObject(o)); break;
    default: out->setReal(numberValue(o)); break;
    }
    return true;
}

Q_ALWAYS_INLINE bool KeyedUnarchiver::readDateObject(const FieldContext& c, uint64_t ref, double* time)
{
    // A reference to a date's dictionary not decoded before, of "$class" (a class met before) and
    // its time alone: as dateObject() and dateFromDictionary() read it at once.
    uint64_t dictRef = 0, timeRef = 0;
    PObject dict, o;
    // keyAt below indexes m_storedKeyIds, so an archive without numbered keys must leave here. The
    // depth is tested although no frame is pushed, so that this route does not accept a date which
    // decodeUid would refuse.
    if (!c.unsharedObjectRef(ref, &dictRef) || !c.reader.object(dictRef, &dict, nullptr) ||
        dict.kind != Kind::Dictionary || dict.count != 2 || m_storedKeyIds.empty() || c.nestedTooDeeply)
        return false;
    // knownClassOf matches "$class" at position 0 only, so with two pairs the time can only be at
    // position 1.
    const ArchiveClass* cls = knownClassOf(dict);
    if (!cls || cls != m_dateClass) return false;
    // Both answers hold for the whole archive: -1 stands for not yet asked, and the key's number
    // is kept once looked up.
    if (m_dateAccepted < 0) m_dateAccepted = accepts(m_dateClass, ArchiveClassList(kDateClass, 1)) ? 1 : 0;
    if (m_dateTimeKeyId < 0) m_dateTimeKeyId = keyId(dateTimeKey());
    // The time a stored number, as numberAt reads it.
    if (!m_dateAccepted || !keyAt(dict, 1, m_dateTimeKeyId, &timeRef)) return false;
    uint64_t bits = 0;
    if (const auto form = c.reader.plainNumber(timeRef, &bits); form != BinaryPlistReader::PlainNumber::None) {
        FieldValue value{};
        plainNumberField(FieldRead::Double, form, bits, &value);
        *time = value.real();
        return true;
    }
    // A time stored as another kind of number is still read; anything that is no number makes the
    // caller take the usual way.
    if (!c.reader.number(timeRef, &o)) return false;
    *time = numberValue(o);
    return true;
}

// Answers from the layout alone. A key whose number lies beyond the table or whose entry is -1 is
// absent, and nothing is read from the archive to find that out.
inline bool KeyedUnarchiver::keyInLayout(const Frame& f, const DecodeKey& key, uint64_t* valueRef)
{
    const int32_t wanted = keyId(key);
    const int32_t index = size_t(wanted) < f.layout->indexOf.size() ? f.layout->indexOf[size_t(wanted)] : -1;
    if (index < 0) return false;
    if (!m_reader.valueRef(f.dict, uint64_t(index), valueRef, &m_readError)) {
        failWithReadError();
        return false;
    }
    return true;
}

// The way for a frame whose layout has not been sought, and for objects that cannot have one. It
// tries the layout first, then the pair expected next, then the marks that can rule a key out, and
// last a scan of all keys.
bool KeyedUnarchiver::searchKey(const DecodeKey& key, uint64_t* valueRef)
{
    Frame& f = m_frames.back();
    if (!f.layoutSought) {
        f.layout = layoutOf(f.dict);
        f.layoutSought = true;
    }
    if (f.layout) return keyInLayout(f, key, valueRef);
    // Keys are usually read in the order they were written: the stored key after the last one
    // found is tried first, then (an absent key being told by the marks at once) all of them.
    uint64_t index = f.hint;
    int32_t wanted = kNotAKey;
    if (!m_storedKeyIds.empty()) {
        wanted = keyId(key);
        if (keyAt(f.dict, index, wanted, valueRef)) {
            f.hint = index + 1 >= f.dict.count ? 0 : index + 1;
            return true;
        }
    }
    // Marks can prove that a key is absent, never that it is there: two texts may have the same
    // mark, so a possible match still goes to the scan.
    if (f.keysMarked) {
        const std::optional<uint64_t> mark = ArchiveKeyMarks::markOf(key.text());
        if (mark && !f.keyMarks.mayHold(*mark)) return false;
    }
    if (!scanKeys(f.dict, key.text(), wanted, f.hint, &index, valueRef)) {
        // The marks are made after the first key that was not found, so an object whose keys are
        // all present never pays for them. After a failed read the scan did not see every key, so
        // none are made.
        if (!f.keysMarked && !hasFailed()) markKeys(f);
        return false;
    }
    f.hint = index + 1 >= f.dict.count ? 0 : index + 1;
    return true;
}

// Gives the layout shared by all objects with the same key references, or null if keys are not
// numbered, the object is empty or large, or no layout can be made. Callers then search key by
// key. The table has one entry per hash position and a new layout simply replaces the one there;
// the replaced one stays alive in m_layouts, because frames and the remembered layouts may still
// point at it.
const KeyedUnarchiver::KeyLayout* KeyedUnarchiver::layoutOf(const PObject& dict)
{
    // Beyond this many keys an object is no record of a few fields, and its keys are searched.
    constexpr uint64_t kMostLayoutKeys = 64;
    if (m_storedKeyIds.empty() || dict.count == 0 || dict.count > kMostLayoutKeys) return nullptr;
    const size_t bytes = size_t(dict.count) * size_t(m_reader.refSize());
    // The hash of the count and of the first and last eight bytes of the references (they overlap
    // or repeat for a short dictionary): the sets of one array differ in a key or two, at the end
    // or in the count, and an unlike set found in a slot is only a slot made again.
    uint64_t head = 0, tail = 0;
    // Both words start as zero, so fewer than eight bytes still give a defined value. With 3 keys
    // of 2 bytes, head and tail hold the same 6 bytes; with 10 keys they are bytes 0 to 7 and 12
    // to 19.
    std::memcpy(&head, dict.data, std::min<size_t>(bytes, 8));
    std::memcpy(&tail, dict.data + bytes - std::min<size_t>(bytes, 8), std::min<size_t>(bytes, 8));
    const uint64_t hash = (head * 0x9E3779B97F4A7C15ull ^ tail) * 0xC2B2AE3D27D4EB4Full ^ dict.count;
    const KeyLayout*& slot = m_layoutTable[size_t(hash >> (64 - kLayoutBits))];
    // The hash only picks the place. The bytes themselves are compared before the layout is used,
    // as two different key sets can fall on one place.
    if (slot && slot->keyRefs.size() == bytes && std::memcmp(slot->keyRefs.data(), dict.data, bytes) == 0) return slot;
    if (const KeyLayout* made = makeLayout(dict, bytes))
        slot = made;
    else
        return nullptr;
    return slot;
}

// Builds the table from key number to position for one set of keys. Null is returned without an
// error being set: a fault in the bytes is met again, and reported, by the search that follows.
const KeyedUnarchiver::KeyLayout* KeyedUnarchiver::makeLayout(const PObject& dict, size_t bytes)
{
    // A file whose every object stores other keys would otherwise make a table per object.
    constexpr size_t kMostLayouts = 1024;
    // Counts every layout made so far, also those no longer in the table. Once the limit is
    // reached, known layouts are still used and other objects are searched.
    if (m_layouts.size() >= kMostLayouts) return nullptr;
    auto layout = std::make_unique<KeyLayout>();
    layout->keyRefs.assign(dict.data, dict.data + bytes);
    for (uint64_t i = 0; i < dict.count; ++i) {
        uint64_t kr = 0;
        if (!m_reader.keyRef(dict, i, &kr, nullptr)) return nullptr;
        int32_t& id = m_storedKeyIds[size_t(kr)];
        if (id == kUnseenKey) {
            PObject ko;
            if (!m_reader.object(kr, &ko, nullptr)) return nullptr;
            id = ko.kind == Kind::AsciiString || ko.kind == Kind::Utf16String
                     ? internKey(BinaryPlistReader::stringValue(ko))
                     : kNotAKey;
        }
        if (id < 0) continue; // no text: matches no key
        // The table is as long as the highest key number in the object needs, with -1 for the
        // numbers that are not in it. Keys numbered 2 and 5 at positions 0 and 1 give -1, -1, 0,
        // -1, -1, 1.
        if (size_t(id) >= layout->indexOf.size()) layout->indexOf.resize(size_t(id) + 1, -1);
        // A key stored twice is found where the search from the last key read finds it.
        if (layout->indexOf[size_t(id)] >= 0) return nullptr;
        layout->indexOf[size_t(id)] = int32_t(i);
    }
    m_layouts.push_back(std::move(layout));
    return m_layouts.back().get();
}

// Makes a small summary of the object's keys, from which searchKey can tell most absent keys
// without a scan. It is stored only when complete, since a summary lacking one key would report
// that key as absent.
void KeyedUnarchiver::markKeys(Frame& frame)
{
    ArchiveKeyMarks marks;
    for (uint64_t i = 0; i < frame.dict.count; ++i) {
        uint64_t kr = 0;
        PObject ko;
        // The lookup before read every key; a failure here only leaves the frame unmarked.
        if (!m_reader.keyRef(frame.dict, i, &kr, nullptr) || !m_reader.object(kr, &ko, nullptr)) return;
        const uint64_t n = ko.count;
        // UTF-16 text is stored with the high byte first, so the bytes 00 41 are the letter A. The
        // count is in units, not bytes, hence the factor 2.
        const auto unit = [&ko](uint64_t k) -> char16_t {
            return ko.kind == Kind::AsciiString ? char16_t(ko.data[k]) : char16_t(ko.data[2 * k] << 8 | ko.data[2 * k + 1]);
        };
        // A mark is made of the length and the first, middle and last unit: "NS.time" gives 7, N,
        // t and e. An empty key is handled apart, as n - 1 would wrap around. searchKey compares
        // these with ArchiveKeyMarks::markOf, so both have to pick the same units.
        if (ko.kind == Kind::AsciiString || ko.kind == Kind::Utf16String)
            marks.add(n == 0 ? ArchiveKeyMarks::mark(0, 0, 0, 0) : ArchiveKeyMarks::mark(n, unit(0), unit(n / 2), unit(n - 1)));
        // Any other kind of key matches no text.
    }
    frame.keyMarks = marks;
    frame.keysMarked = true;
}

// ---- Objects -----------------------------------------------------------------------------------

std::optional<Value> KeyedUnarchiver::unarchivedObjectOfClasses(ArchiveClassList classes, const QByteArray& data,
                                                                QAnyStringView rootKey, Error* error)
{
    // Each call has a coder of its own, so nothing is shared between two calls. An empty optional
    // is returned for a failure only; a missing root key or a stored null gives a null Value
    // inside the optional.
    KeyedUnarchiver coder(data);
    Value v = coder.decodeObjectOfClasses(classes, rootKey);
    if (coder.hasFailed()) {
        if (error) *error = coder.error();
        return std::nullopt;
    }
    return v;
}

// A null Value can mean an absent key, a stored null reference or a failure; the caller has to ask
// hasFailed() to tell the last one from the others.
Value KeyedUnarchiver::decodeObjectOfClasses(ArchiveClassList classes, const DecodeKey& key)
{
    uint64_t ref = 0;
    if (!findKey(key, &ref)) return Value();
    return decodeRef(ref, classes, false);
}

// Decodes one value and, if that fails, takes the error back so that the rest of the archive can
// still be read. The fault is handed out through the parameter and the value is null.
Value KeyedUnarchiver::decodeObjectOfClassesSkippingFault(ArchiveClassList classes, QAnyStringView key, Error* fault)
{
    // An error from before this call is not this value's fault and must not be cleared by it.
    if (hasFailed()) return Value();
    // Slots are only ever appended, so those from this position on belong to what is decoded
    // below.
    const size_t firstSlot = m_slots.size();
    const Value value = decodeObjectOfClasses(classes, key);
    if (!hasFailed()) return value;
    if (fault) *fault = m_error;
    m_error = Error();
    // Every frame opened inside was closed on the way out; what the fault interrupted stays out of
    // reach. Objects finished before the fault are whole and stay shared.
    for (size_t i = firstSlot; i < m_slots.size(); ++i)
        if (m_slots[i].state != 2) {
            // State 3 makes a later reference to this object an error in decodeUid. Its half-made
            // value is dropped here, so that it cannot be handed out as a finished one.
            m_slots[i].state = 3;
            m_slots[i].value = Value();
        }
    return Value();
}

// Accepts any registered class and keeps an object of an unknown one as an ArchivedObject, because
// preserve is set. Objects reached through containers are treated the same way, as decodeUid
// passes the setting on in m_preserveUnknown.
Value KeyedUnarchiver::decodeAnyObject(QAnyStringView key)
{
    uint64_t ref = 0;
    if (!findKey(key, &ref)) return Value();
    return decodeRef(ref, ArchiveClassList(kAnyClass, 1), true);
}

// Reads an array stored inline under the key, not an NSArray object. After a failure the members
// read before it are still returned, so the result counts only if hasFailed() is false.
ValueArray KeyedUnarchiver::decodeArrayOfObjects(ArchiveClassList classes, QAnyStringView key)
{
    ValueArray out;
    arrayOfObjects(classes, key, false, &out);
    return out;
}

// An absent key is a success with no members. Null references stay in the result as null values,
// so positions are kept; decodeBuiltin depends on this when it pairs dictionary keys with values.
bool KeyedUnarchiver::arrayOfObjects(const ArchiveClassList& classes, QAnyStringView key, bool preserve, ValueArray* out)
{
    Error err;
    uint64_t ref = 0;
    if (!findKey(key, &ref)) return !hasFailed();
    PObject arr;
    if (!m_reader.object(ref, &arr, &err)) {
        failWithError(err);
        return false;
    }
    if (arr.kind != Kind::Array) return fail(QStringLiteral("Expected an array of object references"));
    out->reserve(size_t(arr.count));
    for (uint64_t i = 0; i < arr.count; ++i) {
        uint64_t member = 0;
        if (!m_reader.memberRef(arr, i, &member, &err)) {
            failWithError(err);
            return false;
        }
        Value v = decodeRef(member, classes, preserve);
        if (hasFailed()) return false;
        out->push_back(std::move(v));
    }
    return true;
}

std::optional<bool> KeyedUnarchiver::decodeArrayOfUnsharedObjects(ArchiveClassList classes, const char* className,
                                                                  QAnyStringView key,
                                                                  const std::function<void(size_t count)>& begin,
                                                                  const std::function<bool(KeyedUnarchiver&)>& member,
                                                                  const std::function<bool(const Value&)>& other)
{
    // Three answers are possible. No value means that the key does not lead to such an array and
    // no callback has run, so the caller decodes it the usual way; false means failed or stopped
    // by a callback; true means that all members were handed over.
    uint64_t ref = 0;
    if (!findKey(key, &ref)) return std::nullopt;
    PObject o;
    if (!m_reader.object(ref, &o, &m_readError) || o.kind != Kind::Uid) {
        // The read error is dropped on purpose: the usual way reads the same bytes again and
        // reports it there.
        m_readError = Error();
        return std::nullopt;
    }
    const uint64_t uid = BinaryPlistReader::uidValue(o);
    // UID 0 is the null reference. An array with an entry in the slot index was met before and is
    // shared, so it must come from its slot.
    if (uid == 0 || uid >= m_objectsArray.count || m_slotIndex[size_t(uid)] != 0) return std::nullopt;
    PObject dict;
    if (!m_reader.memberRef(m_objectsArray, uid, &ref, &m_readError) || !m_reader.object(ref, &dict, &m_readError) ||
        dict.kind != Kind::Dictionary) {
        m_readError = Error();
        return std::nullopt;
    }
    const ArchiveClass* memberClass = ArchiveClassRegistry::find(className);
    QByteArray unknownName;
    std::vector<QByteArray> unknownChain;
    uint64_t classIndex = 0;
    // Preserving is asked for so that an unknown class gives a null pointer and no error; the
    // usual way then decides about it. A damaged class entry does set an error, and that ends the
    // call with false.
    const ArchiveClass* cls = classOf(dict, true, &unknownName, &unknownChain, &classIndex);
    if (hasFailed()) return false;
    const bool isArray =
        cls && (cls->builtin == archivebuiltin::kArray || cls->builtin == archivebuiltin::kMutableArray);
    // The members' class is checked against the accepted list here, once, which is why
    // unsharedMembers does not check it for each member.
    if (!isArray || !memberClass || !accepts(cls, classes) || !accepts(memberClass, classes) ||
        int(m_frames.size()) > m_limits.maxDepth)
        return std::nullopt;

    // The array itself is not kept for references either: the frame is opened as decodeUid would.
    Frame frame;
    frame.dict = dict;
    frame.hint = classIndex + 1 < dict.count ? classIndex + 1 : 0;
    // The frame holds its members strongly. If a member decoded the usual way refers back to an
    // object still in work, decodeUid has to refuse the cycle.
    frame.holdsMembers = true;
    m_frames.push_back(frame);
    const ArchiveClassList* savedAccepted = std::exchange(m_accepted, &classes);
    const bool savedPreserve = std::exchange(m_preserveUnknown, false);
    const bool ok = unsharedMembers(classes, memberClass, begin, member, other);
    // Frame, accepted list and preserve setting are put back whether the members succeeded or not;
    // the caller goes on reading in its own frame.
    m_frames.pop_back();
    m_accepted = savedAccepted;
    m_preserveUnknown = savedPreserve;
    return ok && !hasFailed();
}

std::optional<bool> KeyedUnarchiver::decodeUnsharedObject(const char* className, const DecodeKey& key,
                                                          const std::function<bool(KeyedUnarchiver&)>& decode)
{
    uint64_t ref = 0, uid = 0, dictRef = 0;
    if (!findKey(key, &ref) || !m_reader.uid(ref, &uid)) return std::nullopt;
    PObject dict;
    // The range is checked before the UID is used as an index. An object with a slot is shared or
    // still being decoded, so it cannot be read as one of its own; for it, as for a wrong kind or
    // too deep a nesting, the answer is "no value".
    if (uid == 0 || uid >= m_objectsArray.count || m_slotIndex[size_t(uid)] != 0 ||
        !m_reader.memberRef(m_objectsArray, uid, &dictRef, nullptr) || !m_reader.object(dictRef, &dict, nullptr) ||
        dict.kind != Kind::Dictionary || int(m_frames.size()) > m_limits.maxDepth)
        return std::nullopt;
    if (className != m_unsharedName) {
        m_unsharedClass = ArchiveClassRegistry::find(className);
        m_unsharedName = className;
    }
    QByteArray unknownName;
    std::vector<QByteArray> unknownChain;
    uint64_t classIndex = 0;
    // With preserve set an unknown class is no error here. It ends at the comparison below with no
    // value, and the caller's usual way reports or keeps it.
    const ArchiveClass* cls = classOf(dict, true, &unknownName, &unknownChain, &classIndex);
    if (hasFailed()) return false;
    if (!cls || cls != m_unsharedClass) return std::nullopt;

    // The frame is opened as decodeUid would open it for an object of the class.
    Frame& frame = m_frames.emplace_back();
    frame.dict = dict;
    frame.hint = classIndex + 1 < dict.count ? classIndex + 1 : 0;
    const char* const names[] = {className};
    const ArchiveClassList accepted(names, 1);
    const ArchiveClassList* savedAccepted = std::exchange(m_accepted, &accepted);
    const bool savedPreserve = std::exchange(m_preserveUnknown, false);
    // Marks the object as being read in place. Without this a reference from inside it back to
    // itself would start decoding it again; with it decodeUid reports the cycle.
    m_slotIndex[size_t(uid)] = kInPlaceSlot;
    const bool ok = decode(*this);
    // Back to "not met": no slot keeps the object, so another reference to it is decoded anew and
    // gives a separate copy.
    m_slotIndex[size_t(uid)] = 0;
    m_frames.pop_back();
    m_accepted = savedAccepted;
    m_preserveUnknown = savedPreserve;
    if (!ok && !hasFailed())
        fail(QStringLiteral("Could not decode an object of class \"%1\"").arg(QString::fromUtf8(cls->name)));
    return !hasFailed();
}

// Runs the callbacks over the members of the array in the top frame. begin gets the count before
// the first member and may size its storage. member is called with the frame of an object of the
// wanted class on top, and other gets the finished value of anything else, null references
// included.
bool KeyedUnarchiver::unsharedMembers(const ArchiveClassList& classes, const ArchiveClass* cls,
                                      const std::function<void(size_t count)>& begin,
                                      const std::function<bool(KeyedUnarchiver&)>& member,
                                      const std::function<bool(const Value&)>& other)
{
    uint64_t ref = 0;
    // An array without its member list is empty. begin is called here too, so the receiver is set
    // up in either case.
    if (!findKey(u"NS.objects", &ref)) {
        begin(0);
        return !hasFailed();
    }
    PObject arr;
    if (!m_reader.object(ref, &arr, &m_readError)) {
        failWithReadError();
        return false;
    }
    if (arr.kind != Kind::Array) return fail(QStringLiteral("Expected an array of object references"));
    begin(size_t(arr.count));
    // What classOf tells of a member of a class not registered (such a member then goes the usual way).
    QByteArray unknownName;
    std::vector<QByteArray> unknownChain;
    for (uint64_t i = 0; i < arr.count; ++i) {
        uint64_t memberRef = 0, uid = 0;
        PObject o, dict;
        if (!m_reader.memberRef(arr, i, &memberRef, &m_readError)) {
            failWithReadError();
            return false;
        }
        // A member is nearly always a UID: taken as one at once, anything else is read for what it is
        // (object() and uid() agree on what a UID is).
        if (!m_reader.uid(memberRef, &uid)) {
            if (!m_reader.object(memberRef, &o, &m_readError)) {
                failWithReadError();
                return false;
            }
            // 0 sends the member to decodeRef below, which looks at the reference itself again.
            uid = 0;
        }
        // Anything but a UID of an object not met before, whose dictionary is of the class, goes
        // the usual way.
        uint64_t dictRef = 0, classIndex = 0;
        // The order of the tests matters: the UID is checked against the table before it is used
        // as an index, and the class is looked up only for an object that has a dictionary.
        const bool plain = uid != 0 && uid < m_objectsArray.count && m_slotIndex[size_t(uid)] == 0 &&
                           m_reader.memberRef(m_objectsArray, uid, &dictRef, &m_readError) &&
                           m_reader.object(dictRef, &dict, &m_readError) && dict.kind == Kind::Dictionary &&
                           classOf(dict, true, &unknownName, &unknownChain, &classIndex) == cls;
        // A read that failed during the test is not reported yet. The member counts as not plain,
        // and decodeRef meets the fault again and reports it.
        if (m_readError.isSet()) m_readError = Error();
        if (hasFailed()) return false;
        if (!plain) {
            const Value value = decodeRef(memberRef, classes, false);
            // If other answers false the loop ends without an error being set, so a receiver can
            // stop early.
            if (hasFailed() || !other(value)) return false;
            continue;
        }
        if (int(m_frames.size()) > m_limits.maxDepth) return fail(QStringLiteral("Objects nested too deeply"));
        m_frames.emplace_back(dict, classIndex + 1 < dict.count ? classIndex + 1 : 0);
        // The same protection as in decodeUnsharedObject: marked while its decoder runs, unmarked
        // after it, so a member that refers to itself is reported and not decoded endlessly.
        m_slotIndex[size_t(uid)] = kInPlaceSlot;
        const bool ok = member(*this);
        m_slotIndex[size_t(uid)] = 0;
        m_frames.pop_back();
        if (!ok && !hasFailed())
            fail(QStringLiteral("Could not decode an object of class \"%1\"").arg(QString::fromUtf8(cls->name)));
        if (hasFailed()) return false;
    }
    return true;
}

// Remembers recent answers of isAcceptedBy, as the same class is tested against the same list for
// object after object. An entry counts as a match if the class and all name pointers are equal.
// Equal names at another address only cause the question to be asked again, but a name's text must
// not change while its address stays in the table.
bool KeyedUnarchiver::accepts(const ArchiveClass* cls, const ArchiveClassList& accepted)
{
    const size_t n = accepted.size();
    // An entry has room for kKeptAcceptedNames names; an empty or longer list is asked directly
    // and not kept.
    if (n == 0 || n > kKeptAcceptedNames) return cls->isAcceptedBy(accepted);
    const char* const* names = accepted.begin();
    const uint64_t mixed = uint64_t(reinterpret_cast<uintptr_t>(cls)) ^ uint64_t(reinterpret_cast<uintptr_t>(names[0]));
    // The place comes from the class and the first name alone. Lists that differ only later share
    // one place and replace each other, which costs time and cannot give a wrong answer, as all
    // names are compared.
    Acceptance& a = m_acceptances[size_t((mixed * 0x9E3779B97F4A7C15ull) >> (64 - kAcceptanceBits))];
    if (a.cls == cls && a.count == n) {
        size_t same = 0;
        while (same < n && a.names[same] == names[same]) ++same;
        if (same == n) return a.accepted;
    }
    a.cls = cls;
    a.count = n;
    std::copy(names, names + n, a.names.begin());
    a.accepted = cls->isAcceptedBy(accepted);
    return a.accepted;
}

// cls is null for an object kept as an ArchivedObject, and the name is then given apart. Like
// fail() it always returns false.
bool KeyedUnarchiver::refuse(const ArchiveClass* cls, const QByteArray& name, const ArchiveClassList& accepted)
{
    QStringList names;
    for (const char* n : accepted) names << QString::fromUtf8(n);
    return fail(QStringLiteral("The archive holds an object of class \"%1\", which is not accepted here (accepted: %2)")
                    .arg(QString::fromUtf8(cls ? cls->name : name), names.join(QStringLiteral(", "))));
}

// Makes a value of an entry that is a bare scalar and not an object with a class. The kind stands
// in for the class, so that the accepted list applies here too. Such values get no slot: each
// reference makes the value again, and they have no members that could lead back to them.
Value KeyedUnarchiver::plainEntry(const PObject& o, const ArchiveClassList& accepted)
{
    const ArchiveClass* cls = nullptr;
    switch (o.kind) {
    case Kind::AsciiString:
    case Kind::Utf16String: cls = m_stringClass; break;
    case Kind::Int:
    case Kind::Real:
    case Kind::Bool: cls = m_numberClass; break;
    case Kind::Data: cls = m_dataClass; break;
    case Kind::Date: cls = m_dateClass; break;
    default: fail(QStringLiteral("Unexpected object in the archive")); return Value();
    }
    if (!accepts(cls, accepted)) {
        refuse(cls, {}, accepted);
        return Value();
    }
    return BinaryPlistReader::scalarValue(o);
}

// plistRef numbers an object of the property list, whereas a UID numbers an entry of "$objects";
// the two must not be mixed up. This function goes from the first to the second.
Value KeyedUnarchiver::decodeRef(uint64_t plistRef, const ArchiveClassList& accepted, bool preserve)
{
    uint64_t uid = 0;
    if (m_reader.uid(plistRef, &uid)) return decodeUid(uid, accepted, preserve);
    PObject o;
    if (!m_reader.object(plistRef, &o, &m_readError)) {
        failWithReadError();
        return Value();
    }
    if (o.kind == Kind::Uid) return decodeUid(BinaryPlistReader::uidValue(o), accepted, preserve);
    if (o.kind == Kind::Null) return Value();
    return plainEntry(o, accepted); // tolerated: a plain value stored inline
}

// Decodes the entry of "$objects" with this number, or returns what was made of it before. With
// preserve set, registered classes are taken whatever the accepted list says and unknown ones
// become ArchivedObjects. Null is returned for UID 0 and after any failure.
Value KeyedUnarchiver::decodeUid(uint64_t uid, const ArchiveClassList& accepted, bool preserve)
{
    if (hasFailed() || uid == 0) return Value();
    if (uid >= m_objectsArray.count) {
        fail(QStringLiteral("Object reference out of range"));
        return Value();
    }
    // The index holds the slot's position plus one so that 0 can mean "not met": the value 1 leads
    // to m_slots[0].
    if (const uint32_t idx = m_slotIndex[size_t(uid)]) {
        if (idx == kInPlaceSlot) {
            fail(QStringLiteral("Cyclic reference through values or carried objects"));
            return Value();
        }
        const Slot& s = m_slots[idx - 1];
        if (s.state == 3) {
            fail(QStringLiteral("Reference to an object that could not be decoded"));
            return Value();
        }
        // A shared object is checked again at each reference, because the place that first decoded
        // it may have accepted other classes than this one. An object without a class is an
        // ArchivedObject, and only a caller that preserves may receive it.
        if (s.cls ? !(preserve || accepts(s.cls, accepted)) : !preserve) {
            refuse(s.cls, s.cls ? QByteArray() : s.value.toObject<ArchivedObject>()->archivedClassName(), accepted);
            return Value();
        }
        // A reference back to an object still being decoded. A registered class's codec asking
        // for it decides how to hold it (weakly, as a parent). Collections, preserved objects and
        // content decoded as any object hold every member strongly: a cycle through them could
        // not be freed, so it is refused.
        if (s.state == 1 && (!s.value.isObject() || !s.cls || preserve || m_frames.back().holdsMembers)) {
            fail(QStringLiteral("Cyclic reference through values or carried objects"));
            return Value();
        }
        return s.value;
    }
    uint64_t ref = 0;
    PObject o;
    if (!m_reader.memberRef(m_objectsArray, uid, &ref, &m_readError) || !m_reader.object(ref, &o, &m_readError)) {
        failWithReadError();
        return Value();
    }
    // Strings, numbers, data and plain dates end here, before a slot or a frame is made.
    if (o.kind != Kind::Dictionary) return plainEntry(o, accepted);

    QByteArray unknownName;
    std::vector<QByteArray> unknownChain;
    uint64_t classIndex = 0;
    const ArchiveClass* cls = classOf(o, preserve, &unknownName, &unknownChain, &classIndex);
    if (hasFailed()) return Value();
    if (cls && !preserve && !accepts(cls, accepted)) {
        refuse(cls, {}, accepted);
        return Value();
    }
    // "$top" is the first frame, so a limit of 3 allows three objects nested inside each other
    // below it: the third is entered with 3 frames on the stack, and a fourth would find 4.
    if (int(m_frames.size()) > m_limits.maxDepth) {
        fail(QStringLiteral("Objects nested too deeply"));
        return Value();
    }
    // The object's own keys are usually written after "$class": the first search starts there.
    const uint64_t hint = classIndex + 1 < o.count ? classIndex + 1 : 0;
    // A date holds no references, so it cannot be part of a cycle, and it is returned as a value
    // without a slot. Each reference to it is decoded again.
    if (cls && cls->builtin == archivebuiltin::kDate) {
        Date date;
        return dateFromDictionary(o, hint, &date) ? Value(date) : Value();
    }
    // The slot's states are 1 for being decoded, 2 for finished and 3 for given up after a skipped
    // fault. The slot has to exist before the decoder runs, or a cycle would go round without end.
    m_slots.push_back(Slot{Value(), cls, 1});
    const size_t slot = m_slots.size() - 1;
    m_slotIndex[size_t(uid)] = uint32_t(slot + 1);

    Frame& frame = m_frames.emplace_back();
    frame.dict = o;
    frame.hint = hint;
    // Values and preserved objects keep their members strongly, which the cycle test above needs
    // to know. An object of a registered class with its own decoder is left to decide for itself.
    frame.holdsMembers = !cls || cls->builtin != 0;
    // `accepted` lives in the caller's frame for the whole of this decode.
    const ArchiveClassList* savedAccepted = std::exchange(m_accepted, &accepted);
    const bool savedPreserve = m_preserveUnknown;
    m_preserveUnknown = preserve;

    // An object is in its slot before its codec runs, so that references back to it find it; a
    // builtin value is put there once made.
    bool ok = false;
    // A null class gets here only when preserving; otherwise classOf has set an error.
    if (!cls) {
        auto object = std::make_shared<ArchivedObject>();
        object->m_name = unknownName;
        object->m_classes = unknownChain;
        // The slot is addressed by its position each time. Decoding members adds slots, which may
        // move the existing ones, so a reference taken earlier would not do.
        m_slots[slot].value = Value(object);
        ok = decodePreserved(*object);
    } else if (cls->builtin) {
        Value value;
        ok = decodeBuiltin(cls->builtin, &value);
        // A container becomes visible in its slot only when complete. Until then the slot is null
        // in state 1, and a reference back to it is refused as a cycle.
        m_slots[slot].value = std::move(value);
    } else if (cls->create && cls->decode) {
        ObjectPtr object = cls->create();
        if (object) {
            m_slots[slot].value = Value(object);
            ok = cls->decode(*object, *this);
        }
    }

    // This happens on every path, failures included. decodeObjectOfClassesSkippingFault relies on
    // the stack being as it was when it goes on after a fault.
    m_frames.pop_back();
    m_accepted = savedAccepted;
    m_preserveUnknown = savedPreserve;
    if (!ok && !hasFailed())
        fail(QStringLiteral("Could not decode an object of class \"%1\"").arg(QString::fromUtf8(cls ? cls->name : unknownName)));
    if (hasFailed()) return Value();
    Slot& done = m_slots[slot];
    // Reached only without an error. After a failure the slot stays in state 1, by which the
    // skipping decode finds it and gives it up.
    done.state = 2;
    return done.value;
}

Q_ALWAYS_INLINE const ArchiveClass* KeyedUnarchiver::classOf(const PObject& dict, bool preserve,
                                                             QByteArray* unknownName,
                                                             std::vector<QByteArray>* unknownChain,
                                                             uint64_t* classIndex)
{
    // Tries what can be told without reading any text. That test looks at the first pair only, so
    // the class is then at index 0.
    if (const ArchiveClass* known = knownClassOf(dict)) {
        *classIndex = 0;
        return known;
    }
    return searchClassOf(dict, preserve, unknownName, unknownChain, classIndex);
}

Q_ALWAYS_INLINE const ArchiveClass* KeyedUnarchiver::knownClassOf(const PObject& dict) const
{
    // "$class" stored first (where the lookup looks first), naming a class met before: what the
    // whole search of searchClassOf finds at once.
    uint64_t ref = 0;
    // m_classKeyId is set by the first lookup of "$class" in an archive with numbered keys. Until
    // then, and always in a smaller archive, the answer is null and the full search runs.
    if (m_classKeyId >= 0 && keyAt(dict, 0, m_classKeyId, &ref))
        for (const ResolvedClass& r : m_classes)
            if (r.uidRef == ref) return r.cls;
    return nullptr;
}

// Has three results: a registered class; null with the name and its chain filled in, when preserve
// is set and no class of the chain is registered; or null with an error. Without preserve the two
// output pointers are not touched, so dateObject may pass null for them.
const ArchiveClass* KeyedUnarchiver::searchClassOf(const PObject& dict, bool preserve, QByteArray* unknownName,
                                                   std::vector<QByteArray>* unknownChain, uint64_t* classIndex)
{
    Error err;
    uint64_t index = 0, ref = 0;
    if (!lookup(dict, kClassKey, 0, classIndex, &ref)) {
        fail(QStringLiteral("Archived object without a class"));
        return nullptr;
    }
    // Objects of one class nearly always refer to one stored UID: known by its reference, it is
    // not read again.
    const uint64_t uidRef = ref;
    for (const ResolvedClass& r : m_classes)
        if (r.uidRef == uidRef) return r.cls;
    PObject o;
    if (!m_reader.object(ref, &o, &err) || o.kind != Kind::Uid) {
        if (err.isSet()) failWithError(err);
        fail(QStringLiteral("Archived object without a class"));
        return nullptr;
    }
    const uint64_t cuid = BinaryPlistReader::uidValue(o);
    // The reference is new, but the UID it holds may be known. This saves reading the class
    // description again.
    for (const ResolvedClass& r : m_classes)
        if (r.uid == cuid) {
            // Another UID object of a known class (not what an archiver writes): kept for a few, so
            // that a file made of such copies does not make the list long. The class is taken
            // before the list grows: growing it moves the entries.
            const ArchiveClass* known = r.cls;
            if (m_classes.size() < kKeptClassAliases) m_classes.push_back(ResolvedClass{uidRef, cuid, known});
            return known;
        }

    // The class is itself an entry of "$objects": a dictionary with its name and the list of its
    // superclasses.
    PObject cd;
    if (cuid >= m_objectsArray.count || !m_reader.memberRef(m_objectsArray, cuid, &ref, &err)
        || !m_reader.object(ref, &cd, &err) || cd.kind != Kind::Dictionary) {
        if (err.isSet()) failWithError(err);
        fail(QStringLiteral("Bad class reference"));
        return nullptr;
    }
    PObject name;
    if (!lookup(cd, u"$classname", 0, &index, &ref) || !m_reader.object(ref, &name, &err)
        || (name.kind != Kind::AsciiString && name.kind != Kind::Utf16String)) {
        if (err.isSet()) failWithError(err);
        fail(QStringLiteral("Class without a name"));
        return nullptr;
    }
    const QString className = BinaryPlistReader::stringValue(name);
    // The class itself, else the first known class it names as a superclass (the platform's fallback).
    const ArchiveClass* cls = ArchiveClassRegistry::find(className);
    std::vector<QByteArray> chain;
    PObject classes;
    if (lookup(cd, u"$classes", 0, &index, &ref) && m_reader.object(ref, &classes, &err) && classes.kind == Kind::Array) {
        // The names are needed only when the class itself is not known (the fallback, or a kept copy).
        for (uint64_t i = 0; !cls && i < classes.count && i < 64; ++i) {
            uint64_t m = 0;
            PObject s;
            if (m_reader.memberRef(classes, i, &m, &err) && m_reader.object(m, &s, &err)
                && (s.kind == Kind::AsciiString || s.kind == Kind::Utf16String))
                chain.push_back(BinaryPlistReader::stringValue(s).toUtf8());
        }
    }
    // The lookup of "$classes" returns false for a missing list, which is allowed, and for a
    // failed read, which is not; the error tells them apart.
    if (hasFailed()) return nullptr;
    // The first registered name in stored order wins: with the chain A, B, NSObject and only B
    // registered, the object is decoded as a B. NSObject is left out because it says nothing about
    // the object's form.
    for (size_t i = 0; !cls && i < chain.size(); ++i)
        if (chain[i] != "NSObject") cls = ArchiveClassRegistry::find(QUtf8StringView(chain[i]));
    if (cls) {
        // Kept with the class that was found, also when it is a superclass, so the next object
        // goes straight to it. Unknown classes are not kept and are read again for each object.
        m_classes.push_back(ResolvedClass{uidRef, cuid, cls});
        return cls;
    }
    if (preserve) {
        *unknownName = className.toUtf8();
        *unknownChain = chain.empty() ? std::vector<QByteArray>{*unknownName, "NSObject"} : chain;
        return nullptr;
    }
    fail(QStringLiteral("The archive holds an object of the unknown class \"%1\"").arg(className));
    return nullptr;
}

// Makes a value from the object in the top frame, which decodeUid has just pushed. Mutable and
// immutable forms give the same kind of value. Members of containers are decoded with m_accepted
// and m_preserveUnknown, so the restriction the caller gave for the container reaches everything
// inside it.
bool KeyedUnarchiver::decodeBuiltin(int builtin, Value* out)
{
    using namespace archivebuiltin;
    switch (builtin) {
    case kString:
    case kMutableString: {
        uint64_t ref = 0;
        // A string object may hold its text under "NS.string" or as UTF-8 bytes under "NS.bytes".
        // With neither the text is empty, and so it is when "NS.string" holds a null reference.
        if (findKey(u"NS.string", &ref)) {
            *out = decodeRef(ref, ArchiveClassList(kStringClass, 1), false);
            if (!out->isString()) *out = Value(QString());
        } else if (containsValueForKey(u"NS.bytes")) {
            *out = Value(QString::fromUtf8(decodeBytesForKey(u"NS.bytes")));
        } else {
            *out = Value(QString());
        }
        return !hasFailed();
    }
    case kData:
    case kMutableData: *out = Value(decodeBytesForKey(u"NS.data")); return !hasFailed();
    case kArray:
    case kMutableArray:
    case kSet:
    case kMutableSet: {
        ValueArray members;
        // The members share the container's accepted list, so a caller who asks for an array of
        // some class has to list both the array's class and that of its members.
        if (!arrayOfObjects(*m_accepted, u"NS.objects", m_preserveUnknown, &members)) return false;
        *out = (builtin == kSet || builtin == kMutableSet) ? Value::setOfDistinct(std::move(members)) : Value(std::move(members));
        return true;
    }
    case kDictionary:
    case kMutableDictionary: {
        ValueArray keys, objects;
        // The keys have their own fixed list and are never preserved, whatever the caller accepts
        // for the values.
        if (!arrayOfObjects(ArchiveClassList(kKeyClasses, 2), u"NS.keys", false, &keys)) return false;
        if (!arrayOfObjects(*m_accepted, u"NS.objects", m_preserveUnknown, &objects)) return false;
        // Keys and values are two arrays matched by position, so unequal lengths leave no way to
        // tell which value belongs to which key.
        if (keys.size() != objects.size()) return fail(QStringLiteral("Dictionary with unequal numbers of keys and values"));
        ValueDictionary d;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i].isNull()) return fail(QStringLiteral("Dictionary with a nil key"));
            // Values are stored by text, so the number key 5 is found as "5".
            d.insert(keys[i].toString(), std::move(objects[i]));
        }
        *out = Value(std::move(d));
        return true;
    }
    default: return fail(QStringLiteral("Unexpected archived object"));
    }
}

// Reads the time of a date whose class and nesting depth the caller has already checked. A missing
// time, or one that is no number, gives 0.0 and not an error.
bool KeyedUnarchiver::dateFromDictionary(const PObject& dict, uint64_t hint, Date* out)
{
    const ArchiveReadKey& timeKey = dateTimeKey();
    // A date as the archiver writes it, "$class" (hint 1: found first) and its time alone, in an
    // archive whose keys are numbered: the time's key is the other one, where looking for it in the
    // date's own frame finds it, and its value is read as decodeDoubleForKey reads it there.
    uint64_t ref = 0;
    if (dict.count == 2 && hint == 1 && !m_storedKeyIds.empty() && !hasFailed() &&
        keyAt(dict, 1, keyId(timeKey), &ref)) {
        PObject o;
        const double time = numberAt(ref, &o) ? numberValue(o) : 0.0;
        *out = Date(time);
        return !hasFailed();
    }
    // The general way needs a frame of its own, since decodeDoubleForKey looks in the top frame
    // and would otherwise search the object that holds the date. It is popped whatever the result.
    Frame& frame = m_frames.emplace_back();
    frame.dict = dict;
    frame.hint = hint;
    const double time = decodeDoubleForKey(timeKey);
    m_frames.pop_back();
    *out = Date(time);
    return !hasFailed();
}

// False covers an absent key, a null reference and a failure alike; out is then not to be used.
bool KeyedUnarchiver::dateObject(const DecodeKey& key, Date* out)
{
    const ArchiveClassList accepted(kDateClass, 1);
    uint64_t ref = 0, uid = 0, dictRef = 0;
    if (!findKey(key, &ref)) return false;
    // A reference to a date's dictionary that was not decoded before, as the archiver writes every
    // date: decoded as decodeUid decodes it, step for step, but to a Date. Anything else goes the
    // usual way (decodeRef), which tells what it is; the class looked up on the way is found again.
    PObject dict;
    // As in the other short routes, the reads get no place for an error: if one fails, decodeRef
    // repeats it and reports.
    if (m_reader.uid(ref, &uid) && uid != 0 && uid < m_objectsArray.count && m_slotIndex[size_t(uid)] == 0 &&
        m_reader.memberRef(m_objectsArray, uid, &dictRef, nullptr) && m_reader.object(dictRef, &dict, nullptr) &&
        dict.kind == Kind::Dictionary) {
        uint64_t classIndex = 0;
        const ArchiveClass* cls = classOf(dict, false, nullptr, nullptr, &classIndex);
        if (hasFailed()) return false;
        // m_dateClass may be null if no such class is registered, hence the test of cls as well. A
        // date that is not accepted or lies too deep falls through to decodeRef, which sets the
        // fitting error.
        if (cls == m_dateClass && cls && accepts(cls, accepted) && int(m_frames.size()) <= m_limits.maxDepth)
            return dateFromDictionary(dict, classIndex + 1 < dict.count ? classIndex + 1 : 0, out);
    }
    const Value v = decodeRef(ref, accepted, false);
    if (!v.isDate()) return false;
    *out = v.toDate();
    return true;
}

// Copies all keys of an unknown object into an ArchivedObject instead of asking for particular
// ones. m_objectKeys and m_arrayKeys note which values were references and which were inline
// arrays of references, since the decoded values no longer show it.
bool KeyedUnarchiver::decodePreserved(ArchivedObject& object)
{
    Error err;
    // A copy: decoding the members pushes frames, which may move the frame stack.
    const PObject dict = m_frames.back().dict;
    for (uint64_t i = 0; i < dict.count; ++i) {
        uint64_t kr = 0, vr = 0;
        PObject ko, vo;
        if (!m_reader.keyRef(dict, i, &kr, &err) || !m_reader.valueRef(dict, i, &vr, &err) || !m_reader.object(kr, &ko, &err)
            || !m_reader.object(vr, &vo, &err)) {
            failWithError(err);
            return false;
        }
        if (ko.kind != Kind::AsciiString && ko.kind != Kind::Utf16String) return fail(QStringLiteral("Key is not a string"));
        const QString key = BinaryPlistReader::stringValue(ko);
        // The class is already kept as the object's name and chain, set by decodeUid before this
        // call.
        if (key == QLatin1String("$class")) continue;
        Value v;
        if (vo.kind == Kind::Uid) {
            v = decodeUid(BinaryPlistReader::uidValue(vo), ArchiveClassList(kAnyClass, 1), true);
            object.m_objectKeys << key;
        } else if (vo.kind == Kind::Array || vo.kind == Kind::Set || vo.kind == Kind::Dictionary) {
            // Inline containers: arrays of object references, or plain values one level deep.
            bool allUids = vo.kind == Kind::Array && vo.count > 0;
            ValueArray members;
            // An inline dictionary stores all its keys and then all its values, so twice its count
            // of members is read. With 3 pairs, members 0 to 2 are keys and 3 to 5 values.
            for (uint64_t j = 0; j < vo.count * (vo.kind == Kind::Dictionary ? 2 : 1); ++j) {
                uint64_t mr = 0;
                PObject mo;
                if (!m_reader.memberRef(vo, j, &mr, &err) || !m_reader.object(mr, &mo, &err)) {
                    failWithError(err);
                    return false;
                }
                if (mo.kind != Kind::Uid) allUids = false;
                // References are first kept as bare UIDs, because only after the last member is it
                // known whether all of them are references. In a mixed array or an inline
                // dictionary they stay UIDs.
                members.push_back(mo.kind == Kind::Uid ? Value::uid(BinaryPlistReader::uidValue(mo)) : BinaryPlistReader::scalarValue(mo));
            }
            if (allUids) {
                // Every member was a UID, so each is replaced in place by its object. A failure
                // inside gives null members and is caught by the test before the insert.
                for (auto& m : members) m = decodeUid(m.toUid(), ArchiveClassList(kAnyClass, 1), true);
                object.m_arrayKeys << key;
                v = Value(std::move(members));
            } else if (vo.kind == Kind::Dictionary) {
                ValueDictionary d;
                // With 3 pairs, the key members[1] belongs to the value members[3 + 1].
                for (uint64_t j = 0; j < vo.count; ++j) d.insert(members[j].toString(), members[vo.count + j]);
                v = Value(std::move(d));
            } else {
                v = vo.kind == Kind::Set ? Value::setOfDistinct(std::move(members)) : Value(std::move(members));
            }
        } else {
            v = BinaryPlistReader::scalarValue(vo);
        }
        if (hasFailed()) return false;
        object.m_values.insert(key, std::move(v));
    }
    return true;
}

// ---- Scalars -----------------------------------------------------------------------------------

Q_ALWAYS_INLINE bool KeyedUnarchiver::number(const DecodeKey& key, PObject* out)
{
    uint64_t ref = 0;
    // False for an absent key as well as for a value that is no number; the callers then give
    // their zero value.
    return findKey(key, &ref) && numberAt(ref, out);
}

// Gives the header of a number, following at most one reference into "$objects". A reference that
// is null or out of range only means "no number" here, whereas bytes that cannot be read set an
// error.
Q_ALWAYS_INLINE bool KeyedUnarchiver::numberAt(uint64_t ref, PObject* out)
{
    if (!m_reader.object(ref, out, &m_readError)) {
        failWithReadError();
        return false;
    }
    if (out->kind == Kind::Uid) { // tolerated: a number object where a scalar was expected
        const uint64_t uid = BinaryPlistReader::uidValue(*out);
        if (uid == 0 || uid >= m_objectsArray.count) return false;
        if (!m_reader.memberRef(m_objectsArray, uid, &ref, &m_readError) || !m_reader.object(ref, out, &m_readError)) {
            failWithReadError();
            return false;
        }
    }
    return out->kind == Kind::Int || out->kind == Kind::Real || out->kind == Kind::Bool;
}

// Sorts a number object into three cases: Absent, when nothing was found; Read, with the number's
// header in out; and Other, where ref must still go through otherNumberObject. No error is set for
// Other, so the caller must not take it for a failure.
Q_ALWAYS_INLINE KeyedUnarchiver::NumberObject KeyedUnarchiver::numberObject(const DecodeKey& key, PObject* out,
                                                                            uint64_t* ref)
{
    uint64_t uid = 0, numberRef = 0;
    if (!findKey(key, ref)) return NumberObject::Absent;
    // A reference to a stored number that was not decoded before, as the archiver writes every
    // number: read in place. Anything else goes the usual way (decodeUid), which tells what it is.
    if (m_reader.uid(*ref, &uid) && uid != 0 && uid < m_objectsArray.count && m_slotIndex[size_t(uid)] == 0 &&
        m_reader.memberRef(m_objectsArray, uid, &numberRef, nullptr) && m_reader.object(numberRef, out, nullptr) &&
        (out->kind == Kind::Int || out->kind == Kind::Real || out->kind == Kind::Bool) && !hasFailed()) {
        // Shares its kept answer with readFields. If numbers are not accepted the result is Other,
        // and decodeUid words the refusal.
        if (m_numberAccepted < 0) m_numberAccepted = accepts(m_numberClass, ArchiveClassList(kNumberClass, 1)) ? 1 : 0;
        if (m_numberAccepted) return NumberObject::Read;
    }
    return NumberObject::Other;
}

Value KeyedUnarchiver::otherNumberObject(uint64_t ref)
{
    return decodeRef(ref, ArchiveClassList(kNumberClass, 1), false);
}

// False for an absent key, a null reference and a failure, with out left as it was, so a caller
// may set a default beforehand.
bool KeyedUnarchiver::numberObjectAsDouble(const DecodeKey& key, double* out)
{
    PObject o;
    uint64_t ref = 0;
    switch (numberObject(key, &o, &ref)) {
    case NumberObject::Read: *out = numberValue(o); return true; // as Value::toDouble converts the stored number
    case NumberObject::Absent: return false;
    case NumberObject::Other: break;
    }
    const Value v = otherNumberObject(ref);
    if (v.isNull()) return false;
    *out = v.toDouble();
    return true;
}

// Goes the same three ways as numberObjectAsDouble. Both conversions, integerOfNumberObject here
// and Value::toInt for the other case, have to agree, or the result would depend on the route
// taken.
bool KeyedUnarchiver::numberObjectAsInteger(const DecodeKey& key, int64_t* out)
{
    PObject o;
    uint64_t ref = 0;
    switch (numberObject(key, &o, &ref)) {
    case NumberObject::Read: break;
    case NumberObject::Absent: return false;
    case NumberObject::Other: {
        const Value v = otherNumberObject(ref);
        if (v.isNull()) return false;
        *out = v.toInt();
        return true;
    }
    }
    *out = integerOfNumberObject(o);
    return true;
}

Q_ALWAYS_INLINE int64_t KeyedUnarchiver::integerOfNumberObject(const PObject& o)
{
    // As Value::toInt converts the stored number: an integer within 64 bits exactly, anything else
    // (a real, a boolean, an integer beyond 64 bits, held as a double) through its double.
    if (o.kind == Kind::Int) {
        // For example 18446744073709551615 does not fit 64 signed bits; its double is about
        // 1.8e19, which clampToInt64 turns into INT64_MAX. A real of 2.9 gives 2, and true gives
        // 1.
        bool beyond = false;
        double d = 0;
        const int64_t i = BinaryPlistReader::intValue(o, &beyond, &d);
        if (!beyond) return i;
    }
    return clampToInt64(numberValue(o));
}

// Any number other than zero is true, so 0.5 is true although it is 0 when read as an integer.
Q_ALWAYS_INLINE bool KeyedUnarchiver::boolOfNumber(const PObject& o)
{
    if (o.kind == Kind::Bool) return o.boolValue;
    return numberValue(o) != 0.0;
}

// For numbers stored inline. An integer is returned as intValue gives it, without going through a
// double, which holds whole numbers exactly only up to 2^53.
Q_ALWAYS_INLINE int64_t KeyedUnarchiver::int64OfNumber(const PObject& o)
{
    if (o.kind == Kind::Int) {
        bool beyond = false;
        return BinaryPlistReader::intValue(o, &beyond);
    }
    return clampToInt64(numberValue(o));
}

// An integer beyond 64 bits has its value in d and not in the returned integer. Kinds that are no
// number give 0.0, so callers that need to know must check the kind first.
Q_ALWAYS_INLINE double KeyedUnarchiver::numberValue(const PObject& o)
{
    switch (o.kind) {
    case Kind::Bool: return o.boolValue ? 1.0 : 0.0;
    case Kind::Int: {
        bool beyond = false;
        double d = 0;
        const int64_t i = BinaryPlistReader::intValue(o, &beyond, &d);
        return beyond ? d : double(i);
    }
    case Kind::Real: return BinaryPlistReader::realValue(o);
    default: return 0.0;
    }
}

// False for an absent key or a value that is no number; containsValueForKey tells an absent key
// from a stored false.
bool KeyedUnarchiver::decodeBoolForKey(const DecodeKey& key)
{
    PObject o;
    return number(key, &o) && boolOfNumber(o);
}

int64_t KeyedUnarchiver::decodeInt64ForKey(const DecodeKey& key)
{
    PObject o;
    return number(key, &o) ? int64OfNumber(o) : 0;
}

// Values that do not fit are held at the ends and do not wrap around: 3000000000 gives 2147483647.
int32_t KeyedUnarchiver::decodeInt32ForKey(const DecodeKey& key)
{
    const int64_t v = decodeInt64ForKey(key);
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Gives 0.0 when the key is absent, the value is no number or the read fails.
double KeyedUnarchiver::decodeDoubleForKey(const DecodeKey& key)
{
    PObject o;
    if (!number(key, &o)) return 0.0;
    if (o.kind == Kind::Real) return BinaryPlistReader::realValue(o);
    return numberValue(o);
}

float KeyedUnarchiver::decodeFloatForKey(const DecodeKey& key)
{
    return float(decodeDoubleForKey(key));
}

// Gives empty bytes for an absent key, a null reference, a value of another kind and a failure;
// only the last sets an error.
QByteArray KeyedUnarchiver::decodeBytesForKey(const DecodeKey& key)
{
    Error err;
    uint64_t ref = 0;
    if (!findKey(key, &ref)) return QByteArray();
    PObject o;
    if (!m_reader.object(ref, &o, &err)) {
        failWithError(err);
        return QByteArray();
    }
    if (o.kind == Kind::Uid) { // tolerated: a data object where inline bytes were expected
        const uint64_t uid = BinaryPlistReader::uidValue(o);
        if (uid == 0 || uid >= m_objectsArray.count) return QByteArray();
        if (!m_reader.memberRef(m_objectsArray, uid, &ref, &err) || !m_reader.object(ref, &o, &err)) {
            failWithError(err);
            return QByteArray();
        }
        // The object is not checked for its class: its frame is pushed just long enough to read
        // "NS.data" from it with this same function.
        if (o.kind == Kind::Dictionary) {
            // An NSData / NSMutableData object with "NS.data".
            Frame frame;
            frame.dict = o;
            m_frames.push_back(frame);
            // The limit also ends a chain of such objects that leads back to itself. Each step
            // adds a frame, and once there are more than maxDepth the result is empty bytes.
            QByteArray b = int(m_frames.size()) <= m_limits.maxDepth ? decodeBytesForKey(u"NS.data") : QByteArray();
            m_frames.pop_back();
            return b;
        }
    }
    return o.kind == Kind::Data ? BinaryPlistReader::dataValue(o) : QByteArray();
}

// True also for a key that holds the null reference, for which the object decodes give a null
// value.
bool KeyedUnarchiver::containsValueForKey(const DecodeKey& key)
{
    uint64_t ref = 0;
    return findKey(key, &ref);
}

// Lists the keys of the current object in stored order. After a failed read it returns the keys
// found before it, with the error set.
QStringList KeyedUnarchiver::allKeys()
{
    Error err;
    QStringList keys;
    if (!m_valid || hasFailed()) return keys;
    // A reference is enough here, as the loop pushes no frame that could move the stack.
    const PObject& dict = m_frames.back().dict;
    for (uint64_t i = 0; i < dict.count; ++i) {
        uint64_t kr = 0;
        PObject ko;
        if (!m_reader.keyRef(dict, i, &kr, &err) || !m_reader.object(kr, &ko, &err)) {
            failWithError(err);
            return keys;
        }
        const QString k = BinaryPlistReader::stringValue(ko);
        if (k != QLatin1String("$class")) keys << k;
    }
    return keys;
}

} // namespace platform
