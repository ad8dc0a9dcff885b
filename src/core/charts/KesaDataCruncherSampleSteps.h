/*
 * Holds the arithmetic a track walk does per sample: whether the sample is skipped, how far it
 * moves the x axis, and what it adds to or shows in the chart. The functions share the Pass. Its
 * lastPointValue carries the latest altitude or sensor reading from one step to the next, and
 * lastValueWasValid tells whether the current sample supplied a reading of its own. Because
 * several chart types compute from the carried value, samples have to be fed in track order, and
 * even a skipped sample is handed on to keep that value current.
 */
#pragma once

// The steps a track walk takes for every sample (members of KesaDataCruncher, see its header):
// whether a sample is skipped, how far the step advances the x axis, and the step's value of the
// chart type. Defined inline here, and inlined wherever they are called, so that every walk has
// them in view: an instance of the walk for one chart type and basis (walkSplitRun) then keeps
// per sample only the tests that depend on the sample.
#include "src/core/charts/KesaDataCruncher.h"

#include "src/core/calculations/KesaDataCalculations.h"

#include <cmath>
#include <limits>

namespace cruncherstep {

// Stands for "no value here", which must stay distinct from 0, a legitimate gradient or reading.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Signed difference, negative when the samples are out of order. If either sample lacks a time the
// result is 0, which a caller cannot tell from two equal times.
[[gnu::always_inline]] inline double seconds(const TrackPoint& from, const TrackPoint& to)
{
    const auto a = from.timeStamp();
    const auto b = to.timeStamp();
    if (!a || !b) return 0.0;
    return b->timeIntervalSinceReferenceDate - a->timeIntervalSinceReferenceDate;
}

// Samples too far apart in time, or out of order, are not one step (from l to s); nor is a sample
// without a time after one with.
[[gnu::always_inline]] inline bool stepTimeSkips(const TrackPoint& s, const TrackPoint* l)
{
    const bool lHasTime = l && l->hasTimeStamp();
    if (s.hasTimeStamp() && lHasTime) {
        // Equal times (0) and a gap of exactly 86400 s still count as a step; only a negative or
        // longer one is skipped.
        const double dt = cruncherstep::seconds(*l, s);
        return dt < 0 || dt > 86400.0;
    }
    // Reached when at least one of the two has no time. It skips only if l has one, so a track
    // entirely without times is kept, as is the first timed sample after untimed ones.
    return lHasTime;
}

} // namespace cruncherstep

// Advance of the x axis in the unit of the basis: seconds for time, distance for distance, 0 for
// anything else. For distance the sources are tried in the order measured speed, recorded
// distance, coordinates.
[[gnu::always_inline]] inline double
KesaDataCruncher::splitProgressForType(Pass& pass, KesaChartBasis basis, const TrackPoint& from, const TrackPoint& to)
{
    if (basis == KesaChartBasisTime) return cruncherstep::seconds(from, to);
    if (basis != KesaChartBasisDistance) return 0.0;
    if (pass.usePrecalculatedSpeed) {
        const double speed = to.speedValue();
        // A speed of 3 over 2 s advances the axis by 6. A speed that is zero or not a number falls
        // through to the recorded distances, or to no advance when those are not in use.
        if (speed > 0) return cruncherstep::seconds(from, to) * speed;
        return pass.usePrecalculatedDistance ? to.distanceValue() - from.distanceValue() : 0.0;
    }
    if (pass.usePrecalculatedDistance) return to.distanceValue() - from.distanceValue();
    return geodesicDistance(from, to);
}

