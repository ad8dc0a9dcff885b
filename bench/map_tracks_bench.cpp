// Tracks on the map: four tracks of 36,000 points (ten hours at one point a second) in a 1440 × 900
// view at zoom 12.
// - a zoom frame: every track projected from its unit-Mercator arrays and decimated (goal ≤ 2 ms);
// - the track layers (line and band) of the four tracks drawn at 2× (goal ≤ 10 ms);
// - a pan frame of the map view (widget paint of the moved map) with the four tracks shown, within
//   the map view's pan goal, and the same without the layers' pan shift for comparison.
//   xvfb-run -s "-screen 0 1920x1200x24" env QT_QPA_PLATFORM=xcb build/bench/map_tracks_bench
//   xvfb-run -s "-screen 0 3840x2400x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/bench/map_tracks_bench
// Without QT_QPA_PLATFORM it runs offscreen.
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/widgets/BRMapView.h"
#include "bench/BenchTracks.h"
#include "platform/graphics/GraphicsContext.h"

#include "bench/BenchGoal.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>

using namespace platform;

namespace {

constexpr int kTracks = 4;
const auto kCentre = [] { return BRMapCoordinate::mapCoordinateWithLatitude(47.43, 8.62, 0); };

BRMapPreferencesPtr benchPreferences()
{
    auto preferences = std::make_shared<BRMapPreferences>();
    preferences->setOpenStreetMapTileURLTemplate(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
    preferences->setTileLoadingDisabled(true);
    preferences->setAnimateZoomToTrack(false);
    return preferences;
}

// The bench's winding route, four times, each moved a little; coloured and strengthened along the
// way as a speed decoration would be.
std::vector<BRMapTrackPtr> fourTracks()
{
    const TrackPointVector points = benchtracks::windingTrack(benchtracks::kTenHourPoints, 1.0);
    std::vector<BRMapTrackPtr> tracks;
    for (int t = 0; t < kTracks; ++t) {
        auto track = std::make_shared<BRMapTrack>();
        track->reserve(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            auto c = BRMapCoordinate::mapCoordinateWithLatitude(points[i].latitude() + 0.01 * t,
                                                                points[i].longitude() - 0.012 * t, 0);
            c->setDecorationColor(Color::calibratedHSB(double((i / 600) % 6) / 6.0, 0.8, 0.9));
            c->setDecorationStrength(0.5 + 0.5 * std::sin(double(i) / 500));
            track->push_back(std::move(c));
        }
        tracks.push_back(std::move(track));
    }
    return tracks;
}

std::vector<std::shared_ptr<BRMapTrackController>> addTracks(BRMapController& controller)
{
    std::vector<std::shared_ptr<BRMapTrackController>> controllers;
    for (const BRMapTrackPtr& track : fourTracks()) controllers.push_back(controller.addTrack(track, false, nullptr, false));
    return controllers;
}

void BM_TrackProjectionAndDecimationPerZoomFrame(benchmark::State& state)
{
    BRMapController controller(benchPreferences(), nullptr, nullptr, {1440, 900});
    controller.map()->setZoom(12);
    controller.map()->centerTo(*kCentre());
    const auto tracks = addTracks(controller);
    bool in = false;
    for (auto _ : state) {
        state.PauseTiming();
        controller.map()->setZoom((in = !in) ? 12.5 : 12);
        state.ResumeTiming();
        for (const auto& track : tracks) controller.updateTrackOfController(*track);
    }
    state.counters["visiblePoints"] = double(controller.visibleTrackpoints());
    state.counters["points"] = double(controller.totalTrackpoints());
}

void BM_TrackLayersDrawnAt2x(benchmark::State& state)
{
    BRMapController controller(benchPreferences(), nullptr, nullptr, {1440, 900});
    controller.map()->setZoom(12);
    controller.map()->centerTo(*kCentre());
    const auto tracks = addTracks(controller);
    const Rect bounds = tracks.front()->trackLayer()->bounds();
    BitmapContext bitmap(bounds.size, 2.0);
    GraphicsContext& context = bitmap.context();
    context.translateCTM(-bounds.minX(), -bounds.minY());
    benchgoal::StepGoal goal(state, 5.0);
    for (auto _ : state) {
        for (const auto& track : tracks) {
            track->drawLayer(*track->decorationLayer(), context);
            track->drawLayer(*track->trackLayer(), context);
        }
    }
    state.counters["visiblePoints"] = double(controller.visibleTrackpoints());
}

// goalMs: the frame's goal on one core, none for 0.
void panFrame(benchmark::State& state, bool shiftLayers, double goalMs = 0)
{
    auto preferences = benchPreferences();
    BRMapView view(nullptr, preferences);
    view.resize(1920, 1200);
    view.show();
    QApplication::processEvents();
    BRMapController& controller = view.controller();
    controller.map()->setZoom(12);
    controller.map()->centerTo(*kCentre());
    const auto tracks = addTracks(controller);
    QApplication::processEvents();
    view.repaint();
    controller.prepareForPerformanceMode(1);
    int step = 0;
    const uint64_t drawsBefore = view.compositor().contentDrawCount();
    const auto strokesMade = [&tracks] {
        uint64_t made = 0;
        for (const auto& track : tracks) made += track->drawer().keptStrokes().madeInAll();
        return made;
    };
    const uint64_t madeBefore = strokesMade();
    std::optional<benchgoal::StepGoal> goal;
    if (goalMs > 0) goal.emplace(state, goalMs);
    for (auto _ : state) {
        const double dx = (step++ / 8) % 2 ? -7 : 7;
        controller.map()->offsetByPixel(dx, 3 * (dx > 0 ? 1 : -1));
        // Without the shift every pan frame projects, decimates and draws the tracks again.
        if (!shiftLayers)
            for (const auto& track : tracks) track->redrawTrack();
        // Shown as the event loop shows it: the damage taken (the pixels moved), then painted on
        // the update request that posts.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    }
    state.counters["scale"] = view.devicePixelRatioF();
    state.counters["drawsPerFrame"] = double(view.compositor().contentDrawCount() - drawsBefore) / double(state.iterations());
    // Strokes whose coverage was not kept from an earlier frame: a pan by whole pixels makes none.
    state.counters["strokesMadePerFrame"] = double(strokesMade() - madeBefore) / double(state.iterations());
    state.counters["drawnShare"] = view.compositor().lastFrameDrawnArea() / (1920.0 * 1200.0);
    state.counters["scrolled"] = view.compositor().lastFrameScroll().isNull() ? 0 : 1;
}

void BM_MapViewPanFrameWithTracks(benchmark::State& state) { panFrame(state, true); }
void BM_MapViewPanFrameWithTracksRedrawn(benchmark::State& state) { panFrame(state, false, 12.0); }

BENCHMARK(BM_TrackProjectionAndDecimationPerZoomFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackLayersDrawnAt2x)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MapViewPanFrameWithTracks)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MapViewPanFrameWithTracksRedrawn)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir cacheHome;
    qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
