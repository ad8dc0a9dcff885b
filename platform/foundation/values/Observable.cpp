/*
 * Delivers key-value change notices in two halves: before a write it records the old values that
 * observers asked for, and after the write it reads the new ones and calls the observers.
 * Registrations sit in a list with a parallel array of key hashes, and a change in progress waits
 * in a pending list until its second half arrives. A dotted path is served by a forwarder that
 * observes the remainder on the related object, so a longer path becomes a chain of forwarders.
 * Observers may add or remove registrations while they are being called, so removals made then are
 * only marked and are compacted after the outermost notification.
 */
#include "platform/foundation/values/Observable.h"

#include "platform/foundation/values/Log.h"
#include "platform/foundation/values/PropertyTable.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// A hash of the UTF-16 units of text[0, end), four units (one 64-bit word) a step: opening a
// document registers some 85 observations an activity, and a unit at a time the hash and the scan
// for a '.' were half of each registration.
uint32_t hashOfUnits(const char16_t* text, qsizetype end)
{
    // The length goes into the seed because the tail alone cannot tell a leading zero unit from
    // none. Ten units take two word steps and leave two for the tail; at most three can remain, so
    // the tail never overflows its 64 bits.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ uint64_t(end);
    qsizetype i = 0;
    for (; i + 4 <= end; i += 4) {
        uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    uint64_t tail = 0;
    for (; i < end; ++i) tail = (tail << 16) | text[i];
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    return uint32_t(h >> 32);
}

// Never 0: a removed registration's hash is 0 so that scans skip it.
uint32_t hashOfKey(const QString& key)
{
    // Must agree with the hash firstDot computes for the same text: registrations store that one
    // and changes search with this one. Forcing the low bit makes some hashes coincide, which
    // costs no more than a string comparison in matches().
    return hashOfUnits(reinterpret_cast<const char16_t*>(key.constData()), key.size()) | 1u;
}

// The position of the first '.' in keyPath (-1 for none) and the hash of the key before it.
qsizetype firstDot(const QString& keyPath, uint32_t* keyHash)
{
    const auto* units = reinterpret_cast<const char16_t*>(keyPath.constData());
    const qsizetype size = keyPath.size();
    qsizetype dot = 0;
    // Four units a step while none of them is a '.' (a word's lane is zero where it held one).
    constexpr uint64_t kDots = 0x002E002E002E002Eull, kOnes = 0x0001000100010001ull, kHighs = 0x8000800080008000ull;
    for (; dot + 4 <= size; dot += 4) {
        uint64_t word;
        // The XOR turns a '.' into a zero lane, and subtracting one from zero sets that lane's
        // high bit. For "ab.c" the third unit becomes 0 and then 0xFFFF, so the loop stops with
        // dot at 0 and the unit loop below walks on to 2. A borrow can flag a neighbouring lane as
        // well, so the test tells that the word holds a dot, not where.
        std::memcpy(&word, units + dot, sizeof word);
        word ^= kDots;
        if ((word - kOnes) & ~word & kHighs) break;
    }
    while (dot < size && units[dot] != u'.') ++dot;
    *keyHash = hashOfUnits(units, dot) | 1u;
    return dot < size ? dot : -1;
}

// The registration handle of a function observer.
class FunctionObserver final : public KeyValueObserver {
public:
    explicit FunctionObserver(KeyValueObserverFunction function) : m_function(std::move(function)) {}
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ValueDictionary& change,
                                const void* context) override
    {
        m_function(keyPath, object, change, context);
    }

private:
    KeyValueObserverFunction m_function;
};

// Carries an observation of "first.rest" on the owner: it observes "rest" on the object currently
// under "first" and passes those notices on as notices of the whole path on the owner. The owner
// moves it to a new related object whenever "first" changes.
class KeyPathForwarder final : public KeyValueObserver, public std::enable_shared_from_this<KeyPathForwarder> {
public:
    // "a.b.c" splits into firstKey "a" and rest "b.c". The initial option is dropped because
    // addObservation sends that notice itself for the whole path; kept, it would fire again at
    // each rebind.
    KeyPathForwarder(Observable* owner, KeyValueObserver* observer, std::shared_ptr<KeyValueObserver> ownedObserver,
                     const QString& keyPath, int dot, ObservingOptions options, const void* context)
        : owner(owner),
          observer(observer),
          ownedObserver(std::move(ownedObserver)),
          keyPath(keyPath),
          firstKey(keyPath.left(dot)),
          rest(keyPath.mid(dot + 1)),
          options(options & ~unsigned(ObservingOptionInitial)),
          context(context)
    {
    }
    // The related object holds a plain pointer to this forwarder, so the registration there has to
    // go before the forwarder does.
    ~KeyPathForwarder() override { detach(); }

