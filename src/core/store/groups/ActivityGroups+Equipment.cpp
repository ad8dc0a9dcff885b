// The equipment collection's tree: items by activity type, mileage, rating, tag, brand, in use or
// retired, and how often they were used. Items count by number only (their nodes' sums stay 0).
// An item is read through its keys, as any observed object: the tree needs nothing of the
// equipment's own class.

#include "src/core/store/groups/ActivityGroups.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"

#include <cmath>

using platform::ComparisonPredicate;
using platform::Value;
using Op = platform::ComparisonPredicate::Operator;

namespace {

// The distance buckets of the activity trees, twenty times as wide.
constexpr double kMileageDistanceFactor = 20;

// One key of an item that files it into a tree, in the order an item is filed.
struct EquipmentKind {
    // Serves two ways: internalObserveEquipment reads the item's value under it, and
    // updateEquipment matches a changed key against it.
    const char* key;
    ActivityGroupType rootType;
    int64_t hiddenBit; // 0: always shown
};
// The keys differ from row to row, but "retired" and "usageCount" share one root type and one
// hidden bit. The root type alone therefore can't say which value is meant, and
// observeEquipmentValue takes the key as well.
constexpr EquipmentKind kEquipmentKinds[] = {
    {"activityTypeId", ActivityGroupTypeAll, 0},
    {"distance", ActivityGroupTypeMileage, ActivityGroupsHiddenMileage},
    {"rating", ActivityGroupTypeRating, ActivityGroupsHiddenEquipmentRating},
    {"tags", ActivityGroupTypeTags, ActivityGroupsHiddenEquipmentTags},
    {"brand", ActivityGroupTypeBrand, ActivityGroupsHiddenBrand},
    {"retired", ActivityGroupTypeUsage, ActivityGroupsHiddenUsage},
    {"usageCount", ActivityGroupTypeUsage, ActivityGroupsHiddenUsage},
};

} // namespace

void ActivityGroups::addEquipment(const platform::Object* item)
{
    m_holdsEquipment = true;
    m_observationMode = ObservationMode::Add;
    internalObserveEquipment(item);
}

// Removal files the item again in Remove mode. Its groups are worked out from the values it
// reports now, so it must still hold the values it was added with; otherwise other groups would be
// reduced.
void ActivityGroups::removeEquipment(const platform::Object& item)
{
    m_holdsEquipment = true;
    m_observationMode = ObservationMode::Remove;
    internalObserveEquipment(&item);
    // Pruning waits until each kind has been handled, and then covers the whole tree in one pass.
    m_groups->removeUnusedNodes();
}

void ActivityGroups::internalObserveEquipment(const platform::Object* item)
{
    observeAll(item);
    // The first section of an equipment sidebar lists equipment, not activities: its heading says so.
    if (const ActivityGroupNodePtr root = m_groups->findNodeOfType(ActivityGroupTypeAll)) {
        const QString heading = KesaMakeActivityGroupTypeTitle(ActivityGroupTypeEquipment);
        // Runs for each item filed, so the title is only set when it differs.
        if (root->title() != heading) root->setTitle(heading);
    }
    // With a null item the call ends here: the tree has its heading, but no item is filed.
    if (!item) return;
    for (const EquipmentKind& kind : kEquipmentKinds)
        if (!kind.hiddenBit || isRootNodeVisible(kind.hiddenBit))
            observeEquipmentValue(*item, kind.rootType, kind.key, item->valueForKey(QString::fromLatin1(kind.key)));
}

void ActivityGroups::observeEquipmentValue(const platform::Object& item, ActivityGroupType rootType, const char* key,
                                           const Value& value)
{
    // Turns one raw value into what its observer takes. The value is a parameter rather than read
    // from the item, so that updateEquipment can pass the old one.
    switch (rootType) {
    case ActivityGroupTypeAll: observeActivityTypeId(&item, value.isString() ? value.toString() : QString(), true); break;
    case ActivityGroupTypeMileage: observeDistance(&item, value.toDouble(), ActivityGroupTypeMileage, kMileageDistanceFactor); break;
    case ActivityGroupTypeRating:
        // A rating that is not a number goes on as "no value", which keeps it apart from a rating
        // of 0.
        observeRating(&item, value.isNumber() ? std::optional<double>(value.toDouble()) : std::nullopt);
        break;
    case ActivityGroupTypeTags: observeTags(&item, stringsOf(value)); break;
    case ActivityGroupTypeBrand: observeBrand(item, value.isString() ? value.toString() : QString()); break;
    case ActivityGroupTypeUsage:
        // Both keys of the usage root arrive here, and only the key tells them apart.
        if (qstrcmp(key, "retired") == 0) observeRetired(item, value.toBool());
        else observeUsageCount(item, integerPart(value.toDouble()));
        break;
    default: break;
    }
}

