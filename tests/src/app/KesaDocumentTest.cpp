/*
 * Exercises a document from open to close against real packages in a test folder, with a
 * controller that records panels, questions and offers and gives prepared answers. Most checks
 * compare the identities of a package's files before and after a step, which shows both what was
 * written and what was left alone. Saves and closes answer through handlers, so the tests run the
 * event loop until the answer is in. The lock on a package decides whether it opens for writing or
 * is offered read-only, and it has to follow the document through Save As and close. Tests that
 * replace process-wide settings put them back before they end.
 */
#include "AppTestSupport.h"

#include <QApplication>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <unistd.h>

#include "BRFramework/widgets/BROutlineView.h"
#include "BRFramework/widgets/BRStatusViewController.h"
#include "BRFramework/widgets/BRUIProgressView.h"
#include "src/app/views/ActivityOutlineViewController.h"
#include "src/core/store/KesaDataPackageFiles.h"
#include "support/SteppedClock.h"

#include "platform/appkit/Window.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/window/KesaWindowController.h"
#include "src/core/background/KesaBackgroundProcessor.h"
#include "src/core/store/KesaDataPackageLayout.h"
#include "src/core/store/KesaDataPackage.h"
#include "src/core/store/KesaDataPackageJournal.h"
#include "src/core/store/KesaDataPackageLock.h"
#include "src/core/store/KesaDataPackageSave.h"

using namespace apptest;
using platform::SaveOperation;

namespace {

using KesaDocumentTest = AppFixture;

// One file to open and what must come of it. When activities is -1 the open has to fail, and the
// two fields after it are not looked at.
struct ReadCase {
    const char* name;
    QString file;
    long long activities; // -1: the open fails
    // Goes together with version: the current package needs no upgrade and reports 0, while the
    // older forms need one and report 3 for a package and 2 for a flat file.
    bool needsUpgrade = false;
    int64_t version = 0;
};

} // namespace

// Opens one file of each stored form and several broken ones. The number of activities tells which
// entry of a flat file was read, since the entries are given different counts.
TEST_F(KesaDocumentTest, ReadsTheThreeStoredFormsAndRefusesBrokenOnes)
{
    const QString current = writePackage(path(QStringLiteral("log.kesalog4")), documentWithActivities(2));
    // The content is the same as in the current package; just the name ends differently. So the
    // extension alone makes this an older package of version 3.
    copyTree(current, path(QStringLiteral("older.kesalog3")));
    const auto two = documentWithActivities(2), one = documentWithActivities(1);
    // Flat files are read in the order data20, data, kesaData. With data holding one activity and
    // data20 holding two, a count of 2 shows that data20 won; with kesaData holding two and data
    // one, a count of 1 shows that data won. The last argument of flatArchive says whether the
    // settings are included, and a file without them is refused.
    const ReadCase cases[] = {
        {"current package", current, 2, false, 0},
        {"older package", path(QStringLiteral("older.kesalog3")), 2, true, 3},
        {"flat, data20", writeFile(path(QStringLiteral("a.kesalog")), flatArchive({{QStringLiteral("data20"), two}}, true)), 2, true, 2},
        {"flat, data20 before data",
         writeFile(path(QStringLiteral("b.kesalog")), flatArchive({{QStringLiteral("data"), one}, {QStringLiteral("data20"), two}}, true)), 2,
         true, 2},
        {"flat, data before kesaData",
         writeFile(path(QStringLiteral("c.kesalog")), flatArchive({{QStringLiteral("kesaData"), two}, {QStringLiteral("data"), one}}, true)), 1,
         true, 2},
        {"flat, kesaData only", writeFile(path(QStringLiteral("d.kesalog")), flatArchive({{QStringLiteral("kesaData"), one}}, true)), 1, true, 2},
        {"a regular file named as a package is read as flat",
         writeFile(path(QStringLiteral("e.kesalog4")), flatArchive({{QStringLiteral("data20"), one}}, true)), 1, true, 2},
        {"flat without settings", writeFile(path(QStringLiteral("f.kesalog")), flatArchive({{QStringLiteral("data20"), one}}, false)), -1},
        {"flat without data", writeFile(path(QStringLiteral("g.kesalog")), flatArchive({}, true)), -1},
        {"flat, not an archive", writeFile(path(QStringLiteral("h.kesalog")), "garbage"), -1},
    };
    for (const ReadCase& c : cases) {
        platform::Error error;
        auto document = open(c.file, false, &error);
        if (c.activities < 0) {
            EXPECT_FALSE(document) << c.name;
            // Missing settings, missing data and a file that is no archive at all end in the same
            // error, so a caller need not tell them apart.
            EXPECT_EQ(error.domain, QStringLiteral("NSOSStatusErrorDomain")) << c.name;
            EXPECT_EQ(error.code, -4) << c.name;
            continue;
        }
        ASSERT_TRUE(document) << c.name << ": " << qPrintable(error.text);
        EXPECT_EQ(document->kesaData()->countOfActivities(), c.activities) << c.name;
        EXPECT_EQ(document->documentNeedsUpgrade(), c.needsUpgrade) << c.name;
        EXPECT_EQ(document->currentDocumentDataVersion(), c.version) << c.name;
        // The data must record its changes with the document's own undo manager. With another one,
        // undo in the document would not reach them.
        EXPECT_EQ(document->kesaData()->undoManager(), &document->undoManager()) << c.name;
        EXPECT_TRUE(document->documentPreferences()) << c.name;
        document->close();
    }
}

