#include "src/core/store/KesaDataPackageSave.h"

#include "platform/foundation/dispatch/BlockWorkers.h"
#include "platform/foundation/values/Compression.h"
#include "platform/foundation/files/FileWrapper.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/DebugLog.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/values/Value.h"
#include "src/core/model/Activity.h"
#include "src/core/store/KesaDataPackageFiles.h"
#include "src/core/store/KesaDataPackageJournal.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <unordered_set>

// Named, not anonymous: the saving thread's closures (inside the class's own functions) hold them.
namespace packagesave_detail {
// A detail's track file as it is written, with the digest of exactly those bytes (the record its
// summary keeps of it).
struct TrackFile {
    QByteArray bytes;
    uint32_t digest = 0;
};
} // namespace packagesave_detail

namespace {

using packagesave_detail::TrackFile;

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

// The detail's track file, compressing the track when no compressed copy was taken; nullopt when
// it cannot be compressed. Reads the detail alone (its own copy of the track, or the points it
// borrowed for a save written before anything changes them), never the activity: the save runs it
// on the block helpers.
std::optional<TrackFile> trackFileOf(const KesaDataPackageSave::Detail& detail)
{
    std::optional<TrackFile> file;
    if (detail.compressedTrack) {
        file.emplace(TrackFile{KesaDataPackageSave::trackFileContents(*detail.compressedTrack)});
    } else if (detail.track || detail.borrowedTrack) {
        // The compressed track goes into the file straight from the compressor's buffer.
        const std::span<const TrackPoint> points =
            detail.track ? std::span<const TrackPoint>(*detail.track) : *detail.borrowedTrack;
        Activity::withCompressedTrack(points, false, [&file](const char* bytes, size_t size) {
            file.emplace(
                TrackFile{KesaDataPackageSave::trackFileContents(QByteArray::fromRawData(bytes, qsizetype(size)))});
        });
    }
    if (file) file->digest = KesaDataPackageSummaryFile::trackDigest(file->bytes);
    return file;
}

bool compressionError(platform::Error* error, const QString& uniqueId)
{
    return platform::setError(error, QString::fromLatin1(platform::kCocoaErrorDomain), 512,
                              QStringLiteral("The track of activity %1 could not be compressed").arg(uniqueId));
}

// Takes the detail's track file made for it (when it has a track): its digest becomes the record
// the summary is ended with. False with *error when the track could not be compressed.
bool takeTrackFile(KesaDataPackageSave::Detail& detail, const std::optional<TrackFile>& track, platform::Error* error)
{
    if (!detail.hasTrack()) return true;
    if (!track) return compressionError(error, detail.uniqueId);
    detail.trackDigest = track->digest;
    return true;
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
    // The compressed track is nearly all of the file: the file is made in one buffer with room for
    // it and the few small objects around it, the track's bytes copied once (the writer passes
    // large data straight on when streaming).
    constexpr qsizetype kRoomBeside = 4096;
    QByteArray file;
    file.reserve(compressedTrack.size() + kRoomBeside);
    platform::KeyedArchiver archiver;
    archiver.streamTo([&file](const char* data, size_t size) { file.append(data, qsizetype(size)); });
    archiver.encodeObject(platform::Value(compressedTrack), u"compressedTrackCache");
    archiver.finishStreaming();
    return file;
}

// The writing of one save.
struct KesaDataPackageSave::Writer {
    KesaDataPackageSave& save;
    const Options& options;
    platform::Error* error;

    // Runs the test seam of a step: 0 go on, an errno fail, kStopHere stop.
    int fault(Step step, const QString& relative)
    {
        return options.faultHook ? options.faultHook(step, relative) : 0;
    }

