// The chart view with seven series arranged automatically (three columns), shown in a window, or
// with an output folder written as PNGs to look at:
//   chart.png        the seven series;
//   chart-zoomed.png the same after three zoom-in steps (zoom 4), Speed scrolled a little;
//   chart-transparent.png the transparent background (only dividers painted, glass scope bars).
// Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1200x800x24" env QT_QPA_PLATFORM=xcb build/tools/chart_view out-1x
//   xvfb-run -s "-screen 0 2400x1600x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/chart_view out-2x
#include "BRFramework/widgets/BRChartView.h"
#include "tools/chart_view/ChartViewFixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

namespace {

void fill(BRChartView& view, bool transparent)
{
    view.preferences()->setShowGridLines(true);
    view.preferences()->setTransparentBackground(transparent);
    view.preferences()->setGlassScopebar(transparent);
    view.clear();
    for (const auto& s : chartviewfixtures::sevenSeries()) view.addSeries(s);
    view.setPlaceholderImage(QImage(), false);
    view.displayWithLayout(platform::Value());
}

// Runs the event loop for ms milliseconds (animations and repaints).
void wait(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool save(QWidget& widget, const QString& path)
{
    wait(50);
    const bool saved = widget.grab().save(path);
    std::fprintf(stdout, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BRChartView view;
    view.setWindowTitle(QStringLiteral("Chart view"));
    view.resize(1100, 640);
    view.setToolButtonMenu(std::make_shared<platform::PopupMenu>());
    fill(view, false);
    view.show();
    if (argc < 2) return app.exec();

    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(dir.path());
    bool ok = save(view, dir.filePath("chart.png"));
    for (int i = 0; i < 3; ++i) {
        view.zoomIn();
        wait(350);
    }
    if (auto speed = view.controllerForSeries(view.seriesWithId("Speed").get())) speed->setNewScrollOffset({-300, 0});
    ok = save(view, dir.filePath("chart-zoomed.png")) && ok;
    view.zoomAll();
    wait(350);
    fill(view, true);
    ok = save(view, dir.filePath("chart-transparent.png")) && ok;
    return ok ? 0 : 1;
}
