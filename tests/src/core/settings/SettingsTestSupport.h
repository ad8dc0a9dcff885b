/*
 * Carries settings objects through keyed archives and back for the tests. Archives written here
 * use the key "root", which the matching reader expects, while objects from stored fixtures are
 * read under a key the caller names. Problems are reported as non-fatal test failures and the
 * helpers still return, so callers must be ready for a null object or empty bytes.
 */
#pragma once

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "support/GoldenArchive.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace settingstest {

inline QByteArray readFixture(const char* name)
{
    QFile file(testsupport::fixturePath(QString::fromLatin1(name)));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

inline QByteArray archive(const platform::ObjectPtr& object)
{
    return platform::KeyedArchiver::archivedData(platform::Value(object), u"root");
}

// The object archived under "root", read back as className.
template <class T>
std::shared_ptr<T> unarchive(const QByteArray& bytes, const char* className)
{
    platform::Error error;
    const auto value = platform::KeyedUnarchiver::unarchivedObjectOfClasses({className}, bytes, u"root", &error);
    EXPECT_TRUE(value.has_value()) << qPrintable(error.description());
    // An empty result becomes a null pointer after the failure above has been recorded.
    return value ? value->toObject<T>() : nullptr;
}

// Writes, reads back and writes again: equal objects give equal bytes.
template <class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& object, const char* className)
{
    const QByteArray first = archive(object);
    auto back = unarchive<T>(first, className);
    // A null object was already reported by unarchive, so the second writing is skipped. Comparing
    // bytes needs no equality operator on T, but it cannot notice a field that is never archived.
    if (back) {
        EXPECT_EQ(archive(back), first) << className;
    }
    return back;
}

// The top-level object under key of a fixture archive.
template <class T>
std::shared_ptr<T> fixtureObject(const QByteArray& bytes, const char* className, const char* key)
{
    platform::KeyedUnarchiver reader(bytes);
    EXPECT_TRUE(reader.isValid()) << qPrintable(reader.error().description());
    auto object = reader.decodeObjectOfClass<T>(className, key);
    EXPECT_FALSE(reader.hasFailed()) << key << ": " << qPrintable(reader.error().description());
    EXPECT_TRUE(object) << key;
    return object;
}

using testsupport::expectArchivesAsGolden;

} // namespace settingstest
