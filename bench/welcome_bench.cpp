// The welcome panel of an empty document and the imports of its window.
//  - BM_WelcomePageSlideFrame: one frame of a page slide at 2x (QT_SCALE_FACTOR=2): the outgoing
//    and incoming pages moved to a step of the slide and the panel (its shadow and icon layers,
//    the page area and buttons) painted as the window paints it each frame. Goal: 8 ms.
//  - BM_Drop200GpxUntilSyncStarts: 200 GPX files dropped on an empty document's window until the
//    sync manager has started importing them (the main thread's share: the drop handler, the
//    split and the start of the run); the run is stopped and waited for outside the timing.
//    Counter "main_cpu_ms": the main thread's CPU time per drop.
#include "bench/BenchGoal.h"
#include "bench/GuiBenchMain.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/widgets/BRMapView.h"
#include "src/app/window/KesaEmptyDocumentOverlayContainerView.h"
#include "src/app/window/KesaEmptyDocumentOverlayController.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowImport.h"
#include "src/app/panes/TrackViewController.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/sync/KesaSyncManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void settle(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_WelcomePageSlideFrame(benchmark::State& state)
{
    core_store::registerArchiveClasses();
    KesaEmptyDocumentOverlayController overlay(std::make_shared<KesaData>());
    QWidget window;
    window.resize(1000, 800);
    auto* ground = new QWidget(&window);
    ground->setGeometry(window.rect());
    window.show();
    overlay.showInContainer(&window, ground);
    settle(1.7); // slid in
    KesaEmptyDocumentOverlayContainerView& panel = *overlay.panel();
    QWidget* outgoing = overlay.pageView(0);
    QWidget* incoming = overlay.pageView(2);
    incoming->setParent(overlay.containerView());
    incoming->show();
    const QRect rest = KesaEmptyDocumentOverlayController::pageFrame(overlay.containerView()->size(), outgoing->size(), 0);
    const int width = overlay.containerView()->width();
    QImage image(panel.size() * panel.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(panel.devicePixelRatioF());
    benchgoal::StepGoal goal(state, 8.0);
    int step = 0;
    for (auto _ : state) {
        const double q = ((step++ % 20) + 1) / 20.0;
        outgoing->move(rest.x() - int(q * 1.2 * width), rest.y());
        incoming->move(rest.x() + int((1.0 - q) * width), rest.y());
        image.fill(Qt::transparent);
        panel.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["scale"] = panel.devicePixelRatioF();
}
BENCHMARK(BM_WelcomePageSlideFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Drop200GpxUntilSyncStarts(benchmark::State& state)
{
    core_store::registerArchiveClasses();
    QTemporaryDir folder;
    QList<QUrl> files;
    for (int i = 0; i < 200; ++i) {
        QByteArray bytes = "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"bench\"><trk><trkseg>";
        for (int p = 0; p < 60; ++p)
            bytes += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><time>2024-05-%3T07:%4:00Z</time></trkpt>")
                         .arg(58.5 + p * 1e-4)
                         .arg(10.0 + i * 1e-3)
                         .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                         .arg(p % 60, 2, 10, QLatin1Char('0'))
                         .toUtf8();
        bytes += "</trkseg></trk></gpx>";
        const QString path = folder.filePath(QStringLiteral("run-%1.gpx").arg(i));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        files << QUrl::fromLocalFile(path);
    }
    double mainCpu = 0.0;
    int64_t drops = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<KesaWindowController>(std::make_shared<KesaData>(), [] { return true; });
        window->window();
        window->trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
        state.ResumeTiming();
        const double start = threadCpuSeconds();
        window->importer().fileURLsDropped(files);
        mainCpu += threadCpuSeconds() - start;
        ++drops;
        state.PauseTiming();
        if (!window->syncManager()->isCurrentlyImporting()) state.SkipWithError("the sync did not start");
        window->syncManager()->stopSync();
        while (window->syncManager()->isRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        window.reset();
        state.ResumeTiming();
    }
    state.counters["main_cpu_ms"] = drops ? mainCpu * 1e3 / double(drops) : 0.0;
}
BENCHMARK(BM_Drop200GpxUntilSyncStarts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) qputenv("QT_SCALE_FACTOR", "2");
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
