/*
 * Drives document windows through their popovers, search menus, sidebar menu and editor sheets,
 * then checks where these open, which of them stays open and what reaches the document's data. A
 * test builds a document, opens a window over it with the fixture's helper, selects activities and
 * sends commands, either by calling the window's popover and search parts directly or through the
 * responder chain. Time is moved by hand with a stepped clock, so a closing popover or a delayed
 * alert needs an advance before its result can be checked. Popover pointers are mostly raw and
 * stop being usable once the popover has closed and the clock has moved on.
 */
#include "AppTestSupport.h"

#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/web/BRStravaAccessController.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/keyring/SecretStore.h"
#include "src/app/window/KesaSegmentedControl.h"
#include "src/app/window/KesaToolbarController.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaToolbarBinding.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/window/KesaWindowPopovers.h"
#include "src/app/window/KesaWindowSearch.h"
#include "src/app/panes/AthleteDetailsViewController.h"
#include "src/app/panes/TrackViewController.h"
#include "src/app/views/ActivityCalendarViewController.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/app/views/ActivityDetailsWindowController.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/widgets/BRCollectionView.h"
#include "src/app/views/ActivityLapsWindowController.h"
#include "src/app/views/ActivityOptionsViewController.h"
#include "src/app/views/ActivityTypesEditorWindowController.h"
#include "src/app/views/ActivityTypesWindowController.h"
#include "src/app/views/CustomActivityGroupEditorSheetController.h"
#include "src/app/views/KesaSearchController.h"
#include "src/app/views/KesaSearchField.h"
#include "src/app/views/KesaSearchFilterViewController.h"
#include "src/app/views/SegmentDetailsViewController.h"
#include "src/app/views/WeatherDetailsWindowController.h"
#include "src/app/views/ZonesEditorWindowController.h"
#include "src/core/model/LapMetrics.h"
#include "src/core/segments/KesaSegment.h"
#include "src/core/store/groups/ActivityGroupNode.h"
#include "src/core/settings/KesaDocumentSyncPreferences.h"
#include "src/core/settings/KesaSyncItem.h"
#include "src/core/store/collections/KesaEvent.h"
#include "src/core/store/collections/KesaEvents.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/presentation/panes/TrackViewManagementController.h"
#include "support/LocalHttpServer.h"
#include "support/SteppedClock.h"
#include "support/ClickAt.h"

#include <QCoreApplication>
#include <QMenu>
#include <QContextMenuEvent>
#include <QTreeView>
#include <QTest>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

using namespace apptest;
using Item = KesaToolbarItems::Item;
using platform::Rect;

namespace {

// Turns Qt's rectangle into the platform type, so that a popover's anchor frame can be compared
// directly with the frames the window's rules compute.
Rect rectOf(const QRectF& r)
{
    return Rect(r.x(), r.y(), r.width(), r.height());
}

// Google's encoded polyline (precision 1e5) of the points, as the web service sends segment lines.
QByteArray encodedPolyline(const std::vector<std::pair<double, double>>& points)
{
    // Points are stored as differences from the point before, latitude first, with the first point
    // taken against 0,0. A step of 0.0001 degrees is a difference of 10, which becomes 20 after
    // the shift and is written as the single character 83, "S".
    QByteArray out;
    const auto put = [&](int64_t value) {
        // The sign moves into the lowest bit: 1 becomes 2 and -1 becomes 1, so small negative
        // steps stay short. The shift is done on the unsigned type, where the bits of a negative
        // number can be moved without signed overflow.
        uint64_t v = value < 0 ? ~(uint64_t(value) << 1) : uint64_t(value) << 1;
        // Five bits go out at a time, lowest first. The 0x20 bit says that more follow, and adding
        // 63 brings the result into the printable characters. The last group is below 0x20 and
        // carries no such bit, which is how a reader finds the end of a number.
        while (v >= 0x20) {
            out.append(char((0x20 | (v & 0x1f)) + 63));
            v >>= 5;
        }
        out.append(char(v + 63));
    };
    int64_t lastLat = 0, lastLon = 0;
    for (const auto& [lat, lon] : points) {
        // Rounding comes before the subtraction, so the differences are taken between the rounded
        // positions and rounding errors do not add up along the line. A product such as
        // 4700019.9999 also has to become 4700020 and not be cut to 4700019.
        const int64_t la = std::llround(lat * 1e5), lo = std::llround(lon * 1e5);
        put(la - lastLat);
        put(lo - lastLon);
        lastLat = la;
        lastLon = lo;
    }
    return out;
}

// The open popover of a kind in the window (the last one made).
template <class Controller> Controller* popoverOf(KesaWindowController& window)
{
    // The search goes through all descendants of the window and later matches overwrite earlier
    // ones. A popover that is still closing can be among them, so tests let one of the same kind
    // finish before they look for the next. The result is null when no shape window has a
    // controller of this type.
    Controller* found = nullptr;
    for (BRShapeWindow* shape : window.window()->findChildren<BRShapeWindow*>())
        if (auto* candidate = dynamic_cast<Controller*>(shape->controller())) found = candidate;
    return found;
}

} // namespace

// Document windows over test settings, offscreen, the map loading no tiles.
struct KesaWindowPopoversTest : ::testing::Test {
    // The order of the members matters: the defaults file lies in the folder, the preferences read
    // from the defaults, and destruction runs the other way round. Windows are locals of the
    // tests, so they go before the preferences they point to.
    testsupport::SteppedClock clock;
    QString folder = testsupport::temporaryFolder();
    platform::UserDefaults defaults{folder + QStringLiteral("/defaults.plist"), 0};
    AppPreferences app{defaults};

