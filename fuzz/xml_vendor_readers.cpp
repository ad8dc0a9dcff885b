// The vendor XML readers (workbooks, running-sensor runs, pwx workouts, both sample forms of the
// running watches, exercise exports and logbooks). The first byte picks the reader, so that every
// reader is reached without the fuzzer having to find its root element first; the rest is the
// document, whose starting element is located the way the root dispatch locates it.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/ImportFuzzSupport.h"

#include "BRFramework/BRXMLDocument.h"
#include "src/core/import/xml/KesaExerciseXMLReader.h"
#include "src/core/import/xml/KesaFitlogReader.h"
#include "src/core/import/xml/KesaLogbookReader.h"
#include "src/core/import/xml/KesaMovesCountReader.h"
#include "src/core/import/xml/KesaPwxReader.h"
#include "src/core/import/xml/KesaSmlReader.h"
#include "src/core/import/xml/KesaSportsDataReader.h"

namespace {

// Runs exactly one reader per input, since selector % 7 always lands on one of the cases 0 to 6: a
// first byte of 9 gives 2, the pwx reader. Another reader needs both a new case and a larger
// modulus, which changes the reader that existing inputs reach.
void readWith(uint8_t selector, KesaDataImport& collector, const BRXMLElement& root)
{
    switch (selector % 7) {
    case 0:
        // The lookup result is passed on unchecked, so this reader also has to cope with an empty
        // element when the path is missing.
        KesaFitlogReader(collector).importFitlogActivities(root.findNodeWithPath({"FitnessWorkbook", "AthleteLog", "Activity"}));
        break;
    case 1:
        // Paths start at the root's own name, so a plusService wrapper is stepped through, while
        // any other root is handed over as it is.
        KesaSportsDataReader(collector).importNikePlusSportsData(
            root.isElementNodeWithName("plusService") ? root.findNodeWithPath({"plusService", "sportsData"}) : root);
        break;
    case 2:
        if (BRXMLElement workout = root.findNodeWithPath({"pwx", "workout"}))
            KesaPwxReader(collector).importPeakswareWorkout(workout);
        break;
    case 3:
        KesaMovesCountReader(collector).importSuuntoMovesCount(root);
        break;
    // The braces keep this case's initialized locals out of the scope of the labels below, which
    // could not compile otherwise.
    case 4: {
        KesaSmlReader reader(collector);
        BRXMLElement header = root.findNodeWithPath({"fixroot", "sml", "DeviceLog", "Header"});
        BRXMLElement samples = root.findNodeWithPath({"fixroot", "sml", "DeviceLog", "Samples"});
        // The newer form needs both elements; its R-R element may be missing.
        if (header && samples) {
            reader.importSuuntoMovescount2XML(header, {}, {}, samples,
                                              root.findNodeWithPath({"fixroot", "sml", "DeviceLog", "R-R"}));
        } else if (BRXMLElement oldHeader = root.findNodeWithPath({"fixroot", "header"})) {
            // Only the header is required here. The paths to samples and Samples differ in case
            // alone and fill separate arguments.
            reader.importSuuntoMovescount2XML(oldHeader, root.findNodeWithPath({"fixroot", "samples"}),
                                              root.findNodeWithPath({"fixroot", "Laps"}),
                                              root.findNodeWithPath({"fixroot", "Samples"}),
                                              root.findNodeWithPath({"fixroot", "R-R"}));
        }
        break;
    }
    case 5:
        if (BRXMLElement exercise = root.findNodeWithPath({"polar-exercise-data", "calendar-items", "exercise"}))
            KesaExerciseXMLReader(collector).importPolarXML(exercise);
        break;
    case 6:
        if (BRXMLElement history = root.findNodeWithPath({"Logbook", "Athlete", "History"}))
            KesaLogbookReader(collector).importLogBookHistory(history);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no selector byte, may come with a null pointer, and would make size - 1
    // wrap around.
    if (size < 1) return 0;
    KesaDataImport& collector = fuzzsupport::reusedCollector();
    const BRXMLDocument document = BRXMLDocument::initWithData(fuzzsupport::bytes(data + 1, size - 1));
    if (const BRXMLElement root = document.rootElement()) readWith(data[0], collector, root);
    // Checked even when nothing parsed or no reader found its starting element.
    fuzzsupport::requireConsistentImport(collector);
    return 0;
}
