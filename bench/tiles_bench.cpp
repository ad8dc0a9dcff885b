// The activity tile renderer: one tile with a 36,000-point track (ten hours at one point a second)
// drawn at 2x, the first drawing (metrics filled, track path built) and a redraw of the same tile;
// and the selection moving between two such tiles; and a screen of 40 standard tiles of 600-point
// tracks at 2x, drawn again (the tiles shown before) and for the first time (new item states).
// Goals: a redraw within 1 ms, a screen well inside a frame (16 ms). Run pinned (taskset -c N) as well as free.
#include "bench/GuiBenchMain.h"
#include "tools/tile_sheet/TileSheet.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// As the layer compositor redraws a whole layer: cleared, then drawn.
void drawInto(platform::BitmapContext& bitmap, CollectionActivityController& renderer, const ActivityPtr& activity)
{
    bitmap.context().clearRect(platform::Rect({0, 0}, CollectionActivityController::kStandardActivityItemSize));
    renderer.setActivity(activity);
    renderer.activateStateStorageForObject(activity.get());
    renderer.drawRect(bitmap.context(), platform::Rect({0, 0}, CollectionActivityController::kStandardActivityItemSize));
    renderer.deactivateStateStorage();
    renderer.setActivity(nullptr);
}

void BM_LongTrackTileFirstDraw(benchmark::State& state)
{
    KesaActivityTypes types;
    tilesheet::SheetHost host;
    const ActivityPtr activity = tilesheet::fixtureActivity(36000);
    for (auto _ : state) {
        // A renderer that has not seen the activity: its display texts are filled anew.
        CollectionActivityController renderer(&host, &types, false, 0);
        renderer.prepareStateStorageForObject(activity.get());
        platform::BitmapContext bitmap(CollectionActivityController::kStandardActivityItemSize, 2.0);
        drawInto(bitmap, renderer, activity);
    }
}
BENCHMARK(BM_LongTrackTileFirstDraw)->Unit(benchmark::kMillisecond);

void BM_LongTrackTileRedraw(benchmark::State& state)
{
    KesaActivityTypes types;
    tilesheet::SheetHost host;
    const ActivityPtr activity = tilesheet::fixtureActivity(36000);
    CollectionActivityController renderer(&host, &types, false, 0);
    renderer.prepareStateStorageForObject(activity.get());
    platform::BitmapContext bitmap(CollectionActivityController::kStandardActivityItemSize, 2.0);
    // The renderer keeps the activity set between drawings, as a host redrawing one tile does.
    renderer.setActivity(activity);
    for (auto _ : state) {
        renderer.activateStateStorageForObject(activity.get());
        bitmap.context().clearRect(platform::Rect({0, 0}, CollectionActivityController::kStandardActivityItemSize));
        renderer.drawRect(bitmap.context(), platform::Rect({0, 0}, CollectionActivityController::kStandardActivityItemSize));
        renderer.deactivateStateStorage();
    }
    renderer.setActivity(nullptr);
}
BENCHMARK(BM_LongTrackTileRedraw)->Unit(benchmark::kMillisecond);

// A redraw of the same tile after its rating changed: the tile is drawn again, the track's pixels
// are copied.
void BM_LongTrackTileRedrawChangedRating(benchmark::State& state)
{
    KesaActivityTypes types;
    tilesheet::SheetHost host;
    const ActivityPtr activity = tilesheet::fixtureActivity(36000);
    CollectionActivityController renderer(&host, &types, false, 0);
    renderer.prepareStateStorageForObject(activity.get());
    platform::BitmapContext bitmap(CollectionActivityController::kStandardActivityItemSize, 2.0);
    renderer.setActivity(activity);
    int rating = 0;
    for (auto _ : state) {
        activity->setRating((rating = (rating + 1) % 6));
        renderer.activateStateStorageForObject(activity.get());
        bitmap.context().clearRect(platform::Rect({0, 0}, CollectionActivityController::kStandardActivityItemSize));
        renderer.drawRect(bitmap.context(), platform::Rect({0, 0}, CollectionActivityController::kStandardActivityItemSize));
        renderer.deactivateStateStorage();
    }
    renderer.setActivity(nullptr);
}
BENCHMARK(BM_LongTrackTileRedrawChangedRating)->Unit(benchmark::kMillisecond);

