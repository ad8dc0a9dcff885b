/*
 * Checks how the bar of value ranges lays itself out and follows its model. Tests set preferences
 * and ranges on a Bar, then read the frames, sides and offsets of its dividers and markers, or the
 * pixels of the ranges drawn into a bitmap. Coordinates run upwards, and a marker's bottom() is
 * true when it hangs below the bar. Where changes are animated, a SteppedClock made before the Bar
 * moves time on, so that delays and halfway values can be checked exactly.
 */
#include "support/SteppedClock.h"
#include "tests/BRFramework/controls/ValueRangesTestSupport.h"

#include "platform/graphics/GraphicsContext.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace platform;
using namespace rangestest;

namespace {

// The x of a value marker's tip (the bubble's centre plus its drawing offset) in the bar.
double tipX(BRValueRangeValueMarker& marker)
{
    // This sum, not the frame's centre alone, has to stay on the boundary when a bubble is shifted
    // aside to avoid an overlap.
    return marker.layerFrame().minX() + marker.layerFrame().width() / 2 + marker.layerOffset().x;
}

std::vector<bool> bottoms(BRValueRangesViewController& bar)
{
    // In marker order, true for below. Invisible ranges have no marker and so leave no entry,
    // which makes the list shorter than the list of boundaries.
    std::vector<bool> sides;
    for (const auto& marker : bar.valueMarkers()) sides.push_back(marker->bottom());
    return sides;
}

QImage drawRanges(BRValueRangesViewController& bar)
{
    const Rect bounds = bar.rangesLayer()->bounds();
    // At scale 1 a pixel is a point, so the tests can use layer offsets directly as x positions in
    // the image.
    BitmapContext bitmap(bounds.size, 1.0);
    bar.drawRangesInRect(bitmap.context(), bounds);
    return bitmap.takeImage();
}

} // namespace

TEST(BRValueRanges, DisplayBarShowsOneMainMarkerAndTheOpenRangeInTheOverhang)
{
    Bar bar({400, 40});
    auto prefs = bar->preferences();
    prefs->setIsInteractive(false);
    prefs->setMarkerAttachment(BRValueRangesMarkerAttachmentAbove);
    prefs->setSmallSize(true);
    const Color open = Color::calibratedRGB(0, 0, 1);
    // Of the three ranges with a value, only "level" gets both flags as true, and it is the only
    // one to end up with a marker. The scale still runs from 0 to 10, the values of the other two.
    bar.set({BRValueRange::create("min", 0, Color::calibratedRGB(1, 0, 0), {}, false, false),
             BRValueRange::create("level", 4, Color::calibratedRGB(0, 1, 0), {}, true, true),
             BRValueRange::create("max", 10, Color::calibratedRGB(1, 1, 0), {}, false, false),
             BRValueRange::create("open", kOpen, open)});

    EXPECT_TRUE(bar->dividers().empty());
    ASSERT_EQ(bar->valueMarkers().size(), 1u);
    BRValueRangeValueMarker& marker = *bar->valueMarkers()[0];
    EXPECT_TRUE(marker.bigSize());
    EXPECT_FALSE(marker.bottom());
    // Small display bar: 8 pt high, 5 pt above the bottom edge, 15-pt overhangs; the marker at 40 %.
    const Rect content = bar->contentRect();
    EXPECT_EQ(content, Rect(10, 5, 380, 8));
    const double scale = 380 - 2 * 15;
    // The scale is 380 - 30 = 350 pt long, so the value 4 of 10 sits at 15 + 140 = 155 in the bar,
    // and the tip at 165 in the view, whose bar starts at x = 10.
    EXPECT_DOUBLE_EQ(bar->offsetForRange(bar->ranges()[1].get()), 15 + 0.4 * scale);
    EXPECT_NEAR(tipX(marker), 10 + 15 + 0.4 * scale, 0.5);
    // The marker's frame is larger than its drawing by the margin, so the frame begins that much
    // below the bar's top edge for the drawing to touch it.
    EXPECT_DOUBLE_EQ(marker.layerFrame().minY(), content.maxY() - marker.margin());

    // The open range fills the right overhang; the "max" range ends at the scale's end.
    const QImage image = drawRanges(*bar);
    // x = 373 lies in the right overhang, from 365 to 380; the next probe, at 362, is just inside
    // the end of the scale. Both are taken at mid-height, away from the edges.
    EXPECT_EQ(image.pixelColor(380 - 7, 4), open.toQColor());
    EXPECT_EQ(image.pixelColor(15 + int(scale) - 3, 4), QColor(255, 255, 0));
}

