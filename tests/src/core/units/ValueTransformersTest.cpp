/*
 * Runs the value transformers in both directions: a stored value, mostly in metric base units,
 * becomes a number or text for display, and an edited number or text becomes a stored value again.
 * The unit choice is not passed to a transformer; a ScopedUnitOptionsSource sets it around the
 * calls. The tables cover conversions, text formats and the parsing of typed input. The later
 * tests look at null and unsuitable values, creation by class name, for which the classes are
 * registered first, and archiving.
 */
#include "src/core/units/ScopedUnitOptionsSource.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/graphics/ColorObject.h"
#include "BRFramework/BRColors.h"
#include "src/core/units/BloodSugarValueTransformer.h"
#include "src/core/units/CholesterolDensityValueTransformer.h"
#include "src/core/units/CholesterolTriglycerideValueTransformer.h"
#include "src/core/units/CoordinateValueTransformer.h"
#include "src/core/units/CurrencyDisplayValueTransformer.h"
#include "src/core/units/DistanceValueTransformer.h"
#include "src/core/units/EnergyValueTransformer.h"
#include "src/core/units/KesaLeftRightBalanceValueTransformer.h"
#include "src/core/units/KesaMilliUnitsUnitlessDisplayValueTransformer.h"
#include "src/core/units/KesaValueTransformers.h"
#include "src/core/units/PercentValueTransformer.h"
#include "src/core/units/SimpleNumberDisplayValueTransformer.h"
#include "src/core/units/SpeedValueTransformer.h"
#include "src/core/units/StickyColorValueTransformer.h"
#include "src/core/units/TemperatureValueTransformer.h"
#include "src/core/units/WeightValueTransformer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using platform::Value;
using platform::ValueTransformer;

namespace {

const QString kHair = QStringLiteral("\u200A");
// Lets the tables write the invisible hair space as a vertical bar: "36.0|km/h" becomes 36.0,
// U+200A, km/h. An ordinary space in its place would make the comparison fail.
QString hair(const char* text) { return QString::fromUtf8(text).replace(u'|', kHair); }

// Builds a transformer and lets the caller adjust it before it goes into a table. F needs a
// default type of its own because template deduction does not look at default arguments; without
// it make<T>() would not compile.
template <class T, class F = std::function<void(T&)>>
std::shared_ptr<T> make(F configure = [](T&) {})
{
    auto t = std::make_shared<T>();
    configure(*t);
    return t;
}

constexpr int64_t kMetric = kUnitOptionsAllMetric;
// With no bit set, each measure that depends on an option falls to its non-metric unit.
constexpr int64_t kImperial = 0;

} // namespace

