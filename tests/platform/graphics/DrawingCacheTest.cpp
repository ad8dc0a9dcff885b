// The drawing cache: a drawing seen once, then kept and copied gives on a transparent picture the
// pixels drawing it anew gives, shadow and antialiased edges included, at whole-pixel moves, scales
// and CTMs; states where a copy could differ draw directly; the budget drops the drawing used
// longest ago.
#include "platform/graphics/DrawingCache.h"
#include "platform/graphics/GraphicsContext.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

constexpr Size kPicture{240, 90};

// A bubble body as markers draw it: a rounded outline with a tip, a blurred shadow under a border
// fill, the body fill and a one-point border. Drawn around the user space's origin.
struct Body {
    BezierPath outline;
    Color fill = Color::calibratedWhite(0.95);
    double blur = 3.0;
    int draws = 0; // how often the drawing ran (not copied)

    Body()
    {
        outline.moveTo({0.3, -12});
        outline.lineTo({-5.7, -1.5});
        outline.appendArc({-18.5, 2.5}, 4, 270, 180, true);
        outline.appendArc({-18.5, 12.5}, 4, 180, 90, true);
        outline.appendArc({18.5, 12.5}, 4, 90, 0, true);
        outline.appendArc({18.5, 2.5}, 4, 0, 270, true);
        outline.lineTo({6.3, -1.5});
        outline.closePath();
    }
    Rect bounds() const { return outline.bounds().insetBy(-5, -5); }
    void draw(GraphicsContext& context)
    {
        ++draws;
        {
            GraphicsStateSaver saver(context);
            context.setShadow(Shadow{{0, 0}, blur, Color::calibratedWhite(0.3)});
            context.setFillColor(Color::calibratedWhite(0.35));
            context.fill(outline);
        }
        context.setFillColor(fill);
        context.fill(outline);
        context.setStrokeColor(Color::calibratedWhite(0.35));
        context.stroke(outline);
    }
    DrawingKey key() const
    {
        DrawingKey key;
        key.add(outline).add(std::optional<Color>(fill)).add(blur);
        return key;
    }
    // Through the cache, or directly when cache is null, with the origin moved to at.
    void drawAt(GraphicsContext& context, Point at, DrawingCache* cache)
    {
        GraphicsStateSaver saver(context);
        context.translateCTM(at.x, at.y);
        if (cache) cache->draw(context, key(), bounds(), 1.5 * blur, [this](GraphicsContext& c) { draw(c); });
        else draw(context);
    }
};

struct Difference {
    int pixels = 0; // differing in some channel
    int worst = 0;  // the largest difference of a channel
};

Difference difference(const QImage& a, const QImage& b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (p == q) continue;
            ++d.pixels;
            for (int shift : {0, 8, 16, 24})
                d.worst = std::max(d.worst, std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
        }
    }
    return d;
}

} // namespace

