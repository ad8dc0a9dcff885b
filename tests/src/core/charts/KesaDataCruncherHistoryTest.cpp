/*
 * Checks how activities in date order become calendar charts, grouped into days, weeks, months or
 * years, or as a running training stress with one point per day. The history path moves dates to
 * interval starts, builds ranges, empty ones included, and reduces each range to one value, one
 * per activity type or one per zone. Colours, names and zone counters come from two small fakes
 * and a configuration built in place. The stress path lets two sums decay from day to day and can
 * show a window of them or run on past the last activity.
 */
#include "src/core/charts/KesaDataCruncher.h"

#include "BRFramework/BRFirstWeekday.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaActivityTypesServices.h"
#include "src/core/model/KesaZonesDistributionIndexServices.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/settings/KesaDocumentZonesCounter.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"

#include "src/core/settings/ScopedPreferredUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// Every week grouping of these tests starts on Monday.
class HistoryChartTest : public ::testing::Test {
protected:
    // The first weekday is a setting that outlives a single test, so the old value is kept and
    // TearDown puts it back; otherwise later tests would group by Monday too.
    void SetUp() override
    {
        m_previousFirstWeekDay = customFirstWeekDay();
        setCustomFirstWeekDay(2);
    }
    void TearDown() override { setCustomFirstWeekDay(m_previousFirstWeekDay); }

    // Uses the same calendar as the grouping, so expected and computed starts meet at the same
    // local midnight. Noon by default keeps an activity well inside its day; pass hour 0 for the
    // start of an interval. Days past the end of a month roll over: day 202 of January 2023 is 21
    // July.
    static platform::Date day(int year, int month, int dayOfMonth, int hour = 12)
    {
        platform::DateComponents c;
        c.year = year;
        c.month = month;
        c.day = dayOfMonth;
        c.hour = hour;
        c.minute = 0;
        c.second = 0;
        return *currentCalendarWithCustomFirstWeekDay().dateFromComponents(c);
    }
    static ActivityPtr activity(platform::Date date, const QString& type = QStringLiteral("Running"))
    {
        ActivityPtr a = Activity::activity();
        a->setDate(date);
        a->setActivityTypeId(type);
        return a;
    }
    // An empty heart rate means none was recorded, which is not the same as 0. Without a duration
    // the average speed is set to 0, which avoids dividing by zero.
    static ActivityPtr run(platform::Date date, double metres, double seconds, std::optional<int64_t> heartrate = {},
                           const QString& type = QStringLiteral("Running"))
    {
        ActivityPtr a = activity(date, type);
        a->setDistance(metres);
        a->setDuration(seconds);
        a->setAverageSpeed(seconds > 0 ? metres / seconds : 0);
        a->setAverageHeartrate(heartrate);
        return a;
    }
    static ActivityPtr stress(platform::Date date, double level)
    {
        ActivityPtr a = activity(date);
        a->setTrainingStressLevel(level);
        return a;
    }

    std::vector<BRChartPoint> history(const std::vector<ActivityPtr>& activities, KLChartType type,
                                      KesaChartValueType valueType, KesaHistoryInterval interval,
                                      bool hideEmpty = false, bool useNaN = false)
    {
        KesaDataCruncher cruncher;
        return cruncher.calendarChartPointsFromOrderedActivities(
            activities, {.type = type, .valueType = valueType, .interval = interval, .hidesEmptyIntervals = hideEmpty,
                         .useNaNValuesForEmptyIntervals = useNaN});
    }

    uint64_t m_previousFirstWeekDay = 0;
    ScopedPreferredUnits m_metric{kUnitOptionsAllMetric};
};

int64_t secondsOf(platform::Date date)
{
    return int64_t(date.timeIntervalSinceReferenceDate);
}

// Gives Cycling and everything else two different greys and puts a prefix before the id, so a test
// can see that colours and names came from this service and not from the id itself.
class FakeActivityTypes : public KesaActivityTypesServices {
public:
    platform::Color colorForId(const QString& typeId) const override
    {
        return platform::Color::calibratedWhite(typeId == QLatin1String("Cycling") ? 0.25 : 0.75);
    }
    QString localizedNameForId(const QString& typeId) const override { return QStringLiteral("name ") + typeId; }
};

