// The training summary window over a small document: what a fresh window shows, one redraw per
// change, the commands and their enabling, the log table's area, the sheets and the entry editor,
// the setups through the pull-down, and the toolbar with an item hidden.
#include "src/app/panes/KesaSummaryWindowController.h"

#include "BRFramework/BRFirstWeekday.h"
#include "BRFramework/widgets/BRChartView.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/files/UserDefaults.h"
#include "platform/foundation/text/Locale.h"
#include "platform/foundation/text/TimeZone.h"
#include "src/app/panes/ChartViewController.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaCharting.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"
#include "support/ClickAt.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace summarywindowtest {

namespace C = KesaSummaryWindowRules::commands;
using W = KesaSummaryWindowController;

const platform::TimeZone& berlin()
{
    static const platform::TimeZone zone = *platform::TimeZone::fromName(QStringLiteral("Europe/Berlin"));
    return zone;
}

// The first weekday is set on the calendar itself because the window controller receives a
// calendar of its own. It has the same value the fixture pins globally, so both sources agree on
// where weeks begin.
platform::Calendar calendar()
{
    platform::Calendar c(berlin(), platform::Locale(QStringLiteral("en_US")));
    c.setFirstWeekday(2);
    return c;
}

// Wall-clock time in Berlin, whatever zone the machine runs in.
platform::Date day(int year, int month, int dayOfMonth, int hour = 0)
{
    return *calendar().dateFromComponents({.year = year, .month = month, .day = dayOfMonth, .hour = hour});
}

// A pinned zone, locale, first weekday and units; "now" is 15 December 2026, 14:00. Runs from
// 2023 to 2026 and log entries in 2023, 2025 and 2026.
struct SummaryWindowTest : ::testing::Test {
    // The toolbar's layout is kept in the standard user defaults, outside the temporary folder, so
    // a layout left from an earlier run is removed before a window can read it.
    SummaryWindowTest()
    {
        platform::Locale::setCurrent(platform::Locale(QStringLiteral("en_US")));
        platform::TimeZone::setDefaultZone(berlin());
        setCustomFirstWeekDay(2);
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(W::kToolbarIdentifier);
        // The dates lie on different sides of the period limits the tests use: 2023 falls outside
        // two years, 2025 inside, and the two in December 2026 inside the last week.
        for (const platform::Date date : {day(2023, 5, 1, 9), day(2025, 6, 1, 9), day(2026, 12, 10, 9), day(2026, 12, 14, 9)}) {
            ActivityPtr a = Activity::activity();
            a->setDate(date);
            a->setActivityTypeId(QStringLiteral("Running"));
            a->setDistance(10000);
            a->setDuration(3000);
            data->addActivitiesNotUndoable({a});
        }
        for (const platform::Date date : {day(2023, 5, 1, 7), day(2025, 6, 1, 7), day(2026, 12, 14, 7)})
            data->athlete()->addItemToHistoryForDate(date, 70.0, 50.0, 185.0, std::nullopt, false);
    }
    ~SummaryWindowTest() override
    {
        // The window goes first, while zone, locale and weekday are still pinned. The toolbar key
        // is removed after it, so a layout saved during the test isn't left for the next one.
        controller.reset();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(W::kToolbarIdentifier);
        setCustomFirstWeekDay(0);
        platform::TimeZone::resetDefaultZone();
        platform::Locale::resetCurrent();
    }

