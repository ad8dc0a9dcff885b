// The training summary's rules without a window: the twenty period filters in a pinned calendar,
// the predicates and the log entries they keep, the status line, the commands' enabling, the setup
// bookkeeping and the metabolic options.

#include "src/presentation/panes/KesaSummaryWindowRules.h"

#include "platform/foundation/text/Locale.h"
#include "platform/foundation/text/TimeZone.h"
#include "src/core/settings/KesaCharting.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"

#include <gtest/gtest.h>

namespace summaryrulestest {

namespace R = KesaSummaryWindowRules;
using Item = KesaAthleteWeightHistoryItem;

// Europe/Berlin, en_US, weeks from Monday.
platform::Calendar pinnedCalendar()
{
    // Zone, locale and week start are set here and not taken from the machine, so the expected
    // local midnights below don't depend on where the tests run. The zone lookup is dereferenced
    // unchecked, so its name has to be a known one.
    platform::Calendar calendar(*platform::TimeZone::fromName(QStringLiteral("Europe/Berlin")),
                                platform::Locale(QStringLiteral("en_US")));
    // Weekdays count from Sunday as 1, which makes 2 Monday.
    calendar.setFirstWeekday(2);
    return calendar;
}

// Leaving out the time gives local midnight, the form in which the expected cut-offs are written.
platform::Date at(int year, int month, int dayOfMonth, int hour = 0, int minute = 0, int second = 0)
{
    // The result is dereferenced unchecked, so the components must form a real date in the pinned
    // calendar.
    return *pinnedCalendar().dateFromComponents(
        {.era = {}, .year = year, .month = month, .day = dayOfMonth, .hour = hour, .minute = minute, .second = second});
}

bool admits(const platform::PredicatePtr& predicate, platform::Date date)
{
    // The predicates are evaluated on log entries and not on bare dates, so the date is wrapped in
    // an entry first.
    return predicate->evaluateWithObject(platform::Value(std::make_shared<Item>(date)));
}

// The cut-off a filter's predicate stands for: admitted at it, refused one second before.
void expectCutOff(const platform::PredicatePtr& predicate, platform::Date cutOff, const QString& name)
{
    // The assertion leaves only this helper, not the calling test, but it keeps a null predicate
    // from being dereferenced in admits().
    ASSERT_TRUE(predicate) << name.toStdString();
    EXPECT_TRUE(admits(predicate, cutOff)) << name.toStdString();
    // Together with the line above this fixes the cut-off to the second and as inclusive: for 24
    // March, 00:00:00 is admitted and 23:59:59 on the 23rd is refused.
    EXPECT_FALSE(admits(predicate, cutOff.dateByAddingTimeInterval(-1))) << name.toStdString();
}

TEST(SummaryPeriods, TwentyFiltersCountBackFromTheStartOfTodayInCalendarUnits)
{
    // A Tuesday afternoon two days after the change to summer time: every cut-off is 00:00 local.
    const platform::Date now = at(2026, 3, 31, 15, 30);
    // The time of day must drop out: counting back from 15:30 instead of 00:00 would refuse
    // entries made on the morning of the first day.
    const auto filters = R::periodFilters(pinnedCalendar(), now);
    // Stops the test on a wrong count, because the rows below index up to 19.
    ASSERT_EQ(filters.size(), size_t(R::kPeriodFilterCount));

    struct Row {
        int index;
        const char* name;
        int year, month, day;
    };
    // Where the target month is shorter, the day is cut to that month's last one: 18 months before
    // 31 March 2026 is 30 September 2024, and 1 month before is 28 February 2026. Weeks count
    // whole days instead, so 3 weeks back is 31 - 21, the 10th. The index is the position in the
    // list, so reordering the filters breaks the rows.
    const Row rows[] = {
        {1, "10 Years", 2016, 3, 31}, {2, "9 Years", 2017, 3, 31},   {8, "3 Years", 2023, 3, 31},
        {9, "2 Years", 2024, 3, 31},  {10, "18 Months", 2024, 9, 30}, {11, "1 Year", 2025, 3, 31},
        {12, "9 Months", 2025, 6, 30}, {13, "6 Months", 2025, 9, 30}, {14, "3 Months", 2025, 12, 31},
        {15, "2 Months", 2026, 1, 31}, {16, "1 Month", 2026, 2, 28},  {17, "3 Weeks", 2026, 3, 10},
        {18, "2 Weeks", 2026, 3, 17}, {19, "1 Week", 2026, 3, 24},
    };
    for (const Row& row : rows) {
        // The name is checked next to the cut-off, so a period that moved to another index shows
        // up even if its own arithmetic is right.
        EXPECT_EQ(filters[size_t(row.index)]->name(), QString::fromLatin1(row.name));
        expectCutOff(filters[size_t(row.index)]->predicate(), at(row.year, row.month, row.day), filters[size_t(row.index)]->name());
    }
    // One week back crosses the change to summer time and still lands on midnight of the same weekday.
    EXPECT_EQ(pinnedCalendar().component(platform::Calendar::Weekday, at(2026, 3, 24)),
              pinnedCalendar().component(platform::Calendar::Weekday, now));

    EXPECT_EQ(filters[0]->name(), QStringLiteral("All"));
    // No predicate means no limit, and the callers of the filters have to expect a null here.
    EXPECT_FALSE(filters[0]->predicate());
    // The key list runs parallel to the filters: entry 10 is the same period as filters[10], with
    // the prefix that the filter's own name no longer carries.
    EXPECT_EQ(R::periodFilterNameKeys()[10], QStringLiteral("ALF:18 Months"));

    // The last day of a leap February one year back is the last day of that February.
    expectCutOff(R::periodFilters(pinnedCalendar(), at(2028, 2, 29, 8))[11]->predicate(), at(2027, 2, 28), QStringLiteral("leap"));
}

// Stored indexes come from a document, so values outside the list must give no predicate instead
// of reading past its end.
TEST(SummaryPeriods, StoredIndexesGiveThePeriodPredicateOnlyInsideTheList)
{
    const auto filters = R::periodFilters(pinnedCalendar(), at(2026, 12, 15, 10));
    // -1 and 20 lie just outside the valid range 0 to 19. Index 0 is inside it but is the
    // unlimited filter, so it gives null as well.
    for (int64_t index : {int64_t(-1), int64_t(0), int64_t(20), int64_t(1000)})
        EXPECT_FALSE(R::periodPredicate(filters, index)) << index;
    // The filter's own predicate object is handed out, not an equal one built anew.
    EXPECT_EQ(R::periodPredicate(filters, 19), filters[19]->predicate());

    // A fresh document's summary: the default setup, monthly, from 00:00 two years ago.
    KesaDocumentSummaryPreferences preferences;
    // The empty key stands for the default setup; the setup tests below use it in the same way.
    EXPECT_TRUE(preferences.variableConfiguration()->activeConfigurationKey().isEmpty());
    EXPECT_EQ(preferences.activeConfigurationInterval(), R::kDefaultInterval);
    EXPECT_EQ(preferences.activeConfigurationFilterSelectionIndex(), R::kDefaultPeriodFilterIndex);
    // Ties the default index to its meaning: counted from 15 December 2026, the cut-off must fall
    // two years earlier, on 15 December 2024.
    expectCutOff(R::periodPredicate(filters, preferences.activeConfigurationFilterSelectionIndex()), at(2024, 12, 15),
                 QStringLiteral("default"));
}

// Either part of the list's filter may be missing, and a compound is built only when both are
// there.
TEST(SummaryPeriods, TheActivityListJoinsGroupsAndPeriodGroupsFirst)
{
    // What this predicate compares doesn't matter here; it only has to be an object that can be
    // recognised in the result.
    const auto groups = platform::ComparisonPredicate::keyPathComparison(
        QStringLiteral("activityTypeId"), platform::ComparisonPredicate::Operator::EqualTo, platform::Value(QStringLiteral("run")));
    const auto period = R::periodFilters(pinnedCalendar(), at(2026, 12, 15, 10))[19]->predicate();

    // The cast gives null if the result isn't a compound, so the assertion that follows also
    // guards the calls on it.
    const auto both = std::dynamic_pointer_cast<platform::CompoundPredicate>(R::activityListPredicate(groups, period));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->compoundPredicateType(), platform::CompoundPredicate::Type::And);
    ASSERT_EQ(both->subpredicates().size(), 2u);
    // The parts are compared as pointers: the same objects have to come back, with the groups in
    // first place.
    EXPECT_EQ(both->subpredicates()[0], groups);
    EXPECT_EQ(both->subpredicates()[1], period);
    // A single part is returned as it is and not wrapped in a compound of one.
    EXPECT_EQ(R::activityListPredicate(groups, nullptr), groups);
    EXPECT_EQ(R::activityListPredicate(nullptr, period), period);
    // With neither part the result is null, which stands for an unfiltered list.
    EXPECT_FALSE(R::activityListPredicate(nullptr, nullptr));
}

