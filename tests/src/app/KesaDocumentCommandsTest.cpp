// The document's commands: the export panel and its formats, the auxiliary windows, the sheets,
// joining; the window's menu validation over a live window; sharing through a recording xdg-email.
#include "AppTestSupport.h"

#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/widgets/BRMapView.h"
#include "platform/appkit/CommandActions.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "src/app/document/KesaExportPanel.h"
#include "src/app/document/KesaFileReveal.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/window/KesaWindowCommandState.h"
#include "src/app/window/KesaWindowPanes.h"
#include "src/app/window/KesaWindowSharing.h"
#include "src/app/panes/KesaSummaryWindowController.h"
#include "src/app/panes/TrackViewController.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/app/views/KesaEquipmentWindowController.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/KesaDocumentPublishingPreferences.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/presentation/publishing/KesaUtilities.h"
#include "support/SteppedClock.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcessEnvironment>

using namespace apptest;

namespace {

struct KesaDocumentCommandsTest : AppFixture {
    AppPreferences& shared = AppPreferences::sharedPreferences();
    int64_t storedFormat = shared.exportFormatSelectionIndex();
    ~KesaDocumentCommandsTest() override { shared.setExportFormatSelectionIndex(storedFormat); }

    std::shared_ptr<KesaDocument> shownDocument(int activities = 3)
    {
        auto document = open(writePackage(path(QStringLiteral("commands.kesalog4")), documentWithActivities(activities)), true);
        if (document && document->controller())
            document->controller()->trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
        return document;
    }
    static std::vector<ActivityPtr> listed(KesaDocument& document)
    {
        return document.controller()->browsing().currentActivityCollection();
    }
    // Opens the export panel, lets the user pick a format by the panel's own format menu, names the
    // file and confirms.
    static void exportThroughPanel(KesaDocument& document, const QString& file, std::optional<int> chooseFormat, bool all)
    {
        document.exportActivity();
        KesaExportPanel* panel = document.exportPanel();
        ASSERT_TRUE(panel);
        if (chooseFormat) {
            auto* formats = panel->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_TRUE(formats);
            // What a user's choice in the panel's format menu sends.
            formats->setCurrentIndex(*chooseFormat);
            emit formats->activated(*chooseFormat);
            emit formats->textActivated(formats->itemText(*chooseFormat));
        }
        panel->allCheckbox()->setChecked(all);
        panel->selectFile(file);
        QMetaObject::invokeMethod(panel, "accept");
        EXPECT_TRUE(testsupport::runUntil([&] { return !document.exportPanel(); }));
    }
};

int occurrences(const QByteArray& text, const char* what) { return int(text.count(what)); }

} // namespace

TEST_F(KesaDocumentCommandsTest, ExportPanelFormatsFollowTheStoredIndex)
{
    const auto document = shownDocument();
    ASSERT_TRUE(document && document->controller());
    document->controller()->browsing().setCurrentActivitySelection({listed(*document)[0]});

    // "TCX (Course)" chosen in the panel: stored at once, the extension follows, a course is written.
    shared.setExportFormatSelectionIndex(0);
    document->exportActivity();
    KesaExportPanel* panel = document->exportPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(panel->nameFilters().size(), 4);
    EXPECT_EQ(panel->formatIndex(), 0);
    EXPECT_FALSE(panel->allCheckbox()->isChecked());
    EXPECT_EQ(panel->allCheckbox()->text(), QStringLiteral("Export all in active filter"));
    document->exportActivity();
    EXPECT_EQ(document->exportPanel(), panel) << "one panel at a time";
    panel->reject();
    ASSERT_TRUE(testsupport::runUntil([&] { return !document->exportPanel(); }));

    exportThroughPanel(*document, path(QStringLiteral("course")), 2, false);
    EXPECT_EQ(shared.exportFormatSelectionIndex(), 2);
    const QByteArray course = readFile(path(QStringLiteral("course.tcx")));
    EXPECT_EQ(occurrences(course, "<Course>"), 1) << course.left(300).constData();
    document->exportActivity();
    ASSERT_TRUE(document->exportPanel());
    EXPECT_EQ(document->exportPanel()->formatIndex(), 2) << "the next panel opens on the stored format";
    EXPECT_EQ(document->exportPanel()->defaultSuffix(), QStringLiteral("tcx"));
    document->exportPanel()->reject();
    ASSERT_TRUE(testsupport::runUntil([&] { return !document->exportPanel(); }));

    // A stored index outside the menu opens on GPX and writes GPX.
    shared.setExportFormatSelectionIndex(7);
    exportThroughPanel(*document, path(QStringLiteral("seven")), std::nullopt, false);
    const QByteArray gpx = readFile(path(QStringLiteral("seven.gpx")));
    EXPECT_TRUE(gpx.contains("<gpx")) << gpx.left(200).constData();
    EXPECT_EQ(occurrences(gpx, "<trk>"), 1);
}