    // Does nothing when the value under firstKey is null or not an Observable; the path is then
    // reported only when firstKey itself changes. If rest still holds a dot, the related object
    // creates a forwarder of its own for it. Passing this as the context lets detach() name
    // exactly this registration.
    void attach()
    {
        if (!observer) return;
        auto related = std::dynamic_pointer_cast<Observable>(owner->valueForKey(firstKey).toObject());
        if (!related) return;
        related->addObserver(this, rest, options, this);
        target = related;
    }
    // A related object that is already gone took its registrations with it, so a failed lock needs
    // no further work.
    void detach()
    {
        if (auto related = target.lock()) related->removeObserver(this, rest, this);
        target.reset();
    }
    // Called after firstKey has changed: detach() finds the former object through target, while
    // attach() reads the new one from the owner.
    void rebind()
    {
        detach();
        attach();
    }

    void observeValueForKeyPath(const QString&, Object*, const ValueDictionary& change, const void*) override
    {
        if (!observer) return;
        // The observer may remove this registration from inside the call, which could free the
        // forwarder and the keyPath it is being handed.
        auto keepAlive = shared_from_this();
        observer->observeValueForKeyPath(keyPath, owner, change, context);
    }

    // A plain pointer is enough because the owner's destructor clears observer and detaches, after
    // which attach() and the notice handler return before using it.
    Observable* owner;
    KeyValueObserver* observer; // null once the registration is removed
    // Holds a function observer registered on a path, since the registration's helper slot is
    // taken by the forwarder itself.
    std::shared_ptr<KeyValueObserver> ownedObserver;
    const QString keyPath;
    const QString firstKey;
    const QString rest;
    const ObservingOptions options;
    const void* const context;
    // Weak, so that observing a path does not prolong the life of the object it leads through.
    std::weak_ptr<Observable> target;
};

} // namespace

namespace {
// Values by observed key path; nearly always a single entry.
using ValueList = QVarLengthArray<std::pair<QString, Value>, 2>;
} // namespace

struct Observable::ObservationInfo {
    struct Observation {
        KeyValueObserver* observer;
        const void* context;
        // For "a.b" this is "a", so a change of "a" finds path registrations and plain ones with
        // the same test.
        QString key;                              // the first key of the observed path
        std::shared_ptr<KeyValueObserver> helper; // function observer or key-path forwarder
        ObservingOptions options;
        bool isPath = false;
        bool removed = false;

        // Valid only when isPath is set; otherwise helper is a function observer or null and the
        // cast would be wrong.
        KeyPathForwarder* forwarder() const { return static_cast<KeyPathForwarder*>(helper.get()); }
        const QString& keyPath() const { return isPath ? forwarder()->keyPath : key; }
    };
    struct PendingChange {
        QString key;
        uint32_t hash;
        // Counts nested announcements of the same key: will, will, did, did sends its final
        // notices once, at the last did, with the old values from the first will.
        int depth;
        KeyValueChange kind;
        std::vector<int> indexes;
        ValueList oldValues; // by observed key path
    };

    std::vector<Observation> observations;
    // The key hashes of the observations, index by index: a change scans this small array and
    // touches only the registrations of its key.
    std::vector<uint32_t> hashes;
    // Changes begun and not yet finished. Both halves search it from the back, since the innermost
    // change is usually the first to end.
    std::vector<PendingChange> pending;
    // A counter rather than a flag, because an observer can change another key and start a
    // notification inside this one.
    int notifying = 0;
    bool needsCompaction = false;

    bool matches(size_t i, uint32_t hash, const QString& key) const
    {
        // The hash rules out most entries without touching the larger array; the string comparison
        // settles collisions. A removed entry has hash 0 and so never matches.
        return hashes[i] == hash && observations[i].key == key;
    }
};

