/*
 * Registers KesaSegments with the archive class registry once per process, from any thread; the
 * two activity notifications have no effect on its data.
 */
#include "src/core/store/KesaSegments.h"

#include "platform/foundation/ArchiveClassRegistry.h"

#include <mutex>

void KesaSegments::registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] { platform::ArchiveClassRegistry::registerClass<KesaSegments>("KesaSegments"); });
}

void KesaSegments::updateSegmentsForActivity(Activity&, const TrackPointVector*, KesaAthlete*) {}

void KesaSegments::removeActivityWithId(const QString&) {}
