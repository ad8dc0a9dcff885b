/*
 * Tests the markers that stand at single points of a map: direction, annotation, spring, embedded,
 * selection and hover markers, and the beacon for the current location. No map is involved: the
 * tests set map points directly on the coordinates and the markers attach to a bare parent layer.
 * The direction of travel comes from the previous coordinate's map point to the marker's own, with
 * y pointing up, so the right of eastward travel is towards smaller y. Layers are placed on whole
 * points, hence the fractional inputs in several tests.
 */
#include "BRFramework/BRColors.h"
#include "BRFramework/map/BRMapCoordinateMarker.h"
#include "BRFramework/map/BRMapCurrentLocationBeacon.h"
#include "BRFramework/map/BRMapMarkerSpring.h"
#include "BRFramework/map/BRMapSelectionMarker.h"
#include "BRFramework/map/BRMapStarMarker.h"
#include "BRFramework/map/BRMapTrackAnnotationMarker.h"

#include "MapTestSupport.h"
#include "platform/layers/Transaction.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

using namespace platform;
using testsupport::SteppedClock;

namespace {

// Every coordinate made here has the same geographic position and differs only in its map point,
// which is what the markers are placed and turned by.
BRMapCoordinatePtr at(Point p)
{
    auto c = BRMapCoordinate::mapCoordinateWithLatitude(47, 8, 0);
    c->setMapPoint(p);
    return c;
}

struct MarkerFixture {
    BRMapPreferencesPtr settings = maptest::preferences();
    LayerPtr parent = Layer::layer();
};

} // namespace

