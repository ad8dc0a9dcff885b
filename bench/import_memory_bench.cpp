// The memory of imports and saves in one process: rounds of 1,000 FIT files (20 to 100 minutes
// at 1 s samples, each round's unlike the others') imported into one document as the program
// imports them (built-in readers, default import settings, merged as one undo step), each round
// followed by a save of the package (the first writes it whole, the others in place); then the
// document is closed (document, undo steps and import gone).
//
// Each row runs in a fresh process of this program started with the number of rounds, as the
// program would be started, with the program's heap set-up (platform::useHeapForLargeBlocks).
// Counters, in megabytes from /proc/self/status: "peak_mb" the process's peak resident size
// (VmHWM) at the end of the rounds, "saved_rss_mb" the resident size after the last save and
// "closed_rss_mb" after the document was closed.
//   build/bench/import_memory_bench                  (both rows: 1 and 3 rounds)
#include "bench/BenchFitActivity.h"
#include "bench/BenchImportDelegate.h"
#include "bench/BenchMain.h"

#include "BRFramework/BRSharedOperationQueue.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/ProcessMemory.h"
#include "src/core/import/KesaImportController.h"
#include "src/core/import/readers/KesaImportReaders.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataPackage.h"
#include "src/core/store/StoreArchiveClasses.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kFilesPerRound = 1000;
constexpr const char* kChildArgument = "--rounds";

// Round `round`'s files in folder; their paths (empty when one could not be written).
QStringList writeRoundFiles(const QString& folder, int round)
{
    QStringList paths;
    for (int i = 0; i < kFilesPerRound; ++i) {
        const int n = round * kFilesPerRound + i;
        const bool ride = n % 3 == 0;
        const QByteArray bytes =
            benchfit::fitActivity(20 + (n * 37) % 81, 47.37 + 0.01 * (n % 7), 8.54 + 0.01 * (n % 5), ride ? 7.0 : 3.2,
                                  n + 5000, 700000000.0 - (n + 1) * 43200.0, ride);
        const QString path = QStringLiteral("%1/import-%2.fit").arg(folder).arg(n);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
        paths << path;
    }
    return paths;
}

using benchimport::Delegate;

// A line of /proc/self/status in megabytes ("VmHWM", "VmRSS").
double statusMegabytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The child's part: the rounds, then the document closed; prints "peak saved closed" megabytes.
int runRounds(int rounds)
{
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("Imports.kesalog4"));
    double savedRss = 0;
    {
        platform::UndoManager undo;
        auto document = std::make_shared<KesaData>();
        document->setUndoManager(&undo);
        for (int round = 0; round < rounds; ++round) {
            const QStringList paths = writeRoundFiles(folder.path(), round);
            if (paths.size() != kFilesPerRound) return 1;
            {
                QEventLoop loop;
                Delegate delegate;
                delegate.document = document.get();
                delegate.loop = &loop;
                KesaImportController controller(makeBuiltInImportReaderRegistry());
                controller.prepareImportWithDelegate(&delegate, false);
                controller.importURLs(paths, true);
                loop.exec();
                BRSharedOperationQueue().waitUntilAllOperationsAreFinished();
                if (controller.importData().countOfActivities() != kFilesPerRound) return 1;
                controller.importData().mergeIntoDocument(*document, false);
            }
            for (const QString& path : paths) QFile::remove(path);
            platform::Error error;
            if (!document->package().writeToPackage(package, round == 0, &error)) return 1;
            savedRss = statusMegabytes("VmRSS");
        }
        document.reset();
    }
    QCoreApplication::processEvents();
    // As the program's document controller does once a closed document is gone.
    platform::handBackFreeMemory();
    std::printf("%f %f %f\n", statusMegabytes("VmHWM"), savedRss, statusMegabytes("VmRSS"));
    std::fflush(stdout);
    return 0;
}

void ImportAndSaveRounds(benchmark::State& state)
{
    const int rounds = int(state.range(0));
    QList<double> figures;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kChildArgument), QString::number(rounds)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            state.SkipWithError("the child failed");
            return;
        }
        for (const QByteArray& word : child.readAllStandardOutput().trimmed().split(' ')) figures << word.toDouble();
    }
    if (figures.size() < 3) return;
    state.counters["peak_mb"] = figures[0];
    state.counters["saved_rss_mb"] = figures[1];
    state.counters["closed_rss_mb"] = figures[2];
}
BENCHMARK(ImportAndSaveRounds)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kChildArgument) == 0) {
        platform::useHeapForLargeBlocks(); // as the program does first thing
        return benchmain::inMetricSetting(argc, argv, core_store::registerArchiveClasses,
                                          [&] { return runRounds(std::atoi(argv[2])); });
    }
    return benchmain::runWithMetricUnits(argc, argv, core_store::registerArchiveClasses);
}
