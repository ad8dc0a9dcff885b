// The program's document class with a training log of 10,000 activities: opening it through the
// document controller until its main window shows (reading on the reading thread, the load progress
// window, the window made and shown) and until every pane of the window is laid out and drawn,
// Save after one edit (the changed summary and the small parts written in place on the saving
// thread; the figure is from the command to the save's end), and the save a peer exchange asks for
// after eleven received activities (goal: under 50 ms). Then a window over ten activities of
// 36,000 points: selecting one, or five, until chart and map show them.

#include "bench/BenchLargeDocument.h"
#include "bench/BenchTracks.h"
#include "bench/BenchWindowDocument.h"
#include "bench/GuiBenchMain.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/files/UserDefaults.h"
#include "src/app/document/KesaDocument.h"
#include "src/app/document/KesaDocumentController.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/panes/ChartViewController.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "src/core/charts/KesaDataCruncherSeriesSource.h"
#include "src/core/model/ActivityStepLengths.h"
#include "src/core/peer/KesaNetwork.h"
#include "tests/support/RecordingServiceDiscovery.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

benchwindow::Program& program() { return benchwindow::Program::shared(); }

const QString& documentPath()
{
    return benchdocument::largeDocumentPath(QStringLiteral("Large.kesalog4"));
}

using benchwindow::waitFor;

std::shared_ptr<KesaDocument> openShown() { return benchwindow::openDocument(documentPath()); }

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

// Opening until the window has laid out every pane: the browser, chart and map have their sizes.
void BM_OpenUntilEveryPaneIsLaidOut(benchmark::State& state)
{
    documentPath();
    for (auto _ : state) {
        auto document = openShown();
        KesaWindowController* window = document ? document->controller() : nullptr;
        if (!window) {
            state.SkipWithError("open failed");
            break;
        }
        waitFor([&] {
            QWidget* chart = window->chartViewController() ? window->chartViewController()->view() : nullptr;
            QWidget* map = window->trackViewController() ? window->trackViewController()->view() : nullptr;
            ActivityCollectionBaseViewController* browser = window->browsing().currentActivityDisplayController();
            return chart && map && browser && chart->width() > 0 && map->width() > 0 && browser->view()->width() > 0;
        });
        QCoreApplication::processEvents(); // the first paint
        state.PauseTiming();
        document->close();
        waitFor([] { return program().controller.documents().empty(); });
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenUntilEveryPaneIsLaidOut)->Unit(benchmark::kMillisecond)->Iterations(5);

// A window over ten activities of ten hours at one sample a second (36,000 points each).
struct LongActivityWindow {
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    std::unique_ptr<KesaWindowController> window;
    LongActivityWindow()
    {
        std::vector<ActivityPtr> activities;
        for (int i = 0; i < 10; ++i) {
            ActivityPtr activity = Activity::activityWithTrack(benchtracks::windingTrack(benchtracks::kTenHourPoints, 0.5 + 0.1 * i));
            activity->setDate(platform::Date(800000000.0 + i * 86400.0));
            activity->updateTrackFlags();
            activities.push_back(activity);
        }
        data->addActivitiesNotUndoable(activities);
        program().preferences.setSelectMostRecentActivityAfterLaunch(false);
        window = std::make_unique<KesaWindowController>(data, [] { return true; }, &program().preferences);
        window->window()->resize(1400, 900);
        window->window()->show();
        QCoreApplication::processEvents();
    }
    std::vector<ActivityPtr> range(size_t from, size_t count) const
    {
        return {data->activities().begin() + long(from), data->activities().begin() + long(from + count)};
    }
};

// Selecting activities until chart and map show them (the two sets alternate, so every round
// changes). The tracks are met as freshly loaded: the step lengths measured on a set are forgotten
// before it is selected again.
void selectAlternately(benchmark::State& state, size_t count)
{
    LongActivityWindow scene;
    const std::vector<ActivityPtr> sets[] = {scene.range(0, count), scene.range(5, count)};
    int round = 0;
    for (auto _ : state) {
        const std::vector<ActivityPtr>& set = sets[round++ % 2];
        state.PauseTiming();
        for (const ActivityPtr& activity : set) ActivityStepLengths::forget(*activity);
        state.ResumeTiming();
        scene.window->browsing().activitySelectionChanged(set);
        QCoreApplication::processEvents(); // the panes' drawing
    }
}
void BM_SelectOneLongActivity(benchmark::State& state) { selectAlternately(state, 1); }
void BM_SelectFiveLongActivities(benchmark::State& state) { selectAlternately(state, 5); }
BENCHMARK(BM_SelectOneLongActivity)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SelectFiveLongActivities)->Unit(benchmark::kMillisecond)->Iterations(6);
// The save a peer exchange asks for after the 11th received activity (more than ten unsaved): the
// activities are stored as the exchange stores them, then the figure runs from the request to the
// handler's answer (the new activities' parts and the small parts written in place). CPU time of
// the whole process: the saving thread's work counts.
void BM_SaveAskedByTheExchangeAfterElevenReceived(benchmark::State& state)
{
    auto document = openShown();
    KesaNetwork& network = program().controller.network();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ActivityPtr> received;
        for (int i = 0; i < 11; ++i)
        {
            const double start = 900000000.0 + (round * 11 + i) * 3600.0;
            ActivityPtr activity = Activity::activityWithTrack(benchdocument::smallTrack(start));
            activity->setDate(platform::Date(start));
            activity->updateTrackFlags();
            received.push_back(activity);
        }
        ++round;
        document->kesaData()->addActivitiesFromNetworkSync(received);
        // What the addition started (group updates, the background processor's zone and segment
        // work) is done before the save is asked for: the figure is the save's.
        QCoreApplication::processEvents();
        waitFor([&] { return document->documentCanClose(); });
        state.ResumeTiming();
        std::optional<bool> saved;
        document->networkSaveDataWithCompletionHandler(network, [&](bool ok) { saved = ok; });
        waitFor([&] { return saved.has_value(); });
        if (!*saved) state.SkipWithError("save failed");
    }
    document->close();
}
BENCHMARK(BM_SaveAskedByTheExchangeAfterElevenReceived)->Unit(benchmark::kMillisecond)->Iterations(20)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    // Settings (window frames among them) go to a folder of the run, not the user's.
    QTemporaryDir config;
    qputenv("BR_CONFIG_HOME", config.path().toUtf8());
    // The windows' maps ask a closed loopback port for tiles.
    qputenv("BR_MAP_TILE_URL_TEMPLATE", "http://127.0.0.1:9/{z}/{x}/{y}.png");
    core_store::registerArchiveClasses();
    KesaActivitySeriesSource::setShared(std::make_shared<KesaDataCruncherSeriesSource>());
    // The documents bind the peer exchange: it listens on the loopback address and announces nothing.
    KesaNetwork::setSharedEnvironment({[] { return std::make_unique<testsupport::RecordingServiceDiscovery>(); },
                                       QHostAddress(QHostAddress::LocalHost), 0, nullptr});
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
