/*
 * Changes settings, chart items, zones, segments, units and the athlete's log under a live chart
 * controller and checks how much it rebuilds. effectOf runs a change and returns how far the
 * controller's two counters moved, which tells a whole update from the building of one item and
 * from a mere redraw. It sees only work done before the change returns, so queued work is run
 * inside a second measurement. The last tests follow the observers behind these reactions: how
 * many there are, when they are removed, and what happens if the controller is released during its
 * own call.
 */
#include "ChartManagerTestSupport.h"

#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentZone.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/presentation/panes/ChartLayoutIndex.h"
#include "support/SteppedClock.h"

#include <functional>
#include <gtest/gtest.h>

using namespace charttest;

namespace {

// What a change did to the chart: series built (whole items) and whole update cycles.
struct Effect {
    // Counts items and not sub-series: one item shown for two activities adds 1.
    int64_t builds = 0;
    int64_t updates = 0;
    // Together with the zero defaults this lets a plain Effect{} stand for no rebuild at all.
    bool operator==(const Effect&) const = default;
};

// Earlier feeds have already moved the counters, so the difference is returned. The manager is
// read again after the change, which therefore must not destroy it.
Effect effectOf(ChartViewManagementController& manager, const std::function<void()>& change)
{
    const int64_t builds = manager.seriesBuildCount();
    const int64_t updates = manager.chartUpdateCount();
    change();
    return {manager.seriesBuildCount() - builds, manager.chartUpdateCount() - updates};
}

// Lets GoogleTest print both numbers when a comparison fails. It must stay in the namespace of
// Effect, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const Effect& e)
{
    return out << "{builds " << e.builds << ", updates " << e.updates << "}";
}

// Posts the notification directly, without adding or removing a segment. The collection is the
// sender, and the ids travel as one array under a single key.
void postSegmentNotification(const KesaSegments& segments, const QString& name, const QStringList& activityIds)
{
    platform::ValueArray ids;
    for (const QString& id : activityIds) ids.emplace_back(id);
    platform::NotificationCenter::defaultCenter().post(
        name, &segments, platform::ValueDictionary{{kKesaSegmentNotificationActivityIdsKey, platform::Value(ids)}});
}

} // namespace

