#pragma once

#include "platform/foundation/dispatch/Operation.h"

#include <QString>
#include <functional>
#include <memory>

namespace platform {

// Runs operations on worker threads, at most maxConcurrentOperationCount at a time. Pending
// operations start in order of queue priority, first in first out within a priority.
// Worker threads come from one process-wide pool; a queue holds none while it is idle.
//
// Waiting (waitUntilAllOperationsAreFinished, the destructor) on the main thread keeps serving
// MainQueue::postAndWait, so operations that hand work to the main thread still finish.
class OperationQueue {
public:
    explicit OperationQueue(const QString& name = QString());
    // Cancels every operation and waits for the running ones to return.
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    QString name() const;
    void setName(const QString& name);
    int maxConcurrentOperationCount() const;
    // n < 1 means the default: the number of processor cores.
    void setMaxConcurrentOperationCount(int n);
    // A hint for the queue's work; operations whose own quality is Default take it.
    QualityOfService qualityOfService() const;
    void setQualityOfService(QualityOfService qos);

    // Queues the operation. An operation belongs to one queue and is queued once; one already
    // cancelled finishes without running its work.
    void addOperation(const OperationPtr& operation);
    // Queues a function as an operation and returns it (for cancelling it later).
    OperationPtr addOperation(std::function<void()> work);
    OperationPtr addOperation(std::function<void(Operation&)> work);

    // Cancels every queued and running operation: queued ones never run their work.
    void cancelAllOperations();
    // Blocks until no operation is queued or running.
    void waitUntilAllOperationsAreFinished();
    // Queued plus running operations.
    int operationCount() const;
    // The workers this queue holds now. The queue decides them at once, when operations are added,
    // the width changes or it resumes: one per operation it may start, at most the width (after a
    // narrowing, until the extra ones finish their operation); none starts while suspended. A worker is
    // let go once nothing is left for it to start. Lets a test see what the queue decided without
    // waiting for a worker thread to get going.
    int workerCount() const;

    // A suspended queue starts no further operation; running ones go on.
    bool isSuspended() const;
    void setSuspended(bool suspended);

    // The queue whose operation is running on this thread, or null.
    static OperationQueue* currentQueue();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace platform
