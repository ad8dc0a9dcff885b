#include "platform/layers/LayerCompositor.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageBlit.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/TextLayer.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <QPainter>
#include "support/TestColors.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Counts its drawings and fills the bounds with one colour.
struct CountingDelegate : LayerDrawingDelegate {
    explicit CountingDelegate(Color c) : color(c) {}
    void drawLayer(Layer& layer, GraphicsContext& context) override
    {
        ++draws;
        context.setFillColor(color);
        context.fillRect(layer.bounds());
    }
    Color color;
    int draws = 0;
};

class LayerCompositorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Transaction::begin();
        Transaction::setDisableActions(true);
        root = Layer::layer();
        compositor.setViewSize({100, 100});
        compositor.setRootLayer(root);
    }
    void TearDown() override
    {
        Transaction::commit();
        Transaction::flush();
    }

    LayerPtr addLayer(const Rect& frame, std::optional<Color> background, const LayerPtr& parent = nullptr)
    {
        auto layer = Layer::layer();
        layer->setFrame(frame);
        layer->setBackgroundColor(background);
        (parent ? parent : root)->addSublayer(layer);
        return layer;
    }

    // The whole view drawn over white.
    QImage render()
    {
        compositor.takeDamage();
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        compositor.paint(painter, QRegion(0, 0, 100, 100));
        return image;
    }
    // Pixel at (x, y) in the layers' y-up coordinates.
    static QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, 99 - y); }

    LayerCompositor compositor;
    LayerPtr root;
};

using testsupport::kRed;
using testsupport::kGreen;
using testsupport::kBlue;

} // namespace

TEST_F(LayerCompositorTest, SublayersAreDrawnInZOrder)
{
    auto a = addLayer(Rect(10, 10, 50, 50), kRed);
    auto b = addLayer(Rect(20, 20, 50, 50), kGreen);
    auto c = addLayer(Rect(30, 30, 50, 50), kBlue);
    a->setZPosition(2);
    b->setZPosition(0);
    c->setZPosition(1);
    QImage image = render();
    EXPECT_EQ(pixel(image, 40, 40), QColor(Qt::red));   // all three overlap: z 2 on top
    EXPECT_EQ(pixel(image, 65, 65), QColor(Qt::blue));  // b and c overlap: z 1 over z 0
    EXPECT_EQ(pixel(image, 25, 65), QColor(Qt::green)); // b alone
}

TEST_F(LayerCompositorTest, HalfTransparentParentIsCompositedAsOneGroup)
{
    auto parent = addLayer(Rect(0, 0, 100, 100), std::nullopt);
    parent->setOpacity(0.5);
    addLayer(Rect(10, 10, 40, 40), kRed, parent);
    addLayer(Rect(30, 30, 40, 40), kRed, parent);
    QImage image = render();
    QColor single = pixel(image, 15, 15), overlap = pixel(image, 40, 40);
    EXPECT_NEAR(single.red(), 255, 1);
    EXPECT_NEAR(single.green(), 128, 2);
    EXPECT_EQ(overlap, single); // not darker where the children overlap
}

// A half-transparent layer that shows only its picture is drawn with its opacity straight; one
// with a sublayer as a group. The pixels are the same, soft edges and all (render() draws over white).
TEST_F(LayerCompositorTest, AHalfTransparentPictureLooksAsItsGroupWould)
{
    struct Disc : LayerDrawingDelegate {
        void drawLayer(Layer& layer, GraphicsContext& context) override
        {
            context.setFillColor(Color::calibratedRGB(0.1, 0.6, 0.9, 0.7));
            context.fill(BezierPath::oval(layer.bounds().insetBy(3.3, 5.7)));
        }
    } disc;
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        compositor.setContentsScale(scale);
        const auto alone = addLayer(Rect(5, 10, 40, 30), std::nullopt);
        const auto grouped = addLayer(Rect(55, 10, 40, 30), std::nullopt);
        auto hidden = addLayer(Rect(0, 0, 1, 1), kRed, grouped);
        hidden->setHidden(true);
        for (const auto& layer : {alone, grouped}) {
            layer->setDelegate(&disc);
            layer->setContentsScale(scale);
            layer->setOpacity(0.4);
        }
        const QImage image = render();
        EXPECT_EQ(image.copy(5, 55, 40, 35), image.copy(55, 55, 40, 35));
        EXPECT_NE(image.pixelColor(25, 75), QColor(Qt::white));
        for (const auto& layer : {alone, grouped}) {
            layer->setDelegate(nullptr);
            layer->removeFromSuperlayer();
        }
    }
}

TEST_F(LayerCompositorTest, HiddenMaskedAndBorderedLayers)
{
    auto hidden = addLayer(Rect(0, 0, 20, 20), kRed);
    hidden->setHidden(true);
    auto clip = addLayer(Rect(50, 50, 20, 20), std::nullopt);
    clip->setMasksToBounds(true);
    addLayer(Rect(-10, -10, 40, 40), kGreen, clip); // reaches out of the clip
    auto bordered = addLayer(Rect(10, 60, 30, 30), kBlue);
    bordered->setBorderWidth(4);
    bordered->setBorderColor(kRed);
    QImage image = render();
    EXPECT_EQ(pixel(image, 5, 5), QColor(Qt::white));
    EXPECT_EQ(pixel(image, 60, 60), QColor(Qt::green));
    EXPECT_EQ(pixel(image, 75, 75), QColor(Qt::white)); // cut off
    EXPECT_EQ(pixel(image, 11, 75), QColor(Qt::red));   // border inside the bounds, over the background
    EXPECT_EQ(pixel(image, 25, 75), QColor(Qt::blue));
}

