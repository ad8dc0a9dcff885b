#include "src/app/window/KesaUndoSelection.h"

#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/UndoManager.h"

void registerSelectionOnUndo(platform::UndoManager& undo, const void* target, std::weak_ptr<int> alive,
                             std::vector<ActivityPtr> activities, std::function<void(const std::vector<ActivityPtr>&)> select)
{
    undo.registerUndo(target, [&undo, target, alive, activities, select] {
        // Registered again, so that the redo step (and its undo after it) carries it too.
        registerSelectionOnUndo(undo, target, alive, activities, select);
        if (!undo.isUndoing()) return;
        platform::MainQueue::post([alive, activities, select] {
            if (!alive.expired()) select(activities);
        });
    });
}
