// Vincenty distance over a recorded track: 36,000 points (ten hours at one point a second),
// summing the distance between consecutive points as the track calculations do.
#include "BRFramework/geo/BRGeodesicDistanceMemo.h"
#include "BRFramework/geo/BRMapCoordinate.h"
#include "src/core/model/GeoCoordinate.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kTrackPoints = 36000;

// A winding path around a start point, a few metres between points.
template <class Make>
auto makeTrack(Make make)
{
    std::vector<decltype(make(0.0, 0.0))> track;
    track.reserve(kTrackPoints);
    double latitude = 47.37, longitude = 8.54;
    for (int i = 0; i < kTrackPoints; ++i) {
        const double heading = std::sin(i / 300.0) * 3.0 + i / 5000.0;
        latitude += std::cos(heading) * 3e-5;
        longitude += std::sin(heading) * 4.4e-5;
        track.push_back(make(latitude, longitude));
    }
    return track;
}

void BM_MapCoordinateTrackDistance(benchmark::State& state)
{
    const auto track = makeTrack([](double lat, double lon) { return BRMapCoordinate(lat, lon, 400); });
    for (auto _ : state) {
        double total = 0;
        for (size_t i = 1; i < track.size(); ++i) total += track[i - 1].distanceTo(track[i]);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * (kTrackPoints - 1));
}
BENCHMARK(BM_MapCoordinateTrackDistance)->Unit(benchmark::kMillisecond);

void BM_GeoCoordinateTrackDistance(benchmark::State& state)
{
    const auto track = makeTrack([](double lat, double lon) { return GeoCoordinate(lat, lon, 400, 400); });
    for (auto _ : state) {
        double total = 0;
        for (size_t i = 1; i < track.size(); ++i) total += track[i - 1].distanceTo(track[i]);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * (kTrackPoints - 1));
}
BENCHMARK(BM_GeoCoordinateTrackDistance)->Unit(benchmark::kMillisecond);

// The track's calculations after an import walk it several times, measuring each step from either
// end: four passes (two each way) with the distance memo of one recalculation in scope, made anew
// each time, so that the first pass works every step out and the others look them up.
void BM_GeoCoordinateTrackDistanceFourPassesRemembered(benchmark::State& state)
{
    const auto track = makeTrack([](double lat, double lon) { return GeoCoordinate(lat, lon, 400, 400); });
    for (auto _ : state) {
        BRGeodesicDistanceMemo memo(2 * track.size());
        double total = 0;
        for (int pass = 0; pass < 4; ++pass)
            for (size_t i = 1; i < track.size(); ++i)
                total += pass % 2 ? track[i].distanceTo(track[i - 1]) : track[i - 1].distanceTo(track[i]);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 4 * (kTrackPoints - 1));
}
BENCHMARK(BM_GeoCoordinateTrackDistanceFourPassesRemembered)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
