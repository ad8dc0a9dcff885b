#pragma once

#include "platform/foundation/values/Observable.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/collections/KesaDataCollection.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class Activity;
class ActivityGroups;
class KesaActivityTypes;
class KesaDocumentPreferences;
namespace platform {
class Timer;
}

// The document's equipment items (Equipment), stored as the package part "equipment": the items
// in order with an index by unique id, and the ids of deleted items so that peers and imports do
// not bring them back.
//
// While it observes its data (KesaDataCollection::startObservingData) it watches every stored key
// of every item and check: each change is recorded with the undo manager (when one is set) as the
// old value set back through key-value access, so that an undo is recorded again as its redo; an
// item's modifiedDate is stamped; an edited initial amount shifts its counter by the difference
// (not while undoing and not during a recount); an edited check threshold clears the check's
// fired flag. Counting activities in fires the checks the activity newly makes due; expiration
// checks are looked at when observation starts (the document opens) and once a day after that.
//
// Main thread only. Items are held by shared pointers (undo records keep removed items alive);
// the back references of items and checks are plain pointers cleared on removal.
class KesaEquipment : public KesaDataCollection, public EquipmentOwner {
public:
    KesaEquipment();
    ~KesaEquipment() override;
    const char* className() const override { return "KesaEquipment"; }
    const platform::PropertyTable& propertyTable() const override;

    // The document's settings and activity types (not owned; set by the root).
    KesaDocumentPreferences* preferences() const { return m_preferences; }
    void setPreferences(KesaDocumentPreferences* preferences) { m_preferences = preferences; }
    KesaActivityTypes* activityTypes() const override { return m_activityTypes; }
    void setActivityTypes(KesaActivityTypes* types) { m_activityTypes = types; }

    // The equipment view's group tree over the items (nullptr until makeGroups). makeGroups builds
    // it with the application's unit and hidden-kind settings; updateGroups builds it again (after
    // those settings changed). Added and removed items and changed fields keep it current.
    const std::shared_ptr<ActivityGroups>& equipmentGroups() const { return m_groups; }
    void makeGroups();
    void updateGroups();
    // Older documents named an item's activity type; the name becomes the type's id (a type is
    // created when none has that id or name). Runs once per document, before observation.
    void upgradeActivityTypesIfNecessary();
    bool didUpgradeActivityTypes() const { return m_didUpgradeActivityTypes; }

    // --- Items ---
    const std::vector<EquipmentPtr>& items() const { return m_items; }
    EquipmentPtr findEquipmentWithId(const QString& uniqueId) const;
    // The item's name; null for an unknown id.
    QString nameOfEquipmentWithId(const QString& uniqueId) const;
    // The first item whose name equals `name` ignoring case (localized); items without a name are skipped.
    EquipmentPtr findEquipmentNamed(const QString& name) const;
    // The known items of the ids, in the order of the ids.
    std::vector<EquipmentPtr> equipmentWithIds(const QStringList& ids) const;
    QSet<QString> allEquipmentIds() const;
    // A copy of the index by unique id.
    QHash<QString, EquipmentPtr> equipmentIndex() const { return m_itemsById; }
    // The positions in items() of the known ids, ascending and each once; empty when none is known.
    std::vector<size_t> indexesOfEquipmentIds(const QStringList& ids) const;
    // The ids at those positions in ascending order of position; positions outside items() are
    // skipped. Empty when none is left.
    QStringList equipmentIdsForIndexes(const std::vector<size_t>& indexes) const;
    std::vector<EquipmentPtr> itemsSortedByName() const;

    // Recorded for undo: adding, removing (the id goes into deletedEquipmentIdsLocal), and the
    // checks of an item.
    void addEquipment(const EquipmentPtr& item);
    void removeEquipment(const EquipmentPtr& item);
    void removeEquipmentWithIds(const QStringList& ids);
    void addMaintenanceCheck(const MaintenanceCheckPtr& check, const EquipmentPtr& item);
    MaintenanceCheckPtr addNewMaintenanceCheckToEquipment(const EquipmentPtr& item);
    void removeMaintenanceCheck(const MaintenanceCheckPtr& check, const EquipmentPtr& item);

    // The unique id of the item of that name, created and added when missing.
    QString addEquipmentNamed(const QString& name);
    // The free equipment text of older documents: the item of that name (made and added when
    // missing, not recorded) counts the activity and joins its equipment ids.
    void assignEquipmentNamed(const QString& name, Activity& activity);
    // Adds the other collection's items this one lacks; the ids of the items it has already go into
    // *notAdded.
    void addUniqueItemsFrom(const KesaEquipment& other, QSet<QString>* notAdded);
    // A peer's items replace the items of the same id as a whole (not recorded as deletions);
    // items the peer does not know stay.
    void addEquipmentFromNetworkSync(const std::vector<EquipmentPtr>& items);
    // Items of an import or a peer enter without a picture that is not a readable image within the
    // size limits (isAcceptablePicturePng); the rest of the item is kept.

    // --- Pictures of items made of parts ---
    // Unless the user chose the item's picture, the known parts' pictures (in partIds order)
    // stacked into one become it; nothing when no part has a picture. Runs when an item's parts
    // change (not while undoing or redoing: the recorded picture change restores it); the
    // document upgrade runs it for every item with parts.
    void updatePartsPictureForEquipment(Equipment& item);
    void updatePartsPicturesForAllGroupItems();

