/*
 * Runs device syncs through a KesaImportController, from its options to the message for the user.
 * DeviceRuns acts as the delegate: it supplies the document, counts the finishing calls and gives
 * the controller a device sync that looks at the test's folders. Its sync() starts a run, waits
 * for the finishing call and the shared queue, and returns the result. Options may change between
 * two runs of one controller.
 */
#include "src/core/import/device/KesaImportControllerDeviceSync.h"

#include "BRFramework/BRSharedOperationQueue.h"
#include "DeviceTestSupport.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/store/KesaData.h"

#include <QDir>
#include <atomic>
#include <gtest/gtest.h>

using namespace devicetest;

namespace {

// The sync manager's side of device runs: a document, a controller whose device sync looks at
// the given system, and the finishing call waited for.
struct DeviceRuns : KesaImportControllerDelegate {
    // The document gets a bare pointer to this. Members are destroyed in reverse order, so the
    // undo manager is declared first to outlast the document pointer below.
    platform::UndoManager undo;
    std::shared_ptr<KesaData> document = std::make_shared<KesaData>();
    // Atomic, so the waiting loop can read the count while another thread raises it.
    std::atomic<int> finished{0};
    std::unique_ptr<KesaImportController> controller = makeBuiltInImportController();

    explicit DeviceRuns(KesaDeviceFolders::Environment folders)
    {
        document->setUndoManager(&undo);
        KesaImportControllerDeviceSync::Environment environment;
        environment.folders = std::move(folders);
        environment.deviceFolder = testsupport::temporaryFolder(); // no serial logger
        controller->setDeviceSync(std::make_unique<KesaImportControllerDeviceSync>(std::move(environment)));
        controller->mutableOptions().setRegionInfo = false;
        controller->mutableOptions().obtainWeatherInformation = false;
    }
    // This runs before the members are destroyed, so operations still queued can finish while
    // document and controller exist.
    ~DeviceRuns() override { BRSharedOperationQueue().waitUntilAllOperationsAreFinished(); }

    KesaData* kesaDataForKesaImportController(KesaImportController&) override { return document.get(); }
    void kesaImportControllerDidFinishImportingData(KesaImportController&, KesaDataImport&) override { ++finished; }

    // One device run; the caller's result of it, its message prepared.
    KesaImportResult& sync()
    {
        // A new result for each run keeps a second run free of the first one's counts. The
        // reference returned below is to this object, so use it before the next sync() replaces
        // it.
        controller->setImportResult(std::make_shared<KesaImportResult>());
        // Without the reset, the wait of a second run would end at once on the first run's count.
        finished = 0;
        controller->prepareImportWithDelegate(this, false);
        controller->syncDevice();
        EXPECT_TRUE(testsupport::runUntil([&] { return finished.load() == 1; }));
        BRSharedOperationQueue().waitUntilAllOperationsAreFinished();
        // Checked again once the queue is empty: a second finishing call in the meantime would
        // make this 2.
        EXPECT_EQ(finished.load(), 1);
        KesaImportResult& result = *controller->importResult();
        result.prepareImportResultMessage(true, true);
        return result;
    }
};

QString text(const char* key) { return platform::localized(QString::fromUtf8(key)); }

// A system whose only device source is a TomTom watch folder holding one TCX file.
KesaDeviceFolders::Environment systemWithWatchFolder()
{
    KesaDeviceFolders::Environment environment = emptySystem();
    // The watch name is not the default one, so this folder is found only after the option names
    // it.
    const QString activities = environment.homeDirectory + QStringLiteral("/TomTom MySports/Runner Watch/2024-05");
    QDir().mkpath(activities);
    QFile file(activities + QStringLiteral("/run.tcx"));
    file.open(QIODevice::WriteOnly);
    file.write(kTCX);
    return environment;
}

} // namespace

TEST(KesaImportControllerDeviceSync, TheProgramsControllersReadDevices)
{
    const std::unique_ptr<KesaImportController> controller = makeBuiltInImportController();
    EXPECT_NE(dynamic_cast<KesaImportControllerDeviceSync*>(controller->deviceSync()), nullptr);
    ASSERT_TRUE(controller->importData().readerRegistry());
    EXPECT_NE(controller->importData().readerRegistry()->readerNamed(QStringLiteral("xml")), nullptr);
}

TEST(KesaImportControllerDeviceSync, ConverterRunsThroughTheController)
{
    struct Case {
        const char* name;
        QByteArray converter;
        bool legacySyncDisabled;
        int64_t imported;
        bool noDevice;
        const char* title;
    };
    const QByteArray printsTCX = QByteArray("cat <<'EOF'\n") + kTCX + "EOF\n";
    const Case cases[] = {
        {"TCX on standard output", printsTCX, false, 1, false, nullptr},
        {"no device", "exit 1\n", false, 0, true, "UI:OSX:IMPORT:FEEDBACK:NOGPS"},
        {"converter disabled in the settings", printsTCX, true, 0, false, "UI:OSX:IMPORT:FEEDBACK:NOTHING-IMPORTED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so no arguments of an earlier case are left. It is declared
        // before runs and so destroyed after it, which keeps PATH in place until the queue is
        // empty.
        FakeGPSBabel babel(c.converter);
        DeviceRuns runs(emptySystem());
        runs.controller->mutableOptions().dontSyncUsingLegacyMethod = c.legacySyncDisabled;
        const KesaImportResult& result = runs.sync();
        EXPECT_EQ(result.numberOfImportedActivities(), c.imported);
        EXPECT_EQ(int64_t(runs.controller->importData().activities().size()), c.imported);
        EXPECT_EQ(result.GPSDeviceNotAvailable(), c.noDevice);
        if (c.title) { EXPECT_EQ(result.messageTitle(), text(c.title)); }
        // A disabled converter is not started, so the arguments file does not exist and reads as
        // an empty list.
        EXPECT_EQ(babel.arguments(), c.legacySyncDisabled ? QStringList()
                                                          : KesaGPSBabel::GPSBabelForGarminAccessCommandLineArguments());
    }
}

TEST(KesaImportControllerDeviceSync, VendorFoldersAfterAFailedConverterWithTheControllersSettings)
{
    FakeGPSBabel babel("exit 1\n");
    DeviceRuns runs(systemWithWatchFolder());
    EXPECT_FALSE(runs.controller->isVolumeMountedDevice());
    // The watch folder is named by the controller's setting.
    EXPECT_FALSE(runs.controller->isLocalSyncPathsAvailable());
    EXPECT_TRUE(runs.sync().GPSDeviceNotAvailable());

    // Set after the controller and its device sync were made, so the option has to be read at the
    // time of the call.
    runs.controller->mutableOptions().tomTomDeviceName = QStringLiteral("Runner Watch");
    EXPECT_TRUE(runs.controller->isLocalSyncPathsAvailable());
    const KesaImportResult& result = runs.sync();
    // The converter still exits with 1 here, but the file from the watch folder makes up for it.
    EXPECT_FALSE(result.GPSDeviceNotAvailable());
    EXPECT_EQ(result.numberOfImportedActivities(), 1);
}
