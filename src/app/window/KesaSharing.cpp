/*
 * Composes the text and pictures of what is shared and hands them on as files, by e-mail or on the
 * clipboard. itemsForSharing makes the Items, and the ways out only read them, so one set can
 * serve several. A null picture means there is none, and each way out skips it. E-mail first
 * writes the pictures into a fresh private folder, then starts xdg-email and reports the outcome
 * later from the process's signals.
 */
#include "src/app/window/KesaSharing.h"

#include "BRFramework/BRImages.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/store/KesaData.h"
#include "src/presentation/panes/KesaDataStatusSummaries.h"
#include "src/presentation/publishing/KesaDeveloperCopy.h"
#include "src/presentation/publishing/KesaUtilities.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Both sides must reach 1: a size of 0.5 by 300 has no area, and its picture is left out.
bool hasArea(platform::Size size) { return size.width >= 1.0 && size.height >= 1.0; }

void developerCopy(const QImage& image, const char* name)
{
    if (!image.isNull()) debugDumpToFilename(PNGDataRepresentation(image), QString::fromLatin1(name));
}

// The program's sharing folder: private, removed with its contents when the program ends.
QTemporaryDir& sharingFolder()
{
    // Made on the first call, with the X's replaced to give a unique name; destroying the static
    // removes the folder.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/training-log-sharing-XXXXXX"));
    return folder;
}

} // namespace

KesaSharing::Items KesaSharing::itemsForSharing(KesaData& data, const ActivityPtr& current, const std::vector<ActivityPtr>& collection,
                                                bool verbose, platform::Size chartSize, platform::Size mapSize,
                                                const BRMapPreferences* mapSettings)
{
    Items items;
    const QString hashTag = platform::localized(QStringLiteral("twfb-kesalog"));
    const KesaDocumentPreferences& preferences = *data.preferences();
    // Without window settings, default map preferences supply the deadline for loading tiles.
    const double deadline = mapSettings ? mapSettings->synchronousTileDeadline() : BRMapPreferences().synchronousTileDeadline();
    if (current) {
        items.text = KesaUtilities::composeSharingMessageForActivity(*current, verbose, hashTag);
        if (current->hasTrackData()) {
            if (hasArea(chartSize))
                items.chart = KesaUtilities::chartImageForActivity(current, data.athlete(), preferences, chartSize, data.segments());
            if (hasArea(mapSize))
                items.map = KesaUtilities::mapImageForActivity(current, data.athlete(), preferences, mapSize,
                                                               KesaUtilities::offscreenMapPreferences(mapSettings, deadline),
                                                               data.segments(), data.activityTypes());
        }
    } else {
        const QString status = KesaDataStatusSummaries(data).activityStatusMessageWithActivities(collection, 2);
        items.text = KesaUtilities::composeSharingMessageWithStatus(status, hashTag);
        if (hasArea(mapSize))
            items.map = KesaUtilities::mapImageForActivities(collection, data.activityTypes(), preferences, mapSize,
                                                             KesaUtilities::offscreenMapPreferences(mapSettings, deadline));
    }
    developerCopy(items.chart, "social_chart_rendering.png");
    developerCopy(items.map, "social_map_rendering.png");
    return items;
}