TEST(BRValueRanges, MarkerSidesFollowTheAttachment)
{
    struct Case {
        int32_t attachment;
        std::vector<double> boundaries;
        // One entry for each marker from left to right, true for below the bar.
        std::vector<bool> expected;
    };
    const std::vector<Case> cases = {
        {BRValueRangesMarkerAttachmentAlternating, {0, 1, 2, 3, 4}, {false, true, false, true, false}},
        {BRValueRangesMarkerAttachmentAlternatingBelow, {0, 1, 2, 3, 4}, {true, false, true, false, true}},
        // The last marker joins the first one's side with fixed end dividers.
        {BRValueRangesMarkerAttachmentAlternating, {0, 1, 2, 3}, {false, true, false, false}},
        {BRValueRangesMarkerAttachmentAbove, {0, 1, 2}, {false, false, false}},
        {BRValueRangesMarkerAttachmentBelow, {0, 1, 2}, {true, true, true}},
    };
    for (const Case& c : cases) {
        Bar bar;
        bar->preferences()->setMarkerAttachment(c.attachment);
        bar.set(ranges(c.boundaries));
        EXPECT_EQ(bottoms(*bar), c.expected) << "attachment " << c.attachment << ", " << c.boundaries.size();
        ASSERT_EQ(bar->dividers().size(), c.boundaries.size());
        // Just the two end dividers are fixed by default; those between can be moved.
        for (size_t i = 0; i < bar->dividers().size(); ++i)
            EXPECT_EQ(bar->dividers()[i]->isFixed(), i == 0 || i + 1 == c.boundaries.size()) << i;
    }

    // An invisible range with a boundary takes its turn without a marker or divider.
    Bar bar;
    auto list = ranges({0, 1, 2, 3, 4});
    list[1]->setVisible(false);
    bar.set(list);
    // The turns are above, below, above, below, above. The hidden second boundary uses up its
    // "below", so the two markers on either side of the gap are both above.
    EXPECT_EQ(bottoms(*bar), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(bar->dividers().size(), 4u);
}

TEST(BRValueRanges, InteractiveBarBelowTheTopKeepsItsKnobsInTheStrip)
{
    Bar bar({300, 64});
    bar->preferences()->setMarkerAttachment(BRValueRangesMarkerAttachmentBelow);
    bar.set(ranges({10, 20, 30}));
    const Rect content = bar->contentRect();
    // Measured from the top of the view: 15 pt for the knobs, then the bar of 14 pt, which puts
    // its lower edge at 64 - 29 = 35 and leaves the space below to the markers.
    EXPECT_EQ(content, Rect(10, 64 - 15 - 14, 280, 14));
    for (const auto& divider : bar->dividers()) {
        // The layer is larger than the divider by the margin on each side; taking it off gives the
        // edges of the drawing.
        const Rect frame = divider->layer()->frame().insetBy(divider->margin(), divider->margin());
        EXPECT_DOUBLE_EQ(frame.minY(), content.minY()) << "the line starts at the bar's bottom";
        EXPECT_DOUBLE_EQ(frame.maxY(), content.maxY() + 8) << "the knob sits above the bar";
        EXPECT_TRUE(divider->marker()->bottom());
        // For a marker below, the tip points up, so it is the upper edge, less the margin, that
        // meets the bar.
        EXPECT_DOUBLE_EQ(divider->marker()->layerFrame().maxY() - divider->marker()->margin(), content.minY());
    }
    // Width and height are raised separately: 50 x 20 grows both ways to 120 x 64, while a width
    // of 500 is kept. Markers on both sides need the taller 104.
    EXPECT_EQ(BRValueRangesViewController::adjustSizeToMinimumSize({50, 20}, BRValueRangesMarkerAttachmentBelow),
              Size(120, 64));
    EXPECT_EQ(BRValueRangesViewController::adjustSizeToMinimumSize({500, 20}, BRValueRangesMarkerAttachmentAlternating),
              Size(500, 104));
}

TEST(BRValueRanges, HoverRaisesTheDividerAndBringsItsMarkerForward)
{
    testsupport::SteppedClock clock;
    Bar bar;
    bar->preferences()->setMarkerAttachment(BRValueRangesMarkerAttachmentAbove);
    bar.set(ranges({0, 10, 20}));
    BRValueRangeDivider& divider = *bar->dividers()[1];
    // Taken before the hover, since the layer's frame takes its final value at once.
    const Rect before = divider.layer()->frame();
    const double markerY = divider.marker()->layerFrame().minY();

    bar->mouseMoved(mouse(InputEventType::MouseMoved, bar.dividerCentre(1)));
    EXPECT_TRUE(divider.highlit());
    const Rect after = divider.layer()->frame();
    EXPECT_DOUBLE_EQ(after.height(), before.height() + 8);
    // The 8 pt of extra height are shared, 4 below and 4 above, and the marker on top rises by the
    // same 4 to stay on the knob.
    EXPECT_DOUBLE_EQ(after.minY(), before.minY() - 4);
    EXPECT_DOUBLE_EQ(divider.marker()->layerFrame().minY(), markerY + 4);
    EXPECT_EQ(divider.marker()->layerZPosition(), 200);
    // Animated, and settled within 0.15 s.
    EXPECT_TRUE(divider.layer()->hasAnimations());
    clock.advance(0.151);
    // presentation() is the state on screen, which lags behind the frame during the animation and
    // has to have caught up by now.
    EXPECT_EQ(divider.layer()->presentation().frame(), after);

    // Leaving the divider puts its marker back to the normal depth of 150, so that it no longer
    // covers its neighbours.
    bar->mouseMoved(mouse(InputEventType::MouseMoved, {5, 5}));
    EXPECT_FALSE(divider.highlit());
    EXPECT_EQ(divider.marker()->layerZPosition(), 150);
}

TEST(BRValueRanges, ScaleWithoutSpanPutsEveryValueAtItsStart)
{
    Bar bar;
    // Three equal values make a span of 0, by which a plain conversion from value to position
    // would divide. The minimum difference is 0 to match.
    bar.set(ranges({5, 5, 5}), false, 0.0);
    for (const auto& range : bar->ranges()) {
        const double offset = bar->offsetForRange(range.get());
        EXPECT_TRUE(std::isfinite(offset));
        // The open range has no value to place, so its offset is only required to be finite.
        if (!range->isOpenEnded()) { EXPECT_DOUBLE_EQ(offset, bar->contentOverhang()); }
    }
    for (const auto& marker : bar->valueMarkers()) EXPECT_TRUE(std::isfinite(marker->layer()->position().x));
    int direction = 0;
    // Without a span a distance in points has no value either, so the divider must report no
    // movement for the 10 pt asked.
    EXPECT_DOUBLE_EQ(bar->movePositionOfDividerByDeltaX(*bar->dividers()[1], 10, false, false, false, &direction), 0);
}

TEST(BRValueRanges, OverlappingMarkersMoveApartWithinTheirRoom)
{
    Bar bar({400, 104});
    bar->preferences()->setMarkerAttachment(BRValueRangesMarkerAttachmentAbove);
    bar->preferences()->setShouldTryToAvoidMarkerOverlaps(true);
    bar->preferences()->setFixedMaximumDividers(false);
    struct Texts : rangestest::RecordingDelegate {
        QString valueRangesNeedsTextForRange(BRValueRangesViewController&, const BRValueRange&) override
        {
            // The same text for every marker gives bubbles of equal width and therefore equal room
            // to move, which the comparisons below depend on.
            return QStringLiteral("888888");
        }
    } texts;
    bar->setDelegate(&texts);

    // Visible boundaries between invisible ends of 0 and 100.
    const auto inside = [](std::vector<double> values) {
        values.insert(values.begin(), 0);
        values.push_back(100);
        auto list = ranges(values);
        list.front()->setVisible(false);
        // The last element is the open range, so the range that ends at 100 is the one before it.
        list[list.size() - 2]->setVisible(false);
        return list;
    };

    // Two bubbles 3.3 pt apart: equal room, so equal shifts, together at most their room.
    bar.set(inside({50, 51}));
    {
        const auto& markers = bar->valueMarkers();
        ASSERT_EQ(markers.size(), 2u);
        BRValueRangeValueMarker& a = *markers[0];
        BRValueRangeValueMarker& b = *markers[1];
        // The furthest a bubble may be shifted from its place over the boundary. The test needs it
        // above 0, or two bubbles that do not move at all would pass.
        const double room = a.maximumBubbleOffset();
        ASSERT_GT(room, 0);
        EXPECT_DOUBLE_EQ(b.maximumBubbleOffset(), room);
        EXPECT_DOUBLE_EQ(a.layerPositionOffset().x, -b.layerPositionOffset().x);
        EXPECT_LT(a.layerPositionOffset().x, 0);
        EXPECT_DOUBLE_EQ(b.layerPositionOffset().x - a.layerPositionOffset().x, 2 * room) << "wide overlap: all room";
        // The tips stay on the boundaries.
        EXPECT_NEAR(tipX(a), 10 + bar->offsetForRange(a.range().get()), 0.5);
        EXPECT_NEAR(tipX(b), 10 + bar->offsetForRange(b.range().get()), 0.5);
    }

    // Three: the middle one crowded from the right moves left, the right one right, the far left
    // one stays.
    bar.set(inside({10, 90, 92}));
    // At 3.3 pt a unit, 90 and 92 are 6.6 pt apart and collide, while 10 is 264 pt away and has no
    // reason to move.
    const auto& markers = bar->valueMarkers();
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0]->layerPositionOffset().x, 0);
    EXPECT_LT(markers[1]->layerPositionOffset().x, 0);
    EXPECT_GT(markers[2]->layerPositionOffset().x, 0);
    EXPECT_LE(-markers[1]->layerPositionOffset().x, markers[1]->maximumBubbleOffset() + 1e-9);
}

