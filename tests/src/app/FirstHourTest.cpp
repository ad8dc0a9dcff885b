#include "AppTestSupport.h"

#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/widgets/BRMapView.h"
#include "src/app/panes/AthleteDetailsViewController.h"
#include "src/app/panes/TrackViewController.h"
#include "src/app/sheets/KLVImportResultView.h"
#include "src/app/sheets/KesaSyncManagerSheetController.h"
#include "src/app/window/KesaEmptyDocumentOverlayController.h"
#include "src/app/window/KesaImportPanel.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowPanes.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/sync/KesaSyncManager.h"
#include "support/ClickAt.h"
#include "support/SteppedClock.h"
#include "support/TextFit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

using namespace apptest;

// A new user's first hour, by keys and mouse only, from the first start: the untitled document's
// window with its welcome panel, walked through its pages. Over it all nothing is logged (Qt's
// messages and the program's log): stderr is for faults.
struct FirstHourTest : AppFixture {
    testsupport::SteppedClock clock;
    testsupport::LogCapture log;
    std::shared_ptr<KesaDocument> document;
    KesaWindowController* window = nullptr;
    QWidget* mainWindow = nullptr;
    KesaEmptyDocumentOverlayController* overlay = nullptr;

    void SetUp() override
    {
        platform::Error error;
        document = std::static_pointer_cast<KesaDocument>(controller->openUntitledDocumentAndDisplay(false, &error));
        ASSERT_TRUE(document) << qPrintable(error.text);
        document->makeWindowControllers();
        ASSERT_TRUE(document->controller());
        window = document->controller();
        mainWindow = window->window();
        // The map asks for no tiles (the tests' tile address is a closed port).
        window->trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
        mainWindow->resize(1280, 800);
        document->showWindows();
        QApplication::setActiveWindow(mainWindow);
        overlay = window->panes().emptyDocumentOverlay();
        ASSERT_TRUE(overlay);
        settle();
    }
    void TearDown() override
    {
        controller->answer = platform::SaveChangesAnswer::DontSave;
        if (document) document->close();
        testsupport::runPendingEvents();
        // The offscreen platform's own notes (it moves no windows) are no program's fault.
        // Nor is the tests' tile address, a closed port: a map that asked before its loading was
        // turned off says that it failed. Qt's HTTP layer may then report the refused connection a
        // second time to a request that shares the connection with an earlier one (another suite's
        // map, when suites share a process), and warns that a reply took two errors.
        const QStringList faults = log.lines.filter(QRegularExpression(QStringLiteral(
            "^(?!This plugin does not support|BRMap: Failed to load tile|"
            "QNetworkReplyImplPrivate::error: Internal problem, this method must only be called once)")));
        EXPECT_EQ(faults.size(), 0) << qPrintable(faults.join(QStringLiteral("|\n|")));
    }
    // Lets a slide or page change run its course.
    void settle() { clock.advance(1.6); }
    // With FIRST_HOUR_PICTURES naming a folder, the screen goes there as NAME.png (under Xvfb with
    // QT_QPA_PLATFORM=xcb: the X server's own picture).
    void picture(const char* name)
    {
        const QString folder = qEnvironmentVariable("FIRST_HOUR_PICTURES");
        if (folder.isEmpty()) return;
        testsupport::runPendingEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + QString::fromLatin1(name) +
                                                             QStringLiteral(".png"));
    }
    // Continue; the athlete's name typed; Continue: the sync page, the name the athlete's.
    void walkToTheSyncPage()
    {
        picture("welcome-1");
        ASSERT_TRUE(testsupport::clickAt(overlay->stepButton()));
        settle();
        ASSERT_EQ(overlay->currentViewControllerIndex(), KesaEmptyDocumentOverlayController::AthletePage);
        QLineEdit* name = overlay->athleteController().athleteNameField();
        ASSERT_TRUE(testsupport::clickAt(name));
        QTest::keyClicks(name, QStringLiteral("Mara"));
        picture("welcome-2");
        ASSERT_TRUE(testsupport::clickAt(overlay->stepButton()));
        settle();
        ASSERT_EQ(overlay->currentViewControllerIndex(), KesaEmptyDocumentOverlayController::SyncPage);
        EXPECT_EQ(document->kesaData()->athlete()->name(), QStringLiteral("Mara"));
        picture("welcome-3");
    }
    KesaSyncManagerSheetController* sheet() const
    {
        return dynamic_cast<KesaSyncManagerSheetController*>(window->syncManager()->sheetController());
    }
};

