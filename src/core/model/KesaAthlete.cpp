/*
 * Works out which body and health values hold for an athlete at a date, and archives and restores
 * the athlete. Date lookups search a lazily sorted copy of the log, copy or interpolate the
 * neighbouring entries, fill gaps by walking outwards and keep the result by instant. The sorted
 * copy and the kept results share one mutex and go stale when the log or a value in it changes, so
 * clearCachedSortedWeightHistory() has to follow such a change. Decoding replaces the log, clears
 * those caches, and only then runs the steps for older archives and attaches observers.
 */
#include "src/core/model/KesaAthlete.h"

#include "platform/foundation/values/ArchiveDecoding.h"
#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"
#include "src/core/model/KesaLegacyPicture.h"

#include <algorithm>

namespace {

// The values the log fills in from neighbouring entries when the entry in effect lacks them.
constexpr KesaAthleteWeightHistoryItem::NumberKey kAthleteFilledKeys[] = {
    KesaAthleteWeightHistoryItem::KeyWeight,
    KesaAthleteWeightHistoryItem::KeyMaximumHeartrate,
    KesaAthleteWeightHistoryItem::KeyRestingHeartrate,
    KesaAthleteWeightHistoryItem::KeyVO2max,
    KesaAthleteWeightHistoryItem::KeyLactateThresholdPace,
    KesaAthleteWeightHistoryItem::KeyLactateThresholdPower,
    KesaAthleteWeightHistoryItem::KeyLactateThresholdTrimp,
    KesaAthleteWeightHistoryItem::KeyLactateThresholdSwimPace,
};

// 365.25 days of 86,400 s. Ages are therefore fractions that can miss the calendar by a little:
// 365 days after the birthday gives 365 / 365.25 ≈ 0.9993, not 1.
constexpr double kAthleteSecondsPerYear = 31557600.0;

// The first entry of the sorted log dated after `date` (entries at that instant come before it;
// undated entries sort first).
std::vector<KesaAthlete::ItemPtr>::const_iterator athleteFirstEntryAfter(const std::vector<KesaAthlete::ItemPtr>& sorted,
                                                                          platform::Date date)
{
    // The binary search needs the order made by sortedWeightHistory(): undated entries answer
    // false here, which is consistent only while they stand in front. With dates (none, 10, 20,
    // 20, 30) and `date` 20 the result is index 4, the entry at 30; it is end() when no entry is
    // later.
    return std::upper_bound(sorted.begin(), sorted.end(), date, [](platform::Date d, const KesaAthlete::ItemPtr& item) {
        return item->date() && d < *item->date();
    });
}

} // namespace

KesaAthlete::KesaAthlete()
{
    const platform::Date now = platform::Date::now();
    m_birthDay = platform::Calendar::current().dateByAddingUnit(platform::Calendar::Year, -20, now);
}

double KesaAthlete::ageOn(std::optional<platform::Date> date) const
{
    // The 0 for an unknown age looks the same as the age on the birthday itself; dates before the
    // birthday give a negative age.
    if (!date || !m_birthDay)
        return 0;
    return date->timeIntervalSinceDate(*m_birthDay) / kAthleteSecondsPerYear;
}

bool KesaAthlete::setValueForKeyOfHistoryItem(const ItemPtr& item, QStringView key, std::optional<double> value)
{
    if (!item || !item->setValueForKey(key, value))
        return false;
    // Filled entries in the cache are copies, so they would go on showing the old value. A null
    // item or a refused key returns earlier and keeps the caches.
    clearCachedSortedWeightHistory();
    return true;
}

void KesaAthlete::clearCachedSortedWeightHistory()
{
    // The mutex is not recursive, so callers must not already hold m_cacheMutex. Entries handed
    // out earlier stay alive through their shared pointers.
    std::lock_guard lock(m_cacheMutex);
    m_sortedWeightHistory.reset();
    m_cachedWeightHistoryItems.clear();
    m_currentAccumulatedHistoryItem.reset();
}

