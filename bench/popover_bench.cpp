// Cost of one frame of a popover's zoom-in: the window placed at a frame between its start and its
// target, the bubble's transform and opacity and the clip container set, and the popover's region
// (bubble and client view) painted into an image, as the compositor does once per frame. A 300 ×
// 200 popover of two fields; the frames cycle through the reveal. Goal: a small part of a 16 ms
// frame.
#include "BRFramework/widgets/BRShapeWindowController.h"
#include "bench/GuiBenchMain.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

using namespace platform;

namespace {

void BM_PopoverZoomInFrame(benchmark::State& state)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(new QLineEdit(QStringLiteral("Morning run")));
    layout->addWidget(new QLineEdit(QStringLiteral("12.4 km")));
    content->resize(280, 158);
    auto controller = std::make_shared<BRShapeWindowController>(&window, QRectF(300, 200, 60, 20));
    controller->setViewController(std::make_shared<BRShapeWindowViewController>(content));
    controller->orderFrontWindow();
    BRShapeWindow& popover = *controller->shapeWindow();
    const Rect target = popover.targetFrame();
    const Rect start = controller->placement().zoomStartFrame(controller->anchorEdge());
    const Rect client{10, 10, 280, 158};
    QImage image(popover.size() * popover.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(popover.devicePixelRatio());

    int step = 0;
    for (auto _ : state) {
        const double q = ((step++ % 8) + 1) / 8.0;
        const auto mix = [q](double a, double b) { return a + (b - a) * q; };
        popover.displayFrame({mix(start.minX(), target.minX()), mix(start.minY(), target.minY()),
                              mix(start.width(), target.width()), mix(start.height(), target.height())},
                             {client.minX(), client.minY(), client.width() * q, client.height() * q});
        image.fill(Qt::transparent);
        popover.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    controller->closeImmediatelyAndDoNotNotify();
}
BENCHMARK(BM_PopoverZoomInFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return benchmain::runOffscreen<QApplication>(argc, argv); }
