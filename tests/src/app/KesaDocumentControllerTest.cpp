/*
 * Exercises document handling from start to quit: restoring documents, keeping the stored list of
 * open paths and the last closed path, recognising a package that is already open, the load
 * progress window, and the open and save panels. The tests write real packages into the fixture's
 * folder, act on a controller, then read the result back from the user defaults, the controller's
 * document list or the widgets. Restoring finishes later than the call that starts it, so those
 * tests run the event loop until the outcome shows. Closing a document rewrites the defaults,
 * which makes the order of closes and checks matter.
 */
#include "AppTestSupport.h"

#include "src/app/document/KesaDocumentLoadStoreProgressWindowController.h"
#include "support/SteppedClock.h"

#include <QCoreApplication>
#include <QAbstractFileIconProvider>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>

using namespace apptest;

namespace {

using KesaDocumentControllerTest = AppFixture;

// Gives bare file names, not full paths. An untitled document has an empty path and so yields an
// empty string, which the restoring test replaces with "untitled".
QStringList documentPaths(const KesaDocumentController& controller)
{
    QStringList paths;
    for (const platform::DocumentPtr& document : controller.documents()) paths << QFileInfo(document->filePath()).fileName();
    return paths;
}

} // namespace

TEST_F(KesaDocumentControllerTest, RestoringAtStartUp)
{
    const QString a = writePackage(path(QStringLiteral("a.kesalog4")), documentWithActivities(1));
    const QString b = writePackage(path(QStringLiteral("b.kesalog4")), documentWithActivities(1));
    const QString closed = writePackage(path(QStringLiteral("closed.kesalog4")), documentWithActivities(1));
    const QString missing = path(QStringLiteral("gone.kesalog4"));
    const QString unreadable = writeFile(path(QStringLiteral("bad.kesalog")), "not a document");
    // One start-up situation. The names in expected must be listed in sorted order, because the
    // actual names are sorted before the comparison.
    struct Case {
        const char* name;
        std::optional<QStringList> open; // "OpenDocuments"; nullopt: not set
        QString mostRecentlyClosed;
        bool restoreOpen, restoreClosed;
        QStringList expected; // file names; "untitled" for an untitled document
    };
    // The second row has restoreClosed off and still expects closed.kesalog4: when open documents
    // are to be restored and none of the listed paths can be opened, the most recently closed one
    // is used whatever that setting says. The third row has nothing usable in either place and
    // ends with an untitled document, while the last row, with both settings off, expects no
    // document at all.
    const Case cases[] = {
        {"both open documents", QStringList{a, b}, closed, true, true, {QStringLiteral("a.kesalog4"), QStringLiteral("b.kesalog4")}},
        {"missing and unreadable paths: the most recently closed", QStringList{missing, unreadable}, closed, true, false,
         {QStringLiteral("closed.kesalog4")}},
        {"missing paths and no closed one: untitled", QStringList{missing}, missing, true, true, {QStringLiteral("untitled")}},
        {"an empty list: the most recently closed", QStringList{}, closed, true, true, {QStringLiteral("closed.kesalog4")}},
        {"no list: the most recently closed", std::nullopt, closed, true, true, {QStringLiteral("closed.kesalog4")}},
        {"restoring open documents off", QStringList{a}, closed, false, true, {QStringLiteral("closed.kesalog4")}},
        {"both off: nothing", QStringList{a}, closed, false, false, {}},
    };
    for (const Case& c : cases) {
        // The row's index names its defaults file, 0.plist to 6.plist, so no case sees what
        // another one stored. This works only while c is a reference into the array; a copy would
        // have an unrelated address.
        platform::UserDefaults caseDefaults(path(QStringLiteral("%1.plist").arg(&c - cases)), 0);
        AppPreferences casePreferences(caseDefaults);
        casePreferences.setRestoreOpenDocuments(c.restoreOpen);
        casePreferences.setRestoreMostRecentlyClosedDocument(c.restoreClosed);
        // An empty list is still written, as an empty array. Only nullopt leaves the key unset,
        // which keeps "an empty list" and "no list" two different cases.
        if (c.open) {
            platform::ValueArray list;
            for (const QString& p : *c.open) list.emplace_back(p);
            caseDefaults.setObject(platform::Value(std::move(list)), kOpenDocumentsDefaultsKey);
        }
        caseDefaults.setObject(platform::Value(c.mostRecentlyClosed), kMostRecentlyClosedDocumentDefaultsKey);
        // The controller gets pointers to the defaults and preferences, so both are declared
        // before it and outlive it. The keys are filled in first because restoreDocuments works
        // from them.
        ScriptedKesaController restoring(&caseDefaults, &casePreferences);
        restoring.restoreDocuments();
        ASSERT_TRUE(testsupport::runUntil([&] { return restoring.numberOfDocumentsBeingRestored() == 0; })) << c.name;
        // The result is not asserted here: on a timeout the comparison of names below fails
        // instead and shows which documents did open.
        testsupport::runUntil([&] { return size_t(restoring.documents().size()) == size_t(c.expected.size()); });
        QStringList names = documentPaths(restoring);
        for (QString& name : names)
            if (name.isEmpty()) name = QStringLiteral("untitled");
        names.sort();
        EXPECT_EQ(names, c.expected) << c.name;
        // Nothing is reported for paths that could not be restored.
        EXPECT_TRUE(restoring.presented.empty()) << c.name;
        // Restoring must leave this key alone. The check comes before the closes below, since
        // closing a document stores its own path here.
        EXPECT_EQ(caseDefaults.stringForKey(kMostRecentlyClosedDocumentDefaultsKey), c.mostRecentlyClosed) << c.name;
        // Loops over a copy, because each close takes the document out of the controller's own
        // list and would upset an iteration over it.
        for (const platform::DocumentPtr& document : std::vector(restoring.documents())) document->close();
    }
}

