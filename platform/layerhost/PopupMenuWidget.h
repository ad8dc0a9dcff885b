#pragma once

#include "platform/input/PopupMenu.h"

#include <QPoint>
#include <optional>

namespace platform {

// Shows a menu description as a desktop menu at a global screen point and, once the menu has
// closed, runs the action of the item the user chose (nothing when the menu was dismissed).
// positionedItem: the item placed under the point (a separator or an index out of range: none).
// Check marks, mixed states, submenus, the menu's font and minimum width follow the description.
// Returns whether an item was chosen.
//
// The menu runs a nested event loop: a caller that may be destroyed meanwhile touches nothing of
// itself after the call (the chosen action is a copy taken before it runs). Main thread only.
bool popUpMenuAtGlobalPoint(const PopupMenu& description, QPoint global, std::optional<size_t> positionedItem = {});

} // namespace platform
