/*
 * Exercises the map controller as a whole: which controls it shows, how it fits places and follows
 * the current location, when it holds work back and whom it notifies. A fixture supplies the
 * controller with its map, preferences and recording delegates; a test changes a preference or
 * calls the controller, then reads the result from the map, the overlays or the recorded events.
 * Where animations or timeouts matter, a SteppedClock is advanced by hand, so the order of calls
 * and advances is part of the test.
 */
#include "BRFramework/map/BRMapController.h"

#include "BRFramework/map/BRMapButton.h"
#include "BRFramework/map/BRMapCurrentLocationBeacon.h"
#include "BRFramework/map/BRMapPlacesController.h"
#include "BRFramework/map/BRMapRulerOverlay.h"
#include "BRFramework/map/BRMapTileLayerController.h"
#include "MapControllerTestSupport.h"
#include "platform/layers/Layer.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

using maptest::ControllerFixture;
using platform::Point;
using testsupport::SteppedClock;

namespace {

// The points are view positions turned into coordinates by the map as it stands now, so the places
// are in view at the time of the call; a later zoom or pan moves them.
std::vector<BRMapPlacePtr> somePlaces(BRMapController& controller)
{
    std::vector<BRMapPlacePtr> places;
    for (double x : {100.0, 300.0, 500.0}) {
        auto coordinate = controller.map()->coordinateAtPoint({x, 300});
        places.push_back(controller.makePlaceAtCoordinate(coordinate, BRMapExtents::fiveHundretMeterPointExtents(*coordinate),
                                                          QStringLiteral("P"), std::nullopt, std::make_shared<int>(0)));
    }
    return places;
}

} // namespace

TEST(BRMapControllerTest, AttributionIsShownWhereverTilesAre)
{
    // Departs on purpose from a recorder mode without attribution: the tile servers' terms ask for it.
    auto settings = maptest::preferences();
    // The mode is set before the fixture builds its controller from these settings.
    settings->setRecorderMode(true);
    ControllerFixture recorder(settings);
    EXPECT_FALSE(recorder.controller->configurationButton());
    EXPECT_FALSE(recorder.controller->zoomControl());
    const auto& attribution = recorder.controller->copyrightOverlay();
    ASSERT_TRUE(attribution);
    EXPECT_FALSE(attribution->text().isEmpty());
    EXPECT_FALSE(attribution->isHidden());
    EXPECT_EQ(attribution->rulerSize(), platform::Size()); // the text without the ruler

    // Hidden controls (offscreen pictures) leave the attribution and its ruler in place.
    ControllerFixture normal;
    normal.controller->setControlsHidden(true, false);
    EXPECT_TRUE(normal.controller->zoomControl()->isOffScreen());
    EXPECT_TRUE(normal.controller->configurationButton()->isOffScreen());
    EXPECT_FALSE(normal.controller->copyrightOverlay()->isHidden());
    EXPECT_GT(normal.controller->copyrightOverlay()->rulerSize().width, 0);
    // The view is 800 points wide and y grows upwards, so a right edge at 800 and a lower edge at
    // 0 mean the bottom right corner.
    EXPECT_EQ(normal.controller->copyrightOverlay()->layerFrame().maxX(), 800); // bottom right
    EXPECT_EQ(normal.controller->copyrightOverlay()->layerFrame().minY(), 0);
}

TEST(BRMapControllerTest, FittingWaitsForAViewSize)
{
    ControllerFixture f(maptest::preferences(), {0, 0});
    const double zoom = f.map().zoom();
    auto extents = BRMapExtents::mapExtentsWithSouthWest(BRMapCoordinate::mapCoordinateWithLatitude(46, 7, 0),
                                                         BRMapCoordinate::mapCoordinateWithLatitude(47, 8, 0));
    // Without a view size the call leaves the zoom alone. The test asks again once there is a
    // frame, so it does not depend on the first request being remembered.
    f.controller->zoomToExtents(*extents, false, 0);
    EXPECT_EQ(f.map().zoom(), zoom);
    f.controller->setFrame({0, 0, 800, 600});
    f.controller->zoomToExtents(*extents, false, 0);
    EXPECT_NE(f.map().zoom(), zoom);
}

