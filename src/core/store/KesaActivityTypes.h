#pragma once

#include "src/core/model/KesaActivityServices.h"
#include "src/core/store/KesaDataCollection.h"

#include <QString>
#include <memory>

// The document's activity types, archived inside the package part "core" under "activityTypes".
// It holds no types yet (every lookup answers none); the built-in and user types, their colours
// and intensity assignments come with the activity types.
class KesaActivityTypes : public KesaDataCollection {
public:
    static void registerArchiveClasses();
    const char* className() const override { return "KesaActivityTypes"; }

    // nullptr for an unknown id.
    std::shared_ptr<KesaActivityType> activityTypeForId(const QString& typeId) const;
    // The type with that id or (case-insensitive) name; with `create`, one made in "AC:Misc" when
    // none matches. nullptr when there is none.
    std::shared_ptr<KesaActivityType> activityTypeForIdOrName(const QString& idOrName, bool create);
    std::shared_ptr<KesaActivityType> defaultActivityType() const;
    // Adds every type of the other collection whose unique id is not known yet.
    void addUniqueTypesFrom(const KesaActivityTypes& other);
    // The training-load measure of the type (KesaIntensityAssignment: 0 none ... 4 TRIMP).
    int32_t intensityAssignmentForId(const QString& typeId) const;
};

using KesaActivityTypesPtr = std::shared_ptr<KesaActivityTypes>;
