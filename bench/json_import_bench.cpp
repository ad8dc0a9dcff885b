// The JSON importer on a ten-hour ride as the second activity service's download hands it over:
// 36,000 samples in nine parallel streams (about 3 MB of text). Measured: the text to values
// alone, and the whole import (values, streams to track points, the finished activity).
#include "bench/RideStreamsFixture.h"
#include "src/core/import/KesaDataImport.h"
#include "src/core/import/json/KesaJSONImportReader.h"
#include "src/core/model/Activity.h"

#include "platform/foundation/values/JsonValue.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kSamples = 36000;

QByteArray tenHourRideDownload()
{
    const auto stream = [](const char* type, const QByteArray& data) {
        return QByteArray("{\"type\":\"") + type + "\",\"data\":[" + data + "]}";
    };
    return QByteArray(R"({"kBRStravaRootJSONObjectName":{"kBRStravaActivitiesJSONObjectName":[{)"
                      R"("kBRStravaActivityDetailsJSONObjectName":{"start_date":"2014-05-01T06:00:00Z","type":"Ride",)"
                      R"("moving_time":36000,"distance":298800},"kBRStravaActivityStreamsJSONObjectName":[)") + rideStreamsJson(kSamples, stream) + "]}]}}";
}

const QByteArray& download()
{
    static const QByteArray text = tenHourRideDownload();
    return text;
}

void BM_JsonValuesOfTenHourDownload(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(platform::valueFromJson(download()));
    state.SetBytesProcessed(state.iterations() * download().size());
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_JsonValuesOfTenHourDownload)->Unit(benchmark::kMillisecond);

void BM_ImportTenHourDownload(benchmark::State& state)
{
    KesaJSONImportReader reader;
    size_t points = 0;
    for (auto _ : state) {
        KesaDataImport collector;
        reader.importData(collector, download(), QString());
        points = collector.activities().empty() ? 0 : collector.activities().front()->trackPoints().size();
    }
    state.counters["points"] = double(points);
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ImportTenHourDownload)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
