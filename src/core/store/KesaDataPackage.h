#pragma once

#include "platform/foundation/files/FileWrapper.h"
#include "platform/foundation/values/Error.h"
#include "src/core/model/KesaTrackFileSource.h"
#include "src/core/store/KesaDataPackageFiles.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class Activity;
class KesaActivityTypes;
class KesaAthlete;
class KesaData;
class KesaDataPackageDetailFolders;
class KesaDataPackageSave;
class KesaDataZonesDistributionIndex;
class KesaDocumentPreferences;
class KesaEquipment;
class KesaEvents;
class KesaSegments;
struct KesaDataActivityProblem;

// What the package unit needs of its root beyond the root's public face: the members a read fills
// in, the acceptance of the ids it reads, the problems it reports and the end of reading, and the
// ids of the activities removed since the last save, which a save takes. The root hands one to
// the package unit it makes; nobody else holds one.
class KesaDataPackageHost {
public:
    // The members a package's parts fill in, each left as it is when its part is absent. Only
    // while the package is read, before anyone else can reach the root.
    struct ReadMembers {
        std::vector<std::shared_ptr<Activity>>& activities;
        std::shared_ptr<KesaAthlete>& athlete;
        std::shared_ptr<KesaEquipment>& equipment;
        std::shared_ptr<KesaEvents>& events;
        std::shared_ptr<KesaSegments>& segments;
        std::shared_ptr<KesaDataZonesDistributionIndex>& zonesIndex;
        std::shared_ptr<KesaDocumentPreferences>& preferences;
        std::shared_ptr<KesaActivityTypes>& activityTypes;
    };
    virtual ReadMembers readMembers() = 0;
    // The activities whose ids are acceptable; each refused one is reported among the root's problems.
    virtual std::vector<std::shared_ptr<Activity>> acceptActivities(const std::vector<std::shared_ptr<Activity>>& activities,
                                                                    const QString& source) = 0;
    // A problem for the root's activityProblems() (id may be empty).
    virtual void noteProblem(const QString& id, const QString& description) = 0;
    // The end of reading: the root indexes its list, wires its members and starts observing.
    virtual void finishReading() = 0;
    // The ids of the activities removed since the last save: a save takes them (their files go)
    // and gives back those still removed when it fails. Main thread.
    virtual QSet<QString>& removedActivityIds() = 0;

protected:
    ~KesaDataPackageHost() = default;
};

// A document's package: reading it into a root, and saving the root into it. The layout and the
// reading are described in KesaDataPackage.cpp, how a save writes safely in place in
// KesaDataPackageSave.h.
//
// Lifetime: made and owned by its root, one per root, and never outlives it (it holds the root and
// its host by reference). The root's track coordinator, which reads the package from its worker, goes before it.
//
// Threads: a package is read on one thread (the reading thread may be any) before anyone else can
// reach the root. Saving is prepared and completed on the main thread and written on any thread
// (KesaDataPackageSave), or by the document from its tree. The path and the tree are read by the
// track coordinator's worker (trackWrapperForUniqueId, trackFileCouldNotBeRead), so they are
// replaced under the package's lock and read as snapshots; everything else: main thread only.
class KesaDataPackage {
public:
    KesaDataPackage(KesaData& document, KesaDataPackageHost& host);
    ~KesaDataPackage();
    KesaDataPackage(const KesaDataPackage&) = delete;
    KesaDataPackage& operator=(const KesaDataPackage&) = delete;

