// The document package: reading it into a root and saving the root into it (the root's own
// archive, "core", is the root's: KesaData.cpp).
//
// Layout (every file a keyed archive, binary property list, under the key named):
//   "core"                   the root ("core")
//   "activityIds"            the activities' unique ids in document order ("activityIds")
//   "activities"/c1/c2/c3/id one activity's summary ("activity")
//   "tracks"/c1/c2/c3/id     one activity's compressed track ("compressedTrackCache")
//   "athlete", "equipment", "events", "segments", "zdindex", "preferences" (keys = file names)
// c1, c2 and c3 are the first three characters of the id. How a save writes this safely in place
// is described in KesaDataPackageSave.h.

#include "src/core/store/KesaDataPackage.h"

#include "BRFramework/BRArchivedFileWrappers.h"
#include "platform/foundation/values/ArchiveDecoding.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/values/ProcessMemory.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/Processors.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaDataTrackCoordinator.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataPackageDetailFolders.h"
#include "src/core/store/KesaDataPackageFiles.h"
#include "src/core/store/KesaDataPackageJournal.h"
#include "src/core/store/KesaDataPackageSave.h"
#include "src/core/store/KesaDataPackageSummaryFile.h"
#include "src/core/store/KesaDataZonesDistributionIndex.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/collections/KesaEvents.h"
#include "src/core/store/collections/KesaSegments.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The cocoa code of a file that is corrupt.
constexpr long long kFileReadCorruptFileError = 259;


// Why a part at the top of the package cannot be used as the file it should be, or an empty text.
QString partKindProblem(const platform::FileWrapperPtr& entry)
{
    if (entry->isSymbolicLink()) return QStringLiteral("a symbolic link, which the document does not follow");
    if (entry->isDirectory()) return QStringLiteral("a folder");
    return QString();
}

// A part at the top of the package, read: the object, or null with *problem empty (missing) or
// saying why it is damaged, and *bytes the damaged file's contents when it is a file.
template <class T>
std::shared_ptr<T> decodePart(const platform::FileWrapperPtr& folder, const QString& name, const char* cls, QString* problem,
                              std::optional<QByteArray>* bytes = nullptr)
{
    problem->clear();
    const platform::FileWrapperPtr entry = folder->fileWrapperNamed(name);
    if (!entry) return nullptr;
    if (*problem = partKindProblem(entry); !problem->isEmpty()) return nullptr;
    platform::Error error;
    std::shared_ptr<T> object = objectByDecodingArchiveInFileWrapper(entry, name, {cls}, &error).toObject<T>();
    if (!object) {
        *problem = error.text.isEmpty() ? QStringLiteral("it holds no %1").arg(name) : error.text;
        if (bytes) *bytes = entry->regularFileContents();
    }
    return object;
}

QByteArray archivedPart(const platform::ObjectPtr& object, const QString& key)
{
    return platform::KeyedArchiver::archivedData(platform::Value(object), key);
}

void logAbsentDetailWrapper(const QString& part, const QString& uniqueId)
{
    BR_LOG("Warning: No %s wrapper found for activity %s", qPrintable(part), qPrintable(uniqueId));
}

// Whether the id has a track file in the package being read; a missing one is logged.
bool hasTrackFile(const KesaDataPackageDetailFolders& details, const QString& uniqueId)
{
    const auto entry = details.entryOf(KesaDataPackagePart::tracks, uniqueId);
    if (entry == KesaDataPackageDetailFolders::Entry::Absent) logAbsentDetailWrapper(KesaDataPackagePart::tracks, uniqueId);
    return entry == KesaDataPackageDetailFolders::Entry::RegularFile;
}

platform::FileWrapperPtr detailWrapper(const platform::FileWrapperPtr& folder, const QString& uniqueId)
{
    bool absent = false;
    platform::FileWrapperPtr wrapper = folder ? KesaDataPackageDetailFolders::treeFileOf(folder, uniqueId, &absent) : nullptr;
    if (absent) logAbsentDetailWrapper(folder->filename(), uniqueId);
    return wrapper;
}

// The last component of a relative path ("name" of "c1/c2/c3/name"). QString::section splits the
// whole text first: some 2,000 instructions a path, for each of a large document's 20,000 files.
QString fileNameOf(const QString& relative)
{
    return relative.mid(relative.lastIndexOf(QLatin1Char('/')) + 1);
}

// Whether relative ("c1/c2/c3/name") is the detail path of a valid activity id.
bool isDetailPathOfId(const QString& relative)
{
    const QString name = fileNameOf(relative);
    return KesaDataActivityProblems::isAcceptableActivityId(name) && relative == KesaDataPackageSave::detailFolder(name) + QLatin1Char('/') + name;
}

// Finds, reads and decodes the summaries of a list of ids on up to eight threads (the caller's among
// them), taking them in list order; the caller asks for the results in list order as well.
// Decoding a summary touches only its slot, the new activity and the thread-safe archive class
// registry, so the caller can note the results it has while later ones are decoded. The helper
// threads start with the decoder and are joined by its destructor, after every summary is done.
class SummaryDecoder {
public:
    struct Slot {
        bool isFile = false; // the id's summary is a regular file
        bool absent = false; // a folder or the file of the id is missing
        ActivityPtr activity;
        platform::Error error;
        std::optional<KesaDataPackageFileVersion> version;                  // of a summary read from the disk
        std::optional<KesaDataPackageSummaryFile::TrackRecord> trackRecord; // of its track file
        std::atomic<bool> done{false};
    };

    SummaryDecoder(const KesaDataPackageDetailFolders& folders, const QStringList& ids)
        : m_folders(folders), m_ids(ids), m_slots(size_t(ids.size()))
    {
        const size_t count = m_slots.size();
        const size_t threads = count < 32 ? 1 : std::min<size_t>(8, platform::usableProcessors());
        for (size_t t = 1; t < threads; ++t)
            m_helpers.emplace_back([this] {
                while (decodeNext()) {
                }
            });
    }
    ~SummaryDecoder()
    {
        for (std::thread& helper : m_helpers) helper.join();
    }
    SummaryDecoder(const SummaryDecoder&) = delete;
    SummaryDecoder& operator=(const SummaryDecoder&) = delete;

