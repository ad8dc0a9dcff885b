// The import controller's runs: preparing, the file run with its folder walk and the program's
// own documents, the data run, the device run's frame, and finishing. Post-processing is in
// KesaImportController+PostProcessing.cpp.

#include "src/core/import/KesaImportController.h"

#include "BRFramework/BRSharedOperationQueue.h"
#include "platform/foundation/files/FileWrapper.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaTrackThumbnailRenderer.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaDataServices.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataRecorder.h"
#include "src/core/store/KesaDataPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using platform::formatC;
using platform::logText;

namespace {

// These are compared with lower-cased suffixes, so they have to be written in lower case and
// without the dot.
const QString kLegacyDocumentExtension = QStringLiteral("kesalog");
const QString kPackageDocumentExtension = QStringLiteral("kesalog4");
const QString kOlderPackageDocumentExtension = QStringLiteral("kesalog3");

QString lowerSuffix(const QString& path)
{
    // Only the part after the last dot counts: "Run.2024.KesaLog4" gives "kesalog4".
    return QFileInfo(path).suffix().toLower();
}

// The extension has to match and the caller has to allow it. The default set holds none of the
// program's own extensions, so under it a chosen .kesalog file goes to format detection.
bool isLegacyDocument(const QString& path, const QSet<QString>& allowed)
{
    const QString ext = lowerSuffix(path);
    return allowed.contains(ext) && ext == kLegacyDocumentExtension;
}

// A package is a folder on disk, so a plain file with the same extension is not taken for one. A
// package the caller did not allow is walked like any other folder.
bool isPackageDocument(const QString& path, const QSet<QString>& allowed)
{
    const QString ext = lowerSuffix(path);
    return allowed.contains(ext) && (ext == kPackageDocumentExtension || ext == kOlderPackageDocumentExtension) &&
           QFileInfo(path).isDir();
}

} // namespace

KesaImportController::KesaImportController(KesaImportReaderRegistryPtr readers)
    : m_importData(std::make_shared<KesaDataImport>())
{
    m_importData->setReaderRegistry(std::move(readers));
    const AppPreferences& prefs = AppPreferences::sharedPreferences();
    m_options.setRegionInfo = prefs.setRegionInfoDuringImport();
    m_options.setRegionInfoForGPSLessActivitiesDuringImport = prefs.setRegionInfoForGPSLessActivitiesDuringImport();
    m_options.findLocations = prefs.findLocationsDuringImport();
    m_options.obtainWeatherInformation = prefs.obtainWeatherInformationDuringImport();
    m_options.activityJoinEnabled = prefs.joinActivitiesDuringImport();
    m_options.activityJoinThreshold = prefs.activityJoinThresholdSeconds();
    m_options.activityMergeEnabled = prefs.mergeActivitiesDuringImport();
    m_options.stopDetectionEnabled = prefs.detectStopsDuringImport();
    m_options.elevationCorrectionEnabled = prefs.correctElevationDuringImport();
    m_options.useOriginalLapDataForNewActivities = prefs.useOriginalLapDataForNewActivities();
    m_options.useSpeedSensorDataForNewActivities = prefs.useSpeedSensorDataForNewActivities();
    m_options.preferGarminFITDataDuringSync = prefs.preferGarminFITDataDuringSync();
    m_options.dontSyncUsingLegacyMethod = prefs.dontSyncUsingLegacyMethod();
    m_options.skipImportOfDeletedActivities = prefs.skipImportOfDeletedActivitiesDuringImport();
    m_options.updateTrainingThresholds = prefs.updateTrainingThresholds();
    m_options.tomTomDeviceName = prefs.tomTomDeviceName();
    m_options.GRaysDeviceName = prefs.GRaysWinTecWBTDeviceName();
    // These five go straight to the collector and are not part of Options, so a change through
    // mutableOptions() does not reach them.
    m_importData->setUseActivityTypePreset(prefs.useActivityTypePresetDuringImport());
    m_importData->setImportEmptyActivities(prefs.importEmptyActivities());
    m_importData->setFitlogCategoryImportOption(prefs.fitlogCategoryImportOption());
    m_importData->setImportFitlogNameAsRoute(prefs.importFitlogNameAsRoute());
    m_importData->setPreferBarometricElevationReading(prefs.preferBarometricElevationReading());
}

KesaImportController::~KesaImportController() = default;

QSet<QString> KesaImportController::defaultFileExtensions()
{
    // Entries must be lower case, because a folder entry's suffix is lower-cased before it is
    // looked up here.
    return {QStringLiteral("tcx"), QStringLiteral("gpx"),      QStringLiteral("xml"),      QStringLiteral("log"),
            QStringLiteral("nmea"), QStringLiteral("fitlog"),  QStringLiteral("sdf"),      QStringLiteral("hrm"),
            QStringLiteral("fit"), QStringLiteral("logbook"), QStringLiteral("logbook3"), QStringLiteral("csv"),
            QStringLiteral("pwx"), QStringLiteral("json")};
}

// ---------------------------------------------------------------------------------------------
// Preparing

