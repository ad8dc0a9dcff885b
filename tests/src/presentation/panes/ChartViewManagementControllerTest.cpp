/*
 * Feeds activities to a chart view management controller and checks what it puts into the chart:
 * which series appear, in what order, with which units, bands and smoothing, and what stands in
 * when nothing can be drawn. Most tests build a ManagedChart, change preferences or items, call
 * setupChartForActivities and read the series back. The first activity in selection order picks
 * the configuration whose items become series. Tests near the end compare point array addresses
 * and values, so that reused memory and shared step distances are shown not to alter results; the
 * last one exercises the step ledger without a chart.
 */
#include "ChartManagerTestSupport.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/charts/KesaDataCruncher.h"
#include "src/core/settings/AppPreferences.h"
#include "src/presentation/panes/ChartStepDistanceLedger.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentZone.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/model/KesaActivityType.h"
#include "support/FakeDocument.h"

#include <gtest/gtest.h>
#include <limits>

using namespace charttest;

namespace {

// Keeps the order of the input, so comparing with an expected list also checks where each series
// stands in the chart.
QStringList idsOf(const std::vector<std::shared_ptr<BRChartSeries>>& series)
{
    QStringList ids;
    for (const auto& s : series) ids << s->identifier();
    return ids;
}

// Metric distance units for the test's duration, restored afterwards.
struct ScopedMetricDistance {
    // The member is initialised before the constructor body runs, so it holds the old setting when
    // the body overwrites it. Reading the setting after the set call would make the destructor
    // restore the wrong value.
    explicit ScopedMetricDistance(bool metric) : previous(AppPreferences::sharedPreferences().metricUnitsForDistance())
    {
        AppPreferences::sharedPreferences().setMetricUnitsForDistance(metric);
    }
    // Runs on every way out of the scope, including the early return of a failed ASSERT, so the
    // shared setting does not leak into later tests.
    ~ScopedMetricDistance() { AppPreferences::sharedPreferences().setMetricUnitsForDistance(previous); }
    bool previous;
};

} // namespace

// The clients differ in the preference type and mode they pass to create. Activity mode goes with
// chart preferences and observed activities, history mode with history preferences and no observed
// activities.
TEST(ChartViewManagementController, EachClientGetsItsModeFlagsAndObservations)
{
    struct Case {
        const char* client;
        std::shared_ptr<KesaDocumentBaseChartPreferences> preferences;
        ChartViewManagementMode mode;
        bool chartPreferences;
        bool observesActivities;
        // unitOptions, plus four chart settings; two switch notifications.
        int64_t registrations;
    };
    // The totals are sums: 1 for units, 4 for chart settings and 2 for switch notifications make 7
    // in activity mode. History mode has no chart settings to watch, which leaves 1 + 2 = 3.
    const std::vector<Case> cases = {
        {"main window chart pane", std::make_shared<KesaDocumentChartPreferences>(), ChartViewManagementModeActivity,
         true, true, 7},
        {"chart image", std::make_shared<KesaDocumentChartPreferences>(), ChartViewManagementModeActivity, true, true, 7},
        {"summary window chart pane", std::make_shared<KesaDocumentSummaryPreferences>(),
         ChartViewManagementModeHistory, false, false, 3},
        {"dashboard", std::make_shared<KesaDocumentDashboardPreferences>(), ChartViewManagementModeHistory, false,
         false, 3},
        {"athlete details", std::make_shared<KesaDocumentHistoryPreferences>(), ChartViewManagementModeHistory, false,
         false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client);
        const auto variable = std::make_shared<KesaDocumentVariableConfiguration>();
        // No chart is attached and no activity fed, so the count checked below covers only what
        // create registers.
        const auto manager = ChartViewManagementController::create(c.preferences, variable, nullptr, nullptr, nullptr, c.mode);
        EXPECT_EQ(manager->mode(), c.mode);
        EXPECT_EQ(bool(manager->chartPreferences()), c.chartPreferences);
        // Exactly one of the two preference getters may return something, hence the negated flag:
        // a client with both or with neither fails.
        EXPECT_EQ(bool(manager->historyPreferences()), !c.chartPreferences);
        EXPECT_EQ(manager->observesActivities(), c.observesActivities);
        EXPECT_TRUE(manager->seriesConfigurable());
        EXPECT_TRUE(manager->seriesSupportZoom());
        EXPECT_EQ(manager->registrationCount(), c.registrations);
    }
}

