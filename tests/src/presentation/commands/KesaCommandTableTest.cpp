/*
 * Cross-checks three descriptions of the program's commands that have to agree: the table of rows,
 * the menus that refer to rows by name, and the window's rule that enables or disables commands.
 * The first test matches the table against the rule in both directions. The second follows each
 * menu line to its row or submenu and looks for shortcuts claimed twice. The last builds window
 * states and compares the rule's answer for each command with a table of expectations. A command
 * added to the rule therefore needs a row in the table and an expectation here.
 */
#include "src/presentation/commands/KesaCommandTable.h"
#include "src/presentation/commands/KesaWindowCommands.h"

#include <QKeySequence>
#include <QSet>
#include <gtest/gtest.h>

namespace {

namespace C = KesaWindowCommands;
namespace T = KesaCommandTable;

} // namespace

TEST(KesaCommandTable, EveryRowIsNamedOnceWithAHandlerAndARule)
{
    // Names seen so far. Rows are looked up by name, so a second row with the same name would make
    // the lookup ambiguous.
    QSet<QString> names;
    for (const T::Row& row : T::rows()) {
        EXPECT_FALSE(row.name.isEmpty());
        EXPECT_FALSE(names.contains(row.name)) << "named twice: " << row.name.toStdString();
        names.insert(row.name);
        // The window's rule decides exactly the rows that say so; the others are their handler's.
        EXPECT_EQ(row.rule == T::Rule::Window, C::decides(row.name)) << row.name.toStdString();
    }
    // The loop above starts from the rows and cannot notice a command that has none, so this one
    // starts from the rule's own list.
    for (const QString& command : C::validatedCommands())
        EXPECT_TRUE(T::find(command)) << "the rule decides a command without a row: " << command.toStdString();
}

TEST(KesaCommandTable, TheMenuBarNamesRowsAndNoKeysSendTwoCommands)
{
    for (const auto* menus : {&T::menuBar(), &T::submenus()})
        for (const T::Menu& menu : *menus)
            for (const QString& line : menu.lines) {
                // These two lines are placeholders and not command names, so looking them up as
                // rows would fail.
                if (line == T::kSeparator || line == T::kEquipmentSubmenu) continue;
                if (line.startsWith(T::kSubmenuPrefix)) {
                    // What follows the prefix is the submenu's title, and it must equal the title
                    // of one of the submenus exactly. A misspelt title would leave the line
                    // pointing at nothing.
                    const QString title = line.mid(T::kSubmenuPrefix.size());
                    EXPECT_TRUE(std::any_of(T::submenus().begin(), T::submenus().end(),
                                            [&](const T::Menu& m) { return QString::fromUtf8(m.title) == title; }))
                        << title.toStdString();
                    continue;
                }
                const T::Row* row = T::find(line);
                // This has to stop the test and not merely record a failure, because the row is
                // dereferenced on the next line.
                ASSERT_TRUE(row) << "a menu line names no row: " << line.toStdString();
                EXPECT_STRNE(row->title, "") << "a menu item without a title: " << line.toStdString();
            }
    // Maps each shortcut to the command it sends, so that a clash can be reported with both names.
    // A row may have several shortcuts, and one listed twice in the same row is caught as well.
    QHash<QKeySequence, QString> keys;
    for (const T::Row& row : T::rows())
        for (const QKeySequence& sequence : T::keySequences(row)) {
            EXPECT_FALSE(sequence.isEmpty()) << row.name.toStdString();
            EXPECT_FALSE(keys.contains(sequence)) << sequence.toString().toStdString() << " sends " << keys.value(sequence).toStdString()
                                                  << " and " << row.name.toStdString();
            keys.insert(sequence, row.name);
        }
    // The edit keys every desktop program has.
    EXPECT_EQ(keys.value(QKeySequence(QStringLiteral("Ctrl+Z"))), KesaCommandNames::undo);
    // Redo answers to two shortcuts, and both must lead to the same command.
    EXPECT_EQ(keys.value(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))), KesaCommandNames::redo);
    EXPECT_EQ(keys.value(QKeySequence(QStringLiteral("Ctrl+Y"))), KesaCommandNames::redo);
}

