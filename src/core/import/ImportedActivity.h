#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"
#include "src/core/import/ImportHashStream.h"
#include "src/core/model/Activity.h"
#include "src/core/model/SummaryValues.h"
#include "src/core/model/TrackPoint.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

// What a reader knows of one activity besides its points and summary values: the texts and
// choices the collector applies to the activity it makes. Every member is optional; a reader sets
// only what its source states. Values are in the model's units.
struct ImportedActivityInfo {
    std::optional<QString> location;
    std::optional<QString> route;
    std::optional<QString> notes; // becomes the activity's notes (in the notes style)
    std::optional<QString> weatherCondition;
    std::optional<double> temperature; // °C
    std::optional<QString> intensity;
    // Equipment the source names (ids or names), matched by the document when the activity is added.
    std::optional<QStringList> equipmentNames;
    std::optional<QString> tag;     // one tag
    std::optional<QString> tagList; // a tag list as typed
    // The activity's date, taken only when the activity has none yet.
    std::optional<platform::Date> startTimestamp;
    std::optional<QString> timeZoneName;
    // The sport code of a FIT session: the activity is marked as read from a FIT file
    // (KesaImportFlagFromFITFile), and kKesaFitSportSwimming selects the swimming type.
    std::optional<int64_t> fitSport;
    // The watch recorded a swim: the swimming type.
    bool isSwimming = false;
    // A type's unique id or name, applied when the options' useActivityTypePreset is on.
    std::optional<QString> activityType;
    // R-R intervals (16-bit little-endian milliseconds), stored gzip-compressed; empty: none.
    QByteArray rrData;
    // Web segment ids.
    std::optional<platform::ValueArray> webSegmentIds;
};

// The FIT sport code of swimming.
inline constexpr int64_t kKesaFitSportSwimming = 7;

// Bits of Activity::importFlags() that the import sets.
enum KesaImportFlags : uint64_t {
    KesaImportFlagFromFITFile = 0x1, // read from a FIT file: preferred over copies in other formats
};

// Where a marker (a split or a stop) lies: a number of seconds after the activity's date, or a date.
using ImportedMarker = std::variant<double, platform::Date>;
using ImportedMarkers = std::vector<ImportedMarker>;

// One activity as a reader hands it to the collector (KesaImportSink):
//  - its points, built one by one with the model's own point merge (a point with the last point's
//    time stamp updates that point; the first time-stamped point dates the activity);
//  - its summary values: the source's totals (duration, distance, calories: applied to an
//    activity with points only when above 0) and the values it states of the whole activity;
//  - the device's laps (or pool-swim lengths) in the stored lap-dictionary form
//    (kKesaLap... keys below), which become its original lap data;
//  - markers (splits, forced stops), a heart rate per second spread over the track, and the info
//    part above.
// A reader keeps one while it reads a source, clears it before each activity (clearPending) and
// hands it over with KesaImportSink::addImportedActivity, which takes the points and leaves the rest
// for activities of the same source that share them.
//
// A reader may have the import hash of a long track digested while it reads on
// (digestPointsWhileBuilding): the points are then followed by an ImportHashStream, and the track
// is handed over with its import hash. Such a reader changes no hashed value (position, altitude,
// distance, speed, heart rate, cadence, power, temperature) of a point once a later point was
// appended, and moves points only through this class.
//
// Threads: a value of one reader on its import thread; the stream's helper reads its final points.
class ImportedActivity {
public:
    SummaryValues summary;
    platform::ValueArray laps;
    ImportedMarkers splits;
    ImportedMarkers stops;
    std::vector<int64_t> heartrates;
    ImportedActivityInfo info;

    // Summary values, laps, markers, heart rates and info made empty; the points stay.
    void clearPending();

