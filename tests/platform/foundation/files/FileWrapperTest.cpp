/*
 * Exercises the file tree wrapper against a real temporary folder: trees are built in memory or
 * read from disk, changed, saved, and then compared with what the disk holds. The usual path is
 * makePackage or fromPath, an edit through replaceFile or addRegularFile, a write, and a snapshot
 * before and after. Snapshots hold inodes as well as contents, so they tell a file carried over by
 * hard link from a rewritten copy with the same bytes. Listing the parent folder shows whether a
 * save left temporary entries beside the package. Faults come from a hook in the write options or
 * from folder permissions, and the order of steps inside a test matters because a tree remembers
 * which package on disk it stands for.
 */
#include "platform/foundation/files/FileWrapper.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

// What a snapshot keeps of one file. Equality compares inode and contents but leaves out the link
// count, which can change while a file is shared between two versions of a package; a test that
// cares about links checks them separately.
struct FileState {
    ino_t inode;
    nlink_t links;
    QByteArray contents;
    bool operator==(const FileState& o) const { return inode == o.inode && contents == o.contents; }
};

// Every regular file below root by relative path, with its inode and contents.
std::map<QString, FileState> snapshot(const QString& root)
{
    std::map<QString, FileState> files;
    // Hidden and system entries are listed too, so a leftover with a leading dot inside the tree
    // would show up in a comparison.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        // lstat looks at the entry itself, so a symbolic link to a file is skipped here instead of
        // being recorded with its target's inode.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        // Keys are relative to root, so snapshots of the same package taken at different times, or
        // of two copies in different folders, can be looked up with the same path.
        files[QDir(root).relativeFilePath(path)] = {st.st_ino, st.st_nlink, f.readAll()};
    }
    return files;
}

