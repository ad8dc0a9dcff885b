#include "platform/layerhost/LayerHostWidget.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Transaction.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace platform;

namespace {

struct CountingDelegate : LayerDrawingDelegate {
    void drawLayer(Layer& layer, GraphicsContext& context) override
    {
        ++draws;
        context.setFillColor(Color::calibratedRGB(0, 0, 1));
        context.fillRect(layer.bounds());
    }
    int draws = 0;
};

} // namespace

TEST(LayerHostWidgetTest, RedrawsOnlyTheLayerThatNeedsDisplay)
{
    LayerHostWidget host;
    host.resize(120, 60);
    auto root = Layer::layer();
    CountingDelegate delegates[3];
    std::vector<LayerPtr> layers;
    for (int i = 0; i < 3; ++i) {
        auto layer = Layer::layer();
        layer->setFrame(Rect(10 + 40 * i, 10, 20, 20));
        layer->setDelegate(&delegates[i]);
        root->addSublayer(layer);
        layers.push_back(layer);
    }
    host.setRootLayer(root);
    host.show();
    ASSERT_TRUE(testsupport::runUntil([&] { return delegates[0].draws && delegates[1].draws && delegates[2].draws; }));
    EXPECT_EQ(root->frame(), Rect(0, 0, 120, 60));
    EXPECT_EQ(root->contentsScale(), host.devicePixelRatioF());

    layers[1]->setNeedsDisplay();
    ASSERT_TRUE(testsupport::runUntil([&] { return delegates[1].draws == 2; }));
    testsupport::runPendingEvents(); // any further redraw already asked for
    EXPECT_EQ(delegates[0].draws, 1);
    EXPECT_EQ(delegates[1].draws, 2);
    EXPECT_EQ(delegates[2].draws, 1);

    // What the widget shows: the layers upright (y up), the kept content included.
    QImage shown = host.grab().toImage();
    EXPECT_EQ(shown.pixelColor(20, 39), QColor(Qt::blue));
    EXPECT_NE(shown.pixelColor(20, 15), QColor(Qt::blue));
    for (auto& layer : layers) layer->setDelegate(nullptr);
}

// A paint may take the damage while the flush queued for it still waits (a redraw forced within the
// turn). That flush then takes the pan that follows, as one scroll, and no second flush comes after
// it to answer an empty frame.
TEST(LayerHostWidgetTest, APanAfterARepaintThatTookTheWaitingDamageIsOneScroll)
{
    LayerHostWidget host;
    host.resize(120, 60);
    auto root = Layer::layer();
    root->setBackgroundColor(Color::calibratedWhite(1.0));
    CountingDelegate delegates[2];
    std::vector<LayerPtr> layers; // the scroll group's member, and a layer outside it
    for (int i = 0; i < 2; ++i) {
        auto layer = Layer::layer();
        layer->setFrame(Rect(10 + 60 * i, 10, 20, 20));
        layer->setDelegate(&delegates[i]);
        root->addSublayer(layer);
        layers.push_back(layer);
    }
    host.setRootLayer(root);
    host.setScrollGroup([member = layers[0].get()](const Layer& layer) { return &layer == member; });
    host.show();
    ASSERT_TRUE(testsupport::runUntil([&] { return delegates[0].draws && delegates[1].draws; }));
    host.repaint();

    layers[1]->setNeedsDisplay();
    host.repaint();
    Transaction::begin();
    Transaction::setDisableActions(true);
    layers[0]->setPosition({layers[0]->position().x + 5, layers[0]->position().y + 3});
    Transaction::commit();
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents();
    EXPECT_EQ(host.compositor().lastFrameScroll(), QPointF(5, -3)); // y up in the layers, down on screen
    for (auto& layer : layers) layer->setDelegate(nullptr);
}
