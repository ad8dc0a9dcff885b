#pragma once

#include "src/presentation/panes/KesaSelectionCoordinatorLinks.h"
#include "src/presentation/panes/KesaSelectionLock.h"

#include <memory>

// What the selection coordinators of one window share: the temporary block (while it is raised the
// coordinator ignores every change the chart series and the map tracks report) and the link to the
// window's other coordinator, which is blocked while this one carries a change out of the chart or
// the table.
//
// The block is a flag, not a counter (KesaSelectionLock). The companion is held weakly. Main thread
// only; the flags of the subclasses are raised for one operation by a FlagScope, so none survives an
// early return.
class KesaBaseSelectionCoordinator : public KesaSelectionLock, public KesaSelectionCoordinatorLinks {
public:
    KesaBaseSelectionCoordinator() = default;
    KesaBaseSelectionCoordinator(const KesaBaseSelectionCoordinator&) = delete;
    KesaBaseSelectionCoordinator& operator=(const KesaBaseSelectionCoordinator&) = delete;

    void lockSelections() override { m_blockedTemporarily = true; }
    void unlockSelections() override { m_blockedTemporarily = false; }
    bool isBlockedTemporarily() const override { return m_blockedTemporarily; }

    std::shared_ptr<KesaBaseSelectionCoordinator> companionCoordinator() const { return m_companion.lock(); }
    void setCompanionCoordinator(const std::shared_ptr<KesaBaseSelectionCoordinator>& companion)
    {
        m_companion = companion;
    }

protected:
    // Raises a flag of the coordinator for its scope.
    class FlagScope {
    public:
        explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
        ~FlagScope() { m_flag = false; }
        FlagScope(const FlagScope&) = delete;
        FlagScope& operator=(const FlagScope&) = delete;

    private:
        bool& m_flag;
    };

    // The companion blocked for the scope of one change carried out of the chart or the table; a
    // companion its owner had blocked already stays blocked (KesaSelectionLockScope).
    class CompanionBlock {
    public:
        explicit CompanionBlock(const KesaBaseSelectionCoordinator& coordinator)
            : m_companion(coordinator.companionCoordinator()), m_scope(m_companion.get())
        {
        }

    private:
        std::shared_ptr<KesaBaseSelectionCoordinator> m_companion;
        KesaSelectionLockScope m_scope;
    };

private:
    bool m_blockedTemporarily = false;
    std::weak_ptr<KesaBaseSelectionCoordinator> m_companion;
};
