// History series: calendar totals, stress curves with their forecast, distribution histories,
// best efforts and athlete-log values, and the history set-up's success rule.
#include "ChartManagerTestSupport.h"

#include "BRFramework/BRColorAdjustments.h"
#include "BRFramework/BRColors.h"
#include "src/core/charts/KesaDataCruncher.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"

#include <gtest/gtest.h>

using namespace charttest;

namespace {

// Drives a real chart management controller in history mode and inspects the series it leaves in
// the chart's main area. HistoryChart wires summary preferences, a variable configuration, the
// main area and two stub delegates together; setupChartForActivities then turns the active items
// and the given activities or athlete log into series. Item settings, athlete and log have to be
// in place before that call. Later changes to the interval or the active configuration reach the
// chart through saveLayoutAndUpdateChart. Activities and log entries share one first day, so
// expected axis starts and values can be worked out from an entry's index.
constexpr double kDay = 86400.0;
constexpr double kFirstDay = 800000000.0;

KesaDocumentChartConfigurationItemPtr historyItem(KLChartType type, KesaChartItemKind kind = KesaChartItemKindPlain,
                                                  KesaChartDisplayType display = KesaChartDisplayTypeBar)
{
    // The value type is the default for the chart type, so a test states only type, kind and
    // display.
    return KesaDocumentChartConfigurationItem::itemWithChartType(
        type, kind, KesaDocumentChartConfigurationItem::defaultChartValueTypeForChartType(type), display);
}

// n activities a day apart from kFirstDay, each 5 km in 30 min with a stress level.
std::vector<ActivityPtr> dailyActivities(int n, int firstDay = 0)
{
    std::vector<ActivityPtr> activities;
    for (int k = 0; k < n; ++k) {
        ActivityPtr a = Activity::activity();
        a->setDate(platform::Date(kFirstDay + (firstDay + k) * kDay));
        a->setDistance(5000.0);
        a->setDuration(1800.0);
        // Repeats every seven activities: 40 for k = 0, rising by 5 to 70 for k = 6, then 40 again
        // at k = 7. The variation keeps the stress curves from resting on a constant load.
        a->setTrainingStressLevel(40.0 + 5.0 * (k % 7));
        activities.push_back(a);
    }
    return activities;
}

// A history chart (summary settings, so the interval can be chosen) whose active setup shows items.
struct HistoryChart {
    // The items go into a default setup with a null key. Variable and main area are initialised in
    // member order before this body runs, so the body only sizes and connects them.
    explicit HistoryChart(KesaDocumentChartConfiguration::Items items)
        : variable(KesaDocumentVariableConfiguration::initWithDefaultVariableConfigurationItem(
              setupWithItems(QString(), std::move(items))))
    {
        // Frame and view size agree, and both are set before the controller receives the chart, so
        // it starts with a real area to lay out.
        main->setFrame(platform::Rect(0, 0, 900, 600));
        compositor.setRootLayer(main->layer());
        compositor.setViewSize({900, 600});
        manager = ChartViewManagementController::create(preferences, variable, nullptr, activityCoordinator,
                                                        athleteCoordinator, ChartViewManagementModeHistory);
        manager->setShowAxisUnitLabels(true);
        // The host is passed as a plain pointer into this object. It is declared before the
        // controller and so outlives it.
        manager->setChart(main, &host);
    }
    ~HistoryChart()
    {
        // The controller goes first, while the chart, host and delegates it was given still exist;
        // then the compositor lets go of the main area's layer before either of them is destroyed.
        manager.reset();
        compositor.setRootLayer(nullptr);
    }
    // Null both for no series and for more than one, so a caller's ASSERT_TRUE also proves that
    // there is exactly one.
    std::shared_ptr<BRChartSeries> only() const { return main->data().size() == 1 ? main->data().front() : nullptr; }

    // Does nothing and returns no metrics. The tests compare only its address, to see which of the
    // two coordinators a series was given.
    struct Delegate final : BRChartSeriesDelegate {
        void chartSeriesDidAddSelection(BRChartSeries&, const std::shared_ptr<BRChartSeriesSelection>&,
                                        const BRChartSeriesSelectionList&) override
        {
        }
        void chartSeriesDidUpdateSelection(BRChartSeries&, const std::shared_ptr<BRChartSeriesSelection>&,
                                           const BRChartSeriesSelectionList&) override
        {
        }
        void chartSeriesWillRemoveAllSelections(const BRChartSeriesSelectionList&) override {}
        platform::ValueArray chartSeriesNeedsMetricsForSelection(BRChartSeries&, const BRChartSeriesSelection&) override
        {
            return {};
        }
    };

