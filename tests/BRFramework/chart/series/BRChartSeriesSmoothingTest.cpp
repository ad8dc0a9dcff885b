#include "BRFramework/chart/series/BRChartSeries.h"

#include "BRFramework/chart/series/ChartSeriesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace charttest;

namespace {

std::vector<double> values(const BRChartSeries& s, int64_t valueIndex = 0)
{
    std::vector<double> v;
    for (const auto& p : s.pointsData()) v.push_back(p.valueAtIndex(valueIndex));
    return v;
}

void smooth(BRChartSeries& s, double width)
{
    s.prepareForApplyingRollingInterpolation();
    s.applyRollingInterpolationUsingWidth(width, true);
}

} // namespace

TEST(BRChartSeriesSmoothing, UnitWeightedWindowAndStatistics)
{
    auto s = series({0, 10, 20});
    smooth(*s, 1);
    // Point 0 averages itself and its right neighbour, point 1 all three, point 2 its left one.
    EXPECT_EQ(values(*s), (std::vector<double>{5, 10, 15}));
    EXPECT_EQ(s->maxPointValue(), 15);
    EXPECT_EQ(s->minPointValue(), 5);
    EXPECT_EQ(s->subTotalUnits(), 3);
}

TEST(BRChartSeriesSmoothing, ResmoothingStartsFromTheOriginalValues)
{
    const std::vector<double> original{3, 8, 1, 9, 4, 4, 7, 2, 6, 5};
    auto twice = series(original);
    smooth(*twice, 3);
    smooth(*twice, 1);
    auto once = series(original);
    smooth(*once, 1);
    EXPECT_EQ(values(*twice), values(*once));

    smooth(*twice, 0); // width 0 only restores
    EXPECT_EQ(values(*twice), original);
    EXPECT_EQ(twice->maxPointValue(), 9);
}

TEST(BRChartSeriesSmoothing, InteriorGapsAreFilledEdgesStayNaN)
{
    auto s = series({kNaN, 1, 2, kNaN, kNaN, 5, 6, kNaN});
    smooth(*s, 2);
    const std::vector<double> v = values(*s);
    EXPECT_TRUE(std::isnan(v[0]));
    EXPECT_TRUE(std::isnan(v[7]));
    for (int i = 1; i <= 6; ++i) EXPECT_FALSE(std::isnan(v[size_t(i)])) << i;
    EXPECT_GT(v[3], 1);
    EXPECT_LT(v[4], 6);
}

TEST(BRChartSeriesSmoothing, PointSumFlagSmoothsTheSumIntoEveryValueIndex)
{
    auto s = std::make_shared<BRChartSeries>();
    for (double v : {1.0, 2.0, 3.0}) s->addPoint(point({v, v}));
    s->setUsePointSumForRollingInterpolation(true);
    smooth(*s, 1);
    // Sums 2, 4, 6 smoothed as in the single-value case.
    EXPECT_EQ(values(*s, 0), (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(values(*s, 1), (std::vector<double>{3, 4, 5}));
}

TEST(BRChartSeriesSmoothing, ParentSmoothsEachSubSeriesAndCollectsTheirStatistics)
{
    auto parent = std::make_shared<BRChartSeries>();
    auto a = series({0, 10, 20});
    auto b = series({100});
    parent->addSubSeries(a);
    parent->addSubSeries(b); // filled before attaching: smoothing notes its point in the parent
    smooth(*parent, 1);
    EXPECT_EQ(values(*a), (std::vector<double>{5, 10, 15}));
    EXPECT_EQ(parent->maxPointValue(), 100);
    EXPECT_EQ(parent->minPointValue(), 5);
}
