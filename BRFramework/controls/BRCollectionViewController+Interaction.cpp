// Selection, keys, pointer, scrolling, the own scroll bar and the edge fades of the collection grid.
#include "BRFramework/BRNumbers.h"
#include "BRFramework/controls/BRValueAnimation.h"
#include "BRFramework/controls/BRCollectionViewController.h"
#include "platform/foundation/values/Log.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Shadow.h"
#include "platform/layers/Transaction.h"

#include <cmath>

using namespace platform;

namespace {

// Paging of a held scroll-bar click: first repeat, then the rhythm.
constexpr double kGridPagingFirstDelay = 0.45;
constexpr double kGridPagingRepeatDelay = 0.07;
// Duration of a scroll that starts from rest.
constexpr double kGridScrollDuration = 0.1;
// Used when a scroll animation already runs or a held click is paging, so that quick repeats do
// not lag behind.
constexpr double kGridQuickScrollDuration = 0.05;
constexpr double kGridRubberBandMaximum = 75.0;

} // namespace

// --- selection ---

void BRCollectionViewController::updateItemSelection()
{
    // Works on a copy: indexes past the end are dropped here but not written back to the bound
    // object.
    IndexSet selection = selectionIndexes();
    const Value objectsValue = arrangedObjects();
    const ValueArray& objects = objectsValue.toArray();
    if (selection.removeIndexesFrom(int(objects.size())))
        BR_LOG("BRCollectionView: Selection contained invalid indexes, removed");

    // Tiles whose selected state changed redraw.
    auto redraw = [&](int index) {
        // The old selection may still hold indexes from a longer array, so the size is checked
        // before the lookup.
        if (size_t(index) < objects.size()) setNeedsDisplayItemLayer(objects[size_t(index)]);
    };
    // The two loops together visit just the indexes that are in one of the sets but not in both;
    // tiles that stay selected are not redrawn.
    for (int i : selection)
        if (!m_currentSelectionIndexes.contains(i)) redraw(i);
    for (int i : m_currentSelectionIndexes)
        if (!selection.contains(i)) redraw(i);

    m_currentSelectionIndexes = selection;
    if (!selection.isEmpty()) ensureVisibilityOfNearestItemInIndexes(selection);
}

// Builds the new selection and writes it to the bound object. It leaves m_currentSelectionIndexes
// alone; updateItemSelection takes the new value over from the binding. NotFound as index asks for
// an empty selection.
void BRCollectionViewController::setSelectionIndex(int index, bool add, int fillFromIndex)
{
    IndexSet selection;
    if (index == NotFound) {
        m_lastSelectionIndex = NotFound;
    } else {
        // Only here does the old selection survive. Toggle mode makes a plain click behave like an
        // adding one; without multiple selection, or without a binding, the index replaces
        // everything.
        if (m_supportsMultiSelection && (add || m_selectionToggleMode) && m_selection) {
            selection = m_currentSelectionIndexes;
            // Without a start for a range the index is toggled, so adding an index that is already
            // selected deselects it.
            if (fillFromIndex == NotFound) {
                if (selection.contains(index))
                    selection.remove(index);
                else
                    selection.insert(index);
            } else {
                selection.insertRange(index, fillFromIndex);
            }
        } else {
            selection.insert(index);
        }
        // A range extension keeps its anchor.
        if (!(add && fillFromIndex != NotFound)) m_lastSelectionIndex = index;
    }
    // Where a selection is required, an empty result is dropped and the bound value stays as it
    // was.
    if (m_requiresSelection && selection.isEmpty()) return;
    if (m_selection) m_selection.object->setValueForKeyPath(selection.toValue(), m_selection.keyPath);
}

// A range starts at the index chosen last. If there is none, NotFound is passed on and the call
// toggles the single index instead.
void BRCollectionViewController::setSelectionIndexAddingRange(int index, bool add, bool addRange)
{
    setSelectionIndex(index, add, add && addRange ? m_lastSelectionIndex : NotFound);
}

// Refuses indexes outside the array, so callers may pass count - 1 for an empty collection. True
// means that the index was valid, not that the selection changed.
bool BRCollectionViewController::setSelectionAndScrollToIndex(int index, bool add, bool addRange)
{
    if (index == NotFound || index < 0 || size_t(index) >= arrangedObjects().toArray().size()) return false;
    ensureVisibilityOfItemWithIndex(index);
    setSelectionIndexAddingRange(index, add, addRange);
    return true;
}

