#pragma once

// The activities and settings of the publishing tests, benchmarks and picture program: a run along
// a loop with laps, a location, weather and summary values, in a document that knows the built-in
// activity types.
#include "src/core/model/Activity.h"
#include "src/core/model/KesaWeatherData.h"
#include "src/core/model/LapMetrics.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentPublishingPreferences.h"
#include "tests/scenes/MapPaneFixtures.h"

#include <cmath>
#include <memory>
#include <vector>

namespace publishingtest {

// n samples a second apart on a loop about 1.2 km across, with heart rate, speed and altitude
// that change along it.
inline std::vector<testsupport::Sample> loopSamples(int n)
{
    std::vector<testsupport::Sample> samples;
    samples.reserve(size_t(n));
    double distance = 0;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        testsupport::Sample s;
        s.t = double(i);
        s.east = 600 * std::cos(a) * (1 + 0.2 * std::sin(3 * a));
        s.north = 400 * std::sin(a);
        s.altitude = 420 + 25 * std::sin(2 * a);
        const double speed = 3 + std::sin(3 * a);
        distance += speed;
        s.distance = distance;
        s.speed = speed;
        s.heartrate = int64_t(135 + 20 * std::sin(2 * a + 1));
        samples.push_back(s);
    }
    return samples;
}

// A run of n points at 2026-05-09 06:13:20 UTC with two laps, a location and weather, and summary
// values as a recalculation would leave them.
inline ActivityPtr fixtureRun(mappane::TypedDocument& document, int n = 600, const QString& location = QStringLiteral("Lakeside loop"))
{
    ActivityPtr activity = mappane::activityOf(document, loopSamples(n));
    activity->setLocation(location);
    activity->setDistance(3000.0 + 0.5);
    activity->setDuration(double(n));
    activity->setAverageSpeed(3.0);
    activity->setMaxSpeed(4.0);
    activity->setMinSpeed(2.0);
    activity->setAscent(50.0);
    activity->setDescent(50.0);
    activity->setCalories(210);
    activity->weatherData()->setTemperature(14.0);
    activity->weatherData()->setCondition(QStringLiteral("clear"));
    const int64_t half = n / 2;
    std::vector<LapMetricsPtr> laps{LapMetrics::lapMetricsWithActivity(activity.get(), 0, half - 1, 1),
                                    LapMetrics::lapMetricsWithActivity(activity.get(), half, n - 1, 2)};
    for (const LapMetricsPtr& lap : laps) {
        lap->setDistance(1500.0);
        lap->setDuration(double(half));
        lap->setAverageSpeed(lap->lapNumber() == 1 ? 2.9 : 3.1);
    }
    activity->setLaps(laps);
    return activity;
}

// Document settings publishing into folder.
inline std::shared_ptr<KesaDocumentPreferences> settingsForFolder(const QString& folder)
{
    auto preferences = std::make_shared<KesaDocumentPreferences>();
    preferences->publishingPreferences()->setURL(platform::URL::fileURLWithPath(folder));
    return preferences;
}

} // namespace publishingtest
