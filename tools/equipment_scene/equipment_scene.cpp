// Opens the equipment window, its popovers and the activity's equipment picker on fixture items and
// saves them as PNGs to look at (run by hand). Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1400x1000x24" env QT_QPA_PLATFORM=xcb build/tools/equipment_scene equipment-1x
//   xvfb-run -s "-screen 0 2800x2000x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/equipment_scene equipment-2x
// writes PREFIX-tiles.png, PREFIX-list.png, PREFIX-details.png and PREFIX-usage.png (the details
// popover over the window on its two pages), PREFIX-checks.png (the checks popover with a fired
// check), PREFIX-type.png (the activity-type picker from a tile) and PREFIX-picker.png. Nothing is
// saved to a document.
#include "platform/appkit/Window.h"
#include "src/app/views/ActivityEquipmentViewController.h"
#include "src/app/views/EquipmentCollectionViewController.h"
#include "src/app/views/EquipmentDetailsViewController.h"
#include "src/app/views/KesaEquipmentWindowController.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "tools/SheetPicture.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

namespace {

// Keeps the event loop turning for at least the given wall-clock time rather than for a number of
// passes. processEvents returns as soon as nothing is pending, so a single call would end before
// timers due later had run. The 20 ms cap bounds each pass, so the elapsed time is checked again
// soon even when events keep arriving.
void settle(QApplication& app, int milliseconds = 100)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) app.processEvents(QEventLoop::AllEvents, 20);
}

// A round picture in one colour on white, with a darker band: what a photo of an item gives.
QImage fixturePicture(const QColor& colour)
{
    QImage image(160, 160, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(20, 20, 120, 120));
    // The band stays inside the disc: the disc is centred on (80, 80) with radius 60, so at y = 75
    // it reaches from about x = 20 to 140, while the band covers only 30 to 130.
    painter.setBrush(colour.darker(160));
    painter.drawRect(QRectF(30, 75, 100, 12));
    return image;
}

// The items are held both here and in the document's equipment, so main can reach them by row
// index while the window shows the same objects.
struct Fixture {
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    std::vector<EquipmentPtr> items;
    ActivityPtr activity;

