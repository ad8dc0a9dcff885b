// Draws a document window's Help menu to a PNG to look at (run by hand): on the left as it shows
// with no notice server and no web page set (the notice and web-page commands disabled), on the
// right with all set (all enabled). Offscreen, at 1x and 2x:
//   QT_QPA_PLATFORM=offscreen build/tools/help_menu_scene help-1x.png
//   QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 build/tools/help_menu_scene help-2x.png
// Settings go to a scratch folder that is removed again; nothing is requested.
#include "platform/appkit/CommandActions.h"
#include "platform/foundation/files/UserDefaults.h"
#include "src/app/AppDelegate.h"
#include "src/app/window/KesaMainMenu.h"
#include "src/core/settings/AppPreferences.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// The menu as it shows after validation.
QPixmap validatedMenu(QMainWindow& window, QMenu& menu)
{
    platform::CommandActions::validate(menu.actions(), &window);
    menu.ensurePolished();
    menu.resize(menu.sizeHint());
    return menu.grab();
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[OUTPUT.png]  (help-menu.png by default)");
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("help-menu.png");
    QTemporaryDir scratch;
    platform::UserDefaults defaults(scratch.filePath(QStringLiteral("defaults.json")), 0);
    AppPreferences preferences(defaults);
    AppDelegate delegate(&defaults, &preferences);

    QMainWindow window;
    window.resize(400, 300);
    installKesaMainMenu(window);
    QMenu* help = window.menuBar()->actions().last()->menu();
    const QPixmap without = validatedMenu(window, *help);
    preferences.setNoticeServer(QStringLiteral("https://notices.example.org"));
    preferences.setHomePage(QStringLiteral("https://www.example.org"));
    preferences.setMakerSite(QStringLiteral("https://maker.example.org"));
    preferences.setTwitterPage(QStringLiteral("https://social.example.org/traininglog"));
    const QPixmap with = validatedMenu(window, *help);

    const qreal ratio = with.devicePixelRatio();
    const QSize logical = with.deviceIndependentSize().toSize();
    const int margin = 16;
    QImage image(QSize(3 * margin + 2 * logical.width(), 2 * margin + logical.height()) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0x5a, 0x6e, 0x8c));
    QPainter painter(&image);
    painter.drawPixmap(margin, margin, without);
    painter.drawPixmap(2 * margin + logical.width(), margin, with);
    painter.end();
    return image.save(output) ? 0 : 1;
}
