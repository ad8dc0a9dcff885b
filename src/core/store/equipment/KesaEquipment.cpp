/*
 * Keeps a document's equipment items as an ordered list with an index by id, and changes the two
 * together. Additions and removals made through the public methods record their reverse for undo,
 * while the internal pair only touches list, index, back reference and group tree. Once observed,
 * a property change of an item or check comes back to the collection, which records it for undo
 * and corrects counters, dates, pictures and the tree. Activities add usage to items or take it
 * back, and added usage can make maintenance checks fire.
 */
#include "src/core/store/equipment/KesaEquipment.h"

#include "BRFramework/BRImages.h"
#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/StringCompare.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/dispatch/Timer.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaLegacyPicture.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/collections/KesaActivityTypes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kExpirationCheckInterval = 24 * 3600.0;
// Observation contexts: a change of an item, of a check.
const char kEquipmentItemContext = 0;
// The observer compares the addresses of the two contexts, not their values, so both may hold 0
// but they must stay separate objects.
const char kEquipmentCheckContext = 0;

// Part pictures are reduced to a cell of the stack before stacking, so that the stack of many
// large pictures stays near Equipment::kMaxPictureSide (cells are never below 64 points).
constexpr int kMinimumPartsPictureCell = 64;

// An item from outside (an import, a peer) keeps its picture only when it reads as an image within
// the size limits.
void dropUnacceptablePicture(Equipment& item)
{
    // An item without a picture has nothing to check and passes without a log entry.
    if (item.picturePng().isEmpty() || isAcceptablePicturePng(item.picturePng())) return;
    platform::log("Equipment item %s: its picture (%lld bytes) is not a readable image within the size limits and "
                  "was dropped",
                  qPrintable(item.uniqueId()), static_cast<long long>(item.picturePng().size()));
    item.setPicturePng(QByteArray());
}

// Starting and stopping the observation of a check both use this list, so that what was started is
// also stopped. A property missing here reaches neither the undo records nor the handling of a new
// threshold.
const QStringList& maintenanceCheckKeys()
{
    static const QStringList keys{QStringLiteral("type"), QStringLiteral("fired"), QStringLiteral("value"),
                                  QStringLiteral("message"), QStringLiteral("sound")};
    return keys;
}

// The item fields the group tree files items by, each with the kind of value it holds. A change
// of another field, or one whose old and new values are both not of the field's kind, leaves the
// tree alone.
enum class GroupedKind { Text, Number, Array };
struct GroupedKey {
    const char* key;
    GroupedKind kind;
};
// A field that is not listed here never reaches the tree's updateEquipment, so a new way of
// grouping needs its entry too.
constexpr GroupedKey kGroupedKeys[] = {
    {"activityTypeId", GroupedKind::Text}, {"brand", GroupedKind::Text},        {"store", GroupedKind::Text},
    {"distance", GroupedKind::Number},     {"rating", GroupedKind::Number},     {"usageCount", GroupedKind::Number},
    {"retired", GroupedKind::Number},      {"tags", GroupedKind::Array},
};

// The value as the tree takes it for that field: itself when it is of the field's kind, else a
// null value (also for every field the tree does not file by).
platform::Value groupedValue(const QString& key, const platform::Value& value)
{
    for (const GroupedKey& grouped : kGroupedKeys) {
        if (key != QLatin1String(grouped.key)) continue;
        switch (grouped.kind) {
        case GroupedKind::Text: return value.isString() ? value : platform::Value();
        case GroupedKind::Number: return value.isNumber() ? value : platform::Value();
        case GroupedKind::Array: return value.isArray() ? value : platform::Value();
        }
    }
    return platform::Value();
}

} // namespace


KesaEquipment::KesaEquipment() = default;

KesaEquipment::~KesaEquipment()
{
    if (m_groups) m_groups->cleanup();
    // The timer's callback captures this, so it is stopped before the members it reads go away.
    if (m_expirationTimer) m_expirationTimer->invalidate();
    stopObservingData();
    // Items may outlive the collection (undo records, a peer exchange): no back reference dangles.
    for (const auto& item : m_items)
        if (item->kesaEquipment() == this) item->setKesaEquipment(nullptr);
}

const platform::PropertyTable& KesaEquipment::propertyTable() const
{
    using C = KesaEquipment;
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        // Each read builds a new array of the shared items in list order; changing that array
        // leaves the collection as it was.
        t.computed<C>("items", [](const C& c) {
            platform::ValueArray list;
            for (const auto& item : c.m_items) list.emplace_back(item);
            return platform::Value(std::move(list));
        });
        // Writing through the table runs the same setters as direct calls, with their change
        // notices and undo records.
        t.property("deletedEquipmentIdsGlobal", &C::deletedEquipmentIdsGlobal, &C::setDeletedEquipmentIdsGlobal)
            .property("deletedEquipmentIdsLocal", &C::deletedEquipmentIdsLocal, &C::setDeletedEquipmentIdsLocal);
        return t;
    }();
    return table;
}

