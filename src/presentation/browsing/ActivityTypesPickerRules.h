#pragma once

#include "platform/foundation/text/Predicate.h"
#include "platform/foundation/values/Value.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/store/equipment/Equipment.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class KesaActivityTypes;

// The rules of the activity type picker that need no widget: the scope bar's buttons and which
// one is selected, their filter predicates, what the edited objects' types are, and the
// assignment of a picked type. The picker's widgets (ActivityTypesViewController) apply them.
//
// What is edited is either some activities or one equipment item (PickerTarget). Main thread only
// (the types and the edited objects are main-thread objects).
namespace ActivityTypesPickerRules {

// The keys of a scope-bar button's represented dictionary and the three contexts; the context of
// the chosen button is remembered in the application setting
// activityTypesWindowSelectedScopeBarButtonContext.
inline const QString kContextKey = QStringLiteral("kActivityTypesWindowControllerContextKey");
inline const QString kObjectKey = QStringLiteral("kActivityTypesWindowControllerObjectKey");
inline const QString kAllButtonContext = QStringLiteral("kActivityTypesWindowControllerAllButtonContext");
inline const QString kStarButtonContext = QStringLiteral("kActivityTypesWindowControllerStarButtonContext");
inline const QString kCategoryButtonContext = QStringLiteral("kActivityTypesWindowControllerCategoryButtonContext");

// What the picker edits: activities, or one equipment item (never both in practice; both are
// served when given).
struct PickerTarget {
    std::vector<ActivityPtr> activities;
    EquipmentPtr equipment;
};

// localizedCategory equal to the name, ignoring case.
platform::PredicatePtr categoryPredicateWithLocalizedName(const QString& localizedCategory);
// The OR of "the evaluated object is T" over the types used by activities or equipment; nullptr
// when no type is used.
platform::PredicatePtr predicateForUsedActivityTypes(const KesaActivityTypes& types);
// The button dictionary: the context, and the predicate under kObjectKey when there is one.
platform::ValueDictionary representedObjectForContext(const QString& context, const platform::PredicatePtr& predicate);
// The predicate a button dictionary carries (nullptr: no filter).
platform::PredicatePtr predicateOfRepresentedObject(const platform::ValueDictionary& object);

// One item of the scope bar, in order.
struct ScopeBarItem {
    enum class Kind { Button, Separator };
    Kind kind = Kind::Button;
    QString title;
    platform::ValueDictionary representedObject; // empty for the separator
};
struct ScopeBarLayout {
    std::vector<ScopeBarItem> items;
    size_t selectedIndex = 0; // the index of a button in items
};
// "AC:All"; "AC:My" with the used types only when some type is used; a separator; one button per
// localized category. Selected: "AC:My" for a remembered star context; for a remembered category
// context (a null remembered context counts as one) the button of the first selected type's
// category; "AC:All" otherwise or when that button is missing.
ScopeBarLayout scopeBarLayout(const KesaActivityTypes& types, const QString& rememberedContext,
                              const std::vector<KesaActivityTypePtr>& selectedTypes);

// The types of what is edited: each activity's type in order (activities whose id names no type
// are skipped), else the equipment item's type. Empty when there is none.
std::vector<KesaActivityTypePtr> selectedActivityTypes(const KesaActivityTypes& types, const PickerTarget& target);
// The current type id: the first edited activity's, else the equipment item's; null without one.
QString currentActivityTypeId(const PickerTarget& target);
// A user's pick: nothing for a null id or the current type id; otherwise every edited activity and
// the equipment item take the id (the store records each change for undo). True when something
// was set. Only a choice of the user may call this: selecting the edited types when the picker
// opens or refilters is not a pick.
bool assignActivityTypeId(const QString& typeId, const PickerTarget& target);

} // namespace ActivityTypesPickerRules
