/*
 * Turns the drag of a series over the chart into feedback and, on the drop, into a relocation that
 * runs later. While the drag moves, either a gap opens between areas or a placeholder button shows
 * in the area under the pointer. The drop itself moves nothing: it only stores a command in
 * m_draggingCommand. When the drag ends, a queued task takes that command, checks it against the
 * tree as it then stands and moves the series. Feedback and drop ask the same rule about insert
 * positions, so a gap opens only where a drop would be taken.
 */
#include "BRFramework/chart/BRChartMainArea.h"

#include "platform/foundation/dispatch/MainQueue.h"

#include <algorithm>

using namespace platform;

namespace {

// Consecutive dragging updates on one division before its gap opens: the gap needs movement, not
// only presence, so a button held still over a division opens nothing.
constexpr int64_t kUpdatesBeforeGap = 3;

} // namespace

BRChartSeriesPtr BRChartMainArea::draggedSeriesFromInfo(const BRChartDraggingInfo& info) const
{
    // The drag carries a position in m_data, not the series itself. With three series, 0 to 2 name
    // one; -1 or 3 gives null, which the callers treat as a drag they cannot accept.
    const int64_t index = decodeDragData(info.data);
    if (index < 0 || index >= int64_t(m_data.size())) return nullptr;
    return m_data[size_t(index)];
}

bool BRChartMainArea::allowRelocationOfSeries(const BRChartSeries* series, const BRChartArea* target, int64_t index)
{
    BRChartArea* leaf = areaContainingSeries(series);
    if (!leaf || !target) return false;
    // A leaf with several series can give one up anywhere, since the rest stay behind. The tests
    // below concern a leaf that the move would empty.
    if (leaf->displayControllers().size() > 1) return true;
    BRChartArea* parent = leaf->superArea();
    if (!parent) return true;
    const int64_t own = parent->indexOfArea(leaf);
    // Inserting directly before or after the leaf puts it back where it was. For a leaf at 1,
    // positions 1 and 2 change nothing, while 0 and 3 move it.
    if (target == parent) return index != own && index != own + 1;
    // The same holds one level up: a column whose only leaf moves out would vanish, so a new
    // column directly beside it gives the same picture.
    if (parent->areas().size() > 1 || target != this) return true;
    const int64_t column = indexOfArea(parent);
    return index != column && index != column + 1;
}

// Returns true only while a gap is open. In the other cases it closes gaps and leaves at most one
// placeholder button showing.
bool BRChartMainArea::showDragFeedback(const BRChartDraggingInfo& info)
{
    const Point at = info.location;
    if (!Rect(Point(), frame().size).contains(at)) return false;
    setCursor(Cursor::Arrow);
    const BRChartSeriesPtr series = draggedSeriesFromInfo(info);
    int64_t index = -1;
    BRChartArea* target = areaForSubareaInsertDivisionNearPoint(at, &index);
    if (series && target && allowRelocationOfSeries(series.get(), target, index)) {
        if (target == lastTargetSuperArea()) {
            // The old count is compared before it grows. The first update on a target sets 1, the
            // second and third compare 1 and 2, and the fourth compares 3 and opens the gap.
            if (m_lastTargetSuperAreaHitCounter++ >= kUpdatesBeforeGap) {
                target->makeRoomForDragAreaAtIndex(index);
                resetAreaPositionsExceptInSuperArea(target);
                hidePlaceHolderButtonExceptInArea(nullptr);
                return true;
            }
        } else {
            m_lastTargetSuperAreaHitCounter = 1;
        }
        setLastTargetSuperArea(target);
    } else {
        setLastTargetSuperArea(nullptr);
        m_lastTargetSuperAreaHitCounter = 0;
    }
    resetAreaPositions();
    Point converted;
    BRChartArea* area = areaAndConvertedPointForViewPoint(at, &converted);
    // The area that holds the dragged button offers no placeholder. Without a series the area is
    // dropped too, which keeps the dereference below valid.
    if (area && (!series || area == areaWithDraggedButton())) area = nullptr;
    if (area) area->showPlaceHolderButtonForSeries(*series);
    hidePlaceHolderButtonExceptInArea(area);
    return false;
}

void BRChartMainArea::hideDragFeedback()
{
    setLastTargetSuperArea(nullptr);
    m_lastTargetSuperAreaHitCounter = 0;
    resetAreaPositions();
    hidePlaceHolderButtonExceptInArea(nullptr);
}

BRChartDragOperation BRChartMainArea::draggingEntered(const BRChartDraggingInfo& info)
{
    return draggingEnteredOrUpdated(info);
}

BRChartDragOperation BRChartMainArea::draggingUpdated(const BRChartDraggingInfo& info)
{
    return draggingEnteredOrUpdated(info);
}

BRChartDragOperation BRChartMainArea::draggingEnteredOrUpdated(const BRChartDraggingInfo& info)
{
    // Feedback comes first because an open gap accepts the drop even over the area the series came
    // from.
    if (showDragFeedback(info)) return BRChartDragOperation::Move;
    // A drag that names no series of this chart would be refused on the drop: it is refused now.
    if (!draggedSeriesFromInfo(info)) return BRChartDragOperation::None;
    Point converted;
    BRChartArea* area = areaAndConvertedPointForViewPoint(info.location, &converted);
    return area && area == areaWithDraggedButton() ? BRChartDragOperation::None : BRChartDragOperation::Move;
}

