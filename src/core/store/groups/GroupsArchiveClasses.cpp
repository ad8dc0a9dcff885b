/*
 * Registers the group node under its archive name after the collections' archive classes, behind a
 * once flag, so a concurrent caller returns only when both registrations are done.
 */
#include "src/core/store/groups/GroupsArchiveClasses.h"

#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "src/core/store/collections/CollectionsArchiveClasses.h"
#include "src/core/store/groups/ActivityGroupNode.h"

#include <mutex>

namespace core_store_groups {

void registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        core_store_collections::registerArchiveClasses();
        platform::ArchiveClassRegistry::registerClass<ActivityGroupNode>("ActivityGroupNode");
    });
}

} // namespace core_store_groups
