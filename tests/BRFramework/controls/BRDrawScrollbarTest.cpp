#include "BRFramework/controls/BRDrawScrollbar.h"

#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <QImage>

using platform::Rect;

namespace {

// Alpha (0..255) of the pixel at (x, y) of a y-up picture drawn at scale 1.
int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, image.height() - 1 - y));
}

} // namespace

TEST(BRDrawScrollbar, FillsTrackAndKnobAsRoundedBarsAndLeavesAZeroKnobOut)
{
    const Rect track(0, 0, 100, 10);
    platform::BitmapContext withKnob({120, 20});
    BRDrawScrollbar(withKnob.context(), 2, track, Rect(50, 0, 25, 10));
    const QImage a = withKnob.takeImage();
    EXPECT_NEAR(alphaAt(a, 20, 5), 0.15 * 255, 2);                      // track only
    EXPECT_NEAR(alphaAt(a, 60, 5), (0.15 + 0.2 * 0.85) * 255, 2);       // knob over the track
    EXPECT_EQ(alphaAt(a, 0, 0), 0);                                     // rounded corner (radius 5)
    EXPECT_EQ(alphaAt(a, 110, 5), 0);

    platform::BitmapContext withoutKnob({120, 20});
    BRDrawScrollbar(withoutKnob.context(), 0, track, Rect());
    const QImage b = withoutKnob.takeImage();
    EXPECT_NEAR(alphaAt(b, 60, 5), 0.15 * 255, 2);
    // The state does not change the drawing.
    platform::BitmapContext hovered({120, 20});
    BRDrawScrollbar(hovered.context(), 1, track, Rect());
    EXPECT_EQ(hovered.takeImage(), b);
}
