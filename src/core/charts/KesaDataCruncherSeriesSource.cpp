/*
 * Adapts the data cruncher to the series interface of the activity calculations. Integer basis and
 * chart type are cast to the cruncher's enums without a range check, and the results are handed
 * back unchanged. The speed switch is state of the one cruncher that all queries share, so every
 * query sets it before generating anything.
 */
#include "src/core/charts/KesaDataCruncherSeriesSource.h"

#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/charts/KesaDataCruncher.h"

namespace {

// The shared pointers built below have no control block, so copying them extends no lifetime.
class KesaDataCruncherSeries : public KesaActivitySeries {
public:
    // The cruncher holds its inputs by shared pointer; the caller keeps the activity, the athlete
    // and the track alive for longer than this object, so the pointers own nothing.
    KesaDataCruncherSeries(const Activity& activity, const TrackPointVector& track, KesaAthlete* athlete)
        : m_cruncher(ActivityPtr(ActivityPtr(), const_cast<Activity*>(&activity)), std::span<const TrackPoint>(track),
                     KesaDataCruncher::AthletePtr(KesaDataCruncher::AthletePtr(), athlete))
    {
        // Set once for the life of the object; the queries below rely on it and do not touch it.
        m_cruncher.setStrictlyUseMetricUnits(true);
    }

    std::vector<BRChartPoint> sequence(int32_t basis, int32_t chartType, int64_t startIndex, int64_t endIndex,
                                       bool useSpeedDataIfAvailable) override
    {
        // Needed on each call, since an earlier query may have left the other setting behind.
        m_cruncher.setUseSpeedDataIfAvailable(useSpeedDataIfAvailable);
        return m_cruncher.generateSequenceForBasis(KesaChartBasis(basis), KLChartType(chartType),
                                                   KesaChartValueTypeAverage, startIndex, endIndex);
    }
    std::vector<KesaSeriesStep> sequenceSteps(int32_t basis, int32_t chartType, int64_t startIndex, int64_t endIndex,
                                              bool useSpeedDataIfAvailable) override
    {
        m_cruncher.setUseSpeedDataIfAvailable(useSpeedDataIfAvailable);
        return m_cruncher.generateSequenceStepsForBasis(KesaChartBasis(basis), KLChartType(chartType), startIndex,
                                                        endIndex);
    }
    std::vector<BRChartPoint> splits(int32_t basis, double splitDistance, int32_t chartType, int64_t startIndex,
                                     int64_t endIndex) override
    {
        // Splits offer no such choice, so the switch is turned off explicitly; otherwise the
        // setting of a preceding sequence call would leak into them.
        m_cruncher.setUseSpeedDataIfAvailable(false);
        return m_cruncher.generateSplitsForBasis(KesaChartBasis(basis), splitDistance, KLChartType(chartType),
                                                 KesaChartValueTypeAverage, startIndex, endIndex);
    }

private:
    KesaDataCruncher m_cruncher;
};

} // namespace

std::unique_ptr<KesaActivitySeries> KesaDataCruncherSeriesSource::seriesForActivity(const Activity& activity,
                                                                                   const TrackPointVector& track,
                                                                                   KesaAthlete* athlete)
{
    return std::make_unique<KesaDataCruncherSeries>(activity, track, athlete);
}