    // --- Reading ---
    // Reads a package tree; nullptr with *error (code 259) naming the parts that are missing or
    // cannot be used ("Missing package parts: ...", "Damaged package parts: name (why)"). A part at
    // the top that is a symbolic link or a folder where a file belongs cannot be used; a small part
    // that is there but does not decode opens at its defaults, reported in the root's
    // activityProblems() and its bytes kept by the saves. Summaries the id list does not name are
    // read too (reported); links inside the detail folders are reported and not followed. The list
    // of a save stopped after it was written is applied first (the tree given is not changed).
    // With postProgressNotifications, the steps are posted as
    // kKesaDataActivityDocumentLoadingProgressNotificationName.
    static std::shared_ptr<KesaData> kesaDataWithFileWrapper(const platform::FileWrapperPtr& package,
                                                             const QString& documentURL,
                                                             bool postProgressNotifications,
                                                             platform::Error* error = nullptr);
    // How a package on disk is opened. ReadWrite: a save of it that was stopped after its list was
    // written is completed on disk first, and later saves to the same path write in place. ReadOnly
    // (another program has it open, say): nothing of it is ever written or completed, and no save
    // writes in place to it (a save to its path writes the package anew).
    enum class Access { ReadWrite, ReadOnly };
    // Reads the package at path and remembers it. Opened ReadWrite, a package whose stopped save
    // cannot be completed on disk (a read-only file system, a user without write permission) is
    // opened ReadOnly. Either way a stopped save not completed on disk is completed in memory:
    // every part, summary and track is read through its list, so the document is that save whole
    // (unfinishedSave() says so).
    static std::shared_ptr<KesaData> kesaDataWithContentsOfPackage(const QString& path,
                                                                   bool postProgressNotifications,
                                                                   platform::Error* error = nullptr,
                                                                   Access access = Access::ReadWrite);
    // Whether the package was opened ReadOnly (asked for, or because it cannot be written); false
    // again once a save wrote the document somewhere. Main thread.
    bool isReadOnly() const { return m_readOnly; }
    // Why a save of the package that was stopped after its list was written is completed in memory
    // only (empty when there was none, or it was completed on disk). Main thread.
    const QString& unfinishedSave() const { return m_unfinishedSave; }

    // --- Saving to a path ---
    // Saves to path: prepareSave, write and completeSave in one (see KesaDataPackageSave).
    bool writeToPackage(const QString& path, bool writeAll = false, platform::Error* error = nullptr);
    // How a save holds the points of the tracks it compresses: a copy, so that it may be written on
    // another thread while the document changes, or the activities' own points, for a save
    // written on this thread before anything changes the document (writeToPackage and the
    // document's tree are; a copy of a long track is megabytes made only to be read once).
    enum class TrackPoints { Copied, Borrowed };
    // Main thread: takes what must be written (dirty activities, removed ids, every small part)
    // and clears those marks; edits made afterwards are marked anew for the next save.
    std::shared_ptr<KesaDataPackageSave> prepareSave(const QString& path, bool writeAll,
                                                     TrackPoints points = TrackPoints::Copied);
    // Main thread, after the save was written: on success the written package becomes the one
    // saved in place next time (or, for a tree save, the tree becomes the package read from); on
    // failure the marks taken are set again.
    void completeSave(const std::shared_ptr<KesaDataPackageSave>& save, bool success);
    // The package saved in place next time (empty when none). Main thread.
    QString packagePath() const;

    // --- The document class's save ---
    // One save: willBeginSaveOperation; documentFileWrapper (main thread, or the saving thread
    // while the main thread waits), whose tree the document writes (FileWrapper::write, which
    // carries unchanged files over by hard links); then didCompleteSaveOperationSuccessfully on
    // the main thread with whether the write succeeded. Between the two the marks of what the save
    // writes are taken (as prepareSave does): an edit made meanwhile is written by the next save,
    // and a failed save gives every mark back.
    void willBeginSaveOperation() {}
    // The package tree: the one last read or saved with this save's changes put in (a copy: that
    // one stays as it was), or a new tree with everything when rewriteEverything is set, after
    // invalidateFileWrappers, or when there is no package yet. nullptr with *error when the tree
    // cannot be made (nothing is taken then).
    platform::FileWrapperPtr documentFileWrapper(bool rewriteEverything, platform::Error* error = nullptr);
    void didCompleteSaveOperationSuccessfully(bool success);
    // The document's file moved: the package tree is read again from its new place (files keep
    // their wrappers, now backed by the files there), so the next save carries them over from
    // there. False with *error when nothing can be read there.
    bool updateRootFileWrapperFromURL(const QString& path, platform::Error* error = nullptr);
    // Whether a package is known that the next save updates (false after invalidateFileWrappers).
    bool hasFileWrapper() const;
    // The next save writes every part anew. The package read so far stays the source of files not
    // in memory (tracks never loaded, summaries that could not be read), so they are carried into
    // the new package instead of being lost.
    void invalidateFileWrappers();
    // The settings part as it would be saved now (the document saves it alone on close).
    platform::FileWrapperPtr preferencesFileWrapper() const;

