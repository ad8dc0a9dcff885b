#include "src/core/store/StoreArchiveClasses.h"

#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "src/core/background/BackgroundArchiveClasses.h"
#include "src/core/segments/SegmentsArchiveClasses.h"
#include "src/core/settings/SettingsArchiveClasses.h"
#include "src/core/store/groups/ActivityGroupNode.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataAuxiliaryProperties.h"
#include "src/core/store/KesaDataZonesDistributionIndex.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/collections/KesaEvent.h"
#include "src/core/store/collections/KesaEvents.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/core/store/equipment/MaintenanceCheck.h"

#include <mutex>

namespace core_store {

void registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        core_settings::registerArchiveClasses();
        core_segments::registerArchiveClasses();
        core_background::registerArchiveClasses();
        using platform::ArchiveClassRegistry;
        ArchiveClassRegistry::registerClass<ActivityGroupNode>("ActivityGroupNode");
        ArchiveClassRegistry::registerClass<Equipment>("Equipment");
        ArchiveClassRegistry::registerClass<KesaActivityTypes>(KesaActivityTypes::kClassName);
        ArchiveClassRegistry::registerClass(KesaData::archiveClass());
        ArchiveClassRegistry::registerClass<KesaDataAuxiliaryProperties>("KesaDataAuxiliaryProperties");
        ArchiveClassRegistry::registerClass<KesaDataZonesDistributionIndex>("KesaDataZonesDistributionIndex");
        ArchiveClassRegistry::registerClass<KesaEquipment>("KesaEquipment");
        ArchiveClassRegistry::registerClass<KesaEvent>("KesaEvent");
        ArchiveClassRegistry::registerClass<KesaEvents>(KesaEvents::kClassName);
        ArchiveClassRegistry::registerClass<KesaSegments>(KesaSegments::kClassName);
        ArchiveClassRegistry::registerClass<MaintenanceCheck>("MaintenanceCheck");
    });
}

} // namespace core_store