    // Builds the window with a fixed "now" over the fixture's document and settings. The returned
    // reference is good until the next open() or the teardown.
    W& open()
    {
        controller = std::make_unique<W>(data, settings, calendar(), day(2026, 12, 15, 14), &app);
        controller->window()->resize(1200, 800);
        controller->showWindow();
        return *controller;
    }
    KesaDocumentSummaryPreferences& summary() { return *settings->summaryPreferences(); }
    KesaAthlete& athlete() { return *data->athlete(); }
    // Changes the active setup directly and not through the window. Callers read the redraw count
    // after this call, so that a redraw it causes itself isn't counted.
    void addChartType(int type)
    {
        summary().variableConfiguration()->activeConfiguration()->chartConfiguration()->addChartConfigurationItemForType(
            KLChartType(type), KesaChartItemKind(4), KesaChartDisplayType(1));
    }
    // Asks the window controller as a menu would before it opens, without running the command.
    bool enabled(const QString& command)
    {
        platform::CommandValidation v{command, std::nullopt};
        return controller->validateCommand(v);
    }
    // The validation object carries the answer back: validateCommand fills in checked, and it
    // stays empty for a command that has no mark.
    std::optional<bool> checked(const QString& command)
    {
        platform::CommandValidation v{command, std::nullopt};
        controller->validateCommand(v);
        return v.checked;
    }
    // Returns the first item with the action. A missing one throws, which gtest reports as a
    // failed test, instead of handing back a reference to nothing.
    const KesaDocumentVariableConfigurationMenu::Item& menuItem(KesaDocumentVariableConfigurationMenu::Action action)
    {
        for (const auto& item : controller->configurationMenu().items())
            if (item.action == action) return item;
        throw std::runtime_error("no such item");
    }

    ScopedPreferredUnits units{kUnitOptionsAllMetric};
    // The order of these members matters: the folder is needed by defaults, and defaults by app.
    // They keep the application's preferences in a file of the test's own.
    QString folder = testsupport::temporaryFolder();
    platform::UserDefaults defaults{folder + QStringLiteral("/defaults.plist"), 0};
    AppPreferences app{defaults};
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    std::shared_ptr<KesaDocumentPreferences> settings = std::make_shared<KesaDocumentPreferences>();
    // Declared before the controller, so it is in place when the window is made and outlives it.
    testsupport::SteppedClock clock;
    std::unique_ptr<W> controller;
};

TEST_F(SummaryWindowTest, AFreshWindowShowsTwoYearsMonthlyOfTheDefaultSetup)
{
    W& w = open();
    EXPECT_FALSE(w.shouldCloseDocument());
    EXPECT_EQ(W::windowTitleForDocumentDisplayName(QStringLiteral("Ana")), QStringLiteral("Ana \u2014 Training Summary"));
    // Opening settles on one redraw, although interval, period and setup are all read on the way.
    EXPECT_EQ(w.updateDisplayCount(), 1);
    // An empty key stands for the default setup.
    EXPECT_TRUE(summary().variableConfiguration()->activeConfigurationKey().isEmpty());
    ASSERT_TRUE(w.intervalSegments());
    EXPECT_EQ(w.intervalSegments()->checkedId(), 2);
    ASSERT_TRUE(w.filterPopupButton());
    EXPECT_EQ(w.filterPopupButton()->text(), QStringLiteral("2 Years"));
    // From 00:00 on 15 December 2024: three of four runs, two of three log entries, in the list,
    // the log table and the status line.
    EXPECT_EQ(w.activityController().arrangedObjects().size(), 3u);
    // The entries of June 2025 and December 2026; that of May 2023 is too old.
    EXPECT_EQ(w.shownLogEntries().size(), 2u);
    EXPECT_EQ(w.historyTableViewController()->items().size(), 2u);
    // The chart's athlete series take the same entries, oldest first.
    const auto& charted = w.chartViewController()->chartManager()->athleteHistory();
    ASSERT_EQ(charted.size(), 2u);
    // Order matters to a chart, so the dates are compared as well as the number.
    EXPECT_LT(*charted[0]->date(), *charted[1]->date());
    // The end of the line is compared, which leaves the figures for the runs out of this test.
    EXPECT_TRUE(w.statusText().endsWith(QStringLiteral(", 2 Log Entries"))) << w.statusText().toStdString();
    // The log table's area is hidden while showLogTable is off.
    EXPECT_TRUE(w.multiSplitView()->isAreaHidden(W::kTableAreaName));
    EXPECT_FALSE(w.multiSplitView()->isAreaHidden(W::kFilterAreaName));
    EXPECT_EQ(w.toolbarItemIdentifiers(), w.toolbarDefaultItemIdentifiers());
}

