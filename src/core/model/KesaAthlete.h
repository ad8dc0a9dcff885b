#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Observable.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
class UndoManager;
} // namespace platform

// The athlete a document belongs to: birthday, gender, height and the athlete log (dated body and
// health entries). The calculations and charts read the values in effect at a date through
// historyItemForDate(), which interpolates between entries and fills gaps from neighbours.
//
// The athlete's own values (name, birthday, gender, height, picture, the sync choices and stamps)
// announce their changes; the document root observes them for undo and marks the athlete changed
// (isDirty) until the next successful save. The archived form is the package part "athlete".
class KesaAthlete : public platform::Observable {
public:
    using Item = KesaAthleteWeightHistoryItem;
    using ItemPtr = std::shared_ptr<KesaAthleteWeightHistoryItem>;

    // Birthday 20 calendar years before now, gender 0, no height, empty log.
    KesaAthlete();
    KesaAthlete(const KesaAthlete&) = delete;
    KesaAthlete& operator=(const KesaAthlete&) = delete;
    ~KesaAthlete() override = default;
    // The athlete of an import container: the same, never observed and without undo.
    static std::shared_ptr<KesaAthlete> athleteForImport() { return std::make_shared<KesaAthlete>(); }

    static void registerArchiveClasses();
    const char* className() const override { return "KesaAthlete"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    const QString& name() const { return m_name; }
    void setName(const QString& name) { changeValue(QStringLiteral("name"), m_name, name); }
    const std::optional<platform::Date>& birthDay() const { return m_birthDay; }
    void setBirthDay(std::optional<platform::Date> date) { changeValue(QStringLiteral("birthDay"), m_birthDay, date); }
    // 0 male, 1 female; 0 selects the male constants of the calculations.
    int32_t gender() const { return m_gender; }
    void setGender(int32_t gender) { changeValue(QStringLiteral("gender"), m_gender, gender); }
    // Body height, m.
    const std::optional<double>& size() const { return m_size; }
    void setSize(std::optional<double> size) { changeValue(QStringLiteral("size"), m_size, size); }
    // The picture's PNG form (empty for none).
    const QByteArray& picturePng() const { return m_picturePng; }
    void setPicturePng(const QByteArray& png) { changeValue(QStringLiteral("picture"), m_picturePng, png); }
    bool syncUsingFitbit() const { return m_syncUsingFitbit; }
    void setSyncUsingFitbit(bool v) { changeValue(QStringLiteral("syncUsingFitbit"), m_syncUsingFitbit, v); }
    // Moments of the last downloads from the web services.
    const std::optional<platform::Date>& lastWithingsTimeStamp() const { return m_lastWithingsTimeStamp; }
    void setLastWithingsTimeStamp(std::optional<platform::Date> v)
    {
        changeValue(QStringLiteral("lastWithingsTimeStamp"), m_lastWithingsTimeStamp, v);
    }
    const std::optional<platform::Date>& lastFitbitTimeStamp() const { return m_lastFitbitTimeStamp; }
    void setLastFitbitTimeStamp(std::optional<platform::Date> v)
    {
        changeValue(QStringLiteral("lastFitbitTimeStamp"), m_lastFitbitTimeStamp, v);
    }
    const std::optional<platform::Date>& lastRunKeeperTimeStamp() const { return m_lastRunKeeperTimeStamp; }
    void setLastRunKeeperTimeStamp(std::optional<platform::Date> v)
    {
        changeValue(QStringLiteral("lastRunKeeperTimeStamp"), m_lastRunKeeperTimeStamp, v);
    }
    // Dates of log entries the user removed.
    const std::vector<platform::Date>& removedHistoryItemDates() const { return m_removedHistoryItemDates; }

    // Changed since the last successful save (set by the document root).
    bool isDirty() const { return m_isDirty; }
    void setIsDirty(bool dirty) { m_isDirty = dirty; }
    // The document's undo manager (not owned).
    platform::UndoManager* undoManager() const { return m_undoManager; }
    void setUndoManager(platform::UndoManager* manager) { m_undoManager = manager; }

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
    QByteArray m_picturePng;
    bool m_syncUsingFitbit = false;
    std::optional<platform::Date> m_lastWithingsTimeStamp, m_lastFitbitTimeStamp, m_lastRunKeeperTimeStamp;
    std::vector<platform::Date> m_removedHistoryItemDates;
    bool m_isDirty = false;
    platform::UndoManager* m_undoManager = nullptr;
    std::vector<ItemPtr> m_weightHistory;
    // Caches, guarded so that calculations on several threads may read the athlete at once.
    mutable std::mutex m_cacheMutex;
    mutable std::optional<std::vector<ItemPtr>> m_sortedWeightHistory;
    mutable std::map<double, ItemPtr> m_cachedWeightHistoryItems;
};
