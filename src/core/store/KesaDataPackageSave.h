#pragma once

#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/LargeBufferAllocator.h"
#include "src/core/model/TrackPoint.h"
#include "src/core/store/KesaDataPackageLayout.h"
#include "src/core/store/KesaDataPackageSummaryFile.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

class Activity;
namespace platform {
class FileWrapper;
}

// One save of a document package: what the root took when it prepared the save (KesaData::
// prepareSave, main thread), and the writing of it (write, any thread).
//
// Threads: write and treeWithChanges make the track files on the process's block helpers as well
// (platform/foundation/dispatch/BlockWorkers.h) and return when they are done. The helpers read the
// details alone (their compressed bytes, their copies of the points, or the points a save written
// before anything changes the document borrowed), never an activity; the details, the summaries and
// the files are changed and written on the calling thread only.
//
// Writing in place (the package the root last read or wrote), rolled forward by a list
// (KesaDataPackageJournal):
//   1. every changed summary and track file, "activityIds" when it changed, the small parts and
//      "core" are written under temporary names beside their places ("core" first when the save
//      starts the records' epoch, see startsTrackRecordEpoch, else last); once all are written,
//      each is flushed (the disk is waited for once for all of them, not once a file), then their
//      folders, or, for many files, the package's whole file system once (Options::
//      flushFileSystemFrom);
//   2. the list of the renames that put them into place, and of the detail files of removed
//      activities, is written, flushed and renamed into place: the save is now decided;
//   3. the renames and deletions are done (folders that deletions leave empty go too), their
//      folders flushed (or the file system, for many), the list is removed, and so are temporary
//      files that stopped saves left (found when the package was read).
// A save stopped before step 2 leaves the previous package (its temporary files are ignored and
// removed by the next save); one stopped after it is completed when the package is next opened
// (or saved). So every activity opens as exactly the previous save or exactly this one: summary
// and track together. A failing step before 2 removes what this save wrote. Only the files of
// activities the document removed are ever deleted, and nothing is written, read or deleted
// through a symbolic link (KesaDataPackageFiles). Unchanged files are not touched: a save costs
// in proportion to what changed.
//
// Writing anew (first save, save elsewhere, or a full rewrite): the whole package is built in a
// hidden sibling folder and swapped in; the previous package stays whole until the swap.
//
// Or as a tree (KesaDataPackage::documentFileWrapper): the same changes put into a copy of the package
// tree as last read or saved (or a new tree when everything is written), which the document
// writes itself; files the save did not change are the wrappers read before, so that writing the
// tree carries them over.
class KesaDataPackageSave {
public:
    // Test seams: called before each step; a non-zero errno fails the step (and the save) as an
    // error would; kStopHere stops the writing on the spot with nothing cleaned up, as a killed
    // process would. Writing in place, the flushes are steps too (only when flushing is on):
    // FlushFile names the place of a file written under its temporary name (the list's own is
    // ".saving-journal"), FlushFolder a folder ("" the package), FlushFileSystem ("") the flush of
    // the package's whole file system that stands for those of many files and folders.
    enum class Step { DetailFile, ListFile, Journal, Rename, Remove, Swap, FlushFile, FlushFolder, FlushFileSystem };
    static constexpr int kStopHere = -1;

    struct Options {
        // Flush each file before it is renamed into place and the folders after (survives a power
        // failure, not only a crash of the program).
        bool sync = true;
        // From this many files or folders to flush on, one flush of the package's file system stands
        // for theirs where it can (KesaDataPackageFiles::flushFileSystemFrom).
        size_t flushFileSystemFrom = 64;
        std::function<int(Step step, const QString& relativePath)> faultHook;
    };

