// Draws the dashboard over a document window to PNGs to look at (run by hand): ten years of 5,000
// activities, the dashboard slid in on the stepped clock over a stand-in for the window's panes;
// then a tile caught mid-drag, and a tile's entry menu open. Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb build/tools/dashboard_scene dash-1x
//   xvfb-run -s "-screen 0 2800x1800x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/dashboard_scene dash-2x
// writes dash-1x-dashboard.png, dash-1x-drag.png and dash-1x-menu.png (QT_QPA_PLATFORM=offscreen works as well).
#include "BRFramework/BRFirstWeekday.h"
#include "BRFramework/widgets/BRStatusTextView.h"
#include "src/app/panes/DashboardController.h"
#include "src/app/panes/DashboardStatusViewController.h"
#include "src/app/panes/DashboardViewController.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "support/SteppedClock.h"
#include "support/TenYearDocument.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace {

QLabel* pane(QWidget* parent, const QString& title, const QRect& frame, const char* colour)
{
    auto* label = new QLabel(title, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: #202020; }").arg(QLatin1String(colour)));
    label->setGeometry(frame);
    return label;
}

void save(QImage image, const QString& prefix, const char* name)
{
    image.save(prefix + QStringLiteral("-") + QLatin1String(name) + QStringLiteral(".png"));
}

void send(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(local), target->mapToGlobal(QPointF(local)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[PREFIX]  (dashboard by default: PREFIX-*.png)");
    QApplication app(argc, argv);
    core_store::registerArchiveClasses();
    AppPreferences::sharedPreferences().setUnitOptions(kUnitOptionsAllMetric);
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("dashboard");
    testsupport::SteppedClock clock;

    const platform::Date now = platform::Date::now();
    std::shared_ptr<KesaData> data = testsupport::tenYearDocument(5000, now);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Dashboard"));
    window.resize(1280, 820);
    pane(&window, QStringLiteral("Activities"), QRect(0, 0, 420, 820), "#dfe6ee");
    pane(&window, QStringLiteral("Chart"), QRect(420, 0, 860, 410), "#eef0e4");
    pane(&window, QStringLiteral("Map"), QRect(420, 410, 860, 410), "#e4eee8");
    window.show();

    DashboardController controller(data, &window);
    controller.orderInDashboard(true);
    clock.advance(DashboardController::kSlideDuration);
    app.processEvents();
    save(window.grab().toImage(), prefix, "dashboard");

    // A tile mid-drag: the count tile picked up and moved right and down by half a tile.
    DashboardStatusViewController& tiles = *controller.dashboardViewController().statusController();
    DashboardStatusInfoView* count = tiles.items()[0].view;
    count->setActive(true);
    const QPoint grip = count->nameField()->geometry().center();
    send(count, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    send(count, QEvent::MouseMove, grip + QPoint(140, 30), Qt::LeftButton);
    clock.advance(0.1); // the other tiles half-way in their glide
    app.processEvents();
    save(window.grab().toImage(), prefix, "drag");
    send(count, QEvent::MouseButtonRelease, grip + QPoint(140, 30), Qt::NoButton);
    clock.advance(1.0);

    // A tile's entry menu, drawn where it opens over the window.
    DashboardStatusInfoView* distance = tiles.items()[6].view;
    distance->buttonMenu()->popup(distance->menuButton()->mapToGlobal(QPoint(0, 0)));
    app.processEvents();
    QImage image = window.grab().toImage();
    {
        QPainter painter(&image);
        const QPoint at = distance->buttonMenu()->geometry().topLeft() - window.geometry().topLeft();
        painter.drawPixmap(at, distance->buttonMenu()->grab());
        painter.setPen(QColor(0x90, 0x90, 0x90));
        painter.drawRect(QRect(at, distance->buttonMenu()->size()).adjusted(0, 0, -1, -1));
    }
    save(image, prefix, "menu");
    distance->buttonMenu()->close();
    return 0;
}
