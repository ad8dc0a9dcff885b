/*
 * Runs a whole document window offscreen through its pane switches, focus mode, dashboard, welcome
 * panel, status strip, map and chart, and checks what is shown at chosen moments. Each test builds
 * a document, opens a window on it through the fixture and moves the stepped clock by hand, so one
 * expectation just before a deadline and one just after it pin a delay. The results are read from
 * the split view's areas, the toolbar states, the pane update counters and the document's
 * preferences. The later tests add made-up rides, send mouse and key events, and process Qt's
 * events after each clock step so that map and chart can follow.
 */
#include "AppTestSupport.h"

#include "BRFramework/chart/BRChartArea.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/widgets/BRChartView.h"
#include "BRFramework/widgets/BRMapView.h"
#include "BRFramework/widgets/BRMultiSplitView.h"
#include "BRFramework/widgets/BRStatusTextView.h"
#include "BRFramework/widgets/BRStatusViewController.h"
#include "platform/appkit/Responder.h"
#include "src/app/window/KesaEmptyDocumentOverlayController.h"
#include "src/app/window/KesaWidgetMotion.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/window/KesaWindowPanes.h"
#include "src/app/window/KesaWindowLayout.h"
#include "src/app/panes/ChartViewController.h"
#include "src/app/panes/DashboardController.h"
#include "src/app/views/ActivityCollectionViewController.h"
#include "src/presentation/panes/ChartViewManagementController.h"
#include "src/core/sync/KesaSyncManager.h"
#include "src/presentation/panes/KesaDataStatusSummaries.h"
#include "support/SteppedClock.h"
#include "support/TilePosition.h"
#include "support/TrackSamples.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

using namespace apptest;
using namespace KesaWindowFeatures;

// Windows over test settings, laid out offscreen at 1200 × 800, the map loading no tiles; the
// toolbar's handler counts the changes of the toolbar states.
struct KesaWindowPanesTest : ::testing::Test {
    // The fields are built in this order and destroyed in reverse: the settings file needs the
    // folder, and the app preferences need the settings. The clock comes first and so outlives the
    // others. The windows are locals of the test bodies, so they are gone before any of these
    // fields.
    testsupport::SteppedClock clock;
    QString folder = testsupport::temporaryFolder();
    platform::UserDefaults defaults{folder + QStringLiteral("/defaults.plist"), 0};
    AppPreferences app{defaults};
    int toolbarChanges = 0;

    KesaWindowPanesTest() { app.setHideChartAutomatically(false); } // the tests that want it say so

    // Opens a window that is ready to be checked. The handler captures the fixture, so a window
    // must not outlive the test that opened it.
    std::unique_ptr<KesaWindowController> open(const std::shared_ptr<KesaData>& data)
    {
        // The window gets the fixture's own preferences, so a test can change a setting through
        // app before or after it opens the window.
        auto controller = std::make_unique<KesaWindowController>(data, [] { return true; }, &app);
        controller->window();
        controller->panes().setToolbarControlStatesHandler([this] { ++toolbarChanges; });
        controller->trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
        controller->window()->resize(1200, 800);
        controller->window()->show();
        // These 0.2 seconds already count towards any delay that starts when the window is shown;
        // the dashboard test subtracts them.
        clock.advance(0.2);
        return controller;
    }
    // An area that is sliding out still counts as not hidden; it turns hidden when its movement
    // ends. Tests therefore pair this with animating() to tell a resting area from a moving one.
    static bool hidden(KesaWindowController& window, const QString& area) { return window.multiSplitView()->isAreaHidden(area); }
    static bool animating(KesaWindowController& window) { return window.multiSplitView()->isAnimatingAreas(); }
    // "sidebar activities map chart focus" segments, 1 = enabled.
    static std::string segmentsEnabled(const KesaWindowController& window)
    {
        // One character for each segment in the order given above, so "10111" means that only the
        // activities segment is disabled.
        std::string text;
        for (bool enabled : window.panes().toolbarControlStates().windowFeatureSegmentEnabled)
            text += enabled ? '1' : '0';
        return text;
    }
    // Sends a command by name, as a menu or toolbar control would. For toggleWindowFeatures the
    // argument is the number of the segment.
    static bool perform(KesaWindowController& window, const char* command, QVariant argument = {})
    {
        return window.performCommand(platform::Command{QString::fromLatin1(command), std::move(argument)});
    }
};

