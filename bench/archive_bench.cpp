// Keyed archive of a synthetic track: 36,000 points, each with a nested coordinate object, a date
// and six optional numbers; written and read with and without zlib. Each benchmark keeps the best
// CPU time (this thread's) of one iteration, and the run ends with the ratios of those best times:
// the track's decode (inflate and keyed decode) against zlib's own one-call inflate, and archiving
// against decoding, and archiving with the store's compression against the store's decode. Best
// CPU times of one run compare like with like on a loaded machine, where wall-time means of separate
// runs do not. The store's inflate (BM_Inflate, BM_UnarchiveZlib) may use a faster library; the
// reference stays zlib's, and the stream read is zlib's (default level). The store writes tracks
// with libdeflate at level 5: BM_ArchiveZlib compresses the archive whole on this thread, as the
// store does (all the CPU time it costs); BM_ArchiveZlibPieces in pieces on the block helpers
// joined into one stream (its best wall time, with the process's CPU time of that iteration), which
// the store tried and left: more CPU, and no time won on one core; zlib's level 1, which the store
// wrote tracks with before, is BM_ArchiveZlibLevel1.
#include "platform/foundation/dispatch/BlockWorkers.h"
#include "platform/foundation/values/Compression.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>

using namespace platform;

namespace {

class BenchCoordinate : public Object {
public:
    const char* className() const override { return "BenchCoordinate"; }
    double latitude = 0, longitude = 0, altitude = 0;
    void encodeWithCoder(KeyedArchiver& c) const
    {
        c.encodeDouble(latitude, u"latitude");
        c.encodeDouble(longitude, u"longitude");
        c.encodeDouble(altitude, u"altitude");
    }
    bool initWithCoder(KeyedUnarchiver& c)
    {
        latitude = c.decodeDoubleForKey(u"latitude");
        longitude = c.decodeDoubleForKey(u"longitude");
        altitude = c.decodeDoubleForKey(u"altitude");
        return true;
    }
};

class BenchPoint : public Object {
public:
    const char* className() const override { return "BenchPoint"; }
    std::shared_ptr<BenchCoordinate> coordinate;
    Date time;
    std::optional<double> heartrate, cadence, power, speed, distance, temperature;

    void encodeWithCoder(KeyedArchiver& c) const
    {
        c.encodeObject(Value(coordinate), u"coordinate");
        c.encodeObject(Value(time), u"time");
        auto opt = [&](const std::optional<double>& v, const char16_t* key) { c.encodeObject(v ? Value(*v) : Value(), key); };
        opt(heartrate, u"nheartrate");
        opt(cadence, u"ncadence");
        opt(power, u"npower");
        opt(speed, u"nspeed");
        opt(distance, u"ndistance");
        opt(temperature, u"ntemperature");
    }
    bool initWithCoder(KeyedUnarchiver& c)
    {
        coordinate = c.decodeObjectOfClass<BenchCoordinate>("BenchCoordinate", u"coordinate");
        time = c.decodeObjectOfClass("NSDate", u"time").toDate();
        auto opt = [&](std::optional<double>& v, const char16_t* key) {
            const Value n = c.decodeObjectOfClass("NSNumber", key);
            if (!n.isNull()) v = n.toDouble();
        };
        opt(heartrate, u"nheartrate");
        opt(cadence, u"ncadence");
        opt(power, u"npower");
        opt(speed, u"nspeed");
        opt(distance, u"ndistance");
        opt(temperature, u"ntemperature");
        return !c.hasFailed();
    }
};

constexpr int kPoints = 36000;

void registerClasses()
{
    static const bool done = [] {
        ArchiveClassRegistry::registerClass<BenchCoordinate>("BenchCoordinate");
        ArchiveClassRegistry::registerClass<BenchPoint>("BenchPoint");
        return true;
    }();
    (void)done;
}

Value makeTrack()
{
    registerClasses();
    ValueArray points;
    points.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        auto p = std::make_shared<BenchPoint>();
        p->coordinate = std::make_shared<BenchCoordinate>();
        p->coordinate->latitude = 47.0 + i * 1.3e-5;
        p->coordinate->longitude = 8.0 + i * 1.7e-5;
        p->coordinate->altitude = 400.0 + (i % 500) * 0.1;
        p->time = Date(700000000.0 + i);
        p->heartrate = 120 + i % 50;
        p->cadence = 80 + i % 20;
        if (i % 3) p->power = 150.0 + (i % 97) * 1.5;
        p->speed = 3.0 + (i % 211) * 0.01;
        p->distance = i * 3.05;
        if (i % 60 == 0) p->temperature = 18.5;
        points.push_back(Value(p));
    }
    return Value(std::move(points));
}

