#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Gradient.h"

#include <QPainter>
#include "support/TestColors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// The colour of the pixel at (x, y) counted from the image's bottom-left corner (y up, as drawn).
QColor pixelUp(const QImage& image, int x, int y)
{
    return image.pixelColor(x, image.height() - 1 - y);
}

using testsupport::kRed;
using testsupport::kBlue;

} // namespace

TEST(GraphicsContext, UserSpaceIsYUpFromTheBottomLeft)
{
    BitmapContext bitmap({20, 10}, 1.0);
    GraphicsContext& ctx = bitmap.context();
    ctx.setFillColor(kRed);
    ctx.fillRect(Rect(0, 0, 5, 3)); // bottom-left corner
    const QImage image = bitmap.image();
    ASSERT_EQ(image.size(), QSize(20, 10));
    EXPECT_EQ(pixelUp(image, 0, 0), QColor(Qt::red));
    EXPECT_EQ(pixelUp(image, 4, 2), QColor(Qt::red));
    EXPECT_EQ(pixelUp(image, 5, 2).alpha(), 0);
    EXPECT_EQ(pixelUp(image, 4, 3).alpha(), 0);
    // The top row of the stored image is the top of the drawing.
    EXPECT_EQ(image.pixelColor(0, 9), QColor(Qt::red));
}

TEST(GraphicsContext, ScaleFactorGivesMorePixelsForTheSamePoints)
{
    BitmapContext bitmap({10, 10}, 2.0);
    bitmap.context().setFillColor(kBlue);
    bitmap.context().fillRect(Rect(5, 5, 5, 5));
    const QImage image = bitmap.takeImage();
    EXPECT_EQ(image.size(), QSize(20, 20));
    EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 2.0);
    EXPECT_EQ(pixelUp(image, 10, 10), QColor(Qt::blue));
    EXPECT_EQ(pixelUp(image, 9, 10).alpha(), 0);
}

TEST(GraphicsContext, TransformsActBeforeWhatIsThereAndRestoreWithTheState)
{
    BitmapContext bitmap({40, 40}, 1.0);
    GraphicsContext& ctx = bitmap.context();
    ctx.saveGState();
    ctx.translateCTM(10, 0);
    ctx.scaleCTM(2, 2);
    const AffineTransform t = ctx.ctm();
    const Point p = t.apply({1, 1});
    EXPECT_DOUBLE_EQ(p.x, 12);
    EXPECT_DOUBLE_EQ(p.y, 2);
    ctx.setFillColor(kRed);
    ctx.fillRect(Rect(0, 0, 2, 2)); // covers x 10..14, y 0..4
    ctx.restoreGState();
    EXPECT_TRUE(ctx.ctm().isIdentity());
    EXPECT_EQ(ctx.fillColor(), Color::calibratedWhite(0));
    ctx.restoreGState(); // unbalanced: ignored
    const QImage image = bitmap.image();
    EXPECT_EQ(pixelUp(image, 13, 3), QColor(Qt::red));
    EXPECT_EQ(pixelUp(image, 9, 1).alpha(), 0);
    EXPECT_EQ(pixelUp(image, 14, 1).alpha(), 0);

    ctx.rotateCTM(M_PI / 2);
    const Point r = ctx.ctm().apply({1, 0});
    EXPECT_NEAR(r.x, 0, 1e-9);
    EXPECT_NEAR(r.y, 1, 1e-9);
}

TEST(GraphicsContext, CurrentPathIsConsumedByFillAndStroke)
{
    BitmapContext bitmap({20, 20}, 1.0);
    GraphicsContext& ctx = bitmap.context();
    ctx.addRect(Rect(2, 2, 6, 6));
    EXPECT_FALSE(ctx.isPathEmpty());
    ctx.setFillColor(kRed);
    ctx.setStrokeColor(kBlue);
    ctx.setLineWidth(2);
    ctx.drawPath(PathDrawingMode::FillStroke);
    EXPECT_TRUE(ctx.isPathEmpty());
    ctx.strokePath(); // nothing left to stroke
    const QImage image = bitmap.image();
    EXPECT_EQ(pixelUp(image, 5, 5), QColor(Qt::red));
    EXPECT_EQ(pixelUp(image, 1, 5), QColor(Qt::blue)); // outer half of the 2-point border
    EXPECT_EQ(pixelUp(image, 2, 5), QColor(Qt::blue)); // inner half
    EXPECT_EQ(pixelUp(image, 12, 5).alpha(), 0);
}

