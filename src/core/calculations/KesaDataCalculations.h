#pragma once

#include "platform/foundation/values/Date.h"
#include "src/core/model/KesaActivityCalculations.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/model/SummaryValues.h"
#include "src/core/model/TrackPoint.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

class Activity;
class LapMetrics;
class KesaAthlete;
class KesaDocumentPreferences;

// Derived values of an activity computed from its track points and plain parameters. The
// activity's methods read what they need from the athlete and the activity and call these.

// ---- Calories from heart rate -------------------------------------------------------------

// Kilocalories spent over `seconds` at `heartrate` bpm, by the heart-rate regression of Keytel et
// al. (2005): the variant with VO2max (ml/kg/min) when it is above 0, the one without otherwise.
// gender 0 selects the male equations, any other value the female ones. 0 when heart rate,
// weight or age is not above 0, and instead of a negative result.
double KesaCaloriesFromHeartRate(int32_t gender, double seconds, double heartrate, double weight, double age,
                                 double vo2max);
// The same function under the name the data cruncher's calorie series uses.
inline double KesaHeartRateEnergy(int32_t gender, double seconds, double heartrate, double weight, double age,
                                  double vo2max)
{
    return KesaCaloriesFromHeartRate(gender, seconds, heartrate, weight, age, vo2max);
}

// The athlete's values on the activity's date: gender code, weight (kg), age (years) and VO2max
// (ml/kg/min; 0 or less when none is logged).
struct KesaCalorieAthleteValues {
    int32_t gender = 0;
    double weight = 0;
    double age = 0;
    double vo2max = 0;
};

// Whole kilocalories of the points startIndex..endIndex (inclusive; the end is clipped to the
// last point). Each interval whose start point is not a stop adds the energy of its duration at
// the mean of its two heart rates; a heart rate below 20 counts as missing and the last valid one
// (0 before the first) stands in for it. 0 without weight or age and for an empty or bad range.
int64_t KesaCaloriesForTrackRange(std::span<const TrackPoint> track, const KesaCalorieAthleteValues& athlete,
                                  int64_t startIndex, int64_t endIndex);

// The activity calculations: summary values, stops, peaks, the type guess, calories, laps, quick
// statistics, heart-rate variability and the recalculation that runs them in order. Stateless:
// one shared instance serves every activity (KesaDataCalculations::shared()). Everything runs on the
// caller's thread and needs the activity's track loaded unless said otherwise.
class KesaDataCalculations : public KesaActivityCalculations {
public:
    static KesaDataCalculations& shared();

    // Stop thresholds of the recalculation (m/s).
    static constexpr double kStopThreshold = 0.416666666666667;      // 1.5 km/h
    static constexpr double kSlowActivitySpeed = 0.83333333333333;   // 3 km/h
    static constexpr double kSlowStopThreshold = 0.222222222222222;  // 0.8 km/h

    // ---- Recalculation ----
    void calculatePropertiesForAthlete(Activity& activity, KesaAthlete* athlete, KesaDocumentPreferences* preferences,
                                       bool calculateEffort) override;
    // Without calculateProperties only altitudes, peaks, splits, laps, best efforts, variability,
    // the type preset and the effort run.
    void calculatePropertiesForAthlete(Activity& activity, KesaAthlete* athlete, KesaDocumentPreferences* preferences,
                                       bool calculateEffort, bool calculateProperties);
    void calculatePropertiesUsingTrackDataForAthlete(Activity& activity, KesaAthlete* athlete,
                                                     KesaDocumentPreferences* preferences, bool calculateEffort,
                                                     bool calculateProperties);
    void calculateSimplifiedPropertiesUsingTrackDataForAthlete(Activity& activity, KesaAthlete* athlete,
                                                               KesaDocumentPreferences* preferences,
                                                               bool calculateEffort) override;
    void calculateTrackLessPropertiesForAthlete(Activity& activity, KesaAthlete* athlete,
                                                KesaDocumentPreferences* preferences);

    // ---- Altitudes and splits ----
    void smoothenAltitudes(Activity& activity);
    void moveRawAltitudesToAltitudes(Activity& activity);
    void zeroInvalidCoordinateAltitudes(Activity& activity);
    void simpleSmoothenAltitudes(Activity& activity);
    static double firstNonZeroAltitudeRaw(const Activity& activity);
    // Centred mean over 2n - 1 values with the ends held; pads `values` in place.
    static std::vector<double> simpleSmoothenedCopyOfValues(std::vector<double>& values, int smoothFactor);
    void smoothenTrack(TrackPointVector& track) override;
    void cleanupSplits(Activity& activity);

