/*
 * Tests the overlays that lie on top of a map view: their placement and sliding, the measuring of
 * text and ruler, and the mouse handling of the zoom control. Each test builds a fresh
 * OverlayFixture, an 800 × 600 map at zoom 10 with a parent layer. Layout happens in
 * updateContentAndPosition, so frames and part rects are read after it, except where slideIn,
 * slideOut or a preference change moves the overlay by itself. The y axis points up: the top edge
 * of the view is y = 600. Tests that depend on time step a clock by hand.
 */
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapButton.h"
#include "BRFramework/map/BRMapRulerOverlay.h"
#include "BRFramework/map/BRMapZoomControl.h"
#include "MapTestSupport.h"
#include "platform/layers/Layer.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

using platform::Point;
using platform::Rect;
using platform::Size;
using testsupport::SteppedClock;

namespace {

struct OverlayFixture {
    // Must stay declared before the map, whose initializer uses it: members are initialised in the
    // order of declaration.
    BRMapPreferencesPtr preferences = maptest::preferences();
    std::shared_ptr<BRMap> map = std::make_shared<BRMap>(preferences, BRMapPixelBounds{{0, 0}, {800, 600}});
    platform::LayerPtr layer = platform::Layer::layer();
    OverlayFixture() { map->setZoom(10); }
};

// Records what the control asks of its owner. The zoom-all options are kept in call order, so a
// test can check both how often the call came and with which option.
struct CountingOwner : BRMapZoomControlOwner {
    void zoomIn() override { ++zoomIns; }
    void zoomOut() override { ++zoomOuts; }
    bool zoomAllWithOption(int option) override
    {
        zoomAllOptions.push_back(option);
        return true;
    }
    int zoomIns = 0, zoomOuts = 0;
    std::vector<int> zoomAllOptions;
};

// An overlay of a fixed content size.
struct FixedOverlay : BRMapInfoOverlay {
    FixedOverlay(const OverlayFixture& f, Size size) : BRMapInfoOverlay(f.preferences, f.map, f.layer.get()), size(size) {}
    Size sizeOfContent() override { return size; }
    Size size;
};

} // namespace

// The cases fit a 3 × 3 grid numbered row by row from the top left: column area % 3, row area / 3,
// so area 7 is column 1 of the bottom row. For a 42 point square the right column starts at 800 −
// 42 = 758, the centre column at 758 / 2 = 379 and the top row at 600 − 42 = 558.
TEST(BRMapOverlaysTest, OverlaysSitInTheirAttachmentAreaAndSlideOutOfIt)
{
    // Off screen means moved just past the nearest edge: x goes from 758 to 800 on the right and
    // from 0 to −42 on the left. The centre column has no side edge nearby and leaves vertically.
    struct Case {
        int area;
        bool offScreen;
        Point origin;
    } cases[] = {
        {2, false, {758, 558}}, {2, true, {800, 558}},  // right column: out sideways
        {0, false, {0, 558}},   {0, true, {-42, 558}},  // left column
        {1, false, {379, 558}}, {1, true, {379, 600}},  // top centre: out upwards
        {7, false, {379, 0}},   {7, true, {379, -42}},  // bottom centre: out downwards
        {4, false, {379, 279}}, {8, false, {758, 0}},   {9, false, {0, 0}}, // outside the grid: origin
    };
    OverlayFixture f;
    for (const Case& c : cases) {
        auto overlay = std::make_shared<FixedOverlay>(f, Size{42, 42});
        overlay->setAttachmentArea(c.area);
        overlay->setOffScreen(c.offScreen);
        overlay->updateContentAndPosition();
        EXPECT_EQ(overlay->layerFrame(), Rect(c.origin, {42, 42})) << c.area << " " << c.offScreen;
    }
}

TEST(BRMapOverlaysTest, SlidingInStartsOffScreenAndMovesInALittleLater)
{
    // Declared first, so that it is destroyed last and outlives the overlay whose delayed move it
    // drives.
    SteppedClock clock;
    OverlayFixture f;
    auto overlay = std::make_shared<FixedOverlay>(f, Size{42, 42});
    overlay->setAttachmentArea(2);
    overlay->setOffScreen(true);
    overlay->slideIn();
    // slideIn first places the overlay at its off-screen position, even though nothing has laid it
    // out before. The move to x = 758 comes only once the clock advances.
    EXPECT_EQ(overlay->layerFrame().origin, (Point{800, 558}));
    clock.advance(0.01);
    EXPECT_FALSE(overlay->isOffScreen());
    EXPECT_EQ(overlay->layerFrame().origin, (Point{758, 558}));
    overlay->slideOut();
    // Unlike slideIn, slideOut changes the frame within the call, with no clock step.
    EXPECT_EQ(overlay->layerFrame().origin, (Point{800, 558}));
}

