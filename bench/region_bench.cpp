// Region lookups as the activity list asks them after an import: country, division and nearest
// city of 1,000 start positions spread over Europe (a fixed pseudo-random grid from Portugal to
// the Urals, Crete to the North Cape; many fall in the sea and find nothing). "FirstUse" reads the
// world index and every country file the positions need, as the first lookups of a run do;
// "Warm" runs on an index whose country files are already cached.
#include "BRFramework/geo/BRMapArchiveClasses.h"
#include "BRFramework/geo/BRMapCountryIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<BRMapCoordinate> europeanPositions()
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> latitude(35.0, 71.0), longitude(-10.0, 45.0);
    std::vector<BRMapCoordinate> positions;
    for (int i = 0; i < 1000; ++i) positions.emplace_back(latitude(random), longitude(random), 0);
    return positions;
}

const QString& worldIndexPath()
{
    static const QString path = QDir(BRMapCountryIndex::bundleRegionsDirectory()).filePath("world.index");
    return path;
}

int lookUpAll(const BRMapCountryIndex& index, const std::vector<BRMapCoordinate>& positions)
{
    int found = 0;
    for (const auto& position : positions) {
        const auto candidates = index.polygonInfoForCountryDivisionPolygonsContainingCoordinate(position);
        size_t infoIndex = 0;
        const auto division = index.divisionContainingCoordinate(position, candidates, &infoIndex);
        if (!division) continue;
        double distance = 0;
        benchmark::DoNotOptimize(division->nearestCity(position, &distance));
        ++found;
    }
    return found;
}

void BM_RegionLookupFirstUse(benchmark::State& state)
{
    const auto positions = europeanPositions();
    int found = 0;
    for (auto _ : state) {
        const auto index = BRMapCountryIndex::indexWithContentsOfURL(worldIndexPath());
        if (!index) {
            state.SkipWithError("no world index");
            return;
        }
        found = lookUpAll(*index, positions);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_RegionLookupFirstUse)->Unit(benchmark::kMillisecond);

void BM_RegionLookupWarm(benchmark::State& state)
{
    const auto positions = europeanPositions();
    const auto index = BRMapCountryIndex::indexWithContentsOfURL(worldIndexPath());
    if (!index) {
        state.SkipWithError("no world index");
        return;
    }
    int found = lookUpAll(*index, positions);
    for (auto _ : state) found = lookUpAll(*index, positions);
    state.counters["found"] = found;
    state.counters["lookups/s"] = benchmark::Counter(double(positions.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RegionLookupWarm)->Unit(benchmark::kMillisecond);

void BM_WorldIndexRead(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(BRMapCountryIndex::indexWithContentsOfURL(worldIndexPath()));
}
BENCHMARK(BM_WorldIndexRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BRFramework_geo::registerArchiveClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