// Stored value -> display number, and the display number back, under metric and imperial choices.
TEST(ValueTransformers, NumberConversionsFollowTheUnitBits)
{
    // Each row is used in both directions, so stored and shown must be exact counterparts.
    // Rounding transformers do not fit in here and are checked after the loop.
    struct Case {
        const char* what;
        std::shared_ptr<ValueTransformer> transformer;
        int64_t options;
        double stored;
        double shown;
    };
    // Some rows show what does not depend on the choice: nautical miles come out alike under both,
    // and kilojoules appear under the imperial one. A percentage is stored as a fraction, 0.1234
    // for 12.34, unless it is marked as an integer percentage, in which case 57.6 stays 57.6. -40
    // is the temperature at which both scales agree, which checks the sign and the offset of 32
    // together.
    const Case cases[] = {
        {"km", make<DistanceValueTransformer>(), kMetric, 1609.344, 1.609344},
        {"mi", make<DistanceValueTransformer>(), kImperial, 1609.344, 1.0},
        {"nmi metric", make<DistanceValueTransformer>([](auto& t) { t.setUsesNauticalUnits(true); }), kMetric, 10000,
         5.399568034557235},
        {"nmi imperial", make<DistanceValueTransformer>([](auto& t) { t.setUsesNauticalUnits(true); }), kImperial, 1852,
         1.0},
        {"m", make<SmallDistanceValueTransformer>(), kMetric, 1000, 1000},
        {"ft", make<SmallDistanceValueTransformer>(), kImperial, 100, 328.08399},
        {"swim m", make<DistanceValueTransformer>([](auto& t) { t.setUsesSwimUnits(true); }), kMetric, 50, 50},
        {"swim yd", make<DistanceValueTransformer>([](auto& t) { t.setUsesSwimUnits(true); }), kImperial, 100, 109.36133},
        {"km/h", make<SpeedValueTransformer>(), kMetric, 1, 3.6},
        {"mph", make<SpeedValueTransformer>(), kImperial, 1, 2.2369362920544025},
        {"kn", make<SpeedValueTransformer>([](auto& t) { t.setUsesNauticalUnits(true); }), kMetric, 1, 1.9438444924406046},
        {"percent", make<PercentValueTransformer>(), kMetric, 0.1234, 12.34},
        {"integer percentage", make<PercentValueTransformer>([](auto& t) { t.setIsIntegerPercentage(true); }), kMetric,
         57.6, 57.6},
        {"kg", make<WeightValueTransformer>(), kMetric, 80, 80},
        {"lbs", make<WeightValueTransformer>(), kImperial, 80, 176.3698096},
        {"°C", make<TemperatureValueTransformer>(), kMetric, 20, 20},
        {"°F", make<TemperatureValueTransformer>(), kImperial, 0, 32},
        {"°F boiling", make<TemperatureValueTransformer>(), kImperial, 100, 212},
        {"kJ", make<EnergyValueTransformer>(), kImperial, 1500, 1.5},
        {"cholesterol", make<CholesterolDensityValueTransformer>(), kImperial, 5, 193.35},
        {"cholesterol metric", make<CholesterolDensityValueTransformer>(), kMetric, 5, 5},
        {"triglycerides", make<CholesterolTriglycerideValueTransformer>(), kImperial, 2, 177.14},
        {"blood sugar", make<BloodSugarValueTransformer>(), kImperial, 5, 90.1},
        {"blood sugar metric", make<BloodSugarValueTransformer>(), kMetric, 5, 5},
        {"milli units", make<KesaMilliUnitsUnitlessDisplayValueTransformer>(), kImperial, 0.5, 500},
        {"negative", make<TemperatureValueTransformer>(), kImperial, -40, -40},
    };
    for (const Case& c : cases) {
        // The transformers were all built in the table above, before any choice was set. They can
        // give the expected results only by reading the options at the time of the conversion, not
        // at construction.
        ScopedUnitOptionsSource options(c.options);
        const Value shown = c.transformer->transformedValue(Value(c.stored));
        // The answer must be a floating-point value even where the result is a whole number, such
        // as 1000 m. A failure here leaves the whole test, so later rows are not run.
        ASSERT_TRUE(shown.isDouble()) << c.what;
        EXPECT_NEAR(shown.toDouble(), c.shown, 1e-9 * std::max(1.0, std::fabs(c.shown))) << c.what;
        const Value back = c.transformer->reverseTransformedValue(Value(c.shown));
        EXPECT_NEAR(back.toDouble(), c.stored, 1e-7 * std::max(1.0, std::fabs(c.stored))) << c.what;
        // Edited texts are read through their leading number.
        const Value fromText = c.transformer->reverseTransformedValue(Value(QString::number(c.shown, 'g', 17) + QStringLiteral(" x")));
        // Seventeen significant digits are enough to restore a double exactly, so the detour
        // through text adds no error of its own and gets the same tolerance as the plain number.
        EXPECT_NEAR(fromText.toDouble(), c.stored, 1e-7 * std::max(1.0, std::fabs(c.stored))) << c.what;
    }
    // Stays in force to the end of the test. The sources made in the loop are gone by now, each
    // having ended with its row.
    ScopedUnitOptionsSource imperial(kImperial);
    EXPECT_NEAR(make<SmallDistanceValueTransformer>()->reverseTransformedValue(Value(1000)).toDouble(),
                304.799999536704, 1e-9);
    EXPECT_EQ(make<RoundingPercentValueTransformer>()->transformedValue(Value(0.1234)).toDouble(), 12);
    // 12.5 becomes 13 and -12.5 becomes -13, so halves are rounded away from zero. Rounding to
    // even would give 12 and -12.
    EXPECT_EQ(make<RoundingPercentValueTransformer>()->transformedValue(Value(0.125)).toDouble(), 13);
    EXPECT_EQ(make<RoundingPercentValueTransformer>()->transformedValue(Value(-0.125)).toDouble(), -13);
}

