/*
 * Keeps the root's activity list and its id index in step, hands shared settings and the undo
 * manager on to the members, and reads and writes the root's own archive. A list change follows
 * one path: willChange with the affected positions, then the vector and m_activityIndex together,
 * then didChange, so an observer told of the finished change finds both up to date. The property
 * table sends keyed edits through the same accessors. Decoding has two routes: a package archive
 * fills only part of the root, while a flat older one brings its activities along, is upgraded in
 * memory and only then connected.
 */
#include "src/core/store/KesaData.h"

#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "platform/foundation/values/ArchiveDecoding.h"
#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaCoderSyncFlags.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/KesaDataAuxiliaryProperties.h"
#include "src/core/store/KesaDataFlatDocument.h"
#include "src/core/store/KesaDataZonesDistributionIndex.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/collections/KesaEvents.h"
#include "src/core/store/collections/KesaSegments.h"

#include <algorithm>

namespace {

using OptionalTextSet = platform::ValueConvert<std::optional<QSet<QString>>>;

} // namespace

// ---------------------------------------------------------------------------------------------
// Members and their wiring (making and taking down the root: KesaData+Parts.cpp)

std::shared_ptr<KesaData> KesaData::kesaDataForImport()
{
    // The constructor is private, so std::make_shared cannot reach it; the ForImport tag selects
    // the light form.
    return std::shared_ptr<KesaData>(new KesaData(ForImport{}));
}

void KesaData::setActivityTypes(std::shared_ptr<KesaActivityTypes> types)
{
    // On a document, or with null types, the call changes nothing.
    if (!BR_ASSERT(m_isImportContainer && types)) return;
    m_activityTypes = std::move(types);
    // The container observes nothing, so the types it takes over are switched to the same state.
    m_activityTypes->setObserveData(false);
}

KesaSelectionChoices KesaData::makeSelectionChoices()
{
    // Both lambdas read the members when called, not now. The choices therefore follow later list
    // changes and a replaced equipment collection, and can be made while the root is still being
    // constructed. They hold a plain this, so they must not be used after the root is gone.
    return KesaSelectionChoices([this]() -> const std::vector<ActivityPtr>& { return m_activities; },
                                [this] {
                                    // The items are copied into a vector of the general object
                                    // type; without an equipment collection it is empty.
                                    std::vector<platform::ObjectPtr> items;
                                    if (m_equipment) {
                                        const auto& equipment = m_equipment->items();
                                        items.assign(equipment.begin(), equipment.end());
                                    }
                                    return items;
                                });
}

platform::ArchiveClass KesaData::archiveClass()
{
    platform::ArchiveClass cls;
    cls.name = "KesaData";
    cls.classes = {"KesaData", "NSObject"};
    // The Decoded tag gives a root whose members are still to come from initWithCoder and the
    // package parts.
    cls.create = [] { return std::shared_ptr<KesaData>(new KesaData(Decoded{})); };
    // The casts here and in encode are unchecked; they hold because create makes nothing but a
    // KesaData.
    cls.decode = [](platform::Object& o, platform::KeyedUnarchiver& coder) {
        return static_cast<KesaData&>(o).initWithCoder(coder);
    };
    cls.encode = [](const platform::Object& o, platform::KeyedArchiver& coder) {
        static_cast<const KesaData&>(o).encodeWithCoder(coder);
    };
    return cls;
}

void KesaData::setActivityGroups(std::shared_ptr<ActivityGroups> groups)
{
    // Asked before the old trees are cleared and dropped, since they alone know whether the
    // refresh was running.
    const bool updatingDates = m_activityGroups && m_activityGroups->isUpdatingDateGroupsRegularly();
    if (m_activityGroups) {
        m_activityGroups->clear(); // gives back the types' counts
        m_activityGroups->cleanup();
    }
    // From here on the new trees are used without a test, so groups must not be null.
    m_activityGroups = std::move(groups);
    wireMembers();
    m_activityGroups->setUndoManager(m_undoManager);
    // The new trees are filled from the whole current list; nothing is carried over from the old
    // ones.
    m_activityGroups->makeGroupsForActivities(m_activities, true);
    if (updatingDates) m_activityGroups->startRegularDateGroupsUpdates();
}