TEST_F(KesaWindowPanesTest, TheChartHidesWithAnEmptySelectionAndComesBackBeforeItRedraws)
{
    // Overrides the fixture's default before the window opens, because this test is about the
    // automatic hiding.
    app.setHideChartAutomatically(true);
    const auto data = documentWithActivities(3);
    const auto window = open(data);
    // A new window already has a selection, so clearing it below is a real change that can start
    // the hiding.
    ASSERT_FALSE(window->browsing().currentActivitySelection().empty());
    ASSERT_FALSE(hidden(*window, KesaWindowLayout::chart));

    window->browsing().setCurrentActivitySelection({});
    EXPECT_TRUE(animating(*window));
    // The two steps end at 0.24 and 0.26 seconds, on either side of a movement of a quarter of a
    // second. A longer or shorter animation fails one of the two checks.
    clock.advance(0.24);
    EXPECT_FALSE(hidden(*window, KesaWindowLayout::chart));
    clock.advance(0.02);
    EXPECT_TRUE(hidden(*window, KesaWindowLayout::chart));

    // A new selection reveals the chart first; the chart is handed the selection when it is in.
    const int chartUpdates = window->context().paneUpdates.chart;
    window->browsing().setCurrentActivitySelection({data->activities()[1]});
    EXPECT_FALSE(hidden(*window, KesaWindowLayout::chart));
    // The area is no longer hidden but is still moving in, and the counter must not have changed
    // yet. Updating now would redraw the chart during its own movement.
    EXPECT_EQ(window->context().paneUpdates.chart, chartUpdates);
    clock.advance(0.26);
    // Exactly one more update, so the reveal must neither forget the chart nor update it twice.
    EXPECT_EQ(window->context().paneUpdates.chart, chartUpdates + 1);
    EXPECT_FALSE(animating(*window));

    // Another selection with the chart in: nothing moves, the chart is updated at once.
    window->browsing().setCurrentActivitySelection({data->activities()[2]});
    EXPECT_FALSE(animating(*window));
    EXPECT_EQ(window->context().paneUpdates.chart, chartUpdates + 2);

    // A selection made while the chart comes in is the one it shows at the end.
    window->browsing().setCurrentActivitySelection({});
    clock.advance(0.3);
    ASSERT_TRUE(hidden(*window, KesaWindowLayout::chart));
    // Both selections are made without moving the clock, so the second one arrives while the
    // reveal started by the first is still running.
    window->browsing().setCurrentActivitySelection({data->activities()[0]});
    window->browsing().setCurrentActivitySelection({data->activities()[1]});
    clock.advance(0.3);
    EXPECT_EQ(window->chartViewController()->chartManager()->currentActivities(), std::vector<ActivityPtr>{data->activities()[1]});

    // With the chart switched off nothing moves either way.
    data->preferences()->setShowChart(false);
    clock.advance(0.3);
    ASSERT_TRUE(hidden(*window, KesaWindowLayout::chart));
    for (const bool select : {false, true}) {
        window->browsing().setCurrentActivitySelection(select ? std::vector<ActivityPtr>{data->activities()[0]}
                                                              : std::vector<ActivityPtr>{});
        EXPECT_FALSE(animating(*window)) << select;
        EXPECT_TRUE(hidden(*window, KesaWindowLayout::chart)) << select;
    }
    // Hiding the hidden chart again does nothing.
    window->panes().updateVisibiltyForWindowFeature(Chart);
    EXPECT_FALSE(animating(*window));
}

TEST_F(KesaWindowPanesTest, AShownMapOrChartIsUpdatedFirstAndComesInALittleLater)
{
    const auto data = documentWithActivities(3);
    const auto window = open(data);
    // The map and the chart must behave alike, so the same steps run for both, each with the split
    // view area that belongs to it.
    for (const auto& [feature, area] : {std::pair{Track, KesaWindowLayout::track}, std::pair{Chart, KesaWindowLayout::chart}}) {
        // Switched off first and left to finish, so that the toggle below is one that shows the
        // pane.
        window->panes().toggleWindowFeature(feature);
        clock.advance(0.5);
        ASSERT_TRUE(hidden(*window, area)) << feature;
        EXPECT_FALSE(window->panes().toolbarControlStates().windowFeatureSegmentSelected[size_t(feature)]);

        // A copy of the counters, not a reference, so that it keeps the values from before the
        // toggle.
        const auto before = window->context().paneUpdates;
        window->panes().toggleWindowFeature(feature);
        // The comparison adds 1 for the pane being toggled and 0 for the other. In the map's round
        // the map's counter must rise by one while the chart's stays, and the other way round for
        // the chart.
        EXPECT_EQ(window->context().paneUpdates.track, before.track + (feature == Track)) << "updated at once";
        EXPECT_EQ(window->context().paneUpdates.chart, before.chart + (feature == Chart)) << "updated at once";
        EXPECT_TRUE(window->panes().toolbarControlStates().windowFeatureSegmentSelected[size_t(feature)]);
        // 0.09 and then 0.02 seconds put the checks at 0.09 and 0.11, around a start delay of a
        // tenth of a second. At the first check the area is still hidden and nothing moves.
        clock.advance(0.09);
        EXPECT_TRUE(hidden(*window, area)) << "not yet";
        EXPECT_FALSE(animating(*window));
        clock.advance(0.02);
        EXPECT_TRUE(animating(*window)) << "coming in";
        clock.advance(0.5);
        EXPECT_FALSE(hidden(*window, area));
    }
}

