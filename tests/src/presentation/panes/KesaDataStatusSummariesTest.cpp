// Status summaries of a document: entries, comparison, activity level, best-effort ranges, the
// athlete log's thresholds and the status message at each verbosity.
#include "src/presentation/panes/KesaDataStatusSummaries.h"

#include "platform/foundation/text/Locale.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/store/KesaData.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"

#include <gtest/gtest.h>

#include <cmath>

namespace statussummariestest {

using K = KesaDataStatusKey;
// Days are plain steps of 86400 seconds with no calendar involved, so daylight saving cannot shift
// the spans computed below.
constexpr double kDay = 86400.0;
constexpr double kStart = 800000000.0;
// A hair space stands between number and unit in formatted values; an ordinary space in an
// expected text would look the same and fail.
const QString kHair = QString(QChar(0x200A));

// Zero means not recorded. Descent may be given with either sign, as recordings differ in it.
struct Workout {
    double day = 0; // days after kStart
    double distance = 0, duration = 0, ascent = 0, descent = 0;
    int64_t calories = 0;
};

ActivityPtr activity(const Workout& r)
{
    ActivityPtr a = Activity::activity();
    a->setDate(platform::Date(kStart + r.day * kDay));
    // Zero fields are left unset, so the activity has no such value instead of a value of zero;
    // the tests for missing entries depend on this.
    if (r.distance) a->setDistance(r.distance);
    if (r.duration) a->setDuration(r.duration);
    if (r.ascent) a->setAscent(r.ascent);
    if (r.descent) a->setDescent(r.descent);
    if (r.calories) a->setCalories(r.calories);
    return a;
}

struct StatusFixture : ::testing::Test {
    // The current locale is global and the expected texts need English number formats, so it is
    // set before each test and reset afterwards to keep it out of other tests.
    StatusFixture() { platform::Locale::setCurrent(platform::Locale(QStringLiteral("en_US"))); }
    ~StatusFixture() override { platform::Locale::resetCurrent(); }

    // Puts activities into the document, which the summaries with a filter read; the helper below
    // works on a list and leaves the document empty.
    void add(std::vector<ActivityPtr> activities) { data->addActivitiesNotUndoable(activities); }
    // The false asks for the short interval format. The comparison is a plain pointer, so the
    // status it points to must outlive the call.
    KesaDataStatusPropertiesPtr of(const std::vector<Workout>& runs, const KesaDataStatusProperties* comparison = nullptr)
    {
        std::vector<ActivityPtr> list;
        for (const Workout& r : runs) list.push_back(activity(r));
        return summaries.activityStatusPropertiesWithActivities(list, false, comparison);
    }

