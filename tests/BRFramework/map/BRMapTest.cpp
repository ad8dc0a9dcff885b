/*
 * Checks the map's zoom levels, projections, fitting, panning, animations and notices to its
 * delegate. Most tests build a map of a given pixel size, change its zoom, origin or bounds, and
 * compare the resulting state and the recorded events with values worked out by hand. Where
 * movement is animated, a stepped clock is created before the map and moved by exact amounts, so
 * that states during and at the end of an animation can be checked. View points, world pixels at
 * the current scale and coordinates are converted into each other throughout.
 */
#include "BRFramework/map/BRMap.h"

#include "BRFramework/controls/BRValueAnimation.h"
#include "BRFramework/map/tiles/BRMapTileCache.h"
#include "MapTestSupport.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::Point;
using testsupport::SteppedClock;

namespace {

// The size is given before the zoom because it sets the least zoom: a request below it is raised
// until the world fills the view. For 800 pixels that is about 1.64, so the default of 3 is kept.
std::shared_ptr<BRMap> makeMap(double width = 800, double height = 600, double zoom = 3)
{
    auto map = std::make_shared<BRMap>(maptest::preferences(), BRMapPixelBounds{{0, 0}, {width, height}});
    map->setZoom(zoom);
    return map;
}

} // namespace

TEST(BRMapTest, FractionalZoomGivesTheTileLevelTileSizeAndScale)
{
    // The zoom rounds to a tile level, halves going up, and the tile size makes up the difference
    // in whole pixels. For 3.4 the level is 3 and 256 · 1.4 rounds to 358, so the scale is 358 · 8
    // = 2864. For 3.6 the level is 4 and 256 · 1.6 / 2 rounds to 205, giving 205 · 16 = 3280.
    struct Case {
        double zoom;
        long effectiveZoom;
        double tileSize;
        double scale;
    } cases[] = {{3.4, 3, 358, 2864}, {3.6, 4, 205, 3280}, {3.0, 3, 256, 2048}, {3.5, 4, 192, 3072}, {0.0, 0, 256, 256}};
    for (const Case& c : cases) {
        // At 200 pixels the view is smaller than the world at level 0, so even zoom 0 is taken as
        // given.
        auto map = makeMap(200, 200, c.zoom);
        EXPECT_EQ(map->effectiveZoom(), c.effectiveZoom) << c.zoom;
        EXPECT_EQ(map->effectiveTileSize(), c.tileSize) << c.zoom;
        EXPECT_EQ(BRMap::scaleFromZoom(c.zoom), c.scale) << c.zoom;
        EXPECT_EQ(map->currentScale(), c.scale) << c.zoom;
    }
}

TEST(BRMapTest, SetZoomSnapsToWholeLevelsAndNeverShowsLessThanTheWorld)
{
    auto map = makeMap(1000, 600, 3);
    maptest::RecordingDelegate delegate;
    map->setDelegate(&delegate);
    // Close enough to 7 to be taken as the whole level.
    map->setZoom(6.995);
    EXPECT_EQ(map->zoom(), 7.0);
    map->setZoom(2);
    EXPECT_EQ(map->zoom(), 2.0);
    // The longer side decides: at zoom 1 the world is 512 pixels wide, less than the 1000 of the
    // view, so the zoom is raised to log2(1000 / 256). Zoom 2 above, with 1024 pixels, was still
    // enough.
    map->setZoom(1);
    EXPECT_NEAR(map->zoom(), 1.966, 0.001);
    EXPECT_DOUBLE_EQ(map->zoom(), std::log2(1000.0 / 256.0));
    map->setZoom(0.5); // the same least zoom again: not announced
    EXPECT_EQ(delegate.events, QStringList({"zoom", "zoom", "zoom"}));
    // The delegate is declared after the map and so is destroyed first; detaching it keeps the map
    // from holding a dangling pointer.
    map->setDelegate(nullptr);
}

