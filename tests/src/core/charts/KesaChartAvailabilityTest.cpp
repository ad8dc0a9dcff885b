/*
 * Checks which chart types are offered for a set of activities. A record of flags says what data
 * is there; it is either initialised with everything on or filled from activities, and each chart
 * type is then looked up against it. The tests first clear chosen flags by hand to pin down what
 * each chart needs, then derive the flags from small synthetic activities. Those cover a full
 * track, recorded distances alone, both together, and swims with and without a track.
 */
#include "src/core/charts/KesaChartAvailability.h"

#include "support/FakeDocument.h"
#include "support/TrackSamples.h"
#include "src/core/settings/ScopedPreferredUnits.h"
#include "src/core/settings/KesaCharting.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::FakeDocument;

using testsupport::Sample;

namespace {

// One sample every 10 s and 30 m, an even 3 m/s. The altitude cycles through 400, 401 and 402.
std::vector<Sample> runSamples(int count)
{
    std::vector<Sample> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back({.t = 10.0 * i, .east = 30.0 * i, .altitude = 400.0 + (i % 3), .heartrate = 150});
    return samples;
}

// Builds three samples and removes what the caller does not want. Altitude stays in every variant,
// so each of these activities has elevation data.
ActivityPtr availabilityActivity(bool positions, bool distances, bool heartrate)
{
    std::vector<Sample> samples = runSamples(3);
    for (size_t i = 0; i < samples.size(); ++i) {
        if (!positions) samples[i].east.reset();
        if (distances) samples[i].distance = 30.0 * double(i + 1);
        if (!heartrate) samples[i].heartrate.reset();
    }
    return testsupport::activityOfSamples(samples);
}

TEST(KesaChartAvailability, FlagsAndChartTypes)
{
    KesaChartAvailability fresh;
    KesaChartAvailabilityInit(fresh);
    EXPECT_TRUE(KesaChartAvailabilityHasAnyData(fresh));
    for (uint32_t type : {0u, 2u, 3u, 4u, 6u, 9u, 13u, 19u, 21u, 25u, 31u, 35u, 67u})
        EXPECT_TRUE(KesaChartTypeIsAvailable(type, fresh)) << type;
    // These types stay unavailable even with a freshly initialised record, and an unknown number
    // is refused as well.
    for (uint32_t type : {18u, 22u, 23u, 24u, 36u, 40u, 66u, 68u, 1000u})
        EXPECT_FALSE(KesaChartTypeIsAvailable(type, fresh)) << type;

    // Which flags each chart needs: the record with the listed flags cleared.
    using Flag = bool KesaChartAvailability::*;
    using A = KesaChartAvailability;
    struct Need {
        uint32_t type;
        std::vector<Flag> cleared;
        bool available;
    };
    // Several charts accept alternatives: pace is still offered from the speed flag alone, and is
    // lost only when track data, distance and speed are all cleared. Best pace and best power each
    // accept either kind of best, while best duration depends on the distance bests alone. TRIMP
    // does without the timing flag, calories do not.
    const Need needs[] = {
        {KLPaceChartType, {&A::trackDataAvailable, &A::distanceAvailable}, true},
        {KLPaceChartType, {&A::trackDataAvailable, &A::distanceAvailable, &A::speedAvailable}, false},
        {KLDurationChartType, {&A::trackDataAvailable}, true},
        {KLEXP2ChartType, {&A::trackDataAvailable, &A::distanceAvailable}, false},
        {KLNormalizedSpeedChartType, {&A::speedAvailable, &A::coordinatesAvailable}, true},
        {KLDistanceChartType, {&A::coordinatesAvailable}, true},
        {KLDistanceChartType, {&A::coordinatesAvailable, &A::distanceAvailable}, false},
        {KLRawElevationChartType, {&A::elevationAvailable}, false},
        {KLHeartRatePercentHRmaxChartType, {&A::heartRateAvailable}, false},
        {KLTrimpChartType, {&A::timingAvailable}, true},
        {KLCaloriesChartType, {&A::timingAvailable}, false},
        {KLEnergyChartType, {&A::powerAvailable}, false},
        {KLClimbChartType, {&A::coordinatesAvailable}, false},
        {KLAscentChartType, {&A::trackDataAvailable}, true},
        {KLRateOfClimbChartType, {&A::trackDataAvailable}, false},
        {KLRateOfClimbChartType, {&A::coordinatesAvailable}, true},
        {KLSamplesChartType, {&A::elevationAvailable}, true},
        {KLTemperatureChartType, {&A::temperatureAvailable}, false},
        {KLBestPaceChartType, {&A::distanceBestsAvailable}, true},
        {KLBestPaceChartType, {&A::distanceBestsAvailable, &A::durationBestsAvailable}, false},
        {KLBestPowerChartType, {&A::powerDurationBestsAvailable}, true},
        {KLBestPowerChartType, {&A::powerDistanceBestsAvailable, &A::powerDurationBestsAvailable}, false},
        {KLBestDurationChartType, {&A::durationBestsAvailable}, true},
        {KLBestDurationChartType, {&A::distanceBestsAvailable}, false},
        {KLSwimDurationChartType, {&A::swimLapsAvailable}, false},
        {KLSWOLFChartType, {&A::trackDataAvailable}, true},
        {KLVerticalOscillationChartType, {&A::verticalOscillationAvailable}, false},
        {KLStanceTimeChartType, {&A::stanceTimeAvailable}, false},
        {KLLeftRightBalanceChartType, {&A::leftRightBalanceAvailable}, false},
        {KLGearsChartType, {&A::gearsAvailable}, false},
    };
    for (const Need& n : needs) {
        KesaChartAvailability record;
        // A new record for each case, so flags cleared for one chart do not carry over to the
        // next.
        KesaChartAvailabilityInit(record);
        // The table stores pointers to members, which lets one loop clear whichever flags a case
        // names.
        for (Flag f : n.cleared) record.*f = false;
        EXPECT_EQ(KesaChartTypeIsAvailable(n.type, record), n.available) << n.type << " " << n.cleared.size();
    }
    KesaChartAvailability timingOnly{};
    for (Flag f : {&A::trackDataAvailable, &A::distanceAvailable, &A::speedAvailable, &A::coordinatesAvailable,
                   &A::elevationAvailable, &A::heartRateAvailable, &A::cadenceAvailable, &A::powerAvailable,
                   &A::temperatureAvailable, &A::verticalOscillationAvailable, &A::stanceTimeAvailable,
                   &A::leftRightBalanceAvailable, &A::gearsAvailable, &A::distanceBestsAvailable,
                   &A::durationBestsAvailable, &A::powerDistanceBestsAvailable, &A::powerDurationBestsAvailable,
                   &A::swimLapsAvailable})
        timingOnly.*f = false;
    EXPECT_FALSE(KesaChartAvailabilityHasAnyData(timingOnly)); // timing alone is no data
    // One flag from the list is enough for the record to count as having data.
    timingOnly.gearsAvailable = true;
    EXPECT_TRUE(KesaChartAvailabilityHasAnyData(timingOnly));

    // A full track: speed through the track data, not through distances.
    KesaChartAvailability full;
    KesaChartAvailabilityUpdateWithActivities({availabilityActivity(true, true, true)}, full, kUnitOptionsAllMetric);
    EXPECT_TRUE(full.trackDataAvailable);
    // The samples do carry recorded distances, but the flag stays off for an activity that has
    // track data.
    EXPECT_FALSE(full.distanceAvailable);
    EXPECT_FALSE(full.speedAvailable);
    EXPECT_TRUE(KesaChartTypeIsAvailable(KLSpeedChartType, full));
    EXPECT_TRUE(KesaChartTypeIsAvailable(KLCaloriesChartType, full));
    // No best segments were set on the activity, so the charts of bests have nothing to show.
    EXPECT_FALSE(KesaChartTypeIsAvailable(KLBestSpeedChartType, full));

    // Then an activity with distances only: no speed chart for the two.
    KesaChartAvailability mixed;
    // A flag holds only if all the activities support it. The first has track data and no distance
    // flag, the second the reverse, so neither flag survives and speed is lost, although each
    // activity alone would offer it. Heart rate goes because the second activity has none.
    KesaChartAvailabilityUpdateWithActivities(
        {availabilityActivity(true, true, true), availabilityActivity(false, true, false)}, mixed, kUnitOptionsAllMetric);
    EXPECT_FALSE(mixed.trackDataAvailable);
    EXPECT_FALSE(mixed.distanceAvailable);
    EXPECT_FALSE(KesaChartTypeIsAvailable(KLSpeedChartType, mixed));
    EXPECT_FALSE(KesaChartTypeIsAvailable(KLHeartRateChartType, mixed));
    EXPECT_TRUE(KesaChartAvailabilityHasAnyData(mixed)); // elevation

    // The distances-only activity alone offers speed through its distances.
    KesaChartAvailability distanceOnly;
    KesaChartAvailabilityUpdateWithActivities({availabilityActivity(false, true, false)}, distanceOnly,
                                              kUnitOptionsAllMetric);
    EXPECT_TRUE(distanceOnly.distanceAvailable);
    EXPECT_TRUE(KesaChartTypeIsAvailable(KLSpeedChartType, distanceOnly));
    EXPECT_TRUE(KesaChartTypeIsAvailable(KLDistanceChartType, distanceOnly));
    // Altitude and distances are both recorded here, yet they are not enough for a gradient
    // without track data.
    EXPECT_FALSE(KesaChartTypeIsAvailable(KLGradientChartType, distanceOnly));

    // Best efforts follow the caller's distance unit, whatever the settings say; pool swims offer
    // the swim charts.
    FakeDocument document;
    // No samples at all: a pool swim is described by its laps and best segments only.
    ActivityPtr swim = testsupport::activityOfSamples({});
    swim->setKesaData(&document);
    swim->setActivityTypeId(QStringLiteral("Swimming"));
    swim->setLaps(std::vector<LapMetricsPtr>{LapMetrics::lapMetricsWithActivity(swim.get(), -1, -1, 1)});
    // The same record is used for every update below. Best duration has to turn on, off and on
    // again, which shows that an update starts afresh and does not add to earlier flags.
    KesaChartAvailability pool;
    for (const int64_t options : {kUnitOptionsAllMetric, int64_t(0)}) {
        const bool metric = options != 0;
        SCOPED_TRACE(metric ? "metric" : "miles");
        // The exclusive or gives the settings the opposite unit: metric options leave 0 in the
        // settings, and 0 leaves all metric. A result taken from the settings would therefore fail
        // in both rounds.
        ScopedPreferredUnits settings(options ^ kUnitOptionsAllMetric);
        swim->setBestSegments(std::vector<KesaActivitySegmentPtr>{
            KesaActivitySegment::activitySegmentWithOfType(metric ? KesaActivitySegmentTypeMetricDistance
                                                                  : KesaActivitySegmentTypeMileDistance,
                                                           1000, 1.2, -1, -1)});
        KesaChartAvailabilityUpdateWithActivities({swim}, pool, options);
        EXPECT_TRUE(KesaChartTypeIsAvailable(KLSwimPaceChartType, pool));
        EXPECT_TRUE(KesaChartTypeIsAvailable(KLBestDurationChartType, pool));
        // The only best is one of speed over a distance, which says nothing about power.
        EXPECT_FALSE(KesaChartTypeIsAvailable(KLBestPowerChartType, pool));
        // The same best under the other unit's type must not count, so best duration disappears
        // although the swim still has a segment.
        swim->setBestSegments(std::vector<KesaActivitySegmentPtr>{KesaActivitySegment::activitySegmentWithOfType(
            metric ? KesaActivitySegmentTypeMileDistance : KesaActivitySegmentTypeMetricDistance, 1000, 1.2, -1, -1)});
        KesaChartAvailabilityUpdateWithActivities({swim}, pool, options);
        EXPECT_FALSE(KesaChartTypeIsAvailable(KLBestDurationChartType, pool));
    }
    ActivityPtr trackSwim = availabilityActivity(true, false, true);
    trackSwim->setKesaData(&document);
    trackSwim->setActivityTypeId(QStringLiteral("Swimming"));
    trackSwim->setLaps(swim->laps());
    KesaChartAvailabilityUpdateWithActivities({trackSwim}, pool, kUnitOptionsAllMetric);
    // Activity type and laps match the pool swim; only the track differs, and that is enough to
    // withhold the swim pace chart.
    EXPECT_FALSE(KesaChartTypeIsAvailable(KLSwimPaceChartType, pool));
}

} // namespace
