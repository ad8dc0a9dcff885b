#pragma once

#include "platform/foundation/dispatch/OperationQueue.h"

#include <QString>
#include <functional>

namespace platform {

// A queue that runs one piece of work at a time, in the order given, on a worker thread.
class SerialQueue {
public:
    explicit SerialQueue(const QString& name = QString());
    // Runs the work already queued to its end first.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    QString name() const { return m_queue.name(); }
    // Queues fn and returns at once.
    void async(std::function<void()> fn);
    // Queues fn behind the work already queued and returns once it has run. Called from the
    // queue's own work it runs fn at once (waiting would never end).
    void sync(const std::function<void()>& fn);

private:
    OperationQueue m_queue;
};

} // namespace platform
