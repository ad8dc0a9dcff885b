// The TCX reader through the XML dispatch: any bytes import or are refused without a crash, and
// every activity made keeps a track that can be walked.
#include "fuzz/support/FuzzSupport.h"

#include "src/core/import/KesaDataImport.h"
#include "src/core/import/xml/KesaXMLImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KesaDataImport collector;
    KesaXMLImport::importXMLData(collector, fuzzsupport::bytes(data, size));
    double sum = 0;
    for (const ActivityPtr& activity : collector.activities()) {
        activity->makeTrackAvailableImmediately();
        for (const TrackPoint& point : activity->trackPoints())
            sum += point.latitude() + double(point.heartrateValue()) + (point.isForcedStop() ? 1 : 0);
        sum += activity->duration().value_or(0);
    }
    return sum == -1.0 ? 1 : 0;
}