    // Opens a shown window of a fixed size over the document. The display mode is written to the
    // document's preferences before the controller is made, so that the window starts in that
    // mode. The caller owns the controller and must keep it for as long as it uses any part of the
    // window.
    std::unique_ptr<KesaWindowController> open(const std::shared_ptr<KesaData>& data, int32_t mode = KesaWindowController::Tiles)
    {
        data->preferences()->setDisplayMode(mode);
        auto controller = std::make_unique<KesaWindowController>(data, [] { return true; }, &app);
        controller->window();
        // Tile loading is turned off before the window is shown, so that the first display of the
        // map already asks for none.
        controller->trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
        // A fixed size keeps the layout the same from run to run; the anchor frames are computed
        // from where the views lie in it.
        controller->window()->resize(1300, 800);
        controller->window()->show();
        clock.advance(0.2);
        return controller;
    }
    // Selects the activities in the shown view and tells the window, as a click would.
    void select(KesaWindowController& window, const std::vector<ActivityPtr>& activities)
    {
        // Both calls are needed: the first changes the selection of the shown view, the second
        // reports it to the window. The advance afterwards gives work that waits for the selection
        // to settle time to run.
        window.browsing().setCurrentActivitySelection(activities);
        window.browsing().activitySelectionChanged(activities);
        clock.advance(0.6);
    }
    // Lets a popover's close animation run to its end.
    void settle() { clock.advance(1.0); }
};

// Checks anchor frame, anchor mode and edge of the activity popovers, first with tiles and then
// with the list. Expected frames come from the same rule the popovers use, asked with the
// command's name, since the name decides which button of the tile is meant.
TEST_F(KesaWindowPopoversTest, ActivityPopoversPointAtTheTileInTabModeAndTakeTipModeInTheList)
{
    const auto data = documentWithActivities(3);
    const ActivityPtr activity = data->activities().back();
    activity->setActivityTypeId(QStringLiteral("Running"));
    const auto window = open(data);
    select(*window, {activity});

    // The types popover points at the tile's type button, at its right; it is not sticky: it closes
    // when it loses key status and the window does not keep it.
    window->popovers().editCurrentActivityType();
    auto* types = popoverOf<ActivityTypesWindowController>(*window);
    ASSERT_TRUE(types);
    const KesaPopoverRules::ActivityAnchor atType =
        window->popovers().anchorFrameForActivities({activity}, QStringLiteral("editCurrentActivityType"));
    // Without this check the comparison below could pass with two empty rectangles.
    EXPECT_NE(atType.frame, Rect());
    EXPECT_EQ(rectOf(types->anchorFrame()), atType.frame);
    // Tab mode at the type button when the tile shows one, else tip mode; at the right either way.
    EXPECT_EQ(types->anchorMode(), atType.primaryAnchorNotAvailable ? BRShapeAnchorMode::Tip : BRShapeAnchorMode::Tab);
    EXPECT_EQ(types->preferredAnchorEdge(), BRRectEdge::MaxX);
    EXPECT_TRUE(types->closesWhenLoosingKey());
    // A popover that closes on losing key status is not held in the sticky field, so it has to be
    // found among the window's children instead.
    EXPECT_EQ(window->popovers().currentStickyDetailWindowController(), nullptr);
    types->closeWindowAndMakeParentKey(false);
    settle();

    // An activity without weather has no weather button: the popover takes tip mode at the right.
    window->popovers().showCurrentActivityWeather();
    auto* weather = popoverOf<WeatherDetailsWindowController>(*window);
    ASSERT_TRUE(weather);
    // Confirms the premise first: the rule itself must report the weather button as missing, else
    // tip mode below would prove nothing about the fallback.
    ASSERT_TRUE(window->popovers()
                    .anchorFrameForActivities({activity}, QStringLiteral("showCurrentActivityWeather"))
                    .primaryAnchorNotAvailable);
    EXPECT_EQ(weather->anchorMode(), BRShapeAnchorMode::Tip);
    EXPECT_EQ(weather->preferredAnchorEdge(), BRRectEdge::MaxX);
    weather->closeWindowAndMakeParentKey(false);
    settle();

    // The laps popover is left open here on purpose of the next step: opening the editor replaces
    // it in the sticky field. The pointer to it must not be used after that.
    window->popovers().showCurrentActivityLaps();
    BRShapeWindowController* laps = window->popovers().currentStickyDetailWindowController();
    ASSERT_TRUE(laps);
    EXPECT_EQ(rectOf(laps->anchorFrame()),
              window->popovers().anchorFrameForActivities({activity}, QStringLiteral("showCurrentActivityLaps")).frame);
    EXPECT_FALSE(laps->closesWhenLoosingKey());
    EXPECT_TRUE(laps->autoreleasesWhenClosed());

    // The editor command always takes tip mode, at the right.
    window->popovers().editCurrentActivity();
    BRShapeWindowController* details = window->popovers().currentStickyDetailWindowController();
    ASSERT_TRUE(dynamic_cast<ActivityDetailsWindowController*>(details));
    EXPECT_EQ(details->anchorMode(), BRShapeAnchorMode::Tip);
    EXPECT_EQ(details->preferredAnchorEdge(), BRRectEdge::MaxX);
    settle();

    // In the list every activity popover takes tip mode and the right edge.
    window->browsing().switchToDisplayMode(KesaWindowController::List);
    clock.advance(1.0);
    select(*window, {activity});
    window->popovers().showCurrentActivityLaps();
    BRShapeWindowController* listLaps = window->popovers().currentStickyDetailWindowController();
    ASSERT_TRUE(listLaps);
    EXPECT_EQ(listLaps->anchorMode(), BRShapeAnchorMode::Tip);
    EXPECT_EQ(listLaps->preferredAnchorEdge(), BRRectEdge::MaxX);
}

// Covers the fallback of the anchor rule: with an activity that has no place in the browser, and
// with no activity at all, the frame is the one derived from the middle of the browser view.
TEST_F(KesaWindowPopoversTest, AnActivityNoViewShowsPointsAtTheBrowsersMiddle)
{
    const auto data = documentWithActivities(2);
    const auto window = open(data);
    const ActivityPtr stranger = storetest::makeActivity(5, 800000000.0); // not in the document
    QWidget* browser = window->browsing().currentActivityDisplayController()->view();
    // Anchor frames are in the coordinates of the window, so the browser's corner is mapped there
    // before the expected rectangle is built.
    const QPoint origin = browser->mapTo(browser->window(), QPoint(0, 0));
    const Rect bounds(origin.x(), origin.y(), browser->width(), browser->height());
    EXPECT_EQ(window->popovers().anchorFrameForActivities({stranger}, QStringLiteral("editCurrentActivity")).frame,
              KesaPopoverRules::browserMiddle(bounds));
    EXPECT_EQ(window->popovers().anchorFrameForActivities({}, QString()).frame,
              KesaPopoverRules::browserMiddle(bounds));
}