// Attaching a chart must bring its own preferences in line with the document's at once, without
// waiting for activities to be fed.
TEST(ChartViewManagementController, SetChartSetsGreyPicturesGridLinesAndSelectionMetrics)
{
    ManagedChart chart;
    EXPECT_EQ(chart.preferences->printOptions(), 10u);
    EXPECT_EQ(chart.preferences->showGridLines(), chart.chartPreferences->showGridLines());
    // One side stores the setting as hidden, the other as shown, so the two values are opposites.
    EXPECT_EQ(chart.preferences->showSelectionMetrics(), !chart.chartPreferences->selectionMetricsHidden());

    const auto history = std::make_shared<KesaDocumentSummaryPreferences>();
    history->setShowGridLines(true);
    const auto manager = ChartViewManagementController::create(history, history->variableConfiguration(), nullptr,
                                                               nullptr, nullptr, ChartViewManagementModeHistory);
    const auto preferences = std::make_shared<BRChartPreferences>();
    // Starts as true so that the false expected below can only come from setChart overwriting it.
    preferences->setShowSelectionMetrics(true);
    manager->setChart(std::make_shared<BRChartMainArea>(preferences, nullptr));
    EXPECT_TRUE(preferences->showGridLines());
    EXPECT_FALSE(preferences->showSelectionMetrics()) << "history charts never show selection metrics";
    EXPECT_EQ(preferences->printOptions(), 10u);
}

// The lowest selection order index decides, not the position in the list passed. Here {a, b} is
// passed with a at 1 and b at 0, so b leads, its bike setup is used for both activities, and the
// sub-series come out as b, a.
TEST(ChartViewManagementController, SelectionOrderChoosesThePrimaryActivityItsSetupAndTheSubSeriesOrder)
{
    ManagedChart chart;
    // B's type has a setup of its own with only heart rate.
    chart.variable->makeConfigurationForKey(QStringLiteral("bike"), setupWithItems(QStringLiteral("bike"),
                                                                                   {lineItem(KLHeartRateChartType)}));
    const ActivityPtr a = run(300);
    const ActivityPtr b = run(200);
    b->setActivityTypeId(QStringLiteral("bike"));
    b->setSelectionOrderIndex(0);
    a->setSelectionOrderIndex(1);
    chart.manager->setupChartForActivities({a, b});

    EXPECT_EQ(chart.manager->currentActivities().front(), b);
    EXPECT_EQ(chart.manager->currentConfiguration()->key(), "bike");
    // A single heart rate series proves that b's setup was used. This is an ASSERT because the
    // lines below dereference that series.
    ASSERT_EQ(idsOf(chart.main->data()), QStringList{"CT:Heart Rate"});
    const auto parent = chart.series(KLHeartRateChartType);
    EXPECT_FALSE(ChartViewManagementController::activityRepresentedBySeries(*parent)) << "a parent shows no one activity";
    // The parent stands for a configuration item, and it must be the one held by the current
    // configuration.
    EXPECT_EQ(ChartViewManagementController::representedObjectOfSeries(*parent)->item(), chart.manager->currentConfiguration()->chartConfiguration()->items()[0]);
    ASSERT_EQ(parent->subSeries().size(), 2u);
    EXPECT_EQ(ChartViewManagementController::activityRepresentedBySeries(*parent->subSeries()[0]), b);
    EXPECT_EQ(ChartViewManagementController::activityRepresentedBySeries(*parent->subSeries()[1]), a);
    // Colours by selection order; the parent carries no bands, each sub-series its activity's.
    EXPECT_EQ(parent->subSeries()[0]->chartColors(), std::vector{BRColors::colorForMultiSeriesChartSeriesWithIndex(0)});
    EXPECT_EQ(parent->subSeries()[1]->chartColors(), std::vector{BRColors::colorForMultiSeriesChartSeriesWithIndex(1)});
    EXPECT_TRUE(parent->zones().empty());
    EXPECT_FALSE(parent->subSeries()[0]->zones().empty());
    // b has 200 samples and so 199 steps, a has 300 and so 299; the counts confirm the order once
    // more.
    EXPECT_EQ(parent->subSeries()[0]->count(), 199) << "a point per step between samples";
    EXPECT_EQ(parent->subSeries()[1]->count(), 299);
}

