#pragma once

#include "src/core/model/Activity.h"

#include <QString>
#include <cstddef>
#include <memory>
#include <mutex>

// The import hash of a track still being built, digested on a helper thread while the builder
// goes on: the builder's thread tells which points are final, and at the end digests the few the
// helper had not reached. A helper that falls far behind (no processor is free for it) leaves the
// points waiting to the builder, who digests them when it would wake the helper, while they are
// still in the processor's cache. The hash is that of Activity::makeImportHash over the same
// points (ImportHashDigest).
//
// While a run lasts its builder keeps two rules: a point it told is final keeps the values its
// hashable text is made of; and the points move (the vector grows or is replaced, the activity
// goes) only while it holds keepHelperOffPoints(), or after stop() or finish(). Points after the
// final ones may change (a point folded into the last one).
//
// Threads: one builder thread calls every member. A run's helper is a task on a queue of its own
// (threads of the process's operation pool) that digests final points in turns, each while holding
// the run's lock, and sleeps between wakes; a helper thousands of points behind has the texts of
// its turn written on the process's block helpers (ImportHashDigest::feedInParallel).
// keepHelperOffPoints, stop and finish take that lock, so the builder waits for the helper at most
// one turn (a few hundred points when the helper is not behind: it looks between pieces whether
// the run ended), and never for a helper that has not begun; pointsAreFinal only tries the lock
// (a helper in a turn is not behind for want of a processor). While it holds the lock the helper
// waits only for block helpers, which take no lock of the run: neither thread waits for the other
// for good.
// Lifetimes: a run keeps its activity (and so the points) until the run ends on the builder's
// thread; the helper shares only the run's own state, which it lets go when it sees the run ended.
class ImportHashStream {
public:
    ImportHashStream() = default;
    ~ImportHashStream() { stop(); }
    ImportHashStream(const ImportHashStream&) = delete;
    ImportHashStream& operator=(const ImportHashStream&) = delete;
    // A run moves with its stream; the run of the stream assigned to ends.
    ImportHashStream(ImportHashStream&& other) noexcept;
    ImportHashStream& operator=(ImportHashStream&& other) noexcept;

    bool isRunning() const { return m_run != nullptr; }
    // Begins a run over the points of the activity's track, from its first point; none is final
    // yet. A run on ends first.
    void start(ActivityPtr activity);
    // The first `count` points of the track are final (count never goes down during a run). The
    // helper is woken (begun the first time) when enough points have come since it last was, or
    // when it is far behind and not in a turn, the points are digested here.
    void pointsAreFinal(size_t count);
    // While the lock is held the helper does not read the points: they may move.
    [[nodiscard]] std::unique_lock<std::mutex> keepHelperOffPoints();
    // Ends the run with the import hash of the first `count` points (final by now): those the
    // helper has not digested are digested on the calling thread. Null when none of the points has
    // a hashable text, without a run, or when the helper went past `count`.
    QString finish(size_t count);
    // Ends the run without a hash.
    void stop();

private:
    struct Run;
    // Forgets the ended run.
    void release();

    std::shared_ptr<Run> m_run; // shared with its helper
    ActivityPtr m_activity;     // whose points the run reads
    size_t m_woken = 0;         // final points when the helper was last woken
    bool m_helperBegun = false;
};
