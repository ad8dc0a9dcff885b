// What one track step contributes to a series: whether a sample is skipped, how far the step
// advances the x axis, and the step's value of the chart type.
#include "src/core/charts/KesaDataCruncher.h"
#include "src/core/charts/KesaDataCruncherSampleSteps.h"

#include "BRFramework/geo/BRGeodesicDistanceMemo.h"
#include "BRFramework/geo/BRGeodesy.h"
#include "platform/foundation/dispatch/BlockWorkers.h"
#include "src/core/model/Activity.h"
#include "src/core/model/ActivityStepLengths.h"
#include "src/core/calculations/KesaDataCalculations.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// What GeoCoordinate::distanceTo answers when the iteration does not settle.
constexpr double kCruncherUnsettledDistance = 3.4028234663852886e38;
constexpr double kCruncherNaN = std::numeric_limits<double>::quiet_NaN();

// Ranges of at least this many steps get their distances worked out on the block helpers too.
constexpr int64_t kCruncherParallelSteps = 4096;
constexpr int64_t kCruncherStepsPerBlock = 2048;
constexpr size_t kCruncherMaximumHelpers = 3;

double cruncherVincenty(const TrackPoint& a, const TrackPoint& b)
{
    const auto d = BRVincentyDistance(a.latitude(), a.longitude(), b.latitude(), b.longitude());
    return d ? *d : kCruncherUnsettledDistance;
}

} // namespace

bool KesaDataCruncher::activityHasTrackFlag(uint64_t mask) const
{
    return m_activity && (m_activity->trackFlags() & mask) == mask;
}

void KesaDataCruncher::prepareDataFlagsForChartType(Pass& pass, KLChartType type)
{
    pass.useRawAltitudeWhenRequestingAltitude = false;
    if (type == KLElevationChartType)
        pass.useRawAltitudeWhenRequestingAltitude =
            !activityHasTrackFlag(TrackFlagElevationWithCoordinates) && activityHasTrackFlag(TrackFlagRawElevation);

    pass.usePrecalculatedSpeed = false;
    pass.usePrecalculatedDistance = false;
    if (m_useSpeedDataIfAvailable) {
        const bool speed = activityHasTrackFlag(TrackFlagSpeedAndTiming);
        const bool distance = activityHasTrackFlag(TrackFlagDistanceAndTiming);
        if (speed && distance) {
            pass.usePrecalculatedSpeed = true;
            pass.usePrecalculatedDistance = true;
        } else if (distance) {
            pass.usePrecalculatedDistance = true;
        } else if (speed) {
            pass.usePrecalculatedSpeed = true;
        }
    }
    if (!m_useCoordinatesForDistanceCalculation) pass.usePrecalculatedDistance = true;
    // Altitudes and distances are read differently now.
    pass.altitudeIndexReady = false;
}

double KesaDataCruncher::altitudeForTrackPoint(Pass& pass, const TrackPoint& point) const
{
    return pass.useRawAltitudeWhenRequestingAltitude ? point.altitudeRaw() : point.altitude();
}

double KesaDataCruncher::measuredGeodesicDistance(const TrackPoint& a, const TrackPoint& b)
{
    if (!a.hasValidCoordinate() || !b.hasValidCoordinate()) return 0.0;
    if (isTrackPoint(a) && isTrackPoint(b)) {
        // Neighbouring samples: the step's distance is worked out once per cruncher, whichever
        // series (and whichever direction) asks for it.
        const ptrdiff_t ia = &a - m_activityTrack.data();
        const ptrdiff_t ib = &b - m_activityTrack.data();
        if (ib - ia == 1 || ia - ib == 1) {
            const size_t k = size_t(std::max(ia, ib));
            if (const std::vector<double>* lengths = sharedTrackStepLengths()) {
                const double shared = (*lengths)[k];
                if (!std::isnan(shared)) return shared;
            }
            if (m_stepDistances.empty())
                m_stepDistances.assign(m_activityTrack.size(), std::numeric_limits<double>::quiet_NaN());
            double& step = m_stepDistances[k];
            if (std::isnan(step)) step = cruncherVincenty(m_activityTrack[k - 1], m_activityTrack[k]);
            return step;
        }
    }
    return cruncherVincenty(a, b);
}

std::vector<double> KesaDataCruncher::takeStepDistances()
{
    std::vector<double> taken;
    taken.swap(m_stepDistances);
    m_stepDistancesTo = -1;
    return taken;
}