// Value of the step from r to s. Depending on the type this is an amount for the step (seconds,
// distance, energy) or a reading at s. It writes to the Pass, so calling it twice for one sample
// changes the result of the types that compare with the previous value.
[[gnu::always_inline]] inline double KesaDataCruncher::crunchValueFromPoint(Pass& pass, const TrackPoint& s,
                                                                            int64_t index, const TrackPoint& r,
                                                                            KesaChartBasis basis, KLChartType type)
{
    pass.lastValueWasValid = false;
    double altitude = 0.0;
    if (KLChartTypeTraitsOf(type).altitudeBased) {
        altitude = altitudeForTrackPoint(pass, s);
        // An altitude of exactly 0 is taken as missing and replaced by an interpolated one; only
        // NaN then leaves the value marked as not valid.
        if (altitude == 0) altitude = interpolatedAltitudeAtPointIndex(pass, index);
        pass.lastValueWasValid = !std::isnan(altitude);
    }
    switch (type) {
    case KLSpeedChartType:
    case KLPaceChartType:
        // No quotient is formed here. On the distance basis the axis already supplies the
        // distance, so the step yields its seconds; otherwise it yields the distance covered, for
        // example 4 m/s over 5 s gives 20.
        if (basis == KesaChartBasisDistance) return cruncherstep::seconds(r, s);
        if (pass.usePrecalculatedSpeed) return cruncherstep::seconds(r, s) * s.speedValue();
        return distanceFromTrackPoint(pass, s, r);
    case KLDurationChartType: return cruncherstep::seconds(r, s);
    case KLDistanceChartType: return distanceFromTrackPoint(pass, s, r);
    case KLElevationChartType: pass.lastPointValue = altitude; return altitude;
    // Returns the raw altitude but carries the processed one.
    case KLRawElevationChartType: pass.lastPointValue = altitude; return s.altitudeRaw();
    case KLGradientChartType: {
        const double last = pass.lastPointValue;
        pass.lastPointValue = altitude;
        // A carried 0 means no earlier altitude, so the first step is flat instead of a jump from
        // 0 to the real height. Otherwise a rise from 100 to 103 over a distance of 60 gives 3 /
        // 60 = 0.05.
        if (last == 0) return 0.0;
        const double distance = distanceFromTrackPoint(pass, s, r);
        if (distance == 0) return cruncherstep::kNaN;
        return (altitude - last) / distance;
    }
    case KLAscentChartType: {
        const double last = pass.lastPointValue;
        pass.lastPointValue = altitude;
        // The change keeps its sign: going from 100 to 97 yields -3.
        return last == 0 ? 0.0 : altitude - last;
    }
    case KLClimbChartType:
    case KLRateOfClimbChartType: {
        const double last = pass.lastPointValue;
        pass.lastPointValue = altitude;
        // Only rises count, yet the carried altitude follows falls too. Altitudes 100, 103, 101,
        // 102 give 3, 0 and 1.
        return last == 0 ? 0.0 : std::max(altitude - last, 0.0);
    }
    case KLHeartRateChartType:
        if (s.isHeartrateValid()) {
            pass.lastPointValue = double(s.heartrateValue());
            pass.lastValueWasValid = true;
        }
        // Without a valid reading the previous one is repeated, and lastValueWasValid stays false
        // so that the repetition can be told from a measurement. The other sensor types below
        // follow the same pattern.
        return pass.lastPointValue;
    case KLHeartRatePercentHRmaxChartType: {
        if (s.isHeartrateValid()) {
            pass.lastPointValue = double(s.heartrateValue());
            pass.lastValueWasValid = true;
        }
        const double v = pass.lastPointValue;
        // The result is a fraction, 150 of 200 giving 0.75. A missing reading or an unset maximum
        // gives NaN instead of 0 or a division by zero.
        if (v == 0 || m_athleteHRmax == 0) return cruncherstep::kNaN;
        return v / m_athleteHRmax;
    }
    case KLCadenceChartType:
        if (s.isCadenceValid()) {
            pass.lastPointValue = double(s.cadenceValue());
            pass.lastValueWasValid = true;
        }
        return pass.lastPointValue;
    case KLPowerChartType:
        if (s.isPowerValid()) {
            pass.lastPointValue = double(s.powerValue());
            pass.lastValueWasValid = true;
        }
        return pass.lastPointValue;
    case KLTemperatureChartType:
        if (s.isTemperatureValid()) {
            pass.lastPointValue = s.temperatureValue();
            pass.lastValueWasValid = true;
        }
        return pass.lastPointValue;
    case KLVerticalOscillationChartType:
        if (s.isVerticalOscillationValid()) {
            pass.lastPointValue = *s.verticalOscillation() * 1000.0;
            pass.lastValueWasValid = true;
        }
        return pass.lastPointValue;
    case KLStanceTimeChartType:
        if (s.isStanceTimeValid()) {
            pass.lastPointValue = *s.stanceTime() * 1000.0;
            pass.lastValueWasValid = true;
        }
        return pass.lastPointValue;
    case KLLeftRightBalanceChartType:
        if (s.isLeftRightBalanceValid()) {
            // Turns a percentage into a signed offset from an even balance: 52 becomes 0.02 and 48
            // becomes -0.02.
            pass.lastPointValue = (*s.leftRightBalance() - 50.0) / 100.0;
            pass.lastValueWasValid = true;
        }
        return pass.lastPointValue;
    case KLCaloriesChartType: {
        if (!m_athlete) return 0.0;
        const bool valid = s.isHeartrateValid();
        // Uses the mean of the readings at both ends of the step, so 140 carried and 150 now count
        // as 145. An invalid sample uses the carried reading alone.
        const double heartrate = valid ? (pass.lastPointValue + double(s.heartrateValue())) / 2.0 : pass.lastPointValue;
        const double calories = KesaHeartRateEnergy(m_athleteGender, cruncherstep::seconds(r, s), heartrate,
                                                    m_athleteWeight, m_athleteAge, double(m_athleteVO2max));
        // Stored only after the mean is taken, which still needs the previous reading.
        if (valid) pass.lastPointValue = double(s.heartrateValue());
        pass.lastValueWasValid = valid;
        return calories;
    }
    case KLEnergyChartType: {
        // The power carried into the step is applied to its whole duration before the new reading
        // replaces it: 200 over 5 s gives 200 * 5 / 1000 = 1.
        const double energy = cruncherstep::seconds(r, s) * pass.lastPointValue / 1000.0;
        if (s.isPowerValid()) {
            pass.lastPointValue = double(s.powerValue());
            pass.lastValueWasValid = true;
        }
        return energy;
    }
    case KLTrimpChartType: {
        if (s.isHeartrateValid()) {
            pass.lastPointValue = double(s.heartrateValue());
            pass.lastValueWasValid = true;
        }
        const double h = pass.lastPointValue;
        const double reserve = m_athleteHRmax - m_athleteHRrest;
        if (h <= 0 || reserve <= 0) return 0.0;
        // Share of the heart rate reserve: with a maximum of 190, a resting rate of 50 and a
        // reading of 120, x is 70 / 140 = 0.5. The test above keeps the divisor positive.
        const double x = (h - m_athleteHRrest) / reserve;
        return 0.64 * x * std::exp(m_athleteTrimpFactor * x) * cruncherstep::seconds(r, s) / 60.0;
    }
    case KLSamplesChartType:
    case KLGearsChartType: return 1.0;
    default: return 0.0;
    }
}

