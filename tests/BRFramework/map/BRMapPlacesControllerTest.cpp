/*
 * Tests how a places controller turns places into markers on a map: revealing them in batches,
 * recognising them again, clustering near ones and finding the objects behind a click.
 * PlacesFixture makes places from view points, and revealPlaces then decides which of them are
 * shown. A cluster is shown by the marker of its first place while its other members stay hidden,
 * so the tests count visible places rather than layers. The map must have its zoom and centre
 * before a place is made, because view points are converted to coordinates through it.
 */
#include "BRFramework/map/BRMapPlacesController.h"

#include "BRFramework/map/BRMap.h"
#include "MapTestSupport.h"
#include "platform/layers/Layer.h"
#include "support/SteppedClock.h"

#include "support/TestColors.h"

#include <gtest/gtest.h>

using platform::Color;
using platform::Point;
using testsupport::SteppedClock;

namespace {

using testsupport::kRed;
using testsupport::kGreen;

// The controller is declared last because its initializer uses the three members above it.
struct PlacesFixture {
    BRMapPreferencesPtr preferences = maptest::preferences();
    std::shared_ptr<BRMap> map = std::make_shared<BRMap>(preferences, BRMapPixelBounds{{0, 0}, {800, 600}});
    platform::LayerPtr layer = platform::Layer::layer();
    BRMapPlacesController controller{nullptr, map, preferences, layer};

    PlacesFixture()
    {
        map->setZoom(10);
        map->centerTo(*BRMapCoordinate::mapCoordinateWithLatitude(46.95, 7.45, 0));
    }
    // A new place at a view point, standing for a new object.
    BRMapPlacePtr placeAt(Point p, std::optional<Color> color = std::nullopt, std::shared_ptr<void> object = nullptr)
    {
        // Places are told apart by the identity of their object, so a fresh allocation makes each
        // call without an object yield a new place, even at the same point.
        if (!object) object = std::make_shared<int>(0);
        auto coordinate = map->coordinateAtPoint(p);
        return controller.makePlaceAtCoordinate(coordinate, BRMapExtents::fiveHundretMeterPointExtents(*coordinate),
                                                QStringLiteral("P"), color, object);
    }
    // Places on a grid 60 points apart, far from each other's clusters.
    std::vector<BRMapPlacePtr> spreadPlaces(int count)
    {
        std::vector<BRMapPlacePtr> places;
        // Nine places to a row, 80 points apart, with rows 100 points apart. The 45th place has i
        // = 44, column 8 and row 4, and lands at (680, 440), still inside the 800 × 600 view.
        for (int i = 0; i < count; ++i) places.push_back(placeAt({40.0 + (i % 9) * 80, 40.0 + (i / 9) * 100}));
        return places;
    }
    size_t visibleCount() const
    {
        size_t n = 0;
        for (const auto& place : controller.allPlaces()) n += place->isVisibleOnMap();
        return n;
    }
    size_t animatingCount() const
    {
        size_t n = 0;
        for (const auto& place : controller.allPlaces())
            n += place->marker() && place->marker()->activationAnimationIsRunning();
        return n;
    }
};

} // namespace

TEST(BRMapPlacesControllerTest, NewPlacesAreRevealedInBatchesOrAllAtOnce)
{
    SteppedClock clock;
    PlacesFixture f;
    // An animated reveal shows nothing at once. 45 / 20 = 2.25 is rounded up to batches of 3, and
    // with one batch every 0.05 s the 15th completes the set after 0.75 s.
    f.controller.revealPlaces(f.spreadPlaces(45), *f.map->extents(), true);
    EXPECT_EQ(f.controller.numberOfPlacesToRevealAtOnce(), 3); // ceil(45 / 20)
    EXPECT_EQ(f.visibleCount(), 0u);
    for (size_t step = 1; step <= 15; ++step) {
        clock.advance(0.05);
        EXPECT_EQ(f.visibleCount(), 3 * step) << step;
    }
    // Each batch grows in 0.35 s and shrinks back in 0.35 s.
    ASSERT_EQ(f.controller.allPlaces().size(), 45u);
    // The last place belongs to the batch that has only just appeared, so its animation is the
    // last to end.
    const auto& last = f.controller.allPlaces().back()->marker();
    ASSERT_TRUE(last);
    // 0.3 s is still within the 0.7 s of growing and shrinking; the next step brings it to 0.8 s,
    // past the end.
    clock.advance(0.3);
    EXPECT_TRUE(last->activationAnimationIsRunning());
    clock.advance(0.5);
    EXPECT_FALSE(last->activationAnimationIsRunning());
    EXPECT_EQ(f.animatingCount(), 0u);

    // Without animation the same 45 places are visible when the call returns, and no marker runs
    // its activation animation.
    PlacesFixture g;
    g.controller.revealPlaces(g.spreadPlaces(45), *g.map->extents(), false);
    EXPECT_EQ(g.visibleCount(), 45u);
    EXPECT_EQ(g.animatingCount(), 0u);
}

