/*
 * Gets serial execution from an OperationQueue of width 1, whose operations share one priority and
 * so run in the order added.
 */
#include "platform/foundation/dispatch/SerialQueue.h"

#include "platform/foundation/dispatch/MainQueue.h"

#include <atomic>
#include <memory>

namespace platform {

SerialQueue::SerialQueue(const QString& name) : m_queue(name)
{
    m_queue.setMaxConcurrentOperationCount(1);
}

SerialQueue::~SerialQueue()
{
    if (OperationQueue::currentQueue() != &m_queue) m_queue.waitUntilAllOperationsAreFinished();
}

void SerialQueue::async(std::function<void()> fn)
{
    m_queue.addOperation(std::move(fn));
}

void SerialQueue::sync(const std::function<void()>& fn)
{
    if (OperationQueue::currentQueue() == &m_queue) {
        fn();
        return;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    // fn can be captured by reference because this call waits until it has run; the flag is shared
    // because the worker's lambda may outlive the call.
    m_queue.addOperation([&fn, done] {
        fn();
        done->store(true, std::memory_order_release);
        MainQueue::wakeMainThreadWaiter();
    });
    MainQueue::waitOnMainThread([done] { return done->load(std::memory_order_acquire); });
}

} // namespace platform