// ---------------------------------------------------------------------------------------------
// Archive

void KesaEquipment::encodeContents(platform::KeyedArchiver& coder) const
{
    // The array follows the order of m_items, and decodeContents appends in that order, so the
    // order of the list survives saving.
    platform::ValueArray items;
    items.reserve(m_items.size());
    for (const auto& item : m_items) items.emplace_back(item);
    coder.encodeObject(platform::Value(std::move(items)), u"items", platform::KeyedArchiver::Mutability::Mutable);
    // Items name their activity type by id from the first save on.
    coder.encodeBool(true, u"didUpgradeActivityTypesToV3");
    platform::DeclaredArchiveForm<std::optional<QSet<QString>>>::encode(coder, m_deletedEquipmentIdsGlobal,
                                                                         "deletedEquipmentIdsGlobal");
    platform::DeclaredArchiveForm<std::optional<QSet<QString>>>::encode(coder, m_deletedEquipmentIdsLocal,
                                                                         "deletedEquipmentIdsLocal");
}

bool KesaEquipment::decodeContents(platform::KeyedUnarchiver& coder)
{
    m_items.clear();
    m_itemsById.clear();
    const platform::Value items = coder.decodeObjectOfClasses({"NSArray", "NSMutableArray", "Equipment"}, u"items");
    // A value that is not an array counts as an empty list.
    for (const platform::Value& v : items.isArray() ? items.toArray() : platform::ValueArray()) {
        auto item = v.toObject<Equipment>();
        // A second item of an id already held would leave the index and the list apart.
        if (!item || m_itemsById.contains(item->uniqueId())) continue;
        // The internal method is used because loading must neither leave an undo record nor start
        // observation.
        internalAddEquipment(item);
    }
    // If this is false, upgradeActivityTypesIfNecessary turns the stored activity types into ids
    // once the types are known.
    m_didUpgradeActivityTypes = coder.decodeBoolForKey(u"didUpgradeActivityTypesToV3");
    using SetForm = platform::DeclaredArchiveForm<std::optional<QSet<QString>>>;
    // The items must be loaded by now, since sanitizedIdsSet takes the ids of held items out of
    // the deleted ones.
    m_deletedEquipmentIdsGlobal = sanitizedIdsSet(SetForm::decode(coder, "deletedEquipmentIdsGlobal"));
    m_deletedEquipmentIdsLocal = sanitizedIdsSet(SetForm::decode(coder, "deletedEquipmentIdsLocal"));
    // After a failure the items read so far stay in the collection; the caller has to act on the
    // result.
    return !coder.hasFailed();
}

// Keeps an id from being both held and deleted. With A held, {A, B} becomes {B}, and {A} becomes
// nullopt, because an empty rest is given back as no set at all.
std::optional<QSet<QString>> KesaEquipment::sanitizedIdsSet(const std::optional<QSet<QString>>& ids) const
{
    if (!ids) return std::nullopt;
    QSet<QString> rest = *ids;
    for (const auto& item : m_items) rest.remove(item->uniqueId());
    return rest.isEmpty() ? std::nullopt : std::optional<QSet<QString>>(rest);
}

// ---------------------------------------------------------------------------------------------
// Set-up

void KesaEquipment::makeGroups()
{
    if (m_groups) {
        m_groups->clear(); // gives back the types' counts
        m_groups->cleanup();
    }
    const AppPreferences& settings = AppPreferences::sharedPreferences();
    m_groups = std::make_shared<ActivityGroups>(settings.metricUnitsForDistance(), settings.equipmentGroupsHiddenRootNodes());
    // The name is looked up when the tree asks, so a renamed item gives its current name. The
    // lambda holds a bare this and must not be called once the collection is gone.
    m_groups->setEquipmentNameLookup([this](const QString& id) { return nameOfEquipmentWithId(id); });
    m_groups->setActivityTypes(m_activityTypes);
    m_groups->makeGroupsForEquipment(m_items);
}

// Refreshes the existing tree in place, so those who share the pointer keep the same object,
// whereas makeGroups replaces it. The preferences and types are passed on before the items are
// filed again.
void KesaEquipment::updateGroups()
{
    if (!m_groups) {
        makeGroups();
        return;
    }
    const AppPreferences& settings = AppPreferences::sharedPreferences();
    m_groups->setMetricUnitsForDistance(settings.metricUnitsForDistance());
    m_groups->setHiddenRootNodes(settings.equipmentGroupsHiddenRootNodes());
    m_groups->setActivityTypes(m_activityTypes);
    m_groups->resetGroupsWithEquipment(m_items);
}

