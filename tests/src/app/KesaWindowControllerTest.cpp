/*
 * Tests the main window as a whole: which areas show, when the layout is stored, how a selection
 * reaches chart and map, how display modes and the track editor replace each other, and how
 * settings and notifications are answered. Windows open over a document's data and read its
 * preferences and the shared app settings, so a test sets those before opening. Slides and delayed
 * work run on a stepped clock and finish only when a test advances it. Counters in the window's
 * context tell how often a pane was updated, which shows both missing and doubled reactions. The
 * selection order is also tested alone, without a window.
 */
#include "AppTestSupport.h"

#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/widgets/BRStatusViewController.h"
#include "BRFramework/widgets/BRUIProgressView.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "src/app/window/KesaSelectionOrder.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/window/KesaWindowPanes.h"
#include "src/app/window/KesaWindowSearch.h"
#include "src/app/window/KesaWindowLayout.h"
#include "src/app/panes/ChartViewController.h"
#include "src/app/panes/TrackEditorViewController.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/background/KesaBackgroundProcessor.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/sync/KesaSyncManager.h"
#include "src/presentation/panes/KesaActivitySelectionCoordinator.h"
#include "src/presentation/panes/TrackViewManagementController.h"
#include "support/SteppedClock.h"

#include <QApplication>
#include <QWidget>

using namespace apptest;

namespace {

// Gives activities by their position in the document, in the order of the indexes, so that the
// result can also express an order of selecting. The indexes are not checked against the size.
std::vector<ActivityPtr> pick(const std::shared_ptr<KesaData>& data, std::initializer_list<int> indexes)
{
    std::vector<ActivityPtr> activities;
    for (int i : indexes) activities.push_back(data->activities()[size_t(i)]);
    return activities;
}

} // namespace

// Windows over test settings, laid out offscreen at 1200 × 800, the map loading no tiles.
struct KesaWindowControllerTest : ::testing::Test {
    // Declared first, so it is in place before the other members are built and is destroyed after
    // them.
    testsupport::SteppedClock clock;
    QString folder = testsupport::temporaryFolder();
    platform::UserDefaults defaults{folder + QStringLiteral("/defaults.plist"), 0};
    AppPreferences app{defaults};

    // Opens a window and hands it to the caller. The loaded callback runs once the window exists
    // but before it is sized and shown, the one moment to look at values that showing the map may
    // change.
    std::unique_ptr<KesaWindowController> open(const std::shared_ptr<KesaData>& data, std::function<void()> loaded = {})
    {
        auto controller = std::make_unique<KesaWindowController>(data, [] { return true; }, &app);
        controller->window();
        if (loaded) loaded();
        controller->trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
        controller->window()->resize(1200, 800);
        controller->window()->show();
        // Lets the work that opening has put off come due before the test looks at the window.
        clock.advance(0.2);
        return controller;
    }
    // Names the hidden areas in the order of the layout's own table; a caller that expects another
    // order has to sort.
    static std::vector<QString> hiddenAreas(KesaWindowController& window)
    {
        std::vector<QString> hidden;
        for (const auto& row : KesaWindowLayout::areaRows())
            if (window.multiSplitView()->isAreaHidden(row.name)) hidden.push_back(row.name);
        return hidden;
    }
};

// The steps build on one another. A alone gets no number; adding B gives A 0 and B 1, although the
// selection lists B first; C gets 2. When A leaves, B and C move up to 0 and 1, and D alone clears
// them all.
TEST(KesaSelectionOrderTest, NumbersFollowTheOrderOfSelecting)
{
    const auto data = documentWithActivities(4);
    const ActivityPtr a = data->activities()[0], b = data->activities()[1], c = data->activities()[2], d = data->activities()[3];
    // A single selected activity carries this value too, so it does not by itself mean that an
    // activity is unselected.
    constexpr int64_t none = Activity::kNotSelected;
    const struct {
        const char* step;
        std::vector<ActivityPtr> selection;
        std::vector<int64_t> expected; // a, b, c, d
    } steps[] = {
        {"A", {a}, {none, none, none, none}},
        {"adding B", {b, a}, {0, 1, none, none}},
        {"adding C", {c, a, b}, {0, 1, 2, none}},
        {"removing A", {b, c}, {none, 0, 1, none}},
        {"only D", {d}, {none, none, none, none}},
    };
    KesaSelectionOrder order;
    for (const auto& step : steps) {
        // Asked before update(), which takes the new selection as the state to compare with.
        ASSERT_TRUE(order.didChange(step.selection)) << step.step;
        order.update(step.selection);
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        EXPECT_EQ((std::vector<int64_t>{a->selectionOrderIndex(), b->selectionOrderIndex(), c->selectionOrderIndex(),
                                        d->selectionOrderIndex()}),
                  step.expected)
            << step.step;
    }
    // The same set in another order is no change.
    order.update({a, b, c});
    // The comparison goes by membership, so sorting a view differently does not count as a new
    // selection.
    EXPECT_FALSE(order.didChange({c, b, a}));
    EXPECT_TRUE(order.didChange({c, b}));
    // The primary activity is the one selected earliest, not the one listed first; with nothing
    // selected it is null.
    EXPECT_EQ(KesaSelectionOrder::primaryActivity({c, b, a}), a);
    EXPECT_EQ(KesaSelectionOrder::primaryActivity({}), nullptr);
}