// Hands out prepared counters by the date of the first activity of a range.
class FakeZonesIndex : public KesaZonesDistributionIndexServices {
public:
    // Keyed by the date of a range's first activity in seconds. A date without an entry gives
    // null, the case of activities that have no counters.
    std::map<double, std::shared_ptr<KesaDocumentZonesCounter>> counters;
    mutable int asked = 0;
    std::shared_ptr<KesaDocumentZonesCounter> accumulatedZonesCounterForActivities(const std::vector<ActivityPtr>& activities,
                                                                                 int32_t, int32_t) const override
    {
        ++asked;
        // front() needs at least one activity, so an interval without activities must not get
        // here.
        const auto found = counters.find(activities.front()->date()->timeIntervalSinceReferenceDate);
        return found == counters.end() ? nullptr : found->second;
    }
};

} // namespace

TEST_F(HistoryChartTest, NormalisedDatesStartTheirIntervalAcrossTheYearBoundary)
{
    const platform::Calendar calendar = currentCalendarWithCustomFirstWeekDay();
    struct Case {
        platform::Date date;
        KesaHistoryInterval interval;
        platform::Date start;
    };
    // 31 December 2022 is a Saturday and goes back five days, 1 January 2020 a Wednesday that goes
    // back two, into the old year. The row at 23:00 on 26 March matters in time zones that change
    // their clocks that day: the local day is then 23 hours long, and going back by fixed hours,
    // six times 24 and 23 more, would end an hour off midnight.
    const Case cases[] = {
        {day(2023, 1, 1), KesaHistoryIntervalWeekly, day(2022, 12, 26, 0)}, // Sunday: six days back
        {day(2022, 12, 31), KesaHistoryIntervalWeekly, day(2022, 12, 26, 0)},
        {day(2023, 1, 2), KesaHistoryIntervalWeekly, day(2023, 1, 2, 0)},   // Monday stays
        {day(2020, 1, 1), KesaHistoryIntervalWeekly, day(2019, 12, 30, 0)},
        {day(2023, 3, 26, 23), KesaHistoryIntervalWeekly, day(2023, 3, 20, 0)}, // daylight-saving Sunday
        {day(2023, 3, 15, 23), KesaHistoryIntervalDaily, day(2023, 3, 15, 0)},
        {day(2023, 3, 15), KesaHistoryIntervalMonthly, day(2023, 3, 1, 0)},
        {day(2023, 3, 15), KesaHistoryIntervalYearly, day(2023, 1, 1, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KesaDataCruncher::normalizedDateForDate(c.date, c.interval, calendar), c.start)
            << c.date.iso8601String().toStdString() << " interval " << c.interval;
}

TEST_F(HistoryChartTest, RangesWithGapsHiddenGapsAndForecastRanges)
{
    const platform::Calendar calendar = currentCalendarWithCustomFirstWeekDay();
    const std::vector<ActivityPtr> activities = {run(day(2023, 5, 1, 8), 1000, 600),
                                                 run(day(2023, 5, 1, 18), 2000, 600, {}, "Cycling"),
                                                 run(day(2023, 5, 4), 3000, 600)};
    struct Case {
        bool hide;
        int64_t endRanges;
        std::vector<int> days;         // start day in May of each range
        std::vector<size_t> counts;    // activities of each range
        std::vector<bool> gaps, forecasts;
    };
    // Without hiding, 2 and 3 May come as ranges with no activities. With hiding they vanish and
    // the range of 4 May is marked as following a gap. An endRanges of 3 gives two forecast days,
    // 5 and 6 May, so the last activity day is among the three.
    const Case cases[] = {
        {false, 0, {1, 2, 3, 4}, {2, 0, 0, 1}, {false, false, false, false}, {false, false, false, false}},
        {true, 0, {1, 4}, {2, 1}, {false, true}, {false, false}},
        {false, 3, {1, 2, 3, 4, 5, 6}, {2, 0, 0, 1, 0, 0}, {false, false, false, false, false, false},
         {false, false, false, false, true, true}},
    };
    for (const Case& c : cases) {
        KesaDataCruncher cruncher;
        std::vector<KesaDataCruncherDateRange> ranges;
        std::set<QString> types;
        std::optional<platform::Date> first;
        cruncher.buildHistoryDateRangesFromOrderedActivities(activities, KesaHistoryIntervalDaily, c.hide, ranges,
                                                             &types, calendar, c.endRanges, &first);
        ASSERT_EQ(ranges.size(), c.days.size()) << c.hide << c.endRanges;
        for (size_t k = 0; k < ranges.size(); ++k) {
            EXPECT_EQ(ranges[k].startDate, day(2023, 5, c.days[k], 0)) << k;
            EXPECT_EQ(ranges[k].endDate, day(2023, 5, c.days[k] + 1, 0)) << k;
            EXPECT_EQ(ranges[k].activities.size(), c.counts[k]) << k;
            EXPECT_EQ(ranges[k].hitGap, c.gaps[k]) << k;
            EXPECT_EQ(ranges[k].forecastRange, c.forecasts[k]) << k;
        }
        EXPECT_EQ(types, (std::set<QString>{"Cycling", "Running"}));
        // The first date is the start of the first range, midnight, not the 8:00 of the first
        // activity.
        EXPECT_EQ(first, day(2023, 5, 1, 0));
    }

    // The range after hidden empty days carries its date; the others none.
    const auto hidden = history(activities, KLDistanceChartType, KesaChartValueTypeTotal, KesaHistoryIntervalDaily, true);
    ASSERT_EQ(hidden.size(), 2u);
    EXPECT_FALSE(hidden[0].date().has_value());
    EXPECT_EQ(hidden[1].date(), day(2023, 5, 4, 0));
    EXPECT_DOUBLE_EQ(hidden[0].valueAtIndex(0), 3.0);
    EXPECT_EQ(hidden[1].startIndex(), secondsOf(day(2023, 5, 4, 0)));
    EXPECT_EQ(hidden[1].endIndex(), secondsOf(day(2023, 5, 5, 0)));
    EXPECT_DOUBLE_EQ(hidden[1].units(), 86400.0);
}

TEST_F(HistoryChartTest, WeeklyRangesAcrossTheYearBoundary)
{
    // Saturday and Sunday share a week that began on Monday 26 December; Monday 2 January and
    // Friday 20 January start the next ones, with an empty week between them.
    const std::vector<ActivityPtr> activities = {run(day(2022, 12, 31), 5000, 1500), run(day(2023, 1, 1), 7000, 2100),
                                                 run(day(2023, 1, 2), 3000, 900), run(day(2023, 1, 20), 1000, 300)};
    const auto points = history(activities, KLDistanceChartType, KesaChartValueTypeTotal, KesaHistoryIntervalWeekly);
    ASSERT_EQ(points.size(), 4u);
    const std::vector<platform::Date> starts = {day(2022, 12, 26, 0), day(2023, 1, 2, 0), day(2023, 1, 9, 0),
                                                day(2023, 1, 16, 0)};
    // 5 + 7 km fall into the week of 26 December although the year changes between them. The empty
    // week gives 0, not NaN, because NaN was not asked for.
    const std::vector<double> totals = {12.0, 3.0, 0.0, 1.0};
    for (size_t k = 0; k < points.size(); ++k) {
        EXPECT_EQ(points[k].startIndex(), secondsOf(starts[k])) << k;
        EXPECT_DOUBLE_EQ(points[k].units(), 7 * 86400.0) << k;
        EXPECT_DOUBLE_EQ(points[k].valueAtIndex(0), totals[k]) << k;
    }
    EXPECT_EQ(points[2].endIndex(), secondsOf(starts[3]));
}

TEST_F(HistoryChartTest, IntervalValuesByValueType)
{
    // One week: 10 km in 1 h at 120 bpm, 20 km in 3 h at 150 bpm.
    const std::vector<ActivityPtr> week = {run(day(2023, 5, 2), 10000, 3600, 120), run(day(2023, 5, 3), 20000, 10800, 150)};
    struct Case {
        KLChartType type;
        KesaChartValueType valueType;
        double expected;
    };
    // The average speed is 30 km in 4 h, 7.5 km/h, not the mean of 10 and 6.67. The average pace
    // weights 360 and 540 s/km by duration and gives 495, which is not the 480 that 7.5 km/h would
    // give. The heart rate is 142.5 weighted and 135 as a plain mean. For the count of activities,
    // Average gives the same 2 as Total, while the maximum is 1, a single activity's share.
    const Case cases[] = {
        // Speed: total distance over total time; extremes of the activities' averages.
        {KLSpeedChartType, KesaChartValueTypeAverage, 30000.0 * 3.6 / 14400.0},
        {KLSpeedChartType, KesaChartValueTypeMaximum, 10.0},
        {KLSpeedChartType, KesaChartValueTypeMinimum, 20000.0 * 3.6 / 10800.0},
        // Pace: the fastest activity is the maximum.
        {KLPaceChartType, KesaChartValueTypeMaximum, 360.0},
        {KLPaceChartType, KesaChartValueTypeAverage, (360.0 * 3600 + 540.0 * 10800) / 14400},
        // Heart rate: weighted by duration for Average, a plain mean of the activities for Total.
        {KLHeartRateChartType, KesaChartValueTypeAverage, (120.0 * 3600 + 150.0 * 10800) / 14400},
        {KLHeartRateChartType, KesaChartValueTypeTotal, 135.0},
        {KLDistanceChartType, KesaChartValueTypeTotal, 30.0},
        {KLDistanceChartType, KesaChartValueTypeAverage, 15.0},
        {KLDurationChartType, KesaChartValueTypeTotal, 14400.0},
        {KLSamplesChartType, KesaChartValueTypeAverage, 2.0},
        {KLSamplesChartType, KesaChartValueTypeTotal, 2.0},
        {KLSamplesChartType, KesaChartValueTypeMaximum, 1.0},
        {KLSamplesChartType, KesaChartValueTypeDelta, 2.0}, // the first interval's delta is its value
    };
    for (const Case& c : cases) {
        const auto points = history(week, c.type, c.valueType, KesaHistoryIntervalWeekly);
        ASSERT_EQ(points.size(), 1u) << c.type;
        EXPECT_NEAR(points[0].valueAtIndex(0), c.expected, 1e-9) << "type " << c.type << " value type " << c.valueType;
    }

    // An activity without a time has no weight in a duration-weighted average: it adds nothing
    // to a week of timed activities, and a week of nothing else has no average (not 0).
    const ActivityPtr untimed = run(day(2023, 5, 4), 50000, 0, 180);
    struct Untimed {
        KLChartType type;
        double withTimed;
    };
    // If the distance of the untimed 50 km counted, the average speed would rise from 7.5 to 80 km
    // / 4 h = 20 km/h. The heart rate has to stay at 142.5 in the same way, whatever the 180 bpm.
    for (const Untimed& c : {Untimed{KLSpeedChartType, 7.5},
                             Untimed{KLHeartRateChartType, (120.0 * 3600 + 150.0 * 10800) / 14400}}) {
        std::vector<ActivityPtr> mixed = week;
        mixed.push_back(untimed);
        EXPECT_NEAR(history(mixed, c.type, KesaChartValueTypeAverage, KesaHistoryIntervalWeekly)[0].valueAtIndex(0),
                    c.withTimed, 1e-9)
            << c.type;
        EXPECT_TRUE(std::isnan(
            history({untimed}, c.type, KesaChartValueTypeAverage, KesaHistoryIntervalWeekly)[0].valueAtIndex(0)))
            << c.type;
    }

    // Delta follows the change of the count from one week to the next.
    std::vector<ActivityPtr> weeks = week;
    // 9 May falls into the week after 2 and 3 May. The counts are 2 and 1, so the second delta is
    // 1 - 2 = -1.
    weeks.push_back(run(day(2023, 5, 9), 1000, 600));
    const auto delta = history(weeks, KLSamplesChartType, KesaChartValueTypeDelta, KesaHistoryIntervalWeekly);
    ASSERT_EQ(delta.size(), 2u);
    EXPECT_DOUBLE_EQ(delta[1].valueAtIndex(0), -1.0);
}

TEST_F(HistoryChartTest, EmptyIntervalsAndIntervalsWithoutTheValue)
{
    // 1 May with heart rate, 3 May without any: 2 May is empty.
    const std::vector<ActivityPtr> activities = {run(day(2023, 5, 1), 1000, 600, 140), run(day(2023, 5, 3), 1000, 600)};
    for (const bool useNaN : {false, true}) {
        const auto points = history(activities, KLHeartRateChartType, KesaChartValueTypeAverage,
                                    KesaHistoryIntervalDaily, false, useNaN);
        ASSERT_EQ(points.size(), 3u);
        EXPECT_DOUBLE_EQ(points[0].valueAtIndex(0), 140.0);
        if (useNaN)
            EXPECT_TRUE(std::isnan(points[1].valueAtIndex(0)));
        else
            EXPECT_EQ(points[1].valueAtIndex(0), 0.0);
        // An interval whose activities lack the value has no value: a gap, not a 0 bpm bar.
        EXPECT_TRUE(std::isnan(points[2].valueAtIndex(0))) << useNaN;
    }
    EXPECT_TRUE(history({}, KLDistanceChartType, KesaChartValueTypeTotal, KesaHistoryIntervalDaily).empty());

    // Weather: an activity without a temperature neither counts as 0 °C in an average nor makes
    // a 0 °C day on its own.
    const ActivityPtr warm = run(day(2023, 5, 1), 1000, 600);
    warm->weatherData()->setTemperature(20.0);
    const auto weather = history({warm, run(day(2023, 5, 1, 18), 1000, 600), run(day(2023, 5, 2), 1000, 600)},
                                 KLTemperatureChartType, KesaChartValueTypeAverage, KesaHistoryIntervalDaily);
    ASSERT_EQ(weather.size(), 2u);
    // One of the two activities on this day has a temperature, so the mean is 20 / 1; counting the
    // other as 0 would give 10.
    EXPECT_DOUBLE_EQ(weather[0].valueAtIndex(0), 20.0);
    EXPECT_TRUE(std::isnan(weather[1].valueAtIndex(0)));
}

TEST_F(HistoryChartTest, StackingByActivityTypeInTypeIdOrder)
{
    const std::vector<ActivityPtr> activities = {
        run(day(2023, 5, 1), 10000, 3600, {}, "Running"), run(day(2023, 5, 1), 40000, 3600, {}, "Cycling"),
        run(day(2023, 5, 2), 5000, 1800, {}, "Running"), activity(day(2023, 5, 2), "Yoga")}; // Yoga: no distance
    FakeActivityTypes types;
    std::vector<platform::Color> colors;
    QStringList names;
    KesaDataCruncher cruncher;
    // The options hold a plain pointer to types, which has to live as long as they are used. The
    // second chart below takes the same options.
    const KesaHistoryChartOptions stacked{.type = KLDistanceChartType, .valueType = KesaChartValueTypeTotal,
                                          .interval = KesaHistoryIntervalDaily, .stackedByActivityType = true,
                                          .activityTypes = &types};
    const auto points = cruncher.calendarChartPointsFromOrderedActivities(activities, stacked, &colors, &names);
    ASSERT_EQ(points.size(), 2u);
    // Cycling before Running; Yoga, with nothing but zeros, is left out.
    EXPECT_EQ(names, (QStringList{"name Cycling", "name Running"}));
    EXPECT_EQ(colors, (std::vector<platform::Color>{types.colorForId("Cycling"), types.colorForId("Running")}));
    // Two values for three types, since Yoga had no distance on any day. A type used on only some
    // days keeps its place, so Cycling has 0 on 2 May and Running stays value 1.
    ASSERT_EQ(points[0].valueCount(), 2);
    EXPECT_DOUBLE_EQ(points[0].valueAtIndex(0), 40.0);
    EXPECT_DOUBLE_EQ(points[0].valueAtIndex(1), 10.0);
    EXPECT_DOUBLE_EQ(points[1].valueAtIndex(0), 0.0);
    EXPECT_DOUBLE_EQ(points[1].valueAtIndex(1), 5.0);

    // One type used: plain points with that type's colour and name.
    colors.clear();
    // Both lists are emptied, so what is found in them afterwards was written by the next call
    // alone.
    names.clear();
    const auto single =
        cruncher.calendarChartPointsFromOrderedActivities({activities[0], activities[2]}, stacked, &colors, &names);
    ASSERT_EQ(single.size(), 2u);
    EXPECT_EQ(single[0].valueCount(), 1);
    EXPECT_EQ(names, QStringList{"name Running"});
    EXPECT_EQ(colors.size(), 1u);
}

TEST_F(HistoryChartTest, ZoneDistributionHistoryHasOneValuePerZone)
{
    const ActivityPtr may = run(day(2023, 5, 10), 1000, 600);
    const ActivityPtr june = run(day(2023, 6, 10), 1000, 600);
    const ActivityPtr august = run(day(2023, 8, 10), 1000, 600);
    FakeZonesIndex index;
    auto counter = std::make_shared<KesaDocumentZonesCounter>(KesaChartBasisTime, KLGradientChartType);
    // Only the uphill units make up the whole: 600 of 2400 is 0.25 and 1800 of 2400 is 0.75. With
    // the 1200 downhill units in it the first share would be 600 of 3600.
    counter->addUnits(600, 2, false);
    counter->addUnits(1800, 3, false);
    counter->addUnits(1200, 1, true); // downhill: counted, not shown
    index.counters[may->date()->timeIntervalSinceReferenceDate] = counter;
    // The fake index ignores its last two arguments, so the same 2500 units serve the chart over
    // time as a share and the one over distance as metres, where they come out as 2.5 km.
    auto metres = std::make_shared<KesaDocumentZonesCounter>(KesaChartBasisTime, KLGradientChartType);
    metres->addUnits(2500, 0, false);
    index.counters[june->date()->timeIntervalSinceReferenceDate] = metres;

    // The running setup uses more gradient zones than the default one: its colours are taken.
    const auto zones = std::make_shared<KesaDocumentZonesPreferences>();
    const auto runningZones = std::make_shared<KesaDocumentZonesPreferences>();
    runningZones->zonesForChartType(KLGradientChartType)->setNumberOfZones(8);
    // The grey is set on the last of the eight zones, index 7, so finding it in the chart's
    // colours shows that the running setup supplied them.
    runningZones->zonesForChartType(KLGradientChartType)->items()[7]->setColor(platform::Color::calibratedWhite(0.5));
    const auto configuration = KesaDocumentVariableConfiguration::initWithDefaultVariableConfigurationItem(
        KesaDocumentVariableConfigurationItem::configurationWithKey("", nullptr, zones, nullptr));
    configuration->makeConfigurationForKey(
        "Running", KesaDocumentVariableConfigurationItem::configurationWithKey("Running", nullptr, runningZones, nullptr));
    // Each run takes the same three activities, so the charts differ only in basis and in relative
    // or absolute values. The index and the configuration are passed as plain pointers and have to
    // outlive the call.
    const auto chart = [&](bool relative, KesaChartBasis basis, std::vector<platform::Color>* colors) {
        KesaDataCruncher cruncher;
        return cruncher.calendarChartPointsFromOrderedActivities(
            {may, june, august},
            {.type = KLGradientChartType, .valueType = KesaChartValueTypeAverage, .interval = KesaHistoryIntervalMonthly,
             .buildDistributionHistory = true, .distributionBasis = basis, .relativeDistribution = relative,
             .zonesDistributionIndex = &index, .variableConfiguration = configuration.get()},
            colors);
    };

    std::vector<platform::Color> colors;
    const auto shares = chart(true, KesaChartBasisTime, &colors);
    const size_t zoneCount = size_t(KesaDocumentZones::numberOfZonesInItems());
    ASSERT_EQ(shares.size(), 4u); // May, June, an empty July, August
    ASSERT_EQ(colors.size(), zoneCount);
    EXPECT_EQ(colors[7], platform::Color::calibratedWhite(0.5));
    for (const BRChartPoint& point : shares) EXPECT_EQ(size_t(point.valueCount()), zoneCount);
    EXPECT_DOUBLE_EQ(shares[0].valueAtIndex(2), 0.25);
    EXPECT_DOUBLE_EQ(shares[0].valueAtIndex(3), 0.75);
    EXPECT_DOUBLE_EQ(shares[0].pointValuesSum(), 1.0);
    // NaN here, although the sum of the same point's values came to 1 above: the sum skips zones
    // without a value.
    EXPECT_TRUE(std::isnan(shares[0].valueAtIndex(0))); // a zone never reached
    EXPECT_DOUBLE_EQ(shares[1].valueAtIndex(0), 1.0);
    // Two ways to the same result: July has no activities, while for August the index has no entry
    // and returns null.
    EXPECT_TRUE(shares[2].isNanPoint()); // no activities
    EXPECT_TRUE(shares[3].isNanPoint()); // activities without counters
    EXPECT_EQ(shares[1].startIndex(), secondsOf(day(2023, 6, 1, 0)));
    EXPECT_DOUBLE_EQ(shares[1].units(), 30 * 86400.0);

    const auto timeUnits = chart(false, KesaChartBasisTime, nullptr);
    EXPECT_DOUBLE_EQ(timeUnits[0].valueAtIndex(3), 1800.0);
    const auto distance = chart(false, KesaChartBasisDistance, nullptr);
    EXPECT_DOUBLE_EQ(distance[1].valueAtIndex(0), 2.5);

    // Counting zones is for the distribution only: the same cruncher's next chart has plain values.
    KesaDataCruncher cruncher;
    cruncher.calendarChartPointsFromOrderedActivities(
        {may}, {.type = KLGradientChartType, .valueType = KesaChartValueTypeAverage, .interval = KesaHistoryIntervalMonthly,
                .buildDistributionHistory = true, .relativeDistribution = true, .zonesDistributionIndex = &index,
                .variableConfiguration = configuration.get()});
    const auto plain = cruncher.calendarChartPointsFromOrderedActivities(
        {may}, {.type = KLDistanceChartType, .valueType = KesaChartValueTypeTotal, .interval = KesaHistoryIntervalMonthly});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].valueCount(), 1);
    EXPECT_DOUBLE_EQ(plain[0].valueAtIndex(0), 1.0);
}

