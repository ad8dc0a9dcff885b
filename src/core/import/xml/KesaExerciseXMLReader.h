#pragma once

#include "BRFramework/BRXMLElement.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"
#include "src/core/import/ImportedActivity.h"

#include <QHash>
#include <QStringList>

class KesaImportSink;

// Reads heart-rate monitor exercise exports (root "polar-exercise-data", path
// calendar-items/exercise): each exercise becomes one activity from its result summary, its laps
// (splits and lap records) and its evenly sampled value lists (altitude, speed, distance, heart
// rate, cadence, temperature; no positions). Without samples an exercise becomes a track-less
// activity with its totals and heart-rate summary; with samples that give no point it yields nothing.
// One reader per document, used on the import thread.
class KesaExerciseXMLReader {
public:
    explicit KesaExerciseXMLReader(KesaImportSink& sink) : m_sink(sink) {}

    // The given exercise and its following siblings of that name; true when any gave an activity.
    bool importPolarXML(const BRXMLElement& firstExercise);

    // Sample type ("ALTITUDE", "SPEED", ...) → its values as written.
    using SampleLists = QHash<QString, QStringList>;

private:
    bool importPolarXMLExercise(const BRXMLElement& exercise);
    void importPolarXMLLaps(const BRXMLElement& firstLap);
    static SampleLists polarXMLExtractSamplesInNode(const BRXMLElement& samples);
    bool importPolarXMLSamples(const SampleLists& samples, double sampleRate, platform::Date startTime);

    KesaImportSink& m_sink;
    ImportedActivity m_activity;
};
