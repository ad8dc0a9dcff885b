// A marker's body drawn from one coverage of its shape (drawShapeBody) against the same body drawn
// through the context step by step: the shadow, the casting fill, the fill and the outline. The
// two rasterise soft edges apart, so pixels may differ by a few levels at the edges, never in
// place or colour. A stamp of a body against drawShapeBody of the body moved to each place. Also
// where both decline (and draw nothing), and the row-first blur against the context's blur.
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ShadowBlur.h"
#include "platform/graphics/ShapeBody.h"

#include <QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>
#include <random>

using namespace platform;

namespace {

constexpr Size kBodyPicture{90, 60};

// A value bubble's outline as the markers make it: one subpath from the tip's apex round the body.
BezierPath bubbleOutline(Point apex)
{
    const double r = 4.0, left = apex.x - 24.5, right = apex.x + 24.5, near = apex.y + 10.5, far = near + 22.0;
    BezierPath path;
    path.moveTo(apex);
    path.lineTo({apex.x - 6, near});
    path.lineTo({left, near});
    path.appendArc({left, near + r}, r, 270.0, 180.0, true);
    path.lineTo({left - r, far - r});
    path.appendArc({left, far - r}, r, 180.0, 90.0, true);
    path.lineTo({right, far});
    path.appendArc({right, far - r}, r, 90.0, 0.0, true);
    path.lineTo({right + r, near + r});
    path.appendArc({right, near + r}, r, 0.0, 270.0, true);
    path.lineTo({apex.x + 6, near});
    path.closePath();
    return path;
}

// A shape of two subpaths: an oval, and a dart inside it.
BezierPath ovalWithDart()
{
    BezierPath path = BezierPath::oval(Rect(24.3, 10.6, 40, 40));
    path.moveTo({54.3, 30.6});
    path.lineTo({44.3, 20.6});
    path.lineTo({34.3, 30.6});
    path.lineTo({44.3, 40.6});
    path.closePath();
    return path;
}

// The body as the context draws it, one step after another.
void drawStepByStep(GraphicsContext& context, const ShapeBody& body)
{
    if (body.shadow && body.castColor) {
        GraphicsStateSaver saver(context);
        context.setShadow(*body.shadow);
        context.setFillColor(*body.castColor);
        context.fill(*body.fillPath);
    }
    if (body.fillColor) {
        context.setFillColor(*body.fillColor);
        context.fill(*body.fillPath);
    }
    if (body.strokePath && body.strokeColor) {
        BezierPath stroke = *body.strokePath;
        stroke.setLineWidth(body.strokeWidth);
        context.setStrokeColor(*body.strokeColor);
        context.stroke(stroke);
    }
}

QImage drawBody(const ShapeBody& body, double scale, bool throughCoverage, std::optional<Color> background)
{
    BitmapContext bitmap(kBodyPicture, scale);
    GraphicsContext& context = bitmap.context();
    if (background) {
        context.setFillColor(*background);
        context.fillRect(Rect(0, 0, kBodyPicture.width, kBodyPicture.height));
    }
    if (throughCoverage) EXPECT_TRUE(drawShapeBody(context, body));
    else drawStepByStep(context, body);
    return bitmap.takeImage();
}

// Pixels whose worst channel (alpha included) is off by more than a few levels, and by more than
// the marker pictures' probes let pass.
struct BodyDifference {
    int near = 0, far = 0, pixels = 0, most = 0;
};

BodyDifference compareBodies(const QImage& a, const QImage& b)
{
    BodyDifference difference;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                    std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
            ++difference.pixels;
            difference.most = std::max(difference.most, d);
            if (d > 4) ++difference.near;
            if (d > 24) ++difference.far;
        }
    }
    return difference;
}

enum class Outline { Bubble, Oval, OvalWithDart };

struct BodyCase {
    const char* name;
    Point apex;
    std::optional<Color> fill, border;
    bool shadow;
    Outline outline;
    std::optional<Color> background;
};

