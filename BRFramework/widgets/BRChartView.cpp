/*
 * Bridges Qt and the chart's area tree: input events, drag steps and size changes are converted
 * where needed and passed to the main area, which decides what they do. In the other direction the
 * tree calls back through the chart host interface, after a layout pass and to open or close
 * accessory popovers. Open popovers are kept in m_accessories, each paired with a weak reference
 * to its area. An entry is added when a popover is opened and removed when its controller reports
 * the close, which is then passed on to the area.
 */
#include "BRFramework/widgets/BRChartView.h"

#include "BRFramework/controls/BRScopeBarButton.h"

#include <cmath>

using namespace platform;

BRChartView::BRChartView(QWidget* parent, const MainAreaFactory& factory)
    : LayerHostWidget(parent), m_preferences(std::make_shared<BRChartPreferences>())
{
    // m_mainArea is still null while the factory runs, so a factory may keep the view pointer but
    // must not reach the main area through it.
    m_mainArea = factory ? factory(m_preferences, this) : std::make_shared<BRChartMainArea>(m_preferences, this);
    m_mainArea->setFrame(Rect(0, 0, width(), height()));
    setFocusPolicy(Qt::NoFocus);
    DropTargetRegistration::registerForDraggedTypes(this, this, {kChartSeriesPasteboardType});
    setRootLayer(m_mainArea->layer());
    setInputReceiver(this);
    m_mainArea->setChartHost(this);
}

BRChartView::~BRChartView()
{
    // The main area and the popover controllers are shared and may outlive the view, so both lose
    // their pointer back to it before anything is torn down.
    m_mainArea->setChartHost(nullptr);
    for (const auto& open : m_accessories) open.controller->setDelegate(nullptr);
    DropTargetRegistration::unregisterDraggedTypes(this);
    setInputReceiver(nullptr);
    setRootLayer(nullptr);
}

std::shared_ptr<BRChartSeries> BRChartView::makeSeriesWithIdentifier(const QString& identifier) const
{
    auto series = std::make_shared<BRChartSeries>();
    series->setIdentifier(identifier);
    return series;
}

QImage BRChartView::imageRepresentation() const { return m_mainArea->imageRepresentation(devicePixelRatioF()); }

void BRChartView::resizeEvent(QResizeEvent* event)
{
    LayerHostWidget::resizeEvent(event);
    followBounds();
}

void BRChartView::followBounds()
{
    const Rect bounds(0, 0, width(), height());
    // Equal bounds return early, so a resize event that changes nothing costs no layout of the
    // tree.
    if (m_mainArea->frame() == bounds) return;
    m_mainArea->setFrame(bounds);
    m_mainArea->layout(true);
}

void BRChartView::areaTreeDidLayOut()
{
    // Rounded up so that the whole number is never less than the height needed: 120.2 becomes 121.
    const int height = int(std::ceil(m_mainArea->minimumReadableHeight()));
    if (height == m_minimumReadableHeight) return;
    // Stored before the signal, so a slot that reads minimumReadableHeight() or causes another
    // layout pass already meets the new value, and an unchanged height is not announced again.
    m_minimumReadableHeight = height;
    emit minimumReadableHeightChanged(height);
}

// ---- Input ----

void BRChartView::respondToClickOrTapAtPoint(Point point, const InputEvent& event)
{
    m_mainArea->mouseClickedAtPoint(point, event);
}

void BRChartView::respondToClickOrTapEndAtPoint(Point point, double timestamp)
{
    m_mainArea->mouseClickEndedAtPoint(point, timestamp);
}

void BRChartView::respondToMoveAtPoint(Point point) { m_mainArea->mouseMovedAtPoint(point); }

bool BRChartView::handleEvent(const InputEvent& event)
{
    switch (event.type) {
    case InputEventType::MouseDown:
        // Kept for the drags that follow and set before the click is forwarded, so
        // lastMouseDownPoint() is already right while the main area handles it.
        m_lastMouseDownPoint = event.location;
        respondToClickOrTapAtPoint(event.location, event);
        return true;
    case InputEventType::MouseUp:
        respondToClickOrTapEndAtPoint(event.location, event.timestamp);
        return true;
    case InputEventType::MouseDragged: {
        // Straight distance from the press, not the length of the path: from (10, 10) to (13, 14)
        // it is 5, and back at the start it is 0 again.
        const double distance = std::hypot(event.location.x - m_lastMouseDownPoint.x,
                                           event.location.y - m_lastMouseDownPoint.y);
        m_mainArea->mouseDraggedToPoint(event.location, distance, event.timestamp, event);
        return true;
    }
    case InputEventType::MouseMoved:
        respondToMoveAtPoint(event.location);
        return true;
    case InputEventType::MouseExited:
        m_mainArea->respondToMouseExit();
        return true;
    case InputEventType::MouseEntered:
        return true;
    case InputEventType::ScrollWheel:
        m_mainArea->scrollWheelWithEvent(event, event.location);
        return true;
    case InputEventType::Magnify:
        m_mainArea->magnifyWithEvent(event, event.location, 0.0);
        return true;
    default:
        return false;
    }
}

// ---- Drops ----

BRChartDraggingInfo BRChartView::draggingInfo(const platform::DraggingInfo& info)
{
    const QPointF at = info.draggingLocation();
    // Flips y from Qt's downward axis to the chart's upward one: in a view 200 high, y 30 becomes
    // 170. The result is kept because draggingEnded gets no info of its own.
    m_lastDraggingInfo = {Point(at.x(), height() - at.y()), info.dataForType(kChartSeriesPasteboardType)};
    return m_lastDraggingInfo;
}

