// The services' downloads from answer text to imported activity, the network left out, against
// parsing the same text alone with nlohmann-json (the goal: within twice that):
//  - an activity service's ten-hour ride: 36,000 samples in nine parallel streams (about 5 MB),
//    read into its record and root by the controller and imported from the values;
//  - the account-page service's details answer of 36,000 samples, wrapped by plain concatenation
//    with its summary and imported from the text.
// Report medians of CPU and wall time, pinned (taskset -c N) and free.
#include "bench/RideStreamsFixture.h"
#include "BRFramework/web/BRGarminConnectAccessController.h"
#include "BRFramework/web/BRStravaAccessController.h"
#include "src/core/import/KesaDataImport.h"
#include "src/core/import/json/KesaJSONImportReader.h"
#include "src/core/model/Activity.h"
#include "platform/foundation/values/JsonValue.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace {

// One sample a second for ten hours. The stream wrapper's "original_size" and the 36,000 s
// durations in the summaries repeat this number as literals, so change them together.
constexpr int kSamples = 36000;

QByteArray stravaStreams()
{
    // The service's own shape: each stream with its resolution and series type beside the data.
    const auto stream = [](const char* type, const QByteArray& data) {
        // `data` is put between the brackets as it is, so it has to be the bare comma-separated
        // values without brackets of its own.
        return QByteArray("{\"type\":\"") + type + "\",\"data\":[" + data +
               "],\"series_type\":\"distance\",\"original_size\":36000,\"resolution\":\"high\"}";
    };
    return "[" + rideStreamsJson(kSamples, stream) + "]";
}

// The totals fit the samples: 36,000 s at 8.3 m/s make 298,800 m, and the elapsed time adds a 600
// s pause.
const QByteArray kStravaDetails = R"({"id":4711,"name":"Long ride","type":"Ride","start_date":"2014-05-01T06:00:00Z",)"
                                  R"("moving_time":36000,"elapsed_time":36600,"distance":298800,"calories":5400})";
const QByteArray kStravaLaps = R"([{"id":1,"lap_index":1,"start_date":"2014-05-01T06:00:00Z","elapsed_time":36600,"distance":298800}])";

const QByteArray& streams()
{
    // Built on the first call and then kept. Returning a reference also matters to the parse row,
    // which calls this twice: begin() and end() must point into the same buffer.
    static const QByteArray text = stravaStreams();
    return text;
}

QByteArray garminDetails()
{
    QByteArray metrics;
    // Milliseconds since 1970, the same instant as the summary's BeginTimestamp (08:00 UTC); each
    // sample adds 1,000, so the last one lies 35,999 s later.
    const qint64 start = 1398931200000LL;
    for (int i = 0; i < kSamples; ++i) {
        // The seven values stand in the order of the metricsIndex numbers below: latitude,
        // longitude, time, heart rate, distance, elevation, speed. Sample 0 ends in 120, 0.0,
        // 500.0, 29.9. Seven fixed decimals keep the latitude's swing of 0.0001 degrees, which the
        // default six significant digits would round to steps of that same size.
        metrics += QByteArray(i ? "," : "") + "{\"metrics\":[" + QByteArray::number(48.1 + 0.0001 * std::sin(i * 0.01), 'f', 7) + "," +
                   QByteArray::number(11.5 + 0.0001 * i, 'f', 7) + "," + QByteArray::number(start + 1000LL * i) + "," +
                   QByteArray::number(120 + i % 40) + "," + QByteArray::number(8.3 * i, 'f', 1) + "," +
                   QByteArray::number(500 + 20 * std::sin(i * 0.001), 'f', 1) + "," + QByteArray::number(29.9, 'f', 1) + "]}";
    }
    // Each metricsIndex is a position in the samples' arrays, so a value added, dropped or moved
    // above needs its entry changed here too.
    return R"({"com.garmin.activity.details":{"measurements":[)"
           R"({"key":"directLatitude","unit":"dd","metricsIndex":0},{"key":"directLongitude","unit":"dd","metricsIndex":1},)"
           R"({"key":"directTimestamp","unit":"gmt","metricsIndex":2},{"key":"directHeartRate","unit":"bpm","metricsIndex":3},)"
           R"({"key":"sumDistance","unit":"meter","metricsIndex":4},{"key":"directElevation","unit":"meter","metricsIndex":5},)"
           R"({"key":"directSpeed","unit":"kph","metricsIndex":6}],"metrics":[)" +
           metrics + "]}}";
}