TEST(ShapeBodyTest, BodiesFromOneCoverageLookLikeTheirStepsAtOneAndTwoTimes)
{
    const Color grey = Color::calibratedWhite(0.35);
    const BodyCase cases[] = {
        {"bubble", {45.0, 8.0}, Color::calibratedWhite(0.95), grey, true, Outline::Bubble, std::nullopt},
        {"bubble off the grid", {45.3, 8.45}, Color::calibratedRGB(1.0, 199.0 / 255, 63.0 / 255), grey, true,
         Outline::Bubble, std::nullopt},
        {"on white", {44.7, 7.6}, Color::calibratedWhite(0.55), Color::calibratedWhite(0.1), true, Outline::Bubble,
         Color::calibratedWhite(1.0)},
        {"translucent fill", {45.2, 8.0}, Color::calibratedRGB(0.2, 0.4, 0.8, 0.5), grey, true, Outline::Bubble,
         Color::calibratedRGB(0.9, 0.8, 0.2)},
        {"no shadow", {45.0, 8.25}, Color::calibratedWhite(0.85), Color::calibratedWhite(0.1), false, Outline::Bubble,
         std::nullopt},
        {"sphere", {0, 0}, Color::calibratedWhite(0.9), Color::calibratedWhite(0.45), true, Outline::Oval, std::nullopt},
        {"two subpaths", {0, 0}, Color::calibratedWhite(0.9), Color::calibratedWhite(0.45), true, Outline::OvalWithDart,
         std::nullopt},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BezierPath path = c.outline == Outline::Oval           ? BezierPath::oval(Rect(30.3, 15.6, 28, 28))
                                : c.outline == Outline::OvalWithDart ? ovalWithDart()
                                                                     : bubbleOutline(c.apex);
        ShapeBody body;
        body.fillPath = &path;
        if (c.shadow) {
            body.shadow = Shadow{{0, 0}, 3.0, Color::calibratedWhite(0.3)};
            body.castColor = c.border;
        }
        body.fillColor = c.fill;
        body.strokePath = &path;
        body.strokeColor = c.border;
        for (const double scale : {1.0, 2.0}) {
            SCOPED_TRACE(scale);
            const QImage steps = drawBody(body, scale, false, c.background);
            const QImage coverage = drawBody(body, scale, true, c.background);
            const BodyDifference difference = compareBodies(coverage, steps);
            // Soft edges a few levels apart, and a few pixels where the rasterisers part most (an
            // outline's rounded corners), as few as the marker pictures let pass in a cell; a
            // shape moved by a pixel or a colour changed would differ by far more, along whole
            // edges or all over the inside.
            EXPECT_LE(difference.far, int(4 * scale * scale));
            EXPECT_LE(difference.near, int(0.03 * difference.pixels));
        }
    }
}

