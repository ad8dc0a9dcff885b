// Costs of the track sample at the size of a long activity (36,000 points: ten hours at 1 Hz):
// archiving and reading back the track array, the per-point import-hash texts and the track flags.
#include "bench/BenchMain.h"
#include "src/core/model/ModelArchiveClasses.h"
#include "src/core/model/TrackPoint.h"
#include "tests/support/TrackSamples.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"

#include <benchmark/benchmark.h>

namespace {

// Values follow from the index alone, so equal counts give equal tracks. Distance grows by 3.1 per
// one-second step, matching the constant speed, while altitude, heart rate and power cycle with
// periods 50, 40 and 90: point 95 gets 445, 135 and 205.
TrackPointVector makeTrack(int count)
{
    std::vector<testsupport::Sample> samples;
    samples.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        samples.push_back({.t = double(i),
                           .latitude = 47.0 + i * 1e-5,
                           .longitude = 8.0 + i * 1e-5,
                           .altitude = 400.0 + (i % 50),
                           .distance = i * 3.1,
                           .speed = 3.1,
                           .temperature = 18.5,
                           .heartrate = 120 + i % 40,
                           .cadence = 85,
                           .power = 200 + i % 90});
    return testsupport::trackOfSamples(samples, 500000000.0);
}

// Shared by the encode benchmark, which times it, and the decode benchmark, which uses it as
// untimed setup. The key "track" must stay the same as the one BM_DecodeTrack reads.
QByteArray archiveTrack(const TrackPointVector& track)
{
    platform::KeyedArchiver archiver;
    TrackPoint::encodeTrack(archiver, track, u"track");
    return archiver.encodedData();
}

void BM_EncodeTrack(benchmark::State& state)
{
    // Built before the loop, so making the samples is not timed.
    const TrackPointVector track = makeTrack(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(archiveTrack(track));
}
BENCHMARK(BM_EncodeTrack)->Arg(3600)->Arg(36000)->Unit(benchmark::kMillisecond);

void BM_DecodeTrack(benchmark::State& state)
{
    const QByteArray bytes = archiveTrack(makeTrack(36000));
    for (auto _ : state) {
        // A new reader for each pass, so its construction counts towards the measured time.
        platform::KeyedUnarchiver reader(bytes);
        benchmark::DoNotOptimize(TrackPoint::decodeTrack(reader, u"track"));
    }
}
BENCHMARK(BM_DecodeTrack)->Unit(benchmark::kMillisecond);

void BM_HashableStrings(benchmark::State& state)
{
    const TrackPointVector track = makeTrack(36000);
    // One iteration covers the whole track: a reported 36 ms means 1 µs a point.
    for (auto _ : state)
        for (const TrackPoint& p : track) benchmark::DoNotOptimize(p.newHashableString());
}
BENCHMARK(BM_HashableStrings)->Unit(benchmark::kMillisecond);

void BM_TrackFlags(benchmark::State& state)
{
    const TrackPointVector track = makeTrack(36000);
    for (auto _ : state) {
        // Flags and context start afresh in each pass; within a pass, every point gets the same
        // two, in track order.
        int64_t flags = 0x1;
        TrackFlagsContext context;
        for (const TrackPoint& p : track) p.updateTrackFlags(&flags, &context);
        benchmark::DoNotOptimize(flags);
    }
}
BENCHMARK(BM_TrackFlags)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return benchmain::run(argc, argv, core_model::registerArchiveClasses); }
