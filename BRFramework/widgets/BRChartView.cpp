#include "BRFramework/widgets/BRChartView.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <cmath>

using namespace platform;

const QString BRChartView::kChartSeriesPasteboardType = QStringLiteral("com.brightmere.brchart.pboardtype.chartseries");

BRChartView::BRChartView(QWidget* parent, const MainAreaFactory& factory)
    : LayerHostWidget(parent), m_preferences(std::make_shared<BRChartPreferences>())
{
    m_mainArea = factory ? factory(m_preferences, this) : std::make_shared<BRChartMainArea>(m_preferences, this);
    m_mainArea->setFrame(Rect(0, 0, width(), height()));
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    setRootLayer(m_mainArea->layer());
    setInputReceiver(this);
}

BRChartView::~BRChartView()
{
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

BRChartDraggingInfo BRChartView::draggingInfo(const QDropEvent& event) const
{
    const QPointF at = event.position();
    return {Point(at.x(), height() - at.y()), event.mimeData()->data(kChartSeriesPasteboardType)};
}

void BRChartView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasFormat(kChartSeriesPasteboardType)) {
        event->ignore();
        return;
    }
    // Taken, so that the moves arrive; whether a drop is possible is the main area's answer.
    const bool drops = m_mainArea->draggingEntered(draggingInfo(*event)) != BRChartDragOperation::None;
    event->setDropAction(drops ? Qt::MoveAction : Qt::IgnoreAction);
    event->accept();
}

void BRChartView::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_mainArea->draggingUpdated(draggingInfo(*event)) != BRChartDragOperation::None) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void BRChartView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_mainArea->draggingExited(BRChartDraggingInfo{});
    event->accept();
}

void BRChartView::dropEvent(QDropEvent* event)
{
    const BRChartDraggingInfo info = draggingInfo(*event);
    const bool done = m_mainArea->prepareForDragOperation(info) && m_mainArea->performDragOperation(info);
    if (done) m_mainArea->concludeDragOperation(info);
    m_mainArea->draggingEnded(info);
    if (done) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}