void KesaEquipment::upgradeActivityTypesIfNecessary()
{
    // Without the activity types nothing can be resolved, so the stored values stay as they are
    // until a later call.
    if (m_didUpgradeActivityTypes || !m_activityTypes) return;
    for (const auto& item : m_items) {
        if (item->activityTypeId().isEmpty()) continue;
        // The stored text may be an id or a name; when no type matches it, the item keeps what it
        // has.
        if (const auto type = m_activityTypes->activityTypeForIdOrName(item->activityTypeId(), true))
            item->setActivityTypeId(type->uniqueId());
    }
}

// ---------------------------------------------------------------------------------------------
// Items

EquipmentPtr KesaEquipment::findEquipmentWithId(const QString& uniqueId) const
{
    // An unknown id gives a null pointer, which the callers test for.
    return m_itemsById.value(uniqueId);
}

QString KesaEquipment::nameOfEquipmentWithId(const QString& uniqueId) const
{
    const EquipmentPtr item = findEquipmentWithId(uniqueId);
    return item ? item->name() : QString();
}

// Walks the list and returns the first match, so among items of the same name the earliest wins.
// Case is ignored, and an item without a name never matches, not even an empty search name.
EquipmentPtr KesaEquipment::findEquipmentNamed(const QString& name) const
{
    for (const auto& item : m_items)
        if (!item->name().isEmpty() && platform::localizedCaseInsensitiveCompare(item->name(), name) == 0) return item;
    return nullptr;
}

// The result follows the order of ids, not of the list. Unknown ids are skipped, and an id given
// twice yields its item twice.
std::vector<EquipmentPtr> KesaEquipment::equipmentWithIds(const QStringList& ids) const
{
    std::vector<EquipmentPtr> found;
    for (const QString& id : ids)
        if (auto item = m_itemsById.value(id)) found.push_back(std::move(item));
    return found;
}

QSet<QString> KesaEquipment::allEquipmentIds() const
{
    QSet<QString> ids;
    for (const auto& item : m_items) ids.insert(item->uniqueId());
    return ids;
}

// Gives ascending positions without repeats. With the items A, B, C the ids C, A, C give 2, 0, 2
// and in the end 0, 2.
std::vector<size_t> KesaEquipment::indexesOfEquipmentIds(const QStringList& ids) const
{
    std::vector<size_t> indexes;
    for (const QString& id : ids) {
        const EquipmentPtr item = m_itemsById.value(id);
        if (!item) continue;
        const auto it = std::find(m_items.begin(), m_items.end(), item);
        if (it != m_items.end()) indexes.push_back(static_cast<size_t>(it - m_items.begin()));
    }
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

// The ids come in list order, whatever the order of the indexes, and positions past the end are
// dropped: with three items, 2, 0, 2, 9 gives the ids at 0 and 2.
QStringList KesaEquipment::equipmentIdsForIndexes(const std::vector<size_t>& indexes) const
{
    std::vector<size_t> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QStringList ids;
    for (const size_t index : sorted)
        if (index < m_items.size()) ids.append(m_items[index]->uniqueId());
    return ids;
}

std::vector<EquipmentPtr> KesaEquipment::itemsSortedByName() const
{
    std::vector<EquipmentPtr> sorted = m_items;
    // Sorts a copy, so the order of the collection stays; items that compare equal keep their
    // order in the list.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const EquipmentPtr& a, const EquipmentPtr& b) { return a->nameAndBrandSortComparator(*b) < 0; });
    return sorted;
}

// Does not look for a duplicate id, record undo or start observation. Callers make sure that the
// id is free, and add the other two where they want them.
void KesaEquipment::internalAddEquipment(const EquipmentPtr& item)
{
    willChange(QStringLiteral("items"));
    m_items.push_back(item);
    m_itemsById.insert(item->uniqueId(), item);
    item->setKesaEquipment(this);
    didChange(QStringLiteral("items"));
    // The tree is told last, when list, index and back reference already agree.
    if (m_groups) m_groups->addEquipment(item.get());
}

// Compares pointers, so another object with the same id is not removed. The caller must pass a
// pointer of its own, not a reference into m_items, because the erase moves the elements and the
// parameter is still used after it.
void KesaEquipment::internalRemoveEquipment(const EquipmentPtr& item)
{
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end()) return;
    willChange(QStringLiteral("items"));
    m_items.erase(it);
    m_itemsById.remove(item->uniqueId());
    item->setKesaEquipment(nullptr);
    didChange(QStringLiteral("items"));
    if (m_groups) m_groups->removeEquipment(*item);
}

void KesaEquipment::addEquipment(const EquipmentPtr& item)
{
    // Refusing a held id keeps one list entry per index entry, and makes a second add of the same
    // item harmless.
    if (!item || m_itemsById.contains(item->uniqueId())) return;
    // The reverse is itself an undoable call, so replaying it records the way forward again.
    registerUndo([this, item] { removeEquipment(item); });
    internalAddEquipment(item);
    startObservingEquipment(*item);
}

