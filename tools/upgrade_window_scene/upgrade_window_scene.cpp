// The upgrade window of an older document, to look at (run by hand; offscreen):
//   DIR/upgrade-light.png      before Start, in a light look
//   DIR/upgrade-dark.png       before Start, in a dark look
//   DIR/upgrade-progress.png   after Start, the ring at three steps of eight
//   build/tools/upgrade_window_scene DIR
//   QT_SCALE_FACTOR=2 build/tools/upgrade_window_scene DIR2
#include "platform/appkit/Window.h"
#include "src/app/document/KesaDocumentUpgradeWindowController.h"
#include "src/app/window/KesaProgramIdentity.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Grabs the widget at the device pixel ratio, so the printed size is in device pixels: with
// QT_SCALE_FACTOR=2 a 400x300 window gives 800x600. A failed write is reported on stderr and the
// run goes on.
void save(QWidget& window, const QString& path)
{
    const QImage image = window.grab().toImage();
    if (!image.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else std::printf("%s: %dx%d\n", qPrintable(path), image.width(), image.height());
}

// Keeps the event loop turning for a stretch of real time, so timers, repaints and animations go
// on meanwhile; a plain sleep would freeze them. For 0.2 it polls until 200 ms have passed, each
// call handling events for about 10 ms at most.
void runFor(double seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "DIR");
    // Has to come before the QApplication, whose constructor picks the platform plugin; a value
    // set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application and the controllers, so it is destroyed, and its folder
    // removed, after them.
    QTemporaryDir configHome;
    qputenv("BR_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    // Counted only now because QApplication takes the options it knows, such as -platform, out of
    // argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    core_store::registerArchiveClasses();
    installKesaProgramIdentity();
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    const auto data = std::make_shared<KesaData>();
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2d, 0x31));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3c, 0x41));
    dark.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Base, QColor(0x1f, 0x20, 0x23));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    for (const auto& [name, palette] : {std::pair{"light", light}, std::pair{"dark", dark}}) {
        // Set before the controller is built, so that its widgets start out with this palette.
        QApplication::setPalette(palette);
        KesaDocumentUpgradeWindowController upgrade(data);
        upgrade.window()->show();
        runFor(0.2);
        save(*upgrade.window(), dir + QStringLiteral("/upgrade-%1.png").arg(QLatin1String(name)));
        upgrade.window()->close();
    }
    // The loop ends on the dark palette; the progress picture is taken in the light one.
    QApplication::setPalette(light);
    KesaDocumentUpgradeWindowController upgrade(data);
    upgrade.window()->show();
    upgrade.startUpgrade();
    runFor(0.8);
    upgrade.updateProgress({{kKesaDataUpgradeProgressStepKey, platform::Value(3)}, {kKesaDataUpgradeProgressTotalStepsKey, platform::Value(8)}});
    runFor(0.4);
    save(*upgrade.window(), dir + QStringLiteral("/upgrade-progress.png"));
    return 0;
}
