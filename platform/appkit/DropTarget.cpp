/*
 * Turns the drag and drop events Qt sends to a widget into calls on a DropTarget. A registration
 * is a child object of the widget and filters its events: an entry carrying a registered type
 * starts a drag, moves update it, and a leave or a drop ends it. The operation the target returns
 * is written back to the Qt event and kept in m_lastAnswer, which the next DraggingInfo carries
 * and the final drop uses. DraggingInfo reads the dragged data through the pasteboard type
 * helpers.
 */
#include "platform/appkit/DropTarget.h"

#include "platform/appkit/PasteboardTypes.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QWidget>

namespace platform {

namespace {

// The object name is the key by which registrationOf finds the registration among the widget's
// direct children.
const char* const kRegistrationName = "platform.DropTargetRegistration";

Qt::DropAction dropAction(DragOperation operation)
{
    switch (operation) {
    case DragOperation::Copy: return Qt::CopyAction;
    case DragOperation::Link: return Qt::LinkAction;
    case DragOperation::Move: return Qt::MoveAction;
    case DragOperation::None: break;
    }
    return Qt::IgnoreAction;
}

} // namespace

bool DraggingInfo::hasType(const QString& pasteboardType) const { return mimeDataHasPasteboardType(*m_data, pasteboardType); }

// The first MIME type present wins, in the order the mapping lists them, even if its data is
// empty. An empty result therefore does not prove that the type is absent.
QByteArray DraggingInfo::dataForType(const QString& pasteboardType) const
{
    for (const QString& type : mimeTypesForPasteboardType(pasteboardType))
        if (m_data->hasFormat(type)) return m_data->data(type);
    return {};
}

QStringList DraggingInfo::fileNames() const { return fileNamesFromMimeData(*m_data); }

QImage DraggingInfo::inProgramImage() const
{
    // Qt decodes another program's image bytes itself when asked for the image, without a size
    // check; only this program's own drags hand over a decoded image.
    if (!m_fromThisProgram || !m_data->hasImage()) return {};
    return qvariant_cast<QImage>(m_data->imageData());
}

QByteArray DraggingInfo::imageBytes() const { return imageBytesFromMimeData(*m_data).bytes; }

DropTargetRegistration::DropTargetRegistration(QWidget* widget, DropTarget* target, QStringList types)
    : QObject(widget), m_widget(widget), m_target(target), m_types(std::move(types))
{
    setObjectName(QLatin1String(kRegistrationName));
}

DropTargetRegistration* DropTargetRegistration::registrationOf(const QWidget* widget)
{
    return widget->findChild<DropTargetRegistration*>(QLatin1String(kRegistrationName), Qt::FindDirectChildrenOnly);
}

// Any earlier registration goes first, so a widget has at most one and a second call replaces both
// target and types. The widget owns the result as its QObject parent.
DropTargetRegistration* DropTargetRegistration::registerForDraggedTypes(QWidget* widget, DropTarget* target,
                                                                        QStringList types)
{
    unregisterDraggedTypes(widget);
    auto* registration = new DropTargetRegistration(widget, target, std::move(types));
    widget->installEventFilter(registration);
    widget->setAcceptDrops(true);
    return registration;
}

void DropTargetRegistration::unregisterDraggedTypes(QWidget* widget)
{
    if (DropTargetRegistration* old = registrationOf(widget)) {
        widget->removeEventFilter(old);
        widget->setAcceptDrops(false);
        delete old;
    }
}

bool DropTargetRegistration::carriesRegisteredType(const QMimeData& data) const
{
    // With an empty type list this is false, so every entry is refused.
    return std::any_of(m_types.begin(), m_types.end(),
                       [&](const QString& type) { return mimeDataHasPasteboardType(data, type); });
}

// Qt gives a drag source only when the drag began in this application, hence the null test.
DraggingInfo DropTargetRegistration::info(const QDropEvent& event) const
{
    return DraggingInfo(event.mimeData(), event.position(), event.source() != nullptr, m_lastAnswer);
}

void DropTargetRegistration::answer(QDropEvent& event, DragOperation operation)
{
    m_lastAnswer = operation;
    if (operation == DragOperation::None) {
        event.ignore();
        return;
    }
    event.setDropAction(dropAction(operation));
    event.accept();
}

bool DropTargetRegistration::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false lets the widget handle the event itself; true ends its handling here.
    if (watched != m_widget || !m_target) return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        if (!enter->mimeData() || !carriesRegisteredType(*enter->mimeData())) {
            enter->ignore();
            return true;
        }
        m_inDrag = true;
        // Cleared before the target is asked, so that it does not see the answer to an earlier
        // drag.
        m_lastAnswer = DragOperation::None;
        const DragOperation operation = m_target->draggingEntered(info(*enter));
        answer(*enter, operation);
        // The entry is taken even when refused, so that the moves still reach the destination
        // (it may accept at another point).
        enter->accept();
        // For None, answer returned without setting an action, and accept alone would leave the
        // proposed one standing.
        if (operation == DragOperation::None) enter->setDropAction(Qt::IgnoreAction);
        return true;
    }
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        if (!m_inDrag) return false;
        answer(*move, m_target->draggingUpdated(info(*move)));
        return true;
    }
    case QEvent::DragLeave:
        if (!m_inDrag) return false;
        m_inDrag = false;
        m_target->draggingExited();
        m_target->draggingEnded();
        event->accept();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!m_inDrag) return false;
        m_inDrag = false;
        const DraggingInfo dropInfo = info(*drop);
        // The destination decides in prepareForDragOperation whether it takes the drop.
        const bool done = m_target->prepareForDragOperation(dropInfo) && m_target->performDragOperation(dropInfo);
        if (done) m_target->concludeDragOperation(dropInfo);
        // Runs whether the drop was performed or refused, and after concludeDragOperation when it
        // was performed.
        m_target->draggingEnded();
        if (!done) {
            drop->ignore();
        } else if (m_lastAnswer != DragOperation::None) {
            // For example, a last answer of Copy reports Qt::CopyAction to the drag's source.
            answer(*drop, m_lastAnswer);
        } else {
            // The target performed the drop although its last answer was None, so the action Qt
            // proposed is reported instead.
            drop->acceptProposedAction();
        }
        m_lastAnswer = DragOperation::None;
        return true;
    }
    default:
        return false;
    }
}

} // namespace platform