void KesaEquipment::removeEquipment(const EquipmentPtr& item)
{
    // The item must be the very object held under its id; a different object with the same id is
    // ignored.
    if (!item || m_itemsById.value(item->uniqueId()) != item) return;
    QSet<QString> deleted = m_deletedEquipmentIdsLocal.value_or(QSet<QString>());
    // Setting the ids only when this one is new avoids a change notice and an undo record that
    // would change nothing.
    if (!deleted.contains(item->uniqueId())) {
        deleted.insert(item->uniqueId());
        setDeletedEquipmentIdsLocal(deleted);
    }
    registerUndo([this, item] { addEquipment(item); });
    stopObservingEquipment(*item);
    internalRemoveEquipment(item);
}

void KesaEquipment::removeEquipmentWithIds(const QStringList& ids)
{
    // The loop runs over a separate vector of pointers, so m_items may shrink meanwhile. For an id
    // given twice, the second call finds the item gone and returns.
    for (const auto& item : equipmentWithIds(ids)) removeEquipment(item);
}

// Both pointers must be set, as they are used without a test. Observation starts here because
// startObservingEquipment only covers the checks an item has at that moment.
void KesaEquipment::addMaintenanceCheck(const MaintenanceCheckPtr& check, const EquipmentPtr& item)
{
    item->undoableAddMaintenanceCheck(check);
    registerUndo([this, check, item] { removeMaintenanceCheck(check, item); });
    startObservingCheck(*check);
}

MaintenanceCheckPtr KesaEquipment::addNewMaintenanceCheckToEquipment(const EquipmentPtr& item)
{
    auto check = MaintenanceCheck::maintenanceCheckWithType(MaintenanceCheckMileage);
    addMaintenanceCheck(check, item);
    return check;
}

void KesaEquipment::removeMaintenanceCheck(const MaintenanceCheckPtr& check, const EquipmentPtr& item)
{
    // A check that belongs to another item or to none is left alone, without an undo record.
    if (check->owner() != item.get()) return;
    stopObservingCheck(*check);
    registerUndo([this, check, item] { addMaintenanceCheck(check, item); });
    item->undoableRemoveMaintenanceCheck(check);
}

// Returns the id of the item with that name, creating the item only if there is none. As case is
// ignored, "road bike" finds an existing "Road Bike". An empty name creates nothing and gives a
// null string.
QString KesaEquipment::addEquipmentNamed(const QString& name)
{
    if (name.isEmpty()) return QString();
    if (auto item = findEquipmentNamed(name)) return item->uniqueId();
    auto item = Equipment::equipmentNamed(name);
    addEquipment(item);
    return item->uniqueId();
}

void KesaEquipment::assignEquipmentNamed(const QString& name, Activity& activity)
{
    if (name.isEmpty()) return;
    EquipmentPtr item = findEquipmentNamed(name);
    if (!item) {
        item = Equipment::equipmentNamed(name);
        // Unlike addEquipmentNamed, this path records no undo step for the new item, so
        // observation has to be started by hand.
        internalAddEquipment(item);
        startObservingEquipment(*item);
    }
    QStringList ids = activity.equipmentIds().value_or(QStringList());
    if (ids.contains(item->uniqueId())) return; // a name given twice counts once
    // Only the new id is passed, so the usage of the items already listed on the activity is not
    // counted again.
    takeNoteOfActivity(activity, {item->uniqueId()});
    ids.append(item->uniqueId());
    activity.setEquipmentIds(ids);
}

void KesaEquipment::addUniqueItemsFrom(const KesaEquipment& other, QSet<QString>* notAdded)
{
    // The items are shared, not copied: after this, both collections point to the same objects,
    // and their back reference names this collection.
    for (const auto& item : other.m_items) {
        if (m_itemsById.contains(item->uniqueId())) {
            // The caller learns which ids were already held; for those the held item stays and the
            // other one is ignored.
            if (notAdded) notAdded->insert(item->uniqueId());
        } else {
            dropUnacceptablePicture(*item);
            addEquipment(item);
        }
    }
}

void KesaEquipment::addEquipmentFromNetworkSync(const std::vector<EquipmentPtr>& items)
{
    // All replaced items leave before the first new one enters, since addEquipment refuses an id
    // that is still held. Undo runs in the opposite order: the received items go first, which
    // frees the ids for the old ones.
    for (const auto& received : items) {
        const EquipmentPtr held = received ? m_itemsById.value(received->uniqueId()) : nullptr;
        if (!held) continue;
        // Replaced, not deleted: the id stays out of deletedEquipmentIdsLocal.
        registerUndo([this, held] { addEquipment(held); });
        stopObservingEquipment(*held);
        internalRemoveEquipment(held);
    }
    for (const auto& received : items) {
        if (!received) continue;
        dropUnacceptablePicture(*received);
        addEquipment(received);
    }
}

