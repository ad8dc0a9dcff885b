/*
 * Sends one weather request through the shared forecast client and writes the answer into the
 * given record. The call returns whether the client accepted the request; the outcome arrives
 * later through the two callbacks, which log failures and pass the result on to the caller's
 * optional handlers.
 */
#include "src/core/weather/KesaWeatherLookup.h"

#include "BRFramework/geo/BRMapCoordinate.h"
#include "platform/foundation/values/Log.h"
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

bool kesaweather::gatherWeatherInformationForLocation(const KesaWeatherDataPtr& record, const BRMapCoordinate& coordinate,
                                                      platform::Date timestamp, KesaWeatherUpdateMode mode,
                                                      LookupSuccess success, LookupFailure failure)
{
    // Without a record nothing is sent and neither handler runs; the caller learns of it only from
    // the false result.
    if (!record) return false;
    BRWeatherForecastManager& client = BRWeatherForecastManager::sharedManager();
    // The callbacks capture the shared pointer by value, so the record outlives the caller's own
    // reference while the client holds them.
    return client.retrieveWeatherForCoordinate(
        coordinate, timestamp, excludedAnswerBlocks(),
        [record, mode, success, failure](const platform::Value& answer) {
            // An answer that arrived but cannot be stored ends as a failure, with a decoding error
            // and no response, so success means the record was updated.
            if (!record->setForecastIOWeatherInformation(answer, mode)) {
                const platform::Error error(QString::fromLatin1(BRWeatherForecastManager::kErrorDomain),
                                            BRWeatherForecastManager::ErrorCannotDecode,
                                            QStringLiteral("The answer holds no current weather"));
                logLookupFailure(error);
                if (failure) failure(error, std::nullopt);
                return;
            }
            if (success) success(answer);
        },
        [record, failure](const platform::Error& error, const std::optional<BRHTTPResponse>& response) {
            logLookupFailure(error);
            if (failure) failure(error, response);
        });
}