// Each row makes one change and states its exact cost. A whole-chart change costs {2, 1} and a
// change to one item's data {1, 0}. Bands, axis limits, smoothing and the average line cost
// nothing, as no series has to be built for them.
TEST(ChartViewManagementTriggers, EachObservedChangeRebuildsWhatItAffects)
{
    // Two activities, two items (speed, heart rate): a whole rebuild builds two series.
    const Effect nothing{0, 0};
    const Effect oneItem{1, 0};
    const Effect wholeChart{2, 1};
    struct Row {
        const char* change;
        std::function<void(ManagedChart&)> apply;
        Effect expected;
    };
    // These helpers look the object up in the chart they are given, because each row gets its own
    // chart long after the table is built.
    const auto heartItem = [](ManagedChart& c) { return c.items()[1]; };
    const auto activity = [](ManagedChart& c) { return c.manager->currentActivities().front(); };
    const std::vector<Row> rows = {
        {"chartBasis", [](ManagedChart& c) { c.chartPreferences->setChartBasis(KesaChartBasisTime); }, wholeChart},
        {"subdivision", [](ManagedChart& c) { c.chartPreferences->setSubdivision(KesaChartSubdivisionNone); }, wholeChart},
        {"showGridLines", [](ManagedChart& c) { c.chartPreferences->setShowGridLines(!c.chartPreferences->showGridLines()); }, nothing},
        {"selectionMetricsHidden", [](ManagedChart& c) { c.chartPreferences->setSelectionMetricsHidden(true); }, nothing},
        {"unitOptions", [](ManagedChart&) {
             // Switches the shared setting and switches it back, so other tests are not affected.
             // Each switch updates the whole chart of two series, hence 2 updates and 4 builds.
             auto& prefs = AppPreferences::sharedPreferences();
             prefs.setMetricUnitsForDistance(!prefs.metricUnitsForDistance());
             prefs.setMetricUnitsForDistance(!prefs.metricUnitsForDistance());
         }, Effect{4, 2}},
        {"trackChangeCounter", [&](ManagedChart& c) { activity(c)->trackDidChange(std::nullopt); }, wholeChart},
        {"usesSpeedSensorDataIfAvailable", [&](ManagedChart& c) { activity(c)->setUsesSpeedSensorDataIfAvailable(!activity(c)->usesSpeedSensorDataIfAvailable()); }, wholeChart},
        {"bestSegments", [&](ManagedChart& c) { activity(c)->setBestSegments(std::vector<KesaActivitySegmentPtr>{}); }, wholeChart},
        {"item chartType", [&](ManagedChart& c) { heartItem(c)->setChartType(KLCadenceChartType); }, oneItem},
        {"item valueType", [&](ManagedChart& c) { heartItem(c)->setValueType(KesaChartValueTypeMaximum); }, oneItem},
        {"item displayType", [&](ManagedChart& c) { heartItem(c)->setDisplayType(KesaChartDisplayTypeDot); }, oneItem},
        {"item barSplitIndex", [&](ManagedChart& c) { heartItem(c)->setBarSplitIndex(1); }, oneItem},
        {"item showAnnotations", [&](ManagedChart& c) { heartItem(c)->setShowAnnotations(true); }, oneItem},
        {"item distributionBasis", [&](ManagedChart& c) { heartItem(c)->setDistributionBasis(1); }, oneItem},
        {"item groupByActivityType", [&](ManagedChart& c) { heartItem(c)->setGroupByActivityType(true); }, oneItem},
        {"item stackedGroups", [&](ManagedChart& c) { heartItem(c)->setStackedGroups(true); }, oneItem},
        {"item showInactiveLengths", [&](ManagedChart& c) { heartItem(c)->setShowInactiveLengths(false); }, oneItem},
        {"item forecastDays", [&](ManagedChart& c) { heartItem(c)->setForecastDays(7); }, oneItem},
        {"item smoothingLevel: smoothing only", [&](ManagedChart& c) { heartItem(c)->setSmoothingLevel(2); }, nothing},
        {"item zones: bands only", [&](ManagedChart& c) { heartItem(c)->setZones(false); }, nothing},
        {"item minYAxisValue: presets only", [&](ManagedChart& c) { heartItem(c)->setMinYAxisValue(80.0); }, nothing},
        {"item maxYAxisValue: presets only", [&](ManagedChart& c) { heartItem(c)->setMaxYAxisValue(180.0); }, nothing},
        {"item showAverage: the average line only", [&](ManagedChart& c) { heartItem(c)->setShowAverage(true); }, nothing},
        {"item syncWithSelection off: a sequence keeps its points", [&](ManagedChart& c) { heartItem(c)->setSyncWithSelection(false); }, nothing},
        {"item legendKind: a sequence keeps its points", [&](ManagedChart& c) { heartItem(c)->setLegendKind(2); }, nothing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.change);
        ManagedChart chart;
        chart.manager->setupChartForActivities({run(300), run(200)});
        const QStringList before = chart.main->allSeriesIdentifiers();
        EXPECT_EQ(effectOf(*chart.manager, [&] { row.apply(chart); }), row.expected);
        // Only the number is compared, since a row that changes the chart type also changes which
        // series is shown.
        EXPECT_EQ(chart.main->data().size(), before.size()) << "every series is still shown";
    }
}