TEST(BRMapControllerTest, ZoomAllFitsThePlacesWithTheAskedAnimation)
{
    // Declared before the fixture, so it is destroyed after it and outlives the animations the
    // controller runs.
    SteppedClock clock;
    ControllerFixture f;
    const auto before = f.map().pixelBounds();
    EXPECT_FALSE(f.controller->zoomAllWithOption(0)); // nothing to fit
    EXPECT_EQ(f.map().pixelBounds(), before);
    EXPECT_FALSE(f.map().isAnimating());

    f.controller->setPlaces(somePlaces(*f.controller), false);
    // Zooming far out first gives the fit something to do: reaching 9 or more below can then only
    // come from zoomAllWithOption.
    f.map().zoomToNonAnimatedly(4);
    // With the preference on, a missing animation in the next call must be the work of option 4
    // and not of the settings.
    ASSERT_TRUE(f.preferences->animateZoomToPlaces());
    EXPECT_TRUE(f.controller->zoomAllWithOption(4)); // animation forbidden
    EXPECT_FALSE(f.map().isAnimating());
    EXPECT_GE(f.map().zoom(), 9);
    // Out again, since a map that already fits the places might have nothing to animate.
    f.map().zoomToNonAnimatedly(4);
    EXPECT_TRUE(f.controller->zoomAllWithOption(2));
    EXPECT_TRUE(f.map().isAnimating());
}

TEST(BRMapControllerTest, PlacesSetDuringAPanWaitForItsEnd)
{
    SteppedClock clock;
    ControllerFixture f;
    // The animated pan raises the performance mode to 1 until it ends, and places set in that time
    // are held as pending.
    f.map().offsetByPixel(400, 0, true);
    ASSERT_EQ(f.preferences->performanceMode(), 1);
    f.controller->setPlaces(somePlaces(*f.controller), false);
    EXPECT_TRUE(f.controller->hasPendingPlaces());
    EXPECT_FALSE(f.controller->placesController().hasPlaces());
    // Two seconds outlast the pan. Its end alone must hand over the three pending places, as
    // nothing else is called here.
    clock.advance(2.0);
    EXPECT_EQ(f.preferences->performanceMode(), 0);
    EXPECT_FALSE(f.controller->hasPendingPlaces());
    EXPECT_EQ(f.controller->placesController().allPlaces().size(), 3u);
}

TEST(BRMapControllerTest, TheFirstLocationJumpsThereAndLaterOnesPanOnlyWhenLeavingTheView)
{
    SteppedClock clock;
    ControllerFixture f;
    const auto here = BRMapCoordinate::mapCoordinateWithLatitude(47.37, 8.54, 0);
    f.preferences->setCurrentLocation(here);
    ASSERT_TRUE(f.controller->currentLocationBeacon());
    EXPECT_EQ(f.map().zoom(), 14);
    // The first location comes to the middle of the 800 by 600 view, which is (400, 300).
    const Point centre = f.map().devicePointForCoordinate(*here);
    EXPECT_NEAR(centre.x, 400, 1);
    EXPECT_NEAR(centre.y, 300, 1);

    const auto origin = f.map().pixelOrigin();
    // This point is 50 right of the middle and 20 above it, still well inside the view, so the map
    // must stay where it is.
    f.preferences->setCurrentLocation(f.map().coordinateAtPoint({450, 320}));
    clock.advance(2.0);
    EXPECT_EQ(f.map().pixelOrigin(), origin);
    // An x of 1400 lies 600 points beyond the right edge. The coordinate is taken before the pan,
    // because the same view point names another place afterwards.
    const auto away = f.map().coordinateAtPoint({1400, 300});
    f.preferences->setCurrentLocation(away);
    clock.advance(2.0);
    EXPECT_NE(f.map().pixelOrigin(), origin);
    const Point shown = f.map().devicePointForCoordinate(*away);
    EXPECT_LT(shown.x, 800);
    // The beacon's layer is centred on its frame's origin, the rounded point of the location.
    const Point dot = f.controller->currentLocationBeacon()->layerFrame().origin;
    EXPECT_NEAR(dot.x, shown.x, 1);

    f.preferences->setCurrentLocation(nullptr);
    EXPECT_FALSE(f.controller->currentLocationBeacon());
}