TEST(ValueTransformers, DisplayTexts)
{
    // The stored value is a Value and not a double, so that a row can also hold a text.
    struct Case {
        const char* what;
        std::shared_ptr<ValueTransformer> transformer;
        int64_t options;
        Value stored;
        QString text;
    };
    // Whole-number formats cut off the fraction: 152.9 bpm shows as 152 and 57.6 % as 57. The
    // rounding percent types round first, so 0.456 becomes 45.6, then 46, and the format with one
    // decimal still writes 46.0. With one decimal, exact halves go to the even digit: 72.25 shows
    // as 72.2 and 1.25 as 1.2. Small distances also group thousands, as in 1,234. A text is read
    // through its leading number, so "90.7 rpm" gives 90.
    const Case cases[] = {
        {"km", make<DistanceDisplayValueTransformer>(), kMetric, 10000, hair("10.00|km")},
        {"mi", make<DistanceDisplayValueTransformer>(), kImperial, 10000, hair("6.21|mi")},
        {"km whole", make<DistanceDisplayValueTransformer>([](auto& t) { t.setIntegralOnly(true); }), kMetric, 12345,
         hair("12|km")},
        {"nmi", make<DistanceDisplayValueTransformer>([](auto& t) { t.setUsesNauticalUnits(true); }), kMetric, 10000,
         hair("5.40|nmi")},
        {"m", make<SmallDistanceDisplayValueTransformer>(), kMetric, 1234.4, hair("1,234|m")},
        {"ft", make<ZonesElevationValueTransformer>(), kImperial, 100, hair("328|ft")},
        {"km/h", make<SpeedDisplayValueTransformer>(), kMetric, 10, hair("36.0|km/h")},
        {"mph", make<ZonesSpeedValueTransformer>(), kImperial, 10, hair("22.4|mph")},
        {"kn", make<SpeedDisplayValueTransformer>([](auto& t) { t.setUsesNauticalUnits(true); }), kImperial, 10,
         hair("19.4|kn")},
        {"gradient", make<GradientDisplayValueTransformer>(), kMetric, -0.054, hair("-5.4|%")},
        {"rounded percent", make<RoundingPercentDisplayValueTransformer>(), kMetric, 0.456, hair("46.0|%")},
        {"rounded integer percent", make<RoundingIntegerPercentDisplayValueTransformer>(), kMetric, 0.456,
         hair("46|%")},
        {"integer percentage", make<IntegerPercentageDisplayValueTransformer>(), kMetric, 57.6, hair("57|%")},
        {"heart rate percent", make<ZonesHeartratePercentValueTransformer>(), kMetric, 0.8, hair("80.0|%")},
        {"kg", make<WeightDisplayValueTransformer>(), kMetric, 72.25, hair("72.2|kg")},
        {"lbs", make<WeightDisplayValueTransformer>(), kImperial, 80, hair("176.4|lbs")},
        {"°C", make<TemperatureDisplayValueTransformer>(), kMetric, 21.5, hair("21.5|°C")},
        {"°F", make<TemperatureDisplayValueTransformer>(), kImperial, 20, hair("68.0|°F")},
        {"kJ", make<EnergyDisplayValueTransformer>(), kMetric, 1234, hair("1|kJ")},
        {"mg/dl", make<CholesterolDensityDisplayValueTransformer>(), kImperial, 4, hair("154.7|mg/dl")},
        {"triglycerides", make<CholesterolTriglycerideDisplayValueTransformer>(), kMetric, 1.25, hair("1.2|mmol/l")},
        {"glucose", make<BloodSugarDisplayValueTransformer>(), kImperial, 5, hair("90.1|mg/dl")},
        {"integer format", make<UnitlessIntegerValueTransformer>(), kMetric, 152.9, QStringLiteral("152")},
        {"double format", make<UnitlessDoubleValueTransformer>(), kMetric, 1.5, QStringLiteral("1.50")},
        {"heart rate", make<ZonesHeartrateAbsoluteValueTransformer>(), kMetric, 152.9, hair("152|bpm")},
        {"power", make<PowerDisplayValueTransformer>(), kMetric, 250, hair("250|W")},
        {"age", make<AgeYearsDisplayValueTransformer>(), kMetric, 40, hair("40|years")},
        {"wind", make<WindAngleDisplayValueTransformer>(), kMetric, 270.4, hair("270|°")},
        {"text number", make<CadenceDisplayValueTransformer>(), kMetric, QStringLiteral("90.7 rpm"), hair("90|rpm")},
    };
    for (const Case& c : cases) {
        ScopedUnitOptionsSource options(c.options);
        EXPECT_EQ(c.transformer->transformedValue(c.stored).toString(), c.text) << c.what;
        // The announced class must match what is really returned: each of these transformers takes
        // a number or a numeric text and answers with text.
        EXPECT_EQ(c.transformer->transformedValueClass(), ValueTransformer::ValueClass::String) << c.what;
    }
    // A format given directly, with and without a unit.
    EXPECT_EQ(SimpleNumberDisplayValueTransformer(QStringLiteral("%ld"), false).transformedValue(Value(152.9)),
              Value("152"));
    // The first argument of the format is the number and the second the unit. 2.25 is exact in
    // binary, so its tie goes to the even digit and gives 2.2.
    EXPECT_EQ(SimpleNumberDisplayValueTransformer(QStringLiteral("%.1f %@"), true, QStringLiteral("u"))
                  .transformedValue(Value(2.25)),
              Value("2.2 u"));
}

