#pragma once

#include "platform/foundation/dispatch/Coalescer.h"
#include "src/core/model/Activity.h"

#include <functional>
#include <vector>

// Keeps one selection truth per window. The browsing view owns the selection, but it does not
// report every change of it: when its arranged objects change (a delete, an undo, an import, a
// filter from the search field or the groups sidebar) the view's list drops what left it without
// telling anyone. The window calls arrangedObjectsChanged() after each such change; at the end of
// that turn of the main loop the reconciler reads what the view now selects and hands it to the
// window's selection change, which updates the selection order, chart, map, status strip and menus
// when the set differs from what they show, and does nothing when it does not. Several changes in
// one turn are reconciled once, after the last of them, when the views have arranged again.
//
// Lifetime: owned by the window controller; a pending run is dropped when it goes. Main thread only.
class KesaSelectionReconciler {
public:
    using Selection = std::vector<ActivityPtr>;
    KesaSelectionReconciler(std::function<Selection()> viewSelection,
                            std::function<void(const Selection&)> selectionChanged);

    void arrangedObjectsChanged() { m_pending.schedule(); }
    // Runs a pending reconciliation now; true when one was pending.
    bool flush() { return m_pending.flush(); }
    bool isPending() const { return m_pending.isScheduled(); }

private:
    platform::Coalescer m_pending;
};