// ---------------------------------------------------------------------------------------------
// The activity list

void KesaData::insertObjectInActivitiesAtIndex(const ActivityPtr& activity, int64_t index)
{
    // The index must lie between 0 and the count, where the count itself appends. The activity
    // must not be null, because its id is read for the index.
    const std::vector<int> at{int(index)};
    willChange(platform::KeyValueChange::Insertion, at, QStringLiteral("activities"));
    m_activities.insert(m_activities.begin() + index, activity);
    m_activityIndex.insert(activity->uniqueId(), activity);
    didChange(platform::KeyValueChange::Insertion, at, QStringLiteral("activities"));
}

void KesaData::removeObjectFromActivitiesAtIndex(int64_t index)
{
    // Taking the batch route means that an index outside the list is ignored without a
    // notification, whereas inserting and replacing need a valid one.
    removeActivitiesAtIndexes({index});
}

void KesaData::replaceObjectInActivitiesAtIndex(int64_t index, const ActivityPtr& activity)
{
    const std::vector<int> at{int(index)};
    willChange(platform::KeyValueChange::Replacement, at, QStringLiteral("activities"));
    // The old id leaves the index before the new one enters. If both activities carry the same id,
    // the opposite order would delete the entry just made.
    m_activityIndex.remove(m_activities[size_t(index)]->uniqueId());
    m_activities[size_t(index)] = activity;
    m_activityIndex.insert(activity->uniqueId(), activity);
    didChange(platform::KeyValueChange::Replacement, at, QStringLiteral("activities"));
}

void KesaData::appendActivities(const std::vector<ActivityPtr>& activities)
{
    // An empty batch is no change, so observers hear nothing.
    if (activities.empty()) return;
    std::vector<int> at(activities.size());
    // The positions are those the activities will have afterwards, worked out while the list still
    // has its old size: three activities appended to a list of five get 5, 6 and 7.
    for (size_t i = 0; i < activities.size(); ++i) at[i] = int(m_activities.size() + i);
    willChange(platform::KeyValueChange::Insertion, at, QStringLiteral("activities"));
    m_activities.insert(m_activities.end(), activities.begin(), activities.end());
    for (const ActivityPtr& a : activities) m_activityIndex.insert(a->uniqueId(), a);
    didChange(platform::KeyValueChange::Insertion, at, QStringLiteral("activities"));
}

void KesaData::removeActivitiesAtIndexes(std::vector<int64_t> indexes)
{
    // Sorting serves two steps: std::unique drops only neighbouring duplicates, and the removal
    // below needs ascending order to walk backwards. In a list of five, {4, 1, 9, 4} becomes {1,
    // 4}.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    indexes.erase(std::remove_if(indexes.begin(), indexes.end(),
                                 [this](int64_t i) { return i < 0 || i >= countOfActivities(); }),
                  indexes.end());
    if (indexes.empty()) return;
    const std::vector<int> at(indexes.begin(), indexes.end());
    willChange(platform::KeyValueChange::Removal, at, QStringLiteral("activities"));
    // Highest position first, so that an erase does not shift those still to come. With {1, 4},
    // removing 1 first would move the activity meant by 4 to position 3.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        // This is a reference into the vector, so the index must be dealt with before the erase
        // below ends its validity.
        const ActivityPtr& activity = m_activities[size_t(*it)];
        // Two list entries never share an id, but a replaced entry must not take its successor's.
        if (m_activityIndex.value(activity->uniqueId()) == activity) m_activityIndex.remove(activity->uniqueId());
        m_activities.erase(m_activities.begin() + *it);
    }
    didChange(platform::KeyValueChange::Removal, at, QStringLiteral("activities"));
}

int64_t KesaData::indexOfActivity(const Activity& activity) const
{
    // Compares addresses, not ids: another object with the same unique id is not found. The search
    // is linear.
    for (size_t i = 0; i < m_activities.size(); ++i)
        if (m_activities[i].get() == &activity) return int64_t(i);
    return -1;
}

