// Summary values of a track range and of the whole activity, and the device's own lap totals.

#include "src/core/model/Activity.h"
#include "platform/foundation/VectorState.h"
#include "src/core/calculations/KesaDataCalculations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using platform::Value;

namespace {

double summaryNumber(const platform::ValueDictionary& lap, const char* key)
{
    return lap.value(QString::fromLatin1(key)).toDouble();
}

bool summaryHasKey(const platform::ValueDictionary& lap, const char* key)
{
    return !lap.value(QString::fromLatin1(key)).isNull();
}

double summarySeconds(const TrackPoint& later, const TrackPoint& earlier)
{
    if (!later.hasTimeStamp() || !earlier.hasTimeStamp()) return 0.0;
    return later.timeStamp()->timeIntervalSinceReferenceDate - earlier.timeStamp()->timeIntervalSinceReferenceDate;
}

// One moving interval in the window of the ten newest.
struct SummaryWindowSlot {
    double distance = 0;
    double seconds = 0;
    double altitude = 0;
};

// Per channel: the last-known value carried over the intervals and the sums of its averages.
struct SummaryChannel {
    int64_t last = -1;
    int64_t allSum = 0, allCount = 0;
    int64_t movingSum = 0, movingCount = 0;
    double weightedSum = 0, weightedTime = 0;
    int64_t minimum = KesaSummaryValues::kNoMinimum;
    int64_t maximum = 0;

    // A moving interval of `seconds` that carries the last reading, if there is one. Readings
    // below `lowestMinimum` never become the minimum; a zero reading weighs in the time-weighted
    // average only when `zeroIsWeighted`.
    void addMovingInterval(double seconds, int64_t lowestMinimum, bool zeroIsWeighted)
    {
        if (last < 0) return;
        movingSum += last;
        ++movingCount;
        if (last >= lowestMinimum) minimum = std::min(minimum, last);
        maximum = std::max(maximum, last);
        if (seconds != 0 && (zeroIsWeighted || last > 0)) {
            weightedSum += double(last) * seconds;
            weightedTime += seconds;
        }
    }

    int64_t average() const
    {
        const int64_t sum = movingSum != 0 ? movingSum : allSum;
        const int64_t count = movingCount != 0 ? movingCount : allCount;
        int64_t result = count > 0 ? sum / count : 0;
        if (weightedTime > 0) result = int64_t(std::trunc(weightedSum / weightedTime));
        return result;
    }
};

} // namespace

void KesaDataCalculations::fillDataBackwardsUsingTrack(const Activity& activity, std::span<const TrackPoint> track,
                                                       int64_t startIndex, int64_t& heartRate, int64_t& cadence,
                                                       int64_t& power) const
{
    bool wantHR = activity.hasHeartrateTrackInformation();
    bool wantCD = activity.hasCadenceTrackInformation();
    bool wantPW = activity.hasPowerTrackInformation();
    if (track.empty()) return;
    for (int64_t i = std::min<int64_t>(startIndex, int64_t(track.size()) - 1); i >= 0; --i) {
        if (!wantHR && !wantCD && !wantPW) break;
        const TrackPoint& point = track[size_t(i)];
        if (wantHR && point.isHeartrateValid()) {
            heartRate = point.heartrateValue();
            wantHR = false;
        }
        if (wantCD && point.isCadenceValid()) {
            cadence = point.cadenceValue();
            wantCD = false;
        }
        if (wantPW && point.isPowerValid()) {
            power = point.powerValue();
            wantPW = false;
        }
    }
}