TEST_F(LayerCompositorTest, RedrawsOnlyTheLayerThatNeedsDisplay)
{
    std::vector<std::unique_ptr<CountingDelegate>> delegates;
    std::vector<LayerPtr> layers;
    for (int i = 0; i < 3; ++i) {
        delegates.push_back(std::make_unique<CountingDelegate>(kBlue));
        auto layer = addLayer(Rect(10 + 30 * i, 10, 20, 20), std::nullopt);
        layer->setDelegate(delegates.back().get());
        layers.push_back(layer);
    }
    render();
    for (auto& d : delegates) EXPECT_EQ(d->draws, 1);

    // Moving a layer reuses its drawn content.
    layers[0]->setPosition({20, 50});
    compositor.takeDamage();
    render();
    EXPECT_EQ(delegates[0]->draws, 1);

    layers[1]->setNeedsDisplay();
    QRegion damage = compositor.takeDamage();
    // The damage is the layer's own place (with a pixel for antialiasing), nothing else.
    EXPECT_EQ(damage.boundingRect(), QRect(39, 69, 22, 22));
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    compositor.paint(painter, damage);
    EXPECT_EQ(delegates[0]->draws, 1);
    EXPECT_EQ(delegates[1]->draws, 2);
    EXPECT_EQ(delegates[2]->draws, 1);

    // Drawn again, nothing of the drawing before stays under the new one (half-transparent blue
    // over white, not over the blue drawn before).
    delegates[1]->color = Color::calibratedRGB(0, 0, 1, 0.5);
    for (int redraw = 0; redraw < 2; ++redraw) {
        layers[1]->setNeedsDisplay();
        EXPECT_NEAR(pixel(render(), 50, 20).red(), 127, 2);
    }
    for (auto& layer : layers) layer->setDelegate(nullptr);
}

// A request to draw again touches the layer's own picture alone: its sublayers stay as they are
// (a divider drag lays out every area and asks each to draw again, while most stay put), and a
// layer that shows a contents image, not drawn content, looks the same afterwards. A property
// that asks for a redraw (a text layer's bounds) still moves what lies on the layer.
TEST_F(LayerCompositorTest, ARedrawDamagesTheLayersOwnPictureNotItsSublayers)
{
    CountingDelegate parentDrawing(kBlue);
    auto parent = addLayer(Rect(10, 10, 30, 30), std::nullopt);
    parent->setDelegate(&parentDrawing);
    auto child = addLayer(Rect(50, 0, 20, 20), kGreen, parent); // reaches beyond the parent's bounds
    QImage band(4, 4, QImage::Format_RGB32);
    band.fill(Qt::red);
    auto pictured = addLayer(Rect(80, 80, 10, 10), std::nullopt);
    pictured->setContents(band);
    auto pictureChild = addLayer(Rect(0, 0, 5, 5), kGreen, pictured);
    render();

    parent->setNeedsDisplay();
    EXPECT_EQ(compositor.takeDamage().boundingRect(), QRect(9, 59, 32, 32));
    pictured->setNeedsDisplay();
    EXPECT_TRUE(compositor.takeDamage().isEmpty());

    // Drawn again over the frame before: the same pixels as a frame drawn whole.
    QImage kept = render();
    parentDrawing.color = kRed;
    parent->setNeedsDisplay();
    {
        QPainter painter(&kept);
        compositor.paint(painter, compositor.takeDamage());
    }
    EXPECT_EQ(kept, render());
    EXPECT_EQ(pixel(kept, 20, 20), kRed.toQColor());

    auto text = std::make_shared<TextLayer>();
    text->setFrame(Rect(10, 50, 20, 10));
    root->addSublayer(text);
    auto onText = addLayer(Rect(0, 0, 5, 5), kGreen, text);
    render();
    text->setBounds(Rect(-30, 0, 20, 10)); // the sublayer moves 30 pt to the right
    EXPECT_TRUE(compositor.takeDamage().contains(QPoint(45, 47)));
    parent->setDelegate(nullptr);
}

// A layer drawn again at a size a little different (a live resize) draws into the pixels it has,
// and shows only the new drawing: nothing of a larger one before it stays.
TEST_F(LayerCompositorTest, ALayerResizedALittleDrawsIntoItsPixelsAndShowsOnlyItsNewDrawing)
{
    CountingDelegate delegate(kBlue);
    auto layer = addLayer(Rect(10, 10, 60, 40), std::nullopt);
    layer->setDelegate(&delegate);
    layer->setNeedsDisplayOnBoundsChange(true);
    render();
    EXPECT_EQ(compositor.contentBufferCount(), 1u);
    struct Step {
        double width, height;
        uint64_t buffers; // made in all after the step
    };
    // Growing makes a buffer with room; steps within it, back and forth, make none; a much
    // smaller size gets a buffer of its own.
    for (const Step& step : {Step{62, 40, 2}, Step{70, 45, 2}, Step{30, 20, 2}, Step{61, 41, 2}, Step{20, 10, 2}}) {
        SCOPED_TRACE(step.width);
        delegate.color = step.width < 40 ? kRed : kBlue;
        layer->setFrame(Rect(10, 10, step.width, step.height));
        const QImage image = render();
        EXPECT_EQ(compositor.contentBufferCount(), step.buffers);
        EXPECT_EQ(pixel(image, 10 + int(step.width) - 1, 10 + int(step.height) - 1), delegate.color.toQColor());
        EXPECT_EQ(pixel(image, 10 + int(step.width) + 1, 10 + int(step.height) / 2), QColor(Qt::white));
        EXPECT_EQ(pixel(image, 10 + int(step.width) / 2, 10 + int(step.height) + 1), QColor(Qt::white));
    }
    layer->setDelegate(nullptr);
}