TEST(ValueTransformers, WeightFormatPlaceholderFormatsEvenUntranslated)
{
    // The format key's unit placeholder is a real %@, so the key itself formats when a language
    // lacks the entry: the unit must appear in the text either way.
    ScopedUnitOptionsSource options(kMetric);
    const QString text = WeightDisplayValueTransformer().transformedValue(Value(80)).toString();
    // Only the end of the text is compared, so the check does not depend on how the number or the
    // space before the unit is written.
    EXPECT_TRUE(text.endsWith(u"kg")) << text.toStdString();
    // The key spells the space as a backslash followed by U200A, while its text holds the real
    // character. Both keep the same placeholders in the same order, number first and unit second.
    EXPECT_EQ(platform::localized(QStringLiteral("METR-WEIGHT:%.1f\\U200A%@")), hair("%.1f|%@"));
}

TEST(ValueTransformers, BodySize)
{
    struct Case {
        int64_t options;
        bool withUnits;
        double metres;
        QString text;
    };
    // 1.8 m are 5.906 ft: 5 whole feet, and 0.906 * 12 = 10.87, which rounds to 11 inches. Feet
    // and inches carry their own marks, so asking for units adds nothing there; only the
    // centimetre form gains a suffix.
    const Case cases[] = {
        {kMetric, false, 1.8, QStringLiteral("180")},
        {kMetric, true, 1.8, hair("180|cm")},
        {kImperial, false, 1.8, QStringLiteral("5ʹ 11ʺ")},
        // 5.997 ft: the inches round to 12 and carry into the feet.
        {kImperial, false, 1.828, QStringLiteral("6ʹ 0ʺ")},
        {kImperial, true, 1.5, QStringLiteral("4ʹ 11ʺ")},
    };
    for (const Case& c : cases) {
        ScopedUnitOptionsSource options(c.options);
        BodySizeValueTransformer t;
        t.setUseBodySizeUnits(c.withUnits);
        EXPECT_EQ(t.transformedValue(Value(c.metres)).toString(), c.text) << c.metres;
    }
    // The display variant has its units switched on from construction, without a call to the
    // setter.
    EXPECT_TRUE(BodySizeDisplayValueTransformer().useBodySizeUnits());

    // The last field holds feet in each of the rows, the metric ones included, because the check
    // multiplies it by kFoot. Input in centimetres is tested separately after the loop.
    struct Parse {
        int64_t options;
        Value input;
        double feetOrCentimetres;
    };
    // The inverse of the rounded factor 3.2808399, not the exact 0.3048. The tolerance of 1e-12 is
    // so tight that the exact foot would make the rows fail.
    const double kFoot = 0.304799999536704;
    // Marks or unit words decide the reading before the options do: 66 inches are 66 / 12 = 5.5
    // ft, and 5' 6" means the same under the metric choice. A bare number is taken as feet under
    // the imperial choice, with decimals as parts of a foot. After a feet mark the second number
    // counts as inches even without a mark of its own, so 5' 6 is 5.5 ft.
    const Parse parses[] = {
        {kImperial, QStringLiteral("5ʹ 11ʺ"), 5 + 11.0 / 12},
        {kImperial, QStringLiteral("6ʹ 0ʺ"), 6},
        {kImperial, QStringLiteral("5 ft 11 in"), 5 + 11.0 / 12},
        {kImperial, QStringLiteral("5'11\""), 5 + 11.0 / 12},
        {kImperial, QStringLiteral("5' 6"), 5.5},
        {kImperial, QStringLiteral("6"), 6},
        {kImperial, QStringLiteral("5.5"), 5.5},
        // A feet mark at the very start is ignored: the whole text's number (none) counts.
        {kImperial, QStringLiteral("ʹ6"), 0},
        {kImperial, Value(6.0), 6},
        // Inches alone, and a size typed with its unit, are read in the unit typed.
        {kImperial, QStringLiteral("66\""), 5.5},
        {kImperial, QStringLiteral("66 in"), 5.5},
        {kMetric, QStringLiteral("5' 6\""), 5.5},
        {kMetric, QStringLiteral("5ʹ 6ʺ"), 5.5},
    };
    for (const Parse& p : parses) {
        ScopedUnitOptionsSource options(p.options);
        EXPECT_NEAR(BodySizeValueTransformer().reverseTransformedValue(p.input).toDouble(), p.feetOrCentimetres * kFoot,
                    1e-12)
            << p.input.debugDescription().toStdString();
    }
    {
        // A typed cm overrides the imperial choice, so 172 is not taken for feet. The inner block
        // ends this source before the metric one below begins.
        ScopedUnitOptionsSource imperial(kImperial);
        EXPECT_DOUBLE_EQ(BodySizeValueTransformer().reverseTransformedValue(Value("172 cm")).toDouble(), 1.72);
    }
    ScopedUnitOptionsSource metric(kMetric);
    EXPECT_DOUBLE_EQ(BodySizeValueTransformer().reverseTransformedValue(Value("180 cm")).toDouble(), 1.8);
    // Without a unit, the metric choice reads a number as centimetres: 175 becomes 1.75 m.
    EXPECT_DOUBLE_EQ(BodySizeValueTransformer().reverseTransformedValue(Value(175)).toDouble(), 1.75);
}

