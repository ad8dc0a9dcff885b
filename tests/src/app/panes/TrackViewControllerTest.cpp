/*
 * Drives a TrackViewController in a shown window and checks what its map pane does with clicks,
 * saved start positions, the options popover and user markers. The fixture builds the pane over a
 * document and settings it keeps itself, and a stepped clock moves timed effects on without
 * waiting. The pane's answers are caught where they leave it: the weather command in the window's
 * responder chain, region details in a notification and in contextInfo(), and marker edits at the
 * delegate. Steps that rest on layout or on undo grouping need a run of pending events before the
 * next step looks at them.
 */
#include "src/app/panes/TrackViewController.h"

#include "BRFramework/geo/BRMapCountryCode.h"
#include "BRFramework/geo/BRMapCountryDivision.h"
#include "BRFramework/geo/BRMapCountryIndex.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapTextOverlay.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "BRFramework/map/BRMapPagingMultilineMetricMarker.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "src/app/panes/TrackConfigurationViewController.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/model/TrackPointMarker.h"
#include "src/core/store/collections/KesaSegments.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"
#include "tests/scenes/MapPaneFixtures.h"

#include <QMenu>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Takes the weather command of the window's chain.
class WeatherResponder : public platform::Responder {
public:
    WeatherResponder()
    {
        // The handler captures this, so the responder has to be detached from the window before it
        // is destroyed; the fixture's destructor sees to that.
        addCommand(kShowCurrentCoordinateWeatherCommand, [this](const platform::Command&) { ++weatherRequests; });
    }
    // Only ever counts up, so a test sets it back to 0 before each click it wants to judge alone.
    int weatherRequests = 0;
};

// Records the popover requests of the map.
class MarkerPopoverRequests : public TrackViewControllerDelegate {
public:
    // Ignored, like the other callbacks with an empty body: a test using this delegate looks at
    // marker edits alone.
    void trackViewControllerRequestsFilterForActivities(TrackViewController&, const std::vector<ActivityPtr>&) override
    {
    }
    void trackViewControllerRequestsSelectionForActivities(TrackViewController&,
                                                           const std::vector<ActivityPtr>&) override
    {
    }
    void trackViewControllerWantsPlacesForActiveFilter(TrackViewController&) override {}
    void trackViewControllerWantsToEditSegmentEndingAtCoordinate(TrackViewController&, const BRMapCoordinatePtr&,
                                                                 const std::shared_ptr<KesaSegmentMatchInfo>&) override
    {
    }
    // Keeps the arguments of the latest request; a further request overwrites them. The marker is
    // held as a shared pointer, so the test can compare it by identity with the one in the
    // activity.
    void trackViewControllerWantsToEditUserMarker(TrackViewController&, const std::shared_ptr<TrackPointMarker>& marker,
                                                  int64_t trackIndex, const QRectF& frame) override
    {
        edited = marker;
        editedIndex = trackIndex;
        editedFrame = frame;
    }
    std::shared_ptr<TrackPointMarker> edited;
    // Starts at -1, which is no index into a track, so a request that never came cannot pass for
    // one about the first point.
    int64_t editedIndex = -1;
    QRectF editedFrame;
};

} // namespace

// Members are built from the top down and destroyed from the bottom up, and the pane depends on
// it. It takes the document's types and the settings, so both come before it. It is also destroyed
// before the window; the other way round Qt would delete the pane's view as a child of the window
// while the pane still existed.
class TrackViewPaneTest : public ::testing::Test {
protected:
    TrackViewPaneTest()
    {
        window.resize(800, 600);
        QWidget* view = pane.view();
        view->setParent(&window);
        view->setGeometry(0, 0, 800, 600);
        // Set before the window is shown, so that the first paint of the map does not start
        // loading tiles.
        pane.mapView()->preferences()->setTileLoadingDisabled(true);
        window.show(); // the map takes its size
        // Showing a window also queues events; once they have run the view has its 800 by 600
        // size, against which points such as {400, 300} are meant.
        testsupport::runPendingEvents();
        // Puts the responder into the window's chain, which is where a command sent from the
        // pane's view arrives.
        platform::ResponderChain::attachController(&window, &weather);
    }
    // A destructor body runs before the members are destroyed, so window and responder both still
    // exist here.
    ~TrackViewPaneTest() override { platform::ResponderChain::detachController(&window, &weather); }
    BRMapController& map() { return pane.mapView()->controller(); }
    static BRMapCoordinatePtr at(double latitude, double longitude)
    {
        return BRMapCoordinate::mapCoordinateWithLatitude(latitude, longitude, 0);
    }

