// The cost of libm after Qt has hashed a text with its seeded string hash, with and without
// clearing the upper vector state first.
#include "platform/foundation/values/VectorState.h"

#include <QHash>
#include <QString>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

double expLoop()
{
    double sum = 0;
    for (int i = 0; i < 100000; ++i)
        sum += std::exp(-(i % 1000) * 0.001);
    return sum;
}

void dirtyUpperState()
{
    static QHash<QString, int> hash;
    hash.insert(QStringLiteral("elevationGain"), 1);
}

void BM_ExpAfterStringHash(benchmark::State& state)
{
    for (auto _ : state) {
        dirtyUpperState();
        benchmark::DoNotOptimize(expLoop());
    }
}
BENCHMARK(BM_ExpAfterStringHash)->Unit(benchmark::kMillisecond);

void BM_ExpAfterStringHashCleared(benchmark::State& state)
{
    for (auto _ : state) {
        dirtyUpperState();
        platform::clearUpperVectorState();
        benchmark::DoNotOptimize(expLoop());
    }
}
BENCHMARK(BM_ExpAfterStringHashCleared)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
