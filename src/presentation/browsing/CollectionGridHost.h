#pragma once

#include "BRFramework/controls/BRCollectionViewController.h"
#include "src/presentation/browsing/CollectionItemController.h"

#include <memory>

// The owner of a collection grid whose tiles one shared renderer draws (a CollectionItemController
// subclass): it implements the grid's delegate once, so that a view showing tiles keeps only what
// differs from the other views — its renderer, how the renderer is pointed at one of its objects,
// and the few hooks below.
//
// For every drawing and every mouse event the renderer is set up for the tile's object in the
// renderer's calling order (the object, the tile's layer, the selected flag, the object's state
// activated), does the one thing, and is reset (no object, no layer, no active state). Objects
// coming into view get their per-item state, objects leaving view lose it. Values in the content
// that are not an Item are passed over.
//
// Item is the class of the objects the tiles show. The renderer must live as long as the host
// (a member of the deriving view). Main thread only, like the grid.
template <class Item>
class CollectionGridHost : public BRCollectionViewDelegate {
public:
    using ItemPtr = std::shared_ptr<Item>;

    void collectionViewWillDisplayItem(BRCollectionViewController&, const platform::Value& item, int) final
    {
        const ItemPtr object = item.toObject<Item>();
        if (object && tileWillAppear(object)) tileRenderer().prepareStateStorageForObject(object.get());
    }
    void collectionViewWillRemoveItem(BRCollectionViewController&, const platform::Value& item, int) final
    {
        const ItemPtr object = item.toObject<Item>();
        if (object && tileWillDisappear(object)) tileRenderer().removeStateStorageForObject(object.get());
    }
    bool collectionViewNeedsDisplayOfItem(BRCollectionViewController&, const platform::Value& item, int,
                                          BRCollectionItemLayer& layer, platform::GraphicsContext& context,
                                          bool isSelected) final
    {
        withRenderer(item, layer, isSelected, [&] { tileRenderer().drawRect(context, layer.bounds()); });
        return true;
    }
    void collectionViewMouseDown(BRCollectionViewController&, const platform::InputEvent& event,
                                 platform::Point location, const platform::Value& item, int,
                                 BRCollectionItemLayer& layer, bool isSelected) final
    {
        withRenderer(item, layer, isSelected, [&] { tileRenderer().mouseDown(event.clickCount, location); });
    }
    void collectionViewMouseUp(BRCollectionViewController&, const platform::InputEvent& event, platform::Point location,
                               const platform::Value& item, int, BRCollectionItemLayer& layer, bool isSelected) final
    {
        if (event.clickCount == 2 && tileDoubleClicked()) return;
        withRenderer(item, layer, isSelected, [&] { tileRenderer().mouseUp(event.clickCount, location); });
    }
    void collectionViewMouseMoved(BRCollectionViewController&, const platform::InputEvent&, platform::Point location,
                                  const platform::Value& item, int, BRCollectionItemLayer& layer, bool isSelected) final
    {
        withRenderer(item, layer, isSelected, [&] { tileRenderer().mouseMoved(location); });
    }
    void collectionViewMouseDragged(BRCollectionViewController&, const platform::InputEvent&, platform::Point location,
                                    const platform::Value& item, int, BRCollectionItemLayer& layer,
                                    bool isSelected) final
    {
        withRenderer(item, layer, isSelected, [&] { tileRenderer().mouseDragged(location); });
    }
    void collectionViewMouseMovedAway(BRCollectionViewController&, const platform::Value& item, int,
                                      BRCollectionItemLayer& layer, bool isSelected) final
    {
        withRenderer(item, layer, isSelected, [&] { tileRenderer().mouseExited(); });
    }

protected:
    ~CollectionGridHost() override = default;

    // The renderer every tile shares.
    virtual CollectionItemController& tileRenderer() = 0;
    // Points the renderer at the object and whatever else its tile shows; null: at nothing.
    virtual void pointRendererAt(const ItemPtr& item) = 0;
    // The object gets a tile. false: the host shows it already, and its state stays as it is.
    virtual bool tileWillAppear(const ItemPtr&) { return true; }
    // The object loses its tile. false: the host does not show it, and there is no state to remove.
    virtual bool tileWillDisappear(const ItemPtr&) { return true; }
    // A double click was released on a tile. true: the host acted on it and the renderer is left out.
    virtual bool tileDoubleClicked() { return false; }

    // Runs f() with the renderer set up for the tile of item, then resets it. Nothing when
    // the value is not an Item.
    template <class F>
    void withRenderer(const platform::Value& item, BRCollectionItemLayer& layer, bool selected, F&& f)
    {
        const ItemPtr object = item.toObject<Item>();
        if (!object) return;
        CollectionItemController& renderer = tileRenderer();
        pointRendererAt(object);
        renderer.setLayer(&layer);
        renderer.setSelected(selected);
        renderer.activateStateStorageForObject(object.get());
        f();
        pointRendererAt(nullptr);
        renderer.setLayer(nullptr);
        renderer.deactivateStateStorage();
    }
};