    // Stands first so that it is in place before the pane is built and stays until the pane is
    // gone.
    testsupport::SteppedClock clock;
    QWidget window;
    WeatherResponder weather;
    mappane::TypedDocument document;
    std::shared_ptr<KesaDocumentPreferences> settings = std::make_shared<KesaDocumentPreferences>();
    TrackViewController pane{nullptr, std::make_shared<KesaDocumentVariableConfiguration>(), nullptr,
                             std::make_shared<KesaSegments>(), document.types, settings};
};

// The name is joined from the smallest part to the largest. A missing city is just left out, but a
// missing division takes the city with it: "Thun" without a division gives the country alone. With
// nothing known the name is empty.
TEST_F(TrackViewPaneTest, RegionDisplayNames)
{
    const auto switzerland = BRMapCountryIndex::countryISOIndex().value(QStringLiteral("CH"));
    ASSERT_TRUE(switzerland);
    const auto bern = BRMapCountryDivision::divisionWithName(QStringLiteral("Bern"), {});
    // The country's name depends on the language of the system, so the expected texts are put
    // together from it.
    const QString country = switzerland->localizedName();
    // The rows hold plain pointers; switzerland and bern above keep the objects alive until the
    // loop is done.
    const struct {
        QString city;
        const BRMapCountryDivision* division;
        const BRMapCountryCode* country;
        QString expected;
    } cases[] = {
        {QStringLiteral("Thun"), bern.get(), switzerland.get(), QStringLiteral("Thun, Bern, ") + country},
        {QString(), bern.get(), switzerland.get(), QStringLiteral("Bern, ") + country},
        {QStringLiteral("Thun"), nullptr, switzerland.get(), country},
        {QString(), nullptr, nullptr, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrackViewController::contextRegionDisplayNameWithCity(c.city, c.division, c.country), c.expected)
            << c.expected.toStdString();
}

TEST_F(TrackViewPaneTest, ClicksNameTheRegionAndFollowTheirModifiers)
{
    int notices = 0;
    platform::ValueDictionary notice;
    // The sender is checked inside the handler, so a notice sent in the name of the pane instead
    // of its settings would fail. The handler writes to locals of this test by reference.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kTrackViewControllerContextInfoNotificationName, nullptr, [&](const platform::Notification& n) {
            ++notices;
            notice = n.userInfo;
            EXPECT_EQ(n.sender, settings.get()) << "the posting document";
        });
    using namespace platform;
    // Option alone decides the weather command, while the notice needs Command and Shift together.
    // So Command by itself gives 0 and 0, and all three keys give 1 and 1, neither effect holding
    // back the other.
    const struct {
        const char* name;
        ModifierFlags modifiers;
        int weather, notices;
    } rows[] = {
        {"plain", 0, 0, 0},
        {"Option", ModifierOption, 1, 0},
        {"Command", ModifierCommand, 0, 0},
        {"Command+Shift", ModifierCommand | ModifierShift, 0, 1},
        {"Option+Command+Shift", ModifierOption | ModifierCommand | ModifierShift, 1, 1},
    };
    for (const auto& row : rows) {
        // Both counters go back to 0 for each row, as the handlers only add to them.
        weather.weatherRequests = 0;
        notices = 0;
        pane.clickOnCoordinate(at(47.3769, 8.5417), {400, 300}, row.modifiers);
        EXPECT_EQ(weather.weatherRequests, row.weather) << row.name;
        EXPECT_EQ(notices, row.notices) << row.name;
        // The region details are filled in by a click with any of these modifiers, also where no
        // notice is posted. The country code has three letters here, unlike the two-letter "CH"
        // used to look the country up.
        const ValueDictionary& info = pane.contextInfo();
        EXPECT_EQ(info.value(kTrackViewControllerRegionCountryCodeContextInfoKey).toString(), QStringLiteral("CHE")) << row.name;
        EXPECT_FALSE(info.value(kTrackViewControllerRegionCityContextInfoKey).toString().isEmpty()) << row.name;
        EXPECT_TRUE(info.value(kTrackViewControllerWindowFrameContextInfoKey).isArray());
    }
    // Taken off before the first ASSERT below, which could leave the test early with the handler
    // still pointing at its locals. The notice copied last stays readable.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(notice.value(kTrackViewControllerDocumentIdContextInfoKey).toString(), settings->documentID());

    // A city: the display name with the distance; the text shows for 5 s.
    pane.clickOnCoordinate(at(47.3769, 8.5417), {400, 300}, 0);
    const QString display = pane.contextInfo().value(kTrackViewControllerRegionDisplayNameContextInfoKey).toString();
    const QString status = pane.contextInfo().value(kTrackViewControllerRegionStatusTextContextInfoKey).toString();
    // The status text is the display name followed by an opening bracket and more text, so only
    // its beginning is compared.
    EXPECT_TRUE(status.startsWith(display + QStringLiteral(" ("))) << status.toStdString();
    ASSERT_TRUE(map().statusMessageOverlay());
    EXPECT_EQ(map().statusMessageOverlay()->text(), status);

    // Shift: the coordinates instead, the region keys still there, for 5 s.
    pane.clickOnCoordinate(at(47.3769, 8.5417), {0, 0}, ModifierShift);
    // Six decimals are written whatever the input had, so 47.3769 becomes 47.376900.
    EXPECT_EQ(map().statusMessageOverlay()->text(), QStringLiteral("Lat 47.376900; Lon 8.541700"));
    EXPECT_EQ(pane.contextInfo().value(kTrackViewControllerRegionDisplayNameContextInfoKey).toString(), display);
    EXPECT_FALSE(pane.contextInfo().contains(kTrackViewControllerWindowFrameContextInfoKey)) << "the origin point";
    // The first step ends 4.9 s after the click, just inside the 5 s, and the second at 5.9 s,
    // past them.
    clock.advance(4.9);
    EXPECT_FALSE(map().statusMessageOverlay()->isOffScreen());
    clock.advance(1.0);
    EXPECT_TRUE(map().statusMessageOverlay()->isOffScreen());

    // Open sea: the coordinate alone, and no status message.
    pane.clickOnCoordinate(at(45.0, -30.0), {400, 300}, 0);
    // The info is made anew by each click: the region keys of the click before would otherwise
    // still be counted here.
    EXPECT_EQ(pane.contextInfo().size(), 2u) << "coordinate and window frame";
    // After 1 s a new message would still be showing, as its 5 s would not be over, so an overlay
    // off screen means that none was put up.
    clock.advance(1.0);
    EXPECT_TRUE(map().statusMessageOverlay()->isOffScreen());
}

