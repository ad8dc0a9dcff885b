/*
 * Checks KesaWindowCommands::validate, which takes a command name, a window State and sometimes
 * ItemFacts, and answers with an Appearance: enabled, hidden, tick and title. Each test starts
 * from normalWindow and changes a few flags, mostly through with, so that a different answer can
 * be traced to those flags. The command lists name groups that have to react alike to the
 * dashboard, and the table tests hold one command, one change and one expected answer per row.
 */
#include "src/presentation/commands/KesaWindowCommands.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace C = KesaWindowCommands;

// A window with one current activity of three laps selected, every pane shown and the chart able
// to zoom every way: the state in which every command of the table is enabled.
C::State normalWindow()
{
    // Flags not set here, such as dashboard, editing, importing, overlay and focus, keep the
    // defaults of State, and the tests count on those being off. When a command gains a new
    // condition, its flag has to be set here too, or the test that walks the whole table fails.
    C::State s;
    s.canEnterFocusMode = true;
    s.documentHasActivities = true;
    s.hasCurrentActivity = true;
    s.currentActivityLapCount = 3;
    s.currentActivityExtentsValid = true;
    s.selectionCount = 1;
    s.selectionTypeIdCount = 1;
    s.showSidebar = s.showActivities = s.showTrack = s.showChart = true;
    s.hasSelectedCustomGroup = s.hasRecentSearchFilters = s.hasFilterPredicate = true;
    s.chartCanZoomIn = s.chartCanZoomOut = s.chartCanZoomAll = true;
    s.mapHasSelection = true;
    s.segmentServiceAuthorized = true;
    // Without this the integrate command is disabled and hidden, and the normal window would no
    // longer enable the whole table.
    s.integrateModifiersHeld = true;
    s.hasPrimaryActivity = true;
    // Both names turn up in the titles of the setup items, “Running” for the activity type and
    // “Foot” for the category.
    s.primaryTypeName = QStringLiteral("Running");
    s.primaryCategoryName = QStringLiteral("Foot");
    return s;
}

// Each call changes its own copy of the normal window, so nothing carries over from one table row
// to the next. A change may set several flags at once, chained with = or joined by commas.
C::State with(std::function<void(C::State&)> change)
{
    C::State s = normalWindow();
    change(s);
    return s;
}

// Passes no ItemFacts, so the answer rests on the window state. A test of an item's own facts has
// to call validate itself.
bool enabled(const QString& command, const C::State& s) { return C::validate(command, s).enabled; }

// These lists are written by hand: a new command is covered by the dashboard test once it has been
// added to one of them.
const QStringList kChartCommands = {C::makeChartDistanceBased, C::makeChartTimeBased, C::makeChartZoomIn,
                                    C::makeChartZoomOut, C::makeChartZoomAll, C::toggleChartShowMetrics,
                                    C::setChartSubdivisionNone, C::setChartSubDivisionsSections,
                                    C::setChartSubDivisionsSegments, C::toggleChartShowGridLines};
const QStringList kShareCommands = {C::shareUsingEmail, C::shareUsingClipboard, C::shareSavingPictures};
const QStringList kActivityCommands = {C::editCurrentActivity, C::deleteSelection, C::exportActivity,
                                       C::showCurrentActivityEquipment, C::showCurrentActivityOptions,
                                       C::editCurrentActivityType, C::showCurrentActivityWeather,
                                       C::showCurrentActivityLaps};
const QStringList kGroupCommands = {C::editCustomActivityGroup, C::deleteCustomActivityGroup, C::addCustomActivityGroup,
                                    C::clearSearchFilters, C::makeGroupFromSearchFilter};
// Expected to behave the opposite way to the lists above on the dashboard: enabled, until
// importing or editing is set as well.
const QStringList kSyncCommands = {C::syncWithDevice, C::syncAll, C::syncUsingManager, C::importDataFromFile,
                                   C::integrateDataFromDocument};

} // namespace

TEST(KesaWindowCommands, EveryCommandIsEnabledInTheNormalWindow)
{
    const C::State s = normalWindow();
    // The names come from the table itself, so a command added there is tested without a change
    // here.
    for (const QString& command : C::validatedCommands()) {
        if (command == C::activityBasedSetupDescriptionItem) continue; // describes only
        EXPECT_TRUE(enabled(command, s)) << command.toStdString();
    }
    EXPECT_FALSE(enabled(C::activityBasedSetupDescriptionItem, s));
    // A name the table does not know counts as enabled. A misspelt command in a row that expects
    // true would therefore pass unnoticed.
    EXPECT_TRUE(enabled(QStringLiteral("someOtherCommand"), s));
}

