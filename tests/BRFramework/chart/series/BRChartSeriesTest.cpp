/*
 * Checks how a chart series keeps its statistics, point array, links and zones correct while its
 * content changes. Points go in one at a time, as a whole array or as secondary values, and the
 * tests then read extremes, sums, averages and value counts back. Parents and sub-series are
 * checked together, because a point added to an attached sub-series is also noted in its parent.
 * The remaining tests cover which state survives clearing, who owns the links, and what reads
 * outside the points return.
 */
#include "BRFramework/chart/series/BRChartSeries.h"

#include "BRFramework/chart/series/ChartSeriesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace charttest;

namespace {
// Compared exactly with ==, as the sentinels are stored values and not computed ones.
const double kLargestValue = std::numeric_limits<double>::max();
} // namespace

TEST(BRChartSeries, StatisticsStartAtTheSentinelsAndFollowEachPoint)
{
    BRChartSeries s;
    EXPECT_EQ(s.minPointValue(), kLargestValue);
    EXPECT_EQ(s.maxPointValue(), -kLargestValue);
    // The two sums start at sentinels like the extremes, so the first real value must replace
    // them. Adding -1 to the largest double would leave it unchanged.
    EXPECT_EQ(s.negativePointValuesSum(), kLargestValue);
    EXPECT_EQ(s.positivePointValuesSum(), -kLargestValue);
    EXPECT_EQ(s.averageValue(), 0);

    // An all-NaN point moves no extreme but its units count in the average.
    s.addPoint(point({kNaN}, 2));
    EXPECT_EQ(s.minPointValue(), kLargestValue);
    EXPECT_EQ(s.maxPointValue(), -kLargestValue);
    EXPECT_EQ(s.averageValue(), 0);
    s.addPoint(point({4, -1}, 2));
    EXPECT_EQ(s.minPointValue(), -1);
    EXPECT_EQ(s.maxPointValue(), 4);
    EXPECT_EQ(s.negativePointValuesSum(), -1);
    EXPECT_EQ(s.positivePointValuesSum(), 4);
    // The second point sums to 4 - 1 = 3 and is 2 units wide, giving 6. Dividing by all 4 units,
    // those of the NaN point included, gives 1.5.
    EXPECT_EQ(s.averageValue(), 3.0 * 2 / 4);
    EXPECT_EQ(s.subTotalUnits(), 4);
    EXPECT_EQ(s.count(), 2);
    EXPECT_EQ(s.pointsData()[1].pointIndex(), 1);
    // A point without any value counts as 0 for both extremes.
    s.addPoint(point({}, 1));
    // The 0 lies between -1 and 4, so neither extreme moves here.
    EXPECT_EQ(s.minPointValue(), -1);
    EXPECT_EQ(s.maxPointValue(), 4);
    EXPECT_EQ(s.maximumNumberOfValuesInPoints(), 2);
}

// Many points handed over whole are noted as the same points added one at a time are, to the bit:
// extremes, sums, units, the average, and the parent's statistics of a sub-series.
TEST(BRChartSeries, PointsHandedOverWholeGiveTheStatisticsOfPointsAddedOneByOne)
{
    std::vector<BRChartPoint> points;
    // Every 37th first value, starting at i = 5, is NaN beside a finite second value. The uneven
    // fractions and widths make the sums depend on the order of addition, so a different order
    // could show in the last bits.
    for (int i = 0; i < 500; ++i)
        points.push_back(point({i % 37 == 5 ? kNaN : std::sin(i * 0.37) * 80.0 + i * 0.013, double(i % 3) - 0.7},
                               0.3 + (i % 7) * 0.11, i));
    // The vectors are compared with ==, which allows no rounding difference and also fails if a
    // statistic is NaN, since NaN equals nothing.
    const auto statistics = [](const BRChartSeries& s) {
        return std::vector<double>{s.minPointValue(),
                                   s.maxPointValue(),
                                   s.negativePointValuesSum(),
                                   s.positivePointValuesSum(),
                                   s.averageValue(),
                                   s.subTotalUnits(),
                                   double(s.maximumNumberOfValuesInPoints())};
    };
    BRChartSeries whole, oneByOne;
    auto wholeParent = std::make_shared<BRChartSeries>(), oneByOneParent = std::make_shared<BRChartSeries>();
    auto wholeSub = std::make_shared<BRChartSeries>(), oneByOneSub = std::make_shared<BRChartSeries>();
    // Both sub-series are attached while empty, because a parent does not note points that were
    // there before.
    wholeParent->addSubSeries(wholeSub);
    oneByOneParent->addSubSeries(oneByOneSub);
    whole.addPoints(points);
    wholeSub->addPoints(points);
    for (const BRChartPoint& p : points) {
        oneByOne.addPoint(p);
        oneByOneSub->addPoint(p);
    }
    EXPECT_EQ(statistics(whole), statistics(oneByOne));
    EXPECT_EQ(statistics(*wholeSub), statistics(*oneByOneSub));
    EXPECT_EQ(wholeParent->averageValue(), oneByOneParent->averageValue());
    EXPECT_EQ(wholeParent->maxPointValue(), oneByOneParent->maxPointValue());
    // Guards against a match that would hold merely because neither side had noted anything.
    EXPECT_NE(whole.averageValue(), 0.0);
}