TEST(GraphicsContext, ClipLimitsDrawingUntilRestored)
{
    BitmapContext bitmap({20, 20}, 1.0);
    GraphicsContext& ctx = bitmap.context();
    ctx.saveGState();
    ctx.clipToRect(Rect(0, 0, 10, 20));
    ctx.clipToPath(BezierPath::rect(Rect(0, 0, 20, 10)));
    const Rect box = ctx.clipBoundingBox();
    EXPECT_EQ(box, Rect(0, 0, 10, 10));
    ctx.setFillColor(kRed);
    ctx.fillRect(Rect(0, 0, 20, 20));
    ctx.restoreGState();
    ctx.setFillColor(kBlue);
    ctx.fillRect(Rect(15, 15, 5, 5));
    const QImage image = bitmap.image();
    EXPECT_EQ(pixelUp(image, 5, 5), QColor(Qt::red));
    EXPECT_EQ(pixelUp(image, 15, 5).alpha(), 0);
    EXPECT_EQ(pixelUp(image, 5, 15).alpha(), 0);
    EXPECT_EQ(pixelUp(image, 17, 17), QColor(Qt::blue));
}

TEST(GraphicsContext, CompositingOperations)
{
    struct Case {
        CompositingOperation operation;
        QColor overOpaque;      // blue drawn at half alpha over opaque red
        int alphaOverEmpty;     // ... over a transparent pixel
    };
    const Case cases[] = {
        {CompositingOperation::SourceOver, QColor(127, 0, 128), 128},
        {CompositingOperation::Copy, QColor(0, 0, 255, 128), 128},
        {CompositingOperation::SourceAtop, QColor(127, 0, 128), 0},
        {CompositingOperation::Clear, QColor(0, 0, 0, 0), 0},
        {CompositingOperation::DestinationOut, QColor(255, 0, 0, 127), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.operation));
        BitmapContext bitmap({20, 10}, 1.0);
        GraphicsContext& ctx = bitmap.context();
        ctx.setFillColor(kRed);
        ctx.fillRect(Rect(0, 0, 10, 10));
        ctx.setCompositingOperation(c.operation);
        ctx.setFillColor(Color::calibratedRGB(0, 0, 1, 0.5));
        ctx.fillRect(Rect(0, 0, 20, 10));
        const QImage image = bitmap.image();
        const QColor over = pixelUp(image, 5, 5);
        EXPECT_NEAR(over.red(), c.overOpaque.red(), 2);
        EXPECT_NEAR(over.blue(), c.overOpaque.blue(), 2);
        EXPECT_NEAR(over.alpha(), c.overOpaque.alpha(), 2);
        EXPECT_NEAR(pixelUp(image, 15, 5).alpha(), c.alphaOverEmpty, 2);
    }
}

TEST(GraphicsContext, TransparencyLayerCompositesTheGroupOnce)
{
    // Two overlapping opaque squares inside a half-transparent group: the overlap is no darker
    // than either square alone.
    BitmapContext bitmap({30, 10}, 1.0);
    GraphicsContext& ctx = bitmap.context();
    ctx.setAlpha(0.5);
    ctx.beginTransparencyLayer();
    EXPECT_DOUBLE_EQ(ctx.alpha(), 1.0);
    ctx.setFillColor(kBlue);
    ctx.fillRect(Rect(0, 0, 20, 10));
    ctx.fillRect(Rect(10, 0, 20, 10));
    ctx.endTransparencyLayer();
    EXPECT_DOUBLE_EQ(ctx.alpha(), 0.5);
    const QImage image = bitmap.image();
    EXPECT_NEAR(pixelUp(image, 5, 5).alpha(), 128, 2);
    EXPECT_NEAR(pixelUp(image, 15, 5).alpha(), 128, 2);
    EXPECT_NEAR(pixelUp(image, 25, 5).alpha(), 128, 2);

    // Without the group, the overlap shows both layers of paint.
    BitmapContext plain({30, 10}, 1.0);
    plain.context().setAlpha(0.5);
    plain.context().setFillColor(kBlue);
    plain.context().fillRect(Rect(0, 0, 20, 10));
    plain.context().fillRect(Rect(10, 0, 20, 10));
    EXPECT_NEAR(pixelUp(plain.image(), 15, 5).alpha(), 191, 2);
}

