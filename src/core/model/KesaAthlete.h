#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Observable.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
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

class Activity;

// The athlete a document belongs to: birthday, gender, height and the athlete log (dated body and
// health entries). The calculations and charts read the values in effect at a date through
// historyItemForDate(), which interpolates between entries and fills gaps from neighbours.
//
// The athlete's own values (name, birthday, gender, height, picture, the sync choices and stamps)
// announce their changes; the document root observes them for undo and marks the athlete changed
// (isDirty) until the next successful save. The archived form is the package part "athlete".
//
// The log (KesaAthlete+Log.cpp): a document athlete observes every entry of its log; with an undo
// manager every addition, removal and value change of an entry is one undo record and marks the
// athlete changed, and a changed weight or body-fat value adjusts the values that depend on it in
// the same undo step. Removed entries leave their dates behind (removedHistoryItemDates) so that
// imports and peers do not bring them back. A light athlete (athleteForImport) observes nothing
// and registers no undo: the import container and the calculations' private copies.
//
// Threads: the document athlete belongs to the main thread. The caches and the import filter may
// be used from other threads; log changes and the filter's snapshot take the cache lock.
class KesaAthlete : public platform::Observable, private platform::KeyValueObserver {
public:
    using Item = KesaAthleteWeightHistoryItem;
    using ItemPtr = std::shared_ptr<KesaAthleteWeightHistoryItem>;

    // Birthday 20 calendar years before now, gender 0, no height, empty log.
    KesaAthlete();
    KesaAthlete(const KesaAthlete&) = delete;
    KesaAthlete& operator=(const KesaAthlete&) = delete;
    ~KesaAthlete() override;
    // A light athlete (the import container's): never observes its entries, registers no undo.
    static std::shared_ptr<KesaAthlete> athleteForImport();
    bool observesWeightHistory() const { return m_observesWeightHistory; }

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
    // The picture, reduced to fit 1024 × 1024 (null image: none).
    void setPicture(const QImage& image);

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
    // Adds an entry to the log (undoably); its date leaves the removed dates.
    void addNewItem(ItemPtr item);
    // Removes entries held by the log (undoably); their dates become removed dates.
    void removeWeightHistoryItem(const ItemPtr& item);
    void removeWeightHistoryItems(const std::vector<ItemPtr>& items);
    void undoableAddWeightHistoryItems(const std::vector<ItemPtr>& items);
    void undoableRemoveWeightHistoryItems(const std::vector<ItemPtr>& items);
    // As addItemToHistoryForDate, then sets the four values on the new entry.
    ItemPtr addItemToHistoryForDate(platform::Date date, std::optional<double> weight, std::optional<double> restingHR,
                                    std::optional<double> maxHR, std::optional<double> vo2max,
                                    bool replacingExistingEntry);
    // An entry at the date with the current entry's weight, heart rates and VO2max; nothing replaced.
    ItemPtr addNewItemToHistoryForDate(platform::Date date);
    // A new current value: nothing when absent or equal to the current entry's; else today's entry
    // (if any) takes the value in place, keeping everything else recorded today, or a new entry
    // dated now gets it with the current entry's other three values.
    void setCurrentWeight(std::optional<double> value);
    void setCurrentRestingHeartrate(std::optional<double> value);
    void setCurrentMaximumHeartrate(std::optional<double> value);
    void setCurrentVO2max(std::optional<double> value);
    // What those setters do for the key, with now standing for the present moment (today is now's
    // calendar day).
    void setCurrentValue(Item::NumberKey key, std::optional<double> value, platform::Date now);
    // Where the setters above read the present moment (a test gives a fixed one); by default the
    // system clock.
    void setClock(std::function<platform::Date()> now) { m_now = std::move(now); }
    // Sets the key absent in every entry.
    void clearHistoryForKey(QStringView key);
    // An entry on the same calendar day as the date (current calendar), or null.
    ItemPtr findWeightByDate(platform::Date date) const;
    // Entry date (seconds since the reference date) → entry; for equal dates the later in the log.
    std::map<double, ItemPtr> historyIndex() const;
    // The latest entry with missing filled values taken from earlier ones (cached); null when empty.
    ItemPtr currentAccumulatedHistoryItem() const;
    // Raised by one with every change of a value inside an entry of the log.
    int64_t historyUpdateCounter() const { return m_historyUpdateCounter; }