    // --- What the track coordinator's worker asks (any thread) ---
    // The package's track file of the activity, or nullptr (no package, no such file, or an id
    // that cannot name a file). Safe while a save runs. A package opened ReadOnly gives a track
    // only while the activity's summary there is still the one read at open: another program that
    // saved the activity since has put a track beside it that does not belong to the summary shown
    // (it is reported instead, once). Nor is a track file given that is not the one the summary
    // records (KesaDataPackageSummaryFile): reported once, its file kept. Nor one that belongs to a
    // summary read again (storedTrack).
    platform::FileWrapperPtr trackWrapperForUniqueId(const QString& uniqueId);
    // The same, but a package opened ReadOnly from disk whose program saved the activity since
    // reads the activity's summary again with its track: when the track is the one that summary
    // records, it comes with that summary, which the activity takes as the track is installed
    // (KesaTrackFileSource::StoredTrack; KesaData::takeSummaryReadAgain). The activity then shows
    // the new pair, and a save writes that pair. Not taken, and reported, when the activity was
    // edited here since or the document was saved elsewhere. Where no such pair can be had (the
    // other program keeps saving, or saved the summary without a record of its track) the activity
    // is reported as before. Any thread; the summary is taken on the main thread.
    KesaTrackFileSource::StoredTrack storedTrack(const QString& uniqueId);
    // Noted once per activity; the file is kept.
    void trackFileCouldNotBeRead(const QString& uniqueId, const QString& why) const;
    // Whether the activity's summary in the package is still the one read when it was opened. Always
    // true but for a package opened ReadOnly from disk, which the program holding it may save at any
    // moment; a save renames the summary into place before the track, so a track read while the
    // summary is still the one read at open belongs to it. Any thread.
    bool summaryIsAsRead(const QString& uniqueId) const;
    // Moves the damaged track files noted so far to the end of problems.
    void takeTrackProblems(std::vector<KesaDataActivityProblem>& problems) const;

private:
    // A problem of the activity for the root's activityProblems(), noted once per activity unless
    // every is set. Any thread.
    void noteTrackProblem(const QString& uniqueId, const QString& text, bool every = false) const;
    // The track file read, holding the bytes checked, when its summary records its digest and it is
    // that file or when the summary records none; else nullptr with *problem saying why. Any thread.
    platform::FileWrapperPtr trackOfItsSummary(const QString& uniqueId, const platform::FileWrapperPtr& track,
                                               QString* problem) const;
    // An activity's summary read again from the package on disk, with the version of its file and
    // the digest of the track file saved with it (see storedTrack).
    struct SummaryReadAgain {
        std::shared_ptr<Activity> summary;
        KesaDataPackageFileVersion version;
        uint32_t trackDigest = 0;
        platform::FileWrapperPtr track; // the bytes checked
    };
    // Reads the activity's summary, then its track, until the track is the one the summary records,
    // a few times at most (the other program may be saving again meanwhile; nothing waits).
    // nullopt when no such pair can be had. Any thread.
    std::optional<SummaryReadAgain> readPairAgain(const QString& uniqueId) const;
    // Whether the activity's summary was read from a package on disk opened ReadOnly, which its
    // program may save at any moment (only then is a summary read again). Any thread.
    bool mayReadSummaryAgain(const QString& uniqueId) const;
    // Main thread, while a save is taken: the stored track file of an activity whose track is not
    // loaded, as a save carries it into the package it writes. In a package opened ReadOnly whose
    // program saved the activity since, the activity first takes its summary read again with that
    // track; nullptr (reported) when no whole pair can be had.
    platform::FileWrapperPtr trackToCarry(Activity& activity);
    // Main thread: the activity takes the summary read again, which becomes the one read (its
    // version and its record of the track); false (reported) when it cannot.
    bool takeSummaryReadAgain(Activity& activity, const SummaryReadAgain& again);
    // The digest of the activity's track file that its summary in the package records, if any.
    std::optional<uint32_t> storedTrackDigest(const QString& uniqueId) const;
    // Reads the root of package (a tree, or the top of the package on disk at packagePath, whose
    // detail folders are then read from the disk) and the rest into it; journalProblem, when not
    // empty, is reported among the root's problems.
    static std::shared_ptr<KesaData> readRoot(const platform::FileWrapperPtr& package, const QString& packagePath,
                                              const QString& journalProblem, const QString& documentURL,
                                              bool postProgressNotifications, platform::Error* error);
    void readPackage(const platform::FileWrapperPtr& package, const KesaDataPackageDetailFolders& details, const QString& url,
                     platform::Error* error, bool* ok);
    void decodeActivitiesFromIds(const KesaDataPackageDetailFolders& details, const QStringList& ids, int64_t additional,
                                 int64_t completed, const QString& url);
    void postLoadingProgressNotification(const QString& url, int64_t counter, int64_t total) const;
    // Takes the marks of what a save writes (see prepareSave) into a new save.
    std::shared_ptr<KesaDataPackageSave> takeSave(bool writeAll, TrackPoints points);
    // The activity's file of a package part as it is stored, or nullptr (no such file, or an id
    // that cannot name a file). From a package on disk its contents are read at once (now) or when
    // the file is used (whenNeeded: a save hard-links it when it did not change); from a package
    // held in memory it is the wrapper at the id's detail path.
    enum class DetailRead { now, whenNeeded };
    platform::FileWrapperPtr storedDetailFile(const QString& part, const QString& uniqueId, DetailRead read) const;

