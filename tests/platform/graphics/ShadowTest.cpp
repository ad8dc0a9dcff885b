// Shadows drawn through the context's alpha mask, against pictures the earlier four-channel
// shadow drew (tests/fixtures/graphics/shadows-2x.png, written by BR_WRITE_GOLDEN=1).
// BR_PICTURES_DIR=<folder> also writes the earlier and the current picture side by side there.
#include "platform/graphics/GraphicsContext.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr Size kShadowPicture{260, 150};

// Marker bubbles (a 72 x 22 rounded body and a tip below it) in the colours of the marker types,
// with the blur-3 shadow markers use; a softer, offset shadow; a wide blur; and a long line's
// relief.
void drawShadowScene(GraphicsContext& ctx)
{
    ctx.setFillColor(Color::calibratedWhite(1.0));
    ctx.fillRect(Rect(0, 0, kShadowPicture.width, kShadowPicture.height));
    const Color fills[] = {Color::calibratedWhite(0.95), Color::calibratedRGB(1.0, 14.0 / 15, 0.4),
                           Color::calibratedWhite(0.55), Color::calibratedRGB(0.2, 0.4, 0.8, 0.5)};
    for (int i = 0; i < 4; ++i) {
        const double x = 10 + (i % 2) * 120, y = 100 - (i / 2) * 45;
        BezierPath bubble = BezierPath::roundedRect(Rect(x, y, 72, 22), 6, 6);
        bubble.moveTo({x + 36, y - 10});
        bubble.lineTo({x + 30, y});
        bubble.lineTo({x + 42, y});
        bubble.closePath();
        GraphicsStateSaver saved(ctx);
        ctx.setShadow(i == 3 ? Shadow{{2, -3}, 6.0, Color::calibratedWhite(0.0, 0.6)}
                             : Shadow{{0, 0}, 3.0, Color::calibratedWhite(0.3)});
        ctx.setFillColor(fills[i]);
        ctx.fill(bubble);
    }
    {
        GraphicsStateSaver saved(ctx);
        ctx.setShadow({{0, 0}, 12.0, Color::calibratedRGB(0.0, 0.3, 0.0)});
        ctx.setFillColor(Color::calibratedRGB(0.2, 0.7, 0.2));
        ctx.fillRect(Rect(215, 110, 30, 20));
    }
    GraphicsStateSaver saved(ctx);
    ctx.setShadow({{0, -1}, 3.0, Color::calibratedRGB(0.1, 0.1, 0.5, 0.8)});
    ctx.setStrokeColor(Color::calibratedRGB(0.9, 0.3, 0.1));
    ctx.setLineWidth(2.0);
    std::vector<Point> line;
    for (int i = 0; i <= 120; ++i) line.push_back({10 + i * 2.0, 15 + 8 * std::sin(i * 0.2)});
    ctx.strokePolyline(line);
}

QImage drawShadowScene()
{
    BitmapContext bitmap(kShadowPicture, 2.0);
    drawShadowScene(bitmap.context());
    QImage image = bitmap.takeImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0); // compared and shown pixel for pixel
    return image;
}

int channelDifference(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace

TEST(Shadow, MaskShadowMatchesTheEarlierShadowAtProbes)
{
    const QImage current = drawShadowScene();
    const QString golden = testsupport::fixturePath(QStringLiteral("graphics/shadows-2x.png"));
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && current.save(&buffer, "PNG"));
    if (testsupport::rewriteFixtureWhenAsked("BR_WRITE_GOLDEN", QStringLiteral("graphics/shadows-2x.png"), png)) return;
    QImage earlier(golden);
    ASSERT_FALSE(earlier.isNull());
    earlier = earlier.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(earlier.size(), current.size());

    if (const QString folder = qEnvironmentVariable("BR_PICTURES_DIR"); !folder.isEmpty()) {
        QImage both(current.width() * 2 + 8, current.height(), QImage::Format_RGB32);
        both.fill(Qt::gray);
        QPainter painter(&both);
        painter.drawImage(0, 0, earlier);
        painter.drawImage(current.width() + 8, 0, current);
        painter.end();
        both.save(QDir(folder).filePath(QStringLiteral("shadows-earlier-and-current-2x.png")));
    }

    // Probes in pixels from the top-left: in the halo beside, above and below each bubble and at
    // the tip, inside a body, in the offset soft shadow, around the wide blur, along the line's
    // relief, and far off.
    struct Probe {
        int x, y;
    };
    const Probe probes[] = {{16, 98},  {18, 96},  {24, 94},  {100, 99}, {170, 120}, {176, 109}, {91, 155},
                            {260, 98}, {264, 95}, {404, 112}, {412, 194}, {280, 200}, {92, 200}, {30, 272},
                            {200, 262}, {360, 284}, {500, 10}, {80, 110}, {330, 108}, {500, 60}, {470, 30},
                            {495, 90}, {420, 45}};
    int shadowed = 0;
    for (const Probe& p : probes) {
        const QColor a = earlier.pixelColor(p.x, p.y), b = current.pixelColor(p.x, p.y);
        EXPECT_LE(channelDifference(a, b), 2) << p.x << "," << p.y << " earlier " << qPrintable(a.name())
                                              << " now " << qPrintable(b.name());
        if (a != QColor(Qt::white)) ++shadowed;
    }
    EXPECT_GT(shadowed, 10); // the probes do land on shadows and shapes, not only on white
}