namespace {

void insertIndexes(ValueDictionary& change, const std::vector<int>& indexes)
{
    ValueArray list;
    list.reserve(indexes.size());
    for (int i : indexes) list.emplace_back(i);
    change.insert(kKeyValueChangeIndexesKey, Value(std::move(list)));
}

const Value* findValue(const ValueList& values, const QString& keyPath)
{
    for (const auto& entry : values) {
        if (entry.first == keyPath) return &entry.second;
    }
    return nullptr;
}

} // namespace

Observable::Observable() = default;

// Registrations belong to one object and are not copied: a copy starts without observers, and an
// assigned-to object keeps the ones it has.
Observable::Observable(const Observable& other) : Object(other) {}

Observable& Observable::operator=(const Observable&)
{
    return *this;
}

// A forwarder can outlive this object if a running notification still holds it, so each is cut off
// from its observer and its related object here instead of being left to its own destructor.
Observable::~Observable()
{
    if (!m_observationInfo) return;
    for (auto& observation : m_observationInfo->observations) {
        if (observation.isPath) {
            observation.forwarder()->observer = nullptr;
            observation.forwarder()->detach();
        }
    }
}

Observable::ObservationInfo& Observable::info()
{
    if (!m_observationInfo) m_observationInfo = std::make_unique<ObservationInfo>();
    return *m_observationInfo;
}

void Observable::addObserver(KeyValueObserver* observer, const QString& keyPath, ObservingOptions options,
                             const void* context)
{
    addObservation(observer, nullptr, keyPath, options, context);
}

std::shared_ptr<KeyValueObserver> Observable::addObserver(KeyValueObserverFunction function, const QString& keyPath,
                                                          ObservingOptions options, const void* context)
{
    // The handle's address is the observer's identity for a later removal. The registration shares
    // ownership, so the function stays callable even if the caller drops the handle.
    auto handle = std::make_shared<FunctionObserver>(std::move(function));
    addObservation(handle.get(), handle, keyPath, options, context);
    return handle;
}

void Observable::addObservation(KeyValueObserver* observer, std::shared_ptr<KeyValueObserver> owned,
                                const QString& keyPath, ObservingOptions options, const void* context)
{
    if (!observer || keyPath.isEmpty()) {
        BR_LOG("addObserver on %s: no observer or empty key path", className());
        return;
    }
    uint32_t keyHash = 0;
    const qsizetype dot = firstDot(keyPath, &keyHash);
    std::shared_ptr<KeyPathForwarder> forwarder;
    // With a dot, ownership of a function observer moves into the forwarder; without one, it moves
    // into the registration further down. The observer pointer stored is the caller's in both
    // cases, so removal works alike for both.
    if (dot >= 0) forwarder = std::make_shared<KeyPathForwarder>(this, observer, std::move(owned), keyPath, int(dot), options, context);
    ObservationInfo& in = info();
    // Objects are usually observed on dozens of keys at once: grow by more than one at a time. An
    // activity of a document is watched on some 85 keys: past the first 16 there is room for 96,
    // so that its registrations are moved once, not at every doubling.
    if (in.observations.size() == in.observations.capacity()) {
        const size_t size = in.observations.size();
        const size_t room = size < 16 ? 16 : size == 16 ? 96 : size * 2;
        in.observations.reserve(room);
        in.hashes.reserve(room);
    }
    // Both arrays must grow and shrink together, since one index addresses the same registration
    // in each.
    in.hashes.push_back(keyHash);
    if (forwarder)
        in.observations.emplace_back(observer, context, forwarder->firstKey, forwarder, options, true);
    else
        in.observations.emplace_back(observer, context, keyPath, std::move(owned), options);
    if (forwarder) forwarder->attach();

    // Goes to the new observer alone and directly, not through the pending list. It carries the
    // current value only if new values were asked for, and never an old one.
    if (options & ObservingOptionInitial) {
        ValueDictionary change;
        change.insert(kKeyValueChangeKindKey, int(KeyValueChange::Setting));
        if (options & ObservingOptionNew) change.insert(kKeyValueChangeNewKey, valueForKeyPath(keyPath));
        observer->observeValueForKeyPath(keyPath, this, change, context);
    }
}

