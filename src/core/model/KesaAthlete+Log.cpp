// The athlete log as a document keeps it: undoable additions, removals and value changes, the
// removed-dates memory, current values, imports and peer merges, estimates and the load-time steps
// of older archives.
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"

#include "BRFramework/BRImages.h"
#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/model/KesaLegacyPicture.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>

namespace {

// Changes the athlete's log of dated entries and keeps undo, change notices and caches in step
// with it. Additions and removals pass through one pair of methods that register each other as
// undo, while value edits come back through observation of each entry. Removed dates are
// remembered, so imports and peer merges do not bring deleted entries back. Imports filter
// incoming entries by exact instant, then add new ones or fill up existing ones. An athlete that
// does not observe its log skips observers and undo. The constant below matters only by its
// address, which marks this class's own observations.
const char kWeightHistoryItemContext = 0;

// Changes of these adjust the values that depend on them.
bool isDependentBodyKey(const QString& key)
{
    using Item = KesaAthleteWeightHistoryItem;
    // An unknown name gives an empty optional, which equals none of the keys, so the result is
    // false.
    const std::optional<Item::NumberKey> k = Item::numberKeyForName(key);
    return k == Item::KeyWeight || k == Item::KeyBodyFatMass || k == Item::KeyBodyFatPercent ||
           k == Item::KeyVisceralFatMass || k == Item::KeyVisceralFatRating;
}

constexpr double kLogSecondsPerYear = 31557600.0;

} // namespace

KesaAthlete::~KesaAthlete()
{
    // Entries are shared and can outlive the athlete, for instance in an undo action, so they must
    // not keep a pointer to a destroyed observer.
    for (const ItemPtr& item : m_weightHistory) removeObserverForWeightHistoryItem(*item);
}

// The flag is cleared before any entry exists, so nothing added later is observed and registerUndo
// does nothing for this athlete.
std::shared_ptr<KesaAthlete> KesaAthlete::athleteForImport()
{
    auto athlete = std::make_shared<KesaAthlete>();
    athlete->m_observesWeightHistory = false;
    return athlete;
}

// A null image clears the picture. Others are reduced to fit 1024 before they are stored as PNG.
void KesaAthlete::setPicture(const QImage& image)
{
    setPicturePng(image.isNull() ? QByteArray() : PNGDataRepresentation(imageReducedToFit(image, 1024)));
}

// ---------------------------------------------------------------------------------------------
// Observation and undo

void KesaAthlete::addObserverForWeightHistoryItem(Item& item)
{
    if (!m_observesWeightHistory) return;
    // The old value is what observeValueForKeyPath puts into the undo action, so that option has
    // to stay.
    const auto options = platform::ObservingOptionNew | platform::ObservingOptionOld;
    for (const QString& key : Item::observedKeys()) item.addObserver(this, key, options, &kWeightHistoryItemContext);
}

// This tests the same flag as the adding method, so the flag may only be cleared after the
// observers are gone, as copyDataForImportFrom does.
void KesaAthlete::removeObserverForWeightHistoryItem(Item& item)
{
    if (!m_observesWeightHistory) return;
    item.removeObserver(this);
}

// Runs for each observed change of an entry's value: drops the sorted cache, registers the old
// value for undo, announces the current entries and finally adjusts dependent values. When the
// undo action sets the old value, the change arrives here again and registers the opposite step,
// which gives redo.
void KesaAthlete::observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                         const platform::ValueDictionary& change, const void* context)
{
    if (context != &kWeightHistoryItemContext || !object) return;
    // The undo action captures this shared pointer, so the entry stays alive even after it has
    // left the log.
    const auto item = std::dynamic_pointer_cast<Item>(object->shared_from_this());
    if (!item) return;
    clearCachedSortedWeightHistory();
    const platform::Value old = change.value(platform::kKeyValueChangeOldKey);
    registerUndo([item, keyPath, old](KesaAthlete&) { static_cast<platform::Object&>(*item).setValueForKey(old, keyPath); });
    notifyCurrentPropertiesChanged();
    changeValue(QStringLiteral("historyUpdateCounter"), m_historyUpdateCounter, m_historyUpdateCounter + 1);
    // During undo and redo nothing is adjusted, because the dependent values were observed
    // themselves and have their own undo actions. Adjusting them again would overwrite what those
    // actions restore. The second flag stops the adjustment from starting itself anew for each
    // value it sets.
    const bool undoing = m_undoManager && (m_undoManager->isUndoing() || m_undoManager->isRedoing());
    if (!undoing && !m_autoAdjustingDependendKeys && isDependentBodyKey(keyPath)) {
        // The values set here are observed in turn and join the same undo step.
        m_autoAdjustingDependendKeys = true;
        item->adjustDependendKeysForKey(keyPath);
        m_autoAdjustingDependendKeys = false;
    }
}

