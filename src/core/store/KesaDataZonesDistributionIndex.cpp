#include "src/core/store/KesaDataZonesDistributionIndex.h"

#include "platform/foundation/ArchiveClassRegistry.h"

#include <mutex>

void KesaDataZonesDistributionIndex::registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platform::ArchiveClassRegistry::registerClass<KesaDataZonesDistributionIndex>("KesaDataZonesDistributionIndex");
    });
}

void KesaDataZonesDistributionIndex::buildCountersForActivity(Activity&, KesaDocumentPreferences*, KesaAthlete*) {}

void KesaDataZonesDistributionIndex::removeActivityWithId(const QString&) {}
