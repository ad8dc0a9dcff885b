/*
 * Checks layer geometry, hit testing, tree order and animation by setting model properties and
 * reading back either the model or its presentation. Changes made between Transaction::begin and
 * commit take that transaction's duration, curve, completion block and disable flag, while changes
 * outside one are committed by settle. A layer has to be committed once before a property change
 * animates, so the tests of implicit animation settle first. Tests that depend on time create a
 * SteppedClock and move it by hand, which makes shown values and completion moments repeatable.
 */
#include "platform/layers/Layer.h"

#include "platform/layers/LayerAnimationClock.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

using namespace platform;
using testsupport::SteppedClock;

namespace {

// Commits what a test changed outside an explicit transaction, as the next loop turn would.
void settle() { Transaction::flush(); }

// Setting the frame with actions disabled places the layer without starting an animation, so a
// test can compare geometry at once and begins with no animation of its own making.
LayerPtr makeLayer(const Rect& frame)
{
    auto layer = Layer::layer();
    Transaction::begin();
    Transaction::setDisableActions(true);
    layer->setFrame(frame);
    Transaction::commit();
    return layer;
}

} // namespace

TEST(LayerTest, FrameFollowsPositionAnchorAndTransform)
{
    auto layer = makeLayer(Rect(10, 20, 40, 30));
    EXPECT_EQ(layer->bounds(), Rect(0, 0, 40, 30));
    // Setting a frame sets bounds and position. With the anchor in the middle, position is the
    // origin plus half the size: (10 + 40/2, 20 + 30/2) = (30, 35).
    EXPECT_EQ(layer->position(), (Point{30, 35}));
    EXPECT_EQ(layer->frame(), Rect(10, 20, 40, 30));

    Transaction::begin();
    Transaction::setDisableActions(true);
    // Moving the anchor leaves position at (30, 35), so it is the frame that shifts. With anchor
    // (0, 0) that point becomes the frame's origin, and the scale doubles 40 x 30 to 80 x 60 from
    // there.
    layer->setAnchorPoint({0, 0});
    layer->setTransform(Transform3D::makeScale(2, 2));
    Transaction::commit();
    // Scaled about the anchor, which now sits at the position.
    EXPECT_EQ(layer->frame(), Rect(30, 35, 80, 60));
    settle();
}

TEST(LayerTest, ConvertsPointsThroughTransformsAndSublayerTransform)
{
    auto root = makeLayer(Rect(0, 0, 200, 100));
    auto child = makeLayer(Rect(50, 20, 20, 10));
    root->addSublayer(child);
    EXPECT_EQ(child->convertPointToLayer({0, 0}, root.get()), (Point{50, 20}));

    Transaction::begin();
    Transaction::setDisableActions(true);
    // Scale the sublayers by 2 about the root's centre (100, 50).
    root->setSublayerTransform(Transform3D::makeScale(2, 2));
    Transaction::commit();
    // The child's origin (50, 20) lies at (-50, -30) from the root's centre. Doubled, that is
    // (-100, -60), and adding the centre (100, 50) back gives (0, -10).
    EXPECT_EQ(child->convertPointToLayer({0, 0}, root.get()), (Point{0, -10}));
    EXPECT_EQ(child->frame(), Rect(50, 20, 20, 10)); // a frame leaves the sublayer transform out
    // The way back has to undo the scale, so the result is compared with a tolerance for rounding.
    Point back = child->convertPointFromLayer({0, -10}, root.get());
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
    settle();
}