// Words of the store's insides that a user never reads: they go to the log.
bool speaksPlainly(const QString& text)
{
    // The search is case-sensitive and also matches inside longer words, so "core" would be found
    // in "score". A new message has to avoid these letters altogether, not just the words.
    static const char* internal[] = {"package part", "core", "athlete", "property list", "trailer", "plist", "Domain",
                                     "NS", "archive", "decode", "OSStatus", "(-4)", "259", "260"};
    for (const char* word : internal)
        if (text.contains(QLatin1String(word))) return false;
    return true;
}

// Damages good packages and flat files in different ways and checks the three sides of a refusal:
// what the user reads, what the log keeps, and that the package on disk is not touched.
TEST_F(KesaDocumentTest, ARefusedDocumentIsNamedInPlainWordsAndLeftAsItWas)
{
    struct Case {
        const char* name;
        QString file;
        QString removed;  // the part taken out of a good package
        QString logged;   // what the log says of it
    };
    const auto package = [&](const char* name) {
        return writePackage(path(QString::fromLatin1(name) + QStringLiteral(".kesalog4")), documentWithActivities(1));
    };
    // The packages are written while this table is built, so all of them exist before the loop. An
    // empty removed means nothing is taken out, and an empty logged means the log is not checked.
    const Case cases[] = {
        {"no core", package("first"), KesaDataPackagePart::core, QStringLiteral("core")},
        {"no athlete", package("second"), KesaDataPackagePart::athlete, QStringLiteral("athlete")},
        {"damaged core", package("third"), QString(), QStringLiteral("core")},
        {"flat, not an archive", writeFile(path(QStringLiteral("garbage.kesalog")), "garbage"), QString(), QString()},
        {"flat, cut short", writeFile(path(QStringLiteral("cut.kesalog")), QByteArray("bplist00") + QByteArray(40, '\0')), QString(),
         QString()},
        {"flat without data", writeFile(path(QStringLiteral("empty.kesalog")), flatArchive({}, true)), QString(), QString()},
        {"gone", path(QStringLiteral("gone.kesalog4")), QString(), QString()},
    };
    // Spoils the core of the third package, which the table has just written. It must come before
    // the loop, where the state to compare with is recorded.
    writeFile(path(QStringLiteral("third.kesalog4/")) + KesaDataPackagePart::core, "not an archive");
    for (const Case& c : cases) {
        if (!c.removed.isEmpty()) { ASSERT_TRUE(QFile::remove(c.file + u'/' + c.removed)) << c.name; }
        // Taken after the part was removed, so the comparison starts from the damaged state. Flat
        // files and the missing one get an empty value of the same type, because decltype names
        // the return type without calling the function.
        const auto before = QFileInfo(c.file).isDir() ? storetest::identities(c.file) : decltype(storetest::identities(c.file))();
        platform::Error error;
        // The capture has to exist before the open, or the reader's reason would be logged without
        // being seen here.
        testsupport::LogCapture log;
        EXPECT_FALSE(open(c.file, false, &error)) << c.name;
        ASSERT_TRUE(error.isSet()) << c.name;
        // The file by name, what is wrong and what to do, in the user's words.
        EXPECT_TRUE(error.text.contains(u'"' + QFileInfo(c.file).fileName() + u'"')) << c.name << ": " << qPrintable(error.text);
        EXPECT_TRUE(error.text.contains(QStringLiteral("could not be opened because"))) << c.name << ": " << qPrintable(error.text);
        EXPECT_TRUE(speaksPlainly(error.text)) << c.name << ": " << qPrintable(error.text);
        // The reader's own reason is kept for whoever studies the log.
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(log.lines.join(u'\n').contains(c.logged))
                << c.name << ": " << qPrintable(log.lines.join(u'\n'));
        }
        // Comparing the whole set also notices files that were added or removed. A refused open
        // may neither repair the package nor leave anything in it.
        if (QFileInfo(c.file).isDir()) { EXPECT_EQ(storetest::identities(c.file), before) << c.name; }
    }
    // None of the refused documents may stay registered with the controller.
    EXPECT_TRUE(controller->documents().empty());
}

