#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"
#include "src/core/model/ActivityTrack.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/GeoMapExtents.h"
#include "src/core/model/KesaActivitySegment.h"
#include "src/core/model/KesaActivityCalculations.h"
#include "src/core/model/KesaDocumentServices.h"
#include "src/core/model/KesaLapOwner.h"
#include "src/core/model/KesaTrackCoordinator.h"
#include "src/core/model/KesaWeatherData.h"
#include "src/core/model/LapMetrics.h"
#include "src/core/model/SummaryValues.h"
#include "src/core/model/TrackPoint.h"
#include "src/core/model/TrackPointMarker.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
class UndoManager;
class FileWrapper;
} // namespace platform

class Activity;
using ActivityPtr = std::shared_ptr<Activity>;

// Posted by an activity after every track edit; the user info holds the indexes of the changed
// points under kKesaDataActivityTrackNotificationPointsKey, or nothing for a whole-track change.
inline const QString kKesaDataActivityTrackChangeNotificationName = QStringLiteral("kKesaDataActivityTrackChangeNotificationName");
inline const QString kKesaDataActivityTrackNotificationPointsKey = QStringLiteral("kKesaDataActivityTrackNotificationPointsKey");

// Option bits of Activity::flags(). Several bits switch a feature OFF when set.
enum ActivityFlags : uint64_t {
    ActivityFlagNoStopDetection = 0x2,
    ActivityFlagNoElevationCorrection = 0x4,
    ActivityFlagUsesOriginalLapData = 0x8,
    ActivityFlagNotForBestsHistory = 0x10,
    ActivityFlagUsesSpeedSensorData = 0x20,
    ActivityFlagPowerIsEstimated = 0x40,
    ActivityFlagRecordedOnIOSDevice = 0x80,
};

// One workout: identity, descriptive values, summary values (nullopt = unknown), option flags and
// a track of samples that is stored compressed and loaded only when needed.
//
// The summary (everything but the track) is archived by encodeWithCoder; the track goes into its
// own compressed blob (compressedTrackData / trackFromCompressedData), which the document keeps in
// a track file or, for the peer exchange, inline in the summary archive.
class Activity : public platform::Observable, public KesaLapOwner {
public:
    static constexpr int64_t kNotSelected = std::numeric_limits<int64_t>::max();

    Activity();
    explicit Activity(TrackPointVector track);
    static ActivityPtr activity() { return std::make_shared<Activity>(); }
    static ActivityPtr activityWithTrack(TrackPointVector track) { return std::make_shared<Activity>(std::move(track)); }
    ~Activity() override;

