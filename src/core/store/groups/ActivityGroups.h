#pragma once

#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"
#include "src/core/store/groups/ActivityGroupNode.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Activity;
class KesaActivityTypes;
class KesaDataDateGroupsUpdateHelper;
class KesaDocumentServices;
namespace platform {
class UndoManager;
}

// Modes of ActivityGroups::updateCustomGroupCountersForActivities.
enum class KesaCustomGroupCounterMode : int { Recount = 0, Add = 1, Subtract = 2 };

// Bits of ActivityGroups::hiddenRootNodes: each hides one kind of group. All, Latest Import and the
// activity types cannot be hidden. The first group (1..128, 8192, 16384) belongs to activity trees,
// the second (256..4096) to equipment trees.
enum ActivityGroupsHiddenKind : int64_t {
    ActivityGroupsHiddenPlaces = 1,             // country, division, city and the two deeper levels
    ActivityGroupsHiddenLocations = 2,          // locations and routes (types 7, 8)
    ActivityGroupsHiddenDates = 4,
    ActivityGroupsHiddenDistance = 8,
    ActivityGroupsHiddenDuration = 16,
    ActivityGroupsHiddenRating = 32,
    ActivityGroupsHiddenTags = 64,
    ActivityGroupsHiddenEquipment = 128,
    ActivityGroupsHiddenMileage = 256,          // equipment trees
    ActivityGroupsHiddenEquipmentRating = 512,  // equipment trees
    ActivityGroupsHiddenEquipmentTags = 1024,   // equipment trees
    ActivityGroupsHiddenBrand = 2048,           // equipment trees
    ActivityGroupsHiddenUsage = 4096,           // equipment trees: in use / retired and usage counts
    ActivityGroupsHiddenPlacesLocation = 8192,  // the location level of places
    ActivityGroupsHiddenPlacesRoute = 16384,    // the route level of places
};

// The sidebar's group trees: every way an activity (or, in an equipment tree, an item) can be found.
// The document root owns one instance for its activities, the equipment collection a second for its
// items. The top node (`groups`, type 0) holds one root per kind of group; members are counted into
// the node of their value under each visible root, which is created by the first member (who also
// fixes its predicate) and pruned when its count falls below 1.
//
// Building: makeGroupsForActivities adds activities (a full update also remembers the day, see the
// date groups); removeActivity counts one out and prunes; resetGroupsWithActivities rebuilds all but
// the user-defined groups. The trees are never stored: only the user-defined root is, by the
// document root ("customActivityGroups").
//
// Keeping up with single changes: updateActivity re-files one activity in the kind of group the
// changed key feeds (out with the old value, in with the current one); updateUsageCountersForActivity
// moves the distance and duration totals of every other group the activity sits in. Neither rebuilds.
//
// Dates: the reference days (today, this week, this month with its name...) follow the calendar
// with the user's first weekday and the clock (setClock, the system clock by default). The date
// groups move on only at a full build or when updateDateGroupsForActivities (the minute timer
// of startRegularDateGroupsUpdates) sees a new day; that refresh touches the date groups alone.
//
// User-defined groups (root type 18) hold a predicate each, are counted from it (the document's
// delayed recount), can be nested, added, deleted and moved with undo on the document's undo
// manager, and are exempt from pruning.
//
// Main thread only. The owner sets the plain back references (the document, activityTypes,
// undoManager), the equipment-name lookup and its activity list, and calls cleanup before it goes.
// The virtual operations let a program (or a test) watch what the document root reports.
class ActivityGroups : public platform::Observable {
public:
    // How the next observation changes counters.
    enum class ObservationMode : int { Add = 0, Remove = 1, ApplyDeltas = 2 };

    ActivityGroups(bool metricUnitsForDistance, int64_t hiddenRootNodes);
    ~ActivityGroups() override;
    const char* className() const override { return "ActivityGroups"; }

    const ActivityGroupNodePtr& groups() const { return m_groups; }

