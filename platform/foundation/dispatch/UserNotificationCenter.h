#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// One reminder for the desktop: texts, an optional sound (a name of the system's sound theme, never
// a path), an optional picture (PNG bytes), what the program needs to find its object again when
// the user activates it, and when it is to be shown.
struct UserNotification {
    QString title;
    QString subtitle;
    QString informativeText;
    QString soundName;
    QByteArray contentImagePng;
    ValueDictionary userInfo;
    std::optional<Date> deliveryDate;
};

// Where reminders go. The headless side schedules them here; the application installs a centre
// that shows them on the desktop (the D-Bus sender of platform/notifications), tests install a
// sink that keeps them. Without an installed centre reminders are dropped. Main thread only.
class UserNotificationCenter {
public:
    virtual ~UserNotificationCenter() = default;
    virtual void scheduleNotification(const UserNotification& notification) = 0;

    // Told, on the main thread, the user info of a reminder the user activated (clicked). A centre
    // that cannot learn of clicks never calls it.
    using ActivationHandler = std::function<void(const ValueDictionary& userInfo)>;
    void setActivationHandler(ActivationHandler handler) { m_activationHandler = std::move(handler); }

    // The installed centre, or nullptr.
    static UserNotificationCenter* defaultCenter();
    // Installs a centre (not owned; nullptr removes it) and returns the one it replaces.
    static UserNotificationCenter* setDefaultCenter(UserNotificationCenter* center);

protected:
    void notifyActivated(const ValueDictionary& userInfo) const
    {
        if (m_activationHandler) m_activationHandler(userInfo);
    }

private:
    ActivationHandler m_activationHandler;
};

// True when `name` is one of the sound names of the system's sound themes (a file
// <theme>/stereo/<name>.<ext> under the sound folders). Only plain names are looked up: a name
// with a path separator, a leading dot or characters outside [A-Za-z0-9._-] is refused.
bool isSystemSoundName(const QString& name);
// The names that may be looked up at all: 1 to 64 characters of [A-Za-z0-9._-], neither a leading
// dot nor "..". Sound names come from documents and peers; nothing else reaches the sound system.
bool isPlainSoundName(const QString& name);

} // namespace platform
