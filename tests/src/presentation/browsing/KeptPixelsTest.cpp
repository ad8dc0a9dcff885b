#include "src/presentation/browsing/KeptPixels.h"

#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>
#include <functional>

using platform::Color;
using platform::Rect;

namespace {

const platform::Size kSize{40, 30};

// What lies under the drawing and how the context stands when it is drawn.
struct Scene {
    Color background = Color::calibratedRGB(0.9, 0.95, 1.0);
    bool stripe = false;     // a second colour under part of the drawing, so its pixels are not all one
    double offsetX = 0;      // the drawing moved across the pixel grid
    double scale = 2;
    bool clip = false;
    double alpha = 1;
    double strokeWidth = 3;  // stands for what the key names
};

// A context prepared as scene says, for one drawing.
class Canvas {
public:
    explicit Canvas(const Scene& scene) : m_bitmap(kSize, scene.scale), m_scene(scene)
    {
        platform::GraphicsContext& context = m_bitmap.context();
        context.setFillColor(scene.background);
        context.fillRect(Rect({0, 0}, kSize));
        if (scene.stripe) {
            context.setFillColor(Color::calibratedRGB(0.2, 0.4, 0.1));
            context.fillRect(Rect(0, 10, 40, 5.5));
        }
        context.translateCTM(scene.offsetX, 0);
        if (scene.clip) context.clipToRect(Rect(0, 0, 25, 30));
        context.setAlpha(scene.alpha);
    }
    platform::GraphicsContext& context() { return m_bitmap.context(); }
    // The antialiased zigzag, as the caller draws it.
    void drawZigzag()
    {
        platform::BezierPath path;
        path.moveTo({5, 5});
        path.lineTo({15, 24.3});
        path.lineTo({24.7, 6.1});
        path.lineTo({35, 25});
        path.setLineWidth(m_scene.strokeWidth);
        context().setStrokeColor(Color::calibratedRGB(0.1, 0.3, 0.8, 0.7));
        context().stroke(path);
    }
    QImage image() { return m_bitmap.image(); }

private:
    platform::BitmapContext m_bitmap;
    Scene m_scene;
};

QByteArray keyFor(const Scene& scene) { return PixelsKey().add(scene.strokeWidth).bytes(); }

// Draws through kept; answers the picture and whether it was copied.
std::pair<QImage, bool> drawKept(const Scene& scene, KeptPixels& kept)
{
    Canvas canvas(scene);
    const bool copied = drawKeepingPixels(canvas.context(), Rect(3, 3, 34, 24), keyFor(scene), kept,
                                          [&] { canvas.drawZigzag(); });
    return {canvas.image(), copied};
}

QImage drawDirectly(const Scene& scene)
{
    Canvas canvas(scene);
    canvas.drawZigzag();
    return canvas.image();
}

} // namespace

TEST(KeptPixelsTest, CopiesOnlyTheSameDrawingOverTheSamePixelsAndEqualsDrawing)
{
    struct Case {
        const char* name;
        std::function<void(Scene&)> change; // from the first drawing to the second
        bool copied;
    };
    const Case cases[] = {
        {"unchanged", [](Scene&) {}, true},
        {"other key", [](Scene& s) { s.strokeWidth = 4; }, false},
        {"other colour under it", [](Scene& s) { s.background = Color::calibratedRGB(0.9, 0.95, 0.99); }, false},
        {"other pixels under it, not all one", [](Scene& s) { s.stripe = !s.stripe; }, false},
        {"moved by a quarter point", [](Scene& s) { s.offsetX = 0.25; }, false},
        {"moved by whole pixels", [](Scene& s) { s.offsetX = 1; }, false},
        {"other scale", [](Scene& s) { s.scale = 1; }, false},
        {"clipped", [](Scene& s) { s.clip = true; }, false},
        {"half transparent", [](Scene& s) { s.alpha = 0.5; }, false},
    };
    for (const Case& c : cases) {
        for (bool stripedFirst : {false, true}) {
            Scene first;
            first.stripe = stripedFirst;
            KeptPixels kept;
            const auto [drawn, copiedFirst] = drawKept(first, kept);
            EXPECT_FALSE(copiedFirst) << c.name;
            EXPECT_EQ(drawn, drawDirectly(first)) << c.name;
            Scene second = first;
            c.change(second);
            const auto [again, copied] = drawKept(second, kept);
            EXPECT_EQ(copied, c.copied) << c.name << (stripedFirst ? " over a stripe" : "");
            EXPECT_EQ(again, drawDirectly(second)) << c.name << (stripedFirst ? " over a stripe" : "");
        }
    }
}