// Map and browser are crossed: while one of them is off, the segment of the other is disabled, so
// the user cannot switch both away.
TEST_F(KesaWindowPanesTest, TheSwitchesAreCrossedAndFollowTheSettings)
{
    const auto data = documentWithActivities(3);
    const auto window = open(data);
    EXPECT_EQ(segmentsEnabled(*window), "11111");
    perform(*window, "toggleWindowFeatures", Track); // the map off: the browser must stay
    clock.advance(0.5);
    EXPECT_FALSE(data->preferences()->showTrack());
    EXPECT_EQ(segmentsEnabled(*window), "10111");
    // The map comes back before the browser goes, since the browser's segment is disabled while
    // the map is off. Afterwards the disabled segment is the map's, the third one.
    perform(*window, "toggleWindowFeatures", Track);
    perform(*window, "toggleWindowFeatures", Activities);
    clock.advance(0.5);
    EXPECT_TRUE(hidden(*window, KesaWindowLayout::collection));
    EXPECT_EQ(segmentsEnabled(*window), "11011");
    // A number outside the five segments must be ignored, leaving the enabled states as they were.
    perform(*window, "toggleWindowFeatures", 7); // no such segment
    EXPECT_EQ(segmentsEnabled(*window), "11011");

    // Two switches in a row: the second area follows once the first has moved.
    perform(*window, "toggleWindowFeatures", Sidebar);
    perform(*window, "toggleWindowFeatures", Chart);
    clock.advance(1.0);
    EXPECT_TRUE(hidden(*window, KesaWindowLayout::sidebar));
    EXPECT_TRUE(hidden(*window, KesaWindowLayout::chart));
    perform(*window, "toggleWindowFeatures", Sidebar);
    perform(*window, "toggleWindowFeatures", Chart);
    clock.advance(1.0);
    EXPECT_FALSE(hidden(*window, KesaWindowLayout::sidebar));
    EXPECT_FALSE(hidden(*window, KesaWindowLayout::chart));

    // The track editor: neither crossed switch, no focus mode.
    perform(*window, "toggleWindowFeatures", Activities);
    clock.advance(0.5);
    window->browsing().switchToTrackEditor();
    // Only the sidebar and the chart can still be switched while the track editor is open.
    EXPECT_EQ(segmentsEnabled(*window), "10010");
    EXPECT_FALSE(window->panes().toolbarControlStates().syncEnabled);
    EXPECT_FALSE(window->panes().toolbarControlStates().searchEnabled);
    window->panes().toggleFocusMode();
    EXPECT_FALSE(window->panes().activityFocusMode()) << "not while editing";
    window->browsing().closeTrackEditor();
    clock.advance(1.0);
    // Closing the editor must give back every segment as well as sync and search, not only those
    // it had been using.
    EXPECT_EQ(segmentsEnabled(*window), "11111");
    EXPECT_TRUE(window->panes().toolbarControlStates().syncEnabled);
    EXPECT_TRUE(window->panes().toolbarControlStates().searchEnabled);
}

TEST_F(KesaWindowPanesTest, FocusModeHidesSidebarAndBrowserAndBringsBackWhatTheSettingsSay)
{
    const auto data = documentWithActivities(3);
    const auto window = open(data);
    using namespace KesaWindowLayout;
    ASSERT_FALSE(hidden(*window, sidebar));
    ASSERT_FALSE(hidden(*window, collection));

    bool entered = false;
    // The handler's flag is stored instead of a plain true, so the check further down also proves
    // that the movement was reported as finished.
    window->panes().toggleFocusModeWithCompletionHandler([&](bool finished) { entered = finished; });
    EXPECT_TRUE(window->panes().activityFocusMode());
    // Sidebar, browser and map segments are disabled as soon as the mode is switched on, while the
    // panes themselves are still moving.
    EXPECT_EQ(segmentsEnabled(*window), "00011");
    EXPECT_TRUE(window->panes().toolbarControlStates().windowFeatureSegmentSelected[FocusMode]);
    // The checks stand at 0.99 and 1.01 seconds, around a movement of one second. The handler and
    // the hidden state must both wait for its end.
    clock.advance(0.99);
    EXPECT_FALSE(entered);
    EXPECT_FALSE(hidden(*window, sidebar));
    clock.advance(0.02);
    EXPECT_TRUE(entered);
    EXPECT_TRUE(hidden(*window, sidebar));
    EXPECT_TRUE(hidden(*window, collection));
    // Focus mode hides the panes without touching the preferences. That is what lets it bring back
    // the right panes when it ends.
    EXPECT_TRUE(data->preferences()->showSidebar()) << "no setting changes";
    EXPECT_TRUE(data->preferences()->showActivities());

    // The sidebar switched off meanwhile (the menu): it stays away when focus mode ends.
    window->panes().toggleWindowFeature(Sidebar);
    EXPECT_FALSE(animating(*window));
    window->panes().toggleFocusMode();
    EXPECT_FALSE(window->panes().activityFocusMode());
    // The mode counts as left at once, but the segments stay disabled until the panes are back in
    // place.
    EXPECT_EQ(segmentsEnabled(*window), "00011") << "enabled again only at the end";
    clock.advance(1.01);
    EXPECT_TRUE(hidden(*window, sidebar));
    EXPECT_FALSE(hidden(*window, collection));
    EXPECT_EQ(segmentsEnabled(*window), "11111");
    EXPECT_FALSE(window->panes().toolbarControlStates().windowFeatureSegmentSelected[FocusMode]);

    // The places switch in focus mode leaves it first, then clears the selection.
    window->panes().toggleFocusMode();
    clock.advance(1.01);
    ASSERT_TRUE(hidden(*window, collection));
    // This command needs two steps in order: the browser must return first, then the selection is
    // cleared. The checks before and after the second of waiting hold that order.
    perform(*window, "showPlacesClicked", 0);
    EXPECT_FALSE(window->browsing().currentActivitySelection().empty()) << "not before focus mode has ended";
    clock.advance(1.01);
    EXPECT_FALSE(window->panes().activityFocusMode());
    EXPECT_FALSE(hidden(*window, collection));
    EXPECT_TRUE(window->browsing().currentActivitySelection().empty());
    EXPECT_FALSE(window->panes().canEnterFocusMode());

    // Nothing selected: focus mode does not start.
    window->panes().toggleFocusMode();
    // Focus mode needs a selected activity, and the step above has just cleared the selection, so
    // the toggle must change nothing.
    EXPECT_FALSE(window->panes().activityFocusMode());
    EXPECT_FALSE(animating(*window));
    EXPECT_GT(toolbarChanges, 0);
}