    // The slot of entry k once it is done: while it is not, this thread decodes the next entry no
    // thread has taken, and when none is left it waits for the thread that has k.
    Slot& result(size_t k)
    {
        Slot& slot = m_slots[k];
        while (!slot.done.load(std::memory_order_acquire))
            if (!decodeNext()) slot.done.wait(false, std::memory_order_acquire);
        return slot;
    }

private:
    bool decodeNext()
    {
        const size_t i = m_next.fetch_add(1);
        if (i >= m_slots.size()) return false;
        Slot& slot = m_slots[i];
        const QString& id = m_ids[qsizetype(i)];
        if (KesaDataActivityProblems::isAcceptableActivityId(id)) {
            const auto entry = m_folders.entryOf(KesaDataPackagePart::activities, id);
            slot.isFile = entry == KesaDataPackageDetailFolders::Entry::RegularFile;
            slot.absent = entry == KesaDataPackageDetailFolders::Entry::Absent;
        }
        if (slot.isFile) {
            const std::optional<QByteArray> bytes =
                m_folders.read(KesaDataPackagePart::activities, id, &slot.error, &slot.version);
            if (bytes) {
                KesaDataPackageSummaryFile::Read read = KesaDataPackageSummaryFile::read(*bytes, &slot.error);
                slot.activity = std::move(read.activity);
                slot.trackRecord = read.record;
            }
        }
        slot.done.store(true, std::memory_order_release);
        slot.done.notify_all();
        return true;
    }

    const KesaDataPackageDetailFolders& m_folders;
    const QStringList& m_ids;
    std::vector<Slot> m_slots;
    std::atomic<size_t> m_next{0};
    std::vector<std::thread> m_helpers; // last: started once the rest is set up
};

} // namespace

KesaDataPackage::KesaDataPackage(KesaData& document, KesaDataPackageHost& host) : m_document(document), m_host(host) {}

KesaDataPackage::~KesaDataPackage() = default;

// ---------------------------------------------------------------------------------------------
// Reading

void KesaDataPackage::postLoadingProgressNotification(const QString& url, int64_t counter, int64_t total) const
{
    if (!m_postProgressNotifications) return;
    platform::ValueDictionary info;
    // The URL comes first: without one the notification carries nothing.
    if (!url.isNull()) {
        info.insert(kKesaDataActivityDocumentLoadingProgressURLKeyName, url);
        info.insert(kKesaDataActivityDocumentLoadingProgressTotalActivitiesKeyName, platform::Value(total));
        info.insert(kKesaDataActivityDocumentLoadingProgressCounterKeyName, platform::Value(counter));
    }
    platform::NotificationCenter::defaultCenter().post(kKesaDataActivityDocumentLoadingProgressNotificationName, nullptr,
                                                       info);
}

namespace {

bool packageError(platform::Error* error, const QString& text)
{
    return platform::setError(error, QString::fromLatin1(platform::kCocoaErrorDomain), kFileReadCorruptFileError, text);
}

} // namespace

std::shared_ptr<KesaData> KesaDataPackage::kesaDataWithFileWrapper(const platform::FileWrapperPtr& folder,
                                                            const QString& documentURL, bool postProgressNotifications,
                                                            platform::Error* error)
{
    if (!folder || !folder->isDirectory() || !folder->fileWrapperNamed(KesaDataPackagePart::core)) {
        BR_LOG("The package file \"%s\" is corrupt: Missing package parts: { core }", qPrintable(folder ? folder->filename() : QString()));
        packageError(error, QStringLiteral("Missing package parts: core"));
        return nullptr;
    }
    // A save stopped after it had written its list: read the package as that save left it.
    platform::FileWrapperPtr package = folder;
    QString journalProblem;
    if (const platform::FileWrapperPtr list = folder->fileWrapperNamed(KesaDataPackageJournal::kFileName)) {
        const std::optional<QByteArray> bytes = list->isRegularFile() ? list->regularFileContents() : std::nullopt;
        QString why = QStringLiteral("it is no regular file");
        if (const auto journal = bytes ? KesaDataPackageJournal::decode(*bytes, &why) : std::nullopt) package = journal->appliedTo(folder);
        else journalProblem = QStringLiteral("The list of an interrupted save (\"%1\") could not be used (%2); the package was read "
                                             "as it is and the list left in place").arg(KesaDataPackageJournal::kFileName, why);
    }
    std::shared_ptr<KesaData> data = readRoot(package, QString(), journalProblem, documentURL, postProgressNotifications, error);
    // Every file is read from the tree, through the list: the package is that save whole.
    if (data) data->package().m_listAppliedInMemory = package != folder;
    return data;
}

std::shared_ptr<KesaData> KesaDataPackage::readRoot(const platform::FileWrapperPtr& package, const QString& packagePath,
                                                    const QString& journalProblem, const QString& documentURL,
                                                    bool postProgressNotifications, platform::Error* error)
{
    QString problem;
    auto data = decodePart<KesaData>(package, KesaDataPackagePart::core, "KesaData", &problem);
    if (!data) {
        if (problem.isEmpty()) problem = QStringLiteral("it holds no document");
        BR_LOG("The package file \"%s\" is corrupt: Damaged package parts: { core }: %s", qPrintable(package->filename()), qPrintable(problem));
        packageError(error, QStringLiteral("Damaged package parts: core (%1)").arg(problem));
        return nullptr;
    }
    KesaDataPackage& unit = data->package();
    if (const std::optional<QByteArray> core =
            package->fileWrapperNamed(KesaDataPackagePart::core)->regularFileContents())
        unit.m_trackRecordEpoch = KesaDataPackageSummaryFile::epochOfCore(*core);
    if (!journalProblem.isEmpty()) unit.m_host.noteProblem(QString(), journalProblem);
    unit.m_postProgressNotifications = postProgressNotifications;
    const QStringList detailParts{KesaDataPackagePart::activities, KesaDataPackagePart::tracks};
    std::unique_ptr<KesaDataPackageDetailFolders> details;
    if (packagePath.isEmpty()) {
        details = KesaDataPackageDetailFolders::fromTree(package, detailParts);
        std::lock_guard<std::mutex> lock(unit.m_mutex);
        unit.m_rootFileWrapper = package;
    } else {
        platform::Error listError;
        if (!(details = KesaDataPackageDetailFolders::fromDisk(packagePath, detailParts, &listError))) {
            packageError(error, QStringLiteral("Missing package parts: core (%1)").arg(listError.text));
            return nullptr;
        }
    }
    bool ok = false;
    unit.readPackage(package, *details, documentURL, error, &ok);
    if (!ok) return nullptr;
    unit.m_host.finishReading();
    return data;
}

