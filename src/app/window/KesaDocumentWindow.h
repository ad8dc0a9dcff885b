#pragma once

#include "platform/appkit/Window.h"

#include <QList>
#include <QUrl>

class QMimeData;

// What a document window hands dropped files to (its window controller, when it takes files).
class KesaDocumentWindowDropDelegate {
public:
    virtual ~KesaDocumentWindowDropDelegate() = default;
    virtual void fileURLsDropped(const QList<QUrl>& urls) = 0;
};

// A document window that takes files dropped on it from the file manager: a drag that carries at
// least one local file shows the copy cursor; the drop hands every file's URL, in one call, to the
// drop delegate, or sounds the beep when there is none. Anything else (text, web addresses) is
// refused at every step.
class KesaDocumentWindow : public platform::Window {
    Q_OBJECT
public:
    explicit KesaDocumentWindow(QWidget* parent = nullptr);

    // Not owned; the window controller that sets itself clears it before it goes.
    KesaDocumentWindowDropDelegate* dropDelegate() const { return m_dropDelegate; }
    void setDropDelegate(KesaDocumentWindowDropDelegate* delegate) { m_dropDelegate = delegate; }

    // The local files among the drag's URLs (possibly none).
    static QList<QUrl> draggedFileURLs(const QMimeData* data);
    // The drop itself: true when the files were handed on.
    bool performDrop(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    KesaDocumentWindowDropDelegate* m_dropDelegate = nullptr;
};

// The main window of a document. (The title stays: the window manager draws it, and the task bar
// names the window by it.)
class KesaDocumentMainWindow : public KesaDocumentWindow {
    Q_OBJECT
public:
    using KesaDocumentWindow::KesaDocumentWindow;
};

class KesaDocumentMasterWindow;
class KesaDocumentMasterWindowDelegate {
public:
    virtual ~KesaDocumentMasterWindowDelegate() = default;
    virtual bool kesaDocumentMasterWindowCanClose(KesaDocumentMasterWindow& window) = 0;
};

// The document's main window, whose delegate can refuse closing (while the document's background
// work runs): then the close command is disabled and a close request does nothing, silently.
class KesaDocumentMasterWindow : public KesaDocumentMainWindow {
    Q_OBJECT
public:
    using KesaDocumentMainWindow::KesaDocumentMainWindow;

    KesaDocumentMasterWindowDelegate* masterWindowDelegate() const { return m_masterDelegate; }
    void setMasterWindowDelegate(KesaDocumentMasterWindowDelegate* delegate) { m_masterDelegate = delegate; }
    // Whether the window may close now (the delegate's answer; true without a delegate).
    bool canClose();

private:
    KesaDocumentMasterWindowDelegate* m_masterDelegate = nullptr;
};