void BRChartMainArea::draggingExited(const BRChartDraggingInfo& info)
{
    (void)info;
    hideDragFeedback();
}

void BRChartMainArea::concludeDragOperation(const BRChartDraggingInfo& info)
{
    (void)info;
    // Only the feedback goes. A command stored by the drop stays, as the queued task still needs
    // it.
    hideDragFeedback();
    setCursor(Cursor::Arrow);
}

void BRChartMainArea::draggingEnded(const BRChartDraggingInfo& info) { concludeDragOperation(info); }

bool BRChartMainArea::performDragOperation(const BRChartDraggingInfo& info)
{
    const BRChartSeriesPtr series = draggedSeriesFromInfo(info);
    if (!series) return false;
    int64_t index = -1;
    // An insert position wins over the area beneath it. The update counter plays no part here, so
    // a quick drop on a division counts even if its gap never opened.
    BRChartArea* target = areaForSubareaInsertDivisionNearPoint(info.location, &index);
    if (target && allowRelocationOfSeries(series.get(), target, index)) {
        m_draggingCommand = BRChartRelocation{true, series, {}, target->sharedArea(), index};
        return true;
    }
    Point converted;
    BRChartArea* area = areaAndConvertedPointForViewPoint(info.location, &converted);
    if (!area || area == areaWithDraggedButton()) return false;
    m_draggingCommand = BRChartRelocation{false, series, area->sharedArea(), {}, 0};
    return true;
}

void BRChartMainArea::seriesDragEnded()
{
    // The drag's own loop is still unwinding; the relocation runs once it has.
    const std::weak_ptr<BRChartArea> alive = sharedArea();
    // The task holds the chart weakly: if the chart is gone by the time it runs, nothing happens.
    MainQueue::after(0.0, [alive] {
        if (const auto area = alive.lock()) static_cast<BRChartMainArea&>(*area).performSeriesRelocationTask();
    });
}

void BRChartMainArea::performSeriesRelocationTask()
{
    if (!m_draggingCommand) return;
    const BRChartRelocation command = *m_draggingCommand;
    // Cleared before the move starts, so a second task finds no command and cannot repeat it.
    m_draggingCommand.reset();
    // Looked up again: the series must still be in the list and shown, the target still in the tree.
    const BRChartSeriesPtr series = command.series.lock();
    if (!series || std::find(m_data.begin(), m_data.end(), series) == m_data.end() ||
        !areaContainingSeries(series.get()))
        return;
    // Climbs to the topmost area. One that was detached since the drop ends at a root other than
    // this chart and is refused.
    const auto inTree = [this](const BRChartArea* area) {
        const BRChartArea* top = area;
        while (top && top->superArea()) top = top->superArea();
        return area && top == this;
    };
    if (command.newArea) {
        const BRChartAreaPtr target = command.targetSuperArea.lock();
        if (target && inTree(target.get())) relocateSeriesToNewArea(series, *target, command.insertIndex);
    } else {
        const BRChartAreaPtr target = command.area.lock();
        // An area that has gained sub-areas since the drop is no longer a leaf and cannot take the
        // series.
        if (target && inTree(target.get()) && target->areas().empty()) relocateSeriesToExistingArea(series, *target);
    }
}

void BRChartMainArea::relocateSeriesToExistingArea(const BRChartSeriesPtr& series, BRChartArea& target)
{
    BRChartArea* leaf = areaContainingSeries(series.get());
    if (!leaf || leaf == &target) return;
    // Keeps the source leaf alive to the end of the method, even if its removal lets go of the
    // tree's reference.
    const BRChartAreaPtr keep = leaf->sharedArea();
    leaf->moveSeries(series.get(), &target, true, true);
    if (!leaf->displayControllers().empty()) return;
    leaf->removeFromDisplay();
    layout(false);
}

void BRChartMainArea::relocateSeriesToNewArea(const BRChartSeriesPtr& series, BRChartArea& targetSuperArea,
                                              int64_t index)
{
    BRChartArea* leaf = areaContainingSeries(series.get());
    if (!leaf) return;
    const BRChartAreaPtr keep = leaf->sharedArea();
    const bool intoMainArea = &targetSuperArea == this;
    // The source needs its own layout only when the series goes to another existing column. Within
    // one column, or for a new column in the main area, the layout at the end covers the source as
    // well.
    const bool layoutSource = !intoMainArea && &targetSuperArea != leaf->superArea();
    BRChartArea* column = &targetSuperArea;
    if (intoMainArea) {
        const BRChartAreaPtr added = addAreaAtIndex(index);
        // A new column takes its share of space first, then the leaf takes its share within the
        // column.
        redistributeSpaceToNewArea(added.get());
        added->setSplitSubareasVertically(true);
        column = added.get();
    }
    const BRChartAreaPtr newLeaf = column->addAreaAtIndex(index);
    column->redistributeSpaceToNewArea(newLeaf.get());
    leaf->moveSeries(series.get(), newLeaf.get(), layoutSource, false);
    // An emptied leaf leaves space to fill, so the whole chart is laid out. Otherwise the target's
    // layout is enough.
    if (leaf->displayControllers().empty()) {
        leaf->removeFromDisplay();
        layout(false);
    } else {
        targetSuperArea.layout(false);
    }
}