TEST(KesaWindowCommands, DashboardDisablesChartSharingActivityAndGroupCommandsButNotSync)
{
    // The pane flags stay on, so the disabling has to come from the dashboard flag and not from a
    // hidden chart or track.
    const C::State dashboard = with([](C::State& s) { s.dashboard = true; });
    for (const QStringList* list : {&kChartCommands, &kShareCommands, &kActivityCommands, &kGroupCommands})
        for (const QString& command : *list) EXPECT_FALSE(enabled(command, dashboard)) << command.toStdString();
    for (const QString& command : kSyncCommands) {
        EXPECT_TRUE(enabled(command, dashboard)) << command.toStdString();
        // Importing and editing are each tried alone, because either one has to hold the sync
        // commands back without the other.
        EXPECT_FALSE(enabled(command, with([](C::State& s) { s.dashboard = s.importing = true; }))) << command.toStdString();
        EXPECT_FALSE(enabled(command, with([](C::State& s) { s.dashboard = s.editing = true; }))) << command.toStdString();
    }
}

TEST(KesaWindowCommands, EnablingByState)
{
    // Each row: a command, a change of the normal window, whether it stays enabled.
    struct Case {
        QString command;
        std::function<void(C::State&)> change;
        bool enabled;
    };
    // The rows that expect true show flags that must not matter, or one that overrides another.
    // Focus mode can be left although it could not be entered: focus set with canEnterFocusMode
    // off gives true. The sidebar can be toggled while editing but not under an overlay, and
    // sharing by email works with no activity at all but not while editing.
    const Case cases[] = {
        // The browser and the map are crossed: neither can go while the other is hidden.
        {C::toggleWindowFeatureActivities, [](C::State& s) { s.showTrack = false; }, false},
        {C::toggleWindowFeatureTrack, [](C::State& s) { s.showActivities = false; }, false},
        {C::toggleWindowFeatureActivities, [](C::State& s) { s.editing = true; }, false},
        {C::toggleWindowFeatureSidebar, [](C::State& s) { s.editing = true; }, true},
        {C::toggleWindowFeatureSidebar, [](C::State& s) { s.overlay = true; }, false},
        {C::toggleWindowFeatureChart, [](C::State& s) { s.dashboard = true; }, false},
        {C::toggleFocusMode, [](C::State& s) { s.canEnterFocusMode = false; }, false},
        {C::toggleFocusMode, [](C::State& s) { s.canEnterFocusMode = false, s.focus = true; }, true},
        {C::toggleFocusMode, [](C::State& s) { s.editing = true; }, false},
        {C::switchToListDisplay, [](C::State& s) { s.dashboard = true; }, true},
        {C::switchToListDisplay, [](C::State& s) { s.overlay = true; }, false},
        {C::toggleDashboard, [](C::State& s) { s.editing = true; }, false},
        {C::editAthlete, [](C::State& s) { s.dashboard = true; }, true},
        // The editor item closes the editor whatever else holds, and opens it only from a plain window.
        {C::showActivityTrackData, [](C::State& s) { s.editing = true, s.hasCurrentActivity = false; }, true},
        {C::showActivityTrackData, [](C::State& s) { s.focus = true; }, false},
        {C::showActivityTrackData, [](C::State& s) { s.showActivities = false; }, false},
        {C::showCurrentActivityLaps, [](C::State& s) { s.currentActivityLapCount = 0; }, false},
        {C::exportActivity, [](C::State& s) { s.hasCurrentActivity = false; }, false},
        {C::deleteSelection, [](C::State& s) { s.editing = true; }, false},
        {C::editCustomActivityGroup, [](C::State& s) { s.hasSelectedCustomGroup = false; }, false},
        {C::addCustomActivityGroup, [](C::State& s) { s.overlay = true; }, false},
        {C::clearSearchFilters, [](C::State& s) { s.hasRecentSearchFilters = false; }, false},
        {C::makeGroupFromSearchFilter, [](C::State& s) { s.hasFilterPredicate = false; }, false},
        {C::makeChartZoomIn, [](C::State& s) { s.chartCanZoomIn = false; }, false},
        {C::makeChartZoomAll, [](C::State& s) { s.showChart = false; }, false},
        {C::toggleChartShowGridLines, [](C::State& s) { s.editing = true; }, true},
        {C::zoomIn, [](C::State& s) { s.showTrack = false; }, false},
        {C::zoomExtents, [](C::State& s) { s.editing = true; }, false},
        {C::shareUsingEmail, [](C::State& s) { s.editing = true; }, false},
        {C::shareUsingEmail, [](C::State& s) { s.hasCurrentActivity = false, s.selectionCount = 0; }, true},
        {C::syncAll, [](C::State& s) { s.importing = true; }, false},
        {C::integrateDataFromDocument, [](C::State& s) { s.documentHasActivities = false; }, false},
        {C::makeNewSegmentFromSelection, [](C::State& s) { s.selectionCount = 2; }, false},
        {C::makeNewSegmentFromSelection, [](C::State& s) { s.mapHasSelection = false; }, false},
        {C::makeNewSegmentFromSelection, [](C::State& s) { s.importing = true; }, false},
        {C::downloadSegmentsForCurrentActivity, [](C::State& s) { s.segmentDownloadRunning = true; }, false},
        {C::downloadSegmentsForCurrentActivity, [](C::State& s) { s.segmentServiceAuthorized = false; }, false},
        {C::downloadSegmentsForCurrentActivity, [](C::State& s) { s.currentActivityExtentsValid = false; }, false},
        {C::showPlaces, [](C::State& s) { s.selectionCount = 0; }, false},
        {C::showPlaces, [](C::State& s) { s.editing = true; }, true},
    };
    // Several rows share a command and the message prints just the command, so the expected value
    // is the other clue to the row that failed.
    for (const Case& c : cases)
        EXPECT_EQ(enabled(c.command, with(c.change)), c.enabled) << c.command.toStdString();
}

