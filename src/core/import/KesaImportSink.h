#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"
#include "src/core/import/ImportedActivity.h"
#include "src/core/units/Units.h"

#include <cstdint>
#include <memory>
#include <optional>

class KesaActivityTypes;
class KesaAthleteWeightHistoryItem;

// The choices of the application settings a reader follows, copied by the import controller on the
// main thread when it prepares a run, so that readers on the worker never read the settings.
struct KesaImportReaderOptions {
    bool useActivityTypePreset = true;
    bool importEmptyActivities = false;
    uint64_t fitlogCategoryImportOption = 0;
    bool importFitlogNameAsRoute = false;
    bool preferBarometricElevationReading = false;
    bool useActivityTypeFromTCXData = false;
    // The unit choices (kUnitOption... bits) of lists written in display units: distances, speeds
    // and temperatures of activity lists, plain weights of athlete-log lists. Every unit metric
    // unless the settings say otherwise.
    int64_t unitOptions = kUnitOptionsAllMetric;
    // Weights in kilograms (else pounds) for athlete-log lists.
    bool metricUnitsForWeight() const { return units::isIncludedUnitFlag(unitOptions, kUnitOptionMetricWeight); }
};

// What a reader sees of the import run it reads into: the options, and the three ways to hand over
// what it found. The import collector (KesaDataImport) is the one implementation; a reader knows
// nothing else of it.
//
// Threads: called on the import thread of the run only.
class KesaImportSink {
public:
    virtual ~KesaImportSink() = default;

    virtual const KesaImportReaderOptions& readerOptions() const = 0;
    // The run's copy of the document's activity types (for readers that resolve type names
    // themselves), or nullptr.
    virtual const std::shared_ptr<KesaActivityTypes>& importActivityTypes() const = 0;

    // Finishes the activity built from the value's points (nothing without points): dropped when
    // the run holds the same activity already; otherwise the info applied, splits and stops
    // placed, the heart rates spread over the track, the totals above 0 applied, the laps as its
    // original lap data, and the activity added. The value's points are taken; its summary,
    // laps, markers and info stay until the reader clears them.
    virtual void addImportedActivity(ImportedActivity& activity) = 0;
    // An activity from summary values alone: nothing (nullptr) without a date, or without a
    // duration above 0 unless ignoringDuration. A negative distance or calories count 0 (and are
    // set so in the value). The given laps, else the value's, become its original lap data when
    // not empty. It is added unless the run holds one of the same date already; it is returned
    // either way. The value's points, if any, are dropped.
    virtual ActivityPtr addSummaryActivity(std::optional<platform::Date> date, ImportedActivity& activity,
                                           bool ignoringDuration = false,
                                           const std::optional<platform::ValueArray>& overrideLaps = std::nullopt) = 0;
    // An activity a reader made whole from a list: added unless the run holds the same one.
    virtual void addWholeActivity(const ActivityPtr& activity) = 0;
    // An athlete-log entry (a weight history item).
    virtual void addAthleteLogEntry(std::shared_ptr<KesaAthleteWeightHistoryItem> entry) = 0;
    // A reader that knows the input's kind but refuses it (a damaged file) says why; when no
    // reader takes the input, the run lists it with this reason. The last reason of an input counts.
    virtual void noteRefusal(const QString& reason) = 0;
    // A reader that recognised the input but read it only up to a damage (a file that breaks
    // off) says why; the run lists the file as read in part with this reason.
    virtual void noteReadInPart(const QString& reason) = 0;
    // A reader that read the input whole but mended a fault of it on the way (dates that jump)
    // says what it mended; the run lists the file with this remark.
    virtual void noteMended(const QString& remark) = 0;
};
