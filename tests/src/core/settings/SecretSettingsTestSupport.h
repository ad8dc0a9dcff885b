#pragma once

#include "platform/keyring/SecretStore.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

// Settings tests keep secrets in memory, never in the keyring of the machine running them.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        secrets = std::make_shared<platform::InMemorySecretStore>();
        platform::SecretStore::setShared(secrets);
    }
    void TearDown() override { platform::SecretStore::setShared(std::make_shared<platform::InMemorySecretStore>()); }

    static QByteArray fixture(const char* name)
    {
        QFile file(testsupport::fixturePath(QStringLiteral("settings/") + QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll();
    }

    // The object under key of an archive, decoded as T (null when it is something else).
    template <class T>
    static std::shared_ptr<T> read(const QByteArray& bytes, const char* className, const char* key)
    {
        platform::KeyedUnarchiver coder(bytes);
        EXPECT_TRUE(coder.isValid());
        auto object = coder.decodeObjectOfClass<T>(className, QString::fromLatin1(key));
        EXPECT_FALSE(coder.hasFailed()) << qPrintable(coder.error().description());
        return object;
    }

    // Writes the object and reads it back.
    template <class T>
    static std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& object, const char* className)
    {
        return read<T>(platform::KeyedArchiver::archivedData(platform::Value(object)), className, "root");
    }

    // True when the bytes contain text (UTF-8 or UTF-16, as the binary property list may hold it).
    static bool containsText(const QByteArray& bytes, const QString& text)
    {
        const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        QByteArray utf16be;
        for (QChar c : text) {
            utf16be.append(char(c.unicode() >> 8));
            utf16be.append(char(c.unicode() & 0xff));
        }
        return bytes.contains(text.toUtf8()) || bytes.contains(utf16) || bytes.contains(utf16be);
    }

    std::shared_ptr<platform::InMemorySecretStore> secrets;
};
