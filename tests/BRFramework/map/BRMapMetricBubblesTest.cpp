#include "BRFramework/map/BRMapMarkerSpring.h"
#include "BRFramework/map/BRMapPagingMultilineMetricMarker.h"
#include "BRFramework/map/BRMapSelectionMultilineMetricMarker.h"

#include "MapTestSupport.h"
#include "TrackTestSupport.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Transaction.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;
using testsupport::SteppedClock;

namespace {

BRMapCoordinatePtr bubbleAt(Point p)
{
    auto c = BRMapCoordinate::mapCoordinateWithLatitude(47, 8, 0);
    c->setMapPoint(p);
    return c;
}

// Lines for every bubble: two short texts.
class Lines : public BRMultilineMetricMarkerDelegate {
public:
    ValueArray multiLineMetricMarker(const BRMultiLineMetricMarker&, const Value&) override
    {
        return {ValueDictionary{{BRMarkerMetricTextInfoKey, QStringLiteral("12.4 km")}},
                ValueDictionary{{BRMarkerMetricTextInfoKey, QStringLiteral("1:02:03")}}};
    }
};

// A bubble whose content has a fixed size.
class SizedBubble : public BRMapMultilineMetricMarker {
public:
    using BRMapMultilineMetricMarker::BRMapMultilineMetricMarker;
    Size sizeOfContent() override { return size; }
    Size size{101, 60};
};

struct BubbleFixture {
    BubbleFixture() { Transaction::flush(); }
    template <class Marker> std::shared_ptr<Marker> make(Point p = {200, 200}, Point previous = {190, 200})
    {
        auto bubble = BRMapMultilineMetricMarker::create<Marker>(bubbleAt(p), bubbleAt(previous), nullptr, settings, parent.get());
        bubble->setDelegate(&lines);
        return bubble;
    }
    BRMapPreferencesPtr settings = maptest::preferences();
    LayerPtr parent = Layer::layer();
    Lines lines;
};

// The layer's drawing, as the layer host would make it.
QImage drawn(BRMarker& marker)
{
    return maptest::render(marker.layer()->bounds().size,
                           [&](GraphicsContext& c) { marker.drawLayer(*marker.layer(), c); });
}

bool isGrey(const QColor& c) { return std::abs(c.red() - c.green()) <= 1 && std::abs(c.green() - c.blue()) <= 1; }

} // namespace

