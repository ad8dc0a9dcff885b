#pragma once

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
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
    return value ? value->toObject<T>() : nullptr;
}

// Writes, reads back and writes again: equal objects give equal bytes.
template <class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& object, const char* className)
{
    const QByteArray first = archive(object);
    auto back = unarchive<T>(first, className);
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

// Stored bytes that must not change when a class's archiving is rewritten: every top-level object
// of a fixture archive read and written again, with the extra objects given, in one archive of a
// dictionary (in key order). The result is compared with a golden file written by the code before
// the rewrite; BR_WRITE_GOLDEN=1 writes the golden file instead (then review and commit it).
template <class T>
void expectArchivesAsGolden(const char* fixture, const char* className,
                            const std::vector<std::pair<QString, std::shared_ptr<T>>>& extra, const char* golden)
{
    const QByteArray bytes = readFixture(fixture);
    platform::KeyedUnarchiver reader(bytes);
    QStringList keys = reader.allKeys();
    keys.sort();
    platform::ValueDictionary objects;
    for (const QString& key : keys) {
        if (key.startsWith(u'$')) continue;
        auto object = fixtureObject<T>(bytes, className, key.toUtf8().constData());
        if (object) objects.insert(key, platform::Value(platform::ObjectPtr(object)));
    }
    for (const auto& [key, object] : extra) objects.insert(key, platform::Value(platform::ObjectPtr(object)));
    const QByteArray written = platform::KeyedArchiver::archivedData(platform::Value(std::move(objects)), u"root");
    QFile file(testsupport::fixturePath(QString::fromLatin1(golden)));
    if (qEnvironmentVariableIntValue("BR_WRITE_GOLDEN") == 1) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << golden;
        file.write(written);
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << golden;
    EXPECT_TRUE(file.readAll() == written) << golden << ": the archive bytes changed";
}

} // namespace settingstest