    // The document whose latest import the "Latest Import" group shows; none: no such group.
    const KesaDocumentServices* document() const { return m_document; }
    void setDocument(const KesaDocumentServices* document) { m_document = document; }
    // The name of the equipment item with the id, empty for an unknown item or one without a
    // name (the equipment groups then show the id).
    using EquipmentNameLookup = std::function<QString(const QString& equipmentId)>;
    void setEquipmentNameLookup(EquipmentNameLookup lookup) { m_equipmentName = std::move(lookup); }
    KesaActivityTypes* activityTypes() const { return m_activityTypes; }
    void setActivityTypes(KesaActivityTypes* types) { m_activityTypes = types; }
    platform::UndoManager* undoManager() const { return m_undoManager; }
    void setUndoManager(platform::UndoManager* manager);

    // Distance groups in kilometres or miles, and the hidden kinds; both take effect at the next
    // (re)build.
    bool metricUnitsForDistance() const { return m_metricUnitsForDistance; }
    void setMetricUnitsForDistance(bool metric) { m_metricUnitsForDistance = metric; }
    int64_t hiddenRootNodes() const { return m_hiddenRootNodes; }
    void setHiddenRootNodes(int64_t hidden) { m_hiddenRootNodes = hidden; }
    // true unless every bit of mask is hidden.
    bool isRootNodeVisible(int64_t mask) const { return (m_hiddenRootNodes & mask) != mask; }
    bool ignoreIsNewImportRemovals() const { return m_ignoreIsNewImportRemovals; }

    // The moment the date groups are placed against; the system clock unless set.
    using Clock = std::function<platform::Date()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // --- Activity trees ---
    virtual void makeGroupsForActivities(const std::vector<std::shared_ptr<Activity>>& activities, bool isFullUpdate);
    // Counts one activity in; nullptr makes only the All root and its All node.
    void addActivity(const Activity* activity);
    virtual void removeActivity(Activity& activity);
    void resetGroupsWithActivities(const std::vector<std::shared_ptr<Activity>>& activities);
    // Places the activities' date groups again when the day changed since the last full placement.
    virtual void updateDateGroupsForActivities(const std::vector<std::shared_ptr<Activity>>& activities);
    // The owner's activities, which the regular refresh below places; none: it places nothing.
    using ActivityList = std::function<const std::vector<std::shared_ptr<Activity>>&()>;
    void setActivityList(ActivityList list) { m_activityList = std::move(list); }
    // The once-a-minute refresh of the date groups over the owner's activities while the
    // document's window is open: starting again keeps the one timer; stopping, or cleanup, ends it.
    void startRegularDateGroupsUpdates();
    void stopRegularDateGroupsUpdates();
    bool isUpdatingDateGroupsRegularly() const { return bool(m_dateGroupsUpdateHelper); }
    // Removes every root (the user-defined one included); the activity types' usage counters give
    // back what this tree counted into them, so that a rebuild does not count twice.
    virtual void clear();
    // Drops every reference (and this tree's undo actions) before the owner goes away.
    virtual void cleanup();

    // --- Single changes ---
    // One observed value of the activity changed; old and new are the typed values (null when
    // absent). The current value is read from the activity. Keys outside the group kinds are ignored.
    virtual void updateActivity(Activity& activity, const QString& key, const platform::Value& oldValue,
                                const platform::Value& newValue);
    // Distance or duration of the activity changed (the other argument is nullopt): the totals of
    // every group it is in but the kind of the changed value move by the difference.
    virtual void updateUsageCountersForActivity(Activity& activity, std::optional<double> oldDistance,
                                                std::optional<double> oldDuration);
    // Prunes the root of the type (types 3 to 6: the places root; 8: the location root).
    void removeUnusedNodesForGroupType(ActivityGroupType type);
    virtual void updateCustomGroupCountersForActivities(const std::vector<std::shared_ptr<Activity>>& activities,
                                                        KesaCustomGroupCounterMode mode);
    virtual void resetNewImportCounter();
    virtual void setIgnoreIsNewImportRemovals(bool ignore);