TEST_F(KesaWindowPanesTest, TheDashboardFadesTheStatusTextAndDisablesSearchPlacesAndTheWindowSwitch)
{
    const auto data = documentWithActivities(3);
    const auto window = open(data);
    QWidget* text = window->statusViewController()->statusText();
    // A reference, so the checks below read the current states after each command; a copy would
    // keep showing the first ones.
    const auto& states = window->panes().toolbarControlStates();

    perform(*window, "toggleDashboard");
    EXPECT_TRUE(data->preferences()->dashboardVisible());
    ASSERT_TRUE(window->panes().dashboardController());
    EXPECT_TRUE(states.dashboardSelected);
    EXPECT_FALSE(states.searchEnabled);
    EXPECT_FALSE(states.placesEnabled);
    EXPECT_FALSE(states.windowFeaturesEnabled);
    EXPECT_TRUE(states.displayModeEnabled);
    EXPECT_TRUE(states.dashboardEnabled);
    // The status text has faded out completely after 0.3 seconds. The further half second lets the
    // dashboard come to rest before it is closed again.
    clock.advance(0.3);
    EXPECT_NEAR(KesaWidgetMotion::opacity(text), 0.0, 1e-6);
    clock.advance(0.5);

    perform(*window, "toggleDashboard");
    EXPECT_FALSE(states.dashboardSelected);
    EXPECT_TRUE(states.searchEnabled);
    EXPECT_TRUE(states.placesEnabled);
    EXPECT_TRUE(states.windowFeaturesEnabled);
    // The text is fully back after 0.3 seconds while the dashboard is still leaving, so its
    // controller must still exist here. By 0.7 seconds in total it must be gone.
    clock.advance(0.3);
    EXPECT_NEAR(KesaWidgetMotion::opacity(text), 1.0, 1e-6);
    EXPECT_TRUE(window->panes().dashboardController()) << "still sliding out";
    clock.advance(0.4);
    EXPECT_FALSE(window->panes().dashboardController()) << "dropped after it slid out";

    // A display mode chosen closes it; showing the window brings it back half a second later.
    data->preferences()->setDashboardVisible(true);
    clock.advance(1.0);
    // Choosing a display mode must clear the stored setting too, not only slide the dashboard out;
    // otherwise it would come back with the next window.
    window->browsing().setDisplayModeSegmentIndex(KesaWindowController::List);
    EXPECT_FALSE(data->preferences()->dashboardVisible());
    clock.advance(1.0);
    EXPECT_FALSE(window->panes().dashboardController());

    // A document stored with the dashboard shown: it comes 0.5 s after the window is shown.
    data->preferences()->setDashboardVisible(true);
    clock.advance(1.0);
    // A second window on the same document, opened while the setting says that the dashboard is
    // shown.
    const auto reopened = open(data); // shown, then 0.2 s on
    EXPECT_FALSE(reopened->panes().dashboardController());
    // open() has used 0.2 seconds of the delay, so this stops 0.01 before its end, and the next
    // step of 0.02 ends 0.01 after it.
    clock.advance(KesaWindowPanes::kDashboardDelay - 0.2 - 0.01);
    EXPECT_FALSE(reopened->panes().dashboardController());
    clock.advance(0.02);
    ASSERT_TRUE(reopened->panes().dashboardController());
    // Closing from code has to clear the setting at once, while the controller goes only after the
    // slide.
    reopened->panes().ensureDashboardClosed();
    EXPECT_FALSE(data->preferences()->dashboardVisible());
    clock.advance(1.0);
    EXPECT_FALSE(reopened->panes().dashboardController());
}

