/*
 * Runs the requests behind one weather popover and writes their answers to its record. Both ways
 * of starting a fetch end in gatherWeatherInformation, whose callbacks lead to requestEnded;
 * m_fetching and m_didGather carry the outcome to controls, which hands a snapshot to
 * WeatherViewRules. The state callback runs after the flags are set, so a listener that calls
 * controls sees the new state.
 */
#include "src/presentation/browsing/WeatherDetailsModel.h"

#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/weather/BRWeatherForecastManager.h"
#include "src/core/weather/KesaWeatherLookup.h"

WeatherDetailsModel::WeatherDetailsModel(KesaWeatherDataPtr record, BRMapCoordinatePtr coordinate, platform::Date timestamp,
                                         bool readonly, platform::UndoManager* undoManager)
    : m_record(std::move(record)), m_coordinate(std::move(coordinate)), m_timestamp(timestamp), m_readonly(readonly),
      m_undoManager(undoManager)
{
    // An invalid coordinate is dropped here, so the later checks need only test for null.
    if (m_coordinate && !m_coordinate->isValid()) m_coordinate = nullptr;
}

bool WeatherDetailsModel::weatherServiceConfigured()
{
    const BRWeatherForecastManager& client = BRWeatherForecastManager::sharedManager();
    return !client.APIKey().isEmpty() && BRWeatherForecastManager::isUsableServiceURL(client.baseURL());
}

bool WeatherDetailsModel::fetchIfEmpty()
{
    // A replace-all request would overwrite existing values, so a record that already holds
    // weather is left alone.
    if (!m_record || m_record->hasAnyWeatherInformation() || !m_coordinate) return false;
    return gatherWeatherInformation();
}

bool WeatherDetailsModel::gatherWeatherInformation()
{
    if (!m_connected || !m_record || !m_coordinate || m_fetching || !weatherServiceConfigured()) return false;
    // The lookup fills a copy; the record changes only when the answer finds this model connected.
    auto scratch = std::make_shared<KesaWeatherData>();
    scratch->copyValuesFrom(m_record.get());
    // Without an owning shared_ptr this is empty and the answer would be dropped.
    const std::weak_ptr<WeatherDetailsModel> weak = weak_from_this();
    const bool sent = kesaweather::gatherWeatherInformationForLocation(
        scratch, *m_coordinate, m_timestamp, KesaWeatherUpdateModeReplaceAll,
        [weak, scratch](const platform::Value&) {
            if (const auto model = weak.lock()) model->requestEnded(true, scratch);
        },
        [weak](const platform::Error&, const std::optional<BRHTTPResponse>&) {
            if (const auto model = weak.lock()) model->requestEnded(false, nullptr);
        });
    if (!sent) return false;
    // Set only once a request is on its way: a refused one leaves the flags and buttons as they
    // were.
    m_fetching = true;
    if (m_stateChanged) m_stateChanged();
    return true;
}

void WeatherDetailsModel::requestEnded(bool succeeded, const KesaWeatherDataPtr& answer)
{
    if (!m_connected) return;
    m_fetching = false;
    if (succeeded) {
        // Stays false after a failure, so controls can offer the fetch again.
        m_didGather = true;
        grouped([&] { m_record->copyValuesFrom(answer.get()); });
    }
    if (m_stateChanged) m_stateChanged();
}

void WeatherDetailsModel::enterDataManually()
{
    if (!m_record || m_readonly) return;
    grouped([&] { WeatherViewRules::applyManualEntryDefaults(*m_record); });
    if (m_stateChanged) m_stateChanged();
}

// The begin and end calls must pair up around edit, so that its several setters undo together.
template <class F> void WeatherDetailsModel::grouped(F&& edit)
{
    if (m_undoManager) m_undoManager->beginUndoGrouping();
    edit();
    if (m_undoManager) m_undoManager->endUndoGrouping();
}

WeatherViewRules::PopoverControls WeatherDetailsModel::controls() const
{
    WeatherViewRules::PopoverState state;
    state.hasCoordinate = m_coordinate != nullptr;
    state.serviceConfigured = weatherServiceConfigured();
    state.fetching = m_fetching;
    state.didGatherWeatherData = m_didGather;
    state.hasAnyWeatherInformation = m_record && m_record->hasAnyWeatherInformation();
    state.editable = !m_readonly;
    return WeatherViewRules::controlsForState(state);
}
