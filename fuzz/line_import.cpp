// The line-oriented readers (CSV, NMEA, SDF, HRM) behind their dispatch, on any bytes: each input
// is read into an empty collector, whose activities and log entries are then looked at, and the
// framework's CSV reader reads the same lines.
#include "fuzz/support/FuzzSupport.h"

#include "BRFramework/BRCSVReader.h"
#include "src/core/import/KesaDataImport.h"
#include "src/core/import/line/KesaLineImportReader.h"
#include "src/core/model/KesaAthlete.h"

#include <cstdlib>
#include <memory>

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
    // A collector is costly to make (its activity types); one is cleared between inputs, and made
    // anew after an input left athlete-log entries (which clearing keeps) and every 256 inputs
    // (a cleared collector keeps some bookkeeping of what it held).
    static std::unique_ptr<KesaDataImport> shared;
    static unsigned inputs = 0;
    if (!shared || !shared->athlete()->weightHistory().empty() || ++inputs % 256 == 0)
        shared = std::make_unique<KesaDataImport>();
    KesaDataImport& collector = *shared;
    collector.clear();
    const QByteArray bytes = fuzzsupport::bytes(data, size);
    (void)reader.importData(collector, bytes, QString());
    double sum = 0;
    for (const ActivityPtr& activity : collector.activities()) {
        if (const TrackPointVector* track = activity->track()) {
            for (const TrackPoint& point : *track)
                sum += point.latitude() + point.altitude() + point.distanceValue() + double(point.heartrateValue());
        }
    }
    sum += double(collector.athlete()->weightHistory().size());
    (void)sum;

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