    // --- Imports and peers (KesaAthlete+Log.cpp) ---
    // An imported entry whose date is logged and that holds more values than the logged one.
    struct UpdateCandidate {
        ItemPtr existingItem;
        ItemPtr newItem;
    };
    // Makes this a light copy of `other` for an import: birthday, gender, height, copies of the
    // entries marked pre-existing and the removed dates.
    void copyDataForImportFrom(const KesaAthlete& other);
    // A light athlete's log becomes the given entries (an import keeps the entries that passed
    // its filter); a document athlete keeps its log.
    void setWeightHistoryForImport(std::vector<ItemPtr> items);
    // The entries to add: not pre-existing, not at a removed date, not at a logged instant; a
    // logged instant with more values goes to *candidates when given. Reads only (any thread).
    std::vector<ItemPtr> filterHistoryItems(const std::vector<ItemPtr>& items,
                                            std::vector<UpdateCandidate>* candidates) const;
    // Entries added plus entries updated; posts the will/did-add notifications when there are any.
    int64_t importHistoryItems(std::vector<ItemPtr> items, bool verifyingUniqueness);
    int64_t importHistoryItemsFromAthlete(const KesaAthlete& other);
    void applyLogUpdatesWithCandidates(const std::vector<UpdateCandidate>& candidates);
    // Measures with the same "date" merged (later keys win), undated dropped, sorted by date.
    static std::vector<platform::ValueDictionary> consolidateWithingsHistory(const std::vector<platform::ValueDictionary>& measures);
    int64_t importWithingsHistory(const std::vector<platform::ValueDictionary>& measures, bool verifyingUniqueness);
    // Takes a peer's athlete: its removals (only entries at exactly the named instants), its log,
    // the name, picture and height this athlete lacks and later download stamps.
    void updateAthleteWithDataFrom(const KesaAthlete& peer);

    // --- Estimates (KesaAthlete+Log.cpp) ---
    enum MetabolicRateCalculationOption : unsigned { Cunningham = 0x2, MifflinStJeor = 0x4, HarrisBenedict = 0x8 };
    // Missing maximum and resting heart rates from the age.
    static void calculateHeartratesForItem(Item& item, double age);
    void calculateHeartratesForItem(Item& item) const;
    void calculateHeartrates();
    static double totalActiveHoursInActivities(const std::vector<std::shared_ptr<Activity>>& activities);
    static double activityIntensityRatingFactorForDate(platform::Date date,
                                                       const std::vector<std::shared_ptr<Activity>>& activities);
    // Basal and active metabolic rate of the entry; a factor of 0 is worked out from the training.
    void calculateMetabolicRatesForItem(Item& item, unsigned options, bool overwrite, double activityLevelFactor,
                                        const std::vector<std::shared_ptr<Activity>>& activities) const;
    void calculateMetabolicRatesWithOptions(unsigned options, double activityLevelFactor,
                                            const std::vector<std::shared_ptr<Activity>>& activities);

    // Load-time steps of older archives (no undo: they run before observation starts).
    void updateHistory();
    void cleanupHistory();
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
    void addObserverForWeightHistoryItem(Item& item);
    void removeObserverForWeightHistoryItem(Item& item);
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;
    void notifyCurrentPropertiesChanged();
    void registerUndo(std::function<void(KesaAthlete&)> action);
    void addRemovedDate(platform::Date date);
    void removeRemovedDate(platform::Date date);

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
    std::function<platform::Date()> m_now = [] { return platform::Date::now(); };
    std::vector<ItemPtr> m_weightHistory;
    // Caches, guarded so that calculations on several threads may read the athlete at once.
    mutable std::mutex m_cacheMutex;
    mutable std::optional<std::vector<ItemPtr>> m_sortedWeightHistory;
    mutable std::map<double, ItemPtr> m_cachedWeightHistoryItems;
    mutable ItemPtr m_currentAccumulatedHistoryItem;
    bool m_observesWeightHistory = true;
    bool m_autoAdjustingDependendKeys = false;
    int64_t m_historyUpdateCounter = 0;
};