TEST(KesaWindowCommands, MapItemsFollowTheMapPanesOwnAnswer)
{
    C::ItemFacts refused;
    // The normal window shows the track and would allow both map items, so the refusal comes from
    // this fact alone. Both conditions have to hold: with showTrack off, zoomIn is refused as
    // well.
    refused.paneAllows = false;
    EXPECT_FALSE(C::validate(C::zoomOut, normalWindow(), refused).enabled);
    EXPECT_FALSE(C::validate(C::clearMapProviderCache, normalWindow(), refused).enabled);
    // Other commands do not read it.
    EXPECT_TRUE(C::validate(C::makeChartZoomOut, normalWindow(), refused).enabled);
}

TEST(KesaWindowCommands, IntegrateShowsOnlyWithItsThreeKeys)
{
    // In the three states here hidden comes out as the opposite of enabled, whether the keys or an
    // import refuse the command. That is particular to this item: the common setup item can be
    // disabled and still be visible.
    const C::Appearance held = C::validate(C::integrateDataFromDocument, normalWindow());
    EXPECT_TRUE(held.enabled);
    EXPECT_FALSE(held.hidden);
    const C::Appearance notHeld = C::validate(C::integrateDataFromDocument, with([](C::State& s) { s.integrateModifiersHeld = false; }));
    EXPECT_FALSE(notHeld.enabled);
    EXPECT_TRUE(notHeld.hidden);
    // Held, but refused while importing: hidden too.
    EXPECT_TRUE(C::validate(C::integrateDataFromDocument, with([](C::State& s) { s.importing = true; })).hidden);
}

