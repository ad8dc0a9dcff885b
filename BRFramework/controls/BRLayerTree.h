#pragma once

#include "platform/layers/Layer.h"

#include <unordered_set>

namespace platform {
class GraphicsContext;
}

// Layer-tree helpers: keeping the contents scale of a tree in step with its screen, and drawing a
// tree by hand into a graphics context (the map makes its pictures this way). Main thread only,
// like the layers.

// Sets the layer's contents scale, then, depth first, that of every sublayer.
void setContentsScaleRecursivelyBRFramework(platform::Layer& layer, double scale);

// Adds sublayer as the last sublayer of layer; when its contents scale differs from layer's, its
// whole tree takes layer's scale first.
void addSublayerAndUpdateContentsScale(platform::Layer& layer, const platform::LayerPtr& sublayer);

// Draws layer and its sublayers into context, in layer's coordinates, from the model values: the
// hidden flags are not consulted, nothing kept by a host is used, and no contents image is drawn:
// the layers' own drawing (delegate or drawInContext) runs. useAnimatedValues is handed down
// unchanged and alters nothing. Layers in skipDrawingOfLayers (may be null) are drawn without their
// own content; their background, border and sublayers are still drawn.
//
// Per layer: a layer with opacity below 1 is drawn as one transparency layer at that opacity; a
// masking layer clips to its bounds; a shape layer fills and strokes its path (its bounds when it
// has no path and no corner radius); otherwise the background colour fills the bounds (not when the
// corner radius is set: rounded corners are not drawn); then the content; then the border is
// stroked along the bounds (also when a background was filled); then the sublayers in ascending
// z position, each placed by its position, transform and anchor point, after the sublayer
// transform. A sublayer without width or height is skipped with its whole subtree.
void renderInContextIgnoringHiddenIgnoringCache(platform::Layer& layer, platform::GraphicsContext& context,
                                                bool useAnimatedValues,
                                                const std::unordered_set<const platform::Layer*>* skipDrawingOfLayers);
