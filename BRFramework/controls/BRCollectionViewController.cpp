/*
 * Shows a bound list of objects as a grid of layer tiles, keeping tiles just for the rows near the
 * scroll position. Changes to the content, geometry settings or frame size lead to
 * updateItemLayers, which works out columns and rows, places the tiles and then updates the
 * scroller. Tiles are owned by m_itemIndex under their object's address; a layout pass moves those
 * no longer needed to m_itemPool, hands them to newly shown objects and destroys the rest. Content
 * and selection are read through the bindings on demand, so positions and indexes hold just for
 * the list of the moment. Drawing comes back through drawLayer, which passes tiles on to the
 * delegate.
 */
#include "BRFramework/controls/BRCollectionViewController.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/controls/BRLayerTree.h"
#include "BRFramework/BRTextAttributesManager.h"
#include "BRFramework/controls/BRValueAnimation.h"
#include "BRFramework/controls/BRArrayController.h"
#include "BRFramework/controls/BRDrawScrollbar.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Transaction.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

const QString kContentBinding = QStringLiteral("content");
const QString kSelectionIndexesBinding = QStringLiteral("selectionIndexes");
// Observation contexts of the two bindings (compared by address).
const char kBRCollectionViewContentBindingChange = 0;
const char kBRCollectionViewSelectionIndexesBindingChange = 0;

// What identifies an arranged object for the tile index: its address.
const void* collectionItemKey(const Value& item)
{
    // A value that is not an object gets a null key, which the layout pass skips and
    // viewItemForItem answers with no tile. The same object listed twice has one key, hence one
    // tile, which ends up at the later of its laid-out cells.
    return item.isObject() ? static_cast<const void*>(item.toObject().get()) : nullptr;
}

// A grid-owned layer: redraws on bounds change, drawn by the controller.
LayerPtr makeGridLayer(LayerDrawingDelegate* delegate, double z)
{
    LayerPtr layer = Layer::layer();
    layer->setNeedsDisplayOnBoundsChange(true);
    layer->setDelegate(delegate);
    layer->setZPosition(z);
    return layer;
}

} // namespace

// The object a scroll animation writes "scrollOffset" into: it forwards to the controller while
// the controller lives (the controller clears the link before it goes), so a running animation
// never keeps the controller alive.
class BRCollectionViewController::ScrollOffsetTarget : public Object {
public:
    // The link is a plain pointer, so the controller's destructor has to clear it: an animation
    // may hold this target for longer than the controller lives.
    explicit ScrollOffsetTarget(BRCollectionViewController* owner) : owner(owner) {}
    const PropertyTable& propertyTable() const override
    {
        static const PropertyTable table = PropertyTable(Object::staticPropertyTable())
                                               .computed<ScrollOffsetTarget>(
                                                   QStringLiteral("scrollOffset"),
                                                   [](const ScrollOffsetTarget& t) {
                                                       // Without a controller the offset reads as 0 and
                                                       // writes are dropped.
                                                       return Value(t.owner ? t.owner->scrollOffset() : 0.0);
                                                   },
                                                   [](ScrollOffsetTarget& t, const Value& v) {
                                                       if (t.owner) t.owner->setScrollOffset(v.toDouble());
                                                   },
                                                   true);
        return table;
    }
    BRCollectionViewController* owner;
};

// The scroll animation, telling the controller when it has run its course.
class BRCollectionViewController::ScrollAnimation : public BRValueAnimation {
public:
    using BRValueAnimation::BRValueAnimation;
    void setCurrentProgress(float progress) override
    {
        // The base handles the progress first, so the controller hears of the end after the last
        // step. The call to the controller stays last because the controller lets go of its
        // reference to this animation there.
        BRValueAnimation::setCurrentProgress(progress);
        if (progress >= 1.0f && owner) owner->scrollAnimationDidEnd(*this);
    }
    BRCollectionViewController* owner = nullptr;
};

