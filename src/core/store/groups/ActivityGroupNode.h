#pragma once

#include "platform/foundation/values/Observable.h"
#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/text/Predicate.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class Activity;
namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace platform

// The kind of group a node of a sidebar tree stands for. The numbers are stored (user-defined
// groups keep their "groupType") and order the roots.
enum ActivityGroupType : int32_t {
    ActivityGroupTypeSpecial = 0,         // the invisible top node
    ActivityGroupTypeAll = 1,             // All, Latest Import, activity types
    ActivityGroupTypeRegionCountry = 2,   // places: country (root of the five levels)
    ActivityGroupTypeRegionDivision = 3,  // under the country
    ActivityGroupTypeRegionCity = 4,      // under the division
    ActivityGroupTypeRegionLocation = 5,  // under the city
    ActivityGroupTypeRegionRoute = 6,     // under the location or the city
    ActivityGroupTypeLocation = 7,        // location name
    ActivityGroupTypeRoute = 8,           // route under its location (same value prefix as 7)
    ActivityGroupTypeDate = 9,
    ActivityGroupTypeDistance = 10,
    ActivityGroupTypeDuration = 11,
    ActivityGroupTypeRating = 12,
    ActivityGroupTypeTags = 13,
    ActivityGroupTypeEquipment = 14,
    ActivityGroupTypeMileage = 15,        // equipment trees
    ActivityGroupTypeBrand = 16,          // equipment trees
    ActivityGroupTypeUsage = 17,          // equipment trees
    ActivityGroupTypeCustom = 18,         // user-defined groups
};
inline constexpr int32_t kActivityGroupTypeLast = ActivityGroupTypeCustom;

// A node's value key: the type's prefix ("distance:", "location:" for both 7 and 8...) followed by
// the node's own key; the bare prefix when `text` is null. A type outside 0..18 is a contract
// violation (empty text in release builds).
QString KesaMakeValue(ActivityGroupType type, const QString& text = QString());
// The localized title of the root of a type: empty for type 0 (no lookup). Region location and
// route (5, 6) never become roots; asking for them, or for a type outside 0..18, is a contract
// violation (empty text in release builds).
QString KesaMakeActivityGroupTypeTitle(ActivityGroupType type);

class ActivityGroupNode;
using ActivityGroupNodePtr = std::shared_ptr<ActivityGroupNode>;

// The title of a node that addNodeOfType may make: a text, or a function that makes the text and is
// called only when the node is made (an existing node keeps its title). Counting a member into an
// existing group thus formats no text. A parameter type only: it refers to its argument, which
// lives until the call returns.
class ActivityGroupTitle {
public:
    ActivityGroupTitle(const QString& text) : m_text(&text) {}
    template <class Make>
        requires(std::is_invocable_r_v<QString, const Make&> && !std::is_convertible_v<const Make&, QString>)
    ActivityGroupTitle(const Make& make)
        : m_make(&make), m_call([](const void* f) { return QString((*static_cast<const Make*>(f))()); })
    {
    }
    QString text() const { return m_text ? *m_text : m_call(m_make); }

private:
    const QString* m_text = nullptr;
    const void* m_make = nullptr;
    QString (*m_call)(const void*) = nullptr;
};

// One node of a group tree: children, the predicate that selects its members, three usage counters
// (members, their summed distance in metres and duration in seconds), a title, a value key that is
// its identity among its siblings (stable across rebuilds: selections and collapsed states name
// nodes by it) and a sort key.
//
// Observation: every counter change made by the counting operations is announced as a change of
// "usageCounter" ("title" depends on it); resetUsageCounters is silent. Children change through the
// to-many key "nodes" (each insertion and removal announced at its index); a node that gets its first
// child also announces "isLeaf".
//
// User-defined nodes (type 18) are exempt from pruning and from recursive counter resets; their
// counters come from their predicates only.
//
// Counting takes the member as a plain object: an Activity adds its distance and duration, any
// other object (an equipment item) only its count. Nil objects and missing children are ignored.
//
// Archive (only user-defined groups are stored): "nodes", "groupType", "title", "value", "sortKey",
// "predicate", "isFixedNode", "usageCounter", "usageDistance", "usageDuration", "imageName",
// "showsProgress", "isGroupRoot", "activityTypeId". The predicate is read in the forms the platform
// predicates take; anything else fails the decode. sortGroupType is not stored.
//
// Main thread only. A node owns its children; it keeps no pointer to its parent (findRootOfNode).
class ActivityGroupNode : public platform::Observable {
public:
    ActivityGroupNode() = default;
    ActivityGroupNode(ActivityGroupType type, const QString& title, const QString& value, int64_t sortKey);
    static ActivityGroupNodePtr nodeWithGroupType(ActivityGroupType type, const QString& title, const QString& value,
                                                  int64_t sortKey);

