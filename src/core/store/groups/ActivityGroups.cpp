// Building the activity trees: observing one activity in every visible kind of group, and the date
// groups. Single changes and user-defined groups are in ActivityGroups+Updates.cpp, equipment trees
// in ActivityGroups+Equipment.cpp.

#include "src/core/store/groups/ActivityGroups.h"

#include "BRFramework/BRFirstWeekday.h"
#include "BRFramework/geo/BRMapCountryCode.h"
#include "BRFramework/geo/BRMapCountryIndex.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/groups/KesaDataDateGroupsUpdateHelper.h"
#include "src/core/units/Units.h"

#include <cmath>
#include <string>

using platform::ComparisonPredicate;
using platform::CompoundPredicate;
using platform::Date;
using platform::PredicatePtr;
using platform::Value;
using Op = platform::ComparisonPredicate::Operator;

namespace {

// key >= lower AND key < upper (the bucket kinds).
PredicatePtr rangePredicate(const char* keyPath, double lower, double upper)
{
    // The lower bound is included and the upper one is not, so a value on the edge of two
    // neighbouring buckets matches just the higher one.
    return CompoundPredicate::andPredicate({ActivityGroups::comparison(keyPath, Op::GreaterThanOrEqualTo, lower),
                                            ActivityGroups::comparison(keyPath, Op::LessThan, upper)});
}

// "<lower>-<upper>" after the prefix, each bound as formatC's "%.0f" writes it: a bucket's own key,
// made once per member.
QString bucketKey(const char* prefix, double lower, double upper)
{
    // Zero decimals are written, so bounds 10000 and 15000 after the prefix "KM-" give
    // "KM-10000-15000". Adding and removing both rebuild this text to find the node, so its form
    // has to stay the same for as long as a tree lives.
    std::string key(prefix);
    platform::appendFixedC(key, lower, 0);
    key.push_back('-');
    platform::appendFixedC(key, upper, 0);
    return QString::fromLatin1(key);
}

} // namespace

PredicatePtr ActivityGroups::comparison(const char* keyPath, Op op, Value constant)
{
    return ComparisonPredicate::keyPathComparison(QString::fromLatin1(keyPath), op, std::move(constant));
}

// Entries that are not strings are skipped, so the result can be shorter than the array and its
// positions need not match.
QStringList ActivityGroups::stringsOf(const Value& value)
{
    QStringList list;
    for (const Value& v : value.toArray())
        if (v.isString()) list.append(v.toString());
    return list;
}

// Cuts towards zero: 2.7 gives 2 and -2.7 gives -2.
int64_t ActivityGroups::integerPart(double value)
{
    // Casting NaN or a double outside the int64_t range is undefined in C++. NaN therefore becomes
    // 0 here, and the clamp below brings huge and infinite values to plus or minus 9.0e15 before
    // the cast.
    if (std::isnan(value)) return 0;
    return int64_t(std::clamp(std::trunc(value), -9.0e15, 9.0e15));
}

// m_groups is the unseen top node. The root of each kind of group hangs below it and is made when
// something is first observed for that kind.
ActivityGroups::ActivityGroups(bool metricUnitsForDistance, int64_t hiddenRootNodes)
    : m_groups(ActivityGroupNode::nodeWithGroupType(ActivityGroupTypeSpecial, QString(QLatin1String("")),
                                                    QString(QLatin1String("")), 0)),
      m_metricUnitsForDistance(metricUnitsForDistance),
      m_hiddenRootNodes(hiddenRootNodes)
{
}

ActivityGroups::~ActivityGroups()
{
    // Undo actions registered with this object as their target would otherwise point to a
    // destroyed object.
    if (m_undoManager) m_undoManager->removeAllActionsWithTarget(this);
}

void ActivityGroups::setUndoManager(platform::UndoManager* manager)
{
    // Setting the same manager again keeps its actions. Changing to another one, or to null, first
    // drops those that target this object from the old manager.
    if (m_undoManager && m_undoManager != manager) m_undoManager->removeAllActionsWithTarget(this);
    m_undoManager = manager;
}

// Cuts the ties to the outside but leaves the trees in place. Once m_activityTypes is null,
// releaseActivityTypeCounts() returns early, so a clear() that should give the type counts back
// has to come before this call.
void ActivityGroups::cleanup()
{
    // The update callback reads m_activityList, so it is stopped before that function is dropped.
    stopRegularDateGroupsUpdates();
    setUndoManager(nullptr);
    m_document = nullptr;
    m_equipmentName = nullptr;
    m_activityList = nullptr;
    m_activityTypes = nullptr;
}

void ActivityGroups::clear()
{
    // The counts are read from the nodes, so they have to be given back before the loop below
    // removes those nodes.
    releaseActivityTypeCounts();
    while (m_groups->count() > 0) m_groups->removeObjectFromNodesAtIndex(m_groups->count() - 1);
}