TEST(LayerTest, HitTestFindsTopmostVisibleLayer)
{
    auto root = makeLayer(Rect(0, 0, 100, 100));
    auto low = makeLayer(Rect(10, 10, 50, 50));
    auto high = makeLayer(Rect(30, 30, 50, 50));
    auto hidden = makeLayer(Rect(0, 0, 100, 100));
    auto clipper = makeLayer(Rect(80, 80, 10, 10));
    // In root coordinates this covers 100 to 105 on both axes (80 + 20), past the clipper's end at
    // 90 and also past the root's own end at 100.
    auto outside = makeLayer(Rect(20, 20, 5, 5)); // sticks out of the clipper
    Transaction::begin();
    Transaction::setDisableActions(true);
    high->setZPosition(1);
    hidden->setHidden(true);
    // At z 5 the hidden layer would lie above the others and cover the whole root, so the hits
    // below also prove that hidden layers are passed over.
    hidden->setZPosition(5);
    clipper->setMasksToBounds(true);
    Transaction::commit();
    root->addSublayer(high); // added first, drawn above by its z position
    root->addSublayer(low);
    root->addSublayer(hidden);
    root->addSublayer(clipper);
    clipper->addSublayer(outside);

    // The point is inside both high (30 to 80) and low (10 to 60). The z position decides,
    // although low was added later.
    EXPECT_EQ(root->hitTest({40, 40}), high);
    EXPECT_EQ(root->hitTest({15, 15}), low);
    // Only the root and the hidden layer contain this point, so the search falls back to the root
    // itself.
    EXPECT_EQ(root->hitTest({5, 5}), root);
    EXPECT_EQ(root->hitTest({85, 85}), clipper);
    // The masked-off part of a sublayer is not hit (it lies over the root only).
    EXPECT_EQ(root->hitTest({101, 101}), nullptr);
    Transaction::begin();
    Transaction::setDisableActions(true);
    clipper->setMasksToBounds(false);
    Transaction::commit();
    // With the mask off, a sublayer can be hit outside its parent's bounds. The point is outside
    // the root's bounds too, so a search that gave up on those bounds before trying sublayers
    // would fail here.
    EXPECT_EQ(root->hitTest({101, 101}), outside);
    settle();
}

TEST(LayerTest, SublayersAreOrderedByZPositionThenByAdding)
{
    auto root = Layer::layer();
    std::vector<LayerPtr> layers;
    // The two layers with z 0 are at indexes 1 and 3. They must keep the order of adding, so the
    // sort has to be stable: indexes 1, 3, 2, 0.
    for (double z : {2.0, 0.0, 1.0, 0.0}) {
        auto l = Layer::layer();
        l->setZPosition(z);
        root->addSublayer(l);
        layers.push_back(l);
    }
    auto order = root->sublayersInDrawingOrder();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], layers[1].get());
    EXPECT_EQ(order[1], layers[3].get());
    EXPECT_EQ(order[2], layers[2].get());
    EXPECT_EQ(order[3], layers[0].get());
    settle();
}

TEST(LayerTest, ReaddingMovesLayerBetweenParents)
{
    auto a = Layer::layer(), b = Layer::layer(), child = Layer::layer();
    a->addSublayer(child);
    // There is no explicit removal from a: adding to a second parent has to detach the child from
    // the first, so that it is never listed under two.
    b->addSublayer(child);
    EXPECT_TRUE(a->sublayers().empty());
    ASSERT_EQ(b->sublayers().size(), 1u);
    EXPECT_EQ(child->superlayer(), b.get());
    child->removeFromSuperlayer();
    EXPECT_TRUE(b->sublayers().empty());
    EXPECT_EQ(child->superlayer(), nullptr);
    settle();
}

TEST(LayerTest, DisabledActionsChangeAtOnce)
{
    auto layer = Layer::layer();
    Transaction::begin();
    Transaction::setDisableActions(true);
    layer->setOpacity(0.2);
    layer->setPosition({5, 6});
    Transaction::commit();
    EXPECT_FALSE(layer->hasAnimations());
    EXPECT_EQ(layer->presentation().opacity(), 0.2);
    EXPECT_EQ(layer->presentation().position(), (Point{5, 6}));
    // Nested transactions inherit the setting unless they make their own.
    Transaction::begin();
    // The inner transaction sets nothing, so it must find the flag in the outer one. The opacity
    // change would otherwise animate, or be left animating after both commits.
    Transaction::setDisableActions(true);
    Transaction::begin();
    layer->setOpacity(0.7);
    Transaction::commit();
    Transaction::commit();
    EXPECT_FALSE(layer->hasAnimations());
    settle();
}

TEST(LayerTest, NewLayerAppearsAtOnceAndAnimatesOnceCommitted)
{
    auto layer = Layer::layer();
    // These changes come before the layer's first commit, so there is no earlier shown state to
    // animate from.
    layer->setPosition({10, 10});
    layer->setOpacity(0.5);
    EXPECT_FALSE(layer->hasAnimations());
    settle();
    // The same kind of change now animates, the only difference being the commit in between.
    layer->setPosition({20, 20});
    EXPECT_TRUE(layer->hasAnimations());
    layer->removeAllAnimations();
    settle();
}