TEST_F(LayerCompositorTest, APartAskedForIsTheOnlyPartDrawnAgainAndDamaged)
{
    // Fills the bounds with its colour; what it draws outside the clip is not seen.
    struct HalfDelegate : LayerDrawingDelegate {
        void drawLayer(Layer& layer, GraphicsContext& context) override
        {
            ++draws;
            context.setFillColor(color);
            context.fillRect(layer.bounds());
        }
        Color color = kBlue;
        int draws = 0;
    } delegate;
    auto layer = addLayer(Rect(10, 10, 40, 40), std::nullopt);
    layer->setDelegate(&delegate);
    render();
    ASSERT_EQ(delegate.draws, 1);

    delegate.color = kRed;
    layer->setNeedsDisplayInRect(Rect(5, 5, 10, 10));
    layer->setNeedsDisplayInRect(Rect(20, 5, 5, 5)); // adds up with the first
    EXPECT_EQ(*layer->needsDisplayRect(), Rect(5, 5, 20, 10));
    QRegion damage = compositor.takeDamage();
    // The part in the view (y down), with a pixel for antialiasing.
    EXPECT_EQ(damage.boundingRect(), QRect(14, 74, 22, 12));
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        compositor.paint(painter, QRegion(0, 0, 100, 100));
    }
    EXPECT_EQ(delegate.draws, 2);
    EXPECT_EQ(pixel(image, 20, 20), QColor(Qt::red)) << "inside the part: drawn again";
    EXPECT_EQ(pixel(image, 40, 40), QColor(Qt::blue)) << "outside it: kept";
    EXPECT_FALSE(layer->needsDisplay());
    EXPECT_FALSE(layer->needsDisplayRect());

    // A whole redraw covers the parts; a part outside the bounds asks for nothing.
    layer->setNeedsDisplay();
    layer->setNeedsDisplayInRect(Rect(1, 1, 2, 2));
    EXPECT_FALSE(layer->needsDisplayRect());
    EXPECT_EQ(pixel(render(), 40, 40), QColor(Qt::red));
    layer->setNeedsDisplayInRect(Rect(100, 100, 5, 5));
    EXPECT_FALSE(layer->needsDisplay());
    layer->setDelegate(nullptr);
}

// Small layers are drawn one after another on the same scratch pixels before each keeps its own
// copy: each keeps exactly its drawing, with nothing of a layer drawn before it (where it draws
// nothing) or after it, also when a drawing composites other layers while it draws.
TEST_F(LayerCompositorTest, EachLayerKeepsItsOwnDrawingWhateverIsDrawnBeforeAfterOrWithinIt)
{
    // Fills a square at its bounds' bottom-left corner, then runs within (if set).
    struct Square : LayerDrawingDelegate {
        Square(Color c, double side) : color(c), side(side) {}
        void drawLayer(Layer&, GraphicsContext& context) override
        {
            context.setFillColor(color);
            context.fillRect(Rect(0, 0, side, side));
            if (within) within();
        }
        Color color;
        double side;
        std::function<void()> within;
    };
    Square large(kRed, 40), small(kBlue, 10), nested(kGreen, 20);
    auto a = addLayer(Rect(5, 5, 40, 40), std::nullopt);
    auto b = addLayer(Rect(50, 50, 40, 40), std::nullopt);
    a->setDelegate(&large);
    b->setDelegate(&small);
    // Another view's layers, composited by b's drawing while it draws.
    LayerCompositor inner;
    LayerPtr innerRoot = Layer::layer();
    inner.setViewSize({30, 30});
    inner.setRootLayer(innerRoot);
    auto innerLayer = Layer::layer();
    innerLayer->setFrame(Rect(0, 0, 30, 30));
    innerLayer->setDelegate(&nested);
    innerRoot->addSublayer(innerLayer);
    QImage innerImage(30, 30, QImage::Format_ARGB32_Premultiplied);

    for (const bool drawsWithin : {false, true}) {
        SCOPED_TRACE(drawsWithin);
        small.within = nullptr;
        if (drawsWithin) {
            small.within = [&] {
                innerLayer->setNeedsDisplay();
                inner.takeDamage();
                innerImage.fill(Qt::white);
                QPainter painter(&innerImage);
                inner.paint(painter, QRegion(0, 0, 30, 30));
            };
        }
        a->setNeedsDisplay();
        b->setNeedsDisplay();
        QImage image = render();
        EXPECT_EQ(pixel(image, 44, 44), QColor(Qt::red));
        EXPECT_EQ(pixel(image, 55, 55), QColor(Qt::blue));
        EXPECT_EQ(pixel(image, 85, 85), QColor(Qt::white)) << "where the layer drawn before drew";
        if (drawsWithin) {
            EXPECT_EQ(innerImage.pixelColor(5, 25), QColor(Qt::green));
            EXPECT_EQ(innerImage.pixelColor(25, 5), QColor(Qt::white));
        }
        // b drawn again alone: a keeps its own drawing.
        small.color = kGreen;
        b->setNeedsDisplay();
        image = render();
        EXPECT_EQ(pixel(image, 44, 44), QColor(Qt::red));
        EXPECT_EQ(pixel(image, 10, 10), QColor(Qt::red));
        EXPECT_EQ(pixel(image, 55, 55), QColor(Qt::green));
        small.color = kBlue;
    }
    innerLayer->setDelegate(nullptr);
    a->setDelegate(nullptr);
    b->setDelegate(nullptr);
}

