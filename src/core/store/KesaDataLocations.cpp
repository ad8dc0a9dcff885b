// Locations and routes filled in for the user: a new activity takes the location of the known
// activity whose area overlaps its own most and the route of a known activity on the same route;
// a location or route the user types goes to the similar activities that have none.

#include "src/core/store/KesaData.h"

#include <algorithm>

namespace {

bool hasText(const QString& text) { return !text.isNull() && !text.isEmpty(); }

// Sets the root's propagation flag for the duration of a scope, so that the changes it makes are
// not propagated further.
class AutomaticSettingScope {
public:
    explicit AutomaticSettingScope(KesaData& data) : m_data(data) { m_data.setAutomaticallySettingLocationsOrRoute(true); }
    ~AutomaticSettingScope() { m_data.setAutomaticallySettingLocationsOrRoute(false); }
    AutomaticSettingScope(const AutomaticSettingScope&) = delete;
    AutomaticSettingScope& operator=(const AutomaticSettingScope&) = delete;

private:
    KesaData& m_data;
};

} // namespace

std::vector<KesaData::ProximityEntry> KesaData::activitiesInProximityOf(const Activity& activity,
                                                                        bool locationRequired,
                                                                        bool locationMustBeEmpty) const
{
    std::vector<ProximityEntry> entries;
    for (auto it = m_activities.rbegin(); it != m_activities.rend(); ++it) {
        const ActivityPtr& candidate = *it;
        if (candidate.get() == &activity) continue;
        // No trimming: a location of blanks counts as one here.
        const bool hasLocation = hasText(candidate->location());
        if (!((hasLocation && locationRequired) || (!hasLocation && locationMustBeEmpty))) continue;
        const double proximity = activity.proximityOfLocationComparedToActivity(*candidate);
        if (proximity > 0) entries.push_back({proximity, candidate});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ProximityEntry& a, const ProximityEntry& b) { return a.proximity > b.proximity; });
    return entries;
}

ActivityPtr KesaData::findActivityInSameArea(const Activity& activity) const
{
    const std::vector<ProximityEntry> entries = activitiesInProximityOf(activity, true, false);
    return entries.empty() ? nullptr : entries.front().activity;
}

ActivityPtr KesaData::findActivityWithSameRoute(const Activity& activity, bool routeSet) const
{
    for (auto it = m_activities.rbegin(); it != m_activities.rend(); ++it) {
        const ActivityPtr& candidate = *it;
        const QString route = candidate->route();
        if (route.isNull() || (routeSet && route.isEmpty())) continue;
        if (candidate->isActivityWithSameRoute(activity)) return candidate;
    }
    return nullptr;
}

void KesaData::findLocationAndRouteOfActivity(Activity& activity) const
{
    if (!hasText(activity.trimmedLocation())) {
        const ActivityPtr neighbour = findActivityInSameArea(activity);
        if (neighbour && hasText(neighbour->location())) activity.setLocation(neighbour->location());
    }
    if (!hasText(activity.location())) return;
    const ActivityPtr sameRoute = findActivityWithSameRoute(activity, true);
    if (sameRoute && hasText(sameRoute->route())) activity.setRoute(sameRoute->route());
}

void KesaData::setLocationForActivitiesSimilarTo(Activity& activity, const QString& /*previousLocation*/,
                                                 const QString& newLocation)
{
    AutomaticSettingScope scope(*this);
    for (const ProximityEntry& entry : activitiesInProximityOf(activity, false, true))
        entry.activity->setLocation(newLocation);
}

void KesaData::setRouteForActivitiesSimilarTo(Activity& activity, const QString& /*previousRoute*/,
                                              const QString& newRoute)
{
    AutomaticSettingScope scope(*this);
    // A snapshot: the changes are observed, and an observer may change the list.
    const std::vector<ActivityPtr> activities = m_activities;
    for (const ActivityPtr& other : activities) {
        if (other.get() == &activity || hasText(other->route())) continue;
        if (other->isActivityWithSameRoute(activity)) other->setRoute(newRoute);
    }
}