// Checks the single sticky slot: a different popover replaces the one in it, while a second
// request for the athlete leaves the open one untouched.
TEST_F(KesaWindowPopoversTest, OneStickyPopoverAtATimeAndTheAthleteAskedTwiceStays)
{
    const auto data = documentWithActivities(3);
    const auto window = open(data);
    select(*window, {data->activities().front()});

    window->popovers().showCurrentActivityLaps();
    // A weak pointer lets the test see the release without delaying it; a shared pointer kept here
    // would hold the controller alive and the later check for expiry would fail.
    const std::weak_ptr<BRShapeWindowController> laps =
        window->popovers().currentStickyDetailWindowController()->shared_from_this();
    ASSERT_TRUE(dynamic_cast<ActivityLapsWindowController*>(laps.lock().get()));
    window->popovers().editCurrentActivity();
    // The order of the two conditions matters: the lock is only followed when the controller still
    // exists. Both outcomes count, as the popover may be gone at once or still be running its
    // closing animation.
    EXPECT_TRUE(laps.expired() || laps.lock()->controllerIsClosing()) << "the laps popover closes before the editor opens";
    EXPECT_TRUE(
        dynamic_cast<ActivityDetailsWindowController*>(window->popovers().currentStickyDetailWindowController()));
    settle();
    EXPECT_TRUE(laps.expired()) << "released once closed";

    window->popovers().showAthleteDetails();
    BRShapeWindowController* athlete = window->popovers().currentStickyDetailWindowController();
    ASSERT_TRUE(dynamic_cast<AthleteDetailsWindowController*>(athlete));
    window->popovers().showAthleteDetails();
    // The same pointer and the flag below are checked together: the request must neither make a
    // new controller nor start closing the present one.
    EXPECT_EQ(window->popovers().currentStickyDetailWindowController(), athlete) << "asked again, nothing happens";
    EXPECT_FALSE(athlete->controllerIsClosing());
    EXPECT_TRUE(athlete->centerTip());
    EXPECT_EQ(athlete->preferredAnchorEdge(), BRRectEdge::MinY);

    // Closed by the user: released, the field cleared.
    athlete->closeWindowAndMakeParentKey(false);
    settle();
    EXPECT_EQ(window->popovers().currentStickyDetailWindowController(), nullptr);
}

// Walks down the order of preference for the athlete popover's anchor: athlete button,
// window-features switch, action pop-up, and an empty frame when all three are hidden.
TEST_F(KesaWindowPopoversTest, TheAthletePopoverHangsFromTheFirstToolbarItemPresent)
{
    const auto data = documentWithActivities(2);
    const auto window = open(data);
    KesaToolbarController& bar = *window->toolbarBinding().toolbar();
    // The expected frame is the view's, made 15 taller above and below with the width unchanged. A
    // view 30 high at y 20 gives y 5 and height 60, so its middle stays at 35.
    const auto grown = [&](QWidget* view) {
        const QPoint at = view->mapTo(window->window(), QPoint(0, 0));
        return Rect(at.x(), at.y() - 15, view->width(), view->height() + 30);
    };
    // The steps build on one another, since a hidden item is not shown again: at the third step
    // both the athlete button and the window-features switch are gone. The expected view is given
    // as a function, so it is looked up after the item has been hidden.
    struct Step {
        const char* name;
        std::optional<Item> hide;
        std::function<QWidget*()> expected;
    } steps[] = {
        {"the athlete button", std::nullopt, [&]() -> QWidget* { return bar.athleteToolbarButton(); }},
        {"the window-features switch", Item::Athlete, [&]() -> QWidget* { return bar.windowFeaturesSegment(); }},
        {"the action pop-up", Item::WindowFeatures, [&]() -> QWidget* { return bar.actionPopupButton(); }},
        {"nothing", Item::Action, [&]() -> QWidget* { return nullptr; }},
    };
    for (const Step& step : steps) {
        if (step.hide) bar.setItemShown(*step.hide, false);
        window->popovers().showAthleteDetails();
        BRShapeWindowController* popover = window->popovers().currentStickyDetailWindowController();
        ASSERT_TRUE(popover) << step.name;
        QWidget* view = step.expected();
        EXPECT_EQ(rectOf(popover->anchorFrame()), view ? grown(view) : Rect()) << step.name;
        EXPECT_EQ(popover->anchorMode(), BRShapeAnchorMode::Tip) << step.name;
        // The popover must be fully closed before the next step. Asking for the athlete while one
        // is open does nothing, so the next step would otherwise see the frame of this one.
        popover->closeWindowAndMakeParentKey(false);
        settle();
    }
}