// A container passed in keeps its own delegate, masking and frame; just redrawing on bounds change
// is switched on. A container made here is drawn by this controller and clips its tiles. The z
// positions put the scroll bar (50) above the fades (30). The fade layers are created here but not
// yet added to the tree.
BRCollectionViewController::BRCollectionViewController(const Rect& frame, LayerPtr containerLayer)
    : m_scrollTarget(std::make_shared<ScrollOffsetTarget>(this))
{
    if (containerLayer) {
        m_containerLayer = std::move(containerLayer);
        m_containerLayer->setNeedsDisplayOnBoundsChange(true);
    } else {
        m_containerLayer = makeGridLayer(this, 0);
        m_containerLayer->setMasksToBounds(true);
        m_containerLayer->setAnchorPoint({0, 0});
        m_containerLayer->setFrame(Rect({0, 0}, frame.size));
        m_containerLayer->setNeedsDisplay();
    }
    m_topFadeLayer = makeGridLayer(this, 30);
    m_bottomFadeLayer = makeGridLayer(this, 30);
    m_scrollerLayer = makeGridLayer(this, 50);
    m_scrollerLayer->setNeedsDisplay();
    updateScrollerFrameForFrame(Rect({0, 0}, frame.size));
    addSublayerAndUpdateContentsScale(*m_containerLayer, m_scrollerLayer);

    const double fontSize = systemFontSizeForControlSize(ControlSize::Regular);
    m_badgeTextAttributes = BRTextAttributesManager::attributesWithFontSize(
        fontSize, true, Color::calibratedWhite(1.0, 1.0), LineBreakMode::ByTruncatingTail);
    m_badgeTextShadowAttributes = BRTextAttributesManager::attributesWithFontSize(
        fontSize, true, Color::calibratedWhite(0.0, 1.0), LineBreakMode::ByTruncatingTail);
}

// Whatever could call back is cut off first: paging, then the animation, then the scroll target,
// then the observers, which were registered with a plain pointer to this controller. Layers go
// last and lose their delegate, since they are shared and others may still hold them.
BRCollectionViewController::~BRCollectionViewController()
{
    stopScrollerPagingRepeat();
    if (m_scrollAnimation) {
        // Cleared before the stop, so that stopping cannot report an end to a controller that is
        // being destroyed.
        m_scrollAnimation->owner = nullptr;
        m_scrollAnimation->stopAnimation();
        m_scrollAnimation.reset();
    }
    m_scrollTarget->owner = nullptr;
    unbind(kContentBinding);
    unbind(kSelectionIndexesBinding);
    // With content bound, unbind has already removed the tiles and this finds nothing left.
    removeAllItemLayers();
    m_mouseMoveLayer.reset();
    m_clickedLayer.reset();
    for (const LayerPtr& layer : {m_topFadeLayer, m_bottomFadeLayer, m_scrollerLayer}) {
        layer->setDelegate(nullptr);
        layer->removeFromSuperlayer();
    }
    // A container supplied by the host may have another delegate, which must stay in place.
    if (m_containerLayer->delegate() == this) m_containerLayer->setDelegate(nullptr);
}

std::shared_ptr<const BRMarkerPreferences> BRCollectionViewController::markerPreferences() const
{
    // The aliasing constructor with an empty owner yields a non-null pointer that has no reference
    // count. Copies of it never delete the controller and do not keep it alive either.
    return std::shared_ptr<const BRMarkerPreferences>(std::shared_ptr<void>(), this);
}

// --- settings ---

void BRCollectionViewController::setItemSize(Size size)
{
    if (size == m_itemSize) return;
    m_itemSize = size;
    // Tiles shown take the new size at once, and redraw at it.
    {
        // Closed before the layout below, which opens a quiet transaction of its own.
        QuietTransaction quiet;
        for (const auto& [key, item] : m_itemIndex) {
            item->layer()->setBounds(Rect({0, 0}, size));
            item->layer()->setNeedsDisplay();
        }
    }
    // Positions depend on the item size through the pitch, so tiles need a new layout pass as well
    // as new bounds. With no objects there is nothing to place.
    if (!arrangedObjects().toArray().empty()) updateItemLayers();
}

void BRCollectionViewController::setItemSpacing(Size spacing)
{
    if (spacing == m_itemSpacing) return;
    m_itemSpacing = spacing;
    if (!arrangedObjects().toArray().empty()) updateItemLayers();
}

void BRCollectionViewController::setContentSpacing(const BRCollectionSpacing& spacing)
{
    if (spacing == m_contentSpacing) return;
    m_contentSpacing = spacing;
    // The fades depend on the insets even when the grid is empty, so they are updated before the
    // check for objects.
    updateFadeFramesForFrame(m_containerLayer->bounds());
    if (!arrangedObjects().toArray().empty()) updateItemLayers();
}

