/*
 * Registers the store's archive classes and then the message class under one once_flag, so a
 * concurrent caller waits until both steps are done and later calls do nothing.
 */
#include "src/core/peer/PeerArchiveClasses.h"

#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "src/core/peer/KesaNetworkMessage.h"
#include "src/core/store/StoreArchiveClasses.h"

#include <mutex>

namespace core_peer {

void registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        core_store::registerArchiveClasses();
        platform::ArchiveClassRegistry::registerClass<KesaNetworkMessage>(KesaNetworkMessage::kClassName);
    });
}

} // namespace core_peer
