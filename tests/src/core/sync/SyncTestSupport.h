/*
 * Lets a test run the real sync manager against scripted surroundings. A test builds a SyncRig,
 * fills the scripts of its FakeControllers or sets makeReal, readies items and starts the manager,
 * which then asks the rig's environment for sheets, download controllers and import controllers.
 * Downloaded objects go through the import into the document, and the ids of those taken go into
 * the download state that stateLog reads back. The fakes must be set up before the run, and
 * waitForEnd has to return before their records or the document are read. Rigs share the
 * process-wide secret store, the notification centre, the operation queue and one test folder.
 */
#pragma once

// Fakes around the sync manager: a sheet, a login sheet and a folder chooser that record what the
// manager asks of them; download controllers that deliver scripted objects in the download frame's
// shape (an object's id goes into the state only once its import was taken); import controllers
// whose reader reads the small text format of the import tests; and a rig with a document, its undo
// manager, settings over their own defaults and secrets in memory.

#include "BRFramework/web/BRCloudAccessController.h"
#include "BRFramework/BRSharedOperationQueue.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/files/UserDefaults.h"
#include "platform/keyring/SecretStore.h"
#include "src/core/import/ImportTestSupport.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentSyncPreferences.h"
#include "platform/foundation/values/ArchiveTypes.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataAuxiliaryProperties.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/sync/KesaSyncManager.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <map>
#include <mutex>

namespace synctest {

using importtest::activityLine;
using importtest::logLine;

constexpr double kStart = 700000000.0;
// Seconds in a day: kStart + 50 * kDay lies 50 days after kStart.
constexpr double kDay = 86400.0;

// What one fake download delivers.
struct DownloadScript {
    std::vector<QByteArray> objects;         // in order; object i has the id "id<i>"
    platform::ValueArray measurements;       // outputDataObjects (Withings, Fitbit)
    bool loginFailed = false;
    // Either hook may be left empty. They get the object's index and are not called for an object
    // skipped because its id is in the log; afterObject also runs when the import refused the
    // object. Data shared with the test's thread needs its own guarding.
    std::function<void(int index)> beforeObject; // on the download's worker
    std::function<void(int index)> afterObject;  // on the download's worker
};

// Plays a script through the real base class, so cancelling, progress, delivery and download state
// take the same paths as for a real service.
class FakeDownload : public BRCloudAccessController {
public:
    FakeDownload(KesaSyncItemType type, DownloadScript script, BRAuthorizationAccessControllerDelegate* delegate)
        : BRCloudAccessController(QStringLiteral("Service%1").arg(int(type)), 0, 0, QString(), QString(), delegate, QString(),
                                  QString(), 0),
          m_script(std::move(script))
    {
    }
    // Sends the objects whose ids are not yet in the stored log. With three objects and a log of
    // id0 and id1, just id2 is sent. The result is true even when the import refused objects;
    // false means cancelled.
    bool doDownload() override
    {
        resyncSeen = resyncEverything();
        QStringList log;
        // A resync starts with an empty log, so the objects are all sent again, and the first one
        // taken replaces the stored log with a list of its own id.
        if (!resyncEverything() && downloadState())
            for (const platform::Value& id : downloadState()->value(QStringLiteral("log")).toArray()) log << id.toString();
        for (int i = 0; i < int(m_script.objects.size()); ++i) {
            // Checked before each object, so a cancel takes effect between two objects. Ids logged
            // up to then stay in the state, and the measurements are not handed out.
            if (canceled()) return false;
            const QString id = QStringLiteral("id%1").arg(i);
            if (log.contains(id)) continue;
            // Counts the position in the script and not the objects sent: with id0 skipped out of
            // three, the first report is 2 of 3.
            sendDownloadStepCompletedNotification(QStringLiteral("item"), i + 1, int64_t(m_script.objects.size()));
            if (m_script.beforeObject) m_script.beforeObject(i);
            // The state is written after each object taken, not once at the end, so a run that
            // stops halfway still leaves a log of what the document got.
            if (sendDownloadedObjectOnBackgroundThread(platform::Value(m_script.objects[size_t(i)]))) {
                log << id;
                updateDownloadStateWithKey(QStringLiteral("log"), platform::Value(platform::ValueArray(log.begin(), log.end())));
            }
            if (m_script.afterObject) m_script.afterObject(i);
        }
        setOutputDataObjects(m_script.measurements);
        return true;
    }
    bool loginFailed() const override { return m_script.loginFailed; }
    void startAuthorization() override
    {
        // Counted even when the sign-in is to stay open. With finishAuthorization false nothing is
        // reported, as if the user had not finished yet. Otherwise the token is put in before the
        // report, so a delegate that asks for authorizationInfo() gets it; other entries of the
        // info are kept.
        ++authorizationsStarted;
        if (!finishAuthorization) return;
        if (!m_info) m_info = platform::ValueDictionary();
        m_info->insert(QStringLiteral("token"), platform::Value(QStringLiteral("signed-in")));
        reportFinishedAuthorization();
    }
    std::optional<platform::ValueDictionary> authorizationInfo() const override { return m_info; }
    void setAuthorizationInfo(const platform::ValueDictionary& info) override { m_info = info; }