std::vector<KesaAthlete::ItemPtr> KesaAthlete::sortedWeightHistory() const
{
    // Held during the sort as well, so simultaneous first readers wait for one result. The
    // returned vector is a copy that can be walked without the lock, but its pointers still lead
    // to the log's own entries.
    std::lock_guard lock(m_cacheMutex);
    if (!m_sortedWeightHistory) {
        std::vector<ItemPtr> sorted = m_weightHistory;
        // Entries without a date sort first; equal dates keep their log order.
        std::stable_sort(sorted.begin(), sorted.end(), [](const ItemPtr& a, const ItemPtr& b) {
            // An empty optional compares less than a date, which puts undated entries first.
            // Because the sort is stable, the entry later in the log comes last among equal dates,
            // and the lookups prefer it.
            return a->date() < b->date();
        });
        m_sortedWeightHistory = std::move(sorted);
    }
    return *m_sortedWeightHistory;
}

KesaAthlete::ItemPtr KesaAthlete::currentHistoryItem() const
{
    const auto sorted = sortedWeightHistory();
    // An undated entry is returned only when the whole log is undated.
    return sorted.empty() ? nullptr : sorted.back();
}

void KesaAthlete::fillHistoryItem(Item& item, const std::vector<ItemPtr>& sortedHistory, int64_t fromIndex,
                                  int direction)
{
    std::vector<Item::NumberKey> missing;
    for (auto key : kAthleteFilledKeys) {
        // Only an absent value counts as missing; a recorded 0 is kept and not filled.
        if (!item.value(key))
            missing.push_back(key);
    }
    const auto count = static_cast<int64_t>(sortedHistory.size());
    // A start index of −1 or `count` is allowed and fills nothing, so callers can pass i − 1 or i
    // + 1 unchecked. `direction` must not be 0, or the walk would stay on one entry.
    for (int64_t i = fromIndex; i >= 0 && i < count && !missing.empty(); i += direction) {
        const Item& source = *sortedHistory[static_cast<size_t>(i)];
        // A key leaves the list as soon as it is filled, so a farther entry cannot overwrite a
        // nearer one. If weight is absent at index 3 but present at 2 and 1, a backward walk from
        // 3 takes it from 2.
        std::erase_if(missing, [&](Item::NumberKey key) {
            if (!source.value(key))
                return false;
            item.setValue(key, source.value(key));
            return true;
        });
    }
}

KesaAthlete::ItemPtr KesaAthlete::historyItemForDate(std::optional<platform::Date> date, int offsetByDays) const
{
    const auto sorted = sortedWeightHistory();
    if (sorted.empty())
        return nullptr;
    // Without a date the offset is ignored and the latest entry's own date is used. If that entry
    // is undated there is no instant to look up, and the result is null.
    std::optional<platform::Date> effective;
    if (date)
        effective = offsetByDays == 0
                        ? *date
                        : platform::Calendar::current().dateByAddingUnit(platform::Calendar::Day, offsetByDays, *date);
    else
        effective = sorted.back()->date();
    if (!effective)
        return nullptr;
    const platform::Date at = *effective;
    {
        // The lock covers only the lookup, not the calculation below. Two threads may therefore
        // work out the same instant; the later one replaces the cached pointer, and both results
        // remain usable.
        std::lock_guard lock(m_cacheMutex);
        const auto cached = m_cachedWeightHistoryItems.find(at.timeIntervalSinceReferenceDate);
        if (cached != m_cachedWeightHistoryItems.end())
            return cached->second;
    }

    // i: the last entry dated on or before the effective date.
    const auto after = athleteFirstEntryAfter(sorted, at);
    const int64_t count = static_cast<int64_t>(sorted.size());
    // Becomes −1 when all entries are later than the date. Undated entries count as earlier, so
    // index i may also be an undated one.
    const int64_t i = static_cast<int64_t>(after - sorted.begin()) - 1;
    ItemPtr answer;
    if (i < 0) {
        // The date lies before the whole log: the first entry stands in, and its gaps can only
        // come from later ones.
        answer = sorted.front()->copy();
        fillHistoryItem(*answer, sorted, 1, +1);
    } else if (sorted[i]->date() == at) {
        // Among entries at the same instant this is the last in log order. The backward walk runs
        // first, so an earlier value, however old, wins over a later one.
        answer = sorted[i]->copy();
        fillHistoryItem(*answer, sorted, i - 1, -1);
        fillHistoryItem(*answer, sorted, i + 1, +1);
    } else if (i == count - 1 || !sorted[i]->date() || !sorted[i + 1]->date()) {
        // No dated pair surrounds the date, so nothing is interpolated: entry i carries forward,
        // with gaps filled from before it.
        answer = sorted[i]->copy();
        fillHistoryItem(*answer, sorted, i - 1, -1);
    } else {
        const double span = sorted[i + 1]->date()->timeIntervalSinceDate(*sorted[i]->date());
        // Share of the way from entry i to the next one. With entries on day 0 and day 10 and a
        // date on day 4 it is 345,600 / 864,000 = 0.4.
        const double ratio = span > 0 ? at.timeIntervalSinceDate(*sorted[i]->date()) / span : 0;
        answer = Item::interpolatedHistoryItemWithDate(at, *sorted[i], *sorted[i + 1], ratio);
        fillHistoryItem(*answer, sorted, i - 1, -1);
        fillHistoryItem(*answer, sorted, i + 1, +1);
    }
    std::lock_guard lock(m_cacheMutex);
    // Stores the same pointer that is returned, so a change made through it would show up in later
    // lookups of this instant.
    m_cachedWeightHistoryItems[at.timeIntervalSinceReferenceDate] = answer;
    return answer;
}

