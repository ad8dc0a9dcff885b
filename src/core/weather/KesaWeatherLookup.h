#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/Value.h"
#include "src/core/model/KesaWeatherData.h"

#include <functional>
#include <optional>

class BRMapCoordinate;
struct BRHTTPResponse;

namespace kesaweather {

using LookupSuccess = std::function<void(const platform::Value& answer)>;
using LookupFailure = std::function<void(const platform::Error& error, const std::optional<BRHTTPResponse>& response)>;

// Asks the shared forecast client (BRWeatherForecastManager) for the weather at the coordinate and
// moment and applies the answer to the record in the mode (KesaWeatherData::setForecastIOWeatherInformation),
// on the main thread, when it arrives; then the success callback gets the answer. A failed request,
// or an answer without its "currently" block, is logged ("Weather Import: Something went wrong:
// ..."), leaves the record unchanged and goes to the failure callback. The pending lookup holds on
// to the record. False when no request was made (no key or no service address configured, or no
// record): then neither callback runs. May be called on any thread.
bool gatherWeatherInformationForLocation(const KesaWeatherDataPtr& record, const BRMapCoordinate& coordinate,
                                         platform::Date timestamp, KesaWeatherUpdateMode mode,
                                         LookupSuccess success = {}, LookupFailure failure = {});

} // namespace kesaweather