TEST(BRChartSeries, SubSeriesFilledAfterAttachingUpdateTheParentOnly)
{
    auto parent = std::make_shared<BRChartSeries>();
    auto early = series({100});
    parent->addSubSeries(early); // filled before: not noted in the parent
    auto late = std::make_shared<BRChartSeries>();
    parent->addSubSeries(late);
    late->addPoint(point({5}));
    // The 100 in the early sub-series is missing from the parent, while the 5 added after
    // attaching is there. The parent's own count stays 0, as it notes values without taking over
    // the points.
    EXPECT_EQ(parent->maxPointValue(), 5);
    EXPECT_EQ(parent->count(), 0);
    EXPECT_EQ(late->superSeries(), parent.get());
    EXPECT_EQ(late->drawData(), parent->drawData());

    // Extents come from the sub-series alone, the end never below 0.
    parent->setUnitStartValue(-50);
    // With these values the parent would give quite different extents, so the results below show
    // that they are ignored while sub-series exist.
    parent->setUnitValue(1000);
    early->setUnitStartValue(-30);
    early->setUnitValue(2);
    late->setUnitStartValue(-20);
    late->setUnitValue(1);
    // The early series runs from -30 to -30 + 1 * 2 = -28, the late one from -20 to -19. The
    // smallest start is -30; the largest end, -19, is raised to 0.
    EXPECT_EQ(parent->xStartValue(), -30);
    EXPECT_EQ(parent->xEndValue(), 0);
    late->setUnitValue(40);
    // The late series now ends at -20 + 1 * 40 = 20, which is above 0 and so stands as it is.
    EXPECT_EQ(parent->xEndValue(), 20);
    // Each sub-series is one unit wide and the parent answers 1, not 2: their widths are not added
    // up.
    EXPECT_EQ(parent->totalUnits(), 1);
    early->addPoint(point({1, 2, 3}, 4));
    EXPECT_EQ(parent->maximumNumberOfValuesInPoints(), 3);
    // Index 1 exists in the early series alone, with 4 units. Index 7 exists in neither and gives
    // 0.
    EXPECT_EQ(parent->maximumPointUnitsAtIndex(1), 4);
    EXPECT_EQ(parent->maximumPointUnitsAtIndex(7), 0);
}

TEST(BRChartSeries, ClearKeepsSubSeriesAndSettings)
{
    auto parent = std::make_shared<BRChartSeries>();
    auto sub = series({1, 2});
    parent->addSubSeries(sub);
    // Parent and sub-series get the same settings, so the loop after clear() can show that
    // clearing reaches down to the sub-series.
    for (auto* s : {parent.get(), sub.get()}) {
        s->addColor(platform::Color::calibratedWhite(0.1));
        s->setValueNames({QStringLiteral("a")});
        s->setAxisPoints(series({9}));
        s->setTitle(QStringLiteral("Heart rate"));
    }
    parent->clear();
    ASSERT_EQ(parent->subSeries().size(), 1u);
    for (auto* s : {parent.get(), sub.get()}) {
        EXPECT_EQ(s->count(), 0);
        EXPECT_TRUE(s->chartColors().empty());
        EXPECT_TRUE(s->valueNames().isEmpty());
        EXPECT_FALSE(s->axisPoints());
        EXPECT_EQ(s->title(), QStringLiteral("Heart rate"));
        EXPECT_EQ(s->maxPointValue(), -kLargestValue);
        EXPECT_EQ(s->subTotalUnits(), 0);
    }
}