void KesaDataCruncher::adoptStepDistances(std::vector<double> distances)
{
    if (distances.size() != m_activityTrack.size()) return;
    m_stepDistances = std::move(distances);
    m_stepDistancesTo = -1; // the runs ahead still fill what is missing
}

void KesaDataCruncher::shareTrackStepLengths()
{
    m_trackStepLengths.reset();
    m_sharesTrackStepLengths = m_activity && m_activity->isTrackLoaded() &&
                               m_activity->trackPoints().data() == m_activityTrack.data() &&
                               m_activity->trackPoints().size() == m_activityTrack.size() && m_activityTrack.size() > 1;
}

const std::vector<double>* KesaDataCruncher::sharedTrackStepLengths()
{
    if (!m_sharesTrackStepLengths) return nullptr;
    if (!m_trackStepLengths) m_trackStepLengths = ActivityStepLengths::of(*m_activity);
    if (!m_trackStepLengths) m_sharesTrackStepLengths = false;
    return m_trackStepLengths.get();
}

void KesaDataCruncher::prepareStepDistances(int64_t first, int64_t last)
{
    if (sharedTrackStepLengths()) return; // measured with the track
    const int64_t count = int64_t(m_activityTrack.size());
    first = std::max<int64_t>(first, 0) + 1;
    last = std::min(last, count - 1);
    if (last - first < kCruncherParallelSteps) return;
    if (m_stepDistances.empty()) m_stepDistances.assign(size_t(count), std::numeric_limits<double>::quiet_NaN());
    if (m_stepDistancesFrom <= first && m_stepDistancesTo >= last) return;  // measured by an earlier run
    if (BRGeodesicDistanceMemo::current()) {
        // This thread keeps the distances it measured (a recalculation measures every step of the
        // track up front): looked up here one after the other, the same results, rather than
        // measured again on the helpers, which do not see this thread's memo.
        for (int64_t k = first; k <= last; ++k) {
            double& step = m_stepDistances[size_t(k)];
            if (!std::isnan(step)) continue;
            const TrackPoint& a = m_activityTrack[size_t(k - 1)];
            const TrackPoint& b = m_activityTrack[size_t(k)];
            step = a.hasValidCoordinate() && b.hasValidCoordinate() ? cruncherVincenty(a, b) : 0.0;
        }
        m_stepDistancesFrom = first;
        m_stepDistancesTo = last;
        return;
    }

    // Geodesic distances are the bulk of a long series' cost; the steps are independent, so
    // they are shared out in stretches, each filled by one thread.
    const auto fill = [this](int64_t from, int64_t to) {
        // Each point's reduced latitude serves the steps into and out of it.
        const auto reduced = [this](int64_t k) {
            const TrackPoint& p = m_activityTrack[size_t(k)];
            return BRVincentyPointWithLatitude(p.latitude(), p.longitude());
        };
        BRVincentyPoint previous;
        int64_t previousIndex = -1;
        for (int64_t k = from; k < to; ++k) {
            double& step = m_stepDistances[size_t(k)];
            if (!std::isnan(step)) continue;
            const TrackPoint& a = m_activityTrack[size_t(k - 1)];
            const TrackPoint& b = m_activityTrack[size_t(k)];
            if (!a.hasValidCoordinate() || !b.hasValidCoordinate()) {
                step = 0.0;
                continue;
            }
            if (previousIndex != k - 1) previous = reduced(k - 1);
            const BRVincentyPoint current = reduced(k);
            const auto d = BRVincentyDistanceBetweenPoints(previous, current);
            step = d ? *d : kCruncherUnsettledDistance;
            previous = current;
            previousIndex = k;
        }
    };
    // In blocks on the process's block helpers (kept threads, not started for each series).
    const int64_t steps = last - first + 1;
    const auto blocks = size_t((steps + kCruncherStepsPerBlock - 1) / kCruncherStepsPerBlock);
    platform::runBlocksOnHelpers(blocks, kCruncherMaximumHelpers, [&](size_t block) {
        const int64_t from = first + int64_t(block) * kCruncherStepsPerBlock;
        fill(from, std::min(from + kCruncherStepsPerBlock, last + 1));
    });
    m_stepDistancesFrom = first;
    m_stepDistancesTo = last;
}