QHash<QString, ActivityPtr> KesaData::activityImportHashIndex() const
{
    QHash<QString, ActivityPtr> index;
    for (const ActivityPtr& activity : m_activities) {
        const QString& hash = activity->importHash();
        // Activities without an import hash are left out; otherwise they would all meet under the
        // empty key.
        if (hash.isEmpty()) continue;
        auto it = index.find(hash);
        if (it == index.end()) {
            index.insert(hash, activity);
            continue;
        }
        // Here later means further down the list, not a later date. The comparison is with the
        // current holder of the hash, which may already have changed: with the dates none, D and D
        // in list order, the second replaces the first and the third the second.
        const auto later = activity->modifiedDate();
        const auto earlier = (*it)->modifiedDate();
        if (later && (!earlier || *earlier == *later)) *it = activity;
    }
    return index;
}

// ---------------------------------------------------------------------------------------------
// Sets

void KesaData::changeSet(const QString& key, std::optional<QSet<QString>>& field, std::optional<QSet<QString>> value)
{
    // Observers are told even when the new value equals the old one. The key must match the name
    // in the property table.
    willChange(key);
    field = std::move(value);
    didChange(key);
}

void KesaData::setDeletedActivityImportHashes(std::optional<QSet<QString>> v)
{
    changeSet(QStringLiteral("deletedActivityImportHashes"), m_deletedActivityImportHashes, std::move(v));
}

void KesaData::setDeletedActivityIdsGlobal(std::optional<QSet<QString>> v)
{
    changeSet(QStringLiteral("deletedActivityIdsGlobal"), m_deletedActivityIdsGlobal, std::move(v));
}

void KesaData::setDeletedActivityIdsLocal(std::optional<QSet<QString>> v)
{
    changeSet(QStringLiteral("deletedActivityIdsLocal"), m_deletedActivityIdsLocal, std::move(v));
}

void KesaData::setLatestImportActivityIds(std::optional<QSet<QString>> v)
{
    changeSet(QStringLiteral("latestImportActivityIds"), m_latestImportActivityIds, std::move(v));
}

std::optional<QSet<QString>> KesaData::sanitizeDeletedActivityIds(const std::optional<QSet<QString>>& ids) const
{
    if (!ids) return ids;
    // Works on a copy, so the caller's set stays as it was.
    QSet<QString> remaining = *ids;
    bool removed = false;
    // The |= runs the removal for each activity; a short-circuiting || would stop removing after
    // the first hit.
    for (const ActivityPtr& activity : m_activities) removed |= remaining.remove(activity->uniqueId());
    if (!removed) return ids;
    // With activity a listed, {a, b} becomes {b} and {a} becomes nullopt. A set that was empty
    // from the start took the return above and stays an empty set.
    if (remaining.isEmpty()) return std::nullopt;
    return remaining;
}

const platform::PropertyTable& KesaData::staticPropertyTable()
{
    using D = KesaData;
    // Built once, on the first call, and extends the table of the base class.
    static const platform::PropertyTable table =
        platform::PropertyTable(Observable::staticPropertyTable())
            .toMany<D>(
                "activities", [](const D& d) { return int(d.countOfActivities()); },
                [](const D& d, int i) { return platform::Value(platform::ObjectPtr(d.m_activities[size_t(i)])); },
                [](D& d, const platform::Value& v, int i) {
                    // A value that is not an Activity is dropped without any change or
                    // notification; the replacement below does the same.
                    if (auto a = v.toObject<Activity>()) d.insertObjectInActivitiesAtIndex(a, i);
                },
                [](D& d, int i) { d.removeObjectFromActivitiesAtIndex(i); },
                [](D& d, int i, const platform::Value& v) {
                    if (auto a = v.toObject<Activity>()) d.replaceObjectInActivitiesAtIndex(i, a);
                })
            .property<D>("deletedActivityImportHashes", &D::deletedActivityImportHashes, &D::setDeletedActivityImportHashes)
            .property<D>("deletedActivityIdsGlobal", &D::deletedActivityIdsGlobal, &D::setDeletedActivityIdsGlobal)
            .property<D>("deletedActivityIdsLocal", &D::deletedActivityIdsLocal, &D::setDeletedActivityIdsLocal)
            .property<D>("latestImportActivityIds", &D::latestImportActivityIdSet, &D::setLatestImportActivityIds)
            .computed<D>("preferences", [](const D& d) { return platform::Value(platform::ObjectPtr(d.preferences())); });
    return table;
}

