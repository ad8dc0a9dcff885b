/*
 * Checks how chart numbers become text and how duration texts are read back. The time transformer
 * is tested alone in both directions and on values that hold no number. The formatter is then
 * tested by value type, under a German locale, and with a series that may bring its own
 * transformer.
 */
#include "BRFramework/chart/settings/BRChartNumberFormatter.h"
#include "BRFramework/chart/series/BRChartSeries.h"
#include "BRFramework/chart/settings/BRChartTimeIntervalValueTransformer.h"

#include <QLocale>
#include <gtest/gtest.h>

using platform::Value;

namespace {

// Pins the locale for the length of a test.
class PinnedLocale {
public:
    // The current default is saved in the initializer, before the body replaces it; the destructor
    // puts it back. Pinned locales therefore have to end in reverse order, as scopes do.
    explicit PinnedLocale(const QLocale& locale) : m_saved(QLocale()) { QLocale::setDefault(locale); }
    ~PinnedLocale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

} // namespace

TEST(BRChartTimeIntervalValueTransformer, DurationTextsCarryRoundedSeconds)
{
    const BRChartTimeIntervalValueTransformer transformer;
    const struct {
        // Rounding comes before the split into fields, so 59.5 carries to a full minute and
        // 86399.6 to a full day. 93784 is 86400 + 2 * 3600 + 3 * 60 + 4. Minutes are shown even
        // for 0, and a minus sign stands once in front.
        double seconds;
        const char* text;
    } cases[] = {{59.5, "1:00"},  {86399.6, "1:00:00:00"}, {-90, "-1:30"},        {3547, "59:07"},
                 {3599.6, "1:00:00"}, {0, "0:00"},         {93784, "1:02:03:04"}, {-7200, "-2:00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(transformer.transformedValue(Value(c.seconds)).toString(), QString::fromLatin1(c.text)) << c.seconds;
    EXPECT_EQ(transformer.transformedValue(Value(QStringLiteral("75"))).toString(), QStringLiteral("1:15"));
}

TEST(BRChartTimeIntervalValueTransformer, TextsReadBackAsSeconds)
{
    const BRChartTimeIntervalValueTransformer transformer;
    const struct {
        // Fields are read from the right as seconds, minutes, hours and days. A fifth field counts
        // as days too, so 1:1:00:00:00 is two days. A field that is no number counts as 0, leaving
        // 30 for x:30.
        const char* text;
        double seconds;
    } cases[] = {{"1:02:03", 3723}, {"45", 45}, {"2:00:00:00", 172800}, {"1:1:00:00:00", 2 * 86400}, {"x:30", 30}};
    for (const auto& c : cases)
        EXPECT_EQ(transformer.reverseTransformedValue(Value(QString::fromLatin1(c.text))).toDouble(), c.seconds)
            << c.text;
    // A number is not a text to read, so the result is null.
    EXPECT_TRUE(transformer.reverseTransformedValue(Value(90.0)).isNull());
}

TEST(BRChartTimeIntervalValueTransformer, ValueWithoutNumberGivesNoText)
{
    const BRChartTimeIntervalValueTransformer transformer;
    EXPECT_TRUE(transformer.transformedValue(Value()).isNull());
    EXPECT_TRUE(transformer.transformedValue(Value(QByteArray("\x01\x02", 2))).isNull());
    EXPECT_TRUE(transformer.transformedValue(Value(platform::ValueArray{Value(1)})).isNull());
}

TEST(BRChartNumberFormatter, TextsByValueType)
{
    const BRChartNumberFormatter formatter;
    const struct {
        double value;
        // Kept as an int so that the table can hold 99, which names no value type and falls back
        // to one decimal.
        int type;
        const char* text;
    } cases[] = {{3.14159, BRChartValueTypeDecimal, "3.1"},  {2.5, BRChartValueTypeInteger, "3"},
                 {-2.5, BRChartValueTypeInteger, "-3"},     {0.125, BRChartValueTypePercentage, "12.5"},
                 {75, BRChartValueTypeTimeInterval, "1:15"}, {7.24, BRChartValueTypeCustom, "7.2"},
                 {7.26, 99, "7.3"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatter.numberText(c.value, BRChartValueType(c.type)), QString::fromLatin1(c.text)) << c.type;

    {
        // The block ends the pinning before the checks below, which expect a decimal point again.
        PinnedLocale german(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(formatter.percentageNumberText(0.125), QStringLiteral("12,5"));
    }

    // Custom values go through the series' own transformer when it has one.
    struct Tenfold : platform::ValueTransformer {
        Value transformedValue(const Value& value) const override
        {
            // Gives 40 without decimals, a text the formatter's own one-decimal style would not
            // produce, so the result shows which path was taken.
            return Value(QString::number(value.toDouble() * 10));
        }
    };
    BRChartSeries series;
    series.setYValueType(BRChartValueTypeCustom);
    EXPECT_EQ(formatter.numberText(4.0, series), QStringLiteral("4.0"));
    series.setNumberTransformer(std::make_shared<Tenfold>());
    EXPECT_EQ(formatter.numberText(4.0, series), QStringLiteral("40"));
    series.setYValueType(BRChartValueTypePercentage);
    // The transformer is still set but is passed over for percentages; it would have given 5.
    EXPECT_EQ(formatter.numberText(0.5, series), QStringLiteral("50.0"));
}
