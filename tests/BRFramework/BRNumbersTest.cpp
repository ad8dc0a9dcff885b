/*
 * Pins the rounding, easing and comparison helpers with tables of inputs and exact results. Most
 * tests loop over a local table, make one call per row and stream the input into the failure
 * message, so a failing row can be told from its neighbours. The tests share no state and can run
 * in any order. The rows sit near the points where a result jumps, so a changed threshold shows up
 * here first.
 */
#include "BRFramework/BRNumbers.h"

#include <gtest/gtest.h>

#include <limits>

TEST(BRNumbers, OrderOfMagnitudeAndSignificantDigits)
{
    // The sign is ignored (-2500 gives 3), and the result steps up exactly at the power: 99 gives
    // 1, 100 gives 2.
    struct Case { double x, e; };
    for (auto c : {Case{0.5, -1}, Case{1, 0}, Case{99, 1}, Case{100, 2}, Case{0.1, -2}, Case{-2500, 3}})
        EXPECT_EQ(BROrderOfMagnitude(c.x), c.e) << c.x;

    // Without a digit count four digits are kept. A half goes away from zero: 12.345 becomes 12.35
    // and -12.345 becomes -12.35.
    EXPECT_DOUBLE_EQ(BRRoundToSignificantDigits(12.345), 12.35);
    EXPECT_DOUBLE_EQ(BRRoundToSignificantDigits(-12.345), -12.35);
    EXPECT_DOUBLE_EQ(BRRoundToSignificantDigits(0.5), 0.5);
    EXPECT_DOUBLE_EQ(BRRoundToSignificantDigits(123456), 123500);
}

