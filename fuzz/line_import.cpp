// The line-oriented readers (CSV, NMEA, SDF, HRM) behind their dispatch, on any bytes: each input
// is read into an empty collector, whose activities and log entries are then looked at, and the
// framework's CSV reader reads the same lines.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/ImportFuzzSupport.h"

#include "BRFramework/BRCSVReader.h"
#include "src/core/import/line/KesaLineImportReader.h"
#include "src/core/model/KesaAthlete.h"

#include <cstdlib>

namespace {

// Takes every field, so that every record is read through.
struct AcceptingDelegate : BRCSVReaderDelegate {
    int64_t records = 0;
    bool readerImportedCSVField(BRCSVReader&, const QString& field, const BRCSVReaderColumnMapping&) override
    {
        return !field.isEmpty();
    }
    void readerDidImportRecord(BRCSVReader&, int64_t number) override
    {
        if (number != records++)
            std::abort(); // records are numbered without gaps
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static KesaLineImportReader reader;
    KesaDataImport& collector = fuzzsupport::reusedCollector();
    const QByteArray bytes = fuzzsupport::bytes(data, size);
    (void)reader.importData(collector, bytes, QString());
    (void)fuzzsupport::walkCollectedTracks(collector);
    fuzzsupport::requireConsistentImport(collector);
    (void)collector.athlete()->weightHistory().size();

    if (const auto lines = KesaLineImportReader::linesFromData(bytes)) {
        static const BRCSVReaderMappings mappings = [] {
            BRCSVReaderMappings m;
            for (const char* name : {"time", "hr", "lat", "lon", "a", "b"})
                m.insert(QString::fromLatin1(name),
                         BRCSVReaderColumnMapping::columnMappingWithKey(QString::fromLatin1(name), false, true, false, 1));
            return m;
        }();
        BRCSVReader csv;
        AcceptingDelegate delegate;
        (void)csv.importCSVLines(KesaLineImportReader::cleanLinesData(*lines), mappings, &delegate);
    }
    return 0;
}