void KesaDataCalculations::calculateAutomaticPropertiesInTrack(const Activity& activity,
                                                               std::span<const TrackPoint> track, int64_t startIndex,
                                                               int64_t endIndex, KesaAthlete* /*athlete*/,
                                                               KesaSummaryValues& out) const
{
    platform::clearUpperVectorState();
    const int64_t count = int64_t(track.size());
    SummaryChannel hr, cd, pw;
    if (startIndex > 0 && startIndex < count) fillDataBackwardsUsingTrack(activity, track, startIndex, hr.last, cd.last, pw.last);

    const bool altitudeNeedsValidCoordinate =
        activity.hasTrackDataCoordinatesInformation() || !activity.hasElevationInformation();
    const bool trackTiming = activity.hasTrackDataAndTimingInformation();
    const bool distanceTiming = !trackTiming && activity.hasDistanceAndTimingInformation();
    const bool coordinatesOnly = !trackTiming && !distanceTiming && activity.hasTrackDataCoordinatesInformation();
    const bool measureByCoordinates = trackTiming || coordinatesOnly;
    const bool untimed = !trackTiming && !distanceTiming;
    const bool speedChannel = activity.hasSpeedAndTimingInformation();

    double ascent = 0, descent = 0, riseReference = 0;
    std::optional<double> firstAltitude;
    double lastAltitude = 0;
    double lowElev = std::numeric_limits<double>::max();
    double highElev = std::numeric_limits<double>::lowest();

    double totalDistance = 0, movingDistance = 0, movingTime = 0;
    double latestSpeed = 0;
    double lowWindowSpeed = std::numeric_limits<double>::max(), highWindowSpeed = 0;
    double maxGradient = 0;
    std::array<SummaryWindowSlot, 10> window{};
    double windowDistance = 0, windowTime = 0;
    int64_t movingIntervals = 0;
    const TrackPoint* previousMeasured = nullptr;

    double lastPointSpeed = -1, highPointSpeed = 0;
    double lowPointSpeed = std::numeric_limits<double>::max();
    int64_t previousPower = -1;
    double energy = 0;

    const bool visits = startIndex >= 0 && startIndex < count && startIndex <= endIndex;
    const int64_t lastIndex = visits ? std::min(endIndex, count - 1) : -1;
    for (int64_t i = visits ? startIndex : 0; visits && i <= lastIndex; ++i) {
        const TrackPoint& point = track[size_t(i)];
        if (i > startIndex) {
            const TrackPoint& previous = track[size_t(i - 1)];
            // Channel values: a heart rate below 20 is noise; a point without a value carries the last one.
            if (point.heartrate() && point.heartrateValue() >= 20) hr.last = point.heartrateValue();
            if (point.cadence() && point.cadenceValue() >= 0) cd.last = point.cadenceValue();
            if (point.power() && point.powerValue() >= 0) pw.last = point.powerValue();
            for (SummaryChannel* c : {&hr, &cd, &pw}) {
                if (c->last < 0) continue;
                c->allSum += c->last;
                ++c->allCount;
            }
            if (!previous.isStop()) {
                const double dt = previous.hasTimeStamp() ? summarySeconds(point, previous) : 0.0;
                hr.addMovingInterval(dt, 20, true);
                cd.addMovingInterval(dt, 0, false); // a zero cadence stays out of the weighted average
                pw.addMovingInterval(dt, 0, true);
                if (previousPower > 0 && dt > 0) energy += double(previousPower) * dt;
            }
            if (pw.last >= 0) previousPower = pw.last;
        }

        // Altitude: exactly 0 means none.
        const bool valid = point.hasValidCoordinate();
        double altitude = 0;
        if (!(altitudeNeedsValidCoordinate && !valid) && point.altitude() != 0) {
            altitude = point.altitude();
            if (riseReference == 0) {
                riseReference = altitude;
            } else {
                const double d = altitude - riseReference;
                if (d > 0) ascent += d;
                else if (d < 0) descent += d;
                if (d != 0) riseReference = altitude;
            }
            if (!firstAltitude) firstAltitude = altitude;
            lowElev = std::min(lowElev, altitude);
            highElev = std::max(highElev, altitude);
            lastAltitude = altitude;
        }

        // Distance and the moving window.
        const bool measured = (trackTiming && valid) || (distanceTiming && point.isDistanceValid()) || coordinatesOnly;
        if (measured) {
            if (previousMeasured) {
                const double d = point.distanceTo(*previousMeasured, measureByCoordinates);
                totalDistance += d;
                if (!previousMeasured->isStop() && !untimed) {
                    const double dt = summarySeconds(point, *previousMeasured);
                    if (dt != 0) latestSpeed = d / dt;
                    SummaryWindowSlot& slot = window[size_t(movingIntervals % 10)];
                    slot = SummaryWindowSlot{d, dt, altitude};
                    windowDistance += d;
                    windowTime += dt;
                    ++movingIntervals;
                    if (movingIntervals >= 10 && windowTime != 0) {
                        const double speed = windowDistance / windowTime;
                        lowWindowSpeed = std::min(lowWindowSpeed, speed);
                        highWindowSpeed = std::max(highWindowSpeed, speed);
                    }
                    movingDistance += d;
                    movingTime += dt;
                    // Leave the nine newest intervals in the window.
                    const SummaryWindowSlot& oldest = window[size_t(movingIntervals % 10)];
                    windowDistance -= oldest.distance;
                    windowTime -= oldest.seconds;
                    if (movingIntervals >= 10 && windowDistance != 0 && altitude != 0 && oldest.altitude != 0)
                        maxGradient = std::max(maxGradient, (altitude - oldest.altitude) / windowDistance);
                }
            }
            previousMeasured = &point;
        }

        if (speedChannel && point.speed()) {
            const double v = point.speedValue();
            lastPointSpeed = v;
            highPointSpeed = std::max(highPointSpeed, v);
            if (v > 0 && v < lowPointSpeed) lowPointSpeed = v;
        }
    }

    if (speedChannel && lastPointSpeed >= 0) {
        out.minSpd = std::min(out.minSpd, lowPointSpeed);
        out.maxSpd = highPointSpeed;
        out.lastSpd = lastPointSpeed;
    } else {
        out.minSpd = std::min(out.minSpd, lowWindowSpeed);
        out.maxSpd = highWindowSpeed;
        out.lastSpd = latestSpeed;
    }

    // Elapsed time of the range. Only the whole track falls back to the stored duration (a track
    // without time stamps); a part of the track without elapsed time has none.
    double rawDuration = 0;
    if (visits) {
        rawDuration = summarySeconds(track[size_t(lastIndex)], track[size_t(startIndex)]);
        if (rawDuration == 0 && startIndex == 0 && lastIndex == count - 1 && count > 1)
            rawDuration = activity.duration().value_or(0.0);
    }
    out.rawDur = rawDuration;
    out.dur = movingTime != 0 ? movingTime : rawDuration;
    out.dist = movingDistance != 0 ? movingDistance : totalDistance;
    out.rawDist = totalDistance;
    out.avgSpd = out.dur != 0 ? out.dist / out.dur : 0.0;
    out.asc = ascent;
    out.desc = descent;
    out.lowElev = lowElev;
    out.highElev = highElev;
    out.avgGradient = out.dist != 0 ? (lastAltitude - firstAltitude.value_or(0.0)) / out.dist : 0.0;
    out.maxGradient = maxGradient;
    out.avgHR = hr.average();
    out.avgCD = cd.average();
    out.avgPW = pw.average();
    if (hr.minimum != KesaSummaryValues::kNoMinimum) out.minHR = hr.minimum;
    if (cd.minimum != KesaSummaryValues::kNoMinimum) out.minCD = cd.minimum;
    if (pw.minimum != KesaSummaryValues::kNoMinimum) out.minPW = pw.minimum;
    out.maxHR = hr.maximum;
    out.maxCD = cd.maximum;
    out.maxPW = pw.maximum;
    out.totalEnergy = energy;
}