    // Atomic because doDownload writes it on the worker while the test reads it from its own
    // thread.
    std::atomic<bool> resyncSeen{false};
    int authorizationsStarted = 0;
    bool finishAuthorization = true;

private:
    DownloadScript m_script;
    std::optional<platform::ValueDictionary> m_info;
};

class FakeControllers : public KesaSyncControllerFactory {
public:
    bool isConfigured(KesaSyncItemType type) const override { return !notConfigured.contains(type); }
    std::shared_ptr<BRCloudAccessController> makeController(KesaSyncItemType type, int64_t, int64_t,
                                                            BRAuthorizationAccessControllerDelegate* delegate) override
    {
        // The order decides: a type in notConfigured gets no controller even if makeReal knows it,
        // then a real maker wins over the script. A type without a script gets an empty one, which
        // downloads nothing and succeeds. The script is copied here, so later changes to scripts
        // reach just the controllers made afterwards. Real controllers are not added to made.
        if (!isConfigured(type)) return nullptr;
        if (makeReal && makeReal(type)) return makeReal(type)(delegate);
        auto controller = std::make_shared<FakeDownload>(type, scripts[type], delegate);
        made.push_back(controller);
        return controller;
    }
    std::map<KesaSyncItemType, DownloadScript> scripts;
    QSet<KesaSyncItemType> notConfigured;
    std::vector<std::shared_ptr<FakeDownload>> made;
    // A real controller for a type, when it gives a maker.
    std::function<std::function<std::shared_ptr<BRCloudAccessController>(BRAuthorizationAccessControllerDelegate*)>(KesaSyncItemType)> makeReal;
};

// Keeps the visible, hiding and page state the manager can ask for and logs the calls as short
// texts, in order, for the test to compare.
class FakeSheet : public KesaSyncManagerSheet {
public:
    explicit FakeSheet(KesaSyncManager& manager) : m_manager(manager) {}
    void setInitialPage(KesaSyncManagerSheetPage page) override { calls << QStringLiteral("initialPage %1").arg(int(page)); }
    void setInitialTask(const QString&) override {}
    void setIndeterminate(bool) override {}
    void displaySheetForWindow(QObject*) override
    {
        // Showing the sheet again ends the hiding state even if it is already visible, but is
        // logged as "display" just when it was closed.
        hiding = false;
        if (visible) return;
        visible = true;
        calls << QStringLiteral("display");
    }
    bool isWindowVisible() const override { return visible; }
    void hideSheet() override { end(true, QStringLiteral("hide")); }
    void dismissSheet() override { end(false, QStringLiteral("dismiss")); }
    bool isHiding() const override { return hiding; }
    void showPage(KesaSyncManagerSheetPage page) override
    {
        // Logs changes of page, not repeated calls. The page starts at -1 and setInitialPage
        // leaves it alone, so the first showPage is logged even for the initial page.
        if (page != this->page) calls << QStringLiteral("page %1").arg(int(page));
        this->page = page;
    }
    void showTable() override { showPage(KesaSyncManagerSheetPageTable); }
    void showProgress(const QString& task, const QString& message, bool indeterminate, double progress) override
    {
        showPage(KesaSyncManagerSheetPageProgress);
        // A null task keeps the previous one, while an empty but non-null text replaces it. A
        // report reads like "Task|message|0|0.5", with 1 in the third place when indeterminate.
        if (!task.isNull()) this->task = task;
        progressReports << QStringLiteral("%1|%2|%3|%4").arg(this->task, message).arg(indeterminate).arg(progress);
    }
    void showResult(const std::shared_ptr<const KesaImportResult>& result) override
    {
        // The page comes first, so calls gets the page change, if there is one, and then "result".
        showPage(KesaSyncManagerSheetPageResult);
        this->result = result;
        calls << QStringLiteral("result");
    }
    void showErrorAndReturn(const platform::Error& error) override { calls << QStringLiteral("error ") + error.text; }
    void syncStarted() override { calls << QStringLiteral("started"); }
    void syncStopping() override { calls << QStringLiteral("stopping"); }
    void syncFinished() override {}