// Both properties are derived from the log, so a change of any entry may change them. The
// didChange calls run in reverse order to keep the pairs nested.
void KesaAthlete::notifyCurrentPropertiesChanged()
{
    willChange(QStringLiteral("currentHistoryItem"));
    willChange(QStringLiteral("currentAccumulatedHistoryItem"));
    didChange(QStringLiteral("currentAccumulatedHistoryItem"));
    didChange(QStringLiteral("currentHistoryItem"));
}

// Registers an action only with an undo manager and an observed log; otherwise the dirty flag is
// left alone too. The action holds the athlete weakly, so the undo stack does not keep it alive,
// and an action that runs after its end does nothing.
void KesaAthlete::registerUndo(std::function<void(KesaAthlete&)> action)
{
    if (!m_undoManager || !m_observesWeightHistory) return;
    std::weak_ptr<platform::Object> weak = weak_from_this();
    m_undoManager->registerUndo(this, [weak, action = std::move(action)] {
        if (const auto self = std::static_pointer_cast<KesaAthlete>(weak.lock())) action(*self);
    });
    m_isDirty = true;
}

// ---------------------------------------------------------------------------------------------
// Adding and removing entries

void KesaAthlete::addRemovedDate(platform::Date date)
{
    // The mutex also guards this list because filterHistoryItems reads it from an import worker.
    // Dates are compared as exact instants, and each is kept once.
    std::lock_guard lock(m_cacheMutex);
    if (std::find(m_removedHistoryItemDates.begin(), m_removedHistoryItemDates.end(), date) == m_removedHistoryItemDates.end())
        m_removedHistoryItemDates.push_back(date);
}

void KesaAthlete::removeRemovedDate(platform::Date date)
{
    std::lock_guard lock(m_cacheMutex);
    std::erase(m_removedHistoryItemDates, date);
}

void KesaAthlete::addNewItem(ItemPtr item)
{
    if (item) undoableAddWeightHistoryItems({std::move(item)});
}

void KesaAthlete::removeWeightHistoryItem(const ItemPtr& item) { undoableRemoveWeightHistoryItems({item}); }

void KesaAthlete::removeWeightHistoryItems(const std::vector<ItemPtr>& items) { undoableRemoveWeightHistoryItems(items); }

// Adds entries one at a time, skipping null ones. The undo of each is
// undoableRemoveWeightHistoryItems, whose own undo is this method, so undo and redo alternate
// between the two. It does not look for entries already in the log; for imports filterHistoryItems
// does that by date.
void KesaAthlete::undoableAddWeightHistoryItems(const std::vector<ItemPtr>& items)
{
    clearCachedSortedWeightHistory();
    willChange(QStringLiteral("currentHistoryItem"));
    willChange(QStringLiteral("currentAccumulatedHistoryItem"));
    for (const ItemPtr& item : items) {
        if (!item) continue;
        registerUndo([item](KesaAthlete& a) { a.undoableRemoveWeightHistoryItems({item}); });
        const int index = int(m_weightHistory.size());
        willChange(platform::KeyValueChange::Insertion, {index}, QStringLiteral("weightHistory"));
        {
            // The lock covers only the change of the vector. The notices around it are sent
            // unlocked, because a listener may ask for the current entry, which takes the same
            // mutex.
            std::lock_guard lock(m_cacheMutex);
            m_weightHistory.push_back(item);
        }
        didChange(platform::KeyValueChange::Insertion, {index}, QStringLiteral("weightHistory"));
        addObserverForWeightHistoryItem(*item);
        // An entry that is back in the log must not stay listed as removed, or a later import
        // would refuse its date and a peer would delete it. This also makes undoing a removal
        // forget the date.
        if (item->date()) removeRemovedDate(*item->date());
    }
    // Cleared a second time, since a listener may have had the history sorted while entries were
    // still being added.
    clearCachedSortedWeightHistory();
    didChange(QStringLiteral("currentAccumulatedHistoryItem"));
    didChange(QStringLiteral("currentHistoryItem"));
}

