/*
 * Checks how an athlete's dated log entries become calendar chart points. Each test sets the
 * preferred units, builds a log with the helpers, runs it through a new cruncher and compares the
 * points' times, widths and values. A point starts at its entry and lasts until the next one; a
 * value an entry lacks is taken from earlier entries and then from an optional reference item. The
 * units must be set before the chart is built, because they are read at that moment and handed to
 * the cruncher.
 */
#include "src/core/charts/KesaDataCruncher.h"

#include "src/core/settings/ScopedPreferredUnits.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Item = KesaAthleteWeightHistoryItem;
using ItemPtr = std::shared_ptr<Item>;

// Dates are built in the current calendar, so the midnights expected below are local ones, as the
// filling by calendar day needs them.
platform::Date at(int month, int day, int hour)
{
    platform::DateComponents c;
    c.year = 2023;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = 0;
    c.second = 0;
    return *platform::Calendar::current().dateFromComponents(c);
}

int64_t seconds(platform::Date date)
{
    return int64_t(date.timeIntervalSinceReferenceDate);
}

ItemPtr entry(platform::Date date, std::initializer_list<std::pair<const char*, double>> values)
{
    auto item = std::make_shared<Item>(date);
    // A key the item rejects fails the test with the key's name, instead of leaving a value
    // silently absent that a later check would take for a gap. EXPECT is used because ASSERT
    // cannot return from a function with a result.
    for (const auto& [key, value] : values) EXPECT_TRUE(item->setValueForKey(QString::fromLatin1(key), value)) << key;
    return item;
}

KesaChartSeries chart(std::vector<ItemPtr> log, KLChartType type, double parameter = 1,
                      const Item* reference = nullptr, std::optional<platform::Date>* firstDate = nullptr)
{
    KesaDataCruncher cruncher(std::move(log));
    cruncher.setUnitOptions(units::currentUnitOptions()); // taken by the caller, as on the main thread
    return cruncher.calendarChartForAthleteHistoryWithChartType(type, KLHistoryItemKeysFromAthleteChartType(type),
                                                                parameter, reference, firstDate);
}

} // namespace

TEST(AthleteLogChart, PointsCoverTheTimeUntilTheNextEntry)
{
    ScopedPreferredUnits metric(kUnitOptionsAllMetric);
    // 1 March 8:00 to 2 March 20:00 is 24 + 12 = 36 hours. The entries lie on neighbouring days,
    // so no filler point comes between them.
    const auto points = chart({entry(at(3, 1, 8), {{"weight", 70}}), entry(at(3, 2, 20), {{"weight", 71}}),
                               entry(at(3, 3, 8), {{"weight", 72}})},
                              KLAthleteWeightChartType);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_DOUBLE_EQ(points[0].units(), 36 * 3600.0);
    EXPECT_EQ(points[0].startIndex(), seconds(at(3, 1, 8)));
    EXPECT_EQ(points[0].endIndex(), seconds(at(3, 2, 20)));
    EXPECT_DOUBLE_EQ(points[1].valueAtIndex(0), 71.0);
    EXPECT_DOUBLE_EQ(points[2].units(), 1.0); // the last entry
    EXPECT_EQ(points[2].endIndex(), points[2].startIndex() + 1);
}

TEST(AthleteLogChart, GapsAreFilledPerCalendarDay)
{
    ScopedPreferredUnits metric(kUnitOptionsAllMetric);
    std::optional<platform::Date> firstDate;
    const auto points = chart({entry(at(3, 1, 8), {{"restingHeartrate", 50}, {"maximumHeartrate", 190}}),
                               entry(at(3, 5, 8), {{"restingHeartrate", 48}})},
                              KLAthleteHeartRateChartType, 1, nullptr, &firstDate);
    EXPECT_EQ(firstDate, at(3, 1, 8));
    struct Expected {
        platform::Date start, end;
        bool nan;
    };
    // Two entries four days apart give six points: the first is cut off at midnight, three whole
    // days and the eight hours before the second entry are gaps, and the second entry closes the
    // list.
    const Expected expected[] = {
        {at(3, 1, 8), at(3, 2, 0), false}, {at(3, 2, 0), at(3, 3, 0), true}, {at(3, 3, 0), at(3, 4, 0), true},
        {at(3, 4, 0), at(3, 5, 0), true},  {at(3, 5, 0), at(3, 5, 8), true}, {at(3, 5, 8), at(3, 5, 8), false},
    };
    ASSERT_EQ(points.size(), std::size(expected));
    for (size_t k = 0; k < points.size(); ++k) {
        EXPECT_EQ(points[k].startIndex(), seconds(expected[k].start)) << k;
        // The last row's end is a filler: the final point has no next entry to run to, so its end
        // is not compared.
        if (k + 1 < points.size()) {
            EXPECT_EQ(points[k].endIndex(), seconds(expected[k].end)) << k;
        }
        EXPECT_EQ(points[k].valueCount(), 3) << k; // resting, maximum and recovery heart rate
        EXPECT_EQ(points[k].isNanPoint(), expected[k].nan) << k;
    }
    // The later entry carries the maximum heart rate over; it has no recovery heart rate at all.
    EXPECT_DOUBLE_EQ(points[5].valueAtIndex(0), 48.0);
    EXPECT_DOUBLE_EQ(points[5].valueAtIndex(1), 190.0);
    EXPECT_TRUE(std::isnan(points[5].valueAtIndex(2)));

    // An empty log gives nothing and leaves the date alone.
    std::optional<platform::Date> untouched = at(1, 1, 0);
    // The date starts with a value, so that a reset to empty would show as well as a write.
    EXPECT_TRUE(chart({}, KLAthleteWeightChartType, 1, nullptr, &untouched).empty());
    EXPECT_EQ(untouched, at(1, 1, 0));
}

