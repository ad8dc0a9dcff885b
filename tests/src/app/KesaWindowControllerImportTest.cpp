/*
 * Tests how a window takes in files by command, by drop and by file panel. The fixture builds a
 * window over an empty document, counts system beeps and records which documents are asked to
 * open. A test starts an import and reads straight away, through handedOver(), what the sync
 * manager was given, while the run may still be going on. The manager has to be idle again before
 * the next import is started and before the window is destroyed, which is what waitForIdle() is
 * for.
 */
#include "AppTestSupport.h"

#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/text/Locale.h"
#include "platform/foundation/values/ArchiveTypes.h"
#include "src/app/window/KesaImportPanel.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowImport.h"
#include "src/app/panes/TrackViewController.h"
#include "src/core/settings/KesaSyncItem.h"
#include "src/core/sync/KesaSyncManager.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/widgets/BRMapView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace apptest;

// A document controller that records the documents it is asked to open.
class KesaImportRecordingController : public ScriptedKesaController {
public:
    using ScriptedKesaController::ScriptedKesaController;
    // Paths in the order they were asked for. The completion is not called and nothing is loaded,
    // so a test sees the bare request.
    QStringList opened;
    void openDocumentWithContentsOfPath(const QString& path, bool, OpenCompletion) override { opened << path; }
};

// A window over an empty document, its sync manager's runs read from the item it was given.
struct KesaWindowImportTest : ::testing::Test {
    // The members from here on are built in this order: defaults needs the folder, app needs
    // defaults, and documents takes the addresses of both.
    QString folder = testsupport::temporaryFolder();
    platform::UserDefaults defaults{folder + QStringLiteral("/defaults.plist"), 0};
    AppPreferences app{defaults};
    KesaImportRecordingController documents{&defaults, &app};
    int beeps = 0;
    // Installing the handler returns the one that was there before, which is kept so TearDown can
    // put it back.
    platform::SystemBeepHandler previousBeep = platform::setSystemBeepHandler([this] { ++beeps; });
    std::shared_ptr<KesaData> data = documentWithActivities(0);
    std::unique_ptr<KesaWindowController> window;

    void SetUp() override
    {
        window = std::make_unique<KesaWindowController>(data, [] { return true; }, &app);
        // The result is dropped: the call is made for its effect, ahead of reaching into the map
        // view.
        window->window();
        window->trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
    }
    void TearDown() override
    {
        // A run still going would otherwise lose its window halfway, as tests may end right after
        // starting an import.
        waitForIdle();
        window.reset();
        // The installed handler captures this fixture, so a beep after the test would reach a
        // destroyed object if it stayed in place.
        platform::setSystemBeepHandler(previousBeep);
    }
    void waitForIdle()
    {
        // Does nothing once the window is gone. A run that does not end in time is reported as a
        // failure, but the test continues.
        if (window) {
            EXPECT_TRUE(testsupport::runUntil([&] { return !window->syncManager()->isRunning(); }));
        }
    }
    // Copies one small run into the test's folder under the given name. QFile::copy does not
    // overwrite, so a name already taken keeps the file it has.
    QString gpx(const QString& name) const
    {
        const QString path = folder + QLatin1Char('/') + name;
        QFile::copy(testsupport::fixturePath(QStringLiteral("export/small-run.gpx")), path);
        return path;
    }
    // The paths and extensions of the sync manager's current file item (empty when it has none).
    std::pair<QStringList, QStringList> handedOver() const
    {
        // Flattens all current items into two lists. Plain file imports leave the second one
        // empty; only integrating a document is expected to fill it.
        std::pair<QStringList, QStringList> result;
        for (const auto& item : window->syncManager()->currentSyncItems()) {
            const auto& info = item->info().toDictionary();
            for (const auto& url : info.value(kKesaSyncItemURLsInfoKey).toArray()) result.first << url.toObject<platform::URL>()->path();
            for (const auto& extension : info.value(kKesaSyncItemAcceptableFileExtensionsInfoKey).toArray()) result.second << extension.toString();
        }
        return result;
    }
};

namespace {

QList<QUrl> urls(const QStringList& paths)
{
    QList<QUrl> list;
    for (const QString& path : paths) list << QUrl::fromLocalFile(path);
    return list;
}

} // namespace

TEST(KesaWindowControllerImportListTest, TheImportMessageListsTheExtensionsInCollationOrderUpperCased)
{
    // A name that begins another sorts before it, hence LOG, LOGBOOK, LOGBOOK3.
    EXPECT_EQ(KesaWindowImport::importExtensionList(KesaWindowImport::importFileExtensions(),
                                                    platform::Locale(QStringLiteral("en_US"))),
              QStringLiteral("CSV, FIT, FITLOG, GPX, HRM, JSON, LOG, LOGBOOK, LOGBOOK3, NMEA, PWX, SDF, TCX, XML"));
    // Turkish upper-cases a dotted i: the locale given is the one used.
    EXPECT_EQ(KesaWindowImport::importExtensionList({QStringLiteral("fit")}, platform::Locale(QStringLiteral("tr_TR"))),
              QStringLiteral("F\u0130T"));
}