TEST(LayerTest, ImplicitAnimationReachesEndValueAndCompletesOnce)
{
    SteppedClock clock;
    auto layer = Layer::layer();
    settle();
    int completions = 0;
    Transaction::begin();
    Transaction::setAnimationDuration(0.1);
    // Two properties change in this transaction, yet the block must run once, after both
    // animations have ended, not once per property.
    Transaction::setCompletionBlock([&] { ++completions; });
    layer->setOpacity(0.0);
    layer->setPosition({100, 0});
    Transaction::commit();

    // The model changed at once; the presentation starts from the old values.
    EXPECT_EQ(layer->opacity(), 0.0);
    EXPECT_TRUE(layer->hasAnimations());
    EXPECT_EQ(layer->presentation().opacity(), 1.0);
    EXPECT_EQ(completions, 0);

    // Half of the 0.1 s duration. The curve is not set here, so the test asks only for a value
    // strictly between the two ends.
    clock.advance(0.05);
    const double shown = layer->presentation().opacity();
    EXPECT_GT(shown, 0.0);
    EXPECT_LT(shown, 1.0);
    EXPECT_EQ(completions, 0);
    clock.advance(0.05);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(layer->hasAnimations());
    EXPECT_EQ(layer->presentation().opacity(), 0.0);
    EXPECT_EQ(layer->presentation().position(), (Point{100, 0}));
    // Further frames after the end must not run the completion again.
    clock.advance(1.0);
    EXPECT_EQ(completions, 1);
}

TEST(LayerTest, CompletionWithoutAnimationRunsAtCommit)
{
    auto layer = Layer::layer();
    int completions = 0;
    Transaction::begin();
    Transaction::setDisableActions(true);
    // With no animation to wait for, the block has to run during commit itself, so the count is
    // checked without a clock or an event loop turn.
    Transaction::setCompletionBlock([&] { ++completions; });
    layer->setOpacity(0.5);
    Transaction::commit();
    EXPECT_EQ(completions, 1);
    settle();
}

TEST(LayerTest, PerKeyActionsAndDelegateDecide)
{
    // The delegate's answer has three meanings: an animation to use, a null pointer for no
    // animation, and nullopt to leave the choice to the layer's further lookup.
    struct NoPositionAnimation : LayerDelegate {
        std::optional<BasicAnimationPtr> actionForLayer(Layer&, const QString& key) override
        {
            if (key == LayerKeys::position) return BasicAnimationPtr();
            return std::nullopt;
        }
    } delegate;
    auto layer = Layer::layer();
    settle();
    // A null entry in the actions map switches the animation off for that key, just as the
    // delegate's null pointer does for position.
    layer->setActions({{LayerKeys::opacity, nullptr}});
    layer->setDelegate(&delegate);
    layer->setOpacity(0.5);
    layer->setPosition({1, 1});
    EXPECT_FALSE(layer->hasAnimations());
    // Neither the map nor the delegate decides on this key, so the default animation is added,
    // under the property's own name.
    layer->setZPosition(3);
    EXPECT_EQ(layer->animationKeys(), std::vector<QString>{LayerKeys::zPosition});
    layer->removeAllAnimations();
    layer->setDelegate(nullptr);
    SteppedClock::runQueuedWork();
}

TEST(LayerTest, RetargetedAnimationStartsFromShownValue)
{
    SteppedClock clock;
    auto layer = Layer::layer();
    settle();
    Transaction::begin();
    Transaction::setAnimationDuration(10.0);
    // The default curve has to be linear for the numbers below: 1 s of 10 s along the way from 0
    // to 100 shows about 10.
    Transaction::setAnimationTimingFunction(TimingFunction());
    layer->setPosition({100, 0});
    Transaction::commit();
    std::optional<bool> firstFinished;
    clock.advance(1.0);
    double shown = layer->presentation().position().x;
    EXPECT_NEAR(shown, 10.0, 1.0); // a tenth of the way, to within a frame
    auto first = layer->animationForKey(LayerKeys::position);
    // The handler is attached to the running animation before the second change replaces it under
    // the same key.
    first->setCompletion([&](bool finished) { firstFinished = finished; });
    Transaction::begin();
    Transaction::setAnimationDuration(10.0);
    layer->setPosition({0, 0});
    Transaction::commit();
    auto from = layer->animationForKey(LayerKeys::position)->fromValue();
    ASSERT_TRUE(from.has_value());
    // The new animation starts from the place on screen, about 10. Starting from the old model
    // value would give 100 and make the layer jump.
    EXPECT_GE(std::get<Point>(*from).x, shown);
    EXPECT_LT(std::get<Point>(*from).x, 100);
    // The replaced animation reports that it did not finish.
    SteppedClock::runQueuedWork();
    ASSERT_TRUE(firstFinished.has_value());
    EXPECT_FALSE(*firstFinished);
    layer->removeAllAnimations();
    SteppedClock::runQueuedWork();
}