// Undoes in one go what observeActivityTypeId() added member by member. The counters belong to the
// type objects, which outlive the nodes: a node with a usage counter of 12 lowers its type's
// counter by 12.
void ActivityGroups::releaseActivityTypeCounts()
{
    const ActivityGroupNodePtr root = m_groups->findNodeOfType(ActivityGroupTypeAll);
    if (!root || !m_activityTypes) return;
    for (const auto& node : root->nodes()) {
        // Rows such as "all" and "isNewImport" sit under the same root but carry no type id, so
        // they have no type counter to lower.
        if (node->activityTypeId().isEmpty()) continue;
        const KesaActivityTypePtr type = m_activityTypes->activityTypeForId(node->activityTypeId());
        if (!type) continue;
        // A type keeps separate counters for equipment and activities. The one lowered here has to
        // be the one that observeActivityTypeId() raised through its isEquipment argument.
        if (m_holdsEquipment) type->increaseEquipmentUsageCounterBy(-node->usageCounter());
        else type->increaseActivityUsageCounterBy(-node->usageCounter());
    }
}

// ---------------------------------------------------------------------------------------------
// Building

void ActivityGroups::makeGroupsForActivities(const std::vector<std::shared_ptr<Activity>>& activities, bool isFullUpdate)
{
    // With null, internalObserveActivity() stops after observeAll(), so an empty list still gets
    // its "all" row and nothing else. The reference days are not made on this path.
    if (activities.empty()) {
        addActivity(nullptr);
        return;
    }
    // Made once for the whole batch, so that all its activities are sorted against the same "now".
    // addActivity() then finds a calendar and does not prepare again.
    prepareDates(isFullUpdate);
    for (const auto& activity : activities) addActivity(activity.get());
}

void ActivityGroups::addActivity(const Activity* activity)
{
    // Reference days made earlier are reused. Passing false leaves m_previousDateGroupsDate alone,
    // because adding one activity does not bring the other date nodes up to date.
    if (!m_dates.calendar) prepareDates(false);
    m_observationMode = ObservationMode::Add;
    internalObserveActivity(activity, false, false);
}

// Walks the same path as adding, but counts down. The keys are worked out again from the activity,
// so it must still hold the values it was counted under.
void ActivityGroups::removeActivity(Activity& activity)
{
    prepareDates(false);
    // The mode is a member and stays set after the call, so code that observes has to set it
    // first, as addActivity() does too.
    m_observationMode = ObservationMode::Remove;
    internalObserveActivity(&activity, false, false);
    // Pruning waits until the whole walk is done, because the walk looks up parent nodes whose
    // counters may already have been lowered.
    m_groups->removeUnusedNodes();
}

void ActivityGroups::resetGroupsWithActivities(const std::vector<std::shared_ptr<Activity>>& activities)
{
    // The user's own groups cannot be rebuilt from the activities, so their root is fetched before
    // clear() empties the tree and is added back at the end.
    const ActivityGroupNodePtr custom = customGroupsRoot();
    clear();
    // Passing true records today as the day the date groups stand for, so the regular update does
    // not rebuild them again on the same day.
    makeGroupsForActivities(activities, true);
    if (custom) addCustomNodesGroup(custom);
}

ActivityGroups::RegionValues ActivityGroups::regionValuesOf(const Activity& activity)
{
    RegionValues values;
    // Noted from the untrimmed value. The other fields are only tested for being blank, but the
    // predicate for unknown places has to tell a null country from a blank one.
    values.countryIsNull = activity.regionInfoCountryCode().isNull();
    values.country = activity.regionInfoCountryCode().trimmed();
    values.division = activity.regionInfoDivision().trimmed();
    values.city = activity.regionInfoCity().trimmed();
    values.location = activity.location().trimmed();
    values.route = activity.route().trimmed();
    return values;
}

// The one path that adding and removing share; m_observationMode decides what happens to each
// node. Hidden kinds of group are skipped altogether. The two ignore flags let a caller leave out
// the distance or duration buckets.
void ActivityGroups::internalObserveActivity(const Activity* activity, bool ignoreDistance, bool ignoreDuration)
{
    observeAll(activity);
    if (!activity) return;
    observeLatestImport(*activity);
    observeActivityTypeId(activity, activity->activityTypeId(), false);
    const RegionValues region = regionValuesOf(*activity);
    // 0x1f sets all five level bits: country 1, division 2, city 4, location 8 and route 16.
    if (isRootNodeVisible(ActivityGroupsHiddenPlaces)) observePlaces(*activity, region, 0x1f);
    if (isRootNodeVisible(ActivityGroupsHiddenLocations)) {
        // Location goes first, because observeRoute() hangs its node below the location node and
        // gives up when there is none.
        observeLocation(*activity, region.location);
        observeRoute(*activity, region.location, region.route);
    }
    // A missing distance becomes 0, which observeDistance() drops, so such an activity appears in
    // no bucket. Duration works the same way.
    if (isRootNodeVisible(ActivityGroupsHiddenDistance) && !ignoreDistance)
        observeDistance(activity, activity->distance().value_or(0), ActivityGroupTypeDistance, 1);
    if (isRootNodeVisible(ActivityGroupsHiddenDuration) && !ignoreDuration)
        observeDuration(*activity, activity->duration().value_or(0));
    if (isRootNodeVisible(ActivityGroupsHiddenDates)) observeDate(*activity, activity->date(), false);
    if (isRootNodeVisible(ActivityGroupsHiddenRating)) observeRating(activity, activity->rating());
    if (isRootNodeVisible(ActivityGroupsHiddenTags)) observeTags(activity, activity->tags().value_or(QStringList()));
    if (isRootNodeVisible(ActivityGroupsHiddenEquipment))
        observeEquipmentIds(*activity, activity->equipmentIds().value_or(QStringList()));
}

