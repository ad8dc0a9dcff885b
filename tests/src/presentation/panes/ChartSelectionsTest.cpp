// Range selections put onto the chart's series: the mapping of a track range onto points, which
// series take a selection of an activity, removal, the metric lines of a range, and the return of a
// rebuilt series' selections while the coordinator is blocked.
#include "ChartManagerTestSupport.h"

#include "BRFramework/chart/series/BRChartSeriesSelection.h"
#include "src/core/model/KesaActivitySegment.h"
#include "src/presentation/panes/ChartSelectionMapping.h"
#include "src/presentation/panes/KesaQuickMetricsController.h"
#include "src/presentation/panes/KesaSelectionLock.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"

#include <gtest/gtest.h>

using namespace charttest;
using chartselectionmapping::SelectionEnds;

namespace {

// Six bars of ten samples each: bar k covers 10k to 10k + 9, or with shared boundaries 10k to 10k + 10.
std::shared_ptr<BRChartSeries> bars(bool sharedBoundaries)
{
    auto series = std::make_shared<BRChartSeries>();
    // With shared boundaries sample 30 ends bar 2 (20 to 30) and starts bar 3 (30 to 40); without
    // them it belongs to bar 3 alone. The mapping cases use both forms.
    for (int k = 0; k < 6; ++k)
        series->addPoint(BRChartPoint::chartDataPointWithValue(k, QString(), 1.0, 10 * k, 10 * k + (sharedBoundaries ? 10 : 9)));
    return series;
}

// A coordinator that hears the series' selection changes only while it is not blocked.
struct LockingCoordinator final : BRChartSeriesDelegate, KesaSelectionLock {
    void chartSeriesDidAddSelection(BRChartSeries&, const std::shared_ptr<BRChartSeriesSelection>&,
                                    const BRChartSeriesSelectionList&) override
    {
        heard += blocked ? 0 : 1;
    }
    void chartSeriesDidUpdateSelection(BRChartSeries&, const std::shared_ptr<BRChartSeriesSelection>&,
                                       const BRChartSeriesSelectionList&) override
    {
        heard += blocked ? 0 : 1;
    }
    void chartSeriesWillRemoveAllSelections(const BRChartSeriesSelectionList& selections) override
    {
        // An announced removal with an empty list is not counted, so clearing a series that had no
        // selections does not look like a change.
        if (!blocked && !selections.empty()) ++heard;
    }
    platform::ValueArray chartSeriesNeedsMetricsForSelection(BRChartSeries&, const BRChartSeriesSelection&) override
    {
        return {};
    }
    void lockSelections() override
    {
        // The block is a plain flag, not a depth: a single unlock lifts it however many locks came
        // before. Code that locks for a while must therefore ask isBlockedTemporarily first and
        // leave a block that was already there. The locks counter keeps the number of calls.
        blocked = true;
        ++locks;
    }
    void unlockSelections() override { blocked = false; }
    bool isBlockedTemporarily() const override { return blocked; }

    bool blocked = false;
    int locks = 0;
    int heard = 0;
};

// The base constructor has already attached a manager without a coordinator, because the
// coordinator is a member of this type and does not exist until the base is complete. The
// assignment releases that first manager before the new one takes over the same main area and
// host.
struct SelectionChart : ManagedChart {
    explicit SelectionChart(KesaDocumentChartConfiguration::Items items) : ManagedChart(std::move(items))
    {
        manager = ChartViewManagementController::create(chartPreferences, variable, nullptr, coordinator, nullptr,
                                                        ChartViewManagementModeActivity);
        manager->setChart(main, &host);
    }
    // Matches on the series and on the very same identifier object, since shared pointers compare
    // by address. A null result means either that the series has no controller or that it has no
    // selection with this identifier.
    std::shared_ptr<BRChartSeriesSelection> selectionIn(const std::shared_ptr<BRChartSeries>& series,
                                                        const platform::ObjectPtr& id) const
    {
        const auto controller = main->controllerForSeries(series.get());
        if (!controller) return nullptr;
        for (const auto& selection : *controller->selections())
            if (selection->series() == series && selection->identifier() == id) return selection;
        return nullptr;
    }
    std::shared_ptr<LockingCoordinator> coordinator = std::make_shared<LockingCoordinator>();
};

platform::ObjectPtr newIdentifier()
{
    // What counts is that each call makes a distinct object: its address is the identity by which
    // selections are found again.
    return std::make_shared<KesaDocumentChartConfigurationItem>();
}

} // namespace

