// Opens the laps and weather popovers on fixture activities and saves each as a PNG to look at
// (run by hand). Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1400x1000x24" env QT_QPA_PLATFORM=xcb build/tools/laps_weather_scene laps-1x
//   xvfb-run -s "-screen 0 2800x2000x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/laps_weather_scene
//   laps-2x
// writes PREFIX-laps-grid.png (five laps, the third selected), PREFIX-lap-details.png (a strength
// activity's part rows, the group row only), PREFIX-weather-activity.png (an activity's recorded
// weather, editable), PREFIX-weather-empty.png (an activity without any weather: the message and
// the rows to type it in) and PREFIX-weather-point.png (a map point's weather, read-only). No weather
// service is asked: the records are filled here.
#include "BRFramework/widgets/BRCollectionView.h"
#include "src/app/views/ActivityLapsWindowController.h"
#include "src/app/views/WeatherDetailsWindowController.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/units/Units.h"
#include "tests/scenes/LapsFixture.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QTabWidget>

namespace {

void settle(QApplication& app)
{
    for (int i = 0; i < 5; ++i) app.processEvents();
}

void save(QApplication& app, QWidget* view, const QString& path)
{
    view->show();
    settle(app);
    view->grab().save(path);
    view->hide();
}

struct NoWindow : ActivityLapsHost {
    void lapSelectionChanged(const LapMetricsPtr&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(
        argc, argv,
        "[PREFIX]  (laps by default: PREFIX-laps-grid.png, PREFIX-lap-details.png, PREFIX-lap-details-values.png, "
        "PREFIX-weather-activity.png, PREFIX-weather-empty.png, PREFIX-weather-point.png)");
    QApplication app(argc, argv);
    core_store::registerArchiveClasses();
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("laps");
    AppPreferences& preferences = AppPreferences::sharedPreferences();
    preferences.setUnitOptions(preferences.unitOptions() | kUnitOptionMetricDistance | kUnitOptionMetricSpeed |
                               kUnitOptionMetricTemperature);

    auto data = std::make_shared<KesaData>();
    auto documentPreferences = std::make_shared<KesaDocumentPreferences>();
    NoWindow host;
    {
        const ActivityPtr run = lapsfixture::activityWithLaps(*data, 5);
        ActivityLapsViewController laps(documentPreferences, run, data->activityTypes(), &host);
        laps.arrayController().setSelectionIndexes({2});
        save(app, laps.view(), prefix + QStringLiteral("-laps-grid.png"));
    }
    {
        const KesaActivityTypePtr type = data->activityTypes()->activityTypeForIdOrName(QStringLiteral("Circuit"), true);
        type->setActivityPartName(QStringLiteral("Set"));
        type->setExerciseGroupName(QStringLiteral("Circuit round"));
        const ActivityPtr strength = lapsfixture::activityWithLaps(*data, 8, type->uniqueId());
        (*strength->laps())[3]->setExerciseGroup(2);
        ActivityLapDetailsViewController details(*data, strength);
        details.selectLapAtIndex(3);
        details.tabView()->setCurrentIndex(1);
        save(app, details.view(), prefix + QStringLiteral("-lap-details.png"));
        details.tabView()->setCurrentIndex(0);
        save(app, details.view(), prefix + QStringLiteral("-lap-details-values.png"));
    }
    {
        const ActivityPtr run = lapsfixture::activityWithLaps(*data, 1);
        const KesaWeatherDataPtr weather = run->weatherData();
        weather->setCondition(QStringLiteral("light rain"));
        weather->setTemperature(8.5);
        weather->setHumidity(87);
        weather->setWindSpeed(6.2);
        weather->setWindGust(11.0);
        weather->setWindDirection(QStringLiteral("SW"));
        weather->setWindAngle(225);
        WeatherDetailsWindowController activityWeather(*data, run, nullptr, QRectF());
        save(app, activityWeather.content().view(), prefix + QStringLiteral("-weather-activity.png"));
    }
    {
        const ActivityPtr run = lapsfixture::activityWithLaps(*data, 1);
        WeatherDetailsWindowController emptyWeather(*data, run, nullptr, QRectF());
        save(app, emptyWeather.content().view(), prefix + QStringLiteral("-weather-empty.png"));
    }
    {
        const auto point = BRMapCoordinate::mapCoordinateWithLatitude(46.95, 7.45, 0);
        WeatherDetailsWindowController pointWeather(point, QStringLiteral("Bern, Bern, Switzerland"), nullptr, QRectF());
        WeatherDetailsViewController& content = pointWeather.content();
        const KesaWeatherDataPtr weather = content.model()->record();
        weather->setCondition(QStringLiteral("partly cloudy"));
        weather->setTemperature(21);
        weather->setHumidity(48);
        weather->setWindSpeed(2.5);
        weather->setWindDirection(QStringLiteral("E"));
        weather->setWindAngle(90);
        content.updateUserInterface();
        save(app, content.view(), prefix + QStringLiteral("-weather-point.png"));
    }
    return 0;
}
