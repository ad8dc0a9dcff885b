// The keyed unarchiver as content that is carried, not interpreted: the root decoded as any
// object (unknown classes kept as preserved objects), then archived again and read back as the
// same objects (archived once more, the same bytes: objects compare by identity, so by their
// archive).
#include "fuzz/support/FuzzSupport.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::KeyedUnarchiver coder(fuzzsupport::bytes(data, size));
    const platform::Value root = coder.decodeAnyObject(u"root");
    if (coder.hasFailed() || root.isNull()) return 0;
    const QByteArray again = platform::KeyedArchiver::archivedData(root, u"root");
    platform::KeyedUnarchiver second(again);
    const platform::Value reread = second.decodeAnyObject(u"root");
    fuzzsupport::require(!second.hasFailed() && !reread.isNull(), "what was archived again reads back");
    fuzzsupport::require(platform::KeyedArchiver::archivedData(reread, u"root") == again,
                         "objects read back are the objects archived");
    return 0;
}