// ---------------------------------------------------------------------------------------------
// Training stress

namespace {

std::vector<BRChartPoint> stressChart(const std::vector<ActivityPtr>& activities, KLChartType type,
                                      KesaChartValueType valueType = KesaChartValueTypeAverage,
                                      const Activity* first = nullptr, const Activity* last = nullptr,
                                      int64_t forecastDays = 0, std::optional<platform::Date>* firstDate = nullptr)
{
    KesaDataCruncher cruncher;
    return cruncher.calendarStressChartFromOrderedActivities(activities, type, valueType, first, last, forecastDays,
                                                             firstDate);
}

} // namespace

TEST_F(HistoryChartTest, StressOfOneActivityWithForecastDays)
{
    const auto points = stressChart({stress(day(2023, 5, 1), 100)}, KLCSChartType, KesaChartValueTypeAverage,
                                    nullptr, nullptr, 7);
    ASSERT_EQ(points.size(), 8u);
    // A day's level enters as level * (1 - d) with d = exp(-1/42) or exp(-1/7): 100 * (1 -
    // exp(-1/42)) is 2.3528 and 100 * (1 - exp(-1/7)) is 13.3122. Value 2 is the first minus the
    // second, so it is negative right after a hard day.
    EXPECT_NEAR(points[0].valueAtIndex(0), 2.3528313347756735, 1e-12);
    EXPECT_NEAR(points[0].valueAtIndex(1), 13.31221002498184, 1e-12);
    EXPECT_NEAR(points[0].valueAtIndex(2), 2.3528313347756735 - 13.31221002498184, 1e-12);
    for (size_t k = 1; k < points.size(); ++k) {
        // Forecast days add no new stress, so each is the day before times the decay factor: 13.31
        // becomes 11.54 after one day.
        EXPECT_NEAR(points[k].valueAtIndex(0) / points[k - 1].valueAtIndex(0), std::exp(-1.0 / 42), 1e-12);
        EXPECT_NEAR(points[k].valueAtIndex(1) / points[k - 1].valueAtIndex(1), std::exp(-1.0 / 7), 1e-12);
        EXPECT_EQ(points[k].startIndex(), secondsOf(day(2023, 5, 1 + int(k), 0)));
    }

    // One series for the days with training, a second one for the forecast.
    const auto lts = stressChart({stress(day(2023, 5, 1), 100)}, KLLTSChartType, KesaChartValueTypeAverage, nullptr,
                                 nullptr, 7);
    ASSERT_EQ(lts.size(), 8u);
    // Each point has two values and exactly one is a number: the first up to the last day with
    // training, the second after it. The forecast continues the same curve as value 0 of the
    // combined chart.
    EXPECT_NEAR(lts[0].valueAtIndex(0), 2.3528313347756735, 1e-12);
    EXPECT_TRUE(std::isnan(lts[0].valueAtIndex(1)));
    for (size_t k = 1; k < lts.size(); ++k) {
        EXPECT_TRUE(std::isnan(lts[k].valueAtIndex(0))) << k;
        EXPECT_DOUBLE_EQ(lts[k].valueAtIndex(1), points[k].valueAtIndex(0)) << k;
    }
}

