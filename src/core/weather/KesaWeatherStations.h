#pragma once

// Reading the weather-station service's entries into weather records, and its condition codes.

#include "platform/foundation/values/Value.h"
#include "src/core/model/KesaWeatherData.h"

#include <QString>
#include <cstdint>

namespace kesaweather {

// A record from one entry of the weather-station service: a plain entry ("main", "wind",
// "weather", "clouds") or a grouped one (each value under "v", no condition). Temperatures arrive
// in kelvin, speeds in m/s. Null without "dt" or without any value; members of the wrong kind
// count as missing.
KesaWeatherDataPtr weatherDataWithOpenWeatherMapJSON(const platform::ValueDictionary& entry, bool isGroupedDictionary);

} // namespace kesaweather

// Condition keys of the weather-station service's numeric condition codes ("light " or "heavy "
// in front where the code says so); null for a code without a key.
QString KesaWeatherConditionFromOpenWeatherMapCode(int64_t code);
// Condition keys of cloud-cover codes ("few", "bkn", ...; any case); null for unknown codes.
QString KesaWeatherConditionFromCloudCode(const QString& code);
