// What a folder import costs per file apart from reading the format: 200 small files (one
// activity of 60 points each, read by a trivial text reader) walked, detected, finished,
// post-processed with the default import settings and merged into an empty document as one undo
// step. The "per_file" counter is the time one file takes.
//
// BM_ImportGPXFile: one 7 MB GPX file of about 20,000 points (bench/BenchGPX.h) imported as the
// program imports a file, through the built-in readers in their order, read, finished and
// post-processed with the default import settings, against a bare parse of the same bytes by the
// XML parser outside the timing. Counters per point, in microseconds of the process's CPU time
// (every thread): "parse_us" the bare parse, "import_us" the import, and "after_parse_over_parse"
// what the import costs beyond a parse over the parse. BENCH_HEAP_POLICY=1 in the environment sets
// the heap up as the application does first thing (platform::useHeapForLargeBlocks), to compare
// both with the program's allocation pattern.
#include "bench/BenchGPX.h"
#include "bench/BenchImportDelegate.h"
#include "bench/BenchMain.h"

#include "BRFramework/BRSharedOperationQueue.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/values/ProcessMemory.h"
#include "src/core/import/KesaImportController.h"
#include "src/core/import/readers/KesaImportReaders.h"
#include "src/core/model/Activity.h"
#include "tests/src/core/import/ImportTestSupport.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/store/KesaData.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <pugixml.hpp>

namespace {

constexpr int kFiles = 200;

using benchimport::Delegate;

const QString& folderOfFiles()
{
    static QTemporaryDir dir;
    static const bool written = [] {
        for (int i = 0; i < kFiles; ++i)
            importtest::writeFile(dir.filePath(QStringLiteral("run%1.gpx").arg(i)),
                                  importtest::activityLine(700000000.0 + i * 86400.0, 60));
        return true;
    }();
    (void)written;
    static const QString path = dir.path();
    return path;
}

void importFolder(benchmark::State& state, bool merge)
{
    const QString folder = folderOfFiles();
    for (auto _ : state) {
        platform::UndoManager undo;
        undo.setGroupsByEvent(false);
        auto document = std::make_shared<KesaData>();
        document->setUndoManager(&undo);
        QEventLoop loop;
        Delegate delegate;
        delegate.document = document.get();
        delegate.loop = &loop;
        auto registry = std::make_shared<KesaImportReaderRegistry>();
        registry->addReader(std::make_unique<importtest::FakeReader>());
        KesaImportController controller(registry);
        controller.prepareImportWithDelegate(&delegate, false);
        controller.importURLs({folder}, true);
        // The main thread serves the run's trips to the document while it waits.
        loop.exec();
        BRSharedOperationQueue().waitUntilAllOperationsAreFinished();
        if (controller.importData().countOfActivities() != kFiles) state.SkipWithError("activities missing");
        if (merge) controller.importData().mergeIntoDocument(*document, false);
    }
    state.counters["per_file"] =
        benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

const QString& gpxFilePath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("ride.gpx"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) out.write(benchgpx::makeGPX(7 << 20));
        return file;
    }();
    return path;
}

// The import of one file into a collector; the points of its activity, or 0.
int64_t importFile(const QString& path)
{
    Delegate delegate;
    auto document = std::make_shared<KesaData>();
    delegate.document = document.get();
    QEventLoop loop;
    delegate.loop = &loop;
    KesaImportController controller(makeBuiltInImportReaderRegistry());
    controller.prepareImportWithDelegate(&delegate, false);
    controller.importURLs({path}, true);
    loop.exec();
    BRSharedOperationQueue().waitUntilAllOperationsAreFinished();
    const auto& activities = controller.importData().activities();
    return activities.size() == 1 ? activities[0]->numberOfTrackPoints() : 0;
}

void BM_ImportGPXFile(benchmark::State& state)
{
    const QString path = gpxFilePath();
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    int64_t points = importFile(path); // the first import in the process faults its memory in
    double parseCpu = 0, importCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double parse0 = processCpuSeconds();
        {
            pugi::xml_document parsed;
            if (!parsed.load_buffer(bytes.constData(), size_t(bytes.size()))) state.SkipWithError("no parse");
            benchmark::DoNotOptimize(parsed.first_child());
        }
        parseCpu += processCpuSeconds() - parse0;
        state.ResumeTiming();
        const double import0 = processCpuSeconds();
        points = importFile(path);
        importCpu += processCpuSeconds() - import0;
        if (points == 0) state.SkipWithError("the file was not imported");
    }
    const double perPoint = 1e6 / double(std::max<int64_t>(points, 1) * std::max<int64_t>(state.iterations(), 1));
    state.counters["points"] = double(points);
    state.counters["parse_us"] = parseCpu * perPoint;
    state.counters["import_us"] = importCpu * perPoint;
    state.counters["after_parse_over_parse"] = parseCpu > 0 ? (importCpu - parseCpu) / parseCpu : 0;
}

void BM_ImportFolderOf200Files(benchmark::State& state) { importFolder(state, false); }
void BM_ImportFolderOf200FilesAndMerge(benchmark::State& state) { importFolder(state, true); }

} // namespace

BENCHMARK(BM_ImportFolderOf200Files)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportFolderOf200FilesAndMerge)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportGPXFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

int main(int argc, char** argv)
{
    if (qgetenv("BENCH_HEAP_POLICY") == "1") platform::useHeapForLargeBlocks();
    return benchmain::runWithMetricUnits(argc, argv, core_store::registerArchiveClasses);
}