TEST_F(KesaDocumentCommandsTest, TheCheckBoxExportsTheListedActivitiesWhateverIsSelected)
{
    const auto document = shownDocument();
    ASSERT_TRUE(document && document->controller());
    document->controller()->browsing().setCurrentActivitySelection({listed(*document)[1]});
    shared.setExportFormatSelectionIndex(0);
    exportThroughPanel(*document, path(QStringLiteral("selected.gpx")), std::nullopt, false);
    exportThroughPanel(*document, path(QStringLiteral("all.gpx")), std::nullopt, true);
    EXPECT_EQ(occurrences(readFile(path(QStringLiteral("selected.gpx"))), "<trk>"), 1);
    EXPECT_EQ(occurrences(readFile(path(QStringLiteral("all.gpx"))), "<trk>"), 3);
}

TEST_F(KesaDocumentCommandsTest, AnUnwritableFolderGivesAnAlertAndNoFile)
{
    const auto document = shownDocument();
    ASSERT_TRUE(document && document->controller());
    document->controller()->browsing().setCurrentActivitySelection({listed(*document)[0]});
    // A read-only folder (where the rights allow one), and a "folder" that is a file (always).
    const QString locked = path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QStringList targets{writeFile(path(QStringLiteral("plain-file")), "x") + QStringLiteral("/run.csv")};
    if (!QFileInfo(locked).isWritable()) targets << locked + QStringLiteral("/run.csv");
    shared.setExportFormatSelectionIndex(3);
    for (const QString& target : targets) {
        document->exportPanelDidEnd(target, false);
        ASSERT_TRUE(document->exportAlert()) << "the failure is said: " << qPrintable(target);
        EXPECT_EQ(document->exportAlert()->windowModality(), Qt::WindowModal);
        document->exportAlert()->close();
        ASSERT_TRUE(testsupport::runUntil([&] { return !document->exportAlert(); }));
    }
    EXPECT_TRUE(QDir(locked).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty()) << "no file, not even a partial one";
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A cancelled panel does nothing.
    document->exportPanelDidEnd(QString(), true);
    EXPECT_FALSE(document->exportAlert());
}

TEST_F(KesaDocumentCommandsTest, JoiningSelectsTheNewActivityLaterAndTooFewBeep)
{
    testsupport::SteppedClock clock;
    const auto document = shownDocument(3);
    ASSERT_TRUE(document && document->controller());
    int beeps = 0;
    const auto previous = platform::setSystemBeepHandler([&] { ++beeps; });
    document->controller()->browsing().setCurrentActivitySelection({listed(*document)[0]});
    document->joinSelectedActivities();
    document->mergeSelectedActivities();
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(document->kesaData()->countOfActivities(), 3);

    document->controller()->browsing().setCurrentActivitySelection(listed(*document));
    document->joinSelectedActivities();
    ASSERT_EQ(document->kesaData()->countOfActivities(), 4);
    testsupport::SteppedClock::runQueuedWork();
    EXPECT_EQ(document->controller()->browsing().currentActivitySelection().size(), 3u) << "not yet";
    clock.advance(0.14);
    EXPECT_EQ(document->controller()->browsing().currentActivitySelection().size(), 3u);
    clock.advance(0.02);
    const auto selection = document->controller()->browsing().currentActivitySelection();
    ASSERT_EQ(selection.size(), 1u);
    bool isNew = true;
    for (const ActivityPtr& old : listed(*document))
        if (old == selection[0] && old->numberOfTrackPoints() < 60) isNew = false;
    EXPECT_TRUE(isNew);
    EXPECT_EQ(selection[0]->numberOfTrackPoints(), 60) << "the three tracks one after the other";
    platform::setSystemBeepHandler(previous);
}

