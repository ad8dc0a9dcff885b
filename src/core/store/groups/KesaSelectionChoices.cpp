/*
 * Builds each pick list in one pass: the source function is called, its items are asked for the
 * value under a key, the texts go into a hash set, and the set is copied to a list and sorted.
 * Activity and equipment requests differ just in the source they call, and the named lists at the
 * end are fixed keys on those two. No state is kept between calls, so a list is as current as its
 * source at that moment.
 */
#include "src/core/store/groups/KesaSelectionChoices.h"

#include "platform/foundation/text/StringCompare.h"
#include "src/core/model/Activity.h"

#include <QSet>
#include <algorithm>

namespace {

void addSelectionChoice(const platform::Value& value, QSet<QString>& set)
{
    // An array of "Run", "" and "Run" adds one entry; null, numbers and elements that are not text
    // fall through without effect.
    if (value.isString()) {
        if (!value.toString().isEmpty()) set.insert(value.toString());
    } else if (value.isArray()) {
        for (const platform::Value& element : value.toArray())
            if (element.isString() && !element.toString().isEmpty()) set.insert(element.toString());
    }
}

// A template because the two sources return vectors of different pointer types. Items are
// dereferenced unchecked, so the lists must hold no null pointers.
template <class Items>
QStringList sortedSelectionChoices(const Items& items, const QString& key)
{
    QSet<QString> set;
    for (const auto& item : items) addSelectionChoice(item->valueForKey(key), set);
    // A QSet has no defined order, so the list depends on the sort below for its order.
    QStringList sorted(set.begin(), set.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return platform::localizedCompare(a, b) < 0; });
    return sorted;
}

} // namespace

QStringList KesaSelectionChoices::sortedSelectionChoicesForActivityKey(const QString& key) const
{
    return sortedSelectionChoices(m_activities(), key);
}

QStringList KesaSelectionChoices::sortedSelectionChoicesForEquipmentKey(const QString& key) const
{
    return sortedSelectionChoices(m_equipmentItems(), key);
}

QStringList KesaSelectionChoices::locations() const { return sortedSelectionChoicesForActivityKey(QStringLiteral("location")); }
QStringList KesaSelectionChoices::routes() const { return sortedSelectionChoicesForActivityKey(QStringLiteral("route")); }
QStringList KesaSelectionChoices::weatherDescriptions() const { return sortedSelectionChoicesForActivityKey(QStringLiteral("weather")); }
QStringList KesaSelectionChoices::moodDescriptions() const { return sortedSelectionChoicesForActivityKey(QStringLiteral("mood")); }
QStringList KesaSelectionChoices::constitutionDescriptions() const { return sortedSelectionChoicesForActivityKey(QStringLiteral("constitution")); }
QStringList KesaSelectionChoices::intensityDescriptions() const { return sortedSelectionChoicesForActivityKey(QStringLiteral("intensity")); }
QStringList KesaSelectionChoices::tags() const { return sortedSelectionChoicesForActivityKey(QStringLiteral("tags")); }
QStringList KesaSelectionChoices::equipmentNames() const { return sortedSelectionChoicesForEquipmentKey(QStringLiteral("name")); }
QStringList KesaSelectionChoices::equipmentBrands() const { return sortedSelectionChoicesForEquipmentKey(QStringLiteral("brand")); }
QStringList KesaSelectionChoices::equipmentStores() const { return sortedSelectionChoicesForEquipmentKey(QStringLiteral("store")); }