TEST(ShapeBodyTest, EachPixelIsBlendedOverWhatLiesUnderIt)
{
    // A pixel's colour depends on its own pixel below only: over a picture drawn in stripes of
    // columns (clear and not, of odd widths, so that clear runs start and end anywhere in a row
    // and its shadow) each pixel is the pixel the same body gives over a clear picture or over
    // one filled all over. Bodies in two colours one after the other, the second over the first.
    const BezierPath first = bubbleOutline({45.2, 8.3}), second = bubbleOutline({41.0, 20.0});
    const Color under = Color::calibratedRGB(0.9, 0.8, 0.2, 0.7);
    const auto draw = [&](double scale, const std::function<bool(int)>& filledColumn) {
        BitmapContext bitmap(kBodyPicture, scale);
        GraphicsContext& context = bitmap.context();
        context.setFillColor(under);
        for (int x = 0; x < int(kBodyPicture.width * scale); ++x)
            if (filledColumn(x)) context.fillRect(Rect(x / scale, 0, 1 / scale, kBodyPicture.height));
        for (const auto& [path, fill] : {std::pair{&first, Color::calibratedWhite(0.95)},
                                         std::pair{&second, Color::calibratedRGB(1.0, 199.0 / 255, 63.0 / 255)}}) {
            ShapeBody body;
            body.fillPath = body.strokePath = path;
            body.shadow = Shadow{{0, 0}, 3.0, Color::calibratedWhite(0.3)};
            body.castColor = body.strokeColor = Color::calibratedWhite(0.35);
            body.fillColor = fill;
            EXPECT_TRUE(drawShapeBody(context, body));
        }
        return bitmap.takeImage();
    };
    const auto striped = [](int x) { return x % 7 < 3 || x % 11 == 5; };
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const QImage clear = draw(scale, [](int) { return false; });
        const QImage filled = draw(scale, [](int) { return true; });
        const QImage stripes = draw(scale, striped);
        int wrong = 0;
        for (int y = 0; y < stripes.height(); ++y)
            for (int x = 0; x < stripes.width(); ++x)
                wrong += stripes.pixel(x, y) != (striped(x) ? filled : clear).pixel(x, y);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ShapeBodyTest, StampsDrawTheBodyMovedToEachPlace)
{
    // One stamp per body drawn at places on and off the pixel grid and partly off the picture, at
    // one and two times and back (the kept outline made again for each scale), against
    // drawShapeBody of the body's paths moved there: the same pixels but where the last bits of a
    // coordinate tip a soft edge's level. A place moved in the wrong space, or an outline kept for
    // another scale, moves whole edges.
    const Color grey = Color::calibratedWhite(0.35);
    struct StampCase {
        const char* name;
        BezierPath path;
        double strokeWidth;
        bool shadow;
    };
    BezierPath dot = BezierPath::oval(Rect(-2.4, -2.4, 4.8, 4.8));
    dot.setLineJoinStyle(LineJoin::Bevel);
    const StampCase cases[] = {
        {"dot", dot, 1.4, false},
        {"dot with a thin outline", dot, 0.75, false},
        {"bubble with a shadow", bubbleOutline({0, -20}), 1.0, true},
    };
    const Point places[] = {{45.0, 30.0}, {20.3, 41.65}, {61.77, 8.1}, {1.2, 30.4}, {88.6, 58.9}};
    for (const StampCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeBody body;
        body.fillPath = body.strokePath = &c.path;
        body.fillColor = Color::calibratedRGB(0.55, 0.7, 0.9);
        body.strokeColor = Color::calibratedRGB(0.1, 0.2, 0.45);
        body.strokeWidth = c.strokeWidth;
        if (c.shadow) {
            body.shadow = Shadow{{0, 0}, 3.0, Color::calibratedWhite(0.3)};
            body.castColor = grey;
        }
        ShapeBodyStamp stamp(body);
        for (const double scale : {1.0, 2.0, 1.0}) {
            for (const Point at : places) {
                SCOPED_TRACE(::testing::Message() << "scale " << scale << " at " << at.x << ", " << at.y);
                BezierPath moved = c.path;
                moved.transform(AffineTransform::translation(at.x, at.y));
                ShapeBody there = body;
                there.fillPath = there.strokePath = &moved;
                BitmapContext expected(kBodyPicture, scale), stamped(kBodyPicture, scale);
                ASSERT_TRUE(drawShapeBody(expected.context(), there));
                ASSERT_TRUE(stamp.draw(stamped.context(), at));
                const BodyDifference difference = compareBodies(stamped.takeImage(), expected.takeImage());
                EXPECT_LE(difference.most, 1);
            }
        }
    }
}