void KesaImportController::prepareImportWithDelegate(KesaImportControllerDelegate* delegate, bool useTCXActivityType)
{
    KesaDataImport& collector = *m_importData;
    // Clearing comes before the copying below, which fills the collector for the new run. The stop
    // flag is not reset here, so it still holds for a controller that was stopped.
    collector.clear();
    m_delegate = delegate;
    // Without a delegate there is no document: the collector then gets only the activity type flag
    // and the unit options, and withDocument does nothing.
    m_document = delegate ? delegate->kesaDataForKesaImportController(*this) : nullptr;
    // Emptied first, so that a document without a default type does not inherit the one from an
    // earlier run.
    m_defaultActivityTypeId.clear();
    if (m_document) {
        if (m_document->activityTypes()) collector.setActivityTypes(m_document->activityTypes()->copy());
        if (m_document->athlete()) collector.athleteObject()->copyDataForImportFrom(*m_document->athlete());
        collector.setDeletedActivityImportHashes(m_document->deletedActivityImportHashes());
        collector.usePreferences(m_document->preferences());
        if (const auto type = m_document->documentServices().defaultActivityType()) m_defaultActivityTypeId = type->uniqueId();
    }
    collector.mutableReaderOptions().useActivityTypeFromTCXData = useTCXActivityType;
    collector.setUnitOptions(AppPreferences::sharedPreferences().unitOptions());
    std::lock_guard lock(m_progressMutex);
    m_progress = KesaImportProgress();
}

void KesaImportController::withDocument(const std::function<void(KesaData&)>& fn)
{
    if (!m_document) return;
    KesaData* document = m_document;
    // The lambda refers to locals of this call, which is sound only because postAndWait returns
    // after fn has run. A post that does not wait would leave the references dangling.
    platform::MainQueue::postAndWait([&] { fn(*document); });
}

// ---------------------------------------------------------------------------------------------
// Starting runs

void KesaImportController::importURLs(const QStringList& paths, bool isFileImport,
                                      const std::optional<QSet<QString>>& fileExtensions)
{
    // An empty set is not the same as none: it is kept as given, and then no plain file inside a
    // folder passes the extension test.
    const QSet<QString> extensions = fileExtensions ? *fileExtensions : defaultFileExtensions();
    // The arguments are captured by value because the caller's may be gone when the operation
    // starts. The controller itself is captured as a bare pointer.
    BRSharedOperationQueue().addOperation(
        [this, paths, isFileImport, extensions] { executeImportFiles(paths, isFileImport, extensions); });
}

void KesaImportController::importData(const platform::ValueArray& objects, bool onBackgroundThread)
{
    // The caller is already on a background thread here, so the whole run, including the
    // delegate's finishing call, is over when this returns.
    if (onBackgroundThread) {
        executeImportData(objects);
        return;
    }
    BRSharedOperationQueue().addOperation([this, objects] { executeImportData(objects); });
}

void KesaImportController::syncDevice()
{
    BRSharedOperationQueue().addOperation([this] { executeSyncWithDevice(); });
}

void KesaImportController::resetData()
{
    m_importData->clear();
}

void KesaImportController::updateActivityThumbnails()
{
    for (const ActivityPtr& activity : m_importData->activities()) KesaTrackThumbnailRenderer::redrawTrackThumbnails(*activity);
}

KesaImportProgress KesaImportController::progress() const
{
    std::lock_guard lock(m_progressMutex);
    return m_progress;
}

void KesaImportController::noteItemRead(const QString& currentFile)
{
    KesaImportProgress now;
    {
        std::lock_guard lock(m_progressMutex);
        ++m_progress.filesRead;
        // Taken as a total, not counted up, because one file can hold several activities or none:
        // a file that adds three raises filesRead by 1 and activitiesRead by 3.
        m_progress.activitiesRead = m_importData->countOfActivities();
        m_progress.currentFile = currentFile;
        now = m_progress;
    }
    // The handler gets a copy and is called after the lock is released. It may therefore call
    // progress(), which would deadlock on this non-recursive mutex if the lock were still held.
    if (m_progressHandler) m_progressHandler(now);
}

// ---------------------------------------------------------------------------------------------
// The file run

void KesaImportController::executeImportFiles(const QStringList& paths, bool isFileImport, const QSet<QString>& extensions)
{
    m_importingFromFiles = isFileImport;
    // The set is shared by all paths of one run. If a folder and its subfolder are both chosen,
    // the subfolder is walked once, whichever comes first; the next run starts afresh.
    m_visitedFolders.clear();
    for (const QString& path : paths) {
        processImportURL(path, extensions);
        // Tested after the item, so a stop set before the run began still lets the first path
        // start.
        if (importStopped()) break;
    }
    // A stopped run skips post-processing but still reaches finishedImporting, because the
    // delegate waits for its one call.
    if (!importStopped()) postProcessImportData();
    finishedImporting();
}

