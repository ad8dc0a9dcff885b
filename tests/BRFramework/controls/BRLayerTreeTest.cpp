/*
 * Renders small layer trees into a 100 by 100 bitmap and checks single pixels for stacking order,
 * skipping, opacity, borders and transforms. The fixture owns the root layer; a test adds
 * sublayers to it, calls render and reads colours with at, in y-up coordinates. One separate test,
 * without the fixture, covers how a content scale spreads through a tree.
 */
#include "BRFramework/controls/BRLayerTree.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/ShapeLayer.h"

#include "support/TestColors.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

using testsupport::kRed;
using testsupport::kGreen;
using testsupport::kBlue;

// Fills 5 points inside the bounds, so the layer's background stays visible as a rim and content
// can be told from background. The counter shows whether the renderer asked for content at all.
struct FillDelegate : LayerDrawingDelegate {
    void drawLayer(Layer& layer, GraphicsContext& context) override
    {
        ++draws;
        context.setFillColor(kGreen);
        context.fillRect(layer.bounds().insetBy(5, 5));
    }
    int draws = 0;
};

// Builds layers with their actions off, as a renderer's caller would hand them over.
class LayerRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stays open for the whole test, so layer changes made in the body happen with actions
        // off; TearDown commits it and then flushes.
        Transaction::begin();
        Transaction::setDisableActions(true);
        root->setFrame(Rect(0, 0, 100, 100));
    }
    void TearDown() override
    {
        Transaction::commit();
        Transaction::flush();
    }
    // The frame is in the parent's coordinates; without a parent the layer goes under root.
    LayerPtr add(const Rect& frame, std::optional<Color> background, Layer* parent = nullptr)
    {
        auto layer = Layer::layer();
        layer->setFrame(frame);
        layer->setBackgroundColor(background);
        (parent ? parent : root.get())->addSublayer(layer);
        return layer;
    }
    // The tree over white, at 1 pixel per point; pixels read y up.
    QImage render(const std::unordered_set<const Layer*>* skip = nullptr)
    {
        BitmapContext bitmap({100, 100});
        bitmap.context().setFillColor(Color::calibratedWhite(1));
        bitmap.context().fillRect(Rect(0, 0, 100, 100));
        renderInContextIgnoringHiddenIgnoringCache(*root, bitmap.context(), false, skip);
        return bitmap.takeImage();
    }
    // Image rows count from the top, so y = 0 reads row 99.
    static QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, 99 - y); }

    LayerPtr root = Layer::layer();
};

} // namespace

// Drawing order is green, blue, red, although red was added first. All three cover (40, 40), blue
// and green cover (65, 65), and green alone covers (25, 65).
TEST_F(LayerRenderTest, SublayersInAscendingZPosition)
{
    add(Rect(10, 10, 50, 50), kRed)->setZPosition(2);
    add(Rect(20, 20, 50, 50), kGreen)->setZPosition(0);
    add(Rect(30, 30, 50, 50), kBlue)->setZPosition(1);
    QImage image = render();
    EXPECT_EQ(at(image, 40, 40), QColor(Qt::red));
    EXPECT_EQ(at(image, 65, 65), QColor(Qt::blue));
    EXPECT_EQ(at(image, 25, 65), QColor(Qt::green));
}

// The child has a size of its own and would show blue from x = 10 on if only the flat parent were
// left out.
TEST_F(LayerRenderTest, ZeroSizedSublayerIsSkippedWithItsSubtree)
{
    auto flat = add(Rect(10, 10, 0, 50), kRed);
    add(Rect(0, 0, 30, 30), kBlue, flat.get());
    QImage image = render();
    for (int x = 0; x < 100; x += 3)
        for (int y = 0; y < 100; y += 3) ASSERT_EQ(at(image, x, y), QColor(Qt::white)) << x << "," << y;
}

TEST_F(LayerRenderTest, SkippedLayerKeepsBackgroundAndSublayers)
{
    FillDelegate drawing;
    auto skipped = add(Rect(0, 0, 60, 60), kBlue);
    skipped->setDelegate(&drawing);
    add(Rect(40, 40, 10, 10), kRed, skipped.get());
    std::unordered_set<const Layer*> skip{skipped.get()};
    QImage image = render(&skip);
    EXPECT_EQ(drawing.draws, 0);
    EXPECT_EQ(at(image, 10, 10), QColor(Qt::blue)); // background, no green content
    EXPECT_EQ(at(image, 45, 45), QColor(Qt::red));  // sublayer
    image = render();
    EXPECT_EQ(drawing.draws, 1);
    EXPECT_EQ(at(image, 10, 10), QColor(Qt::green));
    // The layer stays in root until after the test body, longer than the delegate on the stack, so
    // the pointer is cleared here.
    skipped->setDelegate(nullptr);
}

