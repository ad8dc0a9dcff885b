// Draws the peer exchange's progress sheet over a document window to PNGs to look at (run by hand):
// as it opens (waiting, the bar moving without a measure) and halfway through an exchange (an
// activity's description, the bar half full). Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1000x700x24" env QT_QPA_PLATFORM=xcb build/tools/network_sheet_scene sheet-1x
//   xvfb-run -s "-screen 0 2000x1400x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/network_sheet_scene sheet-2x
// writes PREFIX-waiting.png and PREFIX-half.png. The network is made but never started: nothing
// listens or announces itself.
#include "platform/appkit/Window.h"
#include "src/app/sheets/NetworkProgressSheetController.h"
#include "src/core/peer/KesaNetwork.h"
#include "src/core/peer/KesaNetworkKeys.h"
#include "src/core/peer/PeerArchiveClasses.h"
#include "tools/SheetPicture.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

using namespace platform;

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[PREFIX]  (sheet by default: PREFIX-waiting.png, PREFIX-half.png)");
    QApplication app(argc, argv);
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("sheet");
    core_peer::registerArchiveClasses();

    Window window;
    window.setWindowTitle(QStringLiteral("Training Log"));
    window.setGeometry(60, 40, 860, 520);
    auto* pane = new QLabel(QStringLiteral("Activities"));
    pane->setAlignment(Qt::AlignCenter);
    pane->setStyleSheet(QStringLiteral("QLabel { background: #eef0f4; color: #202020; font: 13px 'DejaVu Sans'; }"));
    window.setCentralWidget(pane);
    window.show();
    window.activateWindow();
    app.processEvents();

    KesaNetwork network;
    const platform::ValueDictionary peer{{QString::fromLatin1(kesanetwork::kPairingHostNameKey), QStringLiteral("Robin's Laptop")}};
    NetworkProgressSheetController sheet(nullptr, network, peer, QStringLiteral("192.168.1.23"));
    sheet.displaySheetForWindow(window);
    app.processEvents();
    tools::windowWithSheet(window, *sheet.window()).save(prefix + QStringLiteral("-waiting.png"));

    sheet.updateProgressWithMessage(QStringLiteral("Activity: 12 December 2026 at 07:30 (Zurich, Lake loop)"), 0.5);
    app.processEvents();
    tools::windowWithSheet(window, *sheet.window()).save(prefix + QStringLiteral("-half.png"));
    sheet.dismissProgress();
    app.processEvents();
    return 0;
}