// Covers three links between the laps popover and the rest of the window: the Alt key reverses the
// stored choice of form, closing clears the lap from the map, and the switch inside the popover
// reopens it in the other form.
TEST_F(KesaWindowPopoversTest, ClosingALapPopoverOfTheCurrentActivityTakesTheLapOffTheMapAndAltSwapsTheForm)
{
    const auto data = documentWithActivities(2);
    const ActivityPtr activity = data->activities().front();
    activity->setLaps(std::vector<LapMetricsPtr>{LapMetrics::lapMetricsWithActivity(activity.get(), 0, 9, 1),
                                                 LapMetrics::lapMetricsWithActivity(activity.get(), 10, 19, 2)});
    const auto window = open(data);
    select(*window, {activity});
    app.setShowActivityLapDetailsWindow(false);

    // The details form is expected exactly when one of Alt and the setting is on. With both on
    // they cancel out, so Alt over a stored details form gives the grid.
    struct Case {
        bool alt;
        bool setting;
        bool details;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, false}};
    for (const Case& c : cases) {
        app.setShowActivityLapDetailsWindow(c.setting);
        // The case is captured by value because the window keeps this function after the loop has
        // moved on. It stands in for the real keyboard, which the test cannot hold down.
        window->popovers().setKeyboardModifiersSource([c] { return c.alt ? Qt::AltModifier : Qt::NoModifier; });
        window->popovers().showCurrentActivityLaps();
        BRShapeWindowController* popover = window->popovers().currentStickyDetailWindowController();
        EXPECT_EQ(bool(dynamic_cast<ActivityLapDetailsWindowController*>(popover)), c.details) << c.alt << c.setting;
        EXPECT_EQ(bool(dynamic_cast<ActivityLapsWindowController*>(popover)), !c.details) << c.alt << c.setting;
        // The lap is put on the map by hand and its display is confirmed first; otherwise the
        // check after closing would also pass if no lap had ever been shown.
        window->browsing().updateTrackForLap(activity->laps()->front());
        ASSERT_TRUE(window->browsing().trackViewCurrentlyDisplayingLap());
        popover->closeWindowAndMakeParentKey(false);
        settle();
        EXPECT_FALSE(window->browsing().trackViewCurrentlyDisplayingLap()) << "the lap highlight goes with the popover";
    }

    // The form switch closes the popover; the other form opens 0.01 s later for the same activity.
    window->popovers().setKeyboardModifiersSource([] { return Qt::NoModifier; });
    app.setShowActivityLapDetailsWindow(false);
    window->popovers().showCurrentActivityLaps();
    auto* grid = dynamic_cast<ActivityLapsWindowController*>(window->popovers().currentStickyDetailWindowController());
    ASSERT_TRUE(grid);
    // The request to reopen and the new setting must both be in place before the popover closes,
    // because the form of the next one follows from the setting at that time. No modifier is held
    // here, so the stored value decides alone.
    grid->setReopenWithAlternateWindowController(true);
    app.setShowActivityLapDetailsWindow(true); // what the switch stores
    grid->closeWindowAndMakeParentKey(false);
    // The one second covers the closing animation and the short delay before the other form opens.
    // After it only the sticky field is asked, as the grid may be gone.
    settle();
    auto* details =
        dynamic_cast<ActivityLapDetailsWindowController*>(window->popovers().currentStickyDetailWindowController());
    ASSERT_TRUE(details) << "reopened in the details form";
    EXPECT_EQ(details->activity(), activity);
}

// Follows an event through cancelling, saving as new and saving as existing. The second argument
// of the edit call marks it as new, and only then may saving add it to the document's events.
TEST_F(KesaWindowPopoversTest, ANewEventJoinsOnlyWhenItsPopoverClosesAskingForIt)
{
    const auto data = documentWithActivities(2);
    const auto window = open(data, KesaWindowController::Calendar);
    const size_t before = data->events()->items().size();
    const auto newEvent = [] {
        auto event = std::make_shared<KesaEvent>();
        event->setName(QStringLiteral("Race"));
        return event;
    };

    window->popovers().editEvent(newEvent(), true);
    auto* cancelled =
        dynamic_cast<EventDetailsWindowController*>(window->popovers().currentStickyDetailWindowController());
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->anchorMode(), BRShapeAnchorMode::Tip);
    EXPECT_EQ(cancelled->preferredAnchorEdge(), BRRectEdge::MaxX);
    // Cancelling closes the popover without the wish to add, so the count must still match once
    // the closing has run its course.
    cancelled->cancelOperation();
    settle();
    EXPECT_EQ(data->events()->items().size(), before) << "cancelling adds nothing";
    EXPECT_EQ(window->popovers().currentStickyDetailWindowController(), nullptr);

    const auto event = newEvent();
    window->popovers().editEvent(event, true);
    auto* added = dynamic_cast<EventDetailsWindowController*>(window->popovers().currentStickyDetailWindowController());
    ASSERT_TRUE(added);
    settle(); // the popover opens in its own motion
    testsupport::clickAt(added->content().saveButton());
    // The click only starts the closing. The event joins at its end, so the count is compared once
    // before and once after the clock moves.
    EXPECT_EQ(data->events()->items().size(), before) << "not before the popover has closed";
    settle();
    ASSERT_EQ(data->events()->items().size(), before + 1);
    // The document must hold the very object that was handed to the popover, not a copy with the
    // same name.
    EXPECT_EQ(data->events()->items().back(), event);

    // Editing an existing event adds nothing again.
    window->popovers().editEvent(event, false);
    auto* edited =
        dynamic_cast<EventDetailsWindowController*>(window->popovers().currentStickyDetailWindowController());
    ASSERT_TRUE(edited);
    settle();
    testsupport::clickAt(edited->content().saveButton());
    settle();
    EXPECT_EQ(data->events()->items().size(), before + 1);
}

// Deletes two of three events in one command and checks that the one left out of the selection
// survives.
TEST_F(KesaWindowPopoversTest, TheSelectedEventsOfTheCalendarAreDeletedTogether)
{
    const auto data = documentWithActivities(2);
    std::vector<KesaEventPtr> events;
    for (int i = 0; i < 3; ++i) {
        auto event = std::make_shared<KesaEvent>();
        event->setName(QStringLiteral("Event %1").arg(i));
        // The events lie on three successive days, 86400 seconds apart, so they fall on separate
        // days of the calendar.
        event->setDate(platform::Date(700000000.0 + i * 86400.0));
        data->events()->addEvent(event);
        events.push_back(event);
    }
    const auto window = open(data, KesaWindowController::Calendar);
    auto* calendar = dynamic_cast<ActivityCalendarViewController*>(window->displayController(KesaWindowController::Calendar));
    ASSERT_TRUE(calendar);
    window->popovers().deleteCurrentEvents();
    EXPECT_EQ(data->events()->items().size(), 3u) << "nothing selected, nothing deleted";
    // The first and the last event are chosen, with the middle one left out, so a deletion that
    // took a range or only one event would be noticed.
    calendar->setCurrentSelection({platform::Value(events[0]), platform::Value(events[2])});
    ASSERT_EQ(calendar->currentEvents().size(), 2u);
    // The command is sent by name from the window, which also checks that something in the
    // responder chain takes it; the result is true only then.
    EXPECT_TRUE(platform::ResponderChain::sendCommand(platform::Command{QStringLiteral("deleteCurrentEvents"), {}}, window->window()));
    ASSERT_EQ(data->events()->items().size(), 1u);
    EXPECT_EQ(data->events()->items().front(), events[1]);
}

