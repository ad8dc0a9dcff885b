// Importing large XML activity files, each against a bare parse of the same bytes by the XML
// parser alone: a 7 MB GPX track (about 30,000 points with heart rate, cadence, power and
// temperature extensions) and a 28 MB TCX activity (about 70,000 points in laps of a kilometre).
// The import covers everything a file goes through: parse, dispatch, reading, the collector's
// activity with its import hash.

#include "bench/BenchGPX.h"
#include "src/core/import/KesaDataImport.h"
#include "src/core/import/xml/KesaXMLImport.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QCoreApplication>
#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <malloc.h>

namespace {

QByteArray makeTCX(qsizetype targetBytes)
{
    QByteArray tcx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TrainingCenterDatabase "
                     "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">\n <Activities>\n"
                     "  <Activity Sport=\"Running\">\n   <Id>" +
                     benchgpx::timeText(0) + "</Id>\n";
    double distance = 0;
    int i = 0;
    while (tcx.size() < targetBytes) {
        tcx += "   <Lap StartTime=\"" + benchgpx::timeText(i) +
               "\">\n    <TotalTimeSeconds>360</TotalTimeSeconds>\n"
               "    <DistanceMeters>1000</DistanceMeters>\n    <Calories>70</Calories>\n    <Track>\n";
        for (int k = 0; k < 360; ++k, ++i) {
            distance += 2.8;
            tcx += "     <Trackpoint>\n      <Time>" + benchgpx::timeText(i) +
                   "</Time>\n      <Position>\n       <LatitudeDegrees>" + benchgpx::number(47.0 + i * 1e-5, 7) +
                   "</LatitudeDegrees>\n       <LongitudeDegrees>" +
                   benchgpx::number(8.0 + 0.01 * std::sin(i / 500.0), 7) +
                   "</LongitudeDegrees>\n      </Position>\n"
                   "      <AltitudeMeters>" +
                   benchgpx::number(400 + 50 * std::sin(i / 900.0), 1) +
                   "</AltitudeMeters>\n"
                   "      <DistanceMeters>" +
                   benchgpx::number(distance, 1) +
                   "</DistanceMeters>\n"
                   "      <HeartRateBpm>\n       <Value>" +
                   QByteArray::number(130 + i % 30) +
                   "</Value>\n      </HeartRateBpm>\n"
                   "      <Cadence>" +
                   QByteArray::number(85 + i % 7) +
                   "</Cadence>\n      <Extensions>\n"
                   "       <TPX xmlns=\"http://www.garmin.com/xmlschemas/ActivityExtension/v2\">\n        "
                   "<Speed>2.8</Speed>\n"
                   "        <Watts>" +
                   QByteArray::number(200 + i % 50) +
                   "</Watts>\n       </TPX>\n      </Extensions>\n"
                   "     </Trackpoint>\n";
        }
        tcx += "    </Track>\n   </Lap>\n";
    }
    return tcx + "  </Activity>\n </Activities>\n</TrainingCenterDatabase>\n";
}

const QByteArray& gpxFile()
{
    static const QByteArray bytes = benchgpx::makeGPX(7 << 20);
    return bytes;
}

const QByteArray& tcxFile()
{
    static const QByteArray bytes = makeTCX(28 << 20);
    return bytes;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Runs work once untimed, then once per iteration. The first run in the process faults its memory
// in: a 28 MB file's first parse took 600-900 ms of CPU against 37 ms for later ones, and being
// longer than the minimum time it was the benchmark's only iteration. Besides the calling thread's
// CPU time (the "CPU" column) the counter "process_cpu_ms" gives that of every thread of the
// process, helpers of the import included, per iteration.
template <class Work> void timeWarm(benchmark::State& state, const QByteArray& bytes, Work work)
{
    work();
    const double cpu0 = processCpuSeconds();
    for (auto _ : state) work();
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["process_cpu_ms"] = (processCpuSeconds() - cpu0) * 1e3 / iterations;
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["bytes"] = double(bytes.size());
}

// The parser alone, with the options of the element tree (the parser's defaults).
bool parseBare(const QByteArray& bytes)
{
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8);
    benchmark::DoNotOptimize(document.first_child());
    return bool(result);
}

void bareParse(benchmark::State& state, const QByteArray& bytes)
{
    timeWarm(state, bytes, [&] {
        if (!parseBare(bytes)) state.SkipWithError("the file did not parse");
    });
}

double wallMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// The import as the XML reader makes it; the counter "in_chunks" is 1 when the file was read in
// chunks (KesaXMLChunks), 0 when it was read whole. Before each import a bare parse of the same
// bytes runs outside the timing, and "over_bare_parse" gives the imports' wall time over theirs:
// this machine's speed swings up to twofold between neighbouring seconds, so the ratio of two
// benchmarks run one after the other swings with it, while pairs taken in turn see the same
// machine.
void import(benchmark::State& state, const QByteArray& bytes)
{
    int64_t points = 0;
    bool inChunks = false;
    double bareMs = 0, importMs = 0;
    const auto importOnce = [&] {
        KesaDataImport collector;
        if (!KesaXMLImport::importXMLData(collector, bytes, KesaXMLImport::kChunkBytes, &inChunks)
            || collector.activities().size() != 1)
            state.SkipWithError("the file was not imported");
        else
            points = collector.activities()[0]->numberOfTrackPoints();
        benchmark::DoNotOptimize(points);
    };
    importOnce(); // faults the memory in, as timeWarm does
    const double cpu0 = processCpuSeconds();
    double pausedCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double bareCpu = processCpuSeconds(), bare0 = wallMilliseconds();
        parseBare(bytes);
        bareMs += wallMilliseconds() - bare0;
        pausedCpu += processCpuSeconds() - bareCpu;
        state.ResumeTiming();
        const double import0 = wallMilliseconds();
        importOnce();
        importMs += wallMilliseconds() - import0;
    }
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["process_cpu_ms"] = (processCpuSeconds() - cpu0 - pausedCpu) * 1e3 / iterations;
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["bytes"] = double(bytes.size());
    state.counters["points"] = double(points);
    state.counters["in_chunks"] = inChunks ? 1 : 0;
    state.counters["over_bare_parse"] = bareMs > 0 ? importMs / bareMs : 0;
}

void BM_GPXBareParse(benchmark::State& state) { bareParse(state, gpxFile()); }
void BM_GPXImport(benchmark::State& state) { import(state, gpxFile()); }
void BM_TCXBareParse(benchmark::State& state) { bareParse(state, tcxFile()); }
void BM_TCXImport(benchmark::State& state) { import(state, tcxFile()); }
BENCHMARK(BM_GPXBareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GPXImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TCXBareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TCXImport)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Freed memory stays with the process (no trimming of the heap, no separate mappings up to
    // 32 MB): otherwise a pass that frees everything it made, as the bare parse does, hands its
    // pages back to the system and takes them again each time, and measures that (in a virtual
    // machine ten times the parse itself) instead of the work. Every benchmark here runs so.
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