TEST(BRMapTest, ProjectionsClampThePolesAndRoundTrip)
{
    const BRMapProjectionSphericalMercator spherical;
    // Mercator's y grows without limit towards the pole, so latitudes beyond the edge are clamped
    // before projecting. 89° and the edge latitude must therefore give exactly the same point.
    const Point pole = spherical.project(BRMapCoordinate(89, 10, 0));
    const Point edge = spherical.project(BRMapCoordinate(85.0511287798, 10, 0));
    EXPECT_EQ(pole.x, edge.x);
    EXPECT_EQ(pole.y, edge.y);

    // The top edge of the world in pixels unprojects to the clamp latitude.
    auto map = makeMap(256, 256, 0);
    EXPECT_NEAR(map->pointToLatLng({128, 0}, 256, true)->latitude(), 85.0511287798, 1e-9);
    EXPECT_NEAR(map->latLngToPoint(BRMapCoordinate(89, 0, 0), 256).y, 0.0, 1e-9);

    const BRMapProjectionMercator ellipsoidal;
    // The samples stay within this projection's own limit of about 85.084°, which differs from the
    // spherical one; beyond it the clamp would prevent a round trip.
    for (const double latitude : {-80.0, -33.3, 0.0, 47.5, 84.0}) {
        const auto back = ellipsoidal.unproject(ellipsoidal.project(BRMapCoordinate(latitude, 8.5, 0)), false);
        EXPECT_NEAR(back->latitude(), latitude, 1e-6) << latitude;
        EXPECT_NEAR(back->longitude(), 8.5, 1e-9);
    }
    EXPECT_NEAR(ellipsoidal.project(BRMapCoordinate(89, 0, 0)).y,
                ellipsoidal.project(BRMapCoordinate(85.0840591556, 0, 0)).y, 1e-6);

    // The written-out conversion of the track drawer gives the same view points.
    map->setZoom(5.3);
    map->setPixelOrigin({1200, 900});
    for (const double latitude : {-60.0, 0.0, 46.9, 89.0}) {
        // Two equal coordinates are used because the fast conversion also stores its result in the
        // coordinate it is given, as the last check of the loop shows. Sharing one object could
        // hide a difference between the two. The latitude of 89° covers the clamp in the fast
        // version too.
        BRMapCoordinate a(latitude, 7.4, 0), b(latitude, 7.4, 0);
        const Point slow = map->setMapPointToDevicePointForCoordinate(a, map->currentScale());
        const Point fast = map->fastMapPointToDevicePointForCoordinate(b, map->currentScale());
        EXPECT_NEAR(slow.x, fast.x, 1e-9);
        EXPECT_NEAR(slow.y, fast.y, 1e-9);
        EXPECT_EQ(b.mapPoint().x, fast.x);
    }
}

TEST(BRMapTest, FittingLandsOnTheHighestWholeLevelThatHoldsTheExtents)
{
    auto map = makeMap(800, 600, 3);
    const BRMapExtents tiny(BRMapCoordinate::mapCoordinateWithLatitude(46.95, 7.44, 0),
                            BRMapCoordinate::mapCoordinateWithLatitude(46.9500001, 7.4400001, 0));
    // Extents this small would fit at far deeper levels, so the result shows the upper limit of
    // 19.
    EXPECT_EQ(map->zoomForExtents(tiny, false), 19.0);
    const BRMapExtents world(BRMapCoordinate::mapCoordinateWithLatitude(-80, -170, 0),
                             BRMapCoordinate::mapCoordinateWithLatitude(80, 170, 0));
    // The extents cover 340 of 360 degrees, about 484 pixels at level 1 and 967 at level 2. The
    // second is too wide for 800, so level 1 remains; the 300 pixel map below cannot hold even
    // that.
    EXPECT_EQ(map->zoomForExtents(world, false), 1.0);
    EXPECT_EQ(makeMap(300, 300, 3)->zoomForExtents(world, false), 0.0); // too wide even at level 1
    // About 0.1° square around Bern: at level 12 it spans ~291 × 416 px, at 13 more than 600 high.
    const BRMapExtents town(BRMapCoordinate::mapCoordinateWithLatitude(46.9, 7.4, 0),
                            BRMapCoordinate::mapCoordinateWithLatitude(47.0, 7.5, 0));
    EXPECT_EQ(map->zoomForExtents(town, false), 12.0);
    EXPECT_EQ(map->zoomForExtents(town, true), 14.0); // 1165 × 1708 px: the first level filling 800 × 600
    // The flag changes the question from the last level that fits inside the view to the first
    // that covers it. Level 2 does so with about 967 × 794 pixels.
    EXPECT_EQ(map->zoomForExtents(world, true), 2.0);
    map->fitExtents(town, false);
    EXPECT_EQ(map->zoom(), 12.0);
    EXPECT_NEAR(map->center(true, true)->latitude(), 46.95, 0.002);
}