TEST(ShapeBodyTest, DeclinesWhatItCannotDrawTheSameAndDrawsNothing)
{
    const BezierPath path = bubbleOutline({45.0, 8.0});
    BezierPath open;
    open.moveTo({10, 10});
    open.lineTo({50, 40});
    BezierPath dashed = path;
    dashed.setLineDash({3.0, 2.0}, 0.0);
    const Color grey = Color::calibratedWhite(0.35);
    const auto body = [&](const BezierPath* stroke) {
        ShapeBody b;
        b.fillPath = &path;
        b.shadow = Shadow{{0, 0}, 3.0, Color::calibratedWhite(0.3)};
        b.castColor = grey;
        b.fillColor = Color::calibratedWhite(0.95);
        b.strokePath = stroke;
        b.strokeColor = grey;
        return b;
    };
    struct Refusal {
        const char* name;
        std::function<void(GraphicsContext&)> setUp;
        const BezierPath* stroke;
        std::optional<Size> shadowOffset;
    };
    const Refusal refusals[] = {
        {"clip", [](GraphicsContext& c) { c.clipToRect(Rect(0, 0, 40, 40)); }, &path, std::nullopt},
        {"context shadow", [](GraphicsContext& c) { c.setShadow(Shadow{{0, 0}, 2.0, std::nullopt}); }, &path, std::nullopt},
        {"alpha", [](GraphicsContext& c) { c.setAlpha(0.5); }, &path, std::nullopt},
        {"rotation", [](GraphicsContext& c) { c.rotateCTM(0.3); }, &path, std::nullopt},
        {"open outline", [](GraphicsContext&) {}, &open, std::nullopt},
        {"dashed outline", [](GraphicsContext&) {}, &dashed, std::nullopt},
        {"offset shadow", [](GraphicsContext&) {}, &path, Size{2, -2}},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        BitmapContext bitmap(kBodyPicture, 2.0);
        refusal.setUp(bitmap.context());
        ShapeBody b = body(refusal.stroke);
        if (refusal.shadowOffset) b.shadow->offset = *refusal.shadowOffset;
        EXPECT_FALSE(drawShapeBody(bitmap.context(), b));
        ShapeBodyStamp stamp(b);
        EXPECT_FALSE(stamp.draw(bitmap.context(), {3.5, -2.25}));
        const QImage image = bitmap.takeImage();
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            ASSERT_TRUE(std::all_of(row, row + image.width(), [](QRgb p) { return p == 0; })) << "row " << y;
        }
    }
}

TEST(ShapeBodyTest, RowFirstBlurIsTheBlurWithinALevelOrTwo)
{
    // A body-like mask (runs of equal rows, a tip) and a noisy one, each with a clear border of
    // three radii, blurred both ways.
    const int w = 70, h = 50, r = 3, stride = shadowblur::paddedWidth(w);
    std::mt19937 random(7);
    for (const bool noisy : {false, true}) {
        SCOPED_TRACE(noisy);
        std::vector<uint8_t> mask(size_t(stride) * h, 0);
        for (int y = 3 * r; y < h - 3 * r; ++y) {
            for (int x = 3 * r; x < w - 3 * r; ++x) {
                const bool tip = y > 32 && std::abs(x - 35) > (h - 3 * r - y) / 2;
                mask[size_t(y) * stride + x] = noisy ? uint8_t(random() % 256) : tip ? 0 : x == 3 * r ? 128 : 255;
            }
        }
        std::vector<uint8_t> columnsFirst = mask, rowsFirst = mask;
        shadowblur::blur({columnsFirst.data(), w, h, stride}, r);
        shadowblur::blurRowsFirst({rowsFirst.data(), w, h, stride}, r);
        int worst = 0;
        for (size_t i = 0; i < mask.size(); ++i) worst = std::max(worst, std::abs(columnsFirst[i] - rowsFirst[i]));
        EXPECT_LE(worst, 2);
        // Made again (and kept), then from what was kept: the very same blur.
        for (int time = 0; time < 2; ++time) {
            std::vector<uint8_t> again = mask;
            shadowblur::blurRowsFirst({again.data(), w, h, stride}, r);
            EXPECT_EQ(again, rowsFirst);
        }
        // From one mask into another holding stale bytes, made (a radius not kept yet, twice)
        // and kept: the same blur, padding clear, the source as it was.
        for (const int radius : {r + 1, r + 1, r + 1}) {
            std::vector<uint8_t> inPlace = mask, source = mask, into(mask.size(), 0xab);
            shadowblur::blurRowsFirst({inPlace.data(), w, h, stride}, radius);
            shadowblur::blurRowsFirst({source.data(), w, h, stride}, {into.data(), w, h, stride}, radius);
            EXPECT_EQ(into, inPlace);
            EXPECT_EQ(source, mask);
        }
    }
}