TEST(ValueTransformers, LeftRightBalance)
{
    // The stored balance is the distance from an even split: positive leans left, negative leans
    // right. The text shows the stronger side as 50 + 100 * |balance|, so -0.1 gives R 60, and an
    // even split has no letter.
    KesaLeftRightBalanceValueTransformer t;
    struct Forward {
        double balance;
        const char* text;
    };
    for (const Forward& f : {Forward{0, "50"}, Forward{0.02, "L 52"}, Forward{-0.1, "R 60"}, Forward{0.5, "L 100"}}) {
        EXPECT_EQ(t.transformedValue(Value(f.balance)), Value(f.text)) << f.text;
    }
    struct Reverse {
        Value text;
        double balance;
    };
    // The way back takes the size of the number, limits it to 50 to 100, and lets the letter set
    // the sign. L -70 becomes 70 and then (70 - 50) / 100 = 0.2. L 150 stops at 100, which is 0.5.
    const Reverse reverses[] = {
        {Value("55"), -0.05},    // no prefix: the right side
        {Value("L 150"), 0.5},   // limited to 100
        {Value("l 52"), 0.02},   // the prefix in any letter case
        {Value("R 60"), -0.1},
        {Value("R 30"), 0},      // limited to 50
        {Value("L -70"), 0.2},   // the number's size counts
        {Value(52), -0.02},      // a number through its text
    };
    for (const Reverse& r : reverses) {
        EXPECT_NEAR(t.reverseTransformedValue(r.text).toDouble(), r.balance, 1e-12)
            << r.text.debugDescription().toStdString();
    }
    // This variant stores the left share in percent instead of a signed fraction, so 50 is the
    // even split. A right share is turned round on the way back: R 55 is stored as 100 - 55 = 45.
    KesaLeftRightBalanceDisplayValueTransformer display;
    EXPECT_EQ(display.transformedValue(Value(52)), Value("L 52"));
    EXPECT_EQ(display.transformedValue(Value(50)), Value("50"));
    EXPECT_NEAR(display.reverseTransformedValue(Value("R 55")).toDouble(), 45, 1e-9);
}

TEST(ValueTransformers, StickyColor)
{
    StickyColorValueTransformer t;
    // Unwraps the colour object from the returned value. The assertion that follows stops the test
    // if there is none, before the pointer is used.
    auto colorOf = [&](const Value& v) { return t.transformedValue(v).toObject<platform::ColorObject>(); };
    ASSERT_TRUE(colorOf(Value(true)));
    EXPECT_EQ(colorOf(Value(true))->color(), BRColors::redColor());
    // A text is accepted as a truth value too. A null is not treated as false: it gives null and
    // not the text colour.
    EXPECT_EQ(colorOf(Value("YES"))->color(), BRColors::redColor());
    EXPECT_EQ(colorOf(Value(false))->color(), platform::Color::textColor());
    EXPECT_TRUE(t.transformedValue(Value()).isNull());
}