TEST_F(KesaDocumentCommandsTest, SheetsAreOneOfEachKindAndAConfirmedDataSheetOpensTheGenerator)
{
    const auto document = shownDocument(3);
    ASSERT_TRUE(document && document->controller());
    document->showNewActivityWindow();
    NewActivitySheetController* sheet = document->newActivitySheetController();
    ASSERT_TRUE(sheet);
    document->showNewActivityWindow();
    EXPECT_EQ(document->newActivitySheetController(), sheet) << "a second request is ignored";
    sheet->endSheetWithReturnCode(0);
    EXPECT_TRUE(testsupport::runUntil([&] { return !document->newActivitySheetController(); }));
    EXPECT_EQ(document->kesaData()->countOfActivities(), 3) << "cancelled: nothing added";

    // The generator publishes the selection unless the settings publish all.
    const auto all = listed(*document);
    document->controller()->browsing().setCurrentActivitySelection({all[2]});
    const auto& publishing = document->kesaData()->preferences()->publishingPreferences();
    publishing->setPublishAll(false);
    EXPECT_EQ(document->activitiesToPublish(), std::vector<ActivityPtr>{all[2]});
    publishing->setPublishAll(true);
    EXPECT_EQ(document->activitiesToPublish().size(), 3u);
    publishing->setPublishAll(false);
    document->controller()->browsing().setCurrentActivitySelection({});
    EXPECT_EQ(document->activitiesToPublish().size(), 3u) << "no current activity: the listed ones";

    document->controller()->browsing().setCurrentActivitySelection({all[0], all[1]});
    publishing->setPublishAll(true);
    publishing->setURL(platform::URL::fileURLWithPath(path(QStringLiteral("missing-folder"))));
    document->showPublishingDataSheet();
    ASSERT_TRUE(document->publishingDataSheetController());
    document->publishingDataSheetController()->endSheetWithReturnCode(1);
    ASSERT_TRUE(testsupport::runUntil([&] { return !document->publishingDataSheetController(); }));
    KesaPublishingGeneratorSheetController* generator = document->publishingGeneratorSheetController();
    ASSERT_TRUE(generator) << "a confirmed data sheet opens the generator";
    EXPECT_EQ(generator->activities().size(), 3u) << "publishAll: every listed activity";
    generator->cancel();
    generator->endSheetWithReturnCode(0);
    EXPECT_TRUE(testsupport::runUntil([&] { return !document->publishingGeneratorSheetController(); }));
}

TEST_F(KesaDocumentCommandsTest, AuxiliaryWindowsAreFoundAgainAndTheAthleteLogSwitchesLater)
{
    testsupport::SteppedClock clock;
    const auto document = shownDocument(2);
    ASSERT_TRUE(document);
    // The toolbar's document-features segments: 1 the summary, 0 the equipment window.
    ASSERT_TRUE(document->controller()->performCommand({QStringLiteral("showDocumentFeatures"), 1}));
    ASSERT_TRUE(document->summaryWindowController());
    document->showKesaAthleteLog();
    KesaSummaryWindowController* summary = document->summaryWindowController();
    ASSERT_TRUE(summary);
    summary->preferences()->setShowLogTable(false);
    EXPECT_EQ(document->showTrainingSummary(), summary) << "brought forward, not made again";
    EXPECT_EQ(document->windowControllers().size(), 2u);
    EXPECT_TRUE(summary->windowFrameAutosaveName().endsWith(QStringLiteral(":summary")));
    clock.advance(0.74);
    EXPECT_FALSE(summary->preferences()->showLogTable());
    clock.advance(0.02);
    EXPECT_TRUE(summary->preferences()->showLogTable()) << "the log table 0.75 s later";

    // The equipment window: opened with an id preselected, then asked with another id selects it.
    auto shoes = Equipment::equipmentNamed(QStringLiteral("Shoes"));
    auto bike = Equipment::equipmentNamed(QStringLiteral("Bike"));
    document->kesaData()->equipment()->addEquipment(shoes);
    document->kesaData()->equipment()->addEquipment(bike);
    document->displayEquipmentWithId(shoes->uniqueId());
    KesaEquipmentWindowController* equipment = document->equipmentController();
    ASSERT_TRUE(equipment);
    testsupport::SteppedClock::runQueuedWork();
    EXPECT_EQ(equipment->currentEquipment(), shoes);
    document->displayEquipmentWithId(bike->uniqueId());
    document->controller()->performCommand({QStringLiteral("showDocumentFeatures"), 0});
    EXPECT_EQ(document->equipmentController(), equipment) << "no second window";
    EXPECT_TRUE(equipment->windowFrameAutosaveName().endsWith(QStringLiteral(":equipment")));
    EXPECT_EQ(equipment->currentEquipment(), bike);
    // Both windows are titled for the document.
    EXPECT_EQ(equipment->window()->windowTitle(), document->displayName() + QStringLiteral(" \u2014 Equipment"));
    EXPECT_EQ(summary->window()->windowTitle(), document->displayName() + QStringLiteral(" \u2014 Training Summary"));
}

