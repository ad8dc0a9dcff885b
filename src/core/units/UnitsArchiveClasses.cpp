/*
 * Registers the graphics library's archive classes first, then this library's own value
 * transformers and their names.
 */
#include "src/core/units/UnitsArchiveClasses.h"

#include "platform/graphics/GraphicsArchiveClasses.h"
#include "src/core/units/KesaValueTransformers.h"

namespace core_units {

void registerArchiveClasses()
{
    platform_graphics::registerArchiveClasses();
    registerValueTransformerClasses();
}

} // namespace core_units