// Works in two passes: the first picks the entries to remove and registers undo and removed dates,
// the second takes them out. Null entries, entries not in the log and repeated ones are ignored,
// and if none remain no notice is sent.
void KesaAthlete::undoableRemoveWeightHistoryItems(const std::vector<ItemPtr>& items)
{
    std::vector<ItemPtr> found;
    for (const ItemPtr& item : items) {
        if (!item || std::find(m_weightHistory.begin(), m_weightHistory.end(), item) == m_weightHistory.end()) continue;
        if (std::find(found.begin(), found.end(), item) != found.end()) continue;
        found.push_back(item);
        registerUndo([item](KesaAthlete& a) { a.undoableAddWeightHistoryItems({item}); });
        if (item->date()) addRemovedDate(*item->date());
    }
    if (found.empty()) return;
    clearCachedSortedWeightHistory();
    willChange(QStringLiteral("currentHistoryItem"));
    willChange(QStringLiteral("currentAccumulatedHistoryItem"));
    for (const ItemPtr& item : found) {
        // The index is looked up anew for each entry because earlier removals shift the later
        // ones. Removing the entries at 1 and 3 reports index 1 and then index 2.
        const int index = int(std::find(m_weightHistory.begin(), m_weightHistory.end(), item) - m_weightHistory.begin());
        removeObserverForWeightHistoryItem(*item);
        willChange(platform::KeyValueChange::Removal, {index}, QStringLiteral("weightHistory"));
        {
            std::lock_guard lock(m_cacheMutex);
            m_weightHistory.erase(m_weightHistory.begin() + index);
        }
        didChange(platform::KeyValueChange::Removal, {index}, QStringLiteral("weightHistory"));
    }
    clearCachedSortedWeightHistory();
    didChange(QStringLiteral("currentAccumulatedHistoryItem"));
    didChange(QStringLiteral("currentHistoryItem"));
}

KesaAthlete::ItemPtr KesaAthlete::addItemToHistoryForDate(platform::Date date, bool replacingExistingEntry)
{
    // Replacing means any entry on the same calendar day, whatever its time. The removal remembers
    // that entry's date, and the addition forgets it again only if both have the same instant.
    if (replacingExistingEntry)
        if (ItemPtr sameDay = findWeightByDate(date)) removeWeightHistoryItem(sameDay);
    auto item = std::make_shared<Item>(date);
    addNewItem(item);
    return item;
}

KesaAthlete::ItemPtr KesaAthlete::addItemToHistoryForDate(platform::Date date, std::optional<double> weight,
                                                          std::optional<double> restingHR, std::optional<double> maxHR,
                                                          std::optional<double> vo2max, bool replacingExistingEntry)
{
    // The entry joins the log before its values are set, so in an observed log each value that
    // changes is registered for undo, and setting the weight also adjusts the values that depend
    // on it.
    ItemPtr item = addItemToHistoryForDate(date, replacingExistingEntry);
    item->setWeight(weight);
    item->setRestingHeartrate(restingHR);
    item->setMaximumHeartrate(maxHR);
    item->setVO2max(vo2max);
    return item;
}

// Starts from the weight, both heart rates and VO2max of the current entry, if there is one. They
// are set before the entry is added, so one undo action, the removal, covers them.
KesaAthlete::ItemPtr KesaAthlete::addNewItemToHistoryForDate(platform::Date date)
{
    const ItemPtr current = currentHistoryItem();
    auto item = current ? std::make_shared<Item>(date, current->weight(), current->restingHeartrate(),
                                                 current->maximumHeartrate(), current->VO2max())
                        : std::make_shared<Item>(date);
    addNewItem(item);
    return item;
}

// Records a new current value. A null value, or one equal to the current, changes nothing. An
// entry of the same day is edited in place; otherwise a new one is added.
void KesaAthlete::setCurrentValue(Item::NumberKey key, std::optional<double> value, platform::Date now)
{
    const ItemPtr current = currentHistoryItem();
    if (!value || (current && current->value(key) == value)) return;
    // Today's entry keeps everything else recorded today; replacing it would lose those values.
    if (const ItemPtr today = findWeightByDate(now)) {
        today->setValue(key, value);
        return;
    }
    ItemPtr item = std::make_shared<Item>(now);
    // The new entry becomes the latest, so these four values are carried over. With a current
    // weight of 70 and resting rate of 50, setting the resting rate to 48 adds an entry with 70
    // and 48. The changed key is set last so that it replaces the carried value.
    if (current)
        for (Item::NumberKey k : {Item::KeyWeight, Item::KeyRestingHeartrate, Item::KeyMaximumHeartrate, Item::KeyVO2max})
            item->setValue(k, current->value(k));
    item->setValue(key, value);
    addNewItem(item);
}

