#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"
#include "src/core/charts/KesaDataMetrics.h"
#include "src/core/store/equipment/MaintenanceCheck.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
class PropertyTable;
} // namespace platform
class Activity;
class Equipment;
class KesaActivityTypes;

// What an item asks of the collection that holds it (KesaEquipment): the document's activity
// types, to name the item's activity type.
class EquipmentOwner {
public:
    virtual KesaActivityTypes* activityTypes() const = 0;

protected:
    ~EquipmentOwner() = default;
};

// Receives the values a recount arrives at (Equipment::resetCountersUsingAssignedActivitiesFrom),
// one call per counter or initial amount that would change, instead of the item: a caller that
// wants to show or confirm them first passes one. Without a delegate the recount sets them.
class EquipmentCounterApplyDelegate {
public:
    virtual ~EquipmentCounterApplyDelegate() = default;
    // value: the new counter or initial amount (an integer for the usage count, a null value for
    // a counter that nothing counts); key: its key ("distance", "initialDistance", ...).
    virtual void equipmentNeedsToApplyValue(Equipment& item, const platform::Value& value, const QString& key) = 0;
};

// An equipment item: a thing the athlete uses in activities, possibly made of other items (its
// parts, by unique id). Besides its descriptive data it keeps five usage counters — distance,
// duration, usage count, ascent and descent — each the item's initial amount plus the sum over
// the activities that use it (descent as a positive amount, one use per activity; an umbrella
// item's counters are left alone). Counters never go below 0. Its maintenance checks are
// reminders on a counter or a date.
//
// Every field is observable under its key; the owning collection (KesaEquipment) observes them to
// record undo, stamp modifiedDate and shift a counter when its initial amount is edited. Main
// thread only. Counters and numbers are optional: absent reads as 0.
class Equipment : public platform::Observable, public KesaDataMetricsEquipment {
public:
    // A new item: a new unique id, no checks, date and purchase date now.
    Equipment();
    static std::shared_ptr<Equipment> equipmentNamed(const QString& name);
    const char* className() const override { return "Equipment"; }
    const platform::PropertyTable& propertyTable() const override;

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    // The five counters and their initial amounts, by key.
    static const QStringList& counterKeys();        // "distance", "duration", "usageCount", "ascent", "descent"
    static const QStringList& initialCounterKeys(); // "initialDistance", ... in the same order
    // The counter an initial amount belongs to ("initialDistance" -> "distance"); null for other keys.
    static QString counterKeyForInitialKey(const QString& initialKey);
    // Every stored key, in archive order (what the collection observes).
    static const QStringList& observedKeys();

    EquipmentOwner* kesaEquipment() const { return m_kesaEquipment; }
    void setKesaEquipment(EquipmentOwner* collection) { m_kesaEquipment = collection; }

    const QString& uniqueId() const { return m_uniqueId; }
    QString name() const override { return m_name; }
    void setName(const QString& v);
    QString brand() const override { return m_brand; }
    void setBrand(const QString& v);
    // The picture's PNG bytes as stored (observed under "picture_png"). Older documents kept an
    // archived image object under "picture"; it is read into PNG bytes where its form is known.
    const QByteArray& picturePng() const { return m_picturePng; }
    void setPicturePng(const QByteArray& v);
    // The picture as an image; null without one (or when the bytes do not read as an image).
    QImage picture() const;
    // Stores the image as PNG bytes, reduced to fit kMaxPictureSide × kMaxPictureSide; a null
    // image removes the picture.
    void setPicture(const QImage& image);
    static constexpr int kMaxPictureSide = 1024;
    // The picture, or the application's equipment placeholder image (kPlaceholderImageName) when
    // the item has none; null only when that resource is missing too.
    QImage pictureOrPlaceHolder() const;
    static constexpr const char* kPlaceholderImageName = "pl_equipment";
    const QString& activityTypeId() const { return m_activityTypeId; }
    void setActivityTypeId(const QString& v);
    const std::optional<platform::Date>& purchasedOn() const { return m_purchasedOn; }
    void setPurchasedOn(std::optional<platform::Date> v);
    QString store() const override { return m_store; }
    void setStore(const QString& v);
    std::optional<double> price() const override { return m_price; }
    void setPrice(std::optional<double> v);
    std::optional<platform::Date> date() const override { return m_date; }
    void setDate(std::optional<platform::Date> v);
    bool isRetired() const { return m_retired.value_or(false); }
    const std::optional<bool>& retired() const { return m_retired; }
    void setRetired(std::optional<bool> v);
    bool isAutoAssign() const { return m_autoAssign.value_or(false); }
    const std::optional<bool>& autoAssign() const { return m_autoAssign; }
    void setAutoAssign(std::optional<bool> v);

