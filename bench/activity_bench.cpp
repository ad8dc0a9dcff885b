// An activity of ten hours at one sample per second: what saving its track file, loading it on
// demand and recognising it on a second import cost.
#include "bench/BenchMain.h"
#include "bench/BenchTracks.h"
#include "src/core/model/Activity.h"
#include "src/core/model/ModelArchiveClasses.h"

#include "platform/foundation/values/KeyedArchiver.h"

#include <benchmark/benchmark.h>

namespace {

// Times four steps on one shared activity: compressing its track, archiving the same track by key,
// reading a compressed blob back, and computing the import hash. The benchmarks fetch the activity
// before their timed loops, so building it is not measured. The two writing benchmarks also report
// the byte size of their last result, so time can be weighed against size.
constexpr int kPoints = benchtracks::kTenHourPoints;

const ActivityPtr& benchActivity()
{
    // Built on the first call and then kept for the whole run, so a change one benchmark makes to
    // it stays visible to those that run later.
    static const ActivityPtr activity = Activity::activityWithTrack(benchtracks::circleTrack(kPoints, true));
    return activity;
}

void BM_CompressTrack36k(benchmark::State& state)
{
    const ActivityPtr& activity = benchActivity();
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray blob = activity->compressedTrackData(false);
        bytes = size_t(blob.size());
        benchmark::DoNotOptimize(blob.constData());
    }
    state.counters["compressed_bytes"] = double(bytes);
}
BENCHMARK(BM_CompressTrack36k)->Unit(benchmark::kMillisecond);

void BM_ArchiveTrack36k(benchmark::State& state)
{
    const ActivityPtr& activity = benchActivity();
    size_t bytes = 0;
    for (auto _ : state) {
        // A fresh archiver per pass keeps earlier tracks out of the result; its construction is
        // part of the measured time.
        platform::KeyedArchiver archiver;
        TrackPoint::encodeTrack(archiver, *activity->track(), u"track");
        const QByteArray archive = archiver.encodedData();
        bytes = size_t(archive.size());
        benchmark::DoNotOptimize(archive.constData());
    }
    state.counters["archive_bytes"] = double(bytes);
}
BENCHMARK(BM_ArchiveTrack36k)->Unit(benchmark::kMillisecond);

void BM_DecompressTrack36k(benchmark::State& state)
{
    const QByteArray blob = benchActivity()->compressedTrackData(false);
    for (auto _ : state) {
        auto track = Activity::trackFromCompressedData(blob);
        // The null test comes first because size() is read through the pointer.
        if (!track || track->size() != size_t(kPoints)) state.SkipWithError("track did not read back");
        benchmark::DoNotOptimize(track);
    }
}
BENCHMARK(BM_DecompressTrack36k)->Unit(benchmark::kMillisecond);

void BM_ImportHash36k(benchmark::State& state)
{
    const ActivityPtr& activity = benchActivity();
    for (auto _ : state) {
        // Clearing the hash makes each pass start from the same empty state, at the price of
        // timing the reset too.
        activity->setImportHash(QString());
        activity->makeImportHash();
        benchmark::DoNotOptimize(activity->importHash());
    }
}
BENCHMARK(BM_ImportHash36k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return benchmain::run(argc, argv, core_model::registerArchiveClasses); }
