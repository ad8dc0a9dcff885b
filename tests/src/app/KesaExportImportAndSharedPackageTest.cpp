// What the window's export, import and read-only opening leave behind is what the user asked for:
// the export writes the file named, in the format its extension names, and replaces a file only when
// the user agreed; an import adds athlete-log entries only for values the files hold, and counts
// those; a document open read-only shows every activity another program saved since, with its track.
#include "ShownDocumentFixture.h"

#include "src/app/document/KesaExportPanel.h"
#include "src/core/store/KesaDataPackageLock.h"
#include "src/core/store/KesaDataPackageSave.h"

#include <QDialogButtonBox>
#include <QListView>
#include <QMessageBox>

namespace {

struct KesaExportImportAndSharedPackageTest : shownwindow::ShownDocumentFixture {
    AppPreferences& shared = AppPreferences::sharedPreferences();
    int64_t storedFormat = shared.exportFormatSelectionIndex();
    ~KesaExportImportAndSharedPackageTest() override { shared.setExportFormatSelectionIndex(storedFormat); }

    // File ▸ Export…, the name typed into the panel (opened on the test's folder) and Return pressed.
    // answer: the button that answers the panel's question, when one is expected.
    void exportTyping(const QString& name, std::optional<QMessageBox::StandardButton> answer = std::nullopt)
    {
        chooseFromMenuBar(QStringLiteral("exportActivity"));
        KesaExportPanel* panel = document->exportPanel();
        ASSERT_TRUE(panel);
        panel->setDirectory(folder);
        auto* nameField = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(nameField);
        nameField->setFocus();
        QTest::keyClick(nameField, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(nameField, name);
        // The name completer's list (the file exists): closed as the user does before confirming.
        if (QWidget* completions = QApplication::activePopupWidget()) QTest::keyClick(completions, Qt::Key_Escape);
        questions = 0;
        if (answer)
            QTimer::singleShot(0, [this, button = *answer] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_TRUE(box);
                ++questions;
                questionText = box->text();
                QAbstractButton* chosen = box->button(button);
                ASSERT_TRUE(chosen);
                QTest::mouseClick(chosen, Qt::LeftButton);
            });
        QTest::keyClick(nameField, Qt::Key_Return);
        clock.advance(1.0);
    }
    int questions = 0;
    QString questionText;
};

// A run recorded as a GPX track of heart rate and cadence, a point every 10 s.
QByteArray heartRateRunGpx(double start, int minutes)
{
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
                     "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\">\n<trk><trkseg>\n";
    for (int i = 0; i <= minutes * 6; ++i) {
        gpx += "<trkpt lat=\"" + QByteArray::number(47.0 + i * 0.0003, 'f', 6) + "\" lon=\"8.5\"><time>" +
               platform::Date(start + i * 10.0).iso8601String().toUtf8() +
               "</time><extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>" + QByteArray::number(130 + i % 40) +
               "</gpxtpx:hr><gpxtpx:cad>" + QByteArray::number(80 + i % 10) +
               "</gpxtpx:cad></gpxtpx:TrackPointExtension></extensions></trkpt>\n";
    }
    return gpx + "</trkseg></trk></gpx>\n";
}

QStringList filesIn(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

} // namespace

// A typed extension names the format, whatever the panel remembered; a file that exists is replaced
// only after the user said Yes to the panel's question about that very file.
TEST_F(KesaExportImportAndSharedPackageTest, ExportWritesTheNamedFileAndAsksBeforeReplacingIt)
{
    shownwindow::CapturedMessages messages;
    openDocument(KesaWindowController::List);
    clickInList(data()->activities()[1]);
    struct Row {
        const char* typed;
        int64_t remembered;
        const char* written;
        const char* opening; // what the file starts with
        int64_t rememberedAfter;
    };
    const Row rows[] = {
        {"dec7.gpx", 1, "dec7.gpx", "<?xml", 0},       {"dec8.CSV", 2, "dec8.CSV", "timestamp;", 3},
        {"dec9.tcx", 2, "dec9.tcx", "<?xml", 2},       {"dec10", 1, "dec10.tcx", "<?xml", 1},
        {"dec11.txt", 0, "dec11.txt.gpx", "<?xml", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        shared.setExportFormatSelectionIndex(row.remembered);
        exportTyping(QString::fromLatin1(row.typed));
        EXPECT_TRUE(testsupport::runUntil([&] { return !document->exportPanel(); }));
        EXPECT_EQ(questions, 0);
        const QByteArray written = readFile(path(QString::fromLatin1(row.written)));
        EXPECT_TRUE(written.startsWith(row.opening)) << written.left(80).constData();
        EXPECT_EQ(shared.exportFormatSelectionIndex(), row.rememberedAfter) << "the next panel opens on it";
    }
    EXPECT_TRUE(readFile(path(QStringLiteral("dec7.gpx"))).contains("<gpx"));
    EXPECT_TRUE(readFile(path(QStringLiteral("dec9.tcx"))).contains("<Courses>"));
    EXPECT_EQ(filesIn(folder, QStringLiteral("dec7*")), QStringList{QStringLiteral("dec7.gpx")});

    // Onto a file that exists, also one named without its extension: asked about that file; No
    // leaves it and the panel open, Yes replaces it.
    for (const char* typed : {"dec7.gpx", "dec7"}) {
        SCOPED_TRACE(typed);
        shared.setExportFormatSelectionIndex(0);
        writeFile(path(QStringLiteral("dec7.gpx")), "kept");
        exportTyping(QString::fromLatin1(typed), QMessageBox::No);
        EXPECT_EQ(questions, 1);
        EXPECT_TRUE(questionText.contains(QStringLiteral("dec7.gpx"))) << qPrintable(questionText);
        EXPECT_EQ(readFile(path(QStringLiteral("dec7.gpx"))), QByteArray("kept"));
        ASSERT_TRUE(document->exportPanel() && document->exportPanel()->isVisible()) << "still open for another name";
        QTest::keyClick(document->exportPanel(), Qt::Key_Escape);
        ASSERT_TRUE(testsupport::runUntil([&] { return !document->exportPanel(); }));
        EXPECT_EQ(readFile(path(QStringLiteral("dec7.gpx"))), QByteArray("kept"));

        exportTyping(QString::fromLatin1(typed), QMessageBox::Yes);
        EXPECT_EQ(questions, 1);
        EXPECT_TRUE(testsupport::runUntil([&] { return !document->exportPanel(); }));
        EXPECT_TRUE(readFile(path(QStringLiteral("dec7.gpx"))).contains("<gpx"));
    }
    EXPECT_TRUE(messages.keyErrors().isEmpty()) << qPrintable(messages.keyErrors().join('\n'));
}

// Tracks of heart rate and cadence hold no athlete-log value: imported into a document whose
// athlete has a maximum heart rate (so that the runs' training values are worked out, thresholds
// among them), they add no log entry, and the result the window shows counts none.
TEST_F(KesaExportImportAndSharedPackageTest, ImportedTracksAddNoLogEntry)
{
    shownwindow::CapturedMessages messages;
    auto maximum = std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(7.3e8));
    maximum->setMaximumHeartrate(185);
    openDocument(KesaWindowController::List, [&](KesaData& data) { data.athlete()->addNewItem(maximum); });
    const size_t logged = data()->athlete()->weightHistory().size();
    const size_t activities = data()->activities().size();
    const QString runs = path(QStringLiteral("runs"));
    QStringList names;
    for (const auto& [day, minutes] : {std::pair{0, 95}, std::pair{1, 30}, std::pair{2, 80}, std::pair{3, 25}}) {
        names << QStringLiteral("run-%1.gpx").arg(day);
        writeFile(runs + QLatin1Char('/') + names.back(), heartRateRunGpx(7.5e8 + day * 86400.0, minutes));
    }

    // File ▸ Import…, the four files named in the panel.
    chooseFromMenuBar(QStringLiteral("importDataFromFile"));
    auto* panel = window->window()->findChild<QFileDialog*>();
    ASSERT_TRUE(panel && panel->isVisible());
    panel->setDirectory(runs);
    // The four files of the list chosen with a click and a Shift-click, then the panel's Import button.
    auto* list = panel->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(testsupport::runUntil([&] { return list->model()->rowCount(list->rootIndex()) == 4; }));
    for (const int row : {0, 3}) {
        const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, row ? Qt::ShiftModifier : Qt::KeyboardModifiers(),
                          list->visualRect(index).center());
    }
    auto* buttons = panel->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_TRUE(buttons && buttons->button(QDialogButtonBox::Open));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    ASSERT_TRUE(testsupport::runUntil([&] { return data()->activities().size() == activities + 4; }));
    ASSERT_TRUE(testsupport::runUntil([&] { return !window->syncManager()->isRunning(); }));
    clock.advance(1.0);