    const char* className() const override { return "Activity"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    platform::Object& lapOwnerObject() override;

    // --- Neighbours (not owned, not stored) ---
    KesaDocumentServices* kesaData() const { return m_kesaData; }
    void setKesaData(KesaDocumentServices* data) { m_kesaData = data; }
    platform::UndoManager* undoManager() const { return m_undoManager; }
    void setUndoManager(platform::UndoManager* manager) { m_undoManager = manager; }

    // --- Track ---
    // nullptr while the track is not loaded.
    const TrackPointVector* track() const { return m_track ? &m_track->points() : nullptr; }
    // The loaded track for a change: its compressed form, if one was made, no longer holds.
    TrackPointVector* mutableTrack()
    {
        if (!m_track) return nullptr;
        trackPointsWillChange();
        return &m_track->points();
    }
    // The loaded track with its searches; an empty track while none is loaded.
    const ActivityTrack& activityTrack() const;
    bool isTrackLoaded() const { return m_track.has_value(); }
    // Installs a loaded track (nullopt unloads it). A track that is installed sets the point count
    // and drops the compressed cache, which no longer matches it.
    void setTrack(std::optional<TrackPointVector> track);
    int64_t numberOfTrackPoints() const override { return m_numberOfTrackPoints; }
    void setNumberOfTrackPoints(int64_t count);
    // The compressed track: the stored form of a track not loaded (from an older document or a
    // peer), or of the loaded track as compressTrackAhead made it, until the track changes.
    const QByteArray& compressedTrackCache() const { return m_compressedTrackCache; }
    // Makes the compressed form of the loaded track now, for the next save to write as it is (an
    // import does it for its activities on its worker, where it costs the user no wait). Any
    // change of the track drops it, and so does the save that wrote it. Made only while the forms
    // made ahead that the process's activities hold stay under budget bytes (a few forms beyond it
    // when several threads compress at once): past it the save compresses the track itself, so a
    // large import does not hold a second, compressed copy of every track until it is saved.
    // Nothing without a loaded track with points. True when a form was made. Unobserved, so on
    // the thread that owns the activity alone (an import's worker and its block helpers, for
    // activities no document holds yet), never on one in a document another thread reads.
    // Above what an import of a thousand hour-long activities of one-second samples holds (some
    // 330 MB, more than their points take), so that such an import is saved at once.
    static constexpr int64_t kCompressedAheadBudget = int64_t(512) << 20;
    bool compressTrackAhead(int64_t budget = kCompressedAheadBudget);
    // The bytes of the forms made ahead that activities hold now (any thread).
    static int64_t compressedAheadBytes();
    uint64_t trackFlags() const { return m_trackFlags; }
    void setTrackFlags(uint64_t v) { changeValue(QStringLiteral("trackFlags"), m_trackFlags, v); }
    const std::vector<int64_t>& trackPeakIndexes() const { return m_trackPeakIndexes; }
    void setTrackPeakIndexes(std::vector<int64_t> v);
    int64_t trackChangeCounter() const { return m_trackChangeCounter; }

    // Loading on demand. Each answers whether it asked for something: false when the track is
    // loaded already or there are no points. The document's track coordinator does the work; an
    // activity in no document decodes its compressed cache (when it holds one) at once.
    // In the background; the track arrives later on the main thread through setTrack.
    bool makeTrackAvailable();
    // On the calling thread; withdraws a pending request. The track may still be missing afterwards
    // (no source, damaged data).
    bool makeTrackAvailableImmediately() override;
    // A copy of the loaded track, or a decoded copy that is not installed (for background readers);
    // nullopt without points or when the track cannot be read. See
    // KesaTrackCoordinator::loadTrackForActivityImmediately for a track saved since with a newer
    // summary (installed with it on the main thread; nullopt on another).
    std::optional<TrackPointVector> trackOrLoadedTrackData() const;
    // Withdraws a pending request; false (and nothing else) when the track is loaded.
    bool relinquishTrack();
    // A track an import loaded is held only for the save that writes it: the document marks its
    // new activities so (holdTrackUntilSaved), and the save that has written such a track lets it
    // go (letTrackGoIfOnlyHeldForSave), so that imports of thousands of files do not keep every
    // track in memory; it loads again on demand, as a track of a document read from disk. A view
    // that shows the track keeps it (keepTrackLoaded; makeTrackAvailable and
    // makeTrackAvailableImmediately do so too). Main thread.
    void holdTrackUntilSaved() { m_trackHeldUntilSaved = m_track.has_value(); }
    void keepTrackLoaded() { m_trackHeldUntilSaved = false; }
    // Unloads the track when it is only held for a save and unchanged since (not dirty); whether it
    // was let go.
    bool letTrackGoIfOnlyHeldForSave();
    // Brackets of every track edit and of the inline archive writer.
    void prepareForTrackEditing() { makeTrackAvailableImmediately(); }
    void finalizeTrackEdits() { relinquishTrack(); }
    bool hasTrackAvailableForLoading() const { return !m_track && m_numberOfTrackPoints > 0; }
    bool hasTrackFileWrapper() const { return m_numberOfTrackPoints > 0; }
    bool hasLegacyCompressedTrackCache() const { return !m_compressedTrackCache.isEmpty(); }
    const TrackPointVector& trackPoints() const override;

    // To-many changes of the loaded track, announced to observers of "track" (nothing without a
    // loaded track); the point count stays as it is.
    void insertObjectInTrackAtIndex(const TrackPoint& point, int64_t index);
    void removeObjectFromTrackAtIndex(int64_t index);
    void replaceObjectInTrackAtIndex(int64_t index, const TrackPoint& point);

    // --- Track building (on the loaded track) ---
    // Appends a point, or folds it into the last one when both carry the same time stamp; true
    // when a point was appended. The first point appended dates the activity (when it has a time
    // stamp); the extents, the start and end location and the point count follow the points.
    //
    // A builder of thousands of points passes `noted`, its count of the track's points whose
    // bookkeeping (extents, start and end location, point count) is done, and the bookkeeping of
    // the points it appends waits for takeNoteOfTrackPoints: one pass over them and one change of
    // the count instead of one for every point, with the result adding them one at a time gives.
    // It takes note before anyone else looks at the activity. (The date is set at once.)
    // Inline up to the point's making, so that the point is made from values a reader's inline
    // code states without their being copied aside first.
    bool addTrackPointWithTimestamp(const TrackPointValues& point, size_t* noted = nullptr)
    {
        if (!m_track) m_track.emplace();
        trackPointsWillChange();
        // The point is made where it stays (an import appends one for every record it reads, and a
        // point made aside and moved in costs a copy of it) and taken out again when it does not stay.
        TrackPointVector& points = m_track->points();
        TrackPoint& added = points.emplace_back(point);
        // A builder's point after one of another time (nearly every record of an import) stays
        // as it is, with its marks.
        if (noted && points.size() > 1 && m_track->joinOfLastPoint() == ActivityTrack::Join::Append) {
            added.setIsSplitPoint(point.isSplit);
            added.setIsForcedStop(point.forcedStop);
            return true;
        }
        return joinLastTrackPoint(point.isSplit, point.forcedStop, noted);
    }
    // The same with the time from a GPS time-stamp text (the point's own time stamp and offset are
    // not used); the offset is the reference date's distance from it.
    bool addTrackPointWithGPSData(const QString& gpsTimeStamp, std::optional<platform::Date> offsetRelativeTo,
                                  TrackPointValues point, size_t* noted = nullptr);
    // The bookkeeping of the points from `noted` on, which then counts every point.
    void takeNoteOfTrackPoints(size_t& noted);
    void recalculateExtentsAndStartEndLocationUsingTrack(std::span<const TrackPoint> track);
    void recalculateExtentsAndStartEndLocation();
    // Appends the other's loaded points; with copying, copies moved after this track's end when
    // they would start before it. The first appended point becomes a split point and forced stop.
    void mergeTrackpointsFromActivity(const Activity& other, bool copyPointsAndFixTimestamps);
    void mergeOriginalLapDataFromActivity(const Activity& other);

    // --- Track flags (the TrackFlag bits of TrackPoint.h) ---
    void updateTrackFlags();
    // Whether every bit of the mask is set. Observers and bindings read the same answers by key
    // ("hasTrackTimingInformation", "hasHeartrateTrackInformation"...: the property table).
    bool hasTrackFlag(uint64_t mask) const { return (m_trackFlags & mask) == mask; }

    // --- Track changes (main thread) ---
    // Flags, change counter, notification (with the changed indexes; none = the whole track), dirty.
    // Every edit of the loaded track ends with it; the undoable edits are KesaActivityTrackEditor's.
    void trackDidChange(const std::optional<std::vector<int64_t>>& changedPoints);
    // Track changes made while a group is open (groups nest) are announced once, when the
    // outermost group closes: flags recomputed, the counter advanced by the number of changes
    // made (the value it reaches is the same as with each change announced on its own), one
    // notification with every changed index (none when a change covered the whole track), and
    // one "trackChangeCounter" change for observers; the kept step lengths follow the change then
    // (ActivityStepLengths.h). Open a group around the steps of one edit so that
    // observers react once to the edit. A group lives on the main thread, within the activity's life.
    class TrackChangeGroup {
    public:
        explicit TrackChangeGroup(Activity& activity);
        ~TrackChangeGroup();
        TrackChangeGroup(const TrackChangeGroup&) = delete;
        TrackChangeGroup& operator=(const TrackChangeGroup&) = delete;

    private:
        Activity& m_activity;
    };
    // Installs a new track with its point count, extents and locations, and marks it dirty;
    // registers no undo and recalculates nothing.
    void setNewTrack(TrackPointVector track);

    // --- Laps, markers, segments ---
    // nullopt: none computed.
    const std::optional<std::vector<LapMetricsPtr>>& laps() const { return m_laps; }
    void setLaps(std::optional<std::vector<LapMetricsPtr>> laps);
    const std::vector<TrackPointMarkerPtr>& markers() const { return m_markers; }
    void setMarkers(std::vector<TrackPointMarkerPtr> markers);
    // Position in markers of the first marker at that track index, or -1.
    int64_t findTrackMarkerWithTrackIndex(int64_t trackIndex) const;
    // A new marker appended through the observable list; nullptr when one sits there already.
    TrackPointMarkerPtr addTrackMarkerAtTrackIndex(int64_t trackIndex);
    void removeTrackMarkerWithTrackIndex(int64_t trackIndex);
    // To-many access to "markers", announced to observers.
    int64_t countOfMarkers() const { return int64_t(m_markers.size()); }
    const TrackPointMarkerPtr& objectInMarkersAtIndex(int64_t index) const { return m_markers[size_t(index)]; }
    std::vector<TrackPointMarkerPtr> getMarkers(int64_t location, int64_t length) const;
    void insertObjectInMarkersAtIndex(const TrackPointMarkerPtr& marker, int64_t index);
    void removeObjectFromMarkersAtIndex(int64_t index);
    void replaceObjectInMarkersAtIndex(int64_t index, const TrackPointMarkerPtr& marker);
    // laps := laps from the split points of the loaded track, else one per device lap, else none.
    // Each lap's values come from calculations (none: the laps carry only their ranges).
    void prepareLapsWithAthlete(KesaAthlete* athlete, KesaActivityCalculations* calculations);
    std::vector<LapMetricsPtr> lapsWithAthlete(KesaAthlete* athlete, KesaActivityCalculations* calculations);
    const std::optional<std::vector<KesaActivitySegmentPtr>>& bestSegments() const { return m_bestSegments; }
    void setBestSegments(std::optional<std::vector<KesaActivitySegmentPtr>> segments);

    // --- Where ---
    const GeoMapExtentsPtr& extents() const { return m_extents; }
    void setExtents(GeoMapExtentsPtr v) { changeValue(QStringLiteral("extents"), m_extents, std::move(v)); }
    // The stored start location, else the centre of valid extents, else none.
    GeoCoordinatePtr startLocation() const;
    // The stored end location, else startLocation().
    GeoCoordinatePtr endLocation() const;
    // Store a copy (nothing changes when the same object is stored already).
    void setStartLocation(const GeoCoordinatePtr& v);
    void setEndLocation(const GeoCoordinatePtr& v);

    // The stored locations, without the fallbacks of startLocation() and endLocation().
    const GeoCoordinatePtr& storedStartLocation() const { return m_startLocation; }
    const GeoCoordinatePtr& storedEndLocation() const { return m_endLocation; }

    // --- Region, location, equipment and tags (Activity+Location.cpp) ---
    //
    // The region fields name where the activity took place (ActivityRegion finds them in the
    // offline region index): a country code, a division and the nearest city.

    // Both a start and an end location are stored.
    bool hasStartEndLocation() const { return m_startLocation && m_endLocation; }
    // Country, division, city, location, route (trimmed), up to the first empty part, joined by
    // the separator (reversed: from the last part to the country). Without country or division
    // only the country part. A country name given stands for a set country code.
    QString regionPathWithSeparator(const QString& separator, bool includeCity, bool includeLocation,
                                    bool includeRoute, bool reverse,
                                    const std::optional<QString>& countryName = std::nullopt) const;
    QString regionInfoCountryCodeDivisionPath() const;
    QString regionInfoCountryCodeDivisionCityPath() const;
    QString regionInfoCountryCodeDivisionCityLocationPath() const;
    QString regionInfoCountryCodeDivisionCityLocationRoutePath() const;

    // Texts without leading and trailing white space (a null text stays null).
    QString trimmedLocation() const;
    QString trimmedRoute() const;
    // Location and route as "METR_LOC:%@, %@" when both are there, else the one that is; null
    // when neither. The trimmed form counts a text of white space only as absent.
    QString locationAndRoute() const;
    QString trimmedLocationAndRoute() const;

    // The names of the equipment in use, from the document; null without a document or ids.
    QString equipment() const;
    // Removes the id (with its parts) when in use, else adds it (followed by its parts).
    void toggleEquipmentId(const QString& equipmentId);
    void switchEquipmentId(const QString& equipmentId, bool include, bool exclude);
    // Applies an editor's selection limited to the ids the editor showed (changeSet).
    void setEquipmentIds(const QStringList& ids, const QSet<QString>& changeSet);
    void removeEquipment(const QString& equipmentId);

    // The tags joined with "TAGLIST:, %@"; null without tags.
    QString tagList() const;
    // Splits at "," (pieces trimmed, empty ones dropped); an empty text clears the tags.
    void setTagList(const QString& text);

    // --- Descriptive values (null texts mean none) ---
    std::optional<platform::Date> date() const override { return m_date; }
    void setDate(std::optional<platform::Date> v) { changeValue(QStringLiteral("date"), m_date, v); }
#define ACTIVITY_TEXT(name, Name)                                                                         \
    QString name() const { return m_##name; }                                                             \
    void set##Name(const QString& v) { changeValue(QStringLiteral(#name), m_##name, v); }
    ACTIVITY_TEXT(timeZoneName, TimeZoneName)
    ACTIVITY_TEXT(location, Location)
    ACTIVITY_TEXT(route, Route)
    ACTIVITY_TEXT(activityTypeId, ActivityTypeId)
    ACTIVITY_TEXT(mood, Mood)
    ACTIVITY_TEXT(constitution, Constitution)
    ACTIVITY_TEXT(intensity, Intensity)
    ACTIVITY_TEXT(regionInfoCountryCode, RegionInfoCountryCode)
    ACTIVITY_TEXT(regionInfoDivision, RegionInfoDivision)
    ACTIVITY_TEXT(regionInfoCity, RegionInfoCity)
#undef ACTIVITY_TEXT
    // The free equipment text of older documents (the store turns it into equipment items).
    QString equipmentOld() const { return m_equipmentOld; }
    void setEquipmentOld(const QString& text) { m_equipmentOld = text; }
    const std::optional<QStringList>& equipmentIds() const { return m_equipmentIds; }
    void setEquipmentIds(std::optional<QStringList> v) { changeValue(QStringLiteral("equipmentIds"), m_equipmentIds, std::move(v)); }
    const std::optional<QStringList>& tags() const { return m_tags; }
    void setTags(std::optional<QStringList> v) { changeValue(QStringLiteral("tags"), m_tags, std::move(v)); }
    // An attributed string object, or null.
    const platform::Value& notes() const { return m_notes; }
    void setNotes(const platform::Value& v) { changeValue(QStringLiteral("notes"), m_notes, v); }
    QString plainNotes() const;
    // Never null.
    const KesaWeatherDataPtr& weatherData() const { return m_weatherData; }
    // Device lap dictionaries ("timestamp", "totalTime", "distance"...), or nullopt.
    const std::optional<platform::ValueArray>& originalLapData() const { return m_originalLapData; }
    void setOriginalLapData(std::optional<platform::ValueArray> v)
    {
        changeValue(QStringLiteral("originalLapData"), m_originalLapData, std::move(v));
    }

    // --- Summary values (nullopt = unknown); the descent is 0 or less ---
#define ACTIVITY_VALUE(T, name, Name)                                                                     \
    std::optional<T> name() const { return m_values.name; }                                               \
    void set##Name(std::optional<T> v);
    SUMMARY_VALUES(ACTIVITY_VALUE)
#undef ACTIVITY_VALUE
    // The training-load values and the effective power (a real number, unlike a lap's).
#define ACTIVITY_VALUE(T, name, Name)                                                                     \
    std::optional<T> name() const { return m_##name; }                                                    \
    void set##Name(std::optional<T> v);
    ACTIVITY_VALUE(double, trainingIntensity, TrainingIntensity)
    ACTIVITY_VALUE(double, trainingStressLevel, TrainingStressLevel)
    ACTIVITY_VALUE(double, trimp, Trimp)
    ACTIVITY_VALUE(double, effectivePower, EffectivePower)
#undef ACTIVITY_VALUE
#define ACTIVITY_VALUE(T, name, Name)                                                                     \
    std::optional<T> name() const { return m_##name; }                                                    \
    void set##Name(std::optional<T> v) { changeValue(QStringLiteral(#name), m_##name, v); }
    ACTIVITY_VALUE(double, rating, Rating)
    ACTIVITY_VALUE(double, heartrateVariability, HeartrateVariability)
    ACTIVITY_VALUE(platform::Date, modifiedDate, ModifiedDate)
#undef ACTIVITY_VALUE

    bool editable() const { return m_editable; }
    void setEditable(bool v) { changeValue(QStringLiteral("editable"), m_editable, v); }

    // --- Options ---
    uint64_t flags() const { return m_flags; }
    void setFlags(uint64_t v) { changeValue(QStringLiteral("flags"), m_flags, v); }
    bool usesStopDetection() const { return !(m_flags & ActivityFlagNoStopDetection); }
    void setUsesStopDetection(bool v) { setFlag(ActivityFlagNoStopDetection, !v); }
    bool usesElevationCorrection() const { return !(m_flags & ActivityFlagNoElevationCorrection); }
    void setUsesElevationCorrection(bool v) { setFlag(ActivityFlagNoElevationCorrection, !v); }
    bool usesOriginalLapData() const { return m_flags & ActivityFlagUsesOriginalLapData; }
    void setUsesOriginalLapData(bool v) { setFlag(ActivityFlagUsesOriginalLapData, v); }
    bool useForBestsHistory() const { return !(m_flags & ActivityFlagNotForBestsHistory); }
    void setUseForBestsHistory(bool v) { setFlag(ActivityFlagNotForBestsHistory, !v); }
    bool usesSpeedSensorDataIfAvailable() const { return m_flags & ActivityFlagUsesSpeedSensorData; }
    void setUsesSpeedSensorDataIfAvailable(bool v) { setFlag(ActivityFlagUsesSpeedSensorData, v); }
    bool powerInformationIsEstimated() const { return m_flags & ActivityFlagPowerIsEstimated; }
    void setPowerInformationIsEstimated(bool v) { setFlag(ActivityFlagPowerIsEstimated, v); }
    bool recordedOnIOSDevice() const { return m_flags & ActivityFlagRecordedOnIOSDevice; }
    void setRecordedOnIOSDevice(bool v) { setFlag(ActivityFlagRecordedOnIOSDevice, v); }
    // Reads the estimated-power bit; switching it belongs to the track editing.
    bool usesEstimatedPowerInformation() const { return powerInformationIsEstimated(); }

    // --- Identity and bookkeeping ---
    const QString& uniqueId() const { return m_uniqueId; }
    const QString& importHash() const { return m_importHash; }
    void setImportHash(const QString& v) { changeValue(QStringLiteral("importHash"), m_importHash, v); }
    // SHA-256 over the points' hashable texts, or over the date's GPS time stamp for an activity
    // without track; nothing when a hash is already set.
    void makeImportHash();
    bool trackIsDirty() const { return m_trackIsDirty; }
    void setTrackIsDirty(bool v) { m_trackIsDirty = v; }
    bool summaryIsDirty() const { return m_summaryIsDirty; }
    void setSummaryIsDirty(bool v) { m_summaryIsDirty = v; }
    int64_t selectionOrderIndex() const { return m_selectionOrderIndex; }
    void setSelectionOrderIndex(int64_t v) { changeValue(QStringLiteral("selectionOrderIndex"), m_selectionOrderIndex, v); }
    const std::optional<QStringList>& importEquipmentIds() const { return m_importEquipmentIds; }
    void setImportEquipmentIds(std::optional<QStringList> v) { m_importEquipmentIds = std::move(v); }
    uint64_t importFlags() const { return m_importFlags; }
    void setImportFlags(uint64_t v) { m_importFlags = v; }
    // The track thumbnails for the phone and tablet peers as PNG data (KesaTrackThumbnailRenderer
    // draws them and makes the images from them).
    const QByteArray& trackThumbnailPhone_png() const { return m_trackThumbnailPhonePng; }
    void setTrackThumbnailPhone_png(const QByteArray& v) { changeValue(QStringLiteral("trackThumbnailPhone_png"), m_trackThumbnailPhonePng, v); }
    const QByteArray& trackThumbnailPad_png() const { return m_trackThumbnailPadPng; }
    void setTrackThumbnailPad_png(const QByteArray& v) { changeValue(QStringLiteral("trackThumbnailPad_png"), m_trackThumbnailPadPng, v); }
    // gzip stream of 16-bit little-endian RR intervals in milliseconds; empty for none.
    const QByteArray& compressedRRData() const { return m_compressedRRData; }
    void setCompressedRRData(const QByteArray& v) { changeValue(QStringLiteral("compressedRRData"), m_compressedRRData, v); }
    const std::optional<platform::ValueArray>& stravaSegmentIds() const { return m_stravaSegmentIds; }
    void setStravaSegmentIds(std::optional<platform::ValueArray> v)
    {
        changeValue(QStringLiteral("stravaSegmentIds"), m_stravaSegmentIds, std::move(v));
    }

    // --- Derived values ---
    std::optional<platform::Date> startDate() const { return m_date; }
    std::optional<platform::Date> dateDependingOnSelectionOrderIndex() const { return m_date; }
    std::optional<platform::Date> lastModified() const { return m_modifiedDate ? m_modifiedDate : m_date; }
    QString timeOfDayString() const;
    QString timeOfDayStringInTimezoneWithDate(platform::Date date) const override;
    std::optional<platform::Date> timeOfDay() const;
    std::shared_ptr<KesaActivityType> activityType() const;
    QString localizedActivityType() const;
    // nullopt when there is exactly one lap.
    std::optional<std::vector<LapMetricsPtr>> lapsForOutline() const;
    bool isLap() const { return false; }
    bool isNewImport() const;
    double minPace() const { return paceFor(m_values.minSpeed); }
    double maxPace() const { return paceFor(m_values.maxSpeed); }
    double averagePace() const { return paceFor(m_values.averageSpeed); }
    // In the display units of unitOptions (the caller's; the key-value forms of these take the
    // current choices, for bindings on the main thread).
    double paceOrSwimPaceForSpeed(std::optional<double> speed, int64_t unitOptions) const override;
    double averagePaceOrSwimPace(int64_t unitOptions) const { return paceOrSwimPaceForSpeed(m_values.averageSpeed, unitOptions); }
    double minPaceOrSwimPace(int64_t unitOptions) const { return paceOrSwimPaceForSpeed(m_values.minSpeed, unitOptions); }
    double maxPaceOrSwimPace(int64_t unitOptions) const { return paceOrSwimPaceForSpeed(m_values.maxSpeed, unitOptions); }
    double peakAltitude() const;
    bool hasTrackData() const { return m_numberOfTrackPoints > 0; }
    bool hasDistanceInformation() const { return m_values.distance.value_or(0) > 0; }
    bool hasDurationInformation() const { return m_values.duration.value_or(0) > 0; }
    bool hasHeartrateInformation() const { return m_values.averageHeartrate.value_or(0) > 0; }
    bool hasCadenceInformation() const { return m_values.averageCadence.value_or(0) > 0; }
    bool hasPowerInformation() const { return m_values.averagePower.value_or(0) > 0; }
    KesaActivitySegmentPtr segmentOfType(int32_t type, double units) const;
    QString debugDescription() const;

    // --- Copying ---
    void copyStaticPropertiesFrom(const Activity& other);
    void copyAllPropertiesFrom(const Activity& other);
    // Takes every value the summary archive stores from another copy of this activity (its summary
    // as the package holds it now), each change announced to observers; the id stays, and so does
    // the loaded track, which the caller replaces by the one saved with that summary. The laps and
    // markers become this activity's.
    void takeStoredSummaryOf(const Activity& other);
    // Takes lap data, RR data and segment ids that only the re-imported activity has; false when
    // there was nothing to take.
    bool updateActivityUsingDataFromActivity(const Activity& other);
    // Whether updateActivityUsingDataFromActivity would take anything (reads only).
    bool hasDataToTakeFromActivity(const Activity& other) const;

    // --- Ordering and comparison (-1, 0, 1) ---
    int dateCompare(const Activity& other) const;
    int dateCompareReverse(const Activity& other) const { return -dateCompare(other); }
    int trackPointCountAndDateCompare(const Activity& other) const;
    // The duplicate test; `other` is an imported candidate with its track in memory.
    bool isSameActivity(const Activity& other, bool compareTimestampsOnly, bool ignoreImportHashes);
    bool isSinglePointActivity() const;
    bool isActivityInSameArea(const Activity& other) const;
    double proximityOfLocationComparedToActivity(const Activity& other) const;
    bool isActivityWithSameRoute(const Activity& other) const;

    // --- Stored forms ---
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);
    // The summary archive of one activity under "activity", and back (nullptr and *error on a
    // damaged archive). The coder flags select the peer and legacy variants.
    // The summary never draws thumbnails: KesaTrackThumbnailRenderer::archivedSummaryWithThumbnails
    // does for a peer.
    static QByteArray archivedSummary(const ActivityPtr& activity, bool legacySync = false, bool networkSync = false);
    static ActivityPtr activityFromArchive(const QByteArray& data, platform::Error* error = nullptr);
    // The zlib-compressed keyed archive of the loaded track under "track" (points in their legacy
    // form when asked); empty without a loaded track.
    QByteArray compressedTrackData(bool legacy) const;
    // The same stored form for any track (what a save writes for a track not compressed yet).
    static QByteArray compressedTrackData(const TrackPointVector& track, bool legacy);
    // The same bytes in a buffer of the large-buffer allocator, for a save that only copies them
    // into the track file (megabytes of fresh memory cost more to fault in than to compress).
    static platform::LargeByteString compressedTrackBuffer(std::span<const TrackPoint> track, bool legacy);
    // The same bytes handed to use(bytes, size), valid during the call, for a save that copies them
    // into the track file at once; false (use not called) when they cannot be made.
    static bool withCompressedTrack(std::span<const TrackPoint> track, bool legacy,
                                    const std::function<void(const char* bytes, size_t size)>& use);
    // libdeflate level of every compressed track (platform::zlibDeflateWhole; see
    // bench/store_bench.cpp for the choice): the stream is the zlib container any zlib reader and
    // every earlier version inflates, and reading does not depend on the level. Tracks were
    // written at zlib's level 1 before; libdeflate's levels 1 to 4 make a long track's stream
    // 12-21 % larger than that, level 5 some 10 % smaller, in less time than zlib took.
    static constexpr int kTrackCompressionLevel = 5;
    // nullopt when the blob does not inflate (within bounds) or holds no track-point array;
    // *error then says why (a blob inflating past kMaxInflatedTrackBytes is refused as soon as it
    // does, with kCompressionTooLarge).
    // With the point count the activity's summary stores, the inflation stops as soon as it passes
    // what that many points could take (maxInflatedTrackBytesForPoints).
    static std::optional<TrackPointVector> trackFromCompressedData(const QByteArray& data,
                                                                   platform::Error* error = nullptr,
                                                                   std::optional<int64_t> storedPointCount = std::nullopt);
    // The same from the in-memory copy; a refused track is logged with the reason.
    std::optional<TrackPointVector> trackFromCompressedCache() const;
    // The track file ("compressedTrackCache" archive named by the unique id); nullptr without points.
    std::shared_ptr<platform::FileWrapper> makeTrackFileWrapper();
    void deleteCompressedTrackCache();

    // Bounds for the stored track: far above a day of one-second samples.
    static constexpr qsizetype kMaxInflatedTrackBytes = qsizetype(512) * 1024 * 1024;
    // The most an archived track of that many points can take: far above what a point with every
    // value set archives to (a few hundred bytes), plus the archive's own frame.
    static constexpr qsizetype maxInflatedTrackBytesForPoints(int64_t points)
    {
        constexpr qsizetype frame = 64 * 1024, perPoint = 4 * 1024;
        return points < 0 || points >= (kMaxInflatedTrackBytes - frame) / perPoint ? kMaxInflatedTrackBytes
                                                                                  : frame + qsizetype(points) * perPoint;
    }

private:
    struct Declared; // the summary values' rows (Activity.cpp)

    // Bookkeeping for a point joining the track (already in place or about to be appended):
    // extents, date, start and end location.
    void takeNoteOfNewPoint(const TrackPoint& point, bool setDateIfNil, GeoCoordinate* coordinate,
                            bool updateEndLocation);
    // takeNoteOfTrackPoints for the points from `noted` up to `end` (not included).
    void takeNoteOfTrackPoints(size_t& noted, size_t end);
    // The end location becomes the coordinate.
    void moveEndLocationTo(const GeoCoordinate& where);
    // One lap for each device lap, without a track.
    std::vector<LapMetricsPtr> trackLessLapsWithAthlete(KesaAthlete* athlete, KesaActivityCalculations* calculations);
    void setCompressedTrackCache(const QByteArray& data);
    // The compressed cache becomes the loaded track's stored form.
    void compressTrack();
    // addTrackPointWithTimestamp's join of the point it appended to the points before it (the
    // point stays, is folded into the last one or dropped); the marks are the new point's.
    bool joinLastTrackPoint(bool isSplit, bool forcedStop, size_t* noted);
    // Every change of the loaded points goes through here first: a compressed form made of them
    // (compressTrackAhead) is dropped. Quietly: it is no observed value, and an import's worker
    // changes points of activities no one else sees yet.
    void trackPointsWillChange()
    {
        if (m_compressedTrackCache.isNull()) return;
        m_compressedTrackCache = QByteArray();
        releaseCompressedAhead();
    }
    // The compressed form leaves or is replaced: the bytes it counted in the budget of forms made
    // ahead are given back.
    void releaseCompressedAhead();
    // Empty texts become null, and notes without text none.
    void cleanStrings();

    static double paceFor(const std::optional<double>& speed) { return speed && *speed != 0 ? 1000.0 / *speed : 0.0; }
    void setFlag(uint64_t bit, bool on) { setFlags(on ? (m_flags | bit) : (m_flags & ~bit)); }
    void encodeTrackWithCoder(platform::KeyedArchiver& coder) const;
    bool decodeTrackWithCoder(platform::KeyedUnarchiver& coder);
    void bindChildren();
    KesaTrackCoordinator* trackCoordinator() const;
    void setTrackChangeCounter(int64_t v) { changeValue(QStringLiteral("trackChangeCounter"), m_trackChangeCounter, v); }
    // Flags, counter, notification and dirty mark for the changes waiting (nothing when none).
    void announceTrackChanges();

    KesaDocumentServices* m_kesaData = nullptr;
    platform::UndoManager* m_undoManager = nullptr;

    std::optional<ActivityTrack> m_track;
    int64_t m_numberOfTrackPoints = 0;
    QByteArray m_compressedTrackCache;
    int64_t m_compressedAheadBytes = 0; // of m_compressedTrackCache, when compressTrackAhead made it
    bool m_trackHeldUntilSaved = false; // see holdTrackUntilSaved
    uint64_t m_trackFlags = 0;
    std::vector<int64_t> m_trackPeakIndexes;
    std::optional<std::vector<LapMetricsPtr>> m_laps;
    std::vector<TrackPointMarkerPtr> m_markers;
    GeoMapExtentsPtr m_extents;
    GeoCoordinatePtr m_startLocation, m_endLocation;
    std::optional<platform::Date> m_date;
    QString m_timeZoneName, m_location, m_route, m_activityTypeId, m_mood, m_constitution, m_intensity;
    QString m_equipmentOld;
    std::optional<QStringList> m_equipmentIds, m_tags;
    platform::Value m_notes;
    KesaWeatherDataPtr m_weatherData;
    std::optional<platform::ValueArray> m_originalLapData;
    // The fields only laps and track ranges have stay unset; the activity's effective power is m_effectivePower.
    SummaryValues m_values;
    std::optional<double> m_trainingIntensity, m_trainingStressLevel, m_trimp, m_effectivePower;
    bool m_editable = false;
    std::optional<double> m_rating;
    uint64_t m_flags = 0;
    QString m_uniqueId;
    int64_t m_trackChangeCounter = 0;
    // Track changes waiting for the outermost TrackChangeGroup to close (none outside a group).
    struct PendingTrackChanges {
        int64_t count = 0;
        bool wholeTrack = false;
        std::vector<int64_t> points;
    };
    PendingTrackChanges m_pendingTrackChanges;
    int m_trackChangeGroupLevel = 0;
    QString m_importHash;
    std::optional<std::vector<KesaActivitySegmentPtr>> m_bestSegments;
    bool m_trackIsDirty = false;
    bool m_summaryIsDirty = false;
    int64_t m_selectionOrderIndex = kNotSelected;
    std::optional<QStringList> m_importEquipmentIds;
    uint64_t m_importFlags = 0;
    QByteArray m_trackThumbnailPhonePng, m_trackThumbnailPadPng;
    std::optional<platform::Date> m_modifiedDate;
    QString m_regionInfoCountryCode, m_regionInfoDivision, m_regionInfoCity;
    std::optional<double> m_heartrateVariability;
    QByteArray m_compressedRRData;
    std::optional<platform::ValueArray> m_stravaSegmentIds;
};
