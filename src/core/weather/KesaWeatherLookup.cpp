// Filling a weather record from the weather-forecast service.

#include "src/core/model/KesaWeatherData.h"

#include "BRFramework/map/BRMapCoordinate.h"
#include "platform/foundation/Log.h"
#include "src/core/weather/BRWeatherForecastManager.h"

namespace {

// The answer blocks a lookup does not use.
const QStringList& excludedAnswerBlocks()
{
    static const QStringList blocks = {QStringLiteral("minutely"), QStringLiteral("hourly"), QStringLiteral("daily"),
                                       QStringLiteral("flags")};
    return blocks;
}

void logLookupFailure(const platform::Error& error)
{
    // The client's error texts are redacted already; they never hold the key.
    platform::logText(QStringLiteral("Weather Import: Something went wrong: %1").arg(error.text));
}

} // namespace

bool KesaWeatherData::gatherWeatherInformationForLocation(const BRMapCoordinate& coordinate, platform::Date timestamp,
                                                          KesaWeatherUpdateMode mode, LookupSuccess success,
                                                          LookupFailure failure)
{
    // The pending request keeps the record alive until its answer is handled.
    auto self = std::static_pointer_cast<KesaWeatherData>(weak_from_this().lock());
    if (!BR_ASSERT(self)) return false;
    BRWeatherForecastManager& client = BRWeatherForecastManager::sharedManager();
    return client.retrieveWeatherForCoordinate(
        coordinate, timestamp, excludedAnswerBlocks(),
        [self, mode, success, failure](const platform::Value& answer) {
            if (!self->setForecastIOWeatherInformation(answer, mode)) {
                const platform::Error error(QString::fromLatin1(BRWeatherForecastManager::kErrorDomain),
                                            BRWeatherForecastManager::ErrorCannotDecode,
                                            QStringLiteral("The answer holds no current weather"));
                logLookupFailure(error);
                if (failure) failure(error, std::nullopt);
                return;
            }
            if (success) success(answer);
        },
        [self, failure](const platform::Error& error, const std::optional<BRHTTPResponse>& response) {
            logLookupFailure(error);
            if (failure) failure(error, response);
        });
}
