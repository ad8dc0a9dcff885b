#include "BRFramework/chart/series/BRChartSeries.h"

#include "BRFramework/chart/series/ChartSeriesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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

namespace {

// A long jagged line of uneven point widths (some of none) with NaN runs at both ends and inside.
std::shared_ptr<BRChartSeries> smoothedJaggedSeries(int64_t count, bool twoValues)
{
    auto s = std::make_shared<BRChartSeries>();
    uint32_t state = 12345;
    const auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
    std::vector<BRChartPoint> points;
    for (int64_t i = 0; i < count; ++i) {
        const bool gap = i < 5 || i >= count - 4 || (i >= 40 && i < 47);
        const double value = gap ? kNaN : double(next() % 20000) / 7.0 - 300.0;
        const double units = (i % 17 == 3) ? 0.0 : 0.25 + double(next() % 8) * 0.125;
        std::vector<double> values{value};
        if (twoValues) values.push_back(gap ? kNaN : double(next() % 900) / 3.0);
        points.push_back(point(values, units, i));
    }
    s->addPoints(std::move(points));
    return s;
}

// Every bit of every value (current and kept original) and of the statistics, folded together.
uint64_t smoothingFingerprint(const BRChartSeries& s)
{
    uint64_t hash = 1469598103934665603ull;
    const auto add = [&hash](double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i) hash = (hash ^ ((bits >> (8 * i)) & 0xff)) * 1099511628211ull;
    };
    for (const BRChartPoint& p : s.pointsData()) {
        for (const BRChartDataPointValue& v : p.pointValues()) {
            add(v.value);
            add(v.originalValue().value_or(-1.5));
        }
    }
    for (double v : {s.minPointValue(), s.maxPointValue(), s.negativePointValuesSum(), s.positivePointValuesSum(),
                     s.averageValue(), s.subTotalUnits(), double(s.maximumNumberOfValuesInPoints())})
        add(v);
    return hash;
}

} // namespace

// Smoothing gives, to the bit, the values and statistics it gave when this was written, whether
// once or again from the original values, of one value a point or two, or of the points' sums.
TEST(BRChartSeriesSmoothing, LongJaggedLineToTheBit)
{
    struct Case {
        const char* what;
        bool twoValues, pointSum;
        std::vector<double> widths;
        uint64_t expected;
    };
    const std::vector<Case> cases = {
        {"one value, once", false, false, {3.0}, 13100755756075742270ull},
        {"one value, again and restored", false, false, {7.5, 1.25, 0.0}, 15429698294759526448ull},
        {"one value, again", false, false, {0.0, 40.0, 2.0}, 7093797359780879337ull},
        {"one value, a narrow window after a wide one", false, false, {3.0, 0.5}, 9641335480428667979ull},
        {"two values", true, false, {3.0, 0.5}, 16783575013938674313ull},
        {"point sums", true, true, {2.0}, 8879007206224004950ull},
        {"point sums of one value", false, true, {2.0, 0.75}, 5632780034378811027ull},
    };
    for (const Case& c : cases) {
        auto s = smoothedJaggedSeries(400, c.twoValues);
        s->setUsePointSumForRollingInterpolation(c.pointSum);
        for (double width : c.widths) smooth(*s, width);
        EXPECT_EQ(smoothingFingerprint(*s), c.expected) << c.what;
    }
}
