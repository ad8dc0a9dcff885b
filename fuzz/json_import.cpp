// JSON the importer reads (files a user saved, what the web-service downloads hand over): any
// bytes give activities and log entries or nothing, never a crash, and what was collected can be
// hashed for the duplicate test as a real import run does next.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/ImportFuzzSupport.h"

#include "src/core/import/json/KesaJSONImportReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static KesaJSONImportReader reader;
    KesaDataImport& collector = fuzzsupport::reusedCollector();
    reader.importData(collector, fuzzsupport::bytes(data, size), QString());
    collector.updateImportHashes();
    for (const ActivityPtr& activity : collector.activities()) (void)activity->originalLapData();
    fuzzsupport::requireConsistentImport(collector);
    return 0;
}