    ScopedPreferredUnits units{kUnitOptionsAllMetric};
    // Members are constructed in the order of declaration: the data has to come before the
    // summaries, which are built on it.
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    KesaDataStatusSummaries summaries{*data};
};

// Keeps the order of the entries, so comparing the result checks their sequence as well as their
// presence.
std::vector<K> keysOf(const KesaDataStatusProperties& p)
{
    std::vector<K> keys;
    for (const KesaDataStatusEntry& e : p.entries()) keys.push_back(e.key);
    return keys;
}

TEST_F(StatusFixture, AnEmptyListHoldsTheCountAloneAndSaysNoActivities)
{
    const auto p = of({});
    // Totals and averages are absent for an empty list, not zero; only the count is certain to be
    // there.
    ASSERT_EQ(keysOf(*p), std::vector<K>{K::NumberOfActivities});
    const KesaDataStatusEntry& count = *p->entry(K::NumberOfActivities);
    EXPECT_EQ(count.value.toInt(), 0);
    EXPECT_EQ(count.formattedValue, QStringLiteral("0"));
    EXPECT_EQ(count.name, QStringLiteral("Activities"));
    // The same text appears at all four levels, so an empty period never yields a message that
    // reads 0 Activities.
    for (int verbosity : {0, 1, 2, 3})
        EXPECT_EQ(KesaDataStatusSummaries::statusMessageTextWithProperties(*p, verbosity), QStringLiteral("No Activities"));
}

TEST_F(StatusFixture, ActivitiesWithoutDistanceCountButStayOutOfTheAverage)
{
    const auto p = of({{.day = 0, .distance = 10000, .duration = 3600}, {.day = 1, .duration = 1800}});
    EXPECT_EQ(p->entry(K::NumberOfActivities)->value.toInt(), 2);
    EXPECT_EQ(p->entry(K::TotalDistance)->formattedValue, QStringLiteral("10.00") + kHair + QStringLiteral("km"));
    // The average divides by the activities that have a distance: 10000 over one, not 5000 over
    // two. Both have a duration, so that average is (3600 + 1800) / 2 = 2700.
    EXPECT_EQ(p->entry(K::AverageDistance)->value.toDouble(), 10000.0);
    EXPECT_EQ(p->entry(K::MaxDistance)->value.toDouble(), 10000.0);
    EXPECT_EQ(p->entry(K::AverageDuration)->value.toDouble(), 2700.0);
    EXPECT_EQ(p->entry(K::OldestActivityDate)->value.toDate(), platform::Date(kStart));
    // The date entry carries a value but no text, so readers must check the formatted value before
    // using it.
    EXPECT_FALSE(p->entry(K::OldestActivityDate)->formattedValue);
    EXPECT_FALSE(p->entry(K::OldestActivityDate)->relativeChange) << "an entry stops at its first absent field";
    // Short interval format with units on the dashboard.
    EXPECT_EQ(p->entry(K::TotalDuration)->formattedValue, QStringLiteral("1:30:00 hrs"));
    // A total that no activity contributes to has no entry, so looking it up gives null and not a
    // zero.
    EXPECT_FALSE(p->entry(K::TotalCalories)) << "no calories recorded";
    EXPECT_FALSE(p->entry(K::TotalAscent));
}

TEST_F(StatusFixture, ActivityLevelSpansTheActivityDates)
{
    // One activity of two hours: 0 days, counted as one week, 2 h a week.
    EXPECT_EQ(of({{.duration = 7200}})->entry(K::AthleteActivityLevel)->value.toDouble(), 6.0);
    // Two hours 25 hours apart: ceil(25/24) = 2 days = 2/7 week, 7 h a week.
    const auto p = of({{.day = 0, .duration = 3600}, {.day = 25.0 / 24.0, .duration = 3600}});
    // Two hours in 2/7 of a week make 7 hours a week, which falls in the step from 3 up to below 9
    // hours.
    EXPECT_EQ(p->entry(K::AthleteActivityLevel)->value.toDouble(), 8.0);
    EXPECT_EQ(p->entry(K::AthleteActivityLevel)->formattedValue, QStringLiteral("8.0"));

    // The lower end of a step belongs to it: 15 gives 10 while 14.9 gives 9.5, and 3 gives 7 while
    // 2.9 gives 6.
    struct Case {
        double hoursPerWeek, level;
    } cases[] = {{15, 10}, {14.9, 9.5}, {9, 8.5}, {3, 7}, {2.9, 6}, {0.8, 5}, {0.7, 4}, {0.5, 3}, {0.25, 2}, {0.1, 1}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hoursPerWeek);
        // Equal dates count as one week, so the seconds passed in are the weekly hours themselves.
        EXPECT_EQ(KesaDataStatusSummaries::activityLevel(c.hoursPerWeek * 3600, platform::Date(0), platform::Date(0)), c.level);
    }
}

TEST_F(StatusFixture, DescentIsNegativeAndMoreDescentIsAPositiveChange)
{
    // One descent is recorded as negative, the other as positive; both must end up as negative
    // totals or the change would be wrong.
    const auto before = of({{.distance = 5000, .duration = 1000, .descent = -200}});
    const auto now = of({{.distance = 5000, .duration = 1000, .ascent = 10, .descent = 300}}, before.get());
    const KesaDataStatusEntry& descent = *now->entry(K::TotalDescent);
    EXPECT_EQ(descent.value.toDouble(), -300.0) << "the absolute descents are subtracted";
    EXPECT_EQ(descent.formattedValue, QStringLiteral("-300") + kHair + QStringLiteral("m"));
    // The change is relative to the earlier value: -300 / -200 - 1 = 0.5, positive because the
    // descent grew.
    EXPECT_DOUBLE_EQ(*descent.relativeChange, 0.5);
    EXPECT_EQ(descent.formattedWithComparisonValue,
              QStringLiteral("-200") + kHair + QStringLiteral("m -> -300") + kHair + QStringLiteral("m"));
}

TEST_F(StatusFixture, AComparisonWithZeroOrWithoutTheEntryIsNaN)
{
    // The status of an empty list holds a count of 0 and no distance, which provides both special
    // cases at once.
    const auto empty = of({});
    const auto now = of({{.distance = 5000, .duration = 1000}}, empty.get());
    // Missing entry: no arrow, the entry's own text.
    EXPECT_TRUE(std::isnan(*now->entry(K::TotalDistance)->relativeChange));
    // With nothing to compare against, the text has no arrow and repeats the entry's own value.
    EXPECT_EQ(now->entry(K::TotalDistance)->formattedWithComparisonValue, now->entry(K::TotalDistance)->formattedValue);
    // Compared value 0: NaN, but the compared text exists.
    EXPECT_TRUE(std::isnan(*now->entry(K::NumberOfActivities)->relativeChange));
    EXPECT_EQ(now->entry(K::NumberOfActivities)->formattedWithComparisonValue, QStringLiteral("0 -> 1"));
    // No comparison at all.
    EXPECT_TRUE(std::isnan(KesaDataStatusSummaries::compareStatusWithKey(K::TotalDistance, 5, nullptr)));
    // The former status now serves as the comparison: 10000 against 5000 is a change of 1.0, that
    // is 100 percent.
    const auto twice = of({{.distance = 10000, .duration = 1000}}, now.get());
    EXPECT_DOUBLE_EQ(*twice->entry(K::TotalDistance)->relativeChange, 1.0);
}