TEST(AthleteLogChart, MissingValuesComeFromEarlierEntriesThenTheReference)
{
    ScopedPreferredUnits metric(kUnitOptionsAllMetric);
    const auto reference = entry(at(1, 1, 0), {{"weight", 90}});
    const std::vector<ItemPtr> log = {entry(at(3, 1, 8), {}), entry(at(3, 2, 8), {{"weight", 80}}),
                                      entry(at(3, 3, 8), {})};
    // Both runs share the same items. Had the first written the reference weight of 90 into the 1
    // March entry, the second would show 90 instead of NaN.
    const auto withReference = chart(log, KLAthleteWeightChartType, 1, reference.get());
    const auto without = chart(log, KLAthleteWeightChartType);
    const double expectedWith[] = {90, 80, 80};
    const double expectedWithout[] = {NAN, 80, 80};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(withReference[k].valueAtIndex(0), expectedWith[k]) << k;
        if (std::isnan(expectedWithout[k]))
            EXPECT_TRUE(std::isnan(without[k].valueAtIndex(0))) << k;
        else
            EXPECT_DOUBLE_EQ(without[k].valueAtIndex(0), expectedWithout[k]) << k;
    }
}

TEST(AthleteLogChart, DisplayUnits)
{
    const auto item = entry(at(3, 1, 8), {{"weight", 80},
                                         {"cholesterolLowDensity", 5},
                                         {"cholesterolHighDensity", 1.5},
                                         {"cholesterolTriglyceride", 5},
                                         {"bloodSugarFastening", 5},
                                         {"lactateThresholdPace", 4},
                                         {"lactateThresholdSwimPace", 1.25},
                                         {"boneMass", 3},
                                         {"sleepHours", 7.5}});
    const auto noPace = entry(at(3, 1, 8), {{"lactateThresholdPace", 0}, {"lactateThresholdSwimPace", 0}});
    struct Case {
        int64_t options;
        KLChartType type;
        double parameter;
        int64_t valueIndex;
        double expected;
    };
    // Worked numbers: 80 kg times 2.20462262 gives 176.3698096 lb; the stored 5 becomes 193.35
    // with a factor of 38.67 for value 0 but 442.85 with 88.57 for value 2. Speeds turn into
    // paces: 1000 m at 4 m/s take 250 s, a mile of 1609.344 m takes 402.336 s, 100 m at 1.25 m/s
    // take 80 s and 100 yards, 91.44 m, take 73.152 s. The BMI stays in kilograms and metres even
    // with options 0.
    const Case cases[] = {
        {kUnitOptionsAllMetric, KLAthleteWeightChartType, 1, 0, 80},
        {0, KLAthleteWeightChartType, 1, 0, 176.3698096},
        {0, KLAthleteBoneChartType, 1, 0, 3 * 2.20462262},
        {0, KLAthleteBMIChartType, 1.8, 0, 80 / (1.8 * 1.8)},
        {kUnitOptionsAllMetric, KLAthleteCholesterolChartType, 1, 0, 5},
        {0, KLAthleteCholesterolChartType, 1, 0, 193.35},
        {0, KLAthleteCholesterolChartType, 1, 2, 442.85},
        {0, KLAthleteBloodSugarChartType, 1, 0, 90.1},
        {kUnitOptionsAllMetric, KLLTPChartType, 1, 0, 250},
        {0, KLLTPChartType, 1, 0, 402.336},
        {kUnitOptionsAllMetric, KLLTSwimPChartType, 1, 0, 80},
        {0, KLLTSwimPChartType, 1, 0, 73.152},
        {0, KLAthleteSleepChartType, 1, 0, 7.5},
    };
    for (const Case& c : cases) {
        ScopedPreferredUnits options(c.options);
        const auto points = chart({item}, c.type, c.parameter);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_NEAR(points[0].valueAtIndex(c.valueIndex), c.expected, 1e-6) << "type " << c.type << " options " << c.options;
    }
    ScopedPreferredUnits metric(kUnitOptionsAllMetric);
    // 81 / (1.8 * 1.8) is 25; for this chart the parameter is the height in metres.
    EXPECT_DOUBLE_EQ(chart({entry(at(3, 1, 8), {{"weight", 81}})}, KLAthleteBMIChartType, 1.8)[0].valueAtIndex(0), 25.0);
    // A threshold speed of 0 has no pace: a gap rather than an infinite value.
    for (const KLChartType type : {KLLTPChartType, KLLTSwimPChartType})
        EXPECT_TRUE(std::isnan(chart({noPace}, type)[0].valueAtIndex(0))) << type;
}
