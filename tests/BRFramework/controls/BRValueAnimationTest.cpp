/*
 * Checks the animation's arithmetic first and its life on the clock second. The easing functions
 * and curve numbers are compared with hand-worked values, then single frames are fed in through
 * setCurrentProgress, so that rounding, several targets and the delegate call show without any
 * time passing. The last three tests start and stop animations under a SteppedClock, where
 * advance() brings the frames. Results are read back from Target, which is written through its
 * property table, or from ProgressTarget, which is called as a delegate.
 */
#include "BRFramework/controls/BRValueAnimation.h"

#include "platform/foundation/values/PropertyTable.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

using namespace platform;
using testsupport::SteppedClock;

namespace {

// Records every value written into its two properties.
class Target : public Object {
public:
    const PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const PropertyTable& staticPropertyTable()
    {
        // Built once, on the first call, from Object's own table plus two entries. The names are
        // the key paths the tests hand to the animation, so renaming an entry here means renaming
        // it in those tests too.
        static const PropertyTable table = PropertyTable(Object::staticPropertyTable())
                                               .property("level", &Target::level, &Target::setLevel)
                                               .property("origin", &Target::origin, &Target::setOrigin);
        return table;
    }
    // Gives 0.0 before the first write as well, so a level of 0 does not prove that a frame
    // arrived; look at writes for that.
    double level() const { return writes.empty() ? 0.0 : writes.back(); }
    void setLevel(double v) { writes.push_back(v); }
    Value origin() const { return m_origin; }
    void setOrigin(Value v) { m_origin = std::move(v); }

    // One entry for each setLevel call, in order and with repeats kept, so the size counts the
    // frames written.
    std::vector<double> writes;
    Value m_origin;
};

struct ProgressTarget : BRValueAnimationDelegate {
    void valueAnimation(BRValueAnimation&, float progress, const Value& context) override
    {
        progresses.push_back(progress);
        lastContext = context;
    }
    std::vector<float> progresses;
    Value lastContext;
};

} // namespace

TEST(BRValueAnimationTest, EasingFunctionsAtStartMiddleAndEnd)
{
    using Ease = double (*)(double, double, double, double);
    struct Case {
        const char* name;
        Ease ease;
        // Expected value at t = 1: inQuad gives 10 + 20 * 0.25 = 15 and inCubic 10 + 20 * 0.125 =
        // 12.5, while the out forms mirror them about 20.
        double atHalf;
    };
    // Begin 10, change 20, duration 2: value at t = 0, 1 and 2.
    for (const Case& c : {Case{"inQuad", BREaseInQuad, 15.0}, Case{"outQuad", BREaseOutQuad, 25.0},
                          Case{"inOutQuad", BREaseInOutQuad, 20.0}, Case{"inCubic", BREaseInCubic, 12.5},
                          Case{"outCubic", BREaseOutCubic, 27.5}, Case{"inOutCubic", BREaseInOutCubic, 20.0}}) {
        EXPECT_DOUBLE_EQ(c.ease(0.0, 10.0, 20.0, 2.0), 10.0) << c.name;
        EXPECT_DOUBLE_EQ(c.ease(1.0, 10.0, 20.0, 2.0), c.atHalf) << c.name;
        EXPECT_DOUBLE_EQ(c.ease(2.0, 10.0, 20.0, 2.0), 30.0) << c.name;
    }
    // The second half of the in-out forms.
    EXPECT_DOUBLE_EQ(BREaseInOutQuad(1.5, 0.0, 1.0, 2.0), 0.875);
    // Measured in half durations t is 1.5, which leaves 0.5 to go: the quadratic form gives 1 -
    // 0.5^2 / 2 = 0.875, the cubic one 1 - 0.5^3 / 2 = 0.9375.
    EXPECT_DOUBLE_EQ(BREaseInOutCubic(1.5, 0.0, 1.0, 2.0), 0.9375);
}

TEST(BRValueAnimationTest, CurvesAtStartMiddleAndEnd)
{
    struct Case {
        int curve;
        double atQuarter, atHalf;
    };
    // At a quarter, curve 0 gives 4 * 0.25^3 = 0.0625, curve 1 gives 0.25^3 = 0.015625 and curve 2
    // gives 1 - 0.75^3 = 0.578125. Curve 7 has to give the same values as the linear curve 3.
    for (const Case& c : {Case{0, 0.0625, 0.5}, Case{1, 0.015625, 0.125}, Case{2, 0.578125, 0.875}, Case{3, 0.25, 0.5},
                          Case{7, 0.25, 0.5}}) {
        auto animation = std::make_shared<BRValueAnimation>(1.0, c.curve, std::shared_ptr<BRValueAnimationDelegate>(), Value());
        EXPECT_DOUBLE_EQ(animation->cubicProgressFromLinearProgress(0.0), 0.0) << c.curve;
        EXPECT_DOUBLE_EQ(animation->cubicProgressFromLinearProgress(0.25), c.atQuarter) << c.curve;
        EXPECT_DOUBLE_EQ(animation->cubicProgressFromLinearProgress(0.5), c.atHalf) << c.curve;
        EXPECT_DOUBLE_EQ(animation->cubicProgressFromLinearProgress(1.0), 1.0) << c.curve;
    }
}