    struct Detail {
        QString uniqueId;
        // The summary file, when written (a summary is written with every track): ended by the
        // writing with the record of trackDigest in the save's trackRecordEpoch.
        std::optional<KesaDataPackageSummaryFile> summary;
        // The digest of the activity's track file: given for a summary written alone (the digest of
        // the track file stored, when known); for a track written, set by the writing from it.
        std::optional<uint32_t> trackDigest;
        std::optional<KesaDataPackageSummaryFile::TrackRecord> trackRecord(int64_t epoch) const
        {
            return trackDigest ? std::optional(KesaDataPackageSummaryFile::TrackRecord{*trackDigest, epoch})
                               : std::nullopt;
        }
        std::optional<QByteArray> compressedTrack; // the compressed track, when already made
        // Else a copy of the track, compressed while writing (in large-buffer memory: a long track's
        // copy is megabytes that a first save would otherwise fault in 4 KiB at a time).
        std::optional<platform::LargeVector<TrackPoint>> track;
        // Or the activity's own points, for a save written before anything changes the document
        // (KesaDataPackage::prepareSave with TrackPoints::Borrowed).
        std::optional<std::span<const TrackPoint>> borrowedTrack;

        // Whether a track file is written for the detail.
        bool hasTrack() const { return compressedTrack || track || borrowedTrack; }
    };


    // --- What the root prepared ---
    QString path;        // the package
    bool writeAll = false; // write anew (see above)
    QStringList activityIds;
    bool writeActivityIds = false;
    std::vector<Detail> details;
    // The epoch of the summaries' records of their tracks, also written into "core" (above 0).
    int64_t trackRecordEpoch = 0;
    // This save starts the epoch (the package's "core" holds none: an older version saved it last,
    // or never this one). Written in place, it then puts "core" into place first, before any
    // summary recording the new epoch: a save stopped between a summary's rename and its track's
    // and then robbed of its list (a copy without hidden files, a temporary file deleted) leaves a
    // summary whose record counts, so the other save's track beside it is told apart even when it
    // holds as many points.
    bool startsTrackRecordEpoch = false;
    // Written anew: files taken as they are stored (tracks not loaded, summaries that could not be
    // read), as (part, id, file).
    std::vector<std::tuple<QString, QString, std::shared_ptr<platform::FileWrapper>>> carriedFiles;
    QStringList removedIds;         // their detail files go after the lists are written
    QStringList strayRelativePaths; // temporary files of stopped saves
    std::vector<std::pair<QString, QByteArray>> parts; // small parts, in order, "core" last
    // The tree the save was put into (documentFileWrapper), else null.
    std::shared_ptr<platform::FileWrapper> tree;

    // --- What the root took (main thread; for KesaDataPackage::completeSave) ---
    std::vector<std::weak_ptr<Activity>> takenSummaries;
    std::vector<std::weak_ptr<Activity>> takenTracks;
    QSet<QString> takenRemovedIds;
    QSet<QString> takenStrayPaths;
    bool tookRootDirty = false;
    bool tookRewriteRequest = false; // the request to write everything (KesaData::invalidateFileWrappers)

    // --- What the writing did ---
    int64_t tracksWritten = 0, summariesWritten = 0, tracksRemoved = 0, summariesRemoved = 0;

    // Writes the package; false with *error when a step failed (the package on disk then opens as
    // the previous save, or as this one when the list was written).
    bool write(const Options& options, platform::Error* error = nullptr);
    bool write(platform::Error* error = nullptr) { return write(Options(), error); }

    // The package tree with what was prepared put in: the base tree (the package as read or last
    // saved; null for a new one) with the changed detail files and the carried ones, the id list
    // when it changed and every small part, without the detail files of removed activities and
    // stray files and the c1/c2/c3 folders they leave empty. The base tree is not changed: the
    // folders on the way of a change are copied. Tracks are compressed here (and the summaries
    // ended). nullptr with *error when a track cannot be compressed or a name is refused.
    std::shared_ptr<platform::FileWrapper> treeWithChanges(const std::shared_ptr<platform::FileWrapper>& base,
                                                           platform::Error* error = nullptr);
    // Logs what was written and removed.
    void logCounts() const;

    // The track file's contents: the compressed track archived under "compressedTrackCache".
    static QByteArray trackFileContents(const QByteArray& compressedTrack);
    // "c1/c2/c3" of an id (its first three characters).
    static QString detailFolder(const QString& uniqueId);

private:
    struct Writer;
};
