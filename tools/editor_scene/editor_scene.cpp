// Opens each activity editor on fixture activities and saves it as a PNG to look at (run by hand).
// Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1400x1000x24" env QT_QPA_PLATFORM=xcb build/tools/editor_scene editors-1x
//   xvfb-run -s "-screen 0 2800x2000x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/editor_scene editors-2x
// writes PREFIX-details.png (two activities: placeholders, the coloured top and a pending token),
// PREFIX-time-zones.png (the screen with the editor's time-zone menu open), PREFIX-new-activity.png
// (the new-activity sheet over a window), PREFIX-options.png, PREFIX-event.png and
// PREFIX-segment.png. Nothing is saved to a document.
#include "platform/appkit/TokenField.h"
#include "platform/appkit/Window.h"
#include "src/app/views/ActivityDetailsViewController.h"
#include "src/app/views/ActivityDetailsWindowController.h"
#include "src/app/views/ActivityOptionsViewController.h"
#include "src/app/views/NewObjectSheetController.h"
#include "src/app/views/SegmentDetailsViewController.h"
#include "src/core/model/Activity.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/GeoMapExtents.h"
#include "src/core/segments/KesaSegment.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/store/collections/KesaEvent.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "tools/SheetPicture.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QLineEdit>
#include <QTest>

namespace {

void settle(QApplication& app)
{
    for (int i = 0; i < 5; ++i) app.processEvents();
}

// Shows the widget in a window of its own, lets it lay out and saves it.
void save(QApplication& app, QWidget* view, const QString& path)
{
    view->adjustSize();
    view->show();
    settle(app);
    view->grab().save(path);
    view->hide();
}

std::vector<ActivityPtr> fixtureActivities(KesaData& data)
{
    std::vector<ActivityPtr> activities;
    const char* types[] = {"Running", "Running"};
    for (int i = 0; i < 2; ++i) {
        auto activity = Activity::activity();
        activity->setActivityTypeId(QString::fromLatin1(types[i]));
        activity->setDate(platform::Date(7.98e8 + 86400.0 * i));
        activity->setTimeZoneName(i == 0 ? QString() : QStringLiteral("Europe/Zurich"));
        activity->setLocation(i == 0 ? QStringLiteral("Lakeside") : QStringLiteral("Old town"));
        activity->setRoute(QStringLiteral("Evening loop"));
        activity->setDistance(8200.0 + 1300.0 * i);
        activity->setDuration(2700.0 + 400.0 * i);
        activity->setMood(QStringLiteral("fine"));
        activity->setTags(QStringList{"tempo"});
        activity->setEditable(true);
        activities.push_back(activity);
    }
    data.addActivitiesNotUndoable(activities);
    data.equipment()->addEquipmentNamed(QStringLiteral("Trail shoes"));
    return activities;
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(
        argc, argv,
        "[PREFIX]  (editors by default: PREFIX-details.png, PREFIX-time-zones.png, PREFIX-new-activity.png, "
        "PREFIX-options.png, PREFIX-event.png, PREFIX-segment.png)");
    QApplication app(argc, argv);
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("editors");
    core_store::registerArchiveClasses();
    auto data = std::make_shared<KesaData>();
    const auto activities = fixtureActivities(*data);

    // The details editor over two activities, with a pending equipment token.
    ActivityDetailsViewContainerController details(*data, activities);
    details.view()->show();
    settle(app);
    if (auto* editor = details.detailsController().equipmentField()->findChild<QLineEdit*>()) {
        QTest::keyClicks(editor, QStringLiteral("Race flats"));
        QTest::keyClick(editor, Qt::Key_Return);
    }
    save(app, details.view(), prefix + QStringLiteral("-details.png"));

    // Its time-zone menu open: the screen holds the editor and the menu's own window.
    details.view()->show();
    settle(app);
    details.detailsController().timeZonePopUp()->showPopup();
    settle(app);
    QGuiApplication::primaryScreen()->grabWindow(0).save(prefix + QStringLiteral("-time-zones.png"));
    details.detailsController().timeZonePopUp()->hidePopup();
    details.view()->hide();

    // The new-activity sheet over a window.
    platform::Window window;
    window.setGeometry(40, 40, 1000, 760);
    window.show();
    settle(app);
    NewActivitySheetController sheet(nullptr, *data);
    if (sheet.displaySheetForWindow(window)) {
        settle(app);
        tools::windowWithSheet(window, *sheet.window()).save(prefix + QStringLiteral("-new-activity.png"));
        sheet.cancelAdding();
        settle(app);
    }

    ActivityOptionsViewController options(activities, *data);
    save(app, options.view(), prefix + QStringLiteral("-options.png"));

    auto event = std::make_shared<KesaEvent>(platform::Date(7.98e8));
    event->setName(QStringLiteral("Club race"));
    EventDetailsViewController eventDetails(*data, event, true);
    save(app, eventDetails.view(), prefix + QStringLiteral("-event.png"));

    std::vector<GeoCoordinatePtr> line{GeoCoordinate::geoCoordinateWithLatitude(47.37, 8.54, 400),
                                       GeoCoordinate::geoCoordinateWithLatitude(47.40, 8.56, 900)};
    auto segment = KesaSegment::initWithName(QStringLiteral("Zürichberg climb"), line.front(), line.back(),
                                             GeoMapExtents::geoMapExtentsWithCoordinates(line), line);
    segment->setDistance(4200.0);
    segment->setGradientAverage(7.5);
    SegmentDetailsViewController segmentDetails(
        *data, activities[0], segment,
        QStringLiteral("New segment in Zürich, Kreis 7 (Fluntern), along the forest road up to the viewpoint"), true,
        nullptr);
    segmentDetails.updateCategory(false);
    save(app, segmentDetails.view(), prefix + QStringLiteral("-segment.png"));
    return 0;
}