// Moves by delta items but keeps the column, and gives NotFound when the move would stay in the
// same row. With 4 columns filled row by row, index 5 and delta -8 clamp to 0, whose column is 0,
// and the last line turns that into 1, the item in column 1 of the first row. Downwards the final
// clamp picks the last item if the last row is too short: with 10 items, 7 plus 4 ends at 9.
int BRCollectionViewController::indexForItemInSeparateRow(int index, int delta) const
{
    const int count = int(arrangedObjects().toArray().size());
    if (count == 0) return NotFound;
    const int e = std::clamp(index + delta, 0, count - 1);
    if (rowForIndex(e) == rowForIndex(index)) return NotFound;
    if (columnForIndex(e) == columnForIndex(index)) return e;
    return std::clamp(columnForIndex(index) + e - columnForIndex(e), 0, count - 1);
}

bool BRCollectionViewController::setSelectionByRowDelta(int rowDelta, int columnDelta, bool add)
{
    const int count = int(arrangedObjects().toArray().size());
    const IndexSet& selection = m_currentSelectionIndexes;
    int target = NotFound;
    // With nothing selected, a backward move starts at the last item and a forward move at the
    // first.
    if (selection.isEmpty()) {
        if (count > 0 && rowDelta + columnDelta < 0) target = count - 1;
        if (count > 0 && rowDelta + columnDelta > 0) target = 0;
    } else if (rowDelta < 0) {
        // Upward and leftward moves start at the first selected index, downward and rightward ones
        // at the last, so a multiple selection is left at the side the key points to.
        target = indexForItemInSeparateRow(selection.first(), rowDelta * m_columns);
    } else if (rowDelta > 0) {
        target = indexForItemInSeparateRow(selection.last(), rowDelta * m_columns);
    } else if (columnDelta < 0) {
        // Sideways moves are not clamped: at either end of the array the target stays NotFound and
        // the method returns false.
        if (selection.first() + columnDelta >= 0) target = selection.first() + columnDelta;
    } else if (columnDelta > 0) {
        if (selection.last() + columnDelta < count) target = selection.last() + columnDelta;
    }
    if (target == NotFound) return false;
    return setSelectionAndScrollToIndex(std::max(target, 0), add, add);
}

void BRCollectionViewController::selectItemAtPoint(Point point)
{
    auto* layer = dynamic_cast<BRCollectionItemLayer*>(layerAtPoint(point));
    if (!layer) return;
    const int index = layer->representedObjectIndex();
    // An item that is already selected keeps the whole selection, so a multiple selection
    // survives. The delegate hears of the item in both cases.
    if (!isSelectedIndex(index)) setSelectionAndScrollToIndex(index, false, false);
    if (m_delegate) m_delegate->collectionViewDidSelectItem(*this, layer->representedObject(), *layer, true);
}

// --- scrolling ---

void BRCollectionViewController::setScrollOffset(double offset)
{
    if (offset == m_scrollOffset) return; // a NaN never compares equal, so it is stored
    m_scrollOffset = offset;
    distributeItemsAndPositionLayers();
    m_scrollerLayer->setNeedsDisplay();
}

void BRCollectionViewController::setScrollOffsetMax(double max)
{
    if (max == m_scrollOffsetMax) return;
    m_scrollOffsetMax = max;
    m_scrollerLayer->setNeedsDisplay();
}

void BRCollectionViewController::updateScroller()
{
    // The range is the height that does not fit: 1000 points of content in a view of 400 give 600,
    // and an offset of 700 is then pulled back to 600. Content that fits gives 0.
    const double max = std::max(0.0, totalHeightNeeded() - itemsContentRect().height());
    if (m_scrollOffset > max) setScrollOffset(max);
    setScrollOffsetMax(max);
}

double BRCollectionViewController::limitScrollOffset(double offset) const
{
    // Rounding comes before the clamp, so a fractional maximum can still be reached exactly: with
    // 100.4 as the maximum, 100.6 becomes 101 and then 100.4.
    return std::clamp(std::round(offset), 0.0, m_scrollOffsetMax);
}

