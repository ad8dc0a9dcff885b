// The FIT reader into an import collector. Any bytes are read or refused without harm; a refused
// file leaves nothing in the collector, and every activity made is whole enough to compute its
// import hash. The input is read again with its header's data size and CRC made to fit, so that
// the reader sees decoded messages and not only failed checksums.
#include "fuzz/support/FitFuzzSupport.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/ImportFuzzSupport.h"

#include "src/core/import/fit/KesaFitImportReader.h"

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

void importOnce(const QByteArray& bytes)
{
    static KesaFitImportReader reader;
    KesaDataImport& collector = fuzzsupport::reusedCollector();
    const bool recognised = reader.importData(collector, bytes, {});
    if (!recognised && reader.lastError().isSet()) {
        check(collector.activities().empty() && collector.athlete()->weightHistory().empty());
        check(!reader.lastError().text.isEmpty());
    }
    for (const auto& activity : collector.activities()) {
        activity->makeImportHash();
        check(!activity->importHash().isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    importOnce(fuzzsupport::bytes(data, size));
    if (const auto repaired = fuzzsupport::fitWithRepairedSizeAndCRC(data, size))
        importOnce(fuzzsupport::bytes(repaired->data(), repaired->size()));
    return 0;
}