KesaAthlete::ItemPtr KesaAthlete::itemWithValueForKey(QStringView key, std::optional<platform::Date> onOrBefore) const
{
    const auto numberKey = Item::numberKeyForName(key);
    if (!numberKey)
        return nullptr;
    const auto sorted = sortedWeightHistory();
    auto end = sorted.end();
    if (onOrBefore) {
        // Entries at the same instant count as before the date.
        end = athleteFirstEntryAfter(sorted, *onOrBefore);
    }
    // `end` is exclusive, hence the step back before reading. Undated entries are reached last and
    // can still be the answer. Unlike historyItemForDate(), this returns the log's own entry, not
    // a copy.
    for (auto it = end; it != sorted.begin();) {
        --it;
        if ((*it)->value(*numberKey))
            return *it;
    }
    return nullptr;
}

bool KesaAthlete::historyAvailableForKey(QStringView key) const
{
    const auto numberKey = Item::numberKeyForName(key);
    if (!numberKey)
        return false;
    return std::any_of(m_weightHistory.begin(), m_weightHistory.end(), [&](const ItemPtr& item) {
        const auto& v = item->value(*numberKey);
        // A recorded 0 does not count here, although itemWithValueForKey() accepts it as a value.
        return v && *v != 0;
    });
}

// ---------------------------------------------------------------------------------------------
// Key-value table and archive

const platform::PropertyTable& KesaAthlete::staticPropertyTable()
{
    using A = KesaAthlete;
    // Built once, on first use, on top of the base class's table. The names are the same strings
    // the setters pass to changeValue; "picture" means the PNG bytes, which the archive stores
    // under "picture_png".
    static const platform::PropertyTable table = platform::PropertyTable(platform::Observable::staticPropertyTable())
                                                     .property("name", &A::name, &A::setName)
                                                     .property("birthDay", &A::birthDay, &A::setBirthDay)
                                                     .property("gender", &A::gender, &A::setGender)
                                                     .property("size", &A::size, &A::setSize)
                                                     .property("picture", &A::picturePng, &A::setPicturePng)
                                                     .property("syncUsingFitbit", &A::syncUsingFitbit, &A::setSyncUsingFitbit)
                                                     .property("lastWithingsTimeStamp", &A::lastWithingsTimeStamp,
                                                               &A::setLastWithingsTimeStamp)
                                                     .property("lastFitbitTimeStamp", &A::lastFitbitTimeStamp,
                                                               &A::setLastFitbitTimeStamp)
                                                     .property("lastRunKeeperTimeStamp", &A::lastRunKeeperTimeStamp,
                                                               &A::setLastRunKeeperTimeStamp);
    return table;
}

namespace {

platform::Value optionalDate(const std::optional<platform::Date>& date)
{
    return date ? platform::Value(*date) : platform::Value();
}

} // namespace

