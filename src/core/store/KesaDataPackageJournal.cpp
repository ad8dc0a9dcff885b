/*
 * Turns the list of a save's renames and deletions into bytes and back, and carries it out on a
 * package on disk or on a tree in memory. When an interrupted save is completed, the bytes read
 * are checked line by line, then the renames are done, then the deletions, then one flush of the
 * folders, and only after that is the list deleted. Both ways of applying it skip an entry whose
 * file is no longer there, so a list that was half carried out can be run again from its start.
 */
#include "src/core/store/KesaDataPackageJournal.h"

#include "platform/foundation/files/FileWrapper.h"
#include "src/core/store/KesaDataActivityProblems.h"
#include "src/core/store/KesaDataPackageFiles.h"
#include "src/core/store/KesaDataPackageLayout.h"

namespace {

// Both are compared as whole lines. The end line shows that the list was not cut short, since a
// shortened one lacks it and is refused.
const QByteArray kJournalHeader("kesa package save journal 1");
const QByteArray kJournalEnd("end");

const auto folderOf = KesaDataPackageFiles::folderOf;
const auto nameOf = KesaDataPackageFiles::nameOf;

} // namespace

const QString KesaDataPackageJournal::kFileName = QStringLiteral(".saving-journal");

bool KesaDataPackageJournal::isLayoutPath(const QString& relative)
{
    namespace P = KesaDataPackagePart;
    const QStringList parts = relative.split(QLatin1Char('/'));
    // The folder names "activities" and "tracks" are not accepted alone, so no rename can target
    // those folders themselves.
    if (parts.size() == 1)
        return QStringList{P::core, P::activityIds, P::athlete, P::equipment, P::events, P::segments, P::zonesIndex, P::preferences}
                   .contains(parts[0]) ||
               P::isDamagedCopyName(parts[0]);
    // With an acceptable id "abc12", "tracks/a/b/c/abc12" passes and "tracks/a/b/d/abc12" fails,
    // as the three folders must be the id's first three characters in order.
    if (parts.size() != 5 || (parts[0] != P::activities && parts[0] != P::tracks)) return false;
    const QString& id = parts[4];
    return KesaDataActivityProblems::isAcceptableActivityId(id) && parts[1] == id.mid(0, 1) && parts[2] == id.mid(1, 1) && parts[3] == id.mid(2, 1);
}

QByteArray KesaDataPackageJournal::encoded() const
{
    // Paths are written unescaped and unchecked: they must hold no tab or newline, because decode
    // splits on both.
    QByteArray out = kJournalHeader + '\n';
    for (const Rename& rename : renames) out += "rename\t" + rename.from.toUtf8() + '\t' + rename.to.toUtf8() + '\n';
    for (const QString& removal : removals) out += "remove\t" + removal.toUtf8() + '\n';
    return out + kJournalEnd + '\n';
}

std::optional<KesaDataPackageJournal> KesaDataPackageJournal::decode(const QByteArray& bytes, QString* why)
{
    const auto refuse = [why](const QString& text) -> std::optional<KesaDataPackageJournal> {
        if (why) *why = text;
        return std::nullopt;
    };
    QList<QByteArray> lines = bytes.split('\n');
    // The final newline leaves one empty piece after the split. A list with no entries thus gives
    // three pieces, and two remain: header and end, the fewest accepted.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.size() < 2 || lines.first() != kJournalHeader || lines.last() != kJournalEnd) return refuse(QStringLiteral("it is incomplete"));
    KesaDataPackageJournal journal;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields.size() == 3 && fields[0] == "rename") {
            const QString from = QString::fromUtf8(fields[1]), to = QString::fromUtf8(fields[2]);
            const QString name = nameOf(from);
            // For the target "tracks/a/b/c/abc12" the source must be in the same folder and its
            // name must begin with ".abc12.saving-". The prefix ties the temporary file to this
            // target, where isTemporaryName alone would let through one made for another file.
            if (!isLayoutPath(to) || folderOf(from) != folderOf(to) || !KesaDataPackageFiles::isTemporaryName(name) ||
                !name.startsWith(QLatin1Char('.') + nameOf(to) + QLatin1String(".saving-")))
                return refuse(QStringLiteral("line %1 names a file outside the package's layout").arg(i + 1));
            journal.renames.push_back({from, to});
        } else if (fields.size() == 2 && fields[0] == "remove") {
            // Top-level parts such as "core" are layout paths too, so the slash is asked for as
            // well: a list may replace them but not delete them.
            const QString path = QString::fromUtf8(fields[1]);
            if (!isLayoutPath(path) || !path.contains(QLatin1Char('/')))
                return refuse(QStringLiteral("line %1 names a file outside the package's layout").arg(i + 1));
            journal.removals.append(path);
        } else {
            return refuse(QStringLiteral("line %1 is not understood").arg(i + 1));
        }
    }
    return journal;
}

