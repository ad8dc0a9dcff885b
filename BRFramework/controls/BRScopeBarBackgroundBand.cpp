/*
 * Keeps one sublayer at the bottom of a host layer and paints it through a callback given at
 * construction. Fitting and redrawing only mark the layer for display; the callback runs later,
 * when the layer asks its delegate to draw.
 */
#include "BRFramework/controls/BRScopeBarBackgroundBand.h"

#include "BRFramework/controls/BRKeptBandWidth.h"

#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

using namespace platform;

BRScopeBarBackgroundBand::BRScopeBarBackgroundBand(Layer& hostLayer, Drawing draw, bool shown)
    : m_hostLayer(hostLayer), m_draw(std::move(draw)), m_layer(Layer::layer())
{
    m_layer->setDelegate(this);
    m_layer->setAnchorPoint({0, 0});
    m_layer->setContentsScale(hostLayer.contentsScale());
    // Under every item, which are added after it.
    hostLayer.insertSublayer(m_layer, 0);
    m_layer->setHidden(!shown);
    fitToHostLayer();
}

BRScopeBarBackgroundBand::~BRScopeBarBackgroundBand()
{
    // Holders of layer() can keep the layer alive, so it must not go on pointing to a destroyed
    // delegate.
    m_layer->setDelegate(nullptr);
    m_layer->removeFromSuperlayer();
}

void BRScopeBarBackgroundBand::fitToHostLayer()
{
    const Rect host = m_hostLayer.bounds();
    const Rect band = m_layer->bounds();
    // Height must match exactly, while the width may lie within a range. A moved bounds origin
    // also counts, since the band would otherwise leave a strip uncovered.
    const bool fits = band.height() == host.height() && BRKeptBandWidth::fits(band.width(), host.width())
                      && m_layer->position() == host.origin;
    if (fits) return;
    const double width = BRKeptBandWidth::forHost(host.width());
    m_layer->setPosition(host.origin);
    m_layer->setBounds(Rect(0, 0, width, host.height()));
    m_layer->setNeedsDisplay();
}

void BRScopeBarBackgroundBand::redraw(bool shown)
{
    m_layer->setHidden(!shown);
    m_layer->setNeedsDisplay();
}

void BRScopeBarBackgroundBand::drawLayer(Layer& layer, GraphicsContext& context)
{
    m_draw(context, layer.bounds());
}

std::optional<BasicAnimationPtr> BRScopeBarBackgroundBand::actionForLayer(Layer&, const QString&)
{
    return BasicAnimationPtr();
}
