/*
 * Runs a device sync on behalf of an import controller. For a run, the controller's options are
 * turned into sync options, a KesaDeviceSync works on the controller's collector, and its answer
 * picks between post-processing and plain cleanup. The two availability questions take the same
 * options but ask a folder object built for that one question. Both paths take their places to
 * look from the environment given at construction.
 */
#include "src/core/import/device/KesaImportControllerDeviceSync.h"

#include "src/core/import/readers/KesaImportReaders.h"

KesaImportControllerDeviceSync::KesaImportControllerDeviceSync() : KesaImportControllerDeviceSync(Environment{}) {}

KesaImportControllerDeviceSync::KesaImportControllerDeviceSync(Environment environment)
    : m_environment(std::move(environment))
{
}

KesaDeviceSync::Options KesaImportControllerDeviceSync::syncOptions(const KesaImportController::Options& options)
{
    KesaDeviceSync::Options sync;
    sync.folders.preferGarminFITDataDuringSync = options.preferGarminFITDataDuringSync;
    sync.folders.tomTomDeviceName = options.tomTomDeviceName;
    sync.dontSyncUsingLegacyMethod = options.dontSyncUsingLegacyMethod;
    sync.GRaysDeviceName = options.GRaysDeviceName;
    return sync;
}

KesaDeviceFolders KesaImportControllerDeviceSync::foldersFor(const KesaImportController& controller) const
{
    // Built anew for each question, so a change of the controller's options shows in the next
    // answer.
    return KesaDeviceFolders(syncOptions(controller.options()).folders, m_environment.folders);
}

void KesaImportControllerDeviceSync::executeSyncWithDevice(KesaImportController& controller)
{
    // The stop callback holds the controller by reference, which is good for this call because
    // sync is a local of it.
    KesaDeviceSync sync(controller.importData(), syncOptions(controller.options()), m_environment.folders,
                        [&controller] { return controller.importStopped(); });
    // The converter's folder and time limit have to be set before the sync starts, since it runs
    // to its end inside the condition below.
    sync.gpsBabel().setDeviceFolder(m_environment.deviceFolder);
    sync.gpsBabel().setTimeLimitMilliseconds(m_environment.converterTimeLimitMilliseconds);
    if (sync.executeSyncWithDevice() == KesaDeviceSync::Finish::PostProcess)
        controller.postProcessImportData();
    else
        controller.cleanupImportData();
}

bool KesaImportControllerDeviceSync::isVolumeMountedDevice(const KesaImportController& controller) const
{
    return foldersFor(controller).isVolumeMountedDevice();
}

bool KesaImportControllerDeviceSync::isLocalSyncPathsAvailable(const KesaImportController& controller) const
{
    return foldersFor(controller).isLocalSyncPathsAvailable();
}

std::unique_ptr<KesaImportController> makeBuiltInImportController()
{
    auto controller = std::make_unique<KesaImportController>(makeBuiltInImportReaderRegistry());
    controller->setDeviceSync(std::make_unique<KesaImportControllerDeviceSync>());
    return controller;
}
