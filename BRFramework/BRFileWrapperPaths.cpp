/*
 * Walks trees of folder wrappers by lists of names, one level per name. Each walk starts at the
 * folder given and steps down through fileWrapperNamed: makeSubWrappersWithPath fills the gaps it
 * meets, while subWrappersWithPath gives up at the first one. Removal builds on the chain that
 * subWrappersWithPath returns, because a wrapper can only be detached through its parent.
 */
#include "BRFramework/BRFileWrapperPaths.h"

using namespace platform;

bool addFileWrapperReplacingExistingWrapper(const FileWrapperPtr& directory, const FileWrapperPtr& wrapper,
                                            Error* error)
{
    if (!directory || !directory->isDirectory())
        return setError(error, kCocoaErrorDomain, kFileWriteUnknownError, QStringLiteral("Only a folder holds other files"));
    if (!wrapper) return setError(error, kCocoaErrorDomain, kFileWriteUnknownError, QStringLiteral("No file to add"));
    // The actual file name stands in when no preferred one is set.
    QString name = wrapper->preferredFilename();
    if (name.isEmpty()) name = wrapper->filename();
    if (directory->fileWrapperNamed(name) == wrapper) return true;
    // Stores under exactly this name, replacing what was there, so that the name never gets a
    // number appended.
    return directory->setFileWrapper(name, wrapper, error);
}

FileWrapperPtr makeSubWrappersWithPath(const FileWrapperPtr& directory, const QStringList& path, Error* error)
{
    FileWrapperPtr current = directory;
    for (const QString& name : path) {
        // Checked before each step down, not after the last: the final name may therefore lead to
        // a plain file, which is returned as it is.
        if (!current || !current->isDirectory()) {
            setError(error, kCocoaErrorDomain, kFileWriteUnknownError,
                     QStringLiteral("\"%1\" cannot be made inside something that is not a folder").arg(name));
            return nullptr;
        }
        FileWrapperPtr next = current->fileWrapperNamed(name);
        if (!next) {
            if (!FileWrapper::isValidFileName(name)) {
                setError(error, kCocoaErrorDomain, kFileWriteInvalidFileNameError,
                         QStringLiteral("\"%1\" is not a valid file name").arg(name));
                return nullptr;
            }
            next = FileWrapper::directoryWithFileWrappers();
            next->setPreferredFilename(name);
            // Attached at once, so folders made before a later name fails stay in the tree.
            if (!current->setFileWrapper(name, next, error)) return nullptr;
        }
        current = std::move(next);
    }
    return current;
}

std::optional<std::vector<FileWrapperPtr>> subWrappersWithPath(const FileWrapperPtr& directory, const QStringList& path,
                                                               bool addSelf)
{
    std::vector<FileWrapperPtr> wrappers;
    wrappers.reserve(size_t(path.size()) + 1);
    if (addSelf) wrappers.push_back(directory);
    FileWrapperPtr current = directory;
    for (const QString& name : path) {
        current = current && current->isDirectory() ? current->fileWrapperNamed(name) : nullptr;
        if (!current) return std::nullopt;
        wrappers.push_back(current);
    }
    return wrappers;
}

bool removeWrapperOnPath(const FileWrapperPtr& directory, const QStringList& path)
{
    if (path.isEmpty()) return false;
    // With directory in front, the parent of wrappers[i] is wrappers[i - 1], and a non-empty path
    // gives at least two entries.
    std::optional<std::vector<FileWrapperPtr>> chain = subWrappersWithPath(directory, path, true);
    if (!chain) return false;
    const std::vector<FileWrapperPtr>& wrappers = *chain;
    size_t level = wrappers.size() - 1;
    wrappers[level - 1]->removeFileWrapper(wrappers[level]);
    // Folders of the path that became empty go as well, up to (not including) the receiver.
    for (--level; level >= 1; --level) {
        if (!wrappers[level]->fileWrappers().empty()) break;
        wrappers[level - 1]->removeFileWrapper(wrappers[level]);
    }
    return true;
}
