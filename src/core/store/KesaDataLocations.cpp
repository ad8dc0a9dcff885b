// Locations and routes filled in for the user: a new activity takes the location of the known
// activity whose area overlaps its own most and the route of a known activity on the same route.

#include "src/core/store/KesaDataLocations.h"

#include "src/core/store/KesaData.h"

#include <algorithm>

std::vector<KesaDataLocations::ProximityEntry> KesaDataLocations::activitiesInProximityOf(const Activity& activity,
                                                                                          bool locationRequired,
                                                                                          bool locationMustBeEmpty) const
{
    std::vector<ProximityEntry> entries;
    const std::vector<ActivityPtr>& activities = m_document.activities();
    // Walked from the end of the list, which decides the order of equal overlaps after the sort
    // below.
    for (auto it = activities.rbegin(); it != activities.rend(); ++it) {
        const ActivityPtr& candidate = *it;
        if (candidate.get() == &activity) continue;
        // No trimming: a location of blanks counts as one here.
        const bool hasLocation = !candidate->location().isEmpty();
        // Each flag admits one group: locationRequired those with a location, locationMustBeEmpty
        // those without. Both set admit every candidate, neither set admits none.
        if (!((hasLocation && locationRequired) || (!hasLocation && locationMustBeEmpty))) continue;
        const double proximity = activity.proximityOfLocationComparedToActivity(*candidate);
        if (proximity > 0) entries.push_back({proximity, candidate});
    }
    // The sort must be stable to keep the backward order among equals: overlaps 0.4, 0.9, 0.9 in
    // list order come out as third, second, first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ProximityEntry& a, const ProximityEntry& b) { return a.proximity > b.proximity; });
    return entries;
}

ActivityPtr KesaDataLocations::findActivityInSameArea(const Activity& activity) const
{
    const std::vector<ProximityEntry> entries = activitiesInProximityOf(activity, true, false);
    return entries.empty() ? nullptr : entries.front().activity;
}

ActivityPtr KesaDataLocations::findActivityWithSameRoute(const Activity& activity, bool routeSet) const
{
    const std::vector<ActivityPtr>& activities = m_document.activities();
    for (auto it = activities.rbegin(); it != activities.rend(); ++it) {
        const ActivityPtr& candidate = *it;
        const QString route = candidate->route();
        // A null route never qualifies. An empty one that is not null does, unless routeSet is
        // set.
        if (route.isNull() || (routeSet && route.isEmpty())) continue;
        if (candidate->isActivityWithSameRoute(activity)) return candidate;
    }
    return nullptr;
}

void KesaDataLocations::findLocationAndRouteOfActivity(Activity& activity) const
{
    // Tested trimmed, so a location of blanks is replaced when a neighbour is found. Without a
    // neighbour the blanks stay, and as they are not empty the check below lets the route search
    // go on.
    if (activity.trimmedLocation().isEmpty()) {
        const ActivityPtr neighbour = findActivityInSameArea(activity);
        if (neighbour && !neighbour->location().isEmpty()) activity.setLocation(neighbour->location());
    }
    // The route depends on a location: an activity still without one gets no route. Otherwise a
    // match found below replaces even a route the activity already has.
    if (activity.location().isEmpty()) return;
    const ActivityPtr sameRoute = findActivityWithSameRoute(activity, true);
    if (sameRoute && !sameRoute->route().isEmpty()) activity.setRoute(sameRoute->route());
}

void KesaDataLocations::setLocationForActivitiesSimilarTo(const Activity& activity, const QString& newLocation) const
{
    // The entries are collected before the first change and hold their activities, so the loop
    // does not depend on the document's list while locations are being set. A location of blanks
    // is not overwritten.
    for (const ProximityEntry& entry : activitiesInProximityOf(activity, false, true)) entry.activity->setLocation(newLocation);
}

void KesaDataLocations::setRouteForActivitiesSimilarTo(const Activity& activity, const QString& newRoute) const
{
    // A snapshot: the changes are observed, and an observer may change the list.
    const std::vector<ActivityPtr> activities = m_document.activities();
    // Each activity is compared with the given one, not with those that just received the route,
    // so the route does not spread from match to match.
    for (const ActivityPtr& other : activities) {
        if (other.get() == &activity || !other->route().isEmpty()) continue;
        if (other->isActivityWithSameRoute(activity)) other->setRoute(newRoute);
    }
}