// ---------------------------------------------------------------------------------------------
// Pictures of items made of parts

void KesaEquipment::updatePartsPictureForEquipment(Equipment& item)
{
    // A picture the user chose is never replaced by a stack of parts.
    if (item.userAssignedPicture() || !item.partIds()) return;
    std::vector<QImage> pictures;
    for (const QString& partId : *item.partIds()) {
        const EquipmentPtr part = m_itemsById.value(partId);
        // Parts that are not in the collection are skipped, and so is an item that lists itself,
        // which would otherwise put its old picture into the new one.
        if (!part || part.get() == &item) continue;
        if (QImage picture = part->picture(); !picture.isNull()) pictures.push_back(std::move(picture));
    }
    // When no part has a picture, the item keeps the one it has.
    if (pictures.empty()) return;
    // The cells form a roughly square grid. Five pictures give the root 2.24, rounded up to 3 per
    // row, so each is reduced to a third of kMaxPictureSide, or to 64 if that is more.
    const int perRow = int(std::ceil(std::sqrt(double(pictures.size()))));
    const int cell = std::max(kMinimumPartsPictureCell, Equipment::kMaxPictureSide / perRow);
    for (QImage& picture : pictures) picture = imageReducedToFit(picture, cell);
    item.setPicture(imageStackWithImages(pictures));
}

void KesaEquipment::updatePartsPicturesForAllGroupItems()
{
    for (const auto& item : m_items)
        if (item->partIds() && !item->partIds()->isEmpty()) updatePartsPictureForEquipment(*item);
}

// ---------------------------------------------------------------------------------------------
// Deleted ids

void KesaEquipment::setDeletedEquipmentIdsGlobal(std::optional<QSet<QString>> ids)
{
    // The old value is copied before the member is overwritten, because the undo record needs it.
    const auto old = m_deletedEquipmentIdsGlobal;
    willChange(QStringLiteral("deletedEquipmentIdsGlobal"));
    m_deletedEquipmentIdsGlobal = std::move(ids);
    didChange(QStringLiteral("deletedEquipmentIdsGlobal"));
    // Undo is recorded only while the data is observed. Replaying the record calls this setter
    // again, which then records the step back.
    if (isObservingData()) registerUndo([this, old] { setDeletedEquipmentIdsGlobal(old); });
}

void KesaEquipment::setDeletedEquipmentIdsLocal(std::optional<QSet<QString>> ids)
{
    const auto old = m_deletedEquipmentIdsLocal;
    willChange(QStringLiteral("deletedEquipmentIdsLocal"));
    m_deletedEquipmentIdsLocal = std::move(ids);
    didChange(QStringLiteral("deletedEquipmentIdsLocal"));
    // When removeEquipment calls this, the record is made before the one that adds the item again.
    // Undo therefore first brings the item back and then restores the former set.
    if (isObservingData()) registerUndo([this, old] { setDeletedEquipmentIdsLocal(old); });
}

QSet<QString> KesaEquipment::allDeletedEquipmentIds() const
{
    return m_deletedEquipmentIdsGlobal.value_or(QSet<QString>()) | m_deletedEquipmentIdsLocal.value_or(QSet<QString>());
}

// ---------------------------------------------------------------------------------------------
// Usage and maintenance

void KesaEquipment::takeNoteOfActivity(Activity& activity, const QStringList& equipmentIds, double direction,
                                       bool validatingMaintenanceChecks)
{
    const QString documentId = m_preferences ? m_preferences->documentID() : QString();
    for (const QString& id : equipmentIds) {
        const EquipmentPtr item = m_itemsById.value(id);
        if (!item) continue;
        // Without validation the usage still changes, but no check is compared or fired.
        if (!validatingMaintenanceChecks) {
            item->takeNoteOfActivity(activity, direction);
            continue;
        }
        // The due checks are listed before and after the usage is added, and only the difference
        // fires. If A was due before and A and B are due after, only B fires, so a check that
        // stays due is not announced with every activity.
        const auto before = item->maintenanceChecksSatisfyingFiringCriteria();
        item->takeNoteOfActivity(activity, direction);
        std::vector<MaintenanceCheckPtr> newlyDue;
        for (const auto& check : item->maintenanceChecksSatisfyingFiringCriteria())
            if (std::find(before.begin(), before.end(), check) == before.end()) newlyDue.push_back(check);
        if (!newlyDue.empty()) item->fireMaintenanceChecks(newlyDue, documentId);
    }
}