TEST(KesaSelectionOrderTest, ChartAndMapGetTheEarliestSelectedUpToTheLimit)
{
    const auto data = documentWithActivities(5);
    KesaSelectionOrder order;
    std::vector<ActivityPtr> selection;
    // Updating after each addition gives activity 4 the number 0, 2 the number 1, 0 the number 2,
    // 3 the number 3 and 1 the number 4.
    for (int i : {4, 2, 0, 3, 1}) { // selected one after another
        selection.push_back(data->activities()[size_t(i)]);
        order.update(selection);
    }
    // Deliberately not in the order of selecting, so the two orders can be told apart in the
    // results.
    std::vector<ActivityPtr> reported = pick(data, {0, 1, 2, 3, 4}); // as the view lists them
    const struct {
        int64_t limit;
        // With a limit of 3 the five are cut to 4, 2, 0, in the order they were selected. A limit
        // of 5 or 9 cuts nothing, and the list keeps the view's order. Limits of 0 and -2 act like
        // 1, so one activity is still handed on.
        std::vector<int> expected;
    } cases[] = {{3, {4, 2, 0}}, {5, {0, 1, 2, 3, 4}}, {9, {0, 1, 2, 3, 4}}, {1, {4}}, {0, {4}}, {-2, {4}}};
    for (const auto& c : cases) {
        std::vector<ActivityPtr> expected;
        for (int i : c.expected) expected.push_back(data->activities()[size_t(i)]);
        EXPECT_EQ(KesaSelectionOrder::handedOn(reported, c.limit), expected) << "limit " << c.limit;
    }
}

TEST_F(KesaWindowControllerTest, AreasStartHiddenAsTheDocumentAndTheSettingsSay)
{
    using namespace KesaWindowLayout;
    // In an empty document the map stays visible although its setting is off; with activities the
    // same setting hides it. Automatic hiding takes the chart away only while nothing is selected,
    // so a selection made at launch keeps it on screen.
    const struct {
        const char* name;
        int activities;
        bool showTrack, showChart, hideAutomatically, selectAtLaunch;
        std::vector<QString> hidden;
    } cases[] = {
        {"empty, map off: only map and status", 0, false, true, false, true, {sidebar, chart, collection}},
        {"activities, defaults", 3, true, true, false, true, {}},
        {"automatic hiding without a selection at launch", 3, true, true, true, false, {chart}},
        {"automatic hiding with a selection at launch", 3, true, true, true, true, {}},
        {"map off", 3, false, true, false, true, {track}},
        {"chart off", 3, true, false, false, true, {chart}},
    };
    for (const auto& c : cases) {
        const auto data = documentWithActivities(c.activities);
        data->preferences()->setShowTrack(c.showTrack);
        data->preferences()->setShowChart(c.showChart);
        // The app settings are shared by all cases, so each case writes both of them and inherits
        // nothing from the one before.
        app.setHideChartAutomatically(c.hideAutomatically);
        app.setSelectMostRecentActivityAfterLaunch(c.selectAtLaunch);
        const auto window = open(data);
        std::vector<QString> expected = c.hidden;
        std::vector<QString> hidden = hiddenAreas(*window);
        // Both lists are sorted because only which areas are hidden matters here, not their order.
        std::sort(expected.begin(), expected.end());
        std::sort(hidden.begin(), hidden.end());
        EXPECT_EQ(hidden, expected) << c.name;
        // Hidden areas take no space: the browser and map share the width the sidebar leaves.
        const double width = window->multiSplitView()->areaWithName(container)->frame().width();
        // With a container 1200 wide, a sidebar of 200 and a divider of 1, the content would have
        // to be 999 wide. With the sidebar hidden it would have to be the full 1200, as the
        // divider goes as well.
        EXPECT_DOUBLE_EQ(window->multiSplitView()->areaWithName(content)->frame().width() +
                             (window->multiSplitView()->isAreaHidden(sidebar) ? 0.0 : window->multiSplitView()->areaWithName(sidebar)->frame().width() + window->multiSplitView()->dividerWidth()),
                         width)
            << c.name;
        if (window->multiSplitView()->isAreaHidden(chart)) {
            // The area above the chart then takes the full height, with nothing kept back for a
            // divider.
            EXPECT_DOUBLE_EQ(window->multiSplitView()->areaWithName(top)->frame().height(),
                             window->multiSplitView()->areaWithName(content)->frame().height())
                << c.name;
        }
        EXPECT_FALSE(window->multiSplitView()->isAreaHidden(status)) << c.name;
        // The status strip keeps its fixed height in every case, whatever the other areas do.
        EXPECT_DOUBLE_EQ(window->multiSplitView()->areaWithName(status)->frame().height(), 24.0) << c.name;
        // The sync manager's own interface is held back exactly when the document starts without
        // activities.
        EXPECT_EQ(window->syncManager()->suppressUI(), c.activities == 0) << c.name;
    }
}

