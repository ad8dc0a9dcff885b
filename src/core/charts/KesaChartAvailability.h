#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Activity;

// Which kinds of chart data an activity, or every activity of a selection, has. Plain data; the
// functions below only read the activities and take the unit choices from their caller (they never
// read the settings), so they run on any thread that may read the activities.
struct KesaChartAvailability {
    bool timingAvailable = true;
    bool trackDataAvailable = true;
    bool distanceAvailable = true; // distance with timing, and no full track
    bool speedAvailable = true;    // speed with timing, and neither a full track nor distances
    bool coordinatesAvailable = true;
    bool elevationAvailable = true;
    bool heartRateAvailable = true;
    bool cadenceAvailable = true;
    bool powerAvailable = true;
    bool temperatureAvailable = true;
    bool verticalOscillationAvailable = true;
    bool stanceTimeAvailable = true;
    bool leftRightBalanceAvailable = true;
    bool gearsAvailable = true;
    bool distanceBestsAvailable = true; // metric or mile-based distances, as the unit choices are
    bool durationBestsAvailable = true;
    bool powerDistanceBestsAvailable = true;
    bool powerDurationBestsAvailable = true;
    bool swimLapsAvailable = true; // laps but no track points, of a swimming activity
};

// Sets every flag.
void KesaChartAvailabilityInit(KesaChartAvailability& availability);
// Clears the flags whose data the activity lacks; a cleared flag stays cleared. unitOptions (the
// kUnitOption... bits) decide whether metric or mile-based best efforts count as distance bests.
void KesaChartAvailabilityUpdateWithActivity(const Activity& activity, KesaChartAvailability& availability,
                                             int64_t unitOptions);
// Every flag set, then narrowed by each activity in order.
void KesaChartAvailabilityUpdateWithActivities(const std::vector<std::shared_ptr<Activity>>& activities,
                                               KesaChartAvailability& availability, int64_t unitOptions);
// Whether a chart of that type (KLChartType number) can be drawn from the data the record holds.
bool KesaChartTypeIsAvailable(uint32_t chartType, const KesaChartAvailability& availability);
// Whether any flag but timing is set.
bool KesaChartAvailabilityHasAnyData(const KesaChartAvailability& availability);
