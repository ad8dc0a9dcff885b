/*
 * Maps plain inputs such as button numbers, modifier flags, counts and stored settings to the
 * command names, popover geometry, texts and context menu of the equipment window. Command names
 * tie the functions together: the button and double click functions yield them,
 * tileButtonForOpener leads from one back to a button, and tileContextMenu hands them to the
 * caller's send and validate callbacks. The one thing kept between calls is the constant table of
 * sort entries, which the context menu walks to build its submenu.
 */
#include "src/presentation/browsing/EquipmentWindowRules.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"

#include <cmath>

namespace EquipmentWindowRules {

QString commandForTileButton(int button)
{
    switch (button) {
    case 1: return clearFiredFlagAndEditEquipmentChecks;
    case 2: return editCurrentActivityType;
    case 3: return editEquipmentChecks;
    default: return {};
    }
}

// Undoes commandForTileButton for buttons 2 and 3 only. The command of button 1 gives 0, as does
// editCurrentEquipment.
int tileButtonForOpener(const QString& command)
{
    if (command == editCurrentActivityType) return 2;
    if (command == editEquipmentChecks) return 3;
    return 0;
}

QString doubleClickCommand(platform::ModifierFlags modifiers)
{
    const bool option = modifiers & platform::ModifierOption, shift = modifiers & platform::ModifierShift;
    // Both keys have to be tested before Option alone, which is also true when Shift is held with
    // it. Shift alone falls through to the details.
    if (option && shift) return editEquipmentChecks;
    if (option) return editCurrentActivityType;
    return editCurrentEquipment;
}

platform::Rect fallbackAnchor(const platform::Rect& bounds)
{
    platform::Rect r = bounds;
    if (r.size.width > 100) {
        // The offset needs the old width, so it is taken before the width is cut. A width of 161
        // moves x by trunc(30.5) = 30 and leaves 31 on the right.
        r.origin.x += std::trunc((r.size.width - 100) * 0.5);
        r.size.width = 100;
    }
    if (r.size.height > 20) {
        r.origin.y += std::trunc((r.size.height - 20) * 0.5);
        r.size.height = 20;
    }
    return r;
}

BRShapeAnchorMode anchorMode(bool listIsCurrent, bool openedByEditCurrentEquipment, bool primaryAnchorNotAvailable)
{
    return listIsCurrent || openedByEditCurrentEquipment || primaryAnchorNotAvailable ? BRShapeAnchorMode::Tip
                                                                                       : BRShapeAnchorMode::Tab;
}

BRRectEdge preferredEdge(BRShapeAnchorMode mode, EquipmentPopover popover)
{
    if (mode == BRShapeAnchorMode::Tab && popover == EquipmentPopover::MaintenanceChecks) return BRRectEdge::MinY;
    return BRRectEdge::MaxX;
}

bool closesWhenResigningKey(EquipmentPopover popover) { return popover != EquipmentPopover::Details; }

QString statusText(int64_t count)
{
    // A negative count reads as no equipment too.
    if (count <= 0) return platform::localized(QStringLiteral("UI-EQ:no equipment"));
    return platform::format(platform::localized(QStringLiteral("UI-STATUS:%ld %@")), count,
                            platform::localized(count == 1 ? QStringLiteral("UI-EQ:item") : QStringLiteral("UI-EQ:items")));
}

int64_t countMatching(const std::vector<EquipmentPtr>& items, const platform::PredicatePtr& predicate)
{
    // Null entries count here, while the loop below skips them: an item and a null give 2 without
    // a predicate and at most 1 with one.
    if (!predicate) return int64_t(items.size());
    int64_t n = 0;
    for (const auto& item : items)
        if (item && predicate->evaluateWithObject(platform::Value(item))) ++n;
    return n;
}

const std::vector<TileSortEntry>& tileSortEntries()
{
    // Built on the first call and kept from then on, so callers may hold the returned reference.
    static const std::vector<TileSortEntry> entries{
        {QStringLiteral("activateDateSortDescriptor"), QStringLiteral("date"), QStringLiteral("UI-EQ-SORT:Date")},
        {QStringLiteral("activateNameSortDescriptor"), QStringLiteral("name"), QStringLiteral("UI-EQ-SORT:Name")},
        {QStringLiteral("activateBrandSortDescriptor"), QStringLiteral("brand"), QStringLiteral("UI-EQ-SORT:Brand")},
        {QStringLiteral("activateDurationSortDescriptor"), QStringLiteral("duration"), QStringLiteral("UI-EQ-SORT:Duration")},
        {QStringLiteral("activateDistanceSortDescriptor"), QStringLiteral("distance"), QStringLiteral("UI-EQ-SORT:Distance")},
        {QStringLiteral("activateUsageCountSortDescriptor"), QStringLiteral("usageCount"), QStringLiteral("UI-EQ-SORT:Usages")},
        {QStringLiteral("activateActivityTypeSortDescriptor"), QStringLiteral("localizedActivityType"),
         QStringLiteral("UI-EQ-SORT:Activity Type")},
        {QStringLiteral("activateRetiredSortDescriptor"), QStringLiteral("retired"), QStringLiteral("UI-EQ-SORT:Retired")},
    };
    return entries;
}

namespace {
platform::PopupMenuItem commandItem(const QString& title, const QString& command, const MenuSend& send, const MenuValidate& validate)
{
    platform::PopupMenuItem item;
    item.title = title;
    std::optional<bool> checked;
    // Asked once, while the menu is being built, so the item shows the state of that moment. A
    // validate that leaves checked unset gives no check mark.
    item.enabled = validate(command, checked);
    item.state = checked.value_or(false) ? platform::MenuItemState::On : platform::MenuItemState::Off;
    // Captures copies, because the item outlives this call and the references passed in.
    item.action = [send, command] { send(command); };
    return item;
}
} // namespace

platform::PopupMenuPtr tileContextMenu(const MenuSend& send, const MenuValidate& validate)
{
    auto menu = std::make_shared<platform::PopupMenu>();
    platform::PopupMenuItem sortBy;
    sortBy.title = platform::localized(QStringLiteral("UI-EQ-SORT:Sort By"));
    sortBy.submenu = std::make_shared<platform::PopupMenu>();
    for (const TileSortEntry& entry : tileSortEntries())
        sortBy.submenu->items.push_back(commandItem(platform::localized(entry.titleKey), entry.command, send, validate));
    // The submenu has to be filled by now, as sortBy is moved from here.
    menu->items.push_back(std::move(sortBy));
    menu->items.push_back(platform::PopupMenuItem::separator());
    menu->items.push_back(commandItem(platform::localized(QStringLiteral("UI-EQ-SORT:Ascending")), makeAscendingSortOrder, send, validate));
    menu->items.push_back(commandItem(platform::localized(QStringLiteral("UI-EQ-SORT:Descending")), makeDescendingSortOrder, send, validate));
    return menu;
}

ListSort listSortStart(const platform::Value& storedKey, const platform::Value& storedAscending)
{
    const QString key = storedKey.toString();
    // The stored direction is dropped together with the key: "notes" stored as descending still
    // gives name ascending.
    if (key.isEmpty() || key == QLatin1String("notes")) return {QStringLiteral("name"), true};
    // A usable key without a stored direction keeps the key and sorts ascending.
    return {key, storedAscending.isNull() ? true : storedAscending.toBool()};
}

QString deleteConfirmationMessage(const QString& itemName, int64_t activityCount)
{
    // Zero activities take this text as well. It is given only the name, whereas the plural text
    // gets the name and then the count.
    if (activityCount < 2)
        return platform::format(platform::localized(QStringLiteral("UI:Equipment:Delete:Text:1 activity")), itemName);
    return platform::format(platform::localized(QStringLiteral("UI:Equipment:Delete:Text:n activities")), itemName,
                            activityCount);
}

} // namespace EquipmentWindowRules