// Damage to one activity costs that activity and not the document. This differs from a damaged
// core, for which the whole open is refused.
TEST_F(KesaDocumentTest, AnUnreadableActivityOpensTheDocumentWithTheActivityReported)
{
    auto data = documentWithActivities(2);
    const QString broken = data->activities().front()->uniqueId();
    const QString package = writePackage(path(QStringLiteral("one-bad.kesalog4")), data);
    // The activity's own file is overwritten while the rest of the package still refers to it. Of
    // the 2 activities, 1 can be read.
    writeFile(package + u'/' + storetest::detailPath(KesaDataPackagePart::activities, broken), "not an archive");

    auto document = open(package, true);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->kesaData()->countOfActivities(), 1);
    // The report is presented some time after the open has returned, so the test waits for it. It
    // names the activity by its unique id.
    ASSERT_TRUE(testsupport::runUntil([&] { return !controller->presented.empty(); }));
    EXPECT_TRUE(controller->presented.front().text.contains(broken)) << qPrintable(controller->presented.front().text);
    document->close();
}

// Takes one document through Save, Save As and Save To and compares file identities after each.
// The steps build on each other: each compares with the state that the one before it left.
TEST_F(KesaDocumentTest, SavesUpdateThePackageInPlaceAndSaveAsMovesThatPlace)
{
    const QString package = writePackage(path(QStringLiteral("place.kesalog4")), documentWithActivities(3));
    auto document = open(package, false);
    ASSERT_TRUE(document);
    const auto unchanged = storetest::identities(package);

    // One edit, Save: the edited activity's summary and the small parts are new files; every track stays.
    edit(*document, QStringLiteral("first"));
    EXPECT_TRUE(document->isDocumentEdited());
    ASSERT_TRUE(save(*document, SaveOperation::Save));
    EXPECT_FALSE(document->isDocumentEdited());
    // The package already has its place, so a plain Save must not ask for one.
    EXPECT_EQ(controller->savePanels, 0);
    const auto saved = storetest::identities(package);
    // at() throws when a file is gone, so a track that vanished fails the test just like one that
    // was written anew.
    for (const auto& [file, identity] : unchanged) {
        if (file.startsWith(KesaDataPackagePart::tracks)) {
            EXPECT_EQ(saved.at(file), identity) << qPrintable(file);
        }
    }
    // edit() changes the location of the first activity, as the rereads further down show, so it
    // is that activity's file which must be new.
    const QString edited = storetest::detailPath(KesaDataPackagePart::activities, document->kesaData()->activities().front()->uniqueId());
    EXPECT_NE(saved.at(edited), unchanged.at(edited));

    // Save As elsewhere: the document moves there, the old package stays as saved, and the next
    // save updates the new one in place.
    const QString moved = path(QStringLiteral("moved.kesalog4"));
    ASSERT_TRUE(save(*document, SaveOperation::SaveAs, moved));
    EXPECT_EQ(document->filePath(), moved);
    EXPECT_EQ(document->kesaData()->package().packagePath(), moved);
    // The lock went with the document: the old package is free for another program.
    EXPECT_FALSE(KesaDataPackageLock::isHeldElsewhere(package));
    // The lock held by the document itself also counts as held elsewhere in this question. True
    // therefore means that the document has taken the lock at its new place.
    EXPECT_TRUE(KesaDataPackageLock::isHeldElsewhere(moved));
    // A new starting point, because Save As wrote a complete package here. The following Save must
    // again leave the tracks alone.
    const auto atNewPlace = storetest::identities(moved);
    edit(*document, QStringLiteral("second"));
    ASSERT_TRUE(save(*document, SaveOperation::Save));
    const auto afterSave = storetest::identities(moved);
    for (const auto& [file, identity] : atNewPlace) {
        if (file.startsWith(KesaDataPackagePart::tracks)) {
            EXPECT_EQ(afterSave.at(file), identity) << qPrintable(file);
        }
    }
    // Compared after the second edit was saved at the new place: the package left behind must not
    // receive it.
    EXPECT_EQ(storetest::identities(package), saved);

    // Save To: a copy with the change; the document keeps its place and its unsaved change, which
    // its own package gets at the next Save.
    edit(*document, QStringLiteral("third"));
    const QString copy = path(QStringLiteral("copy.kesalog4"));
    ASSERT_TRUE(save(*document, SaveOperation::SaveTo, copy));
    EXPECT_EQ(document->filePath(), moved);
    EXPECT_TRUE(document->isDocumentEdited());
    // The copy is read from disk: it has all 3 activities and the change that the document itself
    // still counts as unsaved.
    auto copied = KesaDataPackage::kesaDataWithContentsOfPackage(copy, false);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->countOfActivities(), 3);
    EXPECT_EQ(copied->activities().front()->location(), QStringLiteral("third"));
    ASSERT_TRUE(save(*document, SaveOperation::Save));
    auto reread = KesaDataPackage::kesaDataWithContentsOfPackage(moved, false);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->activities().front()->location(), QStringLiteral("third"));
    document->close();
}

