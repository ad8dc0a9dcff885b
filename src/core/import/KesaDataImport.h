#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"
#include "src/core/import/KesaImportReaderRegistry.h"
#include "src/core/import/KesaImportResult.h"
#include "src/core/store/KesaData.h"
#include "src/core/units/Units.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// Where an object handed to importFromObject comes from. Only the program's own items (files and
// folders the user chose, watched folders, device folders) name local paths; anything a web
// service sent is data, and a text in it is never opened as a path.
enum class KesaImportObjectOrigin { LocalItem, Download };

// The import collector: a light, unobserved KesaData (the import container form: no package, no
// undo manager) that one import run reads everything into. Imported activities collect in its
// activity list, imported athlete-log entries in its athlete's log, and it holds a copy of the
// target document's activity types so that readers can resolve type names.
//
// Readers (KesaImportReader, one per family of formats) are tried by format detection
// (importFromURL / importFromData / importFromObject) in the order of the reader registry. A
// reader builds each activity through the shared operations below:
//
//   resetTCXStoredProperties();                 // before every activity
//   setTCXStartDate(...);                       // optional
//   importTrackPointWithTimestamp({...}) ...    // any number of points; the first one makes the
//                                               // current activity
//   TCXLapData().push_back(lap) ...             // the device's laps (KesaDataImportKeys.h)
//   setTCXTotalTimeSeconds(...) ...             // pending totals, applied only when above 0
//   addImportedActivityWithSplits(splits, stops, info, heartrates);   // finishes with a track
//   -- or --
//   addTrackDataLessActivityForDate(date, info, ignoringDuration, laps); // from summary values
//
// Working fields of a single reader live in that reader's class; the collector keeps what several
// readers share (the pending summary and laps, the swim-length state, the Suunto state read by
// both the XML and the JSON Suunto readers).
//
// Threads: a collector is filled on the thread of its import run and touched by no other thread
// until the run hands it to its delegate. The duplicate test of the model may have the main thread
// load an activity's track and wait for it.
class KesaDataImport : public KesaData {
public:
    // The import container with an empty import result, no readers and the default options.
    KesaDataImport();
    ~KesaDataImport() override;

    // --- Result and reset ---
    KesaImportResult& importResult() { return m_importResult; }
    const KesaImportResult& importResult() const { return m_importResult; }
    // The container's clear (observation off, every activity removed, group trees emptied), the
    // result reset and resetTCXStoredProperties. The athlete's log and the activity types stay:
    // the controller replaces them when it prepares a run.
    void clear() override;
    // makeImportHash on every collected activity (a hash that exists is kept).
    void updateImportHashes();

    // --- Handing over to the document ---
    // A document activity that already holds an imported activity and lacks data the imported
    // copy has (device laps, R-R data, web segment ids). Found by post-processing on the run's
    // thread; applied by mergeIntoDocument on the main thread.
    struct ActivityUpdate {
        ActivityPtr existing; // the document's
        ActivityPtr imported; // the run's copy (no longer in the collector)
    };
    const std::vector<ActivityUpdate>& pendingActivityUpdates() const { return m_pendingUpdates; }
    void addPendingActivityUpdate(ActivityUpdate update) { m_pendingUpdates.push_back(std::move(update)); }
    // Main thread, after the run ended: one undo step on the document's undo manager that lets the
    // existing activities take their data, imports the new athlete-log entries and adds the
    // collected activities with their types and equipment (KesaData::addKesaData). The number of
    // log entries the document took is returned.
    int64_t mergeIntoDocument(KesaData& document, bool addEstimatedPower);

    // --- Readers ---
    const KesaImportReaderRegistryPtr& readerRegistry() const { return m_readers; }
    void setReaderRegistry(KesaImportReaderRegistryPtr readers) { m_readers = std::move(readers); }