TEST(BRMapPlacesControllerTest, PlacesAreKnownByTheIdentityOfTheirObjects)
{
    PlacesFixture f;
    auto object = std::make_shared<QString>(QStringLiteral("run"));
    auto place = f.placeAt({100, 100}, kRed, object);
    f.controller.revealPlaces({place}, *f.map->extents(), false);
    // Kept as a copy of the pointer, so that the later comparison is with the marker of the first
    // reveal.
    const auto marker = place->marker();
    ASSERT_TRUE(marker);

    // The same object again: the known place, with its marker, whatever the new values.
    auto again = f.placeAt({300, 300}, kGreen, object);
    // The controller looks the object up and returns the place it already has, so the new point
    // and colour do not lead to a second place.
    EXPECT_EQ(again, place);
    f.controller.revealPlaces({again}, *f.map->extents(), false);
    ASSERT_EQ(f.controller.allPlaces().size(), 1u);
    EXPECT_EQ(f.controller.allPlaces().front(), place);
    EXPECT_EQ(place->marker(), marker);

    // An equal but distinct object: a new place; the old one leaves the map.
    auto twin = f.placeAt({100, 100}, kRed, std::make_shared<QString>(QStringLiteral("run")));
    EXPECT_NE(twin, place);
    // The revealed list replaces the earlier one: a place that is not in it is dropped and no
    // longer visible.
    f.controller.revealPlaces({twin}, *f.map->extents(), false);
    ASSERT_EQ(f.controller.allPlaces().size(), 1u);
    EXPECT_EQ(f.controller.allPlaces().front(), twin);
    EXPECT_FALSE(place->isVisibleOnMap());
}

// Places 10 points apart fall into one cluster, shown by the first place. A lone place has a count
// of 0, not 1. A pie needs at least two different colours: two reds give none, nor does red beside
// a place without colour, while red, green, green does.
TEST(BRMapPlacesControllerTest, ClustersShowOneMarkerWithCountAndColours)
{
    struct Case {
        const char* name;
        std::vector<std::optional<Color>> colours; // places 10 points apart in a row
        int64_t count;
        bool pie;
    } cases[] = {
        {"single place: a ring", {kRed}, 0, false},
        {"two of one colour: no pie", {kRed, kRed}, 2, false},
        {"one coloured place: no pie", {kRed, std::nullopt}, 2, false},
        {"two colours: a pie", {kRed, kGreen, kGreen}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacesFixture f;
        std::vector<BRMapPlacePtr> places;
        for (size_t i = 0; i < c.colours.size(); ++i) places.push_back(f.placeAt({200.0 + 10 * i, 200}, c.colours[i]));
        f.controller.revealPlaces(places, *f.map->extents(), false);
        // One visible place in all, whether the row has one, two or three.
        EXPECT_EQ(f.visibleCount(), 1u);
        const auto& marker = places.front()->marker();
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->numberOfRepresentingPlaces(), c.count);
        EXPECT_EQ(marker->drawsColorPie(), c.pie);
        if (c.count == 2) { EXPECT_EQ(marker->counterText(), QStringLiteral("2")); }
        for (size_t i = 1; i < places.size(); ++i) {
            EXPECT_FALSE(places[i]->isVisibleOnMap());
            // A hidden member is not hit, even under the pointer.
            EXPECT_FALSE(places[i]->isNearPoint(places[i]->mapPoint()));
        }
        EXPECT_TRUE(places.front()->isNearPoint(places.front()->mapPoint()));
    }
}

TEST(BRMapPlacesControllerTest, AClickOnTheActivePlaceGivesItsClustersObjects)
{
    PlacesFixture f;
    // a and b are 10 points apart and form a cluster; lone is far from both.
    auto a = f.placeAt({200, 200}), b = f.placeAt({210, 200}), lone = f.placeAt({500, 400});
    f.controller.revealPlaces({a, b, lone}, *f.map->extents(), false);
    std::vector<std::shared_ptr<void>> objects;
    EXPECT_FALSE(f.controller.isActivePlaceAtPoint({200, 200}, &objects)); // nothing active yet
    f.controller.activatePlaceAtMapPoint({202, 201});
    // The point is about 2 points off the place's own, so a near hit is enough.
    ASSERT_TRUE(f.controller.isActivePlaceAtPoint({202, 201}, &objects));
    // The hidden member's object is included, in the order in which the places were revealed.
    EXPECT_EQ(objects, (std::vector<std::shared_ptr<void>>{a->representedObject(), b->representedObject()}));
    f.controller.activatePlaceAtMapPoint({500, 400});
    EXPECT_EQ(f.controller.activePlace(), lone.get());
    EXPECT_FALSE(a->marker()->isActive());
    ASSERT_TRUE(f.controller.isActivePlaceAtPoint({500, 400}, &objects));
    // The vector still held the two objects of the first query; it is filled anew, not appended
    // to.
    EXPECT_EQ(objects, (std::vector<std::shared_ptr<void>>{lone->representedObject()}));
}

TEST(BRMapPlacesControllerTest, PlacesOutsideStayOnUpdateButGoOnANewReveal)
{
    PlacesFixture f;
    auto inside = f.placeAt({650, 300}), leaving = f.placeAt({100, 300});
    f.controller.revealPlaces({inside, leaving}, *f.map->extents(), false);
    ASSERT_EQ(f.visibleCount(), 2u);
    // The content moves left by 500 points: "inside" goes from x = 650 to 150 and stays in view,
    // "leaving" from 100 to −400.
    f.map->offsetByPixel(500, 0); // "leaving" is now outside the view
    // The places' map points date from before the move, so they are brought up to date before the
    // extents are applied.
    f.controller.updateCoordinatesAndClusters(false);
    f.controller.updatePlacesInExtents(*f.map->extents());
    EXPECT_TRUE(leaving->isVisibleOnMap());
    // The same places are passed again; only the extents differ, and a reveal hides what lies
    // outside them.
    f.controller.revealPlaces(f.controller.allPlaces(), *f.map->extents(), false);
    EXPECT_FALSE(leaving->isVisibleOnMap());
    EXPECT_TRUE(inside->isVisibleOnMap());
    f.controller.removeAll();
    EXPECT_FALSE(f.controller.hasPlaces());
    // Removing the places takes their layers off the parent layer as well.
    EXPECT_TRUE(f.layer->sublayers().empty());
}
