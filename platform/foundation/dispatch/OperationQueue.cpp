/*
 * Runs queued operations on one shared thread pool while each queue keeps to its own width. A
 * queue's data sits in a State that pool tasks hold by shared pointer, so it can outlast the queue
 * object. Adding an operation, changing the width or resuming calls startRunners(), which submits
 * run() loops to the pool. A loop takes operations from the front of the pending list, runs them
 * with the mutex released and ends when it may start no more. Blocking calls wait for isIdle()
 * through MainQueue, and the loops wake them.
 */
#include "platform/foundation/dispatch/OperationQueue.h"

#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/Processors.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace platform {

namespace {

int defaultOperationWidth()
{
    return int(std::min<std::size_t>(usableProcessors(), 1024));
}

// Threads shared by every queue. The queues enforce their own widths; the pool only has to be
// large enough never to make one queue wait for another's threads.
QThreadPool& operationWorkerPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool; // never destroyed: workers may outlive static destruction
        // With 8 processors this gives max(256, 128) = 256 threads; above 16 processors the second
        // term takes over, so 32 give 512.
        p->setMaxThreadCount(std::max(256, defaultOperationWidth() * 16));
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

// Set only around start(), which is how a queue recognises a call made from inside its own
// operation, where waiting would never end.
thread_local OperationQueue* tlCurrentOperationQueue = nullptr;

} // namespace

struct OperationQueue::State : std::enable_shared_from_this<State> {
    mutable std::mutex mutex;
    OperationQueue* owner = nullptr;
    std::deque<OperationPtr> pending; // by priority, then FIFO
    std::vector<OperationPtr> active; // operations inside start()
    int runners = 0;                  // pool tasks working for this queue
    int width = defaultOperationWidth();
    bool suspended = false;
    QString name;
    QualityOfService qualityOfService = QualityOfService::Default;

    bool isIdle() const
    {
        std::lock_guard lock(mutex);
        return pending.empty() && active.empty();
    }

    // The caller must hold the mutex, unlike isIdle(), which takes it itself. Cancelled operations
    // stay in pending and still pass through start(), so their completions run.
    void cancelAll()
    {
        for (auto& operation : pending) operation->cancel();
        for (auto& operation : active) operation->cancel();
    }

    // Starts as many pool tasks as the width allows and the pending operations need.
    void startRunners(std::unique_lock<std::mutex>& lock)
    {
        if (suspended) return;
        // Runners not inside start() will each take a pending operation, so only the rest need new
        // tasks. With width 4, 3 runners, 1 active and 3 pending, 2 are idle and min(4 - 3, 3 - 2)
        // = 1 is started.
        int idleRunners = runners - int(active.size());
        int wanted = std::min(width - runners, int(pending.size()) - idleRunners);
        if (wanted <= 0) return;
        // Counted before the mutex is released, so that another thread adding work meanwhile does
        // not start the same runners again.
        runners += wanted;
        lock.unlock();
        auto self = shared_from_this();
        for (int i = 0; i < wanted; ++i) operationWorkerPool().start([self] { self->run(); });
        lock.lock();
    }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            // Checked before each operation, so a narrowed queue sheds its surplus here: going
            // from width 4 to 2 with 4 runners, the first two to return leave and the others carry
            // on.
            if (suspended || pending.empty() || runners > width) break;
            OperationPtr operation = std::move(pending.front());
            pending.pop_front();
            active.push_back(operation);
            OperationQueue* queue = owner;
            // The work and its completion run unlocked, so they may add to, cancel or resize this
            // very queue.
            lock.unlock();
            tlCurrentOperationQueue = queue;
            operation->start();
            tlCurrentOperationQueue = nullptr;
            lock.lock();
            active.erase(std::find(active.begin(), active.end(), operation));
            lock.unlock();
            operation.reset(); // the last owner may run a destructor: never under the lock
            lock.lock();
            // The wake happens unlocked because the waiter's isIdle() needs the mutex. New work
            // may arrive in that gap, so the loop tests pending again.
            if (pending.empty() && active.empty()) {
                lock.unlock();
                MainQueue::wakeMainThreadWaiter();
                lock.lock();
            }
        }
        --runners;
        lock.unlock();
        MainQueue::wakeMainThreadWaiter();
    }
};