// The distance here is in kilometres (298.8), whereas the samples' sumDistance counts metres up to
// 298,791.7.
const QByteArray kGarminSummary = R"({"activity":{"activityId":"4711","activityName":"Long ride","activityType":{"key":"road_biking"},)"
                                  R"("activitySummary":{"BeginTimestamp":{"value":"2014-05-01T08:00:00.000Z","uom":"gmt"},)"
                                  R"("SumDuration":{"value":36000.0,"uom":"second"},"SumDistance":{"value":298.8,"uom":"kilometer"}}}})";

const QByteArray& details()
{
    static const QByteArray text = garminDetails();
    return text;
}

void BM_StravaStreamsParsedAlone(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(streams().begin(), streams().end()));
    state.SetBytesProcessed(state.iterations() * streams().size());
}
// With real time, wall time decides the iteration count and the byte rate.
BENCHMARK(BM_StravaStreamsParsedAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StravaAnswersToImportedActivity(benchmark::State& state)
{
    KesaJSONImportReader reader;
    size_t points = 0;
    // Carries the same id as the details answer, 4711.
    const platform::Value summary(platform::ValueDictionary{{QStringLiteral("id"), platform::Value(int64_t(4711))}});
    for (auto _ : state) {
        const std::optional<platform::ValueDictionary> record =
            BRStravaAccessController::activityRecord(summary, kStravaDetails, kStravaLaps, streams());
        const std::optional<platform::ValueDictionary> root =
            BRStravaAccessController::makeStravaJSONRootWithActivities(platform::ValueArray{platform::Value(*record)});
        // A new collector for each iteration keeps activities from piling up, so front() is the
        // one just imported; the reader is shared by all iterations.
        KesaDataImport collector;
        reader.importDictionary(collector, *root);
        // An import that yields no activity gives 0 here, which makes it visible in the "points"
        // counter.
        points = collector.activities().empty() ? 0 : collector.activities().front()->trackPoints().size();
    }
    state.counters["points"] = double(points);
    // Counts the streams only, not the small details and laps answers, so the rate compares
    // directly with the parse-alone row.
    state.SetBytesProcessed(state.iterations() * streams().size());
}
BENCHMARK(BM_StravaAnswersToImportedActivity)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GarminDetailsParsedAlone(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(details().begin(), details().end()));
    state.SetBytesProcessed(state.iterations() * details().size());
}
BENCHMARK(BM_GarminDetailsParsedAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The step between the two other rows: text to the program's own values, with neither the wrapping
// nor the import.
void BM_GarminDetailsToValues(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(platform::valueFromJson(details()));
}
BENCHMARK(BM_GarminDetailsToValues)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GarminWrapperToImportedActivity(benchmark::State& state)
{
    KesaJSONImportReader reader;
    size_t points = 0;
    for (auto _ : state) {
        // Joined inside the loop, so the cost of copying the details into the wrapper is part of
        // the figure.
        const QByteArray wrapper = BRGarminConnectAccessController::wrapperText(kGarminSummary, details());
        KesaDataImport collector;
        reader.importData(collector, wrapper, QString());
        points = collector.activities().empty() ? 0 : collector.activities().front()->trackPoints().size();
    }
    state.counters["points"] = double(points);
    // The bytes of the details without the summary around them, the same base as the parse-alone
    // row.
    state.SetBytesProcessed(state.iterations() * details().size());
}
BENCHMARK(BM_GarminWrapperToImportedActivity)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
