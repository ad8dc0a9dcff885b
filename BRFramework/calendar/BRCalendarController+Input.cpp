// The calendar controller's input: presses, drags and releases on items, days and the background,
// pointer tracking, and the keys that scroll and move the selection.
#include "BRFramework/calendar/BRCalendarController.h"

#include "BRFramework/calendar/BRCalendarDayDelegate.h"
#include "platform/foundation/dispatch/SystemBeep.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

using platform::Calendar;
using platform::Date;
using platform::InputEvent;
using platform::InputEventType;
using platform::ObjectPtr;
using platform::Point;

bool BRCalendarController::handleEvent(const InputEvent& event)
{
    // The right button belongs to the context menu, which selects for itself (selectItemAtPoint):
    // a press of it would replace a selection the menu is to act on.
    const bool otherButton =
        event.button == platform::MouseButton::Right || event.button == platform::MouseButton::Other;
    // The button test comes first in each condition, so a right or other button changes no drag
    // state and is answered as not handled. Pointer entry is taken without any action; the first
    // move after it does the work.
    switch (event.type) {
    case InputEventType::MouseDown: return !otherButton && mouseDown(event);
    case InputEventType::MouseUp: return !otherButton && mouseUp(event);
    case InputEventType::MouseDragged: return !otherButton && mouseDragged(event);
    case InputEventType::MouseMoved: return mouseMoved(event);
    case InputEventType::MouseEntered: return true;
    case InputEventType::MouseExited: return mouseExited(event);
    case InputEventType::ScrollWheel: return scrollWheel(event);
    case InputEventType::KeyDown: return keyDown(event);
    default: return false;
    }
}

// Finds what an event at this point is meant for, in the order captured layer, scope bar, visible
// units, and gives the point in the coordinates of that layer. A scope layer that is not in the
// layer tree is passed over. When nothing is hit, layer and unit are null and the point keeps its
// default.
BRCalendarController::LayerHit BRCalendarController::layerForPoint(Point point) const
{
    LayerHit hit;
    const auto unitOfLayer = [this](const platform::Layer* layer) -> BRCalendarUnitControllerPtr {
        for (const auto* list : {&m_units, &m_unitCache})
            for (const auto& unit : *list)
                if (unit->layer().get() == layer) return unit;
        return nullptr;
    };
    // Between press and release the captured layer gets every event, wherever the pointer is. If
    // the root layer is captured, the hit has a layer but no unit, so no item or day reacts to the
    // release of a background press.
    if (m_dragLayer) {
        hit.layer = m_dragLayer.get();
        // Looks in the unit cache as well as among the shown units, so a captured layer still
        // finds its unit when that unit is in the cache.
        hit.unit = unitOfLayer(hit.layer);
    } else if (m_scopeLayer->superlayer() && m_scopeLayer->frame().contains(point)) {
        hit.layer = m_scopeLayer.get();
    } else {
        for (const auto& unit : m_units) {
            if (!unit->layer()->isHidden() && unit->frame().contains(point)) {
                hit.layer = unit->layer().get();
                hit.unit = unit;
                break;
            }
        }
    }
    if (hit.layer) hit.point = hit.layer->convertPointFromLayer(point, m_rootLayer.get());
    return hit;
}

// ---- presses, drags, releases -------------------------------------------------------------------