TEST_F(KesaWindowPanesTest, TheFirstActivitiesRemoveTheWelcomePanelAndBringInThePanesInTurn)
{
    using namespace KesaWindowLayout;
    // Each round starts with a new empty document and a new window, since the welcome panel leaves
    // only once in a window's life.
    for (const bool filterHidesAll : {false, true}) {
        SCOPED_TRACE(filterHidesAll ? "a filter hides every activity" : "the browser lists them");
        app.setHideChartAutomatically(true);
        const auto data = documentWithActivities(0);
        const auto window = open(data);
        ASSERT_TRUE(window->panes().emptyDocumentOverlay());
        const auto& states = window->panes().toolbarControlStates();
        // Every toolbar control but sync (and the action pop-up, which the window leaves alone).
        EXPECT_FALSE(states.displayModeEnabled || states.dashboardEnabled || states.documentFeaturesEnabled || states.athleteEnabled ||
                     states.searchEnabled || states.placesEnabled || states.windowFeaturesEnabled);
        EXPECT_TRUE(states.syncEnabled);
        EXPECT_TRUE(window->trackViewController()->mapView()->preferences()->mapInteractionDisabled());
        EXPECT_TRUE(window->syncManager()->suppressUI());
        // Set before the activities arrive, so that the browser has nothing to list when the
        // window later wants to select one.
        if (filterHidesAll) window->browsing().setSearchPredicate(platform::Predicate::falsePredicate());

        // Two activities whose starts are one day, 86400 seconds, apart.
        data->addActivitiesNotUndoable({storetest::makeActivity(20, 700000000.0), storetest::makeActivity(20, 700086400.0)});
        EXPECT_TRUE(window->panes().isRemovingEmptyDocumentOverlay());
        // Wait and slide of the panel, with 0.01 seconds more so that the check falls after the
        // end and not on it.
        clock.advance(KesaEmptyDocumentOverlayController::kSlideDelay + KesaEmptyDocumentOverlayController::kSlideDuration + 0.01);
        EXPECT_FALSE(window->panes().emptyDocumentOverlay());
        EXPECT_TRUE(states.searchEnabled && states.windowFeaturesEnabled && states.displayModeEnabled);
        EXPECT_FALSE(window->syncManager()->suppressUI());
        // The sequence is strict: the panel goes, then sidebar and browser come in, then a
        // selection is made, and the chart follows last. Each clock step below ends one of these
        // stages.
        EXPECT_TRUE(animating(*window)) << "sidebar and browser coming in";
        EXPECT_TRUE(hidden(*window, chart));

        clock.advance(kRevealAfterWelcomeDuration);
        EXPECT_FALSE(hidden(*window, sidebar));
        EXPECT_FALSE(hidden(*window, collection));
        EXPECT_TRUE(window->browsing().currentActivitySelection().empty()) << "selected a moment later";
        clock.advance(kSelectAfterWelcomeDelay);
        // With nothing listed there is no activity to select, so the selection stays empty;
        // otherwise it is the first one in the browser's current order. The chart must come in at
        // the end in both cases.
        if (filterHidesAll)
            EXPECT_TRUE(window->browsing().currentActivitySelection().empty());
        else
            EXPECT_EQ(window->browsing().currentActivitySelection(),
                      std::vector<ActivityPtr>{window->browsing().currentActivityCollection().front()});
        // The flag stays set until the chart is in. If it fell earlier, the automatic hiding could
        // act on an empty selection and take the chart away during its reveal.
        EXPECT_TRUE(window->panes().isRemovingEmptyDocumentOverlay()) << "automatic hiding stays idle";
        clock.advance(kRevealAfterWelcomeDuration);
        EXPECT_FALSE(hidden(*window, chart));
        EXPECT_FALSE(window->panes().isRemovingEmptyDocumentOverlay());
        EXPECT_FALSE(window->trackViewController()->mapView()->preferences()->mapInteractionDisabled());

        // Automatic hiding acts again.
        window->browsing().setSearchPredicate(nullptr);
        // A selection is made and then cleared, because automatic hiding reacts to the change.
        // Each wait of 0.3 seconds outlasts the chart's movement.
        window->browsing().setCurrentActivitySelection({data->activities()[0]});
        clock.advance(0.3);
        window->browsing().setCurrentActivitySelection({});
        clock.advance(0.3);
        EXPECT_TRUE(hidden(*window, chart));
        // Deleting every activity again brings no panel back.
        data->removeActivities(data->activities());
        clock.advance(0.1);
        EXPECT_FALSE(window->panes().emptyDocumentOverlay());
    }
}

TEST_F(KesaWindowPanesTest, TheStatusStripSummarisesTheFilterOrTheSelectionAndAClickCyclesItsVerbosity)
{
    const auto data = documentWithActivities(4);
    const auto window = open(data);
    // The expected texts come from the same summaries the application uses, so the test checks
    // which summary is shown and not its wording.
    const KesaDataStatusSummaries summaries(*data);
    const auto selection = [&](std::initializer_list<int> indexes) {
        std::vector<ActivityPtr> activities;
        for (int i : indexes) activities.push_back(data->activities()[size_t(i)]);
        return activities;
    };
    for (const int32_t verbosity : {0, 1, 2}) {
        data->preferences()->setStatusMessageVerbosity(verbosity);
        // A single selected activity still gives the summary of the filter; only the larger
        // selection below is summarised itself.
        window->browsing().setCurrentActivitySelection(selection({1}));
        EXPECT_EQ(window->panes().statusText(),
                  summaries.activityStatusMessageWithFilter(window->browsing().filterPredicate(), verbosity))
            << verbosity;
        window->browsing().setCurrentActivitySelection(selection({0, 2, 3}));
        EXPECT_EQ(window->panes().statusText(), summaries.activityStatusMessageWithActivities(
                                                    window->browsing().currentActivitySelection(), verbosity))
            << verbosity;
        // The two summaries must differ for this data, or the checks above could not tell which of
        // them was chosen.
        EXPECT_NE(window->panes().statusText(),
                  summaries.activityStatusMessageWithFilter(window->browsing().filterPredicate(), verbosity))
            << verbosity;
    }

    // Starting at 1, three clicks must give 2, 0 and 1, which covers the wrap from the highest
    // level back to the lowest.
    data->preferences()->setStatusMessageVerbosity(1);
    std::vector<int32_t> seen;
    for (int click = 0; click < 3; ++click) {
        // Read anew before each click, so that each click has to cause exactly one refresh of the
        // strip.
        const int refreshes = window->context().paneUpdates.status;
        window->statusViewController()->statusTextClicked(nullptr);
        seen.push_back(data->preferences()->statusMessageVerbosity());
        EXPECT_EQ(window->context().paneUpdates.status, refreshes + 1) << "refreshed at " << click;
        EXPECT_EQ(window->panes().statusText(), summaries.activityStatusMessageWithActivities(
                                                    window->browsing().currentActivitySelection(), seen.back()));
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 0, 1}));
    // A stored level outside 0 to 2 is not part of the cycle, and a click must leave it as it is.
    data->preferences()->setStatusMessageVerbosity(7);
    window->statusViewController()->statusTextClicked(nullptr);
    EXPECT_EQ(data->preferences()->statusMessageVerbosity(), 7);
}

