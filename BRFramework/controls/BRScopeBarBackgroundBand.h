#pragma once

#include "platform/layers/Layer.h"

#include <functional>

// A scope bar's background drawn by the bar into a layer of its own, under the items in the bar's
// host layer. The background is the same all along the bar, so the band is made wider than the host
// layer (BRKeptBandWidth) and is cut off by the host layer's bounds (the host layer masks to its
// bounds): a host layer that only changes its width by less than the room left (a live resize, a
// divider drag) draws nothing again. The band is drawn again when its height, its
// scale or the bar's look changes, or when the host layer outgrows it or shrinks far below it. It is
// hidden while the bar shows no background (transparent without glass).
//
// Lifetime: owned by the bar, which outlives it (the drawing function calls into the bar); the band
// layer leaves the host layer with it.
// Main thread only, like the layers.
class BRScopeBarBackgroundBand : public platform::LayerDrawingDelegate {
public:
    // draw draws the background into a rectangle of the band's coordinates; shown: whether there is
    // a background to draw.
    using Drawing = std::function<void(platform::GraphicsContext&, const platform::Rect&)>;
    BRScopeBarBackgroundBand(platform::Layer& hostLayer, Drawing draw, bool shown);
    ~BRScopeBarBackgroundBand() override;
    BRScopeBarBackgroundBand(const BRScopeBarBackgroundBand&) = delete;
    BRScopeBarBackgroundBand& operator=(const BRScopeBarBackgroundBand&) = delete;

    const platform::LayerPtr& layer() const { return m_layer; }
    // Fits the band to the host layer's bounds: a new frame (and a drawing) only when the band no
    // longer fits them.
    void fitToHostLayer();
    // The bar's look changed: the band is drawn again (or hidden while not shown).
    void redraw(bool shown);

    void drawLayer(platform::Layer& layer, platform::GraphicsContext& context) override;
    // The band jumps with its host layer and changes its picture without a fade.
    std::optional<platform::BasicAnimationPtr> actionForLayer(platform::Layer& layer, const QString& key) override;

private:
    platform::Layer& m_hostLayer;
    Drawing m_draw;
    platform::LayerPtr m_layer;
};
