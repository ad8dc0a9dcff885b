#include "BRFramework/widgets/BRChartView.h"

#include <cmath>

using namespace platform;

const QString BRChartView::kChartSeriesPasteboardType = QStringLiteral("com.brightmere.brchart.pboardtype.chartseries");

BRChartView::BRChartView(QWidget* parent, const MainAreaFactory& factory)
    : LayerHostWidget(parent), m_preferences(std::make_shared<BRChartPreferences>())
{
    m_mainArea = factory ? factory(m_preferences, this) : std::make_shared<BRChartMainArea>(m_preferences, this);
    m_mainArea->setFrame(Rect(0, 0, width(), height()));
    setFocusPolicy(Qt::NoFocus);
    DropTargetRegistration::registerForDraggedTypes(this, this, {kChartSeriesPasteboardType});
    setRootLayer(m_mainArea->layer());
    setInputReceiver(this);
}

BRChartView::~BRChartView()
{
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
    if (m_mainArea->frame() == bounds) return;
    m_mainArea->setFrame(bounds);
    m_mainArea->layout(true);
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
        m_lastMouseDownPoint = event.location;
        respondToClickOrTapAtPoint(event.location, event);
        return true;
    case InputEventType::MouseUp:
        respondToClickOrTapEndAtPoint(event.location, event.timestamp);
        return true;
    case InputEventType::MouseDragged: {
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
    m_lastDraggingInfo = {Point(at.x(), height() - at.y()), info.dataForType(kChartSeriesPasteboardType)};
    return m_lastDraggingInfo;
}

namespace {

DragOperation dragOperation(BRChartDragOperation operation)
{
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
