/*
 * Pins down the tables that describe chart types: identifiers, titles, value and display types,
 * groups and the athlete log keys behind a chart. Most checks run over the type numbers and
 * compare each with sets written out here, so a changed table entry shows up under its number. The
 * numbers are stored in settings, which is why they appear as plain integers and must keep their
 * meaning. Several loops step past both ends of the table, because the functions also have to give
 * a defined answer there.
 */
#include "src/core/settings/KesaCharting.h"

#include "platform/foundation/text/Resources.h"
#include "platform/foundation/text/TextTable.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Casts without a range check on purpose, so that tests can pass numbers outside the table such as
// -1 or 68.
KLChartType type(int t) { return KLChartType(t); }

// Titles are looked up in the application's text table, so the resources directory must be set
// before a test asks for one.
class KesaCharting : public ::testing::Test {
protected:
    void SetUp() override { platform::setResourcesDirectory(testsupport::resourcesPath()); }
};

} // namespace

// Walks the whole table once. Of the numbers in the last loop, 0 is speed's own; the other three
// lie outside 0 to 67 and get its identifier as a fallback.
TEST_F(KesaCharting, SixtyEightTypesWithDistinctKeysThatAreTheirIdentifiers)
{
    // A set drops duplicates, so reaching 68 entries proves both the number of types and that no
    // two share an identifier.
    std::set<QString> keys;
    for (int t = 0; t < KLChartTypeCount; ++t) {
        const QString id = KLChartTypeIdentifier(type(t));
        EXPECT_TRUE(id.startsWith(QLatin1String("CT:"))) << t;
        keys.insert(id);
        // Every type has an English title in the application's table.
        EXPECT_FALSE(KLMakeChartTypeTitle(type(t)).isEmpty()) << id.toStdString();
        // The identifier doubles as the lookup key of the title, so renaming one also means
        // changing the text table.
        EXPECT_EQ(KLMakeChartTypeTitle(type(t)), platform::localized(id));
    }
    EXPECT_EQ(keys.size(), 68u);
    EXPECT_EQ(KLChartTypeIdentifier(type(35)), QLatin1String("CT:Left-Right Balance"));
    EXPECT_EQ(KLChartTypeIdentifier(type(67)), QLatin1String("CT:Gears"));
    EXPECT_EQ(KLChartTypeIdentifier(type(42)), QLatin1String("CT:ATHLETE:Fat"));
    EXPECT_EQ(KLChartTypeIdentifier(type(43)), QLatin1String("CT:ATHLETE:Fat %"));
    // Outside the table the identifier falls back to speed.
    for (int t : {0, 68, -1, 1000}) EXPECT_EQ(KLChartTypeIdentifier(type(t)), QLatin1String("CT:Speed")) << t;
}

// Covers the titles of types, value types, display types and intervals, each with a number that
// has no title.
TEST_F(KesaCharting, TitlesAndTheHistoryNameOfSamples)
{
    // Samples is renamed only if the flag is set; speed below keeps its title even then.
    EXPECT_EQ(KLMakeChartTypeTitleForHistory(KLSamplesChartType, true), QLatin1String("Number of Activities"));
    EXPECT_EQ(KLMakeChartTypeTitleForHistory(KLSamplesChartType, false), QLatin1String("Samples"));
    EXPECT_EQ(KLMakeChartTypeTitle(KLSamplesChartType), QLatin1String("Samples"));
    EXPECT_EQ(KLChartTypeIdentifier(KLSamplesChartType), QLatin1String("CT:Samples"));
    EXPECT_EQ(KLMakeChartTypeTitleForHistory(KLSpeedChartType, true), QLatin1String("Speed"));
    // The title is null outside the table although the identifier falls back to speed there. The
    // range must be checked first, or an unknown type would be shown as "Speed".
    EXPECT_TRUE(KLMakeChartTypeTitle(type(68)).isNull());
    EXPECT_TRUE(KLMakeChartTypeTitle(type(-1)).isNull());

    EXPECT_EQ(KLMakeChartValueTypeTitle(KesaChartValueTypeAverage), QLatin1String("Average"));
    EXPECT_EQ(KLMakeChartValueTypeTitle(KesaChartValueTypeTotal), QLatin1String("Total"));
    EXPECT_TRUE(KLMakeChartValueTypeTitle(KesaChartValueType(5)).isNull());
    EXPECT_EQ(KLMakeChartDisplayTypeTitle(KesaChartDisplayTypePie), QLatin1String("Pie"));
    EXPECT_TRUE(KLMakeChartDisplayTypeTitle(KesaChartDisplayType(4)).isNull());
    EXPECT_EQ(KLMakeChartIntervalTitle(KesaHistoryIntervalYearly), QLatin1String("Yearly"));
    EXPECT_TRUE(KLMakeChartIntervalTitle(KesaHistoryInterval(-1)).isNull());
}

