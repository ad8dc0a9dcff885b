/*
 * Stateless functions that turn the sidebar's group nodes into filter predicates, selections,
 * badge texts, collapse states and drag payloads. The lists of stored selection and collapse
 * values belong to the caller and are passed in on each call. Selections and collapse states are
 * matched by a node's value(), while drags refer to nodes by address. A drag's text is written by
 * dragPayload and read back by nodeIdsFromDragPayload; resolveNodeIds then turns its numbers into
 * nodes by walking the tree.
 */
#include "src/presentation/browsing/ActivityGroupsRules.h"

#include "src/core/units/DistanceValueTransformer.h"
#include "src/core/units/TimeIntervalValueTransformer.h"

#include <algorithm>
#include <functional>

using platform::CompoundPredicate;
using platform::PredicatePtr;

namespace ActivityGroupsRules {

QString allNodeValue() { return KesaMakeValue(ActivityGroupTypeAll, QStringLiteral("all")); }

bool isRegionType(ActivityGroupType type)
{
    return type == ActivityGroupTypeRegionCountry || type == ActivityGroupTypeRegionDivision ||
           type == ActivityGroupTypeRegionCity;
}

std::vector<ActivityGroupNodePtr> selectedGroups(const std::vector<ActivityGroupNodePtr>& selected,
                                                 bool includingRegionGroups, bool includingAllGroup)
{
    const QString all = allNodeValue();
    std::vector<ActivityGroupNodePtr> groups;
    for (const ActivityGroupNodePtr& node : selected) {
        // Null entries are dropped before any member is read, so the result never holds a null
        // pointer.
        if (!node || node->isGroupRoot()) continue;
        if (!includingRegionGroups && isRegionType(node->groupType())) continue;
        if (!includingAllGroup && node->value() == all) continue;
        groups.push_back(node);
    }
    return groups;
}

namespace {

// Location and route groups widen each other.
int termType(ActivityGroupType type) { return type == ActivityGroupTypeRoute ? ActivityGroupTypeLocation : type; }

} // namespace

PredicatePtr compoundPredicateFromUnsortedGroups(std::vector<ActivityGroupNodePtr> groups)
{
    // Nulls must go before the sort, because its comparator dereferences both sides. The vector is
    // a copy, so the caller's order stays as it was.
    std::erase(groups, nullptr);
    if (groups.empty()) return nullptr;
    if (groups.size() == 1) return groups.front()->filterPredicate();
    // The loop below compares a group only with the run before it, so groups of one type must
    // stand next to each other to share an OR. The stable sort keeps selection order within a
    // type.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a->groupTypeCompare(*b) < 0; });
    std::vector<PredicatePtr> ands, ors;
    int current = termType(groups.front()->groupType());
    // Ends the current run of one type. A run whose groups all lacked a predicate adds no term,
    // and clear() makes the moved-from vector usable for the next run.
    auto close = [&] {
        if (!ors.empty()) ands.push_back(CompoundPredicate::orPredicate(std::move(ors)));
        ors.clear();
    };
    for (const ActivityGroupNodePtr& group : groups) {
        if (!group->filterPredicate()) continue;
        // Countries A and B with an equipment group E form two runs and give (A OR B) AND E, with
        // the terms in the sort's order of types.
        if (termType(group->groupType()) != current) {
            close();
            current = termType(group->groupType());
        }
        ors.push_back(group->filterPredicate());
    }
    // The last run has no following type to end it, so without this call its term would be lost.
    close();
    if (ands.empty()) return nullptr;
    return CompoundPredicate::andPredicate(std::move(ands));
}

QStringList nodeValues(const std::vector<ActivityGroupNodePtr>& nodes)
{
    QStringList values;
    for (const ActivityGroupNodePtr& node : nodes) values << node->value();
    return values;
}

bool selectionValuesEqualNodes(const QStringList& stored, const std::vector<ActivityGroupNodePtr>& nodes)
{
    // Order plays no part: stored a, b matches nodes b, a. Two empty lists are equal too, since
    // all_of holds for no nodes.
    if (stored.size() != qsizetype(nodes.size())) return false;
    return std::all_of(nodes.begin(), nodes.end(), [&](const auto& node) { return stored.contains(node->value()); });
}

IndexPath restoreIndexPath(const ActivityGroupNode& top, const QStringList& storedValues)
{
    // The result {0, 0} also stands for a real match at the first child of the first root, so it
    // proves neither a match nor that such a row exists.
    if (storedValues.isEmpty() || storedValues.front().isEmpty()) return {};
    const QString& value = storedValues.front();
    for (int64_t i = 0; i < top.count(); ++i) {
        const auto& root = top.nodes()[size_t(i)];
        // Only direct children of the roots are searched; a value found deeper in the tree ends in
        // the fallback.
        for (int64_t j = 0; j < root->count(); ++j) {
            if (root->nodes()[size_t(j)]->value() == value) return {i, j};
        }
    }
    return {};
}

std::vector<ActivityGroupNodePtr> regionGroupsToSelect(const ActivityGroupNode& top,
                                                       const std::vector<ActivityGroupNodePtr>& currentSelection,
                                                       const QStringList& countries, const QStringList& divisions,
                                                       const QStringList& cities, bool keepOthers)
{
    std::vector<ActivityGroupNodePtr> chosen;
    // Leaving region groups out of the kept ones makes the new region choice replace the old one
    // instead of adding to it.
    if (keepOthers) chosen = selectedGroups(currentSelection, false, false);
    const ActivityGroupNodePtr root = top.findNodeOfType(ActivityGroupTypeRegionCountry);
    if (!root) return chosen;
    for (const ActivityGroupNodePtr& country : root->nodes()) {
        // The result follows tree order, not the order of the lists. A listed country with none of
        // the listed divisions adds nothing: it is not selected in their place.
        if (!countries.contains(country->value())) continue;
        if (divisions.isEmpty()) {
            chosen.push_back(country);
            continue;
        }
        for (const ActivityGroupNodePtr& division : country->nodes()) {
            if (!divisions.contains(division->value())) continue;
            if (cities.isEmpty()) {
                chosen.push_back(division);
                continue;
            }
            for (const ActivityGroupNodePtr& city : division->nodes()) {
                if (cities.contains(city->value())) chosen.push_back(city);
            }
        }
    }
    return chosen;
}

std::optional<QString> badgeText(const ActivityGroupNode& node, int64_t badgeOption, int64_t unitOptions,
                                 bool nauticalDistance, bool showsBadges)
{
    // The usage count gates every option, so a node with a distance or duration but a count of 0
    // gets no badge.
    if (!showsBadges || node.isGroupRoot() || node.usageCounter() <= 0) return std::nullopt;
    switch (badgeOption) {
    case 0:
        return QString::number(node.usageCounter());
    case 1: {
        if (node.usageDistance() <= 0) return std::nullopt;
        DistanceDisplayValueTransformer transformer;
        transformer.setUnitOptions(unitOptions);
        transformer.setIntegralOnly(true);
        // Nautical units reach only nodes of the all type; other groups keep the usual units even
        // when the caller passes true.
        transformer.setUsesNauticalUnits(nauticalDistance && node.groupType() == ActivityGroupTypeAll);
        return transformer.transformedValue(platform::Value(node.usageDistance())).toString();
    }
    case 2: {
        if (node.usageDuration() <= 0) return std::nullopt;
        TimeIntervalValueTransformer transformer;
        transformer.setUnitOptions(unitOptions);
        transformer.setLongFormat(true);
        transformer.setMajorUnitOnly(true);
        return transformer.transformedValue(platform::Value(node.usageDuration())).toString();
    }
    default:
        return std::nullopt;
    }
}

bool shouldCollapse(const ActivityGroupNode& node) { return node.groupType() != ActivityGroupTypeAll; }

bool shouldShowOutlineCell(const ActivityGroupNode& node, bool equipmentMode)
{
    const ActivityGroupType fixedOpen = equipmentMode ? ActivityGroupTypeEquipment : ActivityGroupTypeAll;
    return !(node.groupType() == fixedOpen && !node.isLeaf());
}

void noteCollapsed(QStringList& store, const ActivityGroupNode& node)
{
    // Each value is stored once, so collapsing the same node repeatedly does not grow the list.
    if (!node.isLeaf() && !store.contains(node.value())) store << node.value();
}

void noteExpanded(QStringList& store, const ActivityGroupNode& node) { store.removeAll(node.value()); }

bool shouldExpandRoot(const ActivityGroupNode& node, const QStringList& store)
{
    // The store lists only the exceptions: a root whose value was never noted as collapsed starts
    // open.
    return node.isGroupRoot() && !node.isLeaf() && !store.contains(node.value());
}

namespace {
// The reader compares this whole line, so changing it makes payloads written with the old text
// unreadable.
constexpr char kPayloadHeader[] = "kesa-activity-groups-drag 1";
}

QByteArray dragPayload(int64_t processId, const QString& documentId, const std::vector<int64_t>& nodeIds)
{
    // Process 42, document d and ids 7 and 9 give the header, 42, d, 7 and 9, each ended by a
    // newline. Fields are found by line number, so the document id must not contain a newline.
    QByteArray payload = QByteArray(kPayloadHeader) + '\n' + QByteArray::number(processId) + '\n' +
                         documentId.toUtf8() + '\n';
    for (int64_t id : nodeIds) payload += QByteArray::number(id) + '\n';
    return payload;
}

std::optional<std::vector<int64_t>> nodeIdsFromDragPayload(const QByteArray& payload, int64_t processId,
                                                           const QString& documentId)
{
    // A missing final newline means the last id may be cut short. It is stripped before the split,
    // which would otherwise yield an empty last line.
    if (!payload.endsWith('\n')) return std::nullopt;
    const QList<QByteArray> lines = payload.left(payload.size() - 1).split('\n');
    // Four lines are the header, process, document and at least one id, so a successful result is
    // never empty.
    if (lines.size() < 4 || lines[0] != kPayloadHeader) return std::nullopt;
    if (lines[1] != QByteArray::number(processId) || documentId.isEmpty() || lines[2] != documentId.toUtf8()) {
        return std::nullopt;
    }
    std::vector<int64_t> ids;
    for (qsizetype i = 3; i < lines.size(); ++i) {
        bool ok = false;
        const int64_t id = lines[i].toLongLong(&ok);
        // Only the canonical spelling: no signs, spaces or leading zeros slip through.
        if (!ok || QByteArray::number(id) != lines[i]) return std::nullopt;
        ids.push_back(id);
    }
    return ids;
}

bool treeItemsAreValidForDragging(const std::vector<ActivityGroupNodePtr>& nodes)
{
    // The emptiness test is needed because all_of is true for an empty list.
    return !nodes.empty() && std::all_of(nodes.begin(), nodes.end(), [](const auto& node) {
        return node && node->groupType() == ActivityGroupTypeCustom && !node->isGroupRoot();
    });
}

bool dragTargetNodeIsChildOfNodes(const ActivityGroupNode* target, const std::vector<ActivityGroupNodePtr>& nodes)
{
    for (const ActivityGroupNodePtr& node : nodes) {
        // A node dropped on itself or into its own subtree would become its own ancestor, which
        // this test lets the caller rule out.
        if (node.get() == target || node->findRootOfNode(target)) return true;
    }
    return false;
}

std::optional<DropPlace> dropPlace(ActivityGroupNode& customRoot, ActivityGroupNode* target, int64_t childIndex)
{
    if (!target) return std::nullopt;
    // A drop directly on a leaf makes that leaf the parent, at index 0.
    if (!target->isLeaf() || childIndex < 0) return DropPlace{target, childIndex < 0 ? 0 : childIndex};
    ActivityGroupNode* parent = customRoot.findRootOfNode(target);
    if (!parent) return std::nullopt;
    // The given index is replaced by the leaf's own position: beside a leaf at position 2, the
    // nodes go in at 3.
    return DropPlace{parent, parent->indexOfNode(target) + 1};
}

int64_t nodeIdentity(const ActivityGroupNode& node) { return int64_t(reinterpret_cast<intptr_t>(&node)); }

std::optional<std::vector<ActivityGroupNodePtr>> resolveNodeIds(const ActivityGroupNode& top,
                                                                 const std::vector<int64_t>& ids)
{
    // One slot per id keeps the results in the order of ids, whatever order the walk meets the
    // nodes in. A slot still null afterwards marks an id that was not found.
    std::vector<ActivityGroupNodePtr> found(ids.size());
    std::function<void(const ActivityGroupNode&)> walk = [&](const ActivityGroupNode& parent) {
        for (const ActivityGroupNodePtr& child : parent.nodes()) {
            const int64_t identity = nodeIdentity(*child);
            // The loop does not stop at the first match, so an id listed twice fills both of its
            // slots.
            for (size_t k = 0; k < ids.size(); ++k) {
                if (ids[k] == identity) found[k] = child;
            }
            walk(*child);
        }
    };
    walk(top);
    // All or nothing: one unknown id refuses the whole list, and so does an empty one.
    if (ids.empty() || std::any_of(found.begin(), found.end(), [](const auto& n) { return !n; })) return std::nullopt;
    return found;
}

} // namespace ActivityGroupsRules
