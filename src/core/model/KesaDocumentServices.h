#pragma once

#include "src/core/model/KesaActivityType.h"
#include "src/core/model/KesaTrackFileSource.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class Activity;
class KesaAthlete;
class KesaDocumentPreferences;
class KesaTrackCoordinator;

// The document (the training data store) as its activities see it. Activity holds it as a plain
// pointer that its owner sets; it is not needed to create, archive or compare an activity. Tests
// use the fake document of the test support.
class KesaDocumentServices : public KesaTrackFileSource {
public:
    ~KesaDocumentServices() override = default;
    virtual KesaTrackCoordinator* trackCoordinator() = 0;
    // nullptr for an unknown id.
    virtual std::shared_ptr<KesaActivityType> activityTypeForId(const QString& typeId) const = 0;
    // The names of the items with those ids in their order, unknown ids skipped, joined with the
    // localized list separator; a null text when no id names an item.
    virtual QString makeEquipmentListForIds(const QStringList& ids) const = 0;
    // The ids of every part reachable from the given items, without the items themselves.
    virtual QStringList findPartsOf(const QStringList& ids) const = 0;
    // The unique ids of the activities the latest import added.
    virtual QStringList latestImportActivityIds() const = 0;
    // Whether the activity came with the latest import (a set lookup in the document).
    // (The default looks the id up in latestImportActivityIds.)
    virtual bool isLatestImportActivity(const Activity& activity) const;
    virtual KesaAthlete* athlete() const = 0;
    virtual KesaDocumentPreferences* preferences() const = 0;
    // The type with that id or, failing that, with that name; nothing is created.
    virtual std::shared_ptr<KesaActivityType> activityTypeForIdOrName(const QString& idOrName) const
    {
        return activityTypeForId(idOrName);
    }
    // The type a new activity gets when nothing better is known; nullptr when there is none.
    virtual std::shared_ptr<KesaActivityType> defaultActivityType() const { return nullptr; }
    // Kilograms of the equipment items with those ids and of all their parts (an id given twice
    // counts twice, a part reached twice once; unknown ids and missing weights count 0). A
    // document without an equipment collection weighs nothing.
    virtual double weightForEquipmentWithIds(const QStringList& ids) const
    {
        Q_UNUSED(ids);
        return 0;
    }
    // Whether speeds of that type are shown as pace; no without activity types.
    virtual bool usesPaceForActivityType(const QString& typeId) const
    {
        Q_UNUSED(typeId);
        return false;
    }
    // The training-load measure of the activity's type (KesaIntensityAssignment: 0 none, 1 run
    // pace, 2 power, 3 swim pace, 4 TRIMP); none without activity types.
    virtual int32_t intensityAssignmentForActivity(const Activity& activity) const
    {
        Q_UNUSED(activity);
        return 0;
    }
};
