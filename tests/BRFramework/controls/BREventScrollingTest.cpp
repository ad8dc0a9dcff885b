/*
 * Checks that a precise event yields both deltas with their signs, while another returns false and
 * leaves the output variables untouched; presetting them to 99 makes a stray write visible.
 */
#include "BRFramework/controls/BREventScrolling.h"

#include <gtest/gtest.h>

TEST(BRFoundationFunctions, ScrollingDeltasOnlyFromPreciseDevices)
{
    using platform::InputEvent;
    const InputEvent trackpad{.type = platform::InputEventType::ScrollWheel, .scrollingDeltaX = 3,
                              .scrollingDeltaY = -4, .hasPreciseScrollingDeltas = true};
    double dx = 99, dy = 99;
    EXPECT_TRUE(BREventScrollingDeltas(trackpad, &dx, &dy));
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, -4);

    const InputEvent wheel{.type = platform::InputEventType::ScrollWheel, .scrollingDeltaY = 1};
    dx = dy = 99;
    EXPECT_FALSE(BREventScrollingDeltas(wheel, &dx, &dy));
    EXPECT_EQ(dx, 99);
    EXPECT_EQ(dy, 99);
}
