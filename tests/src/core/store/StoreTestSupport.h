#pragma once

// Small documents for the store tests: activities with short tracks, and what a package folder
// holds on disk.

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/model/Activity.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataActivityProblems.h"
#include "src/core/store/KesaDataPackageFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <map>
#include <sys/stat.h>

namespace storetest {

// While it lives, the store takes the file system of every package for one that a single flush of
// the whole of it (syncfs) makes durable, as the common local ones are: a test of that way of
// flushing runs wherever its temporary folder lies. The store's system calls are process-wide.
class FileSystemFlushesWhole {
public:
    FileSystemFlushesWhole()
    {
        KesaDataPackageFiles::systemCalls().flushesWhole = [](int) { return true; };
    }
    ~FileSystemFlushesWhole() { KesaDataPackageFiles::systemCalls().flushesWhole = m_saved; }
    FileSystemFlushesWhole(const FileSystemFlushesWhole&) = delete;
    FileSystemFlushesWhole& operator=(const FileSystemFlushesWhole&) = delete;

private:
    bool (*m_saved)(int) = KesaDataPackageFiles::systemCalls().flushesWhole;
};

inline TrackPointVector shortTrack(int count, double start = 700000000.0)
{
    TrackPointVector track;
    for (int i = 0; i < count; ++i)
        track.push_back(TrackPoint::initWithGPSTime(platform::Date(start + i), i, 47.0 + i * 1e-4, 8.0 + i * 1e-4, 400,
                                                    i * 5.0, 5.0, 20.0, 120 + i % 10, 80, 200));
    return track;
}

// An activity with `points` track points (none: a hand-entered one) and a distance and duration.
inline ActivityPtr makeActivity(int points, double startDate = 700000000.0)
{
    ActivityPtr activity = points > 0 ? Activity::activityWithTrack(shortTrack(points, startDate)) : Activity::activity();
    activity->setDate(platform::Date(startDate));
    activity->setDistance(1000.0);
    activity->setDuration(500.0);
    return activity;
}

// Every file below the folder, as sorted relative paths.
inline QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

inline QStringList foldersBelow(const QString& folder)
{
    QStringList folders;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) folders.append(QDir(folder).relativeFilePath(it.next()));
    folders.sort();
    return folders;
}

// What identifies one version of a file: a file replaced by a save gets another inode.
inline std::pair<qint64, qint64> fileIdentity(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {-1, -1};
    return {qint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

inline std::map<QString, std::pair<qint64, qint64>> identities(const QString& folder)
{
    std::map<QString, std::pair<qint64, qint64>> result;
    for (const QString& file : filesBelow(folder)) result[file] = fileIdentity(folder + QLatin1Char('/') + file);
    return result;
}

// Whether the document lists a problem of the activity.
inline bool reported(const KesaData& data, const QString& id)
{
    for (const KesaDataActivityProblem& problem : data.activityProblems())
        if (problem.activityId == id) return true;
    return false;
}

inline QString detailPath(const QString& part, const QString& id)
{
    return part + QLatin1Char('/') + id.left(1) + QLatin1Char('/') + id.mid(1, 1) + QLatin1Char('/') + id.mid(2, 1) +
           QLatin1Char('/') + id;
}

// Replaces the one occurrence of a text in a stored file by another of the same length: an older
// or damaged form of a part that no writer of the program makes any more. False when the text is
// not there exactly once or the file cannot be rewritten.
inline bool replaceOnceInFile(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QFile file(path);
    if (from.size() != to.size() || !file.open(QIODevice::ReadWrite)) return false;
    QByteArray bytes = file.readAll();
    if (bytes.count(from) != 1) return false;
    bytes.replace(from, to);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// The package's "core" as an older version writes it: the document's archive alone, without the
// epoch of the summaries' records of their tracks.
inline void writeCoreAsAnOlderVersion(const QString& package)
{
    const QString core = package + QStringLiteral("/core");
    QFile file(core);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(core);
    platform::KeyedUnarchiver coder(file.readAll());
    const platform::Value document = coder.decodeObjectOfClasses({"KesaData"}, u"core");
    ASSERT_FALSE(coder.hasFailed());
    testsupport::writeFile(core, platform::KeyedArchiver::archivedData(document, u"core"));
}

// The activity's summary file as an older version writes it: the summary archive alone, recording
// no track file.
inline void writeSummaryAsAnOlderVersion(const QString& package, const QString& id)
{
    const QString path = package + QLatin1Char('/') + detailPath(QStringLiteral("activities"), id);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    const ActivityPtr activity = Activity::activityFromArchive(file.readAll());
    ASSERT_TRUE(activity) << qPrintable(path);
    testsupport::writeFile(path, Activity::archivedSummary(activity));
}

inline QStringList idsOf(const KesaData& data)
{
    QStringList ids;
    for (const ActivityPtr& a : data.activities()) ids.append(a->uniqueId());
    return ids;
}

} // namespace storetest