TEST_F(KesaWindowControllerTest, TheLayoutIsStoredOnlyWhenADividerIsLetGoAndComesBackOnReopening)
{
    const auto data = documentWithActivities(3);
    // Without a stored start the window has to fill in the default, which the callback below
    // checks.
    ASSERT_TRUE(data->preferences()->startupMapCoordinate() == nullptr);
    // Checked from the callback because it runs before the window is shown. A failed ASSERT in it
    // leaves only the lambda, and the test goes on.
    auto window = open(data, [&] {
        // No stored map start: 58.5, 0 at zoom 2 (the map stores its own moves after that).
        ASSERT_TRUE(data->preferences()->startupMapCoordinate());
        EXPECT_DOUBLE_EQ(data->preferences()->startupMapCoordinate()->latitude(), 58.5);
        EXPECT_DOUBLE_EQ(data->preferences()->startupMapCoordinate()->longitude(), 0.0);
        EXPECT_DOUBLE_EQ(data->preferences()->startupMapZoom(), 2.0);
    });

    // Hiding the chart stores nothing.
    data->preferences()->setShowChart(false);
    // Gives the slide time to end, so that a layout stored at its end would be noticed as well.
    clock.advance(1.0);
    EXPECT_TRUE(window->multiSplitView()->isAreaHidden(KesaWindowLayout::chart));
    EXPECT_TRUE(data->preferences()->splitLayoutForKey(kKesaWindowControllerSplitLayoutKey).isNull());
    data->preferences()->setShowChart(true);
    clock.advance(1.0);
    EXPECT_TRUE(data->preferences()->splitLayoutForKey(kKesaWindowControllerSplitLayoutKey).isNull());

    // Dragging the divider between map and browser and letting go stores the layout.
    BRMultiSplitView& split = *window->multiSplitView();
    BRMultiSplitLayoutArea& top = *split.areaWithName(KesaWindowLayout::top);
    // Divider 0 of the top area is the one between map and browser. The press goes to its middle,
    // so that it surely lands on the divider.
    const platform::Rect divider = split.dividerRectForIndex(0, top);
    const platform::Point from{divider.midX(), divider.midY()};
    split.mouseDown(from);
    // Moves the divider 120 to the left, far enough for the width to differ clearly from the
    // default on reopening.
    split.mouseDragged({from.x - 120, from.y});
    EXPECT_TRUE(data->preferences()->splitLayoutForKey(kKesaWindowControllerSplitLayoutKey).isNull()) << "stored only on letting go";
    split.mouseUp();
    const platform::Value stored = data->preferences()->splitLayoutForKey(kKesaWindowControllerSplitLayoutKey);
    ASSERT_TRUE(stored.isDictionary());
    // Read from the live window after letting go, as the width the reopened window has to show.
    const double mapWidth = split.areaWithName(KesaWindowLayout::track)->frame().width();

    // The first window is destroyed before the next one opens, so the layout can come back only
    // through the document's preferences.
    window.reset();
    clock.advance(0.1);
    const auto reopened = open(data);
    // Allows a difference of one unit, as the restored width need not match exactly.
    EXPECT_NEAR(reopened->multiSplitView()->areaWithName(KesaWindowLayout::track)->frame().width(), mapWidth, 1.0);
    // A stored layout that names unknown areas changes nothing else.
    data->preferences()->saveSplitLayout(platform::Value(platform::ValueDictionary{{kBRMultiSplitViewAreaNameKey, platform::Value(QStringLiteral("nowhere"))}}),
                                         kKesaWindowControllerSplitLayoutKey);
    // The stored value is still a dictionary, but its area name matches nothing; the window must
    // open with all its areas showing, as it does by default.
    const auto odd = open(data);
    EXPECT_EQ(hiddenAreas(*odd), std::vector<QString>{});
}

