// The chart manager's series of other kinds drawn offscreen through the chart's picture, at 1x and
// 2x, into DIR: pie.png (heart-rate zones and gears of a ride), bests.png (best efforts of two
// activities with their text labels), swim.png (pool lengths), totals.png (monthly distance
// stacked by activity type), stress.png (long- and short-term stress and balance with a 30-day
// forecast), athlete.png (weight, BMI and resting heart rate), bubble.png (a selection in the heart
// rate with its metric lines; the whole layer tree drawn, since the bubble is a marker). Each file
// comes as NAME-1x.png and NAME-2x.png.
//   build/tools/chart_series_sheet DIR
#include "BRFramework/chart/BRChartMainArea.h"
#include "BRFramework/chart/series/BRChartSeriesSelection.h"
#include "platform/layers/LayerCompositor.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/presentation/panes/ChartViewManagementController.h"
#include "tests/scenes/ChartSeriesFixtures.h"
#include "tests/support/FakeDocument.h"
#include "tools/ToolUsage.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using namespace chartseriesfixtures;

// Answers a selection's bubble with the manager's metric lines, as the activity coordinator does.
struct BubbleDelegate final : BRChartSeriesDelegate {
    // Adding, changing and clearing selections need no answer here; only the request for metric
    // lines does.
    void chartSeriesDidAddSelection(BRChartSeries&, const std::shared_ptr<BRChartSeriesSelection>&,
                                    const BRChartSeriesSelectionList&) override
    {
    }
    void chartSeriesDidUpdateSelection(BRChartSeries&, const std::shared_ptr<BRChartSeriesSelection>&,
                                       const BRChartSeriesSelectionList&) override
    {
    }
    void chartSeriesWillRemoveAllSelections(const BRChartSeriesSelectionList&) override {}
    platform::ValueArray chartSeriesNeedsMetricsForSelection(BRChartSeries& series,
                                                             const BRChartSeriesSelection& selection) override
    {
        // With the manager gone, or a series that stands for no activity, the answer is an empty
        // array and the bubble gets no lines.
        const auto manager = owner.lock();
        const auto activity = ChartViewManagementController::activityRepresentedBySeries(series);
        if (!manager || !activity) return {};
        const auto [from, to] = selection.selectionIndexBoundary();
        return manager->quickMetricsForActivity(activity, from, to);
    }
    // Weak, so that the delegate does not itself keep the manager alive once Sheet lets go of it.
    // Sheet fills it in only after creating the manager, because the delegate is an argument of
    // that creation.
    std::weak_ptr<ChartViewManagementController> owner;
};

// One chart with its manager, compositor and bubble delegate, wired together for a single picture.
// The constructor leaves the chart empty: a scene sets athlete or history on the manager, calls
// setupChartForActivities and then saves. Each scene builds its own Sheet in its own block, so
// nothing set on one chart carries over to the next.
struct Sheet {
    Sheet(std::shared_ptr<KesaDocumentBaseChartPreferences> preferences, KesaDocumentChartConfiguration::Items items,
          ChartViewManagementMode mode, double width, double height)
        : variable(chartpanefixtures::variableConfiguration(std::move(items)))
    {
        // The frame and the compositor's view take the same size in points; the scale comes in
        // only when a picture is saved.
        main->setFrame(platform::Rect(0, 0, width, height));
        compositor.setRootLayer(main->layer());
        compositor.setViewSize({width, height});
        manager = ChartViewManagementController::create(std::move(preferences), variable, nullptr, delegate, nullptr,
                                                        mode);
        delegate->owner = manager;
        manager->setShowAxisUnitLabels(true);
        manager->setActivityTypes(KesaActivityTypes::builtInTypes());
        manager->setChart(main);
        main->preferences()->setPrintOptions(4); // in colour, every area as shown (as the chart images)
    }
    ~Sheet()
    {
        // The manager is let go first, while the chart and delegate it was given still exist. The
        // compositor then drops the chart's layer before the members themselves are destroyed.
        manager.reset();
        compositor.setRootLayer(nullptr);
    }