void KesaAthlete::setCurrentWeight(std::optional<double> value)
{
    setCurrentValue(Item::KeyWeight, value, m_now());
}
void KesaAthlete::setCurrentRestingHeartrate(std::optional<double> value)
{
    setCurrentValue(Item::KeyRestingHeartrate, value, m_now());
}
void KesaAthlete::setCurrentMaximumHeartrate(std::optional<double> value)
{
    setCurrentValue(Item::KeyMaximumHeartrate, value, m_now());
}
void KesaAthlete::setCurrentVO2max(std::optional<double> value)
{
    setCurrentValue(Item::KeyVO2max, value, m_now());
}

void KesaAthlete::clearHistoryForKey(QStringView key)
{
    const auto numberKey = Item::numberKeyForName(key);
    if (!numberKey) return;
    // The loop runs over a copy of the list, because setting a value notifies listeners and one of
    // them might change the log.
    for (const ItemPtr& item : std::vector<ItemPtr>(m_weightHistory)) item->setValue(*numberKey, std::nullopt);
    clearCachedSortedWeightHistory();
}

// ---------------------------------------------------------------------------------------------
// Lookups

KesaAthlete::ItemPtr KesaAthlete::findWeightByDate(platform::Date date) const
{
    const auto sorted = sortedWeightHistory();
    const platform::Calendar calendar = platform::Calendar::current();
    const platform::Date dayStart = calendar.startOfDay(date);
    // The first entry dated on or after the day's start; undated entries sort first.
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), dayStart, [](const ItemPtr& item, platform::Date d) {
        return !item->date() || *item->date() < d;
    });
    // The search may land on a later day. If the day asked for has no entry but the next day has
    // one, that one is found here and must be rejected.
    if (it != sorted.end() && (*it)->date() && calendar.isDateInSameDayAsDate(*(*it)->date(), date)) return *it;
    return nullptr;
}

// Keys are exact instants in seconds. Undated entries are left out, and of several entries at one
// instant the last in log order wins.
std::map<double, KesaAthlete::ItemPtr> KesaAthlete::historyIndex() const
{
    std::map<double, ItemPtr> index;
    std::lock_guard lock(m_cacheMutex);
    for (const ItemPtr& item : m_weightHistory)
        if (item->date()) index[item->date()->timeIntervalSinceReferenceDate] = item;
    return index;
}

KesaAthlete::ItemPtr KesaAthlete::currentAccumulatedHistoryItem() const
{
    const auto sorted = sortedWeightHistory();
    if (sorted.empty()) return nullptr;
    std::lock_guard lock(m_cacheMutex);
    if (!m_currentAccumulatedHistoryItem) {
        // A copy is filled, so values gathered from older entries never reach the logged entry.
        // Filling starts at the second newest: with three entries at index 1, with a single one at
        // -1, where there is nothing older.
        ItemPtr item = sorted.back()->copy();
        fillHistoryItem(*item, sorted, int64_t(sorted.size()) - 2, -1);
        m_currentAccumulatedHistoryItem = item;
    }
    return m_currentAccumulatedHistoryItem;
}

// ---------------------------------------------------------------------------------------------
// Imports and peers

void KesaAthlete::copyDataForImportFrom(const KesaAthlete& other)
{
    setBirthDay(other.birthDay());
    setGender(other.gender());
    setSize(other.size());
    // Observers must go while the flag is still set, since the removal does nothing once it is
    // cleared. From then on the athlete is a detached working copy without undo.
    for (const ItemPtr& item : m_weightHistory) removeObserverForWeightHistoryItem(*item);
    m_observesWeightHistory = false;
    std::vector<ItemPtr> copies;
    for (const ItemPtr& item : other.weightHistory()) {
        ItemPtr copy = item->copy();
        // The mark makes filterHistoryItems skip these copies, so they are not imported back into
        // the log they came from.
        copy->setIsPreExisting(true);
        copies.push_back(std::move(copy));
    }
    {
        std::lock_guard lock(m_cacheMutex);
        m_weightHistory = std::move(copies);
        m_removedHistoryItemDates = other.m_removedHistoryItemDates;
    }
    clearCachedSortedWeightHistory();
}