TEST(ChartSelectionMapping, TrackRangesBecomeTheBarsTheyCover)
{
    struct Case {
        const char* what;
        bool shared;
        int64_t from, to;
        std::optional<SelectionEnds> ends;
    };
    // Bar 3 covers 30 to 39 and bar 5 covers 50 to 59. A range that touches just the last sample
    // of its first bar leaves that bar out, so 39 to 55 starts at bar 4; one that reaches just the
    // first sample of its last bar stops a bar earlier, so 35 to 50 ends at bar 4. From 39 to 40
    // both ends touch an edge, and the result must not turn round to 4 and 3 but stay on bar 4.
    const std::vector<Case> cases = {
        {"one sample: its bar", false, 35, 35, SelectionEnds{3, 3}},
        {"from the last sample of bar 3 into bar 5", false, 39, 55, SelectionEnds{4, 5}},
        {"from inside bar 3 to the first sample of bar 5", false, 35, 50, SelectionEnds{3, 4}},
        {"backwards: the ends exchanged", false, 55, 39, SelectionEnds{5, 4}},
        {"last sample of bar 3 to first of bar 4", false, 39, 40, SelectionEnds{4, 4}},
        {"a shared boundary sample starts the next bar", true, 30, 55, SelectionEnds{3, 5}},
        {"and ends the bar before", true, 35, 50, SelectionEnds{3, 4}},
        {"a negative index", false, -1, 20, std::nullopt},
        {"past the data on both sides", false, 100, 200, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chartselectionmapping::selectionEndsForTrackRange(*bars(c.shared), c.from, c.to), c.ends);
    }

    // What the lookup answers decides: more than two points, none, or one outside the series set nothing.
    const auto series = bars(false);
    const auto points = series->pointsData();
    // The indexes are passed in by hand here, which gives answers the six bars could not produce
    // themselves: index 9 lies outside points 0 to 5. In the last check 20 is the first sample of
    // bar 2 and 45 lies inside bar 4, so neither end is shifted.
    EXPECT_EQ(chartselectionmapping::selectionEndsForPointIndexes(points, {2, 3, 4}, 20, 45), std::nullopt);
    EXPECT_EQ(chartselectionmapping::selectionEndsForPointIndexes(points, {}, 20, 45), std::nullopt);
    EXPECT_EQ(chartselectionmapping::selectionEndsForPointIndexes(points, {2, 9}, 20, 95), std::nullopt);
    EXPECT_EQ(chartselectionmapping::selectionEndsForPointIndexes(points, {2, 4}, 20, 45), (SelectionEnds{2, 4}));
}

