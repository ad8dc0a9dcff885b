/*
 * Stores one object as one keyed-archive file wrapper and reads it back. Writing encodes the
 * object under a key and wraps the bytes. Reading runs the other way: find the wrapper, take its
 * contents, then decode them under the same key and a list of permitted classes. The folder
 * variant only looks up the entry and leaves the rest to the single-file reader. Read failures are
 * logged and end in a null value.
 */
#include "BRFramework/BRArchivedFileWrappers.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Log.h"

using namespace platform;

namespace {

QString wrapperNameForLog(const FileWrapperPtr& wrapper)
{
    if (!wrapper) return QStringLiteral("(null)");
    const QString name = wrapper->filename();
    // A wrapper with an empty filename is logged by its preferred name instead, so the message can
    // still identify it.
    return name.isEmpty() ? wrapper->preferredFilename() : name;
}

Value noDataFromWrapper(const QString& name, long long code, Error* error)
{
    logText(QStringLiteral("No data from wrapper: %1").arg(name));
    setError(error, kCocoaErrorDomain, code, QStringLiteral("\"%1\" holds no data").arg(name));
    return Value();
}

} // namespace

FileWrapperPtr fileWrapperByArchivingUsingKey(const Value& object, const QString& key, int outputFormat,
                                              const QString& preferredName)
{
    if (object.isObject()) {
        const ObjectPtr instance = object.toObject();
        // Only object values need a registered codec; other values go straight to the archiver. A
        // null instance leaves cls null and is refused here too, logged as "nil".
        const ArchiveClass* cls = instance ? ArchiveClassRegistry::find(QLatin1String(instance->className())) : nullptr;
        if (!cls || !cls->encode) {
            logText(QStringLiteral("Trying to use %1 with an object that doesn't conform to NSCoding (%2)")
                        .arg(QStringLiteral("fileWrapperByArchivingUsingKey:outputFormat:preferredName:"),
                             QLatin1String(instance ? instance->className() : "nil")));
            BR_ASSERT(!"archived object of a class without a codec");
            return nullptr;
        }
    }
    if (!BR_ASSERT(outputFormat == BRPropertyListBinaryFormat)) return nullptr;

    KeyedArchiver archiver;
    archiver.encodeObject(object, key);
    FileWrapperPtr wrapper = FileWrapper::regularFileWithContents(archiver.encodedData());
    wrapper->setPreferredFilename(preferredName);
    return wrapper;
}

Value objectByDecodingArchiveInFileWrapper(const FileWrapperPtr& wrapper, const QString& key,
                                           ArchiveClassList classes, Error* error)
{
    const QString name = wrapperNameForLog(wrapper);
    if (!wrapper || !wrapper->isRegularFile()) return noDataFromWrapper(name, kFileReadUnknownError, error);
    Error readError;
    std::optional<QByteArray> contents = wrapper->regularFileContents(&readError);
    // No optional means the read failed, and its error is passed on as it came. An empty file is
    // not caught here: its zero bytes go on to the decoder.
    if (!contents) {
        logText(QStringLiteral("No data from wrapper: %1").arg(name));
        if (error) *error = readError;
        return Value();
    }

    Error decodeError;
    std::optional<Value> object = KeyedUnarchiver::unarchivedObjectOfClasses(classes, *contents, key, &decodeError);
    if (!object) {
        logText(QStringLiteral("Exception while trying to decode wrapper contents %1\n%2").arg(name, decodeError.description()));
        if (error) *error = decodeError;
        return Value();
    }
    // A null value returned here can be a successful result, and *error is not written on this
    // path. To tell it from a failure, a caller must start with a cleared Error and look at it
    // afterwards.
    return *object;
}

Value objectByDecodingArchiveContainedInDirectoryWrapper(const FileWrapperPtr& directory, const QString& filename,
                                                         const QString& key, ArchiveClassList classes, Error* error)
{
    // A null directory, a wrapper that is not a folder and an absent entry all become a null file
    // here, so they share the one "no such file" error.
    FileWrapperPtr file = directory && directory->isDirectory() ? directory->fileWrapperNamed(filename) : nullptr;
    if (!file) return noDataFromWrapper(filename, kFileReadNoSuchFileError, error);
    return objectByDecodingArchiveInFileWrapper(file, key, classes, error);
}
