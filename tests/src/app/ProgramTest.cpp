// The program end to end, in this process as the program runs it (application object, delegate,
// document controller, documents and windows), and a second start of the real program beside it.
#include "AppTestSupport.h"

#include "platform/appkit/Application.h"
#include "src/app/AppDelegate.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowImport.h"
#include "support/SteppedClock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>

using namespace apptest;

namespace {

struct ProgramTest : AppFixture {
    // GoogleTest calls this even when an ASSERT has left the test body early.
    void TearDown() override { clearQuitOutsideTheMainLoop(); } // the tests quit
};

// One run of the program: launched, then quit.
struct ProgramRun {
    // The application is handed the address of this member and outlives the run. Each test
    // therefore sets the application's delegate back to null before the run goes out of scope.
    AppDelegate delegate;
    ProgramRun(platform::Application& application, platform::UserDefaults& defaults, AppPreferences& preferences,
               const QStringList& files = {})
        : delegate(&defaults, &preferences)
    {
        // Set before launching and fixed to "no keys", so that an Alt key really held down during
        // the test can't change how the program starts.
        delegate.setModifierQuery([] { return Qt::KeyboardModifiers(); });
        application.setDelegate(&delegate);
        application.finishLaunching(files);
    }
    KesaDocumentController& controller() { return *delegate.kesaDocumentController(); }
    std::shared_ptr<KesaDocument> documentAt(const QString& path)
    {
        // The cast is unchecked and takes each document of this controller to be a KesaDocument. A
        // null pointer stays null, which lets the tests poll this until a file is open.
        return std::static_pointer_cast<KesaDocument>(controller().documentForPath(path));
    }
};

} // namespace

// Two runs share one application object and one set of defaults. The first leaves its list of open
// documents there and the second starts from it, so the order of the two blocks matters.
TEST_F(ProgramTest, StartOpenImportSaveQuitAndStartAgain)
{
    controller.reset(); // the program's own controller is the shared one
    const QString instance = QStringLiteral("training-log-test-%1").arg(QCoreApplication::applicationPid());
    platform::Application application(instance);
    // Needed for the second start further down: the name has to be held by this process before
    // another one is started with it.
    ASSERT_TRUE(application.becomePrimaryInstance({}));
    const QString package = writePackage(path(QStringLiteral("log.kesalog4")), documentWithActivities(0));

    {
        ProgramRun run(application, defaults, preferences);
        // Nothing to restore: one untitled document.
        ASSERT_TRUE(testsupport::runUntil([&] { return run.controller().documents().size() == 1; }));
        EXPECT_TRUE(run.controller().documents().front()->filePath().isEmpty());

        run.delegate.applicationOpenFiles({package});
        ASSERT_TRUE(testsupport::runUntil([&] { return run.documentAt(package) != nullptr; }));
        auto document = run.documentAt(package);
        ASSERT_TRUE(document->controller());
        // -1 stands for "not reported yet". An import that adds nothing would report 0, end the
        // wait and fail the check for 1 instead of running into the time limit.
        int64_t added = -1;
        ASSERT_TRUE(document->controller()->importer().importFiles(
            {testsupport::fixturePath(QStringLiteral("export/small-run.gpx"))}, [&](int64_t n) { added = n; }));
        ASSERT_TRUE(testsupport::runUntil([&] { return added >= 0; }));
        EXPECT_EQ(added, 1);
        EXPECT_TRUE(document->isDocumentEdited());
        bool saved = false;
        // The flag is set on an error too, so a failed save shows its text at once and not as a
        // wait that gave up.
        document->saveDocument([&](const platform::Error& e) {
            EXPECT_FALSE(e.isSet()) << qPrintable(e.text);
            saved = true;
        });
        ASSERT_TRUE(testsupport::runUntil([&] { return saved; }));

        // Quit (the command): every document closes, the list of open documents stays.
        run.delegate.terminate();
        // Checked straight after the call, without running events in between: the quit has to be
        // complete when terminate() returns.
        EXPECT_TRUE(application.isTerminating());
        EXPECT_TRUE(run.controller().documents().empty());
        application.setDelegate(nullptr);
    }
    // The untitled document of the start has no file, so the saved package is the only entry.
    EXPECT_EQ(defaults.stringArrayForKey(kOpenDocumentsDefaultsKey), QStringList{package});

    {
        ProgramRun run(application, defaults, preferences);
        ASSERT_TRUE(testsupport::runUntil([&] { return run.documentAt(package) != nullptr; }));
        auto document = run.documentAt(package);
        // The package was written with 0 activities and one was imported, so a 1 here shows that
        // the save reached the disk.
        ASSERT_EQ(document->kesaData()->countOfActivities(), 1);
        EXPECT_FALSE(document->isDocumentEdited());
        EXPECT_EQ(run.controller().documents().size(), 1u); // restored; no untitled document beside it

        // A second start of the program with a file hands it to this instance and ends.
        const QString second = writePackage(path(QStringLiteral("second.kesalog4")), documentWithActivities(1));
        QProcess start;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The same name as this process's application object, which is how the second program
        // finds the running one.
        environment.insert(QStringLiteral("BR_INSTANCE_NAME"), instance);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        start.setProcessEnvironment(environment);
        start.start(QCoreApplication::applicationDirPath() + QStringLiteral("/training-log"), {second});
        ASSERT_TRUE(start.waitForStarted());
        // Events must keep running here, because this process has to take the file from the second
        // one. Blocking in waitForFinished() would hold that up.
        ASSERT_TRUE(testsupport::runUntil([&] { return start.state() == QProcess::NotRunning; }));
        EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(start.exitCode(), 0);
        // A wait of its own, as the second process may end before the document it handed over is
        // open.
        ASSERT_TRUE(testsupport::runUntil([&] { return run.documentAt(second) != nullptr; }));
        EXPECT_EQ(run.controller().documents().size(), 2u);

        run.delegate.terminate();
        EXPECT_TRUE(run.controller().documents().empty());
        application.setDelegate(nullptr);
    }
}

