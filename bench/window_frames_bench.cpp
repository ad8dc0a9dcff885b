// The program's window over 1,000 activities (bench/BenchWindowDocument.h), driven as a user drives it:
// each row posts the user's input to the window and runs its frames until the result is painted.
//   ClickTile/hour, ClickTile/long  a click on the tile of the one-hour activity or of the
//                     36,000-point one, until chart and map are given it and painted (goal 100 ms
//                     each); the map's camera movement goes on after, outside the figure, which
//                     reports its length ("move_s") and the CPU time of its frames ("move_frame_cpu_ms");
//   ArrowKeyToNextTile the right or left arrow key in the tiles, to the next tile (goal 100 ms);
//   SwitchDisplayMode/N a click on the toolbar's display-mode segment N (tiles, list, calendar,
//                     segments) from the tiles (from the list for the tiles), until the new view
//                     shows (goal 150 ms);
//   SelectAll         Ctrl+A in the list, until chart and map are given the selection (goal 300 ms;
//                     the camera movement as for a click);
//   SearchKeystroke   one character typed into the toolbar's search field ("d>1" becomes "d>10"),
//                     until the browser and the status text are filtered again (goal 50 ms);
//   Popover/NAME      a popover of the Activity menu opened by its menu item, and closed by the
//                     Escape key (goal 50 ms each way);
//   OpenSummaryWindow the Window menu's training summary, until its window shows (goal 200 ms);
//   Quit              the File menu's Quit with every window of the document open (training summary,
//                     athlete log, equipment, settings, the track editor) and one change unsaved, in
//                     a process of its own started for each step (the same document, copied): from
//                     the answer to the save question (Don't Save) until the process has ended, its
//                     event loop and teardown done (goal 500 ms of wall time; "cpu_ms" the process's
//                     CPU time from the answer to its end);
//   SaveAfterOneEdit  the File menu's Save (Ctrl+S) after one activity's place changed, until the
//                     save has ended (goal 100 ms);
//   SaveAfterImporting1000Files  Save after 1,000 FIT files (20 to 100 minutes at 1 s samples) were
//                     imported through the window, until the save has ended (goal 2 s of wall time
//                     on two cores: run it with taskset -c on two processors).
// The save rows run the event loop in real time while the save's thread works, a frame of the
// clock each 1/60 s. The save rows change the document, so they run last.
// Each row reports "cpu_ms" (the process's CPU time per step, with "goal_ms" and "cpu_over_goal",
// or "wall_over_goal" where the goal is on wall time), "wall_ms" and "frames". Run it pinned
// (taskset -c 7) for the one-core figures, and free. BENCH_WINDOW_SCALE=2 draws the window at twice
// the scale.
#include "bench/BenchFitActivity.h"
#include "bench/BenchWindowDocument.h"
#include "src/app/window/KesaToolbarBinding.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/window/KesaWindowImport.h"
#include "src/app/window/KesaWindowSearch.h"
#include "BRFramework/controls/BRCollectionViewController.h"
#include "BRFramework/widgets/BRCollectionView.h"
#include "BRFramework/widgets/BRShapeWindow.h"
#include "BRFramework/widgets/BRChartView.h"
#include "src/app/panes/ChartViewController.h"
#include "src/app/panes/KesaSummaryWindowController.h"
#include "src/presentation/panes/ChartViewManagementController.h"
#include "BRFramework/widgets/BROutlineView.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/widgets/BRMapView.h"
#include "src/app/views/ActivityCollectionViewController.h"
#include "src/app/views/ActivityOutlineViewController.h"
#include "src/app/views/KesaSearchController.h"
#include "src/app/views/KesaSearchField.h"
#include "src/app/window/KesaSegmentedControl.h"
#include "src/app/window/KesaToolbarController.h"
#include "src/app/AppDelegate.h"
#include "tests/support/TilePosition.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>
#include <QDir>
#include <QMessageBox>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using benchwindow::StepTimer;

