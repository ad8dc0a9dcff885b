/*
 * Sets up the coalescer so that the selection is read when it runs, not when the run was
 * scheduled.
 */
#include "src/app/window/KesaSelectionReconciler.h"

KesaSelectionReconciler::KesaSelectionReconciler(std::function<Selection()> viewSelection,
                                                 std::function<void(const Selection&)> selectionChanged)
    : m_pending(0.0, [viewSelection = std::move(viewSelection), selectionChanged = std::move(selectionChanged)] {
          selectionChanged(viewSelection());
      })
{
}