TEST_F(KesaDocumentCommandsTest, RevealIsForDocumentsWithAFile)
{
    QStringList revealed;
    setRevealFileHandlerForTesting([&](const QString& file) {
        revealed << file;
        return true;
    });
    const auto document = shownDocument(1);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->commandEnabled(QStringLiteral("showInFinder")));
    document->showInFinder();
    EXPECT_EQ(revealed, QStringList{document->filePath()});
    KesaDocument untitled;
    EXPECT_FALSE(untitled.commandEnabled(QStringLiteral("showInFinder")));
    untitled.showInFinder();
    EXPECT_EQ(revealed.size(), 1);
    setRevealFileHandlerForTesting({});
}

TEST_F(KesaDocumentCommandsTest, TheAthletePictureComesFromAReadableImageOnly)
{
    const auto document = shownDocument(1);
    ASSERT_TRUE(document);
    const auto& athlete = document->kesaData()->athlete();
    EXPECT_FALSE(document->setAthletePictureFromFile(writeFile(path(QStringLiteral("broken.png")), "not a picture")));
    EXPECT_TRUE(athlete->picturePng().isEmpty());
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path(QStringLiteral("me.png"))));
    EXPECT_TRUE(document->setAthletePictureFromFile(path(QStringLiteral("me.png"))));
    EXPECT_FALSE(athlete->picturePng().isEmpty());
}

TEST_F(KesaDocumentCommandsTest, DeleteIsOneUndoStepNamedDeleteActivity)
{
    const auto document = shownDocument(3);
    ASSERT_TRUE(document && document->controller());
    KesaWindowController& window = *document->controller();
    window.browsing().deleteActivities({});
    EXPECT_FALSE(document->undoManager().canUndo());
    const auto all = listed(*document);
    window.browsing().setCurrentActivitySelection({all[0], all[2]});
    ASSERT_TRUE(window.performCommand({QStringLiteral("delete"), {}}));
    EXPECT_EQ(document->kesaData()->countOfActivities(), 1);
    testsupport::runUntil([&] { return document->undoManager().groupingLevel() == 0; });
    EXPECT_EQ(document->undoManager().undoActionName(), QStringLiteral("Delete Activity"));
    document->undoManager().undo();
    EXPECT_EQ(document->kesaData()->countOfActivities(), 3) << "one step brings both back";
}

TEST_F(KesaDocumentCommandsTest, MenuItemsTakeTitlesTicksAndVisibilityFromTheWindow)
{
    const auto document = shownDocument(3);
    ASSERT_TRUE(document && document->controller());
    KesaWindowController& window = *document->controller();
    QMainWindow* main = document->windowForSheet();
    ASSERT_TRUE(main);
    const auto item = [&](const QString& command) -> QAction* {
        for (QAction* action : main->menuBar()->findChildren<QAction*>())
            if (platform::CommandActions::commandOf(action) == command) return action;
        return nullptr;
    };
    const auto validateAll = [&] {
        QList<QAction*> actions;
        for (QMenu* menu : main->menuBar()->findChildren<QMenu*>()) actions += menu->actions();
        platform::CommandActions::validate(actions, main);
    };
    window.browsing().setCurrentActivitySelection({listed(*document)[0]});
    Qt::KeyboardModifiers held = Qt::NoModifier;
    KesaWindowCommandState::setModifierQueryForTesting([&] { return held; });
    validateAll();
    for (const char* command : {"exportActivity", "toggleWindowFeatureTrack", "integrateDataFromDocument", "toggleDashboard", "delete"})
        ASSERT_TRUE(item(QString::fromLatin1(command))) << command;
    EXPECT_TRUE(item(QStringLiteral("exportActivity"))->isEnabled());
    EXPECT_EQ(item(QStringLiteral("toggleWindowFeatureTrack"))->text(),
              document->kesaData()->preferences()->showTrack() ? QStringLiteral("Hide Map") : QStringLiteral("Show Map"));
    EXPECT_FALSE(item(QStringLiteral("integrateDataFromDocument"))->isVisible());
    EXPECT_FALSE(item(QStringLiteral("toggleDashboard"))->isChecked());

    held = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;
    validateAll();
    EXPECT_TRUE(item(QStringLiteral("integrateDataFromDocument"))->isVisible());
    EXPECT_TRUE(item(QStringLiteral("integrateDataFromDocument"))->isEnabled());

    document->kesaData()->preferences()->setDashboardVisible(true);
    validateAll();
    EXPECT_TRUE(item(QStringLiteral("toggleDashboard"))->isChecked());
    EXPECT_FALSE(item(QStringLiteral("exportActivity"))->isEnabled());
    EXPECT_FALSE(item(QStringLiteral("delete"))->isEnabled());
    EXPECT_FALSE(item(QStringLiteral("joinSelectedActivities"))->isEnabled());
    EXPECT_TRUE(item(QStringLiteral("syncAll"))->isEnabled());
    document->kesaData()->preferences()->setDashboardVisible(false);
    KesaWindowCommandState::setModifierQueryForTesting({});
}