    QStringList calls;
    QStringList progressReports;
    QString task;
    bool visible = false;
    bool hiding = false;
    KesaSyncManagerSheetPage page = KesaSyncManagerSheetPage(-1);
    std::shared_ptr<const KesaImportResult> result;

private:
    void end(bool hide, const QString& what)
    {
        // Closing a closed sheet does nothing, so the manager hears of each closing once. The
        // flags are set before the call to the manager, which may ask isWindowVisible() or
        // isHiding() or show the sheet again from within it. After hideSheet hiding stays true
        // until the next display; after dismissSheet it is false.
        if (!visible) return;
        visible = false;
        hiding = hide;
        calls << what;
        m_manager.syncManagerSheetDidClose(*this);
    }
    // The interface keeps its sheets after the manager is gone; apart from the constructor, just
    // end() touches this reference.
    KesaSyncManager& m_manager;
};

class FakeLoginSheet : public KesaCloudLoginSheet {
public:
    explicit FakeLoginSheet(KesaCloudLoginRequest request) : request(std::move(request)) {}
    void displaySheetForWindow(QObject*) override { shown = true; }
    // Kept whole, so a test can look at what the manager asked for and answer it.
    KesaCloudLoginRequest request;
    bool shown = false;
};

class FakeUserInterface : public KesaSyncUserInterface {
public:
    std::shared_ptr<KesaSyncManagerSheet> makeSyncManagerSheet(KesaSyncManager& manager) override
    {
        // The list shares ownership, so a sheet can still be checked after the manager has let go
        // of it.
        sheets.push_back(std::make_shared<FakeSheet>(manager));
        return sheets.back();
    }
    std::shared_ptr<KesaCloudLoginSheet> makeCloudLoginSheet(KesaSyncManager&, const KesaCloudLoginRequest& request) override
    {
        loginSheet = std::make_shared<FakeLoginSheet>(request);
        return loginSheet;
    }
    // Nothing is chosen here: the test later calls folderChosen itself, with a path or with an
    // empty optional for a cancelled choice.
    void chooseFolder(QObject*, std::function<void(std::optional<QString>)> done) override { folderChosen = std::move(done); }