// The preference asks for distance but the activity has none, so the controller falls back to time
// for this chart only. Writing the fallback into the preference would lose the user's choice for
// the next activity that does have distance.
TEST(ChartViewManagementController, WithoutLocationOrDistanceTheChartIsOnTimeWithThePreferenceUntouched)
{
    ManagedChart chart({lineItem(KLHeartRateChartType)});
    chart.chartPreferences->setChartBasis(KesaChartBasisDistance);
    chart.manager->setupChartForActivities({run(120, /*distance*/ false)});
    EXPECT_EQ(chart.manager->chartBasis(), KesaChartBasisTime);
    EXPECT_EQ(chart.manager->baseUnit(), 1.0);
    EXPECT_EQ(chart.chartPreferences->chartBasis(), KesaChartBasisDistance);
    const auto hr = chart.series(KLHeartRateChartType);
    ASSERT_TRUE(hr);
    EXPECT_EQ(hr->xValueType(), BRChartValueTypeTimeInterval);
    EXPECT_EQ(hr->unitMinIncrease(), 30.0);
}

// The feeds build on each other, so their order matters. When nothing can be drawn, three outcomes
// are told apart: no picture if no chart was drawn before, the earlier chart's picture if there is
// no chart data or no selection, and the add-series button if there is data that no item shows.
TEST(ChartViewManagementController, PlaceholderPictureAndAddSeriesButtonFollowWhatCanBeDrawn)
{
    ManagedChart chart({lineItem(KLHeartRateChartType)});

    // Nothing drawn yet, nothing selected: an empty chart without a picture.
    chart.manager->setupChartForActivities({});
    EXPECT_TRUE(chart.main->data().empty());
    EXPECT_TRUE(chart.manager->chartImagePlaceholder().isNull());
    EXPECT_FALSE(chart.host.showing);

    chart.manager->setupChartForActivities({run()});
    ASSERT_EQ(chart.main->data().size(), 1u);
    EXPECT_TRUE(chart.host.delegateInstalled);
    EXPECT_EQ(chart.main->toolButtonTitle(), platform::localized("CTB:Add Series"));

    // An activity without any chart data: no button, the grey picture of the chart before.
    std::vector<testsupport::Sample> empty = {{.t = 0}, {.t = 1}};
    // Two samples that carry only a time: unlike an empty selection there is an activity, but it
    // holds nothing to plot.
    chart.manager->setupChartForActivities({testsupport::activityOfSamples(empty, 800000000.0)});
    EXPECT_TRUE(chart.main->data().empty());
    EXPECT_FALSE(chart.manager->chartImagePlaceholder().isNull());
    EXPECT_FALSE(chart.host.showing);

    // Data, but none that an item shows (distance only, a heart-rate chart): the button.
    chart.manager->setupChartForActivities({run(100, true, /*heartrate*/ false)});
    EXPECT_TRUE(chart.main->data().empty());
    EXPECT_TRUE(chart.host.showing);
    // Fails a second time while the button is already up. The host's counter would reach 2 if the
    // controller asked for it again.
    chart.manager->setupChartForActivities({run(100, true, /*heartrate*/ false)});
    EXPECT_EQ(chart.host.shown, 1) << "a second failure keeps the button shown";

    chart.manager->setupChartForActivities({run()});
    EXPECT_FALSE(chart.host.showing) << "success removes it";

    // Selecting nothing after a chart was drawn: the grey picture of that chart.
    const QImage before = chart.main->imageRepresentation(1.0);
    chart.manager->setupChartForActivities({});
    EXPECT_TRUE(chart.main->data().empty());
    EXPECT_EQ(chart.manager->chartImagePlaceholder().size(), before.size());
}

// A picture cannot be clicked, so neither the tool button nor the buttons on the series have a use
// in it.
TEST(ChartViewManagementController, AChartImageShowsNoToolButtonAndNoAddSeriesButton)
{
    ManagedChart chart({lineItem(KLHeartRateChartType)});
    // Both switches are set before the feed, because the series and their buttons are set up
    // during it.
    chart.manager->setPrintableChart(true);
    chart.manager->setSeriesConfigurable(false);
    chart.manager->setupChartForActivities({run()});
    EXPECT_FALSE(chart.host.delegateInstalled);
    EXPECT_TRUE(chart.main->toolButtonTitle().isEmpty());
    EXPECT_FALSE(chart.series(KLHeartRateChartType)->displaysAccessoryButton());
}

