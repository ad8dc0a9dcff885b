#include "platform/foundation/FoundationArchiveClasses.h"

#include "platform/foundation/ArchiveTypes.h"
#include "platform/foundation/Predicate.h"

namespace platform_foundation {

void registerArchiveClasses()
{
    platform::registerFoundationArchiveTypes();
    platform::registerPredicateArchiveClasses();
}

} // namespace platform_foundation