    // The latest sheet, or null as long as the manager has asked for none.
    FakeSheet* sheet() const { return sheets.empty() ? nullptr : sheets.back().get(); }
    std::vector<std::shared_ptr<FakeSheet>> sheets; // every sheet made (kept for the checks)
    std::shared_ptr<FakeLoginSheet> loginSheet;
    std::function<void(std::optional<QString>)> folderChosen;
};

// A device whose software left the given file on the computer.
class FakeDeviceSync : public KesaImportDeviceSync {
public:
    explicit FakeDeviceSync(QString path) : m_path(std::move(path)) {}
    void executeSyncWithDevice(KesaImportController& controller) override
    {
        controller.processImportURL(m_path, KesaImportController::defaultFileExtensions());
        controller.postProcessImportData();
    }

private:
    QString m_path;
};

// Import controllers as the manager gets them: the fake reader, no look-ups of places or weather.
inline std::unique_ptr<KesaImportController> makeTestImportController(const QString& deviceFile)
{
    // The fake reader is the one reader in this registry, so files are read in the small text
    // format whatever their name says.
    auto registry = std::make_shared<KesaImportReaderRegistry>();
    registry->addReader(std::make_unique<importtest::FakeReader>());
    auto controller = std::make_unique<KesaImportController>(registry);
    controller->mutableOptions().setRegionInfo = false;
    controller->mutableOptions().findLocations = false;
    controller->mutableOptions().obtainWeatherInformation = false;
    controller->setDeviceSync(std::make_unique<FakeDeviceSync>(deviceFile));
    return controller;
}

// One folder for the files of the whole program (each call of temporaryFolder makes a new one).
inline QString testFolder()
{
    // The static of an inline function is one object for the whole program, so source files that
    // include this header share the folder.
    static const QString folder = testsupport::temporaryFolder();
    return folder;
}

inline QString writeTestFile(const QString& name, const QByteArray& bytes)
{
    const QString path = testFolder() + QLatin1Char('/') + name;
    // The name may contain subfolders: "a/b.gpx" first creates the folder a.
    QDir().mkpath(QFileInfo(path).absolutePath());
    testsupport::writeFile(path, bytes);
    return path;
}

// One document with its sync manager and fakes around it. Every item starts inactive.
struct SyncRig {
    // Members are destroyed from last to first, and this order is relied on: the manager has a
    // plain pointer to the preferences, the document one to the undo manager, and the preferences
    // are built on the defaults. What is pointed to must be declared before its user.
    std::shared_ptr<platform::InMemorySecretStore> secrets = std::make_shared<platform::InMemorySecretStore>();
    QString defaultsPath;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<AppPreferences> preferences;
    platform::UndoManager undo;
    std::shared_ptr<KesaData> document = std::make_shared<KesaData>();
    std::shared_ptr<FakeUserInterface> ui = std::make_shared<FakeUserInterface>();
    std::shared_ptr<FakeControllers> controllers = std::make_shared<FakeControllers>();
    QString deviceFile;
    std::shared_ptr<KesaSyncManager> manager;
    QStringList notifications; // names without "kKesaSyncManager" and "NotificationName"
    platform::NotificationCenter::Token token = 0;

    // Without an interface the manager runs as with suppressUI; userInterface replaces the fake one.
    // makeImport replaces the import controllers of the fake reader (the services' tests use the real readers).
    explicit SyncRig(bool withInterface = true, std::shared_ptr<KesaSyncUserInterface> userInterface = nullptr,
                     std::function<std::unique_ptr<KesaImportController>()> makeImport = nullptr)
    {
        // Done before an item gets its info, so that secrets go into memory and not into the
        // system's keyring.
        platform::SecretStore::setShared(secrets);
        static int rigs = 0;
        // The counter gives each rig files of its own, defaults-1.json and device-1.gpx for the
        // first. Removing the defaults file keeps settings of an earlier program run out.
        defaultsPath = testFolder() + QStringLiteral("/defaults-%1.json").arg(++rigs);
        QFile::remove(defaultsPath);
        defaults = std::make_unique<platform::UserDefaults>(defaultsPath);
        preferences = std::make_unique<AppPreferences>(*defaults);
        // From here on changes to the document can reach the undo manager, also those of the setup
        // below; settle() clears them.
        document->setUndoManager(&undo);
        document->activityTypes()->setDefaultActivityType(document->activityTypes()->activityTypeForId(QStringLiteral("Running")));
        for (const KesaSyncItemPtr& item : syncPreferences().items()) item->setActive(false);
        deviceFile = writeTestFile(QStringLiteral("device-%1.gpx").arg(rigs), activityLine(kStart + 50 * kDay, 5));
        KesaSyncEnvironment environment;
        // With an interface passed in by the test, ui stays unused and sheet() returns null.
        if (withInterface) environment.userInterface = userInterface ? userInterface : ui;
        environment.controllers = controllers;
        // The default maker captures the path by value, since the manager may call it long after
        // this constructor, and builds a new controller per call.
        environment.makeImportController = makeImport ? std::move(makeImport)
                                                      : std::function<std::unique_ptr<KesaImportController>()>(
                                                            [path = deviceFile] { return makeTestImportController(path); });
        environment.appPreferences = preferences.get();
        manager = std::make_shared<KesaSyncManager>(document, environment);
        // The empty name subscribes to the notifications of the whole program, hence the prefix
        // check. The prefix and the ending have 16 characters each, so
        // kKesaSyncManagerXNotificationName is recorded as X. A new notification with another
        // ending would be cut wrongly.
        token = platform::NotificationCenter::defaultCenter().addObserver(QString(), nullptr, [this](const platform::Notification& n) {
            if (!n.name.startsWith(QStringLiteral("kKesaSyncManager"))) return;
            QString name = n.name.mid(16);
            name.chop(16);
            notifications << name;
        });
    }
    ~SyncRig()
    {
        // The observer captures this and goes first. Then the queued operations finish, and last
        // the events they posted run, while the members they may use still exist.
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        BRSharedOperationQueue().waitUntilAllOperationsAreFinished();
        testsupport::runPendingEvents();
    }

