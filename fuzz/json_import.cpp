// JSON the importer reads (files a user saved, what the web-service downloads hand over): any
// bytes give activities and log entries or nothing, never a crash, and what was collected can be
// hashed for the duplicate test as a real import run does next.
#include "fuzz/support/FuzzSupport.h"

#include "src/core/import/KesaDataImport.h"
#include "src/core/import/json/KesaJSONImportReader.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static KesaJSONImportReader reader;
    // A collector costs milliseconds to make (its activity types), so one serves many inputs the
    // way an import run uses it: cleared between them. Its athlete log is not cleared, so one that
    // took log entries is replaced.
    static std::unique_ptr<KesaDataImport> collector;
    if (!collector || !collector->athlete()->weightHistory().empty()) collector = std::make_unique<KesaDataImport>();
    collector->clear();
    collector->setTCXStartDate(std::nullopt);

    reader.importData(*collector, fuzzsupport::bytes(data, size), QString());
    collector->updateImportHashes();
    for (const ActivityPtr& activity : collector->activities()) (void)activity->originalLapData();
    return 0;
}
