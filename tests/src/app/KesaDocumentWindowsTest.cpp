/*
 * Exercises how a document window handles drops, and the window that stands in for it while an
 * older package is upgraded. Drops are played as QMimeData through performDrop, with a recording
 * delegate and a counting beep handler as witnesses. The upgrade tests rename a freshly written
 * package to the older extension and open it, then either run the upgrade or close the document,
 * comparing the old package's identities before and after. Process-wide state such as the beep
 * handler, preferences, palette and font is put back at the end. Where animations matter, a
 * SteppedClock is made before startUpgrade and advanced by hand.
 */
#include "AppTestSupport.h"

#include "BRFramework/widgets/BRUIProgressView.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "src/app/document/KesaDocumentUpgradeWindowController.h"
#include "src/app/window/KesaDocumentWindow.h"
#include "src/app/window/KesaWindowController.h"
#include "src/core/store/KesaDataPackage.h"
#include "support/SteppedClock.h"

#include <QApplication>
#include <QMimeData>
#include <QPushButton>

using namespace apptest;

namespace {

using KesaDocumentWindowsTest = AppFixture;

// Keeps one entry for each call, so a single call with two files (size 1) can be told from two
// calls with one file each (size 2).
struct DropRecorder : KesaDocumentWindowDropDelegate {
    std::vector<QList<QUrl>> calls;
    void fileURLsDropped(const QList<QUrl>& urls) override { calls.push_back(urls); }
};

} // namespace