// A layer that states the part of its bounds it draws in keeps, clears and composites only the
// whole pixels around that part. It looks as drawn whole: copied pixel for pixel, resampled (at a
// fraction of a pixel, scaled, drawn at another scale), with opacity, drawn again in part and while
// its content cross-fades. What it paints outside the part is lost.
TEST_F(LayerCompositorTest, ALayerDrawnInAPartOfItsBoundsLooksAsDrawnWhole)
{
    testsupport::SteppedClock clock;
    // A soft disc at a fractional place; a stray square in a corner it does not state, when asked.
    struct Disc : LayerDrawingDelegate {
        explicit Disc(bool states) : states(states) {}
        void drawLayer(Layer& layer, GraphicsContext& context) override
        {
            context.setFillColor(color);
            context.fill(BezierPath::oval(disc));
            if (!stray) return;
            context.setFillColor(kGreen);
            context.fillRect(Rect(0, 0, 2, 2));
        }
        std::optional<Rect> drawnRectOfLayer(const Layer&) override
        {
            return states ? std::optional<Rect>(disc) : std::nullopt;
        }
        const bool states;
        const Rect disc{7.3, 5.6, 17.1, 12.45};
        Color color = Color::calibratedRGB(0.1, 0.6, 0.9, 0.8);
        bool stray = false;
    } stated(true), whole(false);
    const std::vector<Disc*> delegates{&stated, &whole};
    struct Case {
        const char* name;
        double contentsScale, deviceScale;
        Point origin;
        double scale, opacity;
        bool copied; // pixel for pixel
    };
    const Case cases[] = {
        {"copied", 1, 1, {10, 10}, 1, 1, true},
        {"copied at 2x", 2, 2, {10.5, 10}, 1, 1, true},
        {"at a fraction of a pixel", 2, 2, {10.25, 10.75}, 1, 1, false},
        {"scaled", 1, 1, {10, 10}, 1.3, 1, false},
        {"drawn at 2x, shown at 1x", 2, 1, {10, 10}, 1, 1, false},
        {"with opacity", 2, 2, {10, 10}, 1, 0.5, true},
    };
    auto fade = BasicAnimation::animationWithKeyPath(LayerKeys::contents);
    fade->setDuration(0.1);
    fade->setTimingFunction(TimingFunction());
    // The fixture's quiet transaction ends here: the layers run their actions once made.
    Transaction::commit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int side = int(100 * c.deviceScale);
        const auto draw = [&] {
            compositor.takeDamage();
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.deviceScale);
            image.fill(Qt::white);
            QPainter painter(&image);
            compositor.paint(painter, QRegion(0, 0, 100, 100));
            return image;
        };
        // The stating layer on the left, the other 50 points to the right, at the same place on the
        // pixel grid: each half of the view alike.
        const auto expectAlike = [&](const QImage& image) {
            const int half = side / 2;
            EXPECT_EQ(image.copy(0, 0, half, side), image.copy(half, 0, half, side));
        };
        std::vector<LayerPtr> layers;
        {
            QuietTransaction quiet;
            compositor.setContentsScale(c.contentsScale);
            for (Disc* delegate : delegates) {
                delegate->color = Color::calibratedRGB(0.1, 0.6, 0.9, 0.8);
                delegate->stray = c.copied;
                auto layer = addLayer(Rect(c.origin.x + (delegate == &whole ? 50 : 0), c.origin.y, 35, 25), std::nullopt);
                layer->setContentsScale(c.contentsScale);
                layer->setTransform(Transform3D::makeScale(c.scale, c.scale));
                layer->setOpacity(c.opacity);
                layer->setDelegate(delegate);
                layers.push_back(layer);
            }
        }
        QImage image = draw();
        if (c.copied) {
            const QPoint corner = (QPointF(c.origin.x + 1, 100 - c.origin.y - 1) * c.deviceScale).toPoint();
            EXPECT_EQ(image.pixelColor(corner), QColor(Qt::white)) << "lost";
            EXPECT_NE(image.pixelColor(corner + QPoint(side / 2, 0)), QColor(Qt::white));
            for (Disc* delegate : delegates) delegate->stray = false;
            QuietTransaction quiet;
            for (const auto& layer : layers) layer->setNeedsDisplay();
        }
        image = draw();
        expectAlike(image);
        const QPoint inside = QPoint(int(c.origin.x + 12), int(100 - c.origin.y - 10)) * c.deviceScale;
        EXPECT_NE(image.pixelColor(inside), QColor(Qt::white));

        // A part drawn again over the kept pixels.
        for (Disc* delegate : delegates) delegate->color = kBlue;
        for (const auto& layer : layers) layer->setNeedsDisplayInRect(Rect(5, 5, 8, 8));
        expectAlike(draw());

        // A cross-fade to a new drawing, half-way and at its end.
        for (Disc* delegate : delegates) delegate->color = kRed;
        for (const auto& layer : layers) {
            layer->setActions({{LayerKeys::contents, fade}});
            layer->setNeedsDisplay();
        }
        draw();
        clock.advance(0.05);
        const QImage halfWay = draw();
        expectAlike(halfWay);
        clock.advance(0.1);
        image = draw();
        expectAlike(image);
        EXPECT_NE(halfWay.pixelColor(inside), image.pixelColor(inside)) << "faded";

        QuietTransaction quiet;
        for (const auto& layer : layers) {
            layer->setDelegate(nullptr);
            layer->removeFromSuperlayer();
        }
    }
    // The fixture's tear-down commits a quiet transaction.
    Transaction::begin();
    Transaction::setDisableActions(true);
}