TEST_F(KesaWindowControllerTest, ASelectionReachesChartAndMapOnceInSelectionOrder)
{
    // Without a selection at launch the chart and track counters start at zero, which the exact
    // counts below depend on.
    app.setSelectMostRecentActivityAfterLaunch(false);
    // Automatic hiding would take the chart away while nothing is selected.
    app.setHideChartAutomatically(false);
    app.setMaximumNumberOfActivitiesInChartAndTrack(3);
    const auto data = documentWithActivities(6);
    // The flag is added to the flags already set, so the others stay. It marks the activities as
    // having coordinates, and the map is expected to show them below.
    for (const ActivityPtr& activity : data->activities()) activity->setTrackFlags(activity->trackFlags() | TrackFlagCoordinates);
    const auto window = open(data);
    ChartViewController& chart = *window->chartViewController();
    TrackViewController& map = *window->trackViewController();
    const int placesAtStart = window->context().paneUpdates.places;
    EXPECT_GE(placesAtStart, 1) << "no selection at launch: the map shows places";

    std::vector<ActivityPtr> selection;
    // Selected one at a time, each step reported to the window, so the numbers follow 5, 1, 3, 0,
    // 2.
    for (int i : {5, 1, 3, 0, 2}) {
        selection.push_back(data->activities()[size_t(i)]);
        window->browsing().activitySelectionChanged(selection);
    }
    // One update for each of the five steps, even though from the fourth on the limit of 3 leaves
    // the handed-on activities the same.
    EXPECT_EQ(window->context().paneUpdates.chart, 5);
    EXPECT_EQ(window->context().paneUpdates.track, 5);
    const auto first3 = pick(data, {5, 1, 3});
    // The limit keeps the three selected earliest, and the chart receives them in that order.
    // Activities 0 and 2 are left out.
    EXPECT_EQ(chart.chartManager()->currentActivities(), first3);
    auto shown = map.controller().allDisplayedActivities();
    // Compared as sets: which activities the map shows matters, not the order it lists them in.
    EXPECT_EQ(std::set<ActivityPtr>(shown.begin(), shown.end()), std::set<ActivityPtr>(first3.begin(), first3.end()));
    for (const ActivityPtr& activity : first3) EXPECT_TRUE(activity->isTrackLoaded()) << "loaded before drawn";

    // The same set again, sorted otherwise, updates neither pane.
    std::vector<ActivityPtr> resorted(selection.rbegin(), selection.rend());
    // The same five activities in reverse. Re-sorting a view causes such a report, and redrawing
    // the panes for it would be wasted work.
    window->browsing().activitySelectionChanged(resorted);
    EXPECT_EQ(window->context().paneUpdates.chart, 5);
    EXPECT_EQ(window->context().paneUpdates.track, 5);

    // An empty selection clears both and puts the places back.
    window->browsing().activitySelectionChanged({});
    EXPECT_TRUE(chart.chartManager()->currentActivities().empty());
    EXPECT_TRUE(map.controller().allDisplayedActivities().empty());
    // Compared with the count from the start, since places are shown only while nothing is
    // selected.
    EXPECT_GT(window->context().paneUpdates.places, placesAtStart);
    for (const ActivityPtr& activity : data->activities()) EXPECT_EQ(activity->selectionOrderIndex(), Activity::kNotSelected);
}

