/*
 * Turns the equipment store and the selected activities into the flat entry list of one menu.
 * SelectionUsage first reduces the selection to a number of users for each equipment id, then
 * build walks one name-sorted list twice, once for each group, and asks stateOf about each item.
 * The title, id and facts are copied into the entries, so the finished list holds no reference to
 * the equipment objects.
 */
#include "src/presentation/commands/KesaEquipmentMenu.h"

#include "platform/foundation/text/TextTable.h"
#include "src/core/store/equipment/KesaEquipment.h"

namespace KesaEquipmentMenu {

namespace {

bool hasParts(const Equipment& item) { return item.partIds() && !item.partIds()->isEmpty(); }

// A separator only after an item, so that the menu never starts with one nor shows two in a row.
void appendSeparator(std::vector<Entry>& entries)
{
    if (entries.empty() || entries.back().kind == Entry::Kind::Separator) return;
    Entry separator;
    separator.kind = Entry::Kind::Separator;
    entries.push_back(std::move(separator));
}

void appendItems(std::vector<Entry>& entries, const std::vector<EquipmentPtr>& sorted, bool groupItemsOnly,
                 const SelectionUsage& selectionUsage)
{
    for (const EquipmentPtr& item : sorted) {
        // The two calls in build pass opposite flags, so an item lands in exactly one group.
        if (hasParts(*item) != groupItemsOnly) continue;
        const int usage = selectionUsage.stateOf(item->uniqueId());
        if (item->isRetired() && usage == 0) continue;
        Entry entry;
        entry.title = item->nameAndBrand();
        entry.equipmentId = item->uniqueId();
        entry.facts.equipmentUsageState = usage;
        entry.facts.equipmentRetired = item->isRetired();
        entries.push_back(std::move(entry));
    }
}

} // namespace

SelectionUsage::SelectionUsage(const std::vector<ActivityPtr>& selection) : m_selected(selection.size())
{
    for (const ActivityPtr& activity : selection) {
        if (!activity->equipmentIds()) continue;
        const QStringList& ids = *activity->equipmentIds();
        // indexOf gives the first position of an id, so for A, B, A the third element finds 0, not
        // 2, and is skipped.
        for (qsizetype i = 0; i < ids.size(); ++i)
            if (ids.indexOf(ids[i]) == i) ++m_users[ids[i]];
    }
}

int SelectionUsage::stateOf(const QString& equipmentId) const
{
    const size_t users = m_users.value(equipmentId, 0);
    // Must come before the comparison below: with nothing selected both numbers are 0 and would
    // read as "all".
    if (users == 0) return 0;
    return users == m_selected ? 1 : 2;
}

std::vector<Entry> build(const KesaEquipment& equipment, const std::vector<ActivityPtr>& selection)
{
    return build(equipment, SelectionUsage(selection));
}

std::vector<Entry> build(const KesaEquipment& equipment, const SelectionUsage& usage)
{
    const std::vector<EquipmentPtr> sorted = equipment.itemsSortedByName();
    std::vector<Entry> entries;
    // The three extra places are for two separators and the closing entry.
    entries.reserve(sorted.size() + 3);
    appendItems(entries, sorted, true, usage);
    appendSeparator(entries);
    appendItems(entries, sorted, false, usage);
    // Adds nothing when the second group is empty, as the last entry is then already a separator
    // or the list is still empty.
    appendSeparator(entries);
    Entry manage;
    manage.kind = Entry::Kind::Manage;
    manage.title = platform::localized(QStringLiteral("UI-MENU:Manage Equipment..."));
    entries.push_back(std::move(manage));
    return entries;
}

} // namespace KesaEquipmentMenu