TEST_F(LayerCompositorTest, RemovedLayerDamagesWhereItWas)
{
    auto layer = addLayer(Rect(10, 10, 20, 20), kRed);
    render();
    layer->removeFromSuperlayer();
    EXPECT_TRUE(compositor.takeDamage().contains(QPoint(20, 80)));
    EXPECT_EQ(pixel(render(), 20, 20), QColor(Qt::white));
}

TEST_F(LayerCompositorTest, ShapeAndTextLayersDrawThemselves)
{
    auto shape = ShapeLayer::layer();
    shape->setFrame(Rect(0, 0, 50, 50));
    shape->setPath(BezierPath::rect(Rect(10, 10, 20, 20)));
    shape->setFillColor(kGreen);
    root->addSublayer(shape);
    auto text = TextLayer::layer();
    text->setFrame(Rect(50, 50, 50, 50));
    text->setString(QStringLiteral("WW"));
    text->setFontSize(30);
    text->setForegroundColor(Color::calibratedRGB(0, 0, 0));
    root->addSublayer(text);
    QImage image = render();
    EXPECT_EQ(pixel(image, 20, 20), QColor(Qt::green));
    EXPECT_EQ(pixel(image, 40, 40), QColor(Qt::white));
    int dark = 0;
    for (int x = 50; x < 100; ++x)
        for (int y = 50; y < 100; ++y) dark += pixel(image, x, y).lightness() < 128;
    EXPECT_GT(dark, 30);
    EXPECT_EQ(compositor.contentDrawCount(), 1u); // the text; the shape is drawn directly
}

TEST_F(LayerCompositorTest, ContentsImageIsPlacedByGravityAndScale)
{
    QImage dot(10, 10, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::red);
    auto layer = addLayer(Rect(20, 20, 40, 40), std::nullopt);
    layer->setContents(dot);
    layer->setContentsScale(2.0);  // 10 pixels are 5 points
    layer->setContentsGravity(ContentsGravity::Center);
    QImage image = render();
    EXPECT_EQ(pixel(image, 40, 40), QColor(Qt::red));
    EXPECT_EQ(pixel(image, 36, 36), QColor(Qt::white));
    layer->setContentsGravity(ContentsGravity::TopLeft);
    image = render();
    EXPECT_EQ(pixel(image, 21, 58), QColor(Qt::red));
    EXPECT_EQ(pixel(image, 40, 40), QColor(Qt::white));
    layer->setContentsGravity(ContentsGravity::Resize);
    image = render();
    EXPECT_EQ(pixel(image, 21, 21), QColor(Qt::red));
    EXPECT_EQ(pixel(image, 58, 58), QColor(Qt::red));
}

TEST_F(LayerCompositorTest, ContentsActionCrossFadesAChangeOfDrawnContent)
{
    testsupport::SteppedClock clock;
    CountingDelegate delegate(kRed);
    auto layer = addLayer(Rect(10, 10, 40, 40), std::nullopt);
    layer->setDelegate(&delegate);
    auto fade = BasicAnimation::animationWithKeyPath(LayerKeys::contents);
    fade->setDuration(0.1);
    fade->setTimingFunction(TimingFunction()); // linear: half the time, half the way
    layer->setActions({{LayerKeys::contents, fade}});
    // The fixture's quiet transaction ends here: the layer runs its actions from now on.
    Transaction::commit();
    EXPECT_EQ(pixel(render(), 30, 30), QColor(Qt::red)); // made with the action: shown at once
    const auto redraw = [&](Color colour) {
        delegate.color = colour;
        layer->setNeedsDisplay();
    };
    const auto expectMix = [&](QColor shown, int red, int green, int blue) {
        EXPECT_NEAR(shown.red(), red, 3);
        EXPECT_NEAR(shown.green(), green, 3);
        EXPECT_NEAR(shown.blue(), blue, 3);
    };

    redraw(kBlue);
    EXPECT_EQ(layer->animationKeys(), std::vector<QString>{LayerKeys::contents});
    EXPECT_EQ(pixel(render(), 30, 30), QColor(Qt::red)); // begins at what was shown
    clock.advance(0.05);
    expectMix(pixel(render(), 30, 30), 128, 0, 128);
    // A change half-way fades on from the mix shown then.
    redraw(kGreen);
    expectMix(pixel(render(), 30, 30), 128, 0, 128);
    clock.advance(0.05);
    expectMix(pixel(render(), 30, 30), 64, 128, 64);
    clock.advance(0.05);
    EXPECT_EQ(pixel(render(), 30, 30), QColor(Qt::green));
    EXPECT_FALSE(layer->hasAnimations());

    // Without an action, or with actions off, the new content shows at once.
    struct Case {
        const char* name;
        bool withAction;
        bool actionsDisabled;
    };
    for (const Case& c : {Case{"no action", false, false}, Case{"actions disabled", true, true}}) {
        SCOPED_TRACE(c.name);
        layer->setActions(c.withAction ? std::map<QString, BasicAnimationPtr>{{LayerKeys::contents, fade}}
                                       : std::map<QString, BasicAnimationPtr>{});
        Transaction::begin();
        Transaction::setDisableActions(c.actionsDisabled);
        redraw(kRed);
        Transaction::commit();
        EXPECT_FALSE(layer->hasAnimations());
        EXPECT_EQ(pixel(render(), 30, 30), QColor(Qt::red));
        QuietTransaction quiet;
        redraw(kGreen);
    }
    layer->setDelegate(nullptr);
    // The fixture's tear-down commits a quiet transaction.
    Transaction::begin();
    Transaction::setDisableActions(true);
}

