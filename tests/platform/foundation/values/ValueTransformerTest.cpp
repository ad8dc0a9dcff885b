/*
 * Checks the static conversions from Value to number, flag and integer with a table, then the
 * transformer base class: lookup by registered name, default reversal and pass-through.
 */
#include "platform/foundation/values/ValueTransformer.h"

#include <gtest/gtest.h>

#include <limits>

using platform::Value;
using platform::ValueTransformer;

TEST(ValueTransformer, NumberAndFlagOfValues)
{
    struct Case {
        Value value;
        std::optional<double> number;
        std::optional<bool> flag;
    };
    // Text yields its leading number after blanks, ignoring the rest: "  -12.5e1 km" gives -12.5 *
    // 10 = -125. Text without one gives 0.0, whereas null, dates and arrays give nullopt. The flag
    // is not derived from the number: " yes" is 0.0 but true.
    const Case cases[] = {
        {Value(2.5), 2.5, true},
        {Value(0), 0.0, false},
        {Value(true), 1.0, true},
        {Value("  -12.5e1 km"), -125.0, true},
        {Value("abc"), 0.0, false},
        {Value("0007"), 7.0, true},
        {Value(" yes"), 0.0, true},
        {Value("T"), 0.0, true},
        {Value(""), 0.0, false},
        {Value(), std::nullopt, std::nullopt},
        {Value(platform::Date(1)), std::nullopt, std::nullopt},
        {Value(platform::ValueArray{Value(1)}), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValueTransformer::doubleValue(c.value), c.number) << c.value.debugDescription().toStdString();
        EXPECT_EQ(ValueTransformer::boolValue(c.value), c.flag) << c.value.debugDescription().toStdString();
    }
    // Truncation goes toward zero. NaN and 1e300 need defined results because a plain cast of
    // either to int64_t is undefined behaviour.
    EXPECT_EQ(ValueTransformer::truncatedInteger(-57.9), -57);
    EXPECT_EQ(ValueTransformer::truncatedInteger(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(ValueTransformer::truncatedInteger(1e300), std::numeric_limits<int64_t>::max());
}

TEST(ValueTransformer, BaseRegistryAndPassThrough)
{
    struct Doubler : ValueTransformer {
        Value transformedValue(const Value& v) const override { return Value(v.toDouble() * 2); }
    };
    ValueTransformer::registerClass(QStringLiteral("DoublerForTest"), [] { return std::make_shared<Doubler>(); });
    const auto t = ValueTransformer::makeWithClassName(QStringLiteral("DoublerForTest"));
    // An unregistered name yields nullptr, so this must stop the test before t is dereferenced.
    ASSERT_TRUE(t);
    EXPECT_EQ(t->transformedValue(Value(2)), Value(4.0));
    EXPECT_EQ(t->reverseTransformedValue(Value(2)), Value(4.0)); // the base reverses through transformedValue
    EXPECT_EQ(ValueTransformer().transformedValue(Value("x")), Value("x"));
    EXPECT_EQ(ValueTransformer::makeWithClassName(QStringLiteral("Unknown")), nullptr);
}