namespace {

// The top folder of the package at path as a tree of its own entries: its files (read when used),
// its links, and its folders left empty (the detail folders are read by KesaDataPackageDetailFolders).
// Only for reading the package: never the tree a save starts from. nullptr when path is no
// folder or cannot be listed.
platform::FileWrapperPtr topOfPackage(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    std::map<QString, platform::FileWrapperPtr> children;
    bool ok = true;
    while (dirent* d = ::readdir(dir)) {
        const QByteArray name(d->d_name);
        const QString key = QFile::decodeName(name);
        struct stat st {};
        if (name == "." || name == ".." || QFile::encodeName(key) != name) continue;
        if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            children[key] = platform::FileWrapper::directoryWithFileWrappers();
        } else if (S_ISLNK(st.st_mode)) {
            children[key] = platform::FileWrapper::symbolicLinkWithDestination(QFile::symLinkTarget(path + QLatin1Char('/') + key));
        } else if (S_ISREG(st.st_mode)) {
            if (!(children[key] = platform::FileWrapper::fromPath(path + QLatin1Char('/') + key))) ok = false;
        }
    }
    ::closedir(dir);
    return ok ? platform::FileWrapper::directoryWithFileWrappers(children) : nullptr;
}

} // namespace

std::shared_ptr<KesaData> KesaDataPackage::kesaDataWithContentsOfPackage(const QString& path, bool postProgressNotifications,
                                                                  platform::Error* error, Access access)
{
    // Completed on disk when it can be; otherwise (a list that cannot be used, a package that cannot
    // be written or is only read) the reading of the tree reports it or completes it in memory.
    QString incomplete;
    if (access == Access::ReadWrite && !KesaDataPackageJournal::completeInterruptedSave(path, &incomplete))
        access = Access::ReadOnly;
    const QString url = QFileInfo(path).absoluteFilePath();
    std::shared_ptr<KesaData> data;
    // A package as a save leaves it: its detail folders are read straight from the disk.
    if (const platform::FileWrapperPtr top = topOfPackage(path);
        top && top->fileWrapperNamed(KesaDataPackagePart::core) && !top->fileWrapperNamed(KesaDataPackageJournal::kFileName)) {
        top->setFilename(QFileInfo(path).fileName());
        if (!(data = readRoot(top, path, QString(), url, postProgressNotifications, error))) return nullptr;
    } else {
        // Anything else (no folder, no root part, a list left in place) as a tree, which names what is wrong.
        platform::Error readError;
        const platform::FileWrapperPtr package = platform::FileWrapper::fromPath(path, &readError);
        if (!package) {
            packageError(error, QStringLiteral("Missing package parts: core (%1)").arg(readError.text));
            return nullptr;
        }
        if (!(data = kesaDataWithFileWrapper(package, url, postProgressNotifications, error))) return nullptr;
    }
    KesaDataPackage& unit = data->package();
    unit.m_readOnly = access == Access::ReadOnly;
    if (!unit.m_readOnly) {
        // Only a package another program may be saving needs its summaries' versions.
        std::lock_guard<std::mutex> lock(unit.m_mutex);
        unit.m_summaryVersions.clear();
    }
    if (unit.m_listAppliedInMemory) {
        // Files come from the tree read through the list, never from their places on disk, where
        // the stopped save's renames were not done; the package is not saved in place.
        unit.m_unfinishedSave = incomplete.isEmpty() ? QStringLiteral("The document was opened read-only") : incomplete;
        return data;
    }
    std::lock_guard<std::mutex> lock(unit.m_mutex);
    unit.m_path = path;
    return data;
}

namespace {

// Whether the package's id list is there, reads, and names no activity.
bool listsNoActivity(const platform::FileWrapperPtr& package)
{
    const platform::FileWrapperPtr list = package->fileWrapperNamed(KesaDataPackagePart::activityIds);
    if (!list || !list->isRegularFile()) return false;
    const platform::Value ids = objectByDecodingArchiveContainedInDirectoryWrapper(
        package, KesaDataPackagePart::activityIds, KesaDataPackagePart::activityIds, {"NSArray", "NSMutableArray", "NSString", "NSMutableString"});
    return ids.isArray() && ids.toArray().empty();
}

} // namespace