TEST_F(StatusFixture, VerbosityChoosesTheBlocks)
{
    const auto withDescent = of({{.distance = 10000, .duration = 3600, .descent = -50, .calories = 500}});
    const QString sep = QStringLiteral(", ");
    const QString count = QStringLiteral("1 Activity");
    const QString km = QStringLiteral("10.00") + kHair + QStringLiteral("km");
    const QString hours = QStringLiteral("1:00:00 hrs");
    const QString kcal = QStringLiteral("500") + kHair + QStringLiteral("kcal");
    const QString down = QStringLiteral("-50") + kHair + QStringLiteral("m");
    // Levels 0 to 2 add blocks step by step, 3 is the count alone, and values outside that range
    // are treated like 1.
    struct Case {
        int verbosity;
        QStringList blocks;
    } cases[] = {
        {0, {count, km, hours}},
        {1, {count, km, hours, kcal}},
        {2, {count, km, hours, kcal, down}}, // no ascent: left out, descent kept
        {3, {count}},
        {7, {count, km, hours, kcal}},
        {-1, {count, km, hours, kcal}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verbosity);
        EXPECT_EQ(KesaDataStatusSummaries::activityStatusTextBlocksWithProperties(*withDescent, c.verbosity), c.blocks);
        // The message is the same blocks joined by a comma and a space, so both calls must agree
        // at any level.
        EXPECT_EQ(KesaDataStatusSummaries::statusMessageTextWithProperties(*withDescent, c.verbosity), c.blocks.join(sep));
    }
    // Activities without recorded values still count, and two of them take the plural.
    EXPECT_EQ(KesaDataStatusSummaries::activityStatusTextBlocksWithProperties(*of({{}, {}}), 3),
              QStringList{QStringLiteral("2 Activities")});
}

TEST_F(StatusFixture, MessagesOfAFilterUseTheDocumentAndTheLongFormat)
{
    add({activity({.day = 0, .distance = 1000, .duration = 600}), activity({.day = 3, .distance = 2000, .duration = 600})});
    // The bound is one day after the start, so the activity of day 0 is left out and that of day 3
    // stays.
    const auto late = platform::ComparisonPredicate::keyPathComparison(
        QStringLiteral("date"), platform::ComparisonPredicate::Operator::GreaterThan, platform::Value(platform::Date(kStart + kDay)));
    // The expected duration is taken from the same summaries with the long format switched on, so
    // this pins which format the message uses and not its wording.
    EXPECT_EQ(summaries.activityStatusMessageWithFilter(late, 0),
              QStringLiteral("1 Activity, 2.00") + kHair + QStringLiteral("km, ") +
                  summaries.activityStatusPropertiesWithFilter(late, true, nullptr)->entry(K::TotalDuration)->formattedValue.value());
    // A null filter takes in the whole document.
    EXPECT_EQ(summaries.activityStatusMessageWithFilter(nullptr, 3), QStringLiteral("2 Activities"));
}

// Best efforts: (type, metres, value).
void setBests(Activity& a, std::vector<std::tuple<int32_t, double, double>> bests)
{
    // The segments are collected first and set together as the activity's complete list. For
    // distances the value is a speed in metres per second, for power it is watts.
    std::vector<KesaActivitySegmentPtr> segments;
    for (const auto& [type, units, value] : bests)
        segments.push_back(KesaActivitySegment::activitySegmentWithOfType(type, units, value, 0, 1));
    a.setBestSegments(segments);
}