TEST(GraphicsContext, TransparencyLayerKeepsTheTransformAndClip)
{
    BitmapContext bitmap({20, 20}, 2.0);
    GraphicsContext& ctx = bitmap.context();
    ctx.translateCTM(10, 10);
    ctx.clipToRect(Rect(0, 0, 5, 5));
    ctx.beginTransparencyLayer();
    ctx.setFillColor(kRed);
    ctx.fillRect(Rect(-10, -10, 30, 30));
    ctx.endTransparencyLayer();
    const QImage image = bitmap.image();
    EXPECT_EQ(pixelUp(image, 22, 22), QColor(Qt::red));
    EXPECT_EQ(pixelUp(image, 18, 22).alpha(), 0);
    EXPECT_EQ(pixelUp(image, 31, 22).alpha(), 0);
}

TEST(GraphicsContext, ImagesDrawUprightWithOpacity)
{
    QImage source(2, 2, QImage::Format_ARGB32);
    source.fill(Qt::green);
    source.setPixelColor(0, 0, Qt::red); // top-left pixel of the stored image
    BitmapContext bitmap({20, 20}, 1.0);
    GraphicsContext& ctx = bitmap.context();
    ctx.setInterpolationQuality(InterpolationQuality::None);
    ctx.drawImage(source, Rect(0, 0, 20, 20));
    ctx.drawImage(source, Rect(0, 0, 10, 10), 0.0); // fully transparent: no change
    QImage image = bitmap.image();
    EXPECT_EQ(pixelUp(image, 2, 17), QColor(Qt::red));   // top-left in y-up terms
    EXPECT_EQ(pixelUp(image, 2, 2), QColor(Qt::green));

    BitmapContext faded({4, 4}, 1.0);
    faded.context().drawImage(source, Rect(0, 0, 4, 4), CompositingOperation::Copy, 0.5);
    EXPECT_NEAR(pixelUp(faded.image(), 3, 0).alpha(), 128, 2);
}

// An image at the target's scale, placed on whole device pixels, lands pixel for pixel (the copy
// path); anywhere else it is resampled, and at half a pixel off its pixels mix.
TEST(GraphicsContext, ImagesAtTheTargetsScaleLandPixelForPixel)
{
    QImage source(6, 4, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) source.setPixelColor(x, y, QColor(40 * x, 60 * y, 200, x == 5 ? 128 : 255));
    source.setDevicePixelRatio(2.0);
    struct Case {
        double x, y, fraction;
        bool exact;
    };
    const Case cases[] = {{1, 2, 1.0, true}, {1.5, 0.5, 1.0, true}, {1.25, 2, 1.0, false}, {1, 2, 0.5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.y << " fraction " << c.fraction);
        BitmapContext bitmap({10, 10}, 2.0);
        bitmap.context().drawImage(source, Rect(c.x, c.y, 3, 2), c.fraction);
        const QImage image = bitmap.image();
        // The image's top-left pixel sits at the rectangle's top-left corner (y up).
        const int left = int(std::round(c.x * 2)), top = image.height() - int(std::round((c.y + 2) * 2));
        bool same = true;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                const QColor want = source.pixelColor(x, y), got = image.pixelColor(left + x, top + y);
                if (c.fraction == 1.0) {
                    same = same && got == want;
                } else {
                    EXPECT_NEAR(got.alpha(), want.alpha() * c.fraction, 2);
                }
            }
        }
        if (c.fraction == 1.0) { EXPECT_EQ(same, c.exact); }
        if (c.exact) { EXPECT_EQ(image.pixelColor(left - 1, top).alpha(), 0); } // nothing spills over
    }
}

