#include "AppTestSupport.h"

#include "platform/appkit/Window.h"
#include "src/app/KesaWindowController.h"
#include "src/core/background/KesaBackgroundProcessor.h"
#include "src/core/store/KesaDataPackageLayout.h"
#include "src/core/store/KesaDataPackage.h"

using namespace apptest;
using platform::SaveOperation;

namespace {

using KesaDocumentTest = AppFixture;

struct ReadCase {
    const char* name;
    QString file;
    long long activities; // -1: the open fails
    bool needsUpgrade = false;
    int64_t version = 0;
};

} // namespace

TEST_F(KesaDocumentTest, ReadsTheThreeStoredFormsAndRefusesBrokenOnes)
{
    const QString current = writePackage(path(QStringLiteral("log.kesalog4")), documentWithActivities(2));
    copyTree(current, path(QStringLiteral("older.kesalog3")));
    const auto two = documentWithActivities(2), one = documentWithActivities(1);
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
            EXPECT_EQ(error.domain, QStringLiteral("NSOSStatusErrorDomain")) << c.name;
            EXPECT_EQ(error.code, -4) << c.name;
            continue;
        }
        ASSERT_TRUE(document) << c.name << ": " << qPrintable(error.text);
        EXPECT_EQ(document->kesaData()->countOfActivities(), c.activities) << c.name;
        EXPECT_EQ(document->documentNeedsUpgrade(), c.needsUpgrade) << c.name;
        EXPECT_EQ(document->currentDocumentDataVersion(), c.version) << c.name;
        EXPECT_EQ(document->kesaData()->undoManager(), &document->undoManager()) << c.name;
        EXPECT_TRUE(document->documentPreferences()) << c.name;
        document->close();
    }
}

TEST_F(KesaDocumentTest, ABrokenPackageIsRefusedByNameAndLeftAsItWas)
{
    struct Case {
        const char* name;
        QString removed; // the part taken out of a good package
        QString named;   // what the message names
    };
    const Case cases[] = {{"no core", KesaDataPackagePart::core, QStringLiteral("core")},
                          {"no athlete", KesaDataPackagePart::athlete, QStringLiteral("athlete")}};
    for (const Case& c : cases) {
        const QString package = writePackage(path(QStringLiteral("%1.kesalog4").arg(QString::fromLatin1(c.name).replace(u' ', u'-'))),
                                             documentWithActivities(1));
        ASSERT_TRUE(QFile::remove(package + u'/' + c.removed));
        const auto before = storetest::identities(package);
        platform::Error error;
        EXPECT_FALSE(open(package, false, &error)) << c.name;
        EXPECT_TRUE(error.isSet()) << c.name;
        EXPECT_TRUE(error.text.contains(c.named)) << c.name << ": " << qPrintable(error.text);
        EXPECT_EQ(storetest::identities(package), before) << c.name;
    }
    EXPECT_TRUE(controller->documents().empty());
}

TEST_F(KesaDocumentTest, AnUnreadableActivityOpensTheDocumentWithTheActivityReported)
{
    auto data = documentWithActivities(2);
    const QString broken = data->activities().front()->uniqueId();
    const QString package = writePackage(path(QStringLiteral("one-bad.kesalog4")), data);
    writeFile(package + u'/' + storetest::detailPath(KesaDataPackagePart::activities, broken), "not an archive");

    auto document = open(package, true);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->kesaData()->countOfActivities(), 1);
    ASSERT_TRUE(testsupport::runUntil([&] { return !controller->presented.empty(); }));
    EXPECT_TRUE(controller->presented.front().text.contains(broken)) << qPrintable(controller->presented.front().text);
    document->close();
}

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
    EXPECT_EQ(controller->savePanels, 0);
    const auto saved = storetest::identities(package);
    for (const auto& [file, identity] : unchanged) {
        if (file.startsWith(KesaDataPackagePart::tracks)) {
            EXPECT_EQ(saved.at(file), identity) << qPrintable(file);
        }
    }
    const QString edited = storetest::detailPath(KesaDataPackagePart::activities, document->kesaData()->activities().front()->uniqueId());
    EXPECT_NE(saved.at(edited), unchanged.at(edited));

    // Save As elsewhere: the document moves there, the old package stays as saved, and the next
    // save updates the new one in place.
    const QString moved = path(QStringLiteral("moved.kesalog4"));
    ASSERT_TRUE(save(*document, SaveOperation::SaveAs, moved));
    EXPECT_EQ(document->filePath(), moved);
    EXPECT_EQ(document->kesaData()->package().packagePath(), moved);
    const auto atNewPlace = storetest::identities(moved);
    edit(*document, QStringLiteral("second"));
    ASSERT_TRUE(save(*document, SaveOperation::Save));
    const auto afterSave = storetest::identities(moved);
    for (const auto& [file, identity] : atNewPlace) {
        if (file.startsWith(KesaDataPackagePart::tracks)) {
            EXPECT_EQ(afterSave.at(file), identity) << qPrintable(file);
        }
    }
    EXPECT_EQ(storetest::identities(package), saved);

    // Save To: a copy with the change; the document keeps its place and its unsaved change, which
    // its own package gets at the next Save.
    edit(*document, QStringLiteral("third"));
    const QString copy = path(QStringLiteral("copy.kesalog4"));
    ASSERT_TRUE(save(*document, SaveOperation::SaveTo, copy));
    EXPECT_EQ(document->filePath(), moved);
    EXPECT_TRUE(document->isDocumentEdited());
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

