#pragma once

#include "platform/foundation/dispatch/UserNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <map>

namespace platform {

// Shows reminders on the desktop through the session bus's notification service
// (org.freedesktop.Notifications). A reminder with a delivery date in the future is sent when that
// moment comes (on the main thread's event loop). The sound travels as the "sound-name" hint, and
// only when it is one of the system's sound names; the user info stays in the program.
//
// Each reminder offers the service's "default" action (a click on it). The service's answer gives
// the reminder's id; an ActionInvoked signal for one of the ids this centre sent, coming from the
// owner of the service's name, calls the activation handler with that reminder's user info. Signals
// from any other sender, for unknown ids or for other actions are ignored. An id is forgotten once
// the service reports the reminder closed or once it was activated. A desktop without the service
// simply shows nothing. Main thread only; the centre must outlive the bus's delivery of its calls.
class DBusUserNotificationCenter : public QObject, public UserNotificationCenter {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kDefaultAction = "default";

    // activationLabel: the words of the default action, for services that show it as a button.
    explicit DBusUserNotificationCenter(QString applicationName, QString activationLabel,
                                        QDBusConnection bus = QDBusConnection::sessionBus());
    void scheduleNotification(const UserNotification& notification) override;

    // The Notify call for one reminder (title and subtitle as the summary, the text as the body,
    // the default action with its label).
    static QDBusMessage notifyMessage(const UserNotification& notification, const QString& applicationName,
                                      const QString& activationLabel);

    // Reminders shown and not yet closed or activated.
    size_t shownCount() const { return m_shown.size(); }

private slots:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    void send(const UserNotification& notification);

    QString m_applicationName;
    QString m_activationLabel;
    QDBusConnection m_bus;
    std::map<uint, ValueDictionary> m_shown; // the service's id -> the reminder's user info
};

} // namespace platform