// Covers the places a document must not write to: its own file when that is of an older form, a
// new file in an older form, and the package of another open document.
TEST_F(KesaDocumentTest, OlderFormsAreNeverWrittenAndAnotherOpenDocumentIsNotSavedOver)
{
    const QString flat = writeFile(path(QStringLiteral("old.kesalog")), flatArchive({{QStringLiteral("data20"), documentWithActivities(1)}}, true));
    // The bytes are kept so that the flat file can be compared in full after the upgrade has been
    // written elsewhere.
    const QByteArray flatBytes = readFile(flat);
    auto document = open(flat, false);
    ASSERT_TRUE(document);
    // Save of an older form asks for a place and writes the current package there.
    controller->savePanels = 0;
    const QString upgraded = path(QStringLiteral("new.kesalog4"));
    ASSERT_TRUE(save(*document, SaveOperation::Save, upgraded));
    // Even a plain Save asks here, once, because the current form can't be written over a flat
    // file. Afterwards the document has the current type, and the old file has the same bytes as
    // before.
    EXPECT_EQ(controller->savePanels, 1);
    EXPECT_EQ(document->fileType(), KesaDocumentTypes::current);
    EXPECT_TRUE(QFileInfo(upgraded + QStringLiteral("/core")).isFile());
    EXPECT_EQ(readFile(flat), flatBytes);

    // Writing the flat or the older package form is refused outright.
    for (const QString& type : {KesaDocumentTypes::flat, KesaDocumentTypes::olderPackage}) {
        // Both rounds use the same path and expect nothing there, so a refusal must come before
        // any file is created.
        bool done = false;
        platform::Error error;
        document->saveToPath(path(QStringLiteral("x")), type, SaveOperation::SaveTo, [&](const platform::Error& e) {
            error = e;
            done = true;
        });
        ASSERT_TRUE(testsupport::runUntil([&] { return done; }));
        EXPECT_TRUE(error.isSet()) << qPrintable(type);
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x"))));
    }

    // A Save As onto the package of another open document is refused.
    const QString other = writePackage(path(QStringLiteral("other.kesalog4")), documentWithActivities(1));
    auto otherDocument = open(other, false);
    ASSERT_TRUE(otherDocument);
    // Recorded with the other document already open, so that whatever opening it may have changed
    // is not taken for the work of the refused save.
    const auto before = storetest::identities(other);
    bool done = false;
    platform::Error error;
    // The place the controller will give when Save As asks for one.
    controller->savePath = other;
    document->saveDocumentAs([&](const platform::Error& e) {
        error = e;
        done = true;
    });
    ASSERT_TRUE(testsupport::runUntil([&] { return done; }));
    EXPECT_TRUE(error.isSet());
    EXPECT_EQ(storetest::identities(other), before);
    document->close();
    otherDocument->close();
}