    // Counters (m, s, uses, m, m — descent positive).
    std::optional<double> distance() const override { return m_distance; }
    void setDistance(std::optional<double> v);
    std::optional<double> duration() const override { return m_duration; }
    void setDuration(std::optional<double> v);
    std::optional<int64_t> usageCount() const override { return m_usageCount; }
    void setUsageCount(std::optional<int64_t> v);
    std::optional<double> ascent() const override { return m_ascent; }
    void setAscent(std::optional<double> v);
    std::optional<double> descent() const override { return m_descent; }
    void setDescent(std::optional<double> v);
    const std::optional<double>& initialDistance() const { return m_initialDistance; }
    void setInitialDistance(std::optional<double> v);
    const std::optional<double>& initialDuration() const { return m_initialDuration; }
    void setInitialDuration(std::optional<double> v);
    const std::optional<int64_t>& initialUsageCount() const { return m_initialUsageCount; }
    void setInitialUsageCount(std::optional<int64_t> v);
    const std::optional<double>& initialAscent() const { return m_initialAscent; }
    void setInitialAscent(std::optional<double> v);
    const std::optional<double>& initialDescent() const { return m_initialDescent; }
    void setInitialDescent(std::optional<double> v);

    const std::optional<QStringList>& tags() const { return m_tags; }
    void setTags(std::optional<QStringList> v);
    const std::optional<double>& rating() const { return m_rating; }
    void setRating(std::optional<double> v);
    // kg
    const std::optional<double>& weight() const { return m_weight; }
    void setWeight(std::optional<double> v);
    // Styled notes (an attributed text or a text), kept as read.
    const platform::Value& notes() const { return m_notes; }
    void setNotes(const platform::Value& v);
    // The notes as plain text; empty when there are none.
    QString plainNotes() const;
    // Wherever items are shown as an outline an item is a leaf: its parts are not its children.
    std::vector<std::shared_ptr<Equipment>> subitems() const { return {}; }
    bool isUmbrellaItem() const { return m_isUmbrellaItem; }
    void setIsUmbrellaItem(bool v);
    // Unique ids of the parts; nullopt when there are none. Their number is also the read-only
    // key "numberOfPartIds" (0 without parts), for filters.
    const std::optional<QStringList>& partIds() const { return m_partIds; }
    void setPartIds(std::optional<QStringList> v);
    const std::optional<platform::Date>& modifiedDate() const { return m_modifiedDate; }
    void setModifiedDate(std::optional<platform::Date> v);
    bool userAssignedPicture() const { return m_userAssignedPicture; }
    void setUserAssignedPicture(bool v);
    // Set by the sheet that creates a new item; not stored.
    bool editable() const { return m_editable; }
    void setEditable(bool v) { m_editable = v; }

    // Name, brand, or "name, brand" by the localized format; a null text without either.
    QString nameAndBrand() const override;
    // Localized ordering by nameAndBrand; an item without one comes first. <0, 0, >0.
    int nameAndBrandSortComparator(const Equipment& other) const;
    // The tags joined by the localized list separator; setTagList splits at "," and trims.
    QString tagList() const;
    void setTagList(const QString& text);
    // The activity type's localized name, through the collection; null without a type.
    QString localizedActivityType() const;
    QString debugDescription() const;