TEST(ValueTransformers, CurrencyWithOneFractionDigit)
{
    // The tests run in en_US: dollars, at most one fraction digit, ties to even.
    const CurrencyDisplayValueTransformer t;
    struct Case { Value amount; const char* text; };
    // The single fraction digit is also the minimum, since 12 is written as $12.0. The ties show
    // the rounding: 0.25 goes down to 0.2 and -3.75 goes to -3.8, each time to the even digit. A
    // boolean counts as a number, so true is one dollar.
    const Case cases[] = {
        {Value(12.34), "$12.3"}, {Value(12.36), "$12.4"}, {Value(int64_t(12)), "$12.0"}, {Value(0.25), "$0.2"},
        {Value(-3.75), "-$3.8"}, {Value(1234567.0), "$1,234,567.0"}, {Value(true), "$1.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(t.transformedValue(c.amount).toString(), QString::fromUtf8(c.text)) << c.text;
    EXPECT_FALSE(t.allowsReverseTransformation());
    EXPECT_TRUE(t.transformedValue(Value()).isNull());
#ifdef NDEBUG
    EXPECT_TRUE(t.transformedValue(Value("12")).isNull()); // a text is not an amount
#else
    // In a build with assertions the same input ends the process instead of giving null. The death
    // test runs the call in a child process and looks for this message in its error output.
    EXPECT_DEATH(t.transformedValue(Value("12")), "is not an NSNumber class");
#endif
}

TEST(ValueTransformers, NullInNullOutForEveryClass)
{
    // Must come first: the list of names and the creation by name both draw on the registered
    // classes.
    registerValueTransformerClasses();
    const QStringList names = ValueTransformer::registeredClassNames();
    // Guards the loop below, which would pass without checking anything if the list were empty.
    EXPECT_TRUE(names.contains(QStringLiteral("TimeIntervalValueTransformer")));
    for (const QString& name : names) {
        const auto t = ValueTransformer::makeWithClassName(name);
        ASSERT_TRUE(t) << name.toStdString();
        // A class registered under another class's name would be created without complaint;
        // comparing the object's own name uncovers that.
        EXPECT_EQ(QString::fromLatin1(t->className()), name);
        EXPECT_TRUE(t->transformedValue(Value()).isNull()) << name.toStdString();
        EXPECT_TRUE(t->reverseTransformedValue(Value()).isNull()) << name.toStdString();
    }
    EXPECT_EQ(ValueTransformer::makeWithClassName(QStringLiteral("NoSuchTransformer")), nullptr);
    // An object made by name must arrive as fully set up as one built directly. The small unit is
    // already selected here, although nobody called a setter.
    auto small = std::dynamic_pointer_cast<DistanceValueTransformer>(
        ValueTransformer::makeWithClassName(QStringLiteral("SmallDistanceValueTransformer")));
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->usesSmallUnit());
}

TEST(ValueTransformers, ValueWithoutNumberAnswersNull)
{
    // A date is a value that is not null but has no number in it, so it takes a different path
    // from the null cases above.
    const Value date(platform::Date(0));
#ifdef NDEBUG
    // Without assertions an unsuitable value is answered with null in both directions. What counts
    // as unsuitable depends on the class: a plain number will not do for the coordinate
    // transformer.
    EXPECT_TRUE(DistanceValueTransformer().transformedValue(date).isNull());
    EXPECT_TRUE(SpeedValueTransformer().reverseTransformedValue(Value(platform::ValueArray{})).isNull());
    EXPECT_TRUE(CoordinateValueTransformer().transformedValue(Value(3.0)).isNull());
    EXPECT_TRUE(BodySizeValueTransformer().reverseTransformedValue(date).isNull());
#else
    EXPECT_DEATH(DistanceValueTransformer().transformedValue(date), "");
#endif
    EXPECT_EQ(ValueTransformer::valueClassName(date), QStringLiteral("NSDate"));
}

TEST(ValueTransformers, PercentArchiveSetsRounding)
{
    // Repeated here because a test can be run alone or in another order. When both tests run in
    // one process the registration happens twice, so it has to tolerate that.
    registerValueTransformerClasses();
    const QByteArray data = platform::KeyedArchiver::archivedData(Value(std::make_shared<RoundingPercentValueTransformer>()));
    // The list of allowed classes names only PercentValueTransformer, yet the object that comes
    // back must be a RoundingPercentValueTransformer with its rounding still on.
    const auto decoded = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"PercentValueTransformer"}, data);
    ASSERT_TRUE(decoded);
    const auto t = decoded->toObject<RoundingPercentValueTransformer>();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->roundToInt());
}
