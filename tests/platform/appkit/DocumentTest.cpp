/*
 * Runs documents through edits, undo, saving, opening, closing and the recent list, using real
 * files in a temporary folder and no dialogs. A controller takes the answers to its panels and
 * questions from fields that a test sets beforehand, and its document types produce a one-line
 * text document that logs its writes and counts its reads. Saves and opens report through
 * callbacks, so a test spins the main loop with runUntil until the callback has come. Undo groups
 * also close in that loop: edits meant to count separately need a turn of it between them.
 */
#include "platform/appkit/Document.h"
#include "platform/appkit/DocumentController.h"
#include "platform/appkit/Window.h"
#include "platform/appkit/WindowController.h"
#include "platform/foundation/files/UserDefaults.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace platform;
using testsupport::runUntil;

namespace {

// A file that cannot be opened reads as empty, so a comparison with expected text fails instead of
// stopping the run.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A document of one line of text. Its writer can be held at its start (gate) so that a test acts
// while the save runs; it records each write as "operation path".
class TextDocument : public Document {
public:
    QString text;
    // Filled while a save is prepared, not while it is written, so the order is that in which
    // saves were taken.
    std::vector<QString> writes;
    // Atomic because the test thread changes it while the writer polls it. The writer has to run
    // on another thread: held on the main one, it would block the loop that leads to its release.
    std::atomic<bool> holdWriter{false};
    std::atomic<bool> writerStarted{false};
    // Shows whether two open requests shared one read. Atomic because a concurrent document is
    // read off the main thread.
    std::atomic<int> reads{0};
    // Has to be set where the document is made, in the type's factory, since the controller starts
    // reading before the test gets hold of the document.
    bool concurrent = false;

    bool canConcurrentlyReadDocumentsOfType(const QString&) const override { return concurrent; }
    bool readFromPath(const QString& path, const QString&, Error* error) override
    {
        ++reads;
        QFile file(path);
        // The opening test expects this same 260 for its missing file.
        if (!file.open(QIODevice::ReadOnly)) return setError(error, QString::fromLatin1(kCocoaErrorDomain), 260, QStringLiteral("missing"));
        text = QString::fromUtf8(file.readAll());
        return true;
    }
    Writer prepareWrite(const QString& path, const QString&, SaveOperation operation, Error*) override
    {
        // Indexed by the operation's numeric value, so the words must stand in the order of the
        // enumerators.
        static const char* names[] = {"save", "saveAs", "saveTo"};
        // Only the file name is logged, which keeps the expected entries free of the temporary
        // folder's path.
        writes.push_back(QString::fromLatin1(names[int(operation)]) + u' ' + QFileInfo(path).fileName());
        const QByteArray bytes = text.toUtf8(); // taken now: later edits are not in this save
        // The path and bytes are copied into the writer, but the flags are reached through this,
        // so the document must outlive a running save.
        return [this, path, bytes](Error*) {
            // Raised before the wait: a test that sees it knows that the bytes are already taken
            // and the file is not yet opened.
            writerStarted = true;
            while (holdWriter) QThread::yieldCurrentThread();
            QFile file(path);
            // A short write counts as a failure, not only a file that cannot be opened.
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
    }
    // An edit with undo, as the program's edits are.
    void edit(const QString& newText)
    {
        const QString old = text;
        text = newText;
        // Undo is itself an edit, which registers its own inverse. Going from "a" to "b" registers
        // edit("a"); undoing runs that, and the edit("b") it registers in turn serves as the redo.
        undoManager().registerUndo(this, [this, old] { edit(old); });
    }
};

// Answers the panels and the save question from fields instead of dialogs.
class ScriptedController : public DocumentController {
public:
    explicit ScriptedController(UserDefaults* defaults) : DocumentController(defaults)
    {
        // An extension picks the type, and the type's factory makes the document. A test can
        // replace the whole table to get documents set up differently, as the opening test does.
        setDocumentTypes({{QStringLiteral("text"), {QStringLiteral("txt")}, false, true, [] { return std::make_shared<TextDocument>(); }},
                          {QStringLiteral("old"), {QStringLiteral("old")}, false, false, [] { return std::make_shared<TextDocument>(); }}});
    }
    // Empty stands for a cancelled panel.
    QString savePath;
    SaveChangesAnswer answer = SaveChangesAnswer::Cancel;
    int questions = 0;
    std::vector<Error> presented;

