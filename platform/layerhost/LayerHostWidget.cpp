#include "platform/layerhost/LayerHostWidget.h"
#include "platform/layerhost/PopupMenuWidget.h"

#include <QDrag>
#include <QEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QMetaObject>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QToolTip>
#include "platform/graphics/Font.h"

#include <cmath>
#include <map>

namespace platform {

namespace {

bool runDrag(QDrag& drag) { return drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction) != Qt::IgnoreAction; }

} // namespace

Qt::CursorShape cursorShape(Cursor cursor)
{
    switch (cursor) {
    case Cursor::Arrow: return Qt::ArrowCursor;
    case Cursor::PointingHand: return Qt::PointingHandCursor;
    // Qt has no shapes for resizing one way only: the both-ways shape of the axis stands in.
    case Cursor::ResizeLeftRight:
    case Cursor::ResizeLeft:
    case Cursor::ResizeRight: return Qt::SizeHorCursor;
    case Cursor::ResizeUpDown:
    case Cursor::ResizeUp:
    case Cursor::ResizeDown: return Qt::SizeVerCursor;
    case Cursor::OpenHand: return Qt::OpenHandCursor;
    case Cursor::ClosedHand: return Qt::ClosedHandCursor;
    // Qt has no puff-of-smoke shape: the forbidden sign says that the item will not stay where it was.
    case Cursor::DisappearingItem: return Qt::ForbiddenCursor;
    }
    return Qt::ArrowCursor;
}

// The widget's side of HostServices, kept apart so that its names do not hide QWidget's.
class LayerHostWidget::Services final : public HostServices {
public:
    explicit Services(LayerHostWidget& host) : m_host(host) {}

    void setCursor(Cursor cursor) override { m_host.setCursor(cursorShape(cursor)); }
    void addToolTipRect(const Rect& rect, quintptr tag) override { m_host.m_toolTips.emplace_back(rect, tag); }
    void removeAllToolTips() override { m_host.m_toolTips.clear(); }
    bool takeFocus() override
    {
        m_host.setFocus(Qt::OtherFocusReason);
        return m_host.hasFocus();
    }
    void giveUpFocus() override { m_host.clearFocus(); }
    bool focusNextKeyView() override { return m_host.focusNextPrevChild(true); }
    bool focusPreviousKeyView() override { return m_host.focusNextPrevChild(false); }
    bool hasFocus() const override { return m_host.hasFocus(); }
    bool startDrag(const DragStart& start) override
    {
        auto* drag = new QDrag(&m_host);
        auto* data = new QMimeData;
        for (const auto& [type, bytes] : start.data) data->setData(type, bytes);
        drag->setMimeData(data);
        if (!start.image.isNull()) {
            drag->setPixmap(QPixmap::fromImage(start.image));
            // The hot spot counts from the image's top-left corner, y down, in device-independent
            // pixels; the offset places the image's bottom-left corner relative to the pointer.
            const double height = start.image.height() / start.image.devicePixelRatio();
            drag->setHotSpot(QPoint(int(std::lround(-start.imageOffset.width)),
                                    int(std::lround(height + start.imageOffset.height))));
        }
        // Qt may delete the drag once it has run.
        const QPointer<QDrag> guard(drag);
        const bool dropped = m_host.m_dragHook ? m_host.m_dragHook(*drag) : runDrag(*drag);
        if (guard) guard->deleteLater();
        return dropped;
    }
    bool popUpMenu(const PopupMenu& description, Point location, std::optional<size_t> positionedItem) override
    {
        const QPoint global = m_host.mapToGlobal(
            QPoint(int(std::lround(location.x)), int(std::lround(m_host.height() - location.y))));
        return popUpMenuAtGlobalPoint(description, global, positionedItem);
    }

private:
    LayerHostWidget& m_host;
};

LayerHostWidget::LayerHostWidget(QWidget* parent)
    : QWidget(parent)
    , m_compositor([this] {
        // Queued: the changes of this turn gather before the damage is taken. One call waits at a
        // time: a paint may take the damage before it comes (the compositor then signals anew),
        // and a second call would find nothing left and answer an empty frame, no scroll, after
        // the one that took the changes.
        if (m_flushQueued) return;
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &LayerHostWidget::flushDamage, Qt::QueuedConnection);
    })
{
    // The widget's background is cleared before each paint (no opaque-paint attribute): the
    // compositor draws the layers over it, and layers may leave parts transparent.
    m_compositor.setViewSize({double(width()), double(height())});
    m_compositor.setContentsScale(devicePixelRatioF());
    m_services = std::make_unique<Services>(*this);
    setMouseTracking(true);
    // Tab and Shift-Tab bring the focus; a click brings it only when the receiver takes it
    // (asked in deliver), which Qt's click focus would not wait for.
    setFocusPolicy(Qt::TabFocus);
}

LayerHostWidget::~LayerHostWidget() { setInputReceiver(nullptr); }

void LayerHostWidget::setInputReceiver(InputReceiver* receiver)
{
    if (receiver == m_receiver) return;
    if (m_receiver) m_receiver->setHostServices(nullptr);
    m_receiver = receiver;
    m_receiverHasFocus = false;
    m_toolTips.clear();
    if (m_receiver) m_receiver->setHostServices(m_services.get());
}

void LayerHostWidget::setDragHook(DragHook hook) { m_dragHook = std::move(hook); }

void LayerHostWidget::setScrollGroup(std::function<bool(const Layer&)> isMember)
{
    m_compositor.setScrollGroup(std::move(isMember));
    update();
}

