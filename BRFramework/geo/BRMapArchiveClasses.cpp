/*
 * Registers the region classes, after those of the graphics library, under the names their
 * archives use.
 */
#include "BRFramework/geo/BRMapArchiveClasses.h"

#include "BRFramework/geo/BRMapCity.h"
#include "BRFramework/geo/BRMapCityIndex.h"
#include "BRFramework/geo/BRMapCountry.h"
#include "BRFramework/geo/BRMapCountryDivision.h"
#include "BRFramework/geo/BRMapCountryIndex.h"
#include "BRFramework/geo/BRMapExtents.h"
#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "platform/graphics/GraphicsArchiveClasses.h"

#include <mutex>

namespace BRFramework_geo {

void registerArchiveClasses()
{
    // Concurrent first callers wait until the registration has finished. If it throws, the flag
    // stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        platform_graphics::registerArchiveClasses();
        using platform::ArchiveClassRegistry;
        // The name must equal what className() returns and what the decoding code lists as an
        // allowed class.
        ArchiveClassRegistry::registerClass<BRMapCity>("BRMapCity");
        ArchiveClassRegistry::registerClass<BRMapCityIndex>("BRMapCityIndex");
        ArchiveClassRegistry::registerClass<BRMapCountry>("BRMapCountry");
        ArchiveClassRegistry::registerClass<BRMapCountryDivision>("BRMapCountryDivision");
        ArchiveClassRegistry::registerClass<BRMapCountryIndex>("BRMapCountryIndex");
        ArchiveClassRegistry::registerClass<BRMapExtents>("BRMapExtents");
    });
}

} // namespace BRFramework_geo
