// The shapes that show a text or a symbol at a point: bubble sizes and placement, the tag's even
// height, badges with and without text, the collection badge's corner and the star's centre.
// Geometry that depends on text is checked against the measured text, not against font sizes.
#include "BRFramework/controls/BRBadgeMarker.h"
#include "BRFramework/controls/BRBubbleTextPointMarker.h"
#include "BRFramework/controls/BRCirclePostTextPointMarker.h"
#include "BRFramework/controls/BRStarPointMarker.h"
#include "BRFramework/controls/BRTagTextPointMarker.h"

#include "MarkerTestSupport.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace markertest;

namespace {

// The concrete markers of other subsystems give the text; these give a settable one.
template <class Base>
class Texted : public Base {
public:
    using Base::Base;
    QString valueText() const override { return text; }
    QString text;
};
using Bubble = Texted<BRBubbleTextPointMarker>;
using Tag = Texted<BRTagTextPointMarker>;
using Badge = Texted<BRBadgeMarker>;
using Post = Texted<BRCirclePostTextPointMarker>;

class TextMarkersTest : public ::testing::Test {
protected:
    void TearDown() override { settle(); }

    template <class T>
    std::shared_ptr<T> make(const QString& text = QString(), Layer* parent = nullptr)
    {
        auto marker = std::make_shared<T>(prefs, parent ? parent : root.get(), 1.0);
        if constexpr (requires { marker->text; }) marker->text = text;
        return marker;
    }

    std::shared_ptr<TestPreferences> prefs = preferences();
    LayerPtr root = Layer::layer();
};

} // namespace

TEST_F(TextMarkersTest, BubbleKeepsATwelvePointTextArea)
{
    for (const QString& text : {QStringLiteral("7"), QStringLiteral("1234.5 km")}) {
        SCOPED_TRACE(text.toStdString());
        auto bubble = make<Bubble>(text);
        const Size t = textSize(text);
        const Size size = bubble->sizeOfContent();
        EXPECT_EQ(size, (Size{std::ceil(10 + std::max(12.0, t.width)) + 22, std::ceil(t.height + 23) + 22}));
        EXPECT_EQ(bubble->textRect(), Rect(0, 0, t.width, t.height));

        // The body spans the text area (at least 12 points), the spacings, the corner arcs and the
        // half points either side of the centre.
        const Rect body = bubble->constructBubbleInRect(Rect(11, 11, size.width - 22, size.height - 22), true,
                                                        nullptr, nullptr, 0).bounds();
        const double halfText = t.width < 12 ? 6 : std::ceil(t.width / 2);
        EXPECT_NEAR(body.width(), 2 * halfText + 1 + 2 * 1 + 2 * 4, 1e-9);
    }
    EXPECT_LT(textSize(QStringLiteral("7")).width, 12.0);
}