// A changed window layout is kept when an unedited current package closes, though it is no edit of
// the document. In all other cases the close writes nothing: unsaved edits stay unsaved, older
// forms are not written, and an untitled document has no file.
TEST_F(KesaDocumentTest, ClosingWritesTheSettingsPartAtomicallyOnlyWhereItShould)
{
    struct Case {
        const char* name;
        QString file;       // empty: untitled
        bool edited;
        bool written;
        bool answerLater = false; // the save question answered after the close check returned
    };
    const QString current = writePackage(path(QStringLiteral("prefs.kesalog4")), documentWithActivities(1));
    copyTree(current, path(QStringLiteral("prefs.kesalog3")));
    // The first three cases use the same package one after another, so each round records its own
    // state before the close.
    const Case cases[] = {
        {"unedited current package", current, false, true},
        {"edited (not saved)", current, true, false},
        {"edited, Don't Save answered later", current, true, false, true},
        {"older package", path(QStringLiteral("prefs.kesalog3")), false, false},
        {"flat", writeFile(path(QStringLiteral("prefs.kesalog")), flatArchive({{QStringLiteral("data20"), documentWithActivities(1)}}, true)),
         false, false},
        {"untitled", QString(), false, false},
    };
    for (const Case& c : cases) {
        std::shared_ptr<KesaDocument> document;
        if (c.file.isEmpty()) document = std::static_pointer_cast<KesaDocument>(controller->openUntitledDocumentAndDisplay(false, nullptr));
        else document = open(c.file, false);
        ASSERT_TRUE(document) << c.name;
        document->documentPreferences()->setDisplayMode(2); // a layout change, not a document edit
        if (c.edited) edit(*document, QStringLiteral("unsaved"));
        const auto before = c.file.isEmpty() ? decltype(storetest::identities(QString())){} : storetest::identities(c.file);
        // The answer matters just for the edited cases; an unedited document has nothing to ask
        // about.
        controller->answer = platform::SaveChangesAnswer::DontSave;
        controller->answerLater = c.answerLater;
        bool answered = false, allowed = false;
        // The document is closed from inside the answer. That way the same code serves an answer
        // that comes during the call and one that comes after it.
        document->canCloseDocument([&](bool ok) {
            answered = true;
            allowed = ok;
            if (ok) document->close();
        });
        // With an answer that comes later, an edited document has not been answered when the call
        // returns; in the other cases it has. For "edited, Don't Save answered later" the expected
        // value is !(true && true), which is false.
        EXPECT_EQ(answered, !(c.answerLater && c.edited)) << c.name; // a later answer is not in yet
        ASSERT_TRUE(testsupport::runUntil([&] { return answered; })) << c.name;
        ASSERT_TRUE(allowed) << c.name;
        document->close(); // a second close writes nothing more
        if (c.file.isEmpty()) continue;
        const auto after = storetest::identities(c.file);
        for (const auto& [file, identity] : before) {
            // A file that has disappeared does not count as rewritten; the comparison of sizes
            // below notices it.
            const bool rewritten = after.count(file) && after.at(file) != identity;
            // Where the close writes, the settings part must be new and each other part must be
            // the old one. Elsewhere the right side is false for each file, so nothing may be new.
            EXPECT_EQ(rewritten, c.written && file == KesaDataPackagePart::preferences) << c.name << " " << qPrintable(file);
        }
        EXPECT_EQ(after.size(), before.size()) << c.name; // nothing left beside it (written atomically)
        if (c.written) {
            // The new settings part has to hold the change, not merely be a new file: the display
            // mode comes back as 2.
            auto reread = KesaDataPackage::kesaDataWithContentsOfPackage(c.file, false);
            ASSERT_TRUE(reread);
            EXPECT_EQ(reread->preferences()->displayMode(), 2);
        }
    }
}