double KesaDataCruncher::nearestAltitudeInTrackFromIndex(Pass& pass, int64_t index, int direction, double* distance)
{
    const int64_t count = int64_t(m_activityTrack.size());
    if (index < 0 || index >= count) return kCruncherNaN;
    if (!pass.altitudeIndexReady) {
        // Searching sample by sample from every sample of a long hole costs the square of its
        // length; the nearest samples with an altitude and the distance along the track are
        // worked out once instead.
        pass.previousAltitudeIndex.assign(size_t(count), -1);
        pass.nextAltitudeIndex.assign(size_t(count), -1);
        pass.trackDistanceSums.assign(size_t(count), 0.0);
        int64_t previous = -1;
        for (int64_t k = 0; k < count; ++k) {
            pass.previousAltitudeIndex[size_t(k)] = previous;
            if (altitudeForTrackPoint(pass, m_activityTrack[size_t(k)]) != 0) previous = k;
            if (k > 0)
                pass.trackDistanceSums[size_t(k)] =
                    pass.trackDistanceSums[size_t(k - 1)] +
                    std::fabs(distanceFromTrackPoint(pass, m_activityTrack[size_t(k - 1)], m_activityTrack[size_t(k)]));
        }
        int64_t next = -1;
        for (int64_t k = count - 1; k >= 0; --k) {
            pass.nextAltitudeIndex[size_t(k)] = next;
            if (altitudeForTrackPoint(pass, m_activityTrack[size_t(k)]) != 0) next = k;
        }
        pass.altitudeIndexReady = true;
    }
    const int64_t found =
        direction < 0 ? pass.previousAltitudeIndex[size_t(index)] : pass.nextAltitudeIndex[size_t(index)];
    if (found < 0) return kCruncherNaN;
    if (distance) *distance += std::fabs(pass.trackDistanceSums[size_t(found)] - pass.trackDistanceSums[size_t(index)]);
    return altitudeForTrackPoint(pass, m_activityTrack[size_t(found)]);
}

double KesaDataCruncher::interpolatedAltitudeAtPointIndex(Pass& pass, int64_t index)
{
    double db = 0.0, df = 0.0;
    const double before = nearestAltitudeInTrackFromIndex(pass, index, -1, &db);
    const double after = nearestAltitudeInTrackFromIndex(pass, index, 1, &df);
    if (std::isnan(before)) return after;
    if (!std::isnan(after) && db + df > 0) return before + db * (after - before) / (db + df);
    return before;
}

bool KesaDataCruncher::rememberLastPointValueForPoint(Pass& pass, const TrackPoint& point, KLChartType type)
{
    switch (type) {
    case KLHeartRateChartType:
    case KLHeartRatePercentHRmaxChartType:
        if (!point.isHeartrateValid()) return false;
        pass.lastPointValue = double(point.heartrateValue());
        return true;
    case KLCadenceChartType:
        if (!point.isCadenceValid()) return false;
        pass.lastPointValue = double(point.cadenceValue());
        return true;
    case KLPowerChartType:
        if (!point.isPowerValid()) return false;
        pass.lastPointValue = double(point.powerValue());
        return true;
    case KLGradientChartType: {
        if (point.altitude() == 0) return false;
        const double altitude = altitudeForTrackPoint(pass, point);
        if (altitude != 0) pass.lastPointValue = altitude;
        return true;
    }
    case KLGearsChartType:
        if (!point.isGearInfoValid()) return false;
        pass.lastFrontGearToothCount = point.gearInfoFrontToothCount();
        pass.lastRearGearToothCount = point.gearInfoRearToothCount();
        return true;
    default: return false;
    }
}

bool KesaDataCruncher::presetsLastPointValue(KLChartType type) const
{
    const uint64_t needed = KLChartTypeTraitsOf(type).neededTrackFlag;
    return needed != 0 && activityHasTrackFlag(needed) && !m_activityTrack.empty();
}

void KesaDataCruncher::presetLastPointValueToIndex(Pass& pass, int64_t index, KLChartType type)
{
    if (!presetsLastPointValue(type)) return;
    int64_t k = std::min<int64_t>(index, int64_t(m_activityTrack.size()) - 1);
    for (; k >= 0; --k)
        if (rememberLastPointValueForPoint(pass, m_activityTrack[size_t(k)], type)) return;
}

int64_t KesaDataCruncher::firstValidPointIndexWithBasis(Pass& pass, KesaChartBasis basis, KLChartType type, int64_t index)
{
    const int64_t count = int64_t(m_activityTrack.size());
    for (int64_t k = std::max<int64_t>(index, 0); k < count; ++k)
        if (!shouldIgnorePoint(pass, m_activityTrack[size_t(k)], nullptr, basis, type, nullptr, nullptr)) return k;
    return index;
}
