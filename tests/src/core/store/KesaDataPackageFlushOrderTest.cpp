// The order of a save's system calls, seen as the calls themselves (not as the flush hook's report):
// a file is flushed before it is renamed into place, the folders of the files a save wrote are
// flushed before its list decides it, the list is flushed in place before anything is replaced,
// and the folders of the replacements are flushed before the list goes. A save missing any of
// these flushes survives a crash of the program but not a power failure.

#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataPackage.h"
#include "src/core/store/KesaDataPackageFiles.h"
#include "src/core/store/KesaDataPackageJournal.h"
#include "src/core/store/KesaDataPackageSave.h"
#include "src/core/store/StoreTestSupport.h"

#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace storetest;

namespace {

struct Call {
    // A flush of the whole file system is noted as itself, then as the flush of every file and
    // folder below the package at that moment.
    enum Kind { FileFlush, FolderFlush, Rename, Remove, FileSystemFlush } kind;
    QString path; // absolute; the file renamed for a rename
    QString to;   // a rename's destination
};

// Records the store's system calls while it lives (then doing them), leaving out the kind it is told
// to forget: a save that did not make those calls.
class CallRecorder {
public:
    explicit CallRecorder(std::optional<Call::Kind> forget = std::nullopt)
    {
        s_recorder = this;
        m_forget = forget;
        m_saved = KesaDataPackageFiles::systemCalls();
        KesaDataPackageFiles::systemCalls() = {
            [](int fd) {
                s_recorder->note({Call::FileFlush, pathOf(fd), {}});
                return ::fdatasync(fd);
            },
            [](int fd) {
                s_recorder->note({Call::FolderFlush, pathOf(fd), {}});
                return ::fsync(fd);
            },
            [](int fromFolder, const char* from, int toFolder, const char* to) {
                s_recorder->note({Call::Rename, pathOf(fromFolder) + QLatin1Char('/') + QFile::decodeName(from),
                                  pathOf(toFolder) + QLatin1Char('/') + QFile::decodeName(to)});
                return ::renameat(fromFolder, from, toFolder, to);
            },
            [](int folder, const char* name, int flags) {
                s_recorder->note({Call::Remove, pathOf(folder) + QLatin1Char('/') + QFile::decodeName(name), {}});
                return ::unlinkat(folder, name, flags);
            },
            [](int fd) {
                // The whole file system: a flush of every file and folder below the package now (in no
                // order: the files are noted before the folders).
                const QString root = pathOf(fd);
                s_recorder->note({Call::FileSystemFlush, root, {}});
                QStringList folders{root};
                QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                     QDirIterator::Subdirectories);
                while (entries.hasNext()) {
                    const QFileInfo entry = entries.nextFileInfo();
                    if (entry.isDir())
                        folders << entry.filePath();
                    else
                        s_recorder->note({Call::FileFlush, entry.filePath(), {}});
                }
                for (const QString& folder : folders) s_recorder->note({Call::FolderFlush, folder, {}});
                return ::syncfs(fd);
            },
            // Every file system is taken for one that flushes whole: the calls are the same wherever the
            // test runs.
            [](int) { return true; }};
    }
    ~CallRecorder()
    {
        KesaDataPackageFiles::systemCalls() = m_saved;
        s_recorder = nullptr;
    }
    const std::vector<Call>& calls() const { return m_calls; }

private:
    static QString pathOf(int fd) { return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget(); }
    void note(Call call)
    {
        if (call.kind != m_forget) m_calls.push_back(std::move(call));
    }

    static inline CallRecorder* s_recorder = nullptr;
    std::optional<Call::Kind> m_forget;
    KesaDataPackageFiles::SystemCalls m_saved{};
    std::vector<Call> m_calls;
};

QString folderOf(const QString& path)
{
    return QFileInfo(path).path();
}

// What the calls of one save in place of the package at root did out of order, one line each.
QStringList outOfOrder(const std::vector<Call>& calls, const QString& root)
{
    QStringList faults;
    const QString list = root + QLatin1Char('/') + KesaDataPackageJournal::kFileName;
    const auto flushedBetween = [&](Call::Kind kind, const QString& path, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (calls[i].kind == kind && calls[i].path == path) return true;
        return false;
    };
    size_t listInPlace = calls.size(); // the rename that put the list in place
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].kind == Call::Rename && calls[i].to == list) listInPlace = i;
    if (listInPlace == calls.size()) return {QStringLiteral("the list was never put in place")};
    std::vector<size_t> flushedFiles; // index of each file flush
    for (size_t i = 0; i < calls.size(); ++i) {
        const Call& call = calls[i];
        if (call.kind == Call::FileFlush) flushedFiles.push_back(i);
        if (call.kind != Call::Rename) continue;
        if (!flushedBetween(Call::FileFlush, call.path, 0, i))
            faults << QStringLiteral("%1 renamed unflushed").arg(call.to);
        if (i > listInPlace && !flushedBetween(Call::FolderFlush, root, listInPlace + 1, i))
            faults << QStringLiteral("%1 replaced before the list's folder was flushed").arg(call.to);
    }
    for (size_t i : flushedFiles) {
        if (i > listInPlace || calls[i].path == calls[listInPlace].path) continue; // the list's own file
        if (!flushedBetween(Call::FolderFlush, folderOf(calls[i].path), i + 1, listInPlace))
            faults << QStringLiteral("the folder of %1 not flushed before the list").arg(calls[i].path);
    }
    size_t listRemoved = calls.size();
    for (size_t i = listInPlace + 1; i < calls.size(); ++i)
        if (calls[i].kind == Call::Remove && calls[i].path == list) listRemoved = i;
    if (listRemoved == calls.size()) faults << QStringLiteral("the list was never removed");
    for (size_t i = listInPlace + 1; i < listRemoved; ++i)
        if (calls[i].kind == Call::Rename &&
            !flushedBetween(Call::FolderFlush, folderOf(calls[i].to), i + 1, listRemoved))
            faults << QStringLiteral("the folder of %1 not flushed before the list went").arg(calls[i].to);
    return faults;
}