// Returns true only if the offset changed during the call. An animated scroll returns false, even
// though it has been started, and its goal is kept in m_scrollOffsetAnimatedTargetValue, where
// scrollerClickedAtPoint looks for it.
bool BRCollectionViewController::setScrollOffsetChecked(double offset, bool animated)
{
    const double target = limitScrollOffset(offset);
    if (target == m_scrollOffset) return false;
    bool moved = false;
    if (animated) {
        // A running animation towards the same target is left to finish instead of being started
        // anew.
        if (m_scrollAnimation && target == m_scrollOffsetAnimatedTargetValue) return false;
        const bool quick = m_scrollAnimation || m_repeatingScrollerPaging;
        animatedScrollToNewOffset(target, quick ? kGridQuickScrollDuration : kGridScrollDuration,
                                  FrameAnimation::EaseInOut);
    } else {
        setScrollOffset(target);
        moved = true;
    }
    m_scrollOffsetAnimatedTargetValue = target;
    return moved;
}

// Offsets within the range pass unchanged. Beyond an end only the overshoot goes through
// BRRubberBandOffset, and the result is added back to that end.
double BRCollectionViewController::rubberBandScrollOffset(double offset, double maximum) const
{
    if (offset > m_scrollOffsetMax)
        return m_scrollOffsetMax + BRRubberBandOffset(offset - m_scrollOffsetMax, maximum, 7 * maximum);
    if (offset < 0) return BRRubberBandOffset(offset, maximum, 7 * maximum);
    return offset;
}

bool BRCollectionViewController::setScrollOffsetCheckedUsingRubberBand(double offset, bool rubberBand)
{
    // Beyond the ends the limiting method is bypassed and the result is false even though the
    // offset was set.
    if (!rubberBand || (offset >= 0 && offset <= m_scrollOffsetMax)) return setScrollOffsetChecked(offset);
    setScrollOffset(rubberBandScrollOffset(offset, kGridRubberBandMaximum));
    return false;
}

void BRCollectionViewController::scrollByPageWithDirection(int direction)
{
    const double total = totalHeightNeeded();
    const double h = itemsContentRect().height();
    if (!(total > 0) || !(total > h)) return;
    // As a rule m_scrollOffsetMax equals total - h, so the step is one view height: 400 * 600 /
    // 600 gives 400. Direction 1 moves towards the end of the content, -1 towards its start; the
    // result is limited and animated.
    setScrollOffsetChecked(m_scrollOffset + direction * h * m_scrollOffsetMax / (total - h), true);
}

// Tells whether the item must be scrolled to and, only when it returns true, sets offset to the
// smallest scroll that shows it. The offset is not limited here; setScrollOffsetChecked does that.
bool BRCollectionViewController::isScrollingRequiredForItem(const Value& item, int index, double& offset) const
{
    const Rect r = itemsContentRect();
    const Value objectsValue = arrangedObjects();
    const ValueArray& objects = objectsValue.toArray();
    Value object = item;
    if (object.isNull() && index >= 0 && size_t(index) < objects.size()) object = objects[size_t(index)];
    // An item with a tile is measured by the tile's frame, which already reflects the current
    // offset. y grows upwards, so a tile below the lower edge raises the offset and one above the
    // upper edge lowers it.
    if (BRCollectionViewItem* tile = viewItemForItem(object)) {
        const Rect f = tile->layer()->frame();
        if (f.minY() >= r.minY() && f.maxY() <= r.maxY()) return false;
        offset = f.minY() < r.minY() ? m_scrollOffset + (r.minY() - f.minY()) : m_scrollOffset + (r.maxY() - f.maxY());
        return true;
    }
    // Without a tile the position is computed from the index, which is searched for by value if
    // the caller gave only the item.
    if (index == NotFound) {
        const auto found = std::find(objects.begin(), objects.end(), item);
        if (found == objects.end()) return false;
        index = int(found - objects.begin());
    }
    if (index < 0) return false;
    const double rowTop = rowForIndex(index) * (m_itemSize.height + m_itemSpacing.height);
    // A row above the view is aligned with its top, another one with its bottom. Row 5 with items
    // 100 high and a spacing of 10 starts at 550; from offset 0 in a view of 400 this gives 550 +
    // 100 - 400 = 250.
    offset = rowTop < m_scrollOffset ? rowTop : rowTop + m_itemSize.height - r.height();
    return true;
}

void BRCollectionViewController::ensureVisibilityOfItemWithIndex(int index)
{
    double offset = 0.0;
    if (isScrollingRequiredForItem(Value(), index, offset)) setScrollOffsetChecked(offset, true);
}