    KesaDocumentSyncPreferences& syncPreferences() const { return *document->preferences()->syncPreferences(); }
    KesaSyncItemPtr item(KesaSyncItemType type) const { return syncPreferences().itemForType(type); }
    // A service with an authorisation, or a folder with its path, active.
    KesaSyncItemPtr ready(KesaSyncItemType type, const QString& folder = QString())
    {
        const KesaSyncItemPtr it = item(type);
        // A folder item gets its path as a list of file URLs, and a type that keeps its info
        // secret gets a token. Other types are just switched on. The info is set before the item
        // becomes active, so it is not active without it.
        if (type == KesaSyncItemTypeUserFolder)
            it->setInfo(platform::Value(platform::ValueDictionary{
                {kKesaSyncItemURLsInfoKey, platform::Value(platform::ValueArray{platform::Value(platform::URL::fileURLWithPath(folder))})}}));
        else if (KesaSyncItem::keepsInfoSecret(type))
            it->setInfo(platform::Value(platform::ValueDictionary{{QStringLiteral("token"), platform::Value(QStringLiteral("t"))}}));
        it->setActive(true);
        return it;
    }
    // Lets the event group of the changes made so far close and forgets them: what follows is the
    // manager's alone.
    void settle()
    {
        // The events come first: a group still open when the stack is cleared would be added to it
        // afterwards.
        testsupport::runPendingEvents();
        undo.removeAllActions();
    }
    // Waits until the run has ended and the work it posted ran.
    bool waitForEnd()
    {
        // Runs the event loop until the manager is idle or runUntil gives up, and the result tells
        // which. The clean-up follows in both cases, operations before events, because an
        // operation can post events.
        const bool ended = testsupport::runUntil([&] { return !manager->isRunning(); });
        BRSharedOperationQueue().waitUntilAllOperationsAreFinished();
        testsupport::runPendingEvents();
        return ended;
    }
    FakeSheet* sheet() const { return ui->sheet(); }
    platform::Value downloadState(KesaDataAuxiliaryProperties::Service service) const
    {
        return document->auxiliaryProperties()->downloadState(service);
    }
    // Reads the key that FakeDownload writes, in the order the objects were taken. Real
    // controllers keep their ids under a key of their own, so their tests go through
    // downloadState.
    QStringList stateLog(KesaDataAuxiliaryProperties::Service service) const
    {
        QStringList ids;
        for (const platform::Value& id : downloadState(service).toDictionary().value(QStringLiteral("log")).toArray()) ids << id.toString();
        return ids;
    }
};

} // namespace synctest
