// The marker base: the update cycle (measure once, write only what differs, redraw only with a
// frame), activation, deactivation and reveal on the stepped clock, tinting and the colour scheme.
#include "BRFramework/controls/BRMarker.h"

#include "MarkerTestSupport.h"
#include "platform/layers/LayerCompositor.h"
#include "support/SteppedClock.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace platform;
using namespace markertest;
using testsupport::SteppedClock;

namespace {

// A marker with a fixed content size placed at its anchor origin, drawing a shadowed body and a
// text; it counts its measurements.
class BoxMarker : public BRMarker {
public:
    using BRMarker::BRMarker;
    Size sizeOfContent() override
    {
        ++measures;
        return content;
    }
    void positionLayerFrameWithContentSize(Size size) override { setLayerFrame(Rect(anchorOrigin(), size)); }
    void drawInRect(GraphicsContext& context, const Rect& rect) override
    {
        const Rect body = rect.insetBy(margin(), margin());
        const BezierPath path = BezierPath::roundedRect(body, 4, 4);
        drawMarkerWithStrokePath(context, &path, path, true, 3.0);
        if (!text.isNull()) drawText(context, text, body.insetBy(4, 1));
    }

    Size content{60, 40};
    QString text = QStringLiteral("88");
    int measures = 0;
};

// A marker that pops: larger while activating, smaller on the way back.
class PopMarker : public BoxMarker {
public:
    using BoxMarker::BoxMarker;
    bool supportsActivation() const override { return true; }
    Transform3D overdriveTransform() const override { return Transform3D::makeScale(1.3, 1.3); }
    Transform3D activeTransform() const override { return Transform3D::makeScale(1.2, 1.2); }
    Transform3D underdriveTransform() const override { return underdrive; }
    Transform3D revealStartTransform() const override { return Transform3D::makeScale(0.1, 0.1); }
    Transform3D revealOverdriveTransform() const override { return Transform3D::makeScale(1.1, 1.1); }

    Transform3D underdrive;
};

class MarkerBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = Layer::layer();
        compositor.setViewSize({200, 200});
        compositor.setRootLayer(root);
        settle();
    }
    void TearDown() override { settle(); }

    template <class T>
    std::shared_ptr<T> make(double z = 5.0)
    {
        auto marker = std::make_shared<T>(prefs, root.get(), z);
        settle();
        return marker;
    }
    // Draws what changed, as the host does on the next frame; returns the content draws so far.
    uint64_t paint()
    {
        settle();
        compositor.takeDamage();
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        compositor.paint(painter, QRegion(0, 0, 200, 200));
        return compositor.contentDrawCount();
    }

    SteppedClock clock;
    std::shared_ptr<TestPreferences> prefs = preferences();
    LayerCompositor compositor;
    LayerPtr root;
};

} // namespace

TEST_F(MarkerBaseTest, MovesMeasureOnceAndRedrawOnlyAfterAnUpdate)
{
    auto marker = make<BoxMarker>();
    marker->setAnchorOrigin({10, 20});
    marker->moveIntoPlaceWithAnimation(false);
    EXPECT_EQ(paint(), 1u);
    EXPECT_EQ(marker->layer()->frame(), Rect(10, 20, 60, 40));
    EXPECT_FALSE(marker->needsUpdate());

    // Moved again twice without a change of content: placed, not measured, not redrawn.
    marker->setAnchorOrigin({30, 20});
    marker->moveIntoPlaceWithAnimation(false);
    marker->moveIntoPlaceWithAnimation(false);
    EXPECT_EQ(paint(), 1u);
    EXPECT_EQ(marker->measures, 1);
    EXPECT_EQ(marker->layer()->position(), (Point{30, 20}));

    // A change of content: measured and drawn once more.
    marker->content = {70, 40};
    marker->setNeedsUpdate();
    marker->moveIntoPlaceWithAnimation(false);
    EXPECT_EQ(paint(), 2u);
    EXPECT_EQ(marker->measures, 2);
    EXPECT_EQ(marker->layer()->bounds(), Rect(0, 0, 70, 40));

    // The two-phase move: the frame first, the layer only at the commit.
    marker->setAnchorOrigin({50, 60});
    marker->moveIntoPlaceNotCommittingLocation();
    EXPECT_EQ(marker->layerFrame(), Rect(50, 60, 70, 40));
    EXPECT_EQ(marker->layer()->position(), (Point{30, 20}));
    marker->commitLocationWithAnimation(false);
    EXPECT_EQ(marker->layer()->position(), (Point{50, 60}));
    EXPECT_EQ(paint(), 2u);
}

