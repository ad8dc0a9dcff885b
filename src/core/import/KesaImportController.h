#pragma once

#include "platform/foundation/values/Value.h"
#include "src/core/import/KesaDataImport.h"
#include "src/core/import/KesaImportResult.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class KesaData;
class KesaImportController;

// The caller of an import run: the document's sync manager.
class KesaImportControllerDelegate {
public:
    virtual ~KesaImportControllerDelegate() = default;
    // The target document. Asked on the caller's thread when a run is prepared; the delegate keeps
    // the document alive until the run ended. The run reads it only on the main thread.
    virtual KesaData* kesaDataForKesaImportController(KesaImportController& controller) = 0;
    // Called exactly once at the end of every run, also a stopped one, on the thread that ran it.
    // The delegate moves to the main thread before it touches the document (mergeIntoDocument)
    // and is done with the collector before it returns.
    virtual void kesaImportControllerDidFinishImportingData(KesaImportController& controller,
                                                           KesaDataImport& collector) = 0;
};

// Where a run stands, for the caller's progress display.
struct KesaImportProgress {
    int64_t filesRead = 0;      // files and data objects handed to format detection so far
    int64_t activitiesRead = 0; // activities in the collector after the last one
    QString currentFile;        // the file being read (empty for data objects)
};

// The reading of device folders and devices, built on the controller's operations. A controller
// without one answers syncDevice with "no data to import". The program's controllers get theirs
// from makeBuiltInImportController (src/core/import/device), so that this library does not
// depend on the device code.
class KesaImportDeviceSync {
public:
    virtual ~KesaImportDeviceSync() = default;
    // Runs on the worker: reads what the devices hold into controller.importData() and then
    // post-processes or cleans up (postProcessImportData / cleanupImportData). The controller
    // finishes the run afterwards.
    virtual void executeSyncWithDevice(KesaImportController& controller) = 0;
    // Whether device volumes, or vendor folders in the user's folders, are there now (with the
    // controller's current options).
    virtual bool isVolumeMountedDevice(const KesaImportController& /*controller*/) const { return false; }
    virtual bool isLocalSyncPathsAvailable(const KesaImportController& /*controller*/) const { return false; }
};

// Runs one import at a time for its delegate: files and folders the user chose, a watched
// folder, data a web service downloaded, or a device sync. It owns one collector (KesaDataImport),
// copies the import options from the application settings when it is made, reads and
// post-processes on a worker of the shared background queue, and hands the filled collector to its
// delegate, which merges it into the document on the main thread.
//
// Calling order for one run (main thread): setImportResult, prepareImportWithDelegate, then one of
// importURLs, importData or syncDevice; stopImport at any time. The delegate's finishing call ends
// the run. A controller that was stopped is not used again.
//
// Threads: the controller's fields are written on the main thread before a run is queued and read
// by the worker; the collector belongs to the run's thread until the delegate call; the document is
// read and changed only on the main thread (the worker hops there with postAndWait and never
// changes it: updates of existing activities wait in the collector for mergeIntoDocument). The
// stop flag is atomic; progress is read under a lock. A queued run holds the controller: it must
// live until its delegate was called.
class KesaImportController {
public:
    // A controller whose collector reads with the given readers (one registry per controller).
    explicit KesaImportController(KesaImportReaderRegistryPtr readers);
    ~KesaImportController();
    KesaImportController(const KesaImportController&) = delete;
    KesaImportController& operator=(const KesaImportController&) = delete;

    // The collector. Its result, activities and log belong to the run's thread while a run is on.
    KesaDataImport& importData() { return *m_importData; }
    const KesaDataImportPtr& importDataObject() const { return m_importData; }

    // --- Preparing and starting a run (main thread) ---
    // Clears the collector and copies the document's activity types, athlete data, deleted import
    // hashes, settings and default type into it; the flag takes activity types from Garmin
    // Connect-like downloads.
    void prepareImportWithDelegate(KesaImportControllerDelegate* delegate, bool useTCXActivityType);
    // Files and folders (local paths) of the program's own sync items, read on the shared
    // background queue. A chosen file is read whatever its extension; inside folders only files
    // whose lower-cased extension is in `fileExtensions` (the default set when none).
    void importURLs(const QStringList& paths, bool isFileImport,
                    const std::optional<QSet<QString>>& fileExtensions = std::nullopt);
    // Downloaded objects (data, or dictionaries a web-service client built). Texts are data from a
    // service: they are never opened as paths. With onBackgroundThread the run happens at once on
    // the calling thread (which must not be the main thread while a document is attached, or
    // postAndWait runs inline); otherwise it is queued.
    void importData(const platform::ValueArray& objects, bool onBackgroundThread);
    // Queues a device run (the device sync set with setDeviceSync).
    void syncDevice();
    // A stop takes effect after the current top-level item, folder entry, data object or device
    // file; the delegate is still called, without post-processing, and the counters of the run are
    // not added to the caller's result.
    void stopImport() { m_importStopped.store(true, std::memory_order_release); }
    bool importStopped() const { return m_importStopped.load(std::memory_order_acquire); }
    // Clears the collector (before each downloaded batch).
    void resetData();
    // Renders the thumbnails of every collected activity.
    void updateActivityThumbnails();

