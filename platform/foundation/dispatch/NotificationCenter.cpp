/*
 * Keeps a list of registrations and runs the matching handlers on the posting thread, or later
 * from the application's event loop. One mutex guards the ordered list and the token map, which
 * hold the same shared registrations. post() copies the matches under that mutex and calls them
 * after releasing it, so the removed flag has to catch a removal that comes between the copy and
 * the call.
 */
#include "platform/foundation/dispatch/NotificationCenter.h"

#include "platform/foundation/values/Log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>

namespace platform {

struct NotificationCenter::Registration {
    Token token;
    QString name;
    const void* sender;
    NotificationHandler handler;
    // Atomic because post() reads it without the mutex while removeObserver() may set it on
    // another thread.
    std::atomic<bool> removed{false};

    bool matches(const Notification& n) const
    {
        return (name.isEmpty() || name == n.name) && (!sender || sender == n.sender);
    }
};

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter* center = new NotificationCenter; // lives for the whole run
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, const void* sender,
                                                          NotificationHandler handler)
{
    // An empty handler registers nothing and yields 0, which removeObserver() looks up in vain and
    // ignores.
    if (!handler) return 0;
    auto registration = std::make_shared<Registration>();
    registration->name = name;
    registration->sender = sender;
    registration->handler = std::move(handler);
    std::lock_guard lock(m_mutex);
    registration->token = m_nextToken++;
    m_registrations.push_back(registration);
    m_byToken.emplace(registration->token, registration);
    return registration->token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::shared_ptr<Registration> registration;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_byToken.find(token);
        if (it == m_byToken.end()) return;
        // This reference keeps the registration alive past the locked block, so destroying the
        // handler's captures never happens under the mutex, even if they call back into the
        // centre.
        registration = std::move(it->second);
        m_byToken.erase(it);
        std::erase(m_registrations, registration);
    }
    // Taking it off the list is not enough: a post() already under way may hold it in its own
    // copy.
    registration->removed = true;
}

void NotificationCenter::post(const Notification& notification)
{
    // Handlers run without the lock, so that they may post, register and remove themselves.
    std::vector<std::shared_ptr<Registration>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& registration : m_registrations) {
            if (registration->matches(notification)) targets.push_back(registration);
        }
    }
    // A handler registered during this loop is not in the copy and first hears the next post.
    for (const auto& registration : targets) {
        if (!registration->removed) registration->handler(notification);
    }
}

void NotificationCenter::post(const QString& name, const void* sender, const ValueDictionary& userInfo)
{
    post(Notification{name, sender, userInfo});
}

void NotificationCenter::postOnMainQueue(const QString& name, const void* sender, const ValueDictionary& userInfo)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        BR_LOG("postOnMainQueue(\"%s\") without an application object: delivered at once", qPrintable(name));
        post(name, sender, userInfo);
        return;
    }
    Notification notification{name, sender, userInfo};
    QMetaObject::invokeMethod(app, [this, notification = std::move(notification)] { post(notification); },
                              Qt::QueuedConnection);
}

} // namespace platform
