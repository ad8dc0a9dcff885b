#pragma once

// Documents written in the program's three stored forms by the program's own writers, and a
// document controller whose panels and questions are answered by fields.

#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/files/UserDefaults.h"
#include "src/app/document/KesaDocument.h"
#include "src/app/document/KesaDocumentController.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreTestSupport.h"
#include "src/core/store/KesaDataPackage.h"
#include "support/FlatDocument.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace apptest {

// A document of `count` activities with short tracks, a day apart.
inline std::shared_ptr<KesaData> documentWithActivities(int count)
{
    auto data = std::make_shared<KesaData>();
    std::vector<ActivityPtr> activities;
    for (int i = 0; i < count; ++i) activities.push_back(storetest::makeActivity(20, 700000000.0 + i * 86400.0));
    data->addActivitiesNotUndoable(activities);
    return data;
}

// The current package (the store's writer).
inline QString writePackage(const QString& path, const std::shared_ptr<KesaData>& data)
{
    platform::Error error;
    EXPECT_TRUE(data->package().writeToPackage(path, true, &error)) << qPrintable(error.text);
    return path;
}

// The flat form (see tests/support/FlatDocument.h).
inline QByteArray flatArchive(const std::vector<std::pair<QString, std::shared_ptr<KesaData>>>& roots, bool withPreferences)
{
    const QByteArray bytes = testsupport::flatDocumentArchive(roots, withPreferences);
    EXPECT_FALSE(bytes.isEmpty());
    return bytes;
}

inline QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Copies a folder tree (a package) to a new place.
inline void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) copyTree(entry.filePath(), target);
        else QFile::copy(entry.filePath(), target);
    }
}

// A quit (platform::Application::terminate) ends the main loop; outside one, as in a test, it
// leaves the thread marked as quitting, and every later nested loop (a menu's, a dialog's) would
// end at once, in this test's process. The main loop run once, ended at once, clears the mark: a
// test that quits calls this when it is done.
inline void clearQuitOutsideTheMainLoop()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// The program's document controller with scripted panels, over test defaults and settings.
class ScriptedKesaController : public KesaDocumentController {
public:
    ScriptedKesaController(platform::UserDefaults* defaults, AppPreferences* preferences)
        : KesaDocumentController(defaults, preferences)
    {
    }
    QString savePath;
    platform::SaveChangesAnswer answer = platform::SaveChangesAnswer::Cancel;
    int questions = 0;
    int savePanels = 0;
    std::vector<platform::Error> presented;

    void runSavePanel(platform::Document&, platform::SaveOperation, std::function<void(const QString&)> done) override
    {
        ++savePanels;
        done(savePath);
    }
    // With answerLater, the question is answered from the main queue once the close check has
    // returned, as the real window-modal box is.
    bool answerLater = false;
    void askToSaveChanges(platform::Document&, std::function<void(platform::SaveChangesAnswer)> reply) override
    {
        ++questions;
        if (answerLater) platform::MainQueue::post([reply, given = answer] { reply(given); });
        else reply(answer);
    }
    void presentError(const platform::Error& error, platform::Document*) override { presented.push_back(error); }
    // The offer to open read-only a document another program has open: answered by openReadOnly.
    bool openReadOnly = false;
    std::vector<platform::Error> readOnlyOffers;
    void offerReadOnlyOpening(const QString&, const platform::Error& error, std::function<void(bool)> answer) override
    {
        readOnlyOffers.push_back(error);
        answer(openReadOnly);
    }
};

// Test defaults and settings, and the scripted controller over them.
struct AppFixture : ::testing::Test {
    QString folder = testsupport::temporaryFolder();
    platform::UserDefaults defaults{folder + QStringLiteral("/defaults.plist"), 0};
    AppPreferences preferences{defaults};
    std::unique_ptr<ScriptedKesaController> controller = std::make_unique<ScriptedKesaController>(&defaults, &preferences);

    QString path(const QString& name) const { return folder + QLatin1Char('/') + name; }

    // Opens through the controller (reading thread, progress window) and waits for the result.
    std::shared_ptr<KesaDocument> open(const QString& file, bool display, platform::Error* error = nullptr)
    {
        bool done = false;
        platform::DocumentPtr result;
        controller->openDocumentWithContentsOfPath(file, display, [&](const platform::DocumentPtr& d, bool, const platform::Error& e) {
            result = d;
            if (error) *error = e;
            done = true;
        });
        EXPECT_TRUE(testsupport::runUntil([&] { return done; }));
        return std::static_pointer_cast<KesaDocument>(result);
    }
    bool save(KesaDocument& document, platform::SaveOperation operation, const QString& to = {})
    {
        bool done = false;
        platform::Error result;
        const auto completion = [&](const platform::Error& e) {
            result = e;
            done = true;
        };
        controller->savePath = to;
        if (operation == platform::SaveOperation::Save) document.saveDocument(completion);
        else if (operation == platform::SaveOperation::SaveAs) document.saveDocumentAs(completion);
        else document.saveDocumentTo(completion);
        EXPECT_TRUE(testsupport::runUntil([&] { return done; }));
        EXPECT_FALSE(result.isSet()) << qPrintable(result.text);
        return !result.isSet();
    }
    // One undoable edit, counted once the event's undo group closed.
    static void edit(KesaDocument& document, const QString& notes)
    {
        document.kesaData()->activities().front()->setLocation(notes);
        testsupport::runUntil([&] { return document.undoManager().groupingLevel() == 0; });
    }
};

} // namespace apptest