// Another program holds the package open for writing: the second opener is told so in words and
// offered to open it read-only; read-only, nothing is written to it (not at close, and a Save asks
// for another place), and its window says so.
TEST_F(KesaDocumentTest, ASecondOpenerIsToldInWordsAndMayOpenTheDocumentReadOnly)
{
    const QString package = writePackage(path(QStringLiteral("shared.kesalog4")), documentWithActivities(2));
    // Starts as Failed, so that Taken can have come only from the call.
    KesaDataPackageLock::Result locked = KesaDataPackageLock::Result::Failed;
    // The lock is held for as long as this object lives. It plays the other program although it is
    // in the same process, and it is let go further down by resetting the pointer.
    auto otherProgram = KesaDataPackageLock::take(package, &locked);
    ASSERT_EQ(locked, KesaDataPackageLock::Result::Taken);
    const auto before = storetest::identities(package);

    platform::Error error;
    controller->openReadOnly = false;
    // Declined with no document open, no window is left: the program ends as after its last document.
    int windowsGone = 0;
    // The handler is shared by the whole process and refers to a local counter, so it is removed
    // straight after the one open it is meant for.
    platform::DocumentController::lastDocumentClosedHandler() = [&] { ++windowsGone; };
    EXPECT_FALSE(open(package, true, &error));
    platform::DocumentController::lastDocumentClosedHandler() = nullptr;
    EXPECT_EQ(windowsGone, 1);
    ASSERT_EQ(controller->readOnlyOffers.size(), 1u);
    EXPECT_EQ(controller->readOnlyOffers.front().text,
              QStringLiteral("The document \"shared.kesalog4\" is open in another program, which may save it at any moment. It can be "
                             "opened read-only: nothing is then written to it, and Save As keeps changes elsewhere."));
    // Declining counts as the user's own cancelling. A caller that knows this code shows no
    // further error.
    EXPECT_EQ(error.code, platform::kUserCancelledError); // declined: nothing more to show

    controller->openReadOnly = true;
    auto document = open(package, true, &error);
    ASSERT_TRUE(document) << qPrintable(error.text);
    // The offer is made anew at the second open; the earlier refusal is not remembered.
    EXPECT_EQ(controller->readOnlyOffers.size(), 2u);
    EXPECT_TRUE(document->isReadOnly());
    EXPECT_EQ(document->kesaData()->countOfActivities(), 2);
    ASSERT_TRUE(document->controller());
    EXPECT_TRUE(document->controller()->notice().startsWith(QLatin1String("Read-only:"))) << qPrintable(document->controller()->notice());

    // Save asks for another place (here none: cancelled), and closing writes no settings.
    edit(*document, QStringLiteral("mine"));
    bool saved = false;
    // With no path the save panel behaves as if cancelled. The handler must be called
    // nevertheless, or whoever waits for the save would wait forever.
    controller->savePath.clear();
    document->saveDocument([&](const platform::Error&) { saved = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return saved; }));
    EXPECT_EQ(controller->savePanels, 1);
    // Undoing takes the edit back. The layout change that follows would be written by the close of
    // an unedited package, so it shows that read-only prevents even that.
    document->undoManager().undo();
    document->documentPreferences()->setDisplayMode(2);
    document->close();
    EXPECT_EQ(storetest::identities(package), before);

    // Once the other program is gone, the package opens for writing again.
    otherProgram.reset();
    controller->readOnlyOffers.clear();
    auto writer = open(package, false, &error);
    ASSERT_TRUE(writer) << qPrintable(error.text);
    EXPECT_TRUE(controller->readOnlyOffers.empty());
    EXPECT_FALSE(writer->isReadOnly());
    // The document opened for writing holds the lock itself, and its close gives it back.
    EXPECT_TRUE(KesaDataPackageLock::isHeldElsewhere(package));
    writer->close();
    EXPECT_FALSE(KesaDataPackageLock::isHeldElsewhere(package));
}

// A package with a stopped save, opened read-only: the document is the stopped save whole (its new
// track, not the old one at its place on disk), nothing of the package changes, and the window
// says it is read-only with an unfinished save.
TEST_F(KesaDocumentTest, ReadOnlyWithAnUnfinishedSaveTheWindowSaysSoAndTheDocumentIsThatSave)
{
    const QString package = writePackage(path(QStringLiteral("stopped.kesalog4")), documentWithActivities(2));
    {
        // Prepares the stopped save in a block of its own, so that the writer and its save are
        // gone before the lock is taken below.
        auto writer = KesaDataPackage::kesaDataWithContentsOfPackage(package, false);
        ASSERT_TRUE(writer);
        const ActivityPtr activity = writer->activities().front();
        activity->makeTrackAvailableImmediately();
        // The new track has 5 points, which is how it is recognized at the end.
        activity->setNewTrack(storetest::shortTrack(5));
        const auto save = writer->package().prepareSave(package, false);
        KesaDataPackageSave::Options options;
        // Stopped before its new track is renamed into place.
        options.faultHook = [&](KesaDataPackageSave::Step step, const QString& relative) {
            return step == KesaDataPackageSave::Step::Rename && relative.startsWith(QLatin1String("tracks/")) ? KesaDataPackageSave::kStopHere
                                                                                                              : 0;
        };
        ASSERT_FALSE(save->write(options));
        // The journal left in the package shows that the save got far enough to be read as a
        // whole. Had the save stopped earlier, the package would simply hold the old document.
        ASSERT_TRUE(QFileInfo::exists(package + QLatin1Char('/') + KesaDataPackageJournal::kFileName));
    }
    KesaDataPackageLock::Result locked = KesaDataPackageLock::Result::Failed;
    auto otherProgram = KesaDataPackageLock::take(package, &locked);
    ASSERT_EQ(locked, KesaDataPackageLock::Result::Taken);
    // Recorded after the lock was taken, so that the lock's own traces are not mistaken for writes
    // by the document.
    const auto before = storetest::identities(package);

    controller->openReadOnly = true;
    platform::Error error;
    auto document = open(package, true, &error);
    ASSERT_TRUE(document) << qPrintable(error.text);
    ASSERT_TRUE(document->controller());
    // The wording differs from the plain "Read-only:" notice, so the user learns that what is
    // shown was never completely put in place on disk.
    EXPECT_TRUE(document->controller()->notice().startsWith(QLatin1String("Read-only, with an unfinished save:")))
        << qPrintable(document->controller()->notice());
    // BR_PICTURES_DIR=<folder>: the window as it shows, to look at (QT_SCALE_FACTOR=2 for 2x).
    if (const QString folder = qEnvironmentVariable("BR_PICTURES_DIR"); !folder.isEmpty()) {
        // Taken only when the variable names a folder. The events are processed after resizing so
        // that the picture shows the window laid out at its new size.
        platform::Window* window = document->controller()->window();
        window->resize(760, 300);
        QApplication::processEvents();
        EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/read-only-unfinished-save.png")));
    }
    const auto track = document->kesaData()->activities().front()->trackOrLoadedTrackData();
    ASSERT_TRUE(track);
    // Five points mean the new track was found although the file at its usual place is still the
    // old one. The reader may not finish the save on disk either, which the last comparison
    // confirms.
    EXPECT_EQ(track->size(), 5u);
    document->close();
    EXPECT_EQ(storetest::identities(package), before);
}