// A host's placement pass moves a marker with a pending update several times over: held, it is
// measured once; a change of content inside the hold, and any move after it, measure again.
TEST_F(MarkerBaseTest, HeldPlacementMeasuresAPendingUpdateOnce)
{
    auto marker = make<BoxMarker>();
    marker->setContentSizeHeld(true);
    for (double x : {10.0, 20.0, 30.0}) {
        marker->setAnchorOrigin({x, 20});
        marker->moveIntoPlaceNotCommittingLocation();
    }
    EXPECT_EQ(marker->measures, 1);
    EXPECT_EQ(marker->layerFrame(), Rect(30, 20, 60, 40));

    marker->content = {70, 40};
    marker->setNeedsUpdate();
    marker->moveIntoPlaceNotCommittingLocation();
    marker->moveIntoPlaceNotCommittingLocation();
    EXPECT_EQ(marker->measures, 2);
    EXPECT_EQ(marker->layerFrame(), Rect(30, 20, 70, 40));

    // Released with the update still pending: measured on each move, as without a hold.
    marker->setContentSizeHeld(false);
    marker->moveIntoPlaceNotCommittingLocation();
    EXPECT_EQ(marker->measures, 3);
    marker->commitLocationWithAnimation(false);
    EXPECT_EQ(paint(), 1u);
}

TEST_F(MarkerBaseTest, NothingMovesWithoutContentOrFrame)
{
    // A zero content size: no frame, the layer untouched, the completion not run, nothing drawn.
    auto empty = make<BoxMarker>();
    empty->content = {};
    empty->setAnchorOrigin({10, 10});
    bool completed = false;
    empty->moveIntoPlaceWithAnimation(false, [&] { completed = true; });
    EXPECT_FALSE(completed);
    EXPECT_FALSE(empty->hasFrame());
    EXPECT_EQ(empty->layer()->bounds(), Rect());
    EXPECT_EQ(paint(), 0u);

    // Only the anchor moved, on a marker that never had a frame: nothing at all.
    auto unplaced = make<BoxMarker>();
    unplaced->setAnchorOrigin({40, 40});
    unplaced->updatePositionWithAnimation(false, true);
    EXPECT_EQ(unplaced->layer()->position(), (Point{0, 0}));
    EXPECT_EQ(unplaced->measures, 0);

    // A zero frame holds no point, not even its own origin; a frame is half-open.
    EXPECT_FALSE(unplaced->isPointInTransformedFrame({0, 0}));
    unplaced->setAnchorOrigin({0, 0});
    unplaced->moveIntoPlaceWithAnimation(false);
    EXPECT_TRUE(unplaced->isPointInTransformedFrame({0, 0}));
    EXPECT_FALSE(unplaced->isPointInTransformedFrame({60, 40}));

    // Once placed, an anchor move places it again without measuring.
    unplaced->setAnchorOrigin({40, 40});
    unplaced->updatePositionWithAnimation(false, true);
    EXPECT_EQ(unplaced->layer()->frame(), Rect(40, 40, 60, 40));
    EXPECT_EQ(unplaced->measures, 1);
}

TEST_F(MarkerBaseTest, ActivationPopsAndSettlesInFront)
{
    auto marker = make<PopMarker>(5.0);
    marker->moveIntoPlaceWithAnimation(false);
    marker->activate();
    EXPECT_TRUE(marker->isActive());
    EXPECT_TRUE(marker->activationAnimationIsRunning());
    clock.advance(0.05);
    marker->activate(); // already active: the pop is not started again
    clock.advance(0.05);
    EXPECT_EQ(marker->layer()->transform(), Transform3D::makeScale(1.3, 1.3));
    EXPECT_EQ(marker->layerZPosition(), 5.0);
    clock.advance(0.02); // 0.12: the 0.04 s settle has begun
    EXPECT_EQ(marker->layer()->transform(), Transform3D::makeScale(1.2, 1.2));
    EXPECT_EQ(marker->layerZPosition(), 6.0);
    EXPECT_TRUE(marker->activationAnimationIsRunning());
    clock.advance(0.04);
    EXPECT_FALSE(marker->activationAnimationIsRunning());
    EXPECT_FALSE(marker->layer()->hasAnimations());
    EXPECT_TRUE(marker->isActive());
}