TEST_F(KesaWindowControllerTest, ModesSwitchAnimatedKeepingTheSelectionAndComeBackOnReopening)
{
    const auto data = documentWithActivities(8);
    auto window = open(data);
    EXPECT_EQ(window->browsing().currentActivityDisplayController(),
              window->displayController(KesaWindowController::Tiles));
    // The most recent activity is selected at launch.
    ASSERT_EQ(window->browsing().currentActivitySelection().size(), 1u);
    const ActivityPtr newest = window->browsing().currentActivitySelection().front();
    EXPECT_EQ(newest, data->activities().back());
    const auto chosen = pick(data, {2, 7});
    window->browsing().setCurrentActivitySelection(chosen);
    // Reports the selection to the window directly, so the panes have caught up before their count
    // is read on the next line.
    window->browsing().activitySelectionChanged(chosen);
    const int chartUpdates = window->context().paneUpdates.chart;

    // Keyboard focus can be held only in an active window, so without this the focus checks in the
    // loop would have nothing to follow.
    QApplication::setActiveWindow(window->window());
    window->browsing().currentActivityDisplayController()->makeFirstResponder();
    ASSERT_TRUE(window->browsing().currentActivityDisplayController()->containsFirstResponder())
        << "the tiles view holds the keyboard focus";
    // Going from segments to tiles shows that the selection survives a view that cannot display
    // it. The list comes twice, so a view is also entered after having been left.
    for (int32_t mode : {KesaWindowController::List, KesaWindowController::Calendar, KesaWindowController::Segments,
                         KesaWindowController::Tiles, KesaWindowController::List}) {
        ActivityCollectionBaseViewController* before = window->browsing().currentActivityDisplayController();
        // The switch is made through the preference alone; the window notices the change and
        // starts the slide.
        data->preferences()->setDisplayMode(mode);
        EXPECT_EQ(window->browsing().currentActivityDisplayController(), before)
            << "the old view stays current while it slides out";
        clock.advance(1.0);
        ActivityCollectionBaseViewController* now = window->browsing().currentActivityDisplayController();
        EXPECT_EQ(now, window->displayController(mode)) << mode;
        // The view that has left is cut off from its delegate, so it can no longer report
        // selections. The one that came in must have a delegate.
        EXPECT_EQ(before->delegate(), nullptr) << mode;
        EXPECT_NE(now->delegate(), nullptr) << mode;
        EXPECT_TRUE(now->containsFirstResponder()) << mode << ": the keyboard focus follows";
        if (mode != KesaWindowController::Segments) {
            auto selected = window->browsing().currentActivitySelection();
            EXPECT_EQ(std::set<ActivityPtr>(selected.begin(), selected.end()), std::set<ActivityPtr>(chosen.begin(), chosen.end())) << mode;
        }
    }
    // Only the segments view (which lists passes, not these activities) changed the selection.
    EXPECT_LE(window->context().paneUpdates.chart, chartUpdates + 2);

    // Two quick switches: the second follows the first's slide.
    data->preferences()->setDisplayMode(KesaWindowController::Calendar);
    // Set while the first slide has not yet moved, as the clock has not advanced. The second
    // switch must neither be lost nor cut the first short.
    data->preferences()->setDisplayMode(KesaWindowController::Tiles);
    // Long enough for both slides, one after the other.
    clock.advance(2.0);
    EXPECT_EQ(window->browsing().currentActivityDisplayController(),
              window->displayController(KesaWindowController::Tiles));

    data->preferences()->setDisplayMode(KesaWindowController::Calendar);
    clock.advance(1.0);
    // The mode lives in the document's preferences, so it outlasts the window and is found again
    // by the next one.
    window.reset();
    const auto reopened = open(data);
    EXPECT_EQ(reopened->browsing().currentActivityDisplayController(),
              reopened->displayController(KesaWindowController::Calendar));
}

TEST_F(KesaWindowControllerTest, EachObservedChangeGivesItsReactionOnce)
{
    const auto data = documentWithActivities(3);
    const auto window = open(data);
    // Reads the counter anew on each call. Comparing with exactly one more finds an observer that
    // is missing as well as one that is registered twice.
    const auto status = [&] { return window->context().paneUpdates.status; };

    int before = status();
    data->preferences()->setStatusMessageVerbosity(2);
    EXPECT_EQ(status(), before + 1) << "verbosity";
    before = status();
    // Flipping the lowest bit makes sure the value really changes, whatever it was before.
    app.setUnitOptions(app.unitOptions() ^ 1);
    EXPECT_EQ(status(), before + 1) << "unit options";
    before = status();
    // Dated 30 days, or 2,592,000 seconds, after 700000000. It is the fourth activity, which is
    // why the status text must then contain a 4.
    data->addActivitiesNotUndoable({storetest::makeActivity(20, 700000000.0 + 30 * 86400.0)});
    EXPECT_EQ(status(), before + 1) << "activity list";
    EXPECT_TRUE(window->panes().statusText().contains(QLatin1Char('4'))) << qPrintable(window->panes().statusText());

    data->preferences()->setShowActivities(false);
    clock.advance(1.0);
    EXPECT_TRUE(window->multiSplitView()->isAreaHidden(KesaWindowLayout::collection));
    data->preferences()->setDisplayMode(KesaWindowController::List); // turns the browser on again
    EXPECT_TRUE(data->preferences()->showActivities());
    clock.advance(1.0);
    EXPECT_FALSE(window->multiSplitView()->isAreaHidden(KesaWindowLayout::collection));
    EXPECT_EQ(window->browsing().currentActivityDisplayController(),
              window->displayController(KesaWindowController::List));

    // The background processor's work shows in the strip.
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    BRUIProgressView* progress = window->statusViewController()->progressView();
    ASSERT_TRUE(progress);
    // The processor of this document is given as the sender; no real task runs, only its
    // notifications are posted.
    center.post(kKesaBackgroundProcessorTaskStartedNotificationName, &data->backgroundProcessor());
    EXPECT_FALSE(progress->isHidden());
    center.post(kKesaBackgroundProcessorTaskCompletedNotificationName, &data->backgroundProcessor());
    EXPECT_TRUE(progress->isHidden());
    // The window listens to its own document's processor only, so a start from any other sender
    // must not bring the progress bar back.
    center.post(kKesaBackgroundProcessorTaskStartedNotificationName, nullptr);
    EXPECT_TRUE(progress->isHidden()) << "another sender";
}