const Value& track()
{
    static const Value t = makeTrack();
    return t;
}

const QByteArray& archived()
{
    static const QByteArray a = KeyedArchiver::archivedData(track(), u"track");
    return a;
}

const QByteArray& compressed()
{
    static const QByteArray c = *zlibDeflate(archived());
    return c;
}

Value decode(const QByteArray& bytes)
{
    KeyedUnarchiver coder(bytes);
    Value v = coder.decodeObjectOfClasses({"NSArray", "BenchPoint"}, u"track");
    if (coder.hasFailed() || v.toArray().size() != size_t(kPoints)) std::abort();
    return v;
}

// zlib's inflate in one call into a buffer of the known size: the fastest zlib offers.
QByteArray zlibReferenceInflate(const QByteArray& c)
{
    QByteArray out(archived().size(), Qt::Uninitialized);
    uLongf length = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(c.constData()),
                   uLong(c.size())) != Z_OK ||
        length != uLongf(out.size()))
        std::abort();
    return out;
}

// Seconds of a clock: this thread's CPU time, the process's (every thread's), or the wall.
double clockSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
double threadCpuSeconds() { return clockSeconds(CLOCK_THREAD_CPUTIME_ID); }

// The best CPU seconds of one iteration of each benchmark in this run, by benchmark.
std::map<std::string, double>& bestSeconds()
{
    static std::map<std::string, double> best;
    return best;
}

// Runs work once per iteration, keeping the best CPU time of one iteration (also reported as the
// counter "best_cpu_ms"). It runs once before, untimed: the first run in the process faults its
// memory in, and a slow first iteration would leave the benchmark at one iteration, its best being
// that first run while the others compare later ones.
template <class Work> void timeBest(benchmark::State& state, const char* name, Work work)
{
    work();
    double best = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        const double t0 = threadCpuSeconds();
        work();
        best = std::min(best, threadCpuSeconds() - t0);
    }
    double& kept = bestSeconds().try_emplace(name, best).first->second;
    kept = std::min(kept, best);
    state.counters["best_cpu_ms"] = best * 1e3;
}

// The level the store compresses tracks at (Activity::kTrackCompressionLevel, with libdeflate), and
// zlib's level it compressed them at before.
constexpr int kStoreLevel = 5;
constexpr int kZlibLevelBefore = 1;

std::optional<LargeByteString> storeDeflate(const QByteArray& archive)
{
    return zlibDeflateWhole(archive.constData(), size_t(archive.size()), kStoreLevel);
}

// A long track compressed in pieces of a MiB on the block helpers, joined into one stream (the
// store compresses in one call instead: Activity::compressedTrackBuffer).
std::optional<LargeByteString> storeDeflateInPieces(const QByteArray& archive)
{
    constexpr size_t kPieceBytes = size_t(1) << 20, kHelpers = 4;
    const auto run = [](size_t pieces, const std::function<void(size_t)>& work) {
        runBlocksOnHelpers(pieces, kHelpers, [&work](size_t piece) { work(piece); });
    };
    return zlibDeflateInPieces(archive.constData(), size_t(archive.size()), kStoreLevel, kPieceBytes, run);
}

void setSizes(benchmark::State& state)
{
    static const double zlibLevel1 = double(zlibDeflate(archived(), kZlibLevelBefore)->size());
    static const double store = double(storeDeflate(archived())->size());
    state.counters["archive_bytes"] = double(archived().size());
    state.counters["zlib_bytes"] = double(compressed().size());
    state.counters["zlib_1_bytes"] = zlibLevel1;
    state.counters["store_bytes"] = store;
}

void BM_Archive(benchmark::State& state)
{
    const Value& t = track();
    timeBest(state, "archive", [&] { benchmark::DoNotOptimize(KeyedArchiver::archivedData(t, u"track")); });
    setSizes(state);
}

