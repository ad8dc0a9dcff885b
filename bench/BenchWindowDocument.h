#pragma once

// The document and the timing of the window benchmarks that drive the program's real window as a
// user does (bench/window_frames_bench.cpp and the save and quit benchmarks beside it).
//
// The document: a training log of 1,000 activities of varied length (20 to 100 minutes, one sample a
// second, each on a winding route of its own around one town, a few of them in a town 80 km away)
// and one of ten hours (36,000 points), the newest. Written once per run into a temporary folder by
// the store's package writer, and opened through the program's document controller, so its tracks
// load on demand as in a real document.
//
// The timing: a step is measured from the input event to the end of the paint that shows its
// result. Interface time runs on the tests' stepped clock: after the event the step runs frames
// (the posted work, one 1/60 s frame of the clock with its animations and delayed calls, the
// window's paints with every layer committed) until the result is there. CPU time is the process's
// (every thread's); wall time is the real time the step took, with the frames run back to back.

#include "bench/BenchGoal.h"
#include "bench/BenchLargeDocument.h"
#include "bench/BenchRoute.h"
#include "bench/GuiBenchMain.h"
#include "platform/foundation/files/UserDefaults.h"
#include "src/app/document/KesaDocument.h"
#include "src/app/document/KesaDocumentController.h"
#include "src/app/window/KesaWindowController.h"
#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "src/core/charts/KesaDataCruncherSeriesSource.h"
#include "src/core/peer/KesaNetwork.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "tests/support/RecordingServiceDiscovery.h"
#include "tests/support/SteppedClock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>

namespace benchwindow {

constexpr int kActivities = 1000;
constexpr int kLongActivityPoints = 36000;
constexpr double kFrame = 1.0 / 60.0;
// The first activity's start; the others follow a day apart, the long one last (the newest).
constexpr double kFirstStart = 700000000.0;

// A winding route of `points` samples a second from (latitude, longitude) at about `speed` m/s,
// with altitude, heart rate, cadence and power; `seed` varies its turns.
inline TrackPointVector route(int points, double latitude, double longitude, double speed, int seed, double start)
{
    return testsupport::trackOfSamples(benchroute::windingRoute(points, latitude, longitude, speed, seed), start);
}

inline ActivityPtr activityWithRoute(TrackPointVector track, double start)
{
    ActivityPtr activity = Activity::activityWithTrack(std::move(track));
    activity->setDate(platform::Date(start));
    activity->updateTrackFlags();
    activity->recalculateExtentsAndStartEndLocation();
    const TrackPointVector& points = activity->trackPoints();
    activity->setDistance(points.back().distanceValue());
    activity->setDuration(double(points.size()));
    activity->prepareLapsWithAthlete(nullptr, nullptr);
    return activity;
}

// Activity i of the document (0 to kActivities - 1: the varied ones, kActivities: the long one).
// Activity kActivities - 1, the newest of the varied ones, lasts an hour.
inline ActivityPtr documentActivity(int i)
{
    const double start = kFirstStart + i * 86400.0;
    if (i == kActivities) return activityWithRoute(route(kLongActivityPoints, 47.37, 8.54, 6.0, i, start), start);
    const int minutes = i == kActivities - 1 ? 60 : 20 + (i * 37) % 81;
    const bool away = i % 50 == 7; // a trip now and then
    const double latitude = (away ? 46.95 : 47.37) + 0.01 * (i % 7), longitude = (away ? 7.45 : 8.54) + 0.01 * (i % 5);
    const double speed = i % 3 == 0 ? 7.0 : 3.2; // rides and runs
    ActivityPtr activity = activityWithRoute(route(minutes * 60, latitude, longitude, speed, i, start), start);
    activity->setLocation(QStringLiteral("Place %1").arg(i % 40));
    return activity;
}

// Writes the document's package at path, its display mode stored; false when the write failed.
inline bool writeDocument(const QString& path, int displayMode)
{
    std::vector<ActivityPtr> activities;
    activities.reserve(kActivities + 1);
    for (int i = 0; i <= kActivities; ++i) activities.push_back(documentActivity(i));
    return benchdocument::writePackageOfActivities(path, activities, displayMode);
}

// The package (tiles display), written on first use into the run's temporary folder. When
// profiling, BENCH_WINDOW_DOCUMENT names a package kept between runs instead: written there when
// missing, else opened as it is (a run that saves changes it).
inline const QString& documentPath()
{
    static QTemporaryDir folder;
    static const QString path = [&] {
        const QString kept = qEnvironmentVariable("BENCH_WINDOW_DOCUMENT");
        const QString p = kept.isEmpty() ? folder.path() + QStringLiteral("/Frames.kesalog4") : kept;
        if (!kept.isEmpty() && QFileInfo::exists(p)) return p;
        if (!writeDocument(p, KesaWindowController::Tiles)) qFatal("the benchmark's document was not written");
        return p;
    }();
    return path;
}

// The program's document controller, its defaults in the run's settings folder (BR_CONFIG_HOME,
// made by the entry point). Made once and kept to the end of the process: its windows must not
// outlive the application object.
struct Program {
    platform::UserDefaults defaults{qEnvironmentVariable("BR_CONFIG_HOME") + QStringLiteral("/defaults.plist"), 0};
    AppPreferences preferences{defaults};
    KesaDocumentController controller{&defaults, &preferences};