TEST(KesaWindowCommands, TitlesFollowTheFlags)
{
    struct Case {
        QString command;
        std::function<void(C::State&)> change;
        // The key into the text table, not the text: "Hide Track" reads "Hide Map" on screen. The
        // prefixes differ between commands (Main Menu, MainMenu or none) and have to match letter
        // for letter. An empty key is the answer for a command whose title does not follow the
        // state, such as exportActivity.
        const char* key;
    };
    const Case cases[] = {
        {C::toggleWindowFeatureSidebar, [](C::State&) {}, "UI:OSX:Main Menu:Hide Sidebar"},
        {C::toggleWindowFeatureSidebar, [](C::State& s) { s.showSidebar = false; }, "UI:OSX:Main Menu:Show Sidebar"},
        {C::toggleWindowFeatureActivities, [](C::State&) {}, "UI:OSX:Main Menu:Hide Activities"},
        {C::toggleWindowFeatureActivities, [](C::State& s) { s.showActivities = false; }, "UI:OSX:Main Menu:Show Activities"},
        {C::toggleWindowFeatureTrack, [](C::State&) {}, "Hide Track"},
        {C::toggleWindowFeatureTrack, [](C::State& s) { s.showTrack = false; }, "Show Track"},
        {C::toggleWindowFeatureChart, [](C::State&) {}, "Hide Chart"},
        {C::toggleWindowFeatureChart, [](C::State& s) { s.showChart = false; }, "Show Chart"},
        {C::toggleFocusMode, [](C::State&) {}, "UI:OSX:Main Menu:Enter Focus Mode"},
        {C::toggleFocusMode, [](C::State& s) { s.focus = true; }, "UI:OSX:Main Menu:Exit Focus Mode"},
        {C::showActivityTrackData, [](C::State&) {}, "UI:OSX:MainMenu:Edit Track Data"},
        {C::showActivityTrackData, [](C::State& s) { s.editing = true; }, "UI:OSX:MainMenu:Close Track Editor"},
        {C::syncWithDevice, [](C::State&) {}, "Sync with GPS Device"},
        {C::syncAll, [](C::State&) {}, "UI:OSX:MainMenu:Sync All"},
        {C::exportActivity, [](C::State&) {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C::validate(c.command, with(c.change)).titleKey, QString::fromUtf8(c.key)) << c.command.toStdString();
    // The texts are the table's (a missing key would show an empty item).
    EXPECT_EQ(C::validate(C::toggleWindowFeatureTrack, normalWindow()).title(), QStringLiteral("Hide Map"));
}

TEST(KesaWindowCommands, TicksFollowTheSettings)
{
    struct Case {
        QString command;
        std::function<void(C::State&)> change;
        int state;
    };
    // Items that exclude each other read the same setting: chartSubdivision 2 gives 1 for segments
    // and 0 for sections, and chartBasis 1 gives 1 for time and 0 for distance. Rows with an empty
    // change test the defaults of State, under which the collection display and no subdivision are
    // ticked.
    const Case cases[] = {
        {C::toggleDashboard, [](C::State&) {}, 0},
        {C::toggleDashboard, [](C::State& s) { s.dashboard = true; }, 1},
        {C::switchToCollectionDisplay, [](C::State&) {}, 1},
        {C::switchToCalendarDisplay, [](C::State&) {}, 0},
        {C::switchToCalendarDisplay, [](C::State& s) { s.displayMode = 2; }, 1},
        {C::switchToSegmentDisplay, [](C::State& s) { s.displayMode = 3; }, 1},
        {C::makeChartDistanceBased, [](C::State& s) { s.chartBasis = 1; }, 0},
        {C::makeChartTimeBased, [](C::State& s) { s.chartBasis = 1; }, 1},
        {C::toggleChartShowMetrics, [](C::State&) {}, 1}, // ticked while the metrics are not hidden
        {C::toggleChartShowMetrics, [](C::State& s) { s.selectionMetricsHidden = true; }, 0},
        {C::setChartSubdivisionNone, [](C::State&) {}, 1},
        {C::setChartSubDivisionsSegments, [](C::State& s) { s.chartSubdivision = 2; }, 1},
        {C::setChartSubDivisionsSections, [](C::State& s) { s.chartSubdivision = 2; }, 0},
        {C::toggleChartShowGridLines, [](C::State& s) { s.showGridLines = true; }, 1},
    };
    for (const Case& c : cases) {
        const C::Appearance a = C::validate(c.command, with(c.change));
        // The next check reads the optional, so a missing tick has to stop the test here; the rows
        // after it are then not run.
        ASSERT_TRUE(a.checkState.has_value()) << c.command.toStdString();
        EXPECT_EQ(*a.checkState, c.state) << c.command.toStdString();
    }
    // A command that is no setting has no tick state at all, which is different from 0, the
    // unticked state.
    EXPECT_FALSE(C::validate(C::exportActivity, normalWindow()).checkState.has_value());
}

TEST(KesaWindowCommands, ActivityBasedSetupItems)
{
    // The order carries meaning: the position of an item is the setupKind it stands for, 0 common,
    // 1 category and 2 activity type, and the loops below compare the two.
    const QStringList items = {C::switchActivityBasedSetupToCommon, C::switchActivityBasedSetupToCategory,
                               C::switchActivityBasedSetupToActivityType};
    // No selection: the common item says so, disabled and unticked; the others are hidden.
    const C::State none = with([](C::State& s) { s.hasPrimaryActivity = false, s.selectionCount = 0, s.selectionTypeIdCount = 0; });
    const C::Appearance common = C::validate(items[0], none);
    EXPECT_EQ(common.title(), QStringLiteral("No Selection"));
    EXPECT_FALSE(common.enabled);
    EXPECT_FALSE(common.hidden);
    // checkState is an optional, so this also demands that a value is there: an empty one does not
    // equal 0.
    EXPECT_EQ(common.checkState, 0);
    for (const QString& item : {items[1], items[2]}) {
        EXPECT_TRUE(C::validate(item, none).hidden);
        EXPECT_FALSE(C::validate(item, none).enabled);
    }
    // The names from normalWindow are still set in this state. With hasPrimaryActivity off the
    // title has to leave them out, where the state below adds “Running”.
    EXPECT_EQ(C::validate(C::activityBasedSetupDescriptionItem, none).title(), QStringLiteral("Customized Chart, Map and Zones"));

    // One type: all three shown and enabled, the primary activity's kind ticked, titles named.
    const C::State one = with([](C::State& s) { s.setupKind = 1; });
    // Indexed by kind like items; the category title takes primaryCategoryName and the activity
    // type title primaryTypeName.
    const QString titles[] = {QStringLiteral("Use Common Settings"), QStringLiteral("Use Custom Settings of Category “Foot”"),
                              QStringLiteral("Use Custom Settings for “Running” Activities")};
    for (int kind = 0; kind < 3; ++kind) {
        const C::Appearance a = C::validate(items[kind], one);
        EXPECT_TRUE(a.enabled && !a.hidden) << kind;
        // setupKind is 1, so the tick belongs to the category item and the other two have to
        // answer 0, not an empty state.
        EXPECT_EQ(a.checkState, kind == 1 ? 1 : 0) << kind;
        EXPECT_EQ(a.title(), titles[kind]);
    }
    EXPECT_EQ(C::validate(C::activityBasedSetupDescriptionItem, one).title(),
              QStringLiteral("Customized Chart, Map and Zones for “Running”"));

    // Two types selected: shown and ticked as before, but none can be chosen.
    const C::State two = with([](C::State& s) { s.setupKind = 2, s.selectionCount = 2, s.selectionTypeIdCount = 2; });
    // The tick keeps following setupKind, now 2, and moves to the activity type item, although two
    // types in the selection block the choice.
    for (int kind = 0; kind < 3; ++kind) {
        const C::Appearance a = C::validate(items[kind], two);
        EXPECT_FALSE(a.enabled) << kind;
        EXPECT_FALSE(a.hidden) << kind;
        EXPECT_EQ(a.checkState, kind == 2 ? 1 : 0);
    }
}

TEST(KesaWindowCommands, EquipmentItemsTickByUsageAndRetiredOnesInUseAreDisabled)
{
    struct Case {
        // 0 means that no selected activity has the item, 1 that all have it and 2 that some do.
        // With a selection the expected tick is the same number.
        int usage;
        bool retired;
        int selectionCount;
        bool editing;
        int state;
        bool enabled;
    };
    // Being retired matters just together with use: {2, true, 2} has a mixed tick and is disabled,
    // while {0, true, 1} stays enabled. In the last row editing disables an item that is neither
    // retired nor in use.
    const Case cases[] = {
        {0, false, 1, false, 0, true}, {1, false, 1, false, 1, true}, {2, false, 2, false, 2, true},
        {1, true, 1, false, 1, false}, {2, true, 2, false, 2, false}, {0, true, 1, false, 0, true},
        // Without a selection nothing is ticked.
        {1, false, 0, false, 0, true}, {0, false, 1, true, 0, false},
    };
    for (const Case& c : cases) {
        C::State s = normalWindow();
        s.selectionCount = c.selectionCount;
        s.editing = c.editing;
        C::ItemFacts item;
        item.equipmentUsageState = c.usage;
        item.equipmentRetired = c.retired;
        const C::Appearance a = C::validate(C::assignEquipment, s, item);
        // The two values print without a gap: 21 means usage 2 and retired.
        EXPECT_EQ(a.checkState, c.state) << c.usage << c.retired;
        EXPECT_EQ(a.enabled, c.enabled) << c.usage << c.retired;
    }
}