// Goes through the conditions for a new segment in turn: several activities give a beep, one
// activity without a map selection gives nothing, and one with a selection opens the editor.
TEST_F(KesaWindowPopoversTest, AMapSelectionBecomesANewSegmentNamedAfterItsCity)
{
    const auto data = documentWithActivities(3);
    for (const ActivityPtr& activity : data->activities()) activity->updateTrackFlags();
    const auto window = open(data);
    int beeps = 0;
    // Replaces the system beep with a counter. The earlier handler is kept and must be put back at
    // the end, since this one refers to a local variable of the test.
    const auto previous = platform::setSystemBeepHandler([&] { ++beeps; });
    select(*window, {data->activities()[0], data->activities()[1]});
    window->popovers().makeNewSegmentFromSelection();
    EXPECT_EQ(beeps, 1) << "more than one activity selected";

    const ActivityPtr activity = data->activities()[2];
    select(*window, {activity});
    window->popovers().makeNewSegmentFromSelection();
    // The count is still the one from the first attempt, so a missing map selection is passed over
    // silently, unlike a selection of several activities.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(data->segments()->items().size(), 0u) << "without a map selection nothing happens";

    // The map's controller holds a record for an activity it displays. The record is needed to
    // reach the track's own controller, where a stretch can be selected as if by dragging; the
    // message shows what the map held if there is none.
    const auto* info = window->trackViewController()->controller().infoForActivity(activity.get());
    ASSERT_TRUE(info) << window->context().paneUpdates.track << " "
                      << window->trackViewController()->controller().allDisplayedActivities().size();
    info->trackController->addSelectionWithStartIndex(3, 15);
    window->popovers().makeNewSegmentFromSelection();
    const platform::ValueDictionary& context = window->trackViewController()->contextInfo();
    const QString city = context.value(kTrackViewControllerRegionCityContextInfoKey).toString();
    // An empty city would make the comparison of names below pass for a segment without a name.
    EXPECT_FALSE(city.isEmpty()) << "the region index names the place";
    auto* editor = popoverOf<SegmentDetailsWindowController>(*window);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->content().isNewSegment());
    EXPECT_EQ(editor->content().segment()->name(), city);
    // The editor works on a segment that is not yet in the document. It joins only after the Done
    // button has been pressed and the popover has closed.
    EXPECT_EQ(data->segments()->items().size(), 0u) << "not in the document before it is confirmed";

    settle(); // the popover opens in its own motion
    testsupport::clickAt(editor->content().doneButton());
    settle();
    ASSERT_EQ(data->segments()->items().size(), 1u);
    EXPECT_FALSE(window->trackViewController()->hasSelection()) << "the map's selections are removed";
    platform::setSystemBeepHandler(previous);
}