TEST_F(KesaWindowControllerTest, AFinishedImportSelectsTheMostRecentLaterOnlyWithTheSetting)
{
    app.setSelectMostRecentActivityAfterLaunch(false);
    const auto data = documentWithActivities(4);
    const auto window = open(data);
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Three new activities with the setting on lead to a selection. An import that brought nothing
    // new selects nothing, nor does one with the setting off.
    const struct {
        bool setting;
        int added;
        bool selects;
    } cases[] = {{true, 0, false}, {true, 3, true}, {false, 3, false}};
    for (const auto& c : cases) {
        // Clears what the case before may have selected, so that it cannot pass for a result of
        // this one.
        window->browsing().setCurrentActivitySelection({});
        app.setSelectMostRecentActivityAfterImport(c.setting);
        // Only the notification is posted and nothing is imported. The document keeps its four
        // activities, so the most recent one stays at index 3 whatever count is announced.
        center.post(kKesaSyncManagerFinishedDataImportNotificationName, window->syncManager().get(),
                    {{kKesaSyncManagerFinishedDataImportNumberOfNewActivitiesKey, platform::Value(int64_t(c.added))}});
        // The selection is made with a delay that lies between 1.0 and 1.2 seconds: after the
        // first step it must still be empty, after the second it must be there.
        clock.advance(1.0);
        EXPECT_TRUE(window->browsing().currentActivitySelection().empty()) << c.setting << c.added;
        clock.advance(0.2);
        // The comparison gives a bool that is held against selects, so the same line covers the
        // cases with and without a selection.
        EXPECT_EQ(window->browsing().currentActivitySelection() == pick(data, {3}), c.selects) << c.setting << c.added;
    }
}

TEST_F(KesaWindowControllerTest, ZoneEditsAskForAnIndexTaskOnlyWhenTheirZonesChanged)
{
    const auto data = documentWithActivities(2);
    const auto window = open(data);
    const auto configuration = data->preferences()->variableConfiguration();
    // Two separate sets, both empty of any edits. What the window compares is which set a
    // notification carries, not what is in it.
    auto zones = std::make_shared<KesaDocumentZones>();
    auto other = std::make_shared<KesaDocumentZones>();
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    const auto post = [&](const QString& name, const std::shared_ptr<KesaDocumentZones>& set) {
        // The document's configuration is the sender, and the set concerned travels in the user
        // info.
        center.post(name, configuration.get(), {{kKesaDocumentZonesChangedZonesNotificationUserinfoKey, platform::Value(set)}});
    };
    // A task is asked for only if the set whose editing started is also the one that changed and
    // the one that finished. A change or an end reported for the other set does not count.
    const struct {
        const char* name;
        std::shared_ptr<KesaDocumentZones> changed, finished;
        int tasks;
    } cases[] = {
        {"no change", nullptr, zones, 0},
        {"changed", zones, zones, 1},
        {"another set changed", other, zones, 0},
        {"finished for another set", zones, other, 0},
    };
    for (const auto& c : cases) {
        const int before = window->context().paneUpdates.zoneTasks;
        post(kKesaDocumentZonesWillStartEditingZonesNotificationName, zones);
        // From the start of editing the window holds the set being edited, and later notifications
        // are matched against it.
        EXPECT_EQ(window->search().editingZones(), zones.get()) << c.name;
        if (c.changed) post(kKesaDocumentZonesDidChangeZonesNotificationName, c.changed);
        post(kKesaDocumentZonesDidFinishEditingZonesNotificationName, c.finished);
        // The counter runs on through all the cases, so only the difference belongs to this one.
        EXPECT_EQ(window->context().paneUpdates.zoneTasks - before, c.tasks) << c.name;
        EXPECT_EQ(window->search().editingZones(), nullptr) << c.name << ": the field is cleared";
    }
    const int before = window->context().paneUpdates.zoneTasks;
    // This notification asks for its task by itself, with no start or finish of editing around it.
    center.post(kKesaDocumentVariableConfigurationDidApplyChangesWithSideEffectsNotificationName, configuration.get());
    EXPECT_EQ(window->context().paneUpdates.zoneTasks, before + 1);
}