TEST_F(TrackViewPaneTest, StartupPositionIsSavedOnlyAfterItWasRestored)
{
    map().startup();
    map().map()->centerTo(*at(10, 10));
    // The map was moved to 10, 10, yet nothing was stored: moves made before setInitialLocation()
    // must not replace the position saved by an earlier session.
    EXPECT_FALSE(settings->startupMapCoordinate()) << "not yet the manager's delegate";
    settings->setStartupMapCoordinate(at(46.95, 7.45));
    settings->setStartupMapZoom(9);
    // Moves the map to the stored position, and from here on a move of the map is written back to
    // the settings.
    pane.setInitialLocation();
    EXPECT_DOUBLE_EQ(map().map()->zoom(), 9);
    const auto centre = map().map()->center(true, true);
    EXPECT_NEAR(centre->latitude(), 46.95, 0.002) << "to the pixel";
    map().map()->centerTo(*at(47.5, 8.0));
    ASSERT_TRUE(settings->startupMapCoordinate());
    // Compared with the centre the map reports and not with 47.5, because the map may settle
    // slightly beside the requested point. The stored value has to equal the reported one almost
    // exactly.
    EXPECT_NEAR(settings->startupMapCoordinate()->latitude(), map().map()->center(true, true)->latitude(), 1e-9);
}

