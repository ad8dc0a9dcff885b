/*
 * Drives the sync manager's sheet through its widgets: the table of services, the progress and
 * result pages, the error box and the login sheet. Most tests build a SheetRig, which joins a
 * shown host window to a SyncRig, then start work through the manager and read what the sheet
 * shows. Once a sheet may have closed, they ask the rig for it again, and a null answer means it
 * is gone. Tests that depend on time create a stepped clock before the rig and move it by hand.
 * The login test makes its sheets directly, and the last test uses a real document window.
 */
#include "src/app/sheets/KesaSyncManagerSheetController.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/web/BRGarminConnectAccessInfo.h"
#include "platform/appkit/Window.h"
#include "src/app/sheets/CloudLoginSheetController.h"
#include "src/app/sheets/KLVImportResultView.h"
#include "src/app/sheets/KesaSyncManagerProgressViewController.h"
#include "src/app/sheets/KesaSyncWidgetsInterface.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowImport.h"
#include "src/core/sync/SyncTestSupport.h"
#include "support/SteppedClock.h"
#include "support/ClickAt.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace synctest;

namespace {

// A document window with the sync manager's widgets on it.
struct SheetRig {
    // Declared before the rig, so it is destroyed after it: the manager holds a pointer to this
    // window and must go first.
    platform::Window host;
    SyncRig rig{true, std::make_shared<KesaSyncWidgetsInterface>()};

    SheetRig()
    {
        host.resize(900, 600);
        host.show();
        rig.manager->setHostWindow(&host);
    }
    // A sheet still open at the end of a test is dismissed while the host window and the manager
    // both exist, and the queued work of its closing is run before either is destroyed.
    ~SheetRig()
    {
        if (auto* sheet = controller()) sheet->dismissSheet();
        testsupport::runPendingEvents();
    }
    // Null when the manager has no sheet as well as when its sheet is of another kind. Ask again
    // after anything that may close the sheet, since an earlier pointer may no longer be valid.
    KesaSyncManagerSheetController* controller() const
    {
        return dynamic_cast<KesaSyncManagerSheetController*>(rig.manager->sheetController());
    }
    // A run of one file, to its result page.
    KesaSyncManagerSheetController* resultOf(const QByteArray& file, const QString& name)
    {
        rig.manager->importFromURLs({writeTestFile(name, file)}, std::nullopt);
        // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
        // value. A run that does not end is recorded here, and the callers check the returned
        // pointer themselves.
        EXPECT_TRUE(rig.waitForEnd());
        return controller();
    }
};

} // namespace

TEST(KesaSyncManagerSheet, TheActionTitleCountsTheActiveItemsAndFollowsTheirBoxes)
{
    SheetRig s;
    s.rig.manager->syncUsingManager();
    KesaSyncManagerSheetController* sheet = s.controller();
    ASSERT_TRUE(sheet && sheet->isWindowVisible());
    EXPECT_EQ(sheet->currentPage(), KesaSyncManagerSheetPageTable);
    EXPECT_EQ(sheet->actionButton()->text(), QStringLiteral("Nothing to Sync"));
    // The sheet is already open here, so the title has to follow the item's change by itself,
    // without the sheet being shown again.
    s.rig.ready(KesaSyncItemTypeStrava);
    EXPECT_EQ(sheet->actionButton()->text(), QStringLiteral("Sync All (1)"));
    KesaSyncManagerTableCellView* device = sheet->tableViewController()->cellForType(KesaSyncItemTypeLocalDevice);
    ASSERT_TRUE(device);
    // A click on the box itself, so that the path from the widget to the item and back to the
    // button's title is covered.
    testsupport::clickAt(device->activeButton());
    EXPECT_TRUE(s.rig.item(KesaSyncItemTypeLocalDevice)->active());
    EXPECT_EQ(sheet->actionButton()->text(), QStringLiteral("Sync All (2)"));
}