// Swaps the whole list without observers, undo or change notices, so it is allowed only for an
// athlete that does not observe its log.
void KesaAthlete::setWeightHistoryForImport(std::vector<ItemPtr> items)
{
    if (!BR_ASSERT(!m_observesWeightHistory)) return;
    {
        std::lock_guard lock(m_cacheMutex);
        m_weightHistory = std::move(items);
    }
    clearCachedSortedWeightHistory();
}

// Returns the entries to add and collects in candidates those that can fill up a logged entry at
// the same instant. An incoming entry with 3 values against a logged one with 2 becomes a
// candidate; with 2 against 2 it is dropped. Incoming entries are not compared with each other, so
// two new ones at the same instant are both returned.
std::vector<KesaAthlete::ItemPtr> KesaAthlete::filterHistoryItems(const std::vector<ItemPtr>& items,
                                                                  std::vector<UpdateCandidate>* candidates) const
{
    // A snapshot, so that an import worker can filter while the main thread changes the log.
    std::map<double, ItemPtr> index;
    std::vector<platform::Date> removed;
    {
        std::lock_guard lock(m_cacheMutex);
        for (const ItemPtr& item : m_weightHistory)
            if (item->date()) index[item->date()->timeIntervalSinceReferenceDate] = item;
        removed = m_removedHistoryItemDates;
    }
    std::sort(removed.begin(), removed.end());
    std::vector<ItemPtr> taken;
    for (const ItemPtr& item : items) {
        if (!item || item->isPreExisting()) continue;
        if (item->date() && std::binary_search(removed.begin(), removed.end(), *item->date())) continue;
        const auto logged = item->date() ? index.find(item->date()->timeIntervalSinceReferenceDate) : index.end();
        // Undated entries get the end iterator above and therefore count as new.
        if (logged == index.end()) {
            taken.push_back(item);
        } else if (candidates && item->numberOfClonableNonNilValues() > logged->second->numberOfClonableNonNilValues()) {
            candidates->push_back(UpdateCandidate{logged->second, item});
        }
    }
    return taken;
}

// Adds the entries and returns how many were added or used as updates. Without verification
// everything is added and there are no updates. When nothing is left to do it returns 0 before
// posting a notification.
int64_t KesaAthlete::importHistoryItems(std::vector<ItemPtr> items, bool verifyingUniqueness)
{
    std::vector<UpdateCandidate> candidates;
    if (verifyingUniqueness) items = filterHistoryItems(items, &candidates);
    if (items.empty() && candidates.empty()) return 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(QStringLiteral("kKesaDataWillAddImportedAthleteLogEntriesNotificationName"), this);
    // Inside a deeper undo group the import is part of a larger action, whose name is left alone.
    if (m_undoManager && m_observesWeightHistory && m_undoManager->groupingLevel() <= 1) {
        const QString name = platform::localized(QStringLiteral("UNDO:Athlete Import"));
        m_undoManager->setActionName(name.isEmpty() ? QStringLiteral("Athlete Import") : name);
    }
    undoableAddWeightHistoryItems(items);
    applyLogUpdatesWithCandidates(candidates);
    center.post(QStringLiteral("kKesaDataDidAddImportedAthleteLogEntriesNotificationName"), this);
    return int64_t(items.size() + candidates.size());
}

// The entries themselves are handed over, not copies, and no filter runs. The other athlete must
// therefore hold only entries meant to be added.
int64_t KesaAthlete::importHistoryItemsFromAthlete(const KesaAthlete& other)
{
    return importHistoryItems(other.weightHistory(), false);
}

// Existing entries are changed in place, so they keep their observers, and in an observed log the
// changes can be undone.
void KesaAthlete::applyLogUpdatesWithCandidates(const std::vector<UpdateCandidate>& candidates)
{
    if (candidates.empty()) return;
    willChange(QStringLiteral("currentHistoryItem"));
    willChange(QStringLiteral("currentAccumulatedHistoryItem"));
    for (const UpdateCandidate& candidate : candidates)
        if (candidate.existingItem && candidate.newItem) candidate.existingItem->cloneNonNilValuesFromItem(*candidate.newItem);
    clearCachedSortedWeightHistory();
    didChange(QStringLiteral("currentAccumulatedHistoryItem"));
    didChange(QStringLiteral("currentHistoryItem"));
}

