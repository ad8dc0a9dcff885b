/*
 * Routes mouse, scroll, magnify and pan input of an area to its scope bar or to a display
 * controller. A press that is accepted makes the pressed layer the drag layer, and layerForPoint
 * then returns it wherever the pointer goes, until the release or the pointer's exit clears it.
 * Points are in the area's own layer coordinates and are converted for the layer that receives
 * them.
 */
#include "BRFramework/controls/BREventScrolling.h"
#include "BRFramework/chart/BRChartArea.h"
#include "BRFramework/chart/BRChartHost.h"
#include "platform/foundation/dispatch/Clock.h"

#include <cmath>

using namespace platform;

BRChartArea* BRChartArea::areaForPoint(Point point, Point* converted)
{
    // Gives null outside the area and also on a divider, where no sub-area contains the point;
    // `converted` is then left untouched. On a hit it holds the point in the found leaf's
    // coordinates.
    if (!m_layer->bounds().contains(point)) return nullptr;
    if (m_areas.empty()) {
        if (converted) *converted = point;
        return this;
    }
    for (const auto& sub : m_areas) {
        if (BRChartArea* found = sub->areaForPoint(convertPointToArea(point, *sub), converted)) return found;
    }
    return nullptr;
}

Point BRChartArea::convertPointToArea(Point point, const BRChartArea& area) const
{
    return m_layer->convertPointToLayer(point, area.layer().get());
}

LayerPtr BRChartArea::layerForPoint(Point point, Point* converted) const
{
    // The drag layer wins over the position, so a drag begun on the scope bar stays with the bar
    // after leaving it. Null means that neither applies and a display controller should be asked.
    LayerPtr layer = m_dragLayer.lock();
    if (!layer && m_scopeLayer && m_scopeFrame.contains(point)) layer = m_scopeLayer;
    if (layer && converted) *converted = m_layer->convertPointToLayer(point, layer.get());
    return layer;
}

BRChartDisplayControllerPtr BRChartArea::displayControllerForEventAtPoint(Point point, const InputEvent* event) const
{
    BRChartDisplayControllerPtr front = selectedDisplayController();
    if (!front) return nullptr;
    const BRChartDisplayControllerPtr& provider = front->horizontalAxisProvider();
    // Only a front series that borrows its horizontal axis from another controller needs the
    // choices below.
    if (!provider || provider == front) return front;
    if (front->isPointInSelectionMarker(point) || front->isPointInSection(point)) return front;
    // A drag already running in the provider keeps going to it, even for calls without an event.
    // Moves, drags and releases pass null and otherwise stay with the front controller; only a
    // press can newly select the provider.
    if (provider->dragInProgress()) return provider;
    if (!event) return front;
    return provider->handlesClickOrTapInChartAtPoint(point) ? provider : front;
}

bool BRChartArea::isPointInsideScopeButtonForSelectedSeries(Point point) const
{
    Point converted;
    const LayerPtr layer = layerForPoint(point, &converted);
    return layer && layer == m_scopeLayer && m_scopeBar && m_scopeBar->isPointInSelectedButton(converted);
}

void BRChartArea::respondToClickOrTapAtPoint(Point point, const InputEvent& event)
{
    Point converted;
    const LayerPtr layer = layerForPoint(point, &converted);
    if (layer && layer == m_scopeLayer) {
        if (!m_scopeBar || !m_mainArea || !m_mainArea->chartHost().isWindowKey()) return;
        // The bar may pop a menu up, whose nested loop may end this area.
        const std::weak_ptr<BRChartArea> alive = sharedArea();
        // Held here so that the bar survives its own nested loop even if the area drops it.
        const BRScopeBarPtr bar = m_scopeBar;
        // BRScopeBarDidSelectPopupForButton reads these to decide on the alternate window, so they
        // must be set before the bar handles the press.
        m_pressModifiers = event.modifiers;
        bar->respondToClickOrTapAtPoint(converted);
        // A press that showed a popup starts no drag on the bar.
        if (alive.expired() || bar->didDisplayPopup()) return;
        m_dragLayer = m_scopeLayer;
        return;
    }
    const BRChartDisplayControllerPtr controller = displayControllerForEventAtPoint(point, &event);
    if (!controller) return;
    // A double click the controller declines goes on as an ordinary press. An accepted one zooms
    // in, or out with Shift, and leaves no drag layer.
    if (event.clickCount == 2 && controller->respondToDoubleClickOrTapAtPoint(point, event)) {
        autoZoomWithDirection(event.hasModifier(ModifierShift) ? -1.0 : 1.0);
        return;
    }
    if (!controller->respondToClickOrTapAtPoint(point, event)) return;
    m_dragLayer = controller->contentLayer();
}

