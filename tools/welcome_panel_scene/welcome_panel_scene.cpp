// Draws the welcome panel of an empty document's main window and the athlete popover to PNGs to
// look at (run by hand). Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1100x800x24" env QT_QPA_PLATFORM=xcb build/tools/welcome_panel_scene welcome-1x
//   xvfb-run -s "-screen 0 2200x1600x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/welcome_panel_scene welcome-2x
// writes PREFIX-welcome.png, -athlete.png, -sync.png, -progress.png, -done.png (the panel's five
// pages in the real window), -sliding.png (halfway through the slide from the welcome page to the
// athlete page) and -popover.png (the athlete popover over a window, with 400 days of log). Nothing
// is imported: the pages are driven as the window drives them; time is a stepped clock.
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/widgets/BRMapView.h"
#include "platform/appkit/Window.h"
#include "src/app/window/KesaEmptyDocumentOverlayController.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowPanes.h"
#include "src/app/panes/AthleteDetailsViewController.h"
#include "src/app/panes/TrackViewController.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "support/SteppedClock.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[PREFIX]  (welcome by default: PREFIX-*.png)");
    tools::keepMapTilesOffline();
    QApplication app(argc, argv);
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("welcome");
    core_store::registerArchiveClasses();
    testsupport::SteppedClock clock;

    auto data = std::make_shared<KesaData>();
    KesaWindowController controller(data, [] { return true; });
    controller.window()->setWindowTitle(QStringLiteral("Untitled"));
    controller.trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
    controller.window()->setGeometry(40, 30, 1000, 680);
    controller.window()->show();
    controller.window()->activateWindow();
    KesaEmptyDocumentOverlayController& overlay = *controller.panes().emptyDocumentOverlay();
    const auto shoot = [&](const char* name) {
        app.processEvents();
        controller.window()->grab().save(prefix + QStringLiteral("-") + QString::fromLatin1(name) + QStringLiteral(".png"));
    };
    const auto settle = [&] {
        clock.advance(1.0);
        app.processEvents();
    };
    clock.advance(1.6);
    shoot("welcome");
    overlay.nextStep();
    clock.advance(0.15 + 0.12);
    shoot("sliding");
    settle();
    overlay.athleteController().athleteNameField()->setText(QStringLiteral("Ann Runner"));
    overlay.athleteController().sizeField()->setText(QStringLiteral("172 cm"));
    overlay.athleteController().weightField()->setText(QStringLiteral("61.5 kg"));
    shoot("athlete");
    overlay.nextStep();
    settle();
    shoot("sync");
    overlay.showProgressAnimation();
    settle();
    shoot("progress");
    overlay.hideProgressAnimation();
    settle();
    shoot("done");

    // The athlete popover, over a window of its own, with a log of 400 days.
    auto logged = std::make_shared<KesaData>();
    KesaAthlete& athlete = *logged->athlete();
    athlete.setName(QStringLiteral("Ann"));
    athlete.setSize(1.72);
    const double now = platform::Date::now().timeIntervalSinceReferenceDate;
    for (int day = 399; day >= 0; day -= 3)
        athlete.addItemToHistoryForDate(platform::Date(now - day * 86400.0 - 3600.0), 64.0 - day * 0.006 + (day % 7) * 0.1,
                                        50.0 - day * 0.005, 186.0, 52.0 + day * 0.003, false);
    platform::Window host;
    host.setGeometry(40, 30, 1000, 680);
    auto* ground = new QLabel;
    ground->setStyleSheet(QStringLiteral("QLabel { background: #eef0f4; }"));
    host.setCentralWidget(ground);
    host.show();
    app.processEvents();
    auto popover = std::make_shared<AthleteDetailsWindowController>(&host, QRectF(700, 0, 40, 30), logged);
    popover->orderFrontWindow();
    clock.advance(1.0);
    app.processEvents();
    // The popover is a shape window inside its host: the host's picture holds it.
    const QImage image = host.grab().toImage();
    image.save(prefix + QStringLiteral("-popover.png"));
    popover->closeImmediatelyAndDoNotNotify();
    app.processEvents();
    testsupport::SteppedClock::runQueuedWork();
    return 0;
}