// A document with background work under way refuses to close, and so holds up closing all
// documents. No question is asked, as there is nothing the user could decide; once the work is
// done the same request goes through.
TEST_F(KesaDocumentTest, CloseIsRefusedWhileTheBackgroundProcessorIsBusy)
{
    auto document = std::static_pointer_cast<KesaDocument>(controller->openUntitledDocumentAndDisplay(true, nullptr));
    ASSERT_TRUE(document);
    KesaData& data = *document->kesaData();
    data.addActivitiesNotUndoable({storetest::makeActivity(20)});
    // The task is given the id of the activity just added. Asserting that the processor is busy
    // makes sure the refusals below have this cause and no other.
    data.backgroundProcessor().addTask(std::make_shared<KesaBackgroundTask>(99, QStringList{data.activities().front()->uniqueId()},
                                                                            platform::ValueDictionary()));
    ASSERT_TRUE(data.backgroundProcessor().isBusy());
    EXPECT_FALSE(document->documentCanClose());
    EXPECT_FALSE(controller->canCloseAllOpenDocuments());
    // Through the window: the close request does nothing, silently.
    document->controller()->close();
    EXPECT_FALSE(document->isClosed());
    EXPECT_TRUE(document->controller()->window()->isVisible());
    EXPECT_EQ(controller->questions, 0);

    // Running the event loop lets the task finish. The close may take effect later than the
    // request, so that is waited for as well.
    ASSERT_TRUE(testsupport::runUntil([&] { return !data.backgroundProcessor().isBusy(); }));
    EXPECT_TRUE(controller->canCloseAllOpenDocuments());
    document->controller()->close();
    EXPECT_TRUE(testsupport::runUntil([&] { return document->isClosed(); }));
}

// The name under which the window's frame is kept is the document's file URL followed by "/:main".
// It has to change with Save As, or the moved document would go on using the frame name of the
// package it left. The space in the file names checks that the URL is written the same way on both
// sides.
TEST_F(KesaDocumentTest, MainWindowFrameNamesFollowTheDocumentsPlace)
{
    const QString first = writePackage(path(QStringLiteral("frame one.kesalog4")), documentWithActivities(1));
    auto document = open(first, true);
    ASSERT_TRUE(document && document->controller());
    EXPECT_EQ(document->controller()->windowFrameAutosaveName(), QUrl::fromLocalFile(first).toString() + QStringLiteral("/:main"));
    const QString moved = path(QStringLiteral("frame two.kesalog4"));
    ASSERT_TRUE(save(*document, SaveOperation::SaveAs, moved));
    EXPECT_EQ(document->controller()->windowFrameAutosaveName(), QUrl::fromLocalFile(moved).toString() + QStringLiteral("/:main"));
    document->close();
}