    // Answers before returning, so a cancelled Save As has already reported by the time
    // saveDocumentAs returns.
    void runSavePanel(Document&, SaveOperation, std::function<void(const QString&)> done) override { done(savePath); }
    void askToSaveChanges(Document&, std::function<void(SaveChangesAnswer)> reply) override
    {
        ++questions;
        reply(answer);
    }
    void presentError(const Error& error, Document*) override { presented.push_back(error); }
};

// Supplies a bare window, enough for the close test to have something to show and to close.
class WindowOnly : public WindowController {
protected:
    void loadWindow() override { setWindow(new Window); }
};

// The members depend on their order: the folder names the defaults file, and the controller takes
// a pointer to the defaults, so it is built after them and destroyed before them.
struct DocumentFixture : ::testing::Test {
    QString folder = testsupport::temporaryFolder();
    UserDefaults defaults{folder + QStringLiteral("/defaults.plist"), 0};
    ScriptedController controller{&defaults};

    // Without contents this only builds a path and creates nothing, because the default byte array
    // is null. An empty literal is not null and would create an empty file.
    QString file(const QString& name, const QByteArray& contents = {}) const
    {
        const QString path = folder + u'/' + name;
        if (!contents.isNull()) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        return path;
    }
    std::shared_ptr<TextDocument> untitled()
    {
        // The cast is unchecked. It holds because the factories in the type table make
        // TextDocument and nothing else.
        auto document = std::static_pointer_cast<TextDocument>(controller.openUntitledDocumentAndDisplay(false, nullptr));
        return document;
    }
    // Turns the asynchronous save into a blocking call that returns true when no error was
    // reported. The callback writes to locals by reference, so the wait has to come before the
    // return.
    bool save(Document& document, SaveOperation operation, const QString& path)
    {
        bool done = false;
        Error result;
        document.saveToPath(path, QStringLiteral("text"), operation, [&](const Error& e) {
            result = e;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return !result.isSet();
    }
};

} // namespace

TEST_F(DocumentFixture, ChangeCountFollowsUndoRedoAndSaves)
{
    auto document = untitled();
    ASSERT_TRUE(document);
    // Each row: the action, then the change count and whether the document shows edited.
    struct Row {
        const char* action;
        int64_t count;
    };
    // The count is a signed distance from the last save. Two edits give 2 and the save resets it
    // to 0; undoing past the save gives -1, which still shows as edited, and the redo returns to
    // 0, clean again. The next edit makes 1.
    const Row rows[] = {{"edit", 1}, {"edit", 2}, {"undo", 1}, {"redo", 2}, {"save", 0}, {"undo", -1}, {"redo", 0}, {"edit", 1}};
    const QString path = file(QStringLiteral("count.txt"));
    for (const Row& row : rows) {
        const QByteArray action(row.action);
        if (action == "edit") {
            document->edit(QStringLiteral("x"));
            // Without this wait the second edit would join the first one's group, and the table's
            // single undo would take back both.
            runUntil([&] { return document->undoManager().groupingLevel() == 0; }); // the event's group closes
        } else if (action == "undo") {
            document->undoManager().undo();
        } else if (action == "redo") {
            document->undoManager().redo();
        } else {
            ASSERT_TRUE(save(*document, SaveOperation::Save, path));
        }
        EXPECT_EQ(document->changeCount(), row.count) << row.action;
        EXPECT_EQ(document->isDocumentEdited(), row.count != 0) << row.action;
    }
    // An empty group is no change.
    document->undoManager().beginUndoGrouping();
    document->undoManager().endUndoGrouping();
    // Ending the inner group can leave the event's own group open, so the loop runs until that has
    // closed too before the count is read.
    runUntil([&] { return document->undoManager().groupingLevel() == 0; });
    EXPECT_EQ(document->changeCount(), 1);
}

TEST_F(DocumentFixture, AnEditDuringAnAsynchronousSaveStaysUnsaved)
{
    auto document = untitled();
    document->edit(QStringLiteral("first"));
    runUntil([&] { return document->undoManager().groupingLevel() == 0; });
    const QString path = file(QStringLiteral("async.txt"));

    // Set before the save starts; otherwise the writer could finish before the second edit is
    // made.
    document->holdWriter = true;
    bool done = false;
    document->saveToPath(path, QStringLiteral("text"), SaveOperation::SaveAs, [&](const Error& e) {
        EXPECT_FALSE(e.isSet());
        done = true;
    });
    // The save was taken; the user works on while the writer runs.
    ASSERT_TRUE(runUntil([&] { return document->writerStarted.load(); }));
    EXPECT_TRUE(document->isSaving());
    document->edit(QStringLiteral("second"));
    runUntil([&] { return document->undoManager().groupingLevel() == 0; });
    // Released only once the second edit's group has closed, so that the edit falls wholly within
    // the running save.
    document->holdWriter = false;
    ASSERT_TRUE(runUntil([&] { return done; }));

    EXPECT_EQ(readFile(path), "first");
    EXPECT_TRUE(document->isDocumentEdited());
    // Two edits were made, but only the first was in the bytes written. The finished save settles
    // that one and leaves 1, not 0.
    EXPECT_EQ(document->changeCount(), 1);
    // The next save writes the edit in place.
    ASSERT_TRUE(save(*document, SaveOperation::Save, document->filePath()));
    EXPECT_EQ(readFile(path), "second");
    EXPECT_FALSE(document->isDocumentEdited());
}

// A change and a save in one turn of the main loop (a peer exchange stores what came and saves at
// once): the save writes the change, so the undo group closing after it leaves the document clean.
TEST_F(DocumentFixture, ASaveInTheTurnOfAnEditCountsThatEditAsSaved)
{
    auto document = untitled();
    const QString path = file(QStringLiteral("same-turn.txt"));
    document->edit(QStringLiteral("came from a peer"));
    // The test depends on this state: with the group already closed, the change would have been
    // counted before the save in the ordinary way.
    ASSERT_EQ(document->undoManager().groupingLevel(), 1) << "the event's group is still open";
    // The helper spins the loop while it waits, so the edit's group gets its chance to close after
    // the bytes were taken.
    ASSERT_TRUE(save(*document, SaveOperation::SaveAs, path));
    runUntil([&] { return document->undoManager().groupingLevel() == 0; });
    EXPECT_EQ(readFile(path), "came from a peer");
    EXPECT_FALSE(document->isDocumentEdited());
    // Undo takes back what was saved: edited again.
    document->undoManager().undo();
    EXPECT_TRUE(document->isDocumentEdited());
}

TEST_F(DocumentFixture, SaveAsMovesTheDocumentAndLaterSavesAreInPlaceWhileSaveToKeepsIt)
{
    auto document = untitled();
    document->text = QStringLiteral("a");
    // The text was set directly, without undo, so the change has to be counted by hand.
    document->updateChangeCount(Document::Change::Done);

    // Untitled: Save asks for a place and becomes a Save As.
    controller.savePath = file(QStringLiteral("one.txt"));
    bool done = false;
    document->saveDocument([&](const Error& e) {
        EXPECT_FALSE(e.isSet());
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_EQ(document->filePath(), controller.savePath);
    EXPECT_EQ(document->displayName(), QStringLiteral("one.txt"));

    // A copy elsewhere: place and change count stay.
    document->updateChangeCount(Document::Change::Done);
    ASSERT_TRUE(save(*document, SaveOperation::SaveTo, file(QStringLiteral("copy.txt"))));
    // Had the copy moved the document, the next plain save would go to copy.txt.
    EXPECT_EQ(document->filePath(), file(QStringLiteral("one.txt")));
    EXPECT_TRUE(document->isDocumentEdited());

    done = false;
    document->saveDocument([&](const Error&) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    // The first entry came from a plain Save: the document had no path yet, so it was written as a
    // Save As. With one.txt as its path, the last Save is logged as "save".
    const std::vector<QString> expected{QStringLiteral("saveAs one.txt"), QStringLiteral("saveTo copy.txt"), QStringLiteral("save one.txt")};
    EXPECT_EQ(document->writes, expected);
    EXPECT_FALSE(document->isDocumentEdited());
    // one.txt was saved twice but is listed once, and the copy is not listed.
    EXPECT_EQ(controller.recentDocumentPaths(), QStringList{file(QStringLiteral("one.txt"))});

    // A cancelled panel saves nothing and is not presented.
    controller.savePath.clear();
    Error cancelled;
    done = false;
    document->saveDocumentAs([&](const Error& e) {
        cancelled = e;
        done = true;
    });
    // Checked without running the loop, because the scripted panel answers at once.
    ASSERT_TRUE(done);
    // Cancelling reaches the caller's callback as an error with its own code, while presentError
    // stays uncalled.
    EXPECT_EQ(cancelled.code, kUserCancelledError);
    EXPECT_TRUE(controller.presented.empty());
}

TEST_F(DocumentFixture, CloseCheckAsksOnlyForEditedDocumentsAndFollowsTheAnswer)
{
    struct Case {
        const char* name;
        bool edited;
        SaveChangesAnswer answer;
        bool closes;
        int questions;
        bool saved;
    };
    // The unedited row is set to answer Cancel, which would keep the document open if the question
    // were asked. Its closing with 0 questions shows that it was not.
    const Case cases[] = {
        {"unedited", false, SaveChangesAnswer::Cancel, true, 0, false},
        {"cancel", true, SaveChangesAnswer::Cancel, false, 1, false},
        {"don't save", true, SaveChangesAnswer::DontSave, true, 1, false},
        {"save", true, SaveChangesAnswer::Save, true, 1, true},
    };
    for (const Case& c : cases) {
        // Written afresh for each row, so "new" can only come from that row's own save.
        const QString path = file(QStringLiteral("close.txt"), "old");
        bool opened = false;
        DocumentPtr opened_document;
        controller.openDocumentWithContentsOfPath(path, false, [&](const DocumentPtr& d, bool, const Error&) {
            opened_document = d;
            opened = true;
        });
        ASSERT_TRUE(runUntil([&] { return opened; })) << c.name;
        auto document = std::static_pointer_cast<TextDocument>(opened_document);
        auto window = std::make_unique<WindowOnly>();
        // Ownership moves to the document on the next line. This plain pointer is used afterwards
        // only while the document is still open.
        WindowOnly* windowController = window.get();
        document->addWindowController(std::move(window));
        document->showWindows();
        if (c.edited) {
            document->text = QStringLiteral("new");
            document->updateChangeCount(Document::Change::Done);
        }
        controller.answer = c.answer;
        controller.questions = 0;
        // The window system asks the window to close; the check runs right after.
        windowController->window()->close();
        // The result is not checked here: if the wait runs out, the expectations below report
        // which part differs, with the row's name. Waiting for isSaving to end lets the file be
        // complete before it is read.
        runUntil([&] { return controller.questions == c.questions && document->isClosed() == c.closes && !document->isSaving(); });
        EXPECT_EQ(document->isClosed(), c.closes) << c.name;
        EXPECT_EQ(controller.questions, c.questions) << c.name;
        EXPECT_EQ(readFile(path), c.saved ? "new" : "old") << c.name;
        // A closed document is no longer found by its path.
        EXPECT_EQ(controller.documentForPath(path) != nullptr, !c.closes) << c.name;
        if (!c.closes) {
            EXPECT_TRUE(windowController->window()->isVisible()) << c.name;
            // Left open, this document would be handed to the next row in place of a newly read
            // one.
            document->close();
        }
    }
}

TEST_F(DocumentFixture, OneDocumentPerFileAndOpeningErrors)
{
    const QString path = file(QStringLiteral("same.txt"), "hello");
    // Two requests while the first is still being read (on the reading thread) give one document.
    std::vector<std::pair<DocumentPtr, bool>> results;
    // Replaces the fixture's table so that the documents ask for concurrent reading.
    controller.setDocumentTypes({{QStringLiteral("text"), {QStringLiteral("txt")}, false, true, [] {
                                      auto d = std::make_shared<TextDocument>();
                                      d->concurrent = true;
                                      return d;
                                  }}});
    // Both requests go out without a turn of the loop between them, so the second arrives before
    // the first has been answered.
    for (int i = 0; i < 2; ++i)
        controller.openDocumentWithContentsOfPath(path, false, [&](const DocumentPtr& d, bool alreadyOpen, const Error&) {
            results.emplace_back(d, alreadyOpen);
        });
    ASSERT_TRUE(runUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results[0].first, results[1].first);
    EXPECT_FALSE(results[0].second);
    // The second caller joined a document that was already on its way, so it is told "already
    // open", and the file was read once.
    EXPECT_TRUE(results[1].second);
    EXPECT_EQ(std::static_pointer_cast<TextDocument>(results[0].first)->reads.load(), 1);
    // Once open, another spelling of the path finds it too.
    bool again = false;
    controller.openDocumentWithContentsOfPath(folder + QStringLiteral("/./same.txt"), false, [&](const DocumentPtr& d, bool alreadyOpen, const Error&) {
        EXPECT_EQ(d, results[0].first);
        EXPECT_TRUE(alreadyOpen);
        again = true;
    });
    // A document that is already open is handed over before the call returns, so no wait is
    // needed.
    EXPECT_TRUE(again);
    EXPECT_EQ(controller.documents().size(), 1u);

    struct Case {
        QString path;
        long long code;
    };
    // The second file exists and has contents, so its error comes from the extension png, which no
    // type claims, and not from a failed read.
    const Case errors[] = {{file(QStringLiteral("missing.txt")), 260}, {file(QStringLiteral("other.png"), "x"), kFileReadUnknownError}};
    for (const Case& c : errors) {
        Error error;
        bool done = false;
        controller.openDocumentWithContentsOfPath(c.path, false, [&](const DocumentPtr& d, bool, const Error& e) {
            EXPECT_FALSE(d);
            error = e;
            done = true;
        });
        ASSERT_TRUE(runUntil([&] { return done; }));
        EXPECT_EQ(error.code, c.code) << qPrintable(c.path);
    }
    // Neither failed request left a document behind in the list.
    EXPECT_EQ(controller.documents().size(), 1u);
    results[0].first->close();
}

TEST_F(DocumentFixture, RecentDocumentsAreNewestFirstWithoutRepeatsAndBounded)
{
    // Notes two more than the limit. With the limit at 10 these are /d/0.txt to /d/11.txt, and the
    // oldest two drop out.
    for (int i = 0; i < DocumentController::kMaximumRecentDocumentCount + 2; ++i) {
        // Gone at the end of each pass; the list is read later and has to do without the document.
        TextDocument document;
        document.setFilePath(QStringLiteral("/d/%1.txt").arg(i));
        controller.noteNewRecentDocument(document);
    }
    TextDocument again;
    again.setFilePath(QStringLiteral("/d/5.txt"));
    controller.noteNewRecentDocument(again);
    const QStringList paths = controller.recentDocumentPaths();
    ASSERT_EQ(paths.size(), DocumentController::kMaximumRecentDocumentCount);
    EXPECT_EQ(paths.front(), QStringLiteral("/d/5.txt"));
    // Before the last call the list ran from 11 down to 2. Noting 5 again moves it to the front,
    // so 11 follows it and the length stays the same.
    EXPECT_EQ(paths[1], QStringLiteral("/d/11.txt"));
    EXPECT_EQ(paths.count(QStringLiteral("/d/5.txt")), 1);
}