void KesaDataCalculations::calculateOriginalLapDataPropertiesForLap(const Activity& activity, int64_t lap,
                                                                    KesaDeviceLapValues& v) const
{
    const auto& laps = activity.originalLapData();
    if (!laps) return;
    double hrSum = 0, cdSum = 0, pwSum = 0;
    int64_t position = 0;
    for (const Value& item : *laps) {
        ++position;
        if (lap != -1 && lap != position) continue;
        if (!item.isDictionary()) continue;
        const platform::ValueDictionary& d = item.toDictionary();
        const double time = summaryNumber(d, "totalTime");
        v.dur += time;
        v.dist += summaryNumber(d, "distance");
        v.totalAscent += summaryNumber(d, "totalAscent");
        v.totalDescent += summaryNumber(d, "totalDescent");
        v.cal += int64_t(summaryNumber(d, "calories"));
        v.maxSpd = std::max(v.maxSpd, summaryNumber(d, "maxSpeed"));
        v.maxHR = std::max(v.maxHR, int64_t(summaryNumber(d, "maxHeartrate")));
        v.maxCD = std::max(v.maxCD, int64_t(summaryNumber(d, "maxCadence")));
        v.maxPW = std::max(v.maxPW, int64_t(summaryNumber(d, "maxPower")));
        hrSum += summaryNumber(d, "avgHeartrate") * time;
        cdSum += summaryNumber(d, "avgCadence") * time;
        pwSum += summaryNumber(d, "avgPower") * time;
        v.hasExerciseData = summaryHasKey(d, "exerciseGroup") || summaryHasKey(d, "numberOfExerciseUnits")
                            || summaryHasKey(d, "exerciseDescription") || summaryHasKey(d, "isActiveExercise");
        if (summaryHasKey(d, "exerciseGroup")) v.exerciseGroup = int64_t(summaryNumber(d, "exerciseGroup"));
        if (summaryHasKey(d, "numberOfExerciseUnits")) v.numberOfExerciseUnits = summaryNumber(d, "numberOfExerciseUnits");
        if (summaryHasKey(d, "isActiveExercise")) v.isActiveExercise = summaryNumber(d, "isActiveExercise") != 0;
        if (summaryHasKey(d, "exerciseDescription"))
            v.exerciseDescription = d.value(QStringLiteral("exerciseDescription")).toString();
    }
    if (v.dur > 0) {
        v.avgHR = int64_t(std::trunc(hrSum / v.dur));
        v.avgCD = int64_t(std::trunc(cdSum / v.dur));
        v.avgPW = int64_t(std::trunc(pwSum / v.dur));
    }
}

