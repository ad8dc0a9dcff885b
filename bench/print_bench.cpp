// Printing one page of a 36,000-point activity at 300 pixels per inch on a 540 × 720 point page:
// its 2250 × 1950 map (tiles from the disk cache, served once from 127.0.0.1 before timing) over
// its 2250 × 975 chart. From the command to the page drawn: the pictures made and the page printed
// to a PDF file, as a print job hands it on (goal 1 s); and the pictures alone. Offscreen, with the
// program's heap set-up; run pinned and free:
//   taskset -c 7 build/bench/print_bench
//   build/bench/print_bench
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/foundation/values/ProcessMemory.h"
#include "src/app/document/KesaDocument.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/presentation/publishing/KesaPrintView.h"
#include "tests/scenes/PublishingFixtures.h"
#include "tools/map_image/FixtureTileServer.h"

#include "bench/BenchGoal.h"
#include "bench/GuiBenchMain.h"

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr platform::Rect kPage{0, 0, 540, 720};

struct PrintScene {
    tools::FixtureTileServer tiles;
    BRMapPreferences mapSettings;
    mappane::TypedDocument document;
    KesaData data;
    ActivityPtr run = publishingtest::fixtureRun(document, 36000);

    PrintScene()
    {
        mapSettings.setOpenStreetMapTileURLTemplate(tiles.tileTemplate());
        mapSettings.setCurrentMapProviderByIndex(BRMapPreferences::kOpenStreetMapRow);
        // Tiles into the disk cache and every cache of the first drawing warm.
        if (view().pictures().size() != 2) std::fprintf(stderr, "print_bench: the page lacks a picture\n");
    }
    KesaPrintView view() { return KesaPrintView::printViewWithKesaData(data, run, {}, kPage, &mapSettings, 10.0); }
};

PrintScene& scene()
{
    // Made on first use, after the application object; left to the process at exit.
    static PrintScene* shared = new PrintScene;
    return *shared;
}

void BM_PrintPageOf36000PointsToPdf(benchmark::State& state)
{
    PrintScene& print = scene();
    QTemporaryDir folder;
    benchgoal::StepGoal goal(state, 1000);
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setOutputFileName(folder.filePath(QStringLiteral("page.pdf")));
        KesaDocument::preparePrinter(printer);
        if (!KesaDocument::drawPrintView(print.view(), printer)) state.SkipWithError("not printed");
    }
}

void BM_PicturesOfThePage(benchmark::State& state)
{
    PrintScene& print = scene();
    for (auto _ : state) benchmark::DoNotOptimize(print.view());
}

BENCHMARK(BM_PrintPageOf36000PointsToPdf)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_PicturesOfThePage)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir cacheHome; // the tiles' disk cache, never the user's
    qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
    QTemporaryDir configHome;
    qputenv("BR_CONFIG_HOME", configHome.path().toLocal8Bit());
    platform::useHeapForLargeBlocks();
    core_store::registerArchiveClasses();
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
