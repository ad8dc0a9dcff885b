// Draws a small layer scene offscreen to a PNG, the way a layer host shows it (the compositor, at
// twice the point size): shapes, a gradient, a shadow, text, contents with rounded corners and
// borders, and nested layers at half opacity. For looking at the drawing of the layer tree by eye.
//   build/tools/layer_scene out.png
#include "BRFramework/BRBezierShapes.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/layers/LayerCompositor.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/TextLayer.h"
#include "tools/ToolUsage.h"

#include <QGuiApplication>
#include <QPainter>
#include <cmath>
#include <cstdio>

using namespace platform;

namespace {

// A card drawn by its delegate: a gradient from blue at the top to white, and a dropped shadow
// under a yellow disc.
struct CardDrawing : LayerDrawingDelegate {
    void drawLayer(Layer& layer, GraphicsContext& context) override
    {
        const Rect b = layer.bounds();
        context.drawGradientInRect(Gradient(Color::calibratedRGB(0.2, 0.4, 0.9), Color::calibratedRGB(1, 1, 1)), b, 270);
        GraphicsStateSaver saver(context);
        context.setShadow(Shadow{{4, -4}, 4, Color::calibratedWhite(0, 0.6)});
        context.setFillColor(Color::calibratedRGB(1, 0.85, 0.1));
        context.fillEllipseInRect(Rect(b.midX() - 20, b.midY() - 20, 40, 40));
    }
};

LayerPtr box(const Rect& frame, const Color& color)
{
    auto layer = Layer::layer();
    layer->setFrame(frame);
    layer->setBackgroundColor(color);
    return layer;
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "OUT.png");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s out.png\n", argv[0]);
        return 2;
    }
    constexpr double kScale = 2.0;
    const Size size{320, 200};
    Transaction::begin();
    Transaction::setDisableActions(true);

    auto root = Layer::layer();
    root->setBackgroundColor(Color::calibratedWhite(0.95));
    LayerCompositor compositor;
    compositor.setViewSize(size);
    compositor.setContentsScale(kScale);
    compositor.setRootLayer(root);

    // Left: a gradient card with a shadowed disc, rounded, with a border.
    CardDrawing drawing;
    auto card = Layer::layer();
    card->setFrame(Rect(16, 80, 120, 100));
    card->setDelegate(&drawing);
    card->setCornerRadius(12);
    card->setMasksToBounds(true);
    card->setBorderWidth(2);
    card->setBorderColor(Color::calibratedRGB(0.1, 0.2, 0.5));
    root->addSublayer(card);

    // A star and a stroked circle as shape layers; the star turned by 15 degrees.
    auto starLayer = ShapeLayer::layer();
    starLayer->setFrame(Rect(150, 100, 70, 70));
    starLayer->setPath(bezierPathWithFivePointStarCenteredAt({35, 35}, 32));
    starLayer->setFillColor(Color::calibratedRGB(0.95, 0.3, 0.2));
    starLayer->setStrokeColor(Color::calibratedRGB(0.4, 0.1, 0.05));
    starLayer->setLineWidth(2);
    starLayer->setTransform(Transform3D::makeRotation(15 * M_PI / 180));
    root->addSublayer(starLayer);
    auto ring = ShapeLayer::layer();
    ring->setFrame(Rect(235, 100, 70, 70));
    ring->setPath(BezierPath::oval(Rect(5, 5, 60, 60)));
    ring->setFillColor(std::nullopt);
    ring->setStrokeColor(Color::calibratedRGB(0.1, 0.6, 0.3));
    ring->setLineWidth(6);
    ring->setLineDashPattern({10, 6});
    root->addSublayer(ring);

    // Bottom left: text.
    auto text = TextLayer::layer();
    text->setFrame(Rect(16, 16, 140, 50));
    text->setString(QStringLiteral("Layers 42.7 km"));
    text->setFont(QFont(QStringLiteral("DejaVu Sans")));
    text->setFontSize(18);
    text->setForegroundColor(Color::calibratedRGB(0.1, 0.1, 0.1));
    root->addSublayer(text);

    // Bottom right: a group at half opacity holding overlapping boxes and a nested box at half
    // opacity of its own; the overlap must not be darker than each box.
    auto group = Layer::layer();
    group->setFrame(Rect(170, 10, 140, 80));
    group->setOpacity(0.5);
    root->addSublayer(group);
    group->addSublayer(box(Rect(0, 0, 70, 60), Color::calibratedRGB(0.8, 0, 0.6)));
    group->addSublayer(box(Rect(40, 20, 70, 60), Color::calibratedRGB(0.8, 0, 0.6)));
    auto inner = box(Rect(90, 5, 45, 45), Color::calibratedRGB(0, 0.5, 0.9));
    inner->setOpacity(0.5);
    group->addSublayer(inner);
    inner->addSublayer(box(Rect(10, 10, 25, 25), Color::calibratedRGB(0, 0, 0.3)));

    Transaction::commit();

    QImage image(QSize(int(size.width * kScale), int(size.height * kScale)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kScale);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        compositor.takeDamage();
        compositor.paint(painter, QRegion(0, 0, int(size.width), int(size.height)));
    }
    card->setDelegate(nullptr);
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
