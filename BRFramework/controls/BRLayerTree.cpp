/*
 * Walks layer trees depth first, either to spread one contents scale or to paint the tree into a
 * context. Painting handles a layer's own background, content and border before it recurses, so
 * sublayers cover their parent. Each level saves the graphics state and moves the origin for its
 * sublayers, which lets every layer draw in its own coordinates.
 */
#include "BRFramework/controls/BRLayerTree.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/ShapeLayer.h"

using namespace platform;

void setContentsScaleRecursivelyBRFramework(Layer& layer, double scale)
{
    layer.setContentsScale(scale);
    for (const auto& sublayer : layer.sublayers()) setContentsScaleRecursivelyBRFramework(*sublayer, scale);
}

void addSublayerAndUpdateContentsScale(Layer& layer, const LayerPtr& sublayer)
{
    if (!sublayer) return;
    // Only the top layer's scale is compared: when it matches, the scales further down stay as
    // they are.
    if (sublayer->contentsScale() != layer.contentsScale())
        setContentsScaleRecursivelyBRFramework(*sublayer, layer.contentsScale());
    layer.addSublayer(sublayer);
}

namespace {

bool visibleColor(const std::optional<Color>& color) { return color && color->alphaComponent() > 0.0; }

// Fills and strokes a shape layer's path; false when it has neither colour (the layer is then drawn
// like any other layer).
bool drawShapeLayer(const ShapeLayer& shape, GraphicsContext& context)
{
    const bool fill = bool(shape.fillColor()), stroke = bool(shape.strokeColor());
    // Presence of a colour decides here, not its alpha: a fully transparent fill still counts as a
    // shape drawing and keeps the background from being filled.
    if (!fill && !stroke) return false;
    if (fill) context.setFillColor(*shape.fillColor());
    if (stroke) {
        context.setStrokeColor(*shape.strokeColor());
        context.setLineWidth(shape.lineWidth());
    }
    context.beginPath();
    // A shape with a corner radius but no path adds nothing, so the drawing below works on an
    // empty path.
    if (shape.path())
        context.addPath(*shape.path());
    else if (shape.cornerRadius() == 0.0)
        context.addRect(shape.bounds());
    context.drawPath(fill && stroke ? PathDrawingMode::FillStroke : fill ? PathDrawingMode::Fill : PathDrawingMode::Stroke);
    return true;
}

} // namespace

void renderInContextIgnoringHiddenIgnoringCache(Layer& layer, GraphicsContext& context, bool useAnimatedValues,
                                                const std::unordered_set<const Layer*>* skipDrawingOfLayers)
{
    // Layout runs first because it may change the bounds and sublayers read below.
    layer.layoutIfNeeded();
    GraphicsStateSaver saver(context);
    const Rect bounds = layer.bounds();
    // The layer and its subtree are blended as one picture; applying the opacity to each drawing
    // instead would let overlapping parts show through one another.
    const bool group = layer.opacity() < 1.0;
    if (group) {
        context.setAlpha(layer.opacity());
        context.beginTransparencyLayer();
    }
    // The clip stays in force for the sublayers too, until the saver restores the state.
    if (layer.masksToBounds()) context.clipToRect(bounds);

    auto* shape = dynamic_cast<ShapeLayer*>(&layer);
    if (!(shape && drawShapeLayer(*shape, context))) {
        const bool border = layer.borderWidth() != 0.0 && layer.borderColor();
        if (layer.backgroundColor() || border) {
            context.beginPath();
            // Rounded corners are not drawn: with a corner radius the path stays empty.
            if (layer.cornerRadius() == 0.0) context.addRect(bounds);
            if (visibleColor(layer.backgroundColor())) {
                context.setFillColor(*layer.backgroundColor());
                context.fillPath();
            }
        }
    }

    if (!skipDrawingOfLayers || !skipDrawingOfLayers->count(&layer)) {
        // A delegate that does not implement LayerDrawingDelegate, like a null one, leads to the
        // layer's own drawing.
        if (auto* drawing = dynamic_cast<LayerDrawingDelegate*>(layer.delegate()))
            drawing->drawLayer(layer, context);
        else
            layer.drawInContext(context);
    }

    // Filling the background used up the bounds path; the border is stroked along the bounds
    // again, so that a layer with both shows its border.
    if (layer.borderWidth() != 0.0 && visibleColor(layer.borderColor())) {
        context.setLineWidth(layer.borderWidth());
        context.setStrokeColor(*layer.borderColor());
        context.beginPath();
        if (layer.cornerRadius() == 0.0) context.addRect(bounds);
        context.strokePath();
    }

    if (!layer.sublayers().empty()) {
        if (!layer.sublayerTransform().isIdentity()) {
            // Moving to the anchor and back makes it the fixed point: with the anchor at (50, 50)
            // and a scale of 2, a sublayer point at (60, 50) lands at (70, 50).
            Point a = layer.anchorPointInBounds();
            context.translateCTM(a.x, a.y);
            context.concatCTM(layer.sublayerTransform().affinePart());
            context.translateCTM(-a.x, -a.y);
        }
        for (Layer* sublayer : layer.sublayersInDrawingOrder()) {
            // Restored after each sublayer, also on continue, so one sublayer's placement does not
            // shift the next.
            GraphicsStateSaver sublayerSaver(context);
            const Rect b = sublayer->bounds();
            // The negated form also skips a size that is NaN, which a test for <= 0 would let
            // through.
            if (!(b.width() > 0.0 && b.height() > 0.0)) continue;
            // The anchor lands on the position: at position (100, 40) with the anchor at (10, 5)
            // in its bounds and no transform, the sublayer's zero point falls at (90, 35).
            context.translateCTM(sublayer->position().x, sublayer->position().y);
            if (!sublayer->transform().isIdentity()) context.concatCTM(sublayer->transform().affinePart());
            Point a = sublayer->anchorPointInBounds();
            context.translateCTM(-a.x, -a.y);
            renderInContextIgnoringHiddenIgnoringCache(*sublayer, context, useAnimatedValues, skipDrawingOfLayers);
        }
    }
    // The group is closed before the saver restores the state from before it was opened.
    if (group) context.endTransparencyLayer();
}