TEST(BRChartSeries, TakePointsHandsOutTheArrayAndLeavesAnEmptySeries)
{
    auto taken = series({4, 7, 5});
    // The address is noted before the points are taken. If it is the same afterwards, the array
    // was moved out and not copied.
    const BRChartPoint* array = taken->pointsData().data();
    std::vector<BRChartPoint> points = taken->takePoints();
    EXPECT_EQ(points.data(), array);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].valueAtIndex(0), 7);
    EXPECT_EQ(taken->count(), 0);
    EXPECT_EQ(taken->maxPointValue(), -kLargestValue);
    EXPECT_EQ(taken->subTotalUnits(), 0);
    // Filled again from the same array (cleared, capacity kept), it counts only the new points.
    points.clear();
    // The cleared vector still has room for three points, so this does not reallocate and the
    // address stays comparable.
    points.push_back(BRChartPoint::chartDataPointWithValue(2, QString(), 1.0, 0, 0));
    taken->addPoints(std::move(points));
    EXPECT_EQ(taken->pointsData().data(), array);
    EXPECT_EQ(taken->count(), 1);
    // The earlier maximum of 7 must not survive; the statistics start afresh when the points are
    // taken.
    EXPECT_EQ(taken->maxPointValue(), 2);
}

TEST(BRChartSeries, ColoursIdentifierAndZones)
{
    BRChartSeries s;
    EXPECT_FALSE(s.chartColor());
    s.addColor(platform::Color::calibratedWhite(0.1));
    s.addColor(platform::Color::calibratedWhite(0.9));
    // With several colours added, the last one is the current one.
    EXPECT_EQ(s.chartColor(), platform::Color::calibratedWhite(0.9));

    s.setTitle(QStringLiteral("Pace"));
    // No identifier was set, so the title stands in for it.
    EXPECT_EQ(s.identifier(), QStringLiteral("Pace"));
    EXPECT_EQ(BRChartSeries::seriesWithIdentifier(QStringLiteral("hr"))->identifier(), QStringLiteral("hr"));

    s.addZone(QStringLiteral("10"), std::nullopt, 10);
    s.addZone(QStringLiteral("20"), std::nullopt, 20);
    s.addZone(QStringLiteral("30"), std::nullopt, 30);
    struct Case {
        double value;
        bool mirror;
        const char* zone; // nullptr: none
    };
    // Upper bounds are inclusive: 10 is still in zone 10, and 15 falls in zone 20. Without
    // mirroring, -15 lies below the first bound and lands in zone 10; with it, -15 is looked up as
    // 15. Values beyond 30 on either side, and NaN, have no zone.
    const Case cases[] = {{15, false, "20"}, {10, false, "10"}, {35, false, nullptr}, {kNaN, false, nullptr},
                          {-15, true, "20"}, {-15, false, "10"}, {-35, true, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << (c.mirror ? " mirrored" : ""));
        s.setZonesMirrorNegative(c.mirror);
        const BRChartDataPointsZone* zone = s.zoneOfValue(c.value);
        if (c.zone) {
            ASSERT_TRUE(zone);
            EXPECT_EQ(zone->name, QString::fromLatin1(c.zone));
        } else {
            EXPECT_FALSE(zone);
        }
    }
    s.clearZones();
    EXPECT_TRUE(s.zones().empty());
    // The last case left mirroring on, so clearing the zones must have switched it off.
    EXPECT_FALSE(s.zonesMirrorNegative());
}

// The decisions on faults: stale caches, dangling links and reads past a list.
TEST(BRChartSeries, SecondaryPointsRefreshTheValueCount)
{
    auto s = series({1, 2, 3});
    EXPECT_EQ(s->maximumNumberOfValuesInPoints(), 1); // now cached
    // The lists are matched to points by index. Point 1 becomes {2, 20, 21}, which raises the
    // count to three; point 2 has no partner in the list.
    s->addSecondaryPoints({point({10}), point({20, 21})});
    EXPECT_EQ(s->maximumNumberOfValuesInPoints(), 3);
    EXPECT_EQ(s->pointsData()[1].valueAtIndex(2), 21);
    EXPECT_TRUE(std::isnan(s->pointsData()[2].valueAtIndex(1))); // beyond the list: one NaN
    EXPECT_EQ(s->maxPointValue(), 21);
}

