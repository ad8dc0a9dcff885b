#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Activity;
class KesaDocumentZonesCounter;

// The zone index as the history charts read it: the zone counters stored per activity, added up
// over a list of activities.
class KesaZonesDistributionIndexServices {
public:
    virtual ~KesaZonesDistributionIndexServices() = default;
    // Per zone index and sign, the sum of the stored counters of those activities for the basis
    // and chart type; null when none of them has a stored counter.
    virtual std::shared_ptr<KesaDocumentZonesCounter>
    accumulatedZonesCounterForActivities(const std::vector<std::shared_ptr<Activity>>& activities, int32_t chartBasis,
                                         int32_t chartType) const = 0;
};