    bool writeInPlace()
    {
        KesaDataPackageFiles files(save.path);
        if (!files.valid()) {
            if (error) *error = files.error();
            return false;
        }
        files.flushFileSystemFrom = options.flushFileSystemFrom;
        if (options.faultHook)
            files.flushHook = [this](KesaDataPackageFiles::FlushKind kind, const QString& relative) {
                using Kind = KesaDataPackageFiles::FlushKind;
                const int answer = fault(kind == Kind::File     ? Step::FlushFile
                                         : kind == Kind::Folder ? Step::FlushFolder
                                                                : Step::FlushFileSystem,
                                         relative);
                return answer == kStopHere ? KesaDataPackageFiles::kStopFlush : answer;
            };
        // A list left by a save stopped after it (the package was not opened since): finished first,
        // so this save's list does not replace it. (One that cannot be used is replaced.)
        if (files.kindAt(KesaDataPackageJournal::kFileName) != 0) {
            QString problem;
            if (!KesaDataPackageJournal::completeInterruptedSave(save.path, &problem))
                return platform::setError(error, QString::fromLatin1(platform::kCocoaErrorDomain), 512, problem);
        }
        KesaDataPackageJournal journal;
        bool stopped = false;
        // 1. Every new file under a temporary name, then each flushed: the disk is waited for once
        // for all of them, not once a file.
        const auto stage = [&](Step step, const QString& relative, const QByteArray& bytes) {
            const int injected = fault(step, relative);
            if (injected == kStopHere) {
                stopped = true;
                return false;
            }
            if (injected != 0) return packageWriteError(error, injected, QStringLiteral("Could not write"), save.path + QLatin1Char('/') + relative);
            const std::optional<QString> temporary = files.writeTemporary(
                relative, bytes, options.sync ? KesaDataPackageFiles::Flush::Later : KesaDataPackageFiles::Flush::None,
                error);
            if (!temporary) return false;
            journal.renames.push_back({*temporary, relative});
            return true;
        };
        // The details in document order, each summary before its track (a reader that finds the
        // summary as read before knows the track beside it is its own). The track files are made on
        // the block helpers meanwhile, from the details alone; the details themselves are changed
        // on this thread only. The helpers run at most kDetailsAhead details ahead of the writing,
        // so the track files made and not yet written stay few (a save of thousands of new tracks
        // does not hold all their files in memory at once).
        const auto stageDetails = [&]() {
            bool ok = true;
            std::atomic<bool> failed{false}; // the helpers make no more
            std::vector<std::optional<TrackFile>> trackFiles(save.details.size());
            const auto make = [&](size_t k) {
                if (!failed.load(std::memory_order_relaxed) && save.details[k].hasTrack())
                    trackFiles[k] = trackFileOf(save.details[k]);
            };
            const auto write = [&](size_t k) {
                Detail& detail = save.details[k];
                const std::optional<TrackFile> track = std::exchange(trackFiles[k], std::nullopt);
                if (!ok) return;
                ok = takeTrackFile(detail, track, error);
                if (ok && detail.summary) {
                    ok = stage(Step::DetailFile, detailPath(KesaDataPackagePart::activities, detail.uniqueId),
                               detail.summary->finish(detail.trackRecord(save.trackRecordEpoch)));
                    save.summariesWritten += ok;
                }
                if (ok && track) {
                    ok =
                        stage(Step::DetailFile, detailPath(KesaDataPackagePart::tracks, detail.uniqueId), track->bytes);
                    save.tracksWritten += ok;
                }
                if (!ok) failed.store(true, std::memory_order_relaxed);
            };
            constexpr size_t kDetailsAhead = 32;
            for (size_t first = 0; ok && first < save.details.size(); first += kDetailsAhead)
                platform::runBlocksOnHelpersInOrder(
                    std::min(kDetailsAhead, save.details.size() - first), platform::blockHelpersAtMost(),
                    [&](size_t k) { make(first + k); }, [&](size_t k) { write(first + k); });
            return ok;
        };
        const auto isCoreFirst = [&](const QString& name) {
            return save.startsTrackRecordEpoch && name == KesaDataPackagePart::core;
        };
        const auto staged = [&]() {
            for (const auto& [name, bytes] : save.parts)
                if (isCoreFirst(name) && !stage(Step::ListFile, name, bytes)) return false;
            if (!stageDetails()) return false;
            if (save.writeActivityIds &&
                !stage(Step::ListFile, KesaDataPackagePart::activityIds, activityIdsContents(save.activityIds)))
                return false;
            for (const auto& [name, bytes] : save.parts)
                if (!isCoreFirst(name) && !stage(Step::ListFile, name, bytes)) return false;
            if (!options.sync) return files.flushFolders(false, error);
            std::vector<KesaDataPackageFiles::Written> written;
            written.reserve(journal.renames.size());
            for (const KesaDataPackageJournal::Rename& rename : journal.renames)
                written.push_back({rename.from, rename.to});
            return files.flushWritten(written, error);
        }();
        if (!staged) {
            if (!stopped && !files.stopped())
                for (const KesaDataPackageJournal::Rename& rename : journal.renames) files.removeRegularFile(rename.from);
            return false;
        }
        // 2. The list of what follows, flushed and renamed into place: from here on the save is done,
        // by this writer or by whoever opens the package next.
        for (const QString& id : save.removedIds)
            for (const QString& part : {KesaDataPackagePart::tracks, KesaDataPackagePart::activities})
                if (files.kindAt(detailPath(part, id)) == 'f') journal.removals.append(detailPath(part, id));
        const int injected = fault(Step::Journal, KesaDataPackageJournal::kFileName);
        if (injected == kStopHere) return false;
        const std::optional<QString> list =
            injected != 0
                ? std::nullopt
                : files.writeTemporary(
                      KesaDataPackageJournal::kFileName, journal.encoded(),
                      options.sync ? KesaDataPackageFiles::Flush::Now : KesaDataPackageFiles::Flush::None, error);
        const bool listed = list && files.rename(*list, KesaDataPackageJournal::kFileName, error);
        if (!listed || !files.flushFolders(options.sync, error)) {
            if (files.stopped()) return false;
            if (injected != 0) packageWriteError(error, injected, QStringLiteral("Could not write"), save.path + QLatin1Char('/') + KesaDataPackageJournal::kFileName);
            // A list in place whose folder could not be flushed goes first: left, it would delete the
            // removed activities' files beside the previous id list when the package is next opened.
            if (listed) files.removeRegularFile(KesaDataPackageJournal::kFileName);
            else if (list) files.removeRegularFile(*list);
            for (const KesaDataPackageJournal::Rename& rename : journal.renames) files.removeRegularFile(rename.from);
            return false;
        }
        // 3. The renames and deletions, then the list goes.
        for (const KesaDataPackageJournal::Rename& rename : journal.renames) {
            if (fault(Step::Rename, rename.to) == kStopHere) return false;
            if (!files.rename(rename.from, rename.to, error)) return false;
        }
        for (const QString& removal : journal.removals) {
            if (fault(Step::Remove, removal) == kStopHere) return false;
            if (!files.removeRegularFile(removal)) continue;
            files.removeEmptyFoldersAbove(removal);
            if (removal.startsWith(KesaDataPackagePart::tracks + QLatin1Char('/'))) ++save.tracksRemoved;
            else ++save.summariesRemoved;
        }
        if (!files.flushFolders(options.sync, error)) return false;
        if (fault(Step::Remove, KesaDataPackageJournal::kFileName) == kStopHere) return false;
        files.removeRegularFile(KesaDataPackageJournal::kFileName);
        // 4. Leftovers of stopped saves (temporary files only).
        for (const QString& relative : save.strayRelativePaths) {
            if (fault(Step::Remove, relative) == kStopHere) return false;
            if (files.removeRegularFile(relative)) files.removeEmptyFoldersAbove(relative);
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
    Writer writer{*this, options, error};
    const bool ok = writeAll ? writer.writeAnew() : writer.writeInPlace();
    logCounts();
    return ok;
}

platform::FileWrapperPtr KesaDataPackageSave::treeWithChanges(const platform::FileWrapperPtr& base, platform::Error* error)
{
    using platform::FileWrapper;
    TreeEditor tree(base);
    // The tree holds every file: the track files are made first, on the block helpers too.
    std::vector<std::optional<TrackFile>> trackFiles(details.size());
    platform::runBlocksOnHelpers(details.size(), platform::blockHelpersAtMost(), [&](size_t k) {
        if (details[k].hasTrack()) trackFiles[k] = trackFileOf(details[k]);
    });
    for (size_t k = 0; k < details.size(); ++k) {
        Detail& detail = details[k];
        const std::optional<TrackFile> track = std::exchange(trackFiles[k], std::nullopt);
        if (!takeTrackFile(detail, track, error)) return nullptr;
        if (detail.summary) {
            if (!tree.put(
                    detailPath(KesaDataPackagePart::activities, detail.uniqueId),
                    FileWrapper::regularFileWithContents(detail.summary->finish(detail.trackRecord(trackRecordEpoch))),
                    error))
                return nullptr;
            ++summariesWritten;
        }
        if (track) {
            if (!tree.put(detailPath(KesaDataPackagePart::tracks, detail.uniqueId),
                          FileWrapper::regularFileWithContents(track->bytes), error))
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
    BR_DEBUG_LOG("Wrappers: Tracks +%lld/-%lld; Summaries: +%lld/-%lld; Total: -%lld", (long long)tracksWritten,
           (long long)tracksRemoved, (long long)summariesWritten, (long long)summariesRemoved,
           (long long)removedIds.size());
}
