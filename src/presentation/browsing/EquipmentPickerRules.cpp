/*
 * Works out the filters, the starting selection, the tile order and the grid size of the equipment
 * picker. filterBar() is the centre: it adds the buttons that apply, takes the dictionary of each
 * from representedObjectForContext(), which picks among the small filter builders, and reads the
 * chosen predicate back out of that dictionary. The rest are independent helpers, except that
 * sizingCount() gives the n meant for gridSize().
 */
#include "src/presentation/browsing/EquipmentPickerRules.h"

#include "platform/foundation/text/StringCompare.h"

#include <cmath>

namespace EquipmentPickerRules {

using platform::ComparisonPredicate;
using platform::CompoundPredicate;
using Op = ComparisonPredicate::Operator;

platform::PredicatePtr nonRetiredItemsFilter()
{
    return ComparisonPredicate::keyPathComparison(QStringLiteral("retired"), Op::NotEqualTo, platform::Value(true));
}

platform::PredicatePtr usedEquipmentFilter(const std::optional<QStringList>& ids)
{
    // A missing list and an empty one are treated alike, so the OR below never comes out empty.
    if (!ids || ids->isEmpty()) return nullptr;
    std::vector<platform::PredicatePtr> parts;
    for (const QString& id : *ids)
        parts.push_back(ComparisonPredicate::keyPathComparison(QStringLiteral("uniqueId"), Op::EqualTo, platform::Value(id)));
    if (parts.size() == 1) return parts.front();
    return CompoundPredicate::orPredicate(std::move(parts));
}

platform::PredicatePtr equipmentFilterWithGroups(bool withGroups)
{
    return ComparisonPredicate::keyPathComparison(QStringLiteral("numberOfPartIds"), withGroups ? Op::GreaterThan : Op::EqualTo,
                                                  platform::Value(0));
}

platform::PredicatePtr predicateCombinedWithNonRetiredItemsFilter(const platform::PredicatePtr& predicate)
{
    return CompoundPredicate::andPredicate({predicate, nonRetiredItemsFilter()});
}

platform::ValueDictionary representedObjectForContext(const QString& context, const std::optional<QStringList>& ids,
                                                      platform::PredicatePtr* predicateOut)
{
    platform::PredicatePtr predicate;
    // Used is the one context that can leave the predicate null; the dictionary then gets no
    // kObjectKey and *predicateOut becomes null.
    if (context == kAllContext) predicate = nonRetiredItemsFilter();
    else if (context == kUsedContext) predicate = usedEquipmentFilter(ids);
    else if (context == kGroupsContext) predicate = predicateCombinedWithNonRetiredItemsFilter(equipmentFilterWithGroups(true));
    else if (context == kItemsContext) predicate = predicateCombinedWithNonRetiredItemsFilter(equipmentFilterWithGroups(false));
    else predicate = nonRetiredItemsFilter();
    platform::ValueDictionary object{{kContextKey, platform::Value(context)}};
    if (predicate) object.insert(kObjectKey, platform::Value(predicate));
    if (predicateOut) *predicateOut = predicate;
    return object;
}

FilterBar filterBar(const KesaEquipment& equipment, const std::optional<QStringList>& ids, const QString& remembered)
{
    FilterBar bar;
    const auto add = [&](const QString& context, const char* titleKey, bool separator) {
        bar.buttons.push_back({context, QString::fromLatin1(titleKey), representedObjectForContext(context, ids), separator});
    };
    // All must be added first: the selection defaults to index 0 and the fallback filter is read
    // from there.
    add(kAllContext, "AE:All", false);
    if (ids && !ids->isEmpty()) add(kUsedContext, "AE:Used", false);
    int64_t groups = 0, items = 0;
    // The call fills `groups` before the second test reads it. Without groups, Items would show
    // the same tiles as All, so both buttons are left out together.
    if (equipment.numberOfActiveEquipmentGroups(&groups, &items) > 0 && groups > 0) {
        add(kGroupsContext, "AE:Groups", true);
        add(kItemsContext, "AE:Items", false);
    }
    // Starts at 1 because All is selected already; a remembered context whose button was not added
    // changes nothing.
    for (size_t i = 1; i < bar.buttons.size(); ++i)
        if (bar.buttons[i].context == remembered) bar.selected = i;
    const platform::Value chosen = bar.buttons[bar.selected].representedObject.value(kObjectKey);
    const platform::Value all = bar.buttons[0].representedObject.value(kObjectKey);
    bar.applied = (chosen.isNull() ? all : chosen).toObject<platform::Predicate>();
    return bar;
}

// A set, so duplicates collapse, whereas idsOf() keeps them and the order. Both skip a value that
// is not an Equipment.
QSet<QString> changeSet(const platform::ValueArray& shownItems)
{
    QSet<QString> ids;
    for (const auto& value : shownItems)
        if (const auto item = value.toObject<Equipment>()) ids.insert(item->uniqueId());
    return ids;
}

QStringList idsOf(const platform::ValueArray& items)
{
    QStringList ids;
    for (const auto& value : items)
        if (const auto item = value.toObject<Equipment>()) ids.append(item->uniqueId());
    return ids;
}

bool sortsBefore(const Equipment& a, const Equipment& b)
{
    // A missing part list and an empty one both count as no parts.
    const bool aParts = a.partIds() && !a.partIds()->isEmpty(), bParts = b.partIds() && !b.partIds()->isEmpty();
    // Names decide only between two items of the same sort; equal names give false both ways, as a
    // sort comparator needs.
    if (aParts != bParts) return aParts;
    return platform::localizedCompare(a.nameAndBrand(), b.nameAndBrand()) < 0;
}

platform::Size gridSize(int64_t n, const platform::Size& item, double scrollBarWidth)
{
    if (n <= 0) return {};
    constexpr double s = 1, horizontalInsets = 16, verticalInsets = 8;
    // Five tiles and four gaps whatever n is: tiles 54 wide and a scroll bar of 15 give 270 + 4 +
    // 15 + 16 = 305.
    const double width = std::round(5 * item.width + 4 * s + scrollBarWidth + horizontalInsets);
    const int rows = n <= 5 ? 1 : 2;
    double height = rows * item.height + (rows - 1) * s + verticalInsets;
    // With tiles 64 high, 6 to 10 items give 128 + 1 + 8 = 137. From 11 on, 41.6 + 1 is added, and
    // 179.6 rounds to 180 however many items there are.
    if (n >= 11) height += 0.65 * item.height + s;
    return {width, std::round(height)};
}

int64_t sizingCount(const KesaEquipment& equipment, const std::optional<QStringList>& ids)
{
    const int64_t active = equipment.numberOfActiveEquipmentGroups(nullptr, nullptr);
    // The assigned ids can outnumber the active items: 3 active and 7 assigned give 7, hence two
    // rows. Without ids the active count decides.
    return std::max<int64_t>(active, ids ? ids->size() : 0);
}

} // namespace EquipmentPickerRules
