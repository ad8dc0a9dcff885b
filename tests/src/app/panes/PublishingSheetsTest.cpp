/*
 * The tests show the two publishing sheets on a real window and drive them to their end through
 * clicks, direct calls and the event loop. The data sheet writes its choices straight into the
 * shared settings, so Cancel changes the return code but takes nothing back. The generator sheet
 * starts its run when shown, closes itself after success and stays open with a report after a
 * failure. Closing is reported through a delegate, and the tests wait for that call before they
 * read the result.
 */
#include "src/app/panes/KesaPublishingDataSheetController.h"
#include "src/app/panes/KesaPublishingGeneratorSheetController.h"

#include "platform/appkit/Window.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/ArchiveTypes.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentPublishingPreferences.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"
#include "tests/scenes/PublishingFixtures.h"
#include "tests/support/TestSupport.h"
#include "support/ClickAt.h"

#include <QCheckBox>
#include <QMimeData>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Counts closings instead of setting a flag, so a test that shows the same sheet twice can wait
// for 1 and then for 2.
struct DataDelegate final : KesaPublishingDataSheetControllerDelegate {
    void publishingDataSheetDidClose(KesaPublishingDataSheetController&) override { ++dataClosed; }
    int dataClosed = 0;
};
// A count still at 0 after the run has finished proves that the sheet is open.
struct ProgressDelegate final : KesaPublishingGeneratorSheetControllerDelegate {
    void publishingGeneratorSheetDidClose(KesaPublishingGeneratorSheetController&) override { ++progressClosed; }
    int progressClosed = 0;
};

} // namespace

TEST(PublishingDataSheet, AChosenFolderIsStoredAtOnceEvenWhenCancelled)
{
    platform::Window window;
    window.resize(800, 500);
    window.show();
    auto settings = std::make_shared<KesaDocumentPublishingPreferences>();
    DataDelegate delegate;
    KesaPublishingDataSheetController sheet(nullptr, settings, nullptr, {});
    sheet.setDelegate(&delegate);
    const QString chosen = testsupport::temporaryFolder();
    QString askedTitle;
    // Stands in for the folder dialog, which would block the test. It records the title it was
    // given and answers with the prepared folder.
    sheet.setFolderChooser([&](const QString& title, const QString&) {
        askedTitle = title;
        return chosen;
    });
    ASSERT_TRUE(sheet.displaySheetForWindow(window));
    testsupport::clickAt(sheet.chooseButton());
    EXPECT_EQ(askedTitle, platform::localized(QStringLiteral("UI:Publish:Label:Choose a directory")));
    EXPECT_EQ(settings->URL()->path(), chosen);
    EXPECT_EQ(sheet.folderLabel()->text(), chosen);
    sheet.chartCheckBox()->setChecked(false);
    sheet.prefixEdit()->setText(QStringLiteral("week-"));
    EXPECT_FALSE(settings->createChart()) << "each control writes its setting at once";
    EXPECT_EQ(settings->filenamePrefix(), QStringLiteral("week-"));
    sheet.cancel();
    // The closing may be reported after cancel() has returned, so the event loop runs until the
    // delegate hears of it.
    ASSERT_TRUE(testsupport::runUntil([&] { return delegate.dataClosed == 1; }));
    // A return code of 0 means cancelled; the second showing ends with 1 for Publish.
    EXPECT_EQ(sheet.returnCode(), 0);
    EXPECT_EQ(settings->URL()->path(), chosen) << "kept after Cancel";

    // An empty string is the chooser's way of saying that no folder was picked.
    sheet.setFolderChooser([](const QString&, const QString&) { return QString(); });
    ASSERT_TRUE(sheet.displaySheetForWindow(window));
    sheet.chooseFolder();
    EXPECT_EQ(settings->URL()->path(), chosen) << "no folder chosen: nothing changes";
    // A folder dropped on the path is taken; a file is refused.
    const QString dropped = testsupport::temporaryFolder();
    // Hands the sheet the data of a drop directly, without a simulated drag. The mime data lives
    // on the stack, just long enough for the call.
    const auto drop = [&](const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        return sheet.takeDrop(&data);
    };
    // The file has to exist, so that it is refused for being a file and not for being absent.
    testsupport::writeFile(dropped + QStringLiteral("/file.txt"), "x");
    EXPECT_FALSE(drop(dropped + QStringLiteral("/file.txt")));
    EXPECT_EQ(settings->URL()->path(), chosen);
    EXPECT_TRUE(drop(dropped));
    EXPECT_EQ(settings->URL()->path(), dropped);
    testsupport::clickAt(sheet.publishButton());
    // This is the second closing of the same sheet, hence 2.
    ASSERT_TRUE(testsupport::runUntil([&] { return delegate.dataClosed == 2; }));
    EXPECT_EQ(sheet.returnCode(), 1);
}