// ---------------------------------------------------------------------------------------------
// Observing one object in one group

ActivityGroupNodePtr ActivityGroups::observeObjectForType(ActivityGroupType type, std::optional<int32_t> sortType,
                                                          const QString& ownKey, const ActivityGroupTitle& title,
                                                          int64_t sortKey, const platform::Object* object)
{
    // Roots are made in every mode (an empty one is pruned again).
    const ActivityGroupNodePtr root = m_groups->addRootNodeOfType(type);
    // Without a sort type the root keeps the one it has, so several callers can share a root while
    // only one of them sets its order.
    if (sortType) root->setSortGroupType(*sortType);
    return observeObjectAndAddToRootNode(*root, type, ownKey, title, sortKey, object);
}

// The one place where the mode takes effect. Counting down and applying deltas only look a node
// up, so they may return null, and callers have to check. Only adding can create a node.
ActivityGroupNodePtr ActivityGroups::observeObjectAndAddToRootNode(ActivityGroupNode& parent, ActivityGroupType type,
                                                                   const QString& ownKey, const ActivityGroupTitle& title,
                                                                   int64_t sortKey, const platform::Object* object)
{
    switch (m_observationMode) {
    case ObservationMode::Remove: {
        ActivityGroupNodePtr node = parent.findNodeOfValue(type, ownKey);
        if (node) node->decreaseUsageCounterForObject(object, m_counterDistanceDelta, m_counterDurationDelta);
        return node;
    }
    case ObservationMode::ApplyDeltas: {
        ActivityGroupNodePtr node = parent.findNodeOfValue(type, ownKey);
        // Used when a member stays in its group but its distance or duration changed. The
        // differences are taken from m_counterDistanceDelta and m_counterDurationDelta, which must
        // be set before observing.
        if (node) node->applyCounterChangesForObject(object, m_counterDistanceDelta, m_counterDurationDelta);
        return node;
    }
    case ObservationMode::Add: break;
    }
    return parent.addNodeOfType(type, ownKey, title, sortKey, object);
}

void ActivityGroups::observeAll(const platform::Object* object)
{
    // Sort keys under this root are 0 for "all", 1 for activity types and 2 for the latest import.
    const auto node = observeObjectForType(ActivityGroupTypeAll, ActivityGroupTypeAll, QStringLiteral("all"),
                                           [] { return platform::localized(QStringLiteral("GRP:All")); }, 0, object);
    if (node && m_observationMode == ObservationMode::Add) node->setIsFixedNode(true);
}

void ActivityGroups::observeLatestImport(const Activity& activity)
{
    if (!m_document || !m_document->isLatestImportActivity(activity)) return;
    // With this flag set, a removal leaves the latest import's counter as it is, while the other
    // groups still count down.
    if (m_observationMode == ObservationMode::Remove && m_ignoreIsNewImportRemovals) return;
    const auto node = observeObjectForType(ActivityGroupTypeAll, std::nullopt, QStringLiteral("isNewImport"),
                                           [] { return platform::localized(QStringLiteral("GRP:Latest Import")); }, 2,
                                           &activity);
    if (isFirstMember(node)) {
        node->setImageName(QStringLiteral("ag_lastimport"));
        node->setPredicate(comparison("isNewImport", Op::EqualTo, true));
    }
}

void ActivityGroups::observeActivityTypeId(const platform::Object* object, const QString& typeId, bool isEquipment)
{
    // An activity without a type id is still counted in "all" but gets no row of its own.
    if (typeId.isEmpty()) return;
    const KesaActivityTypePtr type = m_activityTypes ? m_activityTypes->activityTypeForId(typeId) : nullptr;
    // Applying deltas changes sums, not the number of members, so the type's usage counter must
    // stay as it is in that mode.
    if (type && m_observationMode != ObservationMode::ApplyDeltas) {
        const int64_t delta = m_observationMode == ObservationMode::Remove ? -1 : 1;
        if (isEquipment) type->increaseEquipmentUsageCounterBy(delta);
        else type->increaseActivityUsageCounterBy(delta);
    }
    // The title lambda refers to locals of this function, so it has to be evaluated before the
    // function returns. A type id that is not known still gets a node, with a null title.
    const auto node = observeObjectForType(ActivityGroupTypeAll, std::nullopt, typeId,
                                           [&] { return type ? type->localizedName() : QString(); }, 1, object);
    if (isFirstMember(node)) {
        node->setActivityTypeId(typeId);
        node->setPredicate(comparison("activityTypeId", Op::EqualTo, typeId));
    }
}

