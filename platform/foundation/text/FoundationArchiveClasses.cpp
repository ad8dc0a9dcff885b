/*
 * Runs the registration of the value archive types, then that of the predicate classes, as one
 * call.
 */
#include "platform/foundation/text/FoundationArchiveClasses.h"

#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/text/Predicate.h"

namespace platform_foundation {

void registerArchiveClasses()
{
    platform::registerFoundationArchiveTypes();
    platform::registerPredicateArchiveClasses();
}

} // namespace platform_foundation
