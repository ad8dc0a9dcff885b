/*
 * Shows notifications through the desktop's D-Bus notification service and reports when the user
 * activates one. scheduleNotification() sends at once or after a timer, and send() makes the call
 * without blocking. The id in the service's reply becomes the key in m_shown, where the
 * notification's userInfo waits. The signals connected in the constructor then use that id to
 * report an activation or to drop the entry.
 */
#include "platform/notifications/DBusUserNotificationCenter.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Let the desktop decide how long a reminder stays.
constexpr int kServerDefaultTimeout = -1;
} // namespace

DBusUserNotificationCenter::DBusUserNotificationCenter(QString applicationName, QString activationLabel, QDBusConnection bus)
    : m_applicationName(std::move(applicationName))
    , m_activationLabel(std::move(activationLabel))
    , m_bus(std::move(bus))
{
    // Naming the service makes the bus deliver only signals its current owner sends.
    const QString service = QString::fromLatin1(kService), path = QString::fromLatin1(kPath);
    // The slots are looked up by these signature strings at run time, so a change to a slot's name
    // or parameter types must be repeated here.
    m_bus.connect(service, path, service, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    m_bus.connect(service, path, service, QStringLiteral("NotificationClosed"), this, SLOT(notificationClosed(uint, uint)));
}

QDBusMessage DBusUserNotificationCenter::notifyMessage(const UserNotification& notification, const QString& applicationName,
                                                       const QString& activationLabel)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                          QString::fromLatin1(kService), QStringLiteral("Notify"));
    // Title "A" with subtitle "B" gives "A — B"; when one of them is empty, the other stands alone
    // without the dash.
    QString summary = notification.title;
    if (!notification.subtitle.isEmpty())
        summary = summary.isEmpty() ? notification.subtitle : summary + QStringLiteral(" — ") + notification.subtitle;
    QVariantMap hints;
    if (isSystemSoundName(notification.soundName)) hints.insert(QStringLiteral("sound-name"), notification.soundName);
    // The list holds pairs of key and label; actionInvoked() recognises the activation by this
    // same key. The arguments below must keep their order and exact types, since these form the
    // D-Bus signature; the 0 means that no earlier notification is replaced.
    const QStringList actions{QString::fromLatin1(kDefaultAction), activationLabel};
    // The body is plain text for the service: markup characters are escaped.
    message << applicationName << uint(0) << QString() << summary << notification.informativeText.toHtmlEscaped()
            << actions << hints << kServerDefaultTimeout;
    return message;
}

void DBusUserNotificationCenter::scheduleNotification(const UserNotification& notification)
{
    // A missing delivery date counts as no delay, and a date already past gives a negative one;
    // both are sent at once.
    const double delay = notification.deliveryDate ? notification.deliveryDate->timeIntervalSinceDate(Date::now()) : 0;
    if (delay <= 0) {
        send(notification);
        return;
    }
    // Rounding up keeps a delay of 0.4 ms from becoming 0, and the bound keeps the value within
    // int. With this object as context, a timer still pending at its destruction does not call
    // send().
    QTimer::singleShot(int(std::min(std::ceil(delay * 1000), 2.0e9)), this, [this, notification] { send(notification); });
}

void DBusUserNotificationCenter::send(const UserNotification& notification)
{
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notifyMessage(notification, m_applicationName, m_activationLabel)), this);
    // userInfo is captured by value because the reply arrives after send() has returned. An error
    // reply has no id, so nothing is recorded.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, userInfo = notification.userInfo](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<uint> reply = *call;
        if (reply.isValid()) m_shown[reply.value()] = userInfo;
        call->deleteLater();
    });
}

void DBusUserNotificationCenter::actionInvoked(uint id, const QString& actionKey)
{
    if (actionKey != QLatin1String(kDefaultAction)) return;
    const auto shown = m_shown.find(id);
    if (shown == m_shown.end()) return;
    // Moved out and erased before the notification, so whoever is notified finds the map already
    // updated and a repeated signal for the id does nothing.
    const ValueDictionary userInfo = std::move(shown->second);
    m_shown.erase(shown);
    notifyActivated(userInfo);
}

void DBusUserNotificationCenter::notificationClosed(uint id, uint)
{
    // Erasing an id that is absent, such as one already activated, has no effect.
    m_shown.erase(id);
}

} // namespace platform