// A layer asked to draw again while its bounds grow (a map track's layer fitted to a new line) is
// drawn for the bounds shown then; once the bounds have arrived it is drawn for them, not left as
// the drawing of a size passed on the way, stretched.
TEST_F(LayerCompositorTest, ALayerDrawnWhileItsBoundsAnimateIsDrawnAgainWhenTheyArrive)
{
    testsupport::SteppedClock clock;
    // A mark at a place of the layer's own coordinates, as a line at its map points.
    struct Mark : LayerDrawingDelegate {
        void drawLayer(Layer&, GraphicsContext& context) override
        {
            context.setFillColor(kBlue);
            context.fillRect(Rect(50, 50, 10, 10));
        }
    } mark;
    auto layer = Layer::layer();
    layer->setAnchorPoint({0, 0});
    layer->setPosition({10, 10});
    layer->setBounds(Rect(0, 0, 20, 20));
    layer->setDelegate(&mark);
    root->addSublayer(layer);
    auto grow = BasicAnimation::animationWithKeyPath(LayerKeys::bounds);
    grow->setDuration(0.2);
    grow->setTimingFunction(TimingFunction());
    layer->setActions({{LayerKeys::bounds, grow}});
    // The fixture's quiet transaction ends here: the layer runs its actions from now on.
    Transaction::commit();
    render();

    layer->setBounds(Rect(0, 0, 80, 80));
    layer->setNeedsDisplay();
    clock.advance(0.1);
    EXPECT_EQ(pixel(render(), 65, 65), QColor(Qt::white)); // half-way: the mark lies outside the bounds shown
    clock.advance(0.15);
    ASSERT_FALSE(layer->hasAnimations());
    const QImage arrived = render();
    EXPECT_EQ(pixel(arrived, 65, 65), QColor(Qt::blue));
    EXPECT_EQ(pixel(arrived, 61, 61), QColor(Qt::blue));
    EXPECT_EQ(pixel(arrived, 58, 58), QColor(Qt::white));
    layer->setDelegate(nullptr);
    // The fixture's tear-down commits a quiet transaction.
    Transaction::begin();
    Transaction::setDisableActions(true);
}

