/*
 * Supplies the functions through which Avahi asks for descriptor watches and time-outs. The
 * constructor enters them in the AvahiPoll table, Avahi calls them to create, change and free its
 * objects, and the Qt signals lead back into Avahi through the stored callback and userdata. Each
 * watch or time-out is a heap object that lives until its free function is called, while the Qt
 * objects behind it are deleted later by the event loop.
 */
#include "platform/network/AvahiQtPoll.h"

#include <QSocketNotifier>
#include <QTimer>
#include <avahi-common/timeval.h>
#include <algorithm>
#include <climits>

// Avahi declares these two types and leaves their contents to the poll's implementation.
struct AvahiWatch {
    int fd = -1;
    AvahiWatchEvent wanted = AvahiWatchEvent(0);
    AvahiWatchEvent happened = AvahiWatchEvent(0); // during the callback, what woke it
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

struct AvahiTimeout {
    QTimer* timer = nullptr;
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
};

namespace platform {

namespace {

// Deleted on the loop: a notifier or timer may be freed from inside its own signal.
void release(QObject* object)
{
    if (!object) return;
    // The connected lambdas hold a raw pointer to the watch or time-out, which is deleted right
    // after this call. Disconnecting keeps a signal that comes before the deferred deletion from
    // reaching it.
    object->disconnect();
    object->deleteLater();
}

// Each notifier reports one direction, so a descriptor that is both readable and writable leads to
// two callbacks.
void fireWatch(AvahiWatch* watch, AvahiWatchEvent event)
{
    watch->happened = event;
    // The callback may free the watch: nothing of it is touched afterwards.
    watch->callback(watch, watch->fd, event, watch->userdata);
}

// A notifier is created when its direction is first wanted and from then on only switched on or
// off. Going from IN to IN and OUT and back to IN leaves the write notifier in place but disabled.
void updateWatch(AvahiWatch* watch, AvahiWatchEvent events)
{
    watch->wanted = events;
    if ((events & AVAHI_WATCH_IN) && !watch->read) {
        watch->read = new QSocketNotifier(watch->fd, QSocketNotifier::Read);
        QObject::connect(watch->read, &QSocketNotifier::activated, watch->read, [watch] { fireWatch(watch, AVAHI_WATCH_IN); });
    }
    if ((events & AVAHI_WATCH_OUT) && !watch->write) {
        watch->write = new QSocketNotifier(watch->fd, QSocketNotifier::Write);
        QObject::connect(watch->write, &QSocketNotifier::activated, watch->write, [watch] { fireWatch(watch, AVAHI_WATCH_OUT); });
    }
    if (watch->read) watch->read->setEnabled(events & AVAHI_WATCH_IN);
    if (watch->write) watch->write->setEnabled(events & AVAHI_WATCH_OUT);
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent events, AvahiWatchCallback callback, void* userdata)
{
    auto* watch = new AvahiWatch;
    watch->fd = fd;
    watch->callback = callback;
    watch->userdata = userdata;
    updateWatch(watch, events);
    return watch;
}

AvahiWatchEvent watchGetEvents(AvahiWatch* watch)
{
    return watch->happened;
}

void watchFree(AvahiWatch* watch)
{
    release(watch->read);
    release(watch->write);
    delete watch;
}

void timeoutUpdate(AvahiTimeout* timeout, const struct timeval* tv)
{
    // A null time disarms the time-out but keeps its timer, so a later update can start it again.
    if (!tv) {
        timeout->timer->stop();
        return;
    }
    // avahi_age is negative for a moment still to come.
    const AvahiUsec wait = std::max<AvahiUsec>(0, -avahi_age(tv));
    // Microseconds become whole milliseconds: 2500 gives 2. A moment already past gives 0 and
    // fires on the next pass of the loop, and the cap keeps a long wait within the int that QTimer
    // takes.
    timeout->timer->start(int(std::min<AvahiUsec>(wait / 1000, INT_MAX)));
}

AvahiTimeout* timeoutNew(const AvahiPoll*, const struct timeval* tv, AvahiTimeoutCallback callback, void* userdata)
{
    auto* timeout = new AvahiTimeout;
    timeout->timer = new QTimer;
    timeout->timer->setSingleShot(true);
    timeout->callback = callback;
    timeout->userdata = userdata;
    // The callback may free the time-out, so the lambda touches nothing after it.
    QObject::connect(timeout->timer, &QTimer::timeout, timeout->timer,
                     [timeout] { timeout->callback(timeout, timeout->userdata); });
    timeoutUpdate(timeout, tv);
    return timeout;
}

void timeoutFree(AvahiTimeout* timeout)
{
    release(timeout->timer);
    delete timeout;
}

} // namespace

AvahiQtPoll::AvahiQtPoll()
{
    m_poll.userdata = this;
    m_poll.watch_new = watchNew;
    m_poll.watch_update = updateWatch;
    m_poll.watch_get_events = watchGetEvents;
    m_poll.watch_free = watchFree;
    m_poll.timeout_new = timeoutNew;
    m_poll.timeout_update = timeoutUpdate;
    m_poll.timeout_free = timeoutFree;
}

} // namespace platform
