#pragma once

#include "src/core/calculations/KesaActivitySeriesSource.h"

// The series of the activity calculations made by the data cruncher: one cruncher per series
// object over the given track, in strictly metric units, value type Average.
class KesaDataCruncherSeriesSource : public KesaActivitySeriesSource {
public:
    std::unique_ptr<KesaActivitySeries> seriesForActivity(const Activity& activity, const TrackPointVector& track,
                                                          KesaAthlete* athlete) override;
};