    // --- Points ---
    // Appends a point (a point with the last point's time stamp updates that point instead).
    // Latitude and longitude 0 mean no position. True when a point was appended.
    // Inline, with the append, so that a reader's values go straight into the stored point.
    bool addPoint(const TrackPointValues& point)
    {
        return appendPoint(
            [&](Activity& activity) { return activity.addTrackPointWithTimestamp(point, &m_notedPoints); });
    }
    // Room for this many points is made when the first point comes (a reader's estimate from its
    // source's size): a track grown a point at a time is copied over and over into fresh memory,
    // and first writes to fresh memory cost a page fault each 4 KiB. Room beyond the points is
    // never written, so it costs no memory in use. Kept until set again.
    void setExpectedPointCount(size_t count) { m_expectedPointCount = count; }
    // The same with the time as a GPS / ISO-8601 time-stamp text (no zone: UTC); the offset is
    // offsetRelativeTo minus the point's time.
    bool addPointWithGPSTime(const QString& gpsTimeStamp, std::optional<platform::Date> offsetRelativeTo,
                             const TrackPointValues& point);
    // Marks a value as missing in updateLastPoint.
    static constexpr int64_t kMissingLeftRightBalance = std::numeric_limits<int64_t>::max();
    // The last point takes each present value: vertical oscillation (metres) and stance time
    // (seconds) are missing when negative or NaN, the left side's percentage when
    // kMissingLeftRightBalance. Nothing without a point.
    void updateLastPoint(double verticalOscillation, double stanceTime, int64_t leftRightBalance);
    // The activity the points are built in (its date and notes may be set), or nullptr before the
    // first point. Its extents, ends and point count follow the points appended a run at a time,
    // and in full once it is looked at here or handed out (see Activity::addTrackPointWithTimestamp).
    Activity* track();
    // The activity with the points, leaving none; with its import hash when it was digested while
    // the points came.
    ActivityPtr takeTrack();
    // Drops the points.
    void discardPoints();
    // The points after `time` (the first later than it and all that follow; with atTime, the
    // first at or after it), moved into an activity of their own (dated by its first time-stamped
    // point), when some point is later than `time`; nullptr otherwise (a point at `time` that
    // nothing follows stays: it ends the track). The points that stay keep their activity, whose
    // extents and end follow them; when none stays, the whole activity is handed out. (The
    // points' times are those they were appended with.)
    enum class Cut { AfterTime, AtTime };
    // False when no point is later than `time` (known without a look at the points); true when
    // one may be.
    bool mayHavePointsAfter(platform::Date time) const { return m_track && time.timeIntervalSinceReferenceDate < m_latestTime; }
    ActivityPtr takePointsAfter(platform::Date time, Cut cut = Cut::AfterTime);
    // Points taken earlier become the points being built on (those there are dropped); their
    // bookkeeping is done.
    void putBackPoints(ActivityPtr points);
    // Tracks of more than kStreamedHashPoints points get their import hash digested on a helper
    // thread while the points come (see above). Kept until the value is assigned anew.
    void digestPointsWhileBuilding() { m_digestsWhileBuilding = true; }
    static constexpr size_t kStreamedHashPoints = 2048;

private:
    // The activity the points are built in, with room made for the expected points.
    Activity& buildingTrack()
    {
        if (!m_track) startTrack();
        return *m_track;
    }
    void startTrack();
    // Appends through add(activity) (true when a point was appended), keeping the stream's helper
    // off the points when the append may move them, and tells the stream the points before the
    // last are final.
    template <class Add>
    bool appendPoint(Add&& add)
    {
        Activity& activity = buildingTrack();
        const TrackPointVector& points = *activity.mutableTrack();
        bool appended;
        if (m_hashStream.isRunning() && points.size() == points.capacity()) {
            const auto held = m_hashStream.keepHelperOffPoints(); // the vector grows: the points move
            appended = add(activity);
        } else {
            appended = add(activity);
        }
        noteTime(points.back()); // the point appended, or the last one that took it
        // The bookkeeping of the points is done for a run of them at a time, while they are still
        // in the processor's cache.
        if (points.size() >= m_notedPoints + kNotedRun) activity.takeNoteOfTrackPoints(m_notedPoints);
        if (!appended || !m_digestsWhileBuilding) return appended;
        noteFinalPoints(points.size() - 1);
        return true;
    }
    // The points before the last are final (the last may still take a point of the same time).
    void noteFinalPoints(size_t final);