// The copy path keeps whatever lies beyond the world transform: here a view transform that
// offsets the drawing, as a widget painted into its window's backing store is offset.
TEST(GraphicsContext, ImagesCopiedPixelForPixelKeepThePaintersOffset)
{
    QImage source(4, 4, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::red);
    source.setDevicePixelRatio(2.0);
    QImage target(60, 60, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    target.setDevicePixelRatio(2.0);
    {
        QPainter painter(&target);
        painter.setViewport(5, 3, 10, 10); // the window's (0, 0) lands on device pixel (10, 6)
        painter.setWindow(0, 0, 10, 10);
        GraphicsContext context(painter, FlipY{10});
        context.drawImage(source, Rect(1, 7, 2, 2)); // top-left at (1, 1) in the window, y down
    }
    EXPECT_EQ(target.pixelColor(12, 8), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(15, 11), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(11, 8).alpha(), 0);
    EXPECT_EQ(target.pixelColor(16, 11).alpha(), 0);
}

// A tall image is copied in bands of rows, and only where the clip lets it: every pixel inside
// the clip is the image's, across the bands' seams, and nothing lands outside.
TEST(GraphicsContext, TallImagesCopiedPixelForPixelWithinTheClip)
{
    QImage source(7, 150, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) source.setPixelColor(x, y, QColor(30 * x, y, 255 - y, y % 3 ? 255 : 100));
    source.setDevicePixelRatio(2.0);
    BitmapContext bitmap({10, 80}, 2.0);
    GraphicsContext& ctx = bitmap.context();
    ctx.clipToRect(Rect(1, 3, 2.5, 70)); // device columns 2 to 6, rows 14 to 153 (y down)
    ctx.drawImage(source, Rect(1, 2, 3.5, 75));
    const QImage image = bitmap.image();
    // The image's top-left pixel lands at device (2, 160 − 2 × 77 = 6), y down.
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool inside = x >= 2 && x < 7 && y >= 14 && y < 154;
            const QColor got = image.pixelColor(x, y);
            if (inside ? got != source.pixelColor(x - 2, y - 6) : got.alpha() != 0) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(GraphicsContext, PolylineAndDashes)
{
    BitmapContext bitmap({40, 10}, 1.0);
    GraphicsContext& ctx = bitmap.context();
    ctx.setStrokeColor(kRed);
    ctx.setLineWidth(2);
    const Point points[] = {{0, 5}, {20, 5}, {40, 5}};
    ctx.strokePolyline(points);
    const QImage image = bitmap.image();
    EXPECT_EQ(pixelUp(image, 30, 5), QColor(Qt::red));
    EXPECT_EQ(pixelUp(image, 30, 8).alpha(), 0);

    BitmapContext dashed({40, 10}, 1.0);
    BezierPath line = BezierPath::line({0, 5}, {40, 5});
    line.setLineWidth(2);
    line.setLineDash({10, 10});
    dashed.context().setStrokeColor(kBlue);
    dashed.context().stroke(line);
    const QImage d = dashed.image();
    EXPECT_EQ(pixelUp(d, 5, 5), QColor(Qt::blue));
    EXPECT_EQ(pixelUp(d, 15, 5).alpha(), 0);
    EXPECT_EQ(pixelUp(d, 25, 5), QColor(Qt::blue));
}

TEST(GraphicsContext, ShadowFallsAtTheOffsetBelowTheShape)
{
    BitmapContext bitmap({40, 40}, 2.0);
    GraphicsContext& ctx = bitmap.context();
    ctx.setShadow({{4, -4}, 0.0, Color::calibratedRGB(0, 0, 0, 1)});
    ctx.setFillColor(kRed);
    ctx.fillRect(Rect(10, 10, 10, 10));
    ctx.clearShadow();
    const QImage image = bitmap.image();
    // In pixels at 2x: the shape covers 20..40, its sharp shadow 28..48 in x and 12..32 in y.
    EXPECT_EQ(pixelUp(image, 30, 30), QColor(Qt::red));
    EXPECT_EQ(pixelUp(image, 44, 14), QColor(Qt::black));
    EXPECT_EQ(pixelUp(image, 44, 36).alpha(), 0);
    EXPECT_EQ(pixelUp(image, 24, 14).alpha(), 0);

    // A blurred shadow fades out beyond the edge instead of stopping there.
    BitmapContext blurred({40, 40}, 1.0);
    blurred.context().setShadow({{0, 0}, 6.0, Color::calibratedRGB(0, 0, 0, 1)});
    blurred.context().setFillColor(kRed);
    blurred.context().fillRect(Rect(10, 10, 20, 20));
    const QImage b = blurred.image();
    const int near = pixelUp(b, 31, 20).alpha();
    const int far = pixelUp(b, 35, 20).alpha();
    EXPECT_GT(near, far);
    EXPECT_GT(far, 0);
    EXPECT_EQ(pixelUp(b, 20, 20), QColor(Qt::red));
}

TEST(GraphicsContext, ShadowsOfShapesSeenBeforeAreTheShadowsDrawnAfresh)
{
    // Blurred masks are kept per thread by the mask they came from. Shapes that differ a little
    // (a quarter point further, a hair wider, another blur, another colour, another scale) drawn
    // in turn and again must each give the shadow a thread that never drew one gives.
    struct Case {
        Rect shape;
        double blur;
        Color colour;
        double scale;
    };
    const Color black = Color::calibratedRGB(0, 0, 0, 0.75), blue = Color::calibratedRGB(0, 0, 1, 0.5);
    const std::vector<Case> cases = {
        {Rect(10, 10, 20, 12), 3, black, 1},     {Rect(10.25, 10, 20, 12), 3, black, 1},
        {Rect(10, 10, 20.5, 12), 3, black, 1},   {Rect(10, 10, 20, 12), 5, black, 1},
        {Rect(10, 10, 20, 12), 3, blue, 1},      {Rect(10, 10, 20, 12), 3, black, 2},
        {Rect(10, 10, 20, 12), 0.5, black, 2},   {Rect(5, 5, 60, 40), 8, black, 2},
        // The same mask (same reach) blurred with boxes of two sizes.
        {Rect(10, 10, 20, 12), 3.8, black, 1},   {Rect(10, 10, 20, 12), 3.9, black, 1},
    };
    const auto draw = [](const Case& c) {
        BitmapContext bitmap({80, 60}, c.scale);
        GraphicsContext& ctx = bitmap.context();
        ctx.setShadow({{2, -2}, c.blur, c.colour});
        ctx.setFillColor(kRed);
        ctx.fill(BezierPath::roundedRect(c.shape, 4, 4));
        return bitmap.image();
    };
    std::vector<QImage> fresh(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) std::thread([&, i] { fresh[i] = draw(cases[i]); }).join();
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "case " << i << " round " << round);
            EXPECT_EQ(draw(cases[i]), fresh[i]);
        }
    // Neighbours are not alike (else the table would show nothing).
    for (size_t i = 1; i < cases.size(); ++i) EXPECT_NE(fresh[i], fresh[i - 1]) << "case " << i;
}