void KesaAthlete::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // Absent values write no key at all. The test is for a null string, so a name that is empty
    // but not null is still written.
    if (!m_name.isNull()) coder.encodeObject(platform::Value(m_name), u"name");
    if (m_birthDay) coder.encodeObject(platform::Value(*m_birthDay), u"birthDay");
    coder.encodeInt32(m_gender, u"gender");
    if (m_size) coder.encodeObject(platform::Value(*m_size), u"size");
    if (!m_picturePng.isEmpty()) coder.encodeObject(platform::Value(m_picturePng), u"picture_png");
    platform::ValueArray entries;
    entries.reserve(m_weightHistory.size());
    // Written in log order, not sorted, because that order decides between entries with equal
    // dates after loading.
    for (const ItemPtr& item : m_weightHistory) entries.emplace_back(platform::ObjectPtr(item));
    coder.encodeObject(platform::Value(std::move(entries)), u"weightHistory", platform::KeyedArchiver::Mutability::Mutable);
    // These two flags make initWithCoder() skip updateHistory() and cleanupHistory() when this
    // archive is read back.
    coder.encodeBool(true, u"didCleanupHistoryVersion302");
    coder.encodeBool(true, u"historyUpdatedV23");
    coder.encodeBool(m_syncUsingFitbit, u"syncUsingFitbit");
    if (m_lastWithingsTimeStamp) coder.encodeObject(optionalDate(m_lastWithingsTimeStamp), u"lastWithingsTimeStamp");
    if (m_lastFitbitTimeStamp) coder.encodeObject(optionalDate(m_lastFitbitTimeStamp), u"lastFitbitTimeStamp");
    if (m_lastRunKeeperTimeStamp) coder.encodeObject(optionalDate(m_lastRunKeeperTimeStamp), u"lastRunKeeperTimeStamp");
    platform::ValueArray removed;
    for (platform::Date d : m_removedHistoryItemDates) removed.emplace_back(d);
    coder.encodeObject(platform::Value::setOfDistinct(std::move(removed)), u"removedHistoryItemDates");
}

bool KesaAthlete::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Members are assigned directly, not through the setters, so loading does not go through
    // changeValue.
    m_name = platform::decodeText(coder, u"name");
    m_birthDay = platform::decodeDate(coder, u"birthDay");
    m_gender = coder.decodeInt32ForKey(u"gender");
    m_size = platform::decodeDoubleNumber(coder, u"size");
    const platform::Value png = coder.decodeObjectOfClasses({"NSData", "NSMutableData"}, u"picture_png");
    // The older picture key is tried whenever "picture_png" yields no data, which includes
    // athletes saved without a picture.
    m_picturePng = png.isData() ? png.toData() : decodeLegacyPicture(coder, u"picture", "athlete");
    // Has to come before the log is replaced, while the old entries can still be reached through
    // it.
    for (const ItemPtr& item : m_weightHistory) removeObserverForWeightHistoryItem(*item);
    m_weightHistory =
        platform::decodeArrayOfObjects<KesaAthleteWeightHistoryItem>(coder, "KesaAthleteWeightHistoryItem", u"weightHistory");
    m_syncUsingFitbit = coder.decodeBoolForKey(u"syncUsingFitbit");
    m_lastWithingsTimeStamp = platform::decodeDate(coder, u"lastWithingsTimeStamp");
    m_lastFitbitTimeStamp = platform::decodeDate(coder, u"lastFitbitTimeStamp");
    m_lastRunKeeperTimeStamp = platform::decodeDate(coder, u"lastRunKeeperTimeStamp");
    m_removedHistoryItemDates.clear();
    for (const platform::Value& v : coder.decodeObjectOfClasses({"NSSet", "NSMutableSet", "NSDate"}, u"removedHistoryItemDates").toArray())
        if (v.isDate()) m_removedHistoryItemDates.push_back(v.toDate());
    // The caches may still describe the previous log, so they are dropped before the steps below
    // run on the new one.
    clearCachedSortedWeightHistory();
    // Older archives: heart rates and VO2max recorded as 0 everywhere, and duplicated entries.
    if (!coder.decodeBoolForKey(u"historyUpdatedV23")) updateHistory();
    if (!coder.decodeBoolForKey(u"didCleanupHistoryVersion302")) cleanupHistory();
    for (const ItemPtr& item : m_weightHistory) addObserverForWeightHistoryItem(*item);
    // Failure is reported only here, after the members were overwritten; on false the athlete no
    // longer holds its former state.
    return !coder.hasFailed();
}
