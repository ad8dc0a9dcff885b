/*
 * Answers each series request with a new cruncher, so no setting or cached state carries over from
 * one request to the next. Both entry points build it through the same helper, which fixes the
 * units, and then ask for averages over the given index range. The plain integers of the interface
 * become the cruncher's enums here without a range check.
 */
#include "src/core/KesaDataCruncherSeriesSource.h"

#include "src/core/Activity.h"
#include "src/core/KesaAthlete.h"
#include "src/core/KesaDataCruncher.h"

namespace {

// The cruncher holds its inputs by shared pointer for its own short life; the callers keep the
// activity, the athlete and the track alive for longer, so the pointers own nothing.
std::shared_ptr<KesaDataCruncher> seriesSourceCruncher(const Activity& activity, const TrackPointVector& track,
                                                       KesaAthlete* athlete)
{
    // Aliasing an empty owner gives a pointer that is usable but never deletes its object. The
    // cast is there because the pointer type is to a mutable activity. A null athlete stays null
    // and tests as false.
    auto cruncher = std::make_shared<KesaDataCruncher>(ActivityPtr(ActivityPtr(), const_cast<Activity*>(&activity)),
                                                       std::span<const TrackPoint>(track),
                                                       KesaDataCruncher::AthletePtr(KesaDataCruncher::AthletePtr(),
                                                                                    athlete));
    cruncher->setStrictlyUseMetricUnits(true);
    return cruncher;
}

} // namespace

std::vector<BRChartPoint> KesaDataCruncherSeriesSource::sequence(const Activity& activity, const TrackPointVector& track,
                                                                 KesaAthlete* athlete, int32_t basis, int32_t chartType,
                                                                 int64_t startIndex, int64_t endIndex,
                                                                 bool useSpeedDataIfAvailable)
{
    auto cruncher = seriesSourceCruncher(activity, track, athlete);
    // Must come before the generating call; splits leaves this setting at the cruncher's default.
    cruncher->setUseSpeedDataIfAvailable(useSpeedDataIfAvailable);
    return cruncher->generateSequenceForBasis(KesaChartBasis(basis), KLChartType(chartType), KesaChartValueTypeAverage,
                                              startIndex, endIndex);
}

std::vector<BRChartPoint> KesaDataCruncherSeriesSource::splits(const Activity& activity, const TrackPointVector& track,
                                                               KesaAthlete* athlete, int32_t basis,
                                                               double splitDistance, int32_t chartType,
                                                               int64_t startIndex, int64_t endIndex)
{
    // The temporary cruncher lives to the end of this statement, and the points are returned by
    // value, so nothing refers back to it.
    return seriesSourceCruncher(activity, track, athlete)
        ->generateSplitsForBasis(KesaChartBasis(basis), splitDistance, KLChartType(chartType),
                                 KesaChartValueTypeAverage, startIndex, endIndex);
}