// The arrangement has to be saved before the rebuild removes the series, and is found again by
// their identifiers, since the rebuilt series are new objects.
TEST(ChartViewManagementTriggers, BasisChangeRestoresTheSavedArrangement)
{
    ManagedChart chart;
    chart.manager->setupChartForActivities({run()});
    ASSERT_EQ(chart.main->areas().size(), 2u) << "automatic: one column per series";
    // The user puts both series into one column.
    const auto series = chart.main->data();
    // Adds the same series objects again and passes them as one group, which makes one column; the
    // layout call then applies it.
    chart.main->clear();
    for (const auto& s : series) chart.main->addSeries(s);
    chart.main->arrangeAreasWithData(*chart.main, {series}, false, false);
    chart.main->layout(true);
    const size_t arranged = chart.main->areas().size();
    // Guards the test itself: if one column also gave 2 areas, the comparison below could not tell
    // the restored arrangement from the automatic one.
    ASSERT_NE(arranged, 2u);

    chart.chartPreferences->setChartBasis(KesaChartBasisTime);
    EXPECT_EQ(chart.main->areas().size(), arranged) << "the arrangement saved before the rebuild is restored";
    ASSERT_TRUE(chart.manager->layoutIndex());
    EXPECT_TRUE(chart.manager->layoutIndex()->contains(chartlayoutindex::layoutIDForSeries({"CT:Speed", "CT:Heart Rate"})));
}

// Zone edits reach the bands without building a series, except while a pair of option
// notifications is open. A redraw inside the pair would show bands of a half-converted set.
TEST(ChartViewManagementTriggers, ZoneChangesRedrawBandsExceptBetweenOptionNotifications)
{
    ManagedChart chart({lineItem(KLHeartRateChartType)});
    chart.manager->setupChartForActivities({run()});
    const auto zones = chart.manager->currentConfiguration()->zonesConfiguration()->zonesForChartType(KLHeartRateChartType);
    const auto first = zones->items()[0];
    // Looks the series up on each call and returns a copy of its first band, so values noted
    // earlier stay as they were.
    const auto band = [&] { return chart.series(KLHeartRateChartType)->zones().front(); };

    // Between the option notifications zone items change without a redraw.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(kKesaDocumentZonesWillChangeZonesOptionsNotificationName, zones.get());
    const QString before = band().name;
    first->setName(QStringLiteral("renamed while converting"));
    EXPECT_EQ(band().name, before);
    // Closes the pair; until then the renaming below would go unnoticed as well.
    center.post(kKesaDocumentZonesDidChangeZonesOptionsNotificationName, zones.get());

    EXPECT_EQ(effectOf(*chart.manager, [&] { first->setName(QStringLiteral("Easy")); }), Effect{}) << "bands only";
    EXPECT_EQ(band().name, "Easy");
    const double bound = band().maxValue;
    first->setMaxValue(first->maxValue() * 0.9);
    EXPECT_LT(band().maxValue, bound);

    const size_t count = chart.series(KLHeartRateChartType)->zones().size();
    // The top index counts from 0, so lowering it by one takes away exactly one band: index 4
    // means five bands, index 3 four.
    zones->setTopZoneIndex(zones->topZoneIndex() - 1);
    EXPECT_EQ(chart.series(KLHeartRateChartType)->zones().size(), count - 1) << "a top-zone change redraws";
}

