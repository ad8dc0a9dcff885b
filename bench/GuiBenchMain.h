#pragma once

// The entry point of benchmarks that draw: a GUI application on the offscreen platform, so that
// fonts and images work and no display is needed. Needs nothing above the drawing libraries (the
// entry points in BenchMain.h register the document's archive classes). Benchmarks of widgets
// pass QApplication as App. BENCH_HEAP_POLICY=1 in the environment sets the programs' heap up as
// the application does first thing (platform::useHeapForLargeBlocks), to compare interface steps
// with and without it.

#include "platform/foundation/values/ProcessMemory.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace benchmain {

template <class App = QGuiApplication> int runOffscreen(int argc, char** argv)
{
    if (qgetenv("BENCH_HEAP_POLICY") == "1") platform::useHeapForLargeBlocks();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Benchmarks of document windows: the settings go to a folder of the run (removed at the end), the map
// asks a closed loopback port for tiles, and the document's archive classes are registered (passed
// in, so that this header needs nothing of the store). scale, when given, is the windows' scale factor.
template <class App = QGuiApplication>
int runDocumentWindowsOffscreen(int argc, char** argv, void (*registerArchiveClasses)(), const char* scale = nullptr)
{
    QTemporaryDir config;
    qputenv("BR_CONFIG_HOME", config.path().toUtf8());
    qputenv("BR_MAP_TILE_URL_TEMPLATE", "http://127.0.0.1:9/{z}/{x}/{y}.png");
    if (scale) qputenv("QT_SCALE_FACTOR", scale);
    registerArchiveClasses();
    return runOffscreen<App>(argc, argv);
}

} // namespace benchmain