    // First member, so the metric units apply before preferences and chart are built and last
    // until those are destroyed.
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    std::shared_ptr<KesaDocumentSummaryPreferences> preferences = std::make_shared<KesaDocumentSummaryPreferences>();
    std::shared_ptr<KesaDocumentVariableConfiguration> variable;
    std::shared_ptr<BRChartMainArea> main =
        std::make_shared<BRChartMainArea>(std::make_shared<BRChartPreferences>(), nullptr);
    platform::LayerCompositor compositor;
    RecordingManagementHost host;
    std::shared_ptr<Delegate> activityCoordinator = std::make_shared<Delegate>();
    std::shared_ptr<Delegate> athleteCoordinator = std::make_shared<Delegate>();
    std::shared_ptr<ChartViewManagementController> manager;
};

} // namespace

TEST(ChartHistorySeries, StressOverTheUnfilteredPeriodWithTheFilteredAsVisibleRange)
{
    // Forty days in all, with days 10 to 19 as the filtered part.
    const std::vector<ActivityPtr> all = dailyActivities(40);
    const std::vector<ActivityPtr> filtered(all.begin() + 10, all.begin() + 20);
    // Computes the reference curve with the cruncher directly. The first and last activity limit
    // the days returned, while the whole list still feeds the curve; null for both means no limit.
    // The out parameter for the first date has to be supplied but is not used.
    const auto expected = [](const std::vector<ActivityPtr>& activities, const Activity* first, const Activity* last) {
        const auto cruncher = KesaDataCruncher::cruncherForSummaryWithAthlete(nullptr);
        // Must match the units the chart runs under, or the two sides could be computed
        // differently.
        cruncher->setUnitOptions(kUnitOptionsAllMetric);
        std::optional<platform::Date> firstDate;
        return cruncher->calendarStressChartFromOrderedActivities(activities, KLLTSChartType, KesaChartValueTypeTotal,
                                                                  first, last, 0, &firstDate);
    };
    {
        SCOPED_TRACE("dashboard: unfiltered activities given");
        HistoryChart chart({historyItem(KLLTSChartType)});
        chart.manager->setupChartForActivities(filtered, all);
        const auto series = chart.only();
        ASSERT_TRUE(series);
        const auto points = expected(all, filtered.front().get(), filtered.back().get());
        // Without this check two empty results would compare equal and the test would prove
        // nothing.
        ASSERT_FALSE(points.empty());
        EXPECT_EQ(valuesOf(series->pointsData()), valuesOf(points));
        // Compares with an unlimited run over the same forty days, so a controller that ignored
        // the visible range would be noticed.
        EXPECT_NE(series->count(), int64_t(expected(all, nullptr, nullptr).size())) << "limited to the visible days";
        EXPECT_EQ(series->timelineType(), BRChartTimelineTypeDay);
        EXPECT_TRUE(series->isTimeline());
        EXPECT_TRUE(series->stackedDisplay());
        EXPECT_TRUE(series->assumeMultiValuesAreNonOverlapping());
        EXPECT_TRUE(series->usePointSumForRollingInterpolation());
        EXPECT_EQ(series->delegate(), chart.activityCoordinator);
    }
    {
        SCOPED_TRACE("no unfiltered activities: no visible range");
        HistoryChart chart({historyItem(KLLTSChartType)});
        chart.manager->setupChartForActivities(filtered);
        ASSERT_TRUE(chart.only());
        // With a single list the ten filtered activities are the whole history: the curve starts
        // at day 10 without the load of the earlier days.
        EXPECT_EQ(valuesOf(chart.only()->pointsData()), valuesOf(expected(filtered, nullptr, nullptr)));
    }
}