// ---------------------------------------------------------------------------------------------
// Places and locations

namespace {

// The AND of key == value for each value given, in level order; the country compared with null
// when country, division and city are all missing.
PredicatePtr regionPredicate(const QString& country, const QString& division, const QString& city,
                             const QString& location, const QString& route)
{
    // Leaving out blank values lets one function serve each depth: a division node passes only
    // country and division and gets two tests joined by AND.
    std::vector<PredicatePtr> parts;
    if (country.isEmpty() && division.isEmpty() && city.isEmpty())
        parts.push_back(ActivityGroups::comparison("regionInfoCountryCode", Op::EqualTo, Value()));
    if (!country.isEmpty()) parts.push_back(ActivityGroups::comparison("regionInfoCountryCode", Op::EqualTo, country));
    if (!division.isEmpty()) parts.push_back(ActivityGroups::comparison("regionInfoDivision", Op::EqualTo, division));
    if (!city.isEmpty()) parts.push_back(ActivityGroups::comparison("regionInfoCity", Op::EqualTo, city));
    if (!location.isEmpty()) parts.push_back(ActivityGroups::comparison("trimmedLocation", Op::EqualTo, location));
    if (!route.isEmpty()) parts.push_back(ActivityGroups::comparison("trimmedRoute", Op::EqualTo, route));
    return CompoundPredicate::andPredicate(std::move(parts));
}

// The flag image name keeps a literal "%@" for the sidebar's row size ("med", "sml").
QString flagImageName(const QString& flagCode)
{
    // "%%" comes out as a single percent sign, so the code "de" gives "ccflag_%@_de", and the row
    // size is filled in later.
    return platform::formatC(QStringLiteral("ccflag_%%@_%@"), flagCode);
}

} // namespace

// Builds the path country, division, city, location, route. The bits in levels pick the levels to
// observe, so a caller can redo only some of them. A blank value ends the path there, except for
// the location: without it the route hangs directly below the city.
void ActivityGroups::observePlaces(const Activity& activity, const RegionValues& v, unsigned levels)
{
    const auto& countries = BRMapCountryIndex::countryISOIndex();
    // A code that is not in the index leaves this null. The node is then titled with the code
    // itself and gets no flag.
    const BRMapCountryCodePtr record = v.country.isEmpty() ? nullptr : countries.value(v.country);
    // Counting out runs deepest first, counting in top down (a level needs its parent).
    const bool removing = m_observationMode == ObservationMode::Remove;
    auto countryLevel = [&] {
        if (!(levels & 1)) return;
        // Activities without a country share one node under a fixed key. Its sort key is 2 where
        // real countries have 0, which keeps it apart from them.
        if (v.country.isEmpty()) {
            const auto node = observeObjectForType(ActivityGroupTypeRegionCountry, std::nullopt,
                                                   QStringLiteral("hasNoRegion"),
                                                   [] { return platform::localized(QStringLiteral("GRP:Places unknown")); },
                                                   2, &activity);
            if (isFirstMember(node)) {
                node->setImageName(flagImageName(QStringLiteral("unknown")));
                // A comparison with null and one with a blank text match different activities, so
                // the test follows what the activity really holds.
                node->setPredicate(CompoundPredicate::andPredicate({comparison(
                    "regionInfoCountryCode", Op::EqualTo, v.countryIsNull ? Value() : Value(QString(QLatin1String(""))))}));
            }
            return;
        }
        const auto node = observeObjectForType(ActivityGroupTypeRegionCountry, std::nullopt, v.country,
                                               [&] { return record ? record->localizedName() : v.country; }, 0, &activity);
        if (isFirstMember(node)) {
            if (record) node->setImageName(flagImageName(record->ISOCode().toLower()));
            node->setPredicate(regionPredicate(v.country, QString(), QString(), QString(), QString()));
        }
    };
    // Null for a blank country, so nothing is ever built below the "hasNoRegion" node, even when a
    // division or city is known.
    auto countryNode = [&] {
        return v.country.isEmpty() ? nullptr : m_groups->findNodeOfType(ActivityGroupTypeRegionCountry, v.country);
    };
    // Parents are looked up in the tree each time instead of being kept from the level above, so
    // this also works when levels leaves the country out.
    auto divisionNode = [&]() -> ActivityGroupNodePtr {
        if (v.division.isEmpty()) return nullptr;
        const auto country = countryNode();
        return country ? country->findNodeOfValue(ActivityGroupTypeRegionDivision, v.division) : nullptr;
    };
    auto cityNode = [&]() -> ActivityGroupNodePtr {
        if (v.city.isEmpty()) return nullptr;
        const auto division = divisionNode();
        return division ? division->findNodeOfValue(ActivityGroupTypeRegionCity, v.city) : nullptr;
    };
    auto divisionLevel = [&] {
        if (!(levels & 2) || v.division.isEmpty()) return;
        // Without its country node a division has nowhere to go and is left out; city and deeper
        // levels stop the same way.
        const auto parent = countryNode();
        if (!parent) return;
        const auto node = observeObjectAndAddToRootNode(*parent, ActivityGroupTypeRegionDivision, v.division,
                                                        v.division, 0, &activity);
        if (isFirstMember(node)) {
            // A division shows the flag of its country.
            if (record) node->setImageName(flagImageName(record->ISOCode().toLower()));
            node->setPredicate(regionPredicate(v.country, v.division, QString(), QString(), QString()));
        }
    };
    auto cityLevel = [&] {
        if (!(levels & 4) || v.city.isEmpty()) return;
        const auto parent = divisionNode();
        if (!parent) return;
        const auto node = observeObjectAndAddToRootNode(*parent, ActivityGroupTypeRegionCity, v.city, v.city, 0, &activity);
        if (isFirstMember(node)) node->setPredicate(regionPredicate(v.country, v.division, v.city, QString(), QString()));
    };
    auto locationLevel = [&] {
        // Needs both its level bit and its own visibility setting, which is separate from the one
        // for places as a whole.
        if (!(levels & 8) || v.location.isEmpty() || !isRootNodeVisible(ActivityGroupsHiddenPlacesLocation)) return;
        const auto parent = cityNode();
        if (!parent) return;
        const auto node = observeObjectAndAddToRootNode(*parent, ActivityGroupTypeRegionLocation, v.location,
                                                        v.location, 0, &activity);
        if (isFirstMember(node))
            node->setPredicate(regionPredicate(v.country, v.division, v.city, v.location, QString()));
    };
    auto routeLevel = [&] {
        if (!(levels & 16) || v.route.isEmpty() || !isRootNodeVisible(ActivityGroupsHiddenPlacesRoute)) return;
        ActivityGroupNodePtr parent = cityNode();
        if (!parent) return;
        // The route goes below the location node if there is one. If the location is blank or its
        // level is hidden, the route stays directly below the city.
        if (!v.location.isEmpty())
            if (auto location = parent->findNodeOfValue(ActivityGroupTypeRegionLocation, v.location))
                parent = location;
        const auto node = observeObjectAndAddToRootNode(*parent, ActivityGroupTypeRegionRoute, v.route, v.route, 0, &activity);
        if (isFirstMember(node))
            node->setPredicate(regionPredicate(v.country, v.division, v.city, v.location, v.route));
    };
    if (removing) {
        // Removing the route before its location means that the location node is still there to
        // lead to it.
        routeLevel();
        locationLevel();
        cityLevel();
        divisionLevel();
        countryLevel();
    } else {
        countryLevel();
        divisionLevel();
        cityLevel();
        locationLevel();
        routeLevel();
    }
}

