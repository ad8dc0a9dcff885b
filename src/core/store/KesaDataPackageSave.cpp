#include "src/core/store/KesaDataPackageSave.h"

#include "platform/foundation/Compression.h"
#include "platform/foundation/FileWrapper.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"
#include "src/core/model/Activity.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <unordered_set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encodedPath(const QString& path)
{
    return QFile::encodeName(path);
}

bool packageWriteError(platform::Error* error, int err, const QString& what, const QString& path)
{
    return platform::setError(error, QString::fromLatin1(platform::kPOSIXErrorDomain), err,
                              QStringLiteral("%1 \"%2\": %3").arg(what, path, qt_error_string(err)));
}

QString detailPath(const QString& part, const QString& id)
{
    return part + QLatin1Char('/') + KesaDataPackageSave::detailFolder(id) + QLatin1Char('/') + id;
}

// The "activityIds" file.
QByteArray activityIdsContents(const QStringList& activityIds)
{
    platform::ValueArray ids;
    ids.reserve(size_t(activityIds.size()));
    for (const QString& id : activityIds) ids.emplace_back(id);
    return platform::KeyedArchiver::archivedData(platform::Value(std::move(ids)), KesaDataPackagePart::activityIds);
}

// The detail's track file contents, compressing the track when no compressed copy was taken.
std::optional<QByteArray> compressedTrackOf(const KesaDataPackageSave::Detail& detail)
{
    if (detail.compressedTrack) return detail.compressedTrack;
    if (!detail.track) return std::nullopt;
    QByteArray compressed = Activity::compressedTrackData(*detail.track, false);
    if (compressed.isEmpty()) return std::nullopt;
    return compressed;
}

bool compressionError(platform::Error* error, const QString& uniqueId)
{
    return platform::setError(error, QString::fromLatin1(platform::kCocoaErrorDomain), 512,
                              QStringLiteral("The track of activity %1 could not be compressed").arg(uniqueId));
}

// Changes to a package tree made on a copy: the root and every folder on the path of a change are
// copied before they change (sharing their other entries), so the tree the changes start from
// stays as it was. A save that fails leaves the package it would have replaced untouched, in
// memory as on disk.
class TreeEditor {
public:
    explicit TreeEditor(const platform::FileWrapperPtr& base)
        : m_root(base ? platform::FileWrapper::directoryWithFileWrappers(base->fileWrappers())
                      : platform::FileWrapper::directoryWithFileWrappers())
    {
        m_own.insert(m_root.get());
    }

    const platform::FileWrapperPtr& root() const { return m_root; }

    // Puts file at the relative path, making the folders on the way.
    bool put(const QString& relative, platform::FileWrapperPtr file, platform::Error* error)
    {
        const QStringList parts = relative.split(QLatin1Char('/'));
        const std::vector<platform::FileWrapperPtr> folders = ownFolders(parts, error);
        return !folders.empty() && folders.back()->setFileWrapper(parts.last(), std::move(file), error);
    }

    // Puts an empty folder at name unless a folder is there.
    bool ensureFolder(const QString& name, platform::Error* error)
    {
        const platform::FileWrapperPtr existing = m_root->fileWrapperNamed(name);
        return (existing && existing->isDirectory()) ||
               m_root->setFileWrapper(name, platform::FileWrapper::directoryWithFileWrappers(), error);
    }

