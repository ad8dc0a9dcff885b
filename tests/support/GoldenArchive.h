#pragma once

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace testsupport {

// Stored bytes that must not change when a class's archiving is rewritten. Every top-level object
// of a fixture archive (or only the keys given) is read as className and written again, together
// with the extra objects given, in one archive of a dictionary (in key order). The result is
// compared with a golden file written by the code before the rewrite; BR_WRITE_GOLDEN set writes the
// golden file instead and fails the test (then review and commit it). A null fixture reads nothing from a file.
template <class T>
void expectArchivesAsGolden(const char* fixture, const char* className,
                            const std::vector<std::pair<QString, std::shared_ptr<T>>>& extra, const char* golden,
                            const QStringList& only = {})
{
    platform::ValueDictionary objects;
    if (fixture) {
        QFile in(fixturePath(QString::fromLatin1(fixture)));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << fixture;
        const QByteArray bytes = in.readAll();
        platform::KeyedUnarchiver reader(bytes);
        ASSERT_TRUE(reader.isValid()) << fixture;
        QStringList keys = only.isEmpty() ? reader.allKeys() : only;
        keys.sort();
        for (const QString& key : keys) {
            if (key.startsWith(u'$')) continue;
            platform::KeyedUnarchiver coder(bytes);
            auto object = coder.decodeObjectOfClass<T>(className, key);
            EXPECT_FALSE(coder.hasFailed()) << qPrintable(key) << ": " << qPrintable(coder.error().description());
            EXPECT_TRUE(object) << qPrintable(key);
            if (object) objects.insert(key, platform::Value(platform::ObjectPtr(object)));
        }
    }
    for (const auto& [key, object] : extra) objects.insert(key, platform::Value(platform::ObjectPtr(object)));
    const QByteArray written = platform::KeyedArchiver::archivedData(platform::Value(std::move(objects)), u"root");
    if (rewriteFixtureWhenAsked("BR_WRITE_GOLDEN", QString::fromLatin1(golden), written)) return;
    QFile file(fixturePath(QString::fromLatin1(golden)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << golden;
    EXPECT_TRUE(file.readAll() == written) << golden << ": the archive bytes changed";
}

// A golden file read back (its root dictionary of className objects) and written again gives the
// same bytes: what a class writes, it reads back whole.
inline void expectGoldenReadsBackUnchanged(const char* golden, const char* className)
{
    QFile file(fixturePath(QString::fromLatin1(golden)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << golden;
    const QByteArray bytes = file.readAll();
    platform::Error error;
    const auto root = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"NSDictionary", className}, bytes, u"root", &error);
    ASSERT_TRUE(root.has_value()) << golden << ": " << qPrintable(error.description());
    EXPECT_TRUE(platform::KeyedArchiver::archivedData(*root, u"root") == bytes) << golden << ": reading changed the bytes";
}

} // namespace testsupport