TEST_F(TextMarkersTest, RepeatedBubblesDrawTheFirstOnesPixels)
{
    // Bubbles of one shape and colours: the first body is drawn, the second drawn and kept, the
    // later ones copied (a text no other test draws, so the first is really drawn). Every layer
    // comes out as the first, at both scales and tinted; over a colour, the copied body laid on
    // it at once rounds a level differently from its shadow, fill and border one after another.
    struct Case {
        const char* name;
        double scale;
        std::optional<Color> tint, background;
        int levels; // the largest difference allowed in a channel
    } cases[] = {
        {"1x", 1.0, {}, {}, 0},
        {"2x", 2.0, {}, {}, 0},
        {"2x, dark tint", 2.0, Color::calibratedRGB(0.15, 0.3, 0.6), {}, 0},
        {"2x, over a colour", 2.0, {}, Color::calibratedRGB(0.3, 0.6, 0.3), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QImage> layers;
        for (int i = 0; i < 4; ++i) {
            auto bubble = make<Bubble>(QStringLiteral("Repeated %1").arg(c.name));
            if (c.tint) bubble->setTintColor(*c.tint);
            bubble->setAnchorOrigin({200.0 + 40 * i, 20});
            bubble->setAnchorDimensions({6, 10});
            bubble->moveIntoPlaceWithAnimation(false);
            layers.push_back(drawLayer(*bubble, c.scale, c.background));
        }
        for (size_t i = 1; i < layers.size(); ++i) {
            int worst = 0;
            for (int y = 0; y < layers[0].height(); ++y)
                for (int x = 0; x < layers[0].width(); ++x)
                    worst = std::max(worst, channelDistance(layers[i].pixelColor(x, y), layers[0].pixelColor(x, y)));
            EXPECT_LE(worst, c.levels) << "bubble " << i;
        }
    }
}

// The host keeps only the part of a bubble's layer the bubble states: everything the bubble paints
// (body, shadow, text and its relief) lies inside it, above and below its anchor, in every style,
// at both scales, and the wide margin the layer keeps for its animations is left out.
TEST_F(TextMarkersTest, ABubblePaintsOnlyInsideTheRectItStates)
{
    struct Case {
        const char* name;
        QString text;
        double height; // of the anchor; negative: the bubble hangs below it
        int32_t type;
        std::optional<Color> tint;
    };
    const Case cases[] = {
        {"short", QStringLiteral("7"), 10, BRMarkerTypeNormal, {}},
        {"long, below", QStringLiteral("1234.5 km"), -10, BRMarkerTypeNormal, {}},
        {"accents and descenders", QStringLiteral("Ÿÿ Éjg"), 10, BRMarkerTypeAttention, {}},
        {"selected", QStringLiteral("42 W"), 10.3, BRMarkerTypeSelected, {}},
        {"dark tint, relief below", QStringLiteral("42 W"), -10, BRMarkerTypeNormal, Color::calibratedRGB(0.15, 0.3, 0.6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bubble = make<Bubble>(c.text);
        bubble->setType(c.type);
        if (c.tint) bubble->setTintColor(*c.tint);
        bubble->setAnchorOrigin({100.37, 50});
        bubble->setAnchorDimensions({6, c.height});
        bubble->moveIntoPlaceWithAnimation(false);
        const Rect bounds = bubble->layer()->bounds();
        const std::optional<Rect> stated = bubble->drawnRectOfLayer(*bubble->layer());
        ASSERT_TRUE(stated);
        EXPECT_LT(stated->width() * stated->height(), 0.7 * bounds.width() * bounds.height()) << "the margin left out";
        for (const double scale : {1.0, 2.0}) {
            SCOPED_TRACE(scale);
            const QImage image = drawLayer(*bubble, scale);
            QRect painted;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y))) painted |= QRect(x, y, 1, 1);
            ASSERT_FALSE(painted.isEmpty());
            // The whole pixels around the stated rect (rows from the top; the bounds begin at 0).
            const int rows = image.height();
            const QRect kept(QPoint(int(std::floor(stated->minX() * scale)), rows - int(std::ceil(stated->maxY() * scale))),
                             QPoint(int(std::ceil(stated->maxX() * scale)) - 1, rows - int(std::floor(stated->minY() * scale)) - 1));
            EXPECT_TRUE(kept.contains(painted)) << "kept " << kept.x() << "," << kept.y() << " " << kept.width() << "x"
                                                << kept.height() << ", painted " << painted.x() << "," << painted.y()
                                                << " " << painted.width() << "x" << painted.height();
        }
    }
}

TEST_F(TextMarkersTest, BubblePlacement)
{
    struct Case {
        const char* name;
        Size dims;
        Rect limits;
        double y;        // expected frame y, with h the bubble's height
        bool heightBelow; // subtract h (and add the margin back) for a bubble below
        int32_t location;
    };
    const Point origin{100, 50};
    const Case cases[] = {
        {"above a bar", {20, 30}, Rect(), 80 - 11, false, BRMarkerAnchorLocationAbove},
        {"fraction 0.2 is not rounded up", {20, 30.2}, Rect(), 80 - 11, false, BRMarkerAnchorLocationAbove},
        {"fraction 0.21 is", {20, 30.21}, Rect(), 81 - 11, false, BRMarkerAnchorLocationAbove},
        {"below a negative bar", {20, -30}, Rect(), 20 + 11, true, BRMarkerAnchorLocationBelow},
        {"below, fraction -0.21", {20, -30.21}, Rect(), 19 + 11, true, BRMarkerAnchorLocationBelow},
        {"pulled down to the limits' top", {20, 30}, Rect(0, 0, 300, 60), 60 - 11, false, BRMarkerAnchorLocationAbove},
        {"limits of zero height ignored", {20, 30}, Rect(0, 0, 300, 0), 80 - 11, false, BRMarkerAnchorLocationAbove},
        {"limits of zero width ignored", {20, 30}, Rect(0, 0, 0, 60), 80 - 11, false, BRMarkerAnchorLocationAbove},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bubble = make<Bubble>(QStringLiteral("42 W"));
        bubble->setAnchorOrigin(origin);
        bubble->setAnchorDimensions(c.dims);
        bubble->setAnchorLimits(c.limits);
        bubble->moveIntoPlaceWithAnimation(false);
        const Rect frame = bubble->layerFrame();
        const double x0 = origin.x + (c.dims.width - frame.width()) / 2;
        EXPECT_EQ(frame.minX(), std::trunc(x0));
        EXPECT_DOUBLE_EQ(bubble->layerOffset().x, x0 - std::trunc(x0));
        EXPECT_EQ(frame.minY(), c.y - (c.heightBelow ? frame.height() : 0));
        EXPECT_EQ(bubble->anchorLocation(), c.location);
        EXPECT_EQ(bubble->layer()->frame(), frame);

        // The tip's apex sits on the anchor: the inset bounds' bottom above, its top below.
        const double m = bubble->margin();
        const Rect inset = Rect(0, 0, frame.width(), frame.height()).insetBy(m, m);
        const BezierPath outline = bubble->constructBubbleInRect(inset, true, nullptr, nullptr, 0);
        const Point apex = outline.elementAt(0).points[0];
        EXPECT_EQ(apex.y, c.heightBelow ? inset.maxY() : inset.minY());
        EXPECT_NEAR(apex.x + frame.minX(), origin.x + c.dims.width / 2, 1e-9);
        const Rect bounds = outline.bounds();
        EXPECT_EQ(c.heightBelow ? bounds.maxY() : bounds.minY(), apex.y); // the tip points at it
    }
}

