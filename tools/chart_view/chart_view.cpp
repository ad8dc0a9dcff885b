// The chart view with seven series arranged automatically (three columns), shown in a window, or
// with an output folder written as PNGs to look at:
//   chart.png        the seven series;
//   chart-zoomed.png the same after three zoom-in steps (zoom 4), Speed scrolled a little;
//   chart-transparent.png the transparent background (only dividers painted, glass scope bars);
//   chart-divider-drag.png the divider between the first two columns dragged 120 pt right, the
//                    button still held;
//   chart-series-drag.png Power's button dragged out of its bar (faded there) and held over the
//                    division between the second and third column, the gap open, the drag image
//                    drawn at the pointer;
//   chart-accessory.png the accessory popover of Speed open at its button.
// Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1200x800x24" env QT_QPA_PLATFORM=xcb build/tools/chart_view out-1x
//   xvfb-run -s "-screen 0 2400x1600x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/chart_view out-2x
#include "BRFramework/controls/BRScopeBarButton.h"
#include "BRFramework/widgets/BRChartView.h"
#include "tests/scenes/ChartViewFixtures.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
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

platform::InputEvent mouse(platform::InputEventType type, platform::Point at)
{
    platform::InputEvent event;
    event.type = type;
    event.location = at;
    event.button = platform::MouseButton::Left;
    event.clickCount = 1;
    return event;
}

// A small settings panel as a series' accessory content.
class SeriesSettings final : public BRChartSeriesButtonDelegate {
public:
    std::shared_ptr<BRShapeWindowViewController>
    chartViewNeedsAccessoryWindowViewControllerForSeries(BRChartView&, BRChartSeries& series, bool alternate) override
    {
        auto* panel = new QWidget;
        auto* column = new QVBoxLayout(panel);
        column->addWidget(new QLabel(series.title() + (alternate ? QStringLiteral(" zones") : QStringLiteral(" settings"))));
        column->addWidget(new QLabel(QStringLiteral("Smoothing: 5 s")));
        column->addWidget(new QLabel(QStringLiteral("Show average line")));
        panel->resize(200, 90);
        return std::make_shared<BRShapeWindowViewController>(panel);
    }
};

BRChartArea& leafShowing(BRChartView& view, const QString& id)
{
    return *view.mainArea().areaContainingSeries(view.seriesWithId(id).get());
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[FOLDER]  (without FOLDER: the chart view in a window; with it: PNGs written there)");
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
    fill(view, false);
    BRChartMainArea& main = view.mainArea();

    // A divider held mid-drag.
    const double divider = main.areas()[0]->frame().maxX() + 0.5;
    main.mouseClickedAtPoint({divider, 300}, mouse(platform::InputEventType::MouseDown, {divider, 300}));
    main.mouseDraggedToPoint({divider + 120, 300}, 120, 0, mouse(platform::InputEventType::MouseDragged, {divider + 120, 300}));
    ok = save(view, dir.filePath("chart-divider-drag.png")) && ok;
    main.mouseClickEndedAtPoint({divider + 120, 300}, 0);
    fill(view, false);

    // Power's button dragged over the division between the second and third column: the
    // destination calls a drag over the view makes, four updates so that the gap opens.
    BRChartArea& source = leafShowing(view, "Power");
    const auto button = source.scopeBar()->buttonRepresentingObject(view.seriesWithId("Power").get());
    const BRChartDraggingInfo info{{main.areas()[2]->frame().minX() - 0.5, 420}, source.dragDataForButton(*button)};
    const QImage drag = button->imageRepresentation(); // its look before it fades in the bar
    button->setDraggingAway(true);
    for (int i = 0; i < 4; ++i) main.draggingUpdated(info);
    wait(400);
    {
        QImage picture = view.grab().toImage();
        QPainter painter(&picture);
        painter.setOpacity(0.8);
        const double dragHeight = drag.height() / drag.devicePixelRatio();
        painter.drawImage(QPointF(info.location.x - 20, view.height() - info.location.y - dragHeight / 2), drag);
        painter.end();
        const QString path = dir.filePath("chart-series-drag.png");
        const bool saved = picture.save(path);
        std::fprintf(stdout, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
        ok = saved && ok;
    }
    main.concludeDragOperation(info);
    button->setDraggingAway(false);
    wait(400);

    // The accessory popover of Speed.
    SeriesSettings settings;
    view.setSeriesButtonDelegate(&settings);
    fill(view, false);
    const auto speed = view.seriesWithId("Speed");
    speed->setDisplaysAccessoryButton(true);
    view.displayWithLayout(platform::Value());
    view.activateWindow();
    BRChartArea& speedLeaf = leafShowing(view, "Speed");
    speedLeaf.displayScopeBarAccessoryForSeries(speed, speedLeaf.scopeBar()->buttonRepresentingObject(speed.get()), false);
    wait(600);
    std::fprintf(stdout, "accessory open: %d\n", int(bool(view.accessoryWindowController(speedLeaf))));
    ok = save(view, dir.filePath("chart-accessory.png")) && ok;
    view.setSeriesButtonDelegate(nullptr);
    return ok ? 0 : 1;
}