// Follows both keys through one session: the list goes from a, b to b when a closes, then to b, a
// when a is opened again, and keeps that value through the quit.
TEST_F(KesaDocumentControllerTest, OpenDocumentsAndMostRecentlyClosedFollowClosingAndQuitting)
{
    const QString a = writePackage(path(QStringLiteral("a.kesalog4")), documentWithActivities(1));
    const QString b = writePackage(path(QStringLiteral("b.kesalog4")), documentWithActivities(1));
    auto first = open(a, false), second = open(b, false);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(defaults.stringArrayForKey(kOpenDocumentsDefaultsKey), (QStringList{a, b}));

    // Closing one outside of quitting: it leaves the list and is the most recently closed.
    first->close();
    EXPECT_EQ(defaults.stringArrayForKey(kOpenDocumentsDefaultsKey), QStringList{b});
    EXPECT_EQ(defaults.stringForKey(kMostRecentlyClosedDocumentDefaultsKey), a);

    // Quitting: the list stays as it was, so the documents reopen at the next start.
    first = open(a, false);
    ASSERT_TRUE(first);
    // Has to be set before the closes, as it is what makes them leave the list of open documents
    // untouched.
    controller->setApplicationIsTerminating(true);
    first->close();
    second->close();
    // The reopened a was added at the end, hence b before a.
    EXPECT_EQ(defaults.stringArrayForKey(kOpenDocumentsDefaultsKey), (QStringList{b, a}));
    // Unlike the list, this key still follows closes during a quit, so it holds b, the last one
    // closed.
    EXPECT_EQ(defaults.stringForKey(kMostRecentlyClosedDocumentDefaultsKey), b);
}