    // --- User-defined groups ---
    // The user-defined root, or nullptr.
    ActivityGroupNodePtr customGroupsRoot() const { return m_groups->findNodeOfType(ActivityGroupTypeCustom); }
    // A new group, not yet in the tree: "My Group n" (n = groups of the root + 1), a new UUID value,
    // sort key n - 1.
    ActivityGroupNodePtr customGroupWithPredicate(const platform::PredicatePtr& predicate) const;
    // distance > 5 km (or 3 miles), as an AND of one comparison.
    platform::PredicatePtr defaultCustomPredicate() const;
    ActivityGroupNodePtr defaultCustomGroup() const { return customGroupWithPredicate(defaultCustomPredicate()); }
    // Appends to the user-defined root (created when missing, in the same undo step); undoable.
    void addCustomGroup(const ActivityGroupNodePtr& node);
    // Removes the node from its parent within the user-defined root; undoable.
    void deleteCustomGroup(const ActivityGroupNodePtr& node);
    // Moves each node under newParent at a running index (corrected for a removal before it in the
    // same parent); one undoable remove and insert per moved node.
    void moveNodes(const std::vector<ActivityGroupNodePtr>& nodes, const ActivityGroupNodePtr& newParent, int64_t index);
    // Puts a stored user-defined root back (title, type 18 throughout); not undoable.
    void addCustomNodesGroup(const ActivityGroupNodePtr& root);
    // A decoded root after loading: sort keys from the stored order, UUIDs for nodes without value,
    // older weather key paths upgraded, then addCustomNodesGroup.
    void restoreCustomGroups(const ActivityGroupNodePtr& root);

    // The undo steps (each registers its inverse).
    struct CustomGroupUndoRecord {
        QString operation; // "CustomGroupAdded" or "CustomGroupRemoved": what is to be undone
        ActivityGroupNodePtr node;
        ActivityGroupNodePtr root; // the parent
        int64_t index = 0;
    };
    void undoableNodeInsert(const ActivityGroupNodePtr& node, const ActivityGroupNodePtr& root, int64_t index);
    void undoableNodeRemove(const ActivityGroupNodePtr& node, const ActivityGroupNodePtr& root, int64_t index);
    void executeUndo(const CustomGroupUndoRecord& record);

    // --- Equipment trees ---
    // An item is read through its keys ("activityTypeId", "distance", "rating", "tags", "brand",
    // "retired", "usageCount"); Items is a list of shared pointers to such objects.
    template <class Items>
    void makeGroupsForEquipment(const Items& items)
    {
        if (items.empty()) addEquipment(nullptr);
        for (const auto& item : items) addEquipment(item.get());
    }
    void addEquipment(const platform::Object* item);
    void removeEquipment(const platform::Object& item);
    template <class Items>
    void resetGroupsWithEquipment(const Items& items)
    {
        clear();
        makeGroupsForEquipment(items);
    }
    // Re-files the item after a change of one field (the current value is read from the item).
    void updateEquipment(const platform::Object& item, const QString& key, const platform::Value& oldValue);

    // keyPath OPERATOR constant (direct modifier, no options): the form of every group's predicate.
    static platform::PredicatePtr comparison(const char* keyPath, platform::ComparisonPredicate::Operator op,
                                             platform::Value constant);

private:
    // The texts of an array value (other members skipped).
    static QStringList stringsOf(const platform::Value& value);
    // The integer part of a number from a document, held where labels and sort keys can show it.
    static int64_t integerPart(double value);
    // The five values the places and location kinds read, trimmed.
    struct RegionValues {
        QString country, division, city, location, route;
        bool countryIsNull = false; // the activity carried no code at all (not even white space)
    };
    static RegionValues regionValuesOf(const Activity& activity);