bool BRCalendarController::mouseDown(const InputEvent& event)
{
    const Point point = event.location;
    m_lastMouseDownPoint = point;
    m_draggingUnits = false;
    m_draggingDayMarker = false;
    m_dragScrollOffset = 0;
    // Must be cleared before the hit test: layerForPoint would otherwise answer with the layer of
    // an earlier press whose release never arrived.
    m_dragLayer = nullptr;
    const LayerHit hit = layerForPoint(point);
    if (hit.layer == m_scopeLayer.get()) {
        // Taken before the call, because afterwards no member may be read until it is known that
        // the calendar still exists.
        const std::weak_ptr<platform::Object> weakSelf = weak_from_this();
        const BRScopeBarPtr bar = m_scopeBar;
        bar->respondToClickOrTapAtPoint(hit.point);
        // A popup ran its own event loop: this calendar may be gone, and the press is over.
        if (weakSelf.expired() || bar->didDisplayPopup()) return true;
        // Captured only when no popup was shown; after a popup the drag layer stays null and later
        // drags do not go to the bar.
        m_dragLayer = m_scopeLayer;
        return true;
    }
    if (!hit.unit) return true;
    const BRCalendarUnitController::Location location = hit.unit->locateItem(hit.point);
    const int32_t mode = preferences()->selectionMode();
    if (mode == BRCalendarSelectionModeDays) {
        // In this mode a press only captures the unit. The day is chosen in mouseUp, from the
        // place of the release.
        m_dragLayer = hit.unit->layer();
        if (location.day && m_dayMarker->unit() == hit.unit && m_dayMarker->dayLayer() == location.day->layer)
            m_draggingDayMarker = true;
    } else if (mode == BRCalendarSelectionModeItems) {
        if (location.item) {
            const ObjectPtr item = location.item->item;
            // The selection changes before the delegate is told, so the flag it receives is the
            // state after this press.
            setSelectedObject(item, event.hasModifier(platform::ModifierCommand));
            if (m_delegate)
                m_delegate->calendarViewMouseDown(*this, event, location.day->convertedPoint, item, -1,
                                                  *location.day->layer, isItemSelected(item));
            m_dragLayer = hit.unit->layer();
            makeUnitFullyVisible(*hit.unit);
        } else if (location.day && hit.unit->respondToClickOrTap(location.day->convertedPoint, *location.day->layer)) {
            // A press on a day's action area captures nothing: drags do nothing, and the release
            // is looked up by its own position.
            if (m_delegate) m_delegate->calendarViewMouseDownAtDayActionLocation(*this, event, *location.day->layer);
        } else {
            // The root layer as drag layer marks a press on the background. It turns into a scroll
            // in mouseDragged, or clears the selection in mouseUp when no scroll came of it.
            m_dragLayer = m_rootLayer;
        }
    }
    return true;
}

bool BRCalendarController::mouseDragged(const InputEvent& event)
{
    const Point point = event.location;
    if (!m_dragInProgress) {
        // The first drag event counts as its own predecessor, so scrolling starts without a jump.
        // After a press at y = 100, drags at 104 and 110 give the deltas 0 and 6, while the
        // distance from the press is 4 and 10 if x stays the same.
        m_lastDragPoint = point;
        m_dragInProgress = true;
    }
    const double distance = std::hypot(point.x - m_lastMouseDownPoint.x, point.y - m_lastMouseDownPoint.y);
    const double delta = point.y - m_lastDragPoint.y;
    // Tested first, so the delegate is not asked again once a scroll has begun, and the scroll
    // goes on even when the drag layer has been cleared.
    if (m_draggingUnits) {
        addToScrollOffset(delta);
    } else if (m_dragLayer == m_scopeLayer) {
        m_scopeBar->respondToMouseDragToPoint(m_scopeLayer->convertPointFromLayer(point, m_rootLayer.get()), distance,
                                              event.timestamp);
    } else if (m_dragLayer && m_dragLayer != m_rootLayer) {
        // Reported against the unit the press started in, wherever the pointer is now.
        const LayerHit hit = layerForPoint(point);
        if (hit.unit && m_delegate) {
            // The item reported is the one under the pointer now, which need not be the one
            // pressed. Over a part of the unit without an item, the delegate hears nothing.
            const BRCalendarUnitController::Location location = hit.unit->locateItem(hit.point);
            if (location.item)
                m_delegate->calendarViewMouseDragged(*this, event, location.day->convertedPoint, location.item->item, -1,
                                                     *location.day->layer, isItemSelected(location.item->item));
        }
    } else if (m_dragLayer == m_rootLayer) {
        // Asked at each drag until the delegate agrees. If it refuses to the end, m_draggingUnits
        // stays false and the release counts as a click on the background.
        if (!m_delegate || m_delegate->calendarViewShouldStartScrolling(*this)) {
            addToScrollOffset(delta);
            m_draggingUnits = true;
        }
    }
    m_lastDragPoint = point;
    return true;
}