    const auto result = window->syncManager()->globalImportResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->numberOfImportedActivities(), 4);
    EXPECT_EQ(result->numberOfImportedAthleteLogEntries(), 0);
    EXPECT_EQ(data()->athlete()->weightHistory().size(), logged);
    EXPECT_TRUE(messages.keyErrors().isEmpty()) << qPrintable(messages.keyErrors().join('\n'));
}

// Another program holds the package and saves new tracks of three activities after this window
// opened it read-only: selected together, every one of them shows its new track beside the summary
// saved with it, and nothing is reported.
TEST_F(KesaExportImportAndSharedPackageTest, AReadOnlyOpenerSelectingActivitiesSavedSinceLoadsEveryTrack)
{
    shownwindow::CapturedMessages messages;
    const auto written = documentWithActivities(4);
    written->preferences()->setDisplayMode(KesaWindowController::List);
    const QString package = writePackage(path(QStringLiteral("shared.kesalog4")), written);
    KesaDataPackageLock::Result locked = KesaDataPackageLock::Result::Failed;
    const auto otherProgram = KesaDataPackageLock::take(package, &locked);
    ASSERT_EQ(locked, KesaDataPackageLock::Result::Taken);
    controller->openReadOnly = true;
    document = open(package, true);
    ASSERT_TRUE(document && document->isReadOnly() && document->controller());
    window = document->controller();
    window->trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
    window->window()->resize(1400, 900);
    clock.advance(1.0);

    // The other program's save: new tracks, of another length, for three of the activities.
    const auto writer = KesaDataPackage::kesaDataWithContentsOfPackage(package, false);
    ASSERT_TRUE(writer);
    std::vector<QString> saved;
    for (int i = 0; i < 3; ++i) {
        const ActivityPtr activity = writer->activities()[size_t(i)];
        activity->makeTrackAvailableImmediately();
        activity->setNewTrack(storetest::shortTrack(30 + i, 700000000.0 + i * 86400.0));
        activity->setLocation(QStringLiteral("Saved later"));
        saved.push_back(activity->uniqueId());
    }
    const auto save = writer->package().prepareSave(package, false);
    ASSERT_TRUE(save->write(KesaDataPackageSave::Options()));
    writer->package().completeSave(save, true);

    // Edit ▸ Select All in the list: every activity at once.
    auto* list = static_cast<ActivityOutlineViewController*>(window->displayController(KesaWindowController::List));
    BROutlineView* outline = list->outlineView();
    outline->setFocus();
    QTest::keyClick(outline, Qt::Key_A, Qt::ControlModifier);
    clock.advance(1.0);
    ASSERT_EQ(window->browsing().currentActivitySelection().size(), 4u);

    for (size_t i = 0; i < saved.size(); ++i) {
        const ActivityPtr shown = data()->activityWithUniqueId(saved[i]);
        ASSERT_TRUE(shown);
        SCOPED_TRACE(i);
        EXPECT_EQ(shown->location(), QStringLiteral("Saved later"));
        ASSERT_TRUE(shown->isTrackLoaded());
        EXPECT_EQ(int64_t(shown->track()->size()), shown->numberOfTrackPoints());
        EXPECT_EQ(shown->numberOfTrackPoints(), int64_t(30 + i));
    }
    EXPECT_TRUE(data()->activityProblems().empty());
    EXPECT_FALSE(document->isDocumentEdited());
    expectShowsTheDocument("three activities saved since, selected");
    EXPECT_TRUE(messages.keyErrors().isEmpty()) << qPrintable(messages.keyErrors().join('\n'));
}