QStringList entriesOf(const QString& folder)
{
    // The result is sorted by name, QDir's default, so it can be compared directly with an ordered
    // list. System also brings in broken links, which would otherwise be left out.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Rewrites a file in place (same inode), as another program could.
void overwriteInPlace(const QString& path, const QByteArray& bytes)
{
    // ReadWrite does not truncate, so the inode stays and bytes of equal length leave the size
    // unchanged as well. The callers here replace three bytes with three, which leaves the time
    // stamps as the sign of a change. Shorter bytes would leave the old tail in place.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(bytes);
    f.close();
    // A changed time stamp, even on a file system with coarse times.
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// The package layout the store uses: files spread over three levels of folders.
QString nestedPath(int i)
{
    // Multiplying by 7919, which shares no factor with 100000, spreads neighbouring numbers over
    // the folders and gives distinct names for i below 100000. For i = 1 the id is 07919 and the
    // path tracks/0/7/07919; for i = 123 the product 974037 becomes 74037 and the path
    // tracks/7/4/74037.
    const QString id = QStringLiteral("%1").arg(i * 7919 % 100000, 5, 10, QLatin1Char('0'));
    return QStringLiteral("tracks/%1/%2/%3").arg(id[0]).arg(id[1]).arg(id);
}

// Builds a tree in memory with one core file and count track files, so a package of 300 has 301
// regular files. Nothing is read from disk, which means a save of it has no earlier version to
// take files from.
FileWrapperPtr makePackage(int count)
{
    auto root = FileWrapper::directoryWithFileWrappers();
    root->addRegularFile("core data", QStringLiteral("core"));
    for (int i = 0; i < count; ++i) {
        const QStringList parts = nestedPath(i).split(QLatin1Char('/'));
        FileWrapperPtr folder = root;
        // Stops before the last part, which is the file's own name. Folders are created on first
        // use and shared afterwards, so tracks exists once however many files go below it.
        for (int p = 0; p + 1 < parts.size(); ++p) {
            auto next = folder->fileWrapperNamed(parts[p]);
            if (!next) {
                next = FileWrapper::directoryWithFileWrappers();
                EXPECT_TRUE(folder->setFileWrapper(parts[p], next));
            }
            folder = next;
        }
        // The number in the contents makes each track different, so files mixed up with one
        // another would be noticed in a comparison.
        folder->addRegularFile(QByteArray("track ") + QByteArray::number(i), parts.last());
    }
    return root;
}

// Walks down one name at a time. Once a part is missing, w stays null through the remaining parts,
// so the caller gets null for a missing path and has to check for it.
FileWrapperPtr wrapperAt(const FileWrapperPtr& root, const QString& relative)
{
    FileWrapperPtr w = root;
    for (const QString& part : relative.split(QLatin1Char('/'))) {
        w = w ? w->fileWrapperNamed(part) : nullptr;
    }
    return w;
}

// Replaces the regular file at relative with new contents.
void replaceFile(const FileWrapperPtr& root, const QString& relative, const QByteArray& contents)
{
    // Without a slash lastIndexOf gives -1: the folder is then root itself, and mid(slash + 1)
    // starts at 0 and yields the whole name. With tracks/7/4/74037 the folder is tracks/7/4 and
    // the name 74037.
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    auto folder = slash < 0 ? root : wrapperAt(root, relative.left(slash));
    ASSERT_TRUE(folder);
    ASSERT_TRUE(folder->setFileWrapper(relative.mid(slash + 1), FileWrapper::regularFileWithContents(contents)));
}

// Runs body in a child process without root's rights (which ignore file permissions), or
// directly when this process has none. True when body returned true.
bool asUnprivilegedUser(const std::function<bool()>& body)
{
    if (::geteuid() != 0) return body();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group has to go first, since after setuid the process no longer has the right to
        // change it. _exit ends the child without running the exit handlers and buffered output it
        // inherited from the test process.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a child ended by a signal and a nonzero exit status all count as false. Since
    // the exit status is all that comes back, body has to report through its return value: a
    // failed expectation inside the child is not recorded in the parent.
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// Pins down when bytes are loaded: reading the tree finds names and kinds, while the contents of a
// file are fetched at the first request and kept from then on.
TEST(FileWrapper, ReadsATreeAndItsContentsOnlyWhenAsked)
{
    const QString dir = testsupport::temporaryFolder() + QStringLiteral("/doc.pkg");
    testsupport::writeFile(dir + QStringLiteral("/a/b.txt"), "bee");
    // The length is passed explicitly because the data starts with a zero byte, which would
    // otherwise end the string at once.
    testsupport::writeFile(dir + QStringLiteral("/c.bin"), QByteArray("\0\1\2", 3));
    testsupport::writeFile(dir + QStringLiteral("/empty"), QByteArray());
    ASSERT_EQ(::symlink("a/b.txt", QFile::encodeName(dir + QStringLiteral("/link")).constData()), 0);

    Error error;
    auto root = FileWrapper::fromPath(dir, &error);
    ASSERT_TRUE(root) << error.description().toStdString();
    EXPECT_TRUE(root->isDirectory());
    EXPECT_EQ(root->filename(), QStringLiteral("doc.pkg"));
    const auto children = root->fileWrappers();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_TRUE(children.at(QStringLiteral("a"))->isDirectory());
    EXPECT_TRUE(children.at(QStringLiteral("link"))->isSymbolicLink());
    EXPECT_EQ(children.at(QStringLiteral("link"))->symbolicLinkDestination(), QStringLiteral("a/b.txt"));
    auto bee = wrapperAt(root, QStringLiteral("a/b.txt"));
    ASSERT_TRUE(bee);
    EXPECT_EQ(bee->filename(), QStringLiteral("b.txt"));
    EXPECT_EQ(bee->preferredFilename(), QStringLiteral("b.txt"));
    EXPECT_EQ(root->keyForFileWrapper(children.at(QStringLiteral("c.bin"))), QStringLiteral("c.bin"));
    // An empty file yields a present but empty value, while the folder on the next line yields no
    // value. Callers can therefore tell "nothing in it" from "not a regular file".
    EXPECT_EQ(children.at(QStringLiteral("empty"))->regularFileContents(), QByteArray(""));
    EXPECT_FALSE(root->regularFileContents());

    // c.bin is read now and kept: a later change on disk does not reach the wrapper.
    EXPECT_EQ(children.at(QStringLiteral("c.bin"))->regularFileContents(), QByteArray("\0\1\2", 3));
    overwriteInPlace(dir + QStringLiteral("/c.bin"), "xyz");
    EXPECT_EQ(children.at(QStringLiteral("c.bin"))->regularFileContents(), QByteArray("\0\1\2", 3));
    // b.txt was not read with the tree; changed in place since, it is refused rather than mixed up.
    overwriteInPlace(dir + QStringLiteral("/a/b.txt"), "BEE");
    // The new bytes have the same length and inode as the old ones, so the refusal has to rest on
    // more than size and identity.
    EXPECT_FALSE(bee->regularFileContents(&error));
    EXPECT_EQ(error.code, kFileReadUnknownError);

    EXPECT_FALSE(FileWrapper::fromPath(dir + QStringLiteral("/missing"), &error));
    EXPECT_EQ(error.code, kFileReadNoSuchFileError);
}

// Covers how a child gets its key in a folder, and that later lookups, replacement and removal
// work with that key or with the wrapper itself.
TEST(FileWrapper, ChildrenByNameWithUniqueNamesOnCollision)
{
    auto folder = FileWrapper::directoryWithFileWrappers();
    // 251 characters plus ".txt" make exactly 255, the longest name accepted. Adding " 2" would
    // give 257, so the stem is cut to 249: 249 + 2 + 4 is 255 again.
    const QString longStem(251, QLatin1Char('n'));
    const struct {
        QString preferred;
        QString expected;
    } cases[] = {
        {QStringLiteral("notes.txt"), QStringLiteral("notes.txt")},
        {QStringLiteral("notes.txt"), QStringLiteral("notes 2.txt")},
        {QStringLiteral("notes.txt"), QStringLiteral("notes 3.txt")},
        {QStringLiteral("README"), QStringLiteral("README")},
        {QStringLiteral("README"), QStringLiteral("README 2")},
        {QStringLiteral(".hidden"), QStringLiteral(".hidden")},
        {QStringLiteral(".hidden"), QStringLiteral(".hidden 2")},
        {longStem + QStringLiteral(".txt"), longStem + QStringLiteral(".txt")},
        {longStem + QStringLiteral(".txt"), QString(249, QLatin1Char('n')) + QStringLiteral(" 2.txt")},
    };
    // The cases build on one another in the same folder, so their order counts: the third
    // notes.txt becomes "notes 3.txt" because the first two names are already taken. The number
    // goes before the extension, and the leading dot of .hidden does not start an extension.
    for (const auto& c : cases) {
        auto file = FileWrapper::regularFileWithContents("x");
        file->setPreferredFilename(c.preferred);
        EXPECT_EQ(folder->addFileWrapper(file), c.expected);
        EXPECT_EQ(file->filename(), c.expected);
        // The preferred name survives a collision unchanged; it is filename that takes the unique
        // name used as the key.
        EXPECT_EQ(file->preferredFilename(), c.preferred);
        EXPECT_EQ(folder->fileWrapperNamed(c.expected), file);
    }

    // Replacing by name and removing by identity.
    auto replacement = FileWrapper::regularFileWithContents("new");
    auto replaced = folder->fileWrapperNamed(QStringLiteral("README"));
    ASSERT_TRUE(folder->setFileWrapper(QStringLiteral("README"), replacement));
    EXPECT_EQ(folder->fileWrapperNamed(QStringLiteral("README")), replacement);
    EXPECT_EQ(replacement->filename(), QStringLiteral("README"));
    EXPECT_TRUE(folder->keyForFileWrapper(replaced).isEmpty());
    // The wrapper that was replaced is no longer a child, so removing it reports false and must
    // not take out the one now stored under its old name.
    EXPECT_FALSE(folder->removeFileWrapper(replaced));
    EXPECT_TRUE(folder->removeFileWrapper(replacement));
    EXPECT_FALSE(folder->fileWrapperNamed(QStringLiteral("README")));
    // Nine children went in, the replacement kept that number and one removal leaves eight.
    // "README 2" stays, since removal goes by wrapper and not by a similar name.
    EXPECT_EQ(folder->fileWrappers().size(), std::size(cases) - 1);
}

TEST(FileWrapper, RefusesNamesThatAreNotOnePathComponent)
{
    // The length limit counts UTF-8 bytes, not characters: 128 times é is 256 bytes and too long,
    // while 127 times is 254 and accepted below. Half a surrogate pair has no valid UTF-8 form at
    // all.
    const QString bad[] = {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                           QStringLiteral("../escape"), QStringLiteral("/etc"), QString::fromUtf16(u"a\0b", 3),
                           QString(256, QLatin1Char('x')), QString(128, QChar(0xe9)) /* 256 bytes in UTF-8 */,
                           QString(QChar(0xd800)) /* half a surrogate pair */};
    auto folder = FileWrapper::directoryWithFileWrappers();
    for (const QString& name : bad) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(FileWrapper::isValidFileName(name));
        Error error;
        // Each way of adding a child has its own sign of refusal: addRegularFile returns an empty
        // name, setFileWrapper returns false, and building a folder from a list returns null.
        EXPECT_TRUE(folder->addRegularFile("x", name, &error).isEmpty());
        EXPECT_EQ(error.code, kFileWriteInvalidFileNameError);
        EXPECT_FALSE(folder->setFileWrapper(name, FileWrapper::regularFileWithContents("x")));
        EXPECT_FALSE(FileWrapper::directoryWithFileWrappers({{name, FileWrapper::regularFileWithContents("x")}}));
    }
    // A refusal must come before the folder is touched, so after all the bad names it is still
    // empty.
    EXPECT_TRUE(folder->fileWrappers().empty());
    for (const QString& good : {QStringLiteral("...") , QStringLiteral(".a"), QString(255, QLatin1Char('x')),
                                QString(127, QChar(0xe9)), QStringLiteral("a b\\c:d")})
        EXPECT_TRUE(FileWrapper::isValidFileName(good)) << good.toStdString();

    // Neither can a write replace a path that has no last name.
    Error error;
    EXPECT_FALSE(folder->write(QStringLiteral("/"), &error));
    EXPECT_EQ(error.code, kFileWriteInvalidFileNameError);
}

// Checks the link from one save to the next: after a successful write the tree stands for the
// version just written, and the following save takes its unchanged files from there.
TEST(FileWrapper, SavingAgainCarriesUnchangedFilesOverByHardLink)
{
    const QString dir = testsupport::temporaryFolder();
    const QString package = dir + QStringLiteral("/doc.pkg");
    Error error;
    ASSERT_TRUE(makePackage(300)->write(package, &error)) << error.description().toStdString();
    const auto first = snapshot(package);
    ASSERT_EQ(first.size(), 301u);

    auto root = FileWrapper::fromPath(package, &error);
    ASSERT_TRUE(root) << error.description().toStdString();
    const QString changed = nestedPath(123);
    replaceFile(root, changed, "changed track");
    root->addRegularFile("new part", QStringLiteral("events"));
    ASSERT_TRUE(root->write(package, &error)) << error.description().toStdString();

    auto second = snapshot(package);
    ASSERT_EQ(second.size(), 302u);
    for (const auto& [path, state] : first) {
        SCOPED_TRACE(path.toStdString());
        if (path == changed) {
            // The old file still exists while the new version is being written, so its inode
            // number cannot be given to the replacement and the two must differ.
            EXPECT_NE(second.at(path).inode, state.inode);
            EXPECT_EQ(second.at(path).contents, QByteArray("changed track"));
        } else {
            EXPECT_EQ(second.at(path), state); // the same file, not a copy
        }
        // A carried file briefly has two names, one in the old version and one in the new. A count
        // of 1 shows that the old version's name has been removed.
        EXPECT_EQ(second.at(path).links, 1u); // the previous version is gone
    }
    EXPECT_EQ(second.at(QStringLiteral("events")).contents, QByteArray("new part"));
    EXPECT_EQ(entriesOf(dir), QStringList{QStringLiteral("doc.pkg")});

    // The tree now stands for the new version: the next save carries over what this one wrote,
    // and a file removed from the tree disappears.
    replaceFile(root, nestedPath(7), "changed again");
    // This drops the whole folder from the tree. nestedPath(7) is tracks/5/5/55433, so the changed
    // file is not among those removed.
    ASSERT_TRUE(wrapperAt(root, QStringLiteral("tracks"))->removeFileWrapper(wrapperAt(root, QStringLiteral("tracks/0"))));
    ASSERT_TRUE(root->write(package, &error)) << error.description().toStdString();
    const auto third = snapshot(package);
    for (const auto& [path, state] : second) {
        SCOPED_TRACE(path.toStdString());
        if (path.startsWith(QStringLiteral("tracks/0/"))) EXPECT_FALSE(third.count(path));
        else if (path == nestedPath(7)) EXPECT_EQ(third.at(path).contents, QByteArray("changed again"));
        else EXPECT_EQ(third.at(path), state);
    }
    // Snapshots record regular files only, so an empty folder left behind would not appear in them
    // and needs a check of its own.
    EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/tracks/0")));

    // A tree built in memory has nothing to carry over: every file is written.
    ASSERT_TRUE(makePackage(300)->write(package, &error));
    for (const auto& [path, state] : snapshot(package)) {
        // The third version had lost everything below tracks/0, so the files there have no earlier
        // inode to compare with.
        if (third.count(path)) {
            EXPECT_NE(state.inode, third.at(path).inode) << path.toStdString();
        }
    }
}

// Makes a save fail at different points and checks that the old package keeps its inodes and
// contents, that nothing is left beside it, and that the same tree can still be saved afterwards.
TEST(FileWrapper, AFailedSaveLeavesThePreviousPackageAsItWas)
{
    const QString dir = testsupport::temporaryFolder();
    const QString package = dir + QStringLiteral("/doc.pkg");
    Error error;
    ASSERT_TRUE(makePackage(200)->write(package, &error));
    auto before = snapshot(package);

    struct Case {
        const char* what;
        FileWrapper::WriteStep step;
        int atCall; // fail at this call of the hook for that step
        int err;
    };
    const Case cases[] = {
        {"first entry", FileWrapper::WriteStep::Entry, 1, EIO},
        {"half way", FileWrapper::WriteStep::Entry, 150, ENOSPC},
        {"last entry", FileWrapper::WriteStep::Entry, 0, EIO}, // 0: the last entry
        {"swap", FileWrapper::WriteStep::Swap, 1, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = FileWrapper::fromPath(package, &error);
        ASSERT_TRUE(root);
        replaceFile(root, nestedPath(50), "unsaved");
        root->addRegularFile("unsaved", QStringLiteral("zz-last"));
        int calls = 0;
        FileWrapper::WriteOptions options;
        options.faultHook = [&](FileWrapper::WriteStep step, const QString& path) {
            // Calls for other steps return 0, which lets the write go on, and are not counted.
            // atCall therefore numbers calls of the chosen step alone.
            if (step != c.step) return 0;
            ++calls;
            // calls is at least 1 here, so an atCall of 0 cannot match by number and the entry is
            // recognised by its path, which the hook gets relative to the package.
            const bool last = c.atCall == 0 && path == QStringLiteral("zz-last");
            // The condition is the whole of "calls == c.atCall || last", because ?: binds more
            // loosely than ||. With atCall 150 the first 149 entries go through and the next one
            // fails with ENOSPC.
            return calls == c.atCall || last ? c.err : 0;
        };
        EXPECT_FALSE(root->write(package, options, &error));
        EXPECT_EQ(error.domain, QString::fromLatin1(kPOSIXErrorDomain));
        EXPECT_EQ(error.code, c.err);
        EXPECT_EQ(snapshot(package), before);
        EXPECT_EQ(entriesOf(dir), QStringList{QStringLiteral("doc.pkg")});

        // The same tree saves once the fault is gone.
        ASSERT_TRUE(root->write(package, &error)) << error.description().toStdString();
        EXPECT_EQ(snapshot(package).at(QStringLiteral("zz-last")).contents, QByteArray("unsaved"));
        // Puts the original set of files back for the next case. They are written anew with new
        // inodes, so before has to be taken again or the next comparison would fail.
        ASSERT_TRUE(makePackage(200)->write(package, &error));
        before = snapshot(package);
    }

    // A file that vanished from the previous package cannot be carried over: the save fails
    // and leaves everything else as it was.
    auto root = FileWrapper::fromPath(package, &error);
    ASSERT_TRUE(root);
    // Removed after the tree was read, so the tree still lists this file although its contents
    // were not loaded. There is neither a file to link nor bytes in memory to write.
    ASSERT_TRUE(QFile::remove(package + QLatin1Char('/') + nestedPath(3)));
    // Taken after the removal, because the expected state is the package with the file already
    // missing.
    const auto damaged = snapshot(package);
    EXPECT_FALSE(root->write(package, &error));
    EXPECT_EQ(snapshot(package), damaged);
    EXPECT_EQ(entriesOf(dir), QStringList{QStringLiteral("doc.pkg")});
}

// EINVAL at the swap step stands for a file system that cannot exchange two entries in one step.
// Unlike the EIO of the failed saves, it makes the write fall back to renaming and still succeed.
TEST(FileWrapper, SwapsByRenamingWhereTheFileSystemCannotExchange)
{
    const QString dir = testsupport::temporaryFolder();
    const QString package = dir + QStringLiteral("/doc.pkg");
    Error error;
    ASSERT_TRUE(makePackage(20)->write(package, &error));
    const auto before = snapshot(package);
    auto root = FileWrapper::fromPath(package, &error);
    replaceFile(root, nestedPath(5), "five");
    FileWrapper::WriteOptions options;
    options.faultHook = [](FileWrapper::WriteStep step, const QString&) {
        return step == FileWrapper::WriteStep::Swap ? EINVAL : 0;
    };
    ASSERT_TRUE(root->write(package, options, &error)) << error.description().toStdString();
    const auto after = snapshot(package);
    EXPECT_EQ(after.at(nestedPath(5)).contents, QByteArray("five"));
    // Carrying files over does not depend on how the swap is done: the untouched track keeps its
    // inode here as well.
    EXPECT_EQ(after.at(nestedPath(6)), before.at(nestedPath(6)));
    EXPECT_EQ(entriesOf(dir), QStringList{QStringLiteral("doc.pkg")});

    // A single file replaces a single file.
    auto file = FileWrapper::regularFileWithContents("one");
    // The first write finds nothing at the destination and the second finds a file, so both
    // situations go through the renaming path.
    ASSERT_TRUE(file->write(dir + QStringLiteral("/single"), options, &error));
    ASSERT_TRUE(FileWrapper::regularFileWithContents("two")->write(dir + QStringLiteral("/single"), options, &error));
    EXPECT_EQ(snapshot(dir).at(QStringLiteral("single")).contents, QByteArray("two"));
    // The wrapper was made in memory without a name and took it from the path it was written to.
    EXPECT_EQ(file->filename(), QStringLiteral("single"));
}

TEST(FileWrapper, SymbolicLinksRoundTrip)
{
    const QString dir = testsupport::temporaryFolder();
    const QString package = dir + QStringLiteral("/doc.pkg");
    auto root = FileWrapper::directoryWithFileWrappers();
    root->addRegularFile("data", QStringLiteral("data"));
    // The targets are stored as text and need not exist: one leads out of the package, one is
    // absolute, and one has a space and a letter outside ASCII to test the encoding both ways.
    const QString destinations[] = {QStringLiteral("data"), QStringLiteral("../outside/file"),
                                    QStringLiteral("/nonexistent/absolute"), QStringLiteral("sub dir/ü")};
    for (int i = 0; i < int(std::size(destinations)); ++i)
        ASSERT_TRUE(root->setFileWrapper(QStringLiteral("link%1").arg(i), FileWrapper::symbolicLinkWithDestination(destinations[i])));
    auto link = FileWrapper::symbolicLinkWithDestination(QString());
    link->setPreferredFilename(QStringLiteral("broken"));
    Error error;
    ASSERT_TRUE(root->write(package, &error)) << error.description().toStdString();

    // The first round checks links written from memory, the second those written from a tree that
    // had itself been read from disk.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < int(std::size(destinations)); ++i) {
            const QString path = package + QStringLiteral("/link%1").arg(i);
            EXPECT_TRUE(QFileInfo(path).isSymLink());
            // readlink does not add a terminating zero. The zeroed array, with its last byte held
            // back from the call, supplies it for decodeName.
            char target[256] = {};
            ASSERT_GT(::readlink(QFile::encodeName(path).constData(), target, sizeof target - 1), 0);
            EXPECT_EQ(QFile::decodeName(target), destinations[i]);
        }
        auto read = FileWrapper::fromPath(package, &error);
        ASSERT_TRUE(read);
        for (int i = 0; i < int(std::size(destinations)); ++i) {
            auto w = read->fileWrapperNamed(QStringLiteral("link%1").arg(i));
            ASSERT_TRUE(w && w->isSymbolicLink());
            EXPECT_EQ(w->symbolicLinkDestination(), destinations[i]);
        }
        ASSERT_TRUE(read->write(package, &error)); // and again, from what was read
    }

    // A link without a destination cannot be written; nothing changes.
    root->addFileWrapper(link);
    const auto before = snapshot(package);
    EXPECT_FALSE(root->write(package, &error));
    EXPECT_EQ(error.code, kFileWriteInvalidFileNameError);
    EXPECT_EQ(snapshot(package), before);

    // A link at the package's own path is followed: the package it points to is read and saved.
    const QString alias = dir + QStringLiteral("/alias.pkg");
    ASSERT_EQ(::symlink("doc.pkg", QFile::encodeName(alias).constData()), 0);
    auto viaAlias = FileWrapper::fromPath(alias, &error);
    ASSERT_TRUE(viaAlias && viaAlias->isDirectory());
    viaAlias->addRegularFile("more", QStringLiteral("more"));
    ASSERT_TRUE(viaAlias->write(alias, &error)) << error.description().toStdString();
    EXPECT_TRUE(QFileInfo(alias).isSymLink());
    EXPECT_EQ(snapshot(package).at(QStringLiteral("more")).contents, QByteArray("more"));
    // Same inode and contents as before, so saving through the alias carried files over just as a
    // save to the package's real path would.
    EXPECT_EQ(snapshot(package).at(QStringLiteral("data")), before.at(QStringLiteral("data")));
}

// Shows that a tree can be pointed at another package while its wrappers keep their identity, so
// pointers held by a caller stay valid parts of the tree.
TEST(FileWrapper, ReReadingInPlaceKeepsTheWrappersAndMovesTheirBacking)
{
    const QString dir = testsupport::temporaryFolder();
    const QString original = dir + QStringLiteral("/a.pkg");
    const QString copy = dir + QStringLiteral("/b.pkg");
    Error error;
    ASSERT_TRUE(makePackage(30)->write(original, &error));
    auto root = FileWrapper::fromPath(original, &error);
    ASSERT_TRUE(root);
    auto tracks = root->fileWrapperNamed(QStringLiteral("tracks"));

    // Saved elsewhere without taking the copy as its new home, the tree still stands for a.pkg.
    FileWrapper::WriteOptions copyOptions;
    // With this off the write produces the files but leaves the tree's name and its source for
    // later saves as they were.
    copyOptions.updateBacking = false;
    ASSERT_TRUE(root->write(copy, copyOptions, &error));
    EXPECT_EQ(root->filename(), QStringLiteral("a.pkg"));
    // Added behind the tree's back, so the tree can learn of it only by reading b.pkg again.
    testsupport::writeFile(copy + QStringLiteral("/extra"), "extra");

    ASSERT_TRUE(root->readFromPath(copy, &error)) << error.description().toStdString();
    EXPECT_EQ(root->filename(), QStringLiteral("b.pkg"));
    // The same wrapper object, not an equal one: entries that are still present by name are
    // reused, and new ones such as extra are added.
    EXPECT_EQ(root->fileWrapperNamed(QStringLiteral("tracks")), tracks);
    EXPECT_TRUE(root->fileWrapperNamed(QStringLiteral("extra")));

    // Now saving to b.pkg carries b.pkg's files over.
    const auto before = snapshot(copy);
    replaceFile(root, QStringLiteral("core"), "new core");
    ASSERT_TRUE(root->write(copy, &error));
    const auto after = snapshot(copy);
    EXPECT_EQ(after.at(nestedPath(4)).inode, before.at(nestedPath(4)).inode);
    // The file extra exists only in b.pkg, so its unchanged inode shows that this save took its
    // files from there and not from a.pkg.
    EXPECT_EQ(after.at(QStringLiteral("extra")).inode, before.at(QStringLiteral("extra")).inode);

    auto file = FileWrapper::regularFileWithContents("x");
    EXPECT_FALSE(file->readFromPath(copy, &error)); // a folder is not a regular file
}

// Every regular file of a tree by relative path, with its contents.
static void collectFiles(const FileWrapperPtr& folder, const QString& prefix, std::map<QString, QByteArray>* out)
{
    for (const auto& [name, child] : folder->fileWrappers()) {
        // At the top the prefix is empty and no slash is put in front, so the keys have the same
        // form as those of snapshot and the two maps can be compared.
        const QString relative = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
        if (child->isDirectory()) collectFiles(child, relative, out);
        else (*out)[relative] = child->regularFileContents().value_or("unreadable");
    }
}

// A wide tree has its folders listed on several threads: every file arrives, and a failure inside
// a folder another thread read still fails the read.
TEST(FileWrapper, AWideTreeIsReadWholeAndAFailureDeepInsideFailsTheRead)
{
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/wide.pkg");
    Error error;
    ASSERT_TRUE(makePackage(600)->write(path, &error)) << error.description().toStdString();
    std::map<QString, QByteArray> expected;
    for (const auto& [relative, state] : snapshot(path)) expected[relative] = state.contents;
    ASSERT_EQ(expected.size(), 601u);

    // With several threads the order of work can differ from run to run, so one good round would
    // say little.
    for (int round = 0; round < 3; ++round) {
        auto root = FileWrapper::fromPath(path, &error);
        ASSERT_TRUE(root) << error.description().toStdString();
        std::map<QString, QByteArray> read;
        collectFiles(root, QString(), &read);
        EXPECT_EQ(read, expected);
        // Read again in place: the same wrappers, the same files.
        const auto tracks = root->fileWrapperNamed(QStringLiteral("tracks"));
        ASSERT_TRUE(root->readFromPath(path, &error));
        EXPECT_EQ(root->fileWrapperNamed(QStringLiteral("tracks")), tracks);
        // Entries left from the first reading would hide a file that the second one missed.
        read.clear();
        collectFiles(root, QString(), &read);
        EXPECT_EQ(read, expected);
    }

    // The chain hangs below a folder that already holds tracks, and at 300 more levels it goes
    // past the depth the reader accepts. The failure must come back as an error of the whole read,
    // not as a tree with a part left out.
    QString deep = path + QStringLiteral("/tracks/3");
    for (int i = 0; i < 300; ++i) deep += QStringLiteral("/d");
    ASSERT_TRUE(QDir().mkpath(deep));
    EXPECT_FALSE(FileWrapper::fromPath(path, &error));
    EXPECT_EQ(error.code, kFileReadCorruptFileError);
    EXPECT_TRUE(error.text.contains(QStringLiteral("nested too deeply"))) << error.text.toStdString();
}

// Leftovers are recognised by name: a dot, the package's name, ".saving-" or ".previous-", then
// hexadecimal digits. The names that must survive each break one part of this, such as "notes",
// which is not hexadecimal, or a missing leading dot.
TEST(FileWrapper, ASuccessfulSaveRemovesWhatInterruptedSavesLeftBeside)
{
    const QString dir = testsupport::temporaryFolder();
    const QString package = dir + QStringLiteral("/doc.pkg");
    Error error;
    ASSERT_TRUE(makePackage(5)->write(package, &error));
    // What killed saves leave: new versions never swapped in, and a previous version not removed.
    for (const char* stale : {".doc.pkg.saving-1a2b3c4d5e6f7081/tracks/a", ".doc.pkg.previous-ff00/core"})
        testsupport::writeFile(dir + QLatin1Char('/') + QLatin1String(stale), "stale");
    // A leftover can be a plain file as well as a folder, and both kinds have to go.
    testsupport::writeFile(dir + QStringLiteral("/.doc.pkg.saving-77"), "stale file");
    // Not ours: another package's, and names that only look alike.
    const QStringList others{QStringLiteral(".other.pkg.saving-12"), QStringLiteral(".doc.pkg.saving-notes"),
                             QStringLiteral(".doc.pkg.saving-"), QStringLiteral("doc.pkg.saving-12")};
    for (const QString& other : others) testsupport::writeFile(dir + QLatin1Char('/') + other, "keep");

    auto root = FileWrapper::fromPath(package, &error);
    ASSERT_TRUE(root);
    replaceFile(root, nestedPath(1), "one");
    ASSERT_TRUE(root->write(package, &error)) << error.description().toStdString();
    QStringList expected = others;
    expected << QStringLiteral("doc.pkg");
    // entriesOf returns sorted names, so the expected list is put in order too. All names are
    // lower case, so it makes no difference that QDir ignores case when sorting and this call does
    // not.
    expected.sort();
    EXPECT_EQ(entriesOf(dir), expected);
}

TEST(FileWrapper, SaveErrorsNameTheFolderAndAReadOnlyPackageIsNotReplaced)
{
    const QString dir = testsupport::temporaryFolder();
    const QString package = dir + QStringLiteral("/doc.pkg");
    Error error;
    ASSERT_TRUE(makePackage(5)->write(package, &error));

    // A fault at the top of the new version names the package, not an empty path.
    FileWrapper::WriteOptions options;
    options.faultHook = [](FileWrapper::WriteStep step, const QString& path) {
        // An empty path is the package folder itself, since the hook gets paths relative to it.
        // The message has to put the full package path in its place.
        return step == FileWrapper::WriteStep::Entry && path.isEmpty() ? EACCES : 0;
    };
    EXPECT_FALSE(makePackage(5)->write(package, options, &error));
    EXPECT_TRUE(error.text.contains(QStringLiteral("\"") + package + QStringLiteral("\""))) << error.description().toStdString();

    // Without the right to change the package folder, or the folder it is in, the save fails
    // and names the folder; the package and its folder stay as they were.
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0777), 0);
    const auto before = snapshot(package);
    // The two rounds block one folder each. In the second the package is already open to all
    // through the 0777 set at the end of the first, so it is the parent alone that stops the save.
    for (const bool packageReadOnly : {true, false}) {
        SCOPED_TRACE(packageReadOnly ? "read-only package" : "read-only parent");
        const QString readOnly = packageReadOnly ? package : dir;
        ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0555), 0);
        EXPECT_TRUE(asUnprivilegedUser([&] {
            Error e;
            auto tree = makePackage(5);
            tree->addRegularFile("new", QStringLiteral("new"));
            // Success here means the save failed for the right reason: EACCES, with the quoted
            // path of the folder that was locked. A failure that named the other folder would not
            // pass.
            const bool failed = !tree->write(package, &e) && e.code == EACCES
                                && e.text.contains(QStringLiteral("\"") + readOnly + QStringLiteral("\""));
            // When body runs in a child process, the parent learns only that it failed, so the
            // details are printed here.
            if (!failed) fprintf(stderr, "%s\n", qPrintable(e.description()));
            return failed;
        }));
        // Write permission is restored before the next round, which expects one locked folder, and
        // so that the temporary folder can be emptied later.
        ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0777), 0);
        EXPECT_EQ(snapshot(package), before);
        EXPECT_EQ(entriesOf(dir), QStringList{QStringLiteral("doc.pkg")});
    }
}
