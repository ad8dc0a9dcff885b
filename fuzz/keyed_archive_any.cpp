// The keyed unarchiver as content that is carried, not interpreted: the root decoded as any
// object (unknown classes kept as preserved objects), then archived again and read back.
#include "fuzz/support/FuzzSupport.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::KeyedUnarchiver coder(fuzzsupport::bytes(data, size));
    const platform::Value root = coder.decodeAnyObject(u"root");
    if (coder.hasFailed() || root.isNull()) return 0;
    const QByteArray again = platform::KeyedArchiver::archivedData(root, u"root");
    platform::KeyedUnarchiver second(again);
    (void)second.decodeAnyObject(u"root");
    return 0;
}
