/*
 * Builds the picker's scope bar from the type collection, and reads and writes the type id of the
 * edited objects. A button carries its filter with it: representedObjectForContext packs the
 * context and predicate into a dictionary, and predicateOfRepresentedObject takes the predicate
 * out again. scopeBarLayout needs the selected types as input, which selectedActivityTypes can
 * derive from the target. assignActivityTypeId is the one function here that changes the edited
 * objects.
 */
#include "src/presentation/browsing/ActivityTypesPickerRules.h"

#include "platform/foundation/text/TextTable.h"
#include "src/core/store/collections/KesaActivityTypes.h"

namespace ActivityTypesPickerRules {

using platform::ComparisonPredicate;
using platform::Value;

platform::PredicatePtr categoryPredicateWithLocalizedName(const QString& localizedCategory)
{
    return ComparisonPredicate::keyPathComparison(QStringLiteral("localizedCategory"),
                                                  ComparisonPredicate::Operator::EqualTo, Value(localizedCategory),
                                                  ComparisonPredicate::CaseInsensitive);
}

platform::PredicatePtr predicateForUsedActivityTypes(const KesaActivityTypes& types)
{
    std::vector<platform::PredicatePtr> comparisons;
    // The left side is the evaluated object itself, not a key path, so the filtered rows must be
    // the type objects. The list is fixed when the predicate is built; a type first used later
    // needs a new predicate.
    for (const KesaActivityTypePtr& type : types.usedTypesInActivities(true, true))
        comparisons.push_back(ComparisonPredicate::create(platform::Expression::evaluatedObject(),
                                                          platform::Expression::constantValue(Value(type)),
                                                          ComparisonPredicate::Modifier::Direct,
                                                          ComparisonPredicate::Operator::EqualTo, 0));
    // nullptr means "no filter" elsewhere in this namespace, not "nothing matches", so the caller
    // has to test for it, as scopeBarLayout does by leaving out the button.
    if (comparisons.empty()) return nullptr;
    return platform::CompoundPredicate::orPredicate(std::move(comparisons));
}

platform::ValueDictionary representedObjectForContext(const QString& context, const platform::PredicatePtr& predicate)
{
    platform::ValueDictionary object;
    object.insert(kContextKey, Value(context));
    // Without a predicate the key is left out altogether, and predicateOfRepresentedObject relies
    // on that absence.
    if (predicate) object.insert(kObjectKey, Value(predicate));
    return object;
}

platform::PredicatePtr predicateOfRepresentedObject(const platform::ValueDictionary& object)
{
    return object.contains(kObjectKey) ? object.value(kObjectKey).toObject<platform::Predicate>() : nullptr;
}

namespace {

ScopeBarItem button(const QString& title, const QString& context, const platform::PredicatePtr& predicate)
{
    return {ScopeBarItem::Kind::Button, title, representedObjectForContext(context, predicate)};
}

// The index of the category button titled like the first selected type's category, if any.
std::optional<size_t> categoryButtonIndex(const ScopeBarLayout& layout, const std::vector<KesaActivityTypePtr>& selected)
{
    if (selected.empty() || !selected.front()) return std::nullopt;
    const QString category = selected.front()->localizedCategory();
    for (size_t i = 0; i < layout.items.size(); ++i) {
        const ScopeBarItem& item = layout.items[i];
        // The context test keeps the "AC:All" and "AC:My" buttons from matching a category that
        // happens to have the same title. Unlike the category predicate, the title comparison is
        // case-sensitive.
        if (item.kind == ScopeBarItem::Kind::Button
            && item.representedObject.value(kContextKey).toString() == kCategoryButtonContext
            && item.title == category)
            return i;
    }
    return std::nullopt;
}

} // namespace

ScopeBarLayout scopeBarLayout(const KesaActivityTypes& types, const QString& rememberedContext,
                              const std::vector<KesaActivityTypePtr>& selectedTypes)
{
    ScopeBarLayout layout;
    layout.items.push_back(button(platform::localized(QStringLiteral("AC:All")), kAllButtonContext, nullptr));
    std::optional<size_t> starIndex;
    if (platform::PredicatePtr used = predicateForUsedActivityTypes(types)) {
        // Read before the push, so it is the index of the item about to be added: 1, right after
        // "AC:All".
        starIndex = layout.items.size();
        layout.items.push_back(button(platform::localized(QStringLiteral("AC:My")), kStarButtonContext, used));
    }
    // The separator takes an index too: categories start at 3 when "AC:My" is present and at 2
    // when it is not.
    layout.items.push_back({ScopeBarItem::Kind::Separator, QString(), {}});
    for (const QString& category : types.localizedCategories())
        layout.items.push_back(button(category, kCategoryButtonContext, categoryPredicateWithLocalizedName(category)));

    // Only a null context gets the default. An empty but non-null one matches neither case below
    // and ends at "AC:All".
    const QString context = rememberedContext.isNull() ? kCategoryButtonContext : rememberedContext;
    std::optional<size_t> selected;
    if (context == kStarButtonContext) selected = starIndex;
    else if (context == kCategoryButtonContext) selected = categoryButtonIndex(layout, selectedTypes);
    // Index 0 is valid on every call because "AC:All" is pushed unconditionally and first.
    layout.selectedIndex = selected.value_or(0);
    return layout;
}

std::vector<KesaActivityTypePtr> selectedActivityTypes(const KesaActivityTypes& types, const PickerTarget& target)
{
    std::vector<KesaActivityTypePtr> selected;
    if (!target.activities.empty()) {
        // Once there are activities the equipment item is not consulted, even if no activity
        // yields a type.
        for (const ActivityPtr& activity : target.activities)
            if (KesaActivityTypePtr type = activity ? types.activityTypeForId(activity->activityTypeId()) : nullptr)
                selected.push_back(std::move(type));
    } else if (target.equipment) {
        if (KesaActivityTypePtr type = types.activityTypeForId(target.equipment->activityTypeId()))
            selected.push_back(std::move(type));
    }
    return selected;
}

QString currentActivityTypeId(const PickerTarget& target)
{
    if (!target.activities.empty() && target.activities.front()) return target.activities.front()->activityTypeId();
    if (target.equipment) return target.equipment->activityTypeId();
    return QString();
}

bool assignActivityTypeId(const QString& typeId, const PickerTarget& target)
{
    // The pick is compared with the first activity's id only. With ids A and B, picking A returns
    // here and leaves B as it is, while picking B goes on and changes the first.
    if (typeId.isNull() || typeId == currentActivityTypeId(target)) return false;
    bool changed = false;
    for (const ActivityPtr& activity : target.activities) {
        // Objects that already have the id are skipped, so their setter does not run and no change
        // is recorded for them.
        if (!activity || activity->activityTypeId() == typeId) continue;
        activity->setActivityTypeId(typeId);
        changed = true;
    }
    if (target.equipment && target.equipment->activityTypeId() != typeId) {
        target.equipment->setActivityTypeId(typeId);
        changed = true;
    }
    return changed;
}

} // namespace ActivityTypesPickerRules