// Runs the segment download against a server on this machine. A segment whose line the activity
// covers is added; in the other cases an alert opens 0.1 s after the download has ended.
TEST_F(KesaWindowPopoversTest, TheServicesSegmentsAreAddedWhenCoveredElseTheAlertFollows)
{
    // The shared secret store is swapped for one in memory, so the test does not touch the user's
    // keyring. It is shared by the whole process and is therefore reset at the end.
    platform::SecretStore::setShared(std::make_shared<platform::InMemorySecretStore>());
    testsupport::LocalHttpServer service;
    BRWebServiceConfiguration configuration;
    // The server picks its port at run time, so the host is put together here. The configuration
    // must be stored before the first download is asked for.
    configuration.apiHost = QStringLiteral("127.0.0.1:%1").arg(service.port());
    configuration.clientId = QStringLiteral("4711");
    configuration.clientSecret = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    app.setWebServiceConfiguration(QString::fromLatin1(BRStravaAccessController::kServiceName), configuration);

    const auto data = documentWithActivities(2);
    const ActivityPtr activity = data->activities().back();
    activity->recalculateExtentsAndStartEndLocation();
    const auto window = open(data);
    select(*window, {activity});

    // Not signed in: nothing is asked.
    window->popovers().downloadSegmentsFromStravaForCurrentActivity();
    EXPECT_FALSE(window->popovers().isDownloadingSegments());
    // Signing in is imitated by storing a token in this document's sync preferences. From here on
    // the same call that did nothing above starts a download.
    data->preferences()->syncPreferences()->setInfoForType(
        platform::Value(platform::ValueDictionary{
            {QString::fromLatin1(BRStravaAccessController::kAccessTokenKey), platform::Value(QStringLiteral("T0KEN"))}}),
        KesaSyncItemTypeStrava);

    std::vector<std::pair<double, double>> covered;
    // The loop gives ten points, from 47.0002, 8.0002 to 47.0011, 8.0011. Nine gaps of about 13.5
    // m make the 121 m that the answer states as its distance.
    for (int i = 2; i < 12; ++i) covered.emplace_back(47.0 + i * 1e-4, 8.0 + i * 1e-4);
    const std::vector<std::pair<double, double>> elsewhere{{10.0, 10.0}, {10.01, 10.01}, {10.02, 10.02}};
    // The routes refer to these two variables, so a later case changes what the server says by
    // assigning to them, without registering the routes again.
    QByteArray answer;
    bool fail = false;
    // The download takes two steps: this route names the segment ids in the area, and the route
    // for id 71 then gives the segment with its line. A failure is played at the first step.
    service.route(QStringLiteral("/api/v3/segments/explore"), [&](const auto&) {
        if (fail) return testsupport::LocalHttpServer::Answer{500, "{}", "application/json", {}};
        return testsupport::LocalHttpServer::Answer{200, R"({"segments":[{"id":71}]})", "application/json", {}};
    });
    service.route(QStringLiteral("/api/v3/segments/71"), [&](const auto&) {
        return testsupport::LocalHttpServer::Answer{200, answer, "application/json", {}};
    });
    // Starts a download and returns when it has ended. Queued work is run without moving the
    // clock, so the alert's delay has not begun to pass when this returns and can be measured by
    // the caller.
    const auto run = [&] {
        window->popovers().downloadSegmentsFromStravaForCurrentActivity();
        EXPECT_TRUE(window->popovers().isDownloadingSegments());
        window->popovers().downloadSegmentsFromStravaForCurrentActivity(); // a second request while one runs is ignored
        // The service answers over the loopback while the interface clock stands still: the wait is
        // for the work, up to the suite's scaled deadline for hung work.
        EXPECT_TRUE(testsupport::runUntil([&] {
            testsupport::SteppedClock::runQueuedWork();
            return !window->popovers().isDownloadingSegments();
        }));
    };

    // Points 2 to 11 of the track, about 13.5 m apart.
    answer = R"({"id":71,"name":"Lakeside","distance":121,"map":{"polyline":")" + encodedPolyline(covered) + R"("}})";
    run();
    ASSERT_EQ(data->segments()->items().size(), 1u) << "the covered segment joins";
    EXPECT_EQ(data->segments()->items().front()->stravaId(), 71);
    // The advance is longer than the 0.1 s an alert would need, so its absence afterwards means
    // that none was due.
    clock.advance(0.2);
    EXPECT_FALSE(window->popovers().stravaNoSegmentsAlert()) << "no alert after segments were added";

    // All three cases must leave the document without segments. They differ in the cause and in
    // the wording: the starred case has its own texts, the other two share the general ones.
    struct Case {
        const char* name;
        bool fail;
        bool starred;
    } cases[] = {{"only segments elsewhere", false, false}, {"a failed download", true, false}, {"starred ids", false, true}};
    for (const Case& c : cases) {
        fail = c.fail;
        answer = R"({"id":71,"name":"Far","distance":2000,"map":{"polyline":")" + encodedPolyline(elsewhere) + R"("}})";
        // Known ids on the activity are what turns the case into the starred one. They are cleared
        // explicitly in the other cases, because the activity is the same object throughout the
        // loop.
        activity->setStravaSegmentIds(c.starred ? std::optional<platform::ValueArray>(platform::ValueArray{int64_t(71)}) : std::nullopt);
        // Removes the segment added by the successful run, so that the list is empty before the
        // first case. In later passes there is nothing left to remove, and the test for an empty
        // list keeps front() from being called on it.
        data->segments()->removeSegmentWithId(data->segments()->items().empty() ? QString() : data->segments()->items().front()->uniqueId());
        run();
        EXPECT_TRUE(data->segments()->items().empty()) << c.name;
        // The two advances lie on either side of the delay: after 0.05 s no alert may be there,
        // after 0.15 s in all it must be.
        clock.advance(0.05);
        EXPECT_FALSE(window->popovers().stravaNoSegmentsAlert()) << c.name << ": not before 0.1 s";
        clock.advance(0.1);
        QMessageBox* alert = window->popovers().stravaNoSegmentsAlert();
        ASSERT_TRUE(alert) << c.name;
        // The word chosen here is put into the text keys, for example
        // UI:OSX:ALERT:NO:STARRED_SEGMENTS:TITLE. Comparing with the localized text keeps the test
        // independent of the language.
        const QString which = c.starred ? QStringLiteral("STARRED_SEGMENTS") : QStringLiteral("SEGMENTS");
        EXPECT_EQ(alert->text(), platform::localized(QStringLiteral("UI:OSX:ALERT:NO:%1:TITLE").arg(which))) << c.name;
        EXPECT_EQ(alert->informativeText(), platform::localized(QStringLiteral("UI:OSX:ALERT:NO:%1:DESC").arg(which))) << c.name;
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        ASSERT_EQ(alert->buttons().size(), 1);
        EXPECT_EQ(alert->escapeButton(), alert->buttons().front()) << "Escape presses Done";
        EXPECT_EQ(alert->buttons().front()->text(), platform::localized(QStringLiteral("UI:Button:Done")));
        // This pointer turns null by itself when the message box is destroyed, which makes the
        // release visible without touching a deleted object.
        QPointer<QMessageBox> closing = alert;
        testsupport::clickAt(alert->buttons().front());
        // Qt carries out a deferred deletion only when its event is delivered, and the test does
        // not return to an event loop here. The event is therefore sent for this one object.
        QCoreApplication::sendPostedEvents(alert, QEvent::DeferredDelete);
        EXPECT_FALSE(closing) << c.name << ": released when it ends";
        EXPECT_FALSE(window->popovers().stravaNoSegmentsAlert()) << c.name;
    }
    platform::SecretStore::setShared(nullptr);
}

