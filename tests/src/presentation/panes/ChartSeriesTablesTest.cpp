/*
 * Checks the two lookups behind a chart series: the unit label of a chart type, and the scale and
 * step of the x axis for a basis. Both are called as plain functions with their whole input as
 * arguments, so the tests need no chart or document and no order of calls. The label test walks
 * the range of type numbers against a map in which a missing entry means an empty label. The axis
 * test runs a table of basis, unit system and split and compares the resulting fields one by one.
 */
#include "src/presentation/panes/ChartSeriesTables.h"

#include <gtest/gtest.h>
#include <map>

using namespace chartseriestables;

namespace {

// Every unit metric, durations as clock texts.
constexpr int64_t kMetric = kUnitOptionMetricDistance | kUnitOptionMetricSpeed | kUnitOptionMetricElevation
                            | kUnitOptionMetricTemperature | kUnitOptionMetricWeight;

} // namespace

TEST(ChartSeriesTables, UnitLabelOfEveryChartType)
{
    // The expected names come from the same unit table with the same options, so the test checks
    // which unit is picked and not how it is spelled.
    const QString speed = units::unitName(UnitName::Speed, kMetric);
    const QString knots = units::unitName(UnitName::NauticalSpeed, kMetric);
    const QString distance = units::unitName(UnitName::Distance, kMetric);
    const QString nauticalDistance = units::unitName(UnitName::NauticalDistance, kMetric);
    const QString pace = units::unitName(UnitName::Pace, kMetric);
    const QString small = units::unitName(UnitName::SmallDistance, kMetric);
    const QString temperature = units::unitName(UnitName::Temperature, kMetric);
    const QString swimPace = units::unitName(UnitName::SwimPace, kMetric);
    const QString weight = units::unitName(UnitName::Weight, kMetric);
    const QString cholesterol = units::unitName(UnitName::Cholesterol, kMetric);
    const QString sugar = units::unitName(UnitName::BloodSugar, kMetric);
    // If these names were equal, the nautical column could not tell a right choice from a wrong
    // one.
    ASSERT_NE(speed, knots);
    ASSERT_NE(distance, nauticalDistance);

    // type: (label, label for a nautical activity); types left out have no label.
    // clang-format off
    const std::map<int, std::pair<QString, QString>> expected = {
        {0, {speed, knots}},        {1, {pace, pace}},          {2, {"h:m:s", "h:m:s"}},
        {3, {distance, nauticalDistance}},                      {4, {small, small}},
        {5, {small, small}},        {6, {"bpm", "bpm"}},        {7, {"rpm", "rpm"}},
        {8, {"W", "W"}},            {9, {"kcal", "kcal"}},      {10, {"%", "%"}},
        {11, {small, small}},       {12, {small, small}},       {13, {small, small}},
        {15, {"kJ", "kJ"}},         {16, {temperature, temperature}},                {17, {"bpms", "bpms"}},
        {19, {speed, speed}},       {20, {pace, pace}},         {21, {"W", "W"}},
        {25, {swimPace, swimPace}}, {26, {"#/length", "#/length"}},                  {31, {"h:m:s", "h:m:s"}},
        {32, {"h:m:s", "h:m:s"}},   {33, {"mm", "mm"}},         {34, {"ms", "ms"}},
        {35, {"%", "%"}},           {37, {weight, weight}},     {39, {"bpm", "bpm"}},
        {40, {"ml/kg/min", "ml/kg/min"}},                       {41, {"kcal", "kcal"}},
        {42, {weight, weight}},     {43, {"%", "%"}},           {44, {"%", "%"}},
        {45, {"kcal", "kcal"}},     {46, {"years", "years"}},   {47, {weight, weight}},
        {48, {weight, weight}},     {49, {weight, weight}},     {50, {"%", "%"}},
        {51, {"mm", "mm"}},         {52, {"mmHg", "mmHg"}},     {53, {"Hours", "Hours"}},
        {54, {pace, pace}},         {55, {"W", "W"}},           {56, {"bpms", "bpms"}},
        {57, {"%", "%"}},           {58, {temperature, temperature}},                {59, {cholesterol, cholesterol}},
        {60, {sugar, sugar}},       {62, {speed, knots}},       {63, {"%", "%"}},
        {64, {swimPace, swimPace}}, {65, {"bpm", "bpm"}},       {66, {"W", "W"}},
    };
    // clang-format on
    for (int type = -1; type <= KLChartTypeCount; ++type) {
        // The loop runs from -1 up to and including the count, so one value beyond each end of the
        // range is tried as well.
        SCOPED_TRACE(type);
        const auto it = expected.find(type);
        // A type without an entry, such as 14, expects an empty string. Type 62 expects the speed
        // unit here and knots below, while type 19 keeps the speed unit in both.
        const QString plain = it == expected.end() ? QString() : it->second.first;
        const QString nautical = it == expected.end() ? QString() : it->second.second;
        EXPECT_EQ(unitLabelForChartType(KLChartType(type), false, kMetric), plain);
        EXPECT_EQ(unitLabelForChartType(KLChartType(type), true, kMetric), nautical);
    }
}

TEST(ChartSeriesTables, XAxisOfEachBasisWithAndWithoutASplit)
{
    struct Case {
        const char* what;
        int32_t basis;
        bool metric;
        // Zero stands for no split.
        double split;
        XAxis expected;
    };
    // The unit value turns metres into the shown unit: 1500 x 0.001 is 1.5 km, and 1609.344 x
    // 0.000621371192237334 is 1 mile. Without a split the smallest step is 0.1 for metric distance
    // and 0.1 x 1.609344 = 0.1609344 for imperial. A split replaces that step unchanged and sets
    // the flag for whole multiples. A split of -1000 gives -1000 x 0.001 = -1, which is treated
    // like no split.
    const Case cases[] = {
        {"time", 1, true, 0, {1.0, 30.0, false, BRChartValueTypeTimeInterval}},
        {"time, imperial units change nothing", 1, false, 0, {1.0, 30.0, false, BRChartValueTypeTimeInterval}},
        {"time with a five-minute split", 1, true, 300, {1.0, 300, true, BRChartValueTypeTimeInterval}},
        {"metric distance", 0, true, 0, {0.001, 0.1, false, BRChartValueTypeDecimal}},
        {"metric distance with a km split", 0, true, 1000, {0.001, 1000, true, BRChartValueTypeDecimal}},
        {"imperial distance", 0, false, 0, {0.000621371192237334, 0.1609344, false, BRChartValueTypeDecimal}},
        {"imperial distance with a mile split", 0, false, 1609.344,
         {0.000621371192237334, 1609.344, true, BRChartValueTypeDecimal}},
        {"a split of -1 x the base unit counts as none", 0, true, -1000, {0.001, 0.1, false, BRChartValueTypeDecimal}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const XAxis axis = xAxisForBasis(c.basis, c.metric, c.split);
        // Compares within a few units in the last place, so a factor that was calculated rather
        // than written out still matches.
        EXPECT_DOUBLE_EQ(axis.unitValue, c.expected.unitValue);
        EXPECT_DOUBLE_EQ(axis.unitMinIncrease, c.expected.unitMinIncrease);
        // This flag separates a step that came from a split from the default one, so it has to be
        // checked next to the step itself.
        EXPECT_EQ(axis.increaseUnitsInMultiplesOfUnitMinIncrease, c.expected.increaseUnitsInMultiplesOfUnitMinIncrease);
        EXPECT_EQ(axis.xValueType, c.expected.xValueType);
    }
}
