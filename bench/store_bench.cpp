// The document store with a training log of 10,000 activities (each with a short track file):
// opening it read-write and read-only (summaries only, tracks stay in the package), saving after one edit (in place,
// and through the document's package tree), the first save of a new document with one long activity and the first read
// of its track, and the zlib level for a large track (a ten-hour recording of 36,000 points) that saving compresses.

#include "bench/BenchLargeDocument.h"
#include "bench/BenchMain.h"
#include "bench/BenchTracks.h"
#include "tests/support/TrackSamples.h"
#include "platform/foundation/values/Compression.h"
#include "platform/foundation/files/FileWrapper.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/ProcessMemory.h"
#include "src/core/model/KesaDataTrackCoordinator.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataPackageSave.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/store/KesaDataPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <memory>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using benchdocument::kActivities;

const QString& packagePath()
{
    return benchdocument::largeDocumentPath();
}

// Arg 0: opened read-write; 1: read-only, as beside another program holding it (each summary's
// version is kept, to tell later whether that program saved the activity since).
void BM_OpenTenThousandActivities(benchmark::State& state)
{
    const QString& path = packagePath();
    const auto access = state.range(0) ? KesaDataPackage::Access::ReadOnly : KesaDataPackage::Access::ReadWrite;
    for (auto _ : state) {
        auto data = KesaDataPackage::kesaDataWithContentsOfPackage(path, false, nullptr, access);
        if (!data || data->countOfActivities() != kActivities) state.SkipWithError("open failed");
        state.PauseTiming(); // closing is not opening
        data.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenTenThousandActivities)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// One summary changed; arg 1: flushed to the disk (the default), 0: not flushed.
// One save through the store's own steps; adds the milliseconds of taking what changed (main
// thread) and of writing it to *prepareMs and *writeMs.
bool timedSave(KesaData& data, const QString& path, const KesaDataPackageSave::Options& options, double* prepareMs,
               double* writeMs)
{
    const auto t0 = std::chrono::steady_clock::now();
    auto save = data.package().prepareSave(path, false);
    const auto t1 = std::chrono::steady_clock::now();
    const bool ok = save->write(options);
    const auto t2 = std::chrono::steady_clock::now();
    data.package().completeSave(save, ok);
    *prepareMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    *writeMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    return ok;
}

void BM_SaveAfterOneEdit(benchmark::State& state)
{
    auto data = KesaDataPackage::kesaDataWithContentsOfPackage(packagePath(), false);
    KesaDataPackageSave::Options options;
    options.sync = state.range(0) != 0;
    int round = 0;
    double prepare = 0, write = 0;
    for (auto _ : state) {
        data->activities()[size_t(round * 37 % kActivities)]->setLocation(QStringLiteral("Edited %1").arg(round));
        ++round;
        if (!timedSave(*data, data->package().packagePath(), options, &prepare, &write)) state.SkipWithError("save failed");
    }
    // Milliseconds per save on the main thread (taking what changed) and writing it.
    state.counters["prepareMs"] = prepare / double(round);
    state.counters["writeMs"] = write / double(round);
}
BENCHMARK(BM_SaveAfterOneEdit)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The document class's save after one edit: the package tree with the change put in, written by
// the file-wrapper layer (a new folder tree beside the old one, a hard link per unchanged file,
// swapped in); arg 1: flushed to the disk, 0: not flushed.
void BM_DocumentSaveAfterOneEdit(benchmark::State& state)
{
    const QString& path = packagePath();
    auto data = KesaDataPackage::kesaDataWithContentsOfPackage(path, false);
    platform::FileWrapper::WriteOptions options;
    options.sync = state.range(0) != 0;
    int round = 0;
    double tree = 0, write = 0;
    for (auto _ : state) {
        data->activities()[size_t(round * 41 % kActivities)]->setLocation(QStringLiteral("Tree %1").arg(round));
        ++round;
        const auto t0 = std::chrono::steady_clock::now();
        data->package().willBeginSaveOperation();
        const platform::FileWrapperPtr wrapper = data->package().documentFileWrapper(false);
        const auto t1 = std::chrono::steady_clock::now();
        const bool ok = wrapper && wrapper->write(path, options);
        const auto t2 = std::chrono::steady_clock::now();
        data->package().didCompleteSaveOperationSuccessfully(ok);
        tree += std::chrono::duration<double, std::milli>(t1 - t0).count();
        write += std::chrono::duration<double, std::milli>(t2 - t1).count();
        if (!ok) state.SkipWithError("save failed");
    }
    state.counters["treeMs"] = tree / double(round);
    state.counters["writeMs"] = write / double(round);
}
BENCHMARK(BM_DocumentSaveAfterOneEdit)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first save of a new document holding one long imported activity (42,700 points, almost twelve
// hours at one sample a second): its summary, its track (archived and compressed) and the small
// parts. The first save of a process finds no memory of an earlier one to reuse (every page of its
// working tables is faulted in), later ones do: the two are measured apart.

// A new document with the long activity, as an import leaves it.
std::unique_ptr<KesaData> documentWithLongActivity(const TrackPointVector& track)
{
    auto data = std::make_unique<KesaData>();
    ActivityPtr a = Activity::activityWithTrack(track);
    a->setDate(platform::Date(800000000.0));
    a->updateTrackFlags();
    data->addActivitiesNotUndoable({a});
    return data;
}

TrackPointVector longTrack()
{
    return benchtracks::windingTrack(42700, 0.5);
}

// Set in the environment of a child run of this program: the package path its one save writes,
// and whether it is flushed ("1") or not ("0"), as "<0|1><path>".
constexpr const char* kFirstSaveChildVariable = "STORE_BENCH_FIRST_SAVE";

// This process's user and system CPU milliseconds so far.
std::pair<double, double> processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return {ms(usage.ru_utime), ms(usage.ru_stime)};
}

// The child's part: one save, the process's first; prints "<prepareMs> <writeMs> <userMs> <systemMs>",
// the last two the CPU time of the save (every thread's; system time is mostly the kernel clearing
// the fresh pages the save writes).
int firstSaveInThisProcess(const QByteArray& request)
{
    const std::unique_ptr<KesaData> data = documentWithLongActivity(longTrack());
    KesaDataPackageSave::Options options;
    options.sync = request.startsWith('1');
    double prepare = 0, write = 0;
    const auto [user0, system0] = processCpuMs();
    if (!timedSave(*data, QString::fromUtf8(request.mid(1)), options, &prepare, &write)) return 1;
    const auto [user1, system1] = processCpuMs();
    std::printf("%.3f %.3f %.3f %.3f\n", prepare, write, user1 - user0, system1 - system0);
    return 0;
}

// arg 1: flushed to the disk, 0: not flushed. Each iteration is a new process of this program that
// saves once; the time is that save's alone (manual time), not the process's start.
void BM_FirstSaveOfLongActivity(benchmark::State& state)
{
    QTemporaryDir folder;
    int round = 0;
    double prepare = 0, write = 0, user = 0, system = 0;
    for (auto _ : state) {
        const QString path = folder.path() + QStringLiteral("/First%1.kesa").arg(round++);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kFirstSaveChildVariable), QString::number(state.range(0)) + path);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        double childPrepare = 0, childWrite = 0, childUser = 0, childSystem = 0;
        const bool ok = child.waitForFinished(-1) && child.exitCode() == 0 &&
                        std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf %lf %lf", &childPrepare,
                                    &childWrite, &childUser, &childSystem) == 4;
        if (!ok) state.SkipWithError("the child's save failed");
        state.SetIterationTime((childPrepare + childWrite) / 1000.0);
        prepare += childPrepare;
        write += childWrite;
        user += childUser;
        system += childSystem;
        QDir(path).removeRecursively();
    }
    state.counters["prepareMs"] = prepare / double(round);
    state.counters["writeMs"] = write / double(round);
    state.counters["cpuUserMs"] = user / double(round);
    state.counters["cpuSystemMs"] = system / double(round);
}
BENCHMARK(BM_FirstSaveOfLongActivity)->Arg(1)->Arg(0)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The same save in a process that has saved such a document before (once, untimed); arg as above.
void BM_LaterSaveOfLongActivity(benchmark::State& state)
{
    const TrackPointVector track = longTrack();
    QTemporaryDir folder;
    KesaDataPackageSave::Options options;
    options.sync = state.range(0) != 0;
    // One save first, untimed: the measured ones find what it left.
    {
        const std::unique_ptr<KesaData> data = documentWithLongActivity(track);
        const QString path = folder.path() + QStringLiteral("/Earlier.kesa");
        double unused = 0;
        if (!timedSave(*data, path, options, &unused, &unused)) state.SkipWithError("save failed");
        QDir(path).removeRecursively();
    }
    int round = 0;
    double prepare = 0, write = 0;
    std::unique_ptr<KesaData> data;
    for (auto _ : state) {
        state.PauseTiming(); // the import (and closing the last document) is not the save
        data = documentWithLongActivity(track);
        const QString path = folder.path() + QStringLiteral("/Later%1.kesa").arg(round++);
        state.ResumeTiming();
        if (!timedSave(*data, path, options, &prepare, &write)) state.SkipWithError("save failed");
        state.PauseTiming();
        QDir(path).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["prepareMs"] = prepare / double(round);
    state.counters["writeMs"] = write / double(round);
}
BENCHMARK(BM_LaterSaveOfLongActivity)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The first read of a long activity's track from its package, opened afresh each time (the
// opening is not timed): arg 1 with the summary's record of its track file checked against the
// file, arg 0 beside a summary of an older version, which records nothing to check.
void BM_FirstLoadOfLongTrack(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/Long.kesa");
    {
        const std::unique_ptr<KesaData> data = documentWithLongActivity(longTrack());
        if (!data->package().writeToPackage(path)) state.SkipWithError("save failed");
        if (state.range(0) == 0) {
            const QString id = data->activities().front()->uniqueId();
            QFile summary(path + QStringLiteral("/activities/") + KesaDataPackageSave::detailFolder(id) +
                          QLatin1Char('/') + id);
            const ActivityPtr read =
                summary.open(QIODevice::ReadOnly) ? Activity::activityFromArchive(summary.readAll()) : nullptr;
            summary.close();
            if (!read || !summary.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                summary.write(Activity::archivedSummary(read)) < 0)
                state.SkipWithError("the older summary was not written");
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<KesaData> data = KesaDataPackage::kesaDataWithContentsOfPackage(path, false);
        const ActivityPtr activity = data && !data->activities().empty() ? data->activities().front() : nullptr;
        state.ResumeTiming();
        if (activity) data->trackCoordinator()->makeTrackAvailableForActivityImmediately(*activity);
        if (!activity || !activity->isTrackLoaded()) state.SkipWithError("the track did not load");
        state.PauseTiming(); // closing is not loading
        data.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLoadOfLongTrack)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The stored form of a ten-hour track at a zlib level; reports the compressed size.
void BM_CompressLargeTrack(benchmark::State& state)
{
    const TrackPointVector track = benchtracks::windingTrack(benchtracks::kTenHourPoints, 0.5);
    platform::KeyedArchiver archiver;
    TrackPoint::encodeTrack(archiver, track, u"track");
    const QByteArray archive = archiver.encodedData();
    qsizetype size = 0;
    for (auto _ : state) {
        const auto compressed = platform::zlibDeflate(archive, int(state.range(0)));
        size = compressed ? compressed->size() : 0;
        benchmark::DoNotOptimize(size);
    }
    state.counters["points"] = double(track.size());
    state.counters["archiveKB"] = double(archive.size()) / 1024.0;
    state.counters["compressedKB"] = double(size) / 1024.0;
}
BENCHMARK(BM_CompressLargeTrack)->Arg(1)->Arg(3)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

// The same at a level of libdeflate (the same zlib container, made in one call), which tracks are
// written with (Activity::kTrackCompressionLevel): the lowest level whose stream is no larger than
// 2 % over zlib's level 1, which they were written at before.
void BM_CompressLargeTrackWhole(benchmark::State& state)
{
    const TrackPointVector track = benchtracks::windingTrack(benchtracks::kTenHourPoints, 0.5);
    platform::KeyedArchiver archiver;
    TrackPoint::encodeTrack(archiver, track, u"track");
    const QByteArray archive = archiver.encodedData();
    size_t size = 0;
    for (auto _ : state) {
        const auto compressed = platform::zlibDeflateWhole(archive.constData(), size_t(archive.size()), int(state.range(0)));
        size = compressed ? compressed->size() : 0;
        benchmark::DoNotOptimize(size);
    }
    state.counters["points"] = double(track.size());
    state.counters["archiveKB"] = double(archive.size()) / 1024.0;
    state.counters["compressedKB"] = double(size) / 1024.0;
}
BENCHMARK(BM_CompressLargeTrackWhole)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (const QByteArray request = qgetenv(kFirstSaveChildVariable); !request.isEmpty()) {
        // As the application starts (src/app/main): the save's large blocks come from the heap.
        platform::useHeapForLargeBlocks();
        return benchmain::inMetricSetting(argc, argv, core_store::registerArchiveClasses,
                                          [&] { return firstSaveInThisProcess(request); });
    }
    return benchmain::runWithMetricUnits(argc, argv, core_store::registerArchiveClasses);
}
