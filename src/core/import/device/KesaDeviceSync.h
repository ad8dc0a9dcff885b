#pragma once

#include "src/core/import/device/KesaDeviceFolders.h"
#include "src/core/import/device/KesaGPSBabel.h"

#include <QByteArray>
#include <functional>
#include <optional>

class KesaDataImport;

// One sync with the local device: the files of mounted device volumes, else what the converter
// reads from a USB or serial device, else the files vendor software keeps in the user's folders.
// Every file found goes to format detection; the converter's TCX output to the XML reader of the
// collector's reader registry. The outcome is recorded in the collector's import result:
// GPSDeviceNotAvailable when the converter could not read a device (missing, failed, stopped at
// its time limit) and no local folders exist, noDataToImport when device folders held no file.
//
// The sync only reads; the import controller that runs it post-processes the collector or cleans
// it up as executeSyncWithDevice answers, and finishes the run.
//
// Threads: runs on the controller's worker; reads the stop flag between files.
class KesaDeviceSync {
public:
    struct Options {
        KesaDeviceFolders::Settings folders;
        bool dontSyncUsingLegacyMethod = false;
        // Name (or the beginning of the name) of the serial logger's device node.
        QString GRaysDeviceName = QStringLiteral("cu.G-Rays2-SPPslave-1");
    };
    // What the controller does with the collector afterwards.
    enum class Finish { PostProcess, CleanUp };

    // The collector belongs to the caller and outlives the sync; isStopped (may be empty) tells
    // whether a stop was requested.
    KesaDeviceSync(KesaDataImport& collector, Options options, KesaDeviceFolders::Environment environment,
                   std::function<bool()> isStopped = {});

    Finish executeSyncWithDevice();

    // Hands every allowed file of the volume (local off) or local (local on) folders to format
    // detection; true when at least one was handed over, else noDataToImport is set.
    bool readDataFromDeviceUsingFilesystem(bool local);
    // The converter attempt: Garmin USB devices, then the serial logger; its output or nothing.
    std::optional<QByteArray> readDataFromDeviceUsingGPSBabel();

    const KesaDeviceFolders& folders() const { return m_folders; }
    KesaGPSBabel& gpsBabel() { return m_gpsBabel; }

private:
    bool isStopped() const { return m_isStopped && m_isStopped(); }
    std::optional<QByteArray> runGPSBabel(const QStringList& arguments);
    void importConverterOutput(const QByteArray& data);

    KesaDataImport& m_collector;
    Options m_options;
    KesaDeviceFolders m_folders;
    KesaGPSBabel m_gpsBabel;
    std::function<bool()> m_isStopped;
};