void ActivityGroups::observeLocation(const Activity& activity, const QString& location)
{
    // Activities without a location are gathered in one node. Its localized title is also its key,
    // so counting in and out must happen in the same language to meet the same node.
    const QString key = location.isEmpty() ? platform::localized(QStringLiteral("GRP:Location unknown")) : location;
    const auto node = observeObjectForType(ActivityGroupTypeLocation, std::nullopt, key, key, 0, &activity);
    if (isFirstMember(node))
        node->setPredicate(comparison("trimmedLocation", Op::EqualTo, location.isEmpty() ? QString(QLatin1String("")) : location));
}

void ActivityGroups::observeRoute(const Activity& activity, const QString& location, const QString& route)
{
    // An activity without a location is counted in the unknown location node above, but its route
    // is not shown there.
    if (route.isEmpty() || location.isEmpty()) return;
    const auto parent = m_groups->findNodeOfType(ActivityGroupTypeLocation, location);
    if (!parent) return;
    const auto node = observeObjectAndAddToRootNode(*parent, ActivityGroupTypeRoute, route, route, 0, &activity);
    // This is a test for equality, so the joined text has to match trimmedLocationAndRoute
    // exactly, including the separator that the localized pattern supplies.
    if (isFirstMember(node))
        node->setPredicate(comparison("trimmedLocationAndRoute", Op::EqualTo,
                                      platform::format(platform::localized(QStringLiteral("METR_LOC:%@, %@")), location, route)));
}

// ---------------------------------------------------------------------------------------------
// Distance and duration buckets

