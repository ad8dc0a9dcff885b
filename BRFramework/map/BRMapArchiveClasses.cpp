/*
 * Registers the map value classes with the archive registry under fixed string names, after the
 * graphics classes, once per process however often it is called.
 */
#include "BRFramework/map/BRMapArchiveClasses.h"

#include "BRFramework/map/BRMapCity.h"
#include "BRFramework/map/BRMapCityIndex.h"
#include "BRFramework/map/BRMapCountry.h"
#include "BRFramework/map/BRMapCountryDivision.h"
#include "BRFramework/map/BRMapCountryIndex.h"
#include "BRFramework/map/BRMapExtents.h"
#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "platform/graphics/GraphicsArchiveClasses.h"

#include <mutex>

namespace BRFramework_map {

void registerArchiveClasses()
{
    static std::once_flag once;
    // A second thread that arrives during the first call waits here until the registrations are
    // finished, so the names can be looked up as soon as the function returns.
    std::call_once(once, [] {
        platform_graphics::registerArchiveClasses();
        using platform::ArchiveClassRegistry;
        ArchiveClassRegistry::registerClass<BRMapCity>("BRMapCity");
        ArchiveClassRegistry::registerClass<BRMapCityIndex>("BRMapCityIndex");
        ArchiveClassRegistry::registerClass<BRMapCountry>("BRMapCountry");
        ArchiveClassRegistry::registerClass<BRMapCountryDivision>("BRMapCountryDivision");
        ArchiveClassRegistry::registerClass<BRMapCountryIndex>("BRMapCountryIndex");
        ArchiveClassRegistry::registerClass<BRMapExtents>("BRMapExtents");
    });
}

} // namespace BRFramework_map