    // Takes the point's time into m_latestTime.
    void noteTime(const TrackPoint& point)
    {
        if (!point.hasTimeStamp()) return;
        const double time = point.timeStamp()->timeIntervalSinceReferenceDate;
        if (time > m_latestTime) m_latestTime = time;
    }

    ActivityPtr m_track;
    // The points of m_track whose bookkeeping is done (Activity::takeNoteOfTrackPoints), at the
    // latest when kNotedRun more have come.
    size_t m_notedPoints = 0;
    static constexpr size_t kNotedRun = 64;
    size_t m_expectedPointCount = 0;
    // No point of m_track is later than this (seconds since the reference date).
    static constexpr double kNoTime = -std::numeric_limits<double>::infinity();
    double m_latestTime = kNoTime;
    bool m_digestsWhileBuilding = false;
    // Follows m_track's points while they come; ends whenever the points go or move elsewhere.
    ImportHashStream m_hashStream;
};

// Notes as the import stores them: an attributed text in the notes style.
platform::Value importedNotesValue(const QString& text);
// The text becomes the activity's notes (in the notes style); nothing for a null activity.
void setImportedNotes(const QString& notes, Activity* activity);

// A whole number (heart rate, cadence, power) from a number a source wrote as a real: rounded;
// not finite or far outside any measure is none.
std::optional<int64_t> importedWholeNumber(std::optional<double> number);

// --- The stored keys of a device lap dictionary (one element of ImportedActivity::laps and of
// Activity::originalLapData). Every key is optional. ---
inline const QString kKesaLapTimestampKey = QStringLiteral("timestamp");       // date
inline const QString kKesaLapTotalTimeKey = QStringLiteral("totalTime");       // double, seconds
inline const QString kKesaLapDistanceKey = QStringLiteral("distance");         // double, metres
inline const QString kKesaLapMaxSpeedKey = QStringLiteral("maxSpeed");         // double, m/s
inline const QString kKesaLapAvgSpeedKey = QStringLiteral("avgSpeed");         // double, m/s
inline const QString kKesaLapMaxHeartrateKey = QStringLiteral("maxHeartrate"); // integer, bpm
inline const QString kKesaLapMinHeartrateKey = QStringLiteral("minHeartrate"); // integer, bpm
inline const QString kKesaLapAvgHeartrateKey = QStringLiteral("avgHeartrate"); // integer, bpm
inline const QString kKesaLapMaxCadenceKey = QStringLiteral("maxCadence");     // integer, per minute
// integer, per minute (strokes per minute for a swim length)
inline const QString kKesaLapAvgCadenceKey = QStringLiteral("avgCadence");
inline const QString kKesaLapCaloriesKey = QStringLiteral("calories");         // integer, kcal
inline const QString kKesaLapExerciseGroupKey = QStringLiteral("exerciseGroup"); // integer: swim interval
// integer: strokes of a length
inline const QString kKesaLapNumberOfExerciseUnitsKey = QStringLiteral("numberOfExerciseUnits");
// text: stroke name of an active length
inline const QString kKesaLapExerciseDescriptionKey = QStringLiteral("exerciseDescription");
// boolean: the length was swum (not a rest)
inline const QString kKesaLapIsActiveExerciseKey = QStringLiteral("isActiveExercise");
inline const QString kKesaLapAvgPowerKey = QStringLiteral("avgPower");         // integer, watts
inline const QString kKesaLapMaxPowerKey = QStringLiteral("maxPower");         // integer, watts
inline const QString kKesaLapTotalAscentKey = QStringLiteral("totalAscent");   // integer, metres
inline const QString kKesaLapTotalDescentKey = QStringLiteral("totalDescent"); // integer, metres