TEST_F(KesaDocumentTest, OlderFormsAreNeverWrittenAndAnotherOpenDocumentIsNotSavedOver)
{
    const QString flat = writeFile(path(QStringLiteral("old.kesalog")), flatArchive({{QStringLiteral("data20"), documentWithActivities(1)}}, true));
    const QByteArray flatBytes = readFile(flat);
    auto document = open(flat, false);
    ASSERT_TRUE(document);
    // Save of an older form asks for a place and writes the current package there.
    controller->savePanels = 0;
    const QString upgraded = path(QStringLiteral("new.kesalog4"));
    ASSERT_TRUE(save(*document, SaveOperation::Save, upgraded));
    EXPECT_EQ(controller->savePanels, 1);
    EXPECT_EQ(document->fileType(), KesaDocumentTypes::current);
    EXPECT_TRUE(QFileInfo(upgraded + QStringLiteral("/core")).isFile());
    EXPECT_EQ(readFile(flat), flatBytes);

    // Writing the flat or the older package form is refused outright.
    for (const QString& type : {KesaDocumentTypes::flat, KesaDocumentTypes::olderPackage}) {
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
    const auto before = storetest::identities(other);
    bool done = false;
    platform::Error error;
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

TEST_F(KesaDocumentTest, ClosingWritesTheSettingsPartAtomicallyOnlyWhereItShould)
{
    struct Case {
        const char* name;
        QString file;       // empty: untitled
        bool edited;
        bool written;
    };
    const QString current = writePackage(path(QStringLiteral("prefs.kesalog4")), documentWithActivities(1));
    copyTree(current, path(QStringLiteral("prefs.kesalog3")));
    const Case cases[] = {
        {"unedited current package", current, false, true},
        {"edited (not saved)", current, true, false},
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
        controller->answer = platform::SaveChangesAnswer::DontSave;
        bool answered = false, allowed = false;
        document->canCloseDocument([&](bool ok) {
            answered = true;
            allowed = ok;
            if (ok) document->close();
        });
        ASSERT_TRUE(answered && allowed) << c.name;
        document->close(); // a second close writes nothing more
        if (c.file.isEmpty()) continue;
        const auto after = storetest::identities(c.file);
        for (const auto& [file, identity] : before) {
            const bool rewritten = after.count(file) && after.at(file) != identity;
            EXPECT_EQ(rewritten, c.written && file == KesaDataPackagePart::preferences) << c.name << " " << qPrintable(file);
        }
        EXPECT_EQ(after.size(), before.size()) << c.name; // nothing left beside it (written atomically)
        if (c.written) {
            auto reread = KesaDataPackage::kesaDataWithContentsOfPackage(c.file, false);
            ASSERT_TRUE(reread);
            EXPECT_EQ(reread->preferences()->displayMode(), 2);
        }
    }
}

TEST_F(KesaDocumentTest, CloseIsRefusedWhileTheBackgroundProcessorIsBusy)
{
    auto document = std::static_pointer_cast<KesaDocument>(controller->openUntitledDocumentAndDisplay(true, nullptr));
    ASSERT_TRUE(document);
    KesaData& data = *document->kesaData();
    data.addActivitiesNotUndoable({storetest::makeActivity(20)});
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

    ASSERT_TRUE(testsupport::runUntil([&] { return !data.backgroundProcessor().isBusy(); }));
    EXPECT_TRUE(controller->canCloseAllOpenDocuments());
    document->controller()->close();
    EXPECT_TRUE(testsupport::runUntil([&] { return document->isClosed(); }));
}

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
