// Answers of the weather services: the input is read as JSON (with the clients' depth bound) and
// taken as every kind of answer: a forecast applied to a record in both update modes, a list of
// cities, a list of stations, an hourly history (plain and grouped) and a single entry.
#include "fuzz/support/FuzzSupport.h"

#include <algorithm>

#include "src/core/model/KesaWeatherData.h"
#include "src/core/weather/KesaWeatherImportOpenWeatherMap.h"
#include "src/core/weather/KesaWeatherStations.h"

#include "platform/foundation/values/JsonValue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzzsupport::bytes(data, size);
    const auto answer = platform::valueFromJson(input, 64);
    if (!answer) return 0;
    for (const KesaWeatherUpdateMode mode : {KesaWeatherUpdateModeReplaceAll, KesaWeatherUpdateModeFillMissing}) {
        KesaWeatherData record;
        record.setTemperature(1.0);
        if (record.setForecastIOWeatherInformation(*answer, mode)) {
            (void)record.hasAllForecastIOSuppliedWeatherData();
            (void)record.apparentTemperature();
            (void)record.localizedCondition();
        }
    }

    using Client = KesaWeatherImportOpenWeatherMap;
    const GeoCoordinate asked(47.0, 8.0, 0, 0);
    auto nodes = Client::cityWeatherNodesForCoordinate(asked, *answer);
    const auto stations = Client::stationWeatherNodesForCoordinate(asked, *answer);
    nodes.insert(nodes.end(), stations.begin(), stations.end());
    for (const auto& node : nodes) (void)node->description();
    if (const auto first = Client::firstNodeWithConditionInNodes(nodes))
        fuzzsupport::require(std::find(nodes.begin(), nodes.end(), first) != nodes.end(), "the node chosen is one of the nodes");
    for (const bool grouped : {false, true}) {
        const auto history = Client::weatherConditionsWithJSON(*answer, grouped);
        for (const auto& record : history) fuzzsupport::require(record != nullptr, "a history holds records");
        const int64_t nearest = Client::nearestWeatherDataIndexFromHistory(history, platform::Date(0));
        const bool anyDated = std::any_of(history.begin(), history.end(), [](const auto& record) { return record->date().has_value(); });
        fuzzsupport::require(anyDated ? nearest >= 0 && nearest < int64_t(history.size()) && history[size_t(nearest)]->date()
                                      : nearest == -1,
                             "the nearest record is a dated one of the history's, or none when none is dated");
        if (answer->isDictionary()) (void)kesaweather::weatherDataWithOpenWeatherMapJSON(answer->toDictionary(), grouped);
    }
    return 0;
}