TEST(ChartHistorySeries, StressColoursFollowTheForecast)
{
    const platform::Color base = BRColors::colorsForChartType(KLSTSChartType).front();
    std::vector<platform::Color> cs = BRColors::colorsForChartType(KLCSChartType);
    // The expected list ends with its first colour once more, as the single-colour stress case
    // with a forecast also returns to its base colour after the grey.
    cs.push_back(cs.front());
    struct Case {
        KLChartType type;
        int64_t forecastDays;
        std::vector<platform::Color> colors;
        bool doNotFill;
    };
    // For the single curve the forecast decides the colours: one without it, and base, grey, base
    // with 30 days. The multi-colour type is also the one that must not be filled.
    const std::vector<Case> cases = {
        {KLSTSChartType, 0, {base}, false},
        {KLSTSChartType, 30, {base, BRColors::gray30(), base}, false},
        {KLCSChartType, 30, cs, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forecastDays);
        const auto item = historyItem(c.type);
        // Set before the chart is built, since the colours are settled during set-up.
        item->setForecastDays(c.forecastDays);
        HistoryChart chart({item});
        chart.manager->setupChartForActivities(dailyActivities(20));
        ASSERT_TRUE(chart.only());
        EXPECT_EQ(chart.only()->chartColors(), c.colors);
        EXPECT_EQ(chart.only()->doNotFill(), c.doNotFill);
    }
}

TEST(ChartHistorySeries, IntervalsGiveTheirTimeline)
{
    struct Case {
        int32_t interval;
        BRChartTimelineType timeline;
    };
    // The values 0 to 3 map to day, week, month and year. Anything else, tested with 7 and -1,
    // falls back to weeks.
    for (const Case& c : {Case{0, BRChartTimelineTypeDay}, Case{1, BRChartTimelineTypeWeek},
                          Case{2, BRChartTimelineTypeMonth}, Case{3, BRChartTimelineTypeYear},
                          Case{7, BRChartTimelineTypeWeek}, Case{-1, BRChartTimelineTypeWeek}})
        EXPECT_EQ(ChartViewManagementController::timelineTypeForInterval(c.interval), c.timeline) << c.interval;

    // Monthly stacked totals by activity type, then yearly.
    const auto item = historyItem(KLDistanceChartType);
    item->setGroupByActivityType(true);
    item->setStackedGroups(true);
    HistoryChart chart({item});
    // Chosen before set-up so that the first totals are already monthly.
    chart.preferences->setActiveConfigurationInterval(KesaHistoryIntervalMonthly);
    // Ninety consecutive days cannot fit into two calendar months, which hold 62 days at most. At
    // least three monthly points must therefore appear, whatever day the series starts on.
    std::vector<ActivityPtr> activities = dailyActivities(90);
    for (size_t k = 0; k < activities.size(); ++k)
        activities[k]->setActivityTypeId(k % 3 ? QStringLiteral("Running") : QStringLiteral("Cycling"));
    chart.manager->setupChartForActivities(activities);
    const auto series = chart.only();
    ASSERT_TRUE(series);
    EXPECT_EQ(series->timelineType(), BRChartTimelineTypeMonth);
    // The item asks for stacking, but the chart type has the final say, so the expectation is
    // taken from its rule.
    EXPECT_EQ(series->stackedDisplay(), KLChartTypeAllowsStackedGroups(KLDistanceChartType));
    EXPECT_EQ(series->title(), KLMakeChartTypeTitleForHistory(KLDistanceChartType, true));
    EXPECT_EQ(series->unitLabel(), AppPreferences::sharedPreferences().distanceUnitName());
    EXPECT_GE(series->count(), 3);
    EXPECT_NE(series->unitStartValue(), 0.0) << "the first timeline date";
    EXPECT_EQ(series->chartColors().back(), desaturatedColor(BRColors::colorsForChartType(KLDistanceChartType).front()));
    chart.preferences->setActiveConfigurationInterval(KesaHistoryIntervalYearly);
    // The new interval sits in the preferences until this call rebuilds the chart. The series is
    // then fetched again, because the pointer held above may belong to the monthly chart.
    chart.manager->saveLayoutAndUpdateChart();
    EXPECT_EQ(chart.only()->timelineType(), BRChartTimelineTypeYear);
}

