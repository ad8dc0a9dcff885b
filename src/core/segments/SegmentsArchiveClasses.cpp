/*
 * Registers the segment classes under their archive names, once per process, after those of the
 * settings library.
 */
#include "src/core/segments/SegmentsArchiveClasses.h"

#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "src/core/segments/KesaSegment.h"
#include "src/core/segments/KesaSegmentMatchInfo.h"
#include "src/core/settings/SettingsArchiveClasses.h"

#include <mutex>

namespace core_segments {

void registerArchiveClasses()
{
    static std::once_flag once;
    // A thread that arrives during the first call waits for it to finish, so it too returns with
    // the classes registered.
    std::call_once(once, [] {
        core_settings::registerArchiveClasses();
        using platform::ArchiveClassRegistry;
        ArchiveClassRegistry::registerClass<KesaSegment>("KesaSegment");
        ArchiveClassRegistry::registerClass<KesaSegmentMatchInfo>("KesaSegmentMatchInfo");
    });
}

} // namespace core_segments