TEST_F(MarkerBaseTest, DeactivationTakesOneOrTwoStepsAndEndsInactive)
{
    // Times from the deactivate call.
    struct Case {
        const char* name;
        bool duringPop; // deactivated 0.05 s into the pop (which ends at 0.1 from here), else once active
        bool identityUnderdrive;
        double stillMoving, settled;
    };
    const Case cases[] = {
        {"one 0.07 s step", false, true, 0.069, 0.071},
        {"0.11 s through the underdrive and 0.04 s on", false, false, 0.149, 0.151},
        {"during the pop: after it, one step", true, true, 0.10 + 0.069, 0.10 + 0.071},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto marker = make<PopMarker>(5.0);
        if (!c.identityUnderdrive) marker->underdrive = Transform3D::makeScale(0.9, 0.9);
        marker->moveIntoPlaceWithAnimation(false);
        marker->activate();
        clock.advance(c.duringPop ? 0.05 : 0.2);
        marker->deactivate();
        const double t0 = clock.elapsed();
        EXPECT_FALSE(marker->isActive());
        EXPECT_EQ(marker->activationAnimationIsRunning(), c.duringPop);
        if (!c.identityUnderdrive) {
            clock.advance(0.1);
            EXPECT_EQ(marker->layer()->transform(), Transform3D::makeScale(0.9, 0.9));
        }
        clock.advance(t0 + c.stillMoving - clock.elapsed());
        EXPECT_TRUE(marker->layer()->hasAnimations());
        clock.advance(c.settled - c.stillMoving);
        EXPECT_FALSE(marker->layer()->hasAnimations());
        EXPECT_FALSE(marker->activationAnimationIsRunning());
        EXPECT_EQ(marker->layer()->transform(), Transform3D::identity());
        EXPECT_EQ(marker->layerZPosition(), 5.0);
        EXPECT_FALSE(marker->isActive());
    }
}

TEST_F(MarkerBaseTest, RevealRunsFourStagesAndKeepsTheMarkerAliveUntilTheyEnd)
{
    auto marker = make<PopMarker>();
    marker->reveal();
    // The frame and the start transform at once; the grow runs.
    EXPECT_EQ(marker->layer()->frame().size, (Size{60 * 1.1, 40 * 1.1}));
    EXPECT_EQ(marker->layer()->transform(), Transform3D::makeScale(1.1, 1.1));
    EXPECT_TRUE(marker->activationAnimationIsRunning());
    clock.advance(0.16);
    EXPECT_EQ(marker->layer()->transform(), Transform3D::identity()); // the inactive transform
    EXPECT_TRUE(marker->activationAnimationIsRunning());
    clock.advance(0.1);
    EXPECT_FALSE(marker->activationAnimationIsRunning());

    // Several markers in lock-step with their own durations; released and removed meanwhile: the
    // stages still end, on the detached layers.
    auto a = make<PopMarker>();
    auto b = make<PopMarker>();
    LayerPtr layerA = a->layer();
    std::weak_ptr<PopMarker> weakA = a;
    BRMarker::revealMultipleMarkers({a, b}, 0.3, 0.2);
    a->removeLayer();
    a.reset();
    clock.advance(0.29);
    EXPECT_FALSE(weakA.expired());
    EXPECT_EQ(layerA->transform(), Transform3D::makeScale(1.1, 1.1));
    clock.advance(0.02);
    EXPECT_EQ(b->layer()->transform(), Transform3D::identity());
    EXPECT_TRUE(b->activationAnimationIsRunning());
    clock.advance(0.2);
    EXPECT_FALSE(b->activationAnimationIsRunning());
    EXPECT_TRUE(weakA.expired());
    EXPECT_EQ(layerA->superlayer(), nullptr);
    EXPECT_EQ(layerA->transform(), Transform3D::identity());
}

