// The equipment collection's tree: items by activity type, mileage, rating, tag, brand, in use or
// retired, and how often they were used. Items count by number only (their nodes' sums stay 0).

#include "src/core/store/groups/ActivityGroups.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/store/equipment/Equipment.h"

#include <cmath>

using platform::ComparisonPredicate;
using platform::Value;
using Op = platform::ComparisonPredicate::Operator;

namespace {

// The distance buckets of the activity trees, twenty times as wide.
constexpr double kMileageDistanceFactor = 20;

} // namespace

void ActivityGroups::makeGroupsForEquipment(const std::vector<std::shared_ptr<Equipment>>& items)
{
    if (items.empty()) {
        addEquipment(nullptr);
        return;
    }
    for (const auto& item : items) addEquipment(item.get());
}

void ActivityGroups::addEquipment(const Equipment* item)
{
    m_holdsEquipment = true;
    m_observationMode = ObservationMode::Add;
    internalObserveEquipment(item);
}

void ActivityGroups::removeEquipment(const Equipment& item)
{
    m_holdsEquipment = true;
    m_observationMode = ObservationMode::Remove;
    internalObserveEquipment(&item);
    m_groups->removeUnusedNodes();
}

void ActivityGroups::resetGroupsWithEquipment(const std::vector<std::shared_ptr<Equipment>>& items)
{
    clear();
    makeGroupsForEquipment(items);
}

void ActivityGroups::internalObserveEquipment(const Equipment* item)
{
    observeAll(item);
    if (!item) return;
    observeActivityTypeId(item, item->activityTypeId(), true);
    if (isRootNodeVisible(ActivityGroupsHiddenMileage))
        observeDistance(item, item->distance().value_or(0), ActivityGroupTypeMileage, kMileageDistanceFactor);
    if (isRootNodeVisible(ActivityGroupsHiddenEquipmentRating)) observeRating(item, item->rating());
    if (isRootNodeVisible(ActivityGroupsHiddenEquipmentTags)) observeTags(item, item->tags().value_or(QStringList()));
    if (isRootNodeVisible(ActivityGroupsHiddenBrand)) observeBrand(*item, item->brand());
    if (isRootNodeVisible(ActivityGroupsHiddenUsage)) {
        observeRetired(*item, item->isRetired());
        observeUsageCount(*item, item->usageCount().value_or(0));
    }
}

void ActivityGroups::observeBrand(const Equipment& item, const QString& brand)
{
    if (brand.isEmpty()) return;
    const auto node = observeObjectForType(ActivityGroupTypeBrand, std::nullopt, brand, brand, 0, &item);
    if (isFirstMember(node))
        node->setPredicate(comparison("brand", Op::EqualTo, brand));
}

void ActivityGroups::observeRetired(const Equipment& item, bool retired)
{
    const auto node = observeObjectForType(
        ActivityGroupTypeUsage, std::nullopt, retired ? QStringLiteral("notinuse") : QStringLiteral("inuse"),
        platform::localized(retired ? QStringLiteral("GRP:Not in Use") : QStringLiteral("GRP:In Use")), retired ? 1 : 0,
        &item);
    if (isFirstMember(node))
        node->setPredicate(comparison("retired", retired ? Op::EqualTo : Op::NotEqualTo, true));
}

void ActivityGroups::observeUsageCount(const Equipment& item, int64_t c)
{
    if (c < 1) return;
    static constexpr int64_t kUpperBounds[] = {10, 25, 50, 75, 100, 150, 200, 300, 500};
    int64_t lower = 1, upper = -1;
    for (const int64_t bound : kUpperBounds) {
        if (c <= bound) {
            upper = bound;
            break;
        }
        lower = bound + 1;
    }
    // Counts above 500 share one open range.
    const QString title = upper < 0 ? platform::formatC(platform::localized(QStringLiteral("GRP:> %ld times")), int64_t(500))
                                    : platform::formatC(platform::localized(QStringLiteral("GRP:%ld - %ld times")), lower, upper);
    const auto node = observeObjectForType(ActivityGroupTypeUsage, std::nullopt,
                                           platform::formatC(QStringLiteral("%ld-%ld"), lower, upper), title, lower + 10, &item);
    if (!isFirstMember(node)) return;
    if (upper < 0)
        node->setPredicate(comparison("usageCount", Op::GreaterThanOrEqualTo, lower));
    else
        node->setPredicate(platform::CompoundPredicate::andPredicate(
            {comparison("usageCount", Op::GreaterThanOrEqualTo, lower), comparison("usageCount", Op::LessThanOrEqualTo, upper)}));
}

void ActivityGroups::updateEquipment(const Equipment& item, const QString& key, const Value& oldValue)
{
    struct Kind {
        const char* key;
        ActivityGroupType rootType;
        int64_t hiddenBit; // 0: always shown
    };
    static constexpr Kind kKinds[] = {
        {"activityTypeId", ActivityGroupTypeAll, 0},
        {"distance", ActivityGroupTypeMileage, ActivityGroupsHiddenMileage},
        {"rating", ActivityGroupTypeRating, ActivityGroupsHiddenEquipmentRating},
        {"tags", ActivityGroupTypeTags, ActivityGroupsHiddenEquipmentTags},
        {"brand", ActivityGroupTypeBrand, ActivityGroupsHiddenBrand},
        {"usageCount", ActivityGroupTypeUsage, ActivityGroupsHiddenUsage},
        {"retired", ActivityGroupTypeUsage, ActivityGroupsHiddenUsage},
    };
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds)
        if (key == QLatin1String(k.key)) kind = &k;
    if (!kind || (kind->hiddenBit && !isRootNodeVisible(kind->hiddenBit))) return;

    auto observe = [&](const Value& value) {
        switch (kind->rootType) {
        case ActivityGroupTypeAll: observeActivityTypeId(&item, value.isString() ? value.toString() : QString(), true); break;
        case ActivityGroupTypeMileage:
            observeDistance(&item, value.toDouble(), ActivityGroupTypeMileage, kMileageDistanceFactor);
            break;
        case ActivityGroupTypeRating:
            observeRating(&item, value.isNumber() ? std::optional<double>(value.toDouble()) : std::nullopt);
            break;
        case ActivityGroupTypeTags: observeTags(&item, stringsOf(value)); break;
        case ActivityGroupTypeBrand: observeBrand(item, value.isString() ? value.toString() : QString()); break;
        case ActivityGroupTypeUsage:
            if (key == QLatin1String("retired")) observeRetired(item, value.toBool());
            else observeUsageCount(item, integerPart(value.toDouble()));
            break;
        default: break;
        }
    };
    m_observationMode = ObservationMode::Remove;
    observe(oldValue);
    m_observationMode = ObservationMode::Add;
    observe(item.valueForKey(key));
    if (const auto root = m_groups->findNodeOfType(kind->rootType)) root->removeUnusedNodes();
}
