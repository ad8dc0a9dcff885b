/*
 * Checks the unit layer from the bottom up: first the bit operations on the options number, then
 * the plain conversion functions, then the mapping from a unit name through its option bit to a
 * text key and its English text. The conversion and naming functions take the choice as an
 * argument, so these checks depend on no shared state. Only the last test goes through the current
 * options, which a ScopedUnitOptionsSource supplies while it lives.
 */
#include "src/core/units/Units.h"

#include "src/core/units/ScopedUnitOptionsSource.h"
#include "platform/foundation/text/TextTable.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace units;

TEST(Units, FlagOperations)
{
    // A flag counts as included when all of its bits are set, not just one. That is why an empty
    // flag is included even in 0, while 2 does not include 2 | 4.
    EXPECT_TRUE(isIncludedUnitFlag(kUnitOptionsAllMetric, kUnitOptionMetricDistance));
    EXPECT_FALSE(isIncludedUnitFlag(kUnitOptionsAllMetric, kUnitOptionDHMSTimeIntervals));
    EXPECT_TRUE(isIncludedUnitFlag(0, 0));
    EXPECT_FALSE(isIncludedUnitFlag(2, 2 | 4));
    // Switching off subtracts a bit that is set: 1982 - 2 = 1980. The next line repeats it on 1980
    // and must get 1980 again, so the function clears the bit and does not toggle it.
    EXPECT_EQ(unitOptionsWithFlag(kUnitOptionsAllMetric, kUnitOptionMetricDistance, false), 1980);
    EXPECT_EQ(unitOptionsWithFlag(1980, kUnitOptionMetricDistance, false), 1980);
    EXPECT_EQ(unitOptionsWithFlag(0, kUnitOptionDHMSTimeIntervals, true), 64);
    // 1982 is every bit of the table but the day split.
    EXPECT_EQ(kUnitOptionsAllMetric, 2 + 4 + 8 + 16 + 32 + 128 + 256 + 512 + 1024);
}