// A click on one tile of two 36,000-point tracks after the other was clicked: both tiles whose
// selection changed are drawn again (the one clicked selected, the one left as it was before).
void BM_SelectionMovesToTheOtherTile(benchmark::State& state)
{
    KesaActivityTypes types;
    tilesheet::SheetHost host;
    const ActivityPtr tiles[2] = {tilesheet::fixtureActivity(36000), tilesheet::fixtureActivity(36000)};
    CollectionActivityController renderer(&host, &types, false, 0);
    platform::BitmapContext bitmaps[2] = {{CollectionActivityController::kStandardActivityItemSize, 2.0},
                                          {CollectionActivityController::kStandardActivityItemSize, 2.0}};
    const auto drawBoth = [&](int selected) {
        for (int i = 0; i < 2; ++i) {
            renderer.setSelected(i == selected);
            drawInto(bitmaps[i], renderer, tiles[i]);
        }
    };
    for (const ActivityPtr& activity : tiles) renderer.prepareStateStorageForObject(activity.get());
    drawBoth(0);
    int selected = 0;
    for (auto _ : state) drawBoth((selected = 1 - selected));
    for (const ActivityPtr& activity : tiles) renderer.removeStateStorageForObject(activity.get());
}
BENCHMARK(BM_SelectionMovesToTheOtherTile)->Unit(benchmark::kMillisecond);

// A screen of 40 activity tiles at 2x: the activities (ratings 0 to 5) and one layer each.
struct FortyTiles {
    FortyTiles()
    {
        for (int i = 0; i < 40; ++i) {
            activities.push_back(tilesheet::fixtureActivity(600));
            activities.back()->setRating(i % 6);
            layers.push_back(std::make_unique<platform::BitmapContext>(CollectionActivityController::kStandardActivityItemSize, 2.0));
        }
    }
    std::vector<ActivityPtr> activities;
    std::vector<std::unique_ptr<platform::BitmapContext>> layers;
};

void BM_ScreenOfFortyTiles(benchmark::State& state)
{
    KesaActivityTypes types;
    tilesheet::SheetHost host;
    FortyTiles screen;
    const std::vector<ActivityPtr>& activities = screen.activities;
    const auto& layers = screen.layers;
    CollectionActivityController renderer(&host, &types, false, 0);
    for (const ActivityPtr& activity : activities) renderer.prepareStateStorageForObject(activity.get());
    // The screen was shown once before.
    for (size_t i = 0; i < activities.size(); ++i) drawInto(*layers[i], renderer, activities[i]);
    for (auto _ : state)
        for (size_t i = 0; i < activities.size(); ++i) drawInto(*layers[i], renderer, activities[i]);
}
BENCHMARK(BM_ScreenOfFortyTiles)->Unit(benchmark::kMillisecond);

// The same screen shown for the first time: every tile's state is new, nothing is kept yet.
void BM_ScreenOfFortyNewTiles(benchmark::State& state)
{
    KesaActivityTypes types;
    tilesheet::SheetHost host;
    FortyTiles screen;
    const std::vector<ActivityPtr>& activities = screen.activities;
    const auto& layers = screen.layers;
    CollectionActivityController renderer(&host, &types, false, 0);
    for (auto _ : state) {
        for (const ActivityPtr& activity : activities) renderer.prepareStateStorageForObject(activity.get());
        for (size_t i = 0; i < activities.size(); ++i) drawInto(*layers[i], renderer, activities[i]);
        state.PauseTiming();
        for (const ActivityPtr& activity : activities) renderer.removeStateStorageForObject(activity.get());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScreenOfFortyNewTiles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return benchmain::runOffscreen(argc, argv); }
