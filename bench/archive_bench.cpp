// Keyed archive of a synthetic track: 36,000 points, each with a nested coordinate object, a date
// and six optional numbers; written and read with and without zlib. The decode time is compared
// with the time zlib takes to inflate the compressed archive (counter "vs_inflate" on the
// unarchive benchmarks: decode time / inflate time). The reference is zlib's own one-call
// inflate; the store's inflate (BM_Inflate, BM_UnarchiveZlib) may use a faster library.
#include "platform/foundation/values/Compression.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <optional>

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

// Seconds zlib needs to inflate the compressed archive (best of a few runs).
double inflateSeconds()
{
    static const double best = [] {
        double b = 1e9;
        for (int i = 0; i < 10; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(zlibReferenceInflate(compressed()));
            b = std::min(b, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        return b;
    }();
    return best;
}

void setSizes(benchmark::State& state)
{
    state.counters["archive_bytes"] = double(archived().size());
    state.counters["zlib_bytes"] = double(compressed().size());
}

void BM_Archive(benchmark::State& state)
{
    const Value& t = track();
    for (auto _ : state) benchmark::DoNotOptimize(KeyedArchiver::archivedData(t, u"track"));
    setSizes(state);
}

void BM_ArchiveZlib(benchmark::State& state)
{
    const Value& t = track();
    for (auto _ : state) benchmark::DoNotOptimize(zlibDeflate(KeyedArchiver::archivedData(t, u"track")));
    setSizes(state);
}

void BM_InflateZlibReference(benchmark::State& state)
{
    const QByteArray& c = compressed();
    for (auto _ : state) benchmark::DoNotOptimize(zlibReferenceInflate(c));
    setSizes(state);
}

void BM_Inflate(benchmark::State& state)
{
    const QByteArray& c = compressed();
    for (auto _ : state) benchmark::DoNotOptimize(zlibInflate(c));
    setSizes(state);
}

void BM_Unarchive(benchmark::State& state)
{
    const QByteArray& a = archived();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(decode(a));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    setSizes(state);
    state.counters["vs_inflate"] = total / double(state.iterations()) / inflateSeconds();
}

void BM_UnarchiveZlib(benchmark::State& state)
{
    const QByteArray& c = compressed();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(decode(*zlibInflate(c)));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    setSizes(state);
    state.counters["vs_inflate"] = total / double(state.iterations()) / inflateSeconds();
}

} // namespace

BENCHMARK(BM_Archive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateZlibReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unarchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnarchiveZlib)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