TEST(Units, ConversionFactors)
{
    // One conversion and its expected result; the name is printed on failure, because all rows
    // share a single assertion.
    struct Case {
        const char* what;
        double actual;
        double expected;
    };
    // The expected numbers fix the factors in use. Feet and yards use rounded factors, 3.2808399
    // ft and 1.0936133 yd to the metre, so 1000 ft come back as 304.799999536704 m and not 304.8.
    // Paces are seconds per unit of distance: at 4 m/s a kilometre takes 1000 / 4 = 250 s and a
    // mile 1609.344 / 4 = 402.336 s. A speed of 0 gives pace 0 instead of a division by zero.
    const Case cases[] = {
        {"km", distanceFromMetres(10000, true), 10},
        {"mi", distanceFromMetres(10000, false), 6.21371192237334},
        {"nmi", nauticalMilesFromMetres(10000), 5.399568034557235},
        {"km back", metresFromDistance(10, true), 10000},
        {"mi back", metresFromDistance(1, false), 1609.344},
        {"nmi back", metresFromNauticalMiles(1), 1852},
        {"m", smallDistanceFromMetres(100, true), 100},
        {"ft", smallDistanceFromMetres(100, false), 328.08399},
        {"ft back", metresFromSmallDistance(1000, false), 304.799999536704},
        {"swim m", swimDistanceFromMetres(100, true), 100},
        {"yd", swimDistanceFromMetres(100, false), 109.36133},
        {"yd back", metresFromSwimDistance(100, false), 91.43999986101121},
        {"km/h", speedFromMetresPerSecond(1, true), 3.6},
        {"mph", speedFromMetresPerSecond(1, false), 2.2369362920544025},
        {"kn", knotsFromMetresPerSecond(1), 1.9438444924406046},
        {"km/h back", metresPerSecondFromSpeed(36, true), 10},
        {"mph back", metresPerSecondFromSpeed(36, false), 16.09344},
        {"kn back", metresPerSecondFromKnots(36), 18.52},
        {"pace km", paceFromMetresPerSecond(4, true), 250},
        {"pace mi", paceFromMetresPerSecond(4, false), 402.336},
        {"pace of 0", paceFromMetresPerSecond(0, false), 0},
        {"pace km back", metresPerSecondFromPace(250, true), 4},
        {"pace mi back", metresPerSecondFromPace(402.336, false), 4},
        {"swim pace m", swimPaceFromMetresPerSecond(1, true), 100},
        {"swim pace yd", swimPaceFromMetresPerSecond(1, false), 91.43999986101121},
        {"swim pace of 0", swimPaceFromMetresPerSecond(0, true), 0},
        {"swim pace yd back", metresPerSecondFromSwimPace(91.43999986101121, false), 1},
        {"°C", temperatureFromCelsius(20, true), 20},
        {"°F", temperatureFromCelsius(20, false), 68},
        {"°F back", celsiusFromTemperature(212, false), 100},
        {"kg", weightFromKilograms(80, true), 80},
        {"lbs", weightFromKilograms(80, false), 176.3698096},
        {"lbs back", kilogramsFromWeight(176.3698096, false), 80},
        {"cm", bodySizeFromMetres(1.8, true), 180},
        {"cm back", metresFromBodySize(180, true), 1.8},
        {"feet", bodySizeFromMetres(1, false), 3.2808399},
        {"feet back", metresFromBodySize(6, false), 1.828799997220224},
        {"kJ", kilojoulesFromJoules(1500), 1.5},
        {"kJ back", joulesFromKilojoules(1.5), 1500},
        {"cholesterol mmol/l", cholesterolFromMmoll(5, true), 5},
        {"cholesterol mg/dl", cholesterolFromMmoll(5, false), 193.35},
        {"cholesterol back", mmollFromCholesterol(193.35, false), 5},
        {"triglycerides mg/dl", triglycerideFromMmoll(2, false), 177.14},
        {"triglycerides back", mmollFromTriglyceride(177.14, false), 2},
        {"blood sugar mg/dl", bloodSugarFromMmoll(5, false), 90.1},
        {"blood sugar back", mmollFromBloodSugar(90.1, false), 5},
        {"blood sugar mmol/l", bloodSugarFromMmoll(5, true), 5},
    };
    // The tolerance is relative for large values and absolute below 1. For 10000 it is 0.00001,
    // and for an expected 0 it stays at 1e-9, where a purely relative tolerance would shrink to
    // nothing.
    for (const Case& c : cases) EXPECT_NEAR(c.actual, c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected))) << c.what;
    // Pace 0 does not lead back to speed 0 but to infinity, so a standstill does not survive the
    // round trip. It is checked apart from the table because infinity minus infinity is NaN, which
    // no tolerance accepts.
    EXPECT_TRUE(std::isinf(metresPerSecondFromPace(0, true)));
}