namespace {

// Holds every flush of a save's files to disk until released: a save that lasts as long as the
// test wants. The store's system calls are process-wide: replaced only while this lives.
class HeldFlushes {
public:
    HeldFlushes()
    {
        // Set back because the value is static and stays true after an earlier use. It happens
        // before the call is replaced, when no flush can be waiting here yet.
        s_open = false;
        // Uses static members alone, so it needs no capture and keeps no pointer to this object.
        KesaDataPackageFiles::systemCalls().fdatasync = [](int fd) {
            std::unique_lock<std::mutex> lock(s_mutex);
            // The condition is checked before sleeping and after each waking, so a flush that
            // starts after the release passes straight through.
            s_released.wait(lock, [] { return s_open; });
            // The real flush follows with its own result, so the save ends as it would have
            // without the delay. The mutex is still held here, so released flushes run one after
            // another.
            return ::fdatasync(fd);
        };
    }
    ~HeldFlushes()
    {
        // The order matters: a flush still waiting when the test ends early would never return, so
        // all are released before the real calls are put back.
        release();
        KesaDataPackageFiles::systemCalls() = m_saved;
    }
    void release()
    {
        {
            // The flag changes under the mutex. Otherwise a flush could check it, find it false,
            // and go to sleep just after the notification had passed.
            std::lock_guard<std::mutex> lock(s_mutex);
            s_open = true;
        }
        s_released.notify_all();
    }

private:
    // Members are initialized before the constructor's body runs, so this keeps the calls as they
    // were before the replacement.
    KesaDataPackageFiles::SystemCalls m_saved = KesaDataPackageFiles::systemCalls();
    static inline std::mutex s_mutex;
    static inline std::condition_variable s_released;
    static inline bool s_open = false;
};

} // namespace

// File ▸ Save (Ctrl+S pressed in the list): a save still writing half a second after it began shows
// the status strip's ring; the ring goes when the save ends. A quick save never shows it.
TEST_F(KesaDocumentTest, ASaveLongerThanHalfASecondShowsTheStatusRingUntilItEnds)
{
    // Time moves only when the test advances it, so half a second can be approached from both
    // sides exactly. The clock is made before the document so that it is in place when the window
    // is built.
    testsupport::SteppedClock clock;
    auto document = open(writePackage(path(QStringLiteral("ring.kesalog4")), documentWithActivities(3)), true);
    ASSERT_TRUE(document && document->controller());
    KesaWindowController& window = *document->controller();
    QMainWindow* main = document->windowForSheet();
    main->activateWindow();
    // Qt delivers shortcuts to the active window, so the key press below would be lost if it came
    // before the activation.
    ASSERT_TRUE(testsupport::runUntil([&] { return QApplication::activeWindow() == main; }));
    window.browsing().switchToDisplayMode(KesaWindowController::List);
    clock.advance(1.0);
    // The cast gives null if another view is showing, and the assertion then stops the test before
    // the keys go to the wrong place.
    auto* list = dynamic_cast<ActivityOutlineViewController*>(window.browsing().currentActivityDisplayController());
    ASSERT_TRUE(list);
    QWidget* keys = list->outlineView();
    keys->setFocus(Qt::MouseFocusReason);
    const BRUIProgressView* ring = window.statusViewController()->progressView();
    ASSERT_TRUE(ring);
    ASSERT_TRUE(ring->isHidden());

    {
        // The flushes are held before the key is pressed, so the save cannot finish early. The
        // block also brings the real calls back before the quick save further down.
        HeldFlushes held;
        edit(*document, QStringLiteral("long save"));
        QTest::keyClick(keys, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(document->isSaving());
        // The steps add up: after 0.45 seconds the ring must still be hidden, and after 0.45 + 0.1
        // = 0.55 seconds it must be showing, while the save is demonstrably still running.
        clock.advance(0.45);
        EXPECT_TRUE(ring->isHidden()) << "a save shorter than half a second shows nothing";
        clock.advance(0.1);
        EXPECT_TRUE(ring->isVisible());
        EXPECT_TRUE(ring->isAnimating());
        EXPECT_TRUE(document->isSaving());
        held.release();
        // The save ends in real time while the stepped clock stands still. The clock is then
        // advanced a little for the ring to go.
        ASSERT_TRUE(testsupport::runUntil([&] { return !document->isSaving(); }));
    }
    clock.advance(0.1);
    EXPECT_TRUE(ring->isHidden());
    EXPECT_FALSE(ring->isAnimating());
    EXPECT_FALSE(document->isDocumentEdited());

    // Nothing holds this save, and it ends before the clock has moved at all. A second later the
    // ring must still be hidden, which shows that the wait begun with the save ended with it.
    edit(*document, QStringLiteral("quick save"));
    QTest::keyClick(keys, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::runUntil([&] { return !document->isSaving(); }));
    clock.advance(1.0);
    EXPECT_TRUE(ring->isHidden());
    EXPECT_FALSE(document->isDocumentEdited());
    document->close();
}
