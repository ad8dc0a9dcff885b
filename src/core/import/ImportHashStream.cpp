#include "src/core/import/ImportHashStream.h"

#include "platform/foundation/dispatch/OperationQueue.h"
#include "src/core/model/ImportHashDigest.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>
#include <utility>

namespace {

// The helper is woken once this many points have become final since it last was (each wake costs
// the builder a system call), and digests at most kMostPointsPerTurn in one turn of the lock,
// kPointsPerLook at a time between looks whether the run was ended (the most a builder ending it
// waits for).
constexpr size_t kWakePoints = 1024;
constexpr size_t kMostPointsPerTurn = 2048;
constexpr size_t kPointsPerLook = 256;
// With this many final points waiting the helper has the texts written on the block helpers too,
// up to kMostPointsPerParallelTurn in a turn (about as long as a turn on its own).
constexpr size_t kParallelBacklog = 4096;
constexpr size_t kMostPointsPerParallelTurn = 8192;
// A helper this far behind when the builder would wake it has not had a processor since.
constexpr size_t kMostBehind = 2 * kWakePoints;

platform::OperationQueue& helperQueue()
{
    // Never destroyed: a helper may still be leaving when the process ends.
    static platform::OperationQueue* const queue = new platform::OperationQueue(QStringLiteral("Import hash"));
    return *queue;
}

} // namespace

struct ImportHashStream::Run {
    std::mutex reading;                       // held while the points are read and the digest fed
    const TrackPointVector* points = nullptr; // the track's vector: read under `reading` until closed
    ImportHashDigest digest;                  // under `reading`
    size_t digested = 0;                      // under `reading`
    std::atomic<size_t> final{0};             // stored after the points it covers were written
    std::atomic<bool> closed{false};          // stored before the builder's last turn of `reading`
    std::atomic<uint32_t> wake{0};            // changed to wake the helper

    void signal()
    {
        wake.fetch_add(1, std::memory_order_release);
        wake.notify_one();
    }

    // The helper: digests the final points until the run is closed. The wake count is read before
    // the points are looked at, so a signal given after the look ends the wait at once.
    void help()
    {
        for (;;) {
            const uint32_t seen = wake.load(std::memory_order_acquire);
            {
                const std::lock_guard lock(reading);
                // Seen under the lock: once closed, the points may be gone.
                if (closed.load(std::memory_order_relaxed)) return;
                const size_t ready = final.load(std::memory_order_acquire);
                if (ready - digested >= kParallelBacklog) {
                    // Behind (begun late, or slower than the reader): the texts are written on the
                    // block helpers while this thread digests.
                    const size_t piece = std::min(ready - digested, kMostPointsPerParallelTurn);
                    digest.feedInParallel(std::span<const TrackPoint>(points->data() + digested, piece));
                    digested += piece;
                    continue;
                }
                if (ready > digested) {
                    const size_t end = std::min(ready, digested + kMostPointsPerTurn);
                    do {
                        const size_t piece = std::min(end - digested, kPointsPerLook);
                        digest.feed(std::span<const TrackPoint>(points->data() + digested, piece));
                        digested += piece;
                    } while (digested < end && !closed.load(std::memory_order_relaxed));
                    continue;
                }
            }
            wake.wait(seen, std::memory_order_acquire);
        }
    }
};

ImportHashStream::ImportHashStream(ImportHashStream&& other) noexcept
    : m_run(std::move(other.m_run)),
      m_activity(std::move(other.m_activity)),
      m_woken(std::exchange(other.m_woken, 0)),
      m_helperBegun(std::exchange(other.m_helperBegun, false))
{
}

ImportHashStream& ImportHashStream::operator=(ImportHashStream&& other) noexcept
{
    if (this == &other) return *this;
    stop();
    m_run = std::move(other.m_run);
    m_activity = std::move(other.m_activity);
    m_woken = std::exchange(other.m_woken, 0);
    m_helperBegun = std::exchange(other.m_helperBegun, false);
    return *this;
}

void ImportHashStream::start(ActivityPtr activity)
{
    stop();
    const TrackPointVector* points = activity ? activity->mutableTrack() : nullptr;
    if (!points) return;
    m_run = std::make_shared<Run>();
    m_run->points = points;
    m_activity = std::move(activity);
}

void ImportHashStream::pointsAreFinal(size_t count)
{
    if (!m_run) return;
    Run& run = *m_run;
    run.final.store(count, std::memory_order_release);
    if (count < m_woken + kWakePoints) return;
    m_woken = count;
    if (m_helperBegun) {
        // A helper that fell behind (no processor was free for it) leaves the points waiting to
        // the builder, who digests them while they are still in the processor's cache; a helper
        // in a turn is not waited for.
        if (std::unique_lock lock(run.reading, std::try_to_lock); lock && count - run.digested >= kMostBehind) {
            run.digest.feed(std::span<const TrackPoint>(run.points->data() + run.digested, count - run.digested));
            run.digested = count;
            return;
        }
        run.signal();
        return;
    }
    m_helperBegun = true;
    helperQueue().addOperation([run = m_run] { run->help(); });
}

std::unique_lock<std::mutex> ImportHashStream::keepHelperOffPoints()
{
    return m_run ? std::unique_lock(m_run->reading) : std::unique_lock<std::mutex>();
}

QString ImportHashStream::finish(size_t count)
{
    if (!m_run) return {};
    Run& run = *m_run;
    run.closed.store(true, std::memory_order_relaxed);
    if (m_helperBegun) run.signal();
    QString hash;
    {
        const std::lock_guard lock(run.reading);
        if (count >= run.digested) {
            run.digest.feedInParallel(std::span<const TrackPoint>(run.points->data() + run.digested, count - run.digested));
            hash = run.digest.finish();
        }
    }
    release();
    return hash;
}

void ImportHashStream::stop()
{
    if (!m_run) return;
    m_run->closed.store(true, std::memory_order_relaxed);
    if (m_helperBegun) m_run->signal();
    // A turn under way ends before the points may go.
    { const std::lock_guard lock(m_run->reading); }
    release();
}

void ImportHashStream::release()
{
    m_run.reset();
    m_activity.reset();
    m_woken = 0;
    m_helperBegun = false;
}
