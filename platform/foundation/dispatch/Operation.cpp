/*
 * Runs one unit of work and then its completion, moving the state from Ready through Executing to
 * Finished, and straight to Finished when it was cancelled before the start.
 */
#include "platform/foundation/dispatch/Operation.h"

namespace platform {

Operation::Operation(std::function<void()> work) : m_work(std::move(work)) {}

Operation::Operation(std::function<void(Operation&)> work) : m_workWithOperation(std::move(work)) {}

void Operation::setCompletionBlock(std::function<void()> completion)
{
    m_completion = std::move(completion);
}

QString Operation::name() const
{
    std::lock_guard lock(m_nameMutex);
    return m_name;
}

void Operation::setName(const QString& name)
{
    std::lock_guard lock(m_nameMutex);
    m_name = name;
}

void Operation::main()
{
    if (m_workWithOperation)
        m_workWithOperation(*this);
    else if (m_work)
        m_work();
}

void Operation::start()
{
    if (!isCancelled()) {
        m_state.store(State::Executing, std::memory_order_release);
        main();
    }
    m_state.store(State::Finished, std::memory_order_release);
    // The completion already sees isFinished() as true, yet the queue still counts the operation
    // as active, so its waiters also wait for the completion.
    if (m_completion) m_completion();
    // Drop captured state now rather than whenever the last owner lets go of the operation.
    m_work = nullptr;
    m_workWithOperation = nullptr;
    m_completion = nullptr;
}

} // namespace platform