namespace {
// A ride of ten minutes at one sample a second heading north-east from the given place.
ActivityPtr rideFrom(double latitude, double longitude, double start)
{
    // The last of the 600 samples lies about 0.024 degrees north and 0.030 degrees east of the
    // start. Distance grows by 6 a second, in step with the speed of 6.
    std::vector<testsupport::Sample> samples;
    for (int i = 0; i < 600; ++i)
        samples.push_back({.t = double(i), .latitude = latitude + i * 4e-5, .longitude = longitude + i * 5e-5,
                           .distance = i * 6.0, .speed = 6.0, .heartrate = 130});
    return testsupport::activityOfSamples(samples, start);
}

const BRMapTrackController* mapTrackOf(KesaWindowController& window, const ActivityPtr& activity)
{
    // Finds the map's track for an activity by comparing the represented object. The result is
    // null when the map does not show the activity. It is a plain pointer that keeps nothing
    // alive, so callers look it up again after each step instead of storing it.
    for (const auto& track : window.trackViewController()->mapView()->controller().trackControllers())
        if (track->representedObject() == activity) return track.get();
    return nullptr;
}

bool drawsLine(const BRMapTrackController* track)
{
    // A null track counts as not drawn. Otherwise the line detail must be wanted and the layer
    // must be visible, since either one alone can leave the line off the map.
    return track && track->shouldDisplayTrackDetail(BRMapTrackController::DetailLine) && !track->trackLayer()->isHidden();
}
} // namespace

// A click on a tile is shown in the very next frame: the chart holds the activity's series and the
// map draws its track while the camera moves there, and goes on drawing it in every frame of the
// movement, also when the map flies from a ride 80 km away.
TEST_F(KesaWindowPanesTest, ATileClickShowsItsTrackAndSeriesInTheFirstFrameAndThroughTheCameraMovement)
{
    auto data = std::make_shared<KesaData>();
    // Set before the window opens, so that it starts with the tiles the test clicks on.
    data->preferences()->setDisplayMode(KesaWindowController::Tiles);
    const ActivityPtr here = rideFrom(47.37, 8.54, 700000000.0), away = rideFrom(46.95, 7.45, 700086400.0);
    data->addActivitiesNotUndoable({here, away});
    const auto window = open(data);
    BRMap& map = *window->trackViewController()->mapView()->controller().map();
    // The cast is not checked at run time; it relies on the controller for the tiles mode being of
    // this class.
    auto& tiles = static_cast<ActivityCollectionViewController&>(*window->displayController(KesaWindowController::Tiles));
    constexpr double kFrame = 1.0 / 60.0;

    // The order matters: the first round starts with nothing selected, the second with the first
    // ride selected and the map resting on it.
    for (const ActivityPtr& clicked : {here, away}) {
        SCOPED_TRACE(clicked == here ? "from the world's view" : "from a ride 80 km away");
        window->browsing().setCurrentActivitySelection(clicked == here ? std::vector<ActivityPtr>{}
                                                                       : std::vector<ActivityPtr>{here});
        // Ten seconds let the camera and the panes finish, so any movement seen after the click
        // comes from the click.
        clock.advance(10.0);
        QCoreApplication::processEvents();
        const QPoint at = testsupport::tileCentre(*tiles.collectionView(), platform::Value(clicked));
        // A null point means that no tile was found; clicking there would test something else.
        ASSERT_FALSE(at.isNull());

        QTest::mouseClick(tiles.collectionView(), Qt::LeftButton, {}, at);
        // Just one frame after the click. Chart, series and track line are checked here, before
        // the camera can have arrived.
        clock.advance(kFrame);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->chartViewController()->chartManager()->currentActivities(), std::vector<ActivityPtr>{clicked});
        EXPECT_FALSE(window->chartViewController()->chart()->series().empty());
        EXPECT_TRUE(map.isAnimating()) << "the camera moves on after the first frame";
        EXPECT_TRUE(drawsLine(mapTrackOf(*window, clicked)));

        int frames = 0, framesWithoutLine = 0;
        // The limit of 600 frames, ten seconds, ends the loop even if the animation never stops.
        // The check below then fails, as it allows only four seconds and one frame, which is 241
        // frames.
        for (; map.isAnimating() && frames < 600; ++frames) {
            clock.advance(kFrame);
            QCoreApplication::processEvents();
            // The track is looked up again in every frame, so a frame in which the map dropped it
            // counts as one without a line.
            framesWithoutLine += !drawsLine(mapTrackOf(*window, clicked));
        }
        EXPECT_EQ(framesWithoutLine, 0) << "of " << frames << " frames of the camera's movement";
        EXPECT_LE(frames * kFrame, 4.0 + kFrame) << "the movement lasts as long as the map's fit says";
    }
}

namespace {
// Whether the track's whole line lies in the part of the map the other panes leave free.
bool trackInView(KesaWindowController& window, const ActivityPtr& activity)
{
    const BRMapTrackController* track = mapTrackOf(window, activity);
    // A track that is not shown, or one without extents, counts as out of view.
    if (!track || !track->trackExtents()) return false;
    const BRMap& map = *window.trackViewController()->mapView()->controller().map();
    const platform::Rect free = map.contentLayoutRect();
    // Two opposite corners of the bounding box are enough while the map is not rotated: if both
    // lie inside the free rectangle, so does everything between them. A corner exactly on the edge
    // counts as inside.
    for (const auto& corner : {track->trackExtents()->southWest(), track->trackExtents()->northEast()}) {
        const platform::Point point = map.devicePointForCoordinate(*corner);
        if (point.x < free.minX() || point.x > free.maxX() || point.y < free.minY() || point.y > free.maxY())
            return false;
    }
    return true;
}
} // namespace