TEST(SummaryPeriods, ThePeriodLimitsTheLogAndTheChartTakesItSortedByDate)
{
    // Filter 19 is one week, so with today at 15 December the cut-off is 8 December, 00:00.
    const auto filters = R::periodFilters(pinnedCalendar(), at(2026, 12, 15, 10));
    // One minute before the cut-off, while the next entry stands exactly on it.
    const auto old = std::make_shared<Item>(at(2026, 12, 7, 23, 59));
    const auto lastWeek = std::make_shared<Item>(at(2026, 12, 8));
    const auto today = std::make_shared<Item>(at(2026, 12, 15, 7));
    const auto yesterday = std::make_shared<Item>(at(2026, 12, 14, 7));
    // An entry without a date fails a period's comparison but still belongs to the unlimited log.
    const auto undated = std::make_shared<Item>(std::nullopt);
    // Deliberately out of date order, so that filtering and sorting can be told apart in the
    // results.
    const R::LogEntries log{today, old, yesterday, undated, lastWeek};

    // Filtering keeps the log's own order: today still comes before yesterday and lastWeek is
    // last. Sorting is a separate step.
    EXPECT_EQ(R::logEntriesInPeriod(log, R::periodPredicate(filters, 19)), (R::LogEntries{today, yesterday, lastWeek}));
    // Without a predicate the whole log comes back, the undated entry included.
    EXPECT_EQ(R::logEntriesInPeriod(log, R::periodPredicate(filters, 0)), log);
    EXPECT_EQ(R::sortedByDate(R::logEntriesInPeriod(log, R::periodPredicate(filters, 19))),
              (R::LogEntries{lastWeek, yesterday, today}));
    // An entry without a date sorts before the dated ones.
    EXPECT_EQ(R::sortedByDate(log), (R::LogEntries{undated, old, lastWeek, yesterday, today}));
}