    // --- Format detection ---
    // Reads the whole regular file at `path` and offers its bytes to the readers in order; the
    // first that recognises them ends the search. A file that cannot be read (missing, not a
    // regular file, unreadable, larger than kMaxImportFileBytes) goes to the result's open-error
    // list with its reason; a file no reader recognises to its unknown-format list. True when a
    // reader recognised the file.
    bool importFromURL(const QString& path);
    // The same for downloaded bytes: no path, so a failure only sets dataInUnknownFormat.
    bool importFromData(const QByteArray& data);
    // Data goes to importFromData, a dictionary to the readers' importDictionary (a JSON object a
    // web-service client built). A text names a file only for LocalItem objects; any other
    // object, and a text of a download, is not imported (logged, nothing recorded).
    bool importFromObject(const platform::Value& object, KesaImportObjectOrigin origin);
    // Largest file format detection reads into memory.
    static constexpr qint64 kMaxImportFileBytes = qint64(1) << 30;
    // Drops the current activity with its points (a reader that ended without finishing it);
    // format detection calls it before every reader.
    void discardUnfinishedImportActivity();

    // --- Options (copied from the application settings by the import controller) ---
    bool useActivityTypePreset() const { return m_useActivityTypePreset; }
    void setUseActivityTypePreset(bool v) { m_useActivityTypePreset = v; }
    bool importEmptyActivities() const { return m_importEmptyActivities; }
    void setImportEmptyActivities(bool v) { m_importEmptyActivities = v; }
    uint64_t fitlogCategoryImportOption() const { return m_fitlogCategoryImportOption; }
    void setFitlogCategoryImportOption(uint64_t v) { m_fitlogCategoryImportOption = v; }
    bool importFitlogNameAsRoute() const { return m_importFitlogNameAsRoute; }
    void setImportFitlogNameAsRoute(bool v) { m_importFitlogNameAsRoute = v; }
    bool preferBarometricElevationReading() const { return m_preferBarometricElevationReading; }
    void setPreferBarometricElevationReading(bool v) { m_preferBarometricElevationReading = v; }
    bool useActivityTypeFromTCXData() const { return m_useActivityTypeFromTCXData; }
    void setUseActivityTypeFromTCXData(bool v) { m_useActivityTypeFromTCXData = v; }
    // The unit choices (kUnitOption... bits) of lists written in display units: distances, speeds
    // and temperatures of activity lists, plain weights of athlete-log lists. The controller
    // copies them from the settings on the main thread when it prepares a run, so that readers on
    // the worker never read the settings; every unit metric until then.
    int64_t unitOptions() const { return m_unitOptions; }
    void setUnitOptions(int64_t v) { m_unitOptions = v; }
    // Weights in kilograms (else pounds) for athlete-log lists.
    bool metricUnitsForWeight() const { return units::isIncludedUnitFlag(m_unitOptions, kUnitOptionMetricWeight); }

    // --- Pending summary of the activity being read (reset by resetTCXStoredProperties) ---
    // Applied to a finished activity only when above 0.
    double TCXTotalTimeSeconds() const { return m_TCXTotalTimeSeconds; }
    void setTCXTotalTimeSeconds(double v) { m_TCXTotalTimeSeconds = v; }
    double TCXDistanceMeters() const { return m_TCXDistanceMeters; }
    void setTCXDistanceMeters(double v) { m_TCXDistanceMeters = v; }
    int64_t TCXCalories() const { return m_TCXCalories; }
    void setTCXCalories(int64_t v) { m_TCXCalories = v; }
    // The device's laps (or pool-swim lengths) of the activity being read: lap dictionaries with
    // the keys of KesaDataImportKeys.h; they become its original lap data.
    platform::ValueArray& TCXLapData() { return m_TCXLapData; }
    const platform::ValueArray& TCXLapData() const { return m_TCXLapData; }
    double TCXLapDistanceStart() const { return m_TCXLapDistanceStart; }
    void setTCXLapDistanceStart(double v) { m_TCXLapDistanceStart = v; }
    double TCXLapDistanceLast() const { return m_TCXLapDistanceLast; }
    void setTCXLapDistanceLast(double v) { m_TCXLapDistanceLast = v; }
    // TCXLapData holds one dictionary per pool-swim length instead of one per lap.
    bool TCXLapDataHasSwimLengths() const { return m_TCXLapDataHasSwimLengths; }
    void setTCXLapDataHasSwimLengths(bool v) { m_TCXLapDataHasSwimLengths = v; }
    // Number of the current swim interval, stored with each length.
    int64_t TCXSwimInterval() const { return m_TCXSwimInterval; }
    void setTCXSwimInterval(int64_t v) { m_TCXSwimInterval = v; }