void KesaEquipment::takeNoteOfEquipmentChangeForActivity(Activity& activity, const std::optional<QStringList>& oldIds,
                                                         const std::optional<QStringList>& newIds)
{
    // A missing list counts as empty. Going from A, B to B, C takes the activity off A and adds it
    // to C, while B is left alone. An id repeated within a list counts once.
    const QStringList before = oldIds.value_or(QStringList());
    const QStringList after = newIds.value_or(QStringList());
    QStringList removed, added;
    for (const QString& id : before)
        if (!after.contains(id) && !removed.contains(id)) removed.append(id);
    for (const QString& id : after)
        if (!before.contains(id) && !added.contains(id)) added.append(id);
    // Taking usage back fires no checks; only the added usage can.
    takeNoteOfActivity(activity, removed, -1, false);
    takeNoteOfActivity(activity, added, 1, true);
}

void KesaEquipment::resetCountersForItems(const std::vector<EquipmentPtr>& items,
                                          const std::vector<std::shared_ptr<Activity>>& activities,
                                          EquipmentCounterApplyDelegate* applyDelegate)
{
    // While this is set, the observer does not pass changed initial values on to the counters, so
    // nothing is added on top of the totals being recounted.
    m_resettingCounters = true;
    // Null entries and umbrella items are left out of the recount.
    for (const auto& item : items)
        if (item && !item->isUmbrellaItem()) item->resetCountersUsingAssignedActivitiesFrom(activities, applyDelegate);
    m_resettingCounters = false;
}

void KesaEquipment::resetCountersForAllItemsUsingAssignedActivitiesFrom(const std::vector<std::shared_ptr<Activity>>& activities)
{
    resetCountersForItems(m_items, activities);
}

void KesaEquipment::fireDueExpirationChecks()
{
    const QString documentId = m_preferences ? m_preferences->documentID() : QString();
    for (const auto& item : m_items) {
        std::vector<MaintenanceCheckPtr> due;
        // Checks of other types are left to takeNoteOfActivity. There is no comparison with an
        // earlier state here, so the firing criteria alone decide whether a check fires again the
        // next day.
        for (const auto& check : item->maintenanceChecksSatisfyingFiringCriteria())
            if (check->type() == MaintenanceCheckExpiration) due.push_back(check);
        if (!due.empty()) item->fireMaintenanceChecks(due, documentId);
    }
}

// ---------------------------------------------------------------------------------------------
// Queries

void KesaEquipment::assignImportedEquipmentNames(const std::vector<std::shared_ptr<Activity>>& activities)
{
    for (const std::shared_ptr<Activity>& activity : activities) {
        const auto& names = activity->importEquipmentIds();
        // No list of imported names leaves the activity untouched, while an empty one goes on and
        // clears its equipment ids.
        if (!names) continue;
        // A set, because two spellings such as "Bike" and "bike" lead to the same item, which must
        // count once. The order of the names is lost.
        QSet<QString> ids;
        for (const QString& name : *names) {
            const QString id = addEquipmentNamed(name);
            if (!id.isEmpty()) ids.insert(id);
        }
        const std::optional<QStringList> newIds =
            ids.isEmpty() ? std::nullopt : std::optional<QStringList>(QStringList(ids.begin(), ids.end()));
        activity->setEquipmentIds(newIds);
        // With nullopt as the old list, each id counts as added and no usage is taken back.
        takeNoteOfEquipmentChangeForActivity(*activity, std::nullopt, newIds);
    }
}

void KesaEquipment::takeNoteOfActivitiesUsingIds(const QSet<QString>& equipmentIds,
                                                 const std::vector<std::shared_ptr<Activity>>& activities)
{
    for (const std::shared_ptr<Activity>& activity : activities) {
        QStringList used;
        // Only ids named by the caller are collected, so the activity's other items keep their
        // counters.
        for (const QString& id : activity->equipmentIds().value_or(QStringList()))
            if (equipmentIds.contains(id)) used.append(id);
        if (!used.isEmpty()) takeNoteOfActivity(*activity, used);
    }
}

void KesaEquipment::autoAssignItemsToActivities(const std::vector<std::shared_ptr<Activity>>& activities) const
{
    for (const std::shared_ptr<Activity>& activity : activities) {
        QStringList ids = autoAssignableItemIdsMatchingActivityTypeId(activity->activityTypeId());
        // Without a match the activity keeps its present equipment; with one, its list is
        // replaced, not extended.
        if (ids.isEmpty()) continue;
        // findPartsOf leaves out the ids it was given, so appending its result creates no
        // duplicates. Parts come along even if they are retired or not marked for automatic
        // assignment.
        ids.append(findPartsOf(ids));
        activity->setEquipmentIds(ids);
    }
}

int KesaEquipment::usageStateForEquipmentId(const QString& equipmentId, const std::vector<std::shared_ptr<Activity>>& activities)
{
    size_t users = 0;
    for (const std::shared_ptr<Activity>& activity : activities)
        if (activity->equipmentIds() && activity->equipmentIds()->contains(equipmentId)) ++users;
    // Tested first, so that an empty list of activities gives 0 and not "used by all". With three
    // activities, no user gives 0, three give 1 and two give 2.
    if (users == 0) return 0;
    return users == activities.size() ? 1 : 2;
}

