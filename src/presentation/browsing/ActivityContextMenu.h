#pragma once

#include "platform/input/PopupMenu.h"
#include "src/presentation/browsing/ActivitySortOrder.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

// The context menu of the browsing views, described as a PopupMenu: the activity commands, the laps
// item when the view wants it, and the sort items (in a "Sort By" submenu with the sort-by entries
// when the view sorts by them, else directly in the menu) when the view wants a sort order menu.
//
// Every item sends its command untargeted through `send` (the host sends it along the responder
// chain); a sort-by item carries its entry's index as the argument. Enabled states and check marks
// come from `validate`, asked for every item with a command when the menu is built (just before it
// shows): the sort-by entry of the current key, and the current direction, are checked.
struct ActivityContextMenuOptions {
    bool wantsSortOrderMenu = false;
    bool wantsSortDescriptorMenu = false;
    bool wantsLapsMenuItem = false;
    // The equipment submenu ("Assign Equipment", after the equipment item), made as the menu is
    // built; none: no submenu.
    std::function<platform::PopupMenuPtr()> equipmentMenu = {};
};

class ActivityContextMenu {
public:
    // An untargeted command and what an item asks before it shows (the responder chain's forms).
    struct MenuCommand {
        QString name;
        QVariant argument;
    };
    struct MenuValidation {
        QString command;
        std::optional<bool> checked;
    };
    using Send = std::function<void(const MenuCommand&)>;
    // Whether the item is enabled; may set its check mark. argument: the item's (a sort-by index).
    using Validate = std::function<bool(MenuValidation&, const QVariant& argument)>;

    static platform::PopupMenuPtr make(const ActivityContextMenuOptions& options,
                                       const std::vector<ActivitySortEntry>& sortEntries, const Send& send,
                                       const Validate& validate);

    // The check marks of the sort items: the entry at `argument` (an index) when its key is the
    // current one, ascending or descending by the current direction. Unset for other commands.
    static void checkSortItems(MenuValidation& validation, const QVariant& argument,
                               const std::vector<ActivitySortEntry>& sortEntries, const QString& currentKey,
                               bool currentAscending);
};
