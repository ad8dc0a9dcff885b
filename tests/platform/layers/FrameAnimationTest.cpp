/*
 * Runs frame animations on a stepped clock and checks when each frame comes, what progress it
 * carries and when the animation releases itself. The recording subclass notes the clock's time at
 * each progress change, so advancing the clock is all that produces frames.
 */
#include "platform/layers/FrameAnimation.h"

#include "support/SteppedClock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;
using testsupport::SteppedClock;

namespace {

struct RecordingAnimation : FrameAnimation {
    RecordingAnimation(double duration, const SteppedClock& clock) : FrameAnimation(duration, Linear), clock(clock) {}
    void setCurrentProgress(float progress) override
    {
        // The base class still gets the progress; the override only adds a record of it.
        FrameAnimation::setCurrentProgress(progress);
        frames.push_back({clock.elapsed(), progress});
    }
    struct Frame {
        double at;
        float progress;
    };
    const SteppedClock& clock;
    std::vector<Frame> frames;
};

} // namespace

TEST(FrameAnimationTest, FramesFollowTheFrameRateAndTheLastLandsOnTheDuration)
{
    SteppedClock clock;
    // Held weakly, so that after the inner block only the running animation can be keeping itself
    // alive.
    std::weak_ptr<RecordingAnimation> weak;
    {
        auto animation = std::make_shared<RecordingAnimation>(0.25, clock);
        animation->setFrameRate(60);
        animation->startAnimation();
        weak = animation;
    } // a running animation keeps itself alive
    clock.advance(0.2499);
    auto animation = weak.lock();
    ASSERT_TRUE(animation);
    EXPECT_TRUE(animation->isAnimating());
    // At 60 frames a second, 0.2499 s covers 14.99 intervals, so 14 frames are due. The whole 0.25
    // s has 15, hence steps of 1/15 below.
    ASSERT_EQ(animation->frames.size(), 14u);
    for (size_t i = 0; i < animation->frames.size(); ++i) {
        EXPECT_NEAR(animation->frames[i].at, double(i + 1) / 60.0, 1e-9) << i;
        EXPECT_NEAR(animation->frames[i].progress, double(i + 1) / 15.0, 1e-6) << i;
    }

    clock.advance(0.0001);
    ASSERT_EQ(animation->frames.size(), 15u);
    EXPECT_NEAR(animation->frames.back().at, 0.25, 1e-9);
    EXPECT_EQ(animation->frames.back().progress, 1.0f);
    EXPECT_FALSE(animation->isAnimating());
    animation.reset();
    EXPECT_TRUE(weak.expired()); // the ended animation let go of itself
}

TEST(FrameAnimationTest, StoppedOrRestartedAnimationRunsNoStaleFrame)
{
    SteppedClock clock;
    auto animation = std::make_shared<RecordingAnimation>(1.0, clock);
    animation->startAnimation();
    clock.advance(0.1);
    const size_t before = animation->frames.size();
    animation->stopAnimation();
    clock.advance(1.0);
    EXPECT_EQ(animation->frames.size(), before);

    // A restart begins again from the time of the restart.
    animation->startAnimation();
    animation->startAnimation();
    clock.advance(1.0);
    // Starting twice gives 60 frames for the second, not 120: the second start replaces the first.
    EXPECT_EQ(animation->frames.size(), before + 60);
    // 0.1 s run, 1.0 s stopped and 1.0 s after the restart make 2.1.
    EXPECT_NEAR(animation->frames.back().at, 2.1, 1e-9);
    EXPECT_EQ(animation->frames.back().progress, 1.0f);
}
