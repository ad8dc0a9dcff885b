// The recalculation of an activity's derived values, its altitude preparation and split cleanup,
// and the calls into the training-load, best-effort and estimated-power calculations.

#include "BRFramework/geo/BRGeodesicDistanceMemo.h"
#include "BRFramework/geo/BRGeodesy.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/calculations/KesaBestEfforts.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/calculations/KesaElevationSmoother.h"
#include "src/core/calculations/KesaEstimatedPower.h"
#include "src/core/calculations/KesaTrainingLoad.h"

#include <algorithm>
#include <vector>

// Turns a track or a typed-in summary into an activity's derived values. A full recalculation
// settles altitudes first, then alternates stop marking with the summary, then finds peaks, thins
// split markers, prepares laps, works out segments and presets the type; each stage reads what
// earlier ones left on the activity and its points, so the order matters. Activities without a
// usable track take a shorter path that derives speeds and fills missing extremes from averages.
// Training load, best efforts and estimated power are passed on to their own calculations.
KesaDataCalculations& KesaDataCalculations::shared()
{
    static KesaDataCalculations calculations;
    return calculations;
}

void KesaDataCalculations::calculatePropertiesForAthlete(Activity& activity, KesaAthlete* athlete,
                                                         KesaDocumentPreferences* preferences, bool calculateEffort)
{
    calculatePropertiesForAthlete(activity, athlete, preferences, calculateEffort, true);
}

// Chooses the path by the data present. A track that exists but is not in memory is loaded first;
// an activity with no track, or with a single point, is handled from its summary alone, and there
// calculateEffort and calculateProperties have no influence.
void KesaDataCalculations::calculatePropertiesForAthlete(Activity& activity, KesaAthlete* athlete,
                                                         KesaDocumentPreferences* preferences, bool calculateEffort,
                                                         bool calculateProperties)
{
    if (activity.hasTrackData() && !activity.isTrackLoaded()) activity.makeTrackAvailableImmediately();
    if (!activity.hasTrackData() || activity.isSinglePointActivity()) {
        calculateTrackLessPropertiesForAthlete(activity, athlete, preferences);
        return;
    }
    // Without its points the track's summary would come out as zeros: leave the values alone.
    if (!activity.isTrackLoaded()) return;
    calculatePropertiesUsingTrackDataForAthlete(activity, athlete, preferences, calculateEffort, calculateProperties);
}

void KesaDataCalculations::calculatePropertiesUsingTrackDataForAthlete(Activity& activity, KesaAthlete* athlete,
                                                                       KesaDocumentPreferences* preferences,
                                                                       bool calculateEffort, bool calculateProperties)
{
    // The steps below walk the track several times, measuring each step from either end (the
    // summary from the later point, stops, smoothing and peaks from the earlier one); each of
    // these distances is worked out once.
    BRGeodesicDistanceMemo distances(2 * size_t(std::max<int64_t>(0, activity.numberOfTrackPoints())));
    // Those steps are the ones between neighbouring points with a position (the summary measures
    // them only when it is worked out): measured up front on the block helpers, the walks find them.
    std::vector<double> latitudes, longitudes;
    latitudes.reserve(activity.trackPoints().size());
    longitudes.reserve(activity.trackPoints().size());
    for (const TrackPoint& point : activity.trackPoints()) {
        // Points without a position are dropped before pairing, so the remembered step runs from
        // the last positioned point to the next one across the gap. The stop and peak walks
        // measure the same pairs.
        if (!point.hasValidCoordinate()) continue;
        latitudes.push_back(point.latitude());
        longitudes.push_back(point.longitude());
    }
    BRVincentyRememberSteps(distances, latitudes, longitudes, calculateProperties);
    if (activity.usesElevationCorrection())
        smoothenAltitudes(activity);
    else
        moveRawAltitudesToAltitudes(activity);

    // Altitudes are settled by now whichever branch ran. With calculateProperties false the stop
    // marks and the summary stay as they were, and the steps further down work from those.
    if (calculateProperties) {
        if (activity.usesStopDetection() && activity.hasTrackFlag(TrackFlagCoordinatesAndTiming)) {
            bool hasLongIntervals = false;
            // The first pass does not use the maximum speed, because the stored one may still come
            // from an earlier calculation. The summary that follows refreshes it for the next
            // pass.
            findStopsWithThreshold(activity, kStopThreshold, false, &hasLongIntervals);
            updateAutomaticPropertiesWithAthlete(activity, athlete);
            if (hasLongIntervals) {
                // The maximum speed of the first pass tells implausibly fast gaps apart.
                findStopsWithThreshold(activity, kStopThreshold, true, &hasLongIntervals);
                updateAutomaticPropertiesWithAthlete(activity, athlete);
            }
            // A slow activity is searched again with its own threshold. Each search clears the
            // marks of the one before, so the last pass alone decides the stops, and the summary
            // has to be worked out again after it. A missing average speed counts as 0 and also
            // leads here.
            if (activity.averageSpeed().value_or(0.0) <= kSlowActivitySpeed) {
                findStopsWithThreshold(activity, kSlowStopThreshold, true, &hasLongIntervals);
                updateAutomaticPropertiesWithAthlete(activity, athlete);
            }
        } else {
            // Without stop detection the speed-based marks go, but pauses that end at a forced
            // stop are marked again, so the summary still sees them.
            clearAllStops(activity);
            updateAutomaticPropertiesWithAthlete(activity, athlete);
        }
        // Calories the device recorded win over the heart-rate estimate.
        if (!(activity.usesOriginalLapData() && activity.calories().value_or(0) != 0))
            calculateCaloriesForAthlete(activity, athlete);
    }
    // The peak search reads the prepared altitudes and skips points marked as stops, so it must
    // follow both steps.
    calculatePeaks(activity);
    // Splits are thinned before the laps are prepared, so that code reading the split markers from
    // here on sees the cleaned ones.
    cleanupSplits(activity);
    activity.prepareLapsWithAthlete(athlete, this);
    calculateSegmentsWithAthlete(activity, athlete);
    calculateHeartrateVariability(activity);
    // The type guess reads distance, duration, climb and the best 1000 m segment, so it waits
    // until the summary and the segments are done.
    presetActivityType(activity);
    if (calculateEffort) calculateEffortWithAthlete(activity, athlete, preferences);
}

