// Lap values and quick statistics of track ranges.

#include "BRFramework/geo/BRGeodesicDistanceMemo.h"
#include "platform/foundation/dispatch/MainThread.h"
#include "src/core/model/Activity.h"
#include "src/core/calculations/KesaDataCalculations.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Quick statistics are asked for again and again over the tracks on screen: while a selection is
// dragged along one, and each time the map rebuilds the lap markers of the tracks it shows. An
// activity's loaded track keeps its step lengths itself; for other tracks (copies), on the main
// thread, where these are asked, the steps of the last few tracks are kept in memos: a track
// gets one once a range overlaps the one asked for before on it. Ranges that do not overlap
// measure each step once anyway and keep nothing, and workers (segment matching) keep nothing. A
// memo answers by the coordinates themselves, so which track it was made for decides only how
// much it helps, never a result.
BRGeodesicDistanceMemo* quickStatsMemoFor(const TrackPointVector& track, int64_t from, int64_t to)
{
    if (!platform::isMainThread()) return nullptr;
    struct Kept {
        const TrackPoint* points = nullptr;
        size_t size = 0;
        int64_t from = 0, to = -1; // the range asked for last
        std::unique_ptr<BRGeodesicDistanceMemo> memo{};
    };
    constexpr size_t kKeptTracks = 4;
    static std::vector<Kept> kept; // the track asked about last first
    auto it = std::find_if(kept.begin(), kept.end(),
                           [&](const Kept& k) { return k.points == track.data() && k.size == track.size(); });
    if (it == kept.end()) {
        if (kept.size() == kKeptTracks) kept.pop_back();
        kept.insert(kept.begin(), Kept{track.data(), track.size()});
    } else {
        std::rotate(kept.begin(), it, it + 1);
    }
    Kept& k = kept.front();
    if (!k.memo && from <= k.to && to >= k.from)
        k.memo = std::make_unique<BRGeodesicDistanceMemo>(2 * track.size(), BRGeodesicDistanceMemo::Detached{});
    k.from = from;
    k.to = to;
    return k.memo.get();
}

// The memo of quickStatsMemoFor in scope for one quick statistics request, when it needs one:
// inside a recalculation its own memo already holds the track's steps, and the activity's loaded
// track keeps its step lengths itself.
class QuickStatsMemoScope {
public:
    QuickStatsMemoScope(const Activity& activity, const TrackPointVector& track, int64_t from, int64_t to)
    {
        const bool loadedTrack = activity.isTrackLoaded() && activity.trackPoints().data() == track.data();
        if (!BRGeodesicDistanceMemo::current() && !loadedTrack)
            if (BRGeodesicDistanceMemo* memo = quickStatsMemoFor(track, from, to)) m_scope.emplace(*memo);
    }

private:
    std::optional<BRGeodesicDistanceMemo::Scope> m_scope;
};

} // namespace

void KesaDataCalculations::updatePropertiesForLap(Activity& activity, LapMetrics& lap, KesaAthlete* athlete)
{
    const int64_t start = lap.trackStartIndex();
    const int64_t end = lap.trackEndIndex();
    SummaryValues s;
    std::optional<LapExercise> exercise;
    if (start < 0 || end < start) {
        // No track range: the device's lap summary is all there is.
        overloadPropertiesUsingOriginalLapDataForLap(activity, lap.lapNumber(), s, &exercise);
    } else {
        const TrackPointVector& track = activity.trackPoints();
        s = calculateAutomaticPropertiesInTrack(activity, track, start, end, athlete);
        s.effectivePower =
            effectivePowerForRange(activity, track, s.averagePower.value_or(0), start, end, athlete);
        if (activity.usesOriginalLapData())
            overloadPropertiesUsingOriginalLapDataForLap(activity, lap.lapNumber(), s, &exercise);
    }
    // A lap stores every value the pass gives, 0 where it found nothing; its minima only when
    // found, its calories from the device or else computed for the athlete.
    lap.setDuration(s.duration.value_or(0));
    lap.setRawDuration(s.rawDuration.value_or(0));
    lap.setDistance(s.distance.value_or(0));
    lap.setRawDistance(s.rawDistance.value_or(0));
    if (s.minSpeed) lap.setMinSpeed(s.minSpeed);
    lap.setMaxSpeed(s.maxSpeed.value_or(0));
    lap.setAverageSpeed(s.averageSpeed.value_or(0));
    lap.setAscent(s.ascent.value_or(0));
    lap.setDescent(s.descent.value_or(0));
    lap.setAverageHeartrate(s.averageHeartrate.value_or(0));
    lap.setAverageCadence(s.averageCadence.value_or(0));
    lap.setAveragePower(s.averagePower.value_or(0));
    if (s.minHeartrate) lap.setMinHeartrate(s.minHeartrate);
    if (s.minCadence) lap.setMinCadence(s.minCadence);
    if (s.minPower) lap.setMinPower(s.minPower);
    lap.setMaxHeartrate(s.maxHeartrate.value_or(0));
    lap.setMaxCadence(s.maxCadence.value_or(0));
    lap.setMaxPower(s.maxPower.value_or(0));
    lap.setTotalEnergy(std::trunc(s.totalEnergy.value_or(0)));
    lap.setEffectivePower(s.effectivePower.value_or(0));
    lap.setCalories(s.calories.value_or(0));
    if ((!activity.usesOriginalLapData() || !s.calories) && athlete)
        lap.setCalories(calculateCaloriesForAthlete(activity, athlete, start, end));
    if (exercise) {
        lap.setExerciseGroup(exercise->group);
        lap.setNumberOfExerciseUnits(exercise->numberOfUnits);
        lap.setIsActiveExercise(exercise->isActive);
        lap.setExerciseDescription(exercise->description);
    }
}

