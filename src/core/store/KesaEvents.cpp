#include "src/core/store/KesaEvents.h"

#include "platform/foundation/ArchiveClassRegistry.h"

#include <mutex>

void KesaEvents::registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] { platform::ArchiveClassRegistry::registerClass<KesaEvents>("KesaEvents"); });
}