    // ---- Summary ----
    // One pass over track[startIndex..endIndex] (inclusive, clipped to the track). The activity's
    // track flags and stored duration are read; the athlete is not used. Every value but the
    // minima, the elevations and the calories is given (0 when nothing counted); a minimum is
    // absent when no reading qualified, the elevations when no point had an altitude.
    SummaryValues calculateAutomaticPropertiesInTrack(const Activity& activity, std::span<const TrackPoint> track,
                                                      int64_t startIndex, int64_t endIndex, KesaAthlete* athlete) const;
    // The same pass for the distances, the durations and the average speed alone, with the values
    // the whole pass gives them; every other value is left absent.
    SummaryValues calculateDistancesInTrack(const Activity& activity, std::span<const TrackPoint> track,
                                            int64_t startIndex, int64_t endIndex) const;
    // From startIndex down to 0, the first valid value of each channel the activity carries; a
    // channel never found keeps its input.
    void fillDataBackwardsUsingTrack(const Activity& activity, std::span<const TrackPoint> track, int64_t startIndex,
                                     int64_t& heartRate, int64_t& cadence, int64_t& power) const;
    // Recomputes the whole track's summary and writes the named properties (all when null).
    void updateAutomaticPropertiesWithAthlete(Activity& activity, KesaAthlete* athlete,
                                              const QSet<QString>* limitedToKeys = nullptr);
    // The totals of the device laps with that number (1 for the first; -1 for all): durations,
    // distances, ascent and calories summed, maxima the largest, averages weighted by time. Only
    // the values above 0 are given (the descent when not 0, as 0 or less). The exercise of the
    // laps, when the last lap summed names one, goes to `exercise`.
    SummaryValues calculateOriginalLapDataPropertiesForLap(const Activity& activity, int64_t lap,
                                                           std::optional<LapExercise>* exercise = nullptr) const;
    // Replaces computed values by the device's where it has them, calories included.
    void overloadPropertiesUsingOriginalLapDataForLap(const Activity& activity, int64_t lap, SummaryValues& values,
                                                      std::optional<LapExercise>* exercise = nullptr) const;

    // ---- Stops, peaks, type ----
    void findStopsWithThreshold(Activity& activity, double threshold, bool useMetrics, bool* hasLongIntervals) override;
    void clearAllStops(Activity& activity) override;
    void calculatePeaks(Activity& activity);
    struct PeakCandidate {
        double gradient = 0;
        double altitude = 0;
        int64_t idx = 0;
    };
    std::vector<int64_t> calculateMultiPeaks(const Activity& activity) const;
    bool isTallPeak(const Activity& activity, const std::vector<PeakCandidate>& candidates, size_t index) const;
    bool isTallPeak(const Activity& activity, const std::vector<PeakCandidate>& candidates, size_t index,
                    int direction) const;
    // The type name the summary values suggest ("Running", "Mountain Biking"...).
    static QString detectActivityTypeName(const Activity& activity);
    std::shared_ptr<KesaActivityType> detectActivityType(const Activity& activity) const;
    void presetActivityType(Activity& activity);

    // ---- Calories ----
    static KesaCalorieAthleteValues calorieValuesForAthlete(const KesaAthlete* athlete,
                                                            std::optional<platform::Date> date);
    int64_t calculateCaloriesForAthlete(const Activity& activity, KesaAthlete* athlete, int64_t startIndex,
                                        int64_t endIndex) const;
    // Stores the whole track's calories when they are above 0.
    void calculateCaloriesForAthlete(Activity& activity, KesaAthlete* athlete);

    // ---- Laps and quick statistics ----
    void updatePropertiesForLap(Activity& activity, LapMetrics& lap, KesaAthlete* athlete) override;
    // The summary of a range as a selection shows it: with pointAverage the speed at its end is
    // the average speed; calories only with an athlete, the effective power only above 0.
    SummaryValues quickStatsInTrack(const Activity& activity, const TrackPointVector& track, int64_t fromIndex,
                                    int64_t toIndex, bool pointAverage, KesaAthlete* athlete) const;
    // Of that summary of a range (pointAverage false), only the distances, the durations and the
    // average speed: a bubble that shows nothing else need not work out the rest.
    SummaryValues quickDistancesInTrack(const Activity& activity, const TrackPointVector& track, int64_t fromIndex,
                                        int64_t toIndex) const;
    int64_t quickStatsAverageHRFromTrackIndex(const Activity& activity, int64_t fromIndex, int64_t toIndex) const;
    static bool findLapBoundariesForIndex(const Activity& activity, int64_t index, int64_t& start, int64_t& end);
    // nullopt when the index lies outside the track.
    std::optional<SummaryValues> quickStatsForLapAtTrackIndex(const Activity& activity, int64_t index,
                                                              KesaAthlete* athlete) const;
    static double gradientAtTrackIndex(const Activity& activity, int64_t index);

    // ---- Heart-rate variability ----
    std::optional<double> heartrateVariabilityFromCompressedRRData(const Activity& activity) override;
    void calculateHeartrateVariability(Activity& activity);

    // ---- Neighbours: training load, best efforts, estimated power ----
    void calculatePower(Activity& activity) override;
    void resetPower(Activity& activity) override;
    void addPowerSegments(Activity& activity) override;
    void removePowerSegments(Activity& activity) override;
    void calculateSegmentsWithAthlete(Activity& activity, KesaAthlete* athlete) override;
    // Effective power of a range from its average power; 0 when it cannot be computed.
    int64_t effectivePowerForRange(const Activity& activity, const TrackPointVector& track, int64_t averagePower,
                                   int64_t fromIndex, int64_t toIndex, KesaAthlete* athlete) const;
    void calculateEffortWithAthlete(Activity& activity, KesaAthlete* athlete, KesaDocumentPreferences* preferences);

private:
    // The pass of calculateAutomaticPropertiesInTrack, or of calculateDistancesInTrack when not everything.
    SummaryValues summaryOfRange(const Activity& activity, std::span<const TrackPoint> track, int64_t startIndex,
                                 int64_t endIndex, bool everything) const;
};
