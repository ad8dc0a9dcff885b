// Format detection over every built-in reader, then post-processing without a document: any bytes
// are recognised or recorded as unknown, and what the readers collected goes through joining,
// duplicate checks, derived values and regions without a fault.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/ImportFuzzSupport.h"

#include "src/core/import/KesaImportController.h"
#include "src/core/import/readers/KesaImportReaders.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One controller for many inputs, as one serves many runs: preparing a run clears its
    // collector, and its readers go on from file to file as they do within a run. Making one
    // costs milliseconds (the collector's activity types, the settings). Clearing keeps the
    // athlete log, so a controller whose collector took log entries is replaced.
    static std::unique_ptr<KesaImportController> controller;
    if (!controller || !controller->importData().athlete()->weightHistory().empty()) {
        controller = std::make_unique<KesaImportController>(makeBuiltInImportReaderRegistry());
        controller->mutableOptions().activityJoinEnabled = true;
    }
    controller->prepareImportWithDelegate(nullptr, false);
    KesaDataImport& collector = controller->importData();
    collector.importFromData(fuzzsupport::bytes(data, size));
    controller->postProcessImportData();
    fuzzsupport::requireConsistentImport(collector);
    return 0;
}
