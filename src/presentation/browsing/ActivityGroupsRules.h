#pragma once

#include "platform/foundation/text/Predicate.h"
#include "src/core/store/groups/ActivityGroupNode.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// The rules of the groups sidebar that need no widget: which selected groups count, the filter
// predicate they make, when a selection is reported again, where a lost selection is restored,
// which region groups the map's filter requests select, the badge texts, the collapsing rules and
// the drag payload of custom groups. The sidebar widget applies them.
//
// "top" below is the invisible root of the shown trees: its children are the group roots (the
// outline's top level), their children the groups (index path i.j is child j of root i).
// Main thread only (nodes are main-thread objects).
namespace ActivityGroupsRules {

// The all node's value ("all:all").
QString allNodeValue();
bool isRegionType(ActivityGroupType type); // 2, 3, 4

// The selected nodes that count, in selection order: no group roots; no region groups (2, 3, 4)
// unless asked; no all node unless asked.
std::vector<ActivityGroupNodePtr> selectedGroups(const std::vector<ActivityGroupNodePtr>& selected,
                                                 bool includingRegionGroups, bool includingAllGroup);

// Groups of one type widen the filter (OR), groups of different types narrow it (AND of the ORs);
// location and route groups count as one type. One group alone gives its own predicate; groups
// without a predicate are skipped; nullptr when nothing remains.
platform::PredicatePtr compoundPredicateFromUnsortedGroups(std::vector<ActivityGroupNodePtr> groups);

// The values of nodes.
QStringList nodeValues(const std::vector<ActivityGroupNodePtr>& nodes);
// Whether nodes are exactly the stored values (same count, every value stored): then the
// selection is not reported again.
bool selectionValuesEqualNodes(const QStringList& stored, const std::vector<ActivityGroupNodePtr>& nodes);

struct IndexPath {
    int64_t root = 0;
    int64_t child = 0;
    bool operator==(const IndexPath&) const = default;
};
// Where a lost selection goes back: the first group (by root, then child order) whose value is
// the first stored value; 0.0 when there is none or nothing is stored.
IndexPath restoreIndexPath(const ActivityGroupNode& top, const QStringList& storedValues);

// The region groups a map filter request selects: under the country root, each listed country;
// with no divisions listed the country itself, else its listed divisions; with no cities listed
// the division itself, else its listed cities. With keepOthers the current selection (minus region
// and all groups) comes first.
std::vector<ActivityGroupNodePtr> regionGroupsToSelect(const ActivityGroupNode& top,
                                                       const std::vector<ActivityGroupNodePtr>& currentSelection,
                                                       const QStringList& countries, const QStringList& divisions,
                                                       const QStringList& cities, bool keepOthers);

// The badge of a group: option 0 the count, 1 the distance (whole units; nautical when asked), 2
// the duration (largest unit only); nullopt without badges, for roots, unused groups, zero sums and
// other options.
std::optional<QString> badgeText(const ActivityGroupNode& node, int64_t badgeOption, int64_t unitOptions,
                                 bool nauticalDistance, bool showsBadges = true);

// Collapsing: the all-activities root (equipment root in equipment mode) stays open and shows no
// disclosure triangle when it has children.
bool shouldCollapse(const ActivityGroupNode& node);
bool shouldShowOutlineCell(const ActivityGroupNode& node, bool equipmentMode);
// The store of collapsed root values: a collapsed non-leaf node is added, an expanded one removed.
void noteCollapsed(QStringList& store, const ActivityGroupNode& node);
void noteExpanded(QStringList& store, const ActivityGroupNode& node);
// Whether a root row is opened when the trees change.
bool shouldExpandRoot(const ActivityGroupNode& node, const QStringList& store);

// Drags of custom groups. The payload is our own fixed text: a header line, the process id, the
// document's id and the node identities, one a line. Reading is strict; anything else is refused,
// and identities are only ever looked up among this document's nodes.
QByteArray dragPayload(int64_t processId, const QString& documentId, const std::vector<int64_t>& nodeIds);
std::optional<std::vector<int64_t>> nodeIdsFromDragPayload(const QByteArray& payload, int64_t processId,
                                                           const QString& documentId);
// Whether every dragged node may be dragged (custom, not a root).
bool treeItemsAreValidForDragging(const std::vector<ActivityGroupNodePtr>& nodes);
// Whether target is one of nodes or lies in the subtree of one.
bool dragTargetNodeIsChildOfNodes(const ActivityGroupNode* target, const std::vector<ActivityGroupNodePtr>& nodes);
// Where an accepted drop goes: a node with children, or one dropped on (index -1), takes the
// nodes at the index (0 for -1); a leaf with an index passes them to its parent right after it.
struct DropPlace {
    ActivityGroupNode* parent = nullptr;
    int64_t index = 0;
};
std::optional<DropPlace> dropPlace(ActivityGroupNode& customRoot, ActivityGroupNode* target, int64_t childIndex);

} // namespace ActivityGroupsRules

namespace ActivityGroupsRules {
// A node's identity within the running program (its address as a number; never turned back into a
// pointer).
int64_t nodeIdentity(const ActivityGroupNode& node);
// The nodes of the trees under top with these identities, in the same order; nullopt when any is
// not found there.
std::optional<std::vector<ActivityGroupNodePtr>> resolveNodeIds(const ActivityGroupNode& top,
                                                                 const std::vector<int64_t>& ids);
} // namespace ActivityGroupsRules