// Joins measures taken at the same instant, so a weight and a pulse delivered separately become
// one dictionary. Measures without a date are dropped, and the result is in ascending order of
// date because the map is sorted by it.
std::vector<platform::ValueDictionary>
KesaAthlete::consolidateWithingsHistory(const std::vector<platform::ValueDictionary>& measures)
{
    std::map<double, platform::ValueDictionary> byDate;
    for (const platform::ValueDictionary& measure : measures) {
        const platform::Value date = measure.value(QStringLiteral("date"));
        if (!date.isDate()) continue;
        platform::ValueDictionary& merged = byDate[date.toDate().timeIntervalSinceReferenceDate];
        for (const auto& [key, value] : measure) merged.insert(key, value);
    }
    std::vector<platform::ValueDictionary> result;
    for (auto& [date, measure] : byDate) result.push_back(std::move(measure));
    return result;
}

int64_t KesaAthlete::importWithingsHistory(const std::vector<platform::ValueDictionary>& measures, bool verifyingUniqueness)
{
    auto number = [](const platform::ValueDictionary& m, const char* key) -> std::optional<double> {
        const platform::Value v = m.value(QString::fromLatin1(key));
        return v.isNumber() ? std::optional<double>(v.toDouble()) : std::nullopt;
    };
    std::vector<ItemPtr> items;
    for (const platform::ValueDictionary& m : consolidateWithingsHistory(measures)) {
        const auto weight = number(m, "weight"), systolic = number(m, "bloodpressure_sys"),
                   diastolic = number(m, "bloodpressure_dia"), pulse = number(m, "pulse");
        // Body fat alone does not make an entry; it is taken only along with a weight, blood
        // pressure or pulse.
        if (!weight && !systolic && !diastolic && !pulse) continue;
        auto item = std::make_shared<Item>(m.value(QStringLiteral("date")).toDate());
        item->setWeight(weight);
        item->setValue(Item::KeyBodyFatMass, number(m, "fat"));
        item->setValue(Item::KeyBodyFatPercent, number(m, "fatpct"));
        item->setValue(Item::KeyBloodPressureSystolic, systolic);
        item->setValue(Item::KeyBloodPressureDiastolic, diastolic);
        item->setRestingHeartrate(pulse);
        // The entry is not in the log yet, so no observer adjusts the dependent values and it has
        // to be done here.
        item->adjustDependendKeys();
        items.push_back(std::move(item));
    }
    return items.empty() ? 0 : importHistoryItems(std::move(items), verifyingUniqueness);
}

// Merges a peer's log and data into this athlete. The peer's removals are applied first, then its
// entries are imported. Name, picture and size are taken only where this athlete has none.
void KesaAthlete::updateAthleteWithDataFrom(const KesaAthlete& peer)
{
    // Only entries at exactly the instants the peer removed go; a date the log does not hold is
    // only remembered.
    const std::map<double, ItemPtr> index = historyIndex();
    // A copy, because addRemovedDate changes the list inside the loop.
    const std::vector<platform::Date> ownRemoved = m_removedHistoryItemDates;
    std::vector<ItemPtr> scheduled;
    for (platform::Date date : peer.m_removedHistoryItemDates) {
        if (std::find(ownRemoved.begin(), ownRemoved.end(), date) != ownRemoved.end()) continue;
        const auto logged = index.find(date.timeIntervalSinceReferenceDate);
        if (logged != index.end()) scheduled.push_back(logged->second);
        else addRemovedDate(date);
    }
    // The removal remembers the dates of these entries, so in the end each of the peer's removed
    // dates is known here, whether or not it was logged.
    undoableRemoveWeightHistoryItems(scheduled);
    std::vector<ItemPtr> copies;
    // Copies keep the two athletes from sharing entries. The verified import then leaves out dates
    // removed here.
    for (const ItemPtr& item : peer.weightHistory()) copies.push_back(item->copy());
    importHistoryItems(std::move(copies), true);
    if (m_name.isEmpty() && !peer.m_name.isEmpty()) setName(peer.m_name);
    if (m_picturePng.isEmpty() && !peer.m_picturePng.isEmpty()) {
        if (isAcceptablePicturePng(peer.m_picturePng)) setPicturePng(peer.m_picturePng);
        else platform::log("Athlete: a peer's picture (%lld bytes) beyond the size limits was not taken",
                           static_cast<long long>(peer.m_picturePng.size()));
    }
    if (!m_size && peer.m_size) setSize(peer.m_size);
    // True only if the peer has a time and this athlete has none or an earlier one; equal times
    // change nothing.
    auto later = [](const std::optional<platform::Date>& mine, const std::optional<platform::Date>& theirs) {
        return theirs && (!mine || *mine < *theirs);
    };
    if (later(m_lastWithingsTimeStamp, peer.m_lastWithingsTimeStamp)) setLastWithingsTimeStamp(peer.m_lastWithingsTimeStamp);
    if (later(m_lastFitbitTimeStamp, peer.m_lastFitbitTimeStamp)) setLastFitbitTimeStamp(peer.m_lastFitbitTimeStamp);
    if (later(m_lastRunKeeperTimeStamp, peer.m_lastRunKeeperTimeStamp))
        setLastRunKeeperTimeStamp(peer.m_lastRunKeeperTimeStamp);
}