// A direction needs two different map points. With none before, or one at the same place, the
// angle would be undefined, so the marker shows a dot.
TEST(BRMapPointMarkers, DirectionMarkersShowADotWhereThereIsNoDirection)
{
    MarkerFixture f;
    struct Case {
        const char* name;
        BRMapCoordinatePtr previous;
        bool direction;
    };
    const std::vector<Case> cases = {
        {"previous point elsewhere", at({90, 100}), true},
        {"previous point at the same map point", at({100, 100}), false},
        {"no previous point (a first fix)", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto marker = std::make_shared<BRMapDirectionMarker>(at({100, 100}), c.previous, f.settings, f.parent.get());
        EXPECT_EQ(marker->showsDirection(), c.direction);
        marker->moveIntoPlaceWithAnimation(false);
        // Centred on the rounded point.
        EXPECT_EQ(marker->layer()->position(), Point(100, 100));
        EXPECT_EQ(marker->layer()->bounds().size, Size(22, 22));
    }
}

TEST(BRMapPointMarkers, TemporarilyHiddenDirectionMarkerStepsAsideOnceAndShowReturnsIt)
{
    MarkerFixture f;
    // The fractions show the rounding: the layer rests at x = 100, not 100.4.
    const auto point = at({100.4, 100});
    auto marker = std::make_shared<BRMapDirectionMarker>(point, at({90.4, 100}), f.settings, f.parent.get());
    marker->moveIntoPlaceWithAnimation(false);
    // Commits the first placement before the marker is moved aside.
    Transaction::flush();
    {
        QuietTransaction quiet;
        marker->hideTemporarily();
    }
    // Eastwards travel: 16 points to the right is 16 points south.
    EXPECT_EQ(marker->layer()->position(), Point(100, 84));
    EXPECT_DOUBLE_EQ(marker->layer()->opacity(), 0.3);
    // Moves the point while the marker is hidden. The second hide must neither shift the marker by
    // another 16 points nor take it to the new point.
    point->setMapPoint({200, 200});
    {
        QuietTransaction quiet;
        marker->hideTemporarily();
    }
    EXPECT_EQ(marker->layer()->position(), Point(100, 84));
    {
        QuietTransaction quiet;
        marker->show();
    }
    EXPECT_FALSE(marker->isTemporarilyHidden());
    // show places the marker by its coordinate's present map point, not where it stood before it
    // was hidden.
    EXPECT_EQ(marker->layer()->position(), Point(200, 200));
    EXPECT_DOUBLE_EQ(marker->layer()->opacity(), 1.0);
}

// North and south both give 0, east 90 and west 270. Flipping turns the tag by 180 degrees to the
// other side of the track, so east becomes 270. Two equal points give no direction and fall back
// to 0.
TEST(BRMapPointMarkers, AnnotationsStandAcrossTheTrackOnTheChosenSide)
{
    MarkerFixture f;
    struct Case {
        const char* name;
        Point previous;
        bool flipped;
        double angle;
    };
    const std::vector<Case> cases = {
        {"north", {100, 90}, false, 0},   {"south", {100, 110}, false, 0}, {"east", {90, 100}, false, 90},
        {"west", {110, 100}, false, 270}, {"east flipped", {90, 100}, true, 270}, {"same point", {100, 100}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto marker = std::make_shared<BRMapTrackAnnotationMarker>(at({100, 100}), at(c.previous), f.settings, f.parent.get());
        marker->setOrientationFlipped(c.flipped);
        EXPECT_NEAR(marker->angle(), c.angle, 1e-9);
    }
    // At rest the tag is at 65 %, turned and moved out by the margin along its turned x axis.
    auto east = std::make_shared<BRMapTrackAnnotationMarker>(at({100, 100}), at({90, 100}), f.settings, f.parent.get());
    // The tag's own origin is sent through the transform to show the offset alone. Turned by 90
    // degrees, the x axis points along y, so the margin appears there, scaled by 0.65 like the
    // tag.
    const Point moved = east->transformWithScale(0.65).applyTo({0, 0});
    EXPECT_NEAR(moved.x, 0, 1e-9);
    EXPECT_NEAR(moved.y, 0.65 * east->margin(), 1e-9);
}

TEST(BRMapPointMarkers, SpringSpansFromItsPointToTheTargetsAnchor)
{
    MarkerFixture f;
    // A target whose layer frame starts 40.4 points left of and 30.6 points above the point.
    auto target = std::make_shared<BRMapDirectionMarker>(at({59.6, 130.6}), nullptr, f.settings, f.parent.get());
    // The target is put in place before the spring is made, since the spring takes its anchor from
    // the target's layer.
    target->moveIntoPlaceNotCommittingLocation();
    auto spring = std::make_shared<BRMapMarkerSpring>(target, at({100, 100}), f.settings, f.parent.get());
    EXPECT_EQ(spring->targetLayerAnchor(), Point(60, 131)); // the target's frame is on whole points
    // Re-anchor exactly where the case puts it.
    struct Anchored : BRMapDirectionMarker {
        using BRMapDirectionMarker::BRMapDirectionMarker;
        // Overrides the usual placement, which would round to whole points, so the frame really
        // starts at the fractional origin.
        void positionLayerFrameWithContentSize(Size size) override { setLayerFrame(Rect({59.6, 130.6}, size)); }
    };
    // Its own coordinate (0, 0) does not matter, as the override ignores it.
    auto exact = std::make_shared<Anchored>(at({0, 0}), nullptr, f.settings, f.parent.get());
    exact->moveIntoPlaceNotCommittingLocation();
    auto tied = std::make_shared<BRMapMarkerSpring>(exact, at({100, 100}), f.settings, f.parent.get());
    // The distances to the anchor are 100 − 59.6 = 40.4 and 130.6 − 100 = 30.6. With 6 points on
    // either side they become 52.4 and 42.6, rounded to 52 and 43.
    EXPECT_EQ(tied->sizeOfContent(), Size(52, 43));
    tied->moveIntoPlaceNotCommittingLocation();
    // Up and to the left of the point, with the margin of 6 to spare.
    EXPECT_EQ(tied->layerFrame(), Rect(54, 94, 52, 43));
}

TEST(BRMapPointMarkers, SpringCrossFadesEachNewDrawingOverATenthOfASecond)
{
    SteppedClock clock;
    MarkerFixture f;
    auto target = std::make_shared<BRMapDirectionMarker>(at({60, 130}), nullptr, f.settings, f.parent.get());
    target->moveIntoPlaceNotCommittingLocation();
    auto spring = std::make_shared<BRMapMarkerSpring>(target, at({100, 100}), f.settings, f.parent.get());
    // The first drawing shows at once.
    spring->moveIntoPlaceWithAnimation(true);
    EXPECT_FALSE(spring->layer()->hasAnimations());
    Transaction::flush();
    // A request to redraw is enough to add the fade under the contents key; the spring need not be
    // moved.
    spring->setLayerNeedsDisplay();
    const BasicAnimationPtr fade = spring->layer()->animationForKey(LayerKeys::contents);
    ASSERT_TRUE(fade);
    EXPECT_DOUBLE_EQ(fade->duration(), 0.1);
    EXPECT_EQ(fade->timingFunction(), TimingFunction::named(TimingFunction::Name::EaseInEaseOut));
    clock.advance(0.1);
    EXPECT_FALSE(spring->layer()->hasAnimations());
}

TEST(BRMapPointMarkers, EmbeddedMarkerTakesItsDelegatesSizeBesideTheTrack)
{
    MarkerFixture f;
    struct Delegate : BRMapEmbeddedLayerMarkerDelegate {
        Size size;
        Size embeddedLayerMarkerNeedsContentSize(BRMapEmbeddedLayerMarker&, const std::shared_ptr<void>&) override { return size; }
        void embeddedLayerMarkerNeedsContentDrawn(BRMapEmbeddedLayerMarker&, GraphicsContext&, const Rect&) override {}
    } delegate;
    auto marker = std::make_shared<BRMapEmbeddedLayerMarker>(at({100, 100}), at({90, 100}), f.settings, f.parent.get());
    marker->setDelegate(&delegate);
    // An empty content size gives an empty marker; margins and the extra 8 and 4 points are added
    // only around real content.
    EXPECT_EQ(marker->sizeOfContent(), Size());
    delegate.size = {20, 10};
    const Size size = marker->sizeOfContent();
    EXPECT_EQ(size, Size(20 + 2 * marker->margin() + 8, 10 + 2 * marker->margin() + 4));
    marker->positionLayerFrameWithContentSize(size);
    // Centred 40 points to the right of eastward travel: below the point.
    EXPECT_NEAR(marker->layerFrame().midX(), 100, 0.5);
    // Right of eastward travel is down, so the centre is at 100 − 40 = 60. The tolerance leaves
    // room for a frame on whole points.
    EXPECT_NEAR(marker->layerFrame().midY(), 60, 0.5);
}

TEST(BRMapPointMarkers, SelectionGateGrowsAboutAFixedCentre)
{
    MarkerFixture f;
    auto gate = std::make_shared<BRMapSelectionMarker>(f.settings, f.parent.get());
    gate->setCoordinate(at({200.5, 100.2}));
    gate->setPreviousCoordinate(at({190, 100}));
    gate->moveIntoPlaceWithAnimation(false);
    EXPECT_EQ(gate->layer()->bounds().size, Size(30, 30));
    const Point centre = gate->layer()->position();
    // Halves round up: 200.5 becomes 201, while 100.2 becomes 100.
    EXPECT_EQ(centre, Point(201, 100));
    // The change of size takes effect at once, without another move into place. The gate gains 5
    // points on each side, so its centre stays where it was.
    gate->setHighlit(true);
    EXPECT_EQ(gate->layer()->bounds().size, Size(40, 40));
    EXPECT_EQ(gate->layer()->position(), centre);
    EXPECT_EQ(gate->layerFrame().size, Size(40, 40));

    auto hover = std::make_shared<BRMapHoverMarker>(f.settings, f.parent.get());
    hover->setCoordinate(at({50, 50}));
    hover->moveIntoPlaceWithAnimation(false);
    EXPECT_EQ(hover->layer()->bounds().size, Size(18, 18));
    // Edit mode also resizes the hover marker within the call.
    hover->setEditMode(true);
    EXPECT_EQ(hover->layer()->bounds().size, Size(10, 10));
}

// Only one pulse runs at a time. It is still in progress 0.8 s after its start and over by 1.2 s,
// when the ring is hidden and the next request is accepted.
TEST(BRMapPointMarkers, BeaconPulsesOneAtATimeOnTheClock)
{
    SteppedClock clock;
    MarkerFixture f;
    auto beacon = std::make_shared<BRMapCurrentLocationBeacon>(f.settings, f.parent.get());
    beacon->setCurrentLocation(at({100, 100}));
    beacon->coordinate()->setMapPoint({100, 100}); // the beacon keeps a copy, placed by the map
    beacon->moveIntoPlaceWithAnimation(false);
    beacon->pulseWithColor(Color::calibratedRGB(1, 0, 0));
    EXPECT_TRUE(beacon->pulseInProgress());
    EXPECT_FALSE(beacon->pulseLayer()->isHidden());
    EXPECT_EQ(beacon->pulseLayer()->position(), Point(100, 100));
    // Asked again while it runs: dropped (the ring keeps its colour).
    beacon->pulseWithColor(Color::calibratedRGB(0, 0, 1));
    // The ring is filled with the requested colour at an opacity of 0.3.
    EXPECT_TRUE(*beacon->pulseLayer()->fillColor() == Color::calibratedRGB(1, 0, 0, 0.3));
    clock.advance(0.7);
    EXPECT_TRUE(beacon->pulseInProgress());
    clock.advance(0.1); // into the fade
    EXPECT_TRUE(beacon->pulseInProgress());
    // The layer's opacity already holds its final value 0 while the fade is still running, so it
    // does not tell whether the pulse has ended.
    EXPECT_DOUBLE_EQ(beacon->pulseLayer()->opacity(), 0);
    clock.advance(0.4);
    EXPECT_FALSE(beacon->pulseInProgress());
    EXPECT_TRUE(beacon->pulseLayer()->isHidden());
    beacon->pulseWithColor(Color::calibratedRGB(0, 0, 1));
    EXPECT_TRUE(*beacon->pulseLayer()->fillColor() == Color::calibratedRGB(0, 0, 1, 0.3));
}

TEST(BRMapPointMarkers, BeaconColourAndFillFollowTheSignalQuality)
{
    MarkerFixture f;
    auto beacon = std::make_shared<BRMapCurrentLocationBeacon>(f.settings, f.parent.get());
    // A first fix has no direction: the dot.
    beacon->setCurrentLocation(at({100, 100}));
    EXPECT_FALSE(beacon->showsDirection());
    // The second location makes the first one the previous coordinate, which the beacon keeps by
    // itself.
    beacon->setCurrentLocation(BRMapCoordinate::mapCoordinateWithLatitude(47.1, 8, 0));
    EXPECT_TRUE(beacon->previousCoordinate());
    struct Case {
        double quality;
        bool fill;
        // The share of grey is 1 − quality: 0.6 gives 0.4. The marker is filled at 0.6 but only
        // outlined at 0.5, so exactly half does not count as good enough.
        double greyShare;
    };
    for (const Case& c : {Case{1.0, true, 0}, Case{0.6, true, 0.4}, Case{0.5, false, 0.5}, Case{0.0, false, 1}}) {
        SCOPED_TRACE(c.quality);
        // The beacon is not told of the change; its style and colour follow the shared settings.
        f.settings->setSignalQuality(c.quality);
        EXPECT_EQ(beacon->markerDrawStyle().fill, c.fill);
        EXPECT_EQ(beacon->markerDrawStyle().stroke, !c.fill);
        EXPECT_DOUBLE_EQ(beacon->markerDrawStyle().diameter, 20);
        const Color expected =
            c.greyShare == 0 ? BRColors::blueColor() : BRColors::blueColor().blendedColor(c.greyShare, BRColors::gray40());
        // At full quality the plain blue is expected, with no blending; at quality 0 the share is
        // 1.
        EXPECT_TRUE(*beacon->bubbleContentColor() == expected);
    }
}