TEST(KesaWindowControllerImportListTest, DroppedURLsSplitIntoFilesAndDocumentsInTheirOrder)
{
    // Splitting goes by the extension, whatever its case: NEW.KESALOG4 is a document. The last
    // path has kesalog4 as its whole name and no extension, so it counts as a file.
    const auto split = KesaWindowImport::splitFileURLs(
        urls({QStringLiteral("/a/one.gpx"), QStringLiteral("/a/log.kesalog3"), QStringLiteral("/a/two.GPX"),
              QStringLiteral("/a/NEW.KESALOG4"), QStringLiteral("/a/old.kesalog"), QStringLiteral("/a/kesalog4")}));
    EXPECT_EQ(split.files, urls({QStringLiteral("/a/one.gpx"), QStringLiteral("/a/two.GPX"), QStringLiteral("/a/kesalog4")}));
    EXPECT_EQ(split.documents, urls({QStringLiteral("/a/log.kesalog3"), QStringLiteral("/a/NEW.KESALOG4"), QStringLiteral("/a/old.kesalog")}));
}

// Each command is tried against two separate reasons for refusal, a running import and an edited
// track. Only the demo is then started with neither in the way.
TEST_F(KesaWindowImportTest, SyncCommandsBeepWhileImportingOrEditingAndStartOtherwise)
{
    const QString file = gpx(QStringLiteral("a.gpx"));
    const struct {
        const char* name;
        std::function<void()> command;
    } commands[] = {
        {"device", [&] { window->importer().syncWithDevice(); }},
        {"all", [&] { window->importer().syncAll(); }},
        {"manager", [&] { window->importer().syncUsingManager(); }},
        {"demo", [&] { window->importer().makeAndImportDemoActivities(); }},
    };
    for (const auto& c : commands) {
        // While the manager imports: refused, the demo silently, the others with a beep.
        beeps = 0;
        // The import is still going when importFiles returns, which gives the command something to
        // collide with.
        ASSERT_TRUE(window->importer().importFiles({file}));
        ASSERT_TRUE(window->importer().isImporting());
        // Taken before the command, so that a refused command can be shown to have left the
        // running item as it was.
        const auto running = handedOver();
        c.command();
        EXPECT_EQ(beeps, std::string(c.name) == "demo" ? 0 : 1) << c.name;
        EXPECT_EQ(handedOver(), running) << c.name;
        waitForIdle();
        // While a track is edited: the same.
        beeps = 0;
        // The manager is idle by now, so the refusal that follows can come only from the editing
        // flag.
        data->preferences()->setEditingTrackData(true);
        c.command();
        EXPECT_EQ(beeps, std::string(c.name) == "demo" ? 0 : 1) << c.name;
        EXPECT_FALSE(window->syncManager()->isRunning()) << c.name;
        data->preferences()->setEditingTrackData(false);
    }
    // Idle: the demo hands its two files to the manager.
    beeps = 0;
    window->importer().makeAndImportDemoActivities();
    EXPECT_EQ(beeps, 0);
    const auto demo = handedOver().first;
    // Stops the test here on a wrong count, because the next line indexes the list.
    ASSERT_EQ(demo.size(), 2);
    EXPECT_TRUE(demo[0].endsWith(QStringLiteral("demo1.tcx"))) << qPrintable(demo[0]);
    waitForIdle();
    // A lower bound, since the loop above has already imported a.gpx several times into the same
    // document.
    EXPECT_GE(data->countOfActivities(), 2);
}

// Documents in a drop are opened even when the files beside them are refused. A refusal gives one
// beep for the whole drop, and a drop holding only a document beeps too.
TEST_F(KesaWindowImportTest, DropsImportFilesAndOpenDocumentsAndRefuseImportsWhileBusy)
{
    const QString a = gpx(QStringLiteral("a.gpx")), b = gpx(QStringLiteral("b.gpx"));
    const QString document = folder + QStringLiteral("/other.kesalog3");
    const QString upper = folder + QStringLiteral("/NEW.KESALOG4");
    const struct {
        const char* name;
        bool editing;
        bool importing;
        QStringList dropped;
        // An empty list means the drop must leave the manager's item unchanged, not that the
        // manager holds nothing.
        QStringList imported;
        QStringList opened;
        int beeps;
    } cases[] = {
        {"two files and a document", false, false, {a, document, b}, {a, b}, {document}, 0},
        {"an upper-case document", false, false, {upper}, {}, {upper}, 0},
        {"editing a track", true, false, {a, document, b}, {}, {document}, 1},
        {"editing, only a document", true, false, {document}, {}, {document}, 1},
        {"while importing", false, true, {b, document}, {}, {document}, 1},
    };
    for (const auto& c : cases) {
        beeps = 0;
        documents.opened.clear();
        // ASSERT_TRUE expands to an if/else of its own, so the braces keep it apart from the outer
        // if.
        if (c.importing) { ASSERT_TRUE(window->importer().importFiles({a})); }
        // Read after the import above has begun. In the last case it holds a, and dropping b must
        // not replace it.
        const auto before = handedOver();
        data->preferences()->setEditingTrackData(c.editing);
        window->importer().fileURLsDropped(urls(c.dropped));
        EXPECT_EQ(handedOver().first, c.imported.isEmpty() ? before.first : c.imported) << c.name;
        EXPECT_TRUE(handedOver().second.isEmpty()) << c.name;
        EXPECT_EQ(documents.opened, c.opened) << c.name;
        EXPECT_EQ(beeps, c.beeps) << c.name;
        data->preferences()->setEditingTrackData(false);
        // The next case needs an idle manager, or its drop would be refused for the wrong reason.
        waitForIdle();
    }
}