void BRCollectionViewController::ensureVisibilityOfNearestItemInIndexes(const IndexSet& indexes)
{
    std::optional<double> nearest;
    for (int index : indexes) {
        double offset = 0.0;
        // One item of the set that is fully visible is enough, and nothing scrolls then.
        if (!isScrollingRequiredForItem(Value(), index, offset)) return;
        // Otherwise the shortest way wins: from offset 300, the candidates 250 and 900 lead to
        // 250.
        if (!nearest || std::abs(offset - m_scrollOffset) < std::abs(*nearest - m_scrollOffset)) nearest = offset;
    }
    if (nearest) setScrollOffsetChecked(*nearest, true);
}

bool BRCollectionViewController::needsBounceBackAfterScroll() const
{
    return m_scrollOffset < 0 || m_scrollOffset > m_scrollOffsetMax;
}

// Returns whether an animation was started, so false means that the offset was already within its
// range.
bool BRCollectionViewController::bounceContentBackToValidOffsetWithDuration(double duration)
{
    if (m_scrollOffset < 0) {
        animatedScrollToNewOffset(0, duration, FrameAnimation::EaseOut);
        return true;
    }
    if (m_scrollOffset > m_scrollOffsetMax) {
        animatedScrollToNewOffset(m_scrollOffsetMax, duration, FrameAnimation::EaseOut);
        return true;
    }
    return false;
}

// Moving the pointer upwards raises the offset, so the content follows the pointer. The reference
// point moves on only when the offset was really changed within the range.
void BRCollectionViewController::contentDraggedToPoint(Point point)
{
    if (setScrollOffsetCheckedUsingRubberBand(m_scrollOffset - (m_scrollerClickedPoint.y - point.y), true))
        m_scrollerClickedPoint = point;
    // mouseUp reads this flag: it then reports the end of scrolling instead of a mouse-up on the
    // tile.
    m_isDraggingItems = true;
}

// --- scroll bar ---

void BRCollectionViewController::updateScrollerFrameForFrame(const Rect& frame)
{
    m_scrollerLayer->setAnchorPoint({0, 0});
    m_scrollerLayer->setFrame(Rect(frame.width() - scrollBarWidth(), 0, scrollBarWidth(), frame.height()));
}

Rect BRCollectionViewController::scrollerRectForLayerBounds(const Rect& bounds) const
{
    const Rect r = bounds.insetBy(2, 1);
    const BRCollectionSpacing& s = m_scrollerSpacing;
    // The origin takes the bottom spacing because y grows upwards.
    return Rect(r.minX() + s.left, r.minY() + s.bottom, r.width() - (s.left + s.right), r.height() - (s.top + s.bottom));
}

Rect BRCollectionViewController::scrollerRect() const { return scrollerRectForLayerBounds(m_scrollerLayer->bounds()); }

// The thumb for a given offset, or an empty rectangle if the content fits, which callers test for.
// Offset 0 puts it at the upper end of the track. For a track of 400 starting at 0, a content of
// 1000 and a view of 400 the thumb is 160 high; offset 300 of 600 places it at 0.5 * 240 = 120.
Rect BRCollectionViewController::scrollerThumbRectForScrollerRect(const Rect& track, double offset) const
{
    const double total = totalHeightNeeded();
    const double h = itemsContentRect().height();
    if (!(total > h)) return Rect();
    // The thumb never gets lower than 20 points, however long the content is.
    const double thumbHeight = std::max(20.0, h / total * track.height());
    const double y = m_scrollOffsetMax > 0
                         ? track.minY() + (1.0 - offset / m_scrollOffsetMax) * (track.height() - thumbHeight)
                         : track.minY();
    return Rect(track.minX(), y, track.width(), thumbHeight);
}

Rect BRCollectionViewController::scrollerThumbRectForScrollerRect(const Rect& track) const
{
    return scrollerThumbRectForScrollerRect(track, m_scrollOffset);
}

// The states used here are 0 for idle, 1 for the pointer over the bar and 2 for a held thumb, in
// which drags move the content.
void BRCollectionViewController::setScrollerState(int state)
{
    if (state == m_scrollerState) return;
    m_scrollerState = state;
    m_scrollerLayer->setNeedsDisplay();
}

