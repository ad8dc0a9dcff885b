/*
 * Runs a callback once or repeatedly on the main thread through a QTimer. A started object holds a
 * shared pointer to itself, so it keeps running even if the caller drops the returned one.
 * invalidate() marks it invalid at once on the calling thread, while stopping the QTimer and
 * releasing the self-reference are left to the main thread.
 */
#include "platform/foundation/Timer.h"

#include "platform/foundation/MainQueue.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform {

Timer::Timer(Private, double interval, bool repeats, Callback callback)
    : m_interval(std::isfinite(interval) ? std::max(0.0, interval) : 0.0),
      m_repeats(repeats),
      m_callback(std::move(callback))
{
}

Timer::~Timer()
{
    if (!m_timer) return;
    if (MainQueue::isMainThread())
        delete m_timer;
    else
        m_timer->deleteLater();
}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Callback callback)
{
    auto timer = std::make_shared<Timer>(Private{}, interval, repeats, std::move(callback));
    if (MainQueue::isMainThread())
        timer->start();
    else
        MainQueue::post([timer] { timer->start(); });
    return timer;
}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, std::function<void()> callback)
{
    return scheduledTimer(interval, repeats, Callback([callback = std::move(callback)](Timer&) { callback(); }));
}

void Timer::start()
{
    // A start posted from another thread may arrive after invalidate(), and must then create
    // nothing.
    if (!isValid()) return;
    m_selfRetain = shared_from_this();
    // A repeating timer needs a period; zero would fire on every turn of the loop.
    const double ms = std::min(std::ceil(m_interval * 1000.0), double(INT32_MAX));
    m_timer = new QTimer;
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setSingleShot(!m_repeats);
    // An interval of 0.0162 s gives 17 ms; zero gives 1 ms when repeating and stays 0 for a single
    // shot.
    m_timer->setInterval(std::chrono::milliseconds(int64_t(std::max(m_repeats ? 1.0 : 0.0, ms))));
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
        if (!isValid()) return;
        auto self = shared_from_this(); // the callback may invalidate and let go of the last owner
        fire();
    });
    m_timer->start();
}

void Timer::fire()
{
    if (!isValid() || !m_callback) return;
    auto self = shared_from_this();
    // While this is set, stopOnMainThread() leaves m_callback alone, since clearing it would
    // destroy captures still in use; the invalidate() below then lets it go.
    m_firing = true;
    m_callback(*this);
    m_firing = false;
    if (!m_repeats || !isValid()) invalidate();
}

void Timer::invalidate()
{
    m_valid.store(false, std::memory_order_release);
    if (MainQueue::isMainThread()) {
        stopOnMainThread();
    } else {
        auto self = shared_from_this();
        MainQueue::post([self] { self->stopOnMainThread(); });
    }
}

void Timer::stopOnMainThread()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater(); // we may be inside its timeout signal
        m_timer = nullptr;
    }
    if (!m_firing) m_callback = nullptr; // let go of what the callback holds
    // Moved to a local so that the reference, which may be the last one, goes only after the
    // members have been used.
    auto release = std::move(m_selfRetain);
}

} // namespace platform