TEST_F(SummaryWindowTest, EachChangeRedrawsOnce)
{
    W& w = open();
    // Read again before each step, so that every check covers a single change.
    int64_t before = w.updateDisplayCount();
    w.changeSelectedFilterIndex(19); // one week: one run, one entry
    EXPECT_EQ(w.updateDisplayCount(), before + 1);
    // Both December runs, on the 10th and the 14th, fall within the week, while of the log entries
    // just the one of the 14th does.
    EXPECT_EQ(w.activityController().arrangedObjects().size(), 2u);
    EXPECT_EQ(w.shownLogEntries().size(), 1u);
    EXPECT_TRUE(w.statusText().endsWith(QStringLiteral(", 1 Log Entry"))) << w.statusText().toStdString();

    before = w.updateDisplayCount();
    // A real click on the button with id 0, so the path from control to stored interval is covered
    // as well as the redraw.
    testsupport::clickAt(w.intervalSegments()->button(0));
    EXPECT_EQ(summary().activeConfigurationInterval(), 0);
    EXPECT_EQ(w.updateDisplayCount(), before + 1);

    before = w.updateDisplayCount();
    w.activityGroupSelectionChanged();
    EXPECT_EQ(w.updateDisplayCount(), before + 1);

    // An index outside the list gives no period: everything counts.
    w.changeSelectedFilterIndex(20);
    EXPECT_EQ(w.activityController().arrangedObjects().size(), 4u);
    EXPECT_TRUE(w.statusText().endsWith(QStringLiteral(", 3 Log Entries"))) << w.statusText().toStdString();

    // Grid lines go to the chart without a redraw.
    before = w.updateDisplayCount();
    w.toggleChartShowGridLines();
    EXPECT_TRUE(w.chartViewController()->chart()->preferences()->showGridLines());
    // Switching grid lines reaches the chart's preferences directly, so the summary needn't be
    // worked out again.
    EXPECT_EQ(w.updateDisplayCount(), before);
}

TEST_F(SummaryWindowTest, AnImportOfAHundredLogEntriesRedrawsOnceAfterwards)
{
    W& w = open();
    // With this choice the entries of 2020 count too; under the two years a new window starts
    // with, the imported ones would not be shown.
    w.changeSelectedFilterIndex(0);
    std::vector<KesaAthlete::ItemPtr> items;
    // One entry a day, 86400 seconds apart, from 1 January to 9 April 2020, so no two share a
    // date.
    for (int i = 0; i < 100; ++i)
        items.push_back(std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(day(2020, 1, 1).timeIntervalSinceReferenceDate + i * 86400.0),
                                                                       71.0, std::nullopt, std::nullopt, std::nullopt));
    const int64_t before = w.updateDisplayCount();
    EXPECT_EQ(athlete().importHistoryItems(items, true), 100);
    // Nothing is redrawn during the import. The redraw waits in the event queue, and a hundred
    // changes share it.
    EXPECT_EQ(w.updateDisplayCount(), before);
    testsupport::SteppedClock::runQueuedWork();
    EXPECT_EQ(w.updateDisplayCount(), before + 1);
    // A hundred imported entries and the fixture's three.
    EXPECT_EQ(w.shownLogEntries().size(), 103u);
}