SummaryValues KesaDataCalculations::quickStatsInTrack(const Activity& activity, const TrackPointVector& track,
                                                      int64_t fromIndex, int64_t toIndex, bool pointAverage,
                                                      KesaAthlete* athlete) const
{
    QuickStatsMemoScope remembered(activity, track, fromIndex, toIndex);
    SummaryValues q = calculateAutomaticPropertiesInTrack(activity, track, fromIndex, toIndex, athlete);
    if (pointAverage) q.averageSpeed = q.lastSpeed;
    if (athlete)
        q.calories = KesaCaloriesForTrackRange(track, calorieValuesForAthlete(athlete, activity.date()), fromIndex,
                                               toIndex);
    const int64_t effectivePower =
        effectivePowerForRange(activity, track, q.averagePower.value_or(0), fromIndex, toIndex, athlete);
    if (effectivePower > 0) q.effectivePower = effectivePower;
    return q;
}

SummaryValues KesaDataCalculations::quickDistancesInTrack(const Activity& activity, const TrackPointVector& track,
                                                          int64_t fromIndex, int64_t toIndex) const
{
    QuickStatsMemoScope remembered(activity, track, fromIndex, toIndex);
    return calculateDistancesInTrack(activity, track, fromIndex, toIndex);
}

int64_t KesaDataCalculations::quickStatsAverageHRFromTrackIndex(const Activity& activity, int64_t fromIndex,
                                                                int64_t toIndex) const
{
    return calculateAutomaticPropertiesInTrack(activity, activity.trackPoints(), fromIndex, toIndex, nullptr)
        .averageHeartrate.value_or(0);
}

bool KesaDataCalculations::findLapBoundariesForIndex(const Activity& activity, int64_t index, int64_t& start,
                                                     int64_t& end)
{
    const TrackPointVector& track = activity.trackPoints();
    const int64_t count = int64_t(track.size());
    if (index < 0 || index >= count) return false;
    start = index;
    while (start > 0 && !track[size_t(start)].isSplitPoint()) --start;
    end = std::min(start + 1, count - 1);
    while (end < count - 1 && !track[size_t(end)].isSplitPoint()) ++end;
    return true;
}

std::optional<SummaryValues> KesaDataCalculations::quickStatsForLapAtTrackIndex(const Activity& activity,
                                                                               int64_t index,
                                                                               KesaAthlete* athlete) const
{
    int64_t start = 0, end = 0;
    if (!findLapBoundariesForIndex(activity, index, start, end)) return std::nullopt;
    return quickStatsInTrack(activity, activity.trackPoints(), start, end, false, athlete);
}

double KesaDataCalculations::gradientAtTrackIndex(const Activity& activity, int64_t index)
{
    const TrackPointVector& track = activity.trackPoints();
    if (index < 0 || index >= int64_t(track.size()) || track.size() < 2) return 0.0;
    const TrackPoint& a = track[size_t(index >= 1 ? index - 1 : 0)];
    const TrackPoint& b = track[size_t(index >= 1 ? index : 1)];
    const double d = a.coordinate().distanceTo(b.coordinate());
    return d != 0 ? (b.altitude() - a.altitude()) / d : 0.0;
}