void KesaDataPackage::readPackage(const platform::FileWrapperPtr& package, const KesaDataPackageDetailFolders& details,
                                  const QString& url, platform::Error* error, bool* ok)
{
    *ok = false;
    postLoadingProgressNotification(url, 0, 10);
    int64_t base = 0, total = 0;
    bool haveActivities = false;
    // Parts that cannot be used as they are: refused with these named.
    QStringList damaged;
    const platform::FileWrapperPtr summaries = package->fileWrapperNamed(KesaDataPackagePart::activities);
    for (const QString& folderPart : {KesaDataPackagePart::activities, KesaDataPackagePart::tracks})
        if (const auto entry = package->fileWrapperNamed(folderPart); entry && entry->isSymbolicLink())
            damaged << QStringLiteral("%1 (%2)").arg(folderPart, partKindProblem(entry));
    if (summaries && summaries->isDirectory()) {
        haveActivities = true;
        QStringList ids;
        bool listed = false;
        if (package->fileWrapperNamed(KesaDataPackagePart::activityIds)) {
            const platform::Value v = objectByDecodingArchiveContainedInDirectoryWrapper(
                package, KesaDataPackagePart::activityIds, KesaDataPackagePart::activityIds, {"NSArray", "NSMutableArray", "NSString", "NSMutableString"});
            if (v.isArray()) {
                listed = true;
                for (const platform::Value& id : v.toArray()) ids.append(id.toString());
                m_packageActivityIds = ids;
            }
        }
        const QStringList& files = details.listing(KesaDataPackagePart::activities).files;
        if (!listed) {
            BR_LOG("Activity Ids could not be loaded, possibly corrupt archive, reconstructing activity Ids from summaries");
            for (const QString& relative : files)
                if (isDetailPathOfId(relative)) ids.append(fileNameOf(relative));
            BR_LOG("%ld activity ids recovered through summary files", long(ids.size()));
        } else {
            // The list is an index, the summaries are the data: a summary it does not name (a
            // damaged list) is read too, after the listed ones, and the list names it again.
            const QSet<QString> named(ids.begin(), ids.end());
            for (const QString& relative : files) {
                const QString id = fileNameOf(relative);
                // A listed id is read through the list; only the others need their path checked.
                if (named.contains(id) || !isDetailPathOfId(relative)) continue;
                ids.append(id);
                m_host.noteProblem(id, QStringLiteral("Activity %1 was missing from the document's list of activities; it was read "
                                               "from its summary and will be listed again at the next save")
                                    .arg(id));
            }
        }
        const int64_t n = ids.size();
        base = n;
        total = n + 5;
        postLoadingProgressNotification(url, 1, total);
        decodeActivitiesFromIds(details, ids, 5, 1, url);

        // Files the store does not know are left alone; only temporary files of stopped saves go
        // with the next save. Links are never followed nor removed.
        const auto collectStrays = [&](const QString& part, const QStringList& relatives, const QStringList& partLinks) {
            for (const QString& relative : relatives)
                if (KesaDataPackageFiles::isTemporaryName(fileNameOf(relative)))
                    m_strayPaths.insert(part + QLatin1Char('/') + relative);
            for (const QString& link : partLinks)
                m_host.noteProblem(QString(), QStringLiteral("\"%1/%2\" in the document is a symbolic link, which the document does "
                                                      "not follow: what it points to was not read, and it is kept as it is")
                                           .arg(part, link));
        };
        collectStrays(KesaDataPackagePart::activities, files, details.listing(KesaDataPackagePart::activities).links);
        for (const auto& [name, child] : package->fileWrappers())
            if (KesaDataPackageFiles::isTemporaryName(name) && child->isRegularFile()) m_strayPaths.insert(name);
        const KesaDataPackageDetailFolders::Listing& tracks = details.listing(KesaDataPackagePart::tracks);
        collectStrays(KesaDataPackagePart::tracks, tracks.files, tracks.links);
    } else if (!summaries && listsNoActivity(package)) {
        // A document without activities copied by a tool that drops empty folders (some archivers,
        // synced folders, version control): its id list names none, so the missing folder is an
        // empty one, as a missing "tracks" folder is.
        haveActivities = true;
        m_packageActivityIds.clear();
        m_host.readMembers().activities.clear();
    } else if (summaries && summaries->isRegularFile()) {
        // An older package: the whole activity list in one archive.
        const platform::Value v = objectByDecodingArchiveContainedInDirectoryWrapper(
            package, KesaDataPackagePart::activities, KesaDataPackagePart::activities, {"NSArray", "NSMutableArray", "Activity"});
        if (v.isArray()) {
            haveActivities = true;
            std::vector<ActivityPtr> activities;
            for (const platform::Value& item : v.toArray())
                if (auto activity = item.toObject<Activity>()) activities.push_back(activity);
            m_host.readMembers().activities = m_host.acceptActivities(activities, QStringLiteral("the document"));
        }
    }

    // The small parts: a part that is there but cannot be read is opened at its defaults, the
    // user told, and its bytes kept beside it by the next save; one that is a folder or a link
    // (which a save could not replace without deleting it) refuses the document.
    QStringList missing;
    const auto readPart = [&]<class T>(std::shared_ptr<T>* member, const QString& name, const char* cls, bool required) {
        QString problem;
        std::optional<QByteArray> bytes;
        *member = decodePart<T>(package, name, cls, &problem, &bytes);
        if (*member) return;
        if (problem.isEmpty()) {
            if (required) missing << name;
            else *member = std::make_shared<T>();
            return;
        }
        if (!bytes) {
            damaged << QStringLiteral("%1 (%2)").arg(name, problem);
            return;
        }
        *member = std::make_shared<T>();
        m_damagedPartCopies.emplace_back(name, std::move(*bytes));
        m_host.noteProblem(QString(), QStringLiteral("The part \"%1\" of the document is damaged (%2); it was opened with its defaults, and "
                                              "its damaged contents are kept as \"%3\" in the document at the next save")
                                   .arg(name, problem, KesaDataPackagePart::damagedCopyName(name)));
    };
    const KesaDataPackageHost::ReadMembers members = m_host.readMembers();
    readPart(&members.athlete, KesaDataPackagePart::athlete, "KesaAthlete", true);
    postLoadingProgressNotification(url, base + 2, total);
    readPart(&members.equipment, KesaDataPackagePart::equipment, "KesaEquipment", true);
    postLoadingProgressNotification(url, base + 3, total);
    readPart(&members.events, KesaDataPackagePart::events, "KesaEvents", false);
    postLoadingProgressNotification(url, base + 4, total);
    readPart(&members.segments, KesaDataPackagePart::segments, "KesaSegments", false);
    readPart(&members.zonesIndex, KesaDataPackagePart::zonesIndex, "KesaDataZonesDistributionIndex", false);
    postLoadingProgressNotification(url, base + 5, total);
    readPart(&members.preferences, KesaDataPackagePart::preferences, "KesaDocumentPreferences", true);

    if (!haveActivities && !(summaries && summaries->isSymbolicLink())) missing.prepend(KesaDataPackagePart::activities);
    if (!members.activityTypes) members.activityTypes = std::make_shared<KesaActivityTypes>();
    if (!missing.isEmpty() || !damaged.isEmpty()) {
        QStringList reasons;
        if (!missing.isEmpty()) {
            BR_LOG("The package file \"%s\" is corrupt: Missing package parts: { %s }", qPrintable(package->filename()),
                   qPrintable(missing.join(QStringLiteral(", "))));
            reasons << QStringLiteral("Missing package parts: %1").arg(missing.join(QStringLiteral(", ")));
        }
        if (!damaged.isEmpty()) {
            BR_LOG("The package file \"%s\" is corrupt: Damaged package parts: { %s }", qPrintable(package->filename()),
                   qPrintable(damaged.join(QStringLiteral(", "))));
            reasons << QStringLiteral("Damaged package parts: %1").arg(damaged.join(QStringLiteral(", ")));
        }
        packageError(error, reasons.join(QStringLiteral("; ")));
        return;
    }
    *ok = true;
}