    // Removes the file (not a folder) at the relative path, then the folders it leaves empty, up
    // to (not including) the top folder of the part. Returns whether the file was there.
    bool remove(const QString& relative)
    {
        const QStringList parts = relative.split(QLatin1Char('/'));
        platform::FileWrapperPtr folder = m_root;
        for (int i = 0; i + 1 < parts.size() && folder; ++i) {
            folder = folder->fileWrapperNamed(parts[i]);
            if (folder && !folder->isDirectory()) folder = nullptr;
        }
        const platform::FileWrapperPtr file = folder ? folder->fileWrapperNamed(parts.last()) : nullptr;
        if (!file || file->isDirectory()) return false;
        const std::vector<platform::FileWrapperPtr> folders = ownFolders(parts, nullptr);
        if (folders.empty() || !folders.back()->removeFileWrapper(file)) return false;
        for (size_t level = folders.size() - 1; level >= 2 && folders[level]->fileWrappers().empty(); --level)
            folders[level - 1]->removeFileWrapper(folders[level]);
        return true;
    }

private:
    // The root and the folders of the path (its last part is the file), each this editor's own
    // copy, made when missing; empty with *error when a folder cannot be put.
    std::vector<platform::FileWrapperPtr> ownFolders(const QStringList& parts, platform::Error* error)
    {
        std::vector<platform::FileWrapperPtr> folders{m_root};
        for (int i = 0; i + 1 < parts.size(); ++i) {
            platform::FileWrapperPtr next = folders.back()->fileWrapperNamed(parts[i]);
            if (!next || !next->isDirectory()) next = platform::FileWrapper::directoryWithFileWrappers();
            else if (!m_own.contains(next.get())) next = platform::FileWrapper::directoryWithFileWrappers(next->fileWrappers());
            if (!m_own.contains(next.get())) {
                if (!folders.back()->setFileWrapper(parts[i], next, error)) return {};
                m_own.insert(next.get());
            }
            folders.push_back(std::move(next));
        }
        return folders;
    }

    platform::FileWrapperPtr m_root;
    std::unordered_set<const platform::FileWrapper*> m_own; // folders copied or made here
};

} // namespace

QString KesaDataPackageSave::detailFolder(const QString& uniqueId)
{
    return uniqueId.mid(0, 1) + QLatin1Char('/') + uniqueId.mid(1, 1) + QLatin1Char('/') + uniqueId.mid(2, 1);
}

QByteArray KesaDataPackageSave::trackFileContents(const QByteArray& compressedTrack)
{
    platform::KeyedArchiver archiver;
    archiver.encodeObject(platform::Value(compressedTrack), u"compressedTrackCache");
    return archiver.encodedData();
}

// The writing of one save, with the folder descriptors and flushes it needs.
struct KesaDataPackageSave::Writer {
    KesaDataPackageSave& save;
    const Options& options;
    platform::Error* error;
    std::set<QString> touchedFolders; // relative folders that got a new entry (flushed at the end)

    // Runs the test seam of a step: 0 go on, an errno fail, kStopHere stop.
    int fault(Step step, const QString& relative)
    {
        return options.faultHook ? options.faultHook(step, relative) : 0;
    }

    QString absolute(const QString& relative) const { return save.path + QLatin1Char('/') + relative; }

    bool makeFolders(const QString& relativeFolder)
    {
        QString built;
        for (const QString& part : relativeFolder.split(QLatin1Char('/'))) {
            built = built.isEmpty() ? part : built + QLatin1Char('/') + part;
            const QByteArray p = encodedPath(absolute(built));
            if (::mkdir(p.constData(), 0777) == 0) {
                const int slash = built.lastIndexOf(QLatin1Char('/'));
                touchedFolders.insert(slash < 0 ? QString() : built.left(slash));
            } else if (errno != EEXIST) {
                return packageWriteError(error, errno, QStringLiteral("Could not create the folder"), absolute(built));
            }
        }
        return true;
    }

