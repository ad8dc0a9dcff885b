#pragma once

#include "platform/foundation/text/Predicate.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/Value.h"
#include "src/core/store/equipment/KesaEquipment.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The activity equipment picker's rules that need no widget: its four scope-bar filters, which of
// them show and which starts selected, the ids a tick may change, the order of the tiles and the
// size of the grid. Plain functions; any thread.
namespace EquipmentPickerRules {

// Keys of a scope-bar button's represented dictionary.
inline const QString kContextKey = QStringLiteral("kActivityEquipmentWindowControllerContextKey");
inline const QString kObjectKey = QStringLiteral("kActivityEquipmentWindowControllerObjectKey");
// The filter contexts (also what the application setting remembers).
inline const QString kAllContext = QStringLiteral("kActivityEquipmentFilterAllContext");
inline const QString kUsedContext = QStringLiteral("kActivityEquipmentFilterUsedContext");
inline const QString kGroupsContext = QStringLiteral("kActivityEquipmentFilterGroupsContext");
inline const QString kItemsContext = QStringLiteral("kActivityEquipmentFilterItemsContext");

// retired != true.
platform::PredicatePtr nonRetiredItemsFilter();
// uniqueId equal to one of the ids (the single comparison for one id); null for no ids.
platform::PredicatePtr usedEquipmentFilter(const std::optional<QStringList>& activityEquipmentIds);
// Items with parts (true) or without (false).
platform::PredicatePtr equipmentFilterWithGroups(bool withGroups);
// predicate AND not retired.
platform::PredicatePtr predicateCombinedWithNonRetiredItemsFilter(const platform::PredicatePtr& predicate);

// A button's represented object: the context and, when there is one, its predicate (also handed
// back through *predicate). An unknown context gets the not-retired filter.
platform::ValueDictionary representedObjectForContext(const QString& context,
                                                      const std::optional<QStringList>& activityEquipmentIds,
                                                      platform::PredicatePtr* predicate = nullptr);

// The scope bar as it is set up: All always; Used only when the activity has equipment; Groups and
// Items after a separator only when some active item has parts. `selected` is the button whose
// context was remembered (All when that button is not there), `applied` the filter to apply (All's
// when the selected one has none).
struct FilterButton {
    QString context;
    QString titleKey;
    platform::ValueDictionary representedObject;
    bool separatorBefore = false;
};
struct FilterBar {
    std::vector<FilterButton> buttons;
    size_t selected = 0;
    platform::PredicatePtr applied;
};
FilterBar filterBar(const KesaEquipment& equipment, const std::optional<QStringList>& activityEquipmentIds,
                    const QString& rememberedContext);

// The ids a tick may change: those of every shown item (hidden items keep their assignment).
QSet<QString> changeSet(const platform::ValueArray& shownItems);
// The unique ids of the items, in order.
QStringList idsOf(const platform::ValueArray& items);

// The tiles' order: items that have parts first, then by nameAndBrand (localized).
bool sortsBefore(const Equipment& a, const Equipment& b);

// The grid's size for n tiles of `item` size: five columns wide (with the scroll bar and 16 pt of
// insets), one row up to 5, two from 6, and from 11 a part (0.65) of a third row; the spacing is
// 1 pt and the insets 8 pt in all vertically. Empty (zero) when n is 0.
platform::Size gridSize(int64_t n, const platform::Size& item, double scrollBarWidth);
// The n the grid is sized for: the larger of the active items and the activity's assigned ids.
int64_t sizingCount(const KesaEquipment& equipment, const std::optional<QStringList>& activityEquipmentIds);

} // namespace EquipmentPickerRules
