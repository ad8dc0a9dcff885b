#pragma once

#include "platform/foundation/values/Value.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {

// A posted notification: its name, the object that posted it (compared by identity only) and an
// optional user-info dictionary.
struct Notification {
    QString name;
    const void* sender = nullptr;
    ValueDictionary userInfo;
};

using NotificationHandler = std::function<void(const Notification&)>;

// Delivers named notifications to the handlers registered for them, synchronously on the posting
// thread, in the order of registration. Registering, removing and posting may happen on any thread.
// A handler removed while a notification is being delivered is not called afterwards; a removal on
// one thread does not wait for a handler that is running on another.
class NotificationCenter {
public:
    using Token = uint64_t; // 0 is never issued

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // An empty name receives every notification (of the sender); a null sender receives the name
    // from any sender.
    Token addObserver(const QString& name, const void* sender, NotificationHandler handler);
    void removeObserver(Token token);

    void post(const Notification& notification);
    void post(const QString& name, const void* sender = nullptr, const ValueDictionary& userInfo = {});
    // Posts on the main thread from its event loop, later (also when called on the main thread).
    // The sender is carried as an address only; the centre must outlive the delivery.
    void postOnMainQueue(const QString& name, const void* sender = nullptr, const ValueDictionary& userInfo = {});

private:
    struct Registration;
    std::mutex m_mutex;
    Token m_nextToken = 1;
    std::vector<std::shared_ptr<Registration>> m_registrations; // in registration order
    std::unordered_map<Token, std::shared_ptr<Registration>> m_byToken;
};

} // namespace platform