    // Writes bytes under a temporary name in the file's folder, flushes it and renames it over the
    // file. Returns false with *error, or false with *stopped set when the seam stopped here.
    bool replaceFile(Step step, const QString& relative, const QByteArray& bytes, bool* stopped)
    {
        const int injected = fault(step, relative);
        if (injected == kStopHere) {
            *stopped = true;
            return false;
        }
        const QString target = absolute(relative);
        const int slash = relative.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QString() : relative.left(slash);
        const QString name = slash < 0 ? relative : relative.mid(slash + 1);
        const QString temporary = absolute((folder.isEmpty() ? QString() : folder + QLatin1Char('/')) +
                                           QLatin1Char('.') + name + QStringLiteral(".saving-") +
                                           QString::number(QRandomGenerator::global()->generate64(), 16));
        const QByteArray tmp = encodedPath(temporary);
        if (injected != 0) return packageWriteError(error, injected, QStringLiteral("Could not write"), target);
        const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return packageWriteError(error, errno, QStringLiteral("Could not write"), target);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int err = n < 0 ? errno : ENOSPC;
                ::close(fd);
                ::unlink(tmp.constData());
                return packageWriteError(error, err, QStringLiteral("Could not write"), target);
            }
            done += n;
        }
        if ((options.sync && ::fdatasync(fd) != 0) || ::close(fd) != 0) {
            const int err = errno;
            ::unlink(tmp.constData());
            return packageWriteError(error, err, QStringLiteral("Could not write"), target);
        }
        if (::rename(tmp.constData(), encodedPath(target).constData()) != 0) {
            const int err = errno;
            ::unlink(tmp.constData());
            return packageWriteError(error, err, QStringLiteral("Could not replace"), target);
        }
        touchedFolders.insert(folder);
        return true;
    }

    bool flushFolders()
    {
        if (!options.sync) return true;
        for (const QString& folder : touchedFolders) {
            const QByteArray p = encodedPath(folder.isEmpty() ? save.path : absolute(folder));
            const int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) continue; // removed meanwhile
            const bool ok = ::fsync(fd) == 0;
            const int err = errno;
            ::close(fd);
            if (!ok) return packageWriteError(error, err, QStringLiteral("Could not flush"), QString::fromUtf8(p));
        }
        touchedFolders.clear();
        return true;
    }

    // Deletes a file if it is there and then the folders it leaves empty, up to (not including) the
    // top folder of the part. Returns whether the file was there.
    bool removeWithEmptyFolders(const QString& relative, bool* stopped)
    {
        if (fault(Step::Remove, relative) == kStopHere) {
            *stopped = true;
            return false;
        }
        if (::unlink(encodedPath(absolute(relative)).constData()) != 0) return false;
        QString folder = relative;
        for (int level = 0; level < 3; ++level) {
            folder = folder.left(folder.lastIndexOf(QLatin1Char('/')));
            if (folder.indexOf(QLatin1Char('/')) < 0) break; // the top folder of the part stays
            if (::rmdir(encodedPath(absolute(folder)).constData()) != 0) break;
        }
        return true;
    }

    bool writeInPlace()
    {
        bool stopped = false;
        // 1. Detail files.
        for (const Detail& detail : save.details) {
            const QString folder = detailFolder(detail.uniqueId);
            if (detail.summary) {
                if (!makeFolders(KesaDataPackagePart::activities + QLatin1Char('/') + folder)) return false;
                if (!replaceFile(Step::DetailFile, KesaDataPackagePart::activities + QLatin1Char('/') + folder + QLatin1Char('/') + detail.uniqueId,
                                 *detail.summary, &stopped))
                    return false;
                ++save.summariesWritten;
            }
            if (detail.compressedTrack || detail.track) {
                const std::optional<QByteArray> compressed = compressedTrackOf(detail);
                if (!compressed) return compressionError(error, detail.uniqueId);
                if (!makeFolders(KesaDataPackagePart::tracks + QLatin1Char('/') + folder)) return false;
                if (!replaceFile(Step::DetailFile, KesaDataPackagePart::tracks + QLatin1Char('/') + folder + QLatin1Char('/') + detail.uniqueId,
                                 trackFileContents(*compressed), &stopped))
                    return false;
                ++save.tracksWritten;
            }
        }
        if (!makeFolders(KesaDataPackagePart::tracks) || !makeFolders(KesaDataPackagePart::activities)) return false;
        if (!flushFolders()) return false;
        // 2. The lists, "core" last.
        if (save.writeActivityIds && !replaceFile(Step::ListFile, KesaDataPackagePart::activityIds, activityIdsContents(save.activityIds), &stopped))
            return false;
        for (const auto& [name, bytes] : save.parts)
            if (!replaceFile(Step::ListFile, name, bytes, &stopped)) return false;
        if (!flushFolders()) return false;
        // 3. Files no list names any more.
        for (const QString& id : save.removedIds) {
            const QString folder = detailFolder(id);
            if (removeWithEmptyFolders(KesaDataPackagePart::tracks + QLatin1Char('/') + folder + QLatin1Char('/') + id, &stopped)) ++save.tracksRemoved;
            if (stopped) return false;
            if (removeWithEmptyFolders(KesaDataPackagePart::activities + QLatin1Char('/') + folder + QLatin1Char('/') + id, &stopped))
                ++save.summariesRemoved;
            if (stopped) return false;
        }
        for (const QString& relative : save.strayRelativePaths) {
            removeWithEmptyFolders(relative, &stopped);
            if (stopped) return false;
        }
        return true;
    }

    bool writeAnew()
    {
        const platform::FileWrapperPtr root = save.treeWithChanges(nullptr, error);
        if (!root) return false;
        if (fault(Step::Swap, QString()) == kStopHere) return false;
        platform::FileWrapper::WriteOptions writeOptions;
        writeOptions.sync = options.sync;
        writeOptions.updateBacking = false;
        return root->write(save.path, writeOptions, error);
    }
};