QString KesaSharing::pictureBaseName(const ActivityPtr& current)
{
    // Both cases without a date end here: an undated activity gives "Activity", no current
    // activity gives "Activities".
    if (!current || !current->date()) return current ? QStringLiteral("Activity") : QStringLiteral("Activities");
    // Qt wants milliseconds, hence the factor. The day in the name is the local one: a start at
    // 23:30 UTC gets the next day's date where clocks are two hours ahead.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(qint64(current->date()->timeIntervalSince1970() * 1000.0));
    return QStringLiteral("Activity ") + start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QStringList KesaSharing::writePictures(const Items& items, const QString& folder, const QString& baseName, QString* failure)
{
    QStringList written;
    // The suffixes begin with a space, so "Activity 2026-03-01" becomes "Activity 2026-03-01
    // Chart.png". The chart is written before the map.
    const std::pair<const QImage*, const char*> pictures[] = {{&items.chart, " Chart.png"}, {&items.map, " Map.png"}};
    for (const auto& [image, suffix] : pictures) {
        if (image->isNull()) continue;
        const QString path = QDir(folder).filePath(baseName + QString::fromLatin1(suffix));
        platform::Error error;
        if (!saveAsPNGToURL(*image, path, &error)) {
            // The text is set only on an error and not cleared on success, so the caller passes in
            // an empty one. When the map fails, the chart already written stays on disk and in the
            // answer.
            if (failure) *failure = error.description();
            return written;
        }
        written << path;
    }
    return written;
}

QStringList KesaSharing::emailArguments(const QString& body, const QStringList& attachments)
{
    // Each element reaches the program as one argument, so spaces and quotes in the body or a path
    // need no escaping.
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--body"), body};
    for (const QString& path : attachments) arguments << QStringLiteral("--attach") << path;
    return arguments;
}

QString KesaSharing::makePrivateAttachmentFolder()
{
    QTemporaryDir& root = sharingFolder();
    if (!root.isValid()) return {};
    static int counter = 0;
    // The number grows with each call, so two e-mails with the same base name do not overwrite
    // each other's pictures.
    const QString path = root.filePath(QString::number(++counter));
    // The permissions are given as the folder is made, not changed afterwards. A folder that
    // already exists counts as a failure too.
    if (!QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) return {};
    return path;
}

QProcess* KesaSharing::sendByEmail(const Items& items, const QString& baseName, QObject* parent,
                                   std::function<void(const QString& failure)> done)
{
    QStringList attachments;
    // Text alone needs no folder and goes straight to the process.
    if (!items.chart.isNull() || !items.map.isNull()) {
        const QString folder = makePrivateAttachmentFolder();
        QString failure;
        if (!folder.isEmpty()) attachments = writePictures(items, folder, baseName, &failure);
        // One picture that cannot be written stops the whole e-mail, so it does not go out
        // incomplete. Here done runs before this function returns.
        if (folder.isEmpty() || !failure.isEmpty()) {
            if (done) done(folder.isEmpty() ? QStringLiteral("No private folder for the pictures could be made.") : failure);
            return nullptr;
        }
    }
    // The process deletes itself after it ends or fails to start, so the caller must not use the
    // pointer once done has been told.
    auto* process = new QProcess(parent);
    process->setProgram(QStringLiteral("xdg-email"));
    process->setArguments(emailArguments(items.text, attachments));
    // With the null device as input, the program reads end of file at once instead of waiting for
    // input.
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, done](int code, QProcess::ExitStatus status) {
        QString failure;
        // A crash is a failure whatever the code says. The program's own error output is
        // preferred; if it is silent and exits with 3, the message is "xdg-email ended with status
        // 3."
        if (status != QProcess::NormalExit || code != 0) {
            failure = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
            if (failure.isEmpty()) failure = QStringLiteral("xdg-email ended with status %1.").arg(code);
        }
        process->deleteLater();
        if (done) done(failure);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, done](QProcess::ProcessError error) {
        // After a failed start Qt does not emit finished, so it is reported here. A crash emits
        // both signals, and handling it here too would tell done twice.
        if (error != QProcess::FailedToStart) return;
        process->deleteLater();
        if (done) done(QStringLiteral("xdg-email could not be started: %1").arg(process->errorString()));
    });
    // Started only after both connections are in place, so that an early failure is not missed.
    process->start();
    return process;
}

void KesaSharing::copyToClipboard(const Items& items)
{
    auto* mime = new QMimeData;
    if (!items.text.isEmpty()) mime->setText(items.text);
    const QImage& picture = items.chart.isNull() ? items.map : items.chart;
    if (!picture.isNull()) mime->setImageData(picture);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
}
