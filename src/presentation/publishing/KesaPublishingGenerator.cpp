/*
 * Publishes activities as folders of pictures with an XHTML page, plus the files those pages
 * share. prepareOutputForActivity draws the pictures and collects the page's content in memory;
 * writeOutput takes such a job and does the file work; generateOutputForActivity runs both in
 * turn. After the last activity is prepared, conclusionForFolder settles which shared files are
 * needed and concludeOutput copies them. The names already claimed and whether a page had a map
 * are kept in the generator across activities. Failures are gathered in lists, so one bad file
 * does not stop the others.
 */
#include "src/presentation/publishing/KesaPublishingGenerator.h"

#include "platform/foundation/text/Resources.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentPublishingPreferences.h"
#include "src/core/units/Units.h"
#include "src/presentation/publishing/KesaUtilities.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

QString reasonText(const char* key) { return platform::localized(QString::fromLatin1(key)); }

// The permissions a new file of the user's gets: read and write for all, less the process's umask
// (read from /proc, as umask(2) would change it for every thread while it is asked).
QFile::Permissions newFilePermissions()
{
    // Worked out on the first call and kept for the life of the process; a umask changed later is
    // not noticed.
    static const QFile::Permissions permissions = [] {
        // Stands when the status file cannot be opened or has no Umask line.
        uint mask = 022;
        QFile status(QStringLiteral("/proc/self/status"));
        // Read until a line comes back empty (a blank line would still hold its newline). The size
        // of a /proc file is reported as 0, so the end cannot be told from it.
        if (status.open(QIODevice::ReadOnly))
            for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
                if (line.startsWith("Umask:")) mask = line.mid(6).trimmed().toUInt(nullptr, 8);
        // With a umask of 027 this is 0640: the owner reads and writes, the group reads, others
        // get nothing.
        const uint mode = 0666u & ~mask;
        const std::pair<uint, QFile::Permissions> bits[] = {{0400, QFile::ReadOwner | QFile::ReadUser},
                                                            {0200, QFile::WriteOwner | QFile::WriteUser},
                                                            {0040, QFile::ReadGroup},
                                                            {0020, QFile::WriteGroup},
                                                            {0004, QFile::ReadOther},
                                                            {0002, QFile::WriteOther}};
        QFile::Permissions result;
        for (const auto& [bit, permissions] : bits)
            if (mode & bit) result |= permissions;
        return result;
    }();
    return permissions;
}

// Writes bytes as the file's whole new content: written aside in the same folder, then renamed over
// the old name. rename(2) replaces a link planted at the name instead of writing through it (which
// QSaveFile would do: it follows links to their target). The file is the user's like any other they
// make: the temporary file's private mode gives way to the umask's before the rename.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* reason)
{
    // The temporary name is the target's path with a suffix, which keeps both in one folder:
    // rename cannot move a file to another file system.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    file.setAutoRemove(true);
    // The flush brings a full disk or other late write error to light here, while the old file is
    // still untouched.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.setPermissions(newFilePermissions())) {
        *reason = file.errorString();
        return false;
    }
    file.close();
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Only now does the content belong to the final name. On the earlier returns automatic removal
    // is still on, so no temporary file is left behind.
    file.setAutoRemove(false);
    return true;
}

// The folder of one activity's files: made when missing (with the umask's mode), used when it is
// there. A link planted at its name is not followed: the files would land where it points.
bool makeActivityFolder(const QString& folder, QString* reason)
{
    const QFileInfo info(folder);
    // The link test is needed besides isDir(), which follows a link and would accept one that
    // leads to a folder.
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        *reason = reasonText("Publish:Error:Not a folder");
        return false;
    }
    if (info.isDir()) return true;
    // Makes one level only, so the chosen folder above must exist already.
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

// Empty bytes mean failure, also for a null image; writeOutput turns them into a reported failure.
QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return QByteArray();
    return bytes;
}

// Copies source to destination, replacing what is there when asked. False with the reason on failure.
bool copyFile(const QString& source, const QString& destination, bool replace, QString* reason)
{
    // Tested separately because exists() follows links: one whose target is gone counts as missing
    // there, yet still occupies the name.
    if (replace && QFileInfo(destination).isSymLink()) QFile::remove(destination);
    // QFile::copy does not overwrite, so the old file has to go first. Without replace, an
    // existing destination makes the copy fail.
    if (replace && QFileInfo::exists(destination)) QFile::remove(destination);
    QFile file(source);
    if (!file.copy(destination)) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

} // namespace