TEST_F(HistoryChartTest, StressRestDaysDeltaAndSteadyState)
{
    // Daily TSL of 50 for 200 days, then the stress after a rest day.
    std::vector<ActivityPtr> activities;
    // k runs past January and the calendar rolls the day over into the following months. Day 201
    // is left out and day 202 added, so index 200 is the only rest day.
    for (int k = 0; k < 200; ++k) activities.push_back(stress(day(2023, 1, 1 + k), 50));
    activities.push_back(stress(day(2023, 1, 202), 50));
    const auto points = stressChart(activities, KLCSChartType);
    ASSERT_EQ(points.size(), 202u); // the rest day has its point
    // A steady level is approached, not reached: after 200 days the slow sum stands at 50 * (1 -
    // exp(-200/42)), about 49.57, hence the tolerance of 0.5. The fast one is within 1e-9 of 50 by
    // then.
    EXPECT_NEAR(points[199].valueAtIndex(0), 50.0, 0.5);
    EXPECT_NEAR(points[199].valueAtIndex(1), 50.0, 1e-9);
    EXPECT_NEAR(points[199].valueAtIndex(2), 0.0, 0.5);
    EXPECT_NEAR(points[200].valueAtIndex(1), points[199].valueAtIndex(1) * std::exp(-1.0 / 7), 1e-9);

    const auto delta = stressChart(activities, KLCSChartType, KesaChartValueTypeDelta);
    ASSERT_EQ(delta.size(), points.size());
    // The change is taken over seven days for all three values. Index 3 has nothing seven days
    // before it, so its delta is the value itself; index 10 is compared with 3, and 201 with 194.
    for (const size_t k : {size_t(3), size_t(10), size_t(201)})
        for (int64_t v = 0; v < 3; ++v)
            EXPECT_NEAR(delta[k].valueAtIndex(v),
                        points[k].valueAtIndex(v) - (k >= 7 ? points[k - 7].valueAtIndex(v) : 0.0), 1e-9)
                << k << " " << v;
}