// Handles the first click and, through repeatScrollerPaging, each repeat of a held one. A click on
// the thumb starts a drag; one beside it pages towards the pointer until the thumb arrives there.
void BRCollectionViewController::scrollerClickedAtPoint(Point point)
{
    m_scrollerClickedPoint = point;
    const Rect track = scrollerRect();
    const Rect thumb = scrollerThumbRectForScrollerRect(track);
    if (thumb.contains(point)) {
        m_repeatingScrollerPaging = false;
        setScrollerState(2);
        return;
    }
    // A content shorter than the view has no thumb and nothing to page.
    if (thumb == Rect()) return;
    // y grows upwards, so a click below the thumb pages towards the end of the content.
    scrollByPageWithDirection(point.y < thumb.minY() ? 1 : -1);
    // The page scroll is animated and has barely begun, so the thumb is tested where it will come
    // to rest. If it lands under the pointer, paging ends and the click becomes a drag.
    if (scrollerThumbRectForScrollerRect(track, m_scrollOffsetAnimatedTargetValue).contains(point)) {
        setScrollerState(2);
        m_repeatingScrollerPaging = false;
        return;
    }
    // The flag is still false on the first click, which selects the longer delay; it must be read
    // before the next line sets it.
    const double delay = m_repeatingScrollerPaging ? kGridPagingRepeatDelay : kGridPagingFirstDelay;
    m_repeatingScrollerPaging = true;
    // Cancelling first leaves at most one repeat pending.
    m_pagingRepeat.cancel();
    m_pagingRepeat = MainQueue::after(delay, [this] { repeatScrollerPaging(); });
}

void BRCollectionViewController::repeatScrollerPaging()
{
    // Clicks again at the point stored now; a repeat that fires after paging was ended does
    // nothing.
    if (m_repeatingScrollerPaging) scrollerClickedAtPoint(m_scrollerClickedPoint);
}

void BRCollectionViewController::stopScrollerPagingRepeat()
{
    m_repeatingScrollerPaging = false;
    m_pagingRepeat.cancel();
    m_pagingRepeat = {};
}

void BRCollectionViewController::scrollerDraggedToPoint(Point point)
{
    const Rect track = scrollerRect();
    // Above and below the track the thumb stays put, and the stored point keeps its last value.
    if (point.y < track.minY() || point.y > track.maxY()) return;
    const Rect thumb = scrollerThumbRectForScrollerRect(track);
    const double dy = m_scrollerClickedPoint.y - point.y;
    const double range = track.height() - thumb.height();
    // The free part of the track stands for the whole scroll range: with 240 free points and a
    // maximum of 600, one point moves the content by 2.5. Offsets are rounded, so a drag of 0.1
    // may change nothing; the stored point then stays and small movements add up instead of
    // getting lost.
    if (range > 0 && setScrollOffsetChecked(m_scrollOffset + dy * m_scrollOffsetMax / range))
        m_scrollerClickedPoint = point;
    m_isDraggingItems = true;
}

void BRCollectionViewController::setScrollBarFaded(bool faded)
{
    Transaction::begin();
    Transaction::setAnimationDuration(0.5);
    m_scrollerLayer->setOpacity(faded ? 0.0 : 1.0);
    Transaction::commit();
}

// updateFadeFramesForFrame does both jobs, adding the layers or taking them out, so the flag must
// be set before the call.
void BRCollectionViewController::setShowsFadeLayers(bool shows)
{
    if (shows == m_showsFadeLayers) return;
    m_showsFadeLayers = shows;
    updateFadeFramesForFrame(m_containerLayer->bounds());
}

void BRCollectionViewController::setFadesScrollBar(bool fades)
{
    if (fades == m_fadesScrollBar) return;
    m_fadesScrollBar = fades;
    QuietTransaction quiet;
    m_scrollerLayer->setOpacity(fades ? 0.0 : 1.0);
}

// --- fades ---

void BRCollectionViewController::updateFadeFramesForFrame(const Rect& frame)
{
    if (!m_showsFadeLayers) {
        m_topFadeLayer->removeFromSuperlayer();
        m_bottomFadeLayer->removeFromSuperlayer();
        return;
    }
    const double w = frame.width(), h = frame.height();
    m_topFadeLayer->setAnchorPoint({0, 0});
    m_bottomFadeLayer->setAnchorPoint({0, 0});
    // Both layers are 12 high and centred on an edge of the container, half inside and half
    // outside, and leave the scroll bar free.
    m_topFadeLayer->setFrame(Rect(0, h - 6, w - scrollBarWidth(), 12));
    m_bottomFadeLayer->setFrame(Rect(0, -6, w - scrollBarWidth(), 12));
    for (const LayerPtr& fade : {m_topFadeLayer, m_bottomFadeLayer}) {
        // Layers already in place only get their new frames; the contents scale is copied just
        // when a layer is added.
        if (fade->superlayer()) continue;
        fade->setContentsScale(m_containerLayer->contentsScale());
        m_containerLayer->addSublayer(fade);
    }
}