// An update needs both the segments subdivision and at least one announced id among the shown
// activities. A foreign id in the same list does no harm.
TEST(ChartViewManagementTriggers, SegmentsRebuildOnlyUnderTheSegmentsSubdivisionForShownActivities)
{
    const auto segments = std::make_shared<KesaSegments>();
    ManagedChart chart;
    const auto manager = ChartViewManagementController::create(chart.chartPreferences, chart.variable, segments,
                                                               nullptr, nullptr, ChartViewManagementModeActivity);
    // The controller that came with the ManagedChart does not know this segment collection and
    // would also draw into the same chart when the subdivision changes, so it is dropped first.
    chart.manager.reset();
    manager->setChart(chart.main);
    const ActivityPtr shown = run();
    manager->setupChartForActivities({shown});

    struct Row {
        const char* what;
        int32_t subdivision;
        QString name;
        QStringList ids;
        int64_t updates;
    };
    const Row rows[] = {
        {"a segment of a shown activity", KesaChartSubdivisionSegments, kKesaSegmentAddedNotificationName, {shown->uniqueId()}, 1},
        {"a removed one", KesaChartSubdivisionSegments, kKesaSegmentRemovedNotificationName, {"other", shown->uniqueId()}, 1},
        {"a segment of no shown activity", KesaChartSubdivisionSegments, kKesaSegmentAddedNotificationName, {"other"}, 0},
        {"not the segments subdivision", KesaChartSubdivisionSections, kKesaSegmentAddedNotificationName, {shown->uniqueId()}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Set outside the measurement, because a new subdivision is itself a whole-chart change
        // and would add to the count.
        chart.chartPreferences->setSubdivision(row.subdivision);
        EXPECT_EQ(effectOf(*manager, [&] { postSegmentNotification(*segments, row.name, row.ids); }).updates, row.updates);
    }
}

// The athlete's values at an activity's date enter its series: a change of the log rebuilds an
// activity chart that shows activities, once, on the next turn of the main loop, however many
// entries and values it touched; a chart showing none, or another athlete's log, does not rebuild.
TEST(ChartViewManagementTriggers, AnAthleteLogChangeRebuildsAShownActivityChartOnceOnTheNextTurn)
{
    struct Row {
        const char* what;
        bool shown;
        bool otherAthlete;
        int64_t updates;
    };
    const Row rows[] = {
        {"activities shown", true, false, 1},
        {"no activity shown", false, false, 0},
        {"the athlete replaced", true, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto athlete = std::make_shared<KesaAthlete>();
        athlete->addItemToHistoryForDate(platform::Date(7.0e8), 70, 50, 190, 50, false);
        ManagedChart chart({lineItem(KLHeartRateChartType)});
        chart.manager->setAthlete(athlete);
        chart.manager->setupChartForActivities(row.shown ? ChartViewManagementController::Activities{run()}
                                                         : ChartViewManagementController::Activities{});
        // Replaced after the feed: the controller has to stop listening to the first athlete,
        // whose log is the one edited below.
        if (row.otherAthlete) chart.manager->setAthlete(std::make_shared<KesaAthlete>());
        // Two separate edits of the log. A controller that updated once per edit would show 2 when
        // the queue is run, not 1.
        const Effect effect = effectOf(*chart.manager, [&] {
            athlete->setCurrentValue(KesaAthleteWeightHistoryItem::KeyMaximumHeartrate, 175, platform::Date(7.0e8));
            athlete->addItemToHistoryForDate(platform::Date(7.1e8), 71, 50, 170, 50, false);
        });
        EXPECT_EQ(effect.updates, 0) << "not inside the change";
        // Runs the queue by hand, so the next turn happens inside this measurement. The rows with
        // 0 also show that replacing the athlete or feeding an empty list leaves no update
        // waiting.
        EXPECT_EQ(effectOf(*chart.manager, [] { testsupport::SteppedClock::runQueuedWork(); }).updates, row.updates);
    }
}

// History mode does not observe activities, so a track edit passes unnoticed, while the unit
// setting is observed in both modes.
TEST(ChartViewManagementTriggers, HistoryChartsIgnoreTrackEditsButFollowUnits)
{
    const auto history = std::make_shared<KesaDocumentSummaryPreferences>();
    ManagedChart chart;
    const auto manager = ChartViewManagementController::create(history, history->variableConfiguration(), nullptr,
                                                               nullptr, nullptr, ChartViewManagementModeHistory);
    manager->setChart(chart.main);
    const ActivityPtr activity = run();
    manager->setupChartForActivities({activity});
    EXPECT_EQ(effectOf(*manager, [&] { activity->trackDidChange(std::nullopt); }).updates, 0);
    auto& prefs = AppPreferences::sharedPreferences();
    EXPECT_EQ(effectOf(*manager, [&] { prefs.setMetricUnitsForDistance(!prefs.metricUnitsForDistance()); }).updates, 1);
    // Puts the shared setting back outside the measurement, since this switch causes an update
    // too.
    prefs.setMetricUnitsForDistance(!prefs.metricUnitsForDistance());
}

// Exact totals are compared, so one observer left behind or registered twice already fails the
// test.
TEST(ChartViewManagementTriggers, EveryRegistrationIsRemovedExactlyWhenItsOwnerGoes)
{
    ManagedChart chart;
    chart.variable->makeConfigurationForKey(QStringLiteral("bike"), setupWithItems(QStringLiteral("bike"),
                                                                                   {lineItem(KLHeartRateChartType)}));
    const auto commonSetup = chart.variable->defaultConfiguration();
    const auto bikeSetup = chart.variable->configurationWithKey(QStringLiteral("bike"));
    const auto zoneSets = commonSetup->zonesConfiguration()->zones();
    ASSERT_FALSE(zoneSets.empty());
    // Per zone set: its top zone index, two option notifications, three keys of each zone item.
    int64_t perZones = 0;
    // A set with five items gives 1 + 2 + 15 = 18.
    for (const auto& set : zoneSets) perZones += 1 + 2 + 3 * int64_t(set->items().size());
    const int64_t preferences = 1 + 4 + 2; // unit options, four chart settings, two switch notifications

    const ActivityPtr a = run(), b = run();
    b->setActivityTypeId(QStringLiteral("bike"));
    chart.manager->setupChartForActivities({a, b});
    // Both items of the common setup count 17 keys, as many as there are item rows in the first
    // test of this suite, and both activities count 3, as many as its activity rows.
    EXPECT_EQ(chart.manager->registrationCount(), preferences + 2 * 17 + perZones + 2 * 3);
    EXPECT_TRUE(commonSetup->chartConfiguration()->items()[0]->hasObservers());

    // b first: its setup (one item) becomes current, and the item and zone observers move to it.
    b->setSelectionOrderIndex(0);
    a->setSelectionOrderIndex(1);
    chart.manager->setupChartForActivities({a, b});
    // One item in place of two lowers the total by 17. The zone part stays the same, so the bike
    // setup has to bring as many zone registrations as the common one.
    EXPECT_EQ(chart.manager->registrationCount(), preferences + 17 + perZones + 2 * 3);
    for (const auto& item : commonSetup->chartConfiguration()->items()) EXPECT_FALSE(item->hasObservers());
    for (const auto& set : zoneSets) EXPECT_FALSE(set->hasObservers());
    EXPECT_TRUE(bikeSetup->chartConfiguration()->items()[0]->hasObservers());

    // A new feed: the activities no longer shown lose their observers.
    chart.manager->setupChartForActivities({b});
    EXPECT_FALSE(a->hasObservers());
    EXPECT_TRUE(b->hasObservers());

    // Destruction removes the rest.
    chart.manager.reset();
    // These objects outlive the controller, and an observer left on one of them would later call
    // into a deleted object.
    EXPECT_FALSE(b->hasObservers());
    EXPECT_FALSE(bikeSetup->chartConfiguration()->items()[0]->hasObservers());
    EXPECT_FALSE(chart.chartPreferences->hasObservers());
}

// The last owning pointer is dropped in the middle of a feed. The controller has to live until
// that call ends, finish the drawing and only then be destroyed.
TEST(ChartViewManagementTriggers, AClientDroppingTheManagerInsideACallbackDeletesItAtTheEnd)
{
    ManagedChart chart({lineItem(KLHeartRateChartType)});
    // A host that lets its manager go when the manager first asks it for something.
    struct DroppingHost final : ChartViewManagementHost {
        std::shared_ptr<ChartViewManagementController>* held = nullptr;
        void showAddSeriesButton() override {}
        void removeAddSeriesButton() override {}
        bool isShowingAddSeriesButton() const override { return false; }
        // Called by the controller during the feed. The pointer leads to the shared pointer inside
        // the ManagedChart, so this clears the test's only owner while the controller is still at
        // work.
        void setSeriesButtonDelegateToManager(bool) override { held->reset(); }
    } host;
    host.held = &chart.manager;
    chart.manager->setHost(&host);
    // A weak pointer does not keep the controller alive, so it can tell afterwards whether the
    // object is gone.
    const std::weak_ptr<ChartViewManagementController> weak = chart.manager;
    // The call goes through a raw pointer because chart.manager becomes null during it. Once the
    // call returns this pointer dangles and must not be used again.
    const auto raw = chart.manager.get();
    raw->setupChartForActivities({run()});
    EXPECT_TRUE(weak.expired()) << "deleted once the feed it was inside of ended";
    EXPECT_EQ(chart.main->data().size(), 1u) << "the feed finished first";
    EXPECT_FALSE(chart.chartPreferences->hasObservers());
}