TEST_F(StatusFixture, PaceAndPowerRangesTakeBestEffortsOfAKilometreAndMore)
{
    ActivityPtr a = activity({.distance = 10000, .duration = 3000});
    setBests(*a, {{KesaActivitySegmentTypeMetricDistance, 400, 6.0}, // too short: ignored
                  {KesaActivitySegmentTypeMetricDistance, 1000, 4.0},
                  {KesaActivitySegmentTypeMetricDistance, 5000, 3.5},
                  {KesaActivitySegmentTypeMileDistance, 1609, 5.0},
                  {KesaActivitySegmentTypeLongestFlat, 2000, 3.0},
                  {KesaActivitySegmentTypePowerMetricDistance, 1000, 300},
                  {KesaActivitySegmentTypePowerMileDistance, 1609, 350.7}});
    add({a});

    // Metric units use the kilometre-based and flat efforts: 4.0, 3.5 and 3.0 remain, the 400 m
    // and the mile are left out.
    const auto metric = summaries.performanceStatusPropertiesWithFilter(nullptr, std::nullopt, nullptr);
    // Pace is held as a speed, so the minimum is the slowest effort. It becomes time per distance
    // in the text alone: 1000 / 4.0 is 250 seconds, or 4:10.
    EXPECT_EQ(metric->entry(K::MinimumPace)->value.toDouble(), 3.0) << "the slowest best effort";
    EXPECT_EQ(metric->entry(K::MaximumPace)->value.toDouble(), 4.0);
    EXPECT_EQ(metric->entry(K::MaximumPace)->formattedValue, QStringLiteral("4:10")) << "250 s per 1000 m";
    EXPECT_EQ(metric->entry(K::MaximumPower)->value.toDouble(), 300.0);

    // Overrides the fixture's metric units until the end of the test; the same document is then
    // read with miles.
    ScopedPreferredUnits miles(0);
    const auto imperial = summaries.performanceStatusPropertiesWithFilter(nullptr, std::nullopt, nullptr);
    EXPECT_EQ(imperial->entry(K::MinimumPace)->value.toDouble(), 3.0);
    EXPECT_EQ(imperial->entry(K::MaximumPace)->value.toDouble(), 5.0) << "mile-based and flat efforts only";
    // The text keeps to 1000 m even with miles: 1000 / 5.0 is 200 seconds.
    EXPECT_EQ(imperial->entry(K::MaximumPace)->formattedValue, QStringLiteral("3:20")) << "still per 1000 m";
    EXPECT_EQ(imperial->entry(K::MinimumPower)->value.toDouble(), 350.7);
    // The text cuts the fraction, 350.7 to 350, while the value keeps it.
    EXPECT_EQ(imperial->entry(K::MinimumPower)->formattedValue, QStringLiteral("350") + kHair + QStringLiteral("W"));
}

TEST_F(StatusFixture, ThresholdsComeFromTheLatestLogEntryOnOrBeforeTheEndDate)
{
    KesaAthlete& athlete = *data->athlete();
    athlete.addItemToHistoryForDate(platform::Date(kStart), false)->setLactateThresholdPace(3.2);
    athlete.addItemToHistoryForDate(platform::Date(kStart + 10 * kDay), false)->setLactateThresholdPace(3.6);
    // The sorted history is cached, so it is cleared after the entries are added and before the
    // lookups read it.
    athlete.clearCachedSortedWeightHistory();
    // Returns -1 when there is no threshold entry, a value that no pace here can have.
    const auto at = [&](std::optional<platform::Date> end) {
        const auto p = summaries.performanceStatusPropertiesWithFilter(nullptr, end, nullptr);
        const KesaDataStatusEntry* e = p->entry(K::AthleteLactateThresholdPace);
        return e ? e->value.toDouble() : -1.0;
    };
    // Day 5 lies between the two entries, so the earlier one still applies; without an end date
    // the latest counts, and before the first there is none.
    EXPECT_EQ(at(platform::Date(kStart + 5 * kDay)), 3.2);
    EXPECT_EQ(at(std::nullopt), 3.6);
    EXPECT_EQ(at(platform::Date(kStart - kDay)), -1.0);
    // The log entries set a pace threshold only, and no power entry is made up for them.
    EXPECT_FALSE(summaries.performanceStatusPropertiesWithFilter(nullptr, std::nullopt, nullptr)
                     ->entry(K::AthleteLactateThresholdPower));
    // Both sets in one, activity entries first.
    const auto all = summaries.statusPropertiesWithFilter(nullptr, false, std::nullopt, nullptr);
    // The document has no activities, so the first set is the count alone, followed by the
    // threshold from the log.
    EXPECT_EQ(keysOf(*all), (std::vector<K>{K::NumberOfActivities, K::AthleteLactateThresholdPace}));
}

TEST(KesaDataStatusKeys, StoredTextsAreTheConstantNames)
{
    // The dashboard's tile lists hold keys as these texts, so changing one would break the match
    // with lists already stored.
    EXPECT_EQ(statusKeyText(K::TotalDistance), QStringLiteral("kKesaDataStatusTotalDistanceKey"));
    // Goes through the whole table, so a newly added row is checked for its way back from the text
    // and for a name without touching the test.
    for (const KesaDataStatusKeyRow& row : statusKeyRows()) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(statusKeyFromText(QString::fromLatin1(row.text)), row.key);
        EXPECT_FALSE(statusKeyName(row.key).isEmpty()) << "every name key has a text";
    }
    // An unknown text gives no key, so callers have to handle a stored text that the table does
    // not contain.
    EXPECT_FALSE(statusKeyFromText(QStringLiteral("kKesaDataStatusSomethingNewKey")));
}

} // namespace statussummariestest
