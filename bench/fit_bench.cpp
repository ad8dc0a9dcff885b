// Decoding a FIT activity of 42,700 records (about 1.1 MB, one a second for almost 12 hours, a lap
// every kilometre) against a bare pass over the same bytes that only checks the CRC; importing it
// into an import collector, also as the first work of a fresh process on a thread of its own; and,
// for scale, the time a reference converter takes to read it.

#include "bench/BenchGoal.h"
#include "src/core/import/KesaDataImport.h"
#include "src/core/import/fit/GarminFitDecoder.h"
#include "src/core/import/fit/KesaFitImportReader.h"
#include "src/core/model/Activity.h"
#include "platform/foundation/values/ProcessMemory.h"
#include "tests/support/FitFileWriter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <thread>

namespace {

using namespace fitwriter;
namespace F = KesaFitField;

constexpr int kRecords = 42700;

QByteArray makeActivity()
{
    FitFileWriter w;
    enum : uint8_t { kFileId, kEvent, kRecord, kLap, kSession, kActivity };
    w.define(kFileId, KesaFitMesgFileId, profile::fileId());
    w.data(kFileId, {{F::FileId::type, int64_t(KesaFitValue::fileActivity)}, {F::FileId::manufacturer, int64_t(1)}});
    w.define(kEvent, KesaFitMesgEvent, profile::event());
    w.define(kRecord, KesaFitMesgRecord, profile::record());
    w.define(kLap, KesaFitMesgLap, profile::lap());
    w.define(kSession, KesaFitMesgSession, profile::session());
    w.define(kActivity, KesaFitMesgActivity, profile::activity());
    const int64_t start = 1000000000;
    w.data(kEvent, {{F::timestamp, start}, {F::Event::event, int64_t(0)}, {F::Event::eventType, int64_t(0)}});
    int64_t lapStart = start;
    double distance = 0;
    for (int i = 0; i < kRecords; ++i) {
        const double speed = 2.8 + 0.5 * std::sin(i / 300.0);
        distance += speed;
        w.data(kRecord, {{F::timestamp, start + i},
                         {F::Record::positionLat, int64_t(560000000 + i * 37)},
                         {F::Record::positionLong, int64_t(100000000 - i * 29)},
                         {F::Record::altitude, int64_t(2500 + 5 * (200 + 50 * std::sin(i / 900.0)))},
                         {F::Record::heartRate, int64_t(130 + i % 30)},
                         {F::Record::cadence, int64_t(85 + i % 7)},
                         {F::Record::distance, int64_t(distance * 100)},
                         {F::Record::speed, int64_t(speed * 1000)},
                         {F::Record::power, int64_t(200 + i % 50)},
                         {F::Record::temperature, int64_t(18)}});
        if (i % 360 == 359) {
            w.data(kLap, {{F::timestamp, start + i}, {F::Lap::startTime, lapStart}, {F::Lap::totalTimerTime, (start + i - lapStart) * 1000},
                          {F::Lap::totalDistance, int64_t(100000)}});
            lapStart = start + i;
        }
    }
    w.data(kSession, {{F::timestamp, start + kRecords}, {F::Session::startTime, start}, {F::Session::sport, int64_t(1)},
                      {F::Session::totalTimerTime, int64_t(kRecords) * 1000}, {F::Session::totalDistance, int64_t(distance * 100)}});
    w.data(kActivity, {{F::timestamp, start + kRecords}});
    return w.bytes();
}

const QByteArray& activity()
{
    static const QByteArray bytes = [] {
        QByteArray b = makeActivity();
        // FIT_BENCH_WRITE=<path> keeps the file for comparisons with other readers.
        if (const QByteArray path = qgetenv("FIT_BENCH_WRITE"); !path.isEmpty()) {
            QFile file(QString::fromLocal8Bit(path));
            if (file.open(QIODevice::WriteOnly)) file.write(b);
        }
        return b;
    }();
    return bytes;
}

// Takes what a collector would take, so that nothing is optimised away.
struct CountingDelegate : GarminFitDecoderDelegate {
    int64_t points = 0, laps = 0;
    double distance = 0;
    void garminFitDecoderFoundActivityWithTimestamp(GarminFitDecoder&, std::optional<platform::Date>,
                                                    std::optional<platform::Date>, const GarminFitRRData&) override {}
    void garminFitDecoderFoundSessionWithTimestamp(GarminFitDecoder&, const GarminFitSession&, std::optional<platform::Date>,
                                                   const GarminFitRRData&) override {}
    void garminFitDecoderFoundLapWithTimestamp(GarminFitDecoder&, const GarminFitLap&) override { ++laps; }
    void garminFitDecoderFoundLengthWithTimestamp(GarminFitDecoder&, const GarminFitLength&) override {}
    void garminFitDecoderFoundCoordinateWithTimestamp(GarminFitDecoder&, const GarminFitCoordinate& p) override
    {
        ++points;
        distance += p.distance.value_or(0) + p.latitude.value_or(0) + double(p.heartrate.value_or(0));
    }
    void garminFitDecoderFoundWeightScaleRecordWithDate(GarminFitDecoder&, const GarminFitWeightScaleRecord&) override {}
    void garminFitDecoderWillProcessFile(GarminFitDecoder&, uint64_t) override {}
    void garminFitDecoderFoundBloodPressureRecordWithDate(GarminFitDecoder&, const GarminFitBloodPressureRecord&) override {}
    void garminFitDecoderFoundRecoveryHeartrate(GarminFitDecoder&, int64_t, platform::Date) override {}
    void garminFitDecoderGearChangedToFrontToothCount(GarminFitDecoder&, const GarminFitGearChange&) override {}
};

void BM_FitCRCPass(benchmark::State& state)
{
    const QByteArray& bytes = activity();
    for (auto _ : state) benchmark::DoNotOptimize(GarminFitDecoder::isValidFitData(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_FitCRCPass)->Unit(benchmark::kMillisecond);

// One pass of the byte decoder: every record copied into its message record, nothing converted.
void BM_FitByteDecoderPass(benchmark::State& state)
{
    const QByteArray& bytes = activity();
    KesaFitDecoderState decoder;
    for (auto _ : state) {
        KesaFitDecoderReset(decoder, true);
        int64_t messages = 0;
        FitDecodeStatus status;
        while ((status = KesaFitDecoderRead(decoder, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()))) ==
               FitDecodeStatus::MessageReady)
            ++messages;
        if (status != FitDecodeStatus::EndOfFile) state.SkipWithError("the file did not decode");
        benchmark::DoNotOptimize(messages);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_FitByteDecoderPass)->Unit(benchmark::kMillisecond);

// The whole decode: the checking pass, then the pass that converts and calls the delegate.
void BM_FitDecode(benchmark::State& state)
{
    const QByteArray& bytes = activity();
    for (auto _ : state) {
        CountingDelegate delegate;
        GarminFitDecoder decoder;
        decoder.setDelegate(&delegate);
        if (!decoder.decodeData(bytes)) state.SkipWithError("the file did not decode");
        if (delegate.points != kRecords) state.SkipWithError("records missing");
        benchmark::DoNotOptimize(delegate.distance);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_FitDecode)->Unit(benchmark::kMillisecond);

// The import into a collector: the decode, every record a track point, the laps as split markers
// and original lap data, the finished activity with its import hash. Before each import a full
// decode of the same bytes runs outside the timing, and the counter "over_decode" gives the
// imports' process CPU time (the helper threads that write the hash texts included) over the
// decodes', "over_decode_wall" the same in wall time: the machine's speed drifts too much between
// two benchmarks for the ratio of their separate times to mean much.
void BM_FitImport(benchmark::State& state)
{
    const QByteArray& bytes = activity();
    qint64 decodeNs = 0, importNs = 0;
    double decodeCpu = 0, importCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer decodeTimer;
        decodeTimer.start();
        const double decodeCpuStart = benchgoal::processCpuSeconds();
        CountingDelegate delegate;
        GarminFitDecoder decoder;
        decoder.setDelegate(&delegate);
        if (!decoder.decodeData(bytes)) state.SkipWithError("the file did not decode");
        benchmark::DoNotOptimize(delegate.distance);
        decodeNs += decodeTimer.nsecsElapsed();
        decodeCpu += benchgoal::processCpuSeconds() - decodeCpuStart;
        state.ResumeTiming();
        QElapsedTimer importTimer;
        importTimer.start();
        const double importCpuStart = benchgoal::processCpuSeconds();
        {
            KesaDataImport collector;
            KesaFitImportReader reader;
            if (!reader.importData(collector, bytes, {})) state.SkipWithError("the file was not imported");
            if (collector.activities().size() != 1 || collector.activities()[0]->trackPoints().size() != size_t(kRecords))
                state.SkipWithError("records missing");
        }
        importNs += importTimer.nsecsElapsed();
        importCpu += benchgoal::processCpuSeconds() - importCpuStart;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["over_decode"] = decodeCpu > 0 ? importCpu / decodeCpu : 0;
    state.counters["over_decode_wall"] = decodeNs > 0 ? double(importNs) / double(decodeNs) : 0;
}
BENCHMARK(BM_FitImport)->Unit(benchmark::kMillisecond);

// Set in the environment of a child run of this program: "1" when the child sets up its heap as the
// programs do (platform::useHeapForLargeBlocks), "0" for the C library's defaults.
constexpr const char* kFirstImportChildVariable = "FIT_BENCH_FIRST_IMPORT";

// The child's part: the file made first, then one import on a new thread, as an import runs on a
// worker in the program, and the collector released there; prints the import's milliseconds.
int firstImportInThisProcess()
{
    const QByteArray& bytes = activity();
    bool imported = false;
    QElapsedTimer timer;
    timer.start();
    std::thread worker([&] {
        KesaDataImport collector;
        KesaFitImportReader reader;
        imported = reader.importData(collector, bytes, {}) && collector.activities().size() == 1 &&
                   collector.activities()[0]->trackPoints().size() == size_t(kRecords);
    });
    worker.join();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!imported) return 1;
    std::printf("%f\n", ms);
    return 0;
}

// The import as the first work of a fresh process: arg 1 with the programs' heap set-up, 0 without.
// A process's first import also pays for the memory it takes from the system (each page's first
// use, each extension of the heap it allocates from), which the in-process benchmark above reuses.
void BM_FitImportFirstInProcess(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kFirstImportChildVariable), QString::number(state.range(0)));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        double ms = 0;
        if (!child.waitForFinished(-1) || child.exitCode() != 0 ||
            std::sscanf(child.readAllStandardOutput().constData(), "%lf", &ms) != 1) {
            state.SkipWithError("the child's import failed");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_FitImportFirstInProcess)->Arg(1)->Arg(0)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// A reference converter reading the same file: a process start, the read and its exit. The command
// comes from FIT_BENCH_CONVERTER, the program and its arguments separated by spaces, with "%f" for
// the file (for example a converter reading FIT and writing nothing); without it the benchmark is
// skipped.
void BM_ReferenceConverterRead(benchmark::State& state)
{
    QStringList command = QString::fromLocal8Bit(qgetenv("FIT_BENCH_CONVERTER")).split(u' ', Qt::SkipEmptyParts);
    if (command.isEmpty()) {
        state.SkipWithError("no reference converter named in FIT_BENCH_CONVERTER");
        return;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("activity.fit"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(activity()) != activity().size()) {
        state.SkipWithError("the file could not be written");
        return;
    }
    file.close();
    const QString program = command.takeFirst();
    command.replaceInStrings(QStringLiteral("%f"), path);
    for (auto _ : state) {
        QProcess process;
        process.start(program, command);
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            state.SkipWithError("the reference converter failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * activity().size());
}
BENCHMARK(BM_ReferenceConverterRead)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (const QByteArray request = qgetenv(kFirstImportChildVariable); !request.isEmpty()) {
        // Before anything is allocated, as the programs' mains do.
        if (request == "1") platform::useHeapForLargeBlocks();
        return firstImportInThisProcess();
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