void KesaImportController::processImportURL(const QString& path, const QSet<QString>& allowedExtensions)
{
    if (isLegacyDocument(path, allowedExtensions)) {
        importLegacyDocumentFromURL(path);
        return;
    }
    // This test must come before the folder walk below, which would otherwise read the package's
    // inner files one by one.
    if (isPackageDocument(path, allowedExtensions)) {
        importPackageDocumentFromURL(path);
        return;
    }
    const QFileInfo info(path);
    // Missing paths and links whose target is gone end here, without being counted as read.
    if (!info.exists()) return;
    if (!info.isDir()) {
        // A chosen file is read whatever its extension; detection records what it cannot read.
        m_importData->importFromURL(path);
        noteItemRead(path);
        return;
    }
    processFolder(path, allowedExtensions);
}

void KesaImportController::processFolder(const QString& path, const QSet<QString>& allowedExtensions)
{
    // A link back up (or a second link to the same folder) is walked once: otherwise a folder
    // linking to its parent would recurse until the stack runs out.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || m_visitedFolders.contains(canonical)) {
        logText(formatC(QStringLiteral("Ignoring URL: %@"), path));
        return;
    }
    // Recorded before the entries are walked, so that a link to this folder found further down
    // already meets it in the set.
    m_visitedFolders.insert(canonical);
    // Sorting by name keeps the reading order independent of the file system. Hidden entries are
    // not listed, since QDir::Hidden is not asked for.
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    logText(formatC(QStringLiteral("Processing Folder at %@ (%ld files and folders)"), path, long(entries.size())));
    for (const QFileInfo& entry : entries) {
        const QString entryPath = entry.filePath();
        // Subfolders pass without an extension test, since processImportURL tells packages from
        // ordinary folders. Plain files must be tested here because processImportURL reads any
        // file it is given. Dangling links are passed on too and normally dropped there.
        if (entry.isDir() || !entry.exists() || allowedExtensions.contains(entry.suffix().toLower()))
            processImportURL(entryPath, allowedExtensions);
        else
            logText(formatC(QStringLiteral("Ignoring URL: %@"), entryPath));
        // Each level of the recursion returns here after its current entry, so a stop deep in a
        // tree unwinds up to executeImportFiles.
        if (importStopped()) return;
    }
}

// ---------------------------------------------------------------------------------------------
// The program's own documents

void KesaImportController::importLegacyDocumentFromURL(const QString& path)
{
    QFile file(path);
    // The size is checked before readAll takes the whole file into memory. A file of exactly the
    // limit is still read; a larger or unreadable one adds nothing.
    if (!file.open(QIODevice::ReadOnly) || file.size() > KesaDataImport::kMaxImportFileBytes) return;
    const QByteArray bytes = file.readAll();
    // The keys are tried in this order. A value that decodes but is not a KesaData leads on to the
    // next key, and the first that is one ends the search, so a file is added at most once.
    for (const char* key : {"data20", "data", "kesaData"}) {
        const std::optional<platform::Value> root =
            platform::KeyedUnarchiver::unarchivedObjectOfClasses({"KesaData"}, bytes, QString::fromLatin1(key));
        if (!root) return; // a damaged archive adds nothing
        if (const auto document = root->toObject<KesaData>()) {
            importDocumentData(document);
            return;
        }
    }
}

void KesaImportController::importPackageDocumentFromURL(const QString& path)
{
    const platform::FileWrapperPtr package = platform::FileWrapper::fromPath(path);
    if (!package) return;
    if (const auto document = KesaDataPackage::kesaDataWithFileWrapper(package, path, false)) importDocumentData(document);
}

void KesaImportController::importDocumentData(const std::shared_ptr<KesaData>& document)
{
    // The tracks are requested while the document is still held: both callers drop their reference
    // as soon as this returns. The recorder is stopped before the collector takes the data over.
    for (const ActivityPtr& activity : document->activities()) activity->makeTrackAvailableImmediately();
    document->recorder().stopObservingData();
    m_importData->addDocumentData(*document);
    m_importingFromKesalogDocument = true;
}

// ---------------------------------------------------------------------------------------------
// The data run and the device run

void KesaImportController::executeImportData(const platform::ValueArray& objects)
{
    for (const platform::Value& object : objects) {
        m_importData->importFromObject(object, KesaImportObjectOrigin::Download);
        // Data objects have no path, so the name is empty, yet each one counts in filesRead like a
        // file.
        noteItemRead(QString());
        if (importStopped()) break;
    }
    if (!importStopped()) postProcessImportData();
    finishedImporting();
}

void KesaImportController::executeSyncWithDevice()
{
    if (m_deviceSync) {
        // The device sync does its own post-processing or cleanup, so none follows here. It must
        // not call finishedImporting itself, or the delegate would be called twice.
        m_deviceSync->executeSyncWithDevice(*this);
    } else {
        // Set before finishedImporting, which adds this result to the caller's.
        m_importData->importResult().setNoDataToImport(true);
        cleanupImportData();
    }
    finishedImporting();
}

void KesaImportController::finishedImporting()
{
    // Added before the delegate is called, so that the delegate already finds this run's counters
    // in importResult().
    if (!importStopped() && m_importResult) m_importResult->addResult(m_importData->importResult());
    // This stays the last step of a run: the controller has to live only until this call, so no
    // member may be used after it.
    if (m_delegate) m_delegate->kesaImportControllerDidFinishImportingData(*this, *m_importData);
}
