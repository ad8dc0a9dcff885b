/*
 * Rates an activity against the athlete's logged thresholds and stores the result on the activity.
 * The effort functions run in a fixed order: TRIMP, intensity, then the stress level, each of
 * which can feed the next. Intensity is picked by assignment: runs and power go through the
 * fourth-power mean of a split series, while swims and TRIMP use the activity's summary values
 * alone. Working in the other direction, the update functions take the activity's best segments
 * and write them to the athlete's log as new thresholds.
 */
#include "src/core/calculations/KesaTrainingLoad.h"

#include "src/core/model/Activity.h"
#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/KesaCharting.h"
#include "src/core/settings/KesaDocumentChartConfigurationItem.h"
#include "src/core/units/Units.h"

#include <cmath>

namespace KesaTrainingLoad {

namespace {

// The cruncher's speeds are km/h.
constexpr double kTrainingLoadKmhToMs = 1.0 / units::kKilometresPerHourPerMetrePerSecond;
constexpr double kTrainingLoadSplitSeconds = 30;
// A lower threshold replaces a higher one only when that was set at least 14 days earlier.
constexpr double kTrainingLoadThresholdLoweringAge = 14 * 86400;
constexpr double kTrainingLoadTrimpHour = 3600;
constexpr double kTrainingLoadPowerMinutes = 1200;
constexpr double kTrainingLoadMinimumFlatDistance = 2500;

// Gives callers a track in every case. The empty one is static, so the returned reference stays
// valid after the call.
const TrackPointVector& trainingLoadTrack(const Activity& activity)
{
    static const TrackPointVector empty;
    return activity.track() ? *activity.track() : empty;
}

// A missing threshold becomes 0, which the intensity calculation treats as having no threshold.
double trainingLoadValue(const std::optional<double>& value) { return value.value_or(0); }

} // namespace

double calculateTrainingStressLevelWithTrainingIntensity(const Activity& activity, double trainingIntensity,
                                                         int32_t intensityAssignment)
{
    // Two hours at an intensity of 0.8 give 2 × 0.64 × 100 = 128; one hour of swimming at 0.8
    // gives 0.512 × 100 = 51.2. A missing duration gives 0.
    const double hours = activity.duration().value_or(0) / 3600;
    const double power = intensityAssignment == KesaIntensityAssignmentSwimPace ? 3 : 2;
    return hours * std::pow(trainingIntensity, power) * 100;
}

double calculateTrainingIntensityWithTrack(const Activity& activity, const TrackPointVector& track,
                                           KesaAthlete* athlete, int32_t chartType, double threshold,
                                           double pointFactor, int64_t startIndex, int64_t endIndex,
                                           double* normalizedValue)
{
    const std::vector<BRChartPoint> splits =
        KesaActivitySeriesSource::sharedSeriesForActivity(activity, track, athlete)
            ->splits(KesaChartBasisTime, kTrainingLoadSplitSeconds, chartType, startIndex, endIndex);
    // Leaves before *normalizedValue is written, so a caller can preset a marker such as -1 and
    // tell afterwards that nothing was computed.
    if (splits.empty()) return 0;
    double sum = 0;
    for (const BRChartPoint& split : splits) {
        // The factor is applied before the fourth power, which brings the mean into the unit of
        // the threshold.
        const double value = split.valueAtIndex(0) * pointFactor;
        // A split without samples is a gap; it weighs in as nothing, as the mean always counted it.
        if (!std::isnan(value)) sum += std::pow(value, 4);
    }
    // The fourth power favours hard stretches: splits of 100 and 200 W give the fourth root of
    // 17e8 / 2, about 171 W rather than 150. Against a threshold of 250 W that is an intensity of
    // 0.68.
    const double normalized = std::pow(sum / double(splits.size()), 0.25);
    if (normalizedValue) *normalizedValue = normalized;
    // The threshold must not be 0 here; the overload that picks it from the log checks this before
    // calling.
    return normalized / threshold;
}

double calculateTrainingIntensityWithTrack(const Activity& activity, const TrackPointVector& track,
                                           KesaAthlete* athlete, int64_t startIndex, int64_t endIndex,
                                           int32_t intensityAssignment, int32_t speedChartType,
                                           double* effectivePower)
{
    if (!athlete) return 0;
    // Looks one day back, so a threshold that this activity itself adds to the log at its own date
    // does not change its own rating.
    const auto entry = athlete->historyItemForDate(activity.date(), -1);
    if (!entry) return 0;

    double threshold = 0, pointFactor = 1;
    // The samples type doubles as the marker for no series chosen and is tested after the switch.
    int32_t chartType = KLSamplesChartType;
    switch (intensityAssignment) {
    case KesaIntensityAssignmentRunPace:
        threshold = trainingLoadValue(entry->lactateThresholdPace());
        chartType = speedChartType;
        // Converts the series from km/h to m/s to match the threshold: 14.4 km/h becomes 4 m/s, an
        // intensity of 1 at a threshold of 4.
        pointFactor = kTrainingLoadKmhToMs;
        break;
    case KesaIntensityAssignmentPower:
        threshold = trainingLoadValue(entry->lactateThresholdPower());
        chartType = KLPowerChartType;
        break;
    // Returns from the summary speed without reading the track, the range or effectivePower, which
    // is why a swim without track points can still be rated.
    case KesaIntensityAssignmentSwimPace: {
        threshold = trainingLoadValue(entry->lactateThresholdSwimPace());
        const double speed = activity.averageSpeed().value_or(0);
        return threshold != 0 && speed > 0 ? speed / threshold : 0;
    }
    case KesaIntensityAssignmentTrimp: {
        threshold = trainingLoadValue(entry->lactateThresholdTrimp());
        const double duration = activity.duration().value_or(0);
        if (threshold == 0 || duration == 0) return 0;
        // Compares TRIMP per second with a threshold given per hour. A TRIMP of 150 in 5400 s
        // against a threshold of 100 gives 0.0278 / 0.0278 = 1. The stored TRIMP covers the whole
        // activity, so the index range has no influence here.
        return activity.trimp().value_or(0) / duration / (threshold / 3600);
    }
    default:
        return 0;
    }
    // Written as a negation so that a NaN threshold is turned away together with zero and negative
    // ones.
    if (!(threshold > 0) || chartType == KLSamplesChartType) return 0;
    // The output is passed on for power only; for a run the mean is a speed and would land in the
    // caller's power variable.
    return calculateTrainingIntensityWithTrack(activity, track, athlete, chartType, threshold, pointFactor, startIndex,
                                               endIndex,
                                               intensityAssignment == KesaIntensityAssignmentPower ? effectivePower
                                                                                                   : nullptr);
}

double calculateTrainingIntensityWithTrack(const Activity& activity, const TrackPointVector& track,
                                           KesaAthlete* athlete, int64_t startIndex, int64_t endIndex,
                                           int32_t intensityAssignment, double* effectivePower)
{
    return calculateTrainingIntensityWithTrack(activity, track, athlete, startIndex, endIndex, intensityAssignment,
                                               KLNormalizedSpeedChartType, effectivePower);
}

double calculateTrimpWithAthlete(const Activity& activity, KesaAthlete* athlete, KesaDocumentPreferences*,
                                 int64_t startIndex, int64_t endIndex)
{
    const TrackPointVector& track = trainingLoadTrack(activity);
    // Steps, not chart points: only the values are summed.
    const std::vector<KesaSeriesStep> steps =
        KesaActivitySeriesSource::sharedSeriesForActivity(activity, track, athlete)
            ->sequenceSteps(KesaChartBasisTime, KLTrimpChartType, startIndex, endIndex);
    // Steps without a value are skipped, since a single NaN would make the whole sum NaN.
    double trimp = 0;
    for (const KesaSeriesStep& step : steps)
        if (!std::isnan(step.value)) trimp += step.value;
    return trimp;
}

void calculateEffortWithAthlete(Activity& activity, KesaAthlete* athlete, KesaDocumentPreferences*,
                                int64_t startIndex, int64_t endIndex, int32_t intensityAssignment)
{
    if (intensityAssignment == KesaIntensityAssignmentNone) return;
    // -1 marks power as not computed. A computed mean is never negative, so a real 0 W is still
    // stored as 0, while the untouched marker clears the effective power.
    double normalizedPower = -1;
    const double intensity = calculateTrainingIntensityWithTrack(activity, trainingLoadTrack(activity), athlete,
                                                                 startIndex, endIndex, intensityAssignment,
                                                                 &normalizedPower);
    // Stored even when it is 0, so an earlier rating does not survive a missing athlete or
    // threshold. The stress level below is then calculated from this stored value.
    activity.setTrainingIntensity(intensity);
    activity.setEffectivePower(normalizedPower >= 0 ? std::optional<double>(std::round(normalizedPower))
                                                    : std::nullopt);
    activity.setTrainingStressLevel(calculateTrainingStressLevelWithTrainingIntensity(
        activity, activity.trainingIntensity().value_or(0), intensityAssignment));
}

void calculateEffortWithAthlete(Activity& activity, KesaAthlete* athlete, KesaDocumentPreferences* preferences,
                                int32_t intensityAssignment)
{
    const int64_t count = int64_t(trainingLoadTrack(activity).size());
    // A swim passes with a count of 0 and goes on with the range 0 to -1, which its branch never
    // looks at.
    if (count == 0 && intensityAssignment != KesaIntensityAssignmentSwimPace) return;
    // Must come before the effort, because the TRIMP assignment reads the stored value. It is also
    // refreshed when the assignment is none, as that case returns only in the call below.
    if (count > 0) activity.setTrimp(calculateTrimpWithAthlete(activity, athlete, preferences, 0, count - 1));
    calculateEffortWithAthlete(activity, athlete, preferences, 0, count - 1, intensityAssignment);
}

int64_t effectivePowerWithTrack(const Activity& activity, const TrackPointVector& track, double averagePower,
                                int64_t fromIndex, int64_t toIndex, KesaAthlete* athlete)
{
    // The negated test also returns 0 for a NaN average.
    if (!(averagePower > 0) || !athlete) return 0;
    double normalizedPower = -1;
    // Only the normalised power is wanted and the returned intensity is dropped. If no threshold
    // or no splits are found, the marker stays at -1 and the result is 0.
    calculateTrainingIntensityWithTrack(activity, track, athlete, fromIndex, toIndex, KesaIntensityAssignmentPower,
                                        &normalizedPower);
    return normalizedPower >= 0 ? int64_t(std::llround(normalizedPower)) : 0;
}

// A best 20 minutes of 300 W give a threshold of 285 W.
double calculateThresholdPowerFrom20MinutesMaxPower(double maxPower) { return 0.95 * maxPower; }

bool conditionallyUpdateThresholdValueForKey(const Activity& activity, QStringView key, KesaAthlete& athlete,
                                             double value)
{
    const std::optional<platform::Date> date = activity.date();
    if (!date) return false;
    const auto current = athlete.itemWithValueForKey(key, date);
    // Without an earlier value the comparison is against 0, so the first positive value is
    // accepted.
    const double currentValue = current ? current->valueForKey(key).value_or(0) : 0;
    // With 250 in force, a value of 240 is refused 10 days after that entry and accepted from day
    // 14 on. An entry without a date is never lowered.
    const bool lowerAfterAWhile = value < currentValue && current && current->date() &&
                                  date->timeIntervalSinceDate(*current->date()) >= kTrainingLoadThresholdLoweringAge;
    // Equal values write nothing, and neither does NaN, since both comparisons are false for it.
    if (!(value > currentValue) && !lowerAfterAWhile) return false;
    const auto entry = athlete.addItemToHistoryForDate(*date, false);
    return athlete.setValueForKeyOfHistoryItem(entry, key, value);
}

void updateThresholdMeasuresForAthlete(Activity& activity, KesaAthlete* athlete, KesaDocumentPreferences*,
                                       int32_t intensityAssignment)
{
    if (!athlete) return;
    switch (intensityAssignment) {
    case KesaIntensityAssignmentTrimp:
        // The segment covers 3600 s, so its value is a TRIMP per hour, the same basis on which the
        // intensity calculation reads this threshold.
        if (const auto segment = activity.segmentOfType(KesaActivitySegmentTypeTotalDuration, kTrainingLoadTrimpHour))
            conditionallyUpdateThresholdValueForKey(activity, u"lactateThresholdTrimp", *athlete, segment->value());
        break;
    case KesaIntensityAssignmentPower:
        if (const auto segment =
                activity.segmentOfType(KesaActivitySegmentTypePowerDuration, kTrainingLoadPowerMinutes))
            conditionallyUpdateThresholdValueForKey(activity, u"lactateThresholdPower", *athlete,
                                                    calculateThresholdPowerFrom20MinutesMaxPower(segment->value()));
        break;
    case KesaIntensityAssignmentRunPace:
        // The stretch must be long enough in its units before its value counts; shorter ones leave
        // the log alone.
        if (const auto segment = activity.segmentOfType(KesaActivitySegmentTypeLongestFlat, 0);
            segment && segment->units() >= kTrainingLoadMinimumFlatDistance)
            conditionallyUpdateThresholdValueForKey(activity, u"lactateThresholdPace", *athlete, segment->value());
        break;
    // Swims end up here too: their threshold is read for the rating but not updated from an
    // activity.
    default:
        break;
    }
}

} // namespace KesaTrainingLoad