TEST(DrawingCache, CopiesGiveTheDrawnPixels)
{
    // Each case draws the body at three places whole device pixels apart: the first is drawn, the
    // second drawn and kept, the third a copy.
    struct Case {
        const char* name;
        double scale;    // pixels per point of the picture
        double ctmScale; // the context's user space scaled
        Point first;     // then 69 and 138 points to the right, 6 and 3 up
        int levels;      // the largest difference allowed in a channel
    } cases[] = {
        {"1x", 1.0, 1.0, {40, 40}, 0},
        {"2x", 2.0, 1.0, {40, 40}, 0},
        {"2x, half-point place", 2.0, 1.0, {40.5, 40.5}, 0},
        {"1x, fractional place", 1.0, 1.0, {40.25, 40.75}, 0},
        {"2x, user space halved", 2.0, 0.5, {80, 80}, 0},
        // Scaled by 1.5, the curves' points are rounded to doubles differently when drawn near
        // the kept image's corner: a few edge pixels come out a level apart.
        {"1x, user space one and a half", 1.0, 1.5, {25, 16}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = [&](DrawingCache* cache, Body& body) {
            BitmapContext bitmap(kPicture, c.scale);
            bitmap.context().scaleCTM(c.ctmScale, c.ctmScale);
            for (int i = 0; i < 3; ++i) {
                const Point move{69.0 * i / c.ctmScale, (i == 1 ? 6.0 : i == 2 ? 3.0 : 0.0) / c.ctmScale};
                body.drawAt(bitmap.context(), {c.first.x + move.x, c.first.y + move.y}, cache);
            }
            return bitmap.takeImage();
        };
        Body drawn, copied;
        DrawingCache cache(4 << 20);
        const QImage direct = picture(nullptr, drawn);
        const QImage throughCache = picture(&cache, copied);
        EXPECT_EQ(copied.draws, 2); // the third place was a copy
        EXPECT_EQ(cache.drawingCount(), 1);
        const Difference d = difference(direct, throughCache);
        EXPECT_LE(d.worst, c.levels);
        EXPECT_LE(d.pixels, c.levels * 8);
        // The shadow is in the copy: a pixel just outside the third body's left edge is darkened.
        const QPointF outside = QTransform::fromScale(c.scale, c.scale)
                                    .map(QPointF((c.first.x - 24) * c.ctmScale + 138,
                                                 kPicture.height - ((c.first.y + 7) * c.ctmScale + 3)));
        EXPECT_GT(throughCache.pixelColor(outside.toPoint()).alpha(), 0);
    }
}

TEST(DrawingCache, DrawsDirectlyWhereACopyCouldDiffer)
{
    struct Case {
        const char* name;
        std::function<void(GraphicsContext&)> state;
    } cases[] = {
        {"alpha", [](GraphicsContext& c) { c.setAlpha(0.5); }},
        {"compositing", [](GraphicsContext& c) { c.setCompositingOperation(CompositingOperation::Multiply); }},
        {"shadow set", [](GraphicsContext& c) { c.setShadow(Shadow{{2, -2}, 4, Color::calibratedWhite(0)}); }},
        {"clip", [](GraphicsContext& c) { c.clipToRect(Rect(0, 0, 60, 45)); }},
        {"rotation", [](GraphicsContext& c) { c.rotateCTM(0.1); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto picture = [&](DrawingCache* cache, Body& body) {
            BitmapContext bitmap(kPicture, 2.0);
            k.state(bitmap.context());
            bitmap.context().setFillColor(Color::calibratedRGB(0.2, 0.5, 0.9));
            bitmap.context().fillRect(Rect(0, 0, kPicture.width, kPicture.height));
            body.drawAt(bitmap.context(), {40, 40}, cache);
            body.drawAt(bitmap.context(), {110, 45}, cache);
            return bitmap.takeImage();
        };
        Body drawn, copied;
        DrawingCache cache(4 << 20);
        const QImage direct = picture(nullptr, drawn);
        const QImage throughCache = picture(&cache, copied);
        EXPECT_EQ(copied.draws, 2);
        EXPECT_EQ(cache.drawingCount(), 0);
        EXPECT_EQ(difference(direct, throughCache).pixels, 0);
    }
}

TEST(DrawingCache, BudgetDropsTheDrawingUsedLongestAgo)
{
    // Bodies told apart by their fill; without shadows, so each keeps about its own size.
    std::vector<Body> bodies(5);
    for (size_t i = 0; i < bodies.size(); ++i) {
        bodies[i].fill = Color::calibratedWhite(0.1 * double(i));
        bodies[i].blur = 0;
    }
    BitmapContext bitmap(kPicture, 2.0);
    const auto drawBody = [&](DrawingCache& cache, size_t i) { bodies[i].drawAt(bitmap.context(), {40, 40}, &cache); };
    DrawingCache measure(4 << 20);
    drawBody(measure, 0);
    drawBody(measure, 0);
    const qsizetype one = measure.byteCount(); // one kept drawing
    ASSERT_GT(one, 0);
    bodies[0].draws = 0;

    DrawingCache cache(one * 9 / 2); // room for four
    for (size_t i = 0; i < 4; ++i) {
        drawBody(cache, i);
        drawBody(cache, i);
    }
    drawBody(cache, 0); // a copy, and now the most recently used
    EXPECT_EQ(bodies[0].draws, 2);
    drawBody(cache, 4);
    drawBody(cache, 4); // keeping the fifth drops the one used longest ago: body 1
    EXPECT_EQ(cache.drawingCount(), 4);
    EXPECT_LE(cache.byteCount(), one * 9 / 2);
    drawBody(cache, 0);
    drawBody(cache, 2);
    EXPECT_EQ(bodies[0].draws, 2);
    EXPECT_EQ(bodies[2].draws, 2);
    drawBody(cache, 1);
    EXPECT_EQ(bodies[1].draws, 3); // drawn anew

    // Drawings seen, kept and dropped by the hundred leave the bytes counted at what is kept: the
    // cache goes on keeping four.
    for (int round = 0; round < 100; ++round) {
        for (size_t i = 0; i < bodies.size(); ++i) {
            drawBody(cache, i);
            drawBody(cache, i);
        }
    }
    EXPECT_LE(cache.byteCount(), one * 9 / 2);
    EXPECT_GE(cache.drawingCount(), 4);

    // A drawing larger than half the budget is never kept, nor its key.
    DrawingCache tiny(one / 2);
    drawBody(tiny, 3);
    drawBody(tiny, 3);
    EXPECT_EQ(tiny.drawingCount(), 0);
    EXPECT_EQ(tiny.byteCount(), 0);
}

TEST(DrawingCache, PathKeysTellEveryPartOfAPathApart)
{
    // A path with each kind of element, a dash and drawing attributes; each change below gives a
    // key of its own, and the same path made again the same key.
    const auto path = [](int change) {
        BezierPath p;
        p.moveTo({1, change == 1 ? 2.5 : 2});
        p.lineTo({change == 2 ? 4.5 : 4, 3});
        p.curveTo({9, 9}, {5, change == 3 ? 8.0 : 7.0}, {8, 7});
        if (change != 4) p.closePath();
        p.setLineWidth(change == 5 ? 3 : 2);
        p.setLineCapStyle(change == 6 ? LineCap::Round : LineCap::Butt);
        p.setWindingRule(change == 7 ? WindingRule::EvenOdd : WindingRule::NonZero);
        p.setLineDash(change == 8 ? std::vector<double>{2, 1} : std::vector<double>{2, 2});
        if (change == 9) p.lineTo({0, 0});
        return DrawingKey().add(p).bytes();
    };
    EXPECT_EQ(path(0), path(0));
    // Values added at once key as added one at a time.
    EXPECT_EQ(DrawingKey().add({1.5, -2.0, 3.25}).bytes(), DrawingKey().add(1.5).add(-2.0).add(3.25).bytes());
    std::vector<QByteArray> keys;
    for (int change = 0; change <= 9; ++change) {
        const QByteArray key = path(change);
        for (size_t other = 0; other < keys.size(); ++other)
            EXPECT_NE(key, keys[other]) << "change " << change << " against " << other;
        keys.push_back(key);
    }
}
