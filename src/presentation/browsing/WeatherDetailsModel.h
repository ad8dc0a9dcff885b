#pragma once

#include "BRFramework/geo/BRMapCoordinate.h"
#include "platform/foundation/values/Date.h"
#include "src/core/model/KesaWeatherData.h"
#include "src/presentation/browsing/WeatherViewRules.h"

#include <functional>
#include <memory>

namespace platform {
class UndoManager;
}

// The weather popover without its widgets: the record shown (an activity's, editable, or a new one
// for a map point, read-only), where and when to ask the weather service, and the state of the
// requests this popover started.
//
// Fetching goes through kesaweather::gatherWeatherInformationForLocation (update mode "replace
// all") and only to the weather service whose address and key are set: unset, nothing is sent and
// fetching is not offered. The lookup fills a scratch copy of the record; the answer reaches this
// model through a weak reference and is written to the record (one undo step when an undo manager
// is given) only while the model is connected, so a closed popover and its record are never
// touched by a late answer. A failed request keeps the record as it was.
//
// Lifetimes: create with std::make_shared; the undo manager (optional) outlives the model.
// Main thread only.
class WeatherDetailsModel : public std::enable_shared_from_this<WeatherDetailsModel> {
public:
    WeatherDetailsModel(KesaWeatherDataPtr record, BRMapCoordinatePtr coordinate, platform::Date timestamp, bool readonly,
                        platform::UndoManager* undoManager = nullptr);

    const KesaWeatherDataPtr& record() const { return m_record; }
    const BRMapCoordinatePtr& coordinate() const { return m_coordinate; }
    platform::Date timestamp() const { return m_timestamp; }
    bool editable() const { return !m_readonly; }
    bool fetchingData() const { return m_fetching; }
    bool didGatherWeatherData() const { return m_didGather; }

    // Whether the shared weather client has a usable address and a key.
    static bool weatherServiceConfigured();

    // Called after a request started or ended (the popover updates its buttons).
    void setStateChanged(std::function<void()> changed) { m_stateChanged = std::move(changed); }

    // At opening: fetches once when the record holds no weather and a coordinate is known.
    bool fetchIfEmpty();
    // Starts a request for the coordinate and moment; false when none was sent (no coordinate, no
    // configured service, one running or disconnected).
    bool gatherWeatherInformation();
    // A missing condition becomes "clear", a missing wind direction "NONE" (one undo step).
    void enterDataManually();

    WeatherViewRules::PopoverControls controls() const;

    // The popover is closing: answers arriving later change nothing.
    void disconnect() { m_connected = false; }
    bool isConnected() const { return m_connected; }

private:
    void requestEnded(bool succeeded, const KesaWeatherDataPtr& answer);
    template <class F> void grouped(F&& edit);

    KesaWeatherDataPtr m_record;
    BRMapCoordinatePtr m_coordinate;
    platform::Date m_timestamp;
    bool m_readonly;
    platform::UndoManager* m_undoManager;
    bool m_fetching = false;
    bool m_didGather = false;
    bool m_connected = true;
    std::function<void()> m_stateChanged;
};