namespace {

DragOperation dragOperation(BRChartDragOperation operation)
{
    // Whatever the main area accepts is reported as a move; only None refuses the drop.
    return operation == BRChartDragOperation::None ? DragOperation::None : DragOperation::Move;
}

} // namespace

DragOperation BRChartView::draggingEntered(const platform::DraggingInfo& info)
{
    return dragOperation(m_mainArea->draggingEntered(draggingInfo(info)));
}

DragOperation BRChartView::draggingUpdated(const platform::DraggingInfo& info)
{
    return dragOperation(m_mainArea->draggingUpdated(draggingInfo(info)));
}

// The exit comes without a position or data, so the main area gets an empty info.
void BRChartView::draggingExited() { m_mainArea->draggingExited(BRChartDraggingInfo{}); }

bool BRChartView::prepareForDragOperation(const platform::DraggingInfo& info)
{
    return m_mainArea->prepareForDragOperation(draggingInfo(info));
}

bool BRChartView::performDragOperation(const platform::DraggingInfo& info)
{
    return m_mainArea->performDragOperation(draggingInfo(info));
}

void BRChartView::concludeDragOperation(const platform::DraggingInfo& info)
{
    m_mainArea->concludeDragOperation(draggingInfo(info));
}

void BRChartView::draggingEnded() { m_mainArea->draggingEnded(m_lastDraggingInfo); }

// ---- Accessory popovers ----

bool BRChartView::displayAccessoryWindow(BRChartArea& area, const std::shared_ptr<BRChartSeries>& series,
                                         const std::shared_ptr<BRScopeBarButton>& button, const Rect& anchor,
                                         bool alternate)
{
    // False means that no popover opened: something needed is absent, the delegate supplied no
    // content, or the window could not be ordered front.
    if (!m_seriesButtonDelegate || !series || !button || !window()) return false;
    auto content = m_seriesButtonDelegate->chartViewNeedsAccessoryWindowViewControllerForSeries(*this, *series, alternate);
    if (!content) return false;
    if (auto* requester = dynamic_cast<BRChartAccessoryContent*>(content.get()); requester && !alternate) {
        // The content keeps this function, so it holds the area and series weakly; once either is
        // gone the request does nothing. Alternate content gets no such function, being the
        // alternate form already.
        requester->setRequestAlternateViewControllerTarget(
            [weakArea = std::weak_ptr<BRChartArea>(area.sharedArea()), weakSeries = std::weak_ptr<BRChartSeries>(series)] {
                const auto areaObject = weakArea.lock();
                const auto seriesObject = weakSeries.lock();
                if (areaObject && seriesObject) areaObject->requestAlternateViewControllerForSeries(seriesObject);
            });
    }
    // The anchor in the window's widget coordinates (y down).
    const QPointF topLeft = mapTo(window(), QPointF(anchor.minX(), height() - anchor.maxY()));
    // In a view 300 high, an anchor from y 260 to 280 has its top 300 - 280 = 20 below the view's
    // top edge, before mapTo adds the view's place in the window.
    auto controller = std::make_shared<BRScopeBarAccessoryWindowController>(
        button, content, window(), QRectF(topLeft, QSizeF(anchor.width(), anchor.height())));
    controller->setDelegate(this);
    controller->setAutoreleasesWhenClosed(true);
    controller->setClosesWhenLoosingKey(true);
    controller->setDrawsRoundAnchorBorder(false);
    controller->setRoundAnchorRadius(5.0);
    // Listed before the window is ordered front, so accessoryWindowController already finds the
    // popover during that call.
    m_accessories.push_back({area.sharedArea(), controller});
    if (controller->orderFrontWindow()) return true;
    m_accessories.pop_back();
    return false;
}

void BRChartView::closeAccessoryWindow(BRChartArea& area)
{
    // The list entry is left to accessoryWindowClosed. The local shared pointer keeps the
    // controller alive should that erase the list's share during the close.
    if (const auto controller = accessoryWindowController(area)) controller->closeWindowAndMakeParentKey(false);
}

std::shared_ptr<BRScopeBarAccessoryWindowController> BRChartView::accessoryWindowController(const BRChartArea& area) const
{
    for (const auto& open : m_accessories)
        if (open.area.lock().get() == &area) return open.controller;
    return nullptr;
}

void BRChartView::shapeWindowControllerWindowWillCloseOutOfOrder(BRShapeWindowController& controller)
{
    accessoryWindowClosed(controller, true);
}

void BRChartView::shapeWindowControllerWindowDidClose(BRShapeWindowController& controller)
{
    accessoryWindowClosed(controller, false);
}

void BRChartView::accessoryWindowClosed(BRShapeWindowController& controller, bool outOfOrder)
{
    const auto it = std::find_if(m_accessories.begin(), m_accessories.end(),
                                 [&](const OpenAccessory& open) { return open.controller.get() == &controller; });
    // A controller no longer listed is ignored, so an area hears of the close once even if both
    // delegate calls arrive for it.
    if (it == m_accessories.end()) return;
    const auto area = it->area.lock();
    // Erased before the area is told, so the area finds no open popover and may ask for a new one
    // from within the call. The erase may drop the last share of the controller, which must not be
    // used after it.
    m_accessories.erase(it);
    if (area) area->accessoryWindowDidClose(outOfOrder);
}
