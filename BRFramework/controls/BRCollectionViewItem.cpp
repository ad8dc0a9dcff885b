/*
 * Builds a tile's layer, hangs it in the grid's container and ties both it and its badge to the
 * tile's lifetime.
 */
#include "BRFramework/controls/BRCollectionViewItem.h"

#include "BRFramework/controls/BRLayerTree.h"

BRCollectionViewItem::BRCollectionViewItem(std::shared_ptr<const BRMarkerPreferences> badgePreferences,
                                           platform::Layer& parentLayer, platform::Size size)
    : m_badgePreferences(std::move(badgePreferences)), m_layer(std::make_shared<BRCollectionItemLayer>())
{
    m_layer->setZPosition(5);
    m_layer->setBounds(platform::Rect({0, 0}, size));
    m_layer->setMasksToBounds(false);
    m_layer->setAnchorPoint({0, 0});
    // The layer is sized and placed before it joins the tree, where it also takes the parent's
    // contents scale.
    addSublayerAndUpdateContentsScale(parentLayer, m_layer);
}

BRCollectionViewItem::~BRCollectionViewItem()
{
    // The marker was given a raw pointer to the layer, so it is released while the layer still
    // exists.
    m_badgeMarker.reset();
    m_layer->setDelegate(nullptr);
    m_layer->removeFromSuperlayer();
}

void BRCollectionViewItem::setBadge(const QString& text)
{
    // Only a null text removes the badge; an empty, non-null QString goes on and is set as its
    // text.
    if (text.isNull()) {
        m_badgeMarker.reset();
        return;
    }
    if (!m_badgeMarker)
        m_badgeMarker = std::make_shared<BRCollectionBadgeMarker>(m_badgePreferences, m_layer.get(), 10.0);
    m_badgeMarker->setBadgeText(text);
    m_badgeMarker->moveIntoPlaceWithAnimation(false);
}
