/*
 * Makes the archive classes of the equipment known to the registry under fixed names, once per
 * process and after those of the groups library.
 */
#include "src/core/store/equipment/EquipmentArchiveClasses.h"

#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/equipment/MaintenanceCheck.h"
#include "src/core/store/groups/GroupsArchiveClasses.h"

#include <mutex>

namespace core_store_equipment {

void registerArchiveClasses()
{
    static std::once_flag once;
    // A thread that arrives while another is registering waits here until the registration is
    // complete.
    std::call_once(once, [] {
        core_store_groups::registerArchiveClasses();
        using platform::ArchiveClassRegistry;
        ArchiveClassRegistry::registerClass<Equipment>("Equipment");
        ArchiveClassRegistry::registerClass<KesaEquipment>("KesaEquipment");
        ArchiveClassRegistry::registerClass<MaintenanceCheck>("MaintenanceCheck");
    });
}

} // namespace core_store_equipment