// The sets list type numbers with a special trait; a number in none of them must get the plain
// default.
TEST_F(KesaCharting, SeriesValueTypesDisplayTypesAndStacking)
{
    const std::set<int> timeIntervals = {1, 2, 20, 25, 31, 32, 54, 64};
    const std::set<int> integers = {6, 7, 8, 9, 14, 26, 33, 34, 39, 40, 41, 45, 46, 52, 56, 66};
    const std::set<int> percentages = {10, 63};
    const std::set<int> bars = {2, 3, 9, 12, 13, 14, 18, 19, 20, 21, 25, 26, 27, 28, 31, 32, 67};
    const std::set<int> stackable = {2, 3, 9, 12, 14, 15};

    // Runs from -2 to 69, two numbers beyond each end of the table.
    for (int t = -2; t < KLChartTypeCount + 2; ++t) {
        const bool inTable = t >= 0 && t < KLChartTypeCount;
        // Decimal is the answer for types in no set and also for numbers outside the table.
        BRChartValueType valueType = BRChartValueTypeDecimal;
        if (timeIntervals.count(t)) valueType = BRChartValueTypeTimeInterval;
        else if (integers.count(t)) valueType = BRChartValueTypeInteger;
        else if (percentages.count(t)) valueType = BRChartValueTypePercentage;
        else if (t == 35) valueType = BRChartValueTypeCustom;
        EXPECT_EQ(KLSeriesValueTypeFromChartType(type(t)), valueType) << t;

        // Inside the table a line is the default, outside it a bar. Type 35 is the only one drawn
        // as dots, and it has the only custom value type as well.
        KesaChartDisplayType display = KesaChartDisplayTypeLine;
        if (!inTable || bars.count(t)) display = KesaChartDisplayTypeBar;
        else if (t == 35) display = KesaChartDisplayTypeDot;
        EXPECT_EQ(KLDefaultDisplayTypeFromChartType(type(t), false), display) << t;
        // The flag makes a difference for type 16 alone, which turns from a line into a bar.
        EXPECT_EQ(KLDefaultDisplayTypeFromChartType(type(t), true), t == 16 ? KesaChartDisplayTypeBar : display) << t;

        EXPECT_EQ(KLChartTypeAllowsStackedGroups(type(t)), stackable.count(t) == 1) << t;
        // Type 2 is the single exception; even numbers outside the table answer true.
        EXPECT_EQ(KLChartTypeSupportsValueTypes(type(t)), t != 2) << t;
    }
    EXPECT_EQ(KLSeriesValueTypeFromChartType(KLSpeedChartType), BRChartValueTypeDecimal);
    EXPECT_EQ(KLSeriesValueTypeFromChartType(KLPaceChartType), BRChartValueTypeTimeInterval);
    EXPECT_EQ(KLDefaultDisplayTypeFromChartType(KLTemperatureChartType, false), KesaChartDisplayTypeLine);
}