    // --- Properties ---
    KesaImportControllerDelegate* delegate() const { return m_delegate; }
    const std::shared_ptr<KesaImportResult>& importResult() const { return m_importResult; }
    void setImportResult(std::shared_ptr<KesaImportResult> result) { m_importResult = std::move(result); }
    KesaImportProgress progress() const;
    // Called on the run's thread after each file or data object.
    void setProgressHandler(std::function<void(const KesaImportProgress&)> handler) { m_progressHandler = std::move(handler); }
    void setDeviceSync(std::unique_ptr<KesaImportDeviceSync> deviceSync) { m_deviceSync = std::move(deviceSync); }
    KesaImportDeviceSync* deviceSync() const { return m_deviceSync.get(); }
    bool isVolumeMountedDevice() const { return m_deviceSync && m_deviceSync->isVolumeMountedDevice(*this); }
    bool isLocalSyncPathsAvailable() const { return m_deviceSync && m_deviceSync->isLocalSyncPathsAvailable(*this); }
    bool importingFromFiles() const { return m_importingFromFiles; }
    bool importingFromKesalogDocument() const { return m_importingFromKesalogDocument; }
    const QString& defaultActivityTypeId() const { return m_defaultActivityTypeId; }

    // --- Options (copied from the application settings when the controller is made) ---
    struct Options {
        bool setRegionInfo = true;
        bool setRegionInfoForGPSLessActivitiesDuringImport = true;
        bool findLocations = true;
        bool obtainWeatherInformation = true;
        bool activityJoinEnabled = false;
        double activityJoinThreshold = 3600; // seconds
        bool activityMergeEnabled = false;
        bool stopDetectionEnabled = true;
        bool elevationCorrectionEnabled = true;
        bool useOriginalLapDataForNewActivities = false;
        bool useSpeedSensorDataForNewActivities = false;
        bool preferGarminFITDataDuringSync = true;
        bool dontSyncUsingLegacyMethod = false;
        bool skipImportOfDeletedActivities = true;
        bool updateTrainingThresholds = true;
        QString tomTomDeviceName = QStringLiteral("TomTom GPS Watch");
        QString GRaysDeviceName = QStringLiteral("cu.G-Rays2-SPPslave-1");
    };
    const Options& options() const { return m_options; }
    // Main thread, between runs (tests and the diagnostic tool).
    Options& mutableOptions() { return m_options; }

    // The extensions read inside folders when the caller names none.
    static QSet<QString> defaultFileExtensions();

    // --- The steps of a run (on the run's thread; public for the device sync) ---
    // A file or folder: the program's documents are merged, files go to format detection, folders
    // are walked (see the .cpp).
    void processImportURL(const QString& path, const QSet<QString>& allowedExtensions);
    // Post-processing (KesaImportController+PostProcessing.cpp): the whole sequence, and the steps.
    void postProcessImportData();
    void prefilterImportedActivities();
    void filterImportedActivities();
    void filterImportedAthleteLogs();
    void setImportParameters();
    // The athlete-log filter only (device runs that found nothing or were stopped).
    void cleanupImportData();
    // Adds the run's counters to the caller's result (unless stopped) and calls the delegate.
    void finishedImporting();
    // Progress after one more file or data object.
    void noteItemRead(const QString& currentFile);

private:
    void executeImportFiles(const QStringList& paths, bool isFileImport, const QSet<QString>& extensions);
    void executeImportData(const platform::ValueArray& objects);
    void executeSyncWithDevice();
    void processFolder(const QString& path, const QSet<QString>& allowedExtensions);
    void importLegacyDocumentFromURL(const QString& path);
    void importPackageDocumentFromURL(const QString& path);
    void importDocumentData(const std::shared_ptr<KesaData>& document);
    // Runs fn with the target document on the main thread; nothing without a document.
    void withDocument(const std::function<void(KesaData&)>& fn);

    KesaImportControllerDelegate* m_delegate = nullptr;
    KesaDataImportPtr m_importData;
    KesaData* m_document = nullptr; // the delegate's, read on the main thread only
    Options m_options;
    QString m_defaultActivityTypeId;
    bool m_importingFromFiles = false;
    bool m_importingFromKesalogDocument = false;
    std::atomic<bool> m_importStopped{false};
    std::shared_ptr<KesaImportResult> m_importResult;
    std::unique_ptr<KesaImportDeviceSync> m_deviceSync;
    // Canonical paths of the folders walked in this run: a link back up is not walked twice.
    QSet<QString> m_visitedFolders;

    mutable std::mutex m_progressMutex;
    KesaImportProgress m_progress;
    std::function<void(const KesaImportProgress&)> m_progressHandler;
};
