#pragma once

// The block of a selection coordinator: while it is blocked, the coordinator ignores every selection
// change that the chart series and the map tracks report to it. The chart manager blocks the
// activity coordinator while it rebuilds a series and puts the series' selections back, so that
// neither the removal nor the restored selections are mirrored into the map and the other series.
//
// The block is a flag, not a counter: one unlockSelections ends any number of lockSelections.
// Coordinators implement this beside BRChartSeriesDelegate; the chart manager finds it on the
// delegates it was made with. Main thread only.
class KesaSelectionLock {
public:
    virtual ~KesaSelectionLock() = default;
    virtual void lockSelections() = 0;
    virtual void unlockSelections() = 0;
    virtual bool isBlockedTemporarily() const = 0;
};

// Blocks a coordinator for its scope and lets it go at the end (also when the scope is left by an
// exception or an early return). A coordinator that was blocked already stays blocked: its owner
// lifts its own block. A null lock does nothing.
class KesaSelectionLockScope {
public:
    explicit KesaSelectionLockScope(KesaSelectionLock* lock)
        : m_lock(lock && !lock->isBlockedTemporarily() ? lock : nullptr)
    {
        if (m_lock) m_lock->lockSelections();
    }
    ~KesaSelectionLockScope()
    {
        if (m_lock) m_lock->unlockSelections();
    }
    KesaSelectionLockScope(const KesaSelectionLockScope&) = delete;
    KesaSelectionLockScope& operator=(const KesaSelectionLockScope&) = delete;

private:
    KesaSelectionLock* m_lock;
};