// Uses two windows over two documents to show that recent searches belong to the document, then
// tries the menu's commands: choosing a search, making a group from it and clearing the list.
TEST_F(KesaWindowPopoversTest, TheSearchMenuListsThisDocumentsRecentSearchesAndClearEmptiesThem)
{
    const auto data = documentWithActivities(3);
    const auto other = documentWithActivities(2);
    const auto window = open(data);
    const auto second = open(other);
    KesaSearchField* field = window->search().searchController()->searchField();
    field->setSearchTextAndSendAction(QStringLiteral("d>0"));
    field->setSearchTextAndSendAction(QStringLiteral("run"));
    // The parentheses around the list are needed, since the macro would otherwise take the comma
    // inside the braces as the start of another argument.
    EXPECT_EQ(data->preferences()->recentSearchFilters(), (QStringList{"run", "d>0"})) << "newest first";
    EXPECT_TRUE(other->preferences()->recentSearchFilters().isEmpty()) << "the other document keeps its own list";

    const auto titles = [](QMenu* menu) {
        QStringList out;
        // A separator can carry a text and then serves as a heading. Only one without text is
        // written as a dash, so a heading shows up in the list under its title.
        for (QAction* action : menu->actions()) out << (action->isSeparator() && action->text().isEmpty() ? QStringLiteral("-") : action->text());
        return out;
    };
    // The menu is made anew on request and belongs to the caller. It shows the searches as they
    // were at that moment, which is why another one is made after clearing.
    std::unique_ptr<QMenu> menu(window->search().makeSearchFieldMenu());
    const QString clear = platform::localized(QStringLiteral("UI-SEACHFILTER:Clear"));
    const QString group = platform::localized(QStringLiteral("UI-SEACHFILTER:Make Group"));
    EXPECT_EQ(titles(menu.get()),
              (QStringList{platform::localized(QStringLiteral("UI-SEACHFILTER:Recent Searches")), "run", "d>0", "-", clear, group}));
    // A recent search chosen becomes the search.
    menu->actions()[2]->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("d>0"));

    std::unique_ptr<QMenu> otherMenu(second->search().makeSearchFieldMenu());
    // Without recent searches the heading and the separator are left out too, and only the two
    // commands remain.
    EXPECT_EQ(titles(otherMenu.get()), (QStringList{clear, group}));

    // Make Group with the sidebar on all activities: a new group of the search's predicate alone.
    ASSERT_TRUE(window->browsing().searchPredicate());
    EXPECT_TRUE(platform::ResponderChain::sendCommand(platform::Command{QStringLiteral("makeGroupFromSearchFilter"), {}}, window->window()));
    ASSERT_TRUE(window->search().customActivityGroupEditor());
    // The predicates are compared by content. They match in full only because the sidebar stands
    // on all activities and adds no condition of its own.
    EXPECT_TRUE(window->search().customActivityGroupEditor()->groupOriginal()->predicate()->isEqual(
        *window->browsing().searchPredicate()));
    // The sheet is ended as cancelled, so that it is out of the way before the next command is
    // sent.
    window->search().customActivityGroupEditor()->endSheetWithReturnCode(platform::ModalResponseCancel);
    clock.advance(0.1);

    EXPECT_TRUE(platform::ResponderChain::sendCommand(platform::Command{QStringLiteral("clearSearchFilters"), {}}, window->window()));
    EXPECT_TRUE(data->preferences()->recentSearchFilters().isEmpty());
    std::unique_ptr<QMenu> cleared(window->search().makeSearchFieldMenu());
    EXPECT_EQ(titles(cleared.get()), (QStringList{clear, group}));
}

// The search popover uses the same 15 of extra height above and below its anchor as the athlete
// popover, but it is held by the search controller and stays out of the sticky slot.
TEST_F(KesaWindowPopoversTest, TheSearchPopoverHangsBelowTheFieldWithACentredTip)
{
    const auto window = open(documentWithActivities(2));
    KesaSearchField* field = window->search().searchController()->searchField();
    // The signal is emitted directly in place of a click on the field's button, so the test does
    // not depend on where that button is drawn.
    emit field->searchButtonClicked();
    KesaSearchFilterWindowController* popover = window->search().searchController()->searchPopover();
    ASSERT_TRUE(popover);
    const QPoint at = field->mapTo(window->window(), QPoint(0, 0));
    EXPECT_EQ(rectOf(popover->anchorFrame()), Rect(at.x(), at.y() - 15, field->width(), field->height() + 30));
    EXPECT_EQ(popover->anchorMode(), BRShapeAnchorMode::Tip);
    EXPECT_EQ(popover->preferredAnchorEdge(), BRRectEdge::MinY);
    EXPECT_TRUE(popover->centerTip());
    EXPECT_TRUE(popover->closesWhenLoosingKey());
    emit field->searchButtonClicked();
    EXPECT_EQ(window->search().searchController()->searchPopover(), popover) << "one at a time";
    EXPECT_EQ(window->popovers().currentStickyDetailWindowController(), nullptr) << "the search popover is not sticky";
}

// Takes a custom group through cancelling, confirming and deleting, counting the groups in the
// document after each step.
TEST_F(KesaWindowPopoversTest, ANewCustomGroupJoinsWhenConfirmedAndTheSelectedOneIsDeleted)
{
    const auto data = documentWithActivities(3);
    const auto window = open(data);
    const auto customGroups = [&] {
        // The root is fetched again at each call, because it may be missing while there are no
        // custom groups; a missing root counts as zero.
        const ActivityGroupNodePtr root = data->activityGroups()->customGroupsRoot();
        return root ? root->nodes().size() : size_t(0);
    };
    const size_t before = customGroups();
    window->search().addCustomActivityGroup();
    ASSERT_TRUE(window->search().customActivityGroupEditor());
    EXPECT_TRUE(window->search().customActivityGroupEditor()->addingNewGroup());
    window->search().customActivityGroupEditor()->cancelEditing();
    clock.advance(0.1);
    EXPECT_EQ(customGroups(), before) << "cancelled: nothing added";

    window->search().addCustomActivityGroup();
    // The group is kept in a shared pointer before the editor is confirmed, since the editor goes
    // away and the node is still needed to compare with the selection.
    const ActivityGroupNodePtr group = window->search().customActivityGroupEditor()->groupOriginal();
    window->search().customActivityGroupEditor()->doneEditing();
    clock.advance(0.1);
    ASSERT_EQ(customGroups(), before + 1);
    EXPECT_EQ(window->groupsViewController()->currentFirstCustomActivityGroup(), group) << "the new group is selected";

    // The command names no group: it acts on the one selected in the sidebar, which is the new
    // one, as the check above has shown. The count therefore returns to its starting value.
    EXPECT_TRUE(platform::ResponderChain::sendCommand(platform::Command{QStringLiteral("deleteCustomActivityGroup"), {}}, window->window()));
    EXPECT_EQ(customGroups(), before);
}