    // --- Working state several readers share (not reset by resetTCXStoredProperties) ---
    // Start time stated by the source, for readers that compute times relative to it.
    const std::optional<platform::Date>& TCXStartDate() const { return m_TCXStartDate; }
    void setTCXStartDate(std::optional<platform::Date> v) { m_TCXStartDate = v; }
    int64_t importCounter() const { return m_importCounter; }
    void setImportCounter(int64_t v) { m_importCounter = v; }
    int64_t TCXStopMarkerCounter() const { return m_TCXStopMarkerCounter; }
    void setTCXStopMarkerCounter(int64_t v) { m_TCXStopMarkerCounter = v; }

    // The Suunto readers' working state (the XML and the JSON Suunto readers both use it).
    struct SuuntoState {
        // Per lap type: the accumulated {"totalTime", "distance"} of lap events (reset per activity).
        std::optional<platform::ValueDictionary> movescount2LapInfo;
        double movescount2LapInfoLastAbsoluteDuration = 0;
        double movescount2LapInfoLastAbsoluteDistance = 0;
        double movescount2LastDuration = 0;
        double movescount2LastDistance = 0;
        double movescount2LastStopTimestamp = 0; // absolute time, seconds
        QString movescount2DateTimeString;       // reset per activity
        double swimLengthTimeOffset = 0;
        double swimDistanceOffset = 0;
        bool movescount2HasHeartrate = false;
    };
    SuuntoState& suuntoState() { return m_suunto; }

    // Makes the pending summary and laps of the next activity empty: totals 0, a new empty lap
    // list, lap distances 0, no swim lengths, swim interval 0, the per-activity Suunto state gone.
    // TCXStartDate, the counters, the options and the current activity are not touched.
    void resetTCXStoredProperties();

    // --- Building an activity from track points ---
    // The activity being built, or nullptr.
    const ActivityPtr& currentImportActivity() const { return m_currentImportActivity; }
    // Makes a new empty activity the current one when there is none.
    void createCurrentImportActivity();
    // Appends a point to the current activity (made when needed); a point with the last point's
    // time stamp updates that point. Latitude and longitude 0 mean no position. The activity
    // takes its date from its first time-stamped point. True when a point was appended.
    bool importTrackPointWithTimestamp(const TrackPointValues& point);
    // The same with the time as a GPS / ISO-8601 time-stamp text (no zone: UTC) instead of the
    // point's time stamp; the offset is offsetRelativeTo minus the point's time.
    bool importTrackPointWithGPSData(const QString& gpsTimeStamp, std::optional<platform::Date> offsetRelativeTo,
                                     const TrackPointValues& point);
    // Marks a value as missing in updateCurrentTrackpointWithVerticalOscillation.
    static constexpr int64_t kMissingLeftRightBalance = std::numeric_limits<int64_t>::max();
    // The last point of the current activity takes each present value: vertical oscillation
    // (metres) and stance time (seconds) are missing when negative, the left side's percentage
    // when kMissingLeftRightBalance. Nothing when all three are missing or there is no point.
    void updateCurrentTrackpointWithVerticalOscillation(double verticalOscillation, double stanceTime,
                                                        int64_t leftRightBalance);
    // The text becomes the activity's notes (in the notes style); nothing for a null activity.
    static void addNotesToImportedActivity(const QString& notes, Activity* activity);
    // Notes as the import stores them: an attributed text in the notes style.
    static platform::Value notesValue(const QString& text);