void KesaDataPackage::decodeActivitiesFromIds(const KesaDataPackageDetailFolders& details, const QStringList& ids,
                                       int64_t additional, int64_t completed, const QString& url)
{
    const int64_t n = ids.size();
    const int64_t step = n / 20 + 1;
    int64_t threshold = 0;
    std::vector<ActivityPtr>& activities = m_host.readMembers().activities;
    activities.clear();
    activities.reserve(size_t(n));
    // Summaries decode on several threads; what follows each one (problems, the list, progress)
    // runs here in document order, while later ones are still decoding.
    SummaryDecoder decoder(details, ids);
    for (int64_t k = 0; k < n; ++k) {
        const QString& id = ids[int(k)];
        SummaryDecoder::Slot& slot = decoder.result(size_t(k));
        if (slot.absent) logAbsentDetailWrapper(KesaDataPackagePart::activities, id);
        if (!KesaDataActivityProblems::isAcceptableActivityId(id)) {
            m_host.noteProblem(id, QStringLiteral("The document lists an activity under the id \"%1\", which is no valid "
                                           "activity id; it was left out")
                                .arg(id.left(80)));
        } else if (!slot.isFile && !hasTrackFile(details, id)) {
            // Nothing of it is stored: the list's entry goes with the next save.
            m_host.noteProblem(id, QStringLiteral("The document lists activity %1, but holds no file of it; the entry was left out")
                                .arg(id));
        } else if (!slot.isFile) {
            m_unreadableActivityIds.append(id);
            m_host.noteProblem(id, QStringLiteral("The summary of activity %1 is missing from the document; the activity "
                                           "was left out and its track is kept")
                                .arg(id));
        } else {
            if (slot.activity && slot.activity->uniqueId() != id) {
                platform::setError(&slot.error, QString::fromLatin1(platform::kCocoaErrorDomain),
                                   kFileReadCorruptFileError,
                                   QStringLiteral("it holds activity %1").arg(slot.activity->uniqueId().left(80)));
                slot.activity = nullptr;
            }
            if (slot.activity) {
                if (slot.version) m_summaryVersions.insert(id, *slot.version);
                // A record of another epoch may describe a track an older version replaced since.
                if (slot.trackRecord && slot.trackRecord->epoch == m_trackRecordEpoch)
                    m_trackDigests.insert(id, slot.trackRecord->digest);
                activities.push_back(std::move(slot.activity));
            } else {
                m_unreadableActivityIds.append(id);
                m_host.noteProblem(id, QStringLiteral("The summary of activity %1 could not be read (%2); the activity "
                                               "was left out and its files are kept")
                                    .arg(id, slot.error.text));
            }
        }
        if (k + 1 >= threshold) {
            postLoadingProgressNotification(url, completed + k + 1, additional + n);
            threshold = k + step >= n ? n - 1 : k + step;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

QString KesaDataPackage::packagePath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

bool KesaDataPackage::hasFileWrapper() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_rewriteAtNextSave && (!m_path.isEmpty() || m_rootFileWrapper);
}

void KesaDataPackage::invalidateFileWrappers()
{
    // Only the request: dropping the package here would leave every track that was never loaded
    // without a source, and the next save would write the document without them.
    m_rewriteAtNextSave = true;
}

bool KesaDataPackage::updateRootFileWrapperFromURL(const QString& path, platform::Error* error)
{
    platform::FileWrapperPtr tree;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        tree = m_rootFileWrapper;
    }
    // The tree keeps its wrappers (a track being read keeps its file); a package saved in place
    // has no tree yet and is read anew.
    if (tree) {
        if (!tree->readFromPath(path, error)) return false;
    } else if (!(tree = platform::FileWrapper::fromPath(path, error))) {
        return false;
    }
    if (!tree->isDirectory())
        return platform::setError(error, QString::fromLatin1(platform::kCocoaErrorDomain), kFileReadCorruptFileError,
                                  QStringLiteral("\"%1\" is not a package").arg(path));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rootFileWrapper = tree;
    if (!m_path.isEmpty()) m_path = path;
    return true;
}

platform::FileWrapperPtr KesaDataPackage::preferencesFileWrapper() const
{
    return fileWrapperByArchivingUsingKey(platform::Value(platform::ObjectPtr(m_document.preferences())), KesaDataPackagePart::preferences,
                                          BRPropertyListBinaryFormat, KesaDataPackagePart::preferences);
}

namespace {

// Why the track of an activity of a package opened read-only is not shown or copied.
QString savedSinceOpenedReadOnly(const QString& uniqueId, const QString& consequence)
{
    return QStringLiteral("Activity %1 was saved by the program that has the document open after it was opened here "
                          "read-only: its track no longer belongs to the activity shown here, so %2. Open the document "
                          "again to see the activity as it is now")
        .arg(uniqueId, consequence);
}

} // namespace

platform::FileWrapperPtr KesaDataPackage::trackWrapperForUniqueId(const QString& uniqueId)
{
    KesaTrackFileSource::StoredTrack stored = storedTrack(uniqueId);
    return stored.takeSummary ? nullptr : stored.file;
}

KesaTrackFileSource::StoredTrack KesaDataPackage::storedTrack(const QString& uniqueId)
{
    // Read at once: a save may rename a newer file over this one at any moment, and each version is
    // complete in itself.
    const platform::FileWrapperPtr track = storedDetailFile(KesaDataPackagePart::tracks, uniqueId, DetailRead::now);
    if (!track) return {};
    // Checked after the read: a track read while the summary is still the one read at open is older
    // than any rename of a newer summary, hence the track of that summary.
    const bool asRead = summaryIsAsRead(uniqueId);
    QString problem;
    if (asRead)
        if (platform::FileWrapperPtr checked = trackOfItsSummary(uniqueId, track, &problem)) return {checked, -1, {}};
    if (mayReadSummaryAgain(uniqueId))
        if (std::optional<SummaryReadAgain> again = readPairAgain(uniqueId)) {
            const int64_t points = again->summary->numberOfTrackPoints();
            platform::FileWrapperPtr file = again->track;
            auto taken = std::make_shared<SummaryReadAgain>(std::move(*again));
            return {std::move(file), points,
                    [this, taken](Activity& activity) { return takeSummaryReadAgain(activity, *taken); }};
        }
    if (asRead)
        trackFileCouldNotBeRead(uniqueId, problem);
    else
        noteTrackProblem(uniqueId, savedSinceOpenedReadOnly(uniqueId, QStringLiteral("the track is not shown")));
    return {};
}

platform::FileWrapperPtr KesaDataPackage::trackToCarry(Activity& activity)
{
    const QString& uniqueId = activity.uniqueId();
    platform::FileWrapperPtr file = storedDetailFile(KesaDataPackagePart::tracks, uniqueId, DetailRead::whenNeeded);
    if (!file) return nullptr;
    // As stored, when it is still the track of the summary held (the file's version is taken
    // first; a newer one is not linked in its place).
    if (summaryIsAsRead(uniqueId)) return file;
    if (mayReadSummaryAgain(uniqueId))
        if (std::optional<SummaryReadAgain> again = readPairAgain(uniqueId);
            again && takeSummaryReadAgain(activity, *again))
            return again->track;
    noteTrackProblem(
        uniqueId, savedSinceOpenedReadOnly(uniqueId, QStringLiteral("its track was left out of the copy saved")), true);
    return nullptr;
}

bool KesaDataPackage::mayReadSummaryAgain(const QString& uniqueId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_path.isEmpty() && m_summaryVersions.contains(uniqueId);
}

std::optional<KesaDataPackage::SummaryReadAgain> KesaDataPackage::readPairAgain(const QString& uniqueId) const
{
    // Few: each try that fails saw the other program save again, and it saves at human pace.
    constexpr int kTries = 3;
    QString path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        path = m_path;
    }
    const QString folder = KesaDataPackageSave::detailFolder(uniqueId) + QLatin1Char('/') + uniqueId;
    const QString summaryPath = KesaDataPackagePart::activities + QLatin1Char('/') + folder;
    const QString trackPath = KesaDataPackagePart::tracks + QLatin1Char('/') + folder;
    KesaDataPackageFiles files(path);
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // The summary first, then the track: a save renames the summary into place before the
        // track, and a track that is the one the summary records was saved with it. A file is never
        // written in place, so the same version before and after the read is the file read.
        const std::optional<KesaDataPackageFileVersion> version = files.versionAt(summaryPath);
        const std::optional<QByteArray> bytes = files.readRegularFile(summaryPath);
        if (!version || !bytes) return std::nullopt;
        if (files.versionAt(summaryPath) != version) continue;
        KesaDataPackageSummaryFile::Read read = KesaDataPackageSummaryFile::read(*bytes);
        // Without a record (an older version saved it) nothing tells its track from another. The
        // record's epoch does not matter here: a track whose bytes give the digest is the one
        // recorded, whoever saved the track last.
        if (!read.activity || read.activity->uniqueId() != uniqueId || !read.record) return std::nullopt;
        const std::optional<QByteArray> track = files.readRegularFile(trackPath);
        if (!track) return std::nullopt;
        // Read between the save's two renames: the track is still the previous one.
        if (KesaDataPackageSummaryFile::trackDigest(*track) != read.record->digest) continue;
        auto checked = platform::FileWrapper::regularFileWithContents(*track);
        checked->setPreferredFilename(uniqueId);
        checked->setFilename(uniqueId);
        return SummaryReadAgain{std::move(read.activity), *version, read.record->digest, std::move(checked)};
    }
    return std::nullopt;
}

