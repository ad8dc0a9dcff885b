#pragma once

// Looking up an activity's weather: where (the start location, else the city of its region) and
// when (its date). Any thread; the activity's record changes on the main thread when the answer
// arrives (kesaweather::gatherWeatherInformationForLocation).

#include "BRFramework/geo/BRMapCoordinate.h"

class Activity;

namespace kesaweather {

// The start location when start and end are stored, else the city of the full region information
// from the region index; null when either step finds nothing.
BRMapCoordinatePtr mapCoordinateForWeatherInformation(const Activity& activity);
// Replaces the activity's weather record from the service's answer for its date and place. True
// when a request was sent (none without a date, a place, or a configured service).
bool gatherWeatherInformation(Activity& activity);
// Fills only missing values, at the start location; nothing when the record is complete.
bool completeMissingWeatherInformation(Activity& activity);

} // namespace kesaweather
