#include "platform/notifications/DBusUserNotificationCenter.h"

#include <QDBusConnection>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Let the desktop decide how long a reminder stays.
constexpr int kServerDefaultTimeout = -1;
} // namespace

DBusUserNotificationCenter::DBusUserNotificationCenter(QString applicationName)
    : m_applicationName(std::move(applicationName))
{
}

QDBusMessage DBusUserNotificationCenter::notifyMessage(const UserNotification& notification, const QString& applicationName)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QString summary = notification.title;
    if (!notification.subtitle.isEmpty())
        summary = summary.isEmpty() ? notification.subtitle : summary + QStringLiteral(" — ") + notification.subtitle;
    QVariantMap hints;
    if (isSystemSoundName(notification.soundName)) hints.insert(QStringLiteral("sound-name"), notification.soundName);
    // The body is plain text for the service: markup characters are escaped.
    message << applicationName << uint(0) << QString() << summary << notification.informativeText.toHtmlEscaped()
            << QStringList() << hints << kServerDefaultTimeout;
    return message;
}

void DBusUserNotificationCenter::scheduleNotification(const UserNotification& notification)
{
    const QDBusMessage message = notifyMessage(notification, m_applicationName);
    const auto send = [message] { QDBusConnection::sessionBus().send(message); };
    const double delay = notification.deliveryDate ? notification.deliveryDate->timeIntervalSinceDate(Date::now()) : 0;
    if (delay <= 0) send();
    else QTimer::singleShot(int(std::min(std::ceil(delay * 1000), 2.0e9)), send);
}

} // namespace platform
