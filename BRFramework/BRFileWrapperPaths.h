#pragma once

#include "platform/foundation/values/Error.h"
#include "platform/foundation/files/FileWrapper.h"

#include <QStringList>
#include <optional>
#include <vector>

// Finding, adding and removing wrappers by a path of file names inside a folder wrapper. A path
// is the list of names from the outermost inwards, relative to the folder given.

// Puts wrapper into directory under its preferred file name. A different wrapper stored under
// that name is removed first; the wrapper that is already there stays as it is. False with *error
// when directory is no folder or the name is not a valid file name.
bool addFileWrapperReplacingExistingWrapper(const platform::FileWrapperPtr& directory,
                                            const platform::FileWrapperPtr& wrapper,
                                            platform::Error* error = nullptr);

// The wrapper at the end of path, creating each missing folder on the way (empty, named after its
// path component); directory itself for an empty path. nullptr with *error when a name is not a
// valid file name or the path runs through something that is not a folder.
platform::FileWrapperPtr makeSubWrappersWithPath(const platform::FileWrapperPtr& directory, const QStringList& path,
                                                 platform::Error* error = nullptr);

// The wrappers met along path, outermost first, with directory in front when addSelf is set;
// nothing as soon as one name is missing.
std::optional<std::vector<platform::FileWrapperPtr>> subWrappersWithPath(const platform::FileWrapperPtr& directory,
                                                                         const QStringList& path,
                                                                         bool addSelf = false);

// Removes the wrapper at the end of path, then each folder of the path that became empty, from
// the inside outwards, stopping at the first one that still holds something; directory itself is
// never removed. False, and nothing changed, for an empty path or one that cannot be followed.
bool removeWrapperOnPath(const platform::FileWrapperPtr& directory, const QStringList& path);