TEST_F(KesaDocumentCommandsTest, TheEquipmentMenuIsRebuiltAndAssigns)
{
    const auto document = shownDocument(2);
    ASSERT_TRUE(document && document->controller());
    KesaWindowController& window = *document->controller();
    auto shoes = Equipment::equipmentNamed(QStringLiteral("Shoes"));
    auto old = Equipment::equipmentNamed(QStringLiteral("Old"));
    old->setRetired(true);
    document->kesaData()->equipment()->addEquipment(shoes);
    document->kesaData()->equipment()->addEquipment(old);
    const auto all = listed(*document);
    all[0]->setEquipmentIds(QStringList{shoes->uniqueId(), old->uniqueId()});
    window.browsing().setCurrentActivitySelection(all);

    QMenu menu;
    window.commands().rebuildEquipmentMenu(menu);
    QStringList titles;
    for (QAction* action : menu.actions()) titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList{"Old", "Shoes", "-", "Manage Equipment…"}));
    QAction* oldItem = menu.actions()[0];
    QAction* shoesItem = menu.actions()[1];
    EXPECT_FALSE(oldItem->isEnabled()) << "retired and in use";
    EXPECT_FALSE(shoesItem->isChecked()) << "partly used is not ticked";
    EXPECT_FALSE(shoesItem->icon().isNull()) << "but drawn partly ticked";
    shoesItem->trigger();
    EXPECT_TRUE(all[1]->equipmentIds() && all[1]->equipmentIds()->contains(shoes->uniqueId())) << "some had it: all get it";
    EXPECT_EQ(window.browsing().currentActivitySelection().size(), 2u) << "the selection stays";
    window.commands().rebuildEquipmentMenu(menu);
    EXPECT_TRUE(menu.actions()[1]->isChecked());
    menu.actions()[1]->trigger();
    const auto uses = [&](const ActivityPtr& a) { return a->equipmentIds() && a->equipmentIds()->contains(shoes->uniqueId()); };
    EXPECT_FALSE(uses(all[0])) << "all had it: all lose it";
    EXPECT_FALSE(uses(all[1]));
}