TEST(PublishingGeneratorSheet, ShowingStartsTheRunThatEndsTheSheet)
{
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    platform::Window window;
    window.resize(800, 500);
    window.show();
    const QString folder = testsupport::temporaryFolder();
    auto preferences = publishingtest::settingsForFolder(folder);
    preferences->publishingPreferences()->setAddTrack(false);
    std::vector<ActivityPtr> runs;
    for (int i = 0; i < 3; ++i) {
        runs.push_back(publishingtest::fixtureRun(document, 30, QStringLiteral("Loop %1").arg(i)));
        // Dates 60 seconds apart give the runs a definite order: Loop 0 is the oldest and Loop 2
        // the newest, which is also their order in the vector.
        runs.back()->setDate(platform::Date(800000000.0 + 60 * i));
    }
    ProgressDelegate delegate;
    KesaPublishingGeneratorSheetController sheet(nullptr, preferences, runs, nullptr, document.types);
    sheet.setDelegate(&delegate);
    ASSERT_TRUE(sheet.displaySheetForWindow(window));
    // The maximum is one step per activity and is already set when the sheet appears, before the
    // event loop has run here.
    EXPECT_EQ(sheet.progressIndicator()->maximum(), 3);
    ASSERT_TRUE(testsupport::runUntil([&] { return delegate.progressClosed == 1; }));
    EXPECT_EQ(sheet.progressIndicator()->value(), 3);
    // The name of the last activity stays in place after the run, so it can still be read once the
    // sheet has closed.
    EXPECT_EQ(sheet.currentlyPublishedActivityName(), QStringLiteral("Loop 2"));
    // Each page in a folder of its activity's own.
    EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);
    // No page lies at the top level; the style sheet does, beside the three activity folders.
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files).isEmpty());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/training-log-activity.css")));
}

TEST(PublishingGeneratorSheet, AMissingFolderIsShownAndCloseEndsTheSheet)
{
    mappane::TypedDocument document;
    platform::Window window;
    window.resize(800, 500);
    window.show();
    // The parent folder exists but the child is not created, so the run meets a path that is
    // absent.
    const QString missing = testsupport::temporaryFolder() + QStringLiteral("/gone");
    ProgressDelegate delegate;
    KesaPublishingGeneratorSheetController sheet(nullptr, publishingtest::settingsForFolder(missing),
                                                 {publishingtest::fixtureRun(document, 20)}, nullptr, document.types);
    sheet.setDelegate(&delegate);
    ASSERT_TRUE(sheet.displaySheetForWindow(window));
    // The wait is for the run and not for the closing, since the sheet does not close by itself
    // after a failure.
    ASSERT_TRUE(testsupport::runUntil([&] { return sheet.run()->isFinished(); }));
    EXPECT_EQ(delegate.progressClosed, 0) << "the sheet stays to show why";
    EXPECT_TRUE(sheet.reportText()->toPlainText().contains(missing));
    EXPECT_EQ(sheet.button()->text(), platform::localized(QStringLiteral("UI:Button:Close")));
    testsupport::clickAt(sheet.button());
    ASSERT_TRUE(testsupport::runUntil([&] { return delegate.progressClosed == 1; }));
    // The failed run must not have created the folder it could not find.
    EXPECT_FALSE(QFile::exists(missing));
}