void Observable::removeObservationAt(size_t index)
{
    ObservationInfo& in = *m_observationInfo;
    // This copy keeps the forwarder alive after its entry is erased. Detaching comes last because
    // it calls into another object, and the list should be consistent by then.
    std::shared_ptr<KeyValueObserver> helper = in.observations[index].helper;
    const bool isPath = in.observations[index].isPath;
    if (in.notifying > 0) {
        // A notification loop walks the list by index: mark now, compact when it ends.
        in.observations[index].removed = true;
        in.hashes[index] = 0;
        in.needsCompaction = true;
    } else {
        in.observations.erase(in.observations.begin() + ptrdiff_t(index));
        in.hashes.erase(in.hashes.begin() + ptrdiff_t(index));
    }
    if (isPath) {
        auto* forwarder = static_cast<KeyPathForwarder*>(helper.get());
        // Clearing observer makes the forwarder drop notices that are still on their way to it.
        forwarder->observer = nullptr;
        forwarder->detach();
    }
}

bool Observable::removeObserver(KeyValueObserver* observer, const QString& keyPath, const void* context)
{
    if (m_observationInfo) {
        auto& list = m_observationInfo->observations;
        // Runs from the back, so of several identical registrations the latest goes first and each
        // call removes just one.
        for (size_t i = list.size(); i-- > 0;) {
            const auto& o = list[i];
            if (!o.removed && o.observer == observer && o.context == context && o.keyPath() == keyPath) {
                removeObservationAt(i);
                return true;
            }
        }
    }
    BR_LOG("removeObserver: %p is not registered for \"%s\" of %s", static_cast<void*>(observer),
           qPrintable(keyPath), className());
    return false;
}

// Ignores the context: with the same observer and path registered under two contexts, the later
// registration is removed.
bool Observable::removeObserver(KeyValueObserver* observer, const QString& keyPath)
{
    if (m_observationInfo) {
        auto& list = m_observationInfo->observations;
        for (size_t i = list.size(); i-- > 0;) {
            const auto& o = list[i];
            if (!o.removed && o.observer == observer && o.keyPath() == keyPath) {
                removeObservationAt(i);
                return true;
            }
        }
    }
    BR_LOG("removeObserver: %p is not registered for \"%s\" of %s", static_cast<void*>(observer),
           qPrintable(keyPath), className());
    return false;
}

void Observable::removeObserver(KeyValueObserver* observer)
{
    if (!m_observationInfo) return;
    auto& list = m_observationInfo->observations;
    for (size_t i = list.size(); i-- > 0;) {
        // The bound is tested again because removing a path registration can, when the path leads
        // back to this object, remove further entries from this same list.
        if (i < list.size() && !list[i].removed && list[i].observer == observer) removeObservationAt(i);
    }
}

bool Observable::hasObservers() const
{
    if (!m_observationInfo) return false;
    for (const auto& o : m_observationInfo->observations) {
        // Entries marked during a notification stay in the list until it ends and must not count.
        if (!o.removed) return true;
    }
    return false;
}

void Observable::compact()
{
    ObservationInfo& in = *m_observationInfo;
    // Inner notifications return here with the counter still above 0; only the outermost one may
    // shift entries, as the loops around it still hold indexes.
    if (in.notifying > 0 || !in.needsCompaction) return;
    size_t kept = 0;
    for (size_t i = 0; i < in.observations.size(); ++i) {
        if (in.observations[i].removed) continue;
        if (kept != i) {
            // Survivors move down in order, so [A, removed, B, C] becomes [A, B, C] with kept at
            // 3, and notification order is unchanged.
            in.observations[kept] = std::move(in.observations[i]);
            in.hashes[kept] = in.hashes[i];
        }
        ++kept;
    }
    // This only ever shrinks the list; the filler value is required by resize but not used.
    in.observations.resize(kept, ObservationInfo::Observation{nullptr, nullptr, {}, nullptr, 0});
    in.hashes.resize(kept);
    in.needsCompaction = false;
}

void Observable::willChange(const QString& key)
{
    if (!m_observationInfo) return;
    willChange(KeyValueChange::Setting, {}, key);
}

