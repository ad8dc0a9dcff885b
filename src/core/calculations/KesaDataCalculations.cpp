/*
 * Estimates the calories burned over a range of track points from heart rate, and stores calories
 * and heart-rate variability on an activity. The range function walks the points, feeds each
 * moving interval's mean heart rate to the per-interval formula and sums the results. The activity
 * methods supply the track and the athlete's values for the activity's date, then write the result
 * back.
 */
#include "src/core/calculations/KesaDataCalculations.h"

#include "src/core/model/Activity.h"
#include "src/core/calculations/KesaRRData.h"

#include "src/core/units/Units.h"

#include <algorithm>
#include <cmath>

// ---- Calories from heart rate -------------------------------------------------------------

namespace {

// Keytel et al. (2005), kJ/min. Index 0 female, 1 male.
constexpr double kVO2Constant[2] = {-59.3954, -59.3954 - 36.3781};
constexpr double kVO2Age[2] = {0.274, 0.271};
constexpr double kVO2Weight[2] = {0.103, 0.394};
constexpr double kVO2Max[2] = {0.380, 0.404};
constexpr double kVO2Heartrate[2] = {0.450, 0.634};

// Coefficients for the formula without a VO2max value, indexed like the set above.
constexpr double kConstant[2] = {-20.4022, -55.0969};
constexpr double kAge[2] = {0.074, 0.2017};
constexpr double kWeight[2] = {-0.1263, 0.1988};
constexpr double kHeartrate[2] = {0.4472, 0.6309};

} // namespace

double KesaCaloriesFromHeartRate(int32_t gender, double seconds, double heartrate, double weight, double age,
                                 double vo2max)
{
    // Written as negated comparisons so that NaN is rejected along with zero and negative values.
    if (!(heartrate > 0) || !(weight > 0) || !(age > 0)) return 0.0;
    // Gender 0 selects the male column; any other value selects the female one.
    const int g = gender == 0 ? 1 : 0;
    double kjPerMinute;
    if (vo2max > 0) {
        kjPerMinute = kVO2Constant[g] + kVO2Age[g] * age + kVO2Weight[g] * weight + kVO2Max[g] * vo2max
                      + kVO2Heartrate[g] * heartrate;
    } else {
        // For the male column, 150 bpm, 70 kg and 30 years give -55.0969 + 94.635 + 13.916 +
        // 6.051, about 59.5 kJ per minute.
        kjPerMinute = kConstant[g] + kHeartrate[g] * heartrate + kWeight[g] * weight + kAge[g] * age;
    }
    const double kcal = kjPerMinute / units::kKilojoulesPerKilocalorie * seconds / 60.0;
    // Low heart rates make the linear formula negative: 50 bpm with the same weight and age gives
    // about -3.6 kJ per minute. Such an interval counts as zero, so it cannot reduce a sum.
    return kcal < 0 ? 0.0 : kcal;
}

int64_t KesaCaloriesForTrackRange(std::span<const TrackPoint> track, const KesaCalorieAthleteValues& athlete,
                                  int64_t startIndex, int64_t endIndex)
{
    const int64_t count = int64_t(track.size());
    if (!(athlete.weight > 0) || !(athlete.age > 0) || startIndex < 0 || startIndex >= count || startIndex > endIndex)
        return 0;
    // An end index past the track is clamped, whereas a bad start index yields 0 above.
    const int64_t last = std::min(endIndex, count - 1);

    double sum = 0.0;
    int64_t lastValidHeartrate = 0;
    for (int64_t i = startIndex; i <= last; ++i) {
        const TrackPoint& point = track[size_t(i)];
        const int64_t hr = point.heartrateValue();
        const bool valid = point.isHeartrateValid();
        if (i > startIndex) {
            const TrackPoint& previous = track[size_t(i - 1)];
            // An interval that begins at a stop point burns nothing, but its end point's reading
            // is still carried forward below.
            if (!previous.isStop()) {
                const auto from = previous.timeStamp();
                const auto to = point.timeStamp();
                const double seconds = from && to ? to->timeIntervalSinceDate(*from) : 0.0;
                // A point without a valid reading repeats the last one. Readings of 120, 140 and
                // then none give interval means of 130 and 140.
                const double h = double(valid ? hr : lastValidHeartrate);
                sum += KesaCaloriesFromHeartRate(athlete.gender, seconds, (h + double(lastValidHeartrate)) / 2.0,
                                                 athlete.weight, athlete.age, athlete.vo2max);
            }
        }
        // Must follow the sum, which needs the earlier reading as the interval's start value.
        if (valid) lastValidHeartrate = hr;
    }
    // Fractions are dropped only here, so short intervals of less than one kilocalorie still add
    // up.
    return int64_t(sum);
}

// ---- Calories of an activity --------------------------------------------------------------

int64_t KesaDataCalculations::calculateCaloriesForAthlete(const Activity& activity, KesaAthlete* athlete,
                                                          int64_t startIndex, int64_t endIndex) const
{
    return KesaCaloriesForTrackRange(activity.trackPoints(), calorieValuesForAthlete(athlete, activity.date()),
                                     startIndex, endIndex);
}

void KesaDataCalculations::calculateCaloriesForAthlete(Activity& activity, KesaAthlete* athlete)
{
    const int64_t calories =
        calculateCaloriesForAthlete(activity, athlete, 0, int64_t(activity.trackPoints().size()) - 1);
    // A result of 0, as for an empty track or an unknown weight, leaves the stored calories
    // untouched.
    if (calories > 0) activity.setCalories(calories);
}

// ---- Heart-rate variability of an activity ------------------------------------------------

std::optional<double> KesaDataCalculations::heartrateVariabilityFromCompressedRRData(const Activity& activity)
{
    return KesaHeartrateVariabilityFromCompressedRRData(activity.compressedRRData());
}

void KesaDataCalculations::calculateHeartrateVariability(Activity& activity)
{
    // Unlike the calories, an empty result is passed on to the activity too.
    activity.setHeartrateVariability(heartrateVariabilityFromCompressedRRData(activity));
}