// Draws a shadow that falls inwards from the container's edge. The shape casting it lies outside
// the edge and is clipped away, so only its shadow and half of the outline show.
void BRCollectionViewController::drawFadeLayerInRect(GraphicsContext& context, const Rect& rect, bool top) const
{
    const double x = rect.minX(), y = rect.minY(), w = rect.width(), h = rect.height();
    const double m = std::min(m_contentSpacing.left, m_contentSpacing.right);
    const double s = top ? 1.0 : -1.0;
    // The line begins and ends 3 points from the layer's outer side of the content and bends to
    // the middle, at 6, over the width m. For the top it runs from 3 up to 6, for the bottom from
    // 9 down to 6; in both cases 6 is the container's edge.
    const double b = top ? 3.0 : h - 3.0;
    const Point p0{x, y + b};
    const Point p1{x + m, p0.y + 3 * s};
    const Point p2{x + w - m, p1.y};
    const Point p3{x + w, p0.y};
    const double q = p0.y + 0.9999 * s;

    auto edge = [&](BezierPath& path) {
        path.moveTo(p0);
        path.curveTo(p1, {p0.x, q}, {p1.x - m / 2, p1.y});
        path.lineTo(p2);
        path.curveTo(p3, {p2.x + m / 2, p2.y}, {p3.x, q});
    };
    // The outer path closes along the layer's outer edge, the inner one along the opposite edge.
    const double outerY = top ? rect.maxY() : rect.minY();
    const double innerY = top ? rect.minY() : rect.maxY();
    BezierPath outer, inner;
    edge(outer);
    outer.lineTo({p3.x, outerY});
    outer.lineTo({p0.x, outerY});
    outer.closePath();
    edge(inner);
    inner.lineTo({p3.x, innerY});
    inner.lineTo({p0.x, innerY});
    inner.closePath();

    GraphicsStateSaver saver(context);
    // The clip has to be set before anything is drawn, or the filled outer shape itself would
    // appear.
    context.clipToPath(inner);
    context.setStrokeColor(Color::calibratedWhite(0.0, 0.5));
    context.setLineWidth(1.0);
    context.stroke(outer);
    // Set after the stroke, so that only the fill casts a shadow. The offset points into the
    // content: down at the top, up at the bottom.
    context.setShadow(Shadow{Size(0, top ? -1.0 : 1.0), 3.0, Color::calibratedWhite(0.4, 0.5)});
    context.setFillColor(Color::calibratedWhite(0.4, 0.5));
    context.fill(outer);
}

// --- input ---

Point BRCollectionViewController::pointInLayer(Point point, const Layer& layer) const
{
    return layer.convertPointFromLayer(point, m_containerLayer.get());
}

Layer* BRCollectionViewController::layerAtPoint(Point point) const
{
    // The scroll bar comes before the tiles and wins where they overlap, but only within its
    // track; in the margin around the track the tiles are still tried.
    if (m_scrollerLayer->frame().contains(point) && scrollerRect().contains(pointInLayer(point, *m_scrollerLayer)))
        return m_scrollerLayer.get();
    for (const auto& [key, item] : m_itemIndex)
        if (item->layer()->frame().contains(point)) return item->layer().get();
    return nullptr;
}

// Remembers the tile under the pointer and tells the delegate when the pointer has left the
// previous one.
void BRCollectionViewController::setMouseMoveLayer(std::shared_ptr<BRCollectionItemLayer> layer)
{
    if (layer == m_mouseMoveLayer) return;
    // The member is replaced before the delegate is called, so a callback that comes back here
    // sees the new tile, and the local pointer keeps the old one alive meanwhile. A tile that no
    // longer stands for an object is not reported.
    const std::shared_ptr<BRCollectionItemLayer> previous = std::move(m_mouseMoveLayer);
    m_mouseMoveLayer = std::move(layer);
    if (previous && m_delegate && previous->representedObjectIndex() != -1 && !previous->representedObject().isNull())
        m_delegate->collectionViewMouseMovedAway(*this, previous->representedObject(),
                                                 previous->representedObjectIndex(), *previous,
                                                 isSelectedIndex(previous->representedObjectIndex()));
}