void ActivityGroups::observeDistance(const platform::Object* object, double d, ActivityGroupType type, double f)
{
    // Written as a negated test so that NaN is dropped along with zero and negative distances.
    if (!(d > 0)) return;
    // Distances are in metres. For miles, u stretches all limits and widths, so a bucket of 5000 *
    // u metres is 5 miles wide and the titles keep round numbers.
    const double u = m_metricUnitsForDistance ? 1.0 : units::kKilometresPerMile;
    double w, s;
    // Buckets widen as distances grow. Each limit is a multiple of the widths on both sides of it,
    // so the last narrow bucket ends where the first wide one begins. The factor f scales limits,
    // widths and title steps together; activities pass 1.
    if (d >= 200000 * u * f) w = 100000 * u * f, s = 100 * f;
    else if (d >= 100000 * u * f) w = 50000 * u * f, s = 50 * f;
    else if (d >= 50000 * u * f) w = 25000 * u * f, s = 25 * f;
    else if (d >= 20000 * u * f) w = 10000 * u * f, s = 10 * f;
    else w = 5000 * u * f, s = 5 * f;
    // In metric units 55000 gives w = 25000 and n = 2, so the bounds are 50000 and 75000, and with
    // a step of 25 the title reads "50 - 75 km".
    const double n = std::floor(d / w);
    const double lower = n * w, upper = (n + 1) * w;
    const int64_t step = integerPart(s);
    const auto title = [&] {
        return platform::format(platform::localized(m_metricUnitsForDistance ? QStringLiteral("GRP:%ld - %ld km")
                                                                             : QStringLiteral("GRP:%ld - %ld mi.")),
                                integerPart(n * double(step)), integerPart((n + 1) * double(step)));
    };
    // The prefix keeps kilometre and mile buckets apart even if their rounded bounds were the
    // same.
    const QString ownKey = bucketKey(m_metricUnitsForDistance ? "KM-" : "MI-", lower, upper);
    const auto node = observeObjectForType(type, ActivityGroupTypeDistance, ownKey, title, integerPart(u * lower), object);
    if (isFirstMember(node)) node->setPredicate(rangePredicate("distance", lower, upper));
}

void ActivityGroups::observeDuration(const Activity& activity, double x)
{
    // Drops NaN as well as zero and negative durations.
    if (!(x > 0)) return;
    double w, s;
    const char* format;
    // w is the bucket width in seconds, and s is the same width in the unit of the title. 5400
    // gives w = 1800 and n = 3, so the bounds are 5400 and 7200 and the title is "90 - 120 min".
    // 50000 gives w = 21600 and n = 2, which is "12 - 18 hrs".
    if (x > 86400) w = 86400, s = 1, format = "GRP:%ld - %ld days";
    else if (x > 43200) w = 21600, s = 6, format = "GRP:%ld - %ld hrs";
    else if (x > 10800) w = 10800, s = 3, format = "GRP:%ld - %ld hrs";
    else if (x > 7200) w = 3600, s = 1, format = "GRP:%ld - %ld hrs";
    else w = 1800, s = 30, format = "GRP:%ld - %ld min";
    const double n = std::floor(x / w);
    const double lower = n * w, upper = (n + 1) * w;
    const auto title = [&] {
        return platform::format(platform::localized(QString::fromLatin1(format)), integerPart(n * s), integerPart((n + 1) * s));
    };
    // No prefix is needed, because durations do not depend on the choice of distance unit.
    const QString ownKey = bucketKey("", lower, upper);
    const auto node = observeObjectForType(ActivityGroupTypeDuration, std::nullopt, ownKey, title, integerPart(lower), &activity);
    if (isFirstMember(node)) node->setPredicate(rangePredicate("duration", lower, upper));
}

// ---------------------------------------------------------------------------------------------
// Dates

void ActivityGroups::prepareDates(bool remember)
{
    DateReferences& r = m_dates;
    r.calendar = currentCalendarWithCustomFirstWeekDay();
    // The remembered year was worked out with the old calendar, so it is dropped along with it.
    r.lastYear.reset();
    const platform::Calendar& calendar = *r.calendar;
    const Date current = now();
    r.today = calendar.startOfDay(current);
    // Steps back by a calendar day and not by 86400 seconds, since a day can last 23 or 25 hours
    // when the clocks change. The week below steps back seven days for the same reason.
    r.yesterday = calendar.dateByAddingUnit(platform::Calendar::Day, -1, r.today);
    r.thisWeekStart = calendar.startOfWeek(current);
    r.lastWeekStart = calendar.dateByAddingComponents(platform::DateComponents{.day = -7}, r.thisWeekStart);
    const Date monthStart = calendar.startOfMonth(current);
    // The month names are formatted again only when a new month has begun or none have been made
    // yet.
    if (monthStart != r.monthStart || r.monthName.isNull()) {
        r.monthStart = monthStart;
        r.lastMonthStart = calendar.dateByAddingUnit(platform::Calendar::Month, -1, monthStart);
        platform::DateFormatter formatter;
        // "LLLL" is the full month name in the form used on its own, which in some languages
        // differs from the form used inside a date.
        formatter.setDateFormat(QStringLiteral("LLLL"));
        r.monthName = formatter.stringFromDate(r.monthStart);
        r.lastMonthName = formatter.stringFromDate(r.lastMonthStart);
    }
    r.yearStart = calendar.startOfYear(current);
    r.currentYear = calendar.component(platform::Calendar::Year, r.today);
    // Only callers that refill all date nodes should pass true. Otherwise
    // updateDateGroupsForActivities() would take old nodes for current ones and skip its work.
    if (remember) m_previousDateGroupsDate = current;
}