TEST_F(MarkerBaseTest, ColourSchemeFollowsTypeAndTint)
{
    auto marker = make<BoxMarker>();
    struct Case {
        int32_t type;
        std::optional<Color> fillStart, border, shadow;
    };
    const Case cases[] = {
        {BRMarkerTypeNormal, Color::calibratedWhite(0.95), Color::calibratedWhite(0.35), Color::calibratedWhite(0.3)},
        {BRMarkerTypeAttention, Color::calibratedRGB(1.0, 14.0 / 15, 0.4), Color::calibratedRGB(1.0, 2.0 / 3, 2.0 / 15),
         Color::calibratedWhite(0.3)},
        {BRMarkerTypeSelected, Color::calibratedWhite(0.55), Color::calibratedWhite(0.1), Color::calibratedWhite(0.3)},
        {BRMarkerTypeBackground, Color::calibratedWhite(0.9), Color::calibratedWhite(0.45), std::nullopt},
        {7, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        marker->setType(c.type);
        EXPECT_EQ(marker->bubbleFillStartColor(), c.fillStart);
        EXPECT_EQ(marker->bubbleBorderColor(), c.border);
        EXPECT_EQ(marker->bubbleShadowColor(), c.shadow);
    }
    // A type outside the known ones draws without colours and without crashing.
    marker->moveIntoPlaceWithAnimation(false);
    const QImage unknown = drawLayer(*marker);
    EXPECT_EQ(pixelAt(unknown, 30, 20).alpha(), 0);

    marker->setType(BRMarkerTypeSelected);
    const Color tint = Color::calibratedRGB(0.2, 0.5, 0.9);
    marker->setTintColor(tint);
    EXPECT_TRUE(marker->bubbleFillStartColor()->isApproximatelyEqual(tint.shadow(0.45)));
    EXPECT_TRUE(marker->bubbleFillEndColor()->isApproximatelyEqual(tint.shadow(0.83)));
    EXPECT_TRUE(marker->tintColorIsDark());
    EXPECT_EQ(marker->bubbleBorderColor(), Color::calibratedWhite(0.1)); // the border ignores the tint
    // Dark: the normal relief style is the text, the normal text the relief, one point above.
    EXPECT_EQ(marker->bubbleTextAttr(), prefs->markerBubbleNormalTextShadowAttributes());
    EXPECT_EQ(marker->bubbleShadowAttr(), prefs->markerBubbleNormalTextAttributes());
    EXPECT_EQ(marker->bubbleReliefOffset(), 1.0);

    // Darkness is judged on the darkened end colour of this tint, whatever tint came before: a
    // 0.6 grey ends at 0.45, also right after a translucent tint.
    marker->setType(BRMarkerTypeNormal);
    marker->setTintColor(Color::calibratedWhite(0.2, 0.5));
    marker->setTintColor(Color::calibratedWhite(0.6));
    EXPECT_TRUE(marker->tintColorIsDark());
    marker->setTintColor(Color::calibratedRGB(0.9, 0.95, 0.7));
    EXPECT_FALSE(marker->tintColorIsDark());
    EXPECT_EQ(marker->bubbleTextAttr(), prefs->markerBubbleNormalTextAttributes());
    EXPECT_EQ(marker->bubbleReliefOffset(), -1.0);

    // A translucent tint is seen over a light ground: nearly clear dark (a chart's faint tag) reads
    // light and gets dark text; half-clear black (a hover bubble) still reads dark.
    struct Translucent {
        Color tint;
        bool dark;
    };
    for (const Translucent& t : {Translucent{Color::calibratedWhite(0.1, 0.1), false},
                                 Translucent{Color::calibratedWhite(0.0, 0.5), true},
                                 Translucent{Color::calibratedRGB(0.8, 0.1, 0.1, 0.9), true}}) {
        marker->setTintColor(t.tint);
        EXPECT_EQ(marker->tintColorIsDark(), t.dark) << t.tint.alphaComponent();
    }
}

TEST_F(MarkerBaseTest, TranslucentTintAndBackgroundTypeDrawNoShadow)
{
    auto marker = make<BoxMarker>();
    marker->moveIntoPlaceWithAnimation(false);
    // Probes: the shadow halo 2 points outside the body's left edge, and the body's middle.
    const Point halo{11 - 2, 20}, body{30, 14};
    const QImage normal = drawLayer(*marker);
    EXPECT_GT(pixelAt(normal, halo.x, halo.y).alpha(), 20);

    // A translucent tint: no shadow, the tint itself as the flat fill.
    const Color tint = Color::calibratedRGB(0.0, 0.4, 1.0, 0.5);
    marker->setTintColor(tint);
    EXPECT_TRUE(marker->tintColorIsTranslucent());
    EXPECT_EQ(marker->bubbleFillStartColor(), tint);
    EXPECT_EQ(marker->bubbleFillEndColor(), tint);
    const QImage translucent = drawLayer(*marker);
    EXPECT_EQ(pixelAt(translucent, halo.x, halo.y).alpha(), 0);
    EXPECT_LE(channelDistance(pixelAt(translucent, body.x, body.y), QColor(0, 102, 255, 128)), 3);

    // Background markers: no shadow and no relief copy (its style is red, so no red pixel).
    marker->setTintColor(std::nullopt);
    marker->setType(BRMarkerTypeBackground);
    marker->text = QStringLiteral("88 88");
    const QImage background = drawLayer(*marker, 2.0);
    EXPECT_EQ(pixelAt(background, halo.x, halo.y, 2.0).alpha(), 0);
    int reddish = 0, textPixels = 0;
    for (int y = 0; y < background.height(); ++y) {
        for (int x = 0; x < background.width(); ++x) {
            const QColor c = background.pixelColor(x, y);
            if (c.red() > c.green() + 60) ++reddish;
            if (c.alpha() == 255 && c.red() < 150) ++textPixels;
        }
    }
    EXPECT_EQ(reddish, 0);
    EXPECT_GT(textPixels, 20); // the text itself is drawn
}

TEST_F(MarkerBaseTest, CompanionFollowsAndTheLayerLeavesWithTheMarker)
{
    // A marker whose companion is a second box: moved, hidden and removed with it.
    class Pair : public BoxMarker {
    public:
        Pair(std::shared_ptr<const BRMarkerPreferences> p, Layer* parent, double z) : BoxMarker(p, parent, z)
        {
            setCompanionMarker(std::make_shared<BoxMarker>(p, parent, z));
        }
    };
    auto pair = make<Pair>();
    auto companion = std::static_pointer_cast<BoxMarker>(pair->companionMarker());
    companion->setAnchorOrigin({100, 100});
    pair->moveIntoPlaceWithAnimation(false);
    EXPECT_EQ(companion->layer()->frame(), Rect(100, 100, 60, 40));
    pair->hide();
    EXPECT_TRUE(companion->isHidden());
    pair->moveIntoPlaceWithAnimation(false);
    EXPECT_FALSE(pair->isHidden());
    EXPECT_FALSE(companion->isHidden());
    pair->removeLayer();
    EXPECT_EQ(companion->layer()->superlayer(), nullptr);

    auto marker = make<BoxMarker>();
    LayerPtr layer = marker->layer();
    EXPECT_EQ(layer->delegate(), marker.get());
    marker.reset();
    EXPECT_EQ(layer->delegate(), nullptr);
    EXPECT_EQ(layer->superlayer(), nullptr);
}

TEST_F(MarkerBaseTest, DrawingHelpersForMapMarkers)
{
    // The helpers the map's markers draw with: bubble tips up and down, a direction arrow pointing
    // away from its reference point, a direction dot, a slim arrow with relief, a lens.
    class Helpers : public BoxMarker {
    public:
        using BoxMarker::BoxMarker;
        void drawInRect(GraphicsContext& context, const Rect&) override
        {
            drawBubbleTipAtBase(context, {80, 20}, false);
            setAnchorLocation(BRMarkerAnchorLocationBelow);
            drawBubbleTipAtBase(context, {110, 40}, false);
            setAnchorLocation(BRMarkerAnchorLocationAbove);
            drawDirectionArrowCenteredAt(context, {30, 30}, {0, 30}, 30, 20, false, true, true);
            drawDirectionDotCenteredAt(context, {30, 70}, 24, false, true, true);
            drawArrowWithStartPoint(context, {60, 70}, {100, 70}, Color::calibratedRGB(0.9, 0.2, 0.1),
                                    Color::calibratedWhite(0.0, 0.5), std::nullopt, true);
            drawMagnifyingLensInRect(context, Rect(120, 55, 30, 30), Color::calibratedRGB(0.1, 0.5, 0.9));
            drawBubbleSphereInRect(context, Rect(160, 20, 16, 16));
        }
    };
    auto marker = make<Helpers>();
    marker->content = {190, 100};
    marker->moveIntoPlaceWithAnimation(false);
    const QImage image = drawLayer(*marker, 2.0);
    if (const QString folder = qEnvironmentVariable("BR_PICTURES_DIR"); !folder.isEmpty()) {
        image.save(folder + QStringLiteral("/marker-helpers-2x.png"));
    }
    auto at = [&](double x, double y) { return pixelAt(image, x, y, 2.0); };
    const QColor light(242, 242, 242), content(56, 56, 56);
    EXPECT_LE(channelDistance(at(80, 25), light), 3);   // tip above its base, pointing up to (80, 30.5)
    EXPECT_LE(channelDistance(at(110, 35), light), 3);  // tip below its base
    EXPECT_LE(channelDistance(at(38, 30), content), 3); // the arrow's head, to the right of the centre
    EXPECT_LE(channelDistance(at(30, 43), light), 3);   // the disc around it
    EXPECT_LE(channelDistance(at(30, 70), content), 3); // the dot
    EXPECT_LE(channelDistance(at(95, 70), QColor(230, 51, 26)), 3);
    EXPECT_NEAR(at(135, 70).alpha(), 128, 3);           // the half-transparent lens
    EXPECT_LE(channelDistance(at(168, 28), light), 3);   // the sphere
}
