// Lap values and quick statistics of track ranges.

#include "src/core/model/Activity.h"
#include "src/core/calculations/KesaDataCalculations.h"

#include <algorithm>
#include <cmath>

void KesaDataCalculations::updatePropertiesForLap(Activity& activity, LapMetrics& lap, KesaAthlete* athlete)
{
    const int64_t start = lap.trackStartIndex();
    const int64_t end = lap.trackEndIndex();
    KesaSummaryValues s;
    int64_t calories = 0;
    int64_t effectivePower = 0;
    KesaDeviceLapValues exercise;
    if (start < 0 || end < start) {
        // No track range: the device's lap summary is all there is.
        s.minSpd = std::numeric_limits<double>::max();
        overloadPropertiesUsingOriginalLapDataForLap(activity, lap.lapNumber(), s, calories, exercise);
    } else {
        const TrackPointVector& track = activity.trackPoints();
        calculateAutomaticPropertiesInTrack(activity, track, start, end, athlete, s);
        effectivePower = effectivePowerForRange(activity, track, s.avgPW, start, end, athlete);
        if (activity.usesOriginalLapData())
            overloadPropertiesUsingOriginalLapDataForLap(activity, lap.lapNumber(), s, calories, exercise);
    }

    lap.setDuration(s.dur);
    lap.setRawDuration(s.rawDur);
    lap.setDistance(s.dist);
    lap.setRawDistance(s.rawDist);
    if (s.hasMinSpeed()) lap.setMinSpeed(s.minSpd);
    lap.setMaxSpeed(s.maxSpd);
    lap.setAverageSpeed(s.avgSpd);
    lap.setAscent(s.asc);
    lap.setDescent(s.desc);
    lap.setAverageHeartrate(s.avgHR);
    lap.setAverageCadence(s.avgCD);
    lap.setAveragePower(s.avgPW);
    if (s.hasMinHeartrate()) lap.setMinHeartrate(s.minHR);
    if (s.hasMinCadence()) lap.setMinCadence(s.minCD);
    if (s.hasMinPower()) lap.setMinPower(s.minPW);
    lap.setMaxHeartrate(s.maxHR);
    lap.setMaxCadence(s.maxCD);
    lap.setMaxPower(s.maxPW);
    lap.setTotalEnergy(std::trunc(s.totalEnergy));
    lap.setEffectivePower(effectivePower);
    lap.setCalories(calories);
    if ((!activity.usesOriginalLapData() || calories == 0) && athlete)
        lap.setCalories(calculateCaloriesForAthlete(activity, athlete, start, end));
    if (exercise.hasExerciseData) {
        lap.setExerciseGroup(exercise.exerciseGroup);
        lap.setNumberOfExerciseUnits(exercise.numberOfExerciseUnits);
        lap.setIsActiveExercise(exercise.isActiveExercise);
        lap.setExerciseDescription(exercise.exerciseDescription);
    }
}

KesaQuickStats KesaDataCalculations::quickStatsInTrack(const Activity& activity, const TrackPointVector& track,
                                                       int64_t fromIndex, int64_t toIndex, bool pointAverage,
                                                       KesaAthlete* athlete) const
{
    KesaSummaryValues s;
    calculateAutomaticPropertiesInTrack(activity, track, fromIndex, toIndex, athlete, s);
    KesaQuickStats q;
    q.duration = s.dur;
    q.distance = s.dist;
    q.rawDistance = s.rawDist;
    q.averageSpeed = pointAverage ? s.lastSpd : s.avgSpd;
    q.maxSpeed = s.maxSpd;
    q.ascent = s.asc;
    q.descent = s.desc;
    q.lowElev = s.lowElev;
    q.highElev = s.highElev;
    q.avgGradient = s.avgGradient;
    q.maxGradient = s.maxGradient;
    q.averageHR = s.avgHR;
    q.averageCadence = s.avgCD;
    q.averagePower = s.avgPW;
    q.energy = s.totalEnergy;
    if (athlete)
        q.calories = KesaCaloriesForTrackRange(track, calorieValuesForAthlete(athlete, activity.date()), fromIndex,
                                               toIndex);
    const int64_t effectivePower = effectivePowerForRange(activity, track, s.avgPW, fromIndex, toIndex, athlete);
    if (effectivePower > 0) q.effectivePower = effectivePower;
    return q;
}

int64_t KesaDataCalculations::quickStatsAverageHRFromTrackIndex(const Activity& activity, int64_t fromIndex,
                                                                int64_t toIndex) const
{
    KesaSummaryValues s;
    calculateAutomaticPropertiesInTrack(activity, activity.trackPoints(), fromIndex, toIndex, nullptr, s);
    return s.avgHR;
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

std::optional<KesaQuickStats> KesaDataCalculations::quickStatsForLapAtTrackIndex(const Activity& activity,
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