void KesaEquipment::toggleEquipmentId(const QString& equipmentId, const std::vector<std::shared_ptr<Activity>>& activities)
{
    // Read once before the loop, since each switch would change the answer. A mixed state is
    // treated like no use: the first toggle gives the item to all, the next takes it from all.
    const bool allUseIt = usageStateForEquipmentId(equipmentId, activities) == 1;
    for (const std::shared_ptr<Activity>& activity : activities) activity->switchEquipmentId(equipmentId, !allUseIt, allUseIt);
}

QStringList KesaEquipment::autoAssignableItemIdsMatchingActivityTypeId(const QString& typeId) const
{
    QStringList ids;
    // Otherwise an activity without a type would match the items without one.
    if (typeId.isEmpty()) return ids;
    for (const auto& item : m_items)
        if (!item->isRetired() && item->isAutoAssign() && item->activityTypeId() == typeId) ids.append(item->uniqueId());
    return ids;
}

void KesaEquipment::findPartsOfEquipmentWithId(const QString& id, QSet<QString>& visited, QSet<QString>& parts) const
{
    // Ends the recursion when items contain each other, and spares a second walk through a part
    // that several items share.
    if (visited.contains(id)) return;
    visited.insert(id);
    const EquipmentPtr item = m_itemsById.value(id);
    if (!item || !item->partIds()) return;
    for (const QString& partId : *item->partIds()) {
        // The part id is noted before it is looked up, so the result can hold ids of items that
        // are not in the collection, and through a cycle even the starting id.
        parts.insert(partId);
        findPartsOfEquipmentWithId(partId, visited, parts);
    }
}

QStringList KesaEquipment::findPartsOf(const QStringList& ids) const
{
    QSet<QString> visited, parts;
    for (const QString& id : ids) findPartsOfEquipmentWithId(id, visited, parts);
    // If A has the part B, and B has the parts A and C, the walk from A collects A, B and C;
    // taking out A leaves B and C, in no fixed order.
    for (const QString& id : ids) parts.remove(id);
    return QStringList(parts.begin(), parts.end());
}

QString KesaEquipment::makeEquipmentListForIds(const QStringList& ids) const
{
    QString list;
    const QString separator = platform::localized(QStringLiteral("TAGLIST:, %@"));
    bool first = true;
    for (const auto& item : equipmentWithIds(ids)) {
        // The first name stands without the separator pattern. The list is null only if no item
        // was found; a first item without a name still makes it an empty, non-null string.
        if (first) list = item->name().isNull() ? QStringLiteral("") : item->name();
        else list += platform::format(separator, item->name());
        first = false;
    }
    return list;
}

double KesaEquipment::weightForEquipmentWithIds(const QStringList& ids) const
{
    double weight = 0;
    for (const auto& item : equipmentWithIds(ids)) weight += item->weight().value_or(0);
    // Parts already in ids are not added again. For a bike of 8 with a wheel of 2 as its part,
    // both the bike alone and bike and wheel together give 10. An item without a weight counts as
    // 0.
    for (const auto& part : equipmentWithIds(findPartsOf(ids))) weight += part->weight().value_or(0);
    return weight;
}

QStringList KesaEquipment::allUsedEquipmentNamesExcept(const std::vector<EquipmentPtr>& except) const
{
    QStringList names;
    for (const auto& item : m_items) {
        // Names are compared exactly here, so spellings that differ in case are both listed.
        if (item->isRetired() || item->name().isEmpty() || names.contains(item->name())) continue;
        if (std::find(except.begin(), except.end(), item) != except.end()) continue;
        names.append(item->name());
    }
    return names;
}

QStringList KesaEquipment::usedAndOrderedByNameEquipmentIdsExcept(const std::vector<EquipmentPtr>& except) const
{
    QStringList ids;
    for (const auto& item : itemsSortedByName())
        if (!item->isRetired() && std::find(except.begin(), except.end(), item) == except.end()) ids.append(item->uniqueId());
    return ids;
}

int64_t KesaEquipment::numberOfActiveEquipmentGroups(int64_t* groups, int64_t* items) const
{
    int64_t active = 0, withParts = 0;
    for (const auto& item : m_items) {
        if (item->isRetired()) continue;
        ++active;
        if (item->partIds() && !item->partIds()->isEmpty()) ++withParts;
    }
    // With no active item the two outputs are not written, so callers set them beforehand; either
    // pointer may be null. Five active items, two of them with parts, give 2 groups, 3 items and
    // the result 5.
    if (active > 0) {
        if (groups) *groups = withParts;
        if (items) *items = active - withParts;
    }
    return active;
}

// ---------------------------------------------------------------------------------------------
// Observation and undo

