// Route segment matching: 200 segments cut from a ten-hour track (36,000 points), each searched
// for in the whole track, as a kind-0 background task does for one activity.
#include "bench/BenchTracks.h"
#include "src/core/segments/KesaSegment.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSegmentCount = 200;

// A segment over the points from..to of the track: every tenth point of the range, its box and
// its length along the track.
KesaSegmentPtr segmentFromRange(const TrackPointVector& track, int64_t from, int64_t to)
{
    std::vector<GeoCoordinatePtr> line;
    double length = 0;
    for (int64_t i = from; i <= to; ++i) {
        if (i > from) length += track[size_t(i - 1)].coordinate().distanceTo(track[size_t(i)].coordinate());
        if ((i - from) % 10 == 0 || i == to)
            line.push_back(GeoCoordinate::geoCoordinateWithLatitude(track[size_t(i)].latitude(),
                                                                    track[size_t(i)].longitude(), 0));
    }
    auto segment = KesaSegment::initWithName(QStringLiteral("bench"), line.front(), line.back(),
                                             GeoMapExtents::geoMapExtentsWithCoordinates(line), line);
    segment->setDistance(length);
    return segment;
}

void BM_MatchSegments200In36k(benchmark::State& state)
{
    const TrackPointVector track = benchtracks::windingTrack(benchtracks::kTenHourPoints, 0.8);
    std::vector<KesaSegmentPtr> segments;
    for (int k = 0; k < kSegmentCount; ++k) {
        const int64_t from = (int64_t(k) * 7919) % (benchtracks::kTenHourPoints - 2000);
        segments.push_back(segmentFromRange(track, from, from + 200 + (k * 37) % 1500));
    }
    size_t passes = 0;
    for (auto _ : state) {
        passes = 0;
        for (const auto& segment : segments)
            if (const auto found = segment->isContainedInTrack(track)) passes += found->size();
        benchmark::DoNotOptimize(passes);
    }
    state.counters["passes"] = double(passes);
    state.SetItemsProcessed(state.iterations() * kSegmentCount);
}
BENCHMARK(BM_MatchSegments200In36k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
