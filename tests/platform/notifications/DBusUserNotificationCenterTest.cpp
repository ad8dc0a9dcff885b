#include "platform/notifications/DBusUserNotificationCenter.h"

#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

TEST(DBusUserNotificationCenter, TheNotifyCallCarriesTextsAndOnlyASystemSoundName)
{
    platform::UserNotification note;
    note.title = QStringLiteral("Chain");
    note.subtitle = QStringLiteral("Maintenance due: Usages");
    note.informativeText = QStringLiteral("Replace <now>");
    note.soundName = QStringLiteral("/etc/passwd");
    const QDBusMessage message = platform::DBusUserNotificationCenter::notifyMessage(note, QStringLiteral("Log"));
    EXPECT_EQ(message.service(), QStringLiteral("org.freedesktop.Notifications"));
    EXPECT_EQ(message.member(), QStringLiteral("Notify"));
    const QList<QVariant> args = message.arguments();
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), QStringLiteral("Log"));
    EXPECT_EQ(args[3].toString(), QStringLiteral("Chain — Maintenance due: Usages"));
    EXPECT_EQ(args[4].toString(), QStringLiteral("Replace &lt;now&gt;"));
    EXPECT_FALSE(args[6].toMap().contains(QStringLiteral("sound-name")));
    EXPECT_EQ(args[7].toInt(), -1);
}

} // namespace