// ---------------------------------------------------------------------------------------------
// Estimates

void KesaAthlete::calculateHeartratesForItem(Item& item, double a)
{
    // The terms in this order and precision give the published table (x = 201.568 − 0.3600024 a).
    const double t1 = 0.119 * a + 199.1;
    const double t2 = 0.112 * a + t1;
    const double t3 = (0 + t2) + 2.468;
    const double t4 = ((-4 * a) / 1000) * 0.0006 + t3;
    const double x = -0.591 * a + t4;
    // Only a missing value or one that truncates to 0 is filled in. At age 40 x is about 187.17,
    // which gives a maximum of 187 and a resting rate of 61. The resting rate comes from x even
    // when the entry has a recorded maximum.
    if (int64_t(item.maximumHeartrate().value_or(0)) == 0) item.setMaximumHeartrate(std::trunc(x));
    if (int64_t(item.restingHeartrate().value_or(0)) == 0) item.setRestingHeartrate(std::trunc(0.33 * x));
}

void KesaAthlete::calculateHeartratesForItem(Item& item) const
{
    if (item.date() && m_birthDay) calculateHeartratesForItem(item, ageOn(item.date()));
}

void KesaAthlete::calculateHeartrates()
{
    for (const ItemPtr& item : std::vector<ItemPtr>(m_weightHistory)) calculateHeartratesForItem(*item);
}

double KesaAthlete::totalActiveHoursInActivities(const std::vector<std::shared_ptr<Activity>>& activities)
{
    double seconds = 0;
    for (const auto& activity : activities)
        if (activity) seconds += activity->duration().value_or(0);
    return seconds / 3600.0;
}

// Takes the activities of the seven days up to the date, both ends included. No activity gives
// 1.2, 6 hours give 1.55 and 12 hours 1.9, with no upper limit.
double KesaAthlete::activityIntensityRatingFactorForDate(platform::Date date,
                                                         const std::vector<std::shared_ptr<Activity>>& activities)
{
    const platform::Date start = platform::Calendar::current().dateByAddingUnit(platform::Calendar::Day, -7, date);
    std::vector<std::shared_ptr<Activity>> week;
    for (const auto& activity : activities)
        if (activity && activity->date() && !(*activity->date() < start) && !(date < *activity->date())) week.push_back(activity);
    return totalActiveHoursInActivities(week) / 12.0 * 0.7 + 1.2;
}