// ---------------------------------------------------------------------------------------------
// Settings, flags and undo manager

void KesaData::usePreferences(std::shared_ptr<KesaDocumentPreferences> preferences)
{
    willChange(QStringLiteral("preferences"));
    m_preferences = std::move(preferences);
    didChange(QStringLiteral("preferences"));
    // Passed as a plain pointer, with ownership staying in m_preferences. Without equipment there
    // is nobody to hand the settings to.
    if (m_equipment) m_equipment->setPreferences(m_preferences.get());
}

bool KesaData::isDirty() const
{
    return m_isDirty || (m_activityTypes && m_activityTypes->isDirty());
}

void KesaData::setIsDirty(bool dirty)
{
    m_isDirty = dirty;
    // The flag must reach the types too: isDirty joins both, so clearing only the root's own would
    // leave the document reported as changed.
    if (m_activityTypes) m_activityTypes->setIsDirty(dirty);
}

void KesaData::setUndoManager(platform::UndoManager* manager)
{
    // Actions aimed at this root are withdrawn from the old manager while it is still known.
    // Setting the same manager again keeps its history.
    if (m_undoManager && m_undoManager != manager) m_undoManager->removeAllActionsWithTarget(this);
    m_undoManager = manager;
    // The segments are the only member tested for absence below, as the import container has none;
    // the others must exist by now.
    m_activityGroups->setUndoManager(manager);
    m_athlete->setUndoManager(manager);
    m_equipment->setUndoManager(manager);
    // Reaches the activities listed at this moment; the list accessors themselves do not pass the
    // manager to later arrivals.
    for (const ActivityPtr& activity : m_activities) activity->setUndoManager(manager);
    m_activityTypes->setUndoManager(manager);
    m_events->setUndoManager(manager);
    if (m_segments) m_segments->setUndoManager(manager);
}

QString KesaData::undoName(const QString& key)
{
    return platform::localized(key);
}

void KesaData::nameUndoAction(const QString& key) const
{
    // Only a step being recorded is named: with none open the name would go to the step before.
    if (m_undoManager && m_undoManager->groupingLevel() == 1) m_undoManager->setActionName(undoName(key));
}

// ---------------------------------------------------------------------------------------------
// The root's own archive ("core")

void KesaData::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // The summaries are an extra, keyed act0, act1 and so on up to the count less one. This class
    // does not read them back, since packageDocument below sends initWithCoder down the package
    // route.
    if (encodeForLegacySyncing(coder)) {
        coder.encodeBool(true, u"activitiesStoredSeparately");
        coder.encodeInt64(countOfActivities(), u"numberOfActivities");
        for (int64_t i = 0; i < countOfActivities(); ++i)
            coder.encodeObject(platform::Value(Activity::archivedSummary(m_activities[size_t(i)], true)),
                               QStringLiteral("act%1").arg(i));
    }
    coder.encodeBool(true, u"activityTypesUpdatedV225");
    coder.encodeBool(true, u"energyUpdatedV2");
    // Without this flag initWithCoder would take the archive for a flat older document and look in
    // it for the activities, athlete and equipment.
    coder.encodeBool(true, u"packageDocument");
    coder.encodeObject(platform::Value(platform::ObjectPtr(m_activityTypes)), KesaActivityTypes::kArchiveKey);
    // An unset set leaves no key, while a set that is present but empty is still written, which
    // keeps the two apart in the archive.
    if (m_deletedActivityImportHashes) coder.encodeObject(OptionalTextSet::to(m_deletedActivityImportHashes), u"deletedActivityImportHashes");
    if (m_deletedActivityIdsGlobal) coder.encodeObject(OptionalTextSet::to(m_deletedActivityIdsGlobal), u"deletedActivityIdsGlobal");
    if (m_deletedActivityIdsLocal) coder.encodeObject(OptionalTextSet::to(m_deletedActivityIdsLocal), u"deletedActivityIdsLocal");
    if (m_latestImportActivityIds) coder.encodeObject(OptionalTextSet::to(m_latestImportActivityIds), u"latestImportActivityIds");
    coder.encodeObject(platform::Value(platform::ObjectPtr(m_auxiliaryProperties)), u"auxiliaryProperties");
    // The user-defined groups, when there are any; the other trees are made from the activities.
    if (const ActivityGroupNodePtr custom = m_activityGroups ? m_activityGroups->customGroupsRoot() : nullptr;
        custom && !custom->isLeaf())
        coder.encodeObject(platform::Value(custom), u"customActivityGroups");
}

