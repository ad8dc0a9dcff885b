#pragma once

// The entry points of benchmarks. Like the program, they register the archive classes at start-up:
// the caller names the entry point of the highest library it measures (e.g.
// core_store::registerArchiveClasses). Benchmarks whose figures depend on the unit choices run
// with metric units, in a settings folder of their own so that the user's settings are neither
// read nor changed.

#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/charts/KesaDataCruncherSeriesSource.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/units/Units.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <functional>

namespace benchmain {

// What the program installs at start-up for the calculations: the data cruncher's series.
inline void installCalculationServices()
{
    KesaActivitySeriesSource::setShared(std::make_shared<KesaDataCruncherSeriesSource>());
}

// Runs the benchmarks once the archive classes are registered.
inline int run(int argc, char** argv, void (*registerArchiveClasses)())
{
    registerArchiveClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Runs body in the benchmarks' setting (metric units, the calculation services, the archive
// classes registered): the benchmarks themselves, or the one measurement of a child process.
inline int inMetricSetting(int& argc, char** argv, void (*registerArchiveClasses)(), const std::function<int()>& body)
{
    QTemporaryDir config;
    qputenv("BR_CONFIG_HOME", config.path().toUtf8());
    QCoreApplication app(argc, argv);
    AppPreferences::sharedPreferences().setUnitOptions(kUnitOptionsAllMetric);
    installCalculationServices();
    registerArchiveClasses();
    return body();
}

inline int runWithMetricUnits(int argc, char** argv, void (*registerArchiveClasses)())
{
    return inMetricSetting(argc, argv, registerArchiveClasses, [&] { return run(argc, argv, [] {}); });
}

} // namespace benchmain