bool KesaDataPackageJournal::applyTo(KesaDataPackageFiles& files, bool sync, QString* why) const
{
    platform::Error error;
    // A failed rename returns before any deletion, so no old file is removed while a new one is
    // not in place.
    for (const Rename& rename : renames) {
        if (files.kindAt(rename.from) != 'f') continue; // renamed before the stop
        if (!files.rename(rename.from, rename.to, &error)) {
            if (why) *why = error.text;
            return false;
        }
    }
    for (const QString& removal : removals)
        if (files.removeRegularFile(removal)) files.removeEmptyFoldersAbove(removal);
    // The flush comes before the caller deletes the list; otherwise the list could vanish from the
    // disk before the renames it describes had reached it.
    if (!files.flushFolders(sync, &error)) {
        if (why) *why = error.text;
        return false;
    }
    return true;
}

std::shared_ptr<platform::FileWrapper> KesaDataPackageJournal::appliedTo(const std::shared_ptr<platform::FileWrapper>& tree) const
{
    using platform::FileWrapper;
    // Copies the folders on the way, so the tree given stays as it was.
    const auto copyFolders = [](const platform::FileWrapperPtr& root, const QString& folderPath) {
        // Holds the root and then a fresh copy of each folder down the path. An empty chain means
        // a component is missing or is no folder, while a path at the top gives the root alone.
        std::vector<platform::FileWrapperPtr> chain{root};
        if (folderPath.isEmpty()) return chain;
        for (const QString& part : folderPath.split(QLatin1Char('/'))) {
            const platform::FileWrapperPtr next = chain.back()->fileWrapperNamed(part);
            if (!next || !next->isDirectory()) return std::vector<platform::FileWrapperPtr>();
            auto copy = FileWrapper::directoryWithFileWrappers(next->fileWrappers());
            chain.back()->setFileWrapper(part, copy);
            chain.push_back(copy);
        }
        return chain;
    };
    auto root = FileWrapper::directoryWithFileWrappers(tree->fileWrappers());
    if (auto journal = root->fileWrapperNamed(kFileName)) root->removeFileWrapper(journal);
    for (const Rename& rename : renames) {
        const auto chain = copyFolders(root, folderOf(rename.from));
        if (chain.empty()) continue;
        const platform::FileWrapperPtr file = chain.back()->fileWrapperNamed(nameOf(rename.from));
        if (!file || !file->isRegularFile()) continue;
        chain.back()->removeFileWrapper(file);
        chain.back()->setFileWrapper(nameOf(rename.to), file);
    }
    // Folders emptied here stay in the tree, unlike on disk.
    for (const QString& removal : removals) {
        const auto chain = copyFolders(root, folderOf(removal));
        if (chain.empty()) continue;
        const platform::FileWrapperPtr file = chain.back()->fileWrapperNamed(nameOf(removal));
        if (file && file->isRegularFile()) chain.back()->removeFileWrapper(file);
    }
    return root;
}

bool KesaDataPackageJournal::completeInterruptedSave(const QString& packagePath, QString* problem)
{
    KesaDataPackageFiles files(packagePath);
    if (!files.valid() || files.kindAt(kFileName) == 0) return true;
    const std::optional<QByteArray> bytes = files.readRegularFile(kFileName);
    // Stands when nothing could be read; decode overwrites it when it refuses the bytes.
    QString why = QStringLiteral("it is no regular file");
    const std::optional<KesaDataPackageJournal> journal = bytes ? decode(*bytes, &why) : std::nullopt;
    if (!journal) {
        if (problem)
            *problem = QStringLiteral("The list of an interrupted save (\"%1\") could not be used (%2)").arg(kFileName, why);
        return true;
    }
    // On failure the list stays, so a later call can take up the remaining renames.
    if (journal->applyTo(files, true, &why)) {
        files.removeRegularFile(kFileName);
        return true;
    }
    if (problem) *problem = QStringLiteral("The interrupted save could not be completed: %1").arg(why);
    return false;
}