    Fixture()
    {
        // The order of the rows matters: the code below picks items by index, 0 being the road
        // bike, 1 the chain and 5 the old shoes.
        const struct {
            const char* name;
            const char* brand;
            const char* type;
            QColor colour;
            double km;
        } rows[] = {
            {"Road bike", "Velo", "Biking", QColor(200, 40, 40), 4210}, {"Chain", "Link", "Biking", QColor(90, 90, 160), 1830},
            {"Trail shoes", "Grip", "Running", QColor(40, 150, 80), 512}, {"Race flats", "Swift", "Running", QColor(230, 150, 20), 240},
            {"Wetsuit", "Seal", "Swimming", QColor(20, 60, 120), 35},     {"Old shoes", "Grip", "Running", QColor(120, 80, 50), 1480},
        };
        for (const auto& row : rows) {
            auto item = Equipment::equipmentNamed(QString::fromLatin1(row.name));
            item->setBrand(QString::fromLatin1(row.brand));
            item->setActivityTypeId(QString::fromLatin1(row.type));
            item->setPicture(fixturePicture(row.colour));
            item->setDistance(row.km * 1000);
            // The cast cuts off the fraction: the wetsuit's 35 km give 1.75 and so 1 use, the road
            // bike's 4210 km give 210.
            item->setUsageCount(int64_t(row.km / 20));
            item->setDuration(row.km * 150);
            items.push_back(item);
            data->equipment()->addEquipment(item);
        }
        items[5]->setRetired(true);
        items[1]->setPrice(24.9);
        items[1]->setWeight(0.26);
        items[1]->setRating(4);
        items[1]->setPurchasedOn(platform::Date(7.9e8));
        // On the same scale as setDistance above, where a kilometre is 1000, this is 300 km.
        items[1]->setInitialDistance(300000);
        items[1]->setNotes(platform::Value(QStringLiteral("11-speed, waxed")));
        // Parts are linked by id, not by pointer, which makes the chain a part of the road bike.
        items[0]->setPartIds(QStringList{items[1]->uniqueId()});
        // The fired state is set by hand, so the picture doesn't depend on the check being
        // evaluated. Its value of 1800000 lies just below the chain's distance of 1830 * 1000 =
        // 1830000.
        auto check = data->equipment()->addNewMaintenanceCheckToEquipment(items[1]);
        check->setValue(platform::Value(1800000.0));
        check->setMessage(QStringLiteral("Replace the chain"));
        check->setFired(true);
        auto second = data->equipment()->addNewMaintenanceCheckToEquipment(items[1]);
        second->setType(2);
        second->setValue(platform::Value(200));
        second->setMessage(QStringLiteral("Clean and oil"));
        second->setSound(QStringLiteral("bell"));
        activity = Activity::activity();
        activity->setActivityTypeId(QStringLiteral("Biking"));
        activity->setDate(platform::Date(7.98e8));
        // Names the bike and its chain, so the picker at the end of main opens on an activity that
        // already has equipment.
        activity->setEquipmentIds(QStringList{items[0]->uniqueId(), items[1]->uniqueId()});
        data->addActivitiesNotUndoable({activity});
    }
};

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv,
                       "[PREFIX]  (equipment by default: PREFIX-tiles.png, PREFIX-list.png, PREFIX-details.png, "
                       "PREFIX-usage.png, PREFIX-checks.png, PREFIX-type.png, PREFIX-new.png, PREFIX-picker.png)");
    QApplication app(argc, argv);
    // Read after QApplication is constructed, because that removes the options Qt itself
    // understands from argc and argv. What is left at index 1 is the prefix, which may include a
    // folder.
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("equipment");
    core_store::registerArchiveClasses();
    // Declared after the application and before the controllers, so it is destroyed after them and
    // before the application.
    Fixture f;

    // The id handed over is the chain's, the item to which the fixture gives checks, a price, a
    // rating and notes.
    KesaEquipmentWindowController controller(f.data, f.data->preferences(), {f.items[1]->uniqueId()});
    controller.window()->resize(1000, 640);
    controller.window()->show();
    settle(app, 400);
    controller.window()->grab().save(prefix + QStringLiteral("-tiles.png"));

    controller.editCurrentEquipment();
    settle(app, 800);
    controller.window()->grab().save(prefix + QStringLiteral("-details.png"));
    // The cast gives null when no sticky details window is open or it is of another kind. The
    // usage picture is then skipped and the run goes on.
    if (auto* details = dynamic_cast<EquipmentDetailsWindowController*>(controller.currentStickyDetailWindowController())) {
        details->container().detailsController().tabView()->setCurrentIndex(1);
        settle(app, 300);
        controller.window()->grab().save(prefix + QStringLiteral("-usage.png"));
    }
    controller.editEquipmentChecks();
    settle(app, 800);
    controller.window()->grab().save(prefix + QStringLiteral("-checks.png"));
    // Closed, and given time to go, before the type picker opens, so that the checks popover
    // doesn't linger into the next picture.
    if (BRShapeWindowController* checks = controller.lastPopover()) checks->closeWindowAndMakeParentKey(false);
    settle(app, 600);
    controller.editCurrentActivityType();
    settle(app, 800);
    controller.window()->grab().save(prefix + QStringLiteral("-type.png"));
    if (BRShapeWindowController* types = controller.lastPopover()) types->closeWindowAndMakeParentKey(false);
    settle(app, 600);

    controller.addNewEquipment();
    settle(app, 800);
    if (NewEquipmentSheetController* sheet = controller.newEquipmentSheetController()) {
        // The sheet has a window of its own, so the two are put together here instead of grabbing
        // the main window alone. The static_cast isn't checked at run time: it holds only while
        // the controller's window really is a platform::Window.
        tools::windowWithSheet(*static_cast<platform::Window*>(controller.window()), *sheet->window())
            .save(prefix + QStringLiteral("-new.png"));
        // The sheet is ended before the display is switched, so it is no longer open when the list
        // is pictured.
        sheet->endSheetWithReturnCode(0);
        settle(app, 300);
    }

    controller.switchToListDisplay();
    settle(app, 1000);
    controller.window()->grab().save(prefix + QStringLiteral("-list.png"));

    // Works on the fixture directly and doesn't go through the equipment window. Its view is shown
    // and grabbed by itself.
    ActivityEquipmentViewController picker(f.data->equipment(), f.activity, f.data->preferences());
    picker.view()->show();
    settle(app, 300);
    picker.view()->grab().save(prefix + QStringLiteral("-picker.png"));
    return 0;
}