// The returned value tells whether no document was open, not whether one will appear: it is true
// even with the setting off, when nothing opens.
TEST_F(KesaDocumentControllerTest, ReopenOfASecondStartWithoutFiles)
{
    const QString closed = writePackage(path(QStringLiteral("closed.kesalog4")), documentWithActivities(1));
    defaults.setObject(platform::Value(closed), kMostRecentlyClosedDocumentDefaultsKey);
    // Nothing open: the most recently closed document comes back.
    EXPECT_TRUE(controller->restoreMostRecentlyClosedDocumentOrOpenUntitledDocumentIfNecessary());
    ASSERT_TRUE(testsupport::runUntil([&] { return controller->documents().size() == 1; }));
    EXPECT_EQ(controller->documents().front()->filePath(), closed);
    // A document open: nothing happens.
    EXPECT_FALSE(controller->restoreMostRecentlyClosedDocumentOrOpenUntitledDocumentIfNecessary());
    EXPECT_EQ(controller->numberOfDocumentsBeingRestored(), 0);
    // Runs whatever is queued, so that a document opened late by mistake would be counted in the
    // next check.
    testsupport::runPendingEvents();
    EXPECT_EQ(controller->documents().size(), 1u);
    controller->documents().front()->close();
    // The setting off: nothing opens.
    preferences.setRestoreMostRecentlyClosedDocument(false);
    EXPECT_TRUE(controller->restoreMostRecentlyClosedDocumentOrOpenUntitledDocumentIfNecessary());
    EXPECT_EQ(controller->numberOfDocumentsBeingRestored(), 0);
    testsupport::runPendingEvents();
    EXPECT_TRUE(controller->documents().empty());
}

TEST_F(KesaDocumentControllerTest, AnOpenPackageIsBroughtForwardNotOpenedTwice)
{
    const QString a = writePackage(path(QStringLiteral("once.kesalog4")), documentWithActivities(1));
    auto first = open(a, true);
    ASSERT_TRUE(first);
    bool alreadyOpen = false;
    platform::DocumentPtr again;
    // The "./" spells the same file differently, so a plain comparison of path strings would miss
    // the match. The handler is expected to have run when the call returns; no event loop is run
    // before the checks.
    controller->openDocumentWithContentsOfPath(path(QStringLiteral("./once.kesalog4")), true,
                                               [&](const platform::DocumentPtr& d, bool wasOpen, const platform::Error&) {
                                                   again = d;
                                                   alreadyOpen = wasOpen;
                                               });
    EXPECT_EQ(again, first);
    EXPECT_TRUE(alreadyOpen);
    EXPECT_EQ(controller->documents().size(), 1u);
    first->close();
}

TEST_F(KesaDocumentControllerTest, TheLoadProgressWindowFollowsTheFirstDocumentBeingOpened)
{
    testsupport::SteppedClock clock;
    KesaDocumentLoadStoreProgressWindowController progress;
    // Posts a notice and lets the ring ease all the way to whatever value the notice set.
    const auto notice = [&clock](const QString& url, double counter, double total) {
        platform::NotificationCenter::defaultCenter().post(kKesaDataActivityDocumentLoadingProgressNotificationName, nullptr,
                                                           {{kKesaDataActivityDocumentLoadingProgressURLKeyName, platform::Value(url)},
                                                            {kKesaDataActivityDocumentLoadingProgressCounterKeyName, platform::Value(counter)},
                                                            {kKesaDataActivityDocumentLoadingProgressTotalActivitiesKeyName, platform::Value(total)}});
        // The ring moves towards its value over time, so without this step progress() could be
        // read partway.
        clock.advance(2.0);
    };
    EXPECT_EQ(progress.progressLabelText(), QCoreApplication::applicationName());
    progress.startingToOpenURL(QStringLiteral("/d/first.kesalog4"));
    progress.startingToOpenURL(QStringLiteral("/d/second.kesalog4"));
    EXPECT_TRUE(progress.isShowing());
    EXPECT_EQ(progress.progressLabelText(), QStringLiteral("first.kesalog4"));
    // Only the first document's notices move the ring; a total of 0 is ignored.
    notice(QStringLiteral("/d/second.kesalog4"), 5, 10);
    EXPECT_EQ(progress.progress(), 0);
    notice(QStringLiteral("/d/first.kesalog4"), 5, 0);
    EXPECT_EQ(progress.progress(), 0);
    notice(QStringLiteral("/d/first.kesalog4"), 5, 10);
    // 5 of 10 gives 0.5. This is an assertion because the later check that the ring keeps its
    // value means nothing unless it got here first.
    ASSERT_EQ(progress.progress(), 0.5);
    // The first finished: the label names the second and the ring keeps its value.
    progress.finishedOpeningURL(QStringLiteral("/d/first.kesalog4"));
    EXPECT_EQ(progress.progressLabelText(), QStringLiteral("second.kesalog4"));
    EXPECT_EQ(progress.progress(), 0.5);
    // The same file twice, finished once: every entry goes, and so does the window.
    progress.startingToOpenURL(QStringLiteral("/d/second.kesalog4"));
    // The list holds second.kesalog4 twice at this point, and this one call has to empty it.
    progress.finishedOpeningURL(QStringLiteral("/d/second.kesalog4"));
    EXPECT_TRUE(progress.urls().isEmpty());
    EXPECT_FALSE(progress.isShowing());
}