    static Program& shared()
    {
        static Program* program = new Program;
        return *program;
    }
};

// Runs the application's event loop until done() holds.
inline void waitFor(const std::function<bool()>& done)
{
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Opens the document at path through the program's document controller and waits until its window
// shows (real time); null when it failed.
inline std::shared_ptr<KesaDocument> openDocument(const QString& path)
{
    platform::DocumentPtr document;
    bool finished = false;
    Program::shared().controller.openDocumentWithContentsOfPath(
        path, true, [&](const platform::DocumentPtr& d, bool, const platform::Error&) {
            document = d;
            finished = true;
        });
    waitFor([&] { return finished; });
    auto kesa = std::static_pointer_cast<KesaDocument>(document);
    if (kesa && kesa->controller()) waitFor([&] { return kesa->controller()->window()->isVisible(); });
    return kesa;
}

// One turn of the window on the stepped clock: the events and posted work, one frame of the clock
// (animations, delayed calls), then the paints that the frame asked for.
inline void runFrame(testsupport::SteppedClock& clock)
{
    QCoreApplication::processEvents();
    clock.advance(kFrame);
    QCoreApplication::processEvents();
}

// Times steps of a benchmark: CPU (the process's) and wall milliseconds per measured step, in the
// counters "cpu_ms" (with "goal_ms" and "cpu_over_goal", bench/BenchGoal.h), "wall_ms", "frames"
// (frames run until the result showed) and "frames_cpu_ms" (the CPU time of those frames, after
// the input's own handling). Make it before
// the benchmark's loop; between steps the loop's time is paused.
class StepTimer {
public:
    // Where the goal holds: on the process's CPU time (one core), or on the step's wall time (a
    // step that may use more cores; "wall_over_goal" is then its ratio).
    enum class Goal { Cpu, Wall };
    StepTimer(benchmark::State& state, double goalMilliseconds, Goal goal = Goal::Cpu)
        : m_state(state), m_goal(state, goalMilliseconds, goal == Goal::Cpu),
          m_wallGoal(goal == Goal::Wall ? goalMilliseconds : 0)
    {
    }
    ~StepTimer()
    {
        const double steps = double(std::max(m_steps, 1));
        m_state.counters["wall_ms"] = m_wallMs / steps;
        if (m_wallGoal > 0) m_state.counters["wall_over_goal"] = m_wallMs / steps / m_wallGoal;
        m_state.counters["frames"] = double(m_frames) / steps;
        m_state.counters["frames_cpu_ms"] = m_framesCpuMs / steps;
        if (m_movementFrames > 0) {
            m_state.counters["move_s"] = m_movementSeconds / steps;
            m_state.counters["move_frame_cpu_ms"] = m_movementCpuMs / double(m_movementFrames);
            m_state.counters["move_frames_unshown"] = double(m_unshownFrames) / steps;
        }
    }
    StepTimer(const StepTimer&) = delete;
    StepTimer& operator=(const StepTimer&) = delete;

    // Measures one step: input() sends the user's input, then frames run until shown() holds (at
    // most maxFrames of them). False (and the benchmark skipped with an error) when it never held.
    bool step(testsupport::SteppedClock& clock, const std::function<void()>& input, const std::function<bool()>& shown,
              int maxFrames = 120)
    {
        QElapsedTimer wall;
        wall.start();
        input();
        const double framesStart = benchgoal::processCpuSeconds();
        int frames = 0;
        do {
            runFrame(clock);
            ++frames;
        } while (!shown() && frames < maxFrames);
        m_framesCpuMs += (benchgoal::processCpuSeconds() - framesStart) * 1e3;
        m_wallMs += double(wall.nsecsElapsed()) * 1e-6;
        m_frames += frames;
        ++m_steps;
        if (shown()) return true;
        m_state.SkipWithError("the step's result never showed");
        return false;
    }

    // Measures one step whose work runs on other threads too (a save): input() sends the user's
    // input, then the event loop runs in real time, waiting while nothing is to do, with a frame of
    // the clock each 1/60 s (the clock moved on by the real time passed), until done() holds (at
    // most maxSeconds). False (and the benchmark skipped with an error) when it never held.
    bool stepInRealTime(testsupport::SteppedClock& clock, const std::function<void()>& input,
                        const std::function<bool()>& done, double maxSeconds = 120)
    {
        QElapsedTimer wall;
        wall.start();
        input();
        const double framesStart = benchgoal::processCpuSeconds();
        QTimer frameTimer; // wakes the loop when a frame is due
        frameTimer.start(int(kFrame * 1000));
        double clockAt = 0;
        int frames = 0;
        while (!done() && wall.nsecsElapsed() * 1e-9 < maxSeconds) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const double now = double(wall.nsecsElapsed()) * 1e-9;
            if (now - clockAt < kFrame) continue;
            clock.advance(now - clockAt);
            clockAt = now;
            QCoreApplication::processEvents();
            ++frames;
        }
        m_framesCpuMs += (benchgoal::processCpuSeconds() - framesStart) * 1e3;
        m_wallMs += double(wall.nsecsElapsed()) * 1e-6;
        m_frames += frames;
        ++m_steps;
        if (done()) return true;
        m_state.SkipWithError("the step never ended");
        return false;
    }

    // Outside the step's figures: runs the frames of a movement the step started while moving()
    // holds (at most 10 s), counting its length in "move_s", the CPU time of its frames in
    // "move_frame_cpu_ms" (a frame's mean) and, in "move_frames_unshown", the frames after which
    // shown() (the step's result is still seen) did not hold.
    void followMovement(testsupport::SteppedClock& clock, const std::function<bool()>& moving,
                        const std::function<bool()>& shown)
    {
        m_goal.pauseTiming();
        const double start = clock.elapsed();
        for (int i = 0; i < 600 && moving(); ++i) {
            const double cpu = benchgoal::processCpuSeconds();
            runFrame(clock);
            m_movementCpuMs += (benchgoal::processCpuSeconds() - cpu) * 1e3;
            ++m_movementFrames;
            m_unshownFrames += !shown();
        }
        m_movementSeconds += clock.elapsed() - start;
        m_goal.resumeTiming();
    }

    // Work between steps (undoing a step, letting an animation end) is left out of the figures.
    void untimed(const std::function<void()>& work)
    {
        m_goal.pauseTiming();
        work();
        m_goal.resumeTiming();
    }

private:
    benchmark::State& m_state;
    benchgoal::StepGoal m_goal;
    double m_wallGoal;
    double m_wallMs = 0, m_framesCpuMs = 0;
    int m_frames = 0;
    int m_steps = 0;
    double m_movementSeconds = 0, m_movementCpuMs = 0;
    int m_movementFrames = 0, m_unshownFrames = 0;
};

// The entry point: the program's setting for its windows (settings in a folder of the run, the
// map's tiles asked of a closed loopback port, the calculation services, the peer exchange on the
// loopback address announcing nothing), the heap set up as the program sets it, the windows drawn
// at BENCH_WINDOW_SCALE (1 when unset).
inline int run(int argc, char** argv)
{
    platform::useHeapForLargeBlocks(); // as the program does first thing
    KesaActivitySeriesSource::setShared(std::make_shared<KesaDataCruncherSeriesSource>());
    KesaNetwork::setSharedEnvironment({[] { return std::make_unique<testsupport::RecordingServiceDiscovery>(); },
                                       QHostAddress(QHostAddress::LocalHost), 0, nullptr});
    const QByteArray scale = qgetenv("BENCH_WINDOW_SCALE");
    return benchmain::runDocumentWindowsOffscreen<QApplication>(argc, argv, core_store::registerArchiveClasses,
                                                                scale.isEmpty() ? nullptr : scale.constData());
}

} // namespace benchwindow