TEST(GraphicsContext, GradientAtAnAngle)
{
    const Gradient gradient(Color::calibratedWhite(1), Color::calibratedWhite(0));
    struct Case {
        double angle;
        Point startSide;
        Point endSide;
    };
    // 0 runs left to right, 90 bottom to top, 270 top to bottom.
    const Case cases[] = {{0, {1, 50}, {98, 50}}, {90, {50, 1}, {50, 98}}, {270, {50, 98}, {50, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        BitmapContext bitmap({100, 100}, 1.0);
        bitmap.context().drawGradientInRect(gradient, Rect(0, 0, 100, 100), c.angle);
        const QImage image = bitmap.image();
        EXPECT_GT(pixelUp(image, int(c.startSide.x), int(c.startSide.y)).red(), 245);
        EXPECT_LT(pixelUp(image, int(c.endSide.x), int(c.endSide.y)).red(), 10);
        EXPECT_NEAR(pixelUp(image, 50, 50).red(), 128, 4);
    }
    EXPECT_TRUE(gradient.interpolatedColorAtLocation(0.25).isApproximatelyEqual(Color::calibratedRGB(0.75, 0.75, 0.75)));
}

TEST(GraphicsContext, HostPainterIsFlippedOnceAndGivenBackAsFound)
{
    QImage target(10, 10, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    painter.setOpacity(0.7);
    {
        GraphicsContext ctx(painter, FlipY{10});
        ctx.saveGState(); // left open: the context closes it
        ctx.setFillColor(kRed);
        ctx.fillRect(Rect(0, 0, 10, 2)); // the bottom two rows
        ctx.beginTransparencyLayer(); // left open as well
    }
    EXPECT_DOUBLE_EQ(painter.opacity(), 0.7);
    EXPECT_TRUE(painter.worldTransform().isIdentity());
    painter.end();
    EXPECT_EQ(target.pixelColor(5, 9), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(5, 0).alpha(), 0);
}

TEST(GraphicsContext, LongLinesStrokedInRunsLookLikeOneStroke)
{
    // A zigzag of 600 points crossing itself: long enough to be stroked in runs.
    std::vector<Point> points;
    for (int i = 0; i < 600; ++i) points.push_back({5 + i * 0.3, 20 + ((i * 7919) % 23) - (i % 2) * 10.0});
    for (const double alpha : {1.0, 0.5}) {
        SCOPED_TRACE(alpha);
        BitmapContext bitmap({200, 50}, 2.0);
        GraphicsContext& ctx = bitmap.context();
        ctx.setStrokeColor(Color::calibratedRGB(0, 0, 1, alpha));
        ctx.setLineWidth(1.5);
        ctx.setLineJoin(LineJoin::Round);
        ctx.strokePolyline(points);
        const QImage image = bitmap.image();

        // The same line stroked whole by Qt.
        QImage reference(image.size(), QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::transparent);
        QPainter painter(&reference);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(0, reference.height());
        painter.scale(2, -2);
        QPainterPath path;
        path.moveTo(points[0].x, points[0].y);
        for (const Point& p : points) path.lineTo(p.x, p.y);
        painter.strokePath(path, QPen(QColor(0, 0, 255, int(std::lround(alpha * 255))), 1.5, Qt::SolidLine,
                                      Qt::FlatCap, Qt::RoundJoin));
        painter.end();

        int inked = 0, different = 0, maxAlpha = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int a = qAlpha(image.pixel(x, y)), b = qAlpha(reference.pixel(x, y));
                inked += b > 0;
                different += std::abs(a - b) > 40;
                maxAlpha = std::max(maxAlpha, a);
            }
        }
        EXPECT_GT(inked, 1000);
        EXPECT_LT(different, inked / 200); // edge pixels may round differently, nothing more
        EXPECT_NEAR(maxAlpha, alpha * 255, 2); // overlapping runs never show twice
    }
}

TEST(GraphicsContext, GroupCastsOneShadowAndPixmapHostsDrawInLogicalUnits)
{
    // Two overlapping squares in a transparency layer under a sharp shadow: the shadow is that of
    // the group, so where the squares overlap it is no darker.
    BitmapContext bitmap({60, 40}, 1.0);
    GraphicsContext& ctx = bitmap.context();
    ctx.setShadow({{0, -20}, 0, Color::calibratedRGB(0, 0, 0, 0.5)});
    ctx.beginTransparencyLayer();
    ctx.setFillColor(kRed);
    ctx.fillRect(Rect(0, 20, 30, 20));
    ctx.fillRect(Rect(20, 20, 30, 20));
    ctx.endTransparencyLayer();
    const QImage image = bitmap.image();
    EXPECT_EQ(pixelUp(image, 25, 30), QColor(Qt::red));
    EXPECT_NEAR(pixelUp(image, 10, 10).alpha(), 128, 2);
    EXPECT_NEAR(pixelUp(image, 25, 10).alpha(), 128, 2); // under the overlap
    EXPECT_EQ(pixelUp(image, 55, 10).alpha(), 0);

    // A 2x pixmap host: its logical size bounds the layer buffer, and drawing lands where asked.
    QPixmap pixmap(40, 40);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        GraphicsContext host(painter, FlipY{20});
        host.setAlpha(0.5);
        host.beginTransparencyLayer();
        host.setFillColor(kBlue);
        host.fillRect(Rect(0, 0, 10, 10));
        host.endTransparencyLayer();
    }
    const QImage drawn = pixmap.toImage();
    EXPECT_NEAR(drawn.pixelColor(5, 35).alpha(), 128, 2); // bottom-left quarter in pixels
    EXPECT_EQ(drawn.pixelColor(25, 5).alpha(), 0);
}
