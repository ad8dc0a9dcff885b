#include "platform/foundation/dispatch/Clock.h"

#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/MainThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {

// A due call this close after the stepped time still counts as due: sums of durations that meet in
// exact arithmetic may differ in the last bit.
constexpr double kSteppedTolerance = 1e-9;

double steadySeconds()
{
    static const auto origin = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
}

// The calls waiting for their time, earliest first (ties by id, which is the scheduling order),
// and the one Qt timer that wakes the main loop for the earliest of them.
struct Schedule {
    std::mutex mutex;
    std::map<std::pair<double, Clock::CallId>, std::function<void()>> calls;
    std::unordered_map<Clock::CallId, double> dueTimes;
    Clock::CallId nextId = 1;

    // Real time is steadySeconds() + offset; the offset grows when stepping ends ahead of real time.
    std::atomic<double> offset{0.0};
    std::atomic<bool> stepping{false};
    std::atomic<double> steppedTime{0.0};

    QPointer<QTimer> timer; // main thread only

    // With the lock held.
    std::function<void()> take(std::map<std::pair<double, Clock::CallId>, std::function<void()>>::iterator it)
    {
        std::function<void()> fn = std::move(it->second);
        dueTimes.erase(it->first.second);
        calls.erase(it);
        return fn;
    }
};

Schedule& schedule()
{
    // Never destroyed: calls may be cancelled from other threads while the process exits.
    static auto* s = new Schedule;
    return *s;
}

void runDueCalls();

// Arms the timer for the earliest call. Main thread only.
void rearm()
{
    Schedule& s = schedule();
    if (s.stepping.load(std::memory_order_acquire)) {
        if (s.timer) s.timer->stop();
        return;
    }
    std::optional<double> earliest;
    {
        std::lock_guard lock(s.mutex);
        if (!s.calls.empty()) earliest = s.calls.begin()->first.first;
    }
    if (!earliest) {
        if (s.timer) s.timer->stop();
        return;
    }
    if (!s.timer) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            static std::atomic<bool> logged{false};
            if (!logged.exchange(true)) BR_LOG("Clock: no application object; scheduled calls wait");
            return;
        }
        s.timer = new QTimer(app);
        s.timer->setSingleShot(true);
        s.timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(s.timer, &QTimer::timeout, s.timer, [] { runDueCalls(); });
    }
    // Rounded up: a timer that woke early would only arm itself again.
    const double ms = std::clamp(std::ceil((*earliest - Clock::now()) * 1000.0), 0.0, double(INT32_MAX));
    s.timer->start(std::chrono::milliseconds(int64_t(ms)));
}

// The timer's turn: runs the calls due now that were scheduled before it began.
void runDueCalls()
{
    Schedule& s = schedule();
    if (s.stepping.load(std::memory_order_acquire)) return;
    const double limit = Clock::now();
    Clock::CallId lastId;
    {
        std::lock_guard lock(s.mutex);
        lastId = s.nextId - 1;
    }
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(s.mutex);
            auto it = s.calls.begin();
            while (it != s.calls.end() && it->first.first <= limit && it->first.second > lastId) ++it;
            if (it == s.calls.end() || it->first.first > limit) break;
            fn = s.take(it);
        }
        fn();
        // A call may have handed the clock to a stepping fixture.
        if (s.stepping.load(std::memory_order_acquire)) return;
    }
    rearm();
}

} // namespace

double Clock::now()
{
    const Schedule& s = schedule();
    if (s.stepping.load(std::memory_order_acquire)) return s.steppedTime.load(std::memory_order_acquire);
    return steadySeconds() + s.offset.load(std::memory_order_acquire);
}

Clock::CallId Clock::callAt(double time, std::function<void()> fn)
{
    Schedule& s = schedule();
    if (std::isnan(time)) time = now();
    CallId id;
    bool earliest;
    {
        std::lock_guard lock(s.mutex);
        id = s.nextId++;
        s.calls.emplace(std::make_pair(time, id), std::move(fn));
        s.dueTimes.emplace(id, time);
        earliest = s.calls.begin()->first.second == id;
    }
    if (earliest) {
        if (isMainThread())
            rearm();
        else if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] { rearm(); }, Qt::QueuedConnection);
    }
    return id;
}

Clock::CallId Clock::callAfter(double delaySeconds, std::function<void()> fn)
{
    const double delay = std::isfinite(delaySeconds) ? std::max(0.0, delaySeconds) : 0.0;
    return callAt(now() + delay, std::move(fn));
}

void Clock::cancel(CallId id)
{
    if (id == 0) return;
    Schedule& s = schedule();
    std::function<void()> dropped; // destroyed outside the lock: it may own anything
    std::lock_guard lock(s.mutex);
    auto due = s.dueTimes.find(id);
    if (due == s.dueTimes.end()) return;
    dropped = s.take(s.calls.find(std::make_pair(due->second, id)));
}

void Clock::beginStepping()
{
    BR_ASSERT(isMainThread());
    Schedule& s = schedule();
    s.steppedTime.store(now(), std::memory_order_release);
    s.stepping.store(true, std::memory_order_release);
    rearm();
}

void Clock::endStepping()
{
    BR_ASSERT(isMainThread());
    Schedule& s = schedule();
    if (!s.stepping.load(std::memory_order_acquire)) return;
    const double reached = s.steppedTime.load(std::memory_order_acquire);
    s.offset.store(std::max(s.offset.load(std::memory_order_acquire), reached - steadySeconds()),
                   std::memory_order_release);
    s.stepping.store(false, std::memory_order_release);
    rearm();
}

bool Clock::isStepping() { return schedule().stepping.load(std::memory_order_acquire); }

bool Clock::runNextDueCall(double until)
{
    BR_ASSERT(isMainThread());
    Schedule& s = schedule();
    if (!s.stepping.load(std::memory_order_acquire)) return false;
    std::function<void()> fn;
    {
        std::lock_guard lock(s.mutex);
        if (s.calls.empty()) return false;
        auto it = s.calls.begin();
        const double due = it->first.first;
        if (due > until + kSteppedTolerance) return false;
        fn = s.take(it);
        setSteppedTime(due);
    }
    fn();
    return true;
}

void Clock::setSteppedTime(double time)
{
    Schedule& s = schedule();
    if (time > s.steppedTime.load(std::memory_order_acquire)) s.steppedTime.store(time, std::memory_order_release);
}

} // namespace platform