bool BRCalendarController::mouseUp(const InputEvent& event)
{
    // Has to come before the drag layer is cleared below, so that the release goes to the layer
    // that took the press.
    const LayerHit hit = layerForPoint(event.location);
    if (hit.layer == m_scopeLayer.get()) {
        const std::weak_ptr<platform::Object> weakSelf = weak_from_this();
        m_scopeBar->respondToClickOrTapEndAtPoint(hit.point, event.timestamp);
        if (weakSelf.expired()) return true;
    } else if (hit.unit) {
        const BRCalendarUnitController::Location location = hit.unit->locateItem(hit.point);
        const int32_t mode = preferences()->selectionMode();
        if (mode == BRCalendarSelectionModeItems) {
            if (location.item) {
                if (m_delegate)
                    m_delegate->calendarViewMouseUp(*this, event, location.day->convertedPoint, location.item->item, -1,
                                                    *location.day->layer, isItemSelected(location.item->item),
                                                    location.item->rect);
            } else if (location.day) {
                BRCalendarDayLayer& day = *location.day->layer;
                // Read before the call that ends the click, since that call is handed the day
                // layer and could change its highlight. The call is made whether or not the day
                // was pressed; only the report to the delegate depends on it.
                const bool pressed = day.highlightState() == BRCalendarHighlightPressed;
                if (hit.unit->respondToClickOrTapEnd(location.day->convertedPoint, day) && pressed && m_delegate)
                    m_delegate->calendarViewMouseUpAtDayActionLocation(*this, event, day);
            }
        } else if (mode == BRCalendarSelectionModeDays && !m_draggingUnits) {
            // Days that a unit shows from outside its own range cannot be selected; a release
            // there hides the marker, as does one beside all days.
            if (location.day && !location.day->layer->dateOutsideUnitRange())
                setSelectedDayLayer(location.day->layer, hit.unit, &event, true);
            else
                hideDayMarker();
        }
    }
    // Dragging the background sets m_draggingUnits, so a scroll keeps the selection and only a
    // plain click clears it.
    if (m_dragLayer == m_rootLayer && !m_draggingUnits) clearSelection();
    m_dragLayer = nullptr;
    m_draggingDayMarker = false;
    // Set by the first drag event only: a click without movement has no drag to finish.
    if (m_dragInProgress) {
        finalizeUnitDrag();
        m_dragInProgress = false;
    }
    m_draggingUnits = false;
    return true;
}

void BRCalendarController::selectItemAtPoint(Point point)
{
    const LayerHit hit = layerForPoint(point);
    if (hit.layer != m_scopeLayer.get() && hit.unit && preferences()->selectionMode() == BRCalendarSelectionModeItems) {
        const BRCalendarUnitController::Location location = hit.unit->locateItem(hit.point);
        if (location.item) {
            // An item that is already selected keeps the whole selection, so the menu can act on
            // several items. Any other item replaces the selection.
            if (!isItemSelected(location.item->item)) setSelectedObject(location.item->item, false);
            if (m_delegate)
                m_delegate->calendarViewDidSelectItem(*this, location.item->item, *location.day->layer,
                                                      location.item->rect);
        }
    }
    // A drag still under way is finished here too, since the menu takes over from it.
    if (m_dragInProgress) {
        finalizeUnitDrag();
        m_dragInProgress = false;
    }
}

// ---- pointer tracking ---------------------------------------------------------------------------

bool BRCalendarController::mouseMoved(const InputEvent& event)
{
    const LayerHit hit = layerForPoint(event.location);
    if (hit.layer == m_scopeLayer.get()) {
        m_scopeBar->respondToMoveAtPoint(hit.point);
        // With nothing under the pointer, this call reports the last item as left and removes the
        // action highlight.
        mouseMovedToUnit(nullptr, nullptr, nullptr, event, {});
        return true;
    }
    m_scopeBar->clearHighlights();
    if (!hit.unit) {
        mouseMovedToUnit(nullptr, nullptr, nullptr, event, {});
        return true;
    }
    const BRCalendarUnitController::Location location = hit.unit->locateItem(hit.point);
    const ObjectPtr item = location.item ? location.item->item : nullptr;
    const BRCalendarDayLayerPtr day = location.day ? location.day->layer : nullptr;
    const Point dayPoint = location.day ? location.day->convertedPoint : Point();
    // An item always needs its day here: the day layer is dereferenced without a test of its own.
    if (item && m_delegate)
        m_delegate->calendarViewMouseMoved(*this, event, dayPoint, item, -1, *day, isItemSelected(item));
    // Comes after the report above, so the delegate hears of the new item first and then that the
    // old one was left.
    mouseMovedToUnit(hit.unit, item, day, event, dayPoint);
    if (day && !item) hit.unit->respondToMouseMove(dayPoint, *day);
    return true;
}

