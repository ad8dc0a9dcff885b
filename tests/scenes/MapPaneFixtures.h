#pragma once

// Activities for the pane tests and benchmarks: a document that answers the built-in activity types,
// and tracks written as sample tables (support/TrackSamples.h).

#include "src/core/model/Activity.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "tests/support/FakeDocument.h"
#include "tests/support/TrackSamples.h"

#include <algorithm>
#include <cmath>

namespace mappane {

// The fake document with the built-in activity types ("Running", "Sailing", ...).
class TypedDocument : public testsupport::FakeDocument {
public:
    std::shared_ptr<KesaActivityType> activityTypeForId(const QString& typeId) const override
    {
        return types->activityTypeForId(typeId);
    }
    bool usesPaceForActivityType(const QString& typeId) const override { return types->usesPaceForActivityType(typeId); }
    std::shared_ptr<KesaActivityTypes> types = KesaActivityTypes::builtInTypes();
};

// The samples' activity in the document, of the type, in UTC unless a zone is given, with the
// summary flags a recalculation would set for heart rate, cadence and power when the samples carry them.
inline ActivityPtr activityOf(TypedDocument& document, const std::vector<testsupport::Sample>& samples,
                              const QString& typeId = QStringLiteral("Running"), double start = 800000000,
                              const QString& zone = QStringLiteral("UTC"))
{
    ActivityPtr activity = testsupport::activityOfSamples(samples, start);
    activity->setKesaData(&document);
    activity->setActivityTypeId(typeId);
    activity->setTimeZoneName(zone);
    int64_t hr = 0, cadence = 0, power = 0;
    for (const auto& s : samples) {
        hr = std::max(hr, s.heartrate.value_or(0));
        cadence = std::max(cadence, s.cadence.value_or(0));
        power = std::max(power, s.power.value_or(0));
    }
    if (hr) activity->setAverageHeartrate(hr);
    if (cadence) activity->setAverageCadence(cadence);
    if (power) activity->setAveragePower(power);
    return activity;
}

// A straight run east: n points 10 s and 30 m apart, heart rate 140, cadence 80, power 200,
// altitude rising a metre a point; split points where `splits` says.
inline std::vector<testsupport::Sample> straightRun(int n, std::vector<int> splits = {})
{
    std::vector<testsupport::Sample> samples;
    for (int i = 0; i < n; ++i) {
        testsupport::Sample s;
        s.t = 10.0 * i;
        s.east = 30.0 * i;
        s.altitude = 400 + i;
        s.distance = 30.0 * i;
        s.speed = 3.0;
        s.heartrate = 140;
        s.cadence = 80;
        s.power = 200;
        s.split = std::find(splits.begin(), splits.end(), i) != splits.end();
        samples.push_back(s);
    }
    return samples;
}

// A long recording for benchmarks: n points one second apart on a wavering line east, with heart
// rate, speed and altitude that change, a split point every 1,000 points, a short stop every
// 3,000 and peak indexes every 5,000.
inline ActivityPtr longActivity(TypedDocument& document, int n, double northOffset)
{
    std::vector<testsupport::Sample> samples;
    samples.reserve(size_t(n));
    double east = 0;
    for (int i = 0; i < n; ++i) {
        testsupport::Sample s;
        s.t = i;
        const double speed = 3.0 + std::sin(i / 300.0);
        east += speed;
        s.east = east;
        s.north = northOffset + 200 * std::sin(i / 500.0);
        s.altitude = 400 + 150 * std::sin(i / 2000.0);
        s.distance = east;
        s.speed = speed;
        s.heartrate = int64_t(140 + 25 * std::sin(i / 700.0));
        s.split = i > 0 && i % 1000 == 0;
        s.stop = i % 3000 == 10 || i % 3000 == 11;
        samples.push_back(s);
    }
    ActivityPtr activity = activityOf(document, samples);
    std::vector<int64_t> peaks;
    for (int i = 2500; i < n; i += 5000) peaks.push_back(i);
    activity->setTrackPeakIndexes(peaks);
    return activity;
}

} // namespace mappane