void Observable::didChange(const QString& key)
{
    if (!m_observationInfo) return;
    didChange(KeyValueChange::Setting, {}, key);
}

// Must run before the value is written, as old values are read here, and be paired with a
// didChange for the same key.
void Observable::willChange(KeyValueChange kind, const std::vector<int>& indexes, const QString& key)
{
    if (!m_observationInfo) return;
    announceWill(key, kind, indexes);
    const PropertyTable& table = propertyTable();
    if (!table.hasDependencies()) return;
    if (const QStringList* derived = table.keysAffectedBy(key)) {
        // A derived key has no indexes of its own, so even an insertion into the source key is
        // announced for it as a plain setting.
        for (const QString& k : *derived) announceWill(k, KeyValueChange::Setting, {});
    }
}

void Observable::didChange(KeyValueChange, const std::vector<int>&, const QString& key)
{
    if (!m_observationInfo) return;
    // The key itself is announced first, then the keys derived from it.
    announceDid(key);
    const PropertyTable& table = propertyTable();
    if (!table.hasDependencies()) return;
    if (const QStringList* derived = table.keysAffectedBy(key)) {
        for (const QString& k : *derived) announceDid(k);
    }
}

// Indexes outside the list are skipped, so the result can be shorter than indexes. For a removal
// this runs before the write, for an insertion after it: inserting C at 1 into [A, B] reads [C]
// from the new list.
Value Observable::valuesAtIndexes(const QString& key, const std::vector<int>& indexes) const
{
    ValueArray items;
    items.reserve(indexes.size());
    const PropertyTable::Property* property = propertyTable().find(key);
    if (property && property->isToMany()) {
        const int count = property->count(*this);
        for (int i : indexes) {
            if (i >= 0 && i < count) items.push_back(property->at(*this, i));
        }
    } else {
        const Value all = valueForKey(key);
        const ValueArray& list = all.toArray();
        for (int i : indexes) {
            if (i >= 0 && size_t(i) < list.size()) items.push_back(list[size_t(i)]);
        }
    }
    return Value(std::move(items));
}

void Observable::announceWill(const QString& key, KeyValueChange kind, const std::vector<int>& indexes)
{
    ObservationInfo& in = *m_observationInfo;
    // A change of a key that is already being changed joins the outer announcement.
    for (auto it = in.pending.rbegin(); it != in.pending.rend(); ++it) {
        if (it->key == key) {
            ++it->depth;
            return;
        }
    }
    const uint32_t hash = hashOfKey(key);
    // Fixed before any observer runs, so registrations added during the prior notices are not told
    // of this half of the change.
    const size_t count = in.observations.size();
    bool observed = false;
    bool anyPrior = false;
    ValueList oldValues;
    for (size_t i = 0; i < count; ++i) {
        if (!in.matches(i, hash, key)) continue;
        const auto& o = in.observations[i];
        observed = true;
        anyPrior = anyPrior || (o.options & ObservingOptionPrior);
        // Each path is read once however many observers want it; "a" and "a.b" are separate
        // entries although both match key "a".
        if (!(o.options & ObservingOptionOld) || findValue(oldValues, o.keyPath())) continue;
        Value old;
        if (o.isPath || kind == KeyValueChange::Setting) {
            // A path has to be walked now, while its first key still leads to the former object.
            old = o.isPath ? valueForKeyPath(o.keyPath()) : valueForKey(key);
        } else if (kind != KeyValueChange::Insertion) {
            old = valuesAtIndexes(key, indexes);
        }
        oldValues.emplace_back(o.keyPath(), std::move(old));
    }
    // Without a pending entry the matching announceDid returns early, so an unobserved key costs
    // little more than the scan.
    if (!observed) return;
    in.pending.push_back({key, hash, 1, kind, indexes, oldValues});
    if (!anyPrior) return;

    // An observer may release the last reference to this object. The pointer is null when no
    // shared_ptr owns it, and the caller must then keep it alive.
    auto keepAlive = weak_from_this().lock();
    ++in.notifying;
    for (size_t i = 0; i < count; ++i) {
        if (!in.matches(i, hash, key)) continue;
        const auto& o = in.observations[i];
        if (!(o.options & ObservingOptionPrior)) continue;
        // Fields are copied out because the observer can add registrations, which may reallocate
        // the list and leave o dangling.
        KeyValueObserver* observer = o.observer;
        const void* context = o.context;
        const bool isPath = o.isPath;
        const auto keepHelper = o.helper; // keeps a forwarder (and its key path) alive
        const QString& keyPath = isPath ? static_cast<KeyPathForwarder*>(keepHelper.get())->keyPath : key;
        ValueDictionary change;
        change.reserve(4);
        // Indexes describe the list under the key itself; to someone observing a path beyond it,
        // the change is a setting.
        const bool toMany = !isPath && kind != KeyValueChange::Setting;
        change.insert(kKeyValueChangeKindKey, int(toMany ? kind : KeyValueChange::Setting));
        if (toMany) insertIndexes(change, indexes);
        if ((o.options & ObservingOptionOld) && (!toMany || kind != KeyValueChange::Insertion)) {
            const Value* old = findValue(oldValues, keyPath);
            change.insert(kKeyValueChangeOldKey, old ? *old : Value());
        }
        change.insert(kKeyValueChangeNotificationIsPriorKey, true);
        observer->observeValueForKeyPath(keyPath, this, change, context);
    }
    --in.notifying;
    compact();
}

