// Opens the activity type picker, the activity types editor and the zones editor on a fixture
// document and saves them as PNGs to look at (run by hand). Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1400x1000x24" env QT_QPA_PLATFORM=xcb build/tools/types_zones_scene types-1x
//   xvfb-run -s "-screen 0 2800x2000x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/types_zones_scene types-2x
// writes PREFIX-picker.png (the picker popover on the first activity's category),
// PREFIX-types-editor.png (the screen: the editor sheet with usage badges and the colour panel
// open) and PREFIX-zones.png (the zones sheet on heart-rate zones with a boundary hovered).
// Nothing is saved to a document.
#include "platform/appkit/ColorPanel.h"
#include "platform/appkit/Window.h"
#include "src/app/views/ActivityTypesEditorWindowController.h"
#include "src/app/views/ActivityTypesWindowController.h"
#include "src/app/views/ZonesEditorWindowController.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/presentation/browsing/ActivityTypesPickerRules.h"
#include "tools/SheetPicture.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QListView>
#include <QScreen>
#include <QTest>

namespace {

// Lets animations and layout run for a while of real time (a picture program, not a test).
void settle(QApplication& app, int milliseconds = 700)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) app.processEvents(QEventLoop::AllEvents, 20);
}

std::vector<ActivityPtr> fixtureActivities(KesaData& data)
{
    std::vector<ActivityPtr> activities;
    const char* types[] = {"Biking", "Biking", "Running", "Running", "Running", "Swimming", "Mountain Biking"};
    for (size_t i = 0; i < std::size(types); ++i) {
        auto activity = Activity::activity();
        activity->setActivityTypeId(QString::fromLatin1(types[i]));
        activity->setDate(platform::Date(7.98e8 + 86400.0 * double(i)));
        activities.push_back(activity);
    }
    data.addActivitiesNotUndoable(activities);
    for (const ActivityPtr& activity : activities)
        if (const auto type = data.activityTypes()->activityTypeForId(activity->activityTypeId()))
            if (type->activityUsageCounter() == 0 || activity == activities.front())
                type->increaseActivityUsageCounterBy(activity == activities.front() ? 2 : 3);
    data.activityTypes()->activityTypeForId(QStringLiteral("Hiking"))->increaseEquipmentUsageCounterBy(2);
    return activities;
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[PREFIX]  (types by default: PREFIX-picker.png, PREFIX-types-editor.png, PREFIX-zones.png)");
    QApplication app(argc, argv);
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("types");
    core_store::registerArchiveClasses();
    auto data = std::make_shared<KesaData>();
    data->usePreferences(std::make_shared<KesaDocumentPreferences>());
    const auto activities = fixtureActivities(*data);
    AppPreferences::sharedPreferences().setActivityTypesWindowSelectedScopeBarButtonContext(
        ActivityTypesPickerRules::kCategoryButtonContext);

    platform::Window window;
    window.setGeometry(40, 40, 1000, 720);
    window.show();
    settle(app, 200);

    // The picker for the first two activities, on their category.
    {
        auto picker = std::make_shared<ActivityTypesWindowController>(
            data->activityTypes(), std::vector<ActivityPtr>{activities[0], activities[1]}, &window, QRectF(480, 60, 40, 24));
        picker->orderFrontWindow();
        settle(app);
        window.grab().save(prefix + QStringLiteral("-picker.png"));
        picker->closeImmediatelyAndDoNotNotify();
        settle(app, 200);
    }

    // The types editor with badges, a selection and the colour panel open.
    BaseSheetDocument document;
    {
        ActivityTypesEditorWindowController editor(&document, data->activityTypes(), nullptr);
        editor.displaySheetForWindow(window);
        settle(app, 300);
        const platform::ValueArray& rows = editor.arrayController().arrangedObjects();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].toObject<KesaActivityType>()->uniqueId() == QLatin1String("Hiking")) {
                editor.arrayController().setSelectionIndexes(platform::IndexSet{int(i)});
                editor.colorClick(int(i));
            }
        platform::ColorPanel::shared().dialog().move(1060, 80);
        settle(app);
        app.primaryScreen()->grabWindow(0).save(prefix + QStringLiteral("-types-editor.png"));
        editor.done();
        settle(app, 300);
    }

    // The zones sheet on heart-rate zones, a boundary hovered.
    {
        auto entry = std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date::now());
        entry->setMaximumHeartrate(188.0);
        entry->setRestingHeartrate(48.0);
        data->athlete()->addNewItem(entry);
        ZonesEditorWindowController zones(&document, data, activities[2]);
        zones.displaySheetForWindow(window);
        settle(app, 300);
        const platform::ValueArray& sets = zones.zonesController().arrangedObjects();
        for (size_t i = 0; i < sets.size(); ++i)
            if (sets[i].toObject<KesaDocumentZones>()->type() == KLHeartRateChartType)
                zones.zonesController().setSelectionIndexes(platform::IndexSet{int(i)});
        settle(app);
        if (ZonesViewController* view = zones.zonesViewController()) {
            BRValueRangesView* bar = view->valueRangesView();
            const BRValueRangesViewController& controller = bar->controller();
            // The second boundary's knob, where the pointer rests over it (y up in the bar).
            if (controller.dividers().size() > 1) {
                const platform::Rect knob = controller.dividers()[1]->layer()->frame();
                QTest::mouseMove(bar, QPoint(int(knob.midX()), int(bar->height() - knob.midY())));
            }
        }
        settle(app);
        tools::windowWithSheet(window, *zones.window()).save(prefix + QStringLiteral("-zones.png"));
        zones.done();
        settle(app, 200);
    }
    return 0;
}