// Opening the menu again keeps its actions while the entries are the same; what changed between
// openings (the selection, a renamed or retired item) still shows.
TEST_F(KesaDocumentCommandsTest, TheEquipmentMenuKeepsItsItemsOnlyWhileTheyStayTheSame)
{
    const auto document = shownDocument(2);
    ASSERT_TRUE(document && document->controller());
    KesaWindowController& window = *document->controller();
    auto shoes = Equipment::equipmentNamed(QStringLiteral("Shoes"));
    auto bike = Equipment::equipmentNamed(QStringLiteral("Bike"));
    document->kesaData()->equipment()->addEquipment(shoes);
    document->kesaData()->equipment()->addEquipment(bike);
    const auto all = listed(*document);
    all[0]->setEquipmentIds(QStringList{shoes->uniqueId()});
    QMenu menu;
    const auto titles = [&] {
        QStringList out;
        for (QAction* action : menu.actions()) out << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return out;
    };
    const auto itemTitled = [&](const QString& title) -> QAction* {
        for (QAction* action : menu.actions())
            if (action->text() == title) return action;
        return nullptr;
    };

    window.browsing().setCurrentActivitySelection({all[0]});
    window.commands().rebuildEquipmentMenu(menu);
    EXPECT_EQ(titles(), (QStringList{"Bike", "Shoes", "-", "Manage Equipment…"}));
    const QList<QAction*> first = menu.actions();
    ASSERT_TRUE(itemTitled(QStringLiteral("Shoes")));
    EXPECT_TRUE(itemTitled(QStringLiteral("Shoes"))->isChecked());

    // Another selection: the same actions, their ticks follow it.
    window.browsing().setCurrentActivitySelection({all[1]});
    window.commands().rebuildEquipmentMenu(menu);
    EXPECT_EQ(menu.actions(), first) << "unchanged entries keep their actions";
    EXPECT_FALSE(itemTitled(QStringLiteral("Shoes"))->isChecked());
    itemTitled(QStringLiteral("Shoes"))->trigger();
    EXPECT_TRUE(all[1]->equipmentIds() && all[1]->equipmentIds()->contains(shoes->uniqueId())) << "a kept item still assigns its own";

    // Renamed: the new title, in its new place.
    shoes->setName(QStringLiteral("Alpine shoes"));
    window.commands().rebuildEquipmentMenu(menu);
    EXPECT_EQ(titles(), (QStringList{"Alpine shoes", "Bike", "-", "Manage Equipment…"}));
    itemTitled(QStringLiteral("Alpine shoes"))->trigger();
    EXPECT_FALSE(all[1]->equipmentIds() && all[1]->equipmentIds()->contains(shoes->uniqueId())) << "the moved item is still the shoes";

    // Retired and unused: gone; retired and used by the selection: ticked and disabled.
    bike->setRetired(true);
    window.commands().rebuildEquipmentMenu(menu);
    EXPECT_EQ(titles(), (QStringList{"Alpine shoes", "-", "Manage Equipment…"}));
    window.browsing().setCurrentActivitySelection({all[0]});
    window.commands().rebuildEquipmentMenu(menu);
    const QList<QAction*> before = menu.actions();
    shoes->setRetired(true);
    window.commands().rebuildEquipmentMenu(menu);
    EXPECT_EQ(menu.actions(), before);
    EXPECT_TRUE(menu.actions()[0]->isChecked());
    EXPECT_FALSE(menu.actions()[0]->isEnabled()) << "retired while in use";
}

// The menus read the selection from the window's selection order: a change between two openings
// shows in the second (once the window took it: a selection after none waits for the chart to
// come in).
TEST_F(KesaDocumentCommandsTest, MenuItemsFollowTheSelectionBetweenOpenings)
{
    testsupport::SteppedClock clock;
    const auto document = shownDocument(3);
    ASSERT_TRUE(document && document->controller());
    KesaWindowController& window = *document->controller();
    QMainWindow* main = document->windowForSheet();
    ASSERT_TRUE(main);
    QList<QAction*> actions;
    for (QMenu* menu : main->menuBar()->findChildren<QMenu*>()) actions += menu->actions();
    const auto item = [&](const QString& command) -> QAction* {
        for (QAction* action : actions)
            if (platform::CommandActions::commandOf(action) == command) return action;
        return nullptr;
    };
    for (const char* command : {"toggleFocusMode", "showPlaces"}) ASSERT_TRUE(item(QString::fromLatin1(command))) << command;
    for (const bool selected : {true, false, true}) {
        window.browsing().setCurrentActivitySelection(selected ? std::vector<ActivityPtr>{listed(*document)[1]}
                                                               : std::vector<ActivityPtr>{});
        clock.advance(1.0);
        platform::CommandActions::validate(actions, main);
        EXPECT_EQ(item(QStringLiteral("toggleFocusMode"))->isEnabled(), selected && window.panes().canEnterFocusMode());
        EXPECT_EQ(item(QStringLiteral("showPlaces"))->isEnabled(), selected);
    }
}