void KesaDataCalculations::overloadPropertiesUsingOriginalLapDataForLap(const Activity& activity, int64_t lap,
                                                                        KesaSummaryValues& s, int64_t& calories,
                                                                        KesaDeviceLapValues& exercise) const
{
    KesaDeviceLapValues d;
    calculateOriginalLapDataPropertiesForLap(activity, lap, d);
    if (d.dist > 0) s.dist = s.rawDist = d.dist;
    if (d.dur > 0) s.dur = s.rawDur = d.dur;
    if (d.maxSpd > 0) s.maxSpd = d.maxSpd;
    if (d.avgHR > 0) s.avgHR = d.avgHR;
    if (d.avgCD > 0) s.avgCD = d.avgCD;
    if (d.avgPW > 0) s.avgPW = d.avgPW;
    if (d.maxHR > 0) s.maxHR = d.maxHR;
    if (d.maxCD > 0) s.maxCD = d.maxCD;
    if (d.maxPW > 0) s.maxPW = d.maxPW;
    if (d.totalAscent > 0) s.asc = d.totalAscent;
    if (d.cal > 0) calories = d.cal;
    if (d.totalDescent != 0) s.desc = -std::fabs(d.totalDescent);
    if (d.dur > 0 && d.dist > 0) s.avgSpd = d.dist / d.dur;
    if (d.hasExerciseData) {
        exercise.hasExerciseData = true;
        exercise.exerciseGroup = d.exerciseGroup;
        exercise.isActiveExercise = d.isActiveExercise;
        exercise.exerciseDescription = d.exerciseDescription;
        exercise.numberOfExerciseUnits = d.numberOfExerciseUnits;
    }
}

void KesaDataCalculations::updateAutomaticPropertiesWithAthlete(Activity& activity, KesaAthlete* athlete,
                                                                const QSet<QString>* keys)
{
    const TrackPointVector& track = activity.trackPoints();
    KesaSummaryValues s;
    calculateAutomaticPropertiesInTrack(activity, track, 0, int64_t(track.size()) - 1, athlete, s);
    int64_t calories = 0;
    if (activity.usesOriginalLapData()) {
        KesaDeviceLapValues exercise;
        overloadPropertiesUsingOriginalLapDataForLap(activity, -1, s, calories, exercise);
    }
    const auto wanted = [keys](const char* key) { return !keys || keys->contains(QString::fromLatin1(key)); };
    if (wanted("duration")) activity.setDuration(s.dur);
    if (wanted("rawDuration")) activity.setRawDuration(s.rawDur);
    if (wanted("distance")) activity.setDistance(s.dist);
    if (wanted("rawDistance")) activity.setRawDistance(s.rawDist);
    if (wanted("minSpeed") && s.hasMinSpeed()) activity.setMinSpeed(s.minSpd);
    if (wanted("maxSpeed")) activity.setMaxSpeed(s.maxSpd);
    if (wanted("averageSpeed")) activity.setAverageSpeed(s.avgSpd);
    if (wanted("ascent")) activity.setAscent(s.asc);
    if (wanted("descent")) activity.setDescent(s.desc);
    if (wanted("averageHeartrate")) activity.setAverageHeartrate(s.avgHR);
    if (wanted("minHeartrate") && s.hasMinHeartrate()) activity.setMinHeartrate(s.minHR);
    if (wanted("maxHeartrate")) activity.setMaxHeartrate(s.maxHR);
    if (wanted("averageCadence")) activity.setAverageCadence(s.avgCD);
    if (wanted("minCadence") && s.hasMinCadence()) activity.setMinCadence(s.minCD);
    if (wanted("maxCadence")) activity.setMaxCadence(s.maxCD);
    if (wanted("averagePower")) activity.setAveragePower(s.avgPW);
    if (wanted("minPower") && s.hasMinPower()) activity.setMinPower(s.minPW);
    if (wanted("maxPower")) activity.setMaxPower(s.maxPW);
    if (wanted("totalEnergy")) activity.setTotalEnergy(s.totalEnergy);
    if (wanted("calories") && calories > 0) activity.setCalories(calories);
}