void ActivityGroups::observeBrand(const platform::Object& item, const QString& brand)
{
    // An item without a brand gets no brand group at all.
    if (brand.isEmpty()) return;
    const auto node = observeObjectForType(ActivityGroupTypeBrand, std::nullopt, brand, brand, 0, &item);
    // The predicate depends only on the brand, so it is the same for each member and is set once,
    // with the first.
    if (isFirstMember(node))
        node->setPredicate(comparison("brand", Op::EqualTo, brand));
}

void ActivityGroups::observeRetired(const platform::Object& item, bool retired)
{
    // The identifiers "inuse" and "notinuse" are fixed and only the titles are localized, so the
    // groups keep their identity in any language.
    const auto node = observeObjectForType(
        ActivityGroupTypeUsage, std::nullopt, retired ? QStringLiteral("notinuse") : QStringLiteral("inuse"),
        platform::localized(retired ? QStringLiteral("GRP:Not in Use") : QStringLiteral("GRP:In Use")), retired ? 1 : 0,
        &item);
    if (isFirstMember(node))
        node->setPredicate(comparison("retired", retired ? Op::EqualTo : Op::NotEqualTo, true));
}

// Files the item under the range its count falls in. For 60 the loop passes 10, 25 and 50, leaving
// lower at 51, and stops at 75: the range is 51 to 75. For 501 no bound fits, so lower ends at 501
// and upper stays -1.
void ActivityGroups::observeUsageCount(const platform::Object& item, int64_t c)
{
    // An item never used belongs to no range; observeRetired still files it as in use or not.
    if (c < 1) return;
    static constexpr int64_t kUpperBounds[] = {10, 25, 50, 75, 100, 150, 200, 300, 500};
    int64_t lower = 1, upper = -1;
    for (const int64_t bound : kUpperBounds) {
        // Bounds are inclusive: 10 belongs to 1 - 10, and 11 opens the next range.
        if (c <= bound) {
            upper = bound;
            break;
        }
        lower = bound + 1;
    }
    // Counts above 500 share one open range.
    const QString title = upper < 0 ? platform::formatC(platform::localized(QStringLiteral("GRP:> %ld times")), int64_t(500))
                                    : platform::formatC(platform::localized(QStringLiteral("GRP:%ld - %ld times")), lower, upper);
    // Adding 10 keeps the numbers of the ranges clear of the 0 and 1 that observeRetired passes
    // under the same root: the lowest range gives 11. The open range gets the identifier "501--1".
    const auto node = observeObjectForType(ActivityGroupTypeUsage, std::nullopt,
                                           platform::formatC(QStringLiteral("%ld-%ld"), lower, upper), title, lower + 10, &item);
    if (!isFirstMember(node)) return;
    // The open range has no upper limit to test. Its lower is 501, which agrees with the title's
    // "> 500".
    if (upper < 0)
        node->setPredicate(comparison("usageCount", Op::GreaterThanOrEqualTo, lower));
    else
        node->setPredicate(platform::CompoundPredicate::andPredicate(
            {comparison("usageCount", Op::GreaterThanOrEqualTo, lower), comparison("usageCount", Op::LessThanOrEqualTo, upper)}));
}

// Moves the item within the one tree the key feeds. The item must already hold the new value, as
// the second half reads it from there. A usageCount going from 10 to 11 leaves 1 - 10 and enters
// 11 - 25, while its retired group is not touched.
void ActivityGroups::updateEquipment(const platform::Object& item, const QString& key, const Value& oldValue)
{
    const EquipmentKind* kind = nullptr;
    for (const EquipmentKind& k : kEquipmentKinds)
        if (key == QLatin1String(k.key)) kind = &k;
    // Keys that feed no tree and trees that are hidden are left alone.
    if (!kind || (kind->hiddenBit && !isRootNodeVisible(kind->hiddenBit))) return;

    m_observationMode = ObservationMode::Remove;
    observeEquipmentValue(item, kind->rootType, kind->key, oldValue);
    m_observationMode = ObservationMode::Add;
    observeEquipmentValue(item, kind->rootType, kind->key, item.valueForKey(key));
    // Pruned only after the adding: a change from 3 to 4 uses empties and refills the same range,
    // whose node should survive that.
    if (const auto root = m_groups->findNodeOfType(kind->rootType)) root->removeUnusedNodes();
}