TEST(ChartHistorySeries, DistributionHistoryAxisByRelativeAndBasis)
{
    // Needed although HistoryChart sets units as well: the table below reads the distance unit's
    // name before any chart exists.
    const ScopedPreferredUnits metric(kUnitOptionsAllMetric);
    struct Case {
        const char* what;
        bool relative;
        int32_t basis;
        BRChartValueType yValueType;
        QString unitLabel;
    };
    // Relative takes precedence over the basis: the first case has the time basis too, yet its
    // axis shows percentages. Only absolute values follow the basis, as a time interval or as a
    // decimal distance.
    const std::vector<Case> cases = {
        {"relative", true, KesaChartBasisTime, BRChartValueTypePercentage, QStringLiteral("%")},
        {"by time", false, KesaChartBasisTime, BRChartValueTypeTimeInterval, QStringLiteral("h:m:s")},
        {"by distance", false, KesaChartBasisDistance, BRChartValueTypeDecimal,
         AppPreferences::sharedPreferences().distanceUnitName()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto item = historyItem(KLHeartRateChartType, KesaChartItemKindDistribution, KesaChartDisplayTypeLine);
        // The item's show-average flag is what switches a distribution history between relative
        // and absolute values.
        item->setShowAverage(c.relative);
        item->setDistributionBasis(c.basis);
        HistoryChart chart({item});
        chart.manager->setupChartForActivities(dailyActivities(10));
        const auto series = chart.only();
        ASSERT_TRUE(series);
        EXPECT_EQ(series->identifier(), "CT:Heart Rate/Distribution");
        EXPECT_EQ(series->title(), "Heart Rate Zones");
        // The item was created as a line, so this shows that a distribution history is drawn as
        // bars regardless.
        EXPECT_EQ(series->displayType(), BRChartDisplayTypeBar);
        EXPECT_EQ(series->yValueType(), c.yValueType);
        EXPECT_EQ(series->unitLabel(), c.unitLabel);
        EXPECT_TRUE(series->stackedDisplay());
    }
}

TEST(ChartHistorySeries, AthleteValuesWithoutActivitiesAndBmiFromTheHeight)
{
    std::vector<std::shared_ptr<KesaAthleteWeightHistoryItem>> log;
    for (int k = 0; k < 5; ++k) {
        auto entry = std::make_shared<KesaAthleteWeightHistoryItem>();
        entry->setDate(platform::Date(kFirstDay + k * kDay));
        // Gives 72 to 76 over five days, so the entry at index 2 is 74.
        entry->setWeight(72.0 + k);
        log.push_back(entry);
    }
    const auto athlete = std::make_shared<KesaAthlete>();
    // With a height of 1.8 the expected index for that entry is 74 / 3.24, about 22.84.
    athlete->setSize(1.8);
    const auto weight = historyItem(KLAthleteWeightChartType, KesaChartItemKindAthlete, KesaChartDisplayTypeLine);
    const auto bmi = historyItem(KLAthleteBMIChartType, KesaChartItemKindAthlete, KesaChartDisplayTypeLine);
    HistoryChart chart({weight, bmi});
    chart.manager->setAthlete(athlete);
    chart.manager->setAthleteHistory(log);
    // No activities at all: the series must come from the log alone, which is why athlete and log
    // are handed over first.
    chart.manager->setupChartForActivities({});
    // Guards the two indexed accesses below; the series are expected in the order of the items.
    ASSERT_EQ(chart.main->data().size(), 2u);
    const auto& weights = chart.main->data()[0];
    const auto& bmis = chart.main->data()[1];
    ASSERT_EQ(weights->count(), 5);
    EXPECT_DOUBLE_EQ(weights->pointsData()[2].valueAtIndex(0), 74.0);
    EXPECT_NEAR(bmis->pointsData()[2].valueAtIndex(0), 74.0 / (1.8 * 1.8), 1e-9);
    for (const auto& series : {weights, bmis}) {
        EXPECT_EQ(series->delegate(), chart.athleteCoordinator);
        EXPECT_DOUBLE_EQ(series->maxValueAxisFactor(), 1.01);
        EXPECT_DOUBLE_EQ(series->minValueAxisFactor(), 0.99);
        EXPECT_TRUE(series->isTimeline());
        EXPECT_EQ(series->timelineType(), BRChartTimelineTypeDay);
        // The time axis starts at the first log entry, since there is no activity to start it.
        EXPECT_EQ(series->unitStartValue(), kFirstDay);
        EXPECT_FALSE(series->doNotFill()) << "one key";
    }
    EXPECT_TRUE(chart.main->backgroundImage().isNull()) << "a chart with points";
}

TEST(ChartHistorySeries, SwimItemsAddNothingAndDoNotCountAsSuccess)
{
    const auto distance = historyItem(KLDistanceChartType);
    HistoryChart chart({distance});
    // Stored under its own key next to the default setup. The default one stays active, so the
    // first set-up shows distance and leaves a drawn chart behind.
    chart.variable->makeConfigurationForKey(QStringLiteral("swim"),
                                            setupWithItems(QStringLiteral("swim"),
                                                           {historyItem(KLSWOLFChartType, KesaChartItemKindSwim)}));
    chart.manager->setupChartForActivities(dailyActivities(10));
    ASSERT_TRUE(chart.only());
    EXPECT_TRUE(chart.main->backgroundImage().isNull());

    // Changing the key alone does not rebuild the chart; the update call after it does.
    chart.variable->setActiveConfigurationKey(QStringLiteral("swim"));
    chart.manager->saveLayoutAndUpdateChart();
    // The swim item yields no series, so the update counts as failed and the main area gets a
    // background picture. That picture is of the previous chart, so the successful set-up before
    // it is a precondition of this step.
    EXPECT_TRUE(chart.main->data().empty());
    EXPECT_FALSE(chart.main->backgroundImage().isNull()) << "the grey picture of the chart before";
}

TEST(ChartHistorySeries, BestsOverTheActivities)
{
    HistoryChart chart({historyItem(KLBestPaceChartType, KesaChartItemKindBests)});
    chart.manager->setupChartForActivities(dailyActivities(3));
    const auto series = chart.only();
    ASSERT_TRUE(series);
    // The plain chart type identifier, without a suffix such as the "/Distribution" of zone
    // histories.
    EXPECT_EQ(series->identifier(), KLChartTypeIdentifier(KLBestPaceChartType));
    EXPECT_TRUE(series->useCustomTextLabelsOnXAxis());
    EXPECT_TRUE(series->pointsRepresentIndividualDatasets());
    EXPECT_FALSE(series->supportsZoom());
    EXPECT_EQ(series->delegate(), chart.activityCoordinator);
}

TEST(ChartHistorySeries, AthleteSelectionsReachEverySeriesButTheOneTheyCameFrom)
{
    std::vector<std::shared_ptr<KesaAthleteWeightHistoryItem>> log;
    // Each entry carries both a weight and a resting heart rate, so both series have a point for
    // each day and a selection on one can be matched on the other.
    for (int k = 0; k < 6; ++k) {
        auto entry = std::make_shared<KesaAthleteWeightHistoryItem>();
        entry->setDate(platform::Date(kFirstDay + k * kDay));
        entry->setWeight(70.0 + k);
        entry->setRestingHeartrate(50.0 + k);
        log.push_back(entry);
    }
    HistoryChart chart({historyItem(KLAthleteWeightChartType, KesaChartItemKindAthlete, KesaChartDisplayTypeLine),
                        historyItem(KLAthleteHeartRateChartType, KesaChartItemKindAthlete, KesaChartDisplayTypeLine)});
    chart.manager->setAthleteHistory(log);
    chart.manager->setupChartForActivities({});
    ASSERT_EQ(chart.main->data().size(), 2u);
    const auto& weights = chart.main->data()[0];
    const auto& hearts = chart.main->data()[1];
    // Looks the selection up in the controller of one series; the result is null when that series
    // has none with this identifier.
    const auto selectionOf = [&](const std::shared_ptr<BRChartSeries>& series, const platform::ObjectPtr& id) {
        return chart.main->controllerForSeries(series.get())->selectionWithIdentifier(id);
    };
    // Serves only as an identifier here; its contents play no part.
    const platform::ObjectPtr id = std::make_shared<KesaDocumentChartConfigurationItem>();
    // The range is given in start and end indexes, not point numbers. It runs from the start of
    // point 1 to the end of point 3, and the mirrored selection must map back to points 1 and 3.
    const int64_t from = weights->pointsData()[1].startIndex();
    const int64_t to = weights->pointsData()[3].endIndex();
    chart.manager->addOrUpdateAthleteSelectionWithId(id, weights.get(), from, to);
    // The series named as the source is skipped, because the selection came from there.
    EXPECT_FALSE(selectionOf(weights, id));
    const auto mirrored = selectionOf(hearts, id);
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(mirrored->startPoint(), 1);
    EXPECT_EQ(mirrored->endPoint(), 3);
    chart.manager->removeAthleteSelectionWithIds({id});
    EXPECT_FALSE(selectionOf(hearts, id));

    // With no source series nothing is skipped, so weight receives the selection this time.
    // Clearing without identifiers must then empty both series.
    chart.manager->addOrUpdateAthleteSelectionWithId(id, nullptr, from, to);
    EXPECT_TRUE(selectionOf(weights, id));
    chart.manager->removeAllAthleteSelections();
    EXPECT_FALSE(selectionOf(weights, id));
    EXPECT_FALSE(selectionOf(hearts, id));
}