    const char* className() const override { return "ActivityGroupNode"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);
    // Same type, title, value, sort key, predicate, flags, counters, image and type id; no children;
    // sortGroupType equal to the type.
    ActivityGroupNodePtr copy() const;

    // --- Fields ---
    ActivityGroupType groupType() const { return m_groupType; }
    int32_t sortGroupType() const { return m_sortGroupType; }
    void setSortGroupType(int32_t type) { m_sortGroupType = type; }
    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    const QString& value() const { return m_value; }
    void setValue(const QString& value);
    int64_t sortKey() const { return m_sortKey; }
    void setSortKey(int64_t key) { m_sortKey = key; }
    // The predicate as stored (a user-defined group's editor edits this form).
    const platform::PredicatePtr& predicate() const { return m_predicate; }
    void setPredicate(platform::PredicatePtr predicate);
    // The predicate the group filters and counts with. A user-defined group stores a date as the
    // start of its day, and a date compared with a day means the whole day (wholeDayComparisons);
    // every other group's predicate is used as stored. Made again only when the predicate changes.
    const platform::PredicatePtr& filterPredicate() const;
    // predicate with each comparison against a date constant D read as D's day [S, S + 1 day) in
    // calendar (S the day's start): = is inside the day, <> outside it, <= before its end, > from
    // its end, < before its start, >= from its start. Other comparisons, and predicates without a
    // date constant, come back as the same objects.
    static platform::PredicatePtr wholeDayComparisons(const platform::PredicatePtr& predicate,
                                                      const platform::Calendar& calendar);
    bool isFixedNode() const { return m_isFixedNode; }
    void setIsFixedNode(bool fixed) { m_isFixedNode = fixed; }
    int64_t usageCounter() const { return m_usageCounter; }
    double usageDistance() const { return m_usageDistance; }
    double usageDuration() const { return m_usageDuration; }
    const QString& imageName() const { return m_imageName; }
    void setImageName(const QString& name) { m_imageName = name; }
    bool showsProgress() const { return m_showsProgress; }
    void setShowsProgress(bool shows);
    bool isGroupRoot() const { return m_isGroupRoot; }
    void setIsGroupRoot(bool root) { m_isGroupRoot = root; }
    const QString& activityTypeId() const { return m_activityTypeId; }
    void setActivityTypeId(const QString& id) { m_activityTypeId = id; }

    // --- Children ("nodes") ---
    const std::vector<ActivityGroupNodePtr>& nodes() const { return m_nodes; }
    int64_t count() const { return int64_t(m_nodes.size()); }
    bool isLeaf() const { return m_nodes.empty(); }
    int64_t countOfNodes() const { return count(); }
    const ActivityGroupNodePtr& objectInNodesAtIndex(int64_t index) const { return m_nodes[size_t(index)]; }
    void insertObjectInNodesAtIndex(const ActivityGroupNodePtr& node, int64_t index);
    void removeObjectFromNodesAtIndex(int64_t index);
    void replaceObjectInNodesAtIndex(int64_t index, const ActivityGroupNodePtr& node);
    // Index of the direct child, or -1.
    int64_t indexOfNode(const ActivityGroupNode* node) const;

    void addNode(const ActivityGroupNodePtr& node);
    ActivityGroupNodePtr internalAddNodeWithGroupType(ActivityGroupType type, bool isRoot, const QString& title,
                                                      const QString& value, int64_t sortKey);
    ActivityGroupNodePtr addNodeWithGroupType(ActivityGroupType type, const QString& title, const QString& value,
                                              int64_t sortKey)
    {
        return internalAddNodeWithGroupType(type, false, title, value, sortKey);
    }
    // The direct child of that type, appended as a root (title and bare prefix of the type, sort key
    // the type) when there is none.
    ActivityGroupNodePtr addRootNodeOfType(ActivityGroupType type);
    // The direct child with value key KesaMakeValue(type, value), appended when missing (an existing
    // child keeps its title and sort key), counted up for object.
    ActivityGroupNodePtr addNodeOfType(ActivityGroupType type, const QString& value, const ActivityGroupTitle& title,
                                       int64_t sortKey, const platform::Object* object);
    // Inserts at index, renumbering the siblings' sort keys around it (the node gets `index`).
    void insertNode(const ActivityGroupNodePtr& node, int64_t index);
    void removeNode(const ActivityGroupNode* node);