// Maps an athlete chart to the log entries it is drawn from. One chart may need several keys, and
// the order of the list is part of the check.
TEST_F(KesaCharting, AthleteLogKeys)
{
    const QStringList weight = {QStringLiteral("weight")};
    // Both charts are drawn from the weight entry; there is no key of its own for BMI.
    EXPECT_EQ(KLHistoryItemKeysFromAthleteChartType(KLAthleteWeightChartType), weight);
    EXPECT_EQ(KLHistoryItemKeysFromAthleteChartType(KLAthleteBMIChartType), weight);
    EXPECT_EQ(KLHistoryItemKeysFromAthleteChartType(KLAthleteHeartRateChartType),
              (QStringList{"restingHeartrate", "maximumHeartrate", "recoveryHeartrate"}));
    EXPECT_EQ(KLHistoryItemKeysFromAthleteChartType(KLAthleteMetabolismChartType),
              (QStringList{"basalMetabolicRate", "activeMetabolicRate", "calorieIntake"}));
    EXPECT_EQ(KLHistoryItemKeysFromAthleteChartType(KLAthleteBloodPressureChartType),
              (QStringList{"bloodPressureSystolic", "bloodPressureDiastolic"}));
    EXPECT_EQ(KLHistoryItemKeysFromAthleteChartType(KLAthleteVisceralFatPercentChartType),
              QStringList{"visceralFatRating"});
    EXPECT_EQ(KLHistoryItemKeysFromAthleteChartType(KLAthleteBloodSugarChartType),
              (QStringList{"bloodSugarFastening", "bloodSugarTolerance"}));
    EXPECT_EQ(KLHistoryItemKeysFromAthleteChartType(KLLTSwimPChartType), QStringList{"lactateThresholdSwimPace"});

    // Guards against a type that is marked as an athlete type but has no log keys, which would
    // leave its chart without data.
    for (int t = 0; t < KLChartTypeCount; ++t) {
        if (KLIsAthleteChartType(t)) {
            EXPECT_FALSE(KLHistoryItemKeysFromAthleteChartType(type(t)).isEmpty()) << t;
        }
    }
    // Weather and heart-rate share types inside the athlete range are not athlete types.
    for (int t : {57, 58, 62, 63}) EXPECT_FALSE(KLIsAthleteChartType(t)) << t;
}

// The groups in the traits table are the number ranges the stored settings were written with.
TEST_F(KesaCharting, GroupsKeepTheirStoredNumbers)
{
    // Goes from -1 to 68, one number beyond each end, where no group may claim the type.
    for (int t = -1; t <= KLChartTypeCount; ++t) {
        SCOPED_TRACE(t);
        // Each group is a run of numbers plus single ones further on, here 22 to 24 and 36. New
        // types therefore belong at the end; one inserted in between would shift the stored
        // numbers after it.
        EXPECT_EQ(KLIsTrainingStressChartType(t), (t >= 22 && t <= 24) || t == 36);
        EXPECT_EQ(KLIsBestEffortChartType(t), (t >= 19 && t <= 21) || t == 31);
        EXPECT_EQ(KLIsSwimChartType(t), (t >= 25 && t <= 28) || t == 32);
        EXPECT_EQ(KLIsAthleteChartType(t), (t >= 37 && t <= 56) || t == 59 || t == 60 || t == 61 || t == 64);
        EXPECT_EQ(KLIsWeatherChartType(t), t == 57 || t == 58 || t == 62);
    }
}

// Callers must ask KLIsAthleteChartType first. A debug build stops with the message, while a
// release build returns an empty list.
TEST_F(KesaCharting, AthleteKeysOfAnotherTypeAreAContractViolation)
{
    // One number each for speed, a weather type, another type between the athlete numbers, and the
    // first number past the table.
    for (int t : {0, 57, 63, 68}) {
        // Starts with an entry, so that an empty list afterwards can only come from the call.
        QStringList keys{QStringLiteral("unchanged")};
        // In a debug build the statement runs in a child process that dies, so the list here keeps
        // its entry. With NDEBUG it runs in place and assigns the result, which is why the check
        // below is compiled only then.
        EXPECT_DEBUG_DEATH(keys = KLHistoryItemKeysFromAthleteChartType(type(t)),
                           "Illegal chart type: Only athlete chart types allowed here");
#ifdef NDEBUG
        EXPECT_TRUE(keys.isEmpty()) << t;
#endif
    }
}