// The list of open documents is filled beforehand, so a start that ignored the key would have
// something to restore. ProgramRun can't be used here because it fixes the query to "no keys".
TEST_F(ProgramTest, AltHeldAtStartOpensOneUntitledDocumentAndRestoresNothing)
{
    controller.reset();
    const QString package = writePackage(path(QStringLiteral("held.kesalog4")), documentWithActivities(1));
    defaults.setObject(platform::Value(platform::ValueArray{platform::Value(package)}), kOpenDocumentsDefaultsKey);
    platform::Application application(QStringLiteral("training-log-alt-%1").arg(QCoreApplication::applicationPid()));
    AppDelegate delegate(&defaults, &preferences);
    delegate.setModifierQuery([] { return Qt::KeyboardModifiers(Qt::AltModifier); });
    application.setDelegate(&delegate);
    // Made before the launch, so that the delayed steps of the start can be run by advancing it
    // instead of by waiting.
    testsupport::SteppedClock clock;
    application.finishLaunching({});
    // Past the window's delayed set-up; a restore would have started at launch.
    clock.advance(2.0);
    EXPECT_EQ(delegate.kesaDocumentController()->numberOfDocumentsBeingRestored(), 0);
    ASSERT_EQ(delegate.kesaDocumentController()->documents().size(), 1u);
    // The count alone would also fit one restored document; the empty path shows that it is the
    // untitled one.
    EXPECT_TRUE(delegate.kesaDocumentController()->documents().front()->filePath().isEmpty());
    // Quit stays available while no document's background work runs.
    platform::CommandValidation quit{QStringLiteral("terminate"), std::nullopt};
    EXPECT_TRUE(delegate.validateCommand(quit));
    application.terminate();
    application.setDelegate(nullptr);
}