// The countdown of the result page on the stepped clock: 5, 4, 3, 2 plural, 1 singular, closing on
// 0; stopped and resumed it goes on from the count left and the setting follows.
TEST(KesaSyncManagerSheet, TheCountdownClosesTheSheetAndResumesFromTheCountLeft)
{
    // Made before the rig so that the sheet's countdown runs on it, and destroyed after the rig.
    testsupport::SteppedClock clock;
    SheetRig s;
    KesaSyncManagerSheetController* sheet = s.resultOf(activityLine(kStart, 5), QStringLiteral("countdown.gpx"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->currentPage(), KesaSyncManagerSheetPageResult);
    EXPECT_EQ(sheet->actionButton()->text(), QStringLiteral("Close"));
    // The first title is read before any time passes; four steps of one second then give five
    // titles, from 5 down to 1.
    QStringList titles{sheet->autoCloseButton()->text()};
    for (int i = 0; i < 4; ++i) {
        clock.advance(1.0);
        titles << sheet->autoCloseButton()->text();
    }
    EXPECT_EQ(titles, (QStringList{"Closes in 5 seconds", "Closes in 4 seconds", "Closes in 3 seconds", "Closes in 2 seconds",
                                   "Closes in 1 second"}));
    // The fifth second brings the count to 0. Closing finishes in queued work, so the events are
    // run before the sheet is looked up again.
    clock.advance(1.0);
    testsupport::runPendingEvents();
    EXPECT_EQ(s.controller(), nullptr);

    // A start one day later makes this a different activity from the one the first run brought in.
    KesaSyncManagerSheetController* again = s.resultOf(activityLine(kStart + kDay, 5), QStringLiteral("countdown-2.gpx"));
    ASSERT_TRUE(again);
    // Two seconds take the count from 5 to 3, where the click stops it.
    clock.advance(2.0);
    testsupport::clickAt(again->autoCloseButton());
    EXPECT_FALSE(s.rig.preferences->autoDismissSyncManagerSheet());
    // Ten seconds would be more than enough to close a running countdown, so the count still being
    // 3 shows that the click really stopped it.
    clock.advance(10.0);
    EXPECT_EQ(again->autoCloseCounter(), 3);
    EXPECT_TRUE(again->isWindowVisible());
    testsupport::clickAt(again->autoCloseButton());
    EXPECT_TRUE(s.rig.preferences->autoDismissSyncManagerSheet());
    EXPECT_EQ(again->autoCloseButton()->text(), QStringLiteral("Closes in 3 seconds"));
    // From the 3 that were left, two seconds give 1 and the next one closes the sheet. A restart
    // from 5 would fail here.
    clock.advance(2.0);
    EXPECT_EQ(again->autoCloseButton()->text(), QStringLiteral("Closes in 1 second"));
    clock.advance(1.0);
    testsupport::runPendingEvents();
    EXPECT_EQ(s.controller(), nullptr);
}

TEST(KesaSyncManagerSheet, PagesSlideInFromTheRightOverHalfASecond)
{
    testsupport::SteppedClock clock;
    SheetRig s;
    s.rig.manager->syncUsingManager();
    KesaSyncManagerSheetController* sheet = s.controller();
    ASSERT_TRUE(sheet);
    const int width = sheet->containerView()->width();
    sheet->showProgress(QStringLiteral("Task"), QStringLiteral("Step"), false, 0.5);
    QWidget* progress = sheet->progressViewController();
    QWidget* table = sheet->tableViewController();
    // The new page starts one full width to the right, just outside the visible part of the
    // container.
    EXPECT_EQ(progress->x(), width);
    clock.advance(0.25);
    // Halfway through, only the bounds are checked and not the exact middle, so the movement need
    // not be linear.
    EXPECT_GT(progress->x(), 0);
    EXPECT_LT(progress->x(), width);
    // Both pages move as one strip: the old page stays exactly one width to the left of the new
    // one, for example at -width/2 when the new one is at width/2.
    EXPECT_EQ(table->x(), progress->x() - width);
    clock.advance(0.25);
    EXPECT_EQ(progress->x(), 0);
    // The old page is hidden once the slide is over, not merely moved out of sight.
    EXPECT_TRUE(table->isHidden());
    EXPECT_EQ(sheet->progressViewController()->taskField()->text(), QStringLiteral("Task"));
    EXPECT_EQ(sheet->progressViewController()->messageField()->text(), QStringLiteral("Step"));
}

// The four counters: unreadable files take the third place in red, a zero shows "--" over the zero
// label, one the singular label.
TEST(KesaSyncManagerSheet, TheResultViewShowsItsFourCounters)
{
    struct Case {
        const char* name;
        int64_t imported, logEntries, updated, existing;
        int unreadable;
        QStringList numbers, labels;
        bool thirdRed;
    };
    // In the second row four activities were updated, yet the third place shows 2, the number of
    // unreadable files: they displace the updated count instead of being added to it.
    const Case cases[] = {
        {"a plain run", 3, 0, 1, 2, 0, {"3", "--", "1", "2"}, {"New Activities", "Log Entries", "Updated Activity", "Already There"}, false},
        {"unreadable files", 1, 1, 4, 0, 2, {"1", "1", "2", "--"}, {"New Activity", "Log Entry", "Unreadable Files", "Already There"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = std::make_shared<KesaImportResult>();
        result->increaseNumberOfImportedActivitiesBy(c.imported);
        result->increaseNumberOfImportedAthleteLogEntriesBy(c.logEntries);
        result->increaseNumberOfUpdatedActivitiesBy(c.updated);
        result->increaseNumberOfExistingActivitiesBy(c.existing);
        // The paths differ ("/f0", "/f1"), so the count does not depend on how a repeated path
        // would be treated.
        for (int i = 0; i < c.unreadable; ++i) result->addUnknownFormatURL(QStringLiteral("/f%1").arg(i));
        KLVImportResultView view(result);
        view.resize(400, 240);
        view.show();
        testsupport::runPendingEvents();
        QStringList numbers, labels;
        for (int i = 0; i < 4; ++i) {
            numbers << view.itemView(i)->numberView()->text();
            labels << view.itemView(i)->labelView()->text();
        }
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(labels, c.labels);
        const QColor third = view.itemView(2)->numberView()->palette().color(QPalette::WindowText);
        // Comparing the two truth values checks both directions: red with unreadable files, and
        // another colour without them.
        EXPECT_EQ(third == BRColors::redColor().toQColor(), c.thirdRed);
        // Two rows of two.
        EXPECT_EQ(view.itemView(1)->geometry(), QRect(200, 0, 200, 120));
        // The 400 x 240 view is split in half both ways, which gives 200 x 120 for each place.
        // Index 2 is therefore the start of the second row, at the bottom left.
        EXPECT_EQ(view.itemView(2)->geometry(), QRect(0, 120, 200, 120));
    }
}

// The cells: a folder shows both buttons and syncs once a folder is chosen; a signed-in service
// shows the green status and the revoke button, which signs it out; a service without its settings
// says so and cannot be set up.
TEST(KesaSyncManagerSheet, CellsShowWhatEachItemNeeds)
{
    SheetRig s;
    s.rig.ready(KesaSyncItemTypeStrava);
    // Marked before the sheet is opened, so the cell finds the service without its settings from
    // the start.
    s.rig.controllers->notConfigured.insert(KesaSyncItemTypeFitbit);
    s.rig.manager->syncUsingManager();
    KesaSyncManagerSheetController* sheet = s.controller();
    ASSERT_TRUE(sheet);
    KesaSyncManagerTableViewController& table = *sheet->tableViewController();

    KesaSyncManagerTableCellView* folder = table.cellForType(KesaSyncItemTypeUserFolder);
    // isVisibleTo asks whether the button would show if the cell did, so the answer does not
    // depend on the cell itself being on screen.
    EXPECT_TRUE(folder->setupButton()->isVisibleTo(folder));
    EXPECT_TRUE(folder->syncButton()->isVisibleTo(folder));
    EXPECT_FALSE(folder->syncButton()->isEnabled());
    EXPECT_LT(folder->setupButton()->geometry().right(), folder->syncButton()->geometry().left());
    // Puts the folder into the item directly, in place of the user's choice in a dialog. The cell
    // is not told, so the checks below show that it follows the item.
    s.rig.item(KesaSyncItemTypeUserFolder)->setInfo(platform::Value(platform::ValueDictionary{
        {kKesaSyncItemURLsInfoKey, platform::Value(platform::ValueArray{platform::Value(platform::URL::fileURLWithPath(testFolder()))})}}));
    EXPECT_TRUE(folder->syncButton()->isEnabled());
    EXPECT_EQ(folder->infoDescriptionField()->text(), testFolder());

    KesaSyncManagerTableCellView* strava = table.cellForType(KesaSyncItemTypeStrava);
    EXPECT_EQ(strava->authStatusField()->text(), QStringLiteral("Signed in"));
    EXPECT_TRUE(strava->authRevokeButton()->isVisibleTo(strava));
    EXPECT_TRUE(strava->syncButton()->isVisibleTo(strava));
    EXPECT_FALSE(strava->setupButton()->isVisibleTo(strava));
    // Taken before the click, so that the stored secret can still be looked up once the item has
    // been signed out.
    const QString reference = s.rig.item(KesaSyncItemTypeStrava)->infoReference();
    testsupport::clickAt(strava->authRevokeButton());
    // Revoking has to remove the secret from the store; a changed status text alone would not be
    // enough.
    EXPECT_FALSE(s.rig.secrets->read(reference).has_value());
    EXPECT_EQ(strava->authStatusField()->text(), QStringLiteral("Not signed in"));
    EXPECT_TRUE(strava->authStatusField()->styleSheet().contains(QStringLiteral("background")));
    EXPECT_FALSE(strava->authRevokeButton()->isVisibleTo(strava));
    EXPECT_TRUE(strava->setupButton()->isVisibleTo(strava));
    EXPECT_TRUE(strava->setupButton()->isEnabled());

    KesaSyncManagerTableCellView* fitbit = table.cellForType(KesaSyncItemTypeFitbit);
    EXPECT_EQ(fitbit->authStatusField()->text(), QStringLiteral("Not configured in the settings"));
    // The same button is enabled for the signed-out Strava above: being signed out leaves set-up
    // possible, missing settings do not.
    EXPECT_FALSE(fitbit->setupButton()->isEnabled());

    // Option held: the services' sync buttons show the resync picture.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    // The key goes to the sheet's window, not to a particular widget, since holding Option has to
    // work wherever the focus is.
    QApplication::sendEvent(sheet->window(), &press);
    EXPECT_TRUE(s.rig.manager->resyncEverything());
    EXPECT_EQ(table.cellForType(KesaSyncItemTypeGarminConnect)->syncButton()->property("syncImage").toString(),
              QStringLiteral("tb_SyncEverythingTemplate"));
    // A folder has no resync, so its button keeps the plain picture while Option is held.
    EXPECT_EQ(folder->syncButton()->property("syncImage").toString(), QStringLiteral("tb_SyncTemplate"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(sheet->window(), &release);
    // The mode lasts only while the key is down; without this reset a later plain sync would fetch
    // everything again.
    EXPECT_FALSE(s.rig.manager->resyncEverything());
}

// Sign In is enabled by a name of more than spaces (and a password, when one is asked for); the
// answer trims the name and keeps the password as typed; the fields start with what the service
// holds.
TEST(KesaSyncManagerSheet, TheLoginSheetAnswersUnderTheCallersKeys)
{
    SyncRig rig;
    const QString nameKey = QString::fromLatin1(kBRGarminConnectAccessInfoNameKey);
    const QString passKey = QString::fromLatin1(kBRGarminConnectAccessInfoPasswordKey);
    auto controller = std::make_shared<FakeDownload>(KesaSyncItemTypeGarminConnect, DownloadScript(), nullptr);
    controller->setAuthorizationInfo({{nameKey, platform::Value(QStringLiteral("ann"))}, {passKey, platform::Value(QStringLiteral("old"))}});
    // The two requests differ in the password: this one has a key and a label for it, while the
    // next leaves both empty, which is how a caller asks for a name alone.
    KesaCloudLoginRequest garmin{controller, nameKey, passKey, QStringLiteral("User name:"), QStringLiteral("Password:"), false};
    KesaCloudLoginRequest suunto{controller, kKesaWindowControllerSuuntMovescountEmailKey, QString(), QStringLiteral("E-mail address:"),
                                 QString(), false};
    {
        // The prefilled sheet has a scope of its own, so it is gone before the rows below make
        // theirs on the same manager.
        CloudLoginSheetController sheet(nullptr, *rig.manager, garmin);
        EXPECT_EQ(sheet.nameField(), QStringLiteral("ann"));
        EXPECT_EQ(sheet.passwordField(), QStringLiteral("old"));
        EXPECT_TRUE(sheet.loginFailedHidden());
    }
    struct Case {
        const char* name;
        bool withPassword;
        QString user, password;
        bool enabled;
        // No value means that the sheet gives no answer at all, which is different from an answer
        // with empty fields.
        std::optional<platform::ValueDictionary> answer;
    };
    // " ann " is answered as "ann" while " pw " keeps its blanks, as they may belong to the
    // password. A password of nothing but white space, " \n", still counts as missing.
    const Case cases[] = {
        {"spaces only", true, QStringLiteral("   "), QStringLiteral("pw"), false, std::nullopt},
        {"no password", true, QStringLiteral("ann"), QStringLiteral(" \n"), false, std::nullopt},
        {"both", true, QStringLiteral(" ann "), QStringLiteral(" pw "), true,
         platform::ValueDictionary{{nameKey, platform::Value(QStringLiteral("ann"))}, {passKey, platform::Value(QStringLiteral(" pw "))}}},
        {"e-mail only", false, QStringLiteral("a@b.c "), QString(), true,
         platform::ValueDictionary{{kKesaWindowControllerSuuntMovescountEmailKey, platform::Value(QStringLiteral("a@b.c"))}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudLoginSheetController sheet(nullptr, *rig.manager, c.withPassword ? garmin : suunto);
        sheet.window();
        sheet.setNameField(c.user);
        if (c.withPassword) sheet.setPasswordField(c.password);
        EXPECT_EQ(sheet.isOKEnabled(), c.enabled);
        EXPECT_EQ(sheet.loginButton()->isEnabled(), c.enabled);
        EXPECT_EQ(sheet.passwordEdit() != nullptr, c.withPassword);
        // The rows with a disabled button expect no answer even for OK, so the fields are checked
        // again when the answer is made and not just by the button.
        EXPECT_EQ(sheet.authorizationInfoForReturnCode(platform::ModalResponseOK), c.answer);
        // Cancel gives no answer even when both fields are filled in properly.
        EXPECT_EQ(sheet.authorizationInfoForReturnCode(platform::ModalResponseCancel), std::nullopt);
    }
}

// A failed sign-on is presented over the sheet; once dismissed the run ends, here on the table page
// (nothing was counted), ready for another.
TEST(KesaSyncManagerSheet, AFailedSignOnIsPresentedAndTheRunEndsOnTheTable)
{
    SheetRig s;
    s.rig.ready(KesaSyncItemTypeGarminConnect);
    s.rig.controllers->scripts[KesaSyncItemTypeGarminConnect].loginFailed = true;
    s.rig.manager->syncAll();
    // The sheet may not exist yet on the first passes, so the condition tests it before asking for
    // its error.
    ASSERT_TRUE(testsupport::runUntil([&] { return s.controller() && s.controller()->presentedError(); }));
    KesaSyncManagerSheetController* sheet = s.controller();
    QMessageBox* box = sheet->presentedError();
    EXPECT_EQ(box->text(), QStringLiteral("Sync with Service1 failed"));
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("Signing in to Service1 failed")));
    EXPECT_EQ(sheet->actionButton()->text(), QStringLiteral("Stop"));
    // The run waits for the box: it still counts as running, and the action button still offers to
    // stop it.
    EXPECT_TRUE(s.rig.manager->isRunning());
    // Dismissing the box is what lets the run go on to its end, so this has to come before the
    // wait below.
    box->done(QMessageBox::Ok);
    ASSERT_TRUE(s.rig.waitForEnd());
    EXPECT_EQ(sheet->currentPage(), KesaSyncManagerSheetPageTable);
    // The failed service stays active and is counted again, so the user can try once more straight
    // away.
    EXPECT_EQ(sheet->actionButton()->text(), QStringLiteral("Sync All (1)"));
    EXPECT_TRUE(sheet->actionButton()->isEnabled());
    EXPECT_FALSE(sheet->closeButton()->isHidden());
}

// The window makes the document's manager when it loads: the window hosts its sheets, and an empty
// document holds its interface back until the sync command asks for the sheet.
TEST(KesaSyncManagerSheet, TheWindowMakesTheManagerAndTheSyncCommandShowsTheSheet)
{
    // Replaced before the window controller is made, so the manager created with the window finds
    // the in-memory store and the test leaves the user's own secrets alone.
    platform::SecretStore::setShared(std::make_shared<platform::InMemorySecretStore>());
    KesaWindowController controller(std::make_shared<KesaData>(), {});
    // Asking for the window loads it, and loading makes the manager; syncManager() has to be
    // called after this.
    platform::Window* window = controller.window();
    const std::shared_ptr<KesaSyncManager> manager = controller.syncManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->hostWindow(), window);
    EXPECT_TRUE(manager->suppressUI());
    window->show();
    controller.importer().syncUsingManager();
    // The command itself lifts the suppression, so an empty document shows nothing by itself but
    // still answers the user's request.
    EXPECT_FALSE(manager->suppressUI());
    auto* sheet = dynamic_cast<KesaSyncManagerSheetController*>(manager->sheetController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(window->attachedSheet(), sheet->window());
    testsupport::clickAt(sheet->closeButton());
    // The sheet goes away in queued work, so its pointer must not be used after this; the manager
    // and the window are asked instead.
    testsupport::runPendingEvents();
    EXPECT_EQ(manager->sheetController(), nullptr);
    EXPECT_EQ(window->attachedSheet(), nullptr);
}