// The document's window, opened once for the run; its stepped clock runs while the rows do.
struct Scene {
    std::shared_ptr<KesaDocument> document;
    KesaWindowController* window = nullptr;
    std::unique_ptr<testsupport::SteppedClock> clock;

    static Scene& shared()
    {
        static Scene* scene = [] {
            auto* s = new Scene;
            s->document = benchwindow::openDocument(benchwindow::documentPath());
            s->window = s->document ? s->document->controller() : nullptr;
            if (!s->window) qFatal("the benchmark's document did not open");
            s->window->window()->resize(1400, 900);
            s->clock = std::make_unique<testsupport::SteppedClock>();
            s->settle();
            return s;
        }();
        return *scene;
    }

    // The scene as a row starts: its window in front and showing the display mode. A row before may
    // have left another window active (the training summary, closed) or none (a popover, closed),
    // and a key of a menu item reaches the active window only. The row is skipped with an error
    // when the window does not become active.
    static Scene& forRow(benchmark::State& state, int32_t mode)
    {
        Scene& scene = shared();
        if (!scene.bringToFront()) state.SkipWithError("the window did not become active");
        scene.showMode(mode);
        return scene;
    }

    // Activates the window, waiting in real time (at most 10 s) until the window system made it
    // the active one; whether it did.
    bool bringToFront() const
    {
        QWidget* main = window->window();
        main->activateWindow();
        QDeadlineTimer deadline(10'000);
        while (QApplication::activeWindow() != main && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return QApplication::activeWindow() == main;
    }

    // Lets what a step started (the map's camera movement, slides, fades) end.
    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            clock->advance(2.0);
            QCoreApplication::processEvents();
        }
    }

    ActivityCollectionViewController& tiles() const
    {
        return static_cast<ActivityCollectionViewController&>(*window->displayController(KesaWindowController::Tiles));
    }

    // The activities as the tiles list them (newest first).
    std::vector<ActivityPtr> listed() const { return window->browsing().currentActivityCollection(); }

    ActivityPtr activityOfPoints(int64_t points) const
    {
        for (const ActivityPtr& a : window->kesaData()->activities())
            if (a->numberOfTrackPoints() == points) return a;
        return nullptr;
    }

    void showMode(int32_t mode)
    {
        if (window->documentPreferences()->displayMode() != mode) window->documentPreferences()->setDisplayMode(mode);
        settle();
    }

    // The centre of the activity's tile in the grid's widget (scrolled into view first).
    QPoint tileCentre(const ActivityPtr& activity)
    {
        BRCollectionView* view = tiles().collectionView();
        const std::vector<ActivityPtr> all = listed();
        const auto it = std::find(all.begin(), all.end(), activity);
        if (it == all.end()) return {};
        view->controller().ensureVisibilityOfItemWithIndex(int(it - all.begin()));
        settle();
        return testsupport::tileCentre(*view, platform::Value(activity));
    }

    void clickTile(const ActivityPtr& activity)
    {
        QTest::mouseClick(tiles().collectionView(), Qt::LeftButton, {}, tileCentre(activity));
    }

    // Whether chart and map were both handed a list since `before`.
    bool panesUpdatedSince(const KesaWindowContext::PaneUpdates& before) const
    {
        const auto& now = window->context().paneUpdates;
        return now.chart > before.chart && now.track > before.track;
    }

    bool mapMoving() const
    {
        TrackViewController* map = window->trackViewController();
        return map && map->mapView()->controller().map()->isAnimating();
    }

    // Whether chart and map show the activity alone: the chart its series, the map its track
    // (drawn as its size says).
    bool showsActivity(const ActivityPtr& activity) const
    {
        ChartViewController* chart = window->chartViewController();
        if (!chart || chart->chartManager()->currentActivities() != std::vector<ActivityPtr>{activity} ||
            chart->chart()->series().empty())
            return false;
        const auto& tracks = window->trackViewController()->mapView()->controller().trackControllers();
        return tracks.size() == 1 && tracks.front()->representedObject() == activity &&
               tracks.front()->currentTrackDetails() != 0;
    }