namespace {

// An xdg-email on PATH that records its arguments (NUL-separated) and answers as told.
struct RecordingEmail {
    QString folder;
    QString record;
    QByteArray oldPath = qgetenv("PATH");
    RecordingEmail(const QString& base, int exitCode, const QString& message = {})
        : folder(base + QStringLiteral("/bin")), record(base + QStringLiteral("/email-record"))
    {
        QDir().mkpath(folder);
        const QString script = QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> '%1'; done\n"
                                              "[ -n '%2' ] && echo '%2' >&2\nexit %3\n")
                                   .arg(record, message)
                                   .arg(exitCode);
        writeFile(folder + QStringLiteral("/xdg-email"), script.toUtf8());
        QFile::setPermissions(folder + QStringLiteral("/xdg-email"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("PATH", folder.toLocal8Bit() + ':' + oldPath);
    }
    ~RecordingEmail() { qputenv("PATH", oldPath); }
    QStringList arguments() const
    {
        QStringList list = QString::fromUtf8(readFile(record)).split(QChar(0));
        if (!list.isEmpty() && list.last().isEmpty()) list.removeLast();
        return list;
    }
    QStringList attachments() const
    {
        const QStringList args = arguments();
        QStringList files;
        for (int i = 0; i + 1 < args.size(); ++i)
            if (args[i] == QStringLiteral("--attach")) files << args[i + 1];
        return files;
    }
    QString body() const
    {
        const QStringList args = arguments();
        const int at = int(args.indexOf(QStringLiteral("--body")));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
    }
};

} // namespace

TEST_F(KesaDocumentCommandsTest, EmailSharingHandsTextAndPicturesToXdgEmail)
{
    const auto document = shownDocument(3);
    ASSERT_TRUE(document && document->controller());
    KesaWindowController& window = *document->controller();
    const int64_t chartIndex = shared.socialPostingChartImageSizeIndex(), mapIndex = shared.socialPostingMapImageSizeIndex();
    shared.setSocialPostingChartImageSizeIndex(1);
    shared.setSocialPostingMapImageSizeIndex(1);
    const auto all = listed(*document);
    const auto send = [&](const QString& name) {
        RecordingEmail email(path(name), 0);
        window.sharing().shareUsingEmail();
        EXPECT_TRUE(window.sharing().emailProcess());
        EXPECT_TRUE(testsupport::runUntil([&] { return !window.sharing().emailProcess(); }));
        return std::make_tuple(email.body(), email.attachments());
    };

    // With a track: the verbose text and two pictures at the settings' sizes, in a private folder.
    window.browsing().setCurrentActivitySelection({all[2], all[0]});
    const ActivityPtr current = window.browsing().currentActivity();
    ASSERT_TRUE(current);
    auto [body, files] = send(QStringLiteral("one"));
    EXPECT_EQ(body, KesaUtilities::composeSharingMessageForActivity(*current, true, QStringLiteral("#traininglog")))
        << "the current activity";
    ASSERT_EQ(files.size(), 2);
    const platform::Size size = shared.socialPostingChartImageSize();
    for (const QString& file : files) {
        const QImage image(file);
        EXPECT_EQ(image.width(), int(size.width)) << qPrintable(file);
        const QFileInfo folder(QFileInfo(file).absolutePath());
        EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0)
            << "private folder";
    }
    EXPECT_FALSE(window.sharing().sharingAlert());

    // A zero map size leaves the map out.
    shared.setSocialPostingMapImageSizeIndex(0);
    std::tie(body, files) = send(QStringLiteral("two"));
    EXPECT_EQ(files.size(), 1);

    // Without track data: the text alone.
    const ActivityPtr manual = storetest::makeActivity(0, 700500000.0);
    document->kesaData()->addActivitiesNotUndoable({manual});
    testsupport::SteppedClock::runQueuedWork();
    window.browsing().setCurrentActivitySelection({manual});
    std::tie(body, files) = send(QStringLiteral("three"));
    EXPECT_FALSE(body.isEmpty());
    EXPECT_TRUE(files.isEmpty());

    // Nothing selected: the status of the listed activities and a map of their places.
    shared.setSocialPostingMapImageSizeIndex(1);
    window.browsing().setCurrentActivitySelection({});
    std::tie(body, files) = send(QStringLiteral("four"));
    EXPECT_TRUE(body.endsWith(QStringLiteral(" #traininglog"))) << qPrintable(body);
    EXPECT_EQ(files.size(), 1);

