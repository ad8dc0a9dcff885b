#pragma once

#include "src/core/model/Activity.h"

#include <vector>

class KesaData;

// Locations and routes found for new activities in a document's list: a new activity takes the
// location of the known activity whose area overlaps its own most and the route of a known
// activity on the same route. Every test works on extents and summary values; no track is loaded.
// The searches only read the document's list: the import post-processing calls
// findLocationAndRouteOfActivity from its worker for activities of its run while the document is
// not being changed. The service keeps only the document (not owned, which must outlive it).
// A location or route the user types goes to the similar activities that have none: the root's
// recorder asks for that on the main thread, and does not pass on the changes made here.
class KesaDataLocations {
public:
    explicit KesaDataLocations(const KesaData& document) : m_document(document) {}

    struct ProximityEntry {
        double proximity = 0; // share of the given activity's extents covered by the other's
        ActivityPtr activity;
    };
    // The other activities (with a location, or without one, as the flags say) whose extents
    // overlap the activity's, most overlapping first; empty when none does.
    std::vector<ProximityEntry> activitiesInProximityOf(const Activity& activity, bool locationRequired,
                                                        bool locationMustBeEmpty) const;
    ActivityPtr findActivityInSameArea(const Activity& activity) const;
    // The activity nearest the end of the list with a route (with routeSet: a non-empty one) on the
    // same route as the given one.
    ActivityPtr findActivityWithSameRoute(const Activity& activity, bool routeSet) const;
    // A new activity without location takes the one of the most overlapping activity, then the
    // route of an activity on the same route.
    void findLocationAndRouteOfActivity(Activity& activity) const;

    // The location goes to every other activity without one whose extents overlap the activity's.
    void setLocationForActivitiesSimilarTo(const Activity& activity, const QString& newLocation) const;
    // The route goes to every other activity without one on the same route.
    void setRouteForActivitiesSimilarTo(const Activity& activity, const QString& newRoute) const;

private:
    const KesaData& m_document;
};