    // Whether the map draws the activity's track as a line (not only its label, as a track too
    // small to see is drawn).
    bool mapDrawsLineOf(const ActivityPtr& activity) const
    {
        for (const auto& track : window->trackViewController()->mapView()->controller().trackControllers())
            if (track->representedObject() == activity)
                return track->shouldDisplayTrackDetail(BRMapTrackController::DetailLine) && !track->trackLayer()->isHidden();
        return false;
    }

    QAction* menuAction(const QString& title) const
    {
        for (QAction* action : window->window()->findChildren<QAction*>())
            if (action->text() == title) return action;
        return nullptr;
    }

    BRShapeWindow* shownPopover() const
    {
        for (BRShapeWindow* popover : window->window()->findChildren<BRShapeWindow*>())
            if (popover->isVisible()) return popover;
        return nullptr;
    }
};

// Clicks alternate between the measured tile and another one, so each measured click changes the
// selection; the other click and the camera movement after each are outside the figure. The track
// is met as on a first click: its decoded points are dropped before each (it loads from the package).
void ClickTile(benchmark::State& state, int64_t points, double goal)
{
    Scene& scene = Scene::forRow(state, KesaWindowController::Tiles);
    const ActivityPtr target = scene.activityOfPoints(points);
    const ActivityPtr other = scene.listed().at(2);
    StepTimer timer(state, goal);
    for (auto _ : state) {
        timer.untimed([&] {
            scene.clickTile(other);
            scene.settle();
            target->setTrack(std::nullopt);
            scene.tileCentre(target);
        });
        if (!timer.step(*scene.clock, [&] { scene.clickTile(target); }, [&] { return scene.showsActivity(target); })) break;
        timer.followMovement(*scene.clock, [&] { return scene.mapMoving(); }, [&] { return scene.mapDrawsLineOf(target); });
        timer.untimed([&] { scene.settle(); });
    }
}
void ClickTileOfAnHour(benchmark::State& state) { ClickTile(state, 3600, 100); }
void ClickTileOfTenHours(benchmark::State& state)
{
    ClickTile(state, benchwindow::kLongActivityPoints, 100);
}
BENCHMARK(ClickTileOfAnHour)->Name("ClickTile/hour")->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(ClickTileOfTenHours)->Name("ClickTile/long")->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

void ArrowKeyToNextTile(benchmark::State& state)
{
    Scene& scene = Scene::forRow(state, KesaWindowController::Tiles);
    scene.clickTile(scene.listed().at(3));
    scene.settle();
    BRCollectionView* view = scene.tiles().collectionView();
    bool right = true;
    StepTimer timer(state, 100);
    for (auto _ : state) {
        const auto before = scene.window->context().paneUpdates;
        const Qt::Key key = right ? Qt::Key_Right : Qt::Key_Left;
        right = !right;
        if (!timer.step(*scene.clock, [&] { QTest::keyClick(view, key); }, [&] { return scene.panesUpdatedSince(before); })) break;
        timer.untimed([&] { scene.settle(); });
    }
}
BENCHMARK(ArrowKeyToNextTile)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