OperationQueue::OperationQueue(const QString& name) : m_state(std::make_shared<State>())
{
    m_state->owner = this;
    m_state->name = name;
}

OperationQueue::~OperationQueue()
{
    // Queued operations are dropped without running (and without their completions); running
    // ones are cancelled and waited for, since their work may refer to the owner of this queue.
    std::deque<OperationPtr> dropped;
    {
        std::lock_guard lock(m_state->mutex);
        // Operations about to be dropped are cancelled too, so anyone still holding one sees
        // isCancelled().
        m_state->cancelAll();
        dropped.swap(m_state->pending);
        m_state->owner = nullptr;
    }
    // Emptied after the mutex is released, since this may run destructors of captured objects.
    dropped.clear();
    auto state = m_state;
    // The calling operation stays active until it returns, so waiting here would never end. Its
    // runner holds its own reference to the state and can finish without the queue object.
    if (tlCurrentOperationQueue == this) {
        BR_LOG("OperationQueue \"%s\" destroyed by one of its own operations", qPrintable(state->name));
        return;
    }
    MainQueue::waitOnMainThread([state] { return state->isIdle(); });
}

QString OperationQueue::name() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->name;
}

void OperationQueue::setName(const QString& name)
{
    std::lock_guard lock(m_state->mutex);
    m_state->name = name;
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->width;
}

void OperationQueue::setMaxConcurrentOperationCount(int n)
{
    std::unique_lock lock(m_state->mutex);
    // Widening starts runners for the backlog at once; narrowing starts none and leaves running
    // operations alone.
    m_state->width = n < 1 ? defaultOperationWidth() : n;
    m_state->startRunners(lock);
}

QualityOfService OperationQueue::qualityOfService() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->qualityOfService;
}

void OperationQueue::setQualityOfService(QualityOfService qos)
{
    std::lock_guard lock(m_state->mutex);
    m_state->qualityOfService = qos;
}

void OperationQueue::addOperation(const OperationPtr& operation)
{
    if (!BR_ASSERT(operation)) return;
    // Nothing resets this flag, so an operation cannot be queued again even after it has finished.
    if (operation->m_queued.exchange(true)) {
        BR_ASSERT(!"operation queued twice");
        return;
    }
    std::unique_lock lock(m_state->mutex);
    // Taken over at this moment: a later change of the queue's quality does not reach operations
    // already added.
    if (operation->qualityOfService() == QualityOfService::Default)
        operation->setQualityOfService(m_state->qualityOfService);
    auto& pending = m_state->pending;
    const int priority = int(operation->queuePriority());
    // Inserting before the first lower priority keeps equal ones in order: a Normal operation
    // added to High, Normal, Low lands between Normal and Low. Changing an operation's priority
    // afterwards does not move it.
    auto position = std::find_if(pending.begin(), pending.end(),
                                 [priority](const OperationPtr& p) { return int(p->queuePriority()) < priority; });
    pending.insert(position, operation);
    m_state->startRunners(lock);
}

OperationPtr OperationQueue::addOperation(std::function<void()> work)
{
    auto operation = std::make_shared<Operation>(std::move(work));
    addOperation(operation);
    return operation;
}

OperationPtr OperationQueue::addOperation(std::function<void(Operation&)> work)
{
    auto operation = std::make_shared<Operation>(std::move(work));
    addOperation(operation);
    return operation;
}

void OperationQueue::cancelAllOperations()
{
    std::lock_guard lock(m_state->mutex);
    m_state->cancelAll();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    if (tlCurrentOperationQueue == this) {
        BR_ASSERT(!"an operation waits for its own queue");
        return;
    }
    auto state = m_state;
    MainQueue::waitOnMainThread([state] { return state->isIdle(); });
}

int OperationQueue::operationCount() const
{
    std::lock_guard lock(m_state->mutex);
    return int(m_state->pending.size() + m_state->active.size());
}

int OperationQueue::workerCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->runners;
}

bool OperationQueue::isSuspended() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->suspended;
}

void OperationQueue::setSuspended(bool suspended)
{
    std::unique_lock lock(m_state->mutex);
    m_state->suspended = suspended;
    // Does nothing when suspending; on resuming it starts runners for what piled up.
    m_state->startRunners(lock);
}

OperationQueue* OperationQueue::currentQueue()
{
    return tlCurrentOperationQueue;
}

} // namespace platform