// Three box passes of radius r along every row and three down every column (rows first or
// columns first), each sample the average of the 2r + 1 around it rounded to nearest, those beyond
// the mask counting 0: the blurs of blurRowsFirst and blur, done plainly.
std::vector<uint8_t> plainBlur(std::vector<uint8_t> mask, int w, int h, int stride, int r, bool rowsFirst)
{
    const auto pass = [&](int count, int step, int lines, int lineStep) {
        std::vector<int> line(static_cast<size_t>(count));
        for (int l = 0; l < lines; ++l) {
            uint8_t* first = mask.data() + size_t(l) * size_t(lineStep);
            for (int i = 0; i < count; ++i) line[size_t(i)] = first[size_t(i) * size_t(step)];
            for (int i = 0; i < count; ++i) {
                int sum = 0;
                for (int j = std::max(0, i - r); j <= std::min(count - 1, i + r); ++j) sum += line[size_t(j)];
                first[size_t(i) * size_t(step)] = uint8_t((sum + r) / (2 * r + 1));
            }
        }
    };
    for (int i = 0; i < 6; ++i) {
        if ((i < 3) == rowsFirst) pass(w, 1, h, stride);
        else pass(h, stride, w, 1);
    }
    return mask;
}

TEST(ShapeBodyTest, BlursAreExactlyThreeBoxPassesEachWay)
{
    // Bodies (a full run with soft sides and a tip, rows alike in runs; one full run too short to
    // be left alone; one row full to both ends; two bodies one above the other, a row apart) and
    // noise, each with a clear border of three radii, at small and large radii; blurred three
    // times (the third from the kept blur). Blurred around the full samples only, the same
    // elsewhere.
    std::mt19937 random(11);
    for (const int r : {1, 3, 7, 9}) {
        for (const int shape : {0, 1, 2, 3, 4}) {
            SCOPED_TRACE(::testing::Message() << "r " << r << " shape " << shape);
            const int w = 40 + 6 * r + 7 * shape, h = 30 + 6 * r, stride = shadowblur::paddedWidth(w);
            std::vector<uint8_t> mask(size_t(stride) * h, 0);
            for (int y = 3 * r; y < h - 3 * r; ++y) {
                for (int x = 3 * r; x < w - 3 * r; ++x) {
                    const bool tip = y > h / 2 && std::abs(x - w / 2) > (h - 3 * r - y);
                    const int edge = std::min(x - 3 * r, w - 3 * r - 1 - x);
                    uint8_t value = tip ? 0 : edge == 0 ? 90 : 255;
                    if (shape == 1) value = uint8_t(random() % 256);
                    if (shape == 2 && x > 3 * r + 2 * r + 3) value = 0;
                    mask[size_t(y) * stride + x] = value;
                }
            }
            if (shape == 3) std::fill(mask.begin() + size_t(h / 2) * stride, mask.begin() + size_t(h / 2) * stride + w, 255);
            if (shape == 4) std::fill(mask.begin() + size_t(h / 3) * stride, mask.begin() + size_t(h / 3 + 1) * stride, 0);
            enum class Way { RowsFirst, ColumnsFirst, AroundFull };
            for (const Way way : {Way::RowsFirst, Way::ColumnsFirst, Way::AroundFull}) {
                const std::vector<uint8_t> expected = plainBlur(mask, w, h, stride, r, way != Way::ColumnsFirst);
                for (int time = 0; time < 3; ++time) {
                    std::vector<uint8_t> blurred = mask;
                    if (way == Way::RowsFirst) shadowblur::blurRowsFirst({blurred.data(), w, h, stride}, r);
                    else if (way == Way::ColumnsFirst) shadowblur::blur({blurred.data(), w, h, stride}, r);
                    else shadowblur::blurRowsFirstAroundFull({mask.data(), w, h, stride}, {blurred.data(), w, h, stride}, r);
                    for (size_t i = 0; i < mask.size(); ++i) {
                        if (way == Way::AroundFull && mask[i] == 255) continue;
                        if (int(i) % stride >= w && way != Way::AroundFull) continue;
                        ASSERT_EQ(expected[i], blurred[i]) << "row " << int(i) / stride << " column " << int(i) % stride
                                                           << " time " << time << " way " << int(way);
                    }
                }
            }
        }
    }
}

} // namespace
