#pragma once

#include "src/core/store/KesaDataCollection.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class Activity;
class KesaActivityTypes;
class KesaDocumentPreferences;

// The document's equipment items, stored as the package part "equipment". It holds no items yet;
// the root already reports every change of an activity's equipment ids and every import, so that
// usage counters, auto-assignment and parts can be filled in here without touching the root.
class KesaEquipment : public KesaDataCollection {
public:
    static void registerArchiveClasses();
    const char* className() const override { return "KesaEquipment"; }

    // The document's settings and activity types (not owned; set by the root).
    KesaDocumentPreferences* preferences() const { return m_preferences; }
    void setPreferences(KesaDocumentPreferences* preferences) { m_preferences = preferences; }
    KesaActivityTypes* activityTypes() const { return m_activityTypes; }
    void setActivityTypes(KesaActivityTypes* types) { m_activityTypes = types; }

    void makeGroups();
    void updateGroups();
    void upgradeActivityTypesIfNecessary();

    // An activity's equipment ids changed from oldIds to newIds: move the usage counters.
    void takeNoteOfEquipmentChangeForActivity(Activity& activity, const std::optional<QStringList>& oldIds,
                                              const std::optional<QStringList>& newIds);
    // Items the document already had were used by an imported activity.
    void takeNoteOfActivity(Activity& activity, const QStringList& equipmentIds);
    // The unique id of the item of that name, created and added when missing; a null text when no
    // item can be made.
    QString addEquipmentNamed(const QString& name);
    // Adds the other collection's items this one lacks; the ids of the items it has already go into
    // *notAdded.
    void addUniqueItemsFrom(const KesaEquipment& other, QSet<QString>* notAdded);
    // Items assigned automatically to new activities of that type.
    QStringList autoAssignableItemIdsMatchingActivityTypeId(const QString& typeId) const;
    // The ids of every part reachable from the given items, without the items themselves.
    QStringList findPartsOf(const QStringList& ids) const;
    // The names of the items with those ids; a null text when no id names an item.
    QString makeEquipmentListForIds(const QStringList& ids) const;
    // Kilograms of the items and of their parts.
    double weightForEquipmentWithIds(const QStringList& ids) const;

private:
    KesaDocumentPreferences* m_preferences = nullptr;
    KesaActivityTypes* m_activityTypes = nullptr;
};

using KesaEquipmentPtr = std::shared_ptr<KesaEquipment>;
