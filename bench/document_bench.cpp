// The program's document class with a training log of 10,000 activities: opening it through the
// document controller until its main window shows (reading on the reading thread, the load progress
// window, the window made and shown), and Save after one edit (the changed summary and the small
// parts written in place on the saving thread; the figure is from the command to the save's end).

#include "bench/BenchLargeDocument.h"
#include "bench/GuiBenchMain.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/files/UserDefaults.h"
#include "src/app/KesaDocument.h"
#include "src/app/KesaDocumentController.h"
#include "src/app/KesaWindowController.h"
#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "src/core/charts/KesaDataCruncherSeriesSource.h"
#include "src/core/peer/KesaNetwork.h"
#include "tests/support/RecordingServiceDiscovery.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Its defaults live in the run's settings folder (made and removed by main).
struct Program {
    platform::UserDefaults defaults{qEnvironmentVariable("BR_CONFIG_HOME") + QStringLiteral("/defaults.plist"), 0};
    AppPreferences preferences{defaults};
    KesaDocumentController controller{&defaults, &preferences};
};

// Made once and kept to the end of the process (its windows must not outlive the application object).
Program& program()
{
    static Program* p = new Program;
    return *p;
}

const QString& documentPath()
{
    return benchdocument::largeDocumentPath(QStringLiteral("Large.kesalog4"));
}

// Runs the event loop until done() holds.
void waitFor(const std::function<bool()>& done)
{
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::shared_ptr<KesaDocument> openShown()
{
    platform::DocumentPtr document;
    bool finished = false;
    program().controller.openDocumentWithContentsOfPath(documentPath(), true, [&](const platform::DocumentPtr& d, bool, const platform::Error&) {
        document = d;
        finished = true;
    });
    waitFor([&] { return finished; });
    auto kesa = std::static_pointer_cast<KesaDocument>(document);
    if (kesa && kesa->controller()) waitFor([&] { return kesa->controller()->window()->isVisible(); });
    return kesa;
}

void BM_OpenUntilTheWindowShows(benchmark::State& state)
{
    documentPath();
    for (auto _ : state) {
        auto document = openShown();
        if (!document || document->kesaData()->countOfActivities() != benchdocument::kActivities) state.SkipWithError("open failed");
        state.PauseTiming(); // closing is not opening
        if (document) document->close();
        waitFor([] { return program().controller.documents().empty(); });
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenUntilTheWindowShows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveAfterOneEdit(benchmark::State& state)
{
    auto document = openShown();
    int round = 0;
    for (auto _ : state) {
        document->kesaData()->activities()[size_t(round * 37 % benchdocument::kActivities)]->setLocation(
            QStringLiteral("Edited %1").arg(round));
        ++round;
        bool saved = false;
        document->saveDocument([&](const platform::Error& error) {
            if (error.isSet()) state.SkipWithError("save failed");
            saved = true;
        });
        waitFor([&] { return saved; });
    }
    document->close();
}
BENCHMARK(BM_SaveAfterOneEdit)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    // Settings (window frames among them) go to a folder of the run, not the user's.
    QTemporaryDir config;
    qputenv("BR_CONFIG_HOME", config.path().toUtf8());
    core_store::registerArchiveClasses();
    KesaActivitySeriesSource::setShared(std::make_shared<KesaDataCruncherSeriesSource>());
    // The documents bind the peer exchange: it listens on the loopback address and announces nothing.
    KesaNetwork::setSharedEnvironment({[] { return std::make_unique<testsupport::RecordingServiceDiscovery>(); },
                                       QHostAddress(QHostAddress::LocalHost), 0, nullptr});
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