TEST_F(TextMarkersTest, PieSliceBubbleSitsAtTwoThirdsOfTheRadius)
{
    struct Circular : Bubble {
        using Bubble::Bubble;
        bool usesCircularAnchor() const override { return true; }
    };
    auto slice = std::make_shared<Circular>(prefs, root.get(), 1.0);
    slice->text = QStringLiteral("25 %");
    slice->setAnchorOrigin({100, 100});
    slice->setAnchorRadius(60);
    slice->setAnchorDimensions({0, 90}); // the slice from 0° to 90°: its middle at 45°
    slice->moveIntoPlaceWithAnimation(false);
    const Rect frame = slice->layerFrame();
    const double x0 = 100 + std::cos(M_PI / 4) * 40 - frame.width() / 2;
    EXPECT_EQ(frame.minX(), std::trunc(x0));
    EXPECT_DOUBLE_EQ(slice->layerOffset().x, x0 - std::trunc(x0));
    EXPECT_EQ(frame.minY(), 100 + 28 - 11); // sin 45° · 40 = 28.28, rounded
    EXPECT_EQ(slice->anchorLocation(), BRMarkerAnchorLocationAbove);
}

TEST_F(TextMarkersTest, BubbleUpdatesOnlyWhenItsTextChanged)
{
    auto bubble = make<Bubble>(QStringLiteral("12 km"));
    bubble->moveIntoPlaceWithAnimation(false);
    drawLayer(*bubble); // drawing remembers the text
    EXPECT_EQ(bubble->currentText(), QStringLiteral("12 km"));
    bubble->setNeedsUpdateConditionally();
    EXPECT_FALSE(bubble->needsUpdate());
    bubble->text = QStringLiteral("13 km");
    bubble->setNeedsUpdateConditionally();
    EXPECT_TRUE(bubble->needsUpdate());

    // No text and an empty text are different texts.
    bubble->text = QString();
    bubble->moveIntoPlaceWithAnimation(false);
    drawLayer(*bubble);
    bubble->text = QStringLiteral("");
    bubble->setNeedsUpdateConditionally();
    EXPECT_TRUE(bubble->needsUpdate());
}

TEST_F(TextMarkersTest, TagHeightIsEvenAndItMeasuresWithoutText)
{
    bool sawOdd = false;
    for (double fontSize : {9.0, 10.0, 11.0, 12.0, 13.0}) {
        SCOPED_TRACE(fontSize);
        auto tag = std::make_shared<Tag>(preferences(fontSize), root.get(), 1.0);
        tag->text = QStringLiteral("Lap 3");
        const Size t = textSize(tag->text, fontSize);
        const double th = std::ceil(t.height);
        sawOdd = sawOdd || int(th) % 2 == 1;
        const Size size = tag->sizeOfContent();
        EXPECT_EQ(size.height, th + (int(th) % 2) + 12 + 2);
        EXPECT_EQ(size.width, 12 + t.height / 2 + 9 + std::ceil(t.width));
        EXPECT_DOUBLE_EQ(tag->textOffset().y, (th + (int(th) % 2) - t.height) / 2);
        EXPECT_EQ(tag->layerAnchorPoint(), (Point{1, 0.5}));
    }
    EXPECT_TRUE(sawOdd);

    auto empty = make<Tag>();
    EXPECT_EQ(empty->sizeOfContent(), (Size{12 + 5 + 9 + 1, 10 + 12 + 2}));
    EXPECT_EQ(empty->textRect(), Rect(0, 0, 1, 10));
}