// In a history chart empty series stay in place and no button is offered, whereas an activity
// chart that cannot draw anything ends up without series.
TEST(ChartViewManagementController, HistoryChartWithOnlyEmptySeriesShowsThePlaceholder)
{
    const auto history = std::make_shared<KesaDocumentSummaryPreferences>();
    ManagedChart chart;
    // The athlete's weight with an empty athlete log: an empty series.
    const auto variable = KesaDocumentVariableConfiguration::initWithDefaultVariableConfigurationItem(setupWithItems(
        QString(), {KesaDocumentChartConfigurationItem::itemWithChartType(KLAthleteWeightChartType, KesaChartItemKindAthlete,
                                                                          KesaChartValueTypeTotal, KesaChartDisplayTypeLine)}));
    // A second controller takes over the area and host of the ManagedChart, whose own controller
    // is never fed here.
    const auto manager = ChartViewManagementController::create(history, variable, nullptr, nullptr, nullptr,
                                                               ChartViewManagementModeHistory);
    manager->setChart(chart.main, &chart.host);
    // The only item is of the athlete kind, so the two runs add no points of their own to it.
    manager->setupChartForActivities({run(), run()});
    EXPECT_TRUE(chart.host.delegateInstalled);
    EXPECT_EQ(manager->currentConfiguration(), variable->activeConfiguration());
    // An ASSERT, since the loop below would pass without checking anything if the list were empty.
    ASSERT_FALSE(chart.main->data().empty()) << "empty series stay in the chart";
    for (const auto& series : chart.main->data()) EXPECT_EQ(series->count(), 0) << series->identifier().toStdString();
    // Compares two null states: the background and the placeholder have to be both present or both
    // absent.
    EXPECT_EQ(chart.main->backgroundImage().isNull(), manager->chartImagePlaceholder().isNull())
        << "the placeholder picture is shown";
    EXPECT_FALSE(chart.host.showing) << "history charts have no add-series button";
}

// The series are read by position, which follows the item order: 0 is the speed line, 1 the speed
// bars, 2 the heart rate.
TEST(ChartViewManagementController, SequenceSeriesSettingsFromItemAndBasis)
{
    // The numbers below need kilometres: a unit value of 0.001 turns 2500 metres into 2.5.
    const ScopedMetricDistance metric(true);
    auto bars = lineItem(KLSpeedChartType, KesaChartDisplayTypeBar);
    auto outside = lineItem(KLCadenceChartType, KesaChartDisplayTypeBar);
    outside->setBarSplitIndex(999);
    auto hr = lineItem(KLHeartRateChartType);
    hr->setMinYAxisValue(90.0);
    hr->setShowAverage(true);
    ManagedChart chart({lineItem(KLSpeedChartType), bars, hr});
    chart.chartPreferences->setChartBasis(KesaChartBasisDistance);
    chart.manager->setupChartForActivities({run()});
    ASSERT_EQ(chart.main->data().size(), 3u);

    const auto speed = chart.main->data()[0];
    EXPECT_EQ(speed->identifier(), "CT:Speed");
    EXPECT_EQ(speed->displayType(), BRChartDisplayTypeLine);
    EXPECT_DOUBLE_EQ(speed->unitMinIncrease(), 0.1);
    EXPECT_DOUBLE_EQ(speed->unitValue(), 0.001);
    EXPECT_FALSE(speed->increaseUnitsInMultiplesOfUnitMinIncrease());
    EXPECT_EQ(speed->unitLabel(), AppPreferences::sharedPreferences().speedUnitName());
    EXPECT_EQ(speed->count(), 599) << "a sequence: a point per step between samples";
    EXPECT_EQ(speed->tag(), KLSpeedChartType);

    const auto split = chart.main->data()[1];
    // The item stores only an index, which the preferences turn into a distance. The factor 1000
    // converts it to metres, so a split of 1 kilometre would give a step of 1000.
    const double km = chart.chartPreferences->chartSplitValueForBasis(0, bars->barSplitIndex()) * 1000.0;
    EXPECT_DOUBLE_EQ(split->unitMinIncrease(), km);
    EXPECT_TRUE(split->increaseUnitsInMultiplesOfUnitMinIncrease());
    // Each bar gathers several samples, so there must be fewer bars than the 600 samples of the
    // run.
    EXPECT_LT(split->count(), 600);

    const auto heart = chart.main->data()[2];
    EXPECT_DOUBLE_EQ(heart->presetMinAxisValue(), 90.0);
    // Only the minimum was set on the item. The unset maximum is NaN, which is unequal even to
    // itself, so it needs isnan instead of an equality check.
    EXPECT_TRUE(std::isnan(heart->presetMaxAxisValue()));
    EXPECT_TRUE(heart->displaysAverage());

    // Labels by value type: whole beats, decimal speed; the x axis in kilometres.
    EXPECT_EQ(heart->yValueType(), BRChartValueTypeInteger);
    EXPECT_EQ(speed->yValueType(), BRChartValueTypeDecimal);
    EXPECT_EQ(speed->xValueType(), BRChartValueTypeDecimal);
    EXPECT_EQ(speed->xUnitLabel(), AppPreferences::sharedPreferences().distanceUnitName());
    EXPECT_FALSE(speed->xUnitLabel().isEmpty());
    // On time the x labels are durations and need no unit.
    chart.chartPreferences->setChartBasis(KesaChartBasisTime);
    // The variables above still hold the series of the distance build, so the chart's list is read
    // again after this feed.
    chart.manager->setupChartForActivities({run()});
    ASSERT_FALSE(chart.main->data().empty());
    EXPECT_EQ(chart.main->data()[0]->xValueType(), BRChartValueTypeTimeInterval);
    EXPECT_TRUE(chart.main->data()[0]->xUnitLabel().isEmpty());
}