TEST(LayerTest, ExplicitAnimationLeavesModelAlone)
{
    SteppedClock clock;
    auto layer = Layer::layer();
    Transaction::begin();
    Transaction::setDisableActions(true);
    layer->setBackgroundColor(Color::calibratedRGB(1, 0, 0));
    Transaction::commit();
    auto animation = BasicAnimation::animationWithKeyPath(LayerKeys::backgroundColor);
    // Only the start value is given, so the animation runs from blue to the model's red without
    // changing the model.
    animation->setFromValue(Color::calibratedRGB(0, 0, 1));
    animation->setDuration(0.05);
    bool finished = false;
    animation->setCompletion([&](bool f) { finished = f; });
    layer->addAnimation(animation, QStringLiteral("flash"));
    EXPECT_TRUE(layer->presentation().backgroundColor()->isApproximatelyEqual(Color::calibratedRGB(0, 0, 1)));
    clock.advance(0.05);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(layer->backgroundColor()->isApproximatelyEqual(Color::calibratedRGB(1, 0, 0)));
    // Once nothing animates, presentation() returns the layer itself and not a copy.
    EXPECT_EQ(&layer->presentation(), layer.get());
}

TEST(LayerTest, ChainedTransactionsEndAtTheSumOfTheirDurations)
{
    SteppedClock clock;
    auto layer = makeLayer(Rect(0, 0, 10, 10));
    settle();
    std::optional<double> firstEnd, secondEnd;
    Transaction::begin();
    Transaction::setAnimationDuration(0.11);
    Transaction::setAnimationTimingFunction(TimingFunction::named(TimingFunction::Name::EaseIn));
    Transaction::setCompletionBlock([&] {
        // The completion block opens the second transaction, so its animation starts at the moment
        // the first one ends.
        firstEnd = clock.elapsed();
        Transaction::begin();
        Transaction::setAnimationDuration(0.04);
        Transaction::setAnimationTimingFunction(TimingFunction::named(TimingFunction::Name::Linear));
        Transaction::setCompletionBlock([&] { secondEnd = clock.elapsed(); });
        layer->setPosition({0, 0});
        Transaction::commit();
    });
    // The layer starts at position (5, 5), the centre of its frame. It travels 100 in x, so half
    // the way is at 55.
    layer->setPosition({105, 5});
    Transaction::commit();

    // Half-way through the ease-in the layer has covered less than half the way.
    clock.advance(0.055);
    EXPECT_GT(layer->presentation().position().x, 5.0);
    EXPECT_LT(layer->presentation().position().x, 55.0);
    // The total is now 0.1099 s, just short of 0.11, so the completion must still be waiting. The
    // next step reaches the end exactly.
    clock.advance(0.0549);
    EXPECT_FALSE(firstEnd.has_value());
    clock.advance(0.0001);
    ASSERT_TRUE(firstEnd.has_value());
    EXPECT_NEAR(*firstEnd, 0.11, 1e-9);
    // The animation seen here is the second one, already added by the completion block.
    EXPECT_TRUE(layer->hasAnimations());

    clock.advance(0.0399);
    EXPECT_FALSE(secondEnd.has_value());
    clock.advance(0.0001);
    ASSERT_TRUE(secondEnd.has_value());
    // 0.11 + 0.04 = 0.15. Starting the second animation a frame late would add that delay to the
    // sum.
    EXPECT_NEAR(*secondEnd, 0.15, 1e-9);
    EXPECT_FALSE(layer->hasAnimations());
    EXPECT_EQ(layer->presentation().position(), (Point{0, 0}));
}

TEST(LayerTest, LayerDestroyedAfterItsAnimationsWereRemovedIsLeftOutOfTheNextFrame)
{
    SteppedClock clock;
    auto survivor = makeLayer(Rect(0, 0, 10, 10));
    auto layer = makeLayer(Rect(0, 0, 10, 10));
    settle();
    // Both layers get an animation, so the clock has an entry for each. The survivor's keeps the
    // next frame running after the other layer is gone.
    survivor->setOpacity(0.5);
    layer->setOpacity(0.5);
    layer->removeAllAnimations();
    SteppedClock::runQueuedWork();
    layer.reset(); // no animations left, but still on the clock's list until the next frame
    clock.advance(1.0);
    EXPECT_FALSE(survivor->hasAnimations());
}