TEST(BRMapTest, ZoomStepsGoToTheNextWholeLevelAndNeverDownToZero)
{
    // A zoom close to a whole level counts as that level. So 5.05 steps down to 4, not 5, and 5.95
    // steps up to 7, not 6, which avoids steps too small to notice. From 5.5 the next whole level
    // on either side is taken, and direction 0 gives 0.
    struct Case {
        double zoom;
        int direction;
        double expected;
    } cases[] = {{5.05, 1, 6}, {5.05, -1, 4}, {5.5, 1, 6}, {5.5, -1, 5}, {1.0, -1, 0}, {5.95, 1, 7}, {5.0, 0, 0}};
    for (const Case& c : cases) {
        auto map = makeMap(256, 256, c.zoom);
        EXPECT_EQ(map->newZoomWithDirection(c.direction), c.expected) << c.zoom << " " << c.direction;
    }
    auto map = makeMap(256, 256, 1.0);
    maptest::RecordingDelegate delegate;
    map->setDelegate(&delegate);
    // The step would lead to level 0, which a 256 pixel view could show, yet the map stays as it
    // is: no animation starts and no event is sent.
    map->zoomOut();
    EXPECT_FALSE(map->isAnimating());
    EXPECT_TRUE(delegate.events.isEmpty());
    map->setDelegate(nullptr);
}

TEST(BRMapTest, SmallPansApplyAtOnceAndLongerOnesAnimateForTheirDuration)
{
    SteppedClock clock;
    auto map = makeMap(800, 600, 4);
    // At zoom 4 the world is 4096 pixels wide, so none of the pans below reaches an edge where it
    // would be clamped.
    map->setPixelOrigin({1000, 1000});
    maptest::RecordingDelegate delegate;
    map->setDelegate(&delegate);

    map->offsetByPixel(1, 2, true);
    EXPECT_EQ(map->pixelOrigin(), (Point{1001, 1002}));
    EXPECT_FALSE(map->isAnimating());
    EXPECT_FALSE(delegate.events.contains("willStart(1)"));

    delegate.events.clear();
    map->offsetByPixel(300, 0, true);
    EXPECT_EQ(delegate.events.value(0), "willStart(1)");
    ASSERT_TRUE(map->isAnimating());
    EXPECT_DOUBLE_EQ(map->valueAnimation()->duration(), 0.25); // 0.5 · 300/800 raised to 0.25
    // The final origin confirms this: 1001 + 300 = 1301, without the further 50.
    map->offsetByPixel(50, 0, true); // ignored while one runs
    clock.advance(0.125);
    EXPECT_GT(map->pixelOrigin().x, 1001);
    EXPECT_LT(map->pixelOrigin().x, 1301);
    // Positions on the way are rounded to whole pixels as well, not just the last one.
    EXPECT_EQ(map->pixelOrigin().x, std::round(map->pixelOrigin().x));
    // The clock now stands at 0.2499 of 0.25 seconds, so the animation must still be running; the
    // next step reaches the end exactly.
    clock.advance(0.1249);
    EXPECT_TRUE(map->isAnimating());
    clock.advance(0.0001);
    EXPECT_EQ(map->pixelOrigin(), (Point{1301, 1002}));
    EXPECT_FALSE(map->isAnimating());
    EXPECT_EQ(delegate.events.last(), "didEnd");
    map->setDelegate(nullptr);
}