// One path is in the saved list and another is given at launch, so the two sources of documents
// can be told apart by file.
TEST_F(ProgramTest, AFileGivenAtStartOpensAloneAndClosingItsWindowQuits)
{
    controller.reset();
    const QString restored = writePackage(path(QStringLiteral("restored.kesalog4")), documentWithActivities(1));
    const QString given = writePackage(path(QStringLiteral("given.kesalog4")), documentWithActivities(0));
    defaults.setObject(platform::Value(platform::ValueArray{platform::Value(restored)}), kOpenDocumentsDefaultsKey);
    platform::Application application(QStringLiteral("training-log-file-%1").arg(QCoreApplication::applicationPid()));
    testsupport::SteppedClock clock;
    {
        ProgramRun run(application, defaults, preferences, {given});
        ASSERT_TRUE(testsupport::runUntil([&] { return run.documentAt(given) != nullptr; }));
        // Past every posted step of the start: still that one document, no untitled one, nothing restored.
        clock.advance(2.0);
        testsupport::runPendingEvents();
        EXPECT_EQ(run.controller().documents().size(), 1u);
        EXPECT_EQ(run.controller().numberOfDocumentsBeingRestored(), 0);
        EXPECT_EQ(run.documentAt(restored), nullptr);
        // Rules out a quit before the close, so that the one awaited below can only come from
        // closing the window.
        EXPECT_FALSE(application.isTerminating());

        // Closing the last document window quits the program.
        run.documentAt(given)->close();
        // Unlike terminate(), closing a window is given time to lead to the quit, hence the wait.
        ASSERT_TRUE(testsupport::runUntil([&] { return application.isTerminating(); }));
        EXPECT_TRUE(run.controller().documents().empty());
        application.setDelegate(nullptr);
    }
}

TEST_F(ProgramTest, AFileGivenAtStartThatCannotBeOpenedQuitsOnceItsAlertCloses)
{
    controller.reset();
    // Plain text under a document's file name: the file exists, so it is opening it that fails,
    // not finding it.
    const QString broken = writeFile(path(QStringLiteral("broken.kesalog")), "not a training log");
    platform::Application application(QStringLiteral("training-log-broken-%1").arg(QCoreApplication::applicationPid()));
    testsupport::SteppedClock clock;
    {
        ProgramRun run(application, defaults, preferences, {broken});
        QMessageBox* alert = nullptr;
        // The test holds no pointer to the alert, so it searches the application's top-level
        // windows. Boxes that exist but aren't shown yet are passed over.
        ASSERT_TRUE(testsupport::runUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) alert = box;
            return alert != nullptr;
        }));
        // The alert is the program's one window: it stays until the user has read it.
        clock.advance(2.0);
        testsupport::runPendingEvents();
        // With no document open, the visible alert is all that keeps the program from ending.
        EXPECT_FALSE(application.isTerminating());
        EXPECT_TRUE(run.controller().documents().empty());

        // Closes the alert as its button would. The pointer isn't used after this, since the box
        // may be gone once events run.
        alert->accept();
        ASSERT_TRUE(testsupport::runUntil([&] { return application.isTerminating(); }));
        application.setDelegate(nullptr);
    }
}

// The counterpart to closing the only window: the same close() must not quit while a second
// document is open.
TEST_F(ProgramTest, ClosingOneOfTwoDocumentsKeepsTheProgramRunning)
{
    controller.reset();
    const QString first = writePackage(path(QStringLiteral("first.kesalog4")), documentWithActivities(0));
    const QString second = writePackage(path(QStringLiteral("second.kesalog4")), documentWithActivities(1));
    platform::Application application(QStringLiteral("training-log-two-%1").arg(QCoreApplication::applicationPid()));
    testsupport::SteppedClock clock;
    {
        ProgramRun run(application, defaults, preferences, {first, second});
        ASSERT_TRUE(testsupport::runUntil([&] { return run.documentAt(first) && run.documentAt(second); }));
        run.documentAt(first)->close();
        // A quit could come some time after the close, so the delayed steps are run first;
        // checking at once could pass too early.
        clock.advance(2.0);
        testsupport::runPendingEvents();
        EXPECT_FALSE(application.isTerminating());
        EXPECT_EQ(run.controller().documents().size(), 1u);
        // Closes the document that is still open before the delegate is detached and destroyed.
        run.delegate.terminate();
        application.setDelegate(nullptr);
    }
}