void BRChartArea::respondToClickOrTapEndAtPoint(Point point, double timestamp)
{
    Point converted;
    const LayerPtr layer = layerForPoint(point, &converted);
    // Reset only after layerForPoint has used it, so the release reaches the layer that took the
    // press even when the pointer has left it.
    m_dragLayer.reset();
    if (layer && layer == m_scopeLayer) {
        if (m_scopeBar && m_mainArea && m_mainArea->chartHost().isWindowKey())
            m_scopeBar->respondToClickOrTapEndAtPoint(converted, timestamp);
    } else if (const auto controller = displayControllerForEventAtPoint(point, nullptr)) {
        controller->respondToClickOrTapEndAtPoint(point, timestamp);
    }
}

void BRChartArea::respondToMoveAtPoint(Point point)
{
    Point converted;
    if (layerForPoint(point, &converted)) {
        // Either the bar or the series shows highlights, so entering one clears the other.
        if (const auto front = selectedDisplayController()) front->clearHighlights();
        if (m_scopeBar) m_scopeBar->respondToMoveAtPoint(converted);
        return;
    }
    if (m_scopeBar) m_scopeBar->clearHighlights();
    if (const auto controller = displayControllerForEventAtPoint(point, nullptr)) controller->respondToMoveAtPoint(point);
}

void BRChartArea::respondToMouseDragToPoint(Point point, double distance, double timestamp, const InputEvent& event)
{
    m_lastDragPoint = point;
    Point converted;
    const LayerPtr layer = layerForPoint(point, &converted);
    if (layer && layer == m_scopeLayer) {
        // The bar may start the drag of a series button, which runs until the drag has ended.
        if (const BRScopeBarPtr bar = m_scopeBar) bar->respondToMouseDragToPoint(converted, distance, timestamp);
        return;
    }
    if (const auto controller = displayControllerForEventAtPoint(point, nullptr))
        controller->respondToMouseDragToPoint(point, timestamp, event);
}

namespace {

bool frontSeriesZooms(const BRChartArea& area)
{
    const BRChartSeriesPtr series = area.selectedSeries();
    return series && series->supportsZoom();
}

} // namespace

void BRChartArea::respondToScrollWheelWithEvent(const InputEvent& event, Point point)
{
    (void)point;
    if (!frontSeriesZooms(*this)) return;
    double dx = 0.0;
    double dy = 0.0;
    if (BREventScrollingDeltas(event, &dx, &dy)) {
        // Scrolls only when the movement is clearly sideways: dx 10 with dy 2 passes (10 > 8),
        // with dy 3 it does not (10 < 12). Vertical movement on this path is ignored rather than
        // zooming.
        if (std::fabs(dx) > std::fabs(4.0 * dy)) scrollSeries(dx, false);
        return;
    }
    if (event.scrollingDeltaY != 0.0)
        autoZoomWithDirection(event.scrollingDeltaY < 0.0 ? -1.0 : 1.0);
    else if (event.scrollingDeltaX != 0.0)
        scrollSeries(event.scrollingDeltaX, true);
}

void BRChartArea::respondToMagnifyWithEvent(const InputEvent& event)
{
    if (!frontSeriesZooms(*this)) return;
    // The step grows with the current zoom: a magnification of 0.1 adds 0.4 at zoom 4 but 0.1 at
    // zoom 1, so the same gesture has the same relative effect.
    setHorizontalZoomWithDelta(event.magnification * horizontalZoomAnimationSafe());
}

void BRChartArea::respondToPanWithValue(double value)
{
    if (!frontSeriesZooms(*this)) return;
    if (const auto front = selectedDisplayController()) front->setNewScrollOffsetByDelta(value, Clock::now());
}

void BRChartArea::panEnded()
{
    if (const auto front = selectedDisplayController()) front->dragEndedAtTimestamp(Clock::now());
}

void BRChartArea::respondToMouseExit()
{
    if (m_scopeBar) m_scopeBar->respondToMouseExit();
    if (const auto front = selectedDisplayController()) front->respondToMouseExit();
    m_dragLayer.reset();
}

void BRChartArea::clearNonPermanentHighlightsRecursivelyExceptInArea(const BRChartArea* except)
{
    // The excepted area keeps its highlights, but its sub-areas are still visited.
    if (this != except && m_scopeBar && !m_scopeFrame.isEmpty()) m_scopeBar->clearHighlights();
    for (const auto& sub : m_areas) sub->clearNonPermanentHighlightsRecursivelyExceptInArea(except);
}