void BRCollectionViewController::setScrollerSpacing(const BRCollectionSpacing& spacing)
{
    if (spacing == m_scrollerSpacing) return;
    m_scrollerSpacing = spacing;
    {
        QuietTransaction quiet;
        updateScrollerFrameForFrame(m_containerLayer->bounds());
    }
    m_scrollerLayer->setNeedsDisplay();
}

void BRCollectionViewController::setDrawsBackground(bool draws)
{
    if (draws == m_drawsBackground) return;
    m_drawsBackground = draws;
    m_containerLayer->setNeedsDisplay();
}

// The container must have its new size before updateItemLayers runs, because the layout reads the
// container's bounds and not the size passed here. The frame's origin is kept, and a container the
// host has already resized is left alone.
void BRCollectionViewController::setFrameSize(Size size)
{
    {
        QuietTransaction quiet;
        if (m_containerLayer->bounds().size != size) {
            const Point origin = m_containerLayer->frame().origin;
            m_containerLayer->setFrame(Rect(origin, size));
        }
        updateFadeFramesForFrame(Rect({0, 0}, size));
        updateScrollerFrameForFrame(Rect({0, 0}, size));
    }
    updateItemLayers();
}

// --- bindings ---

void BRCollectionViewController::bind(const QString& binding, std::shared_ptr<Observable> object,
                                      const QString& keyPath)
{
    // A null object or an unknown name returns before unbind, so an existing binding survives such
    // a call.
    if (!object) return;
    const bool content = binding == kContentBinding;
    if (!content && binding != kSelectionIndexesBinding) return;
    unbind(binding);
    if (content) removeAllItemLayers();
    const void* context =
        content ? &kBRCollectionViewContentBindingChange : &kBRCollectionViewSelectionIndexesBindingChange;
    // Registered before the next statement moves the object away and leaves this pointer empty.
    // The context must be the same address that unbind passes to removeObserver.
    object->addObserver(this, keyPath, ObservingOptionNew, context);
    (content ? m_content : m_selection) = Binding{std::move(object), keyPath};
    // Values already present at the time of binding are picked up here, without waiting for a
    // change notice.
    if (content)
        updateItemLayers();
    else
        updateItemSelection();
}

// Tiles go while the content is still bound, so a delegate told of their removal can still read
// arrangedObjects. Clearing the binding then releases the observed object. Unbinding a name that
// is not bound does nothing, which lets bind and the destructor call this freely.
void BRCollectionViewController::unbind(const QString& binding)
{
    if (binding == kContentBinding && m_content) {
        removeAllItemLayers();
        m_content.object->removeObserver(this, m_content.keyPath, &kBRCollectionViewContentBindingChange);
        m_content = {};
    } else if (binding == kSelectionIndexesBinding && m_selection) {
        m_selection.object->removeObserver(this, m_selection.keyPath, &kBRCollectionViewSelectionIndexesBindingChange);
        m_selection = {};
        // Only the cached set is emptied; m_lastSelectionIndex keeps its value.
        m_currentSelectionIndexes = {};
    }
}

std::optional<ValueDictionary> BRCollectionViewController::infoForBinding(const QString& binding) const
{
    const Binding* bound = binding == kContentBinding            ? &m_content
                           : binding == kSelectionIndexesBinding ? &m_selection
                                                                 : nullptr;
    if (!bound || !*bound) return std::nullopt;
    return ValueDictionary{{QStringLiteral("NSObservedKeyPath"), bound->keyPath},
                           {QStringLiteral("NSObservedObject"), Value(ObjectPtr(bound->object))}};
}

// Returns the value itself, so a caller that takes a reference from toArray must keep the returned
// Value in a local for as long as it uses the reference.
Value BRCollectionViewController::arrangedObjects() const
{
    return m_content ? m_content.object->valueForKeyPath(m_content.keyPath) : Value();
}

IndexSet BRCollectionViewController::selectionIndexes() const
{
    return m_selection ? IndexSet::fromValue(m_selection.object->valueForKeyPath(m_selection.keyPath)) : IndexSet();
}

void BRCollectionViewController::finishedChangingContent()
{
    // Calls nest: after two begins the first finish takes the counter from 2 to 1 and does
    // nothing, the second takes it to 0 and lays out. A finish without a begin is ignored, so the
    // counter stays at zero or above.
    if (m_contentUpdateCounter > 0 && --m_contentUpdateCounter == 0) updateItemLayers();
}

