// Format detection over every built-in reader, then post-processing without a document: any bytes
// are recognised or recorded as unknown, and what the readers collected goes through joining,
// duplicate checks, derived values and regions without a fault.
#include "fuzz/support/FuzzSupport.h"

#include "src/core/import/KesaImportController.h"
#include "src/core/import/readers/KesaImportReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        KesaData::registerArchiveClasses();
        return true;
    }();
    (void)ready;
    // A fresh controller per input: readers keep working state between files of one run.
    KesaImportController controller(makeBuiltInImportReaderRegistry());
    controller.mutableOptions().activityJoinEnabled = true;
    controller.prepareImportWithDelegate(nullptr, false);
    controller.importData().importFromData(fuzzsupport::bytes(data, size));
    controller.postProcessImportData();
    return 0;
}
