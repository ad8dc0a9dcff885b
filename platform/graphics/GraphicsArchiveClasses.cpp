/*
 * Registers the colour class for archives after the foundation's classes; call_once makes
 * concurrent callers wait for the first, so each returns with the registrations done.
 */
#include "platform/graphics/GraphicsArchiveClasses.h"

#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "platform/foundation/text/FoundationArchiveClasses.h"
#include "platform/graphics/ColorObject.h"

#include <mutex>

namespace platform_graphics {

void registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platform_foundation::registerArchiveClasses();
        platform::ArchiveClassRegistry::registerClass<platform::ColorObject>("NSColor");
    });
}

} // namespace platform_graphics
