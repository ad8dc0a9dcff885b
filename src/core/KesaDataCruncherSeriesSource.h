#pragma once

#include "src/core/KesaActivitySeriesSource.h"

// The series of the activity calculations made by the data cruncher: a cruncher per request over
// the given track, in strictly metric units, value type Average.
class KesaDataCruncherSeriesSource : public KesaActivitySeriesSource {
public:
    std::vector<BRChartPoint> sequence(const Activity& activity, const TrackPointVector& track, KesaAthlete* athlete,
                                       int32_t basis, int32_t chartType, int64_t startIndex, int64_t endIndex,
                                       bool useSpeedDataIfAvailable) override;
    std::vector<BRChartPoint> splits(const Activity& activity, const TrackPointVector& track, KesaAthlete* athlete,
                                     int32_t basis, double splitDistance, int32_t chartType, int64_t startIndex,
                                     int64_t endIndex) override;
};