    // --- Deleted ids ---
    const std::optional<QSet<QString>>& deletedEquipmentIdsGlobal() const { return m_deletedEquipmentIdsGlobal; }
    void setDeletedEquipmentIdsGlobal(std::optional<QSet<QString>> ids);
    const std::optional<QSet<QString>>& deletedEquipmentIdsLocal() const { return m_deletedEquipmentIdsLocal; }
    void setDeletedEquipmentIdsLocal(std::optional<QSet<QString>> ids);
    // Both sets together; empty when neither holds anything.
    QSet<QString> allDeletedEquipmentIds() const;

    // --- Usage and maintenance ---
    // Counts the activity into (+1) or out of (-1) the items of those ids (unknown ids skipped);
    // with validation the checks that become due by it fire.
    void takeNoteOfActivity(Activity& activity, const QStringList& equipmentIds, double direction = 1,
                            bool validatingMaintenanceChecks = true);
    // An activity's equipment ids changed from oldIds to newIds: ids only in the old list are
    // counted out, ids only in the new one counted in (with validation).
    void takeNoteOfEquipmentChangeForActivity(Activity& activity, const std::optional<QStringList>& oldIds,
                                              const std::optional<QStringList>& newIds);
    // Recounts the items (umbrella items skipped) from the activities; with a delegate the new
    // values go to it instead (Equipment::resetCountersUsingAssignedActivitiesFrom).
    void resetCountersForItems(const std::vector<EquipmentPtr>& items, const std::vector<std::shared_ptr<Activity>>& activities,
                               EquipmentCounterApplyDelegate* applyDelegate = nullptr);
    void resetCountersForAllItemsUsingAssignedActivitiesFrom(const std::vector<std::shared_ptr<Activity>>& activities);
    bool currentlyResettingEquipmentCounters() const { return m_resettingCounters; }
    // An import's activities, before they are observed (so no undo step of their own): the
    // equipment names their files gave (Activity::importEquipmentIds) become the ids of items, made
    // and added when missing, and the items count them.
    void assignImportedEquipmentNames(const std::vector<std::shared_ptr<Activity>>& activities);
    // Counts each activity into the items of the given ids it names (an import's items that this
    // collection already had, so that adding them counted nothing).
    void takeNoteOfActivitiesUsingIds(const QSet<QString>& equipmentIds,
                                      const std::vector<std::shared_ptr<Activity>>& activities);
    // Each activity whose type has automatically assigned items gets those items and their parts
    // as its equipment (a change its observer records); the others keep theirs.
    void autoAssignItemsToActivities(const std::vector<std::shared_ptr<Activity>>& activities) const;
    // 0: none of the activities uses the item (or there are none), 1: all, 2: some.
    static int usageStateForEquipmentId(const QString& equipmentId, const std::vector<std::shared_ptr<Activity>>& activities);
    // Adds the item (with its parts) to every activity unless all have it; then removes it from all.
    static void toggleEquipmentId(const QString& equipmentId, const std::vector<std::shared_ptr<Activity>>& activities);
    // Fires the unfired expiration checks whose date has passed (on opening and once a day).
    void fireDueExpirationChecks();

    // --- Queries ---
    // Items assigned automatically to new activities of that type: not retired, autoAssign set.
    QStringList autoAssignableItemIdsMatchingActivityTypeId(const QString& typeId) const;
    // The ids of every part reachable from the given items, without the items themselves; cycles end.
    QStringList findPartsOf(const QStringList& ids) const;
    // The names of the items with those ids; a null text when no id names an item.
    QString makeEquipmentListForIds(const QStringList& ids) const;
    // Kilograms of the items and of their parts: an id given twice counts twice, a part reached
    // twice once; unknown ids and missing weights count 0.
    double weightForEquipmentWithIds(const QStringList& ids) const;
    // Names of the items that are not retired and not excepted, non-empty, each once.
    QStringList allUsedEquipmentNamesExcept(const std::vector<EquipmentPtr>& except = {}) const;
    QStringList allUsedEquipmentNames() const { return allUsedEquipmentNamesExcept(); }
    QStringList usedAndOrderedByNameEquipmentIdsExcept(const std::vector<EquipmentPtr>& except = {}) const;
    // The number of items not retired; when above 0, *groups / *items receive how many of them
    // have parts and how many have none.
    int64_t numberOfActiveEquipmentGroups(int64_t* groups, int64_t* items) const;

protected:
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;
    void startObservingItems() override;
    void stopObservingItems() override;
    void encodeContents(platform::KeyedArchiver& coder) const override;
    bool decodeContents(platform::KeyedUnarchiver& coder) override;

private:
    void internalAddEquipment(const EquipmentPtr& item);
    void internalRemoveEquipment(const EquipmentPtr& item);
    void startObservingEquipment(Equipment& item);
    void stopObservingEquipment(Equipment& item);
    void startObservingCheck(MaintenanceCheck& check);
    void stopObservingCheck(MaintenanceCheck& check);
    std::optional<QSet<QString>> sanitizedIdsSet(const std::optional<QSet<QString>>& ids) const;
    void findPartsOfEquipmentWithId(const QString& id, QSet<QString>& visited, QSet<QString>& parts) const;
    // Undoing or redoing: recorded values are being put back.
    bool isReplayingUndo() const;

    std::vector<EquipmentPtr> m_items;
    QHash<QString, EquipmentPtr> m_itemsById;
    KesaDocumentPreferences* m_preferences = nullptr;
    KesaActivityTypes* m_activityTypes = nullptr;
    std::optional<QSet<QString>> m_deletedEquipmentIdsGlobal;
    std::optional<QSet<QString>> m_deletedEquipmentIdsLocal;
    bool m_didUpgradeActivityTypes = false;
    bool m_resettingCounters = false;
    std::shared_ptr<platform::Timer> m_expirationTimer;
    std::shared_ptr<ActivityGroups> m_groups;
};

using KesaEquipmentPtr = std::shared_ptr<KesaEquipment>;
