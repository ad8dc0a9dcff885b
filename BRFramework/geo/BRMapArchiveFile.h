#pragma once

// The region files (world index, country files, city index) are keyed archives whose first object
// ("root") is the stored object. These helpers read and write that form for the region classes.

#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Object.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// The whole file; nullopt and *error when it cannot be read.
std::optional<QByteArray> BRMapReadFile(const QString& path, platform::Error* error);

// The archive of an object held by a shared pointer, as its root.
QByteArray BRMapArchivedRoot(const platform::Object& object);
// Writes that archive over the file atomically.
bool BRMapWriteArchivedRoot(const platform::Object& object, const QString& path, platform::Error* error);

// The root object of an archive if it is of the class; nullptr and *error otherwise.
template <class T>
std::shared_ptr<T> BRMapUnarchivedRoot(const QByteArray& bytes, const char* className, platform::Error* error)
{
    const auto value = platform::KeyedUnarchiver::unarchivedObjectOfClasses({className}, bytes, u"root", error);
    if (!value) return nullptr;
    auto object = value->toObject<T>();
    if (!object)
        platform::setError(error, QString::fromLatin1(platform::kCocoaErrorDomain), platform::kCoderValueNotFoundError,
                           QStringLiteral("No %1 in the file").arg(QLatin1String(className)));
    return object;
}

template <class T>
std::shared_ptr<T> BRMapUnarchivedRootOfFile(const QString& path, const char* className, platform::Error* error)
{
    const auto bytes = BRMapReadFile(path, error);
    return bytes ? BRMapUnarchivedRoot<T>(*bytes, className, error) : nullptr;
}