bool BRCollectionViewController::handleEvent(const InputEvent& event)
{
    switch (event.type) {
    case InputEventType::MouseDown:
        // Other buttons are left to the caller on mouse-down only; the other mouse events are
        // taken whatever the button.
        if (event.button != MouseButton::Left) return false;
        mouseDown(event);
        return true;
    case InputEventType::MouseDragged: mouseDragged(event); return true;
    case InputEventType::MouseUp: mouseUp(event); return true;
    case InputEventType::MouseMoved: mouseMoved(event); return true;
    case InputEventType::MouseEntered: mouseEntered(); return true;
    case InputEventType::MouseExited: mouseExited(); return true;
    case InputEventType::ScrollWheel: scrollWheel(event); return true;
    case InputEventType::KeyDown: return keyDown(event);
    default: return false;
    }
}

bool BRCollectionViewController::focusIn(FocusReason)
{
    m_containerLayer->setNeedsDisplay();
    return true;
}

void BRCollectionViewController::focusLost() { m_containerLayer->setNeedsDisplay(); }

void BRCollectionViewController::mouseDown(const InputEvent& event)
{
    Layer* hit = layerAtPoint(event.location);
    // The hit layer is held until mouseUp, so the whole gesture belongs to the layer where it
    // began.
    m_clickedLayer = hit ? hit->shared_from_this() : nullptr;
    if (auto* tile = dynamic_cast<BRCollectionItemLayer*>(hit)) {
        // A second owner, since the calls below reach the delegate and the binding, which may
        // cause m_clickedLayer to be replaced.
        const auto keep = std::static_pointer_cast<BRCollectionItemLayer>(m_clickedLayer);
        const bool shift = event.hasModifier(ModifierShift);
        // Shift extends a range from the index chosen last, Command toggles a single item.
        setSelectionAndScrollToIndex(tile->representedObjectIndex(), shift || event.hasModifier(ModifierCommand), shift);
        // Read again, because selecting can scroll and give the tile another index.
        const int index = tile->representedObjectIndex();
        if (m_delegate && index >= 0)
            m_delegate->collectionViewMouseDown(*this, event, pointInLayer(event.location, *tile),
                                                tile->representedObject(), index, *tile, isSelectedIndex(index));
    } else if (hit == m_scrollerLayer.get()) {
        scrollerClickedAtPoint(pointInLayer(event.location, *m_scrollerLayer));
    } else {
        clearSelection();
    }
    m_isDraggingItems = false;
}

void BRCollectionViewController::mouseDragged(const InputEvent& event)
{
    if (m_clickedLayer == m_scrollerLayer) {
        const Point p = pointInLayer(event.location, *m_scrollerLayer);
        // With the thumb held the content scrolls; during paging only the stored point follows the
        // pointer, and the repeats use it.
        if (m_scrollerState == 2)
            scrollerDraggedToPoint(p);
        else
            scrollerClickedPointUpdatedToPoint(p);
        return;
    }
    const auto tile = std::dynamic_pointer_cast<BRCollectionItemLayer>(m_clickedLayer);
    if (!tile) return;
    const int index = tile->representedObjectIndex();
    // The objects may have changed since mouse-down, so the tile's index is checked again.
    if (index < 0 || size_t(index) >= arrangedObjects().toArray().size()) return;
    setMouseMoveLayer(tile);
    if (m_delegate)
        m_delegate->collectionViewMouseDragged(*this, event, pointInLayer(event.location, *tile),
                                               tile->representedObject(), index, *tile, isSelectedIndex(index));
}

void BRCollectionViewController::mouseUp(const InputEvent& event)
{
    if (m_scrollerState != 0) {
        setScrollerState(layerAtPoint(event.location) == m_scrollerLayer.get() ? 1 : 0);
        m_scrollerClickedPoint = Point();
        // A release outside the container fades the bar here, because mouseExited leaves it
        // visible while the thumb is held.
        if (!m_containerLayer->bounds().contains(event.location) && m_fadesScrollBar) setScrollBarFaded(true);
    }
    // Ends paging whatever the scroll bar's state, since a click beside the thumb does not set
    // one.
    if (m_repeatingScrollerPaging) stopScrollerPagingRepeat();
    const auto tile = std::dynamic_pointer_cast<BRCollectionItemLayer>(m_clickedLayer);
    // After a drag that scrolled, the tile gets no mouse-up; the delegate is told below that
    // scrolling ended.
    if (tile && tile->representedObjectIndex() >= 0 && !m_isDraggingItems && m_delegate) {
        const int index = tile->representedObjectIndex();
        m_delegate->collectionViewMouseUp(*this, event, pointInLayer(event.location, *tile), tile->representedObject(),
                                          index, *tile, isSelectedIndex(index));
    }
    m_clickedLayer.reset();
    if (m_isDraggingItems) {
        m_isDraggingItems = false;
        if (m_delegate) m_delegate->collectionViewDidEndScrolling(*this);
    }
}

