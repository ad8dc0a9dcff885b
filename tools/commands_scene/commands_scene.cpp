// Pictures of a document window's menus and export panel to look at (run by hand): the real
// document and window over 40 activities on the stepped clock, one activity selected. Under Xvfb,
// at 1x and 2x:
//   xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb build/tools/commands_scene cmd-1x
//   xvfb-run -a -s "-screen 0 2800x1800x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/commands_scene cmd-2x
// writes PREFIX-menus-normal.png and PREFIX-menus-dashboard.png (the File, View, Activity and Chart
// menus side by side as they validate in that state), PREFIX-equipment.png (the equipment submenu)
// PREFIX-export.png (the export panel), PREFIX-edit.png (the Edit menu after a delete, offering to
// undo it), PREFIX-edit-marker.png (the Edit menu after a user marker's title was edited),
// PREFIX-edit-trim.png (the Edit menu after a trim and a split of one activity, the split undone),
// PREFIX-edit-lap.png (the list with a lap row alone selected and the Edit menu: nothing to delete)
// and PREFIX-zones.png (the zones editor sheet, opened by its item of the Activity menu). The map
// asks BR_MAP_TILE_URL_TEMPLATE for tiles (set it to a closed loopback port to keep everything on
// the machine); settings go to a scratch folder.
#include "BRFramework/widgets/BROutlineView.h"
#include "bench/BenchLargeDocument.h"
#include "platform/appkit/CommandActions.h"
#include "platform/appkit/ResponderChain.h"
#include "src/app/document/KesaDocument.h"
#include "src/app/document/KesaExportPanel.h"
#include "src/app/views/ActivityOutlineViewController.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/window/KesaWindowCommandState.h"
#include "src/app/window/KesaWindowPanes.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/model/KesaActivityTrackEditor.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaDataDerivedActivities.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "support/SteppedClock.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTemporaryDir>