void SwitchDisplayMode(benchmark::State& state)
{
    const auto mode = int32_t(state.range(0));
    const int32_t from = mode == KesaWindowController::Tiles ? KesaWindowController::List : KesaWindowController::Tiles;
    Scene& scene = Scene::forRow(state, from);
    scene.clickTile(scene.listed().at(3));
    scene.settle();
    KesaSegmentedControl* segment = scene.window->toolbarBinding().toolbar()
                                        ? scene.window->toolbarBinding().toolbar()->displayModeSegment()
                                        : nullptr;
    if (!segment) {
        state.SkipWithError("no display-mode control");
        return;
    }
    ActivityCollectionBaseViewController* target = scene.window->displayController(mode);
    StepTimer timer(state, 150);
    for (auto _ : state) {
        timer.untimed([&] { scene.showMode(from); });
        if (!timer.step(
                *scene.clock, [&] { QTest::mouseClick(segment->button(mode), Qt::LeftButton); },
                [&] { return scene.window->browsing().currentActivityDisplayController() == target; }))
            break;
        timer.untimed([&] { scene.settle(); });
    }
    scene.showMode(KesaWindowController::Tiles);
}
BENCHMARK(SwitchDisplayMode)->ArgName("mode")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

void SelectAll(benchmark::State& state)
{
    Scene& scene = Scene::forRow(state, KesaWindowController::List);
    const ActivityPtr one = scene.listed().at(3);
    QWidget* view = static_cast<ActivityOutlineViewController&>(*scene.window->displayController(KesaWindowController::List)).outlineView();
    StepTimer timer(state, 300);
    for (auto _ : state) {
        timer.untimed([&] {
            scene.window->browsing().setCurrentActivitySelection({one});
            scene.settle();
            view->setFocus();
        });
        const auto before = scene.window->context().paneUpdates;
        if (!timer.step(*scene.clock, [&] { QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier); },
                        [&] { return scene.panesUpdatedSince(before); }))
            break;
        timer.followMovement(*scene.clock, [&] { return scene.mapMoving(); }, [] { return true; });
        timer.untimed([&] { scene.settle(); });
    }
    if (scene.window->browsing().currentActivitySelection().size() != scene.listed().size())
        state.SkipWithError("not all selected");
    scene.showMode(KesaWindowController::Tiles);
}
BENCHMARK(SelectAll)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void SearchKeystroke(benchmark::State& state)
{
    Scene& scene = Scene::forRow(state, KesaWindowController::Tiles);
    KesaSearchField* field =
        scene.window->search().searchController() ? scene.window->search().searchController()->searchField() : nullptr;
    if (!field) {
        state.SkipWithError("no search field");
        return;
    }
    field->setFocus();
    QTest::keyClicks(field, "d>1");
    scene.settle();
    StepTimer timer(state, 50);
    for (auto _ : state) {
        const int before = scene.window->context().paneUpdates.status;
        if (!timer.step(
                *scene.clock, [&] { QTest::keyClick(field, Qt::Key_0, {}); },
                [&] { return scene.window->context().paneUpdates.status > before; }))
            break;
        timer.untimed([&] {
            QTest::keyClick(field, Qt::Key_Backspace);
            scene.settle();
        });
    }
    const size_t listed = scene.listed().size();
    state.counters["listed"] = double(listed);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    scene.settle();
}
BENCHMARK(SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The Activity menu's popovers, by their item's title.
const char* const kPopovers[] = {"Edit…", "Laps…", "Activity Type…", "Weather…", "Options…", "Equipment…"};

void Popover(benchmark::State& state, bool opening)
{
    Scene& scene = Scene::forRow(state, KesaWindowController::Tiles);
    scene.clickTile(scene.listed().at(3));
    scene.settle();
    QAction* item = scene.menuAction(QApplication::translate("KesaMainMenu", kPopovers[state.range(0)]));
    if (!item) {
        state.SkipWithError("no such menu item");
        return;
    }
    state.SetLabel(kPopovers[state.range(0)]);
    StepTimer timer(state, 50);
    const auto open = [&] {
        item->trigger();
        return scene.shownPopover() != nullptr;
    };
    // The Escape key goes to the focus widget, in the popover.
    const auto close = [&] {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : scene.shownPopover(), Qt::Key_Escape);
    };
    for (auto _ : state) {
        if (opening) {
            if (!timer.step(*scene.clock, [&] { item->trigger(); }, [&] { return scene.shownPopover() != nullptr; })) break;
            timer.untimed([&] {
                scene.settle();
                if (scene.shownPopover()) close();
                scene.settle();
            });
        } else {
            timer.untimed([&] {
                open();
                scene.settle();
            });
            if (!scene.shownPopover()) {
                state.SkipWithError("the popover did not open");
                break;
            }
            if (!timer.step(*scene.clock, close, [&] { return scene.shownPopover() == nullptr; })) break;
            timer.untimed([&] { scene.settle(); });
        }
    }
}
void OpenPopover(benchmark::State& state) { Popover(state, true); }
void ClosePopover(benchmark::State& state) { Popover(state, false); }
BENCHMARK(OpenPopover)->ArgName("item")->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(ClosePopover)->ArgName("item")->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void OpenSummaryWindow(benchmark::State& state)
{
    Scene& scene = Scene::forRow(state, KesaWindowController::Tiles);
    QAction* item = scene.menuAction(QApplication::translate("KesaMainMenu", "Training Summary"));
    if (!item) {
        state.SkipWithError("no such menu item");
        return;
    }
    const auto summaryShown = [&] {
        KesaSummaryWindowController* summary = scene.document->summaryWindowController();
        return summary && summary->window() && summary->window()->isVisible();
    };
    StepTimer timer(state, 200);
    for (auto _ : state) {
        if (!timer.step(*scene.clock, [&] { item->trigger(); }, summaryShown)) break;
        timer.untimed([&] {
            scene.settle();
            scene.document->summaryWindowController()->window()->close();
            scene.settle();
        });
    }
}
BENCHMARK(OpenSummaryWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// --- Quit, in a process of its own ---

const char* const kQuitChildArgument = "--quit-child";

double monotonicSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs the event loop in real time for the given seconds, or until done() holds.
void runFor(double seconds, const std::function<bool()>& done = {})
{
    QElapsedTimer wall;
    wall.start();
    QTimer wake;
    wake.start(10);
    while (wall.nsecsElapsed() * 1e-9 < seconds && !(done && done()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The process the Quit row starts: the program as its entry point runs it (application object,
// delegate, the document given, the event loop), every window of the document opened and one
// activity's place changed, then the File menu's Quit, whose save question is answered Don't Save.
// It prints "quit <monotonic seconds> <CPU seconds>" as it answers and ends as the program ends.
int runQuitChild(int argc, char** argv)
{
    platform::useHeapForLargeBlocks();
    KesaActivitySeriesSource::setShared(std::make_shared<KesaDataCruncherSeriesSource>());
    KesaNetwork::setSharedEnvironment({[] { return std::make_unique<testsupport::RecordingServiceDiscovery>(); },
                                       QHostAddress(QHostAddress::LocalHost), 0, nullptr});
    core_store::registerArchiveClasses();
    QApplication qapp(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[2]);
    platform::Application application(QStringLiteral("training-log-bench-%1").arg(QCoreApplication::applicationPid()));
    if (!application.becomePrimaryInstance({path})) return 2;
    int code = 0;
    {
        AppDelegate delegate;
        delegate.setModifierQuery([] { return Qt::KeyboardModifiers(); });
        application.setDelegate(&delegate);
        application.finishLaunching({path});
        std::shared_ptr<KesaDocument> document;
        runFor(60, [&] {
            document = std::static_pointer_cast<KesaDocument>(delegate.kesaDocumentController()->documentForPath(path));
            return document && document->controller() && document->controller()->window()->isVisible();
        });
        if (!document || !document->controller()) return 3;
        KesaWindowController* window = document->controller();
        window->window()->resize(1400, 900);
        runFor(1.5); // the window's set-up
        const auto trigger = [&](const char* title) {
            for (QAction* action : window->window()->findChildren<QAction*>())
                if (action->text() == QApplication::translate("KesaMainMenu", title)) {
                    action->trigger();
                    runFor(0.3);
                    return;
                }
            std::fprintf(stderr, "no menu item %s\n", title);
        };
        const std::vector<ActivityPtr> listed = window->browsing().currentActivityCollection();
        if (!listed.empty()) window->browsing().setCurrentActivitySelection({listed.front()});
        runFor(1.0);
        for (const char* title : {"Training Summary", "Athlete Log", "Equipment", "Preferences…", "Edit Track Data"})
            trigger(title);
        if (!listed.empty()) listed.back()->setLocation(QStringLiteral("Edited"));
        runFor(2.0);
        QAction* quit = nullptr;
        for (QAction* action : window->window()->findChildren<QAction*>())
            if (action->text() == QApplication::translate("KesaMainMenu", "Quit")) quit = action;
        if (!quit) return 4;
        const auto noteQuit = [] {
            std::printf("quit %.9f %.9f\n", monotonicSeconds(), benchgoal::processCpuSeconds());
            std::fflush(stdout);
        };
        // From inside the event loop, as a chosen menu item runs; the save question is answered
        // Don't Save, and the quit is timed from that answer.
        QTimer::singleShot(0, quit, [quit] { quit->trigger(); });
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    answer.stop();
                    QAbstractButton* dontSave = box->button(QMessageBox::Discard);
                    noteQuit();
                    QTest::mouseClick(dontSave, Qt::LeftButton);
                    return;
                }
        });
        answer.start(20);
        code = application.run();
        application.setDelegate(nullptr);
    }
    return code;
}

// A copy of the document's package for the Quit row's process (the scene has the document open).
const QString& quitDocumentPath()
{
    static QTemporaryDir folder;
    static const QString path = [&] {
        const QString p = folder.path() + QStringLiteral("/Quit.kesalog4");
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-R"), benchwindow::documentPath(), p});
        return p;
    }();
    return path;
}

void Quit(benchmark::State& state)
{
    const QString path = quitDocumentPath();
    const QByteArray program = QCoreApplication::applicationFilePath().toLocal8Bit();
    const QByteArray document = path.toLocal8Bit();
    // The process's settings in a folder of their own.
    const QString settings = qEnvironmentVariable("BR_CONFIG_HOME") + QStringLiteral("/quit");
    QDir().mkpath(settings);
    std::vector<QByteArray> variables;
    for (char** v = environ; *v; ++v)
        if (std::strncmp(*v, "BR_CONFIG_HOME=", 15) != 0) variables.emplace_back(*v);
    variables.push_back("BR_CONFIG_HOME=" + settings.toLocal8Bit());
    std::vector<char*> environment;
    for (QByteArray& v : variables) environment.push_back(v.data());
    environment.push_back(nullptr);
    double wallMs = 0, cpuMs = 0;
    int runs = 0;
    for (auto _ : state) {
        int out[2];
        if (pipe(out) != 0) break;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* childArgv[] = {const_cast<char*>(program.constData()), const_cast<char*>(kQuitChildArgument),
                             const_cast<char*>(document.constData()), nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, childArgv, environment.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(out[0]);
            state.SkipWithError("the program could not be started");
            break;
        }
        QByteArray output;
        char buffer[256];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;)
            if (n > 0)
                output.append(buffer, n);
            else if (errno != EINTR)
                break;
        ::close(out[0]);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const double ended = monotonicSeconds();
        const QList<QByteArray> words = output.trimmed().split(' ');
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || words.size() != 3 || words[0] != "quit") {
            const std::string why = QStringLiteral("the program ended with %1: %2")
                                        .arg(status)
                                        .arg(QString::fromLocal8Bit(output))
                                        .toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
        const double childCpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        wallMs += (ended - words[1].toDouble()) * 1e3;
        cpuMs += (childCpu - words[2].toDouble()) * 1e3;
        ++runs;
        state.SetIterationTime(ended - words[1].toDouble());
    }
    const double n = std::max(runs, 1);
    state.counters["goal_ms"] = 500;
    state.counters["wall_ms"] = wallMs / n;
    state.counters["cpu_ms"] = cpuMs / n;
    state.counters["wall_over_goal"] = wallMs / n / 500;
}
BENCHMARK(Quit)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// --- Saving ---

// Whether a save asked for has ended with the document saved.
bool savedAll(const Scene& scene)
{
    return !scene.document->isSaving() && !scene.document->isDocumentEdited();
}

void pressSave(const Scene& scene)
{
    QTest::keyClick(scene.window->window(), Qt::Key_S, Qt::ControlModifier);
}

void SaveAfterOneEdit(benchmark::State& state)
{
    Scene& scene = Scene::forRow(state, KesaWindowController::Tiles);
    int round = 0;
    StepTimer timer(state, 100);
    for (auto _ : state) {
        timer.untimed([&] {
            const auto& activities = scene.window->kesaData()->activities();
            activities[size_t(round * 37) % activities.size()]->setLocation(QStringLiteral("Edited %1").arg(round));
            ++round;
            scene.settle();
        });
        if (!scene.document->isDocumentEdited()) {
            state.SkipWithError("the edit did not mark the document edited");
            break;
        }
        if (!timer.stepInRealTime(
                *scene.clock, [&] { pressSave(scene); }, [&] { return savedAll(scene); }))
            break;
        timer.untimed([&] { scene.settle(); });
    }
}
BENCHMARK(SaveAfterOneEdit)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

// Writes 1,000 FIT files of activities unlike any before (round numbers them) into folder; their
// paths.
QStringList writeImportFiles(const QString& folder, int round)
{
    QStringList paths;
    for (int i = 0; i < benchwindow::kActivities; ++i) {
        const int n = round * benchwindow::kActivities + i;
        // Twice a day before the document's first activity, so the newest activity stays the newest.
        const double start = benchwindow::kFirstStart - (n + 1) * 43200.0;
        const bool ride = n % 3 == 0;
        const QByteArray bytes = benchfit::fitActivity(20 + (n * 37) % 81, 47.37 + 0.01 * (n % 7),
                                                       8.54 + 0.01 * (n % 5), ride ? 7.0 : 3.2, n + 5000, start, ride);
        const QString path = QStringLiteral("%1/import-%2.fit").arg(folder).arg(n);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
        paths << path;
    }
    return paths;
}

void SaveAfterImporting1000Files(benchmark::State& state)
{
    Scene& scene = Scene::forRow(state, KesaWindowController::Tiles);
    QTemporaryDir folder;
    static int round = 0;
    StepTimer timer(state, 2000, StepTimer::Goal::Wall);
    for (auto _ : state) {
        bool imported = false;
        timer.untimed([&] {
            const QStringList paths = writeImportFiles(folder.path(), round++);
            int64_t added = -1;
            if (paths.size() == benchwindow::kActivities &&
                scene.window->importer().importFiles(paths, [&](int64_t n) { added = n; })) {
                benchwindow::waitFor([&] { return added >= 0; });
                benchwindow::waitFor([&] { return !scene.window->kesaData()->backgroundProcessor().isBusy(); });
            }
            scene.settle();
            imported = added == benchwindow::kActivities;
            for (const QString& path : paths) QFile::remove(path);
        });
        if (!imported) {
            state.SkipWithError("the files were not imported");
            break;
        }
        if (!timer.stepInRealTime(
                *scene.clock, [&] { pressSave(scene); }, [&] { return savedAll(scene); }))
            break;
        timer.untimed([&] { scene.settle(); });
    }
}
BENCHMARK(SaveAfterImporting1000Files)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kQuitChildArgument) == 0) return runQuitChild(argc, argv);
    return benchwindow::run(argc, argv);
}
