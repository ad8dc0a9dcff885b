#pragma once

#include "BRFramework/controls/BRShapeWindowGeometry.h"
#include "platform/foundation/text/Predicate.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/Value.h"
#include "platform/input/InputEvent.h"
#include "platform/input/PopupMenu.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/presentation/commands/KesaCommandNames.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The equipment window's rules that need no widget: its commands, where its popovers are anchored
// and how they behave, the status strip's text, the sort orders of the tiles and the list, and the
// texts of the delete confirmation. Plain functions; any thread.
namespace EquipmentWindowRules {

// Untargeted commands of the equipment window and its views.
inline const QString editCurrentEquipment = QStringLiteral("editCurrentEquipment");
inline const QString editEquipmentChecks = QStringLiteral("editEquipmentChecks");
inline const QString clearFiredFlagAndEditEquipmentChecks = QStringLiteral("clearFiredFlagAndEditEquipmentChecks");
inline const QString& editCurrentActivityType = KesaCommandNames::editCurrentActivityType;
inline const QString& deleteEquipment = KesaCommandNames::deleteSelection;
inline const QString& switchToCollectionDisplay = KesaCommandNames::switchToCollectionDisplay;
inline const QString& switchToListDisplay = KesaCommandNames::switchToListDisplay;
inline const QString addNewEquipment = QStringLiteral("addNewEquipment");
inline const QString makeAscendingSortOrder = QStringLiteral("makeAscendingSortOrder");
inline const QString makeDescendingSortOrder = QStringLiteral("makeDescendingSortOrder");

// The popovers the window opens for an item.
enum class EquipmentPopover { Details, MaintenanceChecks, ActivityType };

// The command a tile button sends: 1 (the fired-check warning) clears the fired flags and opens the
// checks, 2 the activity type, 3 the checks; empty for any other button.
QString commandForTileButton(int button);
// The tile button a popover opened by `command` is anchored at: 2 for the activity type, 3 for the
// checks, 0 (the tile itself) for anything else.
int tileButtonForOpener(const QString& command);
// The list's double click: Option and Shift the checks, Option alone the activity type, else the details.
QString doubleClickCommand(platform::ModifierFlags modifiers);

// The anchor used when no view could anchor any of the items: the view's bounds (window
// coordinates) narrowed to 100 pt wide and 20 pt tall where larger, centred; offsets are truncated.
platform::Rect fallbackAnchor(const platform::Rect& viewBoundsInWindow);
// Tip (a point-like anchor) in the list, for the details opened by command, and whenever the view
// reported that the item's own button was not available; Tab otherwise.
BRShapeAnchorMode anchorMode(bool listIsCurrent, bool openedByEditCurrentEquipment, bool primaryAnchorNotAvailable);
// Right of the anchor with a tip; with a tab, below for the checks and right for the others.
BRRectEdge preferredEdge(BRShapeAnchorMode mode, EquipmentPopover popover);
// Every popover but the details closes when its window stops being the key window.
bool closesWhenResigningKey(EquipmentPopover popover);

// The status strip: "no equipment", else the count with "item" or "items".
QString statusText(int64_t count);
// How many of the items the predicate lets through (all of them for a null predicate).
int64_t countMatching(const std::vector<EquipmentPtr>& items, const platform::PredicatePtr& predicate);

// The tiles' sort commands and the equipment key each sets, in menu order.
struct TileSortEntry {
    QString command;
    QString key;
    QString titleKey;
};
const std::vector<TileSortEntry>& tileSortEntries();
// The tiles' context menu: "Sort By" with the sort entries, a separator, Ascending and Descending.
// validate answers whether a command is enabled and sets its check mark; a chosen item's command
// goes to send once the menu has closed.
using MenuSend = std::function<void(const QString& command)>;
using MenuValidate = std::function<bool(const QString& command, std::optional<bool>& checked)>;
platform::PopupMenuPtr tileContextMenu(const MenuSend& send, const MenuValidate& validate);
// The list's order on opening: the stored key and direction; a missing key, or "notes" (a key the
// list cannot sort by), gives name ascending.
struct ListSort {
    QString key;
    bool ascending = true;
    bool operator==(const ListSort&) const = default;
};
ListSort listSortStart(const platform::Value& storedKey, const platform::Value& storedAscending);

// The delete confirmation's message for an item used by `activityCount` activities (the singular
// text below two).
QString deleteConfirmationMessage(const QString& itemName, int64_t activityCount);

} // namespace EquipmentWindowRules