// The group is blended as a whole: red at half opacity over white leaves green at about 128.
// Blending the two squares one by one would leave about 64 where they overlap.
TEST_F(LayerRenderTest, HalfOpaqueLayerDoesNotDarkenOverlappingSublayers)
{
    auto parent = add(Rect(0, 0, 100, 100), std::nullopt);
    parent->setOpacity(0.5);
    add(Rect(10, 10, 40, 40), kRed, parent.get());
    add(Rect(30, 30, 40, 40), kRed, parent.get());
    QImage image = render();
    QColor single = at(image, 15, 15), overlap = at(image, 40, 40);
    EXPECT_NEAR(single.green(), 128, 2);
    EXPECT_EQ(overlap, single);
}

// The border-only layer stays white inside, which shows that no fill comes with the stroke.
TEST_F(LayerRenderTest, BorderIsStrokedAlsoOverAFilledBackground)
{
    auto both = add(Rect(10, 10, 30, 30), kBlue);
    both->setBorderWidth(4);
    both->setBorderColor(kRed);
    auto borderOnly = add(Rect(60, 60, 30, 30), std::nullopt);
    borderOnly->setBorderWidth(4);
    borderOnly->setBorderColor(kGreen);
    auto hidden = add(Rect(60, 10, 30, 30), kGreen);
    hidden->setHidden(true); // drawn all the same
    QImage image = render();
    EXPECT_EQ(at(image, 25, 10), QColor(Qt::red)); // on the bounds line
    EXPECT_EQ(at(image, 25, 25), QColor(Qt::blue));
    EXPECT_EQ(at(image, 75, 60), QColor(Qt::green));
    EXPECT_EQ(at(image, 75, 75), QColor(Qt::white));
    EXPECT_EQ(at(image, 75, 25), QColor(Qt::green));
}

// The path's square runs from 10 to 20, and doubling about (20, 20) maps 10 to 0 and keeps 20. The
// holder's sublayer transform moves its child, not itself: the child covers x from 55 to 65
// instead of 50 to 60.
TEST_F(LayerRenderTest, ShapeLayerAndTransforms)
{
    auto shape = ShapeLayer::layer();
    shape->setFrame(Rect(0, 0, 40, 40));
    shape->setPath(BezierPath::rect(Rect(10, 10, 10, 10)));
    shape->setFillColor(kBlue);
    // Twice as large about its centre (20, 20): the path's square covers 0...20 in the root.
    shape->setTransform(Transform3D::makeScale(2, 2));
    root->addSublayer(shape);
    auto holder = add(Rect(50, 50, 40, 40), std::nullopt);
    holder->setSublayerTransform(Transform3D::makeTranslation(5, 0));
    add(Rect(0, 0, 10, 10), kRed, holder.get());
    QImage image = render();
    EXPECT_EQ(at(image, 2, 2), QColor(Qt::blue));
    EXPECT_EQ(at(image, 18, 18), QColor(Qt::blue));
    EXPECT_EQ(at(image, 22, 22), QColor(Qt::white));
    EXPECT_EQ(at(image, 52, 52), QColor(Qt::white)); // moved right by the sublayer transform
    EXPECT_EQ(at(image, 58, 52), QColor(Qt::red));
}

// The grandchild is attached before the child is added, so the scale has to reach a subtree that
// already exists. The child also ends up last among the sublayers.
TEST(LayerContentsScaleTest, AddingTakesTheParentsScaleForTheWholeTree)
{
    auto parent = Layer::layer(), child = Layer::layer(), grandchild = Layer::layer();
    child->addSublayer(grandchild);
    setContentsScaleRecursivelyBRFramework(*parent, 2.0);
    addSublayerAndUpdateContentsScale(*parent, child);
    EXPECT_EQ(child->contentsScale(), 2.0);
    EXPECT_EQ(grandchild->contentsScale(), 2.0);
    EXPECT_EQ(parent->sublayers().back(), child);
    Transaction::flush();
}