TEST(ChartSelections, AnActivitysSelectionReachesOnlyItsOwnSeries)
{
    const ScopedPreferredUnits metric(kUnitOptionsAllMetric);
    const auto heart = lineItem(KLHeartRateChartType);
    const auto speed = lineItem(KLSpeedChartType, KesaChartDisplayTypeBar);
    const auto bests = kindItem(KLBestPaceChartType, KesaChartItemKindBests);
    const auto pie = kindItem(KLHeartRateChartType, KesaChartItemKindDistribution);
    SelectionChart chart({heart, speed, bests, pie});
    const ActivityPtr a = run(600);
    const ActivityPtr b = run(600, true, true, 900000000.0);
    // The bests series draws on these segments. With them it has something to show, so its lack of
    // a selection later on is a real refusal and not the result of an empty series.
    for (const ActivityPtr& activity : {a, b})
        activity->setBestSegments(std::vector<KesaActivitySegmentPtr>{KesaActivitySegment::activitySegmentWithOfType(
            KesaActivitySegmentTypeMetricDistance, 1000.0, 300.0, 10, 350)});
    // The order is set before the chart is built; the lookups below rely on it, taking sub-series
    // 0 as A's and sub-series 1 as B's.
    a->setSelectionOrderIndex(0);
    b->setSelectionOrderIndex(1);
    chart.manager->setupChartForActivities({a, b});
    ASSERT_EQ(chart.main->data().size(), 4u);
    const auto heartA = chart.series(KLHeartRateChartType)->subSeries()[0];
    const auto heartB = chart.series(KLHeartRateChartType)->subSeries()[1];
    const auto speedA = chart.series(KLSpeedChartType)->subSeries()[0];
    const auto bestsA = chart.series(KLBestPaceChartType)->subSeries()[0];
    const auto pieA = chart.main->seriesWithId(QStringLiteral("CT:Heart Rate/Distribution"))->subSeries()[0];

    // As the coordinator mirrors a drag in A's heart-rate series: every other series of A.
    const platform::ObjectPtr id = newIdentifier();
    chart.manager->addOrUpdateSelectionWithId(id, heartA.get(), 100, 200, a);
    EXPECT_FALSE(chart.selectionIn(heartA, id)) << "the series it came from is left out";
    EXPECT_FALSE(chart.selectionIn(heartB, id));
    EXPECT_FALSE(chart.selectionIn(bestsA, id)) << "bests never take one";
    EXPECT_FALSE(chart.selectionIn(pieA, id)) << "distributions only in history charts";
    const auto split = chart.selectionIn(speedA, id);
    ASSERT_TRUE(split);
    // A bar covers many samples, so the selection is checked to enclose samples 100 to 200, not to
    // begin and end exactly there.
    EXPECT_LE(split->startChartPoint()->startIndex(), 100);
    EXPECT_GE(split->endChartPoint()->endIndex(), 200);

    // From the map: every series of A, moved where it is already there.
    chart.manager->addOrUpdateSelectionWithId(id, nullptr, 300, 400, a);
    // No source series is named this time, so the heart-rate line that was left out before now
    // takes the selection too. Its end falls exactly on sample 400, which the coarser bars cannot
    // promise.
    const auto line = chart.selectionIn(heartA, id);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->selectionIndexBoundary().second, 400);
    EXPECT_EQ(chart.selectionIn(speedA, id), split) << "the same selection, moved";
    // The track has 600 samples, 0 to 599, so 600 is the first index past it. The whole range is
    // refused, not cut down to 599.
    EXPECT_FALSE(chart.manager->addOrUpdateSelectionWithId(newIdentifier(), heartA, 10, 600, a))
        << "an end past the track sets nothing";

    // Removing it in A narrows nothing any more: the synchronised pie shows A's whole track.
    chart.manager->updateDistributionSeriesForActivity(a, 300, 400);
    EXPECT_EQ(pieA->distributionEndIndex(), 400);
    // One call has two effects: the selection leaves the series of A, and the pie that follows the
    // selection goes from the end 400 back to the full range 0 to 599.
    chart.manager->removeSelectionWithIds({id}, a);
    EXPECT_FALSE(chart.selectionIn(heartA, id));
    EXPECT_FALSE(chart.selectionIn(speedA, id));
    EXPECT_EQ(pieA->distributionStartIndex(), 0);
    EXPECT_EQ(pieA->distributionEndIndex(), 599);
}

