// The document window while a long save runs: the status strip's ring turning at its left end,
// saved as PNGs to look at (run by hand, under Xvfb so that the real window is laid out and drawn;
// the map asks no server for tiles):
//   xvfb-run -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb build/tools/save_progress_scene out
//   xvfb-run -s "-screen 0 2800x1800x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/save_progress_scene
//   out-2x
// It opens a package of three rides through the program's document controller, changes one ride's
// place, chooses File ▸ Save and holds the save's writing at its first flush to disk until the
// pictures are taken: out-saving.png (the window a second into the save) and out-strip.png (the
// status strip alone); then it lets the save end and saves out-saved.png (the ring gone). Settings
// and the package go to a scratch folder that is removed again.
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/widgets/BRMapView.h"
#include "BRFramework/widgets/BRStatusViewController.h"
#include "platform/foundation/files/UserDefaults.h"
#include "src/app/document/KesaDocument.h"
#include "src/app/document/KesaDocumentController.h"
#include "src/app/panes/TrackViewController.h"
#include "src/app/window/KesaWindowController.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataPackage.h"
#include "src/core/store/KesaDataPackageFiles.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/units/Units.h"
#include "tools/ToolUsage.h"
#include "tools/ValleyRide.h"
#include "tools/WindowPicture.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <mutex>
#include <unistd.h>

namespace {

// The save's first flush to disk waits until released.
std::mutex holdMutex;
std::condition_variable holdReleased;
bool holdOpen = false;

int heldFdatasync(int fd)
{
    std::unique_lock<std::mutex> lock(holdMutex);
    holdReleased.wait(lock, [] { return holdOpen; });
    return ::fdatasync(fd);
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[OUTPUT_PREFIX]  (save by default)");
    tools::keepMapTilesOffline();
    QApplication app(argc, argv);
    core_store::registerArchiveClasses();
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("save");
    QTemporaryDir scratch;
    platform::UserDefaults defaults(scratch.filePath(QStringLiteral("defaults.json")), 0);
    AppPreferences preferences(defaults);
    preferences.setUnitOptions(kUnitOptionsAllMetric);
    AppPreferences::sharedPreferences().setUnitOptions(kUnitOptionsAllMetric); // display units are read there
    KesaDocumentController controller(&defaults, &preferences);

    const QString package = scratch.filePath(QStringLiteral("Rides.kesalog4"));
    {
        KesaData data;
        data.addActivitiesNotUndoable({tools::valleyRide(0), tools::valleyRide(1), tools::valleyRide(2)});
        data.preferences()->setDisplayMode(KesaWindowController::List);
        if (!data.package().writeToPackage(package, true)) return 1;
    }
    std::shared_ptr<KesaDocument> document;
    controller.openDocumentWithContentsOfPath(package, true,
                                              [&](const platform::DocumentPtr& d, bool, const platform::Error&) {
                                                  document = std::static_pointer_cast<KesaDocument>(d);
                                              });
    while (!document || !document->controller()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    KesaWindowController& window = *document->controller();
    window.trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
    QMainWindow* main = document->windowForSheet();
    main->resize(QGuiApplication::primaryScreen()->availableGeometry().size());
    main->show();
    main->activateWindow();
    tools::settleWindow(1500);

    document->kesaData()->activities()[1]->setLocation(QStringLiteral("Lakeside"));
    tools::settleWindow(300);
    KesaDataPackageFiles::systemCalls().fdatasync = heldFdatasync;
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : main;
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier); // File ▸ Save
    if (!document->isSaving()) document->saveDocument();
    tools::settleWindow(1000);
    bool ok = tools::saveWindowPicture(main, prefix + QStringLiteral("-saving.png"), "save_progress_scene");
    ok = tools::saveWindowPicture(window.statusViewController()->view(), prefix + QStringLiteral("-strip.png"),
                                  "save_progress_scene") &&
         ok;
    {
        std::lock_guard<std::mutex> lock(holdMutex);
        holdOpen = true;
    }
    holdReleased.notify_all();
    while (document->isSaving()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tools::settleWindow(500);
    ok = tools::saveWindowPicture(main, prefix + QStringLiteral("-saved.png"), "save_progress_scene") && ok;
    document->close();
    tools::settleWindow(200);
    return ok && !document->isDocumentEdited() ? 0 : 1;
}
