// Markers along a track and point editing, on one track of 36,000 points (ten hours at one point a
// second) in a 1440 × 900 map at zoom 12:
// - the direction arrows laid out again after a zoom (all removed, then the walk over the track's
//   running distances; goal ≤ 2 ms);
// - one step of an edit-mode drag with 500 selected points and their rubber-band neighbours
//   (map points moved, the line and the point lenses told).
//   build/bench/map_track_markers_bench
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/map/BRMapTrackMarkerController.h"
#include "bench/BenchTracks.h"
#include "bench/GuiBenchMain.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace platform;

namespace {

struct Scene {
    Scene()
    {
        preferences->setOpenStreetMapTileURLTemplate(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
        preferences->setTileLoadingDisabled(true);
        preferences->setAnimateZoomToTrack(false);
        controller = std::make_shared<BRMapController>(preferences, nullptr, nullptr, Size(1440, 900));
        controller->startup();
        const TrackPointVector points = benchtracks::windingTrack(benchtracks::kTenHourPoints, 1.0);
        auto coordinates = std::make_shared<BRMapTrack>();
        coordinates->reserve(points.size());
        for (const auto& p : points)
            coordinates->push_back(BRMapCoordinate::mapCoordinateWithLatitude(p.latitude(), p.longitude(), 0));
        track = controller->addTrack(coordinates, false, nullptr, true);
        controller->map()->setZoom(12);
        controller->map()->centerTo(*track->trackExtents()->center());
        controller->updateTrackOfController(*track);
    }
    ~Scene() { controller->removeAllTracks(); }
    BRMapPreferencesPtr preferences = std::make_shared<BRMapPreferences>();
    std::shared_ptr<BRMapController> controller;
    std::shared_ptr<BRMapTrackController> track;
};

void BM_DirectionArrowsLaidOutAfterAZoom(benchmark::State& state)
{
    Scene scene;
    BRMapTrackMarkerController& markers = *scene.track->markerController();
    markers.updateAutomaticMarkers(); // the running distances are made once, with the coordinates
    for (auto _ : state) markers.updateAutomaticMarkers();
    const auto arrows = markers.allMarkersOfClass<BRMapDirectionMarker>();
    state.counters["arrows"] = arrows ? double(arrows->size()) : 0;
}

void BM_EditDragStepWith500SelectedPoints(benchmark::State& state)
{
    Scene scene;
    BRMapTrackController& track = *scene.track;
    track.setEditing(true);
    std::vector<BRMapCoordinatePtr> selected;
    // 500 points in five runs of 100, so that the rubber band reaches around each run.
    for (size_t run = 0; run < 5; ++run)
        for (size_t i = 0; i < 100; ++i) selected.push_back((*track.track())[6000 * (run + 1) + i]);
    track.selectCoordinates(selected);
    const Point start = selected.front()->mapPoint();
    track.prepareForDraggingCoordinate(selected.front(), 6000, start, true);
    track.startDragging();
    double dy = 0;
    for (auto _ : state) {
        dy = dy > 50 ? 0 : dy + 1;
        track.draggedCoordinateToLocation({start.x + 0.5 * dy, start.y + dy});
    }
    state.counters["moving"] = double(track.draggingInfo()->size());
    track.endDraggingCoordinate();
}

BENCHMARK(BM_DirectionArrowsLaidOutAfterAZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditDragStepWith500SelectedPoints)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The map's tile cache folder, away from the user's.
    QTemporaryDir cacheHome;
    qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
    return benchmain::runOffscreen(argc, argv);
}