// One activity can land in several date nodes: day, week, month and year. If today is Wednesday
// the 15th, one from Monday the 13th goes into this week, this month and this year, but into no
// day node.
void ActivityGroups::observeDate(const Activity& activity, std::optional<Date> date, bool overrideNodeProperties)
{
    if (!date) return;
    const Date d = *date;
    const DateReferences& r = m_dates;
    auto text = [](const char* key) { return platform::localized(QString::fromLatin1(key)); };
    auto node = [&](const QString& title, const char* key, int64_t sortKey, std::optional<Date> lower, std::optional<Date> upper) {
        // The month names are null until prepareDates() has run, and then no month node is made.
        if (!title.isNull()) addDateNode(activity, title, QString::fromLatin1(key), sortKey, lower, upper, overrideNodeProperties);
    };
    // Each comparison d >= x holds when the interval from x to d is zero or more.
    auto atOrAfter = [&](Date x) { return d.timeIntervalSinceReferenceDate - x.timeIntervalSinceReferenceDate >= 0; };
    // The groups for the current day, week, month and year have no upper bound, so an activity
    // dated in the future is counted in them too.
    if (atOrAfter(r.today)) node(text("GRP:Today"), "0", 0, r.today, std::nullopt);
    else if (atOrAfter(r.yesterday)) node(text("GRP:Yesterday"), "1", 1, r.yesterday, r.today);
    if (atOrAfter(r.thisWeekStart)) node(text("GRP:This Week"), "2", 2, r.thisWeekStart, std::nullopt);
    else if (atOrAfter(r.lastWeekStart)) node(text("GRP:Last Week"), "3", 3, r.lastWeekStart, r.thisWeekStart);
    // Keys 4 and 5 mean this month and last month, whatever their names, so the same node gets a
    // new title when the month changes.
    if (atOrAfter(r.monthStart)) node(r.monthName, "4", 4, r.monthStart, std::nullopt);
    else if (atOrAfter(r.lastMonthStart)) node(r.lastMonthName, "5", 5, r.lastMonthStart, r.monthStart);
    if (!r.calendar) return; // no reference days made yet
    const YearOfDate year = yearOf(d);
    const auto title = [&] { return QString::number(year.year); };
    if (atOrAfter(r.yearStart)) {
        addDateNode(activity, title, QStringLiteral("6"), 6, r.yearStart, std::nullopt, overrideNodeProperties);
    } else {
        // The current year holds key 6, last year gets 7 and the year before that 8. Past years
        // therefore never meet the fixed keys 0 to 6.
        const int64_t key = 6 + r.currentYear - year.year;
        addDateNode(activity, title, QString::number(key), key, year.start, year.end, overrideNodeProperties);
    }
}

// Needs m_dates.calendar to be set; observeDate() checks this before it calls.
ActivityGroups::YearOfDate ActivityGroups::yearOf(Date date)
{
    auto& last = m_dates.lastYear;
    // Neighbouring activities often fall in the same year, and a hit here saves three calendar
    // calls. The end is not included: the first moment of the next year is worked out anew.
    if (last && date.timeIntervalSinceReferenceDate >= last->start.timeIntervalSinceReferenceDate &&
        date.timeIntervalSinceReferenceDate < last->end.timeIntervalSinceReferenceDate)
        return {last->year, last->start, last->end};
    const platform::Calendar& calendar = *m_dates.calendar;
    YearOfDate result;
    result.year = calendar.component(platform::Calendar::Year, date);
    result.start = calendar.dateFromComponents(platform::DateComponents{.year = int(result.year), .month = 1, .day = 1});
    result.end = calendar.dateFromComponents(platform::DateComponents{.year = int(result.year + 1), .month = 1, .day = 1});
    // Kept only if both ends could be made, since the test above needs both.
    if (result.start && result.end) last = DateReferences::Year{result.year, *result.start, *result.end};
    return result;
}

void ActivityGroups::addDateNode(const Activity& activity, const ActivityGroupTitle& title, const QString& ownKey,
                                 int64_t sortKey, std::optional<Date> lower, std::optional<Date> upper,
                                 bool overrideNodeProperties)
{
    if (ownKey.isNull()) return;
    const auto node = observeObjectForType(ActivityGroupTypeDate, std::nullopt, ownKey, title, sortKey, &activity);
    // Only adding writes the predicate, and an existing one is kept unless the caller asks to
    // override it, so later members cost no more than the counting.
    if (!node || m_observationMode != ObservationMode::Add || (node->predicate() && !overrideNodeProperties)) return;
    std::vector<PredicatePtr> parts;
    if (lower) parts.push_back(comparison("date", Op::GreaterThanOrEqualTo, *lower));
    if (upper) parts.push_back(comparison("date", Op::LessThan, *upper));
    // A group with an open end has a single bound, which is used directly without an AND around
    // it.
    node->setPredicate(parts.size() == 1 ? parts.front() : CompoundPredicate::andPredicate(std::move(parts)));
    if (overrideNodeProperties) {
        // After a day change the node for key 4 may still carry last month's name, so the title
        // and sort key are renewed along with the predicate.
        node->setTitle(title.text());
        node->setSortKey(sortKey);
    }
}