// The ways a save in place may flush: each file and folder, or many of them (here from one on) by a
// flush of the whole file system.
const struct FlushWay {
    const char* name;
    size_t flushFileSystemFrom;
} kFlushWays[] = {{"one by one", SIZE_MAX}, {"the file system", 1}};

// A saved document of three activities; then one gets a new track, one a new place, one goes and
// new ones (in folders of their own) come, and the document is saved in place while the recorder
// watches.
std::vector<Call> callsOfASaveInPlace(std::optional<Call::Kind> forget, size_t flushFileSystemFrom, QString* root,
                                      int added = 1)
{
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/Log.kesa");
    auto data = std::make_shared<KesaData>();
    const ActivityPtr tracked = makeActivity(20), manual = makeActivity(0, 700100000.0),
                      removed = makeActivity(5, 700200000.0);
    data->addActivitiesUndoable({tracked, manual, removed});
    EXPECT_TRUE(data->package().writeToPackage(path));
    tracked->setNewTrack(shortTrack(30));
    manual->setLocation(QStringLiteral("Lakeside"));
    data->removeActivities({removed});
    for (int i = 0; i < added; ++i) data->addActivitiesUndoable({makeActivity(8, 700300000.0 + 3600.0 * i)});
    *root = QFileInfo(path).canonicalFilePath();
    CallRecorder recorder(forget);
    KesaDataPackageSave::Options options;
    options.flushFileSystemFrom = flushFileSystemFrom;
    platform::Error error;
    const auto save = data->package().prepareSave(path, false);
    const bool saved = save->write(options, &error);
    EXPECT_TRUE(saved) << qPrintable(error.text);
    data->package().completeSave(save, saved);
    return recorder.calls();
}

bool flushesFileSystem(const std::vector<Call>& calls)
{
    return std::any_of(calls.begin(), calls.end(), [](const Call& c) { return c.kind == Call::FileSystemFlush; });
}

TEST(KesaDataPackageFlushOrder, ASaveInPlaceFlushesWhatEachRenameAndTheListNeed)
{
    for (const FlushWay& way : kFlushWays) {
        SCOPED_TRACE(way.name);
        QString root;
        const std::vector<Call> calls = callsOfASaveInPlace(std::nullopt, way.flushFileSystemFrom, &root);
        EXPECT_GT(std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.kind == Call::Rename; }), 4);
        EXPECT_EQ(flushesFileSystem(calls), way.flushFileSystemFrom != SIZE_MAX);
        const QStringList faults = outOfOrder(calls, root);
        EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
    }
}

// As saved from the window: a save of a few changes flushes each file and folder (a flush of the
// whole file system would wait for whatever else the machine writes to it), a save of many new
// activities the file system, in the same order.
TEST(KesaDataPackageFlushOrder, ASaveOfManyNewActivitiesFlushesTheFileSystemInstead)
{
    const size_t from = KesaDataPackageSave::Options().flushFileSystemFrom;
    for (const int added : {1, int(from)}) {
        SCOPED_TRACE(added);
        QString root;
        const std::vector<Call> calls = callsOfASaveInPlace(std::nullopt, from, &root, added);
        EXPECT_EQ(flushesFileSystem(calls), added > 1);
        const QStringList faults = outOfOrder(calls, root);
        EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
    }
}

// The check sees the calls themselves: a save without its file flushes, or without its folder
// flushes, is caught, whichever way it flushes.
TEST(KesaDataPackageFlushOrder, ASaveWithoutItsFileOrFolderFlushesIsCaught)
{
    for (const FlushWay& way : kFlushWays)
        for (const Call::Kind forget : {Call::FileFlush, Call::FolderFlush}) {
            SCOPED_TRACE(testing::Message() << way.name << " " << int(forget));
            QString root;
            EXPECT_FALSE(outOfOrder(callsOfASaveInPlace(forget, way.flushFileSystemFrom, &root), root).isEmpty());
        }
}

} // namespace
