// Imports the files and folders named on the command line into a new document in a temporary
// folder, as the program would (every built-in reader, default import settings in a settings
// folder of its own), saves the document (not flushed to the disk), and prints a JSON report on
// standard output: each imported activity's summary, the import result and the time each step
// took. For trying readers on real files; it changes nothing outside its temporary folders.
//
//   build/tools/import_tool <file or folder>...        (KEEP_DOCUMENT=1 keeps the saved document)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "BRFramework/BRSharedOperationQueue.h"
#include "BRFramework/BRDateArithmetic.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/values/ProcessMemory.h"
#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "src/core/charts/KesaDataCruncherSeriesSource.h"
#include "src/core/import/KesaImportController.h"
#include "src/core/import/device/KesaImportControllerDeviceSync.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/store/KesaDataPackage.h"
#include "src/core/store/KesaDataPackageSave.h"
#include "tools/ToolUsage.h"

namespace {

struct Delegate : KesaImportControllerDelegate {
    KesaData* document = nullptr;
    std::atomic<bool> finished{false};
    KesaData* kesaDataForKesaImportController(KesaImportController&) override { return document; }
    void kesaImportControllerDidFinishImportingData(KesaImportController&, KesaDataImport&) override
    {
        finished = true;
        platform::MainQueue::post([] { QCoreApplication::quit(); });
    }
};

QJsonValue number(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue number(const std::optional<int64_t>& v) { return v ? QJsonValue(qint64(*v)) : QJsonValue(); }

QJsonObject summary(const Activity& activity)
{
    QJsonObject o;
    o[QStringLiteral("type")] = activity.activityTypeId();
    o[QStringLiteral("start")] = activity.date() ? GPSTimeStamp(*activity.date()) : QString();
    o[QStringLiteral("duration")] = number(activity.duration());
    o[QStringLiteral("distance")] = number(activity.distance());
    o[QStringLiteral("points")] = qint64(activity.numberOfTrackPoints());
    o[QStringLiteral("laps")] = activity.laps() ? qint64(activity.laps()->size()) : qint64(0);
    o[QStringLiteral("deviceLaps")] = activity.originalLapData() ? qint64(activity.originalLapData()->size()) : qint64(0);
    QJsonObject averages;
    averages[QStringLiteral("heartrate")] = number(activity.averageHeartrate());
    averages[QStringLiteral("speed")] = number(activity.averageSpeed());
    averages[QStringLiteral("cadence")] = number(activity.averageCadence());
    averages[QStringLiteral("power")] = number(activity.averagePower());
    o[QStringLiteral("averages")] = averages;
    return o;
}

QJsonObject resultObject(const KesaImportResult& result)
{
    QJsonObject o;
    o[QStringLiteral("imported")] = qint64(result.numberOfImportedActivities());
    o[QStringLiteral("existing")] = qint64(result.numberOfExistingActivities());
    o[QStringLiteral("updated")] = qint64(result.numberOfUpdatedActivities());
    o[QStringLiteral("athleteLogEntries")] = qint64(result.numberOfImportedAthleteLogEntries());
    o[QStringLiteral("unknownFormat")] = QJsonArray::fromStringList(result.urlsWithUnknownFormat());
    QJsonArray unreadable;
    for (qsizetype i = 0; i < result.urlsWithOpenErrors().size(); ++i)
        unreadable.append(QJsonObject{{QStringLiteral("path"), result.urlsWithOpenErrors()[i]},
                                      {QStringLiteral("reason"), result.openErrorReasons().value(i)}});
    o[QStringLiteral("unreadable")] = unreadable;
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "FILE_OR_FOLDER...  (imports into a new document and prints what it got)");
    platform::useHeapForLargeBlocks();
    QTemporaryDir settings;
    qputenv("BR_CONFIG_HOME", settings.path().toUtf8());
    QCoreApplication app(argc, argv);
    QStringList paths;
    for (const QString& argument : app.arguments().mid(1)) paths.append(QFileInfo(argument).absoluteFilePath());
    if (paths.isEmpty()) {
        std::fprintf(stderr, "usage: import_tool <file or folder>...\n");
        return 2;
    }
    KesaActivitySeriesSource::setShared(std::make_shared<KesaDataCruncherSeriesSource>());
    core_store::registerArchiveClasses();

    QTemporaryDir folder;
    folder.setAutoRemove(qEnvironmentVariableIsEmpty("KEEP_DOCUMENT"));
    platform::UndoManager undo;
    auto document = std::make_shared<KesaData>();
    document->setUndoManager(&undo);
    Delegate delegate;
    delegate.document = document.get();
    QJsonObject steps;
    QElapsedTimer timer;

    timer.start();
    const std::unique_ptr<KesaImportController> made = makeBuiltInImportController();
    KesaImportController& controller = *made;
    controller.setImportResult(std::make_shared<KesaImportResult>());
    controller.prepareImportWithDelegate(&delegate, false);
    controller.importURLs(paths, true);
    if (!delegate.finished) app.exec();
    BRSharedOperationQueue().waitUntilAllOperationsAreFinished();
    steps[QStringLiteral("importMs")] = double(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    controller.importData().mergeIntoDocument(*document, false);
    steps[QStringLiteral("mergeMs")] = double(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    const QString package = folder.filePath(QStringLiteral("Import.kesalog4"));
    platform::Error error;
    // Written as the program writes a first save, but not flushed to the disk: the tool's document
    // is gone when it exits (or kept only to be looked at), and a flush waits for everything any
    // program wrote to the same file system. Written at once on this thread, the save reads the
    // tracks in place instead of copying them.
    KesaDataPackage& packageWriter = document->package();
    const std::shared_ptr<KesaDataPackageSave> save =
        packageWriter.prepareSave(package, true, KesaDataPackage::TrackPoints::Borrowed);
    KesaDataPackageSave::Options notFlushed;
    notFlushed.sync = false;
    const bool saved = save->write(notFlushed, &error);
    packageWriter.completeSave(save, saved);
    steps[QStringLiteral("saveMs")] = double(timer.nsecsElapsed()) / 1e6;

    QJsonArray activities;
    for (const ActivityPtr& activity : document->activities()) activities.append(summary(*activity));
    KesaImportResult& result = *controller.importResult();
    result.prepareImportResultMessage(true, true);
    QJsonObject resultJson = resultObject(result);
    resultJson[QStringLiteral("title")] = result.messageTitle();
    resultJson[QStringLiteral("details")] = result.messageDetails();
    QJsonObject report{{QStringLiteral("document"), saved ? package : QString()},
                       {QStringLiteral("activities"), activities},
                       {QStringLiteral("result"), resultJson},
                       {QStringLiteral("steps"), steps}};
    if (!saved) report[QStringLiteral("saveError")] = error.description();
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Indented).constData(), stdout);
    std::fflush(stdout);
    // What the run built (the document, the import's copies, the undo steps, the threads' heaps)
    // goes with the process: taken apart piece by piece it took ~16 ms after a long track. Only the
    // temporary folders are removed, as their destructors would.
    if (folder.autoRemove()) folder.remove();
    settings.remove();
    std::_Exit(saved ? 0 : 1);
}