// m_tiles gets its raw pointer from the member m_activityTypes, as the parameter has been moved
// from by then. The member must therefore be declared before m_tiles, and it keeps the types alive
// for it.
KesaPublishingGenerator::KesaPublishingGenerator(std::shared_ptr<KesaDocumentPreferences> preferences,
                                                 std::shared_ptr<KesaAthlete> athlete,
                                                 std::shared_ptr<KesaActivityTypes> activityTypes,
                                                 std::shared_ptr<KesaSegments> segments)
    : m_preferences(std::move(preferences)), m_athlete(std::move(athlete)), m_activityTypes(std::move(activityTypes)),
      m_segments(std::move(segments)), m_tiles(nullptr, m_activityTypes.get(), false, 0)
{
    m_tiles.setSkipDrawingBadges(true);
}

QString KesaPublishingGenerator::defaultMapLibraryFolder() { return QStringLiteral("/usr/share/javascript/leaflet"); }

QString KesaPublishingGenerator::styleSheetResourcePath()
{
    const QString path =
        platform::resourcePath(QStringLiteral("web/") + QString::fromLatin1(KesaPublishingPage::kStyleSheetName));
    // An empty path, given when the resource is not installed, makes concludeOutput copy no style
    // sheet.
    return QFileInfo::exists(path) ? path : QString();
}

// Draws one tile with the shared controller m_tiles, for the whole activity when lap is null. The
// controller is lent to this activity for the drawing: state storage is prepared and activated
// before drawRect, and storage, lap and activity are taken back afterwards so that nothing of them
// carries over to the next tile. At scale 1.0 the size in points is also the size in pixels.
QImage KesaPublishingGenerator::tileImage(const ActivityPtr& activity, const LapMetricsPtr& lap, platform::Size size)
{
    platform::BitmapContext bitmap(size, 1.0);
    m_tiles.setActivity(activity);
    m_tiles.setLap(lap);
    m_tiles.prepareStateStorageForObject(activity.get());
    m_tiles.activateStateStorageForObject(activity.get());
    m_tiles.drawRect(bitmap.context(), platform::Rect({0, 0}, size));
    m_tiles.deactivateStateStorage();
    m_tiles.removeStateStorageForObject(activity.get());
    m_tiles.setLap(nullptr);
    m_tiles.setActivity(nullptr);
    return bitmap.takeImage();
}

KesaPublishingJob KesaPublishingGenerator::prepareOutputForActivity(const ActivityPtr& activity, const QString& folder)
{
    KesaPublishingJob job;
    // The empty job has no folder, images or page, so writeOutput does nothing with it.
    if (!activity || !m_preferences) return job;
    const KesaDocumentPublishingPreferences& settings = *m_preferences->publishingPreferences();
    const QString wanted = KesaPublishingNames::safeName(KesaPublishingNames::baseName(*activity, settings));
    // Claimed from m_names, which lives as long as the generator, so activities of one run that
    // want the same name can be told apart. An empty name is not claimed and fails below.
    const QString base = wanted.isEmpty() ? QString() : m_names.claimUnique(wanted);
    // The activity's files go into a folder of its own, named as its files are; the files every
    // page shares (style sheet, map library) stay once in the chosen folder, above it.
    const QDir dir(QDir(folder).filePath(base));
    const auto path = [&](const QString& suffix, const QString& extension) {
        return dir.filePath(KesaPublishingNames::fileName(base, suffix, extension));
    };
    const QString png = QStringLiteral("png");
    // Comes before job.folder is set: writeOutput then makes no folder and just passes on the
    // failure. With no path to report, the failure carries the activity's location and route.
    if (base.isEmpty() || !KesaPublishingNames::staysInsideFolder(folder, base)) {
        job.failures.push_back({activity->trimmedLocationAndRoute(), reasonText("Publish:Error:No safe file name")});
        return job;
    }
    job.folder = dir.path();
    if (settings.createActivityIcon())
        job.images.push_back({path(QStringLiteral("_activity"), png),
                              tileImage(activity, nullptr, CollectionActivityController::kStandardActivityItemSize)});
    if (settings.createLapIcons() && activity->laps())
        for (const LapMetricsPtr& lap : *activity->laps())
            if (lap)
                job.images.push_back({path(KesaPublishingNames::lapSuffix(lap->lapNumber()), png),
                                      tileImage(activity, lap, CollectionActivityController::kStandardLapItemSize)});
    QString chartFile;
    if (settings.createChart()) {
        const platform::Size size{double(settings.chartSizeX()), double(settings.chartSizeY())};
        QImage chart = KesaUtilities::chartImageForActivity(activity, m_athlete, *m_preferences, size, m_segments);
        // When no chart could be made, chartFile stays empty and the page is built without a
        // reference to one.
        if (!chart.isNull()) {
            chartFile = KesaPublishingNames::fileName(base, QStringLiteral("_chart"), png);
            job.images.push_back({dir.filePath(chartFile), std::move(chart)});
        }
    }
    if (settings.createHTMLFile()) {
        job.pagePath = path(QString(), QStringLiteral("html"));
        job.page = KesaPublishingPage::contentForActivity(*activity, settings, chartFile, units::currentUnitOptions());
        // The page lies one folder below the shared files: from folder/base/base.html they are
        // reached through "../".
        job.page->sharedFilesPrefix = QStringLiteral("../");
        // Once true it stays true, so a single page with a map is enough to have the library
        // copied. It is set while preparing, which is why conclusionForFolder must be called after
        // the activities are prepared.
        m_hasWrittenMap = m_hasWrittenMap || job.page->map.has_value();
    }
    return job;
}

