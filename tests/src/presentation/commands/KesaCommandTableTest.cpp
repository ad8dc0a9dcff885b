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
    QSet<QString> names;
    for (const T::Row& row : T::rows()) {
        EXPECT_FALSE(row.name.isEmpty());
        EXPECT_FALSE(names.contains(row.name)) << "named twice: " << row.name.toStdString();
        names.insert(row.name);
        // The window's rule decides exactly the rows that say so; the others are their handler's.
        EXPECT_EQ(row.rule == T::Rule::Window, C::decides(row.name)) << row.name.toStdString();
    }
    for (const QString& command : C::validatedCommands())
        EXPECT_TRUE(T::find(command)) << "the rule decides a command without a row: " << command.toStdString();
}

TEST(KesaCommandTable, TheMenuBarNamesRowsAndNoKeysSendTwoCommands)
{
    for (const auto* menus : {&T::menuBar(), &T::submenus()})
        for (const T::Menu& menu : *menus)
            for (const QString& line : menu.lines) {
                if (line == T::kSeparator || line == T::kEquipmentSubmenu) continue;
                if (line.startsWith(T::kSubmenuPrefix)) {
                    const QString title = line.mid(T::kSubmenuPrefix.size());
                    EXPECT_TRUE(std::any_of(T::submenus().begin(), T::submenus().end(),
                                            [&](const T::Menu& m) { return QString::fromUtf8(m.title) == title; }))
                        << title.toStdString();
                    continue;
                }
                const T::Row* row = T::find(line);
                ASSERT_TRUE(row) << "a menu line names no row: " << line.toStdString();
                EXPECT_STRNE(row->title, "") << "a menu item without a title: " << line.toStdString();
            }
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
    EXPECT_EQ(keys.value(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))), KesaCommandNames::redo);
    EXPECT_EQ(keys.value(QKeySequence(QStringLiteral("Ctrl+Y"))), KesaCommandNames::redo);
}

// Every command the window's rule decides, in every state of the window its rule names. Each
// expectation reads: normal, nothing selected, no current activity (a selection without one, as the
// calendar's events give), editing track data, dashboard, empty-document overlay, focus mode,
// importing.
TEST(KesaCommandTable, TheRuleEnablesEachCommandInEachStateOfTheWindow)
{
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

    C::State nothingSelected = normal;
    nothingSelected.hasCurrentActivity = nothingSelected.hasPrimaryActivity = false;
    nothingSelected.selectionCount = nothingSelected.selectionTypeIdCount = nothingSelected.currentActivityLapCount = 0;
    nothingSelected.currentActivityExtentsValid = nothingSelected.mapHasSelection = false;
    nothingSelected.canEnterFocusMode = false;
    C::State noCurrentActivity = normal;
    noCurrentActivity.hasCurrentActivity = false;
    C::State editing = normal, dashboard = normal, overlay = normal, focus = normal, importing = normal;
    editing.editing = dashboard.dashboard = overlay.overlay = focus.focus = importing.importing = true;
    const C::State* states[] = {&normal, &nothingSelected, &noCurrentActivity, &editing, &dashboard, &overlay, &focus, &importing};

    const QHash<QString, const char*> expected = {
        {C::toggleWindowFeatureSidebar, "11110011"},
        {C::toggleWindowFeatureActivities, "11100011"},
        {C::toggleWindowFeatureTrack, "11100011"},
        {C::toggleWindowFeatureChart, "11110011"},
        {C::toggleFocusMode, "10100111"},
        {C::editAthlete, "11101011"},
        {C::toggleDashboard, "11101011"},
        {C::switchToCollectionDisplay, "11101011"},
        {C::switchToListDisplay, "11101011"},
        {C::switchToCalendarDisplay, "11101011"},
        {C::switchToSegmentDisplay, "11101011"},
        {C::showActivityTrackData, "10010001"},
        {C::editCustomActivityGroup, "11100111"},
        {C::deleteCustomActivityGroup, "11100111"},
        {C::addCustomActivityGroup, "11100011"},
        {C::zoomIn, "11100111"},
        {C::zoomOut, "11100111"},
        {C::zoomExtents, "11100111"},
        {C::clearMapProviderCache, "11100111"},
        {C::assignEquipment, "11100111"},
        {C::switchActivityBasedSetupToCommon, "10100111"},
        {C::switchActivityBasedSetupToCategory, "10100111"},
        {C::switchActivityBasedSetupToActivityType, "10100111"},
        {C::activityBasedSetupDescriptionItem, "00000000"},
        {C::clearSearchFilters, "11100111"},
        {C::makeGroupFromSearchFilter, "11100111"},
        {C::makeChartDistanceBased, "11110111"},
        {C::makeChartTimeBased, "11110111"},
        {C::makeChartZoomIn, "11110111"},
        {C::makeChartZoomOut, "11110111"},
        {C::makeChartZoomAll, "11110111"},
        {C::toggleChartShowMetrics, "11110111"},
        {C::setChartSubdivisionNone, "11110111"},
        {C::setChartSubDivisionsSections, "11110111"},
        {C::setChartSubDivisionsSegments, "11110111"},
        {C::toggleChartShowGridLines, "11110111"},
        {C::showCurrentActivityLaps, "10000111"},
        {C::editCurrentActivity, "10000111"},
        {C::deleteSelection, "10000111"},
        {C::exportActivity, "10000111"},
        {C::showCurrentActivityEquipment, "10000111"},
        {C::showCurrentActivityOptions, "10000111"},
        {C::editCurrentActivityType, "10000111"},
        {C::showCurrentActivityWeather, "10000111"},
        {C::shareUsingEmail, "11100111"},
        {C::shareUsingClipboard, "11100111"},
        {C::shareSavingPictures, "11100111"},
        {C::syncWithDevice, "11101110"},
        {C::syncAll, "11101110"},
        {C::syncUsingManager, "11101110"},
        {C::importDataFromFile, "11101110"},
        {C::integrateDataFromDocument, "11101110"},
        {C::makeNewSegmentFromSelection, "10000110"},
        {C::downloadSegmentsForCurrentActivity, "10000110"},
        {C::showPlaces, "10110111"},
    };
    for (const QString& command : C::validatedCommands()) {
        ASSERT_TRUE(expected.contains(command)) << "no expectation for " << command.toStdString();
        const char* row = expected.value(command);
        for (size_t i = 0; i < std::size(states); ++i)
            EXPECT_EQ(C::validate(command, *states[i]).enabled, row[i] == '1') << command.toStdString() << " in state " << i;
    }
    EXPECT_EQ(expected.size(), C::validatedCommands().size());
}