bool KesaEquipment::isReplayingUndo() const
{
    // A redo replays recorded changes just as an undo does: the counter's own recorded change
    // restores it, so shifting it again would count the edit twice.
    return undoManager() && (undoManager()->isUndoing() || undoManager()->isRedoing());
}

void KesaEquipment::startObservingItems()
{
    for (const auto& item : m_items) startObservingEquipment(*item);
    // A date check is due by the calendar, not by an activity: look when the document opens and
    // once a day while it stays open.
    fireDueExpirationChecks();
    m_expirationTimer = platform::Timer::scheduledTimer(kExpirationCheckInterval, true, [this] { fireDueExpirationChecks(); });
}

void KesaEquipment::stopObservingItems()
{
    if (m_expirationTimer) m_expirationTimer->invalidate();
    m_expirationTimer.reset();
    for (const auto& item : m_items) stopObservingEquipment(*item);
}

void KesaEquipment::startObservingEquipment(Equipment& item)
{
    startObservingKeys(item, Equipment::observedKeys(), &kEquipmentItemContext);
    for (const auto& check : item.maintenanceChecks()) startObservingCheck(*check);
}

void KesaEquipment::stopObservingEquipment(Equipment& item)
{
    // Covers the checks the item has now; those taken off earlier were released by
    // removeMaintenanceCheck.
    for (const auto& check : item.maintenanceChecks()) stopObservingCheck(*check);
    stopObservingKeys(item, Equipment::observedKeys(), &kEquipmentItemContext);
}

void KesaEquipment::startObservingCheck(MaintenanceCheck& check)
{
    startObservingKeys(check, maintenanceCheckKeys(), &kEquipmentCheckContext);
}

void KesaEquipment::stopObservingCheck(MaintenanceCheck& check)
{
    stopObservingKeys(check, maintenanceCheckKeys(), &kEquipmentCheckContext);
}

void KesaEquipment::observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                           const platform::ValueDictionary& change, const void* context)
{
    const platform::Value oldValue = change.value(platform::kKeyValueChangeOldKey);
    if (context == &kEquipmentItemContext) {
        // The context tells the real type of the object, which is what makes this cast valid.
        auto* changed = static_cast<Equipment*>(object);
        // The index supplies the shared pointer that the undo record keeps, and a change of an
        // item no longer held is ignored.
        const EquipmentPtr item = m_itemsById.value(changed->uniqueId());
        if (!item) return;
        if (keyPath == QLatin1String("partIds") && !isReplayingUndo()) updatePartsPictureForEquipment(*item);
        // Setting the date can come back here as a change of its own; leaving out that key keeps
        // this from repeating without end.
        if (keyPath != QLatin1String("modifiedDate") && !isReplayingUndo()) item->setModifiedDate(platform::Date::now());
        const QString counterKey = Equipment::counterKeyForInitialKey(keyPath);
        if (!counterKey.isNull() && !m_resettingCounters && !isReplayingUndo()) {
            const platform::Value newValue = change.value(platform::kKeyValueChangeNewKey);
            // Raising an initial value from 100 to 150 hands a difference of 50 to the matching
            // counter, so the usage counted so far is kept.
            const double delta = newValue.toDouble() - oldValue.toDouble();
            if (delta != 0) item->applyCounterDelta(delta, counterKey);
        }
        // Not skipped during a replay: the change made by an undo has to record its own reverse,
        // or there would be nothing to redo.
        registerUndoForChange(item, keyPath, change);
        if (m_groups) {
            // One side of the field's kind is enough. A brand that goes from a text to null must
            // still leave its old group, and one that goes from null to a text must enter a new
            // one.
            const platform::Value groupedOld = groupedValue(keyPath, oldValue);
            if (!groupedOld.isNull() || !groupedValue(keyPath, change.value(platform::kKeyValueChangeNewKey)).isNull())
                m_groups->updateEquipment(*item, keyPath, groupedOld);
        }
        return;
    }
    if (context == &kEquipmentCheckContext) {
        auto* changed = static_cast<MaintenanceCheck*>(object);
        Equipment* owner = changed->owner();
        const EquipmentPtr item = owner ? m_itemsById.value(owner->uniqueId()) : nullptr;
        if (!item) return;
        const auto& checks = item->maintenanceChecks();
        const auto it = std::find_if(checks.begin(), checks.end(), [&](const auto& c) { return c.get() == changed; });
        // A check that its owner no longer lists gets no undo record.
        if (it == checks.end()) return;
        const MaintenanceCheckPtr check = *it;
        // Clearing the fired flag below arrives here again under its own key and gets its own
        // record. A replay restores it from that record, so it must not be cleared a second time.
        registerUndoForChange(check, keyPath, change);
        // A new threshold is a new reminder.
        if (keyPath == QLatin1String("value") && !isReplayingUndo() && check->fired()) check->setFired(false);
    }
}