TEST_F(KesaWindowControllerTest, OneSelectionCoordinatorLinksChartAndMap)
{
    app.setSelectMostRecentActivityAfterLaunch(false);
    const auto window = open(documentWithActivities(2));
    const auto& coordinator = window->selectionCoordinator();
    ASSERT_TRUE(coordinator);
    // Compared by identity: the coordinator must hold the very controllers that the two panes use,
    // or a selection in one would not reach the other.
    EXPECT_EQ(coordinator->chartController(), window->chartViewController()->chartManager());
    EXPECT_EQ(coordinator->trackController(), &window->trackViewController()->controller());
    EXPECT_FALSE(coordinator->delegate());
    EXPECT_FALSE(coordinator->companionCoordinator());
}

TEST_F(KesaWindowControllerTest, TheTrackEditorTakesTheBrowserPlaceAndTheMapEditsExactlyWhileItShows)
{
    const auto data = documentWithActivities(4);
    // Set before opening, so the list is in place from the start and no slide has to be waited
    // for.
    data->preferences()->setDisplayMode(KesaWindowController::List);
    auto window = open(data);
    ActivityCollectionBaseViewController* list = window->displayController(KesaWindowController::List);
    ASSERT_EQ(window->browsing().currentActivityDisplayController(), list);
    const auto chosen = pick(data, {1});
    window->browsing().setCurrentActivitySelection(chosen);
    window->browsing().activitySelectionChanged(chosen);
    TrackEditorViewController* editor = window->trackEditorController();
    ASSERT_NE(editor, nullptr);
    // The map knows its editor from the start, but does not edit until the editor is shown.
    EXPECT_EQ(window->trackViewController()->controller().editorDelegate(), editor);
    EXPECT_FALSE(window->trackViewController()->isEditing());

    // Works as a switch: this call opens the editor and the same call further down closes it
    // again. The preference changes at once, the views only after the slide.
    window->browsing().showActivityTrackData();
    EXPECT_TRUE(data->preferences()->editingTrackData());
    clock.advance(1.0);
    EXPECT_EQ(window->browsing().currentActivityDisplayController(), editor);
    EXPECT_TRUE(window->trackViewController()->isEditing());
    EXPECT_EQ(editor->activity(), chosen.front());
    // The current activity is still answered while the editor stands in the browser's place,
    // although no list is there to hold a selection.
    EXPECT_EQ(window->browsing().currentActivity(), chosen.front());
    // Rows in the model show that the activity's track was loaded into the editor and not merely
    // assigned.
    EXPECT_GT(editor->model()->rowCount(), 0);

    window->browsing().showActivityTrackData();
    clock.advance(1.0);
    EXPECT_EQ(window->browsing().currentActivityDisplayController(), list);
    EXPECT_FALSE(window->trackViewController()->isEditing());
    EXPECT_EQ(editor->activity(), nullptr) << "a hidden editor lets go of its activity";

    // Without a current activity the editor does not open.
    window->browsing().setCurrentActivitySelection({});
    // With nothing selected there is no track to edit, so the request is dropped and the
    // preference stays off.
    window->browsing().switchToTrackEditor();
    EXPECT_FALSE(data->preferences()->editingTrackData());
}

