// The FIT reader into an import collector. Any bytes are read or refused without harm; a refused
// file leaves nothing in the collector, and every activity made whose points carry values (or that
// has a date and no points) is whole enough to compute its import hash. The input is read again
// with its header's data size and CRC made to fit, so that the reader sees decoded messages and
// not only failed checksums.
#include "fuzz/support/FitFuzzSupport.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/ImportFuzzSupport.h"

#include "src/core/import/fit/KesaFitImportReader.h"

#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

// Whether a point of the track carries a value the import hash is made of. Records with a time
// and nothing else make points without one; an activity of such points has no import hash (its
// duplicates are found by comparing points), and one without points has the hash of its date.
bool hasHashableValue(const Activity& activity)
{
    if (!activity.hasTrackData()) return activity.date().has_value();
    std::string text;
    for (const TrackPoint& point : activity.trackPoints())
        if (point.appendHashableText(text)) return true;
    return false;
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
        check(!activity->importHash().isEmpty() || !hasHashableValue(*activity));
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
