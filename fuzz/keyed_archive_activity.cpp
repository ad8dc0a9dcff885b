// The keyed unarchiver reading an activity's summary archive (as stored in a document and
// exchanged with peers), then archiving it again: the archive reads back as the same activity
// (archived once more, the same bytes).
#include "fuzz/support/FuzzSupport.h"

#include "src/core/model/Activity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ActivityPtr activity = Activity::activityFromArchive(fuzzsupport::bytes(data, size));
    if (!activity) return 0;
    const QByteArray written = Activity::archivedSummary(activity);
    const ActivityPtr again = Activity::activityFromArchive(written);
    fuzzsupport::require(again != nullptr, "an activity's summary archive reads back");
    fuzzsupport::require(Activity::archivedSummary(again) == written, "the activity read back is the activity archived");
    return 0;
}
