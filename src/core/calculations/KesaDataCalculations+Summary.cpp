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


// One pass of the summary over a track range, a step per concern: the channels (heart rate,
// cadence, power and energy) of each interval, the altitude, the distance with its moving window,
// and the speed channel. The steps share nothing but the point; the pass is local to one call.
class SummaryPass {
public:
    SummaryChannel hr, cd, pw;

    explicit SummaryPass(const Activity& activity)
        : m_altitudeNeedsValidCoordinate(activity.hasTrackDataCoordinatesInformation() ||
                                         !activity.hasElevationInformation()),
          m_trackTiming(activity.hasTrackDataAndTimingInformation()),
          m_distanceTiming(!m_trackTiming && activity.hasDistanceAndTimingInformation()),
          m_coordinatesOnly(!m_trackTiming && !m_distanceTiming && activity.hasTrackDataCoordinatesInformation()),
          m_measureByCoordinates(m_trackTiming || m_coordinatesOnly),
          m_untimed(!m_trackTiming && !m_distanceTiming),
          m_speedChannel(activity.hasSpeedAndTimingInformation())
    {
    }

    void addPoint(const TrackPoint& point)
    {
        const bool valid = point.hasValidCoordinate();
        const double altitude = addAltitude(point, valid);
        addDistance(point, valid, altitude);
        addPointSpeed(point);
    }

    // The interval from the previous point: channel values (a heart rate below 20 is noise; a
    // point without a value carries the last one), their moving averages and the energy.
    void addChannelsOfInterval(const TrackPoint& point, const TrackPoint& previous)
    {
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
            if (m_previousPower > 0 && dt > 0) m_energy += double(m_previousPower) * dt;
        }
        if (pw.last >= 0) m_previousPower = pw.last;
    }

    // The speeds and elevation, distances and channel averages of the pass; the durations are
    // the caller's.
    void write(KesaSummaryValues& out, double rawDuration) const
    {
        if (m_speedChannel && m_lastPointSpeed >= 0) {
            out.minSpd = std::min(out.minSpd, m_lowPointSpeed);
            out.maxSpd = m_highPointSpeed;
            out.lastSpd = m_lastPointSpeed;
        } else {
            out.minSpd = std::min(out.minSpd, m_lowWindowSpeed);
            out.maxSpd = m_highWindowSpeed;
            out.lastSpd = m_latestSpeed;
        }
        out.rawDur = rawDuration;
        out.dur = m_movingTime != 0 ? m_movingTime : rawDuration;
        out.dist = m_movingDistance != 0 ? m_movingDistance : m_totalDistance;
        out.rawDist = m_totalDistance;
        out.avgSpd = out.dur != 0 ? out.dist / out.dur : 0.0;
        out.asc = m_ascent;
        out.desc = m_descent;
        out.lowElev = m_lowElev;
        out.highElev = m_highElev;
        out.avgGradient = out.dist != 0 ? (m_lastAltitude - m_firstAltitude.value_or(0.0)) / out.dist : 0.0;
        out.maxGradient = m_maxGradient;
        out.avgHR = hr.average();
        out.avgCD = cd.average();
        out.avgPW = pw.average();
        if (hr.minimum != KesaSummaryValues::kNoMinimum) out.minHR = hr.minimum;
        if (cd.minimum != KesaSummaryValues::kNoMinimum) out.minCD = cd.minimum;
        if (pw.minimum != KesaSummaryValues::kNoMinimum) out.minPW = pw.minimum;
        out.maxHR = hr.maximum;
        out.maxCD = cd.maximum;
        out.maxPW = pw.maximum;
        out.totalEnergy = m_energy;
    }