void BRCollectionViewController::observeValueForKeyPath(const QString&, Object* object, const ValueDictionary&,
                                                        const void* context)
{
    if (context == &kBRCollectionViewContentBindingChange) {
        // Nothing is lost by dropping the notice: the closing finishedChangingContent lays out
        // from the whole current list. Selection notices are not held back by the counter.
        if (m_contentUpdateCounter > 0) return;
        // The controller announces the change again when it rearranges.
        if (const auto* controller = dynamic_cast<const BRArrayController*>(object);
            controller && controller->willRearrangeLater())
            return;
        updateItemLayers();
    } else if (context == &kBRCollectionViewSelectionIndexesBindingChange) {
        updateItemSelection();
    }
}

// --- tiles ---

std::unique_ptr<BRCollectionViewItem> BRCollectionViewController::makeCollectionViewItem()
{
    auto item = std::make_unique<BRCollectionViewItem>(markerPreferences(), *m_containerLayer, m_itemSize);
    // Makes the tile's drawing arrive in drawLayer, which recognises it by its layer type.
    item->layer()->setDelegate(this);
    return item;
}

// The tile remains owned by m_itemIndex. The pointer may dangle after the next layout pass or
// content change, so callers should look it up again instead of storing it.
BRCollectionViewItem* BRCollectionViewController::viewItemForItem(const Value& item) const
{
    const auto found = m_itemIndex.find(collectionItemKey(item));
    return found == m_itemIndex.end() || !found->first ? nullptr : found->second.get();
}

std::shared_ptr<BRCollectionItemLayer> BRCollectionViewController::layerRepresentingItem(const Value& item) const
{
    BRCollectionViewItem* tile = viewItemForItem(item);
    return tile ? tile->layer() : nullptr;
}

void BRCollectionViewController::setBadgeForItem(const QString& badge, const Value& item)
{
    if (BRCollectionViewItem* tile = viewItemForItem(item)) tile->setBadge(badge);
}

void BRCollectionViewController::setNeedsDisplayItemLayers()
{
    for (const auto& [key, item] : m_itemIndex) item->layer()->setNeedsDisplay();
}

void BRCollectionViewController::setNeedsDisplayItemLayer(const Value& item)
{
    if (BRCollectionViewItem* tile = viewItemForItem(item)) tile->layer()->setNeedsDisplay();
}

// The pointers are borrowed from m_itemIndex and hold only until tiles are next removed.
std::vector<BRCollectionViewItem*> BRCollectionViewController::visibleItems() const
{
    std::vector<BRCollectionViewItem*> items;
    items.reserve(m_itemIndex.size());
    for (const auto& [key, item] : m_itemIndex) items.push_back(item.get());
    return items;
}

// The order matters: the layout pass divides and counts with the m_columns and m_rows that
// prepareViewGeometry has just set.
void BRCollectionViewController::updateItemLayers()
{
    prepareViewGeometry();
    distributeItemsAndPositionLayers();
    updateScroller();
}

// --- geometry and layout ---

Rect BRCollectionViewController::itemsContentRect() const
{
    const Rect bounds = m_containerLayer->bounds();
    const BRCollectionSpacing& s = m_contentSpacing;
    // The y axis points up, so the bottom inset moves the origin and the top inset only shortens
    // the height. Bounds of 212 x 300 with insets left 10, right 10, top 20 and bottom 5 give
    // origin (10, 5), width 212 - 12 - 20 = 180 and height 275.
    return Rect(bounds.minX() + s.left, bounds.minY() + s.bottom,
                bounds.width() - scrollBarWidth() - (s.left + s.right), bounds.height() - (s.top + s.bottom));
}

// Columns and rows are at least 1 whatever the sizes, which the divisions by m_columns elsewhere
// rely on. An empty item size leaves all three counts at 1.
void BRCollectionViewController::prepareViewGeometry()
{
    m_visibleRows = m_rows = m_columns = 1;
    if (m_itemSize == Size()) return;
    const Rect r = itemsContentRect();
    // The insets are added back because rows scrolled under them can still be seen, so rows are
    // counted over the full height of the bounds.
    const double fullHeight = r.height() + m_contentSpacing.top + m_contentSpacing.bottom;
    const double pitchX = m_itemSize.width + m_itemSpacing.width;
    const double pitchY = m_itemSize.height + m_itemSpacing.height;
    // One spacing is added because n tiles have only n - 1 gaps. Width 180 with tiles 50 wide and
    // 10 apart gives (180 + 10) / 60 = 3.17, so 3 columns.
    if (pitchX > 0) m_columns = std::max(1, int(std::trunc((r.width() + m_itemSpacing.width) / pitchX)));
    if (pitchY > 0) {
        // The extra row covers scrolling to the middle of a row. Height 290 with a pitch of 50 (40
        // + 10) gives 300 / 50 = 6 visible rows, but at offset 30 the view spans 30 to 320 and
        // touches seven, hence m_rows = 7.
        m_rows = std::max(1, int(std::ceil((fullHeight + m_itemSpacing.height) / pitchY))) + 1;
        m_visibleRows = std::max(1, int(std::trunc((fullHeight + m_itemSpacing.height) / pitchY)));
    }
}