TEST(BRValueRanges, ModelChangesMoveTheBarAndAnimatedChangesStartTogether)
{
    testsupport::SteppedClock clock;
    Bar bar;
    bar.set(ranges({0, 10, 20, 30}));
    BRValueRangeDivider& divider = *bar->dividers()[1];
    const double x0 = divider.layer()->frame().minX();
    // Without the animated flag the divider moves before the call returns, with no need to advance
    // the clock.
    bar->ranges()[1]->setMaxValue(15);
    EXPECT_GT(divider.layer()->frame().minX(), x0);
    bar->ranges()[1]->setTint(Color::calibratedRGB(1, 0, 0));
    EXPECT_EQ(divider.marker()->tintColor(), Color::calibratedRGB(1, 0, 0));

    // Changes asked for 0.03 s apart join one batch, which starts 0.05 s after the last.
    bar->ranges()[1]->setMaxValue(11, true);
    clock.advance(0.03);
    // This second request puts the start off: alone, the first would start at 0.05 s, now both
    // wait until 0.08 s. The check after the next advance is at 0.079 s, just before it.
    bar->ranges()[2]->setMaxValue(25, true);
    clock.advance(0.049);
    EXPECT_EQ(bar.boundary(1), 15) << "not started yet";
    clock.advance(0.3);
    const double middle1 = bar.boundary(1), middle2 = bar.boundary(2);
    EXPECT_GT(middle1, 11);
    EXPECT_LT(middle1, 15);
    // Both at the same eased progress: one animation.
    EXPECT_NEAR((15 - middle1) / 4, (middle2 - 20) / 5, 1e-9);
    clock.advance(0.3);
    EXPECT_EQ(bar.boundary(1), 11);
    EXPECT_EQ(bar.boundary(2), 25);

    // A bar turned display-only fades its dividers out and hides them.
    bar->preferences()->setIsInteractive(false);
    clock.advance(0.3);
    for (const auto& d : bar->dividers()) EXPECT_TRUE(d->isHidden());
    // Turning back has to undo both effects of the fade, the hidden flag and the opacity; a
    // divider shown again at opacity 0 would still not be seen.
    bar->preferences()->setIsInteractive(true);
    clock.advance(0.3);
    for (const auto& d : bar->dividers()) {
        EXPECT_FALSE(d->isHidden());
        EXPECT_EQ(d->layer()->opacity(), 1.0);
    }
}

TEST(BRValueRanges, WithoutDelegateOrColourPanelNothingIsAsked)
{
    Bar bar;
    bar->setDelegate(nullptr);
    bar->setColorPanel(nullptr);
    bar.set(ranges({0, 10, 20}));
    // The text comes from the delegate alone; without one the marker keeps a null string and makes
    // up none from the value.
    EXPECT_TRUE(bar->valueMarkers()[1]->valueText().isNull());
    // The range from 0 to 10 takes up half the scale, so 30 pt to the right of the first divider
    // is well inside ranges()[1] and clear of both knobs.
    const Point inRange{bar.dividerCentre(0).x + 30, bar->contentRect().midY()};
    bar->mouseDown(mouse(InputEventType::MouseDown, inRange));
    bar->mouseUp(mouse(InputEventType::MouseUp, inRange));
    // The clicked range is remembered even though there is no panel to show its colour.
    EXPECT_EQ(bar->colorPanelRange(), bar->ranges()[1].get());
}
