// Pictures of a document window's popovers, search menu and alert to look at (run by hand): the
// real window controller over 40 activities in tiles on the stepped clock, with the activity editor
// open as the sticky popover at the newest activity's tile, the search field's menu open with
// three recent searches, and the alert that no segments were found. Under Xvfb, at 1x and 2x:
//   xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb build/tools/popovers_scene popovers-1x
//   xvfb-run -a -s "-screen 0 2800x1800x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/popovers_scene popovers-2x
// writes PREFIX-details.png, PREFIX-menu.png and PREFIX-alert.png (the screen, so that the menu and
// the alert's window show). The map asks BR_MAP_TILE_URL_TEMPLATE for tiles (set it to a closed
// loopback port, as the tests do, to keep everything on the machine).
#include "bench/BenchLargeDocument.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowPopovers.h"
#include "src/app/window/KesaWindowSearch.h"
#include "src/app/views/KesaSearchController.h"
#include "src/app/views/KesaSearchField.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "support/SteppedClock.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>

namespace {

std::shared_ptr<KesaData> document(int count)
{
    auto data = std::make_shared<KesaData>();
    data->preferences()->setDisplayMode(0); // tiles
    std::vector<ActivityPtr> activities;
    for (int i = 0; i < count; ++i) {
        const double start = 780000000.0 + i * 86400.0;
        ActivityPtr activity = Activity::activityWithTrack(benchdocument::smallTrack(start));
        activity->setDate(platform::Date(start));
        activity->setDistance(10000.0 + i * 250.0);
        activity->setDuration(3600.0 + i * 60.0);
        activity->setLocation(QStringLiteral("Place %1").arg(i % 5));
        activity->setActivityTypeId(i % 2 ? QStringLiteral("Running") : QStringLiteral("Biking"));
        activity->updateTrackFlags();
        activities.push_back(activity);
    }
    data->addActivitiesNotUndoable(activities);
    return data;
}

void saveScreen(testsupport::SteppedClock& clock, const QString& prefix, const char* name)
{
    clock.advance(0.5);
    QApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(prefix + QLatin1Char('-') + QLatin1String(name) + QStringLiteral(".png"));
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[PREFIX]  (popovers by default: PREFIX-*.png)");
    QApplication app(argc, argv);
    core_store::registerArchiveClasses();
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("popovers");
    testsupport::SteppedClock clock;
    AppPreferences::sharedPreferences().setSelectMostRecentActivityAfterLaunch(true);

    const auto data = document(40);
    auto window = std::make_unique<KesaWindowController>(data, [] { return true; });
    window->window()->resize(1280, 800);
    window->window()->move(0, 0);
    window->showWindow();
    clock.advance(1.5);

    window->popovers().editCurrentActivity();
    saveScreen(clock, prefix, "details");
    window->popovers().editCurrentActivity(); // closes it and opens it again: close it for the next pictures
    if (BRShapeWindowController* sticky = window->popovers().currentStickyDetailWindowController())
        sticky->closeWindowAndMakeParentKey(false);
    clock.advance(1.0);

    KesaSearchField* field = window->search().searchController()->searchField();
    for (const char* text : {"run", "d>10", "hr>150, tempo"}) field->setSearchTextAndSendAction(QString::fromLatin1(text));
    QMenu* menu = window->search().makeSearchFieldMenu();
    menu->popup(field->mapToGlobal(QPoint(0, field->height())));
    saveScreen(clock, prefix, "menu");
    menu->close();
    delete menu;
    field->setSearchTextAndSendAction(QString());

    window->popovers().showStravaNoSegmentsAlert();
    saveScreen(clock, prefix, "alert");
    return 0;
}