double BRCollectionViewController::totalHeightNeeded() const
{
    const int count = int(arrangedObjects().toArray().size());
    // Rounds up, so a partly filled last row counts: 7 objects in 3 columns give (7 + 2) / 3 = 3
    // rows. With tiles 40 high and 10 apart the height is 3 * 40 + 2 * 10 = 140, insets not
    // included.
    const int rows = (count + m_columns - 1) / m_columns;
    if (rows == 0) return 0.0;
    return rows * m_itemSize.height + (rows - 1) * m_itemSpacing.height;
}

void BRCollectionViewController::distributeItemsAndPositionLayers()
{
    const Value objectsValue = arrangedObjects(); // one shared list for the whole pass
    const ValueArray& objects = objectsValue.toArray();
    const int count = int(objects.size());
    const Rect r = itemsContentRect();
    const double iw = m_itemSize.width, ih = m_itemSize.height;
    const double sx = m_itemSpacing.width, sy = m_itemSpacing.height;

    double h = 0.0;
    // Centres the full set of columns, even if there are fewer objects than columns. Width 180
    // with three tiles of 50 and gaps of 10 leaves 10 points, so tiles start 5 points in;
    // truncating keeps the shift a whole number.
    if (m_centersContent && m_columns > 0) h = std::trunc((r.width() - m_columns * iw - (m_columns - 1) * sx) * 0.5);

    const double pitch = ih + sy;
    // The row at the scroll offset and its distance from the top of the content: offset 130 with
    // pitch 50 gives row 2 and rowTop 100.
    int firstRow = pitch > 0 ? int(std::trunc(m_scrollOffset / pitch)) : 0;
    double rowTop = pitch * firstRow;
    // Rows scrolled up under the top inset are still seen through it.
    const double d = m_contentSpacing.top - (m_scrollOffset - rowTop);
    if (d > 0 && pitch > 0) {
        // Steps back over the rows seen through the top inset, but not past row 0. Continuing with
        // offset 130 and a top inset of 70, d is 70 - 30 = 40, so one row is added and the pass
        // starts at row 1 with rowTop 50.
        const int extra = std::min(int(std::ceil(d / pitch)), firstRow);
        if (extra > 0) {
            rowTop -= pitch * extra;
            firstRow -= extra;
        }
    }
    int start = m_columns * firstRow;
    const int cells = m_rows * m_columns;
    m_reusedLayers = 0;
    // Must run before any tile is made: it decides which tiles stay with their objects and fills
    // the pool that makeViewItemForItem draws from.
    prepareLayerIndexAndPool(start, objects, cells);

    QuietTransaction quiet;
    if (count > 0) {
        // Position of the first row, measured down from the top of the content area and raised by
        // the distance scrolled past rowTop. With a content area from 0 to 220, tiles 40 high,
        // offset 130 and rowTop 50 this is 220 - 40 + 80 = 260; each further row is one pitch
        // lower.
        double y = r.minY() + r.height() - ih + (m_scrollOffset - rowTop);
        int handled = 0;
        bool done = false;
        while (!done) {
            double x = r.minX() + h;
            for (int column = 0; column < m_columns; ++column) {
                const int index = start + column;
                // Ends the pass when the cells are used up or the list runs out; the flag is
                // needed because break leaves only the inner loop.
                if (handled >= cells || index >= count) {
                    done = true;
                    break;
                }
                // An offset of a pitch or more below zero makes start negative. Such cells, like
                // those of non-objects, stay empty but still take up their place and count as
                // handled, so later tiles keep their columns.
                if (index >= 0 && collectionItemKey(objects[size_t(index)]))
                    makeViewItemForItem(objects[size_t(index)], index).layer()->setPosition({x, y});
                x += iw + sx;
                ++handled;
            }
            y -= pitch;
            start += m_columns;
        }
    }
    removeLayerPool();
}