// The shorter run for a track whose points are already prepared: altitudes, stop marks, splits,
// heart-rate variability and the activity type are left as they are. Unlike the full run, it calls
// the calorie calculation without first looking for calories recorded by the device.
void KesaDataCalculations::calculateSimplifiedPropertiesUsingTrackDataForAthlete(Activity& activity,
                                                                                 KesaAthlete* athlete,
                                                                                 KesaDocumentPreferences* preferences,
                                                                                 bool calculateEffort)
{
    updateAutomaticPropertiesWithAthlete(activity, athlete);
    calculateCaloriesForAthlete(activity, athlete);
    calculatePeaks(activity);
    activity.prepareLapsWithAthlete(athlete, this);
    calculateSegmentsWithAthlete(activity, athlete);
    if (calculateEffort) calculateEffortWithAthlete(activity, athlete, preferences);
}

void KesaDataCalculations::calculateTrackLessPropertiesForAthlete(Activity& activity, KesaAthlete* athlete,
                                                                  KesaDocumentPreferences* /*preferences*/)
{
    // A raw duration is filled in only when missing or 0, while the raw distance is overwritten on
    // every run, so it follows an edited distance.
    if (activity.rawDuration().value_or(0.0) == 0) activity.setRawDuration(activity.duration());
    activity.setRawDistance(activity.distance());
    const double duration = activity.duration().value_or(0.0);
    // With 10000 m in 2500 s the speed is 4 m/s. A duration of 0 or none gives no speed at all,
    // which avoids the division and clears an average left from before.
    const std::optional<double> speed =
        duration != 0 ? std::optional<double>(activity.distance().value_or(0.0) / duration) : std::nullopt;
    activity.setAverageSpeed(speed);
    if (activity.minSpeed().value_or(0.0) == 0) activity.setMinSpeed(speed);
    if (activity.maxSpeed().value_or(0.0) == 0) activity.setMaxSpeed(speed);
    // Treats a stored 0 like a missing value and puts the average in its place; other values stay.
    // With an average heart rate of 140, a missing maximum becomes 140, while a recorded maximum
    // of 171 is kept. If the average is missing too, the setter receives an empty value.
    const auto fill = [](std::optional<int64_t> value, std::optional<int64_t> average, auto setter) {
        if (value.value_or(0) == 0) setter(average);
    };
    fill(activity.minHeartrate(), activity.averageHeartrate(), [&](auto v) { activity.setMinHeartrate(v); });
    fill(activity.maxHeartrate(), activity.averageHeartrate(), [&](auto v) { activity.setMaxHeartrate(v); });
    fill(activity.minCadence(), activity.averageCadence(), [&](auto v) { activity.setMinCadence(v); });
    fill(activity.maxCadence(), activity.averageCadence(), [&](auto v) { activity.setMaxCadence(v); });
    fill(activity.minPower(), activity.averagePower(), [&](auto v) { activity.setMinPower(v); });
    fill(activity.maxPower(), activity.averagePower(), [&](auto v) { activity.setMaxPower(v); });
    presetActivityType(activity);
    activity.prepareLapsWithAthlete(athlete, this);
}

