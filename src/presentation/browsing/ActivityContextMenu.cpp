/*
 * Builds the context menu as plain data, from the top down, and decides the check marks of its
 * sort items. Each command item passes through one helper, which asks validate for its state at
 * once and stores an action that calls send later, when the item is chosen. The optional parts
 * depend on the options, and the direction items go either into the menu itself or into the sort
 * submenu. checkSortItems is meant to be called from a validate function, with the same sort
 * entries that make received, because entries are identified by index alone.
 */
#include "src/presentation/browsing/ActivityContextMenu.h"

#include "platform/foundation/text/TextTable.h"
#include "src/presentation/browsing/BrowsingCommands.h"

namespace {

platform::PopupMenuItem commandItem(const QString& titleKey, const QString& command, const QVariant& argument,
                                    const ActivityContextMenu::Send& send, const ActivityContextMenu::Validate& validate)
{
    platform::PopupMenuItem item;
    item.title = platform::localized(titleKey);
    item.representedValue = argument;
    ActivityContextMenu::MenuValidation validation{command, std::nullopt};
    // validate may fill in validation.checked while it answers, so it has to run before the check
    // mark is read. Without a validate function the item is enabled.
    item.enabled = validate ? validate(validation, argument) : true;
    // Left unset, the item keeps its default state; a set value of false gives an explicit Off.
    if (validation.checked) item.state = *validation.checked ? platform::MenuItemState::On : platform::MenuItemState::Off;
    // The captures are copies because the action runs after make has returned, when references to
    // its arguments could dangle.
    item.action = [send, command, argument] {
        if (send) send(ActivityContextMenu::MenuCommand{command, argument});
    };
    return item;
}

QString menuKey(const char* name) { return QStringLiteral("UI:OSX:Activity:Menu:Context:") + QString::fromLatin1(name); }

} // namespace

platform::PopupMenuPtr ActivityContextMenu::make(const ActivityContextMenuOptions& options,
                                                 const std::vector<ActivitySortEntry>& sortEntries, const Send& send,
                                                 const Validate& validate)
{
    namespace C = BrowsingCommands;
    auto menu = std::make_shared<platform::PopupMenu>();
    // The target list is a parameter so that the same helper can fill the menu and the sort
    // submenu.
    auto add = [&](std::vector<platform::PopupMenuItem>& items, const char* title, const QString& command,
                   const QVariant& argument = {}) {
        items.push_back(commandItem(menuKey(title), command, argument, send, validate));
    };
    auto& items = menu->items;
    add(items, "Edit", C::editCurrentActivity);
    add(items, "Join", C::joinSelectedActivities);
    add(items, "Merge", C::mergeSelectedActivities);
    add(items, "Delete", C::deleteSelection);
    items.push_back(platform::PopupMenuItem::separator());
    if (options.wantsLapsMenuItem) add(items, "Laps", C::showCurrentActivityLaps);
    add(items, "Activity Type", C::editCurrentActivityType);
    add(items, "Weather", C::showCurrentActivityWeather);
    add(items, "Equipment", C::showCurrentActivityEquipment);
    if (options.equipmentMenu) {
        platform::PopupMenuItem assign;
        assign.title = platform::localized(menuKey("Assign Equipment"));
        assign.submenu = options.equipmentMenu();
        // With a null or empty submenu the item is still shown, but disabled.
        assign.enabled = assign.submenu && !assign.submenu->items.empty();
        items.push_back(std::move(assign));
    }
    add(items, "Options", C::showCurrentActivityOptions);
    if (!options.wantsSortOrderMenu) return menu;

    std::vector<platform::PopupMenuItem>* sortItems = &items;
    if (options.wantsSortDescriptorMenu) {
        items.push_back(platform::PopupMenuItem::separator());
        platform::PopupMenuItem sortBy;
        sortBy.title = platform::localized(menuKey("Sort:By"));
        sortBy.submenu = std::make_shared<platform::PopupMenu>();
        for (size_t i = 0; i < sortEntries.size(); ++i) {
            // The title key is empty because the entry brings its own title, set on the next line.
            platform::PopupMenuItem entry = commandItem(QString(), C::changeCurrentSortDescriptor, int(i), send, validate);
            entry.title = sortEntries[i].title;
            sortBy.submenu->items.push_back(std::move(entry));
        }
        // Taken before sortBy is moved, which empties its submenu pointer. The submenu lives on
        // the heap and is shared, so this address survives both the move and any growth of items.
        sortItems = &sortBy.submenu->items;
        items.push_back(std::move(sortBy));
    }
    sortItems->push_back(platform::PopupMenuItem::separator());
    add(*sortItems, "Sort:Ascending", C::makeSortOrderAscending);
    add(*sortItems, "Sort:Descending", C::makeSortOrderDescending);
    return menu;
}

void ActivityContextMenu::checkSortItems(MenuValidation& validation, const QVariant& argument,
                                         const std::vector<ActivitySortEntry>& sortEntries, const QString& currentKey,
                                         bool currentAscending)
{
    namespace C = BrowsingCommands;
    if (validation.command == C::changeCurrentSortDescriptor) {
        const int index = argument.toInt();
        // The lower bound is tested before the cast, since a negative index would turn into a huge
        // size_t. An index out of range gives false, an Off mark, instead of leaving the mark
        // unset.
        validation.checked = index >= 0 && size_t(index) < sortEntries.size() && sortEntries[size_t(index)].key == currentKey;
    } else if (validation.command == C::makeSortOrderAscending) {
        validation.checked = currentAscending;
    } else if (validation.command == C::makeSortOrderDescending) {
        validation.checked = !currentAscending;
    }
}
