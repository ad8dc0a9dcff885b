/*
 * Registers the store's classes for archiving: first those of the equipment library, then the
 * document root, its auxiliary properties and its zones distribution index.
 */
#include "src/core/store/StoreArchiveClasses.h"

#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataAuxiliaryProperties.h"
#include "src/core/store/KesaDataZonesDistributionIndex.h"
#include "src/core/store/equipment/EquipmentArchiveClasses.h"

#include <mutex>

namespace core_store {

void registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // It runs inside the once block, so a second caller waits until the library's classes are
        // registered too.
        core_store_equipment::registerArchiveClasses();
        using platform::ArchiveClassRegistry;
        ArchiveClassRegistry::registerClass(KesaData::archiveClass());
        ArchiveClassRegistry::registerClass<KesaDataAuxiliaryProperties>("KesaDataAuxiliaryProperties");
        ArchiveClassRegistry::registerClass<KesaDataZonesDistributionIndex>("KesaDataZonesDistributionIndex");
    });
}

} // namespace core_store