// Timeline: the first message comes at 0 s and the second at 0.05 + 1.45 = 1.5 s, which moves the
// end from 2.0 to 3.5 s. The checks at 3.4 and 3.6 s lie on either side of it.
TEST(BRMapControllerTest, ASecondStatusMessageKeepsTheOverlayAndRestartsItsTimeout)
{
    SteppedClock clock;
    ControllerFixture f;
    f.controller->showStatusMessage(QStringLiteral("Loading"), 2.0);
    const auto overlay = f.controller->statusMessageOverlay();
    ASSERT_TRUE(overlay);
    clock.advance(0.05);
    EXPECT_FALSE(overlay->isOffScreen());
    clock.advance(1.45);
    f.controller->showStatusMessage(QStringLiteral("Still loading"), 2.0);
    // The same object must be reused with new text; a second overlay would leave the first on
    // screen with its own timeout.
    EXPECT_EQ(f.controller->statusMessageOverlay(), overlay);
    EXPECT_EQ(overlay->text(), QStringLiteral("Still loading"));
    clock.advance(1.9);
    EXPECT_FALSE(overlay->isOffScreen()); // 3.4 s after the first: the first timeout was cancelled
    clock.advance(0.2);
    EXPECT_TRUE(overlay->isOffScreen());
}

TEST(BRMapControllerTest, ABoundsChangeMovesOverlaysPlacesAndTilesInOneQuietTransaction)
{
    SteppedClock clock;
    ControllerFixture f;
    f.controller->setPlaces(somePlaces(*f.controller), false);
    const auto place = f.controller->placesController().allPlaces().front();
    ASSERT_TRUE(place->isVisibleOnMap());
    const Point before = place->marker()->layerFrame().origin;
    maptest::RecordingDelegate host;
    // Set only after the places are, so that the events recorded are those of the offset alone.
    f.controller->setMapUpdateDelegate(&host);
    f.map().offsetByPixel(30, 0);
    EXPECT_EQ(host.events, QStringList({"willUpdate", "changed(1,0)", "didUpdate"}));
    // Moving the map's origin 30 to the right shifts what is drawn 30 to the left. The empty list
    // of animation keys shows that the marker jumps along with the map instead of gliding after
    // it.
    EXPECT_EQ(place->marker()->layerFrame().origin.x, before.x - 30);
    EXPECT_TRUE(place->marker()->layer()->animationKeys().empty());
    EXPECT_GT(f.controller->tileLayerController().shownLayerCount(), 0u);
    // The delegate is declared after the fixture and so is destroyed first; clearing it keeps the
    // controller from holding a pointer to a dead object.
    f.controller->setMapUpdateDelegate(nullptr);
}

TEST(BRMapControllerTest, ClicksGoOnlyToTheMapsOwnDelegate)
{
    // Two controllers live side by side, so state shared between them would show up as an event or
    // an anchor in b.
    ControllerFixture a, b;
    using platform::InputEventType;
    a.controller->handleEvent(maptest::mouse(InputEventType::MouseDown, {300, 200}));
    a.controller->handleEvent(maptest::mouse(InputEventType::MouseUp, {300, 200}));
    EXPECT_EQ(a.interaction.events, QStringList({"coordinate(300,200)"}));
    EXPECT_TRUE(b.interaction.events.isEmpty());
    // The configuration button opens the popover through this controller's own view.
    const platform::Rect button = a.controller->configurationButton()->visibleFrame();
    const Point p{button.midX(), button.midY()};
    a.controller->handleEvent(maptest::mouse(InputEventType::MouseDown, p));
    a.controller->handleEvent(maptest::mouse(InputEventType::MouseUp, p));
    ASSERT_EQ(a.owner.anchors.size(), 1u);
    EXPECT_EQ(a.owner.anchors.front(), button);
    EXPECT_TRUE(b.owner.anchors.empty());
    EXPECT_FALSE(a.controller->configurationButton()->isPressed());
}
