// The keyed unarchiver reading an activity's summary archive (as stored in a document and
// exchanged with peers), then archiving it again.
#include "fuzz/support/FuzzSupport.h"

#include "src/core/model/Activity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ActivityPtr activity = Activity::activityFromArchive(fuzzsupport::bytes(data, size));
    if (!activity) return 0;
    (void)Activity::archivedSummary(activity);
    return 0;
}