    bool save(const QString& dir, const QString& name) const
    {
        bool ok = true;
        // The save stands before "&& ok", so a failure at 1x does not keep the 2x file from being
        // tried. The name pie at scale 2 becomes pie-2x.png in dir.
        for (int scale : {1, 2})
            ok = main->imageRepresentation(scale).save(QStringLiteral("%1/%2-%3x.png").arg(dir, name).arg(scale)) && ok;
        return ok;
    }
    // The whole layer tree, markers included, at the compositor's contents scale (set before the
    // chart is fed, so that every layer draws at it).
    bool saveComposited(const QString& dir, const QString& name, int scale)
    {
        const platform::Rect frame = main->frame();
        // The image is measured in pixels and the painter scaled to match, so the region given to
        // the compositor stays in points: 640 by 320 at scale 2 makes an image of 1280 by 640 but
        // a region of 640 by 320.
        QImage image(int(frame.size.width * scale), int(frame.size.height * scale), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(scale, scale);
        compositor.paint(painter, QRegion(0, 0, int(frame.size.width), int(frame.size.height)));
        // Painting has to be finished before the image is written, and the painter would otherwise
        // stay active until the function returns.
        painter.end();
        return image.save(QStringLiteral("%1/%2-%3x.png").arg(dir, name).arg(scale));
    }

    std::shared_ptr<KesaDocumentVariableConfiguration> variable;
    // Declared before the compositor and the manager, so it is built before them and destroyed
    // after them.
    std::shared_ptr<BRChartMainArea> main =
        std::make_shared<BRChartMainArea>(std::make_shared<BRChartPreferences>(), nullptr);
    platform::LayerCompositor compositor;
    std::shared_ptr<BubbleDelegate> delegate = std::make_shared<BubbleDelegate>();
    // Null until the constructor's body runs, since creating it takes the variable configuration
    // and the delegate above.
    std::shared_ptr<ChartViewManagementController> manager;
};

// An athlete with a single history entry, dated ten days before the fixtures' start time so that
// it precedes activities from that time on.
std::shared_ptr<KesaAthlete> athleteWithMaximumHeartRate()
{
    auto athlete = std::make_shared<KesaAthlete>();
    athlete->setSize(1.78);
    auto entry = std::make_shared<KesaAthleteWeightHistoryItem>();
    entry->setDate(platform::Date(chartpanefixtures::kStart - 10 * kDay));
    entry->setMaximumHeartrate(185);
    entry->setRestingHeartrate(50);
    entry->setWeight(76);
    athlete->addNewItem(entry);
    return athlete;
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "DIR");
    if (argc != 2) {
        std::fprintf(stderr, "usage: chart_series_sheet DIR\n");
        return 2;
    }
    // Replaces whatever platform the environment names, and has to come before the application
    // object, which reads it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application, so the folder is removed only after the application object
    // is gone. The variable is set before the shared preferences are first used below.
    QTemporaryDir config;
    qputenv("BR_CONFIG_HOME", config.path().toUtf8());
    QGuiApplication app(argc, argv);
    core_store::registerArchiveClasses();
    // Fixes the units, so the labels are metric in each picture.
    AppPreferences::sharedPreferences().setUnitOptions(kUnitOptionsAllMetric);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // An existing folder is fine here. If it cannot be made, the saves below fail and the exit
    // status becomes 1.
    QDir().mkpath(dir);
    bool ok = true;
    // Lives outside the scenes' blocks because the swim is given a plain pointer to it, and so it
    // outlasts that activity.
    testsupport::FakeDocument document;