// The count is noted as points are taken over or smoothed, and must follow every later change.
TEST(BRChartSeries, ValueCountFollowsEveryChangeOfThePoints)
{
    BRChartSeries s;
    // The NaN still takes a place in the point, so each of these points counts as having two
    // values.
    const auto twoValued = [] {
        std::vector<BRChartPoint> points;
        for (int i = 0; i < 5; ++i) points.push_back(point({double(i), kNaN}, 1.0 + i));
        return points;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        int64_t count;
    };
    // The steps share one series and depend on their order. Each step that expects a smaller count
    // follows one that empties the series, as the count is a maximum over the points present.
    const std::vector<Step> steps = {
        {"taken over", [&] { s.addPoints(twoValued()); }, 2},
        {"smoothed",
         [&] {
             // The preparation has to come before the smoothing is applied.
             s.prepareForApplyingRollingInterpolation();
             s.applyRollingInterpolationUsingWidth(2.0, true);
         },
         2},
        {"taken away", [&] { (void)s.takePoints(); }, 0},
        {"one value each",
         [&] {
             s.addPoints({point({1}), point({2})});
         },
         1},
        {"cleared", [&] { s.clear(); }, 0},
        {"two again", [&] { s.addPoints(twoValued()); }, 2},
        {"emptied", [&] { s.removeAllPoints(); }, 0},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(s.maximumNumberOfValuesInPoints(), step.count) << step.what;
    }
    // A series that becomes a parent counts its sub-series' values, not its own.
    s.addPoints({point({1})});
    EXPECT_EQ(s.maximumNumberOfValuesInPoints(), 1);
    auto sub = std::make_shared<BRChartSeries>();
    sub->addPoints(twoValued());
    // The sub-series was filled before attaching, so the parent cannot have noted its points and
    // must get the count from the sub-series itself.
    s.addSubSeries(sub);
    EXPECT_EQ(s.maximumNumberOfValuesInPoints(), 2);
}

TEST(BRChartSeries, LinksToParentAndDelegateCannotDangle)
{
    auto sub = series({1});
    auto parent = std::make_shared<BRChartSeries>();
    parent->addSubSeries(sub);
    // This drops the last owner of the parent. The sub-series lives on and must find its link back
    // emptied.
    parent.reset();
    EXPECT_EQ(sub->superSeries(), nullptr);
    sub->addPoint(point({2})); // would note the point in a dead parent

    auto other = std::make_shared<BRChartSeries>();
    other->addSubSeries(sub);
    int notices = 0;
    // Observed after the sub-series was added, so the single notice expected below belongs to the
    // removal.
    auto observer = other->addObserver([&](const auto&...) { ++notices; }, QStringLiteral("subSeries"));
    other->removeSubSeries();
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(other->subSeries().empty());
    EXPECT_EQ(sub->superSeries(), nullptr);
    other->removeObserver(observer.get());

    // The empty overrides just make the interface instantiable; the test is about the delegate's
    // lifetime and calls none of them.
    struct Delegate : BRChartSeriesDelegate {
        void chartSeriesDidAddSelection(BRChartSeries&, const std::shared_ptr<BRChartSeriesSelection>&,
                                        const BRChartSeriesSelectionList&) override {}
        void chartSeriesDidUpdateSelection(BRChartSeries&, const std::shared_ptr<BRChartSeriesSelection>&,
                                           const BRChartSeriesSelectionList&) override {}
        void chartSeriesWillRemoveAllSelections(const BRChartSeriesSelectionList&) override {}
        platform::ValueArray chartSeriesNeedsMetricsForSelection(BRChartSeries&, const BRChartSeriesSelection&) override
        {
            return {};
        }
    };
    auto delegate = std::make_shared<Delegate>();
    sub->setDelegate(delegate);
    EXPECT_EQ(sub->delegate(), delegate);
    // The series does not keep its delegate alive, so releasing it here clears the link.
    delegate.reset();
    EXPECT_EQ(sub->delegate(), nullptr);
}

TEST(BRChartSeries, ReadsOutsideThePointsAreCheckedAndMissingValuesAreNaN)
{
    auto s = series({1, 2});
    EXPECT_EQ(s->pointAtIndex(-1), nullptr);
    EXPECT_EQ(s->pointAtIndex(2), nullptr);
    ASSERT_NE(s->pointAtIndex(1), nullptr);
    EXPECT_EQ(s->pointAtIndex(1)->valueAtIndex(0), 2);
    // An index past the two points is refused with false.
    EXPECT_FALSE(s->setPointIsSelectionStartOrEnd(5, true));

    EXPECT_EQ(s->totalValueSumAtValueIndex(0), 3);
    EXPECT_TRUE(std::isnan(s->totalValueSumAtValueIndex(1))); // no point has a second value
    s->addPoint(point({kNaN}));
    // One NaN makes the whole sum NaN; it is not skipped to give 3 again.
    EXPECT_TRUE(std::isnan(s->totalValueSumAtValueIndex(0)));
}
