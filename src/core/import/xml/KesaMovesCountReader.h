#pragma once

#include "BRFramework/BRXMLElement.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"
#include "src/core/import/ImportedActivity.h"

#include <QStringList>
#include <optional>
#include <vector>

class KesaImportSink;

// Reads the watch exports of the first sync software of one maker (root "MovesCount"): each
// Moves/Move becomes one activity built from evenly sampled value lists (altitude, cadence,
// distance increments, heart rate, temperature), a separate list of GPS fixes and a list of lap
// marks. Samples are imported between the fixes (those within a second of a fix are dropped, the
// fixes carry position and altitude); without fixes every sample becomes a point. A move without
// samples becomes a track-less activity from its header.
//
// The files may declare other distance, altitude and temperature units in their device settings;
// the values are read as metric in every case.
// One reader per document, used on the import thread.
class KesaMovesCountReader {
public:
    explicit KesaMovesCountReader(KesaImportSink& sink) : m_sink(sink) {}

    // True when a move gave an activity.
    bool importSuuntoMovesCount(const BRXMLElement& root);

    // One sampling instant; absent values are nullopt.
    struct Sample {
        platform::Date time;
        std::optional<double> altitude;    // metres
        std::optional<int64_t> cadence;    // per minute
        std::optional<double> distance;    // metres from the start
        std::optional<int64_t> heartrate;  // beats per minute
        std::optional<double> temperature; // degrees Celsius
    };
    // Record i is timed start + i × sampleRate and takes value i of each list; the distance list
    // holds increments, summed up. The walk ends where every list is exhausted.
    static std::vector<Sample> condenseSuuntoMovesCountSamples(platform::Date start, double sampleRate,
                                                               const QStringList& altitudes, const QStringList& cadences,
                                                               const QStringList& distances, const QStringList& heartrates,
                                                               const QStringList& temperatures);

private:
    bool importMovesCountMove(const BRXMLElement& move);
    static QStringList movesCountSamplesForValue(std::string_view name, const BRXMLElement& samples);
    // Imports the samples from startIndex up to the first one less than a second before `upUntil`
    // (all of them without a limit), passing over those before `ignoringSamplesUntil`; answers
    // the index where it stopped.
    size_t importSuuntoSamples(const std::vector<Sample>& samples, std::optional<platform::Date> upUntil,
                               size_t startIndex, std::optional<platform::Date> ignoringSamplesUntil,
                               bool ignoreAltitudes);
    bool importSuuntoMovesCountGPSData(const BRXMLElement& firstMark, const std::vector<Sample>& samples);
    void importSuuntoMovesCountMarks(const BRXMLElement& firstMark);

    KesaImportSink& m_sink;
    ImportedActivity m_activity;
};