TEST(BRMapOverlaysTest, TextOverlaySizesFollowHeadingTextAndNeighbour)
{
    OverlayFixture f;
    auto text = std::make_shared<BRMapTextOverlay>(f.preferences, f.map, f.layer.get(), false);
    EXPECT_EQ(text->sizeOfContent(), Size());
    text->setHeading(QStringLiteral("Heading"));
    const Size headingOnly = text->sizeOfContent();
    EXPECT_GT(headingOnly.height, 2 * text->margin() + 8); // 1.5 × the heading's line
    text->setText(QStringLiteral("Some text"));
    EXPECT_GT(text->sizeOfContent().height, headingOnly.height);

    // A neighbour that takes the whole width leaves nothing.
    auto wide = std::make_shared<FixedOverlay>(f, Size{800 - 4 * text->margin(), 20});
    // The room left is 800 − (800 − 4 × margin), just four margins. That counts as none, so the
    // size is empty although heading and text are both set.
    text->setNeighborOverlay(wide);
    EXPECT_EQ(text->sizeOfContent(), Size());
    // Detached again, or the missing room would keep the overlay without content in the checks
    // below.
    text->setNeighborOverlay(nullptr);

    // Without content the overlay hides; with content it comes back.
    text->setHeading({});
    text->setText({});
    text->updateContentAndPosition();
    EXPECT_TRUE(text->isHidden());
    text->setText(QStringLiteral("Back"));
    text->updateContentAndPosition();
    EXPECT_FALSE(text->isHidden());
}

// The ruler takes the distance shown over the view's height and looks for a round distance near
// 100 pixels. 1500 m over 600 pixels is 2.5 m per pixel, so 100 pixels are 250 m. 24000 m gives 40
// m per pixel and 4 km, which becomes 5 km and so 5000 / 40 = 125 pixels.
TEST(BRMapOverlaysTest, RulerShowsTheNiceDistanceOfAHundredPixels)
{
    OverlayFixture f;
    // Refers to the same object that the loop below changes, so each call sees the unit just set.
    const BRMapPreferences& p = *f.preferences;
    struct Case {
        double metres, height;
        bool metric;
        double width;
        QString text;
    } cases[] = {
        {1500, 600, true, 100, QStringLiteral("250 ") + p.metricUnitsMeters()},
        {3000, 600, true, 100, QStringLiteral("500 ") + p.metricUnitsMeters()},
        {12000, 600, true, 100, QStringLiteral("2 ") + p.metricUnitsKilometers()},
        {24000, 600, true, 125, QStringLiteral("5 ") + p.metricUnitsKilometers()}, // 4 km is no nice step
        {1500 * 1.609344, 600, false, 100, QStringLiteral("0.25 ") + p.imperialUnitsMiles()},
        {30000 * 1.609344, 600, false, 100, QStringLiteral("5 ") + p.imperialUnitsMiles()},
    };
    for (const Case& c : cases) {
        f.preferences->setMetricUnitsForDistance(c.metric);
        const BRMapRulerMeasure measure = BRMapRulerOverlay::rulerForDistance(c.metres, c.height, p);
        EXPECT_NEAR(measure.width, c.width, 1e-9) << c.metres;
        EXPECT_EQ(measure.text, c.text);
    }
    // A distance of zero has no scale to draw and gives an empty text.
    EXPECT_TRUE(BRMapRulerOverlay::rulerForDistance(0, 600, p).text.isEmpty());
}

TEST(BRMapOverlaysTest, UnitSwitchRedrawsTheRulerAtOnceAndNoAttributionHidesIt)
{
    OverlayFixture f;
    auto ruler = std::make_shared<BRMapRulerOverlay>(f.preferences, f.map, f.layer.get(), true);
    ruler->setAttachmentArea(8);
    ruler->setText(QStringLiteral("Map data contributors"));
    ruler->updateContentAndPosition();
    EXPECT_GT(ruler->rulerSize().width, 0);
    const Rect metricFrame = ruler->layerFrame();
    // Clears the mark left by the first layout, so that the check below can only be met by the
    // unit switch.
    ruler->layer()->clearNeedsDisplay();
    // No layout call follows: the ruler itself reacts to the changed preference, by measuring,
    // moving and marking its layer for redraw. No animation is added, so the new text never shows
    // in a frame still on its way.
    f.preferences->setMetricUnitsForDistance(false);
    EXPECT_TRUE(ruler->layer()->needsDisplay());
    EXPECT_FALSE(ruler->layerFrame() == metricFrame); // measured again: another text
    EXPECT_TRUE(ruler->layer()->animationKeys().empty());

    ruler->setShowsRuler(false); // recorder mode: the text alone
    ruler->updateContentAndPosition();
    EXPECT_EQ(ruler->rulerSize(), Size());
    EXPECT_FALSE(ruler->isHidden());

    ruler->setShowsRuler(true);
    ruler->setText({});
    ruler->updateContentAndPosition();
    // The text decides on visibility: without it the overlay hides even with the ruler switched
    // on, while the text without a ruler stays visible.
    EXPECT_TRUE(ruler->isHidden());
}