void Observable::announceDid(const QString& key)
{
    ObservationInfo& in = *m_observationInfo;
    size_t index = in.pending.size();
    // When nothing matches, the final decrement wraps index round to size_t(-1), which the next
    // test recognises. An empty list ends the same way.
    while (index-- > 0) {
        if (in.pending[index].key == key) break;
    }
    if (index == size_t(-1)) return; // nobody observed the key when its change began
    if (--in.pending[index].depth > 0) return;
    // Taken off the list before any observer is called, so an observer that changes the same key
    // again starts a new announcement instead of joining this finished one.
    const ObservationInfo::PendingChange pending = std::move(in.pending[index]);
    in.pending.erase(in.pending.begin() + ptrdiff_t(index));

    auto keepAlive = weak_from_this().lock();
    ++in.notifying;
    // New values by path, each read when first needed and reused for later observers in this
    // round.
    ValueList newValues;
    const size_t count = in.observations.size();
    for (size_t i = 0; i < count; ++i) {
        if (!in.matches(i, pending.hash, key)) continue;
        const auto& o = in.observations[i];
        KeyValueObserver* observer = o.observer;
        const void* context = o.context;
        const ObservingOptions options = o.options;
        const bool isPath = o.isPath;
        const auto keepHelper = o.helper; // keeps a forwarder (and its key path) alive
        const QString& keyPath = isPath ? static_cast<KeyPathForwarder*>(keepHelper.get())->keyPath : key;
        // Has to precede the reading and the notice, so that the observer already follows the new
        // related object when it is called.
        if (isPath) static_cast<KeyPathForwarder*>(keepHelper.get())->rebind();

        ValueDictionary change;
        change.reserve(4);
        const KeyValueChange kind = isPath ? KeyValueChange::Setting : pending.kind;
        const bool toMany = kind != KeyValueChange::Setting;
        change.insert(kKeyValueChangeKindKey, int(kind));
        if (toMany) insertIndexes(change, pending.indexes);
        // A removal leaves nothing new at its indexes, just as an insertion has no old value.
        if ((options & ObservingOptionNew) && kind != KeyValueChange::Removal) {
            const Value* cached = findValue(newValues, keyPath);
            if (!cached) {
                newValues.emplace_back(keyPath, toMany  ? valuesAtIndexes(key, pending.indexes)
                                                : isPath ? valueForKeyPath(keyPath)
                                                         : valueForKey(key));
                cached = &newValues.back().second;
            }
            change.insert(kKeyValueChangeNewKey, *cached);
        }
        if ((options & ObservingOptionOld) && kind != KeyValueChange::Insertion) {
            // Missing for an observer that registered between the two halves of the change; it
            // gets a null old value.
            const Value* old = findValue(pending.oldValues, keyPath);
            change.insert(kKeyValueChangeOldKey, old ? *old : Value());
        }
        observer->observeValueForKeyPath(keyPath, this, change, context);
    }
    --in.notifying;
    compact();
}

} // namespace platform
