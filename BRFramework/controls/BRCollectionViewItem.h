#pragma once

#include "BRFramework/controls/BRBadgeMarker.h"
#include "platform/foundation/values/Value.h"
#include "platform/layers/Layer.h"

#include <memory>

// The layer of one collection tile: which arranged object it shows and at which index, and how
// often it drew since it began to show that object. Anchor point (0, 0): its position is its
// bottom-left corner in the grid's container layer.
class BRCollectionItemLayer : public platform::Layer {
public:
    BRCollectionItemLayer() = default;

    // Null while the layer shows nothing.
    const platform::Value& representedObject() const { return m_representedObject; }
    void setRepresentedObject(platform::Value object) { m_representedObject = std::move(object); }
    // -1 while the layer shows nothing.
    int representedObjectIndex() const { return m_representedObjectIndex; }
    void setRepresentedObjectIndex(int index) { m_representedObjectIndex = index; }
    // Content draws since the layer began to show its current object (reset on reuse).
    int drawCounter() const { return m_drawCounter; }
    void setDrawCounter(int count) { m_drawCounter = count; }

protected:
    BRCollectionItemLayer(PresentationCopy tag, const BRCollectionItemLayer& other)
        : Layer(tag, other), m_representedObject(other.m_representedObject),
          m_representedObjectIndex(other.m_representedObjectIndex)
    {
    }
    std::unique_ptr<platform::Layer> makePresentationCopy() const override
    {
        return std::unique_ptr<platform::Layer>(new BRCollectionItemLayer(PresentationCopy{}, *this));
    }

private:
    platform::Value m_representedObject;
    int m_representedObjectIndex = -1;
    int m_drawCounter = 0;
};

// One tile of the collection grid: its layer (z position 5, added to the grid's container) and
// its badge, whose text styles come from badgePreferences (the grid's controller). The controller
// owns its tiles; a tile that goes clears its layer's delegate and takes the layer out of the
// tree, and its badge with it.
class BRCollectionViewItem {
public:
    BRCollectionViewItem(std::shared_ptr<const BRMarkerPreferences> badgePreferences, platform::Layer& parentLayer,
                         platform::Size size);
    ~BRCollectionViewItem();
    BRCollectionViewItem(const BRCollectionViewItem&) = delete;
    BRCollectionViewItem& operator=(const BRCollectionViewItem&) = delete;

    const std::shared_ptr<BRCollectionItemLayer>& layer() const { return m_layer; }
    const std::shared_ptr<BRCollectionBadgeMarker>& badgeMarker() const { return m_badgeMarker; }
    // A text shows the badge in the tile's top-left corner (made on first use, z position 10 in
    // the tile); a null text lets the badge go.
    void setBadge(const QString& text);

private:
    std::shared_ptr<const BRMarkerPreferences> m_badgePreferences;
    std::shared_ptr<BRCollectionItemLayer> m_layer;
    std::shared_ptr<BRCollectionBadgeMarker> m_badgeMarker;
};
