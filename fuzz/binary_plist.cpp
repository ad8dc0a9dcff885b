// The binary property-list reader: any bytes read as a whole value or fail cleanly; what was read
// is written again and reads back as the same value (written once more, the same bytes: values
// compare by their encoding, since a read NaN equals nothing).
#include "fuzz/support/FuzzSupport.h"

#include "platform/foundation/values/BinaryPlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<platform::Value> value = platform::BinaryPlist::read(fuzzsupport::bytes(data, size));
    if (!value) return 0;
    const QByteArray written = platform::BinaryPlist::write(*value);
    const std::optional<platform::Value> again = platform::BinaryPlist::read(written);
    fuzzsupport::require(again.has_value(), "what the writer wrote reads back");
    fuzzsupport::require(platform::BinaryPlist::write(*again) == written, "a value read back is the value written");
    return 0;
}