TEST(BRMapTest, AFitFarAwayPullsOutToTheCombinedZoomWithTwiceTheDuration)
{
    SteppedClock clock;
    auto map = makeMap(800, 600, 12);
    map->centerTo(BRMapCoordinate(46.95, 7.45, 0)); // Bern
    maptest::RecordingDelegate delegate;
    map->setDelegate(&delegate);
    // Zurich, about 95 km away; it fits at level 12 too.
    const BRMapExtents zurich(BRMapCoordinate::mapCoordinateWithLatitude(47.33, 8.5, 0),
                              BRMapCoordinate::mapCoordinateWithLatitude(47.42, 8.6, 0));
    // The corners of the current view and of the target together give extents that hold both
    // places. The level at which these fit is the one the animation should pull out to.
    const BRMapCoordinatePtr both[] = {map->contentLayoutRectExtents()->southWest(),
                                       map->contentLayoutRectExtents()->northEast(), zurich.southWest(),
                                       zurich.northEast()};
    const double combined = map->zoomForExtents(*BRMapExtents::mapExtentsWithTrack(both), false);
    // The checks below rely on this level, so the test stops here if it is another.
    ASSERT_EQ(combined, 9.0);

    map->fitExtents(zurich, true);
    EXPECT_EQ(delegate.events.value(0), "willStart(2)");
    ASSERT_TRUE(map->isAnimating());
    EXPECT_DOUBLE_EQ(map->valueAnimation()->duration(), 0.7);
    clock.advance(0.35); // half-way: out at the pull-out level
    // The zoom runs from 12 out to 9 and back to 12, with its lowest value at half of the 0.7
    // seconds.
    EXPECT_NEAR(map->zoom(), 9.0, 1e-6);
    clock.advance(0.3499);
    EXPECT_TRUE(map->isAnimating());
    EXPECT_GT(map->zoom(), 11.9);
    clock.advance(0.0001);
    EXPECT_FALSE(map->isAnimating());
    EXPECT_EQ(map->zoom(), 12.0);
    EXPECT_NEAR(map->center(true, true)->latitude(), zurich.center()->latitude(), 0.001);
    EXPECT_NEAR(map->center(true, true)->longitude(), zurich.center()->longitude(), 0.001);
    EXPECT_EQ(delegate.events.last(), "didEnd");

    // The pull-out never goes below minimumPulloutZoomFactor (4): from Bern to Sydney.
    const BRMapExtents sydney(BRMapCoordinate::mapCoordinateWithLatitude(-33.95, 151.1, 0),
                              BRMapCoordinate::mapCoordinateWithLatitude(-33.85, 151.3, 0));
    map->fitExtents(sydney, true);
    clock.advance(0.35);
    EXPECT_NEAR(map->zoom(), 4.0, 1e-6);
    // Lets the second half run out, so that the animation has ended before the delegate is
    // detached.
    clock.advance(0.35);
    map->setDelegate(nullptr);
}

TEST(BRMapTest, BoundsChangesAreAnnouncedOnceInOrderAndUnchangedOnesNotAtAll)
{
    auto map = makeMap(800, 600, 4); // world 4096 px
    maptest::RecordingDelegate delegate;
    map->setDelegate(&delegate);

    // None of these three calls may cause an event: the first repeats the current bounds, the
    // second has no width, and the third equals the current bounds once its origin is clamped.
    map->setPixelBounds({{0, 0}, {800, 600}});
    map->setPixelBounds({{0, 0}, {0, 500}});
    map->setPixelBounds({{-30, -5}, {800, 600}}); // clamped back to (0, 0)
    EXPECT_TRUE(delegate.events.isEmpty());

    map->setPixelBounds({{100, 50}, {800, 600}});
    // The second number in the event tells whether the size changed. It is 0 here, where just the
    // origin moves, and 1 below, where the width also goes from 800 to 900.
    EXPECT_EQ(delegate.events, QStringList({"willUpdate", "changed(1,0)", "didUpdate"}));
    delegate.events.clear();
    map->setPixelBounds({{5000, 5000}, {900, 600}});
    // The origin is limited so that the view ends at the edge of the world, here at 3196 and 3496.
    EXPECT_EQ(map->pixelBounds(), (BRMapPixelBounds{{4096 - 900, 4096 - 600}, {900, 600}}));
    EXPECT_EQ(delegate.events, QStringList({"willUpdate", "changed(1,1)", "didUpdate"}));

    delegate.events.clear();
    // An empty content rect stands for the whole view. That is already in force, so nothing is
    // announced.
    map->setContentLayoutRect({{0, 0}, {0, 0}});
    EXPECT_TRUE(delegate.events.isEmpty());
    EXPECT_EQ(map->contentLayoutRect(), (platform::Rect{{0, 0}, {900, 600}}));
    map->setContentLayoutRect({{100, 0}, {800, 500}});
    EXPECT_EQ(delegate.events, QStringList({"contentRect"}));
    map->setDelegate(nullptr);
}

TEST(BRMapTest, CentringAndPinnedZoomKeepTheirCoordinateInPlace)
{
    auto map = makeMap(800, 600, 10);
    const BRMapCoordinate bern(46.95, 7.45, 0);
    map->centerTo(bern);
    EXPECT_NEAR(map->center(true, false)->latitude(), 46.95, 0.001);
    // The view is 800 × 600, so its centre is (400, 300). The tolerance of half a point allows for
    // origins on whole pixels.
    const Point viewCentre = map->devicePointForCoordinate(bern);
    EXPECT_NEAR(viewCentre.x, 400, 0.5);
    EXPECT_NEAR(viewCentre.y, 300, 0.5);

    // A content rect covering the left half (view space): the coordinate goes to its centre.
    map->setContentLayoutRect({{0, 0}, {400, 600}});
    map->centerContentLayoutRectTo(bern);
    EXPECT_NEAR(map->devicePointForCoordinate(bern).x, 200, 1.0);
    // With the second argument true the centre is that of the content rect; the check before the
    // rect was set passed false.
    EXPECT_NEAR(map->center(true, true)->longitude(), 7.45, 0.001);

    const Point pin{120, 450};
    // The coordinate under the pin is read before zooming, since the same view point means another
    // place once scale and origin have changed.
    const BRMapCoordinatePtr pinned = map->coordinateAtPoint(pin);
    map->zoomTo(11.5, pin, false);
    EXPECT_EQ(map->zoom(), 11.5);
    const Point after = map->devicePointForCoordinate(*pinned);
    EXPECT_NEAR(after.x, pin.x, 1.0);
    EXPECT_NEAR(after.y, pin.y, 1.0);
    map->zoomTo(25, pin, false); // clamped to 19
    EXPECT_EQ(map->zoom(), 19.0);
}