TEST_F(HistoryChartTest, StressWindowOfVisibleActivities)
{
    std::vector<ActivityPtr> activities;
    // A level that rises every day makes each day's stress different, so a window that started one
    // day off would be noticed.
    for (int k = 0; k < 20; ++k) activities.push_back(stress(day(2023, 5, 1 + k), 10.0 * k));
    const auto all = stressChart(activities, KLSTSChartType);
    ASSERT_EQ(all.size(), 20u);

    // From the 6th day on, with the stress of the earlier days included.
    std::optional<platform::Date> firstDate;
    const auto fromSixth = stressChart(activities, KLSTSChartType, KesaChartValueTypeAverage, activities[5].get(),
                                       nullptr, 0, &firstDate);
    ASSERT_EQ(fromSixth.size(), 15u);
    EXPECT_EQ(firstDate, day(2023, 5, 6, 0));
    // The window cuts the output only. A chart started afresh on the 6th day would begin at 50 *
    // (1 - exp(-1/7)), about 6.66, without what the first five days left.
    EXPECT_DOUBLE_EQ(fromSixth[0].valueAtIndex(0), all[5].valueAtIndex(0));

    struct Case {
        const Activity* first;
        const Activity* last;
        int64_t forecast;
        size_t count;
    };
    // Both bounds count as visible: index 5 to 9 makes five days, and the same activity at both
    // ends makes one. With forecast days the end bound gives way: 20 days of activities and 3 more
    // make 23.
    const Case cases[] = {
        {activities[5].get(), activities[9].get(), 0, 5},   // 6th to 10th day
        {nullptr, activities[9].get(), 0, 10},
        {activities[5].get(), activities[5].get(), 0, 1},   // a window of one activity
        {nullptr, activities[9].get(), 3, 23},              // the forecast runs past the last visible day
    };
    for (const Case& c : cases)
        EXPECT_EQ(stressChart(activities, KLSTSChartType, KesaChartValueTypeAverage, c.first, c.last, c.forecast).size(),
                  c.count);

    EXPECT_TRUE(stressChart({}, KLLTSChartType).empty());
    // With no activity there is no day to forecast from, so forecast days alone give nothing.
    EXPECT_TRUE(stressChart({}, KLLTSChartType, KesaChartValueTypeAverage, nullptr, nullptr, 7).empty());
}