bool KesaData::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Recognising an older flat document relies on a missing key reading as false.
    const bool package = coder.decodeBoolForKey(u"packageDocument");
    KesaDataFlatDocument::Upgrades upgrades;
    if (!package) {
        // A flat document of an older version: everything but the settings is in this archive.
        m_activities = m_problems.accept(KesaDataFlatDocument::decodeActivities(coder), QStringLiteral("the document"));
        m_athlete = coder.decodeObjectOfClass<KesaAthlete>("KesaAthlete", u"athlete");
        if (!m_athlete) m_athlete = std::make_shared<KesaAthlete>();
        m_equipment = coder.decodeObjectOfClass<KesaEquipment>("KesaEquipment", u"equipment");
        // Noted before the default below is made; afterwards a missing collection could not be
        // told from a stored one.
        upgrades.equipment = !m_equipment;
        if (!m_equipment) m_equipment = std::make_shared<KesaEquipment>();
        // These three are not read from a flat archive and start out empty.
        m_events = std::make_shared<KesaEvents>();
        m_segments = std::make_shared<KesaSegments>();
        m_zonesIndex = std::make_shared<KesaDataZonesDistributionIndex>();
        // Until usePreferences hands over the outer archive's settings.
        m_preferences = std::make_shared<KesaDocumentPreferences>();
    }
    m_activityTypes = coder.decodeObjectOfClass<KesaActivityTypes>("KesaActivityTypes", KesaActivityTypes::kArchiveKey);
    // Missing types call for an upgrade only in a flat document; a package simply gets the default
    // ones made next.
    upgrades.activityTypes = !m_activityTypes && !package;
    if (!m_activityTypes) m_activityTypes = std::make_shared<KesaActivityTypes>();
    m_deletedActivityImportHashes = platform::decodeTextSet(coder, u"deletedActivityImportHashes");
    m_deletedActivityIdsGlobal = platform::decodeTextSet(coder, u"deletedActivityIdsGlobal");
    m_deletedActivityIdsLocal = platform::decodeTextSet(coder, u"deletedActivityIdsLocal");
    m_latestImportActivityIds = platform::decodeTextSet(coder, u"latestImportActivityIds");
    m_auxiliaryProperties =
        coder.decodeObjectOfClass<KesaDataAuxiliaryProperties>("KesaDataAuxiliaryProperties", u"auxiliaryProperties");
    // Only set aside here, since this function does not build the group trees itself.
    m_decodedCustomActivityGroups = coder.decodeObjectOfClass<ActivityGroupNode>("ActivityGroupNode", u"customActivityGroups");
    // One test covers all the reads above, and it comes before the upgrade, so a damaged archive
    // is neither upgraded nor connected.
    if (coder.hasFailed()) return false;
    if (!package) {
        upgrades.energy = !coder.decodeBoolForKey(u"energyUpdatedV2");
        // The upgrade comes before the connecting call, so its changes are made to a root that is
        // not yet being observed. For a package neither step is taken here, because its activities
        // and other parts are not in this archive.
        KesaDataFlatDocument::upgrade(m_activities, *m_equipment, *m_activityTypes, upgrades);
        finalizeDecodingSetupConnectionsAndStartObservingData();
    }
    return true;
}
