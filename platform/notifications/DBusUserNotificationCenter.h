#pragma once

#include "platform/foundation/dispatch/UserNotificationCenter.h"

#include <QDBusMessage>
#include <QString>

namespace platform {

// Shows reminders on the desktop through the session bus's notification service
// (org.freedesktop.Notifications). A reminder with a delivery date in the future is sent when that
// moment comes (on the main thread's event loop). The sound travels as the "sound-name" hint, and
// only when it is one of the system's sound names; the user info stays in the program. Sending
// never waits for an answer: a desktop without the service simply shows nothing. Main thread only.
class DBusUserNotificationCenter : public UserNotificationCenter {
public:
    explicit DBusUserNotificationCenter(QString applicationName);
    void scheduleNotification(const UserNotification& notification) override;

    // The Notify call for one reminder (title and subtitle as the summary, the text as the body).
    static QDBusMessage notifyMessage(const UserNotification& notification, const QString& applicationName);

private:
    QString m_applicationName;
};

} // namespace platform