TEST(BRValueAnimationTest, FramesWriteEasedAndRoundedValues)
{
    auto target = std::make_shared<Target>();
    auto rounded = std::make_shared<BRValueAnimation>(1.0, FrameAnimation::Linear, target, "level", 0.0, 10.0, true);
    rounded->setCurrentProgress(0.25f);
    EXPECT_EQ(target->writes, std::vector<double>{3.0}); // 2.5 half away from zero

    auto other = std::make_shared<Target>();
    ValueArray descriptions{
        Value(ValueDictionary{{kBRValueAnimationObjectKey, Value(target)},
                              {kBRValueAnimationKeyPathKey, Value(QStringLiteral("level"))},
                              {kBRValueAnimationStartValueKey, Value(100.0)},
                              {kBRValueAnimationEndValueKey, Value(0.0)}}),
        Value(ValueDictionary{{kBRValueAnimationObjectKey, Value(other)},
                              {kBRValueAnimationKeyPathKey, Value(QStringLiteral("level"))},
                              {kBRValueAnimationStartValueKey, Value(-1.0)},
                              {kBRValueAnimationEndValueKey, Value(1.0)}})};
    auto several = std::make_shared<BRValueAnimation>(1.0, FrameAnimation::EaseInOut, descriptions, false);
    // Both descriptions share the eased progress 0.0625 but keep their own ends: 100 - 100 *
    // 0.0625 = 93.75, and -1 + 2 * 0.0625 = -0.875. The first one also shows that a value may run
    // downwards.
    several->setCurrentProgress(0.25f);
    EXPECT_DOUBLE_EQ(target->level(), 93.75);
    EXPECT_DOUBLE_EQ(other->level(), -0.875);

    auto points = std::make_shared<BRValueAnimation>(1.0, FrameAnimation::Linear, target, "origin", Point{0, 0},
                                                     Point{5, -5}, true);
    // Halfway is (2.5, -2.5); each coordinate is rounded by itself, half away from zero, hence -3
    // and not -2.
    points->setCurrentProgress(0.5f);
    EXPECT_EQ(BRValueAnimation::pointFromValue(target->origin()), (Point{3, -3}));
}

TEST(BRValueAnimationTest, TargetHearsEasedProgressWithItsContext)
{
    auto progress = std::make_shared<ProgressTarget>();
    auto animation = std::make_shared<BRValueAnimation>(1.0, FrameAnimation::EaseIn, progress, Value(QStringLiteral("ctx")));
    // The delegate is given the eased progress, 0.5^3 = 0.125, not the linear 0.5.
    animation->setCurrentProgress(0.5f);
    ASSERT_EQ(progress->progresses.size(), 1u);
    EXPECT_FLOAT_EQ(progress->progresses[0], 0.125f);
    EXPECT_EQ(progress->lastContext.toString(), QStringLiteral("ctx"));
}

TEST(BRValueAnimationTest, RunsToTheEndOnTheMainQueue)
{
    SteppedClock clock;
    auto target = std::make_shared<Target>();
    {
        auto animation = std::make_shared<BRValueAnimation>(0.1, FrameAnimation::EaseOut, target, "level", 0.0, 50.0, false);
        animation->startAnimation();
        EXPECT_GT(animation->startTimestamp(), 0.0);
    } // the running animation keeps itself alive
    clock.advance(0.1);
    // Six frames at 60 per second, the last at the end value.
    ASSERT_EQ(target->writes.size(), 6u);
    // Compared exactly: the final frame has to land on the end value itself, not merely near it.
    EXPECT_EQ(target->writes.back(), 50.0);
    EXPECT_TRUE(std::is_sorted(target->writes.begin(), target->writes.end()));
    // A further second adds no write, so the run has ended by itself without stopAnimation.
    clock.advance(1.0);
    EXPECT_EQ(target->writes.size(), 6u);
}

TEST(BRValueAnimationTest, StopKeepsTheLastValue)
{
    SteppedClock clock;
    auto target = std::make_shared<Target>();
    auto animation = std::make_shared<BRValueAnimation>(10.0, FrameAnimation::Linear, target, "level", 0.0, 100.0, false);
    animation->startAnimation();
    clock.advance(2.0 / 60.0);
    ASSERT_EQ(target->writes.size(), 2u);
    // Stopped is not the same as never started: the tests above write through setCurrentProgress
    // without any start, but after this call the same method must leave the target alone.
    animation->stopAnimation();
    EXPECT_FALSE(animation->isAnimating());
    size_t written = target->writes.size();
    double last = target->level();
    clock.advance(1.0);
    // A frame handed over after the stop writes nothing either.
    animation->setCurrentProgress(0.9f);
    EXPECT_EQ(target->writes.size(), written);
    EXPECT_EQ(target->level(), last);
}

TEST(BRValueAnimationTest, StartAfterStopWritesAgain)
{
    SteppedClock clock;
    auto target = std::make_shared<Target>();
    auto animation = std::make_shared<BRValueAnimation>(0.05, FrameAnimation::Linear, target, "level", 0.0, 1.0, false);
    animation->startAnimation();
    animation->stopAnimation();
    // Starting again has to lift the block that the stop put on writes, or the target would stay
    // empty.
    animation->startAnimation();
    clock.advance(0.05);
    ASSERT_FALSE(target->writes.empty());
    EXPECT_EQ(target->writes.back(), 1.0);
}
