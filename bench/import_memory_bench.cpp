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
#include "bench/BenchMain.h"

#include "BRFramework/BRSharedOperationQueue.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/ProcessMemory.h"
#include "src/core/import/KesaImportController.h"
#include "src/core/import/fit/KesaFitProfile.h"
#include "src/core/import/readers/KesaImportReaders.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataPackage.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "tests/support/FitFileWriter.h"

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

// A FIT activity of `minutes` at 1 s samples wandering from the start position.
QByteArray fitActivity(int minutes, double latitude, double longitude, double speed, int seed, double start, bool ride)
{
    using namespace fitwriter;
    namespace F = KesaFitField;
    enum : uint8_t { kFileId, kRecord, kLap, kSession, kActivity };
    FitFileWriter w;
    const int64_t first = fitTime(platform::Date(start));
    w.define(kFileId, KesaFitMesgFileId, profile::fileId());
    w.data(kFileId, {{F::FileId::type, int64_t(KesaFitValue::fileActivity)},
                     {F::FileId::manufacturer, int64_t(1)},
                     {F::FileId::serialNumber, int64_t(1000 + seed)},
                     {F::FileId::timeCreated, first}});
    w.define(kRecord, KesaFitMesgRecord, profile::record());
    w.define(kLap, KesaFitMesgLap, profile::lap());
    // The records are laid out here (the writer's general form is slow for thousands).
    std::string records;
    const auto put = [&records](uint64_t value, int size) {
        for (int i = 0; i < size; ++i) records.push_back(char(value >> (8 * i)));
    };
    const int points = minutes * 60;
    records.reserve(size_t(points) * 26);
    double distance = 0;
    for (int i = 0; i < points; ++i) {
        const double heading = std::sin((i + seed * 97) / 300.0) * 3.0 + i / 5000.0 + seed;
        const double pace = 1.0 + 0.15 * std::sin((i + seed) / 700.0);
        latitude += std::cos(heading) * speed * pace / 111195.0;
        longitude += std::sin(heading) * speed * pace / 75800.0;
        distance += speed * pace;
        records.push_back(char(kRecord));
        put(uint64_t(first + i), 4);
        put(uint64_t(uint32_t(int32_t(latitude * 2147483648.0 / 180.0))), 4);
        put(uint64_t(uint32_t(int32_t(longitude * 2147483648.0 / 180.0))), 4);
        put(uint64_t((400 + 50 * std::sin((i + seed) / 900.0) + 500) * 5), 2);
        put(uint64_t(120 + (i / 60 + seed) % 45), 1);
        put(uint64_t(80 + (i + seed) % 9), 1);
        put(uint64_t(distance * 100), 4);
        put(uint64_t(speed * pace * 1000), 2);
        put(uint64_t(150 + (i * 7 + seed) % 120), 2);
        put(18, 1);
    }
    w.raw(records);
    for (int lap = 0; lap * 600 < points; ++lap) {
        const int64_t lapStart = first + lap * 600, lapEnd = first + std::min(points, (lap + 1) * 600);
        w.data(kLap, {{F::timestamp, lapEnd},
                      {F::Lap::startTime, lapStart},
                      {F::Lap::totalElapsedTime, (lapEnd - lapStart) * 1000},
                      {F::Lap::totalTimerTime, (lapEnd - lapStart) * 1000}});
    }
    w.define(kSession, KesaFitMesgSession, profile::session());
    w.data(kSession, {{F::timestamp, first + points},
                      {F::Session::startTime, first},
                      {F::Session::sport, int64_t(ride ? 2 : 1)},
                      {F::Session::totalElapsedTime, int64_t(points) * 1000},
                      {F::Session::totalTimerTime, int64_t(points) * 1000}});
    w.define(kActivity, KesaFitMesgActivity, profile::activity());
    w.data(kActivity, {{F::timestamp, first + points}});
    return w.bytes();
}

// Round `round`'s files in folder; their paths (empty when one could not be written).
QStringList writeRoundFiles(const QString& folder, int round)
{
    QStringList paths;
    for (int i = 0; i < kFilesPerRound; ++i) {
        const int n = round * kFilesPerRound + i;
        const bool ride = n % 3 == 0;
        const QByteArray bytes = fitActivity(20 + (n * 37) % 81, 47.37 + 0.01 * (n % 7), 8.54 + 0.01 * (n % 5),
                                             ride ? 7.0 : 3.2, n + 5000, 700000000.0 - (n + 1) * 43200.0, ride);
        const QString path = QStringLiteral("%1/import-%2.fit").arg(folder).arg(n);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
        paths << path;
    }
    return paths;
}

struct Delegate : KesaImportControllerDelegate {
    KesaData* document = nullptr;
    QEventLoop* loop = nullptr;
    KesaData* kesaDataForKesaImportController(KesaImportController&) override { return document; }
    void kesaImportControllerDidFinishImportingData(KesaImportController&, KesaDataImport&) override
    {
        platform::MainQueue::post([loop = loop] { loop->quit(); });
    }
};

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
