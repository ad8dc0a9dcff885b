#pragma once

#include "src/core/model/Activity.h"
#include "src/presentation/commands/KesaWindowCommands.h"

#include <QHash>
#include <QString>
#include <vector>

class KesaEquipment;

// The equipment submenu of the browsing views' context menus, rebuilt each time it opens: the
// items that have parts, a separator, the items without parts, a separator and the item that opens
// the equipment window. Items are in name order. A retired item is listed only while a selected
// activity uses it. Each item entry assigns its equipment (the assignEquipment command with the
// item's id); how it shows (ticked, partly ticked, disabled) is the window commands' rule, fed with
// the entry's facts.
namespace KesaEquipmentMenu {

struct Entry {
    enum class Kind { Item, Separator, Manage };
    Kind kind = Kind::Item;
    QString title;       // Item: the item's name and brand; Manage: its localized title
    QString equipmentId; // Item only
    KesaWindowCommands::ItemFacts facts; // Item only: usage by the selection, retired
};

// The command of the last entry (it reaches the document).
inline const QString manageCommand = QStringLiteral("toggleKesaEquipment");

// How the selected activities use each equipment item, counted in one walk over the selection so
// that the items of a menu each ask in constant time. The answers are those of
// KesaEquipment::usageStateForEquipmentId: 0 no selected activity uses the item (or nothing is
// selected), 1 all do, 2 some do. An id listed twice by one activity counts once for it.
// A value: it does not follow later changes of the activities.
class SelectionUsage {
public:
    explicit SelectionUsage(const std::vector<ActivityPtr>& selection);
    int stateOf(const QString& equipmentId) const;

private:
    QHash<QString, size_t> m_users;
    size_t m_selected = 0;
};

std::vector<Entry> build(const KesaEquipment& equipment, const SelectionUsage& usage);
std::vector<Entry> build(const KesaEquipment& equipment, const std::vector<ActivityPtr>& selection);

} // namespace KesaEquipmentMenu