// The map keeps the shown track in view whatever the window's size and place: a resize that would
// push it behind the chart or out of the window fits it again, one that leaves it in view moves
// nothing, and a map the user zoomed into stays as the user left it.
TEST_F(KesaWindowPanesTest, AResizeKeepsTheShownTrackInViewUnlessTheUserMovedTheMap)
{
    auto data = std::make_shared<KesaData>();
    data->preferences()->setDisplayMode(KesaWindowController::Tiles);
    const ActivityPtr ride = rideFrom(47.37, 8.54, 700000000.0);
    data->addActivitiesNotUndoable({ride});
    const auto window = open(data);
    BRMapView& view = *window->trackViewController()->mapView();
    BRMap& map = *view.controller().map();
    auto& tiles =
        static_cast<ActivityCollectionViewController&>(*window->displayController(KesaWindowController::Tiles));
    // 300 frames are five seconds, more than the four seconds the test above allows for a camera
    // movement. Small steps let the window handle its events between frames, as it would on
    // screen.
    const auto settle = [&] {
        for (int frame = 0; frame < 300; ++frame) {
            clock.advance(1.0 / 60.0);
            QCoreApplication::processEvents();
        }
    };
    QTest::mouseClick(tiles.collectionView(), Qt::LeftButton, {},
                      testsupport::tileCentre(*tiles.collectionView(), platform::Value(ride)));
    settle();
    ASSERT_TRUE(trackInView(*window, ride));

    struct Step {
        const char* what;
        QRect frame;
        bool movesTheMap;
    };
    // The steps build on each other, each starting from the map the one before left behind. The
    // flag is false where the track stays in view by itself, and there the map has to keep its
    // zoom and left edge.
    const Step steps[] = {
        {"taller: the track stays where it was", {0, 0, 1200, 1000}, false},
        {"much shorter from below", {0, 0, 1200, 560}, true},
        {"narrower", {0, 0, 760, 560}, true},
        {"20 points lower", {0, 20, 760, 560}, false},
        {"back to the first size", {0, 0, 1200, 800}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Taken before each resize, so a step is compared with the state just before it and not
        // with the first one.
        const platform::Point before = map.pixelBounds().topLeft;
        const double zoom = map.zoom();
        // Sets position and size together, which lets one row move the window without resizing it.
        window->window()->setGeometry(step.frame);
        settle();
        EXPECT_TRUE(trackInView(*window, ride));
        EXPECT_TRUE(drawsLine(mapTrackOf(*window, ride)));
        if (!step.movesTheMap) {
            EXPECT_EQ(map.zoom(), zoom);
            EXPECT_EQ(map.pixelBounds().topLeft.x, before.x);
        }
    }

    // Zoomed in by the user (Ctrl and +) so that the track runs out of view: a resize leaves it so.
    view.setFocus();
    // Zooms in by at most three key presses and stops as soon as the track no longer fits. The
    // assertion after the loop makes sure that it really left the view.
    for (int i = 0; i < 3 && trackInView(*window, ride); ++i) {
        QTest::keyClick(&view, Qt::Key_Plus, Qt::ControlModifier);
        settle();
    }
    ASSERT_FALSE(trackInView(*window, ride));
    const double zoomed = map.zoom();
    // This resize would fit the track again if the user had not zoomed; the unchanged zoom shows
    // that the user's choice wins.
    window->window()->setGeometry(0, 0, 1000, 600);
    settle();
    EXPECT_EQ(map.zoom(), zoomed);
    EXPECT_FALSE(trackInView(*window, ride));
}

namespace {
// An hour's ride with every sensor, so that the chart shows all its default series.
ActivityPtr rideWithEverySensor()
{
    // One sample a second. The sine terms keep altitude between 360 and 480 and heart rate between
    // 130 and 150, so these series vary, while speed, cadence and power stay constant.
    std::vector<testsupport::Sample> samples;
    for (int i = 0; i < 3600; ++i)
        samples.push_back({.t = double(i),
                           .east = i * 7.0,
                           .north = 300 * std::sin(i / 500.0),
                           .altitude = 420 + 60 * std::sin(i / 500.0),
                           .distance = i * 7.0,
                           .speed = 7.0,
                           .heartrate = int64_t(140 + 10 * std::sin(i / 300.0)),
                           .cadence = 88,
                           .power = 210});
    return testsupport::activityOfSamples(samples, 700000000.0);
}

// The heights of the chart's leaves that show series.
std::vector<double> seriesHeights(const BRChartArea& area)
{
    // Walks the tree of areas down to its leaves. A leaf without display controllers adds nothing,
    // so empty areas cannot fail the height check; an area with sub-areas contributes only what
    // they return.
    if (area.areas().empty())
        return area.displayControllers().empty() ? std::vector<double>{} : std::vector<double>{area.frame().height()};
    std::vector<double> heights;
    for (const auto& sub : area.areas()) {
        const std::vector<double> below = seriesHeights(*sub);
        heights.insert(heights.end(), below.begin(), below.end());
    }
    return heights;
}
} // namespace

// Every series of the chart is drawn at a readable height: a pane too short for that scrolls its
// column instead of squeezing them. Pressing the column's scroll bar brings the last series into
// view; a pane made tall enough by its divider stops scrolling.
TEST_F(KesaWindowPanesTest, TheChartDrawsEverySeriesReadableAndScrollsWhenThePaneIsTooShort)
{
    auto data = std::make_shared<KesaData>();
    data->preferences()->setDisplayMode(KesaWindowController::Tiles);
    const ActivityPtr ride = rideWithEverySensor();
    data->addActivitiesNotUndoable({ride});
    const auto window = open(data);
    auto& tiles =
        static_cast<ActivityCollectionViewController&>(*window->displayController(KesaWindowController::Tiles));
    // Twenty steps of a quarter second, five seconds in all. The steps can be coarse because only
    // the state at rest is checked here.
    const auto settle = [&] {
        for (int step = 0; step < 20; ++step) {
            clock.advance(0.25);
            QCoreApplication::processEvents();
        }
    };
    QTest::mouseClick(tiles.collectionView(), Qt::LeftButton, {},
                      testsupport::tileCentre(*tiles.collectionView(), platform::Value(ride)));
    settle();
    BRChartView& chart = *window->chartViewController()->chart();
    ASSERT_GE(chart.series().size(), 6u);
    // Climbs two levels because a scroll area's content sits in its viewport, whose parent is the
    // scroll area. The cast gives null if the chart is placed differently, which the assertion
    // catches.
    auto* column = qobject_cast<QAbstractScrollArea*>(chart.parentWidget()->parentWidget());
    ASSERT_TRUE(column);
    QScrollBar& bar = *column->verticalScrollBar();
    // Where the chart's top and bottom edges stand in the pane's visible part.
    const auto top = [&] { return chart.mapTo(column->viewport(), QPoint(0, 0)).y(); };
    // Measured in the viewport's coordinates: top is 0 when unscrolled and negative once scrolled
    // down, and bottom equals the viewport's height when the end of the chart is in view.
    const auto bottom = [&] { return chart.mapTo(column->viewport(), QPoint(0, chart.height())).y(); };

    // Each leaf readable; the column scrolls exactly when the pane is shorter than the chart needs.
    const auto expectScrollsOnlyWhenTooShort = [&] {
        // The assertions in this lambda leave only the lambda when they fail; the test itself goes
        // on with its next step.
        const std::vector<double> heights = seriesHeights(chart.mainArea());
        ASSERT_FALSE(heights.empty());
        for (double height : heights) EXPECT_GE(height, BRChartArea::kMinimumReadableHeight);
        const bool scrolls = chart.minimumReadableHeight() > column->viewport()->height();
        ASSERT_EQ(bar.isVisible(), scrolls) << "pane " << column->height();
        // Without scrolling, the chart has to fill the pane exactly, from the top edge to the
        // bottom edge.
        if (!scrolls) {
            EXPECT_EQ(top(), 0);
            EXPECT_EQ(bottom(), column->viewport()->height());
            return;
        }
        // Pressed in the bar's track below its handle, as a user pages down to the end.
        for (int press = 0; press < 50 && bottom() > column->viewport()->height(); ++press) {
            // The click is aimed one bar width and 2 pixels above the lower end, leaving room for
            // an arrow button. With a bar 16 wide and 300 high that is y = 282. The loop stops
            // after 50 presses if the end is never reached.
            QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(bar.width() / 2, bar.height() - bar.width() - 2));
            settle();
        }
        EXPECT_EQ(bottom(), column->viewport()->height());
        // A top above the viewport shows that the column was really scrolled, not that the chart
        // was squeezed to fit.
        EXPECT_LT(top(), 0);
    };
    // The third size makes the pane much shorter, and the last goes back to the second, so the
    // column is tested both shrinking and growing.
    for (const QSize size : {QSize(1600, 1000), QSize(1280, 800), QSize(1280, 430), QSize(1280, 800)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        window->window()->resize(size);
        settle();
        expectScrollsOnlyWhenTooShort();
    }
    EXPECT_TRUE(bar.isVisible()) << "the window's pane is too short for every plot";

    // The divider above the chart dragged up until the pane holds the whole chart.
    BRMultiSplitView& split = *window->multiSplitView();
    // The divider is looked up in the content area, where the chart's pane meets the panes above
    // it.
    const platform::Rect divider = split.dividerRectForIndex(0, *split.areaWithName(KesaWindowLayout::content));
    const QPoint at(int(divider.midX()), split.height() - int(divider.midY())); // the view's y runs up
    // The mouse events have to go to the child widget at the divider, so the point is then
    // converted into that widget's own coordinates.
    QWidget* strip = split.childAt(at);
    ASSERT_TRUE(strip);
    const QPoint from = strip->mapFrom(&split, at);
    // The height the pane lacks plus 20 to spare. If the chart needs 500 and the viewport has 300,
    // the divider is dragged up by 220.
    const int rise = chart.minimumReadableHeight() - column->viewport()->height() + 20;
    QTest::mousePress(strip, Qt::LeftButton, {}, from);
    QTest::mouseMove(strip, from - QPoint(0, rise / 2));
    QTest::mouseMove(strip, from - QPoint(0, rise));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, from - QPoint(0, rise));
    settle();
    // Makes sure that the drag gave enough room; the check that follows then has to take its
    // branch without scrolling.
    ASSERT_GE(column->viewport()->height(), chart.minimumReadableHeight());
    expectScrollsOnlyWhenTooShort();
    EXPECT_FALSE(bar.isVisible());
}