void LayerHostWidget::setRootLayer(const LayerPtr& root)
{
    m_compositor.setRootLayer(root);
    update();
}

void LayerHostWidget::flushDamage()
{
    m_flushQueued = false;
    QPoint scroll;
    const QRegion damage = m_compositor.takeDamage(&scroll);
    // The pixels shown move first (Qt's pending redraws of the widget move with them; child widgets
    // stay): the damage lies where things are once they have moved.
    if (!scroll.isNull()) QWidget::scroll(scroll.x(), scroll.y(), rect());
    if (!damage.isEmpty()) update(damage);
}

void LayerHostWidget::followDevicePixelRatio() { m_compositor.setContentsScale(devicePixelRatioF()); }

bool LayerHostWidget::event(QEvent* event)
{
    switch (event->type()) {
    // A move to a screen of another pixel ratio.
    case QEvent::ScreenChangeInternal:
    case QEvent::Show: followDevicePixelRatio(); break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
        deliver(event);
        event->accept();
        return true;
    case QEvent::Wheel:
    case QEvent::NativeGesture:
    case QEvent::ContextMenu:
        event->setAccepted(deliver(event));
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (deliver(event)) {
            event->accept();
            return true;
        }
        break; // Qt's own handling: Tab moves the focus, other keys go to the parent
    case QEvent::ToolTip: showToolTip(static_cast<QHelpEvent*>(event)); return true;
    case QEvent::FocusIn: focusArrived(static_cast<QFocusEvent*>(event)->reason()); break;
    case QEvent::FocusOut: focusLeft(static_cast<QFocusEvent*>(event)->reason()); break;
    default: break;
    }
    return QWidget::event(event);
}

bool LayerHostWidget::deliver(QEvent* event)
{
    if (!m_receiver) return false;
    // The height read now: a hidden widget is resized without a resize event.
    m_converter.setHostHeight(height());
    const std::optional<InputEvent> value = m_converter.convert(*event);
    if (!value) return false;
    if (value->type == InputEventType::MouseDown && value->button == MouseButton::Left && !hasFocus()
        && focusPolicy() != Qt::NoFocus && m_receiver->focusIn(FocusReason::Click)) {
        m_focusAlreadyAsked = true;
        setFocus(Qt::MouseFocusReason);
        m_focusAlreadyAsked = false;
    }
    // The receiver may clear itself (its owner going away) while handling the event.
    return m_receiver && m_receiver->handleEvent(*value);
}

void LayerHostWidget::showToolTip(QHelpEvent* event)
{
    m_converter.setHostHeight(height());
    const Point location = m_converter.locationInHost(event->pos());
    for (const auto& [rect, tag] : m_toolTips) {
        if (!rect.contains(location) || !m_receiver) continue;
        const QString text = m_receiver->toolTip(tag, location);
        if (text.isEmpty()) break;
        const QRect area(QPoint(int(std::floor(rect.minX())), int(std::floor(height() - rect.maxY()))),
                         QPoint(int(std::ceil(rect.maxX())) - 1, int(std::ceil(height() - rect.minY())) - 1));
        QToolTip::showText(event->globalPos(), text, this, area);
        return;
    }
    QToolTip::hideText();
    event->ignore();
}

void LayerHostWidget::focusArrived(Qt::FocusReason reason)
{
    // Focus coming back with the window, or after a popup, was taken before.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || m_passingFocus) return;
    if (m_focusAlreadyAsked) {
        m_receiverHasFocus = true;
        return;
    }
    const FocusReason why = reason == Qt::TabFocusReason       ? FocusReason::Tab
                          : reason == Qt::BacktabFocusReason   ? FocusReason::BackTab
                          : reason == Qt::MouseFocusReason     ? FocusReason::Click
                                                               : FocusReason::Other;
    m_receiverHasFocus = m_receiver && m_receiver->focusIn(why);
    if (!m_receiverHasFocus) passFocusOn(why);
}

void LayerHostWidget::focusLeft(Qt::FocusReason reason)
{
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    if (!m_receiverHasFocus) return;
    m_receiverHasFocus = false;
    if (m_receiver) m_receiver->focusLost();
}

void LayerHostWidget::passFocusOn(FocusReason reason)
{
    if (reason != FocusReason::Tab && reason != FocusReason::BackTab) {
        clearFocus();
        return;
    }
    // After Qt has finished giving the focus here. When the focus chain leads back to this widget
    // (nothing else takes Tab), nobody has it.
    QMetaObject::invokeMethod(this, [self = QPointer<LayerHostWidget>(this), forward = reason == FocusReason::Tab] {
        if (!self || !self->hasFocus() || self->m_receiverHasFocus) return;
        self->m_passingFocus = true;
        self->focusNextPrevChild(forward);
        self->m_passingFocus = false;
        if (self->hasFocus() && !self->m_receiverHasFocus) self->clearFocus();
    }, Qt::QueuedConnection);
}

void LayerHostWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_compositor.setViewSize({double(width()), double(height())});
}

void LayerHostWidget::paintEvent(QPaintEvent* event)
{
    followDevicePixelRatio();
    // Damage waiting from this turn is drawn now, with the rest of the event's region (as damage:
    // the pixels cannot move while they are being painted).
    const QRegion region = event->region() + m_compositor.takeDamage();
    QPainter painter(this);
    m_compositor.paint(painter, region);
}

} // namespace platform