// ---------------------------------------------------------------------------------------------
// Altitudes

void KesaDataCalculations::smoothenAltitudes(Activity& activity)
{
    TrackPointVector* track = activity.mutableTrack();
    if (!track || track->empty()) return;
    // The position-based route below writes recorded altitudes only to points with a position, so
    // the others are set to 0 here rather than keeping a value from an earlier run.
    zeroInvalidCoordinateAltitudes(activity);
    // A track with recorded elevation but no coordinates gives no distances to smooth over, so it
    // gets a moving average by sample count instead.
    if (!activity.hasTrackFlag(TrackFlagCoordinates) && activity.hasTrackFlag(TrackFlagRawElevation)) {
        simpleSmoothenAltitudes(activity);
    } else {
        // Points the smoother leaves alone (too few with a position) keep their recorded altitude.
        moveRawAltitudesToAltitudes(activity);
        smoothenTrack(*track);
    }
}

void KesaDataCalculations::smoothenTrack(TrackPointVector& track)
{
    KesaElevationSmoother().smoothenTrack(track);
}

// Replaces the working altitude with the recorded one. Points without a position are skipped and
// keep the altitude they had; an activity without a track is left untouched.
void KesaDataCalculations::moveRawAltitudesToAltitudes(Activity& activity)
{
    if (TrackPointVector* track = activity.mutableTrack())
        for (TrackPoint& point : *track)
            if (point.hasValidCoordinate()) point.setAltitude(point.altitudeRaw());
}

void KesaDataCalculations::zeroInvalidCoordinateAltitudes(Activity& activity)
{
    if (TrackPointVector* track = activity.mutableTrack())
        for (TrackPoint& point : *track)
            if (!point.hasValidCoordinate()) point.setAltitude(0);
}

double KesaDataCalculations::firstNonZeroAltitudeRaw(const Activity& activity)
{
    return KesaElevationSmoother::firstNonZeroAltitudeRawInTrack(activity.trackPoints());
}

void KesaDataCalculations::simpleSmoothenAltitudes(Activity& activity)
{
    TrackPointVector* track = activity.mutableTrack();
    if (!track) return;
    // False only for a track with raw elevation and no coordinates, which is the case
    // smoothenAltitudes sends here; then points without a position take part too.
    const bool onlyValid = activity.hasTrackFlag(TrackFlagCoordinates) || !activity.hasTrackFlag(TrackFlagRawElevation);
    std::vector<TrackPoint*> considered;
    std::vector<double> values;
    for (TrackPoint& point : *track) {
        if (onlyValid && !point.hasValidCoordinate()) continue;
        double v = point.altitudeRaw();
        // A recorded 0 is taken as a missing sample and repeats the value before it: 312, 0, 0,
        // 315 is smoothed as 312, 312, 312, 315. Zeros at the start have nothing before them and
        // ask for the first usable altitude of the track.
        if (v == 0) {
            v = values.empty() ? 0.0 : values.back();
            if (v == 0) v = firstNonZeroAltitudeRaw(activity);
        }
        // The pointers stay good because the track is not resized while they are held. Both lists
        // grow together, so entry i of one belongs to entry i of the other.
        considered.push_back(&point);
        values.push_back(v);
    }
    if (values.size() > 10) {
        // A factor of 10 averages 19 samples, nine on each side of the point. The call also pads
        // the values list itself, so the loop below counts by the considered points.
        const std::vector<double> smoothed = simpleSmoothenedCopyOfValues(values, 10);
        for (size_t i = 0; i < considered.size(); ++i) considered[i]->setAltitude(smoothed[i]);
    } else {
        // Too few samples to smooth: work with the recorded altitudes rather than none at all.
        for (TrackPoint* point : considered) point->setAltitude(point->altitudeRaw());
    }
}