bool KesaDataPackage::takeSummaryReadAgain(Activity& activity, const SummaryReadAgain& again)
{
    const QString uniqueId = activity.uniqueId();
    const ActivityPtr shown = m_document.activityWithUniqueId(uniqueId);
    // Removed from the document meanwhile: nothing to show. (And an activity of the document
    // changes on the main thread only.)
    if (shown.get() != &activity || !platform::MainQueue::isMainThread()) return false;
    // An edit made here is never overwritten by the other program's save; and a document saved
    // elsewhere since holds there what it wrote from memory.
    if (activity.summaryIsDirty() || activity.trackIsDirty() || !mayReadSummaryAgain(uniqueId)) {
        noteTrackProblem(uniqueId, savedSinceOpenedReadOnly(uniqueId, QStringLiteral("the track is not shown")));
        return false;
    }
    m_document.takeSummaryReadAgain(shown, *again.summary);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_summaryVersions.insert(uniqueId, again.version);
    m_trackDigests.insert(uniqueId, again.trackDigest);
    return true;
}

std::optional<uint32_t> KesaDataPackage::storedTrackDigest(const QString& uniqueId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_trackDigests.constFind(uniqueId);
    return it == m_trackDigests.cend() ? std::nullopt : std::optional<uint32_t>(*it);
}

platform::FileWrapperPtr KesaDataPackage::trackOfItsSummary(const QString& uniqueId,
                                                            const platform::FileWrapperPtr& track,
                                                            QString* problem) const
{
    const std::optional<uint32_t> recorded = storedTrackDigest(uniqueId);
    // A summary without a record (an older version's) leaves the check to the point count.
    if (!recorded) return track;
    platform::Error error;
    const std::optional<QByteArray> bytes = track->regularFileContents(&error);
    if (!bytes) {
        *problem = error.text;
        return nullptr;
    }
    if (KesaDataPackageSummaryFile::trackDigest(*bytes) != *recorded) {
        *problem = QStringLiteral("its file is not the one saved with the activity's summary: the two were not saved "
                                  "together");
        return nullptr;
    }
    // The bytes checked are the bytes decoded.
    auto checked = platform::FileWrapper::regularFileWithContents(*bytes);
    checked->setPreferredFilename(uniqueId);
    checked->setFilename(uniqueId);
    return checked;
}

void KesaDataPackage::trackFileCouldNotBeRead(const QString& uniqueId, const QString& why) const
{
    noteTrackProblem(
        uniqueId,
        QStringLiteral("The track of activity %1 could not be read (%2); its file is kept").arg(uniqueId, why));
}

void KesaDataPackage::noteTrackProblem(const QString& uniqueId, const QString& text, bool every) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!every && m_reportedTrackIds.contains(uniqueId)) return;
    m_reportedTrackIds.insert(uniqueId);
    m_pendingTrackProblems.push_back({uniqueId, text, nullptr});
}

