#pragma once

#include "src/core/model/KesaActivityType.h"
#include "src/core/model/TrackPoint.h"

#include <QStringView>
#include <cstdint>

class Activity;
class KesaAthlete;
class KesaDocumentPreferences;

// The training load of an activity: the intensity relative to the athlete's threshold in force on
// the day before the activity, the training stress level derived from it, the TRIMP and the
// effective (normalised) power; and the threshold measures an activity raises in the athlete log.
// Series come from KesaActivitySeriesSource::shared(); the preferences are not read.
namespace KesaTrainingLoad {

// TRIMP of the whole loaded track (when it has points), then the effort of the whole track. An
// activity without points gets nothing, except a swim, whose intensity comes from its summary.
void calculateEffortWithAthlete(Activity& activity, KesaAthlete* athlete, KesaDocumentPreferences* preferences,
                                int32_t intensityAssignment);
// Stores trainingIntensity, effectivePower (for power; unset when not computed) and
// trainingStressLevel of the track range. Assignment none leaves the stored values alone.
void calculateEffortWithAthlete(Activity& activity, KesaAthlete* athlete, KesaDocumentPreferences* preferences,
                                int64_t startIndex, int64_t endIndex, int32_t intensityAssignment);

// The intensity of a range (0 without a threshold); *effectivePower receives the normalised power
// for the power assignment only. Runs use the normalised speed (chart type 29).
double calculateTrainingIntensityWithTrack(const Activity& activity, const TrackPointVector& track,
                                           KesaAthlete* athlete, int64_t startIndex, int64_t endIndex,
                                           int32_t intensityAssignment, double* effectivePower);
double calculateTrainingIntensityWithTrack(const Activity& activity, const TrackPointVector& track,
                                           KesaAthlete* athlete, int64_t startIndex, int64_t endIndex,
                                           int32_t intensityAssignment, int32_t speedChartType,
                                           double* effectivePower);
// The fourth-power mean N of the 30-second splits of the chart type (each value times
// pointFactor) over the range, handed out in *normalizedValue, divided by the threshold. 0 (and
// *normalizedValue untouched) without splits. A split without samples counts as 0.
double calculateTrainingIntensityWithTrack(const Activity& activity, const TrackPointVector& track,
                                           KesaAthlete* athlete, int32_t chartType, double threshold,
                                           double pointFactor, int64_t startIndex, int64_t endIndex,
                                           double* normalizedValue);

// Hours × intensity² × 100 (intensity³ for swims).
double calculateTrainingStressLevelWithTrainingIntensity(const Activity& activity, double trainingIntensity,
                                                         int32_t intensityAssignment);
// The sum of the per-sample TRIMP over the range (a sample without a value counts 0).
double calculateTrimpWithAthlete(const Activity& activity, KesaAthlete* athlete,
                                 KesaDocumentPreferences* preferences, int64_t startIndex, int64_t endIndex);
// The rounded normalised power of a range (laps, quick statistics); 0 without average power,
// without an athlete or without a threshold power in the log.
int64_t effectivePowerWithTrack(const Activity& activity, const TrackPointVector& track, double averagePower,
                                int64_t fromIndex, int64_t toIndex, KesaAthlete* athlete);

// Raises (or, 14 days after the last change, lowers) the athlete's threshold of the assignment
// from the activity's best efforts: the TRIMP hour, 95 % of the best 20 minutes of power, the
// speed of a flat stretch of at least 2500 m.
void updateThresholdMeasuresForAthlete(Activity& activity, KesaAthlete* athlete, KesaDocumentPreferences* preferences,
                                       int32_t intensityAssignment);
// Writes the value into a new log entry at the activity's date when it is higher than the value in
// force, or lower while the entry holding that value is at least 14 days older than the activity.
// True when it was written.
bool conditionallyUpdateThresholdValueForKey(const Activity& activity, QStringView key, KesaAthlete& athlete,
                                             double value);
double calculateThresholdPowerFrom20MinutesMaxPower(double maxPower);

} // namespace KesaTrainingLoad