bool KesaDataPackageSave::write(const Options& options, platform::Error* error)
{
    Writer writer{*this, options, error, {}};
    const bool ok = writeAll ? writer.writeAnew() : writer.writeInPlace();
    logCounts();
    return ok;
}

platform::FileWrapperPtr KesaDataPackageSave::treeWithChanges(const platform::FileWrapperPtr& base, platform::Error* error)
{
    using platform::FileWrapper;
    TreeEditor tree(base);
    for (const Detail& detail : details) {
        if (detail.summary) {
            if (!tree.put(detailPath(KesaDataPackagePart::activities, detail.uniqueId),
                          FileWrapper::regularFileWithContents(*detail.summary), error))
                return nullptr;
            ++summariesWritten;
        }
        if (detail.compressedTrack || detail.track) {
            const std::optional<QByteArray> compressed = compressedTrackOf(detail);
            if (!compressed) {
                compressionError(error, detail.uniqueId);
                return nullptr;
            }
            if (!tree.put(detailPath(KesaDataPackagePart::tracks, detail.uniqueId),
                          FileWrapper::regularFileWithContents(trackFileContents(*compressed)), error))
                return nullptr;
            ++tracksWritten;
        }
    }
    // Files taken over as they are (tracks not loaded, summaries that could not be read).
    for (const auto& [part, id, file] : carriedFiles)
        if (!tree.put(detailPath(part, id), file, error)) return nullptr;
    if (!tree.ensureFolder(KesaDataPackagePart::tracks, error) || !tree.ensureFolder(KesaDataPackagePart::activities, error))
        return nullptr;
    if (writeActivityIds &&
        !tree.put(KesaDataPackagePart::activityIds, FileWrapper::regularFileWithContents(activityIdsContents(activityIds)), error))
        return nullptr;
    for (const auto& [name, bytes] : parts)
        if (!tree.put(name, FileWrapper::regularFileWithContents(bytes), error)) return nullptr;
    for (const QString& id : removedIds) {
        if (tree.remove(detailPath(KesaDataPackagePart::tracks, id))) ++tracksRemoved;
        if (tree.remove(detailPath(KesaDataPackagePart::activities, id))) ++summariesRemoved;
    }
    for (const QString& relative : strayRelativePaths) tree.remove(relative);
    return tree.root();
}

void KesaDataPackageSave::logCounts() const
{
    BR_LOG("Wrappers: Tracks +%lld/-%lld; Summaries: +%lld/-%lld; Total: -%lld", (long long)tracksWritten,
           (long long)tracksRemoved, (long long)summariesWritten, (long long)summariesRemoved,
           (long long)removedIds.size());
}
