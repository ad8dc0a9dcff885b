#pragma once

#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "platform/foundation/values/Error.h"
#include "platform/foundation/files/FileWrapper.h"
#include "platform/foundation/values/Value.h"

#include <QString>

// One object as one file of a package: a keyed archive holding the object under a root key,
// carried by a regular-file wrapper. The archive has no header of its own.

// Output format numbers of property lists; keyed archives of packages are always binary.
inline constexpr int BRPropertyListXMLFormat = 100;
inline constexpr int BRPropertyListBinaryFormat = 200;

// A regular-file wrapper named preferredName whose contents are the keyed archive of object under
// key. Only the binary format (200) is written. nullptr, after an assertion, when the object is
// of a class that cannot be archived or another format is asked for.
platform::FileWrapperPtr fileWrapperByArchivingUsingKey(const platform::Value& object, const QString& key,
                                                        int outputFormat, const QString& preferredName);

// The object stored under key in the wrapper's contents, of one of the classes; a null value when
// the archive holds nothing under key. A wrapper without contents (none, a folder, an unreadable
// file) or contents that are no readable archive of those classes give a null value, a log line
// and *error.
platform::Value objectByDecodingArchiveInFileWrapper(const platform::FileWrapperPtr& wrapper, const QString& key,
                                                     platform::ArchiveClassList classes,
                                                     platform::Error* error = nullptr);

// The same for the entry named filename of a folder wrapper (null, logged, when there is none).
platform::Value objectByDecodingArchiveContainedInDirectoryWrapper(const platform::FileWrapperPtr& directory,
                                                                   const QString& filename, const QString& key,
                                                                   platform::ArchiveClassList classes,
                                                                   platform::Error* error = nullptr);