TEST(Units, UnitNameKeysFollowTheirBit)
{
    // Ties a unit name to the option bit that decides it and to the keys for that bit set and
    // clear. A flag of 0 marks a unit that no option changes, so both of its keys are the same.
    struct Case {
        UnitName name;
        int64_t flag;
        const char* keyWhenSet;
        const char* keyWhenClear;
    };
    // Several names can hang on one bit: 4 decides speed, pace and short pace together, and 256
    // both swim units. The temperature keys hold a literal backslash followed by U2103 or U2109,
    // not the degree character itself.
    const Case cases[] = {
        {UnitName::Distance, 2, "UNIT:km", "UNIT:mi."},
        {UnitName::SmallDistance, 8, "UNIT:m", "UNIT:ft"},
        {UnitName::SwimDistance, 256, "UNIT:m", "UNIT:yd"},
        {UnitName::NauticalDistance, 0, "UNIT:nmi", "UNIT:nmi"},
        {UnitName::Speed, 4, "UNIT:km/h", "UNIT:mph"},
        {UnitName::NauticalSpeed, 0, "UNIT:kn", "UNIT:kn"},
        {UnitName::Pace, 4, "UNIT:min/km", "UNIT:min/mi."},
        {UnitName::SwimPace, 256, "UNIT:min/100m", "UNIT:min/100yd"},
        {UnitName::ShortPace, 4, "UNIT:m/km", "UNIT:m/mi."},
        {UnitName::Temperature, 16, "UNIT:\\U2103", "UNIT:\\U2109"},
        {UnitName::Weight, 32, "UNIT:kg", "UNIT:lbs"},
        {UnitName::TimeInterval, 64, "UNIT:d:h:m:s", "UNIT:h:m:s"},
        {UnitName::BodySize, 128, "UNIT:cm", "UNIT:ft/in"},
        {UnitName::Cholesterol, 512, "UNIT:mmol/l", "UNIT:mg/dl"},
        {UnitName::BloodSugar, 1024, "UNIT:mmol/l", "UNIT:mg/dl"},
    };
    // The table is loaded so that the keys can be looked up directly. Going through unitName would
    // not reveal a missing entry as such, since a key without a text is shown as itself.
    const auto table = platform::TextTable::named(QStringLiteral("Localizable"));
    for (const Case& c : cases) {
        // 2047 sets the eleven lowest bits. For Distance, whose bit is 2, the other bits are 2045,
        // and that must still give the miles key.
        EXPECT_EQ(unitNameFlag(c.name), c.flag) << c.keyWhenSet;
        // Only its own bit matters: all other bits set, or all clear, give the same key.
        const int64_t others = 2047 & ~c.flag;
        EXPECT_EQ(unitNameKey(c.name, c.flag), QString::fromUtf8(c.keyWhenSet));
        EXPECT_EQ(unitNameKey(c.name, 2047), QString::fromUtf8(c.keyWhenSet));
        EXPECT_EQ(unitNameKey(c.name, 0), QString::fromUtf8(c.keyWhenClear));
        EXPECT_EQ(unitNameKey(c.name, others), QString::fromUtf8(c.keyWhenClear));
        // Every key has an English text.
        EXPECT_TRUE(table->contains(QString::fromUtf8(c.keyWhenSet))) << c.keyWhenSet;
        EXPECT_TRUE(table->contains(QString::fromUtf8(c.keyWhenClear))) << c.keyWhenClear;
    }
    // With 1982 distances are in km and durations have no days.
    EXPECT_EQ(unitNameKey(UnitName::TimeInterval, kUnitOptionsAllMetric), QStringLiteral("UNIT:h:m:s"));
    EXPECT_EQ(unitName(UnitName::Distance, kUnitOptionsAllMetric), QStringLiteral("km"));
    // The displayed text can differ from the key: UNIT:mi. ends in a full stop, but its English
    // text does not. Likewise the short pace key UNIT:m/km shows as /km.
    EXPECT_EQ(unitName(UnitName::Distance, 0), QStringLiteral("mi"));
    EXPECT_EQ(unitName(UnitName::Temperature, 0), QStringLiteral("°F"));
    EXPECT_EQ(unitName(UnitName::ShortPace, kUnitOptionsAllMetric), QStringLiteral("/km"));
}

TEST(Units, UntranslatedKeysShowAsThemselves)
{
    // The fallback keeps the whole key, including its UNIT: prefix, so a missing entry shows up on
    // screen instead of leaving a gap.
    EXPECT_EQ(localizedOrKey("UNIT:no such unit"), QStringLiteral("UNIT:no such unit"));
    EXPECT_EQ(localizedOrKey("UNIT:kg"), QStringLiteral("kg"));
}

TEST(Units, CurrentOptionsAreReadAtEveryCall)
{
    {
        ScopedUnitOptionsSource metric(kUnitOptionsAllMetric);
        EXPECT_EQ(currentUnitOptions(), kUnitOptionsAllMetric);
        EXPECT_EQ(unitName(UnitName::Weight, currentUnitOptions()), QStringLiteral("kg"));
        // The static setter changes the choice while the scoped source is still alive. The same
        // expression then gives lbs instead of kg, which would fail if the options were remembered
        // from the first read.
        ScopedUnitOptionsSource::set(0);
        EXPECT_EQ(unitName(UnitName::Weight, currentUnitOptions()), QStringLiteral("lbs"));
    }
}