private:
    // Ascent, descent and the extremes; exactly 0 means no altitude. Answers the point's
    // altitude (0 for none).
    double addAltitude(const TrackPoint& point, bool valid)
    {
        if ((m_altitudeNeedsValidCoordinate && !valid) || point.altitude() == 0) return 0;
        const double altitude = point.altitude();
        if (m_riseReference == 0) {
            m_riseReference = altitude;
        } else {
            const double d = altitude - m_riseReference;
            if (d > 0) m_ascent += d;
            else if (d < 0) m_descent += d;
            if (d != 0) m_riseReference = altitude;
        }
        if (!m_firstAltitude) m_firstAltitude = altitude;
        m_lowElev = std::min(m_lowElev, altitude);
        m_highElev = std::max(m_highElev, altitude);
        m_lastAltitude = altitude;
        return altitude;
    }

    // The distance from the previous measured point, and over moving intervals the window of the
    // ten newest (its speeds and the steepest gradient).
    void addDistance(const TrackPoint& point, bool valid, double altitude)
    {
        const bool measured =
            (m_trackTiming && valid) || (m_distanceTiming && point.isDistanceValid()) || m_coordinatesOnly;
        if (!measured) return;
        if (m_previousMeasured) {
            const double d = point.distanceTo(*m_previousMeasured, m_measureByCoordinates);
            m_totalDistance += d;
            if (!m_previousMeasured->isStop() && !m_untimed)
                addMovingInterval(d, summarySeconds(point, *m_previousMeasured), altitude);
        }
        m_previousMeasured = &point;
    }

    // A moving interval of d metres in dt seconds ending at a point of that altitude (0: none).
    void addMovingInterval(double d, double dt, double altitude)
    {
        if (dt != 0) m_latestSpeed = d / dt;
        SummaryWindowSlot& slot = m_window[size_t(m_movingIntervals % 10)];
        slot = SummaryWindowSlot{d, dt, altitude};
        m_windowDistance += d;
        m_windowTime += dt;
        ++m_movingIntervals;
        if (m_movingIntervals >= 10 && m_windowTime != 0) {
            const double speed = m_windowDistance / m_windowTime;
            m_lowWindowSpeed = std::min(m_lowWindowSpeed, speed);
            m_highWindowSpeed = std::max(m_highWindowSpeed, speed);
        }
        m_movingDistance += d;
        m_movingTime += dt;
        // Leave the nine newest intervals in the window.
        const SummaryWindowSlot& oldest = m_window[size_t(m_movingIntervals % 10)];
        m_windowDistance -= oldest.distance;
        m_windowTime -= oldest.seconds;
        if (m_movingIntervals >= 10 && m_windowDistance != 0 && altitude != 0 && oldest.altitude != 0)
            m_maxGradient = std::max(m_maxGradient, (altitude - oldest.altitude) / m_windowDistance);
    }

    void addPointSpeed(const TrackPoint& point)
    {
        if (!m_speedChannel || !point.speed()) return;
        const double v = point.speedValue();
        m_lastPointSpeed = v;
        m_highPointSpeed = std::max(m_highPointSpeed, v);
        if (v > 0 && v < m_lowPointSpeed) m_lowPointSpeed = v;
    }

    // What the activity's track flags say about its points.
    const bool m_altitudeNeedsValidCoordinate;
    const bool m_trackTiming;
    const bool m_distanceTiming;
    const bool m_coordinatesOnly;
    const bool m_measureByCoordinates;
    const bool m_untimed;
    const bool m_speedChannel;

    double m_ascent = 0, m_descent = 0, m_riseReference = 0;
    std::optional<double> m_firstAltitude;
    double m_lastAltitude = 0;
    double m_lowElev = std::numeric_limits<double>::max();
    double m_highElev = std::numeric_limits<double>::lowest();

    double m_totalDistance = 0, m_movingDistance = 0, m_movingTime = 0;
    double m_latestSpeed = 0;
    double m_lowWindowSpeed = std::numeric_limits<double>::max(), m_highWindowSpeed = 0;
    double m_maxGradient = 0;
    std::array<SummaryWindowSlot, 10> m_window{};
    double m_windowDistance = 0, m_windowTime = 0;
    int64_t m_movingIntervals = 0;
    const TrackPoint* m_previousMeasured = nullptr;

    double m_lastPointSpeed = -1, m_highPointSpeed = 0;
    double m_lowPointSpeed = std::numeric_limits<double>::max();
    int64_t m_previousPower = -1;
    double m_energy = 0;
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
    SummaryPass pass(activity);
    if (startIndex > 0 && startIndex < count)
        fillDataBackwardsUsingTrack(activity, track, startIndex, pass.hr.last, pass.cd.last, pass.pw.last);

    const bool visits = startIndex >= 0 && startIndex < count && startIndex <= endIndex;
    const int64_t lastIndex = visits ? std::min(endIndex, count - 1) : -1;
    for (int64_t i = visits ? startIndex : 0; visits && i <= lastIndex; ++i) {
        const TrackPoint& point = track[size_t(i)];
        if (i > startIndex) pass.addChannelsOfInterval(point, track[size_t(i - 1)]);
        pass.addPoint(point);
    }

    // Elapsed time of the range. Only the whole track falls back to the stored duration (a track
    // without time stamps); a part of the track without elapsed time has none.
    double rawDuration = 0;
    if (visits) {
        rawDuration = summarySeconds(track[size_t(lastIndex)], track[size_t(startIndex)]);
        if (rawDuration == 0 && startIndex == 0 && lastIndex == count - 1 && count > 1)
            rawDuration = activity.duration().value_or(0.0);
    }
    pass.write(out, rawDuration);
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