TEST(KeptPixelsTest, PicturesInKeysCountByTheirPixels)
{
    QImage a(4, 4, QImage::Format_ARGB32_Premultiplied), b(4, 4, QImage::Format_ARGB32_Premultiplied);
    a.fill(Qt::red);
    b.fill(Qt::red);
    EXPECT_EQ(PixelsKey().add(&a).bytes(), PixelsKey().add(&b).bytes()) << "made anew, the same picture";
    b.setPixel(1, 1, qRgb(0, 0, 255));
    EXPECT_NE(PixelsKey().add(&a).bytes(), PixelsKey().add(&b).bytes());
    EXPECT_NE(PixelsKey().add(static_cast<const QImage*>(nullptr)).bytes(), PixelsKey().add(&a).bytes());
    // Lengths are written, so texts split differently give different keys.
    EXPECT_NE(PixelsKey().add(QStringLiteral("ab")).add(QStringLiteral("c")).bytes(),
              PixelsKey().add(QStringLiteral("a")).add(QStringLiteral("bc")).bytes());
    EXPECT_NE(PixelsKey().add(QString()).bytes(), PixelsKey().add(QStringLiteral("")).bytes());
}

TEST(KeptPixelsTest, TwoLooksAreKeptAndEitherIsCopiedOverItsOwnPixels)
{
    // The same drawing over backgrounds that go back and forth (a tile selected and not), then over
    // a third one, and a key of its own.
    Scene plain, striped, other, wider;
    striped.stripe = true;
    other.background = Color::calibratedRGB(0.5, 0.5, 0.5);
    wider.strokeWidth = 4;
    struct Step {
        const Scene* scene;
        KeptLookUse use;
    };
    const Step steps[] = {{&plain, KeptLookUse::Drawn},          {&striped, KeptLookUse::Drawn},
                          {&plain, KeptLookUse::CopiedBefore},   {&plain, KeptLookUse::CopiedShown},
                          {&striped, KeptLookUse::CopiedBefore}, {&other, KeptLookUse::Drawn},
                          {&plain, KeptLookUse::Drawn},          {&other, KeptLookUse::CopiedBefore},
                          {&wider, KeptLookUse::Drawn},          {&other, KeptLookUse::CopiedBefore}};
    KeptLooks kept;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Scene& scene = *steps[i].scene;
        Canvas canvas(scene);
        const KeptLookUse use =
            drawKeepingPixels(canvas.context(), Rect(3, 3, 34, 24), keyFor(scene), kept, [&] { canvas.drawZigzag(); });
        EXPECT_EQ(use, steps[i].use) << "step " << i;
        EXPECT_EQ(canvas.image(), drawDirectly(scene)) << "step " << i;
    }
    // Where the drawing cannot be kept, it is drawn and both looks stay.
    Scene clipped = plain;
    clipped.clip = true;
    Canvas canvas(clipped);
    EXPECT_EQ(
        drawKeepingPixels(canvas.context(), Rect(3, 3, 34, 24), keyFor(clipped), kept, [&] { canvas.drawZigzag(); }),
        KeptLookUse::DrawnUnkept);
    EXPECT_EQ(canvas.image(), drawDirectly(clipped));
    Canvas again(wider);
    EXPECT_EQ(drawKeepingPixels(again.context(), Rect(3, 3, 34, 24), keyFor(wider), kept, [&] { again.drawZigzag(); }),
              KeptLookUse::CopiedBefore);
}
