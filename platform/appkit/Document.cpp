/*
 * Keeps an open document's edited state, file place, saves and windows in step with each other.
 * Undo notifications move the change count, and the count decides the windows' edited mark and
 * whether closing asks a question. A save prepares its writer on the main thread, runs it on a
 * shared saving queue and comes back through the main queue to finishSave, which settles place and
 * count and starts the next waiting save. Closing goes from a window's request through
 * canCloseDocument to close. Saving and closing call shared_from_this, so the document must
 * already be held by a shared_ptr by then.
 */
#include "platform/appkit/Document.h"

#include "platform/appkit/Window.h"
#include "platform/appkit/WindowController.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/OperationQueue.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <set>

namespace platform {

namespace {

// Saves run one after another on one thread of their own.
OperationQueue& savingQueue()
{
    // One queue serves the saves of all documents. It is allocated once and not deleted, so no
    // static destructor runs on it at exit.
    static OperationQueue* queue = [] {
        auto* q = new OperationQueue(QStringLiteral("document saving"));
        q->setMaxConcurrentOperationCount(1);
        return q;
    }();
    return *queue;
}

// Numbers of untitled documents in use: the first is "Untitled", then "Untitled 2", …
std::set<int>& untitledNumbers()
{
    static std::set<int> numbers;
    return numbers;
}

// The error a completion gets when the save panel was dismissed; its code is the one that
// saveDocument and saveAfterPanel do not present.
Error cancelledError()
{
    return Error(QString::fromLatin1(kCocoaErrorDomain), kUserCancelledError, QStringLiteral("Cancelled"));
}

} // namespace

Document::Document()
{
    // Takes the lowest free number: with 1 and 3 in use the new document gets 2, and a number
    // given back is used again.
    int number = 1;
    while (untitledNumbers().count(number)) ++number;
    m_untitledNumber = number;
    untitledNumbers().insert(number);

    auto& center = NotificationCenter::defaultCenter();
    // The close of an inner group, or of a group that recorded no step, is not a change: the count
    // moves only when the outermost group has closed and the recorded step count differs from the
    // one seen last.
    m_undoObservers.push_back(center.addObserver(kUndoManagerDidCloseUndoGroupNotification, &m_undoManager, [this](const Notification&) {
        if (m_undoManager.groupingLevel() != 0 || m_undoManager.recordedStepCount() == m_recordedSteps) return;
        m_recordedSteps = m_undoManager.recordedStepCount();
        updateChangeCount(Change::Done);
    }));
    m_undoObservers.push_back(center.addObserver(kUndoManagerDidUndoChangeNotification, &m_undoManager,
                                                  [this](const Notification&) { updateChangeCount(Change::Undone); }));
    m_undoObservers.push_back(center.addObserver(kUndoManagerDidRedoChangeNotification, &m_undoManager,
                                                  [this](const Notification&) { updateChangeCount(Change::Redone); }));
    addUndoCommands();
}

// Each command comes with a validator that writes the menu title into the validation and returns
// whether the item is enabled. Without an action name the title is the bare word.
void Document::addUndoCommands()
{
    // The items are titled with the step they would take back or do again ("Undo Trim Track").
    addCommand(QStringLiteral("undo"), [this](const Command&) { m_undoManager.undo(); }, [this](CommandValidation& validation) {
        const QString name = m_undoManager.undoActionName();
        validation.title = name.isEmpty() ? QCoreApplication::translate("Document", "Undo")
                                          : QCoreApplication::translate("Document", "Undo %1").arg(name);
        return m_undoManager.canUndo();
    });
    addCommand(QStringLiteral("redo"), [this](const Command&) { m_undoManager.redo(); }, [this](CommandValidation& validation) {
        const QString name = m_undoManager.redoActionName();
        validation.title = name.isEmpty() ? QCoreApplication::translate("Document", "Redo")
                                          : QCoreApplication::translate("Document", "Redo %1").arg(name);
        return m_undoManager.canRedo();
    });
}

Document::~Document()
{
    // The observers capture this, so they go before the members they use.
    for (NotificationCenter::Token token : m_undoObservers) NotificationCenter::defaultCenter().removeObserver(token);
    if (m_untitledNumber) untitledNumbers().erase(m_untitledNumber);
    // The controllers are destroyed after this body, with the members; cutting their reference
    // first keeps them from calling back into a document that is being destroyed.
    for (auto& controller : m_windowControllers) controller->setDocument(nullptr);
}

void Document::setFilePath(const QString& path)
{
    m_filePath = path;
    // A document with a file no longer holds an untitled number.
    if (!path.isEmpty() && m_untitledNumber) {
        untitledNumbers().erase(m_untitledNumber);
        m_untitledNumber = 0;
    }
    // Windows not loaded yet are passed over; showWindows gives them their title. "[*]" is the
    // place where Qt shows the edited mark once the window is set modified.
    const QString title = displayName();
    for (auto& controller : m_windowControllers)
        if (controller->isWindowLoaded()) controller->window()->setWindowTitle(title + QStringLiteral("[*]"));
}

QString Document::displayName() const
{
    if (!m_filePath.isEmpty()) return QFileInfo(m_filePath).fileName();
    const QString untitled = QCoreApplication::translate("Document", "Untitled");
    // Number 1, and 0 for a document that holds none, give the plain word; number 2 gives
    // "Untitled 2".
    return m_untitledNumber > 1 ? QStringLiteral("%1 %2").arg(untitled).arg(m_untitledNumber) : untitled;
}

// The count is signed and may fall below 0: after a save it is 0, undoing one step makes it -1 and
// the document edited, and redoing that step brings it back to 0.
void Document::updateChangeCount(Change change)
{
    switch (change) {
    case Change::Done:
    case Change::Redone: ++m_changeCount; break;
    case Change::Undone: --m_changeCount; break;
    case Change::Cleared: m_changeCount = 0; break;
    }
    changeCountChanged();
}

void Document::changeCountChanged()
{
    // Only the windows titled with the document's name carry the edited mark; a window titled on its
    // own (a summary, the equipment, the upgrade) has no place for it.
    for (auto& controller : m_windowControllers)
        if (controller->isWindowLoaded() && controller->window()->windowTitle().contains(QLatin1String("[*]")))
            controller->window()->setWindowModified(isDocumentEdited());
}

DocumentHost* Document::documentController() const
{
    return DocumentHost::shared();
}

QStringList Document::writableTypesForSaveOperation(SaveOperation) const
{
    DocumentHost* controller = documentController();
    return controller ? controller->writableTypes() : QStringList();
}

// ---------------------------------------------------------------------------------------------
// Saving

void Document::saveToPath(const QString& path, const QString& type, SaveOperation operation, SaveCompletion completion)
{
    PendingSave save{path, type, operation, std::move(completion)};
    // A request made during a save waits whole, completion included. Its writer is prepared when
    // its turn comes, so it writes the contents of that later moment.
    if (m_saving) {
        m_pendingSaves.push_back(std::move(save));
        return;
    }
    m_saving = true;
    // The writer takes the document as it is now, changes of this turn included: they become their
    // step now, or the event group's closing after the save would mark the saved document edited.
    m_undoManager.closeEventGroup();
    // Read after the event group closed, so that a step recorded by that closing belongs to this
    // save.
    const int64_t countAtStart = m_changeCount;
    Error error;
    Writer writer = prepareWrite(path, type, operation, &error);
    // Without a writer the save ends here: completion runs before saveToPath returns. A missing
    // error is filled in, because completion tells failure by error.isSet().
    if (!writer) {
        if (!error.isSet()) error = Error(QString::fromLatin1(kCocoaErrorDomain), kFileWriteUnknownError);
        finishSave(save, false, error, countAtStart);
        return;
    }
    // Held by the operation and then by the posted closure, so the document outlives a save that
    // is still running when its windows are gone.
    std::shared_ptr<Document> self = shared_from_this();
    savingQueue().addOperation([self, writer = std::move(writer), save, countAtStart]() mutable {
        Error writeError;
        const bool ok = writer(&writeError);
        if (!ok && !writeError.isSet()) writeError = Error(QString::fromLatin1(kCocoaErrorDomain), kFileWriteUnknownError);
        // The writer's result goes back to the main thread, where the document's state may be
        // changed.
        MainQueue::post([self, save = std::move(save), ok, writeError, countAtStart] {
            self->finishSave(save, ok, writeError, countAtStart);
        });
    });
}

// Ends a save in a fixed order: didWrite first, while the old place and count still stand, then
// place and count, then completion, and last the next waiting save.
void Document::finishSave(const PendingSave& save, bool success, const Error& error, int64_t countAtStart)
{
    didWrite(save.path, save.operation, success);
    // A copy saved elsewhere leaves type, path, change count and recent list as they were, and so
    // does a failed save.
    if (success && save.operation != SaveOperation::SaveTo) {
        if (save.operation == SaveOperation::SaveAs || save.path != m_filePath) {
            setFileType(save.type);
            setFilePath(save.path);
        }
        // Subtracting keeps what happened during the write: with 5 at the start and 7 now, 2
        // remain and the document stays edited; setting 0 would lose those two.
        m_changeCount -= countAtStart;
        changeCountChanged();
        if (DocumentHost* controller = documentController()) controller->noteNewRecentDocument(*this);
    }
    // Cleared before completion runs, so that a completion may start a save of its own at once.
    m_saving = false;
    if (save.completion) save.completion(success ? Error() : error);
    // The flag is tested again because completion may have started a save; the waiting ones then
    // go on when that save finishes.
    if (!m_saving && !m_pendingSaves.empty()) {
        PendingSave next = std::move(m_pendingSaves.front());
        m_pendingSaves.pop_front();
        saveToPath(next.path, next.type, next.operation, std::move(next.completion));
    }
}

void Document::saveDocument(SaveCompletion completion)
{
    if (m_filePath.isEmpty()) {
        saveDocumentAs(std::move(completion));
        return;
    }
    std::shared_ptr<Document> self = shared_from_this();
    // Failures are presented before completion hears of them; a cancelled save goes to completion
    // without a message.
    saveToPath(m_filePath, m_fileType, SaveOperation::Save, [self, completion = std::move(completion)](const Error& error) {
        if (error.isSet() && error.code != kUserCancelledError)
            if (DocumentHost* controller = self->documentController()) controller->presentError(error, self.get());
        if (completion) completion(error);
    });
}

void Document::saveDocumentAs(SaveCompletion completion)
{
    saveAfterPanel(SaveOperation::SaveAs, std::move(completion));
}

void Document::saveDocumentTo(SaveCompletion completion)
{
    saveAfterPanel(SaveOperation::SaveTo, std::move(completion));
}

// Save As and Save To share this path: ask for a place, then write there in the first writable
// type. The completion is copied into the closures, since it may be called from the panel's answer
// or from the save's end.
void Document::saveAfterPanel(SaveOperation operation, SaveCompletion completion)
{
    DocumentHost* controller = documentController();
    const QStringList types = writableTypesForSaveOperation(operation);
    if (!controller || types.isEmpty()) {
        if (completion) completion(Error(QString::fromLatin1(kCocoaErrorDomain), kFileWriteUnknownError,
                                         QStringLiteral("The document cannot be saved in any form.")));
        return;
    }
    std::shared_ptr<Document> self = shared_from_this();
    controller->runSavePanel(*this, operation, [self, operation, type = types.front(), completion](const QString& path) {
        // An empty path is the panel's way of saying it was dismissed.
        if (path.isEmpty()) {
            if (completion) completion(cancelledError());
            return;
        }
        self->saveToPath(path, type, operation, [self, completion](const Error& error) {
            if (error.isSet() && error.code != kUserCancelledError)
                if (DocumentHost* c = self->documentController()) c->presentError(error, self.get());
            if (completion) completion(error);
        });
    });
}

// ---------------------------------------------------------------------------------------------
// Closing

void Document::canCloseDocument(std::function<void(bool shouldClose)> answer)
{
    if (!isDocumentEdited()) {
        answer(true);
        return;
    }
    DocumentHost* controller = documentController();
    // With no controller there is nobody to put the question, so an edited document stays open.
    if (!controller) {
        answer(false);
        return;
    }
    std::shared_ptr<Document> self = shared_from_this();
    controller->askToSaveChanges(*this, [self, answer = std::move(answer)](SaveChangesAnswer choice) {
        switch (choice) {
        case SaveChangesAnswer::Cancel: answer(false); break;
        case SaveChangesAnswer::DontSave: answer(true); break;
        case SaveChangesAnswer::Save:
            // A save that failed, or whose panel was cancelled, answers false, so the document
            // stays open with its changes.
            self->saveDocument([answer](const Error& error) { answer(!error.isSet()); });
            break;
        }
    });
}

void Document::close()
{
    if (m_closed) return;
    // Set before the windows close, so that a close reached again from one of them returns at
    // once.
    m_closed = true;
    // removeDocument drops the controller's reference, which may be the last; this one keeps the
    // object alive to the end of the method.
    std::shared_ptr<Document> self = shared_from_this();
    // Closing a window removes its controller from the list: walk a copy.
    for (WindowController* controller : windowControllers()) controller->closeWindowWithoutAsking();
    while (!m_windowControllers.empty()) removeWindowController(m_windowControllers.back().get());
    if (DocumentHost* controller = documentController()) controller->removeDocument(*this);
}

// ---------------------------------------------------------------------------------------------
// Windows

void Document::addWindowController(std::unique_ptr<WindowController> controller)
{
    controller->setDocument(this);
    if (controller->isWindowLoaded()) controller->window()->setWindowTitle(displayName() + QStringLiteral("[*]"));
    m_windowControllers.push_back(std::move(controller));
}

void Document::removeWindowController(WindowController* controller)
{
    auto it = std::find_if(m_windowControllers.begin(), m_windowControllers.end(),
                           [controller](const auto& c) { return c.get() == controller; });
    if (it == m_windowControllers.end()) return;
    // A shared_ptr, so that the posted closure can hold the controller; it is deleted when that
    // closure goes. This also keeps the raw pointers that close walks valid while controllers
    // leave the list.
    std::shared_ptr<WindowController> gone(std::move(*it));
    m_windowControllers.erase(it);
    // Done now and not at deletion, for the document may be gone by then.
    gone->setDocument(nullptr);
    // The controller may be in one of its own window's handlers.
    MainQueue::post([gone] {});
}

std::vector<WindowController*> Document::windowControllers() const
{
    std::vector<WindowController*> list;
    for (const auto& controller : m_windowControllers) list.push_back(controller.get());
    return list;
}

void Document::showWindows()
{
    for (WindowController* controller : windowControllers()) {
        if (Window* window = controller->window()) {
            window->setWindowTitle(displayName() + QStringLiteral("[*]"));
            window->setWindowModified(isDocumentEdited());
        }
        controller->showWindow();
    }
}

Window* Document::windowForSheet() const
{
    // Null without controllers; the panels and boxes then have no parent window.
    return m_windowControllers.empty() ? nullptr : m_windowControllers.front()->window();
}

bool Document::windowControllerShouldClose(WindowController& controller)
{
    // Of two windows, one whose controller does not close the document may go at once; when it is
    // the last one left, the same window leads to the close check.
    if (!controller.shouldCloseDocument() && m_windowControllers.size() > 1) return true;
    // A further close request while the question is still open is refused, so that the user is not
    // asked twice.
    if (m_closeCheckRunning) return false;
    m_closeCheckRunning = true;
    // After the window's close request returned: a window cannot be closed from inside its own
    // close request.
    std::shared_ptr<Document> self = shared_from_this();
    MainQueue::post([self] {
        self->canCloseDocument([self](bool shouldClose) {
            // Reset on either answer, so that after a Cancel the next close request asks again.
            self->m_closeCheckRunning = false;
            if (shouldClose) self->close();
        });
    });
    return false;
}

void Document::windowControllerDidClose(WindowController& controller)
{
    removeWindowController(&controller);
}

} // namespace platform
