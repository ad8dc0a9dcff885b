/*
 * Works out which charts can be drawn for one activity or for a selection of them. A record starts
 * with its flags set, and each activity can only clear flags, so the result of a selection is
 * narrowed step by step. The chart type query then maps a type number to a combination of these
 * flags. A record therefore has to be initialised first, updated per activity next and queried
 * last. No state is kept outside the record the caller passes in.
 */
#include "src/core/charts/KesaChartAvailability.h"

#include "src/core/model/Activity.h"
#include "src/core/units/Units.h"
#include "src/core/settings/KesaCharting.h"

void KesaChartAvailabilityInit(KesaChartAvailability& availability)
{
    // Relies on the member initialisers in the header, so a flag added there is reset here without
    // further work.
    availability = KesaChartAvailability{};
}

void KesaChartAvailabilityUpdateWithActivity(const Activity& activity, KesaChartAvailability& a, int64_t unitOptions)
{
    // The activity is asked only while a flag is still set.
    const auto narrow = [](bool& flag, auto&& answer) { flag = flag && answer(); };
    narrow(a.timingAvailable, [&] { return activity.hasTrackFlag(TrackFlagTiming); });
    // Has to run before the distance and speed lines, which read this flag after it was narrowed
    // by the same activity.
    narrow(a.trackDataAvailable, [&] { return activity.hasTrackFlag(TrackFlagCoordinatesAndTiming); });
    a.distanceAvailable = a.distanceAvailable && !a.trackDataAvailable && activity.hasTrackFlag(TrackFlagDistanceAndTiming);
    // After an update at most one of the track, distance and speed flags is set. An activity
    // without a full track but with timed distances keeps distanceAvailable and clears this flag.
    a.speedAvailable = a.speedAvailable && !a.trackDataAvailable && !a.distanceAvailable
                       && activity.hasTrackFlag(TrackFlagSpeedAndTiming);
    narrow(a.coordinatesAvailable, [&] { return activity.hasTrackFlag(TrackFlagCoordinates); });
    narrow(a.elevationAvailable, [&] { return activity.hasTrackFlag(TrackFlagRawElevation); });
    narrow(a.heartRateAvailable, [&] { return activity.hasTrackFlag(TrackFlagHeartrate); });
    narrow(a.cadenceAvailable, [&] { return activity.hasTrackFlag(TrackFlagCadence); });
    // The early exit of the segment loop below reads this flag, so it has to be narrowed before
    // the loop.
    narrow(a.powerAvailable, [&] { return activity.hasTrackFlag(TrackFlagPowerAndTiming); });
    narrow(a.temperatureAvailable, [&] { return activity.hasTrackFlag(TrackFlagTemperature); });
    narrow(a.verticalOscillationAvailable, [&] { return activity.hasTrackFlag(TrackFlagVerticalOscillation); });
    narrow(a.stanceTimeAvailable, [&] { return activity.hasTrackFlag(TrackFlagStanceTime); });
    narrow(a.leftRightBalanceAvailable, [&] { return activity.hasTrackFlag(TrackFlagLeftRightBalance); });
    narrow(a.gearsAvailable, [&] { return activity.hasTrackFlag(TrackFlagGear); });

    const bool metric = units::isIncludedUnitFlag(unitOptions, kUnitOptionMetricDistance);
    // Only one family of distance segments counts: with metric units, an activity that has mile
    // segments alone clears the distance bests.
    const int32_t distanceType = metric ? KesaActivitySegmentTypeMetricDistance : KesaActivitySegmentTypeMileDistance;
    const int32_t powerDistanceType =
        metric ? KesaActivitySegmentTypePowerMetricDistance : KesaActivitySegmentTypePowerMileDistance;
    bool distanceBests = false, durationBests = false, powerDistanceBests = false, powerDurationBests = false;
    // Without a segment list the four locals stay false, and the flags for best efforts are
    // cleared below.
    if (const auto& segments = activity.bestSegments()) {
        for (const KesaActivitySegmentPtr& segment : *segments) {
            const int32_t type = segment->type();
            distanceBests = distanceBests || type == distanceType;
            durationBests = durationBests || type == KesaActivitySegmentTypeDuration;
            powerDistanceBests = powerDistanceBests || type == powerDistanceType;
            powerDurationBests = powerDurationBests || type == KesaActivitySegmentTypePowerDuration;
            // Stops once nothing more is awaited. The two power types are awaited only while
            // powerAvailable is still set.
            if (distanceBests && durationBests && (!a.powerAvailable || (powerDistanceBests && powerDurationBests)))
                break;
        }
    }
    // Combined with the old flag instead of assigned, so that bests missing in an earlier activity
    // stay missing for the selection.
    a.distanceBestsAvailable = a.distanceBestsAvailable && distanceBests;
    a.durationBestsAvailable = a.durationBestsAvailable && durationBests;
    a.powerDistanceBestsAvailable = a.powerDistanceBestsAvailable && powerDistanceBests;
    a.powerDurationBestsAvailable = a.powerDurationBestsAvailable && powerDurationBests;
    narrow(a.swimLapsAvailable, [&] {
        // A single track point rules swim laps out, and so do a null or an empty lap list. An
        // activity without a type counts as not swimming.
        if (activity.numberOfTrackPoints() != 0 || !activity.laps() || activity.laps()->empty()) return false;
        const auto type = activity.activityType();
        return type && type->isSwimmingActivity();
    });
}