// Sorts the existing tiles in two: those whose object lies in the new range move to the new index,
// all others to the pool. Doing this before anything is placed keeps a tile from being given away
// while its own object is still to come in the pass.
void BRCollectionViewController::prepareLayerIndexAndPool(int start, const ValueArray& objects, int numberOfItems)
{
    const int count = int(objects.size());
    std::unordered_map<const void*, ItemPtr> index;
    if (start < count && numberOfItems > 0) {
        // One past the last object in the range: start 3 with 20 objects and 24 cells gives 3 +
        // min(17, 24) = 20. A negative start is raised to 0 only for the loop, so the empty cells
        // above the list still use up their share.
        const int end = start + std::min(count - start, numberOfItems);
        index.reserve(size_t(end - std::max(start, 0)));
        for (int i = std::max(start, 0); i < end; ++i) {
            const auto found = m_itemIndex.find(collectionItemKey(objects[size_t(i)]));
            if (found == m_itemIndex.end()) continue;
            index.emplace(found->first, std::move(found->second));
            m_itemIndex.erase(found);
        }
    }
    m_itemPool.clear();
    m_itemPool.reserve(m_itemIndex.size());
    for (auto& [key, item] : m_itemIndex) m_itemPool.push_back(std::move(item));
    m_itemIndex = std::move(index);
    // Told now, while the pooled layers still carry their old object and index; reuse or
    // removeLayerPool overwrites both.
    if (m_delegate) {
        for (const ItemPtr& item : m_itemPool) {
            const auto& layer = item->layer();
            m_delegate->collectionViewWillRemoveItem(*this, layer->representedObject(), layer->representedObjectIndex());
        }
    }
}

// Returns the tile of an object, in order of preference the one it already has, one from the pool,
// or a new one. Expects an item with a non-null key and a pool prepared for the current pass.
BRCollectionViewItem& BRCollectionViewController::makeViewItemForItem(const Value& item, int index)
{
    const void* key = collectionItemKey(item);
    BRCollectionViewItem* tile = nullptr;
    if (const auto found = m_itemIndex.find(key); found != m_itemIndex.end()) {
        tile = found->second.get();
    } else {
        ItemPtr made;
        if (!m_itemPool.empty()) {
            made = std::move(m_itemPool.back());
            m_itemPool.pop_back();
            // The layer starts a new life with another object, so its count of draws starts again
            // too.
            made->layer()->setDrawCounter(0);
            ++m_reusedLayers;
        } else {
            made = makeCollectionViewItem();
        }
        tile = made.get();
        const auto& layer = tile->layer();
        layer->setRepresentedObject(item);
        layer->setRepresentedObjectIndex(index);
        // Only new and reused tiles need drawing; a kept tile has its contents and is merely
        // moved.
        layer->setNeedsDisplay();
        // Entered in the index before the delegate is called, so that the delegate can already
        // find the tile through viewItemForItem or set its badge.
        m_itemIndex.emplace(key, std::move(made));
        if (m_delegate) {
            m_delegate->collectionViewWillDisplayItem(*this, item, index);
            tile->setBadge(m_delegate->collectionViewNeedsBadgeForItem(*this, item, index, *layer));
        } else {
            // A tile from the pool may still show the badge of its previous object.
            tile->setBadge(QString());
        }
    }
    // A kept tile may have moved within the list, for instance after an insertion before it, and
    // drawLayer finds the object by this index.
    tile->layer()->setRepresentedObjectIndex(index);
    return *tile;
}

// A layer can outlive its tile, for example while m_mouseMoveLayer holds it. Dropping the object
// releases it, and index -1 makes drawLayer skip the layer.
void BRCollectionViewController::removeLayerPool()
{
    for (const ItemPtr& item : m_itemPool) {
        item->layer()->setRepresentedObject(Value());
        item->layer()->setRepresentedObjectIndex(-1);
    }
    m_itemPool.clear(); // each tile clears its layer's delegate and takes it out of the tree
}

// Unlike a layout pass, this reuses nothing and does not lay out again; the delegate hears about
// each tile while its layer still has its object and index.
void BRCollectionViewController::removeAllItemLayers()
{
    if (m_delegate) {
        for (const auto& [key, item] : m_itemIndex) {
            const auto& layer = item->layer();
            m_delegate->collectionViewWillRemoveItem(*this, layer->representedObject(), layer->representedObjectIndex());
        }
    }
    m_itemIndex.clear();
    m_itemPool.clear();
}

