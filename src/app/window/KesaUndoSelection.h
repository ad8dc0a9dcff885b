#pragma once

#include "src/core/model/Activity.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class UndoManager;
}

// Undoing a step that took activities out of the document (a delete) selects them again, so the
// user sees what came back; redoing it leaves the selection to the browser. Register it inside the
// step's undo group before the removal, so that undoing plays it after the activities are back; the
// selection is made from the main queue, once the browser lists them. Nothing happens once alive has
// expired (the window went). The action stays registered through any number of undos and redos.
//
// Main thread only (the undo manager's thread).
void registerSelectionOnUndo(platform::UndoManager& undo, const void* target, std::weak_ptr<int> alive,
                             std::vector<ActivityPtr> activities, std::function<void(const std::vector<ActivityPtr>&)> select);