    // A failed hand-over shows the program's own message.
    {
        RecordingEmail failing(path(QStringLiteral("five")), 3, QStringLiteral("no mail program configured"));
        window.sharing().shareUsingEmail();
        EXPECT_TRUE(testsupport::runUntil([&] { return window.sharing().sharingAlert() != nullptr; }));
        ASSERT_TRUE(window.sharing().sharingAlert());
        EXPECT_TRUE(
            window.sharing().sharingAlert()->informativeText().contains(QStringLiteral("no mail program configured")));
        window.sharing().sharingAlert()->close();
    }
    shared.setSocialPostingChartImageSizeIndex(chartIndex);
    shared.setSocialPostingMapImageSizeIndex(mapIndex);
}

TEST_F(KesaDocumentCommandsTest, ClipboardAndSavedPictures)
{
    const auto document = shownDocument(2);
    ASSERT_TRUE(document && document->controller());
    KesaWindowController& window = *document->controller();
    const int64_t chartIndex = shared.socialPostingChartImageSizeIndex(), mapIndex = shared.socialPostingMapImageSizeIndex();
    shared.setSocialPostingChartImageSizeIndex(1);
    shared.setSocialPostingMapImageSizeIndex(1);
    window.browsing().setCurrentActivitySelection({listed(*document)[0]});
    window.sharing().shareUsingClipboard();
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->hasText());
    EXPECT_TRUE(clip->hasImage());

    const QString folder = path(QStringLiteral("pictures"));
    QDir().mkpath(folder);
    window.sharing().savePicturesToFolder(folder);
    const QStringList saved = QDir(folder).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(saved.size(), 2);
    for (const QString& name : saved) {
        EXPECT_TRUE(name.startsWith(QStringLiteral("Activity "))) << qPrintable(name);
        EXPECT_FALSE(QImage(QDir(folder).filePath(name)).isNull());
    }
    shared.setSocialPostingChartImageSizeIndex(chartIndex);
    shared.setSocialPostingMapImageSizeIndex(mapIndex);
}

TEST_F(KesaDocumentCommandsTest, TheBrowsersContextMenuHasTheEquipmentSubmenuAndTheWindowsValidation)
{
    const auto document = shownDocument(2);
    ASSERT_TRUE(document && document->controller());
    KesaWindowController& window = *document->controller();
    auto shoes = Equipment::equipmentNamed(QStringLiteral("Shoes"));
    document->kesaData()->equipment()->addEquipment(shoes);
    const auto all = listed(*document);
    all[0]->setEquipmentIds(QStringList{shoes->uniqueId()});
    window.browsing().setCurrentActivitySelection(all);
    ActivityCollectionBaseViewController* browser = window.browsing().currentActivityDisplayController();
    ASSERT_TRUE(browser);
    const auto itemTitled = [](const platform::PopupMenu& menu, const QString& title) -> const platform::PopupMenuItem* {
        for (const platform::PopupMenuItem& item : menu.items)
            if (item.title == title) return &item;
        return nullptr;
    };

    platform::PopupMenuPtr menu = browser->activityMenu();
    const platform::PopupMenuItem* assign = itemTitled(*menu, QStringLiteral("Assign Equipment"));
    ASSERT_TRUE(assign && assign->submenu);
    ASSERT_EQ(assign->submenu->items.size(), 3u); // Shoes, a separator, Manage Equipment…
    const platform::PopupMenuItem& item = assign->submenu->items[0];
    EXPECT_EQ(item.title, QStringLiteral("Shoes"));
    EXPECT_EQ(item.state, platform::MenuItemState::Mixed) << "one of the two uses it";
    item.action();
    EXPECT_TRUE(all[1]->equipmentIds() && all[1]->equipmentIds()->contains(shoes->uniqueId()));
    const platform::PopupMenuItem* remove = itemTitled(*menu, QStringLiteral("Delete"));
    ASSERT_TRUE(remove);
    EXPECT_TRUE(remove->enabled);

    // Over the dashboard the window refuses the activity commands: the context menu follows.
    document->kesaData()->preferences()->setDashboardVisible(true);
    menu = browser->activityMenu();
    ASSERT_TRUE(itemTitled(*menu, QStringLiteral("Delete")));
    EXPECT_FALSE(itemTitled(*menu, QStringLiteral("Delete"))->enabled);
    EXPECT_FALSE(itemTitled(*menu, QStringLiteral("Join"))->enabled);
    document->kesaData()->preferences()->setDashboardVisible(false);
}