// A sample counts as placed if it has a coordinate, or a recorded distance while those are in use.
// Where altitude is needed, 0 again means missing.
[[gnu::always_inline]] inline bool KesaDataCruncher::isPlacedSample(Pass& pass, const TrackPoint& p, bool needsAltitude)
{
    if (!p.hasValidCoordinate() && !(pass.usePrecalculatedDistance && p.isDistanceValid())) return false;
    return !needsAltitude || altitudeForTrackPoint(pass, p) != 0;
}

// Decides whether s is left out of the walk; l is the sample before it, or null. The two split
// flags may be null and are only ever set to true here, so the caller has to clear them
// beforehand.
[[gnu::always_inline]] inline bool KesaDataCruncher::shouldIgnorePoint(Pass& pass, const TrackPoint& s,
                                                                       const TrackPoint* l, KesaChartBasis basis,
                                                                       KLChartType type, bool* ignoredPointIsSplit,
                                                                       bool* ignoredPointIsSplitForSections)
{
    bool skip;
    if (pass.usePrecalculatedSpeed) {
        skip = !s.isSpeedValid() || (pass.usePrecalculatedDistance && !s.isDistanceValid()) ||
               cruncherstep::stepTimeSkips(s, l);
    } else {
        const bool needsAltitude = type == KLGradientChartType || type == KLNormalizedSpeedChartType;
        if (isPlacedSample(pass, s, needsAltitude) && (!l || isPlacedSample(pass, *l, needsAltitude))) {
            const bool movingType = type == KLSpeedChartType || type == KLPaceChartType ||
                                    type == KLGradientChartType || type == KLNormalizedSpeedChartType;
            const bool alongTrack =
                basis == KesaChartBasisDistance || type == KLGradientChartType || type == KLNormalizedSpeedChartType;
            // Without movement a step has no length to divide by or advance along. Speed and pace
            // on a time basis are exempt, because there the time spent standing still has to
            // count.
            if (l && movingType && alongTrack && distanceFromTrackPoint(pass, s, *l) == 0)
                skip = true;
            else
                skip = cruncherstep::stepTimeSkips(s, l);
        } else if (basis == KesaChartBasisDistance) {
            skip = true;
        } else {
            // Off the distance axis an unplaced sample is still usable for types that need no
            // position. Those derived from movement or altitude change are skipped, elevation
            // needs just a non-zero raw altitude, and the rest only a plausible time step.
            switch (type) {
            case KLSpeedChartType:
            case KLPaceChartType:
            case KLDistanceChartType:
            case KLGradientChartType:
            case KLAscentChartType:
            case KLClimbChartType:
            case KLRateOfClimbChartType:
            case KLNormalizedSpeedChartType: skip = true; break;
            case KLElevationChartType:
            case KLRawElevationChartType: skip = s.altitudeRaw() == 0 || cruncherstep::stepTimeSkips(s, l); break;
            default: skip = cruncherstep::stepTimeSkips(s, l); break;
            }
        }
    }
    if (skip) {
        // The reading and the split mark of a skipped sample are passed on; otherwise a split
        // falling on it would vanish from the walk.
        rememberLastPointValueForPoint(pass, s, type);
        if (s.isSplitPoint()) {
            if (ignoredPointIsSplit) *ignoredPointIsSplit = true;
            if (ignoredPointIsSplitForSections) *ignoredPointIsSplitForSections = true;
        }
    }
    return skip;
}