// Centred moving average with one result per input value. The ends are padded with copies of the
// first and last value so that each window is full. With a factor of 2, the values 9, 12, 18
// become 9, 9, 12, 18, 18 and give 10, 13, 16. The padding is inserted into the caller's vector
// and stays there.
std::vector<double> KesaDataCalculations::simpleSmoothenedCopyOfValues(std::vector<double>& values, int smoothFactor)
{
    const size_t m = values.size();
    if (m == 0 || smoothFactor < 1) return values;
    const size_t pad = size_t(smoothFactor - 1);
    // Both end values are copied before the inserts, which shift the elements and may move the
    // storage.
    const double first = values.front(), last = values.back();
    values.insert(values.begin(), pad, first);
    values.insert(values.end(), pad, last);
    const size_t width = 2 * pad + 1;
    std::vector<double> result(m);
    double sum = 0;
    for (size_t i = 0; i < width; ++i) sum += values[i];
    for (size_t k = 0; k < m; ++k) {
        // The window slides by adding the value that enters and taking off the one that leaves, so
        // the cost does not grow with the factor. For the last k the entering index is the final
        // padded element.
        if (k > 0) sum += values[k + width - 1] - values[k - 1];
        result[k] = sum / double(width);
    }
    return result;
}

void KesaDataCalculations::cleanupSplits(Activity& activity)
{
    TrackPointVector* trackPtr = activity.mutableTrack();
    if (!trackPtr) return;
    TrackPointVector& track = *trackPtr;
    const size_t count = track.size();
    const size_t splits = size_t(std::count_if(track.begin(), track.end(), [](const TrackPoint& p) { return p.isSplitPoint(); }));
    // When at least half of the points are splits, the markers are left alone: 3 of 6 stay as they
    // are, 3 of 7 are cleaned. An empty track also returns here.
    if (2 * splits >= count) return;
    bool previousWasSplit = false;
    for (TrackPoint& point : track) {
        // The flag is read before it is cleared, so a whole run of splits shrinks to its first
        // point: of splits at 4, 5 and 6 only 4 remains. Comparing with the cleared flag would let
        // 6 survive.
        const bool split = point.isSplitPoint();
        if (split && previousWasSplit) point.setIsSplitPoint(false);
        previousWasSplit = split;
    }
    int plainPoints = 0;
    // Walks back from the end and removes splits until two plain points have been passed, so no
    // tiny lap is left at the finish. In a track of ten points a split at index 8 goes, while one
    // at index 7 stays.
    for (size_t i = count; i-- > 0;) {
        if (track[i].isSplitPoint()) {
            track[i].setIsSplitPoint(false);
        } else if (++plainPoints >= 2) {
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The athlete's values on the activity's date

KesaCalorieAthleteValues KesaDataCalculations::calorieValuesForAthlete(const KesaAthlete* athlete,
                                                                      std::optional<platform::Date> date)
{
    KesaCalorieAthleteValues values;
    // Without an athlete the defaults are returned. Without a history entry for the date, only
    // weight and VO2max keep their defaults.
    if (!athlete) return values;
    values.gender = athlete->gender();
    values.age = athlete->ageOn(date);
    if (const KesaAthlete::ItemPtr item = athlete->historyItemForDate(date)) {
        values.weight = item->weight().value_or(0.0);
        // The log keeps VO2max as a whole number.
        values.vo2max = double(int64_t(item->VO2max().value_or(0.0)));
    }
    return values;
}

// ---------------------------------------------------------------------------------------------
// Training load, best efforts and estimated power live in their own calculations; these are the
// calls into them.

int64_t KesaDataCalculations::effectivePowerForRange(const Activity& activity, const TrackPointVector& track,
                                                     int64_t averagePower, int64_t fromIndex, int64_t toIndex,
                                                     KesaAthlete* athlete) const
{
    return KesaTrainingLoad::effectivePowerWithTrack(activity, track, double(averagePower), fromIndex, toIndex, athlete);
}

void KesaDataCalculations::calculateEffortWithAthlete(Activity& activity, KesaAthlete* athlete,
                                                      KesaDocumentPreferences* preferences)
{
    KesaDocumentServices* document = activity.kesaData();
    // An activity that belongs to no document is calculated with assignment 0.
    const int32_t assignment = document ? document->intensityAssignmentForActivity(activity) : 0;
    KesaTrainingLoad::calculateEffortWithAthlete(activity, athlete, preferences, assignment);
}

void KesaDataCalculations::calculateSegmentsWithAthlete(Activity& activity, KesaAthlete* athlete)
{
    KesaBestEfforts::calculateSegmentsWithAthlete(activity, athlete);
}

void KesaDataCalculations::calculatePower(Activity& activity)
{
    KesaEstimatedPower::calculatePower(activity);
}

void KesaDataCalculations::resetPower(Activity& activity)
{
    KesaEstimatedPower::resetPower(activity);
}

void KesaDataCalculations::addPowerSegments(Activity& activity)
{
    KesaBestEfforts::addPowerSegments(activity);
}

void KesaDataCalculations::removePowerSegments(Activity& activity)
{
    KesaBestEfforts::removePowerSegments(activity);
}