// The activities' text is passed in ready-made and stays in front unchanged; only the part about
// the log depends on the count.
TEST(SummaryStatus, TheLineCountsTheLogEntriesBesideTheActivities)
{
    const QString activities = QStringLiteral("12 Activities");
    // Zero is written as a word with the plural, one takes the singular and larger counts the
    // plural.
    EXPECT_EQ(R::statusLine(activities, 0), QStringLiteral("12 Activities, No Log Entries"));
    EXPECT_EQ(R::statusLine(activities, 1), QStringLiteral("12 Activities, 1 Log Entry"));
    EXPECT_EQ(R::statusLine(activities, 3), QStringLiteral("12 Activities, 3 Log Entries"));
}

TEST(SummaryCommands, EnablingFollowsTheChartTheSelectionAndTheWholeLog)
{
    namespace C = R::commands;
    using S = R::CommandState;
    using V = R::CommandValidation;
    const S none{};
    // canZoomOut stays off, so the three zoom commands can be seen to read separate flags.
    S zoomable = none;
    zoomable.canZoomIn = true;
    zoomable.canZoomAll = true;
    // Has a selected entry and a filled log but no birthday, which separates the commands that
    // need the birthday from those that don't.
    S selectedNoBirthday = none;
    selectedNoBirthday.entrySelected = true;
    selectedNoBirthday.logHasEntries = true;
    S withBirthday = selectedNoBirthday;
    withBirthday.hasBirthday = true;
    S birthdayNoSelection = withBirthday; // a hidden log table reads as no selection
    birthdayNoSelection.entrySelected = false;
    // A birthday without log entries: the commands for all items must still be off.
    S emptyLog = none;
    emptyLog.hasBirthday = true;
    S switchesOn = none;
    switchesOn.showGridLines = true;
    switchesOn.hidesEmptyGroups = true;

    struct Row {
        QString command;
        S state;
        V expected;
    };
    // The second value of an expectation is the switch's state as shown. For the grid lines it
    // follows the flag, while for toggleHidesEmptyGroups it is the opposite, so hidesEmptyGroups =
    // true expects false. Commands for the current item need a selection and those for all items
    // need log entries; the heart-rate ones need a birthday too. An unknown command is enabled.
    const Row rows[] = {
        {C::zoomIn, zoomable, {true}},
        {C::zoomOut, zoomable, {false}},
        {C::zoomAll, zoomable, {true}},
        {C::zoomIn, none, {false}},
        {C::toggleGridLines, none, {true, false}},
        {C::toggleGridLines, switchesOn, {true, true}},
        {C::toggleHidesEmptyGroups, none, {true, true}},
        {C::toggleHidesEmptyGroups, switchesOn, {true, false}},
        {C::removeLogEntry, selectedNoBirthday, {true}},
        {C::removeLogEntry, birthdayNoSelection, {false}},
        {C::metabolicForCurrentItem, selectedNoBirthday, {true}},
        {C::metabolicForCurrentItem, birthdayNoSelection, {false}},
        {C::heartrateForCurrentItem, selectedNoBirthday, {false}},
        {C::heartrateForCurrentItem, withBirthday, {true}},
        {C::heartrateForCurrentItem, birthdayNoSelection, {false}},
        {C::heartratesForAllItems, birthdayNoSelection, {true}},
        {C::heartratesForAllItems, selectedNoBirthday, {false}},
        {C::heartratesForAllItems, emptyLog, {false}},
        {C::metabolicForAllItems, birthdayNoSelection, {true}},
        {C::metabolicForAllItems, emptyLog, {false}},
        {C::addLogEntry, none, {true}},
        {C::toggleLogTable, none, {true}},
        {QStringLiteral("somethingElse"), none, {true}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(R::validateCommand(row.command, row.state), row.expected) << row.command.toStdString();
}

// The preferences and their setup store are two views of the same data: the interval and period
// read through the preferences belong to whichever setup is active in the store. Each test starts
// from a fresh document's preferences.
class SummarySetups : public ::testing::Test {
protected:
    KesaDocumentVariableConfiguration& store() { return *preferences.variableConfiguration(); }
    KesaDocumentSummaryPreferences preferences;
};

TEST_F(SummarySetups, TheProposedNameSkipsNamesInUse)
{
    EXPECT_EQ(R::proposedSetupName(store()), QStringLiteral("New Setup"));
    // Renames the default setup, whose key is empty, so that the first proposal is in use.
    store().renameConfigurationWithKey(QString(), QStringLiteral("New Setup"));
    EXPECT_EQ(R::proposedSetupName(store()), QStringLiteral("New Setup (2)"));
    ASSERT_TRUE(store().makeConfigurationForKey(QStringLiteral("k2"), store().defaultConfiguration()));
    // With the plain name and number 2 both taken, the search has to go on to 3.
    store().renameConfigurationWithKey(QStringLiteral("k2"), QStringLiteral("New Setup (2)"));
    EXPECT_EQ(R::proposedSetupName(store()), QStringLiteral("New Setup (3)"));
}

TEST_F(SummarySetups, ANewSetupCopiesTheActiveOneAndAsksToBeActivated)
{
    // Interval and period are set by hand, so that the copy can be checked for exactly these
    // values.
    preferences.setActiveConfigurationInterval(3);
    preferences.setActiveConfigurationFilterSelectionIndex(16);
    const auto activeChart = store().activeConfiguration()->chartConfiguration();
    const size_t itemCount = activeChart->items().size();
    // Without this, the later comparison of counts would also pass for two empty charts.
    ASSERT_GT(itemCount, 0u);
    const QString proposal = R::proposedSetupName(store());

    // The arguments after the key are the sheet's result (1 confirmed, 0 cancelled), whether the
    // setup is new, the name first offered and the name typed.
    EXPECT_EQ(R::applySetupSheetEnd(store(), QStringLiteral("new-key"), 1, true, proposal, QStringLiteral("Hills")),
              R::SetupSheetOutcome::ActivateNewSetup);
    EXPECT_EQ(store().nameOfConfigurationWithKey(QStringLiteral("new-key")), QStringLiteral("Hills"));
    // applySetupSheetEnd() stores the setup but leaves the active key alone; activating it is the
    // caller's part, done here by the test.
    store().setActiveConfigurationKey(QStringLiteral("new-key"));
    EXPECT_EQ(preferences.activeConfigurationInterval(), 3);
    EXPECT_EQ(preferences.activeConfigurationFilterSelectionIndex(), 16);
    const auto copiedChart = store().activeConfiguration()->chartConfiguration();
    // A different chart object with as many items: a shared one would let edits in the new setup
    // change the old one.
    EXPECT_NE(copiedChart, activeChart);
    EXPECT_EQ(copiedChart->items().size(), itemCount);
    // The copy is independent of the setup it came from.
    preferences.setActiveConfigurationInterval(0);
    // Back on the default setup the interval is still 3, although 0 was just written while the
    // copy was active.
    store().setActiveConfigurationKey(QString());
    EXPECT_EQ(preferences.activeConfigurationInterval(), 3);
}

TEST_F(SummarySetups, SheetEndsThatChangeNothing)
{
    // Count and name are taken beforehand, so that one check after all four calls shows that none
    // of them left a trace.
    const int before = store().numberOfConfigurationItems();
    const QString name = store().nameOfConfigurationWithKey(QString());
    // Cancelled, for a new setup and for a rename.
    EXPECT_EQ(R::applySetupSheetEnd(store(), QStringLiteral("k"), 0, true, QStringLiteral("New Setup"), QStringLiteral("X")),
              R::SetupSheetOutcome::Nothing);
    EXPECT_EQ(R::applySetupSheetEnd(store(), QString(), 0, false, name, QStringLiteral("X")), R::SetupSheetOutcome::Nothing);
    // A rename confirmed with the same name, or with an empty one.
    EXPECT_EQ(R::applySetupSheetEnd(store(), QString(), 1, false, name, name), R::SetupSheetOutcome::Nothing);
    // An empty name can't replace an existing one, so confirming it counts as no change.
    EXPECT_EQ(R::applySetupSheetEnd(store(), QString(), 1, false, name, QString()), R::SetupSheetOutcome::Nothing);
    EXPECT_EQ(store().numberOfConfigurationItems(), before);
    EXPECT_EQ(store().nameOfConfigurationWithKey(QString()), name);

    // The counterpart: a confirmed, different name is stored, and the caller is told that the menu
    // is out of date.
    EXPECT_EQ(R::applySetupSheetEnd(store(), QString(), 1, false, name, QStringLiteral("Mine")), R::SetupSheetOutcome::RebuildMenu);
    EXPECT_EQ(store().nameOfConfigurationWithKey(QString()), QStringLiteral("Mine"));
}

TEST_F(SummarySetups, AnEmptyNameForANewSetupStoresTheProposal)
{
    const QString proposal = R::proposedSetupName(store());
    // An empty name counts as unchanged, yet a new setup must still be created. The new-setup case
    // therefore can't depend on this answer alone.
    EXPECT_FALSE(R::setupNameChanged(1, proposal, QString()));
    EXPECT_EQ(R::applySetupSheetEnd(store(), QStringLiteral("k"), 1, true, proposal, QString()),
              R::SetupSheetOutcome::ActivateNewSetup);
    EXPECT_EQ(store().nameOfConfigurationWithKey(QStringLiteral("k")), proposal);
    // The key is taken now: a second new setup under it changes nothing.
    EXPECT_EQ(R::applySetupSheetEnd(store(), QStringLiteral("k"), 1, true, proposal, QStringLiteral("Other")),
              R::SetupSheetOutcome::Nothing);
    // The refused call must not rename the setup that already holds the key either.
    EXPECT_EQ(store().nameOfConfigurationWithKey(QStringLiteral("k")), proposal);
}

// The default setup is what the store falls back to, so it must survive a removal even while it is
// active.
TEST_F(SummarySetups, RemovingTheActiveSetupFallsBackToTheDefaultWhichStays)
{
    ASSERT_TRUE(store().makeConfigurationForKey(QStringLiteral("k"), store().activeConfiguration()));
    store().renameConfigurationWithKey(QStringLiteral("k"), QStringLiteral("K"));
    const int before = store().numberOfConfigurationItems();
    // removeActiveSetup() takes no key, so the setup to be removed has to be activated first.
    store().setActiveConfigurationKey(QStringLiteral("k"));

    R::removeActiveSetup(store());
    EXPECT_FALSE(store().containsConfigurationWithKey(QStringLiteral("k")));
    EXPECT_EQ(store().numberOfConfigurationItems(), before - 1);
    EXPECT_EQ(store().activeConfiguration(), store().defaultConfiguration());

    const auto defaultSetup = store().defaultConfiguration();
    // Now the default is active, and the same call must leave both the count and the default
    // object as they are.
    R::removeActiveSetup(store());
    EXPECT_EQ(store().numberOfConfigurationItems(), before - 1);
    EXPECT_EQ(store().defaultConfiguration(), defaultSetup);
    EXPECT_EQ(store().activeConfiguration(), defaultSetup);
}

TEST(SummaryFillIns, OptionsAndTheChartTypesThatRedraw)
{
    struct Row {
        bool cunningham, mifflin, harris;
        unsigned options;
    };
    // Each method sets a bit of its own (2, 4 and 8), so all three together give 2 + 4 + 8 = 14.
    for (const Row& row : {Row{false, false, false, 0u}, Row{true, false, false, 2u}, Row{false, true, false, 4u},
                           Row{false, false, true, 8u}, Row{true, true, true, 14u}})
        EXPECT_EQ(R::metabolicRateCalculationOptions(row.cunningham, row.mifflin, row.harris), row.options);

    KesaDocumentSummaryPreferences preferences;
    const auto chart = preferences.variableConfiguration()->activeConfiguration()->chartConfiguration();
    // Iterates over a copy, because removing an item changes the list that the chart holds.
    for (const auto& item : std::vector(chart->items())) {
        if (item->chartType() == KLAthleteHeartRateChartType || item->chartType() == KLAthleteMetabolismChartType)
            chart->removeChartConfigurationItem(item);
    }
    // Known to be false before the item is added, so the true below can only come from that item.
    EXPECT_FALSE(R::activeSetupChartsType(preferences, KLAthleteHeartRateChartType));
    chart->addChartConfigurationItemForType(KLAthleteHeartRateChartType, KesaChartItemKind(4), KesaChartDisplayType(0));
    EXPECT_TRUE(R::activeSetupChartsType(preferences, KLAthleteHeartRateChartType));
    // The other type is still missing: one athlete chart doesn't answer for another.
    EXPECT_FALSE(R::activeSetupChartsType(preferences, KLAthleteMetabolismChartType));
}

} // namespace summaryrulestest