TEST_F(KesaWindowImportTest, ThePanelOpensInTheLastImportFolderAndRemembersTheNextOne)
{
    const QString documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The folder has to exist: canonicalPath() is empty for a missing path, and two empty paths
    // would compare as equal below.
    QDir().mkpath(documentsFolder);
    const QString other = folder + QStringLiteral("/other");
    QDir().mkpath(other);
    QFile::copy(testsupport::fixturePath(QStringLiteral("export/small-run.gpx")), other + QStringLiteral("/run.gpx"));
    window->importer().importDataFromFile();
    auto* panel = window->window()->findChild<KesaImportPanel*>();
    ASSERT_TRUE(panel);
    // Canonical paths are compared so that a symbolic link in either path makes no difference.
    EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir(documentsFolder).canonicalPath());
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_TRUE(panel->message().contains(QStringLiteral("CSV, FIT"))) << qPrintable(panel->message());
    panel->setDirectory(other);
    panel->selectFile(other + QStringLiteral("/run.gpx"));
    // Stands for the user confirming the choice; it stores the folder and starts the import in one
    // go.
    panel->accept();
    EXPECT_EQ(app.lastImportDirectory(), other);
    EXPECT_EQ(handedOver().first, QStringList{other + QStringLiteral("/run.gpx")});
    EXPECT_TRUE(handedOver().second.isEmpty());
    waitForIdle();
    // Waits until the first panel is gone, as findChild could otherwise return it again in place
    // of the second.
    testsupport::runUntil([&] { return !window->window()->findChild<KesaImportPanel*>(); });

    window->importer().importDataFromFile();
    panel = window->window()->findChild<KesaImportPanel*>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir(other).canonicalPath());
    panel->reject();
}

// Unlike a plain import, this one takes a single file and hands the document's extension to the
// manager as the one it accepts.
TEST_F(KesaWindowImportTest, TheIntegratePanelTakesOneDocumentAndPassesItsExtensionOn)
{
    const QString package = writePackage(folder + QStringLiteral("/other.kesalog4"), documentWithActivities(1));
    window->importer().integrateDataFromDocument();
    auto* panel = window->window()->findChild<KesaImportPanel*>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(panel->extensions(), QSet<QString>{QStringLiteral("kesalog4")});
    // The written document counts as a package, while the ordinary folder around it does not.
    EXPECT_TRUE(panel->isPackage(package));
    EXPECT_FALSE(panel->isPackage(folder));
    panel->setDirectory(folder);
    panel->selectFile(package);
    panel->accept();
    EXPECT_EQ(handedOver().first, QStringList{package});
    EXPECT_EQ(handedOver().second, QStringList{QStringLiteral("kesalog4")});
}

TEST_F(KesaWindowImportTest, TheDocumentItselfIsRefusedAlsoThroughALinkOrADotDotPath)
{
    // The document opened below gets data of its own and shares only this path, so the refusal
    // rests on the path and not on the content.
    const QString own = writePackage(folder + QStringLiteral("/own.kesalog4"), documentWithActivities(0));
    EXPECT_TRUE(window->importer().checkImportURLs({own})); // a controller without a document refuses nothing
    QFile::link(own, folder + QStringLiteral("/link.kesalog4"));
    // The folder must exist for the path through sub/.. to resolve to the document.
    QDir().mkpath(folder + QStringLiteral("/sub"));
    auto document = std::make_shared<KesaDocument>();
    document->setKesaData(documentWithActivities(0));
    document->setFilePath(own);
    document->makeWindowControllers();
    ASSERT_TRUE(document->controller());
    const QString other = gpx(QStringLiteral("a.gpx"));
    const struct {
        // One forbidden path refuses the whole list, as {other, own} shows, while an empty list is
        // allowed.
        QStringList paths;
        bool allowed;
    } cases[] = {
        {{other}, true},
        {{other, own}, false},
        {{folder + QStringLiteral("/link.kesalog4")}, false},
        {{folder + QStringLiteral("/sub/../own.kesalog4")}, false},
        {{}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(document->controller()->importer().checkImportURLs(c.paths), c.allowed)
            << qPrintable(c.paths.join(u' '));
    // This document and its window were made by the test itself, so TearDown does not take care of
    // them.
    document->close();
}