TEST_F(KesaDocumentWindowsTest, DropsTakeLocalFilesOnlyAndHandThemOnInOneCall)
{
    KesaDocumentWindow window;
    DropRecorder recorder;
    int beeps = 0;
    // The handler is shared by the whole process and captures a local by reference, so the
    // previous one has to be back in place before this function returns.
    const auto previous = platform::setSystemBeepHandler([&] { ++beeps; });
    struct Case {
        const char* name;
        QList<QUrl> urls;
        QString text;
        bool withDelegate;
        bool taken;
        int beeps;
    };
    const QList<QUrl> twoFiles{QUrl::fromLocalFile(QStringLiteral("/tmp/a.fit")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.gpx"))};
    const Case cases[] = {
        {"two files", twoFiles, {}, true, true, 0},
        {"a web address", {QUrl(QStringLiteral("https://example.org/a.fit"))}, {}, true, false, 0},
        {"a text clipping", {}, QStringLiteral("some text"), true, false, 0},
        {"files, no delegate", twoFiles, {}, false, false, 1},
    };
    for (const Case& c : cases) {
        QMimeData data;
        // A format is set only when the case has something for it, so the text clipping carries no
        // URL list and the file cases carry no text.
        if (!c.urls.isEmpty()) data.setUrls(c.urls);
        if (!c.text.isEmpty()) data.setText(c.text);
        recorder.calls.clear();
        beeps = 0;
        window.setDropDelegate(c.withDelegate ? &recorder : nullptr);
        // Filtering the URLs does not depend on the delegate: the "files, no delegate" case still
        // yields two file URLs here, although performDrop then refuses them and beeps once. The
        // web address yields none and is refused silently.
        EXPECT_EQ(!KesaDocumentWindow::draggedFileURLs(&data).isEmpty(), c.urls.size() && c.urls.front().isLocalFile()) << c.name;
        EXPECT_EQ(window.performDrop(&data), c.taken) << c.name;
        EXPECT_EQ(recorder.calls.size(), c.taken ? 1u : 0u) << c.name;
        if (c.taken) {
            EXPECT_EQ(recorder.calls.front(), c.urls) << c.name;
        }
        EXPECT_EQ(beeps, c.beeps) << c.name;
    }
    platform::setSystemBeepHandler(previous);
}

TEST_F(KesaDocumentWindowsTest, AnOlderDocumentOpensInTheUpgradeWindowAndBecomesUntitledAfterIt)
{
    // The package is written under the current extension and then only renamed. The older
    // extension is enough to make open() answer with the upgrade window.
    const QString older = writePackage(path(QStringLiteral("old.kesalog4")), documentWithActivities(3));
    QDir().rename(older, path(QStringLiteral("old.kesalog3")));
    // Read before the document is opened, so that anything opening, upgrading or saving did to the
    // old package would show in the comparison at the end.
    const auto before = storetest::identities(path(QStringLiteral("old.kesalog3")));
    auto document = open(path(QStringLiteral("old.kesalog3")), true);
    ASSERT_TRUE(document);
    KesaDocumentUpgradeWindowController* upgrade = document->upgradeWindowController();
    ASSERT_TRUE(upgrade);
    // The document has either the upgrade window or its ordinary controller. The wait further down
    // relies on this, taking a non-null controller() as the sign that the upgrade has finished.
    EXPECT_FALSE(document->controller());
    // The commands that would change the document stop at the upgrade window, disabled; others pass.
    platform::Window* window = upgrade->window();
    for (const QString& command : KesaDocumentUpgradeWindowController::disabledCommands()) {
        platform::CommandValidation validation{command, std::nullopt};
        EXPECT_FALSE(platform::ResponderChain::validate(validation, window)) << qPrintable(command);
    }
    platform::CommandValidation saveTo{QStringLiteral("saveDocumentTo"), std::nullopt};
    EXPECT_TRUE(platform::ResponderChain::validate(saveTo, window));

    // The steps move the ring: step ÷ total, 0 without a total.
    EXPECT_EQ(KesaDocumentUpgradeWindowController::progressForStep({{kKesaDataUpgradeProgressStepKey, platform::Value(2)},
                                                                   {kKesaDataUpgradeProgressTotalStepsKey, platform::Value(4)}}),
              0.5);
    // A step count alone gives 0, so a missing total never leads to a division.
    EXPECT_EQ(KesaDocumentUpgradeWindowController::progressForStep({{kKesaDataUpgradeProgressStepKey, platform::Value(2)}}), 0);

    int steps = 0;
    // Observes this document's data object alone. The block refers to the local counter, so the
    // observer is removed as soon as the upgrade is over.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(kKesaDataUpgradeStepNotificationName, document->kesaData().get(),
                                                                                 [&](const platform::Notification&) { ++steps; });
    testsupport::SteppedClock clock;
    upgrade->startUpgrade();
    // 0.25 s and 0.4 s make 0.65 s, so 0.7 s carries the clock just past both animations.
    clock.advance(0.7); // the form slides away (0.25 s), then the ring fades in (0.4 s) and the upgrade starts
    ASSERT_TRUE(testsupport::runUntil([&] { return document->controller() != nullptr; }));
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(document->upgradeWindowController());
    // An empty path is what makes the document untitled: saving cannot fall back on the old
    // package.
    EXPECT_TRUE(document->filePath().isEmpty());
    EXPECT_EQ(document->fileType(), KesaDocumentTypes::current);
    EXPECT_EQ(document->windowControllers().size(), 1u);
    // The upgrade's own changes must not be left as steps the user could undo, yet registration
    // has to be on again for the edits that follow.
    EXPECT_FALSE(document->undoManager().canUndo());
    EXPECT_TRUE(document->undoManager().isUndoRegistrationEnabled());
    // The first save asks for a place and writes a whole current package; the older one is untouched.
    const QString saved = path(QStringLiteral("upgraded.kesalog4"));
    ASSERT_TRUE(save(*document, platform::SaveOperation::Save, saved));
    auto reread = KesaDataPackage::kesaDataWithContentsOfPackage(saved, false);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->countOfActivities(), 3);
    EXPECT_EQ(storetest::identities(path(QStringLiteral("old.kesalog3"))), before);
    document->close();
}

TEST_F(KesaDocumentWindowsTest, ClosingTheUpgradeWindowClosesTheDocumentWithoutTouchingIt)
{
    const QString older = writePackage(path(QStringLiteral("keep.kesalog4")), documentWithActivities(1));
    QDir().rename(older, path(QStringLiteral("keep.kesalog3")));
    const auto before = storetest::identities(path(QStringLiteral("keep.kesalog3")));
    auto document = open(path(QStringLiteral("keep.kesalog3")), true);
    ASSERT_TRUE(document && document->upgradeWindowController());
    // Closing the upgrade window through its controller closes the whole document, which also
    // leaves the document controller's list.
    document->upgradeWindowController()->closeDocument();
    EXPECT_TRUE(document->isClosed());
    EXPECT_TRUE(controller->documents().empty());
    EXPECT_EQ(storetest::identities(path(QStringLiteral("keep.kesalog3"))), before);
}