// The groups sidebar and the search filter the browser together, and the map's filter requests
// select region groups in the sidebar.
TEST_F(KesaWindowControllerTest, SidebarGroupsAndTheSearchFilterTheBrowserAndTheMapSelectsRegions)
{
    const auto data = documentWithActivities(8);
    // Country, division and city for each activity, taken by index modulo 5. Activity 5 is in
    // Munich again, 6 in Passau and 7 in Regensburg.
    const char* places[][3] = {{"DE", "Bavaria", "Munich"}, {"DE", "Bavaria", "Passau"}, {"DE", "Bavaria", "Regensburg"},
                               {"DE", "Saxony", "Leipzig"}, {"FR", "Alsace", "Colmar"}};
    for (size_t i = 0; i < data->activities().size(); ++i) {
        const ActivityPtr& activity = data->activities()[i];
        // Odd indexes become cycling, which makes 1, 3, 5 and 7 the four members of that group.
        activity->setActivityTypeId(i % 2 ? QStringLiteral("Cycling") : QStringLiteral("Running"));
        activity->setRegionInfoCountryCode(QString::fromLatin1(places[i % 5][0]));
        activity->setRegionInfoDivision(QString::fromLatin1(places[i % 5][1]));
        activity->setRegionInfoCity(QString::fromLatin1(places[i % 5][2]));
    }
    // Groups the activities anew by the types and regions just set; the window opened next shows
    // these groups in its sidebar.
    data->resetActivityGroups();
    const auto window = open(data);
    ActivityGroupsViewController* sidebar = window->groupsViewController();
    ASSERT_TRUE(sidebar);
    EXPECT_FALSE(window->multiSplitView()->isAreaHidden(KesaWindowLayout::sidebar));
    // Counts what the browser lists after both filters, the sidebar's groups and the search.
    const auto listed = [&] { return window->browsing().currentActivityCollection().size(); };
    EXPECT_EQ(listed(), 8u);

    // A type group: the browser lists its activities; a search narrows them further.
    const ActivityGroupNodePtr cycling = data->activityGroups()->groups()->findNodeOfType(ActivityGroupTypeAll, QStringLiteral("Cycling"));
    ASSERT_TRUE(cycling);
    sidebar->selectGroup(cycling.get());
    EXPECT_EQ(listed(), 4u);
    // The search is applied on top of the selected group, not in place of it: an activity must be
    // cycling and in Bavaria to stay.
    window->browsing().setSearchPredicate(platform::ComparisonPredicate::keyPathComparison(
        QStringLiteral("regionInfoDivision"), platform::ComparisonPredicate::Operator::EqualTo,
        platform::Value(QStringLiteral("Bavaria"))));
    EXPECT_EQ(listed(), 3u); // activities 1, 5 and 7 (3 is in Saxony)
    // A null predicate ends the search but leaves the group selected, so the four cycling
    // activities return.
    window->browsing().setSearchPredicate(nullptr);
    EXPECT_EQ(listed(), 4u);

    // The map asks to filter by the regions of some activities; the type group stays selected.
    const auto request = [&](std::initializer_list<int> indexes) {
        std::vector<ActivityPtr> activities;
        for (int i : indexes) activities.push_back(data->activities()[size_t(i)]);
        // Calls the delegate as the map would, then reads back the types of the groups now
        // selected in the sidebar.
        window->browsing().mapDelegate().trackViewControllerRequestsFilterForActivities(*window->trackViewController(),
                                                                                        activities);
        std::vector<ActivityGroupType> types;
        for (const auto& node : sidebar->currentActivityGroups()) types.push_back(node->groupType());
        return types;
    };
    using T = std::vector<ActivityGroupType>;
    // Two countries: their two groups.
    EXPECT_EQ(request({0, 4}), (T{ActivityGroupTypeAll, ActivityGroupTypeRegionCountry, ActivityGroupTypeRegionCountry}));
    // Takes the sidebar back to the type group alone, so the regions picked by one request do not
    // mix with those of the next.
    sidebar->selectGroup(cycling.get());
    // One country, two divisions: the two divisions.
    EXPECT_EQ(request({0, 3}), (T{ActivityGroupTypeAll, ActivityGroupTypeRegionDivision, ActivityGroupTypeRegionDivision}));
    sidebar->selectGroup(cycling.get());
    // One country, one division, three cities: the three cities; the browser lists their cyclists.
    EXPECT_EQ(request({0, 1, 2}), (T{ActivityGroupTypeAll, ActivityGroupTypeRegionCity, ActivityGroupTypeRegionCity,
                                     ActivityGroupTypeRegionCity}));
    // The three cities widen one another while the type group narrows them: 1 is in Passau, 5 in
    // Munich and 7 in Regensburg. Activities 0, 2 and 6 are in these cities too but are running,
    // and 3 is in Leipzig.
    EXPECT_EQ(listed(), 3u); // activities 1, 5 and 7
}
