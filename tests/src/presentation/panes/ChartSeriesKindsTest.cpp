// Distribution, bests and swim series of the activity chart: what each builder asks the cruncher
// for, the settings it gives, the series tree for several activities, and the distribution that
// follows a selected range.
#include "ChartManagerTestSupport.h"

#include "BRFramework/BRColors.h"
#include "src/core/charts/KesaDataCruncher.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaActivitySegment.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentZone.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "support/FakeDocument.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"

#include <gtest/gtest.h>

using namespace charttest;

namespace {

// The distribution the builder should show: the heart-rate zones of the default setup.
KesaChartSeries expectedDistribution(const ActivityPtr& activity, const KesaDocumentZones* zones, KLChartType type,
                                     int32_t legend, int64_t from, int64_t to)
{
    // Recomputes the series with a separate cruncher. Its settings must agree with those of the
    // builder, or the expected values and names would differ for reasons that have nothing to do
    // with the case being tested. The range includes both ends.
    const auto cruncher = KesaDataCruncher::cruncherForActivity(activity, nullptr);
    cruncher->setUnitOptions(AppPreferences::sharedPreferences().unitOptions());
    cruncher->setStrictlyUseMetricUnits(true);
    cruncher->setUseCoordinatesForDistanceCalculation(false); // the fixtures have distances, no positions
    double constant = 0.0;
    // This call also fills in the constant, so it has to come before the distribution is
    // generated. Without zones both numbers stay 0.
    const double factor = zones ? cruncher->zonesValueFactorForActivity(*zones, *activity, &constant) : 0.0;
    return cruncher->generateDistributionForBasis(KesaChartBasisDistance, type, KesaChartValueTypeAverage, zones,
                                                  factor, constant, legend, from, to);
}

// Returns the zone set that the chart itself uses, not a copy: a test that changes its bounds
// changes what the chart shows.
std::shared_ptr<KesaDocumentZones> heartRateZones(const ManagedChart& chart)
{
    return chart.manager->currentConfiguration()->zonesConfiguration()->zonesForChartType(KLHeartRateChartType);
}

// The default heart-rate zones are shares of a maximum heart rate, which the fixtures' athlete-less
// charts lack (their pies then say so and count nothing): these tests count in beats a minute.
void countHeartRateZonesInBeats(const ManagedChart& chart)
{
    // Alters the zone set of the default setup in place. The tests call it before they hand over
    // activities, so that the first build already counts in beats.
    chart.variable->defaultConfiguration()
        ->zonesConfiguration()
        ->zonesForChartType(KLHeartRateChartType)
        ->setZonesOptions(KesaHeartrateZonesOptionBpm);
}

// A ride whose gears change every 100 samples.
ActivityPtr rideWithGears(int n = 600)
{
    std::vector<testsupport::Sample> samples;
    for (int i = 0; i < n; ++i) {
        testsupport::Sample s{.t = double(i), .distance = 5.0 * i, .temperature = 20.0, .heartrate = 130};
        s.frontTeeth = 50;
        // The front stays at 50 while the rear goes 11, 12, 13 and starts again at sample 300. The
        // 600 samples therefore give three different gears of 200 samples each, not six.
        s.rearTeeth = 11 + (i / 100) % 3;
        samples.push_back(s);
    }
    return testsupport::activityOfSamples(samples);
}

// A run whose samples 300 to 302 share one time stamp and distance: a range inside them counts
// nothing.
ActivityPtr runWithStandstill()
{
    std::vector<testsupport::Sample> samples;
    for (int i = 0; i < 600; ++i) {
        // Step equals the index up to 300, stays 300 for samples 301 and 302, and goes on with 301
        // at sample 303, ending at 597 for sample 599. Because distance is derived from the same
        // step, neither time nor distance advances between 300 and 302.
        const double step = i <= 300 ? i : (i <= 302 ? 300 : i - 2);
        // The heart rate climbs from 120 to 179 every 60 samples, so each value occurs ten times
        // and the samples can spread over several zones.
        samples.push_back({.t = step, .distance = 3.0 * step, .heartrate = 120 + (i % 60)});
    }
    return testsupport::activityOfSamples(samples);
}

// Best efforts of one kind over 1 km, 5 km and (when long) 10 km.
void giveBests(const ActivityPtr& activity, std::vector<double> seconds)
{
    std::vector<KesaActivitySegmentPtr> segments;
    // The seconds are matched with these widths by position, so a caller may pass at most three of
    // them; two give just the 1 km and 5 km efforts.
    const double widths[] = {1000.0, 5000.0, 10000.0};
    for (size_t k = 0; k < seconds.size(); ++k)
        segments.push_back(KesaActivitySegment::activitySegmentWithOfType(KesaActivitySegmentTypeMetricDistance,
                                                                          widths[k], seconds[k], 10, 20));
    activity->setBestSegments(segments);
}

// Keeps no record of what it is told. The tests use it for its identity, comparing its pointer
// with the delegate of a series to see which series report to the coordinator.
struct RecordingSelectionDelegate final : BRChartSeriesDelegate {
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

// A chart manager made with an activity coordinator (no host needed).
struct CoordinatedChart : ManagedChart {
    // The base constructor ends with a manager that has no coordinator. It is replaced here, and
    // the unit label setting is repeated because it was made on the manager that is now gone.
    explicit CoordinatedChart(KesaDocumentChartConfiguration::Items items) : ManagedChart(std::move(items))
    {
        manager = ChartViewManagementController::create(chartPreferences, variable, nullptr, coordinator, nullptr,
                                                        ChartViewManagementModeActivity);
        manager->setShowAxisUnitLabels(true);
        manager->setChart(main, &host);
    }
    std::shared_ptr<RecordingSelectionDelegate> coordinator = std::make_shared<RecordingSelectionDelegate>();
};

} // namespace

TEST(ChartDistributionSeries, ZonesLegendAndSettings)
{
    // Heart rate has zones in the default setup, temperature none; gears need none.
    const auto hr = kindItem(KLHeartRateChartType, KesaChartItemKindDistribution);
    const auto temperature = kindItem(KLTemperatureChartType, KesaChartItemKindDistribution);
    const auto gears = kindItem(KLGearsChartType, KesaChartItemKindDistribution);
    gears->setLegendKind(0);
    CoordinatedChart chart({hr, temperature, gears});
    countHeartRateZonesInBeats(chart);
    ActivityPtr ride = rideWithGears();
    chart.manager->setupChartForActivities({ride});
    ASSERT_EQ(chart.main->data().size(), 3u) << "every available item is built, with or without points";
    EXPECT_FALSE(chart.host.showing);

    const auto pie = chart.main->seriesWithId(QStringLiteral("CT:Heart Rate/Distribution"));
    ASSERT_TRUE(pie);
    // The track count is 600, so the last index is 599. It serves as the inclusive end of the
    // range that covers the whole track.
    const int64_t last = ChartViewManagementController::trackCountOfActivity(*ride) - 1;
    const auto expected = expectedDistribution(ride, heartRateZones(chart).get(), KLHeartRateChartType, 0, 0, last);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(valuesOf(pie->pointsData()), valuesOf(expected));
    // The item was made with the bar display, so the pie is the builder's own choice for this
    // distribution. The temperature series below, which gets no settings, remains a bar series.
    EXPECT_EQ(pie->displayType(), BRChartDisplayTypePie);
    EXPECT_EQ(pie->yValueType(), BRChartValueTypePercentage);
    EXPECT_EQ(pie->xValueType(), BRChartValueTypeDecimal);
    EXPECT_FALSE(pie->supportsZoom());
    EXPECT_TRUE(pie->displaysAccessoryButton());
    EXPECT_EQ(pie->title(), "Heart Rate Zones");
    EXPECT_EQ(pie->tag(), KLHeartRateChartType);
    EXPECT_EQ(pie->chartColors(), BRColors::colorsForChartType(KLHeartRateChartType));
    EXPECT_EQ(pie->unitLabel(), "bpm");
    EXPECT_FALSE(pie->delegate()) << "distributions never report selections";
    EXPECT_EQ(pie->distributionStartIndex(), 0);
    EXPECT_EQ(pie->distributionEndIndex(), last);

    const auto untouched = chart.main->seriesWithId(QStringLiteral("CT:Temperature/Distribution"));
    ASSERT_TRUE(untouched);
    // The series is present because its item is available, but without a zone set the builder
    // leaves it before adding points or settings.
    EXPECT_EQ(untouched->count(), 0);
    EXPECT_TRUE(untouched->title().isEmpty()) << "no zone set: no settings";
    EXPECT_EQ(untouched->displayType(), BRChartDisplayTypeBar);

    // Gears: no zones, legend kind 0 becomes 2 (the gear names), plain title.
    const auto gearPie = chart.main->seriesWithId(QStringLiteral("CT:Gears/Distribution"));
    ASSERT_TRUE(gearPie);
    const auto gearExpected = expectedDistribution(ride, nullptr, KLGearsChartType, 2, 0, last);
    // The ride uses three gears. Passing no zones still gives one point for each of them, since
    // gears are grouped by themselves and not by bounds.
    ASSERT_EQ(gearExpected.size(), 3u);
    EXPECT_EQ(namesOf(gearPie->pointsData()), namesOf(gearExpected));
    EXPECT_EQ(gearPie->title(), "Gears");
}

TEST(ChartDistributionSeries, AZoneChangeRebuildsTheDistributionOfThatZoneSet)
{
    const auto hr = kindItem(KLHeartRateChartType, KesaChartItemKindDistribution);
    const auto gears = kindItem(KLGearsChartType, KesaChartItemKindDistribution);
    CoordinatedChart chart({hr, gears});
    countHeartRateZonesInBeats(chart);
    const ActivityPtr ride = runWithStandstill(); // 120 to 179 bpm
    chart.manager->setupChartForActivities({ride});
    const auto zones = heartRateZones(chart);
    // Looks the series up at each call, so the checks see what the chart holds at that moment,
    // whether a rebuild refills the series or puts another in its place.
    const auto pie = [&] { return chart.main->seriesWithId(QStringLiteral("CT:Heart Rate/Distribution")); };
    const std::vector<double> before = valuesOf(pie()->pointsData());

    // The default bounds are fractions (of a maximum heart rate), so in beats every sample is in the
    // top zone. Bounds two hundred times higher spread the samples over the zones; the last of
    // those changes comes outside the conversion bracket and rebuilds.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(kKesaDocumentZonesWillChangeZonesOptionsNotificationName, zones.get());
    // Starts at 1 on purpose: the first bound is left for a change after the bracket is closed.
    // Multiplying by 200 turns a share into beats, for example 0.75 into 150, which falls inside
    // the recorded 120 to 179.
    for (size_t i = 1; i < zones->items().size(); ++i) zones->items()[i]->setMaxValue(zones->items()[i]->maxValue() * 200.0);
    center.post(kKesaDocumentZonesDidChangeZonesOptionsNotificationName, zones.get());
    // Read after the closing notification, so a rebuild caused by the bracket itself is not
    // counted. The difference then belongs to the single bound changed next.
    const int64_t builds = chart.manager->seriesBuildCount();
    zones->items()[0]->setMaxValue(zones->items()[0]->maxValue() * 200.0);
    EXPECT_EQ(chart.manager->seriesBuildCount() - builds, 1) << "the heart-rate distribution only, not the gears";
    const int64_t last = ChartViewManagementController::trackCountOfActivity(*ride) - 1;
    EXPECT_EQ(valuesOf(pie()->pointsData()),
              valuesOf(expectedDistribution(ride, zones.get(), KLHeartRateChartType, 0, 0, last)));
    // Rules out that the pie merely stayed as it was: before, all samples lay in one zone, and now
    // they are spread.
    EXPECT_NE(valuesOf(pie()->pointsData()), before);
}

TEST(ChartDistributionSeries, SubSeriesPerActivityWithTheirLegend)
{
    const auto hr = kindItem(KLHeartRateChartType, KesaChartItemKindDistribution);
    hr->setLegendKind(1); // percentages: a sub-series shows bounds instead
    CoordinatedChart chart({hr});
    countHeartRateZonesInBeats(chart);
    const ActivityPtr a = run(600);
    // The second run is shorter, so the two sub-series need different ranges, 0 to 599 and 0 to
    // 399. A range taken from the wrong activity would show up in the comparison.
    const ActivityPtr b = run(400, true, true, 900000000.0);
    a->setSelectionOrderIndex(0);
    b->setSelectionOrderIndex(1);
    chart.manager->setupChartForActivities({a, b});
    const auto parent = chart.main->seriesWithId(QStringLiteral("CT:Heart Rate/Distribution"));
    ASSERT_TRUE(parent);
    ASSERT_EQ(parent->subSeries().size(), 2u);
    // The parent stands for both activities together and so represents none; an activity is found
    // from a sub-series.
    EXPECT_FALSE(ChartViewManagementController::activityRepresentedBySeries(*parent));
    EXPECT_EQ(parent->displayType(), BRChartDisplayTypePie);
    EXPECT_FALSE(parent->delegate());
    for (size_t k = 0; k < 2; ++k) {
        const auto& sub = parent->subSeries()[k];
        const ActivityPtr activity = k == 0 ? a : b;
        EXPECT_EQ(ChartViewManagementController::activityRepresentedBySeries(*sub), activity);
        EXPECT_FALSE(sub->delegate());
        EXPECT_EQ(sub->chartColors(), BRColors::colorsForChartType(KLHeartRateChartType)) << "not the activity colour";
        const int64_t last = ChartViewManagementController::trackCountOfActivity(*activity) - 1;
        // The expected legend is 0 although the item says 1. Names are compared because the legend
        // changes the labels of the points, not their values.
        EXPECT_EQ(namesOf(sub->pointsData()),
                  namesOf(expectedDistribution(activity, heartRateZones(chart).get(), KLHeartRateChartType, 0, 0, last)));
    }
}

TEST(ChartDistributionSeries, SynchronisedRangeWidensKeepsAndResets)
{
    // Both items have the same type and kind and differ just in whether they follow the selection.
    // The series are therefore taken by position below, in the order of the items, as an
    // identifier could not tell them apart.
    const auto synced = kindItem(KLHeartRateChartType, KesaChartItemKindDistribution);
    const auto whole = kindItem(KLHeartRateChartType, KesaChartItemKindDistribution);
    whole->setSyncWithSelection(false);
    ManagedChart chart({synced, whole});
    countHeartRateZonesInBeats(chart);
    const ActivityPtr activity = runWithStandstill();
    chart.manager->setupChartForActivities({activity});
    ASSERT_EQ(chart.main->data().size(), 2u);
    const auto& narrow = chart.main->data()[0];
    const auto& fixed = chart.main->data()[1];
    const int64_t last = ChartViewManagementController::trackCountOfActivity(*activity) - 1;
    const auto zones = heartRateZones(chart);
    // Both ranges must be empty for the widening case to mean anything: if 300 to 302 counted
    // something, moving the end alone would be enough and the start would never be tried.
    ASSERT_TRUE(expectedDistribution(activity, zones.get(), KLHeartRateChartType, 0, 300, 301).empty())
        << "the fixture's standstill counts nothing";
    ASSERT_TRUE(expectedDistribution(activity, zones.get(), KLHeartRateChartType, 0, 300, 302).empty());

    struct Case {
        const char* what;
        int64_t from, to;
        int64_t start, end; // the range the series shows
    };
    // The cases run in this order on one chart, each starting from the range the previous one
    // left. From 300 to 301 nothing is counted, so the end moves to 302; that is still inside the
    // standstill, so the start moves to 299, and the step from 299 to 300 finally counts. The last
    // case is refused because its end is past the track, and so it still expects 299 and 302. A
    // range on the last sample has no next sample to widen to.
    const std::vector<Case> cases = {
        {"a range", 100, 200, 100, 200},
        {"backwards", 200, 100, 100, 200},
        {"one sample, widened by one", 150, 150, 150, 151},
        {"the last sample cannot widen", last, last, last, last},
        {"nothing counted: end, then start widened", 300, 301, 299, 302},
        {"outside the track: unchanged", 10, last + 1, 299, 302},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chart.manager->updateDistributionSeriesForActivity(activity, c.from, c.to);
        EXPECT_EQ(narrow->distributionStartIndex(), c.start);
        EXPECT_EQ(narrow->distributionEndIndex(), c.end);
        // The points are checked as well as the two indexes, so a series that stored a new range
        // without counting again would fail.
        EXPECT_EQ(valuesOf(narrow->pointsData()),
                  valuesOf(expectedDistribution(activity, zones.get(), KLHeartRateChartType, 0, c.start, c.end)));
        // Checked after each case, because a single narrowing that also reached this series would
        // otherwise go unnoticed until the end.
        EXPECT_EQ(fixed->distributionStartIndex(), 0) << "an item not following the selection keeps the whole track";
        EXPECT_EQ(fixed->distributionEndIndex(), last);
    }

    // A setting change keeps the narrowed range; removing the selection shows the whole track.
    chart.manager->updateDistributionSeriesForActivity(activity, 100, 200);
    // The setting is changed while the range is narrowed. A build that started from the whole
    // track again would lose 100 to 200 without any selection having been removed.
    synced->setLegendKind(2);
    EXPECT_EQ(narrow->distributionStartIndex(), 100);
    EXPECT_EQ(namesOf(narrow->pointsData()),
              namesOf(expectedDistribution(activity, zones.get(), KLHeartRateChartType, 2, 100, 200)));
    synced->setValueType(KesaChartValueTypeMaximum);
    EXPECT_EQ(narrow->distributionEndIndex(), 200);
    // The list of identifiers is empty, yet the range is reset: the reset depends on the activity
    // passed in, not on a selection actually being found.
    chart.manager->removeSelectionWithIds({}, activity);
    EXPECT_EQ(narrow->distributionStartIndex(), 0);
    EXPECT_EQ(narrow->distributionEndIndex(), last);

    // Turning the synchronisation off shows the whole track at once.
    chart.manager->updateDistributionSeriesForActivity(activity, 100, 200);
    // No new range is sent after this; changing the item is enough to bring the series back from
    // 100 to 200 to the whole track.
    synced->setSyncWithSelection(false);
    EXPECT_EQ(narrow->distributionStartIndex(), 0);
    EXPECT_EQ(narrow->distributionEndIndex(), last);
}

TEST(ChartDistributionSeries, NarrowingReachesOnlyThatActivitysSubSeries)
{
    ManagedChart chart({kindItem(KLHeartRateChartType, KesaChartItemKindDistribution)});
    countHeartRateZonesInBeats(chart);
    const ActivityPtr a = run(600);
    const ActivityPtr b = run(600, true, true, 900000000.0);
    a->setSelectionOrderIndex(0);
    b->setSelectionOrderIndex(1);
    chart.manager->setupChartForActivities({a, b});
    const auto parent = chart.main->data().front();
    // Both runs have 600 samples, so 50 to 80 would be valid in either one. Just the activity
    // passed in can decide which sub-series is narrowed.
    chart.manager->updateDistributionSeriesForActivity(b, 50, 80);
    EXPECT_EQ(parent->subSeries()[0]->distributionEndIndex(), 599);
    EXPECT_EQ(parent->subSeries()[1]->distributionStartIndex(), 50);
    EXPECT_EQ(parent->subSeries()[1]->distributionEndIndex(), 80);
}

TEST(ChartBestsSeries, ComparedAgainstEveryShownActivitysBests)
{
    const ScopedPreferredUnits metric(kUnitOptionsAllMetric);
    const auto item = kindItem(KLBestPaceChartType, KesaChartItemKindBests);
    const ActivityPtr a = run(600);
    const ActivityPtr b = run(600, true, true, 900000000.0);
    // The lists differ in length on purpose, two efforts against three, so that the padding to a
    // common length can be seen further down.
    giveBests(a, {300, 1600});
    giveBests(b, {290, 1550, 3300});
    a->setSelectionOrderIndex(0);
    b->setSelectionOrderIndex(1);
    // The second argument holds the bests to compare with, one list for each shown activity, or
    // null for no comparison. The result still contains the efforts of the first argument's
    // activity.
    const auto expected = [](const ActivityPtr& activity, const std::vector<std::vector<KesaActivitySegmentPtr>>* with) {
        const auto cruncher = KesaDataCruncher::cruncherForActivity(activity, nullptr);
        cruncher->setUnitOptions(AppPreferences::sharedPreferences().unitOptions());
        return cruncher->generateBestsForBasis(KesaChartBasisDistance, KLBestPaceChartType, with);
    };

    {
        // Each block has its own chart over the same item and activities. The first chart is gone
        // before the second is made, so what is changed on the item later reaches one manager.
        SCOPED_TRACE("one activity: no comparison");
        CoordinatedChart chart({item});
        chart.manager->setupChartForActivities({a});
        const auto series = chart.series(KLBestPaceChartType);
        ASSERT_TRUE(series);
        EXPECT_FALSE(series->hasSubSeries());
        EXPECT_EQ(namesOf(series->pointsData()), namesOf(expected(a, nullptr)));
        EXPECT_EQ(series->delegate(), chart.coordinator);
        EXPECT_EQ(series->chartColors(), BRColors::colorsForChartType(KLBestPaceChartType));
        EXPECT_TRUE(series->useCustomTextLabelsOnXAxis());
        EXPECT_TRUE(series->centerLablesOnXAxis());
        EXPECT_TRUE(series->pointsRepresentIndividualDatasets());
        EXPECT_FALSE(series->supportsZoom());
        EXPECT_EQ(series->yValueType(), KLSeriesValueTypeFromChartType(KLBestPaceChartType));
        EXPECT_EQ(series->displayType(), BRChartDisplayTypeBar);
    }
    {
        SCOPED_TRACE("two activities: both activities' bests");
        CoordinatedChart chart({item});
        chart.manager->setupChartForActivities({a, b});
        const auto parent = chart.series(KLBestPaceChartType);
        ASSERT_TRUE(parent);
        ASSERT_EQ(parent->subSeries().size(), 2u);
        EXPECT_EQ(parent->delegate(), chart.coordinator);
        // The lists are in the order of the activities, A before B. That order also sets which
        // sub-series and colour belong to whom, so it must agree with the order indexes given
        // above.
        const std::vector<std::vector<KesaActivitySegmentPtr>> both = {*a->bestSegments(), *b->bestSegments()};
        EXPECT_EQ(chart.manager->collectSegmentsForAllActivities(), both);
        for (size_t k = 0; k < 2; ++k) {
            const auto& sub = parent->subSeries()[k];
            const ActivityPtr activity = k == 0 ? a : b;
            EXPECT_EQ(sub->count(), int64_t(expected(activity, &both).size()));
            EXPECT_EQ(namesOf(sub->pointsData()), namesOf(expected(activity, &both)));
            // With several activities the colour tells them apart, so it comes from the position,
            // whereas the single series above uses the colours of the chart type.
            EXPECT_EQ(sub->chartColors(), std::vector{BRColors::colorForMultiSeriesChartSeriesWithIndex(int64_t(k))});
            EXPECT_EQ(sub->delegate(), chart.coordinator);
        }
        // A has two efforts and B three, but both sub-series have the same number of points, so
        // their bars stand in matching places.
        EXPECT_EQ(parent->subSeries()[0]->count(), parent->subSeries()[1]->count()) << "padded to the longer list";
        // A rebuild keeps the activity colours.
        item->setDisplayType(KesaChartDisplayTypeLine);
        // The parent fetched before the change is still the one in use: the rebuild works on the
        // existing series tree, and the second activity keeps colour index 1 instead of falling
        // back to the colours of the chart type.
        EXPECT_EQ(parent->subSeries()[1]->chartColors(), std::vector{BRColors::colorForMultiSeriesChartSeriesWithIndex(1)});
        EXPECT_EQ(parent->displayType(), BRChartDisplayTypeLine);
    }
}

TEST(ChartSwimSeries, PoolLengthsWithTheirAxisByBasis)
{
    // The swim keeps the plain address of this document, so the document is declared first and is
    // destroyed after it.
    testsupport::FakeDocument document;
    ActivityPtr swim = Activity::activity();
    swim->setActivityTypeId(QStringLiteral("Swimming"));
    swim->setKesaData(&document);
    std::vector<LapMetricsPtr> laps;
    for (int k = 0; k < 6; ++k) {
        // The laps point back to the swim through a plain pointer and carry no sample range (-1
        // for both ends). Their figures have to be set by hand below, because there is no track to
        // compute them from.
        LapMetricsPtr lap = LapMetrics::lapMetricsWithActivity(swim.get(), -1, -1, k + 1);
        lap->setDistance(25);
        lap->setDuration(20 + k);
        // Lengths of 25 m take 20 to 25 seconds, and the speed is computed from the same two
        // numbers so that the figures of a lap agree with each other.
        lap->setAverageSpeed(25.0 / (20 + k));
        lap->setNumberOfExerciseUnits(12);
        // The fourth length is the inactive one. Showing inactive lengths gives six points and
        // hiding them gives five, which is what the two cases expect.
        lap->setIsActiveExercise(k != 3);
        laps.push_back(lap);
    }
    swim->setLaps(laps);

    struct Case {
        int32_t basis;
        bool showInactive;
        BRChartValueType xValueType;
        int64_t points;
    };
    // The two cases change basis and visibility together: by distance the x axis counts in
    // integers, by time it is a time interval.
    for (const Case& c : {Case{KesaChartBasisDistance, true, BRChartValueTypeInteger, 6},
                          Case{KesaChartBasisTime, false, BRChartValueTypeTimeInterval, 5}}) {
        SCOPED_TRACE(c.basis);
        // A line is requested although bars are expected, so the check on the display type cannot
        // pass just because the item already asked for bars.
        const auto item = kindItem(KLSWOLFChartType, KesaChartItemKindSwim, KesaChartDisplayTypeLine);
        item->setDistributionBasis(c.basis);
        item->setShowInactiveLengths(c.showInactive);
        CoordinatedChart chart({item});
        // Set before the activities arrive, so the value is in place when the series is built.
        chart.manager->setSeriesSupportZoom(false);
        chart.manager->setupChartForActivities({swim});
        const auto series = chart.series(KLSWOLFChartType);
        ASSERT_TRUE(series);
        EXPECT_EQ(series->count(), c.points);
        EXPECT_EQ(series->xValueType(), c.xValueType);
        EXPECT_EQ(series->displayType(), BRChartDisplayTypeBar) << "always bars";
        EXPECT_FALSE(series->supportsZoom()) << "as the manager's seriesSupportZoom";
        EXPECT_EQ(series->delegate(), chart.coordinator);
        // The first length takes 20 seconds and 12 exercise units, and their sum is 32. It is an
        // active length, so it comes first in both cases.
        EXPECT_DOUBLE_EQ(series->pointsData()[0].valueAtIndex(0), 32.0);
    }
}

// Heart-rate zones and the heart-rate line in shares of the maximum heart rate need the athlete's:
// without one the pie counts nothing, the line draws nothing, and both say what is missing; with one
// they count and draw; zones in beats need none.
TEST(ChartDistributionSeries, HeartRateAsSharesOfAMaximumSaysWhatIsMissingWithoutOne)
{
    const auto hr = kindItem(KLHeartRateChartType, KesaChartItemKindDistribution);
    CoordinatedChart chart({hr, lineItem(KLHeartRatePercentHRmaxChartType)});
    const ActivityPtr ride = runWithStandstill(); // 120 to 179 bpm
    // Fetched through the same localisation as the shown text, so the comparison does not depend
    // on the language in use.
    const QString missing = platform::localized(QStringLiteral("UI:Chart:Zones:No Maximum Heart Rate"));
    // Both lookups are repeated at each use because the chart is emptied and filled again between
    // the checks; a series pointer kept from the first build could be out of date.
    const auto pie = [&] { return chart.main->seriesWithId(QStringLiteral("CT:Heart Rate/Distribution")); };
    const auto line = [&] { return chart.series(KLHeartRatePercentHRmaxChartType); };

    chart.manager->setupChartForActivities({ride});
    EXPECT_EQ(pie()->count(), 0);
    EXPECT_EQ(pie()->shownEmptyStateText(), missing);
    EXPECT_EQ(pie()->title(), "Heart Rate Zones");
    ASSERT_TRUE(line());
    EXPECT_EQ(line()->count(), 0);
    EXPECT_EQ(line()->shownEmptyStateText(), missing);

    auto athlete = std::make_shared<KesaAthlete>();
    // The figures are entered for the date of the ride itself, so the athlete's history covers the
    // day on which the maximum of 190 is needed.
    athlete->addItemToHistoryForDate(ride->date().value_or(platform::Date()), 70.0, 50.0, 190.0, std::nullopt, false);
    chart.manager->setAthlete(athlete);
    // The chart is emptied before it gets the same ride again, so that its series are built anew
    // with the athlete set one line above.
    chart.manager->setupChartForActivities({});
    chart.manager->setupChartForActivities({ride});
    EXPECT_GT(pie()->count(), 1) << "spread over the zones by the maximum of 190";
    EXPECT_TRUE(pie()->shownEmptyStateText().isEmpty());
    ASSERT_GT(line()->count(), 0);
    double highest = 0;
    for (const BRChartPoint& point : line()->pointsData()) highest = std::max(highest, point.valueAtIndex(0));
    // The line holds shares, not percentages: the highest sample of 179 beats over a maximum of
    // 190 gives about 0.942.
    EXPECT_NEAR(highest, 179.0 / 190.0, 1e-9) << "the highest heart rate's share";
    EXPECT_TRUE(line()->shownEmptyStateText().isEmpty());

    // The athlete is taken away again, so the points that follow can come just from the switch to
    // beats, which has to happen before the ride is set up once more.
    chart.manager->setAthlete(nullptr);
    countHeartRateZonesInBeats(chart);
    chart.manager->setupChartForActivities({});
    chart.manager->setupChartForActivities({ride});
    EXPECT_GT(pie()->count(), 0);
    EXPECT_TRUE(pie()->shownEmptyStateText().isEmpty());
}