// Every command the window's rule decides, in every state of the window its rule names. Each
// expectation reads: normal, nothing selected, no current activity (a selection without one, as the
// calendar's events give), editing track data, dashboard, empty-document overlay, focus mode,
// importing, a current activity without a selection (a lap row alone in the list).
TEST(KesaCommandTable, TheRuleEnablesEachCommandInEachStateOfTheWindow)
{
    // The baseline from which the other states are derived: one selected activity with three laps,
    // the panes showing, and the zoom, filter and service conditions met. Each other state changes
    // only what sets it apart, so a differing digit in the table can be traced to those fields.
    C::State normal;
    normal.canEnterFocusMode = normal.documentHasActivities = true;
    normal.hasCurrentActivity = true;
    normal.currentActivityLapCount = 3;
    normal.currentActivityExtentsValid = true;
    normal.selectionCount = normal.selectionTypeIdCount = 1;
    normal.showSidebar = normal.showActivities = normal.showTrack = normal.showChart = true;
    normal.hasSelectedCustomGroup = normal.hasRecentSearchFilters = normal.hasFilterPredicate = true;
    normal.chartCanZoomIn = normal.chartCanZoomOut = normal.chartCanZoomAll = true;
    normal.mapHasSelection = normal.segmentServiceAuthorized = normal.integrateModifiersHeld = true;
    normal.hasPrimaryActivity = true;

    // Losing the selection also takes away what depends on it: the current and primary activity,
    // the laps, the map selection and the ability to enter focus mode.
    C::State nothingSelected = normal;
    nothingSelected.hasCurrentActivity = nothingSelected.hasPrimaryActivity = false;
    nothingSelected.selectionCount = nothingSelected.selectionTypeIdCount = nothingSelected.currentActivityLapCount = 0;
    nothingSelected.currentActivityExtentsValid = nothingSelected.mapHasSelection = false;
    nothingSelected.canEnterFocusMode = false;
    C::State noCurrentActivity = normal;
    // Only the current activity goes; the selection count stays at 1, so this state separates
    // commands that need a selection from those that need a current activity.
    noCurrentActivity.hasCurrentActivity = false;
    // Five copies of the baseline, each with a single mode flag switched on, so that every mode is
    // tested on its own.
    C::State editing = normal, dashboard = normal, overlay = normal, focus = normal, importing = normal;
    editing.editing = dashboard.dashboard = overlay.overlay = focus.focus = importing.importing = true;
    // Starts from the state without a selection and gives back only the current activity, its
    // valid extents and its laps. The selection count stays 0 and focus mode stays unavailable.
    C::State lapOnly = nothingSelected;
    lapOnly.hasCurrentActivity = lapOnly.currentActivityExtentsValid = true;
    lapOnly.currentActivityLapCount = 3;
    // The order here is the order of the digits below; moving a state means moving its digit in
    // every row.
    const C::State* states[] = {&normal,  &nothingSelected, &noCurrentActivity, &editing, &dashboard,
                                &overlay, &focus,           &importing,         &lapOnly};

    // A 1 means enabled. For example, toggleFocusMode has "101001110": it is off with nothing
    // selected, while editing, on the dashboard and with only a lap row, and on in the other five
    // states. A row of zeros is a command that stays disabled in all nine.
    const QHash<QString, const char*> expected = {
        {C::toggleWindowFeatureSidebar, "111100111"},
        {C::toggleWindowFeatureActivities, "111000111"},
        {C::toggleWindowFeatureTrack, "111000111"},
        {C::toggleWindowFeatureChart, "111100111"},
        {C::toggleFocusMode, "101001110"},
        {C::editAthlete, "111010111"},
        {C::toggleDashboard, "111010111"},
        {C::switchToCollectionDisplay, "111010111"},
        {C::switchToListDisplay, "111010111"},
        {C::switchToCalendarDisplay, "111010111"},
        {C::switchToSegmentDisplay, "111010111"},
        {C::showActivityTrackData, "100100011"},
        {C::editCustomActivityGroup, "111001111"},
        {C::deleteCustomActivityGroup, "111001111"},
        {C::addCustomActivityGroup, "111000111"},
        {C::zoomIn, "111001111"},
        {C::zoomOut, "111001111"},
        {C::zoomExtents, "111001111"},
        {C::clearMapProviderCache, "111001111"},
        {C::assignEquipment, "111001111"},
        {C::switchActivityBasedSetupToCommon, "101001110"},
        {C::switchActivityBasedSetupToCategory, "101001110"},
        {C::switchActivityBasedSetupToActivityType, "101001110"},
        {C::activityBasedSetupDescriptionItem, "000000000"},
        {C::clearSearchFilters, "111001111"},
        {C::makeGroupFromSearchFilter, "111001111"},
        {C::makeChartDistanceBased, "111101111"},
        {C::makeChartTimeBased, "111101111"},
        {C::makeChartZoomIn, "111101111"},
        {C::makeChartZoomOut, "111101111"},
        {C::makeChartZoomAll, "111101111"},
        {C::toggleChartShowMetrics, "111101111"},
        {C::setChartSubdivisionNone, "111101111"},
        {C::setChartSubDivisionsSections, "111101111"},
        {C::setChartSubDivisionsSegments, "111101111"},
        {C::toggleChartShowGridLines, "111101111"},
        {C::showCurrentActivityLaps, "100001111"},
        {C::editCurrentActivity, "100001111"},
        {C::deleteSelection, "101001110"},
        {C::exportActivity, "100001111"},
        {C::showCurrentActivityEquipment, "100001111"},
        {C::showCurrentActivityOptions, "100001111"},
        {C::editCurrentActivityType, "100001111"},
        {C::showCurrentActivityWeather, "100001111"},
        {C::shareUsingEmail, "111001111"},
        {C::shareUsingClipboard, "111001111"},
        {C::shareSavingPictures, "111001111"},
        {C::syncWithDevice, "111011101"},
        {C::syncAll, "111011101"},
        {C::syncUsingManager, "111011101"},
        {C::importDataFromFile, "111011101"},
        {C::integrateDataFromDocument, "111011101"},
        {C::makeNewSegmentFromSelection, "100001100"},
        {C::downloadSegmentsForCurrentActivity, "100001100"},
        {C::showPlaces, "101101110"},
    };
    for (const QString& command : C::validatedCommands()) {
        // The lookup below would return a null pointer for a command without an expectation, and
        // indexing it would crash, so the test stops here first.
        ASSERT_TRUE(expected.contains(command)) << "no expectation for " << command.toStdString();
        const char* row = expected.value(command);
        // Each string must have one digit per state, so a tenth state needs a tenth digit in every
        // row.
        for (size_t i = 0; i < std::size(states); ++i)
            EXPECT_EQ(C::validate(command, *states[i]).enabled, row[i] == '1') << command.toStdString() << " in state " << i;
    }
    // The loop shows that every command has an expectation; equal sizes then rule out expectations
    // left over for commands the rule no longer decides.
    EXPECT_EQ(expected.size(), C::validatedCommands().size());
}