bool KesaDataPackage::summaryIsAsRead(const QString& uniqueId) const
{
    QString path;
    KesaDataPackageFileVersion read;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_summaryVersions.constFind(uniqueId);
        if (it == m_summaryVersions.cend() || m_path.isEmpty()) return true;
        path = m_path;
        read = *it;
    }
    const QString relative = KesaDataPackagePart::activities + QLatin1Char('/') +
                             KesaDataPackageSave::detailFolder(uniqueId) + QLatin1Char('/') + uniqueId;
    return KesaDataPackageFiles(path).versionAt(relative) == read;
}

void KesaDataPackage::takeTrackProblems(std::vector<KesaDataActivityProblem>& problems) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (KesaDataActivityProblem& problem : m_pendingTrackProblems) problems.push_back(std::move(problem));
    m_pendingTrackProblems.clear();
}

platform::FileWrapperPtr KesaDataPackage::storedDetailFile(const QString& part, const QString& uniqueId, DetailRead read) const
{
    if (!KesaDataActivityProblems::isAcceptableActivityId(uniqueId)) return nullptr;
    QString path;
    platform::FileWrapperPtr root;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        path = m_path;
        root = m_rootFileWrapper;
    }
    if (path.isEmpty()) return root ? detailWrapper(root->fileWrapperNamed(part), uniqueId) : nullptr;
    // Reached through real folders only: a link in the package is not followed.
    const QString relative = part + QLatin1Char('/') + KesaDataPackageSave::detailFolder(uniqueId) + QLatin1Char('/') + uniqueId;
    KesaDataPackageFiles files(path);
    if (read == DetailRead::whenNeeded) {
        // Contents are read when the file is written, or hard-linked when it did not change.
        if (files.kindAt(relative) != 'f') return nullptr;
        auto file = platform::FileWrapper::fromPath(path + QLatin1Char('/') + relative);
        return file && file->isRegularFile() ? file : nullptr;
    }
    const std::optional<QByteArray> bytes = files.readRegularFile(relative);
    if (!bytes) return nullptr;
    auto wrapper = platform::FileWrapper::regularFileWithContents(*bytes);
    wrapper->setPreferredFilename(uniqueId);
    wrapper->setFilename(uniqueId);
    return wrapper;
}

std::shared_ptr<KesaDataPackageSave> KesaDataPackage::prepareSave(const QString& path, bool writeAll, TrackPoints points)
{
    QString previousPath;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        previousPath = m_path;
    }
    auto save = takeSave(writeAll || m_rewriteAtNextSave || m_readOnly || previousPath.isEmpty() || path != previousPath ||
                             !QFileInfo::exists(path + QLatin1Char('/') + KesaDataPackagePart::core),
                         points);
    save->path = path;
    return save;
}

platform::FileWrapperPtr KesaDataPackage::documentFileWrapper(bool rewriteEverything, platform::Error* error)
{
    // A save that never reported its end wrote nothing as far as anyone knows.
    if (m_documentSave) didCompleteSaveOperationSuccessfully(false);
    if (rewriteEverything) invalidateFileWrappers();
    platform::FileWrapperPtr tree;
    QString path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        tree = m_rootFileWrapper;
        path = m_path;
    }
    // Saved in place so far: the package as it is on disk (not for one opened read-only, which is
    // written anew below).
    if (!tree && !path.isEmpty() && !m_readOnly) tree = platform::FileWrapper::fromPath(path);
    const auto isFolder = [&](const QString& name) {
        const platform::FileWrapperPtr folder = tree->fileWrapperNamed(name);
        return folder && folder->isDirectory();
    };
    // Without both detail folders nothing of the package can be relied on: everything is written.
    // Nor can a package opened read-only, which its program may have saved since: its files now may
    // be of another save than the activities read (a track is carried only while it belongs).
    const bool writeAll = m_rewriteAtNextSave || m_readOnly || !tree || !tree->isDirectory() ||
                          !isFolder(KesaDataPackagePart::tracks) || !isFolder(KesaDataPackagePart::activities);
    auto save = takeSave(writeAll, TrackPoints::Borrowed);
    save->tree = save->treeWithChanges(writeAll ? nullptr : tree, error);
    save->logCounts();
    if (!save->tree) {
        completeSave(save, false);
        return nullptr;
    }
    m_documentSave = save;
    return save->tree;
}

void KesaDataPackage::didCompleteSaveOperationSuccessfully(bool success)
{
    if (const std::shared_ptr<KesaDataPackageSave> save = std::exchange(m_documentSave, nullptr)) completeSave(save, success);
}

