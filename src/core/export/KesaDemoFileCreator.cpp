/*
 * Produces the demo activities by filling a date into TCX templates from the resources and writing
 * the results to a temporary folder. The calls run from the pair of files to a single named file,
 * then to choosing its target path and writing it. Failures travel back up as an empty URL or
 * false, and end as an empty list for the pair. The one piece of shared state is the temporary
 * folder, which a mutex guards.
 */
#include "src/core/export/KesaDemoFileCreator.h"

#include "BRFramework/BRFirstWeekday.h"
#include "BRFramework/BRDateArithmetic.h"
#include "platform/foundation/files/AtomicFile.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/text/Resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

using platform::Date;

namespace {

// The process's private folder: made with a unique name (mode 0700) on first use and made again
// when it has gone; removed when the program ends.
QString privateTemporaryFolder()
{
    // Held until the returned path has been copied, so two threads can't both create the folder or
    // replace it while its path is being read.
    static std::mutex mutex;
    static std::unique_ptr<QTemporaryDir> folder;
    const std::lock_guard lock(mutex);
    // The directory is looked up on disk at every call because isValid() only tells whether
    // creation succeeded, not whether the folder still exists.
    if (!folder || !folder->isValid() || !QFileInfo(folder->path()).isDir()) {
        folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("demo-activities-XXXXXX")));
        if (!folder->isValid()) {
            platform::logText(QStringLiteral("Could not make a folder for the demo activities: %1").arg(folder->errorString()));
            // Dropping the failed object keeps only usable folders in the static; the next call
            // tries again.
            folder.reset();
            return QString();
        }
    }
    return folder->path();
}

} // namespace

QList<QUrl> KesaDemoFileCreator::demoFileURLs()
{
    // The clock is read once, so both files are dated from the same moment.
    return demoFileURLs(Date::now());
}

QList<QUrl> KesaDemoFileCreator::demoFileURLs(Date now)
{
    const platform::Calendar calendar = currentCalendarWithCustomFirstWeekDay();
    const QUrl first = createDemoActivityFromTCXSource(QStringLiteral("demo1"),
                                                       dateBySubtractingUnits(now, BRDateUnitDay, -1, calendar));
    const QUrl second = createDemoActivityFromTCXSource(QStringLiteral("demo2"),
                                                        dateBySubtractingUnits(now, BRDateUnitDay, -2, calendar));
    // Both or nothing: if one fails, the list is empty, though the other file may already have
    // been written.
    if (first.isEmpty() || second.isEmpty()) return {};
    return {first, second};
}

QUrl KesaDemoFileCreator::createDemoActivityFromTCXSource(const QString& name, Date date)
{
    const QString templatePath = platform::resourcePath(QStringLiteral("demo/%1.tcx").arg(name));
    if (!QFileInfo(templatePath).isFile()) return {};
    const QUrl templateURL = QUrl::fromLocalFile(templatePath);
    const QUrl target = tempDataFileURLForURL(templateURL);
    // The order matters: without a target path, makeDemoFile must not run.
    if (target.isEmpty() || !makeDemoFile(target, templateURL, date)) return {};
    return target;
}

QUrl KesaDemoFileCreator::tempDataFileURLForURL(const QUrl& templateURL)
{
    const QString folder = privateTemporaryFolder();
    if (folder.isEmpty()) return {};
    // Keeping only the file name turns "demo/demo1.tcx" into "demo1.tcx" directly inside the
    // folder.
    return QUrl::fromLocalFile(QDir(folder).filePath(QFileInfo(templateURL.toLocalFile()).fileName()));
}

bool KesaDemoFileCreator::makeDemoFile(const QUrl& target, const QUrl& templateURL, Date date)
{
    QFile file(templateURL.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) return false;
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QLatin1String("($DATE$)"), GPSDate(date));
    platform::Error error;
    // An atomic write means that a reader of the target sees the old content or the complete new
    // one, not a partly written file.
    if (platform::writeFileAtomically(target.toLocalFile(), text.toUtf8(), &error)) return true;
    platform::logText(QStringLiteral("Could not write the demo activity %1: %2").arg(target.toLocalFile(), error.description()));
    return false;
}
