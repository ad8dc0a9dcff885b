/*
 * Checks a vertical scroll bar from two sides: the geometry it computes from range, page step and
 * value, and the pixels it paints. The geometry cases compare knob rectangles for a bar 10 wide
 * and 200 long. The painting test grabs a bar of the same size into an image, and its probe points
 * rely on those knob numbers.
 */
#include "BRFramework/widgets/BRScroller.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace platform;

namespace {

QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// Compares red, green and blue separately and ignores alpha; a difference of exactly the tolerance
// still counts as near.
bool near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST(BRScroller, ThicknessAndKnobFollowTheRange)
{
    EXPECT_EQ(BRScroller::scrollerWidthForControlSize(ControlSize::Regular), 10);
    EXPECT_EQ(BRScroller::scrollerWidthForControlSize(ControlSize::Small), 10);
    EXPECT_EQ(BRScroller::scrollerWidthForControlSize(ControlSize::Mini), 6);

    // The knob takes the visible share of the bar, 200 * 100 / (300 + 100) = 50. The value spreads
    // over the remaining 150, so 150 of 300 puts the knob at 75.
    struct Case {
        const char* what;
        int maximum;
        int pageStep;
        int value;
        QRect knob;
    } cases[] = {
        {"a quarter shown, at the top", 300, 100, 0, {0, 0, 10, 50}},
        {"a quarter shown, at the end", 300, 100, 300, {0, 150, 10, 50}},
        {"half way", 300, 100, 150, {0, 75, 10, 50}},
        {"a tiny share: as long as the bar is thick", 100000, 10, 0, {0, 0, 10, 10}},
        {"nothing to scroll: no knob", 0, 100, 0, {}},
    };
    for (const Case& c : cases) {
        BRScroller scroller(Qt::Vertical);
        scroller.resize(10, 200);
        scroller.setRange(0, c.maximum);
        scroller.setPageStep(c.pageStep);
        scroller.setValue(c.value);
        EXPECT_EQ(scroller.knobRect(), c.knob) << c.what;
    }
    BRScroller scroller(Qt::Vertical);
    // Painting takes 3 off each long side, 10 - 6 = 4, and keeps the length.
    EXPECT_EQ(scroller.drawRectForKnobRect(Rect(0, 10, 10, 50)), Rect(3, 10, 4, 50));
}

TEST(BRScroller, DrawsBackgroundSlotAndKnob)
{
    BRScroller scroller(Qt::Vertical);
    scroller.resize(10, 200);
    scroller.setRange(0, 300);
    scroller.setPageStep(100);
    scroller.setValue(300); // knob at the bottom: y 150 ... 200
    const QImage image = scroller.grab().toImage();
    if (qEnvironmentVariableIsSet("BR_PICTURES_DIR"))
        image.save(qEnvironmentVariable("BR_PICTURES_DIR") + QStringLiteral("/scroller.png"));
    // The slot and the knob are translucent greys over the control colour: probes tell the three
    // apart and find the background beside them.
    const QColor background = scroller.palette().color(QPalette::Button);
    // x = 5 falls in the painted strip from 3 to 7, x = 1 beside it; y = 100 is above the knob, y
    // = 175 in its middle.
    const QColor slot = pixel(image, 5, 100), knob = pixel(image, 5, 175);
    EXPECT_TRUE(near(pixel(image, 1, 100), background));
    EXPECT_TRUE(near(pixel(image, 1, 175), background));
    EXPECT_FALSE(near(slot, background));
    EXPECT_FALSE(near(knob, slot));
    EXPECT_LT(knob.lightness(), slot.lightness());
    EXPECT_TRUE(near(pixel(image, 5, 3), slot)); // the slot runs the whole length

    // An empty range draws the background only.
    scroller.setRange(0, 0);
    const QImage empty = scroller.grab().toImage();
    EXPECT_TRUE(near(pixel(empty, 5, 100), background));
}