namespace {

std::shared_ptr<KesaData> document(int count)
{
    auto data = std::make_shared<KesaData>();
    data->preferences()->setDisplayMode(1); // the list
    QStringList ids;
    const char* names[] = {"Road bike", "Wheel set", "Trail shoes", "Old shoes", "Heart rate strap"};
    for (int i = 0; i < 5; ++i) {
        auto item = Equipment::equipmentNamed(QString::fromLatin1(names[i]));
        if (i == 0) item->setPartIds(QStringList{ids.value(0)});
        if (i == 3) item->setRetired(true);
        data->equipment()->addEquipment(item);
        ids << item->uniqueId();
    }
    std::vector<ActivityPtr> activities;
    for (int i = 0; i < count; ++i) {
        const double start = 780000000.0 + i * 86400.0;
        ActivityPtr activity = Activity::activityWithTrack(benchdocument::smallTrack(start));
        activity->setDate(platform::Date(start));
        activity->setDistance(10000.0 + i * 250.0);
        activity->setDuration(3600.0 + i * 60.0);
        activity->setLocation(QStringLiteral("Place %1").arg(i % 5));
        activity->setEquipmentIds(QStringList{ids[2], ids[3]});
        activity->updateTrackFlags();
        if (i == count - 4) // the fourth in the list: two laps
            activity->setLaps(
                std::vector<LapMetricsPtr>{LapMetrics::lapMetricsWithActivity(activity.get(), 0, 29, 1),
                                           LapMetrics::lapMetricsWithActivity(activity.get(), 30, 59, 2)});
        activities.push_back(activity);
    }
    data->addActivitiesNotUndoable(activities);
    return data;
}

QMenu* menuTitled(QMainWindow& window, const QString& title)
{
    for (QAction* action : window.menuBar()->actions())
        if (action->menu() && action->text().remove(QLatin1Char('&')) == title) return action->menu();
    return nullptr;
}

QPixmap validated(QMainWindow& window, QMenu& menu)
{
    platform::CommandActions::validate(menu.actions(), &window);
    menu.ensurePolished();
    menu.adjustSize();
    return menu.grab();
}

// The menus side by side on a plain background.
void saveMenus(QMainWindow& window, const QString& path, std::initializer_list<const char*> titles = {"File", "View", "Activity", "Chart"})
{
    std::vector<QPixmap> pictures;
    for (const char* title : titles)
        if (QMenu* menu = menuTitled(window, QString::fromLatin1(title))) pictures.push_back(validated(window, *menu));
    const int margin = 16;
    int width = margin, height = 0;
    qreal ratio = 1.0;
    for (const QPixmap& picture : pictures) {
        width += int(picture.deviceIndependentSize().width()) + margin;
        height = std::max(height, int(picture.deviceIndependentSize().height()));
        ratio = picture.devicePixelRatio();
    }
    QImage image(QSize(width, height + 2 * margin) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0x5a, 0x6e, 0x8c));
    QPainter painter(&image);
    int x = margin;
    for (const QPixmap& picture : pictures) {
        painter.drawPixmap(x, margin, picture);
        x += int(picture.deviceIndependentSize().width()) + margin;
    }
    painter.end();
    image.save(path);
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[PREFIX]  (commands by default: PREFIX-*.png)");
    QTemporaryDir config;
    qputenv("BR_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    core_store::registerArchiveClasses();
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("commands");
    testsupport::SteppedClock clock;
    AppPreferences::sharedPreferences().setExportFormatSelectionIndex(2);

    auto doc = std::make_shared<KesaDocument>();
    doc->setKesaData(document(40));
    doc->makeWindowControllers();
    KesaWindowController* window = doc->controller();
    window->window()->resize(1280, 800);
    window->window()->move(0, 0);
    window->showWindow();
    clock.advance(1.5);
    const auto listed = window->browsing().currentActivityCollection();
    window->browsing().setCurrentActivitySelection({listed[3], listed[5]});
    clock.advance(1.0);
    QApplication::processEvents();
    QMainWindow& main = *window->window();
    saveMenus(main, prefix + QStringLiteral("-menus-normal.png"));

    QMenu equipment;
    window->commands().rebuildEquipmentMenu(equipment);
    equipment.adjustSize();
    equipment.grab().save(prefix + QStringLiteral("-equipment.png"));

    doc->exportActivity();
    clock.advance(0.5);
    QApplication::processEvents();
    if (KesaExportPanel* panel = doc->exportPanel()) {
        panel->resize(720, 460);
        QApplication::processEvents();
        panel->grab().save(prefix + QStringLiteral("-export.png"));
        panel->reject();
    }
    clock.advance(0.5);

    // A delete, one undoable step: the Edit menu offers to take it back.
    window->browsing().setCurrentActivitySelection({listed[7]});
    clock.advance(0.5);
    platform::ResponderChain::sendCommand(platform::Command{QStringLiteral("delete"), {}}, &main);
    clock.advance(1.0);
    window->browsing().setCurrentActivitySelection({listed[3]});
    clock.advance(1.0);
    QApplication::processEvents();
    saveMenus(main, prefix + QStringLiteral("-edit.png"), {"Edit", "Activity"});

    // A user marker's title edited, as its popover writes it: a step of its own.
    if (const auto marker = listed[3]->addTrackMarkerAtTrackIndex(20)) {
        clock.advance(1.0);
        marker->setTitle(QStringLiteral("Bridge"));
        clock.advance(1.0);
        QApplication::processEvents();
        saveMenus(main, prefix + QStringLiteral("-edit-marker.png"), {"Edit"});
    }

    // A trim of an activity's first points, then a split of it, the split undone: the Edit menu
    // offers to take the trim back and to make the split again.
    {
        const ActivityPtr trimmed = listed[5];
        KesaActivityTrackEditor(*trimmed, &KesaDataCalculations::shared()).trimTrackBefore(15);
        QApplication::processEvents(); // the turn's undo step closes
        KesaDataDerivedActivities(*doc->kesaData()).createActivitiesBySplittingActivity(*trimmed, 20);
        QApplication::processEvents();
        doc->undoManager().undo();
        clock.advance(1.0);
        QApplication::processEvents();
        saveMenus(main, prefix + QStringLiteral("-edit-trim.png"), {"Edit"});
    }

    // A lap row alone: the list's current activity is the lap's, but no activity is selected.
    if (auto* list =
            dynamic_cast<ActivityOutlineViewController*>(window->browsing().currentActivityDisplayController())) {
        BROutlineView& outline = *list->outlineView();
        const QModelIndex row = list->model()->index(3, 0);
        outline.expand(row);
        outline.selectionModel()->select(list->model()->index(0, 0, row),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        clock.advance(1.0);
        QApplication::processEvents();
        QPixmap picture = main.grab();
        const QPixmap edit = validated(main, *menuTitled(main, QStringLiteral("Edit")));
        QPainter painter(&picture);
        painter.drawPixmap(40, 40, edit);
        painter.end();
        picture.save(prefix + QStringLiteral("-edit-lap.png"));
    }

    // The zones editor, as its menu item opens it.
    for (QAction* action : main.menuBar()->findChildren<QAction*>())
        if (platform::CommandActions::commandOf(action) == QStringLiteral("editZones")) action->trigger();
    clock.advance(1.0);
    QApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &main && top->isVisible() && qobject_cast<QMainWindow*>(top)) top->grab().save(prefix + QStringLiteral("-zones.png"));
    clock.advance(0.5);

    window->panes().toggleDashboard();
    clock.advance(1.0);
    QApplication::processEvents();
    saveMenus(main, prefix + QStringLiteral("-menus-dashboard.png"));
    return 0;
}