void KesaPublishingGenerator::writeOutput(const KesaPublishingJob& job, std::vector<KesaPublishingFailure>& failures)
{
    failures.insert(failures.end(), job.failures.begin(), job.failures.end());
    if (!job.folder.isEmpty()) {
        QString reason;
        // Without the folder none of its files can be written, so one failure stands for them all.
        if (!makeActivityFolder(job.folder, &reason)) {
            failures.push_back({job.folder, reason});
            return;
        }
    }
    // A copy, because the job is const and the chart's name may have to be cleared below.
    std::optional<KesaPublishingPage::Content> page = job.page;
    for (const auto& image : job.images) {
        QString reason;
        const QByteArray bytes = pngOf(image.image);
        if (bytes.isEmpty()) reason = reasonText("Publish:Error:Image not made");
        // An empty reason means that the bytes were made; failing to write them fills it in for
        // the entry below.
        if (reason.isEmpty() && writeWhole(image.path, bytes, &reason)) continue;
        failures.push_back({image.path, reason});
        // The page refers only to a chart that was written.
        if (page && !page->chartFile.isEmpty() && QFileInfo(image.path).fileName() == page->chartFile) page->chartFile.clear();
    }
    if (!page || job.pagePath.isEmpty()) return;
    QString reason;
    // Written last, when it is known whether the chart it refers to reached the disk.
    if (!writeWhole(job.pagePath, KesaPublishingPage::xhtml(*page), &reason)) failures.push_back({job.pagePath, reason});
}

std::vector<KesaPublishingFailure> KesaPublishingGenerator::generateOutputForActivity(const ActivityPtr& activity,
                                                                                      const QString& folder)
{
    std::vector<KesaPublishingFailure> failures;
    writeOutput(prepareOutputForActivity(activity, folder), failures);
    return failures;
}

KesaPublishingGenerator::Conclusion KesaPublishingGenerator::conclusionForFolder(const QString& folder,
                                                                                 const QString& styleSheetSource) const
{
    Conclusion conclusion;
    conclusion.folder = folder;
    if (!m_preferences) return conclusion;
    const KesaDocumentPublishingPreferences& settings = *m_preferences->publishingPreferences();
    // The style sheet and the map library serve the pages alone, so without pages the conclusion
    // names neither.
    if (!settings.createHTMLFile()) return conclusion;
    if (settings.createCSSFile()) conclusion.styleSheetSource = styleSheetSource;
    conclusion.overwriteStyleSheet = settings.overwriteCSSFile();
    if (m_hasWrittenMap) conclusion.mapLibraryFolder = m_mapLibraryFolder;
    return conclusion;
}

// Copies the shared files into the chosen folder, above the activities' own folders. It works from
// the conclusion alone, where an empty source means that nothing is to be copied. The style sheet
// follows the overwrite setting, as a user may have edited it; the map library's files are
// replaced regardless of it.
void KesaPublishingGenerator::concludeOutput(const Conclusion& conclusion, std::vector<KesaPublishingFailure>& failures)
{
    const QDir dir(conclusion.folder);
    if (!conclusion.styleSheetSource.isEmpty()) {
        const QString destination = dir.filePath(QString::fromLatin1(KesaPublishingPage::kStyleSheetName));
        QString reason;
        // A style sheet kept because it is not to be overwritten is no failure.
        const bool kept = !conclusion.overwriteStyleSheet && QFileInfo(destination).exists();
        // With overwriting off, the copy is tried only when the destination is absent.
        if (!kept && !copyFile(conclusion.styleSheetSource, destination, conclusion.overwriteStyleSheet, &reason)) {
            BR_LOG("Error while copying CSS resource %s to %s: %s", qPrintable(conclusion.styleSheetSource),
                   qPrintable(destination), qPrintable(reason));
            failures.push_back({destination, reason});
        }
    }
    if (conclusion.mapLibraryFolder.isEmpty()) return;
    // Each file is checked and copied by itself, so a missing script does not keep the library's
    // style sheet from being copied.
    for (const char* name : {KesaPublishingPage::kMapScriptName, KesaPublishingPage::kMapStyleSheetName}) {
        const QString source = QDir(conclusion.mapLibraryFolder).filePath(QString::fromLatin1(name));
        const QString destination = dir.filePath(QString::fromLatin1(name));
        QString reason;
        if (!QFileInfo::exists(source)) failures.push_back({destination, reasonText("Publish:Error:Map library missing")});
        else if (!copyFile(source, destination, true, &reason)) failures.push_back({destination, reason});
    }
}
