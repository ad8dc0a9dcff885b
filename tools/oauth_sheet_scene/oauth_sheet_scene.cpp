// Draws the sign-in sheet to PNGs to look at (run by hand): a document window with the sheet open
// while the service's sign-in continues in the browser (the spinner caught 2.5 s into its turn on
// the stepped clock), at the designed size and at the two rescaled sizes. Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1000x700x24" env QT_QPA_PLATFORM=xcb build/tools/oauth_sheet_scene signin-1x
//   xvfb-run -s "-screen 0 2000x1400x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/oauth_sheet_scene signin-2x
// writes signin-1x-size0.png, -size1.png and -size2.png. No browser opens: the address goes to a
// stand-in, and the loopback listener stops when the sheet ends.
#include "BRFramework/services/BRWebServiceConfiguration.h"
#include "BRFramework/widgets/BROAuthAuthorizeWindowController.h"
#include "platform/appkit/Window.h"
#include "platform/appkit/Workspace.h"
#include "support/SteppedClock.h"
#include "tools/SheetPicture.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

using namespace platform;

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[PREFIX]  (signin by default: PREFIX-*.png)");
    QApplication app(argc, argv);
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("signin");
    testsupport::SteppedClock clock;
    setOpenURLHandlerForTesting([](const QUrl&) { return true; });

    Window window;
    window.setWindowTitle(QStringLiteral("Training Log"));
    window.setGeometry(60, 40, 860, 520);
    auto* pane = new QLabel(QStringLiteral("Sync"));
    pane->setAlignment(Qt::AlignCenter);
    pane->setStyleSheet(QStringLiteral("QLabel { background: #eef0f4; color: #202020; font: 13px 'DejaVu Sans'; }"));
    window.setCentralWidget(pane);
    window.show();
    window.activateWindow();
    app.processEvents();

    for (int32_t size : {0, 1, 2}) {
        BROAuthAuthorizeWindowController sheet(BRWebServiceConfiguration::loopbackCallbackURLString(0),
                                               QStringLiteral("code"), size);
        sheet.displaySheetInWindow(&window, QUrl(QStringLiteral("https://www.example.com/oauth/authorize")));
        clock.advance(2.5);
        app.processEvents();
        tools::windowWithSheet(window, *sheet.window()).save(prefix + QStringLiteral("-size%1.png").arg(size));
        sheet.dismissSheet();
        app.processEvents();
    }
    testsupport::SteppedClock::runQueuedWork();
    return 0;
}