void BRCollectionViewController::mouseMoved(const InputEvent& event)
{
    Layer* hit = layerAtPoint(event.location);
    if (auto* tile = dynamic_cast<BRCollectionItemLayer*>(hit)) {
        auto shared = std::static_pointer_cast<BRCollectionItemLayer>(tile->shared_from_this());
        setMouseMoveLayer(shared);
        const int index = tile->representedObjectIndex();
        if (m_delegate && index >= 0)
            m_delegate->collectionViewMouseMoved(*this, event, pointInLayer(event.location, *tile),
                                                 tile->representedObject(), index, *tile, isSelectedIndex(index));
        return;
    }
    setScrollerState(hit == m_scrollerLayer.get() ? 1 : 0);
    setMouseMoveLayer(nullptr);
}

void BRCollectionViewController::mouseEntered()
{
    if (m_fadesScrollBar) setScrollBarFaded(false);
}

void BRCollectionViewController::mouseExited()
{
    setMouseMoveLayer(nullptr);
    // While the bar is in use the fade is left to mouseUp.
    if (m_fadesScrollBar && m_scrollerState == 0) setScrollBarFaded(true);
}

void BRCollectionViewController::scrollWheel(const InputEvent& event)
{
    double amount = 0.0;
    bool animated = false;
    if (event.hasPreciseScrollingDeltas) {
        amount = event.scrollingDeltaY;
    } else {
        // Notches come from mouse wheels: the further a turn, the more it carries.
        amount = event.scrollingDeltaY * 10.0;
        // One notch of 1 gives 10 and then about 20 points, while 3 gives 30 and then about 83,
        // more than three times as much. The power is taken of the absolute value because a
        // negative base with a fractional exponent gives NaN; copysign restores the direction.
        amount = std::copysign(std::pow(std::abs(amount), 1.3), amount);
        // Tiny steps are applied at once, larger ones are animated.
        animated = std::abs(amount) > 4.0;
    }
    // A positive delta lowers the offset and so moves towards the start of the content.
    setScrollOffsetChecked(m_scrollOffset - amount, animated);
}

// The result tells whether the key was used. Keys that cannot move the selection, such as the left
// arrow on the first item, return false.
bool BRCollectionViewController::keyDown(const InputEvent& event)
{
    if (event.charactersIgnoringModifiers.isEmpty()) return true;
    const char16_t key = event.keyCharacter();
    if (key == 0) return false;
    const bool add = event.hasModifier(ModifierShift);
    const bool pad = event.hasModifier(ModifierNumericPad);
    const int count = int(arrangedObjects().toArray().size());
    switch (key) {
    // Arrows count only with the numeric pad flag, which arrow keys carry in Cocoa events; the
    // remaining keys count only without it. Shift extends the selection from the index chosen
    // last.
    case FunctionKey::UpArrow: return pad && setSelectionByRowDelta(-1, 0, add);
    case FunctionKey::DownArrow: return pad && setSelectionByRowDelta(1, 0, add);
    case FunctionKey::LeftArrow: return pad && setSelectionByRowDelta(0, -1, add);
    case FunctionKey::RightArrow: return pad && setSelectionByRowDelta(0, 1, add);
    case FunctionKey::Home: return !pad && setSelectionAndScrollToIndex(0, add, add);
    case FunctionKey::End: return !pad && setSelectionAndScrollToIndex(count - 1, add, add);
    // A page is the number of visible rows, and indexForItemInSeparateRow clamps it at the ends
    // while keeping the column.
    case FunctionKey::PageUp: return !pad && setSelectionByRowDelta(-m_visibleRows, 0, add);
    case FunctionKey::PageDown: return !pad && setSelectionByRowDelta(m_visibleRows, 0, add);
    case u' ':
        if (pad) return false;
        // Space scrolls without touching the selection, backwards with Shift, and counts as used
        // even if there is nothing to scroll.
        scrollByPageWithDirection(add ? -1 : 1);
        return true;
    default: return false;
    }
}
