#pragma once

// Made-up activities for the chart pane: a ride and a run of one sample a second with distance,
// speed changes, heart rate, cadence and power, and a setup whose items the caller names. Shared by
// the chart_demo picture program, the chart manager benchmark and the tests.
#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "tests/support/TrackSamples.h"

#include <cmath>
#include <vector>

namespace chartpanefixtures {

inline constexpr double kStart = 800000000.0;

// seconds samples; variant shifts the rhythm so that two activities differ. With cadenceOnly the
// activity has data (cadence) that no speed or heart-rate chart can show.
inline ActivityPtr activity(int seconds, int variant, bool cadenceOnly = false)
{
    std::vector<testsupport::Sample> samples;
    samples.reserve(size_t(seconds));
    double distance = 0.0;
    const double phase = variant * 1.7;
    for (int i = 0; i < seconds; ++i) {
        const double speed = 7.5 + 2.0 * std::sin(i * 0.004 + phase) + 0.8 * std::sin(i * 0.05 + phase);
        distance += speed;
        testsupport::Sample s{.t = double(i)};
        if (cadenceOnly) {
            s.cadence = int64_t(80 + 6 * std::sin(i * 0.1));
        } else {
            s.distance = distance;
            s.heartrate = int64_t(138 + 22 * std::sin(i * 0.0025 + phase) + 6 * std::sin(i * 0.03));
            s.cadence = int64_t(84 + 8 * std::sin(i * 0.02 + phase));
            s.power = int64_t(190 + 60 * std::sin(i * 0.01 + phase) + 25 * std::sin(i * 0.21));
        }
        samples.push_back(s);
    }
    return testsupport::activityOfSamples(samples, kStart + variant * 86400.0);
}

inline KesaDocumentChartConfigurationItemPtr item(KLChartType type, KesaChartDisplayType display = KesaChartDisplayTypeLine)
{
    return KesaDocumentChartConfigurationItem::itemWithChartType(type, KesaChartItemKindPlain, KesaChartValueTypeAverage,
                                                                  display);
}

// A store of setups whose default setup shows items, with the default zones.
inline KesaDocumentVariableConfigurationPtr variableConfiguration(KesaDocumentChartConfiguration::Items items)
{
    return KesaDocumentVariableConfiguration::initWithDefaultVariableConfigurationItem(
        KesaDocumentVariableConfigurationItem::configurationWithKey(
            QString(), KesaDocumentChartConfiguration::configurationWithItems(std::move(items)),
            std::make_shared<KesaDocumentZonesPreferences>(), std::make_shared<KesaDocumentTrackPreferences>()));
}

} // namespace chartpanefixtures