TEST_F(TextMarkersTest, BadgeWithoutTextMeasuresButDrawsNothing)
{
    auto badge = make<Badge>();
    EXPECT_EQ(badge->sizeOfContent(), (Size{16 + 12 + 1, 10 + 16 + 1}));
    badge->moveIntoPlaceWithAnimation(false);
    const QImage nothing = drawLayer(*badge);
    EXPECT_TRUE(std::all_of(nothing.constBits(), nothing.constBits() + nothing.sizeInBytes(),
                            [](uchar b) { return b == 0; }));

    badge->text = QStringLiteral("3");
    badge->setNeedsUpdate();
    badge->moveIntoPlaceWithAnimation(false);
    const Size t = textSize(QStringLiteral("3"));
    EXPECT_EQ(badge->layerFrame(), Rect(0, 0, 16 + 12 + std::ceil(t.width), std::ceil(t.height) + 16 + 1));
    const QImage drawn = drawLayer(*badge);
    // The rim is white, the body red, and a soft shadow lies outside the rim.
    const Rect rect = badge->layerFrame().insetBy(8, 8);
    const QColor rim = pixelAt(drawn, rect.minX() + rect.width() / 2, rect.minY() + 0.5);
    EXPECT_GT(rim.red(), 200);
    EXPECT_GT(rim.green(), 150);
    const QColor body = pixelAt(drawn, rect.minX() + 3, rect.minY() + rect.height() / 2);
    EXPECT_GT(body.red(), 120);
    EXPECT_LT(body.green(), 40);
    EXPECT_GT(pixelAt(drawn, rect.minX() - 2, rect.midY()).alpha(), 10);
}

TEST_F(TextMarkersTest, CollectionBadgeOverhangsItsTileByTwoPoints)
{
    auto tile = Layer::layer();
    tile->setBounds(Rect(0, 0, 120, 90));
    root->addSublayer(tile);
    auto badge = std::make_shared<BRCollectionBadgeMarker>(prefs, tile.get(), 1.0);
    badge->moveIntoPlaceWithAnimation(false);
    EXPECT_FALSE(badge->needsUpdate());
    badge->setBadgeText(QStringLiteral("12"));
    EXPECT_TRUE(badge->needsUpdate());
    badge->moveIntoPlaceWithAnimation(false);
    badge->setBadgeText(QStringLiteral("12"));
    EXPECT_FALSE(badge->needsUpdate());
    const Rect frame = badge->layerFrame();
    EXPECT_EQ(frame.origin, (Point{-2, 90 - frame.height() + 2}));
    EXPECT_EQ(badge->valueText(), QStringLiteral("12"));

    badge->removeLayer();
    badge->moveIntoPlaceNotCommittingLocation();
    EXPECT_EQ(badge->layerFrame().origin, (Point{-2, 2 - frame.height()}));
}

TEST_F(TextMarkersTest, StarAndPostStandOnTheParentsOrigin)
{
    auto star = make<BRStarPointMarker>();
    EXPECT_EQ(star->type(), BRMarkerTypeAttention);
    star->moveIntoPlaceWithAnimation(false);
    EXPECT_EQ(star->layerFrame(), Rect(-19, -19, 38, 38));
    // The centre pixel is the Attention yellow.
    const QImage drawn = drawLayer(*star);
    EXPECT_LE(channelDistance(pixelAt(drawn, 19, 19), QColor(255, 238, 102)), 2);

    auto post = make<Post>(QStringLiteral("A"));
    post->moveIntoPlaceWithAnimation(false);
    const Size t = textSize(QStringLiteral("A"));
    const double w = std::ceil(std::max(t.width, t.height)) + 22;
    EXPECT_EQ(post->layerFrame(), Rect(-std::trunc(w / 2), -11, w, std::ceil(t.height + 20) + 22));
}

TEST_F(TextMarkersTest, BadgeTextIsWhiteOnItsRedBodyInEveryState)
{
    struct State {
        const char* name;
        int32_t type;
        std::optional<Color> tint;
    };
    const State states[] = {{"normal", BRMarkerTypeNormal, std::nullopt},
                            {"attention", BRMarkerTypeAttention, std::nullopt},
                            {"selected", BRMarkerTypeSelected, std::nullopt},
                            {"background", BRMarkerTypeBackground, std::nullopt},
                            {"dark tint", BRMarkerTypeNormal, Color::calibratedRGB(0.1, 0.1, 0.3)},
                            {"light tint", BRMarkerTypeNormal, Color::calibratedRGB(0.9, 0.9, 0.6)}};
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        auto badge = make<Badge>(QStringLiteral("88"));
        badge->setType(state.type);
        badge->setTintColor(state.tint);
        badge->setNeedsUpdate();
        badge->moveIntoPlaceWithAnimation(false);
        const QImage drawn = drawLayer(*badge);
        // Inside the white rim: the text's strokes are white, plain against the red body.
        const Rect inner = badge->layerFrame().insetBy(11, 11);
        int white = 0;
        for (double y = inner.minY(); y < inner.maxY(); y += 1.0)
            for (double x = inner.minX(); x < inner.maxX(); x += 1.0) {
                const QColor c = pixelAt(drawn, x, y);
                if (c.red() > 220 && c.green() > 220 && c.blue() > 220) ++white;
            }
        EXPECT_GT(white, 4);
    }
}
