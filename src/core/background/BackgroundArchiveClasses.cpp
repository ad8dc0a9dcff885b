/*
 * Registers the model's archive classes and then the background task, a single time per process.
 * Callers arriving during the first registration wait for it, so the classes are in place whenever
 * the call returns.
 */
#include "src/core/background/BackgroundArchiveClasses.h"

#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "src/core/background/KesaBackgroundTask.h"
#include "src/core/model/ModelArchiveClasses.h"

#include <mutex>

namespace core_background {

void registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        core_model::registerArchiveClasses();
        platform::ArchiveClassRegistry::registerClass<KesaBackgroundTask>("KesaBackgroundTask");
    });
}

} // namespace core_background