TEST(ChartSelections, ARebuiltSeriesGetsItsSelectionsBackUnheard)
{
    const auto heart = lineItem(KLHeartRateChartType);
    const auto speed = lineItem(KLSpeedChartType, KesaChartDisplayTypeBar);
    SelectionChart chart({heart, speed});
    const ActivityPtr a = run(600);
    chart.manager->setupChartForActivities({a});
    const platform::ObjectPtr id = newIdentifier();
    const platform::ObjectPtr backwards = newIdentifier();
    chart.manager->addOrUpdateSelectionWithId(id, nullptr, 120, 260, a);
    chart.manager->addOrUpdateSelectionWithId(backwards, nullptr, 500, 330, a);
    // Reads the boundary at the moment of the call, so it serves after the rebuilds as well. The
    // series is looked up anew by its type each time, and the selection must exist because the
    // result is dereferenced.
    const auto before = [&](const platform::ObjectPtr& which, KLChartType type) {
        return chart.selectionIn(chart.series(type), which)->selectionIndexBoundary();
    };
    const auto lineRange = before(id, KLHeartRateChartType);
    const auto barRange = before(id, KLSpeedChartType);
    const auto backRange = before(backwards, KLSpeedChartType);
    // Makes sure that the bars really run from a higher to a lower index before the rebuild;
    // otherwise the comparison afterwards would say nothing about direction.
    ASSERT_GT(backRange.first, backRange.second);
    EXPECT_GT(chart.coordinator->heard, 0) << "an unblocked coordinator hears the selections made";
    // Creating the selections has already raised the counters. Clearing them here makes the later
    // checks speak of the rebuilds alone.
    chart.coordinator->heard = 0;
    chart.coordinator->locks = 0;

    heart->setValueType(KesaChartValueTypeMaximum); // rebuilds the heart-rate series
    // Assigning the split index its own value leaves the bars as they are, so the ranges recorded
    // above still apply to the series rebuilt by the next line.
    speed->setBarSplitIndex(speed->barSplitIndex());
    speed->setValueType(KesaChartValueTypeMaximum);
    EXPECT_EQ(before(id, KLHeartRateChartType), lineRange);
    EXPECT_EQ(before(id, KLSpeedChartType), barRange);
    EXPECT_EQ(before(backwards, KLSpeedChartType), backRange) << "still running backwards";
    EXPECT_EQ(chart.coordinator->heard, 0) << "nothing reaches the map a second time";
    // Two series are rebuilt, each restoring its selections under a lock. The lower bound leaves
    // room for a setter that causes more than one rebuild.
    EXPECT_GE(chart.coordinator->locks, 2);
    EXPECT_FALSE(chart.coordinator->blocked);

    // A coordinator blocked by its owner stays blocked.
    chart.coordinator->lockSelections();
    // The test holds the block itself now. As the lock does not count its calls, a rebuild that
    // unlocked unconditionally would end this block too and the next check would fail.
    heart->setValueType(KesaChartValueTypeAverage);
    EXPECT_TRUE(chart.coordinator->blocked);
    EXPECT_EQ(before(id, KLHeartRateChartType), lineRange);
}

TEST(ChartSelections, QuickMetricsOfARangeAsTheBubbleShowsThem)
{
    ManagedChart chart({lineItem(KLHeartRateChartType)});
    const ActivityPtr a = run(600);
    chart.manager->setupChartForActivities({a});
    // A second controller outside the chart computes the same range, so the manager's answer is
    // compared with its source instead of with texts written down here.
    KesaQuickMetricsController direct(nullptr);
    direct.setActivity(a);
    const platform::ValueArray lines = chart.manager->quickMetricsForActivity(a, 20, 300);
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(lines, direct.quickMetricsFromIndex(20, 300, false));
    // Valid indexes are 0 to 599. An end at 600, a negative start and a null activity are all
    // answered with an empty list.
    EXPECT_TRUE(chart.manager->quickMetricsForActivity(a, 20, 600).empty()) << "past the track";
    EXPECT_TRUE(chart.manager->quickMetricsForActivity(a, -1, 20).empty());
    EXPECT_TRUE(chart.manager->quickMetricsForActivity(nullptr, 0, 20).empty());
}