TEST(BRMapTest, AutozoomStepsUntilStoppedAndThenEasesOut)
{
    SteppedClock clock;
    auto map = makeMap(800, 600, 8);
    maptest::RecordingDelegate delegate;
    map->setDelegate(&delegate);
    map->startAutozoomWithDelta(0.5); // outside ±0.35: ignored
    EXPECT_FALSE(map->isAutozooming());
    // Each step adds the delta to the zoom over 0.15 seconds, so two steps lead from 8 to 8.4. The
    // start is announced once for the whole run, not for every step.
    map->startAutozoomWithDelta(0.2);
    EXPECT_TRUE(map->isAutozooming());
    clock.advance(0.15);
    EXPECT_NEAR(map->zoom(), 8.2, 1e-6);
    clock.advance(0.15);
    EXPECT_NEAR(map->zoom(), 8.4, 1e-6);
    EXPECT_EQ(delegate.events.count("willStart(2)"), 1);
    // Stopping does not cut off the step in progress. It ends at 8.6, and the closing step adds
    // another 0.2, which gives the 8.8 expected below.
    map->stopAutozoom();
    clock.advance(0.15); // the running step ends; the last one eases out over 0.5 s
    EXPECT_FALSE(map->isAutozooming());
    clock.advance(0.5);
    EXPECT_FALSE(map->isAnimating());
    EXPECT_NEAR(map->zoom(), 8.8, 1e-6);
    EXPECT_EQ(map->autozoomDelta(), 0.0);
    EXPECT_EQ(delegate.events.last(), "didEnd");
    map->setDelegate(nullptr);
}

TEST(BRMapTest, FollowingPansBringExtentsAndCoordinatesIntoView)
{
    SteppedClock clock;
    auto map = makeMap(800, 600, 10);
    // At zoom 10 the world is 262,144 pixels wide, so this origin leaves room on all sides and no
    // pan is clamped.
    map->setPixelOrigin({100000, 100000});
    // The result depends on the origin at the time of the call, so coordinates are taken before
    // the pan they are meant to test.
    const auto at = [&](double x, double y) { return map->coordinateAtPoint({x, y}); };

    // A coordinate 200 points right of the view ends at three quarters of the inset view.
    const BRMapCoordinatePtr beyond = at(1000, 300);
    map->ensureCoordinateVisible(*beyond);
    clock.advance(1.0);
    // The view inset by 10 points on both sides is 780 wide, and three quarters of that from its
    // left edge is 595. The vertical position was already visible and must not change.
    EXPECT_NEAR(map->devicePointForCoordinate(*beyond).x, 10 + 0.75 * 780, 1.0);
    EXPECT_NEAR(map->devicePointForCoordinate(*beyond).y, 300, 1.0);
    map->ensureCoordinateVisible(*beyond); // inside now: nothing moves
    EXPECT_FALSE(map->isAnimating());

    // Extents 100 points wide beyond the right edge: the shorter move puts their right edge 20
    // points inside; extents inside stay where they are.
    const BRMapExtents right(at(900, 250), at(1000, 350));
    // The right edge lies at 1000 and has to come to 800 - 20 = 780, a move of 220 points.
    map->panToExtents(right);
    clock.advance(1.0);
    EXPECT_NEAR(map->devicePointForCoordinate(*right.northEast()).x, 780, 1.0);
    const Point before = map->pixelOrigin();
    // Extents already in view must not be centred or moved at all, so the origin is compared
    // exactly.
    map->panToExtents(BRMapExtents(at(300, 200), at(400, 300)));
    EXPECT_EQ(map->pixelOrigin(), before);
    EXPECT_FALSE(map->isAnimating());
}