    // Observation building blocks (see ActivityGroups.cpp). The title is made only for a new node.
    ActivityGroupNodePtr observeObjectForType(ActivityGroupType type, std::optional<int32_t> sortType,
                                              const QString& ownKey, const ActivityGroupTitle& title, int64_t sortKey,
                                              const platform::Object* object);
    ActivityGroupNodePtr observeObjectAndAddToRootNode(ActivityGroupNode& parent, ActivityGroupType type,
                                                       const QString& ownKey, const ActivityGroupTitle& title,
                                                       int64_t sortKey, const platform::Object* object);
    void observeAll(const platform::Object* object);
    void observeLatestImport(const Activity& activity);
    void observeActivityTypeId(const platform::Object* object, const QString& typeId, bool isEquipment);
    // levels: bit 0 country, 1 division, 2 city, 3 location, 4 route.
    void observePlaces(const Activity& activity, const RegionValues& values, unsigned levels);
    void observeLocation(const Activity& activity, const QString& location);
    void observeRoute(const Activity& activity, const QString& location, const QString& route);
    void observeDistance(const platform::Object* object, double distance, ActivityGroupType type, double distanceFactor);
    void observeDuration(const Activity& activity, double duration);
    void observeDate(const Activity& activity, std::optional<platform::Date> date, bool overrideNodeProperties);
    void addDateNode(const Activity& activity, const ActivityGroupTitle& title, const QString& ownKey, int64_t sortKey,
                     std::optional<platform::Date> lower, std::optional<platform::Date> upper, bool overrideNodeProperties);
    void observeRating(const platform::Object* object, std::optional<double> rating);
    void observeTags(const platform::Object* object, const QStringList& tags);
    void observeEquipmentIds(const Activity& activity, const QStringList& ids);
    // Files the item under one of its keys (of kind rootType) with the value given for it.
    void observeEquipmentValue(const platform::Object& item, ActivityGroupType rootType, const char* key,
                               const platform::Value& value);
    void observeBrand(const platform::Object& item, const QString& brand);
    void observeRetired(const platform::Object& item, bool retired);
    void observeUsageCount(const platform::Object& item, int64_t usageCount);

    void internalObserveActivity(const Activity* activity, bool ignoreDistance, bool ignoreDuration);
    void internalObserveEquipment(const platform::Object* item);
    // Re-files one kind: out with `oldValue` in place of the field, in with the current values.
    void refileActivity(const Activity& activity, ActivityGroupType type, const platform::Value& oldValue);
    void observeActivityKind(const Activity& activity, ActivityGroupType type, const RegionValues& region,
                             const platform::Value& value);

    // Adding, and the node has no predicate yet: its first member sets it up.
    bool isFirstMember(const ActivityGroupNodePtr& node) const
    {
        return node && m_observationMode == ObservationMode::Add && !node->predicate();
    }
    void prepareDates(bool remember);
    platform::Date now() const { return m_clock ? m_clock() : platform::Date::now(); }
    void registerCustomGroupUndo(CustomGroupUndoRecord record);
    // Lowers each activity type's usage counter by the members of its node.
    void releaseActivityTypeCounts();

    ActivityGroupNodePtr m_groups;
    ObservationMode m_observationMode = ObservationMode::Add;
    std::optional<double> m_counterDistanceDelta;
    std::optional<double> m_counterDurationDelta;
    const KesaDocumentServices* m_document = nullptr;
    EquipmentNameLookup m_equipmentName;
    ActivityList m_activityList;
    std::unique_ptr<KesaDataDateGroupsUpdateHelper> m_dateGroupsUpdateHelper;
    KesaActivityTypes* m_activityTypes = nullptr;
    platform::UndoManager* m_undoManager = nullptr;
    bool m_metricUnitsForDistance = true;
    int64_t m_hiddenRootNodes = 0;
    bool m_ignoreIsNewImportRemovals = false;
    // Whether the tree counts equipment items (their types' equipment counters) or activities.
    bool m_holdsEquipment = false;
    Clock m_clock;

    // The reference days of the date groups and the calendar they were made with (prepareDates).
    struct DateReferences {
        std::optional<platform::Calendar> calendar;
        platform::Date today, yesterday, thisWeekStart, lastWeekStart, monthStart, lastMonthStart, yearStart;
        QString monthName, lastMonthName;
        int64_t currentYear = 0;
        // The last year yearOf placed a date in (start of the year included, end not): dates come
        // mostly in order, so most find their year here without asking the calendar.
        struct Year {
            int64_t year = 0;
            platform::Date start, end;
        };
        std::optional<Year> lastYear;
    };
    // The calendar year of date, with its first moment and the first moment of the next year
    // (nullopt when the calendar cannot make them).
    struct YearOfDate {
        int64_t year = 0;
        std::optional<platform::Date> start, end;
    };
    YearOfDate yearOf(platform::Date date);
    DateReferences m_dates;
    std::optional<platform::Date> m_previousDateGroupsDate;
};

using ActivityGroupsPtr = std::shared_ptr<ActivityGroups>;
