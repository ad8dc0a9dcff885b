// Rectangles on whole device pixels filled straight into a picture against the context's own fill
// of each, and where the straight fill declines and draws nothing.
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/WholePixelFill.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace platform;

namespace {

// In points, so the picture is 40 x 30 pixels at 1x and 80 x 60 at 2x.
constexpr Size kFillPicture{40, 30};

TEST(WholePixelFillTest, FillsWhatTheContextFillsAtOneAndTwoTimes)
{
    // On whole pixels at 1x (and so at 2x), half points only at 2x; partly or wholly outside the
    // picture; over a translucent background, which an opaque fill covers.
    const std::vector<Rect> rects = {{3, 4, 1, 1}, {10, 2, 7, 3}, {-2, 20, 5, 2}, {38, 28, 4, 4}, {50, 5, 2, 2}};
    // At 2x these become the pixel rectangles (7, 8, 2, 3) and (24, 19, 1, 6), all whole numbers.
    const std::vector<Rect> halves = {{3.5, 4, 1, 1.5}, {12, 9.5, 0.5, 3}};
    const Color colour = Color::calibratedRGB(0.2, 0.5, 0.7);
    for (const double scale : {1.0, 2.0}) {
        for (const bool half : {false, true}) {
            if (half && scale == 1.0) continue;
            SCOPED_TRACE(::testing::Message() << "scale " << scale << " half " << half);
            const std::vector<Rect>& chosen = half ? halves : rects;
            // Draws the chosen rectangles one way or the other over the same background. The
            // background stops at x = 25, so some rectangles land on translucent pixels and others
            // on empty ones.
            const auto picture = [&](bool straight) {
                BitmapContext bitmap(kFillPicture, scale);
                GraphicsContext& context = bitmap.context();
                context.setFillColor(Color::calibratedRGB(0.9, 0.3, 0.1, 0.4));
                context.fillRect(Rect(0, 0, 25, 30));
                if (straight) {
                    // The context's own fill colour is still the translucent one of the background
                    // here, so a fill that used it in place of the argument would show up as a
                    // difference.
                    EXPECT_TRUE(fillWholePixelRects(context, chosen, colour));
                } else {
                    context.setFillColor(colour);
                    for (const Rect& rect : chosen) context.fillRect(rect);
                }
                return bitmap.takeImage();
            };
            EXPECT_TRUE(picture(true) == picture(false));
        }
    }
}

TEST(WholePixelFillTest, DeclinesWhatItCannotFillTheSameAndDrawsNothing)
{
    const Color opaque = Color::calibratedWhite(0.8);
    // Each row spoils one condition and keeps the others good. The clip is the whole picture and
    // would cut nothing off, yet having one is enough for a refusal.
    const struct {
        const char* name;
        std::function<void(GraphicsContext&)> setUp;
        Rect rect;
        Color colour;
    } refusals[] = {
        {"off the pixels", [](GraphicsContext&) {}, {3.5, 4, 1, 1}, opaque},
        {"translucent", [](GraphicsContext&) {}, {3, 4, 1, 1}, Color::calibratedWhite(0.8, 0.5)},
        {"clip", [](GraphicsContext& c) { c.clipToRect(Rect(0, 0, 40, 30)); }, {3, 4, 1, 1}, opaque},
        {"alpha", [](GraphicsContext& c) { c.setAlpha(0.5); }, {3, 4, 1, 1}, opaque},
        {"rotation", [](GraphicsContext& c) { c.rotateCTM(0.3); }, {3, 4, 1, 1}, opaque},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        BitmapContext bitmap(kFillPicture, 1.0);
        refusal.setUp(bitmap.context());
        // The good rectangle comes first: a fill that checked each rectangle only on reaching it
        // would have painted this one before refusing, and the scan below would find it.
        const std::vector<Rect> rects = {{10, 10, 2, 2}, refusal.rect};
        EXPECT_FALSE(fillWholePixelRects(bitmap.context(), rects, refusal.colour));
        const QImage image = bitmap.takeImage();
        for (int y = 0; y < image.height(); ++y) {
            // Reads each pixel as one 32-bit value; 0 is fully transparent, as in a new picture.
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            ASSERT_TRUE(std::all_of(row, row + image.width(), [](QRgb p) { return p == 0; })) << "row " << y;
        }
    }
}

} // namespace