TEST_F(KesaDocumentControllerTest, PanelsStartInTheDocumentsFolderAndChooseAPackageAsOneDocument)
{
    // Resolves symbolic links, so a folder reached by two routes compares equal. A path that does
    // not exist gives an empty string.
    const auto canonical = [](const QString& p) { return QFileInfo(p).canonicalFilePath(); };
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder may be absent on the machine running the tests; the panel is then
    // expected to start in the home folder.
    const QString start = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    const QString package = writePackage(path(QStringLiteral("log.kesalog4")), documentWithActivities(0));

    QStringList chosen;
    int answers = 0;
    // A QPointer becomes null if the panel deletes itself once answered, which is why the delete
    // further down is conditional.
    QPointer<QFileDialog> open = controller->makeOpenPanel([&](const QStringList& paths) {
        chosen = paths;
        ++answers;
    });
    EXPECT_EQ(canonical(open->directory().absolutePath()), canonical(start));
    EXPECT_EQ(open->nameFilters(), QStringList{QStringLiteral("Training log (*.kesalog4 *.kesalog3 *.kesalog)")});
    // Listed as a document of its own kind, not as a folder.
    ASSERT_TRUE(open->iconProvider());
    EXPECT_EQ(open->iconProvider()->type(QFileInfo(package)), QStringLiteral("Training log"));
    EXPECT_NE(open->iconProvider()->type(QFileInfo(folder)), QStringLiteral("Training log"));
    // Its path typed (or pasted) and Open: the document is chosen, the panel does not descend into it.
    auto* name = open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(package);
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(open.data())->accept(); // Open
    EXPECT_EQ(chosen, QStringList{QFileInfo(package).absoluteFilePath()});
    EXPECT_EQ(answers, 1);
    if (open) delete open.data();

    // The next panel starts where the last choice was; a double click on the package chooses it too.
    chosen.clear();
    QPointer<QFileDialog> again = controller->makeOpenPanel([&](const QStringList& paths) {
        chosen = paths;
        ++answers;
    });
    EXPECT_EQ(canonical(again->directory().absolutePath()), canonical(folder));
    // The package is a directory on disk, so Qt reports a double click on it as entering a folder.
    // The signal is emitted directly to stand for that click.
    Q_EMIT again->directoryEntered(package); // as the panel's list says of a double click
    EXPECT_EQ(chosen, QStringList{QFileInfo(package).absoluteFilePath()});
    // The counter runs on from the first panel, so 2 means this panel answered exactly once.
    EXPECT_EQ(answers, 2);
    if (again) delete again.data();

    // Saving an untitled document: the filter names the kind, the folder is the last used.
    platform::Error error;
    platform::DocumentPtr untitled = controller->openUntitledDocumentAndDisplay(false, &error);
    ASSERT_TRUE(untitled);
    QPointer<QFileDialog> save = controller->makeSavePanel(*untitled, platform::SaveOperation::SaveAs, [](const QString&) {});
    EXPECT_EQ(save->nameFilters(), QStringList{QStringLiteral("Training log (*.kesalog4)")});
    EXPECT_EQ(canonical(save->directory().absolutePath()), canonical(folder));
    // Qt appends this suffix to a typed name that has none, so "log" would be saved as
    // "log.kesalog4".
    EXPECT_EQ(save->defaultSuffix(), QStringLiteral("kesalog4"));
    if (save) delete save.data();
    untitled->close();
}
