#pragma once

#include <avahi-common/watch.h>

namespace platform {

// Runs the Avahi client library on the Qt event loop of the main thread: its file-descriptor
// watches become QSocketNotifiers and its time-outs single-shot QTimers (Avahi's time-outs are
// wall-clock moments of the network library, not interface time). Avahi may free a watch or a
// time-out from inside its own callback; the notifiers and timers are then deleted later on the
// loop. Main thread only; outlives every Avahi object made with poll().
class AvahiQtPoll {
public:
    AvahiQtPoll();
    AvahiQtPoll(const AvahiQtPoll&) = delete;
    AvahiQtPoll& operator=(const AvahiQtPoll&) = delete;

    const AvahiPoll* poll() const { return &m_poll; }

private:
    AvahiPoll m_poll;
};

} // namespace platform