TEST(BRMapMetricBubbles, PlacedBesideTheTrackOnTheChosenSideWithEvenSides)
{
    struct Case {
        const char* name;
        Point previous;
        int orientation;
        bool invert;
        Point origin;
        Point anchor;
    };
    // The point is (200, 200); the bubble's corner or edge facing it rests 20 points off the track.
    const Case cases[] = {
        {"east, default side: north, rising above", {190, 200}, 0, false, {200, 220}, {0.5, 0}},
        {"east, right-hand side: south, hanging below", {190, 200}, 1, false, {200, 180}, {0.5, 1}},
        {"east, inverted: the other side", {190, 200}, 0, true, {200, 180}, {0.5, 1}},
        {"north, default side: west, reaching left", {200, 190}, 0, false, {180, 200}, {1, 0.5}},
        {"no direction: on the point", {200, 200}, 0, false, {200, 200}, {0.5, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BubbleFixture f;
        f.settings->setTrackDecorationOrientation(c.orientation);
        auto bubble = BRMapMultilineMetricMarker::create<SizedBubble>(bubbleAt({200, 200}), bubbleAt(c.previous), nullptr, f.settings,
                                                                      f.parent.get());
        bubble->setInvertTrackOrientation(c.invert);
        bubble->moveIntoPlaceWithAnimation(false);
        EXPECT_EQ(bubble->layerFrame(), Rect(c.origin, {102, 60})); // 101 wide is laid out 102
        EXPECT_EQ(bubble->layerAnchorPoint(), c.anchor);
        EXPECT_EQ(bubble->layer()->position(), c.origin);
    }
    // Selection bubbles stand 16 points off.
    BubbleFixture f;
    auto selection = f.make<BRMapSelectionMultilineMetricMarker>();
    selection->moveIntoPlaceWithAnimation(false);
    EXPECT_EQ(selection->layerFrame().origin, Point(200, 216));
}

TEST(BRMapMetricBubbles, DragFollowsOnARubberBandTearsOffAtSixtyAndAnswersWhetherItWasADrag)
{
    SteppedClock clock;
    BubbleFixture f;
    auto bubble = f.make<BRMapDragableMultilineMetricMarker>();
    bubble->setTintColor(Color::calibratedRGB(0.2, 0.45, 0.9));
    bubble->moveIntoPlaceWithAnimation(false);
    const Point rest = bubble->layer()->position();
    const Point press{210, 240};

    // 30 points: trunc(15 × sin(30/45 × π/2)) = 12 points toward the pointer; back in 0.1 s.
    bubble->respondToClickOrTapAtPoint(press);
    bubble->respondToDragToPoint({press.x + 30, press.y});
    EXPECT_EQ(bubble->layer()->position(), Point(rest.x + 12, rest.y));
    EXPECT_FALSE(bubble->didTearOff());
    EXPECT_TRUE(bubble->respondToClickOrTapEndAtPoint({press.x + 30, press.y}));
    EXPECT_EQ(bubble->layer()->position(), rest);
    clock.advance(0.101);
    EXPECT_EQ(bubble->layer()->presentation().position(), rest);

    // Clicks and short drags: no movement and 5 points are clicks, 9 points a drag.
    struct Case {
        double distance;
        bool drag;
    };
    for (const Case& c : {Case{0, false}, Case{5, false}, Case{9, true}}) {
        SCOPED_TRACE(c.distance);
        bubble->respondToClickOrTapAtPoint(press);
        if (c.distance > 0) bubble->respondToDragToPoint({press.x, press.y - c.distance});
        EXPECT_EQ(bubble->respondToClickOrTapEndAtPoint({press.x, press.y - c.distance}), c.drag);
        clock.advance(0.2);
    }

    // 60 points: torn off, grey and opaque (a bubble under it never shows its text through), without
    // its spring, and it stays where it is dropped.
    const QImage coloured = drawn(*bubble);
    bubble->respondToClickOrTapAtPoint(press);
    bubble->respondToDragToPoint({press.x - 36, press.y + 48});
    EXPECT_TRUE(bubble->didTearOff());
    EXPECT_EQ(bubble->layer()->position(), Point(rest.x - 36, rest.y + 48));
    clock.advance(0.5);
    EXPECT_FLOAT_EQ(bubble->layer()->opacity(), 1.0f);
    ASSERT_TRUE(bubble->companionMarker());
    EXPECT_FLOAT_EQ(bubble->companionMarker()->layer()->opacity(), 0.0f);
    EXPECT_TRUE(bubble->respondToClickOrTapEndAtPoint({press.x - 36, press.y + 48}));
    clock.advance(0.5);
    EXPECT_EQ(bubble->layer()->position(), Point(rest.x - 36, rest.y + 48));

    // The body is grey where it was coloured, and the transparent margin stays transparent.
    const QImage grey = drawn(*bubble);
    const Point middle{bubble->margin() + 2, grey.height() / 2.0}; // inside the body, left of the text
    EXPECT_FALSE(isGrey(maptest::pixelAt(coloured, middle)));
    EXPECT_TRUE(isGrey(maptest::pixelAt(grey, middle)));
    EXPECT_GT(maptest::pixelAt(grey, middle).alpha(), 200);
    EXPECT_EQ(maptest::pixelAt(grey, {1, 1}).alpha(), maptest::pixelAt(coloured, {1, 1}).alpha());
}

TEST(BRMapMetricBubbles, SelectionBubbleCollapsesToATabAndRemembersItInTheSettings)
{
    SteppedClock clock;
    BubbleFixture f;
    auto bubble = f.make<BRMapSelectionMultilineMetricMarker>();
    bubble->moveIntoPlaceWithAnimation(false);
    EXPECT_FALSE(bubble->collapsed());
    EXPECT_EQ(bubble->layer()->transform(), bubble->activeTransform());
    EXPECT_FALSE(bubble->companionMarker()); // no spring
    const QImage open = drawn(*bubble);

    bubble->toggle();
    clock.advance(1);
    EXPECT_TRUE(bubble->collapsed());
    EXPECT_TRUE(f.settings->collapseSelectionMetricMarker());
    EXPECT_EQ(bubble->layer()->transform(), bubble->inactiveTransform());
    // The tab's body is 20 points wide.
    const double body = bubble->layerFrame().width() - 2 * bubble->margin();
    const double scale = bubble->inactiveTransform().m11;
    EXPECT_NEAR(scale * body, 20, 1e-9);

    // The tab shows three dots in the text's colour across its middle, and no metrics (which would
    // be a few pixels high there): the body's upper half is bare, where the open bubble has text.
    const QImage tab = drawn(*bubble);
    ASSERT_EQ(tab.size(), open.size());
    const double inside = bubble->margin() + 5;
    const Point centre{tab.width() / 2.0, tab.height() / 2.0};
    const QColor bodyColour = maptest::pixelAt(tab, {inside, centre.y});
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
    };
    const double dotStep = 5.0 / scale; // a 3-point dot and a 2-point gap, once shrunk
    for (double x : {centre.x - dotStep, centre.x, centre.x + dotStep})
        EXPECT_GT(distance(maptest::pixelAt(tab, {x, centre.y}), bodyColour), 100) << x;
    const auto largestContrastAbove = [&](const QImage& image, double fromY) {
        int largest = 0;
        for (double y = fromY; y < image.height() - inside; y += 1)
            for (double x = inside; x < image.width() - inside; x += 1)
                largest = std::max(largest, distance(maptest::pixelAt(image, {x, y}), maptest::pixelAt(image, {inside, y})));
        return largest;
    };
    const double aboveDots = centre.y + 1.5 / scale + 2;
    EXPECT_LT(largestContrastAbove(tab, aboveDots), 60);
    EXPECT_GT(largestContrastAbove(open, aboveDots), 100);

    // The next selection bubble starts collapsed; the point bubble never is.
    EXPECT_TRUE(f.make<BRMapSelectionMultilineMetricMarker>()->collapsed());
    auto hover = f.make<BRMapPointHoverMultilineMetricMarker>();
    hover->toggle();
    EXPECT_FALSE(hover->collapsed());

    bubble->toggle();
    clock.advance(1);
    EXPECT_FALSE(f.settings->collapseSelectionMetricMarker());
    EXPECT_EQ(bubble->layer()->transform(), bubble->activeTransform());
}

TEST(BRMapMetricBubbles, PagingBubbleTurnsPagesWithWrappingAndLimitsItsHeading)
{
    SteppedClock clock;
    BubbleFixture f;
    auto bubble = f.make<BRMapPagingMultilineMetricMarker>();
    bubble->setMaxPages(1);
    const Size plain = bubble->sizeOfContent();
    EXPECT_EQ(bubble->sizeOfPaging(), Size());
    EXPECT_EQ(bubble->sizeOfHeading(), Size(10, 16)); // the heading band exists without a heading

    // A long heading widens the bubble by at most 20 % of its metric width.
    bubble->setHeading(QStringLiteral("A very long heading that is much wider than the lines of the bubble"));
    const Size widened = bubble->sizeOfContent();
    const double metricWidth = plain.width;
    EXPECT_EQ(widened.width, std::trunc(1.2 * metricWidth));
    bubble->setHeading(QStringLiteral("Lap"));
    EXPECT_EQ(bubble->sizeOfContent().width, metricWidth);

    // Three pages, on the last: the right arrow shows the first again.
    bubble->setMaxPages(3);
    bubble->setCurrentPageIndex(2);
    bubble->setNeedsUpdate();
    bubble->moveIntoPlaceWithAnimation(false);
    // Under the pointer the bubble is active, at full size.
    bubble->activate();
    clock.advance(1);
    EXPECT_EQ(bubble->pagingText(), QStringLiteral("3/3"));
    ASSERT_GT(bubble->pagingSize().height, 0);
    const Rect body = bubble->transformedLayerFrame().insetBy(bubble->margin(), bubble->margin());
    const double border = bubble->metricMarkerBorderSize();
    const Rect band(body.minX() + border, body.maxY() - bubble->headingSize().height - bubble->pagingSize().height,
                    body.width() - 2 * border, bubble->pagingSize().height);
    Rect left, right;
    BRMapPagingMultilineMetricMarker::arrowRectsForPagingRect(band, &left, &right);
    const Point onRight{right.midX(), right.midY()};
    bubble->respondToMoveToPoint(onRight);
    EXPECT_TRUE(bubble->rightArrowHighlit());
    bubble->respondToClickOrTapAtPoint(onRight);
    EXPECT_TRUE(bubble->respondToClickOrTapEndAtPoint(onRight));
    EXPECT_EQ(bubble->currentPageIndex(), 0);
    EXPECT_EQ(bubble->pagingText(), QStringLiteral("1/3"));
    // And the left arrow from the first page goes to the last.
    const Point onLeft{left.midX(), left.midY()};
    bubble->respondToMoveToPoint(onLeft);
    EXPECT_TRUE(bubble->leftArrowHighlit());
    bubble->respondToClickOrTapAtPoint(onLeft);
    EXPECT_TRUE(bubble->respondToClickOrTapEndAtPoint(onLeft));
    EXPECT_EQ(bubble->pagingText(), QStringLiteral("3/3"));
    // Away from the arrows a click turns nothing.
    bubble->respondToMoveToPoint({body.midX(), body.minY() + 2});
    bubble->respondToClickOrTapAtPoint({body.midX(), body.minY() + 2});
    EXPECT_FALSE(bubble->respondToClickOrTapEndAtPoint({body.midX(), body.minY() + 2}));
    bubble->setPagingFormatString(QStringLiteral("page %ld of %ld"));
    EXPECT_EQ(bubble->pagingText(), QStringLiteral("page 3 of 3"));
}