    // --- Maintenance checks (added and removed through the collection, which records undo) ---
    const std::vector<MaintenanceCheckPtr>& maintenanceChecks() const { return m_maintenanceChecks; }
    void undoableAddMaintenanceCheck(const MaintenanceCheckPtr& check);
    void undoableRemoveMaintenanceCheck(const MaintenanceCheckPtr& check);
    bool hasFiredChecks() const;
    // Whether the check's threshold is reached: counter >= value for types 0 to 2 (the whole
    // counter, initial amount included), the current moment strictly after the date for type 3.
    bool maintenanceCheckSatisfiesFiringCriteria(const MaintenanceCheck& check) const;
    // The unfired checks that pass the test, in list order.
    std::vector<MaintenanceCheckPtr> maintenanceChecksSatisfyingFiringCriteria() const;
    // Marks the checks fired and schedules one desktop reminder each with the default
    // notification centre (title nameAndBrand, the check's message and sound; the document and
    // item ids in its user info). A sound name that is not a system sound name is dropped.
    void fireMaintenanceChecks(const std::vector<MaintenanceCheckPtr>& checks, const QString& documentId);
    void resetMaintenanceChecks();

    // --- Counting ---
    // Counts the activity in (+1) or out (-1); an umbrella item is left alone. Counting in also
    // gives an item without a date or type the activity's.
    void takeNoteOfActivity(const Activity& activity, double direction = 1);
    // Adds |value| × direction to the counter, at least 0; nothing for an absent or zero value.
    void changeCounterValueForKey(const QString& key, const platform::Value& value, double direction, bool isDouble);
    // The counter of an initial amount that changed by delta follows it (at least 0).
    void applyCounterDelta(double delta, const QString& counterKey);
    // Recounts the counters from the activities that use the item. Where the counter holds more
    // than the activities and there is no initial amount, the excess becomes the initial amount
    // (whole units) and the counter stays; otherwise the counter becomes initial amount +
    // activities. Differences below 0.01 change nothing. With a delegate the new values go to it
    // and the item stays as it is.
    void resetCountersUsingAssignedActivitiesFrom(const std::vector<std::shared_ptr<Activity>>& activities,
                                                  EquipmentCounterApplyDelegate* applyDelegate = nullptr);

    // Adds the id to the parts, or removes it when present (nullopt when none are left).
    void togglePartId(const QString& partId);

private:
    struct Declared;
    double counter(const QString& key) const;
    void setCounter(const QString& key, double value);
    // The stored form of a counter or initial amount: an integer for the usage counts.
    static platform::Value counterValue(const QString& key, double value);

    EquipmentOwner* m_kesaEquipment = nullptr;
    QString m_uniqueId;
    QString m_name;
    QString m_brand;
    QByteArray m_picturePng;
    QString m_activityTypeId;
    std::optional<platform::Date> m_purchasedOn;
    QString m_store;
    std::optional<double> m_price;
    std::optional<platform::Date> m_date;
    std::optional<bool> m_retired;
    std::optional<bool> m_autoAssign;
    std::optional<double> m_distance, m_duration;
    std::optional<int64_t> m_usageCount;
    std::optional<double> m_ascent, m_descent;
    std::optional<double> m_initialDuration, m_initialDistance;
    std::optional<int64_t> m_initialUsageCount;
    std::optional<double> m_initialAscent, m_initialDescent;
    std::optional<QStringList> m_tags;
    std::optional<double> m_rating;
    std::optional<double> m_weight;
    std::vector<MaintenanceCheckPtr> m_maintenanceChecks;
    platform::Value m_notes;
    bool m_editable = false;
    bool m_isUmbrellaItem = false;
    std::optional<QStringList> m_partIds;
    std::optional<platform::Date> m_modifiedDate;
    bool m_userAssignedPicture = false;
};

using EquipmentPtr = std::shared_ptr<Equipment>;