void BM_ArchiveZlib(benchmark::State& state)
{
    const Value& t = track();
    timeBest(state, "archive+deflate", [&] { benchmark::DoNotOptimize(storeDeflate(KeyedArchiver::archivedData(t, u"track"))); });
    setSizes(state);
}

// Work on the helpers is not this thread's: this one keeps the best wall time of one iteration
// (the name's entry) and reports the process's CPU time of that iteration beside it.
void BM_ArchiveZlibPieces(benchmark::State& state)
{
    const Value& t = track();
    const auto work = [&] { benchmark::DoNotOptimize(storeDeflateInPieces(KeyedArchiver::archivedData(t, u"track"))); };
    work();
    double bestWall = std::numeric_limits<double>::infinity(), cpuOfBest = 0;
    for (auto _ : state) {
        const double wall0 = clockSeconds(CLOCK_MONOTONIC), cpu0 = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        work();
        const double wall = clockSeconds(CLOCK_MONOTONIC) - wall0, cpu = clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        if (wall < bestWall) bestWall = wall, cpuOfBest = cpu;
    }
    double& kept = bestSeconds().try_emplace("archive+pieces wall", bestWall).first->second;
    kept = std::min(kept, bestWall);
    state.counters["best_wall_ms"] = bestWall * 1e3;
    state.counters["its_process_cpu_ms"] = cpuOfBest * 1e3;
    static const double pieces = double(storeDeflateInPieces(archived())->size());
    state.counters["pieces_bytes"] = pieces;
    setSizes(state);
}

void BM_ArchiveZlibLevel1(benchmark::State& state)
{
    const Value& t = track();
    timeBest(state, "archive+zlib 1", [&] { benchmark::DoNotOptimize(zlibDeflate(KeyedArchiver::archivedData(t, u"track"), kZlibLevelBefore)); });
    setSizes(state);
}

void BM_InflateZlibReference(benchmark::State& state)
{
    const QByteArray& c = compressed();
    timeBest(state, "zlib inflate", [&] { benchmark::DoNotOptimize(zlibReferenceInflate(c)); });
    setSizes(state);
}

void BM_Inflate(benchmark::State& state)
{
    const QByteArray& c = compressed();
    timeBest(state, "store inflate", [&] { benchmark::DoNotOptimize(zlibInflate(c)); });
    setSizes(state);
}

void BM_Unarchive(benchmark::State& state)
{
    const QByteArray& a = archived();
    timeBest(state, "decode", [&] { benchmark::DoNotOptimize(decode(a)); });
    setSizes(state);
}

void BM_UnarchiveZlib(benchmark::State& state)
{
    const QByteArray& c = compressed();
    timeBest(state, "inflate+decode", [&] { benchmark::DoNotOptimize(decode(*zlibInflate(c))); });
    setSizes(state);
}

// One line per ratio of two best times of this run (both must have run).
void printRatios()
{
    struct Ratio {
        const char* what;
        const char* numerator;
        const char* denominator;
        const char* goal;
    };
    static const Ratio ratios[] = {
        {"track decode (inflate + decode) / zlib inflate", "inflate+decode", "zlib inflate", "2"},
        {"keyed decode alone / zlib inflate", "decode", "zlib inflate", nullptr},
        {"archive / decode", "archive", "decode", "2"},
        {"archive + deflate / inflate + decode", "archive+deflate", "inflate+decode", "2"},
        {"archive + zlib level 1 (before) / inflate + decode", "archive+zlib 1", "inflate+decode", nullptr},
        {"archive + deflate in pieces, wall / inflate + decode", "archive+pieces wall", "inflate+decode", nullptr},
    };
    const auto& best = bestSeconds();
    std::printf("\nRatios of best CPU times of one iteration, this run:\n");
    for (const Ratio& r : ratios) {
        const auto n = best.find(r.numerator), d = best.find(r.denominator);
        if (n == best.end() || d == best.end() || !(d->second > 0)) continue;
        std::printf("  %-52s %5.2f  (%.2f / %.2f ms)%s%s\n", r.what, n->second / d->second, n->second * 1e3,
                    d->second * 1e3, r.goal ? "  goal <= " : "", r.goal ? r.goal : "");
    }
}

} // namespace

BENCHMARK(BM_Archive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveZlibPieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveZlibLevel1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateZlibReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unarchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnarchiveZlib)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