    KesaData& m_document;
    KesaDataPackageHost& m_host;
    bool m_postProgressNotifications = false;
    // The path and the tree are read by the track coordinator's worker: replaced under the lock and
    // read as snapshots.
    mutable std::mutex m_mutex;
    QString m_path;                             // the package saved in place next time
    platform::FileWrapperPtr m_rootFileWrapper; // the tree read or saved last (files come from it when no path is known)
    // Ids listed in the package whose summaries could not be read: kept in the list, their files
    // never removed, so that a later version can still read them.
    QStringList m_unreadableActivityIds;
    // The id list as the package holds it (read or last saved): rewritten only when it differs.
    QStringList m_packageActivityIds;
    // Temporary files of stopped saves found in the package: removed next save.
    QSet<QString> m_strayPaths; // relative to the package
    // Parts of the package that were there but could not be read (opened at their defaults), with
    // their bytes: every save keeps these beside the part (KesaDataPackagePart::damagedCopyName).
    std::vector<std::pair<QString, QByteArray>> m_damagedPartCopies;
    // Damaged track files reported by the loading threads (under the lock) until the root's
    // activityProblems() takes them, and the ids reported so far.
    mutable std::vector<KesaDataActivityProblem> m_pendingTrackProblems;
    mutable QSet<QString> m_reportedTrackIds;
    // Opened ReadOnly from disk: the version of each summary read, by id (see summaryIsAsRead).
    // Filled while reading, dropped once a save wrote the document somewhere; under the lock.
    QHash<QString, KesaDataPackageFileVersion> m_summaryVersions;
    // What each summary in the package (read, or written since) records of its track file, by id:
    // none for a summary without a record or with one of another epoch than m_trackRecordEpoch.
    // Filled while reading, replaced by each save; under the lock.
    QHash<QString, uint32_t> m_trackDigests;
    // The epoch of the records in "core" (KesaDataPackageSummaryFile), 0 when it has none: then the
    // next save starts one. Main thread (and the reading thread while reading).
    int64_t m_trackRecordEpoch = 0;
    // Set by invalidateFileWrappers: the next save writes everything (the package stays readable).
    bool m_rewriteAtNextSave = false;
    // See isReadOnly and unfinishedSave; m_listAppliedInMemory: the tree read was the package with
    // the list of a stopped save applied (kesaDataWithFileWrapper).
    bool m_readOnly = false;
    QString m_unfinishedSave;
    bool m_listAppliedInMemory = false;
    // The document's save between documentFileWrapper and didCompleteSaveOperationSuccessfully.
    std::shared_ptr<KesaDataPackageSave> m_documentSave;
};