// Compares the new place with the one remembered from the last move, closes what was left behind
// and remembers the new place. Null arguments close everything.
void BRCalendarController::mouseMovedToUnit(const BRCalendarUnitControllerPtr& unit, const ObjectPtr& item,
                                            const BRCalendarDayLayerPtr& dayLayer, const InputEvent& event, Point point)
{
    if (m_mouseMovedItem && m_mouseMovedItem != item && m_mouseMovedItemLayer && m_delegate)
        m_delegate->calendarViewMouseMovedAway(*this, event, m_mouseMovedItem, -1, *m_mouseMovedItemLayer,
                                               isItemSelected(m_mouseMovedItem));
    if (m_mouseMovedUnit && unit != m_mouseMovedUnit) m_mouseMovedUnit->removeActionHighlight();
    // Runs only on entering another unit or another day. Moves within the same day are passed on
    // by mouseMoved through respondToMouseMove.
    if (unit && (unit != m_mouseMovedUnit || dayLayer != m_mouseMovedItemLayer)) {
        if (item) unit->removeActionHighlight();
        else if (dayLayer) unit->setActionHighlightAtPoint(point, *dayLayer);
    }
    m_mouseMovedUnit = unit;
    m_mouseMovedItem = item;
    m_mouseMovedItemLayer = dayLayer;
}

bool BRCalendarController::mouseExited(const InputEvent& event)
{
    mouseMovedToUnit(nullptr, nullptr, nullptr, event, {});
    m_scopeBar->respondToMouseExit();
    // Gives up the capture: further drags of a pressed item or day do nothing, and a background
    // press no longer clears the selection on release. A scroll already begun goes on.
    m_dragLayer = nullptr;
    return true;
}

// ---- keys ---------------------------------------------------------------------------------------

bool BRCalendarController::keyDown(const InputEvent& event)
{
    namespace Key = platform::FunctionKey;
    const char16_t key = event.keyCharacter();
    const bool option = event.hasModifier(platform::ModifierOption);
    bool handled = false;
    switch (key) {
    case Key::Home: scrollToToday(); return true;
    case Key::PageUp: scrollUp(); return true;
    case Key::PageDown: scrollDown(); return true;
    // With Option, the up and down arrows scroll; without it they move the selection. The
    // directions are 0 up, 1 down, 2 left and 3 right, and the even ones go back through the
    // items.
    case Key::UpArrow:
        if (option) {
            scrollUp();
            return true;
        }
        handled = moveSelectionWithDirection(0, true);
        break;
    case Key::DownArrow:
        if (option) {
            scrollDown();
            return true;
        }
        handled = moveSelectionWithDirection(1, true);
        break;
    case Key::LeftArrow: handled = moveSelectionWithDirection(2, false); break;
    case Key::RightArrow: handled = moveSelectionWithDirection(3, false); break;
    default: break; // also no key, or several characters
    }
    // Reached by keys without a meaning here and by arrows that find no further item.
    if (!handled) platform::systemBeep();
    return handled;
}

bool BRCalendarController::moveSelectionWithDirection(int direction, bool findSameDayOrOtherWeek)
{
    // The key is taken, and nothing happens, while the units slide.
    if (m_scrollInProgress) return true;
    const ObjectPtr item = nextItemForSelectionWithCursorDirection(direction, findSameDayOrOtherWeek);
    if (!item) return false;
    setSelectedObject(item, false);
    // An item without a date is selected but nothing scrolls.
    if (const auto date = m_itemIndex.dateOfItem(item.get())) scrollToUnitContainingDate(*date);
    return true;
}

