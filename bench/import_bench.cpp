// What a folder import costs per file apart from reading the format: 200 small files (one
// activity of 60 points each, read by a trivial text reader) walked, detected, finished,
// post-processed with the default import settings and merged into an empty document as one undo
// step. The "per_file" counter is the time one file takes.
#include "bench/BenchMain.h"

#include "BRFramework/BRSharedOperationQueue.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/import/KesaImportController.h"
#include "tests/src/core/import/ImportTestSupport.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/store/KesaData.h"

#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

namespace {

constexpr int kFiles = 200;

struct Delegate : KesaImportControllerDelegate {
    KesaData* document = nullptr;
    QEventLoop* loop = nullptr;
    KesaData* kesaDataForKesaImportController(KesaImportController&) override { return document; }
    void kesaImportControllerDidFinishImportingData(KesaImportController&, KesaDataImport&) override
    {
        platform::MainQueue::post([loop = loop] { loop->quit(); });
    }
};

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

void BM_ImportFolderOf200Files(benchmark::State& state) { importFolder(state, false); }
void BM_ImportFolderOf200FilesAndMerge(benchmark::State& state) { importFolder(state, true); }

} // namespace

BENCHMARK(BM_ImportFolderOf200Files)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportFolderOf200FilesAndMerge)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return benchmain::runWithMetricUnits(argc, argv, core_store::registerArchiveClasses);
}