    // --- Finding (direct children unless said otherwise) ---
    ActivityGroupNodePtr findNodeOfType(ActivityGroupType type) const;
    ActivityGroupNodePtr findNodeOfValue(const QString& value) const;
    // The child whose value key is KesaMakeValue(type, ownKey), compared without making the key.
    ActivityGroupNodePtr findNodeOfValue(ActivityGroupType type, QStringView ownKey) const;
    // The child of `type` (a root) and, in it, the child whose value key is KesaMakeValue(type, value).
    ActivityGroupNodePtr findNodeOfType(ActivityGroupType type, const QString& value) const;
    // The parent of node within this subtree (this node included), or nullptr.
    ActivityGroupNode* findRootOfNode(const ActivityGroupNode* node);
    bool isRootOfNode(const ActivityGroupNode* node) const;

    // --- Counters ---
    void increaseUsageCounterForObject(const platform::Object* object);
    // Count - 1 (unbounded); an activity's distance and duration (or the overrides) subtracted, the
    // sums held at 0 or above.
    void decreaseUsageCounterForObject(const platform::Object* object, std::optional<double> overrideDistance,
                                       std::optional<double> overrideDuration);
    // Adds the deltas to the sums of an activity's node (held at 0 or above); the count stays.
    void applyCounterChangesForObject(const platform::Object* object, std::optional<double> distanceDelta,
                                      std::optional<double> durationDelta);
    void resetUsageCounters();
    void resetUsageCountersRecursively();
    // Members: the activities the predicate accepts (all without a predicate). Mode 0 sets the
    // counters, 1 adds, 2 subtracts; other modes change nothing. Children get the same activities
    // (not narrowed by this node's predicate) when recursive.
    void updateUsageCounterByCountingMatchingActivities(const std::vector<std::shared_ptr<Activity>>& activities,
                                                        int mode, bool recursive);
    void updateCustomGroupUsageCounterByCountingMatchingActivities(
        const std::vector<std::shared_ptr<Activity>>& activities, int mode, bool recursive);
    void setUsageCounterByCountingMatchingActivities(const std::vector<std::shared_ptr<Activity>>& activities)
    {
        updateCustomGroupUsageCounterByCountingMatchingActivities(activities, 0, false);
    }

    // --- Ordering (the sidebar sorts each level ascending) ---
    // Roots by sortGroupType; locations, routes, tags, equipment and brands by value key (localized);
    // the rest by sort key, ties of the All root's children and region levels by localized title.
    int compare(const ActivityGroupNode& other) const;
    int groupTypeCompare(const ActivityGroupNode& other) const;

    // --- User-defined trees and upkeep ---
    void setCustomGroupTypeRecursively(ActivityGroupType type);
    // Prunes childless children whose count fell below 1 and that are not fixed, deepest first.
    // Nothing on a user-defined node, and the user-defined root is never pruned.
    void removeUnusedNodes();
    static QString uniqueValueIDForCustomNode();
    void updateUniqueValueIDsRecursively();
    void updateSortKeysRecursively();
    void updateSortKeysForInsertAtIndex(int64_t index);
    // Older key paths brought up to date: "weather" -> "weatherData.condition", "temperature" ->
    // "weatherData.temperature" on the left of a comparison; compounds rebuilt only when a part
    // changed (the same object comes back otherwise).
    static platform::PredicatePtr upgradePredicate(const platform::PredicatePtr& predicate);
    void updatePredicatesRecursively();
    // A comparison on "activityTypeId" or "localizedActivityType", or a non-empty compound of such.
    static bool isActivityTypePredicate(const platform::PredicatePtr& predicate);
    bool isActivityTypePredicateNode() const { return isActivityTypePredicate(m_predicate); }

private:
    struct Declared;
    // The key the counters' changes are announced under.
    static const QString& usageCounterKey();
    void announceCounters(int64_t count, double distance, double duration);
    // Whether every key path of the predicate names a property of an activity. Checked once per
    // predicate; an unknown key is logged that once and the node then matches nothing.
    bool predicateReadsKnownActivityKeys();

    std::vector<ActivityGroupNodePtr> m_nodes;
    ActivityGroupType m_groupType = ActivityGroupTypeSpecial;
    int32_t m_sortGroupType = 0;
    QString m_title;
    QString m_value;
    int64_t m_sortKey = 0;
    platform::PredicatePtr m_predicate;
    bool m_isFixedNode = false;
    int64_t m_usageCounter = 0;
    double m_usageDistance = 0;
    double m_usageDuration = 0;
    QString m_imageName;
    bool m_showsProgress = false;
    bool m_isGroupRoot = false;
    QString m_activityTypeId;
    // filterPredicate's result and the stored predicate it was made from.
    mutable platform::PredicatePtr m_filterPredicate;
    mutable platform::PredicatePtr m_filterPredicateSource;
    // The predicate whose keys were checked last, and the answer.
    const platform::Predicate* m_checkedPredicate = nullptr;
    bool m_predicateKeysKnown = true;
    // Read from an archive whose predicate could not be read (why): the parent being read leaves
    // the node out, since without its filter it would show every activity.
    std::optional<QString> m_unreadablePredicate;
};