void ActivityGroups::startRegularDateGroupsUpdates()
{
    // The helper is owned by this object and destroyed with it, so the captured pointer stays
    // valid as long as the helper can call back. Starting again reuses an existing helper.
    if (!m_dateGroupsUpdateHelper)
        m_dateGroupsUpdateHelper = std::make_unique<KesaDataDateGroupsUpdateHelper>([this] {
            // The list is fetched at each update, not when the updates start, so activities added
            // in between are included.
            if (m_activityList) updateDateGroupsForActivities(m_activityList());
        });
    m_dateGroupsUpdateHelper->startUpdate();
}

void ActivityGroups::stopRegularDateGroupsUpdates()
{
    m_dateGroupsUpdateHelper.reset();
}

void ActivityGroups::updateDateGroupsForActivities(const std::vector<std::shared_ptr<Activity>>& activities)
{
    // Returns before the day is recorded, so a later call that does have activities still rebuilds
    // the groups.
    if (activities.empty()) return;
    const platform::Calendar calendar = currentCalendarWithCustomFirstWeekDay();
    const Date current = now();
    if (m_previousDateGroupsDate) {
        const platform::Calendar::Units units =
            platform::Calendar::Era | platform::Calendar::Year | platform::Calendar::Month | platform::Calendar::Day;
        // Compares calendar days, not elapsed time: from 23:59 to 00:01 is a new day, from 08:00
        // to 22:00 is not. If no day was ever recorded, the groups are rebuilt.
        if (calendar.components(units, *m_previousDateGroupsDate) == calendar.components(units, current)) return;
    }
    platform::logText(QStringLiteral("Activity groups: Day changed, updating date groups"));
    // Counters go to zero but the nodes stay, so a group that is filled again keeps its node.
    // Those left at zero are pruned at the end.
    if (const auto root = m_groups->findNodeOfType(ActivityGroupTypeDate)) root->resetUsageCountersRecursively();
    // Has to come after the comparison above, because it overwrites the recorded day, and before
    // observing, which needs the new reference days.
    prepareDates(true);
    m_observationMode = ObservationMode::Add;
    // True makes reused nodes take the bounds and titles of the new day. If dates are hidden
    // nothing is counted again, and the emptied nodes are left to the pruning.
    if (isRootNodeVisible(ActivityGroupsHiddenDates))
        for (const auto& activity : activities)
            if (activity) observeDate(*activity, activity->date(), true);
    m_groups->removeUnusedNodes();
}

// ---------------------------------------------------------------------------------------------
// Rating, tags, equipment

void ActivityGroups::observeRating(const platform::Object* object, std::optional<double> rating)
{
    // A missing rating counts as 0 and fractions are cut, so 4.7 becomes 4 and 7 becomes 5. The
    // clamp also keeps r a valid index into the six titles.
    const int64_t r = std::clamp<int64_t>(integerPart(rating.value_or(0)), 0, 5);
    static const char* const titles[] = {"GRP:Not rated", "GRP:Rating-1-Star", "GRP:Rating-2-Stars",
                                         "GRP:Rating-3-Stars", "GRP:Rating-4-Stars", "GRP:Rating-5-Stars"};
    // The sort key runs against the rating: five stars get 0 and "not rated" gets 5.
    const auto node = observeObjectForType(ActivityGroupTypeRating, std::nullopt, QString::number(r),
                                           [&] { return platform::localized(QString::fromLatin1(titles[r])); }, 5 - r, object);
    if (!isFirstMember(node)) return;
    // "Not rated" can be stored as 0 or as null, and the group has to find both.
    if (r == 0)
        node->setPredicate(CompoundPredicate::orPredicate(
            {comparison("rating", Op::EqualTo, int64_t(0)), comparison("rating", Op::EqualTo, Value())}));
    else
        node->setPredicate(comparison("rating", Op::EqualTo, r));
}

void ActivityGroups::observeTags(const platform::Object* object, const QStringList& tags)
{
    // An activity is counted once under each of its tags, so the counters in this group can add up
    // to more than the number of activities.
    for (const QString& tag : tags) {
        const auto node = observeObjectForType(ActivityGroupTypeTags, std::nullopt, tag, tag, 0, object);
        if (isFirstMember(node)) node->setPredicate(comparison("tags", Op::Contains, tag));
    }
}

void ActivityGroups::observeEquipmentIds(const Activity& activity, const QStringList& ids)
{
    for (const QString& id : ids) {
        // An item without a name is shown by its id, like an unknown one.
        const QString known = m_equipmentName ? m_equipmentName(id) : QString();
        const QString name = known.isEmpty() ? id : known;
        const auto node = observeObjectForType(ActivityGroupTypeEquipment, std::nullopt, name, name, 0, &activity);
        // The node is keyed and titled by name, but activities store equipment ids, so the
        // predicate has to test the id.
        if (isFirstMember(node)) node->setPredicate(comparison("equipmentIds", Op::Contains, id));
    }
}