// The activity is fed once. Later changes to the zone set and the item have to reach the bands
// without another feed.
TEST(ChartViewManagementController, ZoneBandsFollowTheZoneSet)
{
    ManagedChart chart({lineItem(KLHeartRateChartType)});
    chart.manager->setupChartForActivities({run()});
    const auto zones = chart.manager->currentConfiguration()->zonesConfiguration()->zonesForChartType(KLHeartRateChartType);
    ASSERT_TRUE(zones);
    // With at least three items, the two zones put in use further down are a real subset of the
    // set.
    ASSERT_GE(zones->items().size(), 3u);
    // Looks the series up on each call, so a check made after a change sees the bands of that
    // moment.
    const auto bands = [&] { return chart.series(KLHeartRateChartType)->zones(); };

    // The set can hold more items than zones in use, so the bands are compared with the number of
    // zones and not with the number of items.
    const size_t visible = zones->numberOfZones();
    ASSERT_EQ(bands().size(), visible);
    EXPECT_EQ(bands().back().maxValue, std::numeric_limits<double>::max()) << "the top zone reaches to the largest value";
    EXPECT_LT(bands().front().maxValue, std::numeric_limits<double>::max());
    EXPECT_EQ(bands().front().name, zones->items()[0]->name());

    // Two zones in use (top zone index 1): two bands, the second open above.
    zones->setTopZoneIndex(1);
    EXPECT_EQ(bands().size(), 2u);
    EXPECT_EQ(bands()[1].maxValue, std::numeric_limits<double>::max());

    // The item's zones switched off: no bands.
    chart.items()[0]->setZones(false);
    EXPECT_TRUE(bands().empty());
}

// Each case feeds the same activity to two charts that differ only in whether the item sets a
// smoothing level, then compares the points. Bars must ignore even level 3, and a line at level 0
// must equal the plain one.
TEST(ChartViewManagementController, SmoothingOnlyForLinesAndDotsAboveLevelZero)
{
    struct Case {
        KesaChartDisplayType display;
        double level;
        bool smoothed;
    };
    const Case cases[] = {{KesaChartDisplayTypeLine, 0, false},
                          {KesaChartDisplayTypeLine, 2, true},
                          {KesaChartDisplayTypeDot, 1, true},
                          {KesaChartDisplayTypeBar, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "display " << c.display << " level " << c.level);
        auto item = lineItem(KLHeartRateChartType, c.display);
        item->setSmoothingLevel(c.level);
        ManagedChart plain({lineItem(KLHeartRateChartType, c.display)});
        ManagedChart chart({item});
        const ActivityPtr activity = run();
        plain.manager->setupChartForActivities({activity});
        chart.manager->setupChartForActivities({activity});
        const auto a = plain.series(KLHeartRateChartType)->points();
        const auto b = chart.series(KLHeartRateChartType)->points();
        // Smoothing changes values and not the number of points. Equal sizes also keep the shared
        // index of the loop within both arrays.
        ASSERT_EQ(a.size(), b.size());
        bool differs = false;
        // One differing point is enough, and the flag stays set from then on. Values are compared
        // exactly, since without smoothing both charts do the same calculation on the same
        // activity.
        for (size_t i = 0; i < a.size(); ++i) differs = differs || a[i].valueAtIndex(0) != b[i].valueAtIndex(0);
        EXPECT_EQ(differs, c.smoothed);
    }
}