TEST_F(TrackViewPaneTest, OptionsPopoverIsProviderOnlyWithoutTracksOrWhileEditing)
{
    // Returns true when the pane hands out a track configuration popover whose standard controls
    // are hidden, so true stands for the reduced form. Editing is set first, as the pane decides
    // the form when asked.
    const auto popoverWithTracks = [&](bool editing) {
        pane.setEditing(editing);
        auto content = std::dynamic_pointer_cast<TrackConfigurationViewController>(
            pane.mapViewNeedsAccessoryWindowViewController(*pane.mapView()));
        return content && content->standardControlsContainer()->isHidden();
    };
    EXPECT_TRUE(popoverWithTracks(false)) << "no track";
    // With a track shown the standard controls appear; editing hides them again although the track
    // is still there.
    pane.showActivities({mappane::activityOf(document, mappane::straightRun(10))});
    EXPECT_FALSE(popoverWithTracks(false));
    EXPECT_TRUE(popoverWithTracks(true));
    pane.setEditing(false);
}

// The map's menu over a shown track adds a marker at the point under the pointer; the marker shows
// as a bubble headed by its title, opens its popover on a double click and goes when torn off the
// map; each change is one undo step that puts the same marker back.
TEST_F(TrackViewPaneTest, UserMarkersAreAddedFromTheMenuEditedByDoubleClickAndTornOffUndoably)
{
    MarkerPopoverRequests requests;
    // The delegate is a local, while the pane belongs to the fixture and lives longer, so it is
    // taken away again at the end of the test.
    pane.setFilterDelegate(&requests);
    platform::UndoManager undo; // one step an event-loop turn, as in the program
    pane.setUndoManager(&undo);
    map().startup();
    pane.setInitialLocation();
    const ActivityPtr activity = mappane::activityOf(document, mappane::straightRun(40));
    pane.showActivities({activity});
    BRMapView* view = pane.mapView();
    // A plain pointer into the pane's own records. The lambdas below read through it on each call
    // and so see the current track and markers.
    const auto* info = pane.controller().infoForActivity(activity.get());
    ASSERT_TRUE(info);
    // Without the animation the zoom does not depend on how far the clock has moved. The steps
    // after it let the view settle before positions on screen are read.
    map().preferences()->setAnimateZoomToTrack(false);
    map().zoomToTrackOfController(*info->trackController);
    map().updateTrackOfController(*info->trackController);
    clock.advance(2.0);
    testsupport::runPendingEvents();
    // Turns the map position of a track point into a widget position, rounded to whole pixels. Map
    // points count y from the bottom and Qt from the top, so in a view 600 high a map y of 450
    // becomes 150.
    const auto pointOfIndex = [&](int64_t index) {
        const platform::Point p = (*info->track)[size_t(index)]->mapPoint(); // y up
        return QPoint(int(std::lround(p.x)), view->height() - int(std::lround(p.y)));
    };
    // Sends the event straight to the view, so the pane has answered when sendEvent() returns. The
    // result is null where the pane offers no menu.
    const auto openMenuAt = [&](QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
        QApplication::sendEvent(view, &event);
        return pane.contextMenu();
    };
    // A type without an entry counts as no markers. The list is returned as a copy, so the pane
    // may change its own meanwhile.
    const auto userBubbles = [&]() -> std::vector<std::shared_ptr<BRMarker>> {
        const auto it = info->markerInfo.find(kTrackViewControllerMarkerInfoTypeUserMarkerKey);
        return it == info->markerInfo.end() ? std::vector<std::shared_ptr<BRMarker>>() : it->second;
    };

    EXPECT_FALSE(openMenuAt(QPoint(5, 5))) << "no track there, no menu";
    QMenu* menu = openMenuAt(pointOfIndex(20));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* add = menu->actions().front();
    EXPECT_EQ(add->text(), QStringLiteral("Add Marker Here"));
    ASSERT_TRUE(add->isEnabled());
    // Clicks the entry in the open menu instead of triggering the action, so the way from the
    // mouse to the command is tested too.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(add).center());
    // Ends the turn of the event loop and with it the undo step; without this the later removal
    // could fall into the same step as the addition.
    testsupport::runPendingEvents();
    ASSERT_EQ(activity->markers().size(), 1u);
    const std::shared_ptr<TrackPointMarker> marker = activity->markers().front();
    // One point of tolerance, as the pointer position was rounded to whole pixels.
    EXPECT_NEAR(double(marker->index()), 20.0, 1.0) << "the point under the pointer";
    EXPECT_TRUE(activity->summaryIsDirty()) << "the markers are saved with the summary";
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Add Marker"));
    ASSERT_EQ(userBubbles().size(), 1u);
    // Opened at the marker's own index and not at 20, since it may lie one point beside it. The
    // entry is still listed there, but disabled.
    EXPECT_FALSE(openMenuAt(pointOfIndex(marker->index()))->actions().front()->isEnabled()) << "one marker a point";
    pane.contextMenu()->close();

    // The label follows the marker's title and switches at once.
    marker->setTitle(QStringLiteral("Bridge"));
    ASSERT_EQ(userBubbles().size(), 1u);
    auto bubble = std::dynamic_pointer_cast<BRMapPagingMultilineMetricMarker>(userBubbles().front());
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->heading(), QStringLiteral("Bridge"));
    // Captures the bubble by reference, so after the variable is set again it asks for the lines
    // of the new one.
    const auto lines = [&] {
        return pane.controller().trackControllerNeedsMetricsForMarker(*info->trackController, *bubble, bubble->coordinate()).size();
    };
    const size_t before = lines();
    marker->setShowHeartrate(true);
    // Read afresh, because the pane may have replaced the bubble when the marker changed.
    bubble = std::dynamic_pointer_cast<BRMapPagingMultilineMetricMarker>(userBubbles().front());
    EXPECT_EQ(lines(), before + 1) << "a switch adds its line";

    // A double click on the bubble asks for the popover, pointing at the marked point.
    clock.advance(2.0);
    testsupport::runPendingEvents();
    // The middle of where the bubble takes the pointer (map points are y up).
    QRect hits;
    // Tries every second pixel and grows the rectangle around the hits. Hits from x 100 to 140 and
    // y 50 to 70 give the centre 120, 60.
    for (int y = 0; y < view->height(); y += 2)
        for (int x = 0; x < view->width(); x += 2)
            if (bubble->isPointInTransformedFrame({double(x), double(view->height() - y)})) hits |= QRect(x, y, 1, 1);
    ASSERT_FALSE(hits.isEmpty());
    const QPoint onBubble = hits.center();
    QTest::mouseMove(view, onBubble);
    // As the window system delivers a double click: press, release, double click, release.
    QTest::mouseClick(view, Qt::LeftButton, {}, onBubble);
    QTest::mouseDClick(view, Qt::LeftButton, {}, onBubble);
    QTest::mouseRelease(view, Qt::LeftButton, {}, onBubble);
    EXPECT_EQ(requests.edited, marker);
    EXPECT_EQ(requests.editedIndex, marker->index());
    EXPECT_FALSE(requests.editedFrame.isEmpty());

    // Torn off the map, the marker goes; undo brings the same marker back, redo takes it again.
    QTest::mousePress(view, Qt::LeftButton, {}, onBubble);
    // Ten moves of 15 pixels each take the pointer 150 pixels down, to the place where the button
    // is let go.
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(view, onBubble + QPoint(0, 15 * step));
    QTest::mouseRelease(view, Qt::LeftButton, {}, onBubble + QPoint(0, 150));
    // Closes the undo step of the removal, so that the next undo brings back the marker and does
    // not also undo its addition.
    testsupport::runPendingEvents();
    EXPECT_TRUE(activity->markers().empty());
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Remove Marker"));
    EXPECT_TRUE(userBubbles().empty());
    undo.undo();
    ASSERT_EQ(activity->markers().size(), 1u);
    // The same object and not a copy, which is why its title is still there after the undo.
    EXPECT_EQ(activity->markers().front(), marker);
    EXPECT_EQ(marker->title(), QStringLiteral("Bridge"));
    EXPECT_EQ(userBubbles().size(), 1u);
    undo.redo();
    EXPECT_TRUE(activity->markers().empty());
    // The redo had removed the marker again, so this puts it back and the second undo takes away
    // its addition. The count goes 0, 1, 0.
    undo.undo();
    undo.undo(); // the addition
    EXPECT_TRUE(activity->markers().empty());
    EXPECT_TRUE(userBubbles().empty());
    pane.setFilterDelegate(nullptr);
}
