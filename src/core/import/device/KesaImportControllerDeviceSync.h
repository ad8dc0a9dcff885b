#pragma once

#include "src/core/import/KesaImportController.h"
#include "src/core/import/device/KesaDeviceSync.h"

#include <memory>

// The import controller's device runs: a KesaDeviceSync over the controller's collector, with
// the controller's device options as they stand when the run starts and its stop flag read
// between files. Afterwards the collector is post-processed or only cleaned up, as the sync
// answers; the controller finishes the run.
//
// Threads: executeSyncWithDevice runs on the controller's worker; the two questions on the
// caller's thread. The adapter keeps no state between runs.
class KesaImportControllerDeviceSync : public KesaImportDeviceSync {
public:
    // Where devices are looked for. The running system's by default; tests point it elsewhere.
    struct Environment {
        KesaDeviceFolders::Environment folders = KesaDeviceFolders::Environment::system();
        // Where the serial logger's device node is looked for.
        QString deviceFolder = QStringLiteral("/dev");
        int converterTimeLimitMilliseconds = KesaGPSBabel::kDefaultTimeLimitMilliseconds;
    };

    // The running system.
    KesaImportControllerDeviceSync();
    explicit KesaImportControllerDeviceSync(Environment environment);

    void executeSyncWithDevice(KesaImportController& controller) override;
    bool isVolumeMountedDevice(const KesaImportController& controller) const override;
    bool isLocalSyncPathsAvailable(const KesaImportController& controller) const override;

    // The device part of the controller's options.
    static KesaDeviceSync::Options syncOptions(const KesaImportController::Options& options);

private:
    KesaDeviceFolders foldersFor(const KesaImportController& controller) const;

    Environment m_environment;
};

// A controller as the program makes one for a sync item: the built-in readers (a registry of its
// own) and the device sync above.
std::unique_ptr<KesaImportController> makeBuiltInImportController();
