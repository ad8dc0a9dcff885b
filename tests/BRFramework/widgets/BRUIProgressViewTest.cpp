#include "BRFramework/widgets/BRUIProgressView.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

namespace {

// Advances to just past a frame boundary (frames fall every 1/60 s).
void advanceFrames(testsupport::SteppedClock& clock, int frames) { clock.advance(frames / 60.0 + 1e-6); }

double easeOut(double p) { return 1.0 - (1.0 - p) * (1.0 - p) * (1.0 - p); }

} // namespace

TEST(BRUIProgressView, AnimatedChangeEasesOutAndRestartsFromTheCurrentValue)
{
    testsupport::SteppedClock clock;
    BRUIProgressView view;
    view.setProgress(0.2);
    view.setProgress(0.7, true);
    EXPECT_TRUE(view.isAnimating());
    advanceFrames(clock, 6); // 0.1 s of 0.25
    const double midway = 0.2 + 0.5 * easeOut(0.4);
    EXPECT_NEAR(view.progress(), midway, 1e-4);

    // A second call stops the first and starts where it had got to.
    view.setProgress(0.3, true);
    advanceFrames(clock, 3);
    EXPECT_NEAR(view.progress(), midway + (0.3 - midway) * easeOut(0.2), 1e-4);
    clock.advance(0.25);
    EXPECT_DOUBLE_EQ(view.progress(), 0.3);
    EXPECT_FALSE(view.isAnimating());

    // Without animation: at once.
    view.setProgress(0.9, false);
    EXPECT_EQ(view.progress(), 0.9);
}

TEST(BRUIProgressView, IndeterminateStepsAnEighthASecondAndStopsWhenTurnedOff)
{
    testsupport::SteppedClock clock;
    BRUIProgressView view;
    // Made indeterminate without starting: nothing runs.
    view.setIndeterminate(true, false);
    EXPECT_FALSE(view.isAnimating());
    view.setProgress(0.4);
    view.setIndeterminate(false);
    EXPECT_EQ(view.progress(), 0.0);

    view.setIndeterminate(true);
    EXPECT_TRUE(view.isAnimating());
    clock.advance(1.0);
    EXPECT_DOUBLE_EQ(view.progress(), 0.125);
    clock.advance(6.0);
    EXPECT_DOUBLE_EQ(view.progress(), 0.875);
    clock.advance(1.0); // the turn is full after 8 s, and the next starts from 0
    EXPECT_EQ(view.progress(), 0.0);
    EXPECT_TRUE(view.isAnimating());
    clock.advance(0.5);
    EXPECT_GT(view.progress(), 0.0); // the next turn started from 0
    EXPECT_LT(view.progress(), 0.125);
    view.startAnimation(); // nothing while running
    EXPECT_GT(view.progress(), 0.0);

    view.setIndeterminate(false);
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(view.progress(), 0.0);
    clock.advance(2.0);
    EXPECT_EQ(view.progress(), 0.0);
}
