#pragma once

#include "platform/appkit/WindowController.h"
#include "platform/foundation/values/Error.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UndoManager.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Document;
class Window;

enum class SaveOperation {
    Save,   // to the document's own file
    SaveAs, // to a new place, which becomes the document's file
    SaveTo, // a copy elsewhere; the document keeps its file and its changes
};

// The user cancelled a panel or a question (the save was not made; nothing to show).
inline constexpr long long kUserCancelledError = 3072;

// What the user answered to the save question of a closing document.
enum class SaveChangesAnswer { Save, DontSave, Cancel };

// What a document asks of the document controller that holds it (DocumentController implements it;
// shared() is the shared document controller, null when there is none).
class DocumentHost {
public:
    virtual ~DocumentHost() = default;
    static DocumentHost* shared();
    virtual QStringList writableTypes() const = 0;
    virtual std::shared_ptr<Document> documentForPath(const QString& path) const = 0;
    virtual void noteNewRecentDocument(Document& document) = 0;
    virtual void removeDocument(Document& document) = 0;
    virtual void runSavePanel(Document& document, SaveOperation operation, std::function<void(const QString& path)> done) = 0;
    virtual void askToSaveChanges(Document& document, std::function<void(SaveChangesAnswer)> answer) = 0;
    virtual void presentError(const Error& error, Document* document) = 0;
};

// One open document: its file (a path and a type name; an untitled document has no path), its undo
// manager and the change count that follows it, saving (asynchronous, see saveToPath), the close
// check with the save question, and the window controllers that show it.
//
// Subclasses read (readFromPath) and write (prepareWrite, didWrite) their form, make their windows
// (makeWindowControllers) and may add to the close check and to close.
//
// Change count: a new undo step counts one change, undoing one takes it back, redoing one adds it
// again; a save takes away the changes counted when it began, so an edit made while a save runs stays
// unsaved. The document is edited while the count is not 0 (an undo past the saved state also edits).
// The document takes the commands "undo" and "redo" from every window of its own, titling their items
// with the undo manager's action name ("Undo Trim Track") and enabling them as its stacks allow.
//
// Lifetimes: documents are held by std::shared_ptr (the document controller's list, a save or a read
// in flight); a document owns its window controllers, which refer back to it without owning it.
// Main thread only, except readFromPath where canConcurrentlyReadDocumentsOfType allows it (then
// nothing else reaches the document until the read has finished) and the writer that prepareWrite
// returns (run on the saving thread).
class Document : public WindowControllerOwner, public std::enable_shared_from_this<Document> {
public:
    Document();
    ~Document() override;

    // --- File and type ---
    QString filePath() const { return m_filePath; }
    // A change of place (a Save As, or none to make the document untitled).
    virtual void setFilePath(const QString& path);
    QString fileType() const { return m_fileType; }
    void setFileType(const QString& type) { m_fileType = type; }
    // The file name, or "Untitled" (with a number from the second untitled document on).
    QString displayName() const;

    // --- Changes ---
    UndoManager& undoManager() { return m_undoManager; }
    bool isDocumentEdited() const { return m_changeCount != 0; }
    int64_t changeCount() const { return m_changeCount; }
    enum class Change { Done, Undone, Redone, Cleared };
    void updateChangeCount(Change change);

    // --- Making and reading ---
    // A new untitled document gets its empty contents here (DocumentController::makeUntitledDocumentOfType);
    // a document opened from a file gets them from readFromPath instead.
    virtual bool initializeUntitledDocument(Error* error) { return true; }
    // Whether documents of the type may be read on a worker thread.
    virtual bool canConcurrentlyReadDocumentsOfType(const QString& type) const { return false; }
    // Reads the file at path (a regular file or a folder, as the type is). False with *error.
    virtual bool readFromPath(const QString& path, const QString& type, Error* error) = 0;

    // --- Saving ---
    // The save of one operation: made on the main thread (the user waits while it is made; the save
    // unblocks them when this returns), then run on the saving thread. Null with *error when the
    // save cannot be made.
    using Writer = std::function<bool(Error* error)>;
    virtual Writer prepareWrite(const QString& path, const QString& type, SaveOperation operation, Error* error) = 0;
    // Main thread, after the writer ran (or could not be made), before the place and the change count
    // change.
    virtual void didWrite(const QString& path, SaveOperation operation, bool success) {}
    // The types a save of the operation may write (the document controller's writable types).
    virtual QStringList writableTypesForSaveOperation(SaveOperation operation) const;

    // Called on the main thread when the save ended; error.isSet() when it failed or was cancelled.
    using SaveCompletion = std::function<void(const Error& error)>;
    // Writes to path: prepareWrite now, the writer on the saving thread, then on the main thread
    // didWrite, the new place (Save As), the change count and completion. One save at a time: a save
    // asked for while one runs starts when it ended.
    virtual void saveToPath(const QString& path, const QString& type, SaveOperation operation, SaveCompletion completion);
    bool isSaving() const { return m_saving; }
    // The commands: Save (a Save As for an untitled document), Save As and Save To ask the document
    // controller's save panel for the place. A failure is presented; completion hears it too.
    virtual void saveDocument(SaveCompletion completion = {});
    virtual void saveDocumentAs(SaveCompletion completion = {});
    virtual void saveDocumentTo(SaveCompletion completion = {});

    // --- Closing ---
    // Answers (now or later) whether the document may close: at once true when it is not edited;
    // else the save question (save, don't save, cancel), a save when chosen (true when it succeeded).
    virtual void canCloseDocument(std::function<void(bool shouldClose)> answer);
    // Closes the windows without asking and removes the document from the document controller.
    // Closing again does nothing more.
    virtual void close();
    bool isClosed() const { return m_closed; }

    // --- Windows ---
    virtual void makeWindowControllers() {}
    // Takes the controller; it refers back to this document and stands before it in the chain.
    void addWindowController(std::unique_ptr<WindowController> controller);
    // Gives up the controller (deleted after the current event).
    virtual void removeWindowController(WindowController* controller);
    std::vector<WindowController*> windowControllers() const;
    void showWindows();
    // The window that sheets and alerts of the document hang from: the first controller's window.
    Window* windowForSheet() const;

    // Called by a window controller whose window is asked to close: a window that closes the
    // document (its controller says so, or it is the last one) stays open, and the close check runs
    // right after (from the main queue) and closes the document when it allows; any other window
    // closes at once.
    bool windowControllerShouldClose(WindowController& controller) override;
    void windowControllerDidClose(WindowController& controller) override;

protected:
    DocumentHost* documentController() const;

private:
    struct PendingSave {
        QString path, type;
        SaveOperation operation;
        SaveCompletion completion;
    };
    void finishSave(const PendingSave& save, bool success, const Error& error, int64_t countAtStart);
    void saveAfterPanel(SaveOperation operation, SaveCompletion completion);
    void changeCountChanged();
    void addUndoCommands();

    QString m_filePath;
    QString m_fileType;
    int m_untitledNumber = 0;
    UndoManager m_undoManager;
    uint64_t m_recordedSteps = 0;
    int64_t m_changeCount = 0;
    std::vector<NotificationCenter::Token> m_undoObservers;
    std::vector<std::unique_ptr<WindowController>> m_windowControllers;
    bool m_saving = false;
    std::deque<PendingSave> m_pendingSaves;
    bool m_closed = false;
    bool m_closeCheckRunning = false;
};

using DocumentPtr = std::shared_ptr<Document>;

} // namespace platform
