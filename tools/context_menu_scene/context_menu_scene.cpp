// Pictures of a document window's context menus opened with the right button on an activity that
// was not selected (the menu's activity becomes the selection first), in the tiles and the
// calendar, and of a window whose saved frame lay past the screen's lower right corner, opened
// inside the screen (run by hand). Under Xvfb, at 1x and 2x:
//   xvfb-run -a -s "-screen 0 1600x1000x24" env QT_QPA_PLATFORM=xcb build/tools/context_menu_scene menus-1x
//   xvfb-run -a -s "-screen 0 3200x2000x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/context_menu_scene
//   menus-2x
// writes PREFIX-tiles.png and PREFIX-calendar.png (the screen with the menu open) and
// PREFIX-frame.png (the whole screen with the window). The map asks BR_MAP_TILE_URL_TEMPLATE for
// tiles (set it to a closed loopback port to keep everything on the machine).
#include "BRFramework/calendar/BRCalendarDayLayer.h"
#include "BRFramework/calendar/BRCalendarUnitController.h"
#include "BRFramework/widgets/BRCollectionView.h"
#include "bench/BenchLargeDocument.h"
#include "platform/appkit/WindowController.h"
#include "platform/foundation/files/UserDefaults.h"
#include "platform/layers/Transaction.h"
#include "src/app/views/ActivityCalendarViewController.h"
#include "src/app/views/ActivityCollectionViewController.h"
#include "src/app/window/KesaWindowController.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "support/SteppedClock.h"
#include "tests/scenes/CalendarUnitScene.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

namespace {

std::shared_ptr<KesaData> document(int count, int displayMode)
{
    auto data = std::make_shared<KesaData>();
    data->preferences()->setDisplayMode(displayMode);
    std::vector<ActivityPtr> activities;
    for (int i = 0; i < count; ++i) {
        const double start = 780000000.0 + i * 86400.0;
        ActivityPtr activity = Activity::activityWithTrack(benchdocument::smallTrack(start));
        activity->setDate(platform::Date(start));
        activity->setDistance(10000.0 + i * 250.0);
        activity->setDuration(3600.0 + i * 60.0);
        activity->setLocation(QStringLiteral("Place %1").arg(i));
        activity->updateTrackFlags();
        activities.push_back(activity);
    }
    data->addActivitiesNotUndoable(activities);
    return data;
}

// A right click at the point of the widget; the menu it opens is pictured with the screen.
void pictureMenuAt(QWidget& widget, QPoint at, testsupport::SteppedClock& clock, const QString& file)
{
    QTimer::singleShot(300, [file] {
        QApplication::primaryScreen()->grabWindow(0).save(file);
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &request);
    clock.advance(0.5);
}

void pictureWindowMenu(int displayMode, testsupport::SteppedClock& clock, const QString& file)
{
    const auto data = document(12, displayMode);
    KesaWindowController window(data, [] { return true; });
    window.window()->resize(1280, 800);
    window.window()->move(0, 0);
    window.showWindow();
    clock.advance(1.5);
    const auto& activities = data->activities();
    ActivityCollectionBaseViewController* display = window.displayController(displayMode);
    display->setCurrentSelection({platform::Value(activities[8])});
    clock.advance(1.0);
    platform::Transaction::flush();
    if (displayMode == KesaWindowController::Tiles) {
        BRCollectionView& tiles = *static_cast<ActivityCollectionViewController*>(display)->collectionView();
        const auto layer = tiles.controller().layerRepresentingItem(platform::Value(activities[9]));
        if (!layer) return;
        const platform::Rect frame =
            layer->convertRectToLayer(layer->bounds(), tiles.controller().containerLayer().get());
        pictureMenuAt(tiles, QPoint(int(frame.midX()), int(tiles.height() - frame.midY())), clock, file);
    } else {
        BRCalendarView& calendar = *static_cast<ActivityCalendarViewController*>(display)->calendarView();
        BRCalendarController& controller = calendar.controller();
        const ActivityPtr& pointed = activities[9];
        const BRCalendarDayLayerPtr day = controller.layerRepresentingItem(pointed);
        const auto unit = controller.unitForDate(*pointed->date());
        if (!day || !unit) return;
        calendarscene::drawLayer(*unit, *day); // a drawing places the day's items
        const auto items = controller.itemsForDay(day->date(), true);
        const auto found = std::find(items.begin(), items.end(), pointed);
        if (!day->dayContentsRect() || found == items.end()) return;
        const platform::Rect rect =
            unit->frameRectForItem(int(found - items.begin()), int(items.size()), *day->dayContentsRect());
        const platform::Point root = day->convertPointToLayer({rect.midX(), rect.midY()}, controller.rootLayer().get());
        pictureMenuAt(calendar, QPoint(int(root.x), int(calendar.height() - root.y)), clock, file);
    }
}

// A window saved partly past the lower right corner of the screen comes back inside it.
void pictureFrame(const QString& file)
{
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    const QString name = QStringLiteral("context menu scene window");
    {
        platform::Window saved;
        saved.setGeometry(area.right() - 300, area.bottom() - 250, 620, 520);
        platform::UserDefaults::standardUserDefaults().setObject(platform::Value(saved.saveGeometry()),
                                                                 platform::WindowController::frameDefaultsKey(name));
    }
    struct Controller : platform::WindowController {
        void loadWindow() override
        {
            auto* window = new platform::Window;
            auto* label = new QLabel(QStringLiteral("Saved past the lower right corner: opened inside the screen"));
            label->setAlignment(Qt::AlignCenter);
            window->setCentralWidget(label);
            window->resize(620, 520);
            setWindow(window);
        }
    } controller;
    controller.window();
    controller.setWindowFrameAutosaveName(name);
    controller.showWindow();
    QApplication::processEvents();
    QApplication::primaryScreen()->grabWindow(0).save(file);
    controller.closeWindowWithoutAsking();
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv,
                       "[PREFIX]  (menus by default: PREFIX-tiles.png, PREFIX-calendar.png, PREFIX-frame.png)");
    // The saved frame goes to settings of this run's own, not the user's.
    QTemporaryDir settings;
    qputenv("BR_CONFIG_HOME", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    core_store::registerArchiveClasses();
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("menus");
    testsupport::SteppedClock clock;
    pictureWindowMenu(KesaWindowController::Tiles, clock, prefix + QStringLiteral("-tiles.png"));
    pictureWindowMenu(KesaWindowController::Calendar, clock, prefix + QStringLiteral("-calendar.png"));
    pictureFrame(prefix + QStringLiteral("-frame.png"));
    return 0;
}
