#pragma once

#include "platform/foundation/values/Object.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class Activity;

// The pick lists of the activity and equipment editors: the distinct values a document already
// uses for a key, sorted with the localized comparison. Texts count when not empty, lists of
// texts count element by element; anything else counts nothing. Comparison is exact (letter case
// kept). Computed on every request from the document's current data (the two sources, asked
// each time); nothing is cached. Main thread only.
class KesaSelectionChoices {
public:
    using Activities = std::function<const std::vector<std::shared_ptr<Activity>>&()>;
    // The equipment items, read through their keys.
    using EquipmentItems = std::function<std::vector<platform::ObjectPtr>()>;
    KesaSelectionChoices(Activities activities, EquipmentItems equipmentItems)
        : m_activities(std::move(activities)), m_equipmentItems(std::move(equipmentItems))
    {
    }

    // Over the document's activities / equipment items.
    QStringList sortedSelectionChoicesForActivityKey(const QString& key) const;
    QStringList sortedSelectionChoicesForEquipmentKey(const QString& key) const;

    QStringList locations() const;
    QStringList routes() const;
    QStringList weatherDescriptions() const;
    QStringList moodDescriptions() const;
    QStringList constitutionDescriptions() const;
    QStringList intensityDescriptions() const;
    QStringList tags() const;
    QStringList equipmentNames() const;
    QStringList equipmentBrands() const;
    QStringList equipmentStores() const;
    // Equipment descriptions are not offered from the document: always an empty (null) list.
    QStringList equipmentDescriptions() const { return {}; }

private:
    Activities m_activities;
    EquipmentItems m_equipmentItems;
};