// The sidebar's menu acts on the custom group the pointer pressed: the right button selects the row,
// the menu validates each item against that selection, and a click on an item sends its command.
TEST_F(KesaWindowPopoversTest, TheSidebarMenuAddsEditsAndDeletesTheCustomGroupUnderThePointer)
{
    const auto data = documentWithActivities(3);
    ActivityGroups& groups = *data->activityGroups();
    // The group is added before the window opens, and as the newest it is the last child of the
    // root.
    groups.addCustomGroup(groups.defaultCustomGroup());
    const ActivityGroupNodePtr custom = groups.customGroupsRoot()->nodes().back();
    const auto window = open(data);
    ActivityGroupsViewController& sidebar = *window->groupsViewController();
    QTreeView* outline = sidebar.outline();
    // Opens the sidebar's menu on a row as the user would. The row is scrolled into view first,
    // since its rectangle must lie inside the viewport for the click to hit it. The simulated
    // click only presses and releases the button, so the context menu event is sent separately
    // with the same position, once in the viewport's coordinates and once in the screen's.
    const auto menuOnNode = [&](const ActivityGroupNode& node) {
        const QModelIndex index = sidebar.indexOfNode(&node);
        outline->scrollTo(index);
        const QPoint at = outline->visualRect(index).center();
        QTest::mouseClick(outline->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, outline->viewport()->mapToGlobal(at));
        QApplication::sendEvent(outline->viewport(), &event);
        return sidebar.outlineMenu();
    };
    // Items are found by their exact title, read as UTF-8 because of the ellipsis character. The
    // cast on the null result gives both return statements the same type, which the lambda needs.
    const auto item = [](QMenu* menu, const char* title) {
        for (QAction* action : menu->actions())
            if (action->text() == QString::fromUtf8(title)) return action;
        return static_cast<QAction*>(nullptr);
    };
    // Clicks the middle of the item's rectangle in the menu instead of triggering the action, so
    // the menu's own mouse handling is part of the test.
    const auto click = [](QMenu* menu, QAction* action) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    };

    // On a group that is not a custom one only adding makes sense.
    const ActivityGroupNodePtr all = groups.groups()->findNodeOfType(ActivityGroupTypeAll);
    ASSERT_TRUE(all);
    QMenu* menu = menuOnNode(*all);
    // The menu is still open when the helper returns, so its items can be examined and clicked
    // from here.
    ASSERT_TRUE(menu && menu->isVisible());
    ASSERT_TRUE(item(menu, "Add Custom Group…") && item(menu, "Edit Custom Group…") && item(menu, "Delete Custom Group"));
    EXPECT_TRUE(item(menu, "Add Custom Group…")->isEnabled());
    EXPECT_FALSE(item(menu, "Edit Custom Group…")->isEnabled());
    EXPECT_FALSE(item(menu, "Delete Custom Group")->isEnabled());
    click(menu, item(menu, "Add Custom Group…"));
    ASSERT_TRUE(window->search().customActivityGroupEditor());
    EXPECT_TRUE(window->search().customActivityGroupEditor()->addingNewGroup());
    window->search().customActivityGroupEditor()->cancelEditing();
    clock.advance(0.1);

    // The menu is opened again for the custom group, as the state of its items depends on the row
    // selected at that time.
    menu = menuOnNode(*custom);
    EXPECT_EQ(sidebar.currentFirstCustomActivityGroup(), custom) << "the pressed row is selected first";
    ASSERT_TRUE(item(menu, "Edit Custom Group…")->isEnabled());
    click(menu, item(menu, "Edit Custom Group…"));
    ASSERT_TRUE(window->search().customActivityGroupEditor());
    EXPECT_FALSE(window->search().customActivityGroupEditor()->addingNewGroup());
    EXPECT_EQ(window->search().customActivityGroupEditor()->groupOriginal(), custom);
    window->search().customActivityGroupEditor()->cancelEditing();
    clock.advance(0.1);

    menu = menuOnNode(*custom);
    ASSERT_TRUE(item(menu, "Delete Custom Group")->isEnabled());
    click(menu, item(menu, "Delete Custom Group"));
    // Deleting the last custom group may leave an empty root or none at all; both are accepted,
    // and the null test comes first so the root is not followed when it is missing.
    EXPECT_TRUE(groups.customGroupsRoot() == nullptr || groups.customGroupsRoot()->nodes().empty());
}

// Checks that the editor sheets for types and zones exist once at a time, that ending them clears
// the field at once, whether confirmed or cancelled, and that a new one can be opened later.
TEST_F(KesaWindowPopoversTest, EditorSheetsOpenOnceAndGoAfterTheirEnd)
{
    const auto data = documentWithActivities(2);
    const auto window = open(data);
    window->search().editActivityTypes();
    ActivityTypesEditorWindowController* types = window->search().activityTypesEditor();
    ASSERT_TRUE(types);
    window->search().editActivityTypes();
    EXPECT_EQ(window->search().activityTypesEditor(), types) << "a second request does nothing";
    // The command is accepted even though the sheet is already open; it simply leaves the present
    // one in place.
    EXPECT_TRUE(platform::ResponderChain::sendCommand(platform::Command{QStringLiteral("editActivityTypes"), {}}, window->window()));
    EXPECT_EQ(window->search().activityTypesEditor(), types);
    types->endSheetWithReturnCode(platform::ModalResponseCancel);
    // The field is empty before the clock has moved, unlike a popover, which first runs its
    // closing animation. The pointer taken above must not be used from here on.
    EXPECT_EQ(window->search().activityTypesEditor(), nullptr) << "the field is cleared at the end";
    clock.advance(0.1);

    window->search().editZones();
    ZonesEditorWindowController* zones = window->search().zonesEditor();
    ASSERT_TRUE(zones);
    window->search().editZones();
    EXPECT_EQ(window->search().zonesEditor(), zones);
    zones->endSheetWithReturnCode(platform::ModalResponseOK);
    EXPECT_EQ(window->search().zonesEditor(), nullptr);
    clock.advance(0.1);
    window->search().editZones();
    EXPECT_TRUE(window->search().zonesEditor()) << "a new one opens after the first went";
}