TEST_F(SummaryWindowTest, FillInsRedrawOnlyWhenTheirValuesAreCharted)
{
    W& w = open();
    // Working out a maximum heart rate needs the athlete's birthday.
    athlete().setBirthDay(day(1980, 1, 1));
    // Clears the values so that the first fill-in below has something to do.
    for (const auto& entry : athlete().weightHistory()) entry->setMaximumHeartrate(std::nullopt);
    int64_t before = w.updateDisplayCount();
    ASSERT_FALSE(KesaSummaryWindowRules::activeSetupChartsType(summary(), KLAthleteHeartRateChartType));
    w.calculateMissingHeartrateValuesForAllItems();
    // The values are filled in, as the next check shows, but no chart uses them and so nothing is
    // redrawn.
    EXPECT_EQ(w.updateDisplayCount(), before);
    for (const auto& entry : athlete().weightHistory()) EXPECT_TRUE(entry->maximumHeartrate().has_value());

    addChartType(KLAthleteHeartRateChartType);
    before = w.updateDisplayCount();
    // The entries already have their values from the first call, and the window still redraws:
    // what counts is whether the active setup charts the type, not whether a value changed.
    w.calculateMissingHeartrateValuesForAllItems();
    EXPECT_EQ(w.updateDisplayCount(), before + 1);
    w.calculateMissingMetabolicValuesForAllItems();
    // The count stays where the heart rate call left it, because the setup charts no metabolic
    // type.
    EXPECT_EQ(w.updateDisplayCount(), before + 1);
}

TEST_F(SummaryWindowTest, CommandsNeedAShownSelectionABirthdayAndALog)
{
    W& w = open();
    athlete().setBirthDay(std::nullopt);
    EXPECT_FALSE(enabled(C::removeLogEntry));
    EXPECT_TRUE(enabled(C::metabolicForAllItems));
    // Heart rates depend on a birthday and metabolic values for the whole log don't, so the two
    // commands differ here.
    EXPECT_FALSE(enabled(C::heartratesForAllItems));
    // Compared with the chart's own answer, since whether it can zoom depends on what it shows.
    EXPECT_EQ(enabled(C::zoomIn), w.chartViewController()->canZoomIn());
    // Hides-empty-groups reads as a show-empty-groups switch.
    EXPECT_EQ(checked(C::toggleHidesEmptyGroups), std::optional<bool>(!summary().hidesEmptyGroups()));
    w.toggleChartHidesEmptyGroups();
    // The mark is the opposite of the stored flag. Checking before and after the toggle proves
    // that for both values, whichever one the settings start with.
    EXPECT_EQ(checked(C::toggleHidesEmptyGroups), std::optional<bool>(!summary().hidesEmptyGroups()));

    w.showAthleteLog();
    // Lets the reveal of the table finish before a row is selected.
    clock.advance(1.0);
    w.historyTableViewController()->historyController().setSelectionIndexes({0});
    ASSERT_TRUE(w.selectedLogEntry());
    // The birthday is set after the selection, so the item commands below have both things they
    // need.
    athlete().setBirthDay(day(1980, 1, 1));
    EXPECT_TRUE(enabled(C::removeLogEntry));
    EXPECT_TRUE(enabled(C::heartrateForCurrentItem));
    EXPECT_TRUE(enabled(C::metabolicForCurrentItem));
    // Removing the selected entry redraws once, through the log's observation.
    const int64_t before = w.updateDisplayCount();
    // Holds the entry beyond its removal, so that it can be looked for in the list afterwards.
    const auto removed = w.selectedLogEntry();
    w.removeLogEntry();
    EXPECT_EQ(w.updateDisplayCount(), before + 1);
    EXPECT_EQ(std::count(w.shownLogEntries().begin(), w.shownLogEntries().end(), removed), 0);
    // Of the two entries shown one is left, so the first row is selected again for the checks on
    // the hidden table.
    w.historyTableViewController()->historyController().setSelectionIndexes({0});
    ASSERT_TRUE(w.selectedLogEntry());
    // Hidden, the log has no selection for the commands even though its row stays selected.
    w.toggleLogTable();
    // The clock isn't moved after the toggle: the selection stops counting at once, not when the
    // area has slid shut.
    EXPECT_FALSE(w.selectedLogEntry());
    EXPECT_FALSE(enabled(C::removeLogEntry));
    EXPECT_FALSE(enabled(C::heartrateForCurrentItem));
    EXPECT_FALSE(enabled(C::metabolicForCurrentItem));
    // Working on the whole log needs no selection, so this command stays available while the table
    // is hidden.
    EXPECT_TRUE(enabled(C::heartratesForAllItems));
}

