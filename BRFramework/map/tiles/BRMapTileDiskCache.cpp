/*
 * Maps tile numbers to files under one folder and reads, writes, deletes and trims them. The
 * object holds only the folder path: freshness and total size come from the file system at each
 * call, so copies of the object see the same state.
 */
#include "BRFramework/map/tiles/BRMapTileDiskCache.h"

#include "platform/foundation/files/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <vector>

QString BRMapTileDiskCache::folderForProvider(const QString& providerName, double resolution)
{
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (caches.isEmpty() || providerName.isEmpty()) return QString();
    // Both resolutions use the same z/x/y numbers, so the suffix keeps their files apart: 2 gives
    // "name@2x", 1 the bare name.
    const QString name = resolution > 1 ? providerName + QStringLiteral("@%1x").arg(qRound(resolution)) : providerName;
    return caches + QStringLiteral("/BRMap/") + name;
}

QString BRMapTileDiskCache::pathForTile(long z, long x, long y) const
{
    return QStringLiteral("%1/%2/%3/%4.png").arg(m_folder).arg(z).arg(x).arg(y);
}

std::optional<QByteArray> BRMapTileDiskCache::read(long z, long x, long y) const
{
    if (!isEnabled()) return std::nullopt;
    const QString path = pathForTile(z, x, y);
    const QFileInfo info(path);
    if (!info.isFile()) return std::nullopt;
    const double ageDays = double(info.lastModified().msecsTo(QDateTime::currentDateTimeUtc())) / 86400000.0;
    // An age of 43200000 ms makes 0.5 days and passes. A file dated ahead has a negative age, and
    // msecsTo gives 0 for an invalid date, so both are refused.
    if (!(ageDays > 0.0 && ageDays <= kMaximumAgeDays)) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

bool BRMapTileDiskCache::write(long z, long x, long y, const QByteArray& bytes) const
{
    if (!isEnabled()) return false;
    const QString path = pathForTile(z, x, y);
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    return platform::writeFileAtomically(path, bytes);
}

bool BRMapTileDiskCache::removeAll() const
{
    // QDir takes an empty path as the working directory, so without this check removeRecursively
    // would run there.
    if (!isEnabled()) return true;
    QDir folder(m_folder);
    return !folder.exists() || folder.removeRecursively();
}

int BRMapTileDiskCache::trimToSize(int64_t byteLimit) const
{
    if (!isEnabled() || byteLimit <= 0) return 0;
    struct Entry {
        QDateTime modified;
        int64_t size;
        QString path;
    };
    std::vector<Entry> entries;
    int64_t total = 0;
    QDirIterator it(m_folder, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        entries.push_back({info.lastModified(), info.size(), info.filePath()});
        total += info.size();
    }
    if (total <= byteLimit) return 0;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.modified < b.modified; });
    int removed = 0;
    for (const Entry& entry : entries) {
        // With sizes 40, 30 and 50, oldest first, and a limit of 90, the total of 120 drops to 80
        // after one removal and the loop stops.
        if (total <= byteLimit) break;
        if (QFile::remove(entry.path)) {
            total -= entry.size;
            ++removed;
        }
    }
    return removed;
}
