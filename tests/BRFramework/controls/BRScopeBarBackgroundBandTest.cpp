#include "BRFramework/controls/BRScopeBarBackgroundBand.h"
#include "platform/layers/LayerCompositor.h"
#include "platform/layers/Transaction.h"
#include "tests/BRFramework/controls/ScopeBarTestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace platform;
using namespace scopebartest;

namespace {

constexpr Size kView{700, 40};

// A host that draws the bar's background into its own layer, as hosts do by default.
class HostDrawing : public LayerDrawingDelegate {
public:
    void drawLayer(Layer& layer, GraphicsContext& context) override { bar->drawInRect(context, layer.bounds()); }
    std::optional<BasicAnimationPtr> actionForLayer(Layer&, const QString&) override { return BasicAnimationPtr(); }
    BRScopeBar* bar = nullptr;
};

// A bar with an item at either end on a masking host layer placed off the root's origin,
// composited at a scale; the bar draws its background into a band of its own or the host draws it.
struct ShownBar {
    ShownBar(double scale, bool band) : root(Layer::layer()), host(Layer::layer()), m_band(band)
    {
        QuietTransaction quiet;
        root->setAnchorPoint({0, 0});
        root->setFrame(Rect({0, 0}, kView));
        host->setAnchorPoint({0, 0});
        host->setMasksToBounds(true);
        host->setFrame(Rect(10, 5, 300, 30));
        root->addSublayer(host);
        bar = BRScopeBar::create(host, buttonAttributes(), buttonAttributes());
        for (int alignment : {BRScopeBarItemAlignmentLeft, BRScopeBarItemAlignmentRight})
            bar->addButton(std::make_shared<FixedItem>(*bar, Size(60, 20), 0, alignment));
        if (band) {
            bar->setDrawsBackgroundInOwnLayer(true);
        } else {
            drawing.bar = bar.get();
            host->setDelegate(&drawing);
        }
        bar->updateLayoutForBounds(host->bounds());
        compositor.setContentsScale(scale);
        compositor.setRootLayer(root);
        compositor.setViewSize(kView);
        image = QImage(int(kView.width * scale), int(kView.height * scale), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
    }
    ~ShownBar()
    {
        compositor.setRootLayer(nullptr);
        host->setDelegate(nullptr);
    }

    void resize(double width)
    {
        QuietTransaction quiet;
        host->setBounds(Rect(0, 0, width, 30));
        if (!m_band) host->setNeedsDisplay();
        bar->setItemFrames();
    }
    // The window over white, and how many layers were drawn for it.
    std::pair<QImage, uint64_t> paint()
    {
        Transaction::flush();
        const uint64_t before = compositor.contentDrawCount();
        image.fill(Qt::white);
        QPainter painter(&image);
        compositor.takeDamage();
        compositor.paint(painter, QRegion(0, 0, image.width(), image.height()));
        return {image, compositor.contentDrawCount() - before};
    }

    LayerPtr root;
    LayerPtr host;
    HostDrawing drawing;
    std::shared_ptr<BRScopeBar> bar;
    LayerCompositor compositor;
    QImage image;

private:
    bool m_band;
};

} // namespace

TEST(BRScopeBarBackgroundBand, AChangeOfWidthDrawsNothingUntilTheBandNoLongerFitsAndLooksAsTheHostsDrawing)
{
    for (double scale : {1.0, 2.0}) {
        ShownBar banded(scale, true), drawn(scale, false);
        EXPECT_EQ(banded.paint().first, drawn.paint().first) << scale;
        // Starting at 300 points the band is 384 wide; it is kept while at most 256 wider than the host.
        // One made anew has half a step of room or more both ways: 384 for 250, kept across 256.
        const struct {
            double width;
            uint64_t draws;
        } steps[] = {{310, 0}, {290, 0}, {384, 0}, {390, 1}, {300, 0}, {250, 1}, {256, 0}, {257, 0}, {130, 0}, {127, 1}};
        for (const auto& step : steps) {
            banded.resize(step.width);
            drawn.resize(step.width);
            const auto [picture, draws] = banded.paint();
            EXPECT_EQ(draws, step.draws) << scale << " " << step.width;
            EXPECT_EQ(picture, drawn.paint().first) << scale << " " << step.width;
            EXPECT_EQ(banded.bar->backgroundLayer()->bounds().height(), 30);
        }
    }
}

TEST(BRScopeBarBackgroundBand, ANewLookIsDrawnAgainAndNoBackgroundHidesTheBand)
{
    for (double scale : {1.0, 2.0}) {
        ShownBar banded(scale, true), drawn(scale, false);
        banded.paint();
        drawn.paint();
        const LayerPtr band = banded.bar->backgroundLayer();
        ASSERT_TRUE(band);
        EXPECT_EQ(band->superlayer(), banded.host.get());
        EXPECT_EQ(banded.host->sublayersInDrawingOrder().front(), band.get()) << "under the items";
        const std::function<void(BRScopeBar&)> looks[] = {
            [](BRScopeBar& bar) { bar.setBarBackgroundColor(Color::calibratedRGB(0.8, 0.2, 0.1)); },
            [](BRScopeBar& bar) { bar.setBackgroundOverlayColor(Color::calibratedWhite(1, 0.3)); },
            [](BRScopeBar& bar) { bar.setBottomLineColor(std::nullopt); },
            [](BRScopeBar& bar) { bar.setTransparentBackground(true); },
            [](BRScopeBar& bar) { bar.setGlassBackground(true); },
        };
        for (size_t i = 0; i < std::size(looks); ++i) {
            looks[i](*banded.bar);
            looks[i](*drawn.bar);
            const bool shown = banded.bar->drawsBackground();
            EXPECT_EQ(band->isHidden(), !shown) << i;
            const auto [picture, draws] = banded.paint();
            EXPECT_EQ(draws, shown ? 1u : 0u) << scale << " look " << i;
            EXPECT_EQ(picture, drawn.paint().first) << scale << " look " << i;
        }
        // Back to the host's drawing: the band leaves the host layer.
        banded.bar->setDrawsBackgroundInOwnLayer(false);
        EXPECT_FALSE(banded.bar->backgroundLayer());
        EXPECT_EQ(band->superlayer(), nullptr);
    }
}
