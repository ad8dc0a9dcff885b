#pragma once

#include "src/core/TrackPoint.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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

// ---- RR data and heart-rate variability ---------------------------------------------------

// RR data: one unsigned 16-bit little-endian integer per beat, the interval in milliseconds.

// Appends one interval (its low 16 bits).
void KesaAppendRRValue(int64_t rr, QByteArray& data);
// The integers of a text separated by single spaces; empty data when the text has fewer than
// two parts. A part that is not a number counts as 0.
QByteArray KesaRRDataFromNumbersInSource(const QString& source);
// One heart rate per second: second s carries the rounded rate of the first beat starting in or
// after it; rates outside 20..200 bpm become -1. nullopt for data without an interval.
std::optional<std::vector<int64_t>> KesaHeartRateTrackWithRRData(const QByteArray& rrData);

// The standard deviation of the instantaneous heart rate (bpm) over the intervals of at most
// 1000 ms; mean and variance are taken over those intervals only. nullopt when none is kept or
// when the deviation is not above 0 (equal intervals, an interval of 0 ms).
std::optional<double> KesaHeartrateVariabilityFromRRData(const QByteArray& rrData);
// The same from gzip-compressed RR data (nullopt when it is empty or does not inflate). Writes a
// diagnostic line with the deviation and the inflating and computing times to the log.
std::optional<double> KesaHeartrateVariabilityFromCompressedRRData(const QByteArray& compressedRRData);
