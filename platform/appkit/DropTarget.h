#pragma once

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QStringList>

class QDropEvent;
class QMimeData;
class QWidget;

namespace platform {

// What a drop would do, as a drag destination answers.
enum class DragOperation { None, Copy, Link, Move };

// One step of a drag over a destination, as the destination sees it.
class DraggingInfo {
public:
    DraggingInfo(const QMimeData* data, QPointF location, bool fromThisProgram, DragOperation previousAnswer)
        : m_data(data), m_location(location), m_fromThisProgram(fromThisProgram), m_previousAnswer(previousAnswer)
    {
    }

    // The drag's data; never null.
    const QMimeData& mimeData() const { return *m_data; }
    // The pointer in the destination widget's coordinates (top-left origin).
    QPointF draggingLocation() const { return m_location; }
    // The destination's answer to the previous step of this drag (None at the entry).
    DragOperation previousAnswer() const { return m_previousAnswer; }

    bool hasType(const QString& pasteboardType) const;
    QByteArray dataForType(const QString& pasteboardType) const;
    // Local files only (PasteboardTypes.h).
    QStringList fileNames() const;
    // An image placed by this program itself (already decoded, nothing to check); null otherwise.
    QImage inProgramImage() const;
    // The bytes of an image carried as a file format (from another program); the destination
    // decodes them through its capped reader.
    QByteArray imageBytes() const;

private:
    const QMimeData* m_data;
    QPointF m_location;
    bool m_fromThisProgram;
    DragOperation m_previousAnswer;
};

// A drag destination. A widget registered with DropTargetRegistration forwards the steps of every
// drag that carries one of its registered types:
//   draggingEntered, then draggingUpdated at each move (default: the answer given before), then
//   either draggingExited (the pointer left, or the drag was cancelled) or, at the drop,
//   prepareForDragOperation → performDragOperation → concludeDragOperation (each only when the
//   one before said true); draggingEnded ends every drag that entered.
// Whether a drop is taken is decided in prepareForDragOperation (a destination that answered None
// refuses there). Drags carrying none of the registered types never reach the destination.
class DropTarget {
public:
    virtual ~DropTarget() = default;
    virtual DragOperation draggingEntered(const DraggingInfo& info) = 0;
    virtual DragOperation draggingUpdated(const DraggingInfo& info) { return info.previousAnswer(); }
    virtual void draggingExited() {}
    virtual bool prepareForDragOperation(const DraggingInfo&) { return true; }
    virtual bool performDragOperation(const DraggingInfo& info) = 0;
    virtual void concludeDragOperation(const DraggingInfo&) {}
    virtual void draggingEnded() {}
};

// Routes a widget's Qt drag events to a DropTarget, for the drags that carry one of the
// registered pasteboard types. Made by registerForDraggedTypes, owned by the widget (it is
// deleted with it); the target is not owned and must outlive the widget or unregister first.
// Registering again replaces the types and the target. Main thread only.
class DropTargetRegistration : public QObject {
    Q_OBJECT
public:
    static DropTargetRegistration* registerForDraggedTypes(QWidget* widget, DropTarget* target, QStringList types);
    static void unregisterDraggedTypes(QWidget* widget);
    static DropTargetRegistration* registrationOf(const QWidget* widget);

    const QStringList& registeredTypes() const { return m_types; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DropTargetRegistration(QWidget* widget, DropTarget* target, QStringList types);
    bool carriesRegisteredType(const QMimeData& data) const;
    DraggingInfo info(const QDropEvent& event) const;
    void answer(QDropEvent& event, DragOperation operation);

    QWidget* m_widget;
    DropTarget* m_target;
    QStringList m_types;
    bool m_inDrag = false;
    DragOperation m_lastAnswer = DragOperation::None;
};

} // namespace platform