// A single activity that is not nautical brings back the ordinary speed unit for the whole chart,
// as the case of a boat and a run shows.
TEST(ChartViewManagementController, NauticalUnitsOnlyWhenEveryActivityIsNautical)
{
    // A document whose "boat" type is shown in nautical units.
    struct BoatDocument final : testsupport::FakeDocument {
        // Each id asked for gets a type, but only "boat" gets true as the last argument, so "run"
        // resolves to an ordinary type.
        std::shared_ptr<KesaActivityType> activityTypeForId(const QString& typeId) const override
        {
            return std::make_shared<KesaActivityType>(nullptr, typeId, typeId, QString(), std::nullopt, QString(),
                                                      KesaIntensityAssignmentNone, typeId == "boat");
        }
    } document;
    // The type is resolved through the document, so the activity needs both the id and the
    // document pointer. The document is a local object declared before the activities, so it
    // outlives those built in the loop.
    const auto typed = [&](const char* type) {
        ActivityPtr activity = run(120);
        activity->setActivityTypeId(QString::fromLatin1(type));
        activity->setKesaData(&document);
        return activity;
    };
    const QString knots = AppPreferences::sharedPreferences().nauticalSpeedUnitName();
    const QString speed = AppPreferences::sharedPreferences().speedUnitName();
    struct Case {
        const char* what;
        std::vector<const char*> types;
        QString label;
    };
    const std::vector<Case> cases = {{"one boat", {"boat"}, knots},
                                     {"two boats", {"boat", "boat"}, knots},
                                     {"a boat and a run", {"boat", "run"}, speed},
                                     {"a run", {"run"}, speed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManagedChart chart({lineItem(KLSpeedChartType)});
        std::vector<ActivityPtr> activities;
        for (const char* type : c.types) activities.push_back(typed(type));
        chart.manager->setupChartForActivities(activities);
        EXPECT_EQ(chart.series(KLSpeedChartType)->unitLabel(), c.label);
    }
}

// Reuse is shown by address. Two items and two activities give four arrays, listed item by item:
// heart rate of a, heart rate of b, speed of a, speed of b.
TEST(ChartViewManagementController, RebuildsWriteIntoThePointArraysOfTheSeriesTheyReplace)
{
    ManagedChart chart({lineItem(KLHeartRateChartType), lineItem(KLSpeedChartType, KesaChartDisplayTypeBar)});
    const ActivityPtr a = run(600);
    const ActivityPtr b = run(400, true, true, 900000000.0);
    a->setSelectionOrderIndex(0);
    b->setSelectionOrderIndex(1);
    chart.manager->setupChartForActivities({a, b});
    const auto arrays = [&] {
        std::vector<const BRChartPoint*> data;
        for (const auto& series : chart.main->data())
            for (const auto& sub : series->subSeries()) data.push_back(sub->pointsData().data());
        return data;
    };
    const auto counts = [&] {
        std::vector<int64_t> n;
        for (const auto& series : chart.main->data())
            for (const auto& sub : series->subSeries()) n.push_back(sub->count());
        return n;
    };
    const auto before = arrays();
    const auto pointsBefore = counts();
    // Noted before the rebuild, which writes into this same array.
    const auto heartBefore = valuesOf(chart.series(KLHeartRateChartType)->subSeries()[1]->pointsData());
    // Holding the old series keeps its address occupied, so a new series cannot be allocated in
    // the same place and look like the old one.
    const auto oldHeart = chart.series(KLHeartRateChartType);

    chart.manager->saveLayoutAndUpdateChart();
    EXPECT_NE(chart.series(KLHeartRateChartType), oldHeart) << "new series";
    EXPECT_EQ(arrays(), before) << "in the arrays of the series they replaced";
    EXPECT_EQ(counts(), pointsBefore);
    EXPECT_EQ(valuesOf(chart.series(KLHeartRateChartType)->subSeries()[1]->pointsData()), heartBefore);

    // One item refilled in place keeps its arrays; other activities write into fresh ones.
    chart.manager->updateSeriesForConfigurationItem(chart.items()[0]);
    EXPECT_EQ(arrays(), before);
    chart.manager->setupChartForActivities({b});
    // With one activity there are no sub-series, so the count is read from the series itself.
    // Index 1 is the heart rate of b: 400 samples, 399 points.
    EXPECT_EQ(chart.series(KLHeartRateChartType)->count(), pointsBefore[1]) << "b's series from b's array";
}

namespace {

// A ride long enough for the cruncher to measure its steps geodesically (n samples, 4 m apart).
ActivityPtr placedRide(int n, double start)
{
    std::vector<testsupport::Sample> samples;
    for (int i = 0; i < n; ++i)
        samples.push_back({.t = double(i), .east = 4.0 * i, .north = 30.0 * std::sin(i * 0.01),
                           .heartrate = int64_t(140 + 10 * std::sin(i * 0.05))});
    return testsupport::activityOfSamples(samples, start);
}

} // namespace

// A newly selected activity's series are written into the arrays of the series of the activity
// shown before, and the steps one series measured serve the others: the values are those of
// charts built one series at a time.
TEST(ChartViewManagementController, ANewSelectionReusesOldArraysAndSharedStepsChangeNoValue)
{
    const std::vector<KLChartType> types = {KLSpeedChartType, KLPaceChartType, KLHeartRateChartType};
    KesaDocumentChartConfiguration::Items items;
    for (const KLChartType type : types) items.push_back(lineItem(type));
    // Speed, pace and heart rate share one chart here and can share measured steps. The charts in
    // the loop below hold one item each, so they have no other series to borrow from.
    ManagedChart chart(items);
    // The ride shown first is the longer one, 6000 samples against 5000, so its arrays have room
    // for the new points. A longer second ride could force a new allocation and change the
    // address.
    const ActivityPtr shownBefore = placedRide(6000, 800000000.0);
    const ActivityPtr selected = placedRide(5000, 900000000.0);
    chart.manager->setupChartForActivities({shownBefore});
    // Only the address is compared later; the pointer is never dereferenced.
    const BRChartPoint* speedArray = chart.series(KLSpeedChartType)->pointsData().data();

    chart.manager->setupChartForActivities({selected});
    EXPECT_EQ(chart.series(KLSpeedChartType)->pointsData().data(), speedArray);
    for (const KLChartType type : types) {
        SCOPED_TRACE(KLChartTypeIdentifier(type).toStdString());
        ManagedChart alone({lineItem(type)});
        alone.manager->setupChartForActivities({selected});
        ASSERT_EQ(chart.series(type)->count(), alone.series(type)->count());
        EXPECT_EQ(valuesOf(chart.series(type)->pointsData()), valuesOf(alone.series(type)->pointsData()));
    }
}

// The ledger lends the steps of a track only while it is the one measured.
TEST(ChartStepDistanceLedger, LendsStepsOnlyForTheTrackMeasured)
{
    const ActivityPtr activity = placedRide(5000, 800000000.0);
    ChartStepDistanceLedger ledger;
    const auto measure = KesaDataCruncher::cruncherForActivity(activity, nullptr);
    // Called for its side effect: building a distance sequence makes the cruncher measure the
    // steps. The points it returns are not needed.
    measure->generateSequenceForBasis(KesaChartBasisDistance, KLSpeedChartType, KesaChartValueTypeAverage);
    ledger.keepFrom(*measure, *activity);

    const auto lent = KesaDataCruncher::cruncherForActivity(activity, nullptr);
    ledger.lendTo(*lent, *activity);
    std::vector<double> steps = lent->takeStepDistances();
    // One entry per sample, so 5000 here, although there are only 4999 gaps between the samples.
    EXPECT_EQ(steps.size(), activity->track()->size());

    lent->adoptStepDistances(std::move(steps));
    ledger.keepFrom(*lent, *activity); // kept again, then the track is edited in place
    // One sample is removed and the last one doubled, so the track has 5000 samples again. The
    // length alone cannot reveal the edit, and the ledger has to notice it in another way.
    activity->mutableTrack()->erase(activity->mutableTrack()->begin() + 10);
    activity->mutableTrack()->push_back(activity->track()->back());
    activity->trackDidChange(std::nullopt);
    const auto changed = KesaDataCruncher::cruncherForActivity(activity, nullptr);
    ledger.lendTo(*changed, *activity);
    // Empty means nothing was lent, so this cruncher would have to measure the edited track
    // itself.
    EXPECT_TRUE(changed->takeStepDistances().empty());
}
