/*
 * Fills the collector from one source per sync and answers what should become of it. Files are
 * handed over by path, the converter's output as bytes held in memory. The import result, shared
 * by reference with the collector, carries flags between the steps: a converter run sets or clears
 * GPSDeviceNotAvailable, and executeSyncWithDevice reads it and clears it again before turning to
 * local folders.
 */
#include "src/core/import/device/KesaDeviceSync.h"

#include "platform/foundation/values/DebugLog.h"
#include "platform/foundation/values/Log.h"
#include "src/core/import/KesaDataImport.h"

#include <QDir>
#include <QFileInfo>

// m_folders reads m_options.folders because options has been moved from by then. This relies on
// m_options being declared before m_folders in the class.
KesaDeviceSync::KesaDeviceSync(KesaDataImport& collector, Options options, KesaDeviceFolders::Environment environment,
                               std::function<bool()> isStopped)
    : m_collector(collector), m_options(std::move(options)),
      m_folders(m_options.folders, std::move(environment)), m_isStopped(std::move(isStopped))
{
}

KesaDeviceSync::Finish KesaDeviceSync::executeSyncWithDevice()
{
    KesaImportResult& result = m_collector.importResult();
    if (m_folders.isVolumeMountedDevice()) {
        // A mounted device settles the source: if its folders yield no file, the sync ends in a
        // clean-up and tries neither the converter nor the local folders.
        if (!readDataFromDeviceUsingFilesystem(false) || isStopped())
            return Finish::CleanUp;
        return Finish::PostProcess;
    }
    if (const auto data = readDataFromDeviceUsingGPSBabel(); data && !result.GPSDeviceNotAvailable()) {
        importConverterOutput(*data);
        return isStopped() ? Finish::CleanUp : Finish::PostProcess;
    }
    if (m_folders.isLocalSyncPathsAvailable()) {
        // The converter attempt may have left the flag set. Local folders count as an available
        // source, so it is cleared before they are read.
        result.setGPSDeviceNotAvailable(false);
        // The answer is not needed: post-processing follows even without a file, and
        // noDataToImport records that case.
        readDataFromDeviceUsingFilesystem(true);
        return isStopped() ? Finish::CleanUp : Finish::PostProcess;
    }
    return Finish::CleanUp;
}

void KesaDeviceSync::importConverterOutput(const QByteArray& data)
{
    // TCX: the XML readers' alone, whatever else the bytes might pass for.
    const auto& readers = m_collector.readerRegistry();
    if (KesaImportReader* xml = readers ? readers->readerNamed(QStringLiteral("xml")) : nullptr)
        xml->importData(m_collector, data, QString());
    else
        BR_LOG("No XML reader to read the converter's output");
}

bool KesaDeviceSync::readDataFromDeviceUsingFilesystem(bool local)
{
    bool imported = false;
    for (const QString& folder : m_folders.historyFilePaths(local)) {
        const QStringList entries =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : entries) {
            const QString path = folder + u'/' + name;
            const QFileInfo info(path);
            // Sub-folders are not entered. The filename rule comes last because it may have to
            // parse the file.
            if (name != u".DS_Store" && name != u"Laps" && info.exists() && !info.isDir() &&
                KesaDeviceFolders::isAllowedFilename(name, folder)) {
                m_collector.importFromURL(path);
                // This counts files handed over, not files that were read with success.
                imported = true;
            }
            // Leaving here skips the noDataToImport flag below, so a stopped run does not claim
            // that there was no data.
            if (isStopped())
                return imported;
        }
    }
    if (!imported)
        m_collector.importResult().setNoDataToImport(true);
    return imported;
}

std::optional<QByteArray> KesaDeviceSync::readDataFromDeviceUsingGPSBabel()
{
    // This returns before a converter run, so GPSDeviceNotAvailable keeps its earlier value.
    if (m_options.dontSyncUsingLegacyMethod) {
        BR_DEBUG_LOG("Legacy sync support is disabled");
        return std::nullopt;
    }
    // Probing for devices that are usually absent: notes for whoever studies a sync, not faults.
    BR_DEBUG_LOG("Will try to sync with Garmin USB Devices.");
    // The logger is tried only when this run gives nothing. If no logger is found either, the flag
    // set by this failed run stays.
    if (auto data = runGPSBabel(KesaGPSBabel::GPSBabelForGarminAccessCommandLineArguments()))
        return data;
    BR_DEBUG_LOG("Will try to sync with WinTec WBT201.");
    const auto device = m_gpsBabel.winTecDevicePath(m_options.GRaysDeviceName);
    if (!device) {
        BR_DEBUG_LOG("No WinTec WBT201 found with device name: \"%s\"", qPrintable(m_options.GRaysDeviceName));
        return std::nullopt;
    }
    return runGPSBabel(KesaGPSBabel::GPSBabelForWinRaysCommandLineArguments(*device));
}

std::optional<QByteArray> KesaDeviceSync::runGPSBabel(const QStringList& arguments)
{
    KesaImportResult& result = m_collector.importResult();
    // Clearing first makes the flag speak for the latest run: set by a failed Garmin run, it is
    // off again when the logger's run succeeds.
    result.setGPSDeviceNotAvailable(false);
    auto data = m_gpsBabel.readDataFromDeviceUsingGPSBabelWithArguments(arguments);
    if (!data)
        result.setGPSDeviceNotAvailable(true);
    return data;
}
