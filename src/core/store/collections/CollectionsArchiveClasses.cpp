/*
 * Registers the classes of the activity type, event and segment collections, after those of the
 * settings, segments and background libraries. A once flag guards the whole sequence, so a
 * concurrent caller returns only when all of it is done.
 */
#include "src/core/store/collections/CollectionsArchiveClasses.h"

#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "src/core/background/BackgroundArchiveClasses.h"
#include "src/core/segments/SegmentsArchiveClasses.h"
#include "src/core/settings/SettingsArchiveClasses.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/collections/KesaEvent.h"
#include "src/core/store/collections/KesaEvents.h"
#include "src/core/store/collections/KesaSegments.h"

#include <mutex>

namespace core_store_collections {

void registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        core_settings::registerArchiveClasses();
        core_segments::registerArchiveClasses();
        core_background::registerArchiveClasses();
        using platform::ArchiveClassRegistry;
        // The collections supply their class name as a constant, while the single event is
        // registered under a literal.
        ArchiveClassRegistry::registerClass<KesaActivityTypes>(KesaActivityTypes::kClassName);
        ArchiveClassRegistry::registerClass<KesaEvent>("KesaEvent");
        ArchiveClassRegistry::registerClass<KesaEvents>(KesaEvents::kClassName);
        ArchiveClassRegistry::registerClass<KesaSegments>(KesaSegments::kClassName);
    });
}

} // namespace core_store_collections
