#pragma once

#include "BRFramework/chartdata/BRChartPoint.h"
#include "src/core/model/TrackPoint.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class Activity;
class KesaAthlete;

// One point of a sequence as searches over it read it: the units it covers, its value, and the
// track range it stands for (a BRChartPoint's units, first value, start and end index).
struct KesaSeriesStep {
    double units;
    double value;
    int64_t startIndex, endIndex;
};

// The chart series of one activity's track that the activity calculations read (best efforts,
// training load, estimated power), as the data cruncher makes them: values in metric units (km/h,
// km, s, W, TRIMP, gradient fractions), value type Average. Each point's units are the metres
// (distance basis, 0) or seconds (time basis, 1) it covers, and its start and end index the track
// range it stands for. Ranges are inclusive track indexes.
//
// One object serves several requests over the same track and keeps what they share (the step
// distances); the activity, the track and the athlete must outlive it and the track must not
// change meanwhile.
class KesaActivitySeries {
public:
    virtual ~KesaActivitySeries() = default;
    // One point per track step of the range. useSpeedDataIfAvailable: recorded speed and distance
    // channels are preferred when the activity has them.
    virtual std::vector<BRChartPoint> sequence(int32_t basis, int32_t chartType, int64_t startIndex, int64_t endIndex,
                                               bool useSpeedDataIfAvailable = false) = 0;
    // The same sequence as steps (a tenth of a chart point's memory: a long track's sequence is
    // tens of megabytes of chart points). By default made from sequence().
    virtual std::vector<KesaSeriesStep> sequenceSteps(int32_t basis, int32_t chartType, int64_t startIndex,
                                                      int64_t endIndex, bool useSpeedDataIfAvailable = false);
    // The steps of chart points.
    static std::vector<KesaSeriesStep> stepsOfPoints(std::span<const BRChartPoint> points);
    // One point per split of splitDistance (metres or seconds) over the range.
    virtual std::vector<BRChartPoint> splits(int32_t basis, double splitDistance, int32_t chartType,
                                             int64_t startIndex, int64_t endIndex) = 0;
};

// Makes the series objects.
class KesaActivitySeriesSource {
public:
    virtual ~KesaActivitySeriesSource() = default;
    // athlete may be null.
    virtual std::unique_ptr<KesaActivitySeries> seriesForActivity(const Activity& activity,
                                                                  const TrackPointVector& track,
                                                                  KesaAthlete* athlete) = 0;

    // The source the calculations use: the one installed at start-up (the data cruncher's, which
    // sits in a room above the calculations), or nullptr before that.
    static std::shared_ptr<KesaActivitySeriesSource> shared();
    // Installs the source used from now on (the program at start-up; tests install fakes or the
    // cruncher's); nullptr removes it.
    static void setShared(std::shared_ptr<KesaActivitySeriesSource> source);
    // A series object of the shared source; with none installed, one whose series are empty (the
    // searches then find nothing).
    static std::unique_ptr<KesaActivitySeries> sharedSeriesForActivity(const Activity& activity,
                                                                       const TrackPointVector& track,
                                                                       KesaAthlete* athlete);
};