// --- scroll animation ---

void BRCollectionViewController::animatedScrollToNewOffset(double offset, double duration, int curve)
{
    // The old animation is stopped as replaced, so the delegate gets no end notice between the
    // two. The new one starts from the current offset, wherever the old one had got to.
    stopScrollAnimation(true);
    auto animation = std::make_shared<ScrollAnimation>(duration, curve, m_scrollTarget, QStringLiteral("scrollOffset"),
                                                       m_scrollOffset, offset, true);
    // Owner and member are set before the start, so that even an animation that ends at once is
    // recognised by scrollAnimationDidEnd.
    animation->owner = this;
    m_scrollAnimation = animation;
    animation->startAnimation();
}

void BRCollectionViewController::scrollAnimationDidEnd(ScrollAnimation& animation)
{
    // An animation that has since been replaced must not end the current one.
    if (m_scrollAnimation.get() != &animation) return;
    m_scrollAnimation->owner = nullptr;
    // Released before the delegate is told, so isScrolling already answers false and the delegate
    // may start another animation from the call.
    m_scrollAnimation.reset();
    if (m_delegate) m_delegate->collectionViewDidEndScrolling(*this);
}

void BRCollectionViewController::stopScrollAnimation(bool replaced)
{
    if (!m_scrollAnimation) return;
    // The local reference keeps the animation alive through the stop while the member is already
    // empty. With its owner cleared it cannot report an end itself, so the delegate is told at
    // most once, below.
    const std::shared_ptr<ScrollAnimation> animation = std::move(m_scrollAnimation);
    animation->owner = nullptr;
    animation->stopAnimation();
    if (!replaced && m_delegate) m_delegate->collectionViewDidEndScrolling(*this);
}

// --- drawing ---

void BRCollectionViewController::drawLayer(Layer& layer, GraphicsContext& context)
{
    // One delegate serves all layers, so the layer's identity, or its type for tiles, selects what
    // is drawn.
    if (&layer == m_containerLayer.get()) {
        if (m_drawsBackground)
            context.drawGradientInRect(Gradient(BRColors::lightViewBackgroundGradientStartColor(),
                                                BRColors::lightViewBackgroundGradientEndColor()),
                                       layer.bounds(), 270);
    } else if (&layer == m_scrollerLayer.get()) {
        const Rect track = scrollerRect();
        BRDrawScrollbar(context, m_scrollerState, track, scrollerThumbRectForScrollerRect(track));
    } else if (&layer == m_topFadeLayer.get() || &layer == m_bottomFadeLayer.get()) {
        drawFadeLayerInRect(context, layer.bounds(), &layer == m_topFadeLayer.get());
    } else if (auto* tile = dynamic_cast<BRCollectionItemLayer*>(&layer)) {
        // Counts each request to draw, including those that return below without drawing.
        tile->setDrawCounter(tile->drawCounter() + 1);
        const int index = tile->representedObjectIndex();
        const Value objects = arrangedObjects();
        // The bound list may have become shorter since the last layout, for example between
        // beginChangingContent and finishedChangingContent, so the stored index is checked against
        // the current list.
        if (!m_delegate || index < 0 || size_t(index) >= objects.toArray().size()) return;
        m_delegate->collectionViewNeedsDisplayOfItem(*this, objects.toArray()[size_t(index)], index, *tile, context,
                                                     isSelectedIndex(index));
    }
}

// A null animation inside the optional is an answer, no animation, so redrawn contents appear at
// once. nullopt gives no answer and leaves the choice to the layer; this includes the contents of
// the fade layers.
std::optional<BasicAnimationPtr> BRCollectionViewController::actionForLayer(Layer& layer, const QString& key)
{
    if (key == LayerKeys::contents &&
        (&layer == m_containerLayer.get() || &layer == m_scrollerLayer.get() ||
         dynamic_cast<BRCollectionItemLayer*>(&layer)))
        return BasicAnimationPtr();
    return std::nullopt;
}

// Asks the bound object and not m_currentSelectionIndexes, so a tile is drawn with the selection
// as it stands at that moment.
bool BRCollectionViewController::isSelectedIndex(int index) const { return selectionIndexes().contains(index); }
