#pragma once

#include "platform/foundation/text/Calendar.h"

#include <cstdint>

// The user's custom first weekday: one process-wide value, 0 until the application settings set it
// when they load. 1 to 7 name a weekday in the calendar's numbering (1 = Sunday in the Gregorian
// calendar); any other value leaves the system's first weekday in force. Thread-safe.
uint64_t customFirstWeekDay();
void setCustomFirstWeekDay(uint64_t weekday);

// The current calendar (default time zone, current locale) with the custom first weekday applied.
// Every week and month grouping goes through it.
platform::Calendar currentCalendarWithCustomFirstWeekDay();