std::shared_ptr<KesaDataPackageSave> KesaDataPackage::takeSave(bool writeAll, TrackPoints points)
{
    auto save = std::make_shared<KesaDataPackageSave>();
    save->writeAll = writeAll;
    // Records of another epoch were not taken when the package was read: a new epoch leaves them out.
    save->startsTrackRecordEpoch = m_trackRecordEpoch <= 0;
    save->trackRecordEpoch = m_trackRecordEpoch > 0 ? m_trackRecordEpoch : KesaDataPackageSummaryFile::newEpoch();
    save->tookRewriteRequest = std::exchange(m_rewriteAtNextSave, false);

    for (const ActivityPtr& activity : m_document.activities()) {
        KesaDataPackageSave::Detail detail;
        detail.uniqueId = activity->uniqueId();
        const bool takesTrack = activity->hasTrackFileWrapper() && (save->writeAll || activity->trackIsDirty());
        // Before the summary is taken: carrying the track may make the activity take its summary anew.
        platform::FileWrapperPtr carried;
        if (takesTrack && activity->compressedTrackCache().isEmpty() && !activity->track())
            carried = trackToCarry(*activity);
        // A track is written with its summary, which records the new track file's digest.
        if (save->writeAll || activity->summaryIsDirty() || takesTrack) {
            detail.summary.emplace(activity);
            activity->setSummaryIsDirty(false);
            save->takenSummaries.push_back(activity);
            // Until a track is written beside it, the summary keeps the record of the one stored.
            if (activity->hasTrackFileWrapper()) detail.trackDigest = storedTrackDigest(detail.uniqueId);
        }
        if (takesTrack) {
            if (!activity->compressedTrackCache().isEmpty()) detail.compressedTrack = activity->compressedTrackCache();
            else if (const TrackPointVector* track = activity->track()) {
                if (points == TrackPoints::Borrowed) detail.borrowedTrack.emplace(*track);
                else detail.track.emplace(track->begin(), track->end());
            } else if (carried) {
                save->carriedFiles.emplace_back(KesaDataPackagePart::tracks, detail.uniqueId, std::move(carried));
            }
            activity->setTrackIsDirty(false);
            save->takenTracks.push_back(activity);
        }
        if (detail.summary || detail.hasTrack()) save->details.push_back(std::move(detail));
    }
    for (const ActivityPtr& activity : m_document.activities()) save->activityIds.append(activity->uniqueId());
    save->activityIds.append(m_unreadableActivityIds);
    if (save->writeAll)
        for (const QString& id : m_unreadableActivityIds)
            for (const QString& part : {KesaDataPackagePart::tracks, KesaDataPackagePart::activities})
                if (auto file = storedDetailFile(part, id, DetailRead::whenNeeded)) save->carriedFiles.emplace_back(part, id, std::move(file));

    // Removed ids whose activity came back, or that are kept unread, keep their files.
    const QSet<QString> kept(save->activityIds.begin(), save->activityIds.end());
    QSet<QString>& removedIds = m_host.removedActivityIds();
    save->takenRemovedIds = removedIds;
    for (const QString& id : std::as_const(removedIds))
        if (!kept.contains(id) && KesaDataActivityProblems::isAcceptableActivityId(id)) save->removedIds.append(id);
    removedIds.clear();
    save->takenStrayPaths = m_strayPaths;
    save->strayRelativePaths = QStringList(m_strayPaths.begin(), m_strayPaths.end());
    m_strayPaths.clear();
    save->writeActivityIds = save->writeAll || save->activityIds != m_packageActivityIds;

    save->parts = {
        {KesaDataPackagePart::athlete, archivedPart(m_document.athlete(), KesaDataPackagePart::athlete)},
        {KesaDataPackagePart::equipment, archivedPart(m_document.equipment(), KesaDataPackagePart::equipment)},
        {KesaDataPackagePart::events, archivedPart(m_document.events(), KesaDataPackagePart::events)},
        {KesaDataPackagePart::segments, archivedPart(m_document.segments(), KesaDataPackagePart::segments)},
        {KesaDataPackagePart::zonesIndex,
         archivedPart(m_document.zonesDistributionIndex(), KesaDataPackagePart::zonesIndex)},
        {KesaDataPackagePart::preferences, archivedPart(m_document.preferences(), KesaDataPackagePart::preferences)},
        {KesaDataPackagePart::core,
         KesaDataPackageSummaryFile::archivedCore(platform::ObjectPtr(std::shared_ptr<void>(), &m_document),
                                                  save->trackRecordEpoch)}};
    // The bytes of parts that could not be read, beside them (before "core", which comes last).
    for (const auto& [name, bytes] : m_damagedPartCopies)
        save->parts.insert(save->parts.end() - 1, {KesaDataPackagePart::damagedCopyName(name), bytes});
    m_document.athlete()->setIsDirty(false);
    m_document.equipment()->setIsDirty(false);
    m_document.events()->setIsDirty(false);
    m_document.segments()->setIsDirty(false);
    m_document.zonesDistributionIndex()->setIsDirty(false);
    m_document.preferences()->setIsDirty(false);
    save->tookRootDirty = m_document.isDirty();
    m_document.setIsDirty(false);
    return save;
}

void KesaDataPackage::completeSave(const std::shared_ptr<KesaDataPackageSave>& save, bool success)
{
    if (success) {
        // The document is whole where it was written, and that place was written.
        m_readOnly = false;
        m_unfinishedSave.clear();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_summaryVersions.clear();
            if (save->tree) {
                // The document wrote the tree where it chose: from now on files not in memory are
                // read from the tree (backed by what was written), and the next save updates it.
                m_rootFileWrapper = save->tree;
                m_path.clear();
            } else {
                m_path = save->path;
                m_rootFileWrapper.reset();
            }
        }
        if (save->writeActivityIds) m_packageActivityIds = save->activityIds;
        {
            // What the summaries written record of their tracks (see trackOfItsSummary).
            std::lock_guard<std::mutex> lock(m_mutex);
            m_trackRecordEpoch = save->trackRecordEpoch;
            if (save->writeAll) m_trackDigests.clear();
            for (const KesaDataPackageSave::Detail& detail : save->details) {
                if (!detail.summary) continue;
                if (detail.trackDigest)
                    m_trackDigests.insert(detail.uniqueId, *detail.trackDigest);
                else
                    m_trackDigests.remove(detail.uniqueId);
            }
        }
        // The track is in the package now; a copy in memory is not needed any more, nor the
        // points an import held only for this save.
        bool letGo = false;
        for (const auto& weak : save->takenTracks)
            if (ActivityPtr activity = weak.lock(); activity && !activity->trackIsDirty()) {
                letGo = !activity->compressedTrackCache().isEmpty() || letGo;
                activity->deleteCompressedTrackCache();
                letGo = activity->letTrackGoIfOnlyHeldForSave() || letGo;
            }
        if (letGo) platform::handBackFreeMemory();
        return;
    }
    // Nothing was cleared for good: the next save writes the same again.
    for (const auto& weak : save->takenSummaries)
        if (ActivityPtr activity = weak.lock()) activity->setSummaryIsDirty(true);
    for (const auto& weak : save->takenTracks)
        if (ActivityPtr activity = weak.lock()) activity->setTrackIsDirty(true);
    for (const QString& id : save->takenRemovedIds)
        if (!m_document.activityWithUniqueId(id)) m_host.removedActivityIds().insert(id);
    m_strayPaths.unite(save->takenStrayPaths);
    m_document.athlete()->setIsDirty(true);
    m_document.equipment()->setIsDirty(true);
    m_document.events()->setIsDirty(true);
    m_document.segments()->setIsDirty(true);
    m_document.zonesDistributionIndex()->setIsDirty(true);
    m_document.preferences()->setIsDirty(true);
    if (save->tookRootDirty) m_document.setIsDirty(true);
    if (save->tookRewriteRequest) m_rewriteAtNextSave = true;
}

bool KesaDataPackage::writeToPackage(const QString& path, bool writeAll, platform::Error* error)
{
    const std::shared_ptr<KesaDataPackageSave> save = prepareSave(path, writeAll, TrackPoints::Borrowed);
    const bool ok = save->write(error);
    completeSave(save, ok);
    return ok;
}
