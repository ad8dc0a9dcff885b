#pragma once

// The entry point of benchmarks that draw: a GUI application on the offscreen platform, so that
// fonts and images work and no display is needed. Needs nothing above the drawing libraries (the
// entry points in BenchMain.h register the document's archive classes). Benchmarks of widgets
// pass QApplication as App. BENCH_HEAP_POLICY=1 in the environment sets the programs' heap up as
// the application does first thing (platform::useHeapForLargeBlocks), to compare interface steps
// with and without it.

#include "platform/foundation/values/ProcessMemory.h"

#include <QGuiApplication>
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

} // namespace benchmain
