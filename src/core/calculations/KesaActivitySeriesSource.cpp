/*
 * Holds the process-wide source of chart series and makes series objects from it for the
 * calculations. The source sits in a function-local static that is read and replaced only under
 * one mutex, and a caller gets its own shared_ptr to it. With no source installed a series object
 * still comes back, one that answers every request with no points.
 */
#include "src/core/calculations/KesaActivitySeriesSource.h"


#include <mutex>

namespace {
std::mutex& seriesSourceMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<KesaActivitySeriesSource>& seriesSourceInstance()
{
    static std::shared_ptr<KesaActivitySeriesSource> source;
    return source;
}

// sequenceSteps is inherited and goes through sequence, so it is empty as well.
class EmptySeries final : public KesaActivitySeries {
public:
    std::vector<BRChartPoint> sequence(int32_t, int32_t, int64_t, int64_t, bool) override { return {}; }
    std::vector<BRChartPoint> splits(int32_t, double, int32_t, int64_t, int64_t) override { return {}; }
};

} // namespace

std::vector<KesaSeriesStep> KesaActivitySeries::sequenceSteps(int32_t basis, int32_t chartType, int64_t startIndex,
                                                              int64_t endIndex, bool useSpeedDataIfAvailable)
{
    return stepsOfPoints(sequence(basis, chartType, startIndex, endIndex, useSpeedDataIfAvailable));
}

std::vector<KesaSeriesStep> KesaActivitySeries::stepsOfPoints(std::span<const BRChartPoint> points)
{
    std::vector<KesaSeriesStep> steps;
    steps.reserve(points.size());
    for (const BRChartPoint& point : points)
        steps.push_back({point.units(), point.valueAtIndex(0), point.startIndex(), point.endIndex()});
    return steps;
}

std::shared_ptr<KesaActivitySeriesSource> KesaActivitySeriesSource::shared()
{
    std::lock_guard lock(seriesSourceMutex());
    return seriesSourceInstance();
}

void KesaActivitySeriesSource::setShared(std::shared_ptr<KesaActivitySeriesSource> source)
{
    std::lock_guard lock(seriesSourceMutex());
    seriesSourceInstance() = std::move(source);
}

std::unique_ptr<KesaActivitySeries> KesaActivitySeriesSource::sharedSeriesForActivity(const Activity& activity,
                                                                                     const TrackPointVector& track,
                                                                                     KesaAthlete* athlete)
{
    // The local pointer keeps the source alive while the series is made, even if setShared
    // replaces it meanwhile; the lock is already released by then.
    const auto source = shared();
    if (!source) return std::make_unique<EmptySeries>();
    return source->seriesForActivity(activity, track, athlete);
}
