/*
 * Filters drags down to local files. The enter, move and drop handlers share draggedFileURLs, so
 * the cursor shown during a drag and the drop itself agree on what is taken. Only the drop
 * consults the delegate, so without one a file drag still shows the copy cursor.
 */
#include "src/app/window/KesaDocumentWindow.h"

#include "platform/foundation/dispatch/SystemBeep.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

KesaDocumentWindow::KesaDocumentWindow(QWidget* parent) : platform::Window(parent)
{
    setAcceptDrops(true);
}

QList<QUrl> KesaDocumentWindow::draggedFileURLs(const QMimeData* data)
{
    QList<QUrl> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url;
    return files;
}

bool KesaDocumentWindow::performDrop(const QMimeData* data)
{
    const QList<QUrl> urls = draggedFileURLs(data);
    if (urls.isEmpty()) return false;
    if (!m_dropDelegate) {
        platform::systemBeep();
        return false;
    }
    m_dropDelegate->fileURLsDropped(urls);
    return true;
}

void KesaDocumentWindow::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void KesaDocumentWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (draggedFileURLs(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // Copy is set whatever action the drag proposes, so a source that offered a move is not told
    // that its files were moved away.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void KesaDocumentWindow::dropEvent(QDropEvent* event)
{
    if (performDrop(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

bool KesaDocumentMasterWindow::canClose()
{
    return !m_masterDelegate || m_masterDelegate->kesaDocumentMasterWindowCanClose(*this);
}
