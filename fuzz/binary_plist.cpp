// The binary property-list reader: any bytes read as a whole value or fail cleanly; what was read
// is written again and read back.
#include "fuzz/support/FuzzSupport.h"

#include "platform/foundation/BinaryPlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<platform::Value> value = platform::BinaryPlist::read(fuzzsupport::bytes(data, size));
    if (value) (void)platform::BinaryPlist::read(platform::BinaryPlist::write(*value));
    return 0;
}