// File ▸ Import… from the sync page takes a track and a file no reader knows: the panel leaves, the
// result names the refused file and why, and the window is resized and maximised without the panel.
TEST_F(FirstHourTest, ImportFromTheSyncPageThenResizeAndMaximise)
{
    QFile::copy(testsupport::fixturePath(QStringLiteral("export/small-run.gpx")), path(QStringLiteral("run.gpx")));
    writeFile(path(QStringLiteral("refused.json")), "{\"activities\": [1, 2, 3]}");
    walkToTheSyncPage();

    QTest::keyClick(mainWindow, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    auto* panel = mainWindow->findChild<KesaImportPanel*>();
    ASSERT_TRUE(panel && panel->isVisible()) << "File > Import…";
    auto* fileName = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(fileName);
    // The two paths pasted into the name field (typed letter by letter, the field's completion
    // would take over), then Return.
    QGuiApplication::clipboard()->setText(
        QStringLiteral("\"%1\" \"%2\"").arg(path(QStringLiteral("run.gpx")), path(QStringLiteral("refused.json"))));
    QTest::keyClick(fileName, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(fileName, Qt::Key_Return);
    ASSERT_TRUE(testsupport::runUntil([&] { return !window->syncManager()->isRunning(); }));
    EXPECT_EQ(document->kesaData()->countOfActivities(), 1);

    ASSERT_TRUE(sheet() && sheet()->isWindowVisible() && sheet()->importResultViewController());
    const QPlainTextEdit* refused = sheet()->importResultViewController()->refusedFilesView();
    EXPECT_TRUE(refused->isVisible());
    EXPECT_EQ(refused->toPlainText(), QStringLiteral("refused.json: not a file this program reads"));
    // One way out, and every counter's label whole.
    QStringList closeButtons;
    for (const QPushButton* button : sheet()->window()->findChildren<QPushButton*>())
        if (button->isVisibleTo(sheet()->window())) closeButtons << button->text();
    EXPECT_EQ(closeButtons.count(QStringLiteral("Close")), 1) << qPrintable(closeButtons.join(QLatin1Char('|')));
    EXPECT_EQ(testsupport::unreadableTexts(*sheet()->window()), QStringList());
    picture("import-result");
    for (int i = 0; i < 4; ++i) settle(); // the panel sees the content and slides away
    EXPECT_FALSE(window->panes().emptyDocumentOverlay());

    mainWindow->resize(1000, 700);
    testsupport::runPendingEvents();
    mainWindow->showMaximized();
    settle();
    EXPECT_TRUE(mainWindow->isVisible());
}

// The sync page's other buttons by mouse: Web Services… opens the sync window (closed again by its
// Close), Demo Activities brings the demo activities in.
TEST_F(FirstHourTest, WebServicesAndDemoActivitiesFromTheSyncPage)
{
    walkToTheSyncPage();
    ASSERT_TRUE(testsupport::clickAt(overlay->cloudButton()));
    testsupport::runPendingEvents();
    ASSERT_TRUE(sheet() && sheet()->isWindowVisible());
    EXPECT_EQ(sheet()->currentPage(), KesaSyncManagerSheetPageTable);
    ASSERT_TRUE(testsupport::clickAt(sheet()->closeButton()));
    settle();
    EXPECT_FALSE(sheet() && sheet()->isWindowVisible());

    ASSERT_TRUE(testsupport::clickAt(overlay->demoButton()));
    ASSERT_TRUE(testsupport::runUntil(
        [&] { return document->kesaData()->countOfActivities() > 0 && !window->syncManager()->isRunning(); }));
}