TEST_F(KesaDocumentWindowsTest, UpgradeOptionsFollowTheSettings)
{
    AppPreferences& shared = AppPreferences::sharedPreferences();
    // The preferences object is shared, so both values are remembered here and written back after
    // the loop.
    const bool recalculate = shared.recalculateActivitiesDuringUpgrade(), thresholds = shared.updateTrainingThresholds();
    const struct {
        bool recalculate, thresholds;
        // The options are a bit set: recalculating adds 1 and updating thresholds adds 2, so both
        // together give 3 and neither gives 0.
        int64_t options;
    } cases[] = {{true, true, 3}, {false, true, 2}, {true, false, 1}, {false, false, 0}};
    for (const auto& c : cases) {
        shared.setRecalculateActivitiesDuringUpgrade(c.recalculate);
        shared.setUpdateTrainingThresholds(c.thresholds);
        EXPECT_EQ(KesaDocument::upgradeOptions(), c.options);
    }
    shared.setRecalculateActivitiesDuringUpgrade(recalculate);
    shared.setUpdateTrainingThresholds(thresholds);
}

TEST_F(KesaDocumentWindowsTest, TheUpgradeWindowTakesTheProgramsLookShowsItsButtonsWholeAndItsRingMoves)
{
    const QPalette original = QApplication::palette();
    const QFont originalFont = QApplication::font();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2d, 0x31));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    QFont large = originalFont;
    large.setPointSizeF(originalFont.pointSizeF() * 1.8);
    const auto data = documentWithActivities(1);
    for (const auto& [name, palette, font] : {std::tuple{"light", original, originalFont}, std::tuple{"dark", dark, originalFont},
                                             std::tuple{"light, large text", original, large}}) {
        SCOPED_TRACE(name);
        // Set before the controller is built, so each round's window is created under the look it
        // is checked against.
        QApplication::setPalette(palette);
        QApplication::setFont(font);
        KesaDocumentUpgradeWindowController upgrade(data);
        platform::Window* window = upgrade.window();
        window->show();
        QApplication::processEvents();
        const QImage shot = window->grab().toImage();
        EXPECT_EQ(shot.pixelColor(4, 4), palette.color(QPalette::Window)) << "the window's ground is the program's";
        // The dark ground 2b2d31 has a lightness of (49 + 43) / 2 = 46, below the middle value
        // 128, so the ring has to choose its colours for a dark background.
        EXPECT_EQ(upgrade.progressView()->hasDarkBackground(), palette.color(QPalette::Window).lightness() < 128);
        for (QPushButton* button : {upgrade.startButton(), upgrade.closeButton()}) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << qPrintable(button->text());
            // The button's rectangle is relative to its parent, so it is mapped into the window's
            // coordinates before asking whether the window contains it.
            const QRect inWindow(button->mapTo(window, QPoint(0, 0)), button->size());
            EXPECT_TRUE(window->rect().contains(inWindow)) << qPrintable(button->text()) << " shows whole";
        }
        window->close();
    }
    QApplication::setPalette(original);
    QApplication::setFont(originalFont);

    // The ring turns from the start until the first step, then shows the share done.
    testsupport::SteppedClock clock;
    KesaDocumentUpgradeWindowController upgrade(data);
    upgrade.window()->show();
    upgrade.startUpgrade();
    BRUIProgressView& ring = *upgrade.progressView();
    EXPECT_TRUE(ring.isIndeterminate() && ring.isAnimating());
    clock.advance(0.7);
    upgrade.updateProgress({{kKesaDataUpgradeProgressStepKey, platform::Value(0)}});
    EXPECT_TRUE(ring.isIndeterminate()) << "a step without a total says nothing of the share";
    for (int step : {1, 3}) {
        upgrade.updateProgress({{kKesaDataUpgradeProgressStepKey, platform::Value(step)},
                                {kKesaDataUpgradeProgressTotalStepsKey, platform::Value(4)}});
        EXPECT_FALSE(ring.isIndeterminate());
        // A new share is reached by animation. Advancing slightly beyond its duration lets the
        // ring settle on the exact value, 0.25 for step 1 and 0.75 for step 3.
        clock.advance(BRUIProgressView::kDiscreteAnimationDuration + 0.05);
        EXPECT_DOUBLE_EQ(ring.progress(), step / 4.0);
    }
}
