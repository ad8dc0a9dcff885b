#pragma once

#include "platform/foundation/values/Date.h"

#include <memory>
#include <vector>

class Activity;

// One interval of a history chart (a day, week, month or year) with the activities that fall into
// it. The history charts first cut the time line into these, then turn each into one point.
struct KesaDataCruncherDateRange {
    // The range's activities, in the order of the list they were taken from.
    std::vector<std::shared_ptr<Activity>> activities;
    // Start of the interval (a normalised date) and the start moved by one interval.
    platform::Date startDate;
    platform::Date endDate;
    // Empty intervals were left out just before this range.
    bool hitGap = false;
    // An empty range added after the last activity (the days a forecast reaches into).
    bool forecastRange = false;
};
