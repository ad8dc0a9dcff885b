// Keeping the activity trees up with single changes, and the user-defined groups with their undo.

#include "src/core/store/groups/ActivityGroups.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/model/Activity.h"

#include <unordered_set>

using platform::Value;

namespace {

// Read in both directions: updateActivity goes from the changed key to the kinds, and
// refileActivity goes from a kind back to the key whose current value it needs.
struct RefiledKey {
    const char* key;
    ActivityGroupType type;
    ActivityGroupType alsoType; // a second kind the key feeds, or Special for none
};

// The keys whose change moves an activity between groups, and the kinds they feed.
constexpr RefiledKey kRefiledKeys[] = {
    {"activityTypeId", ActivityGroupTypeAll, ActivityGroupTypeSpecial},
    {"regionInfoCountryCode", ActivityGroupTypeRegionCountry, ActivityGroupTypeSpecial},
    {"regionInfoDivision", ActivityGroupTypeRegionDivision, ActivityGroupTypeSpecial},
    {"regionInfoCity", ActivityGroupTypeRegionCity, ActivityGroupTypeSpecial},
    {"location", ActivityGroupTypeLocation, ActivityGroupTypeRegionLocation},
    {"route", ActivityGroupTypeRoute, ActivityGroupTypeRegionRoute},
    {"date", ActivityGroupTypeDate, ActivityGroupTypeSpecial},
    {"distance", ActivityGroupTypeDistance, ActivityGroupTypeSpecial},
    {"duration", ActivityGroupTypeDuration, ActivityGroupTypeSpecial},
    {"rating", ActivityGroupTypeRating, ActivityGroupTypeSpecial},
    {"tags", ActivityGroupTypeTags, ActivityGroupTypeSpecial},
    {"equipmentIds", ActivityGroupTypeEquipment, ActivityGroupTypeSpecial},
};

// Keeps "no number" apart from 0. Ratings pass the difference on; distances and durations fall
// back to 0.
std::optional<double> numberOf(const Value& value)
{
    return value.isNumber() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

// The two names say what was done, not what an undo has to do: executeUndo answers each with its
// opposite.
const QString kCustomGroupAdded = QStringLiteral("CustomGroupAdded");
const QString kCustomGroupRemoved = QStringLiteral("CustomGroupRemoved");

} // namespace

// ---------------------------------------------------------------------------------------------
// Re-filing after a change of one field

void ActivityGroups::updateActivity(Activity& activity, const QString& key, const Value& oldValue, const Value&)
{
    // A key that is not in the table changes no group, so the loop simply runs out.
    for (const RefiledKey& refiled : kRefiledKeys) {
        if (key != QLatin1String(refiled.key)) continue;
        if (refiled.type == ActivityGroupTypeDate) prepareDates(false);
        refileActivity(activity, refiled.type, oldValue);
        // A location or route appears in two trees, its own and the one by region, and both must
        // follow the change.
        if (refiled.alsoType != ActivityGroupTypeSpecial) refileActivity(activity, refiled.alsoType, oldValue);
        return;
    }
}

// Takes the activity out of the groups of its old value, then files it under the current one. The
// activity must already hold the new value: the old state is rebuilt from the present one, with
// just the changed field put back.
void ActivityGroups::refileActivity(const Activity& activity, ActivityGroupType type, const Value& oldValue)
{
    const RegionValues current = regionValuesOf(activity);
    // Only one field differs between the two. If the city went from "Bern" to "Basel", the old
    // values are today's country, division, location and route with "Bern" as the city, which
    // leads the removal to the groups used before.
    RegionValues old = current;
    const QString oldText = oldValue.isString() ? oldValue.toString() : QString();
    switch (type) {
    case ActivityGroupTypeRegionCountry:
        old.country = oldText.trimmed();
        // Taken from the untrimmed text, so that a missing country stays distinct from an empty
        // one. An old value that is not a string counts as missing.
        old.countryIsNull = oldText.isNull();
        break;
    case ActivityGroupTypeRegionDivision: old.division = oldText.trimmed(); break;
    case ActivityGroupTypeRegionCity: old.city = oldText.trimmed(); break;
    case ActivityGroupTypeLocation:
    case ActivityGroupTypeRegionLocation: old.location = oldText.trimmed(); break;
    case ActivityGroupTypeRoute:
    case ActivityGroupTypeRegionRoute: old.route = oldText.trimmed(); break;
    default: break;
    }

    m_observationMode = ObservationMode::Remove;
    // The activity already reports its new distance, so the removal is handed the old one. When
    // 5000 becomes 8000, it is 5000 that has to leave the sums.
    if (type == ActivityGroupTypeDistance) m_counterDistanceDelta = numberOf(oldValue).value_or(0);
    if (type == ActivityGroupTypeDuration) m_counterDurationDelta = numberOf(oldValue).value_or(0);
    observeActivityKind(activity, type, old, oldValue);
    // Cleared before the adding, which would otherwise work with the old amounts.
    m_counterDistanceDelta.reset();
    m_counterDurationDelta.reset();

    m_observationMode = ObservationMode::Add;
    Value currentValue;
    // The value is looked up by kind because one key may feed two kinds: both the location kind
    // and its region twin lead back to "location".
    for (const RefiledKey& refiled : kRefiledKeys)
        if (refiled.type == type || refiled.alsoType == type)
            currentValue = activity.valueForKey(QString::fromLatin1(refiled.key));
    observeActivityKind(activity, type, current, currentValue);

    // Comes after the adding, so that a group which the activity leaves and enters again is not
    // dropped in between.
    removeUnusedNodesForGroupType(type);
}

// One kind of group, in the current mode, with `value` for the field that kind reads (the region
// kinds read `region`).
void ActivityGroups::observeActivityKind(const Activity& activity, ActivityGroupType type, const RegionValues& region,
                                         const Value& value)
{
    const bool removing = m_observationMode == ObservationMode::Remove;
    switch (type) {
    // The only kind here without a visibility check. The last argument is false for activities;
    // the equipment tree passes true.
    case ActivityGroupTypeAll: observeActivityTypeId(&activity, value.isString() ? value.toString() : QString(), false); break;
    case ActivityGroupTypeRegionCountry:
    case ActivityGroupTypeRegionDivision:
    case ActivityGroupTypeRegionCity:
    case ActivityGroupTypeRegionLocation:
    case ActivityGroupTypeRegionRoute: {
        if (!isRootNodeVisible(ActivityGroupsHiddenPlaces)) break;
        // The location and route levels always, and every level from the changed one down.
        unsigned levels = 8 | 16;
        // The comparisons rely on the enum order country, division, city, then location and route.
        // A changed city gives 8 + 16 + 4 = 28, a division 30 and a country 31; a location or
        // route alone stays at 24.
        if (type <= ActivityGroupTypeRegionCity) levels |= 4;
        if (type <= ActivityGroupTypeRegionDivision) levels |= 2;
        if (type == ActivityGroupTypeRegionCountry) levels |= 1;
        observePlaces(activity, region, levels);
        break;
    }
    case ActivityGroupTypeLocation:
        if (!isRootNodeVisible(ActivityGroupsHiddenLocations)) break;
        // The route is filed together with its location, so the two steps mirror each other: when
        // removing, the route goes before the location, and when adding, the location comes first.
        if (removing) {
            observeRoute(activity, region.location, region.route);
            observeLocation(activity, region.location);
        } else {
            observeLocation(activity, region.location);
            observeRoute(activity, region.location, region.route);
        }
        break;
    case ActivityGroupTypeRoute:
        // The location has not changed here, so only the route is filed again; the location serves
        // to find its place.
        if (isRootNodeVisible(ActivityGroupsHiddenLocations)) observeRoute(activity, region.location, region.route);
        break;
    case ActivityGroupTypeDate:
        if (isRootNodeVisible(ActivityGroupsHiddenDates))
            observeDate(activity, value.isDate() ? std::optional<platform::Date>(value.toDate()) : std::nullopt, false);
        break;
    case ActivityGroupTypeDistance:
        // A missing distance is filed as 0. The factor 1 is the plain bucket width, which the
        // mileage of equipment multiplies.
        if (isRootNodeVisible(ActivityGroupsHiddenDistance))
            observeDistance(&activity, numberOf(value).value_or(0), ActivityGroupTypeDistance, 1);
        break;
    case ActivityGroupTypeDuration:
        if (isRootNodeVisible(ActivityGroupsHiddenDuration)) observeDuration(activity, numberOf(value).value_or(0));
        break;
    case ActivityGroupTypeRating:
        if (isRootNodeVisible(ActivityGroupsHiddenRating)) observeRating(&activity, numberOf(value));
        break;
    case ActivityGroupTypeTags:
        if (isRootNodeVisible(ActivityGroupsHiddenTags)) observeTags(&activity, stringsOf(value));
        break;
    case ActivityGroupTypeEquipment:
        if (isRootNodeVisible(ActivityGroupsHiddenEquipment)) observeEquipmentIds(activity, stringsOf(value));
        break;
    default: break;
    }
}

// Adjusts sums after a change of distance or duration, without moving the activity between groups.
// An argument without a value means that field did not change. The activity must hold the new
// values: with an old distance of 5000 and 8000 now, the delta is 3000; a shorter one gives a
// negative delta.
void ActivityGroups::updateUsageCountersForActivity(Activity& activity, std::optional<double> oldDistance,
                                                    std::optional<double> oldDuration)
{
    m_counterDistanceDelta.reset();
    m_counterDurationDelta.reset();
    // A difference of 0 leaves the delta unset, so that saving an equal value does not set off a
    // walk through the trees.
    if (oldDistance)
        if (const double delta = activity.distance().value_or(0) - *oldDistance; delta != 0) m_counterDistanceDelta = delta;
    if (oldDuration)
        if (const double delta = activity.duration().value_or(0) - *oldDuration; delta != 0) m_counterDurationDelta = delta;
    if (m_counterDistanceDelta || m_counterDurationDelta) {
        prepareDates(false);
        m_observationMode = ObservationMode::ApplyDeltas;
        // The kind of the changed value was re-filed by updateActivity.
        internalObserveActivity(&activity, oldDistance.has_value(), oldDuration.has_value());
    }
    // The deltas are members shared with refileActivity, so they must not outlive this call and
    // colour a later filing.
    m_counterDistanceDelta.reset();
    m_counterDurationDelta.reset();
}

// Kinds without a root of their own are first mapped to the kind that holds them: a city is pruned
// from the country root, a route from the location root.
void ActivityGroups::removeUnusedNodesForGroupType(ActivityGroupType type)
{
    // Relies on the region kinds from division to route standing next to each other in the enum.
    if (type >= ActivityGroupTypeRegionDivision && type <= ActivityGroupTypeRegionRoute) type = ActivityGroupTypeRegionCountry;
    else if (type == ActivityGroupTypeRoute) type = ActivityGroupTypeLocation;
    const ActivityGroupNodePtr root = m_groups->findNodeOfType(type);
    if (!root) return;
    root->removeUnusedNodes();
    // A root left without groups goes too, as a full pruning would drop it.
    if (root->isLeaf() && root->usageCounter() < 1 && !root->isFixedNode() && type != ActivityGroupTypeCustom)
        m_groups->removeNode(root.get());
}

// User-defined groups are counted by matching the given activities against them, not by filing
// each activity as the other trees do. Without a root there is nothing to count.
void ActivityGroups::updateCustomGroupCountersForActivities(const std::vector<std::shared_ptr<Activity>>& activities,
                                                            KesaCustomGroupCounterMode mode)
{
    const ActivityGroupNodePtr root = customGroupsRoot();
    if (!root) return;
    for (const auto& node : root->nodes())
        node->updateCustomGroupUsageCounterByCountingMatchingActivities(activities, int(mode), true);
}

// Clears the counters of the new-import group only; the node stays in the tree, and no activity is
// changed.
void ActivityGroups::resetNewImportCounter()
{
    if (const auto node = m_groups->findNodeOfType(ActivityGroupTypeAll, QStringLiteral("isNewImport")))
        node->resetUsageCounters();
}

void ActivityGroups::setIgnoreIsNewImportRemovals(bool ignore)
{
    m_ignoreIsNewImportRemovals = ignore;
}

// ---------------------------------------------------------------------------------------------
// User-defined groups

ActivityGroupNodePtr ActivityGroups::customGroupWithPredicate(const platform::PredicatePtr& predicate) const
{
    // Only builds the node; it enters the tree through addCustomGroup. With two groups present the
    // new one is titled with 3 and gets position 2. A number can come up again after a deletion,
    // so it is the unique value ID that tells groups apart, not the title.
    const ActivityGroupNodePtr root = customGroupsRoot();
    const int64_t n = (root ? root->count() : 0) + 1;
    auto node = ActivityGroupNode::nodeWithGroupType(
        ActivityGroupTypeCustom, platform::format(platform::localized(QStringLiteral("GRP:My Group %ld")), n),
        ActivityGroupNode::uniqueValueIDForCustomNode(), n - 1);
    node->setPredicate(predicate);
    return node;
}

platform::PredicatePtr ActivityGroups::defaultCustomPredicate() const
{
    // 5 km, or 3 miles.
    const double threshold = m_metricUnitsForDistance ? 5000.0 : 4828.032;
    // Distances are in metres: 3 miles are 3 x 1609.344 = 4828.032. The comparison is strict, so
    // an activity of exactly 5000 does not match.
    return platform::CompoundPredicate::andPredicate({platform::ComparisonPredicate::keyPathComparison(
        QStringLiteral("distance"), platform::ComparisonPredicate::Operator::GreaterThan, threshold)});
}

void ActivityGroups::addCustomGroup(const ActivityGroupNodePtr& node)
{
    if (!node) return;
    ActivityGroupNodePtr root = customGroupsRoot();
    if (!root) {
        // The root made for the first group belongs to the same step: undone, it goes with the
        // group; redone, this very root comes back before the group goes into it.
        root = m_groups->addRootNodeOfType(ActivityGroupTypeCustom);
        // Only the record is made here, as addRootNodeOfType has already put the root in place;
        // undoableNodeInsert would insert it a second time. It is registered before the group's
        // own record, which gives the undo its order.
        registerCustomGroupUndo({kCustomGroupAdded, root, m_groups, m_groups->indexOfNode(root.get())});
    }
    undoableNodeInsert(node, root, root->count());
}

// Finds the direct parent, so a nested group can be deleted as well. A node that is not below the
// root of the user-defined groups is ignored.
void ActivityGroups::deleteCustomGroup(const ActivityGroupNodePtr& node)
{
    const ActivityGroupNodePtr root = customGroupsRoot();
    if (!root || !node) return;
    ActivityGroupNode* parent = root->findRootOfNode(node.get());
    if (!parent) return;
    // The search returns a bare pointer, while the undo record takes a shared one.
    const auto parentPtr = std::static_pointer_cast<ActivityGroupNode>(parent->shared_from_this());
    undoableNodeRemove(node, parentPtr, parent->indexOfNode(node.get()));
}

// Moves the nodes, in the order given, to `index` under the new parent. The index counts positions
// before the move: with A, B, C, D, moving A to 3 means "before D". Taking A out shifts D to 2, so
// A goes in at 2 and the result is B, C, A, D.
void ActivityGroups::moveNodes(const std::vector<ActivityGroupNodePtr>& nodes, const ActivityGroupNodePtr& newParent,
                               int64_t index)
{
    const ActivityGroupNodePtr root = customGroupsRoot();
    // Only within the user-defined groups.
    if (!root || !newParent || (newParent != root && !root->isRootOfNode(newParent.get()))) return;
    int64_t running = index;
    for (const ActivityGroupNodePtr& node : nodes) {
        // Null entries and nodes that are no longer in the tree have no parent and are skipped;
        // the others still move.
        ActivityGroupNode* parent = node ? m_groups->findRootOfNode(node.get()) : nullptr;
        // A group cannot go into itself or below itself: the tree would become a cycle.
        if (!parent || node == newParent || node->isRootOfNode(newParent.get())) continue;
        const int64_t i = parent->indexOfNode(node.get());
        // Taking out a sibling that stands before the target shifts the target down by one.
        if (parent == newParent.get() && i < running) --running;
        // A node already in its place makes no undo step. Dropping the node at 2 onto index 3
        // lowers the target to 2, where it already is.
        if (i != running || parent != newParent.get()) {
            // A move is recorded as a removal and an insertion; undone in reverse, the node leaves
            // its new place and returns to index i of its old parent.
            undoableNodeRemove(node, std::static_pointer_cast<ActivityGroupNode>(parent->shared_from_this()), i);
            undoableNodeInsert(node, newParent, running);
        }
        // Counts nodes that stayed put as well, so the next one follows directly behind.
        ++running;
    }
}

// Makes `root` the one root of the user-defined groups. An earlier root is dropped with its
// groups, and no undo step is recorded.
void ActivityGroups::addCustomNodesGroup(const ActivityGroupNodePtr& root)
{
    if (!root) return;
    if (const ActivityGroupNodePtr present = customGroupsRoot(); present && present != root) m_groups->removeNode(present.get());
    root->setTitle(platform::localized(QStringLiteral("GRP:MY GROUPS")));
    root->setCustomGroupTypeRecursively(ActivityGroupTypeCustom);
    // The root may already be in the tree, and adding it again would list it twice.
    if (m_groups->indexOfNode(root.get()) < 0) m_groups->addNode(root);
}

namespace {

// A stored tree may name one group in several places (an archive shares objects): each group keeps
// its first place only, so that every later operation sees a tree (a move could otherwise close a
// cycle).
void keepFirstPlaces(ActivityGroupNode& node, std::unordered_set<const ActivityGroupNode*>& seen)
{
    // Marks all direct children before going deeper, so a place higher up wins over one inside a
    // sibling: if the root holds A and B, and A holds B too, B stays under the root and leaves A.
    std::vector<int64_t> repeated;
    for (int64_t i = 0; i < node.count(); ++i)
        if (!seen.insert(node.objectInNodesAtIndex(i).get()).second) repeated.push_back(i);
    // Goes from the back, because each removal shifts what follows: with 1 and 3 repeated,
    // removing 3 first leaves 1 valid.
    for (auto it = repeated.rbegin(); it != repeated.rend(); ++it) node.removeObjectFromNodesAtIndex(*it);
    // Descends after the removals, so each node is entered once and even a stored cycle comes to
    // an end.
    for (const auto& child : node.nodes()) keepFirstPlaces(*child, seen);
}

} // namespace

// Brings a stored tree into use. Repeated nodes go first, since the recursive updates below would
// not end on a cycle; the root is attached last, when its nodes are up to date.
void ActivityGroups::restoreCustomGroups(const ActivityGroupNodePtr& root)
{
    if (!root) return;
    // The root counts as seen from the start, so a reference back to it from below is removed too.
    std::unordered_set<const ActivityGroupNode*> seen{root.get()};
    keepFirstPlaces(*root, seen);
    root->updateSortKeysRecursively();
    root->updateUniqueValueIDsRecursively();
    root->updatePredicatesRecursively();
    addCustomNodesGroup(root);
}

// Without an undo manager the edit still takes place but can't be undone. The record is copied
// into the closure because it is used long after this call has returned.
void ActivityGroups::registerCustomGroupUndo(CustomGroupUndoRecord record)
{
    if (m_undoManager) m_undoManager->registerUndo(this, [this, record] { executeUndo(record); });
}

// The basic step for putting a group in; together with undoableNodeRemove it keeps tree and undo
// history in step, so edits the user can undo should pass through this pair.
void ActivityGroups::undoableNodeInsert(const ActivityGroupNodePtr& node, const ActivityGroupNodePtr& root, int64_t index)
{
    if (!node || !root) return;
    registerCustomGroupUndo({kCustomGroupAdded, node, root, index});
    root->insertNode(node, index);
}

// The index must be the node's position just before the removal, as the undo inserts it there
// again.
void ActivityGroups::undoableNodeRemove(const ActivityGroupNodePtr& node, const ActivityGroupNodePtr& root, int64_t index)
{
    if (!node || !root) return;
    registerCustomGroupUndo({kCustomGroupRemoved, node, root, index});
    root->removeNode(node.get());
}

// Runs the opposite step through the same recording pair. Undoing an insertion thereby registers a
// removal, and that record is what a redo plays back, with the same node, parent and index.
void ActivityGroups::executeUndo(const CustomGroupUndoRecord& record)
{
    if (record.operation == kCustomGroupAdded) undoableNodeRemove(record.node, record.root, record.index);
    else if (record.operation == kCustomGroupRemoved) undoableNodeInsert(record.node, record.root, record.index);
}