    {
        Sheet sheet(std::make_shared<KesaDocumentChartPreferences>(),
                    {item(KLHeartRateChartType, KesaChartItemKindDistribution),
                     item(KLPowerChartType, KesaChartItemKindDistribution)},
                    ChartViewManagementModeActivity, 760, 340);
        sheet.manager->setAthlete(athleteWithMaximumHeartRate());
        sheet.manager->setupChartForActivities({chartpanefixtures::activity(3600, 0)});
        ok = sheet.save(dir, QStringLiteral("pie")) && ok;
    }
    {
        Sheet sheet(std::make_shared<KesaDocumentChartPreferences>(), {item(KLBestPaceChartType, KesaChartItemKindBests)},
                    ChartViewManagementModeActivity, 640, 340);
        ActivityPtr a = chartpanefixtures::activity(600, 0);
        ActivityPtr b = chartpanefixtures::activity(600, 1);
        giveBestEfforts(a, 270);
        giveBestEfforts(b, 285);
        // Drops the last best effort of the second activity, so the two have different numbers of
        // them to draw. This relies on giveBestEfforts having left at least one segment, as end()
        // - 1 needs a list that is not empty.
        b->setBestSegments(std::vector<KesaActivitySegmentPtr>(b->bestSegments()->begin(), b->bestSegments()->end() - 1));
        a->setSelectionOrderIndex(0);
        b->setSelectionOrderIndex(1);
        sheet.manager->setupChartForActivities({a, b});
        ok = sheet.save(dir, QStringLiteral("bests")) && ok;
    }
    {
        Sheet sheet(std::make_shared<KesaDocumentChartPreferences>(), {item(KLSWOLFChartType, KesaChartItemKindSwim)},
                    ChartViewManagementModeActivity, 640, 300);
        ActivityPtr swim = Activity::activity();
        swim->setActivityTypeId(QStringLiteral("Swimming"));
        swim->setKesaData(&document);
        givePoolLengths(swim, 40);
        sheet.manager->setupChartForActivities({swim});
        ok = sheet.save(dir, QStringLiteral("swim")) && ok;
    }
    {
        // The item is set up fully before Sheet takes it, since the constructor passes it straight
        // on into the chart's configuration.
        auto totals = item(KLDistanceChartType, KesaChartItemKindPlain);
        totals->setGroupByActivityType(true);
        totals->setStackedGroups(true);
        totals->setValueType(KesaChartValueTypeTotal);
        Sheet sheet(std::make_shared<KesaDocumentSummaryPreferences>(), {totals}, ChartViewManagementModeHistory, 640, 320);
        sheet.manager->setupChartForActivities(activitiesOverTime(180, 1.0));
        ok = sheet.save(dir, QStringLiteral("totals")) && ok;
    }
    {
        KesaDocumentChartConfiguration::Items items;
        // The three series share one chart, and each gets the same 30-day forecast.
        for (KLChartType type : {KLLTSChartType, KLSTSChartType, KLSBChartType}) {
            auto stress = item(type, KesaChartItemKindPlain, KesaChartDisplayTypeLine);
            stress->setForecastDays(30);
            items.push_back(stress);
        }
        Sheet sheet(std::make_shared<KesaDocumentDashboardPreferences>(), items, ChartViewManagementModeHistory, 640, 520);
        sheet.manager->setupChartForActivities(activitiesOverTime(90, 1.0));
        ok = sheet.save(dir, QStringLiteral("stress")) && ok;
    }
    {
        Sheet sheet(std::make_shared<KesaDocumentHistoryPreferences>(),
                    {item(KLAthleteWeightChartType, KesaChartItemKindAthlete, KesaChartDisplayTypeLine),
                     item(KLAthleteBMIChartType, KesaChartItemKindAthlete, KesaChartDisplayTypeLine),
                     item(KLAthleteHeartRateChartType, KesaChartItemKindAthlete, KesaChartDisplayTypeLine)},
                    ChartViewManagementModeHistory, 640, 520);
        sheet.manager->setAthlete(athleteWithMaximumHeartRate());
        sheet.manager->setAthleteHistory(athleteLog(60, 2.0));
        // No activities are passed: what is drawn comes from the athlete and the history, which
        // are therefore set before this call.
        sheet.manager->setupChartForActivities({});
        ok = sheet.save(dir, QStringLiteral("athlete")) && ok;
    }
    // The other scenes save both scales from one Sheet. Here the contents scale has to be known
    // before the chart is fed, so each scale gets a Sheet of its own.
    for (int scale : {1, 2}) {
        Sheet sheet(std::make_shared<KesaDocumentChartPreferences>(),
                    {chartpanefixtures::item(KLHeartRateChartType)}, ChartViewManagementModeActivity, 640, 320);
        sheet.compositor.setContentsScale(scale);
        sheet.main->preferences()->setShowSelectionMetrics(true);
        ActivityPtr a = chartpanefixtures::activity(3600, 0);
        sheet.manager->setupChartForActivities({a});
        // The configuration holds one item, so its series is the first. The list must not be
        // empty, which is why this comes after the chart is fed.
        const auto series = sheet.main->data().front();
        const auto controller = sheet.main->controllerForSeries(series.get());
        // Turns the activity's indexes 1200 and 1900 into indexes of the series' own points, which
        // is what the selection is made with. Without a controller or both ends, no selection is
        // started and the picture is saved without a bubble.
        const auto ends = series->pointIndexesForStartEndIndexes({1200, 1900});
        if (controller && ends.size() == 2)
            controller->startSelectionWithIdentifier(nullptr, series, ends[0], ends[1], false, true, true);
        ok = sheet.saveComposited(dir, QStringLiteral("bubble"), scale) && ok;
    }
    // Reached after each scene has been tried, so one failed picture does not stop the later ones.
    // Status 1 means at least one is missing, 2 a wrong command line.
    if (!ok) std::fprintf(stderr, "chart_series_sheet: a picture could not be written\n");
    return ok ? 0 : 1;
}