void KesaChartAvailabilityUpdateWithActivities(const std::vector<std::shared_ptr<Activity>>& activities,
                                               KesaChartAvailability& availability, int64_t unitOptions)
{
    // Resetting first makes the result independent of what the record held before. An empty list,
    // or one of null pointers only, leaves the flags set.
    KesaChartAvailabilityInit(availability);
    for (const auto& activity : activities)
        if (activity) KesaChartAvailabilityUpdateWithActivity(*activity, availability, unitOptions);
}

bool KesaChartTypeIsAvailable(uint32_t chartType, const KesaChartAvailability& a)
{
    // A number without a case falls to the default and is reported as unavailable, so a new chart
    // type needs a case here.
    switch (chartType) {
    case KLSpeedChartType:
    case KLPaceChartType:
        return a.trackDataAvailable || a.distanceAvailable || a.speedAvailable;
    case KLDurationChartType:
    case KLNormalizedSpeedChartType:
    case KLEXP2ChartType:
        // Speed samples alone do not suffice here, unlike for the speed and pace charts above.
        return a.trackDataAvailable || a.distanceAvailable;
    case KLDistanceChartType:
        return a.coordinatesAvailable || a.distanceAvailable;
    case KLElevationChartType:
    case KLRawElevationChartType:
        return a.elevationAvailable;
    case KLHeartRateChartType:
    case KLTrimpChartType:
    case KLHeartRatePercentHRmaxChartType:
        return a.heartRateAvailable;
    case KLCadenceChartType:
        return a.cadenceAvailable;
    case KLPowerChartType:
    case KLEnergyChartType:
        return a.powerAvailable;
    case KLCaloriesChartType:
        return a.heartRateAvailable && a.timingAvailable;
    case KLGradientChartType:
    case KLAscentChartType:
    case KLClimbChartType:
        return a.coordinatesAvailable && a.elevationAvailable;
    case KLRateOfClimbChartType:
        // Needs the full track because a rate needs times; the gradient group above gets by with
        // coordinates and elevation.
        return a.trackDataAvailable && a.elevationAvailable;
    case KLSamplesChartType:
        return a.coordinatesAvailable;
    case KLTemperatureChartType:
        return a.temperatureAvailable;
    case KLBestSpeedChartType:
    case KLBestPaceChartType:
        return a.distanceBestsAvailable || a.durationBestsAvailable;
    case KLBestPowerChartType:
        return a.powerDistanceBestsAvailable || a.powerDurationBestsAvailable;
    case KLSwimPaceChartType:
    case KLSwimStrokesChartType:
    case KLSWOLFChartType:
    case KLNormalizedSWOLFChartType:
    case KLSwimDurationChartType:
        return a.swimLapsAvailable;
    case KLBestDurationChartType:
        return a.distanceBestsAvailable;
    case KLVerticalOscillationChartType:
        return a.verticalOscillationAvailable;
    case KLStanceTimeChartType:
        return a.stanceTimeAvailable;
    case KLLeftRightBalanceChartType:
        return a.leftRightBalanceAvailable;
    case KLGearsChartType:
        return a.gearsAvailable;
    default:
        return false;
    }
}

bool KesaChartAvailabilityHasAnyData(const KesaChartAvailability& a)
{
    // Timing is left out because no case of the query above is satisfied by it alone. A new flag
    // has to be added to this list by hand.
    return a.trackDataAvailable || a.distanceAvailable || a.speedAvailable || a.coordinatesAvailable
           || a.elevationAvailable || a.heartRateAvailable || a.cadenceAvailable || a.powerAvailable
           || a.temperatureAvailable || a.verticalOscillationAvailable || a.stanceTimeAvailable
           || a.leftRightBalanceAvailable || a.gearsAvailable || a.distanceBestsAvailable || a.durationBestsAvailable
           || a.powerDistanceBestsAvailable || a.powerDurationBestsAvailable || a.swimLapsAvailable;
}