TEST_F(SummaryWindowTest, TheLogTableRevealsAndHidesAnimated)
{
    W& w = open();
    const int64_t before = w.updateDisplayCount();
    w.toggleLogTable();
    EXPECT_TRUE(summary().showLogTable());
    EXPECT_TRUE(w.logTableSegment()->isChecked());
    // The setting and the button change at once, and the area follows over time: it is still
    // moving until the clock is advanced.
    EXPECT_TRUE(w.multiSplitView()->isAnimatingAreas());
    clock.advance(1.0);
    EXPECT_FALSE(w.multiSplitView()->isAnimatingAreas());
    EXPECT_FALSE(w.multiSplitView()->isAreaHidden(W::kTableAreaName));
    // An area can be marked visible and still have no room, so the width is checked as well.
    EXPECT_GT(w.historyTableViewController()->view()->width(), 100);
    // Showing it again when shown does nothing.
    w.showAthleteLog();
    EXPECT_TRUE(summary().showLogTable());
    w.toggleLogTable();
    clock.advance(1.0);
    EXPECT_TRUE(w.multiSplitView()->isAreaHidden(W::kTableAreaName));
    EXPECT_FALSE(w.logTableSegment()->isChecked());
    // Showing and hiding the table changes no figures, so neither costs a redraw.
    EXPECT_EQ(w.updateDisplayCount(), before);
}

// Shown in a window of the size the summary opens at, the log reads as the program's other tables
// do (the window's colours, not a dark slab of its own) and leaves the charts room to read.
TEST_F(SummaryWindowTest, TheLogTableTakesTheWindowsColoursAndLeavesTheChartsRoom)
{
    W& w = open();
    w.window()->resize(1100, 700);
    // Uses the button in the toolbar instead of the command, so the control's connection is part
    // of the test.
    QTest::mouseClick(w.logTableSegment(), Qt::LeftButton);
    clock.advance(1.0);
    ASSERT_TRUE(summary().showLogTable());
    const QWidget* chart = w.chartViewController()->view();
    const QWidget* table = w.historyTableViewController()->historyTable();
    // Both minimums together take 600 of the window's 700, which leaves 100 for the toolbar,
    // headers and the rest.
    EXPECT_GE(chart->height(), 450) << "three charts keep plots that read";
    EXPECT_GE(table->height(), 150);
    const QPalette& window = w.window()->palette();
    // The table is compared with the window's palette and not with fixed colours, so the test
    // holds in light and dark appearance.
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase, QPalette::Text})
        EXPECT_EQ(table->palette().color(role), window.color(role)) << role;
}

