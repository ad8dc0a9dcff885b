#pragma once

#include "platform/foundation/Date.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <vector>

// The athlete a document belongs to: birthday, gender, height and the athlete log (dated body and
// health entries). The calculations and charts read the values in effect at a date through
// historyItemForDate(), which interpolates between entries and fills gaps from neighbours.
class KesaAthlete {
public:
    using Item = KesaAthleteWeightHistoryItem;
    using ItemPtr = std::shared_ptr<KesaAthleteWeightHistoryItem>;

    // Birthday 20 calendar years before now, gender 0, no height, empty log.
    KesaAthlete();
    KesaAthlete(const KesaAthlete&) = delete;
    KesaAthlete& operator=(const KesaAthlete&) = delete;
    virtual ~KesaAthlete() = default;

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    const std::optional<platform::Date>& birthDay() const { return m_birthDay; }
    void setBirthDay(std::optional<platform::Date> date) { m_birthDay = date; }
    // 0 male, 1 female; 0 selects the male constants of the calculations.
    int32_t gender() const { return m_gender; }
    void setGender(int32_t gender) { m_gender = gender; }
    // Body height, m.
    const std::optional<double>& size() const { return m_size; }
    void setSize(std::optional<double> size) { m_size = size; }

    // Years (of 31,557,600 s) from the birthday to the date; 0 when either is absent.
    double ageOn(std::optional<platform::Date> date) const;

    // The log in insertion order.
    const std::vector<ItemPtr>& weightHistory() const { return m_weightHistory; }
    // Appends an entry. (Undo registration comes with the document's store.)
    void addNewItem(ItemPtr item);
    void removeWeightHistoryItem(const ItemPtr& item);
    // Drops the cached sorted log and filled entries; call after changing a value inside an entry.
    void clearCachedSortedWeightHistory();
    // Makes an entry dated `date` and appends it; with `replacingExistingEntry` an entry on the same
    // calendar day is removed first. (Undo registration comes with the document's store.)
    virtual ItemPtr addItemToHistoryForDate(platform::Date date, bool replacingExistingEntry);
    // Sets one value of an entry of the log by its stored key name ("lactateThresholdPower", ...)
    // and drops the caches that depend on it; false for an unknown key.
    virtual bool setValueForKeyOfHistoryItem(const ItemPtr& item, QStringView key, std::optional<double> value);

    // The log sorted by ascending date (cached).
    std::vector<ItemPtr> sortedWeightHistory() const;
    // The latest entry, or null.
    ItemPtr currentHistoryItem() const;

    // The values in effect at the date moved by `offsetByDays` calendar days (no date: the latest
    // entry's date): the entry at that instant, else one interpolated between its neighbours, else
    // the nearest end; weight, heart rates, VO2max and thresholds missing in it are filled from the
    // nearest entries that have them. Null for an empty log. Shared through a cache: read only.
    ItemPtr historyItemForDate(std::optional<platform::Date> date, int offsetByDays = 0) const;
    // The latest entry on or before the date (no date: of the whole log) with a value for the key.
    ItemPtr itemWithValueForKey(QStringView key, std::optional<platform::Date> onOrBefore) const;
    // True when an entry holds a number other than 0 for the key.
    bool historyAvailableForKey(QStringView key) const;

    // Fills the entry's missing filled keys from the sorted log, walking from `fromIndex` in
    // `direction` (−1 or +1); the nearest entries win.
    static void fillHistoryItem(Item& item, const std::vector<ItemPtr>& sortedHistory, int64_t fromIndex,
                                int direction);

private:
    QString m_name;
    std::optional<platform::Date> m_birthDay;
    int32_t m_gender = 0;
    std::optional<double> m_size;
    std::vector<ItemPtr> m_weightHistory;
    // Caches, guarded so that calculations on several threads may read the athlete at once.
    mutable std::mutex m_cacheMutex;
    mutable std::optional<std::vector<ItemPtr>> m_sortedWeightHistory;
    mutable std::map<double, ItemPtr> m_cachedWeightHistoryItems;
};
