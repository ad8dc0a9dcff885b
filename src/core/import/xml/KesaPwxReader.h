#pragma once

#include "BRFramework/BRXMLElement.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"
#include "src/core/import/ImportedActivity.h"

#include <optional>

class KesaImportSink;

// Reads pwx workout files (root "pwx", element "workout"): one activity from the workout's
// summary (its totals, averages and maxima become the activity's info), its segments (each a lap
// record and a split at its start offset) and its samples (position, distance, speed, heart rate,
// cadence, power, vertical oscillation and stance time). A workout without a start time, or
// without a sample that has a time offset, adds nothing.
// One reader per document, used on the import thread.
class KesaPwxReader {
public:
    explicit KesaPwxReader(KesaImportSink& sink) : m_sink(sink) {}

    // True when at least one sample was imported.
    bool importPeakswareWorkout(const BRXMLElement& workout);

    // A summarydata element as a lap dictionary (values that are absent, do not read or are
    // negative are left out; work in kilojoules becomes "calories" in kilocalories), or nothing
    // when no value was found. *startOffset gets "beginning" (seconds from the workout's start, 0
    // when absent, nothing when it does not read).
    static std::optional<platform::ValueDictionary> importPeakswareSummaryData(const BRXMLElement& summary,
                                                                               std::optional<double>* startOffset);

private:
    void importPeakswareSegments(const BRXMLElement& workout);
    void importPeakswareSegment(const BRXMLElement& segment);
    bool importPeakswareSamples(const BRXMLElement& workout, platform::Date startTime);
    bool importPeakswareSample(const BRXMLElement& sample, platform::Date startTime);

    KesaImportSink& m_sink;
    ImportedActivity m_activity;
};