TEST_F(SummaryWindowTest, OneNewEntrySheetAndOneEntryEditorAtATime)
{
    W& w = open();
    w.addLogEntry();
    NewAthleteItemSheetController* sheet = w.newAthleteItemSheetController();
    ASSERT_TRUE(sheet);
    // A second command for the same sheet: while one is open it must be kept, or what was typed
    // into it would be lost.
    w.addNewLogEntry();
    EXPECT_EQ(w.newAthleteItemSheetController(), sheet);
    sheet->endSheetWithReturnCode(platform::ModalResponseCancel);
    // The controller lets go of the sheet in queued work and not inside the call that ends it.
    testsupport::SteppedClock::runQueuedWork();
    EXPECT_FALSE(w.newAthleteItemSheetController());
    EXPECT_EQ(athlete().weightHistory().size(), 3u);

    w.showAthleteLog();
    clock.advance(1.0);
    AthleteHistoryTableViewController& table = *w.historyTableViewController();
    table.tableDoubleClicked(0);
    BRShapeWindowController* first = w.currentStickyDetailWindowController();
    ASSERT_TRUE(first);
    // A double click on another row replaces the open editor, so the current one has to be a
    // different object.
    table.tableDoubleClicked(1);
    BRShapeWindowController* second = w.currentStickyDetailWindowController();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    // Anchored at the new row, right of it, as a tip.
    EXPECT_EQ(second->anchorFrame(), table.anchorFrameForRow(1));
    // Two null rectangles would compare equal above, so the anchor must also be a real one.
    EXPECT_FALSE(second->anchorFrame().isNull());
    EXPECT_EQ(second->preferredAnchorEdge(), BRRectEdge::MaxX);
    // A double click beside the rows closes the editor and opens none.
    table.tableDoubleClicked(-1);
    EXPECT_FALSE(w.currentStickyDetailWindowController());
    clock.advance(1.0);
}

TEST_F(SummaryWindowTest, SetupsAreMadeRenamedAndRemovedThroughThePullDown)
{
    W& w = open();
    // Period 16 and interval 3 differ from what a fresh window has, so finding them in the new
    // setup later shows that they were taken over. The default setup is active here and keeps them
    // too.
    w.changeSelectedFilterIndex(16);
    w.selectInterval(3);
    using A = KesaDocumentVariableConfigurationMenu::Action;
    const int setups = summary().variableConfiguration()->numberOfConfigurationItems();

    w.configurationMenu().performItem(menuItem(A::New));
    KesaSummaryConfigurationSheetController* sheet = w.configurationSheetController();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isNewItem());
    EXPECT_EQ(sheet->configurationName(), QStringLiteral("New Setup"));
    sheet->nameField()->setText(QStringLiteral("Hills"));
    // Qt emits textEdited for typing and not for setText, so the signal is sent by hand to make
    // the sheet take the name.
    emit sheet->nameField()->textEdited(QStringLiteral("Hills"));
    const int64_t before = w.updateDisplayCount();
    // Ends the sheet; the setup itself is made when the queued work runs.
    sheet->done();
    testsupport::SteppedClock::runQueuedWork();
    EXPECT_FALSE(w.configurationSheetController());
    // The new setup is active at once and has a key of its own, since the empty key belongs to the
    // default.
    const QString key = summary().variableConfiguration()->activeConfigurationKey();
    EXPECT_FALSE(key.isEmpty());
    EXPECT_EQ(summary().variableConfiguration()->nameOfConfigurationWithKey(key), QStringLiteral("Hills"));
    EXPECT_EQ(summary().variableConfiguration()->numberOfConfigurationItems(), setups + 1);
    EXPECT_EQ(summary().activeConfigurationInterval(), 3);
    EXPECT_EQ(summary().activeConfigurationFilterSelectionIndex(), 16);
    EXPECT_EQ(w.configurationPopupButton()->text().trimmed(), QStringLiteral("Hills"));
    // Making, naming and activating the setup add up to one redraw.
    EXPECT_EQ(w.updateDisplayCount(), before + 1);

    // Rename without a change: nothing.
    w.configurationMenu().performItem(menuItem(A::Rename));
    ASSERT_TRUE(w.configurationSheetController());
    EXPECT_FALSE(w.configurationSheetController()->isNewItem());
    // The name is unchanged, so confirming the sheet must leave the setup as it was.
    w.configurationSheetController()->done();
    testsupport::SteppedClock::runQueuedWork();
    EXPECT_EQ(summary().variableConfiguration()->nameOfConfigurationWithKey(key), QStringLiteral("Hills"));

    // Back to the default, which has its own interval and period.
    w.configurationMenu().performItem(menuItem(A::Delete));
    EXPECT_FALSE(summary().variableConfiguration()->containsConfigurationWithKey(key));
    EXPECT_TRUE(summary().variableConfiguration()->activeConfigurationKey().isEmpty());
    // The 3 chosen at the start was stored in the default setup, which is why it is back after the
    // deletion.
    EXPECT_EQ(w.intervalSegments()->checkedId(), 3);
    // Removing while the default is active changes nothing.
    w.configurationMenu().performItem(menuItem(A::Delete));
    // The count is back to what it was before the new setup, and the second deletion has not
    // lowered it: the default can't be removed.
    EXPECT_EQ(summary().variableConfiguration()->numberOfConfigurationItems(), setups);
}