// Estimates the basal rate B with the first formula that is selected and has the data it needs,
// then derives the active rate from it. B == 0 means that no formula has matched yet. Without a
// weight nothing is written.
void KesaAthlete::calculateMetabolicRatesForItem(Item& item, unsigned options, bool overwrite, double activityLevelFactor,
                                                 const std::vector<std::shared_ptr<Activity>>& activities) const
{
    const double w = item.weight().value_or(0);
    if (w == 0) return;
    // The formulas expect centimetres, so a size of 1.8 becomes 180.
    const double H = m_size.value_or(0) * 100;
    const double a = ageOn(item.date());
    const double f = std::min(1.0, item.value(Item::KeyBodyFatPercent).value_or(0) / 100);
    double B = 0;
    // Needs body fat but neither height nor age. For a weight of 70 with 20 percent fat it gives
    // 56 * 21.6 + 360 = 1569.6.
    if ((options & Cunningham) && f > 0) B = (1 - f) * w * 21.6 + 360;
    // Also serves as the fallback when Cunningham is selected but the entry has no body fat.
    // Weight 80, height 180, age 40 and gender 0 give 1732.4.
    if ((options & (Cunningham | MifflinStJeor)) && B == 0 && H > 0 && a > 0) {
        const double c = m_gender == 1 ? -161 : (m_gender == 0 ? 5 : 0);
        B = -4.92 * a + (6.25 * H + 9.99 * w) + c;
    }
    if ((options & HarrisBenedict) && B == 0 && H > 0 && a > 0) {
        if (m_gender == 1) B = (w * 9.563 + 655.1) + H * 1.85 + a * (-4.676);
        else if (m_gender == 0) B = (w * 13.75 + 66.5) + H * 5.003 + a * (-6.755);
    }
    // The last resort uses the weight alone, whatever the options: 80 gives 1260 for gender 1 and
    // 1700 for gender 0. Any other gender value leaves B at 0, and the method ends without
    // writing.
    if (B == 0) {
        if (m_gender == 1) B = w * 7 + 700;
        else if (m_gender == 0) B = w * 10 + 900;
    }
    if (!(B > 0)) return;
    // A factor of 0 asks for one derived from the activities before the entry's date. An undated
    // entry keeps the 0, so only its basal rate is written.
    const double F = activityLevelFactor != 0 || !item.date()
                         ? activityLevelFactor
                         : activityIntensityRatingFactorForDate(*item.date(), activities);
    const auto basal = item.value(Item::KeyBasalMetabolicRate);
    if (overwrite || int64_t(basal.value_or(0)) == 0) item.setValue(Item::KeyBasalMetabolicRate, std::round(B));
    if (!(F * B > 0)) return;
    const auto active = item.value(Item::KeyActiveMetabolicRate);
    // Uses the B computed here, not a basal rate already stored in the entry. A B of 1732.4 with
    // factor 1.55 gives 2685.
    if (overwrite || int64_t(active.value_or(0)) == 0) item.setValue(Item::KeyActiveMetabolicRate, std::round(F * B));
}

void KesaAthlete::calculateMetabolicRatesWithOptions(unsigned options, double activityLevelFactor,
                                                     const std::vector<std::shared_ptr<Activity>>& activities)
{
    for (const ItemPtr& item : std::vector<ItemPtr>(m_weightHistory))
        calculateMetabolicRatesForItem(*item, options, false, activityLevelFactor, activities);
}

// ---------------------------------------------------------------------------------------------
// Load-time steps

void KesaAthlete::updateHistory()
{
    for (const char* key : {"restingHeartrate", "maximumHeartrate", "VO2max"})
        if (!historyAvailableForKey(QString::fromLatin1(key))) clearHistoryForKey(QString::fromLatin1(key));
}

// Removes duplicate entries: sorting brings equal ones together, all but the first of each run are
// marked, and the marked ones are erased. The pre-existing flag serves as the mark, so an entry
// that already carries it is erased as well; the log must not hold such entries beforehand.
void KesaAthlete::cleanupHistory()
{
    QElapsedTimer timer;
    timer.start();
    std::vector<ItemPtr> sorted = m_weightHistory;
    // The sort is stable, so among equal entries the one that comes first in the log is kept.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ItemPtr& a, const ItemPtr& b) { return a->cleanupCompare(*b, false) < 0; });
    auto logRun = [](const ItemPtr& reference, long count) {
        if (count > 0)
            platform::logText(QStringLiteral("Duplicate log items for date %1: %2")
                                  .arg(platform::valueDescription(reference->date() ? platform::Value(*reference->date()) : platform::Value()))
                                  .arg(count));
    };
    ItemPtr reference;
    long duplicates = 0;
    for (const ItemPtr& item : sorted) {
        if (!reference) {
            reference = item;
        } else if (reference->cleanupCompare(*item, true) == 0) {
            item->setIsPreExisting(true);
            ++duplicates;
        } else {
            logRun(reference, duplicates);
            reference = item;
            duplicates = 0;
        }
    }
    // The last run has no differing entry after it to trigger its message.
    if (reference) logRun(reference, duplicates);
    long removed = 0;
    {
        std::lock_guard lock(m_cacheMutex);
        // Erases directly, without undo, change notices or remembered dates. Remembering the date
        // would make later imports and peers treat the kept twin's instant as removed. Going
        // backwards, erase returns the position after the gap, and the next decrement reaches the
        // entry before it.
        for (auto it = m_weightHistory.end(); it != m_weightHistory.begin();) {
            --it;
            if ((*it)->isPreExisting()) {
                it = m_weightHistory.erase(it);
                ++removed;
            }
        }
    }
    clearCachedSortedWeightHistory();
    if (removed > 0)
        platform::log("Duplicate log items removed: %ld (%.3fms)", removed, double(timer.nsecsElapsed()) / 1e6);
}
