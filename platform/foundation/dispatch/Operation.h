#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// Scheduling hints. The numbers are the ones stored and logged by the classes above.
enum class QualityOfService : int {
    UserInteractive = 0x21,
    UserInitiated = 0x19,
    Utility = 0x11,
    Background = 0x09,
    Default = -1,
};

enum class QueuePriority : int { VeryLow = -8, Low = -4, Normal = 0, High = 4, VeryHigh = 8 };

class OperationQueue;

// One unit of work for an OperationQueue. Either give the work as a function or subclass and
// override main(). Long work should poll isCancelled() and return early.
class Operation : public std::enable_shared_from_this<Operation> {
public:
    Operation() = default;
    explicit Operation(std::function<void()> work);
    explicit Operation(std::function<void(Operation&)> work);
    virtual ~Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    template <class F>
    static std::shared_ptr<Operation> blockOperation(F&& work)
    {
        return std::make_shared<Operation>(std::forward<F>(work));
    }

    // Marks the operation cancelled. A queued operation that has not started never runs its work;
    // a running one sees isCancelled() and decides itself when to stop. Callable from any thread.
    void cancel() { m_cancelled.store(true, std::memory_order_release); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    bool isExecuting() const { return m_state.load(std::memory_order_acquire) == State::Executing; }
    bool isFinished() const { return m_state.load(std::memory_order_acquire) == State::Finished; }

    // Runs on the worker thread once the operation has finished, also when it was cancelled
    // before it started (isCancelled() tells). Set it before the operation is queued.
    void setCompletionBlock(std::function<void()> completion);

    QueuePriority queuePriority() const { return m_priority; }
    void setQueuePriority(QueuePriority priority) { m_priority = priority; }
    QualityOfService qualityOfService() const { return m_qualityOfService; }
    void setQualityOfService(QualityOfService qos) { m_qualityOfService = qos; }
    QString name() const;
    void setName(const QString& name);

protected:
    // The work. The default runs the function given to the constructor.
    virtual void main();

private:
    friend class OperationQueue;
    enum class State : int { Ready, Executing, Finished };
    // Called by the queue on a worker thread: main() unless cancelled, then the completion.
    void start();

    std::function<void()> m_work;
    std::function<void(Operation&)> m_workWithOperation;
    std::function<void()> m_completion;
    std::atomic<bool> m_cancelled{false};
    std::atomic<State> m_state{State::Ready};
    std::atomic<bool> m_queued{false};
    QueuePriority m_priority = QueuePriority::Normal;
    QualityOfService m_qualityOfService = QualityOfService::Default;
    mutable std::mutex m_nameMutex;
    QString m_name;
};

using OperationPtr = std::shared_ptr<Operation>;

} // namespace platform