// A pan moves every member of the scroll group by the same whole pixels. Members at fractional
// places (a map's markers: a projected point less the map's origin) reach their new places give or
// take rounding far below a pixel, and the host's pixels still scroll: only the uncovered strips are
// drawn, and the host shows what a full drawing shows.
TEST_F(LayerCompositorTest, APanOfMembersAtFractionalPlacesScrollsTheHostsPixels)
{
    root->setBackgroundColor(Color::calibratedWhite(1.0));
    std::vector<LayerPtr> members{addLayer(Rect(-20, -20, 70, 70), kBlue)};
    std::vector<Point> places; // far from the origin, as a map's pixel coordinates are
    for (int i = 0; i < 8; ++i) {
        places.push_back({34012.45 + i * 11.1, 21003.45 + (i % 4) * 23.1});
        members.push_back(addLayer(Rect(0, 0, 11.1, 11.1), kRed));
    }
    Point origin{34000, 21000};
    const auto place = [&] {
        for (size_t i = 0; i < places.size(); ++i)
            members[i + 1]->setPosition({places[i].x - origin.x, 100 - (places[i].y - origin.y)});
    };
    place();
    compositor.setScrollGroup([&members](const Layer& layer) {
        return std::any_of(members.begin(), members.end(), [&](const LayerPtr& m) { return m.get() == &layer; });
    });
    // The host: its pixels moved by the scroll reported, then the damage drawn over them.
    QImage frame(100, 100, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    const auto paintFrame = [&] {
        QPoint scroll;
        const QRegion damage = compositor.takeDamage(&scroll);
        QPainter painter(&frame);
        if (!scroll.isNull()) {
            const QImage before = frame.copy();
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(scroll, before);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        compositor.paint(painter, damage);
    };
    paintFrame();
    for (int step = 0; step < 20; ++step) {
        SCOPED_TRACE(step);
        const Point by{step % 3 ? 7.0 : -4.0, step % 2 ? 3.0 : -2.0}; // the origin's move: the map moves the other way
        origin = {origin.x + by.x, origin.y + by.y};
        place();
        members[0]->setPosition({members[0]->position().x - by.x, members[0]->position().y + by.y});
        paintFrame();
        EXPECT_EQ(compositor.lastFrameScroll(), QPointF(-by.x, -by.y));
        EXPECT_LT(compositor.lastFrameDrawnArea(), 0.2 * 100 * 100);
        QImage full(100, 100, QImage::Format_ARGB32_Premultiplied);
        full.fill(Qt::transparent);
        QPainter painter(&full);
        compositor.paint(painter, QRegion(0, 0, 100, 100));
        painter.end();
        EXPECT_EQ(frame, full);
    }
}

TEST_F(LayerCompositorTest, AMoveOfTheScrollGroupByWholePointsIsLeftToTheHostToScroll)
{
    // A member with a sublayer covering the view, and a layer outside the group (y up: view rows
    // 20 to 30 from the top).
    const LayerPtr member = addLayer(Rect(0, 0, 100, 100), kGreen);
    addLayer(Rect(40, 40, 20, 20), kRed, member);
    addLayer(Rect(70, 70, 10, 10), kBlue);
    compositor.setScrollGroup([&](const Layer& layer) { return &layer == member.get(); });
    QPoint scroll;
    member->setPosition({member->position().x + 4, member->position().y});
    compositor.takeDamage(&scroll);
    EXPECT_TRUE(scroll.isNull()) << "nothing painted yet, nothing to move";
    render();

    struct Case {
        const char* name;
        Point move;       // of the member, y up
        double scale;     // device pixels per point
        bool placeForScroll;
        QPoint scroll;    // y down; null: every move is damage
    } cases[] = {
        {"right", {4, 0}, 1.0, true, {4, 0}},
        {"down on screen", {0, -3}, 1.0, true, {0, 3}},
        {"half a point", {0.5, 0}, 1.0, true, {}},
        {"half a point, a whole pixel at 2x", {0.5, 0}, 2.0, true, {}},
        {"whole points at 2x", {-3, 2}, 2.0, true, {-3, -2}},
        {"no place for a scroll", {-4, 0}, 1.0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (compositor.contentsScale() != c.scale) {
            compositor.setContentsScale(c.scale);
            render();
        }
        member->setPosition({member->position().x + c.move.x, member->position().y + c.move.y});
        scroll = {9, 9};
        const QRegion damage = c.placeForScroll ? compositor.takeDamage(&scroll) : compositor.takeDamage();
        if (c.placeForScroll) {
            EXPECT_EQ(scroll, c.scroll);
            EXPECT_EQ(compositor.lastFrameScroll(), QPointF(c.scroll));
        }
        if (c.scroll.isNull()) {
            EXPECT_TRUE(damage.contains(QPoint(50, 50)));
            continue;
        }
        // The uncovered strip, and the layer outside the group where it is and where the scroll took it.
        const QRect view(0, 0, 100, 100);
        const QRegion uncovered = QRegion(view) - QRegion(view.translated(c.scroll));
        EXPECT_EQ(damage.intersected(uncovered), uncovered);
        EXPECT_TRUE(damage.contains(QPoint(75, 25)));
        EXPECT_TRUE(damage.contains(QPoint(75, 25) + c.scroll));
        EXPECT_FALSE(damage.contains(QPoint(50, 50))) << "the moved member is not drawn again";
        render();
    }
}

TEST_F(LayerCompositorTest, APictureUnderOpaqueSublayersLooksAsIfDrawnWhole)
{
    // A picture of stripes and a ramp: every pixel differs from its neighbours, so that any pixel
    // left out or blended differently shows.
    const auto picture = [](int width, int height, int seed) {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb((x * 7 + seed) % 256, (y * 5 + seed * 3) % 256, ((x + y) * 3 + seed) % 256));
        return image;
    };
    // A kept background band: every row one colour, marked so, filled rather than copied.
    const auto band = [](int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(200 - y / 3, 120 + y % 5, 90 + y / 7));
        markRowsOfOneColour(image);
        return image;
    };
    // The tree drawn at scale over white, with all of the view damaged or only two strips of it.
    // In two passes, the parent's picture is drawn whole first, alone, and then the sublayers over
    // it without it: as the picture would look drawn whole under them. A band parent lies on whole
    // pixels, unscaled.
    const auto draw = [&](double scale, bool strips, bool twoPasses, bool bandParent) {
        QImage image(int(100 * scale), int(100 * scale), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::white);
        const QRegion region = strips ? QRegion(0, 20, 100, 13) + QRegion(37, 0, 11, 100) : QRegion(0, 0, 100, 100);
        const auto paint = [&] {
            compositor.setContentsScale(scale);
            compositor.takeDamage();
            QPainter painter(&image);
            painter.setClipRegion(region);
            compositor.paint(painter, region);
        };
        auto parent = addLayer(bandParent ? Rect(10, 8, 80, 70) : Rect(10.25, 8.5, 80.5, 70.75), std::nullopt);
        parent->setMasksToBounds(true);
        parent->setContents(bandParent ? band(int(96 * scale), int(70 * scale)) : picture(int(81 * scale), int(71 * scale), 1));
        parent->setContentsScale(scale);
        parent->setContentsGravity(bandParent ? ContentsGravity::TopLeft : ContentsGravity::Resize);
        if (twoPasses) {
            paint();
            parent->setContents(QImage());
        }
        struct Child {
            Rect frame;
            ContentsGravity gravity;
            bool hidden = false;
            double opacity = 1.0;
        };
        // Whole and fractional places, one reaching out of the parent, one hidden, one half transparent.
        const Child children[] = {{Rect(3.5, 4.25, 30.3, 20.6), ContentsGravity::Resize},
                                  {Rect(40, 30, 20, 20), ContentsGravity::TopLeft},
                                  {Rect(60.5, -5, 30, 30), ContentsGravity::TopLeft},
                                  {Rect(5, 40, 20, 20), ContentsGravity::TopLeft, true},
                                  {Rect(30, 50, 25, 15), ContentsGravity::TopLeft, false, 0.5}};
        int seed = 10;
        for (const Child& c : children) {
            auto child = addLayer(c.frame, std::nullopt, parent);
            child->setContents(picture(int(std::ceil(c.frame.width() * scale)) + 3,
                                       int(std::ceil(c.frame.height() * scale)) + 2, seed += 40));
            child->setContentsScale(scale);
            child->setContentsGravity(c.gravity);
            child->setMasksToBounds(c.gravity == ContentsGravity::TopLeft);
            child->setHidden(c.hidden);
            child->setOpacity(c.opacity);
        }
        paint();
        parent->removeFromSuperlayer();
        return image;
    };
    for (const double scale : {1.0, 2.0})
        for (const bool strips : {false, true})
            for (const bool bandParent : {false, true}) {
                SCOPED_TRACE(testing::Message() << "scale " << scale << (strips ? ", two strips" : "")
                                                << (bandParent ? ", band" : ""));
                EXPECT_TRUE(draw(scale, strips, false, bandParent) == draw(scale, strips, true, bandParent));
            }
}

// Pictures that are resampled (scaled, at fractional places) are drawn in bands of rows; every band
// must show what one drawing of the picture shows. Each case's tree (a picture in a parent that
// masks to its bounds) is compared with the same picture drawn once through a context, clipped to
// the parent's bounds, over white, at 1x and 2x, with all of the view or two strips of it damaged.
TEST_F(LayerCompositorTest, AResampledPictureLooksAsOneDrawingOfItWould)
{
    // Every alpha and colours that change from pixel to pixel: a sample taken from the wrong place
    // or blended twice shows.
    const auto picture = [](int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelColor(x, y, QColor((x * 37 + y * 11) % 256, (y * 23) % 256, (x * y) % 256, (x * 13 + y * 29) % 256));
        return image;
    };
    struct Case {
        const char* name;
        Rect parent;         // masks to its bounds
        Rect child;          // in the parent
        QSize pixels;        // the picture's, at 1x (twice as many at 2x)
        double opacity;
        double cornerRadius; // of the parent
    };
    const Case cases[] = {
        {"scaled down at a fractional place", Rect(5.25, 4.5, 90, 90), Rect(3.45, 6.45, 39.1, 39.1), {46, 46}, 1.0, 0.0},
        {"scaled up, cut by the parent", Rect(10.3, 12.7, 60.2, 50.9), Rect(-4.3, 2.2, 80.6, 70.3), {51, 37}, 1.0, 0.0},
        {"whole size at a fractional place", Rect(0, 0, 100, 100), Rect(20.5, 10.25, 40, 60), {40, 60}, 1.0, 0.0},
        {"half transparent", Rect(1, 1, 98, 98), Rect(7.6, 3.3, 70.1, 85.2), {33, 47}, 0.45, 0.0},
        {"under a rounded mask", Rect(5, 5, 90, 90), Rect(0.5, 0.5, 88.3, 87.7), {61, 59}, 0.8, 45.0},
    };
    for (const Case& c : cases)
        for (const double scale : {1.0, 2.0})
            for (const bool strips : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << ", scale " << scale << (strips ? ", two strips" : ""));
                const QImage image = picture(int(c.pixels.width() * scale), int(c.pixels.height() * scale));
                const QRegion region = strips ? QRegion(0, 20, 100, 13) + QRegion(37, 0, 11, 100) : QRegion(0, 0, 100, 100);
                const auto blank = [&] {
                    QImage target(int(100 * scale), int(100 * scale), QImage::Format_ARGB32_Premultiplied);
                    target.setDevicePixelRatio(scale);
                    target.fill(Qt::white);
                    return target;
                };
                QImage banded = blank(), once = blank();
                auto parent = addLayer(c.parent, std::nullopt);
                parent->setMasksToBounds(true);
                parent->setCornerRadius(c.cornerRadius);
                auto child = addLayer(c.child, std::nullopt, parent);
                child->setContents(image);
                child->setContentsScale(scale);
                child->setOpacity(c.opacity);
                {
                    compositor.setContentsScale(scale);
                    compositor.takeDamage();
                    QPainter painter(&banded);
                    painter.setClipRegion(region);
                    compositor.paint(painter, region);
                }
                parent->removeFromSuperlayer();
                {
                    QPainter painter(&once);
                    painter.setClipRegion(region);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.setRenderHint(QPainter::SmoothPixmapTransform);
                    GraphicsContext context(painter, FlipY{100});
                    context.translateCTM(c.parent.minX(), c.parent.minY());
                    context.clipToPath(c.cornerRadius > 0.0
                                           ? BezierPath::roundedRect(Rect(0, 0, c.parent.width(), c.parent.height()), c.cornerRadius,
                                                                     c.cornerRadius)
                                           : BezierPath::rect(Rect(0, 0, c.parent.width(), c.parent.height())));
                    context.drawImage(image, c.child, c.opacity);
                }
                EXPECT_TRUE(banded == once);
            }
}