TEST(BRMapOverlaysTest, ZoomControlButtonsActOnlyWhenReleasedWhereTheyWerePressed)
{
    OverlayFixture f;
    // The control gets a plain pointer to the owner, which is declared earlier and therefore
    // outlives it.
    CountingOwner owner;
    auto control = std::make_shared<BRMapZoomControl>(f.preferences, f.map, &owner, f.layer.get());
    control->updateContentAndPosition();
    EXPECT_EQ(control->layerSize(), (Size{42, 158}));
    const BRMapZoomControlParts parts = control->controlPartRectsWithRect(control->visibleBounds());
    const Point in{parts.topButton.midX(), parts.topButton.midY()};

    EXPECT_TRUE(control->mouseDownAtPoint(in));
    // Released 20 points above the button the press began on, so the click is dropped and the
    // owner hears nothing.
    EXPECT_FALSE(control->mouseUpAtPoint({parts.topButton.midX(), parts.topButton.maxY() + 20}));
    EXPECT_EQ(owner.zoomIns, 0);

    // The number is the running total of owner calls, so each click must add exactly one: 1, 2,
    // then 3.
    for (const auto& [rect, expected] : {std::pair{parts.topButton, 1}, std::pair{parts.bottomButton, 2},
                                         std::pair{parts.zoomAllButton, 3}}) {
        const Point p{rect.midX(), rect.midY()};
        EXPECT_TRUE(control->mouseDownAtPoint(p));
        EXPECT_TRUE(control->mouseUpAtPoint(p));
        EXPECT_EQ(owner.zoomIns + owner.zoomOuts + int(owner.zoomAllOptions.size()), expected);
    }
    EXPECT_EQ(owner.zoomAllOptions, std::vector<int>{2});
}

TEST(BRMapOverlaysTest, DraggingTheThumbRunsTheAutozoomUntilRelease)
{
    SteppedClock clock;
    OverlayFixture f;
    CountingOwner owner;
    auto control = std::make_shared<BRMapZoomControl>(f.preferences, f.map, &owner, f.layer.get());
    control->updateContentAndPosition();
    const BRMapZoomControlParts parts = control->controlPartRectsWithRect(control->visibleBounds());
    // The drag points below are taken from the slider, so a wrong layout ends the test here.
    ASSERT_EQ(parts.slider.size.height, 60);
    EXPECT_EQ(parts.thumbRect.midY(), parts.slider.midY()); // delta 0: the thumb in the middle
    // Grabs the thumb 2 points above its centre. A pointer 2 points above the slider's centre then
    // gives a delta of 0, so taking hold off-centre causes no zoom by itself.
    const Point thumb{parts.thumbRect.midX(), parts.thumbRect.midY() + 2};
    EXPECT_TRUE(control->mouseDownAtPoint(thumb));
    // Beyond the slider's ends the delta is held at 0.35 or −0.35, positive upwards.
    EXPECT_EQ(control->autozoomDeltaFromThumbPoint({thumb.x, parts.slider.maxY() + 40}, parts.slider), 0.35);
    EXPECT_EQ(control->autozoomDeltaFromThumbPoint({thumb.x, parts.slider.minY() - 40}, parts.slider), -0.35);
    EXPECT_NEAR(control->autozoomDeltaFromThumbPoint({thumb.x, parts.slider.midY() + 2}, parts.slider), 0.0, 1e-12);
    // The result is false although the drag takes effect: the map is autozooming right after it.
    EXPECT_FALSE(control->mouseDraggedToPoint({thumb.x, parts.slider.maxY() + 40}));
    EXPECT_TRUE(f.map->isAutozooming());
    EXPECT_FALSE(control->mouseUpAtPoint({thumb.x, parts.slider.maxY() + 40}));
    clock.advance(2.0); // the running step ends, then the delta returns to 0
    EXPECT_FALSE(f.map->isAutozooming());
    EXPECT_EQ(f.map->autozoomDelta(), 0.0);
}

TEST(BRMapOverlaysTest, WithTheZoomAllButtonOnlyNoSliderIsDrawnOrHit)
{
    OverlayFixture f;
    // Set before the control is built and laid out, so the first layout already has the single
    // button, 42 points high instead of 158.
    f.preferences->setZoomAllButtonOnly(true);
    CountingOwner owner;
    auto control = std::make_shared<BRMapZoomControl>(f.preferences, f.map, &owner, f.layer.get());
    control->updateContentAndPosition();
    EXPECT_EQ(control->layerSize(), (Size{42, 42}));
    const BRMapZoomControlParts parts = control->controlPartRectsWithRect(control->visibleBounds());
    EXPECT_EQ(parts.slider, Rect());
    EXPECT_EQ(parts.thumbRect, Rect());
    EXPECT_EQ(parts.topButton, Rect());
    const Point p{parts.zoomAllButton.midX(), parts.zoomAllButton.midY()};
    EXPECT_TRUE(control->mouseDownAtPoint(p));
    EXPECT_TRUE(control->mouseUpAtPoint(p));
    EXPECT_EQ(owner.zoomAllOptions, std::vector<int>{2});
    // 15 points below the button's centre nothing is hit.
    EXPECT_FALSE(control->mouseDownAtPoint({p.x, p.y - 15}));
}
