/*
 * Registers the collection's class for archiving and answers lookups without reading any state,
 * with null for a type and 0 for an intensity assignment, so callers must handle null.
 */
#include "src/core/store/KesaActivityTypes.h"

#include "platform/foundation/ArchiveClassRegistry.h"

#include <mutex>

void KesaActivityTypes::registerArchiveClasses()
{
    // Repeated or concurrent calls register the class once, and a concurrent caller returns only
    // after that registration has finished.
    static std::once_flag once;
    std::call_once(once, [] { platform::ArchiveClassRegistry::registerClass<KesaActivityTypes>("KesaActivityTypes"); });
}

std::shared_ptr<KesaActivityType> KesaActivityTypes::activityTypeForId(const QString&) const
{
    return nullptr;
}

std::shared_ptr<KesaActivityType> KesaActivityTypes::activityTypeForIdOrName(const QString& idOrName, bool)
{
    return activityTypeForId(idOrName);
}

std::shared_ptr<KesaActivityType> KesaActivityTypes::defaultActivityType() const
{
    return nullptr;
}

void KesaActivityTypes::addUniqueTypesFrom(const KesaActivityTypes&) {}

int32_t KesaActivityTypes::intensityAssignmentForId(const QString&) const
{
    return 0;
}
