#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The summary values of an activity, of a lap or of a range of a track, under the names the
// activity and its laps use for them. An absent value is not known: the activity or lap has none,
// or the summary pass found none in the range (no minimum heart rate without a heart rate, no
// window speed in fewer than ten moving intervals, no elevation without altitudes).
//
// One type serves the activity's and the laps' stored values, the summary pass over a track range
// (KesaDataCalculations::summaryValuesInTrack), quick statistics of a selection and the totals of
// the device's own lap summaries. Durations in seconds, distances and elevations in metres, speeds
// in metres per second, energy in joules, gradients as fractions.
struct SummaryValues {
    std::optional<double> rawDuration; // elapsed time
    std::optional<double> duration;    // moving time; the elapsed time when nothing moved
    std::optional<double> rawDistance; // total distance
    std::optional<double> distance;    // moving distance; the total distance when nothing moved
    std::optional<double> minSpeed;
    std::optional<double> maxSpeed;
    std::optional<double> averageSpeed;
    std::optional<double> ascent;
    std::optional<double> descent; // 0 or less
    std::optional<int64_t> averageHeartrate;
    std::optional<int64_t> minHeartrate;
    std::optional<int64_t> maxHeartrate;
    std::optional<int64_t> calories; // kcal
    std::optional<int64_t> averageCadence;
    std::optional<int64_t> minCadence;
    std::optional<int64_t> maxCadence;
    std::optional<int64_t> averagePower;
    std::optional<int64_t> minPower;
    std::optional<int64_t> maxPower;
    std::optional<double> totalEnergy;

    // Of laps and track ranges. The activity keeps its effective power apart, as a real number
    // with its training-load values.
    std::optional<int64_t> effectivePower;

    // Of track ranges only (the summary pass and quick statistics).
    std::optional<double> lastSpeed; // the speed at the end of the range
    std::optional<double> lowestElevation;
    std::optional<double> highestElevation;
    std::optional<double> averageGradient; // rise over distance from the first to the last altitude
    std::optional<double> maxGradient;     // the steepest rise over nine moving intervals

    bool operator==(const SummaryValues&) const = default;
};

// The summary values an activity and its laps both hold, as X(type, getter, Setter suffix): one
// list for the accessors each declares and the setters each defines beside its stored rows
// (SummaryValueRows.h). The effective power is not among them: a lap's is an integer, the
// activity's a real number.
#define SUMMARY_VALUES(X) \
    X(double, rawDuration, RawDuration) \
    X(double, duration, Duration) \
    X(double, rawDistance, RawDistance) \
    X(double, distance, Distance) \
    X(double, minSpeed, MinSpeed) \
    X(double, maxSpeed, MaxSpeed) \
    X(double, averageSpeed, AverageSpeed) \
    X(double, ascent, Ascent) \
    X(double, descent, Descent) \
    X(int64_t, averageHeartrate, AverageHeartrate) \
    X(int64_t, minHeartrate, MinHeartrate) \
    X(int64_t, maxHeartrate, MaxHeartrate) \
    X(int64_t, calories, Calories) \
    X(int64_t, averageCadence, AverageCadence) \
    X(int64_t, minCadence, MinCadence) \
    X(int64_t, maxCadence, MaxCadence) \
    X(int64_t, averagePower, AveragePower) \
    X(int64_t, minPower, MinPower) \
    X(int64_t, maxPower, MaxPower) \
    X(double, totalEnergy, TotalEnergy)

// The exercise of a strength lap, as the device's lap summary gives it.
struct LapExercise {
    std::optional<int64_t> group;
    std::optional<bool> isActive;
    QString description; // null: none
    std::optional<double> numberOfUnits;
};