TEST(BRNumbers, NiceSteps)
{
    // Without quarters the steps are 1, 2, 5 and 10 times a power of ten, so 3.4 gives 5. With
    // them 2.5 and 7.5 join in: 3.4 gives 2.5, 849 gives 750 and 850 already 1000. Zero stays zero
    // and the sign is kept.
    struct Case { double x; bool quarters; double step; };
    const Case cases[] = {
        {0, false, 0},     {0, true, 0},       {-3, false, -5},    {2.4, true, 2},     {3.4, true, 2.5},
        {3.4, false, 5},   {80, true, 75},     {80, false, 100},   {8, true, 10},      {0.8, true, 1},
        {9.99, false, 10}, {0.1, false, 0.1},  {11.79, true, 10},  {0.34, true, 0.25}, {1.5, false, 2},
        {7.49, false, 5},  {850, true, 1000},  {849, true, 750},   {-80, true, -75},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(BRNiceStep(c.x, c.quarters), c.step) << c.x << " " << c.quarters;
    EXPECT_DOUBLE_EQ(BRNiceStepWithQuarters(3.4), 2.5);
    // The magnitude does not fall below 1, so 0.3 becomes 1 rather than a fraction.
    EXPECT_DOUBLE_EQ(BRNiceIntegerStep(0.3), 1);
    EXPECT_DOUBLE_EQ(BRNiceIntegerStep(-0.3), -1);
    EXPECT_DOUBLE_EQ(BRNiceIntegerStep(37), 50);
}

TEST(BRNumbers, NiceTimeSteps)
{
    // Up to a minute the value goes up to the next of 5, 15, 30 and 60 (5.1 gives 15). Beyond it
    // the nearer step wins: 61 falls back to 60, 90 goes on to 120. Zero still gives the smallest
    // step, 5.
    struct Case { double seconds, step; };
    const Case cases[] = {{5, 5},     {5.1, 15},  {15, 15},   {30, 30},     {31, 60},      {60, 60},
                          {-20, -30}, {90, 120},  {61, 60},   {7200, 7200}, {3601, 3600},  {5400, 7200},
                          {0, 5},     {1200, 1200}, {-7200, -7200}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(BRNiceTimeStep(c.seconds), c.step) << c.seconds;
}

TEST(BRNumbers, ReadableValuesRoundDown)
{
    // Below 100 the value drops to a multiple of half its leading unit (37 to 35, 1.89 to 1.5);
    // 234 and 1234 keep two digits instead. Negative values move towards zero.
    struct Case { double x, readable; };
    const Case cases[] = {{1234, 1200}, {99.9, 95}, {37, 35}, {3.2, 3},   {0.37, 0.35},
                          {1.89, 1.5},  {85.5, 85}, {234, 230}, {-37, -35}, {100, 100}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(BRRoundDownToReadableValue(c.x), c.readable) << c.x;
    // The readable value 1.5 then loses its fraction, which leaves 1.
    EXPECT_EQ(BRTruncatedReadableValue(1.89), 1);
    EXPECT_EQ(BRTruncatedReadableValue(-37), -35);
}

TEST(BRNumbers, DurationsRoundDown)
{
    // The step grows with the length: 170 drops to 165 (15 seconds), 700 to 660 (a minute), 19080
    // to 18000. Anything under 15 seconds becomes 0, and negative durations move towards zero.
    struct Case { double seconds, rounded; };
    const Case cases[] = {
        {125, 120},  {170, 165},  {60, 45},     {700, 660},     {600, 600},     {599, 585},   {14, 0},
        {15, 15},    {44.9, 30},  {3600, 3600}, {19080, 18000}, {9720, 9000},   {-170, -165}, {0, 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(BRRoundDownDuration(c.seconds), c.rounded) << c.seconds;
}

TEST(BRNumbers, RubberBandIsAQuarterSineCutToWholeNumbers)
{
    // The damping length is the extent less the maximum, here 60 - 15 = 45. Half of it, 22.5,
    // gives 15 x sin(45°) = 10.6, cut to 10; from 45 on the result stays at 15.
    struct Case { double offset, maxOffset, extent, result; };
    const Case cases[] = {
        {0, 15, 60, 0},      {45, 15, 60, 15},    {100, 15, 60, 15},  {22.5, 15, 60, 10},
        {-22.5, 15, 60, -10}, {-100, 15, 60, -15}, {60, 10, 70, 10},  // reaches the maximum at 6 x max
        // extent below twice the maximum: the maximum is the damping length
        {10, 10, 15, 10},    {5, 10, 15, 7},       {-5, 10, 15, -7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BRRubberBandOffset(c.offset, c.maxOffset, c.extent), c.result) << c.offset << " " << c.extent;
}

TEST(BRNumbers, ClampAndComparisons)
{
    EXPECT_EQ(BRClamp(5, 0, 1), 1);
    EXPECT_EQ(BRClamp(-1, 0, 1), 0);
    EXPECT_EQ(BRClamp(0.5, 0, 1), 0.5);
    EXPECT_EQ(BRClamp(0.5, 2, 1), 1); // lo above hi: hi wins

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(BRCompareDoubles(1, 2), -1);
    EXPECT_EQ(BRCompareDoubles(2, 1), 1);
    EXPECT_EQ(BRCompareDoubles(2, 2), 0);
    // Both < and > are false for NaN, so 0 means "neither smaller nor larger" and does not prove
    // equality.
    EXPECT_EQ(BRCompareDoubles(nan, 1), 0);
    EXPECT_EQ(BRCompareDoubles(1, nan), 0);

    const int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(BRCompareIntegers(3, 7), -1);
    EXPECT_EQ(BRCompareIntegers(7, 3), 1);
    EXPECT_EQ(BRCompareIntegers(7, 7), 0);
    // Values far apart keep their order (a plain difference would wrap around).
    EXPECT_EQ(BRCompareIntegers(lo, 1), -1);
    EXPECT_EQ(BRCompareIntegers(hi, -1), 1);
    EXPECT_EQ(BRCompareLongs(lo, hi), -1);
}

TEST(BRNumbers, CubicBezierValueHitsItsEnds)
{
    EXPECT_DOUBLE_EQ(BRCubicBezierValue(0, 1, 2, 3, 4), 1);
    EXPECT_DOUBLE_EQ(BRCubicBezierValue(1, 1, 2, 3, 4), 4);
    // At the middle the weights are 1/8, 3/8, 3/8 and 1/8, so 0, 0, 1, 1 gives 3/8 + 1/8 = 0.5.
    EXPECT_DOUBLE_EQ(BRCubicBezierValue(0.5, 0, 0, 1, 1), 0.5);
}