TEST_F(SummaryWindowTest, WithTheIntervalItemHiddenSetupsStillChange)
{
    W& w = open();
    // The toolbar's context menu names the six items, all shown; unticking one hides it.
    QMenu* menu = w.toolbarContextMenu();
    ASSERT_EQ(menu->actions().size(), 6);
    // The actions stand in toolbar order, the interval first.
    QAction* interval = menu->actions()[0];
    EXPECT_EQ(interval->text(), QStringLiteral("Interval"));
    for (QAction* action : menu->actions()) EXPECT_TRUE(action->isChecked()) << action->text().toStdString();
    // Changing the check mark from code emits the same toggled signal as a click in the menu.
    interval->setChecked(false);
    // Hiding the item removes its control, so code that reads the control must cope with there
    // being none.
    EXPECT_FALSE(w.intervalSegments());
    EXPECT_FALSE(w.toolbarItemIdentifiers().contains(W::kIntervalItem));
    // The layout is stored at once, as a list of identifiers under the toolbar's key.
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().objectForKey(W::kToolbarIdentifier).isArray());

    // A failed creation ends the test here, because the steps below switch to this setup.
    ASSERT_TRUE(summary().variableConfiguration()->makeConfigurationForKey(QStringLiteral("k"),
                                                                            summary().variableConfiguration()->activeConfiguration()));
    summary().variableConfiguration()->renameConfigurationWithKey(QStringLiteral("k"), QStringLiteral("K"));
    const int64_t before = w.updateDisplayCount();
    w.setActiveConfiguration(QStringLiteral("k"));
    // Written straight to the settings, so that the next call has a value it could wrongly
    // overwrite.
    summary().setActiveConfigurationInterval(1);
    w.changeSelectedInterval(); // no control: nothing
    EXPECT_EQ(summary().activeConfigurationInterval(), 1);
    w.setActiveConfiguration(QString());
    // One redraw for each of the two switches. Neither the stored interval nor the call without a
    // control adds one.
    EXPECT_EQ(w.updateDisplayCount(), before + 2);

    // Shown again, it stands where the default list puts it.
    w.setToolbarItemShown(W::kIntervalItem, true);
    EXPECT_EQ(w.toolbarItemIdentifiers(), w.toolbarDefaultItemIdentifiers());
    ASSERT_TRUE(w.intervalSegments());
    // The new control takes its choice from the active setup: 2 belongs to the default, while "k"
    // was left at 1.
    EXPECT_EQ(w.intervalSegments()->checkedId(), 2);
}

TEST_F(SummaryWindowTest, DroppedFilesGoToTheHandler)
{
    W& w = open();
    QList<QUrl> received;
    // The handler holds a reference to a local list while the controller lives on until teardown,
    // so drops have to end with this test.
    w.setDroppedFilesHandler([&](const QList<QUrl>& urls) { received = urls; });
    // The file needn't exist, as the window passes the URL on and the test reads just the number
    // received.
    w.fileURLsDropped({QUrl::fromLocalFile(QStringLiteral("/tmp/a.fit"))});
    EXPECT_EQ(received.size(), 1);
}

} // namespace summarywindowtest
