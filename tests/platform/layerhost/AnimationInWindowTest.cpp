#include "platform/layerhost/LayerHostWidget.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

// Without a stepped clock, animations run on real time through the event loop of a shown window.
TEST(AnimationInWindowTest, LayerAnimationEndsOnRealTime)
{
    LayerHostWidget host;
    host.resize(60, 60);
    auto root = Layer::layer();
    auto layer = Layer::layer();
    root->addSublayer(layer);
    host.setRootLayer(root);
    host.show();
    Transaction::flush(); // layers made in a commit appear without animating

    bool completed = false;
    Transaction::begin();
    Transaction::setAnimationDuration(0.05);
    Transaction::setCompletionBlock([&] { completed = true; });
    layer->setOpacity(0.0);
    Transaction::commit();
    EXPECT_TRUE(layer->hasAnimations());
    // A generous bound for a loaded machine; the wait ends as soon as the animation does.
    ASSERT_TRUE(testsupport::runUntil([&] { return completed; }));
    EXPECT_FALSE(layer->hasAnimations());
}