    // --- Finishing an activity ---
    // Finishes the current activity (nothing without one): import hash; dropped when the collector
    // holds the same activity already; otherwise the info applied, splits and stops placed (each a
    // number of seconds after the activity's date or a date), the per-second heart-rate list spread
    // over the track, the positive pending totals applied, a copy of the laps as its original lap
    // data, and the activity added. The current activity is none afterwards; the pending summary
    // and laps stay until the next resetTCXStoredProperties.
    void addImportedActivityWithSplits(const platform::ValueArray& splits = {}, const platform::ValueArray& stops = {},
                                       const std::optional<platform::ValueDictionary>& info = std::nullopt,
                                       const std::vector<int64_t>& heartrates = {});
    // An activity from summary values alone: nothing (nullptr) without a date, or without a
    // positive TCXTotalTimeSeconds unless ignoringDuration. Negative pending distance or calories
    // count 0. The given laps, else TCXLapData, become its original lap data when not empty. It is
    // added unless the collector holds one of the same date already; it is returned either way.
    // The current activity, if any, is dropped with its points.
    ActivityPtr addTrackDataLessActivityForDate(std::optional<platform::Date> date,
                                                const std::optional<platform::ValueDictionary>& info = std::nullopt,
                                                bool ignoringDuration = false,
                                                const std::optional<platform::ValueArray>& overrideOriginalLapData = std::nullopt);
    // Applies an activity-info dictionary (KesaDataImportKeys.h). Type: the collector's swimming
    // type for a FIT swim or a Suunto swim, else with useActivityTypePreset the type the
    // "activityType" text names (by id or name, never created); a name that matches nothing leaves
    // the type unset. Import flags: bit KesaImportFlagFromFITFile when "garminFitSport" is present,
    // else 0.
    void setActivityInfo(const platform::ValueDictionary& info, Activity& activity);

    // The marking steps of the finishing operation (on the current activity).
    // Places each marker (seconds after the activity's date, or a date) on the first point whose
    // time stamp is not earlier; markers outside the time-stamped track are ignored. Splits get the
    // point's time-stamp offset (marker time minus point time); stops become forced stops.
    void setTrackMarkers(const platform::ValueArray& markers, bool isSplits, bool isStops);
    // Index of the first point whose time stamp is not earlier than `time`, or -1.
    int64_t trackPointIndexForSplit(platform::Date time) const;
    // One heart rate per second from the activity's date; the first point outside the list ends it.
    void setTrackHeartrate(const std::vector<int64_t>& heartrates);

private:
    KesaImportResult m_importResult;
    std::vector<ActivityUpdate> m_pendingUpdates;
    KesaImportReaderRegistryPtr m_readers;
    ActivityPtr m_currentImportActivity;

    bool m_useActivityTypePreset = true;
    bool m_importEmptyActivities = false;
    uint64_t m_fitlogCategoryImportOption = 0;
    bool m_importFitlogNameAsRoute = false;
    bool m_preferBarometricElevationReading = false;
    bool m_useActivityTypeFromTCXData = false;
    int64_t m_unitOptions = kUnitOptionsAllMetric;

    double m_TCXTotalTimeSeconds = 0;
    double m_TCXDistanceMeters = 0;
    int64_t m_TCXCalories = 0;
    std::optional<platform::Date> m_TCXStartDate;
    platform::ValueArray m_TCXLapData;
    double m_TCXLapDistanceStart = 0;
    double m_TCXLapDistanceLast = 0;
    bool m_TCXLapDataHasSwimLengths = false;
    int64_t m_TCXSwimInterval = 0;
    int64_t m_importCounter = 0;
    int64_t m_TCXStopMarkerCounter = 0;
    SuuntoState m_suunto;
};

using KesaDataImportPtr = std::shared_ptr<KesaDataImport>;