// The items in the order the calendar shows them, built on first use and kept until
// m_sortedItemIndex is reset. The order depends on the items, their dates, the display mode and
// the sort direction, so a change of any of these needs a reset. The reference returned is good
// only until then.
const std::vector<ObjectPtr>& BRCalendarController::sortedItemIndex()
{
    if (m_sortedItemIndex) return *m_sortedItemIndex;
    const Calendar& calendar = *m_formatters.calendar;
    const bool week = preferences()->displayMode() == BRCalendarDisplayModeWeek;
    const bool descending = preferences()->orderedDescending();
    struct Keyed {
        Date unitStart;
        Date date;
        ObjectPtr item;
    };
    std::vector<Keyed> keyed;
    for (ObjectPtr& item : m_itemIndex.items()) {
        const std::optional<Date> date = m_itemIndex.dateOfItem(item.get());
        if (!date) continue;
        keyed.push_back({week ? calendar.startOfWeek(*date) : calendar.startOfMonth(*date), *date, std::move(item)});
    }
    // Descending order turns round the units, not the days inside them: by month, items of 5
    // February, 9 March and 3 March come out as 3 March, 9 March, 5 February. Comparing addresses
    // last gives items of the same date a fixed order.
    std::sort(keyed.begin(), keyed.end(), [descending](const Keyed& a, const Keyed& b) {
        if (a.unitStart != b.unitStart) return descending ? a.unitStart > b.unitStart : a.unitStart < b.unitStart;
        if (a.date != b.date) return a.date < b.date;
        return a.item.get() < b.item.get();
    });
    std::vector<ObjectPtr> sorted;
    sorted.reserve(keyed.size());
    for (Keyed& entry : keyed) sorted.push_back(std::move(entry.item));
    m_sortedItemIndex = std::move(sorted);
    return *m_sortedItemIndex;
}

// Walks from the selection through the sorted items, without wrapping at either end. Left and
// right take the direct neighbour. Up and down take the nearest item that is on the same day or in
// another week.
ObjectPtr BRCalendarController::nextItemForSelectionWithCursorDirection(int direction, bool findSameDayOrOtherWeek)
{
    if (direction < 0 || direction > 3) return nullptr;
    const std::vector<ObjectPtr>& sorted = sortedItemIndex();
    const int count = int(sorted.size());
    const bool backward = direction == 0 || direction == 2;
    // The first selected item in visual order when going back, the last when going forward.
    int start = -1;
    for (int i = 0; i < count; ++i) {
        if (!m_selection.count(sorted[size_t(i)].get())) continue;
        if (backward) {
            start = i;
            break;
        }
        start = i;
    }
    const ObjectPtr startItem = start >= 0 ? sorted[size_t(start)] : nullptr;
    // Without a selected item the walk starts just outside the list: of five items, going back
    // starts at 5 and tries 4 first, going forward starts at -1 and tries 0 first.
    if (start < 0) start = backward ? count : -1;
    const std::optional<Date> startDate = startItem ? m_itemIndex.dateOfItem(startItem.get()) : std::nullopt;
    const Calendar& calendar = *m_formatters.calendar;
    for (int i = start + (backward ? -1 : 1); i >= 0 && i < count; i += backward ? -1 : 1) {
        const ObjectPtr& candidate = sorted[size_t(i)];
        if (!findSameDayOrOtherWeek || !startDate) return candidate;
        // The date is there because sortedItemIndex leaves out items without one.
        const Date date = *m_itemIndex.dateOfItem(candidate.get());
        // From an item on Tuesday, down first accepts a later item of that Tuesday, passes over
        // Wednesday to the end of the week, and then accepts the first item of a following week,
        // whatever its weekday.
        if (!isDateOnDifferentDayThanDate(date, *startDate, calendar) ||
            isDateInDifferentWeekThanDate(date, *startDate, calendar))
            return candidate;
    }
    return nullptr;
}

bool BRCalendarController::isDateOnDifferentDayThanDate(Date a, Date b, const Calendar& calendar)
{
    // All four units are needed: the day number alone would make 5 March and 5 April the same day.
    // Times do not count, so 23:50 and 00:10 the next morning are different days.
    const platform::Calendar::Units units = Calendar::Era | Calendar::Year | Calendar::Month | Calendar::Day;
    return calendar.components(units, a) != calendar.components(units, b);
}

bool BRCalendarController::isDateInDifferentWeekThanDate(Date a, Date b, const Calendar& calendar)
{
    // The year of the week counts too: week 1 of two years are different weeks.
    const platform::Calendar::Units units = Calendar::YearForWeekOfYear | Calendar::WeekOfYear;
    return calendar.components(units, a) != calendar.components(units, b);
}
