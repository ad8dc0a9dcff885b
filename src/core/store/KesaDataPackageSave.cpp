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

    std::optional<QByteArray> compressedTrackOf(const Detail& detail)
    {
        if (detail.compressedTrack) return detail.compressedTrack;
        if (!detail.track) return std::nullopt;
        QByteArray compressed = Activity::compressedTrackData(*detail.track, false);
        if (compressed.isEmpty()) return std::nullopt;
        return compressed;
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
                if (!compressed || compressed->isEmpty())
                    return platform::setError(error, QString::fromLatin1(platform::kCocoaErrorDomain), 512,
                                              QStringLiteral("The track of activity %1 could not be compressed").arg(detail.uniqueId));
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
        if (save.writeActivityIds && !replaceFile(Step::ListFile, KesaDataPackagePart::activityIds, activityIdsContents(), &stopped))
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

    QByteArray activityIdsContents() const
    {
        platform::ValueArray ids;
        ids.reserve(size_t(save.activityIds.size()));
        for (const QString& id : save.activityIds) ids.emplace_back(id);
        return platform::KeyedArchiver::archivedData(platform::Value(std::move(ids)), u"activityIds");
    }

    bool writeAnew()
    {
        using platform::FileWrapper;
        auto root = FileWrapper::directoryWithFileWrappers();
        // Puts file at the relative path below root, making the folders on the way.
        const auto put = [&](const QString& relative, platform::FileWrapperPtr file) {
            const QStringList parts = relative.split(QLatin1Char('/'));
            platform::FileWrapperPtr folder = root;
            for (int i = 0; i + 1 < parts.size(); ++i) {
                platform::FileWrapperPtr next = folder->fileWrapperNamed(parts[i]);
                if (!next) {
                    next = FileWrapper::directoryWithFileWrappers();
                    if (!folder->setFileWrapper(parts[i], next, error)) return false;
                }
                folder = next;
            }
            return folder->setFileWrapper(parts.last(), std::move(file), error);
        };
        const auto detailPath = [](const QString& part, const QString& id) {
            return part + QLatin1Char('/') + detailFolder(id) + QLatin1Char('/') + id;
        };
        for (const Detail& detail : save.details) {
            if (detail.summary) {
                if (!put(detailPath(KesaDataPackagePart::activities, detail.uniqueId),
                         FileWrapper::regularFileWithContents(*detail.summary)))
                    return false;
                ++save.summariesWritten;
            }
            if (detail.compressedTrack || detail.track) {
                const std::optional<QByteArray> compressed = compressedTrackOf(detail);
                if (!compressed || compressed->isEmpty()) continue;
                if (!put(detailPath(KesaDataPackagePart::tracks, detail.uniqueId),
                         FileWrapper::regularFileWithContents(trackFileContents(*compressed))))
                    return false;
                ++save.tracksWritten;
            }
        }
        // Files taken over as they are (tracks not loaded, summaries that could not be read).
        for (const auto& [part, id, file] : save.carriedFiles)
            if (!put(detailPath(part, id), file)) return false;
        for (const QString& folder : {KesaDataPackagePart::tracks, KesaDataPackagePart::activities})
            if (!root->fileWrapperNamed(folder)) root->setFileWrapper(folder, FileWrapper::directoryWithFileWrappers());
        root->setFileWrapper(KesaDataPackagePart::activityIds, FileWrapper::regularFileWithContents(activityIdsContents()));
        for (const auto& [name, bytes] : save.parts) root->setFileWrapper(name, FileWrapper::regularFileWithContents(bytes));
        if (fault(Step::Swap, QString()) == kStopHere) return false;
        FileWrapper::WriteOptions writeOptions;
        writeOptions.sync = options.sync;
        writeOptions.updateBacking = false;
        return root->write(save.path, writeOptions, error);
    }
};

bool KesaDataPackageSave::write(const Options& options, platform::Error* error)
{
    Writer writer{*this, options, error, {}};
    const bool ok = writeAll ? writer.writeAnew() : writer.writeInPlace();
    BR_LOG("Wrappers: Tracks +%lld/-%lld; Summaries: +%lld/-%lld; Total: -%lld", (long long)tracksWritten,
           (long long)tracksRemoved, (long long)summariesWritten, (long long)summariesRemoved,
           (long long)removedIds.size());
    return ok;
}
