// Every observed key has one row in the tables below; the row's address is the observation's
// context, so a notice is told apart by identity, never by its key text.

#include "src/core/store/KesaDataRecorder.h"

#include "platform/foundation/dispatch/Coalescer.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/calculations/KesaTrainingLoad.h"
#include "src/core/model/KesaActivityTrackEditor.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaWeatherData.h"
#include "src/core/model/TrackPointMarker.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/KesaDataAuxiliaryProperties.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataLocations.h"
#include "src/core/store/KesaDataServices.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/collections/KesaEvents.h"
#include "src/core/store/collections/KesaSegments.h"

#include <array>
#include <iterator>

namespace {

using platform::Value;

// The kinds a typed old or new value must have to count; any other value counts as absent.
enum class Kind { Any, String, Date, Number, Array };

// What a key sets off beyond the marking that reactToActivityChange does for every row. Location,
// Route, Distance and the three data options act in its switch, before the groups are told;
// EquipmentIds and TrainingIntensity act after it, and Duration has work in both places.
enum class Reaction {
    None,
    Location,
    Route,
    Distance,
    Duration,
    EquipmentIds,
    StopDetection,
    ElevationCorrection,
    OriginalLapData,
    TrainingIntensity,
    RegionCity,
};

// A row serves both directions: startObservingActivity hands out its address as the context, and
// observeValueForKeyPath turns that address back into the row to learn what to do. The rows must
// therefore stay at one address while an activity is observed, which a static table ensures.
struct ActivityKey {
    const char* keyPath;
    const char* context; // the observation context's name, for logs
    // Applies to the values that the reactions read; the undo record keeps the old value as it
    // came.
    Kind kind = Kind::Any;
    // Even with this set, the trees hear nothing when both the old and the new value count as
    // absent.
    bool refile = false;            // the group trees are told
    Reaction reaction = Reaction::None;
    const char* actionName = nullptr; // undo action name (a text key)
    bool flagBit = false;           // one bit of the activity's flags: notices without a change are echoes
};

// In the order the observations are added; the weather keys follow "originalLapData".
const ActivityKey kActivityKeys[] = {
    {"activityTypeId", "kKesaDataActivityTypeIdChangeContext", Kind::String, true},
    {"location", "kKesaDataActivityLocationChangeContext", Kind::String, true, Reaction::Location},
    {"route", "kKesaDataActivityRouteChangeContext", Kind::String, true, Reaction::Route},
    {"date", "kKesaDataActivityDateChangeContext", Kind::Date, true},
    {"timeZoneName", "kKesaDataActivityTimeZoneNameChangeContext"},
    {"distance", "kKesaDataActivityDistanceChangeContext", Kind::Number, true, Reaction::Distance},
    {"duration", "kKesaDataActivityDurationChangeContext", Kind::Number, true, Reaction::Duration},
    {"mood", "kKesaDataActivityMoodChangeContext"},
    {"constitution", "kKesaDataActivityConstitutionChangeContext"},
    {"intensity", "kKesaDataActivityIntensityChangeContext"},
    {"equipmentIds", "kKesaDataActivityEquipmentIdsChangeContext", Kind::Array, true, Reaction::EquipmentIds},
    {"notes", "kKesaDataActivityNotesChangeContext"},
    {"tags", "kKesaDataActivityTagsChangeContext", Kind::Array, true},
    {"rawDistance", "kKesaDataActivityRawDistanceChangeContext"},
    {"rawDuration", "kKesaDataActivityRawDurationChangeContext"},
    {"minSpeed", "kKesaDataActivityMinSpeedChangeContext"},
    {"maxSpeed", "kKesaDataActivityMaxSpeedChangeContext"},
    {"averageSpeed", "kKesaDataActivityAverageSpeedChangeContext"},
    {"ascent", "kKesaDataActivityAscentChangeContext"},
    {"descent", "kKesaDataActivityDescentChangeContext"},
    {"averageHeartrate", "kKesaDataActivityAverageHeartrateChangeContext"},
    {"minHeartrate", "kKesaDataActivityMinHeartrateChangeContext"},
    {"maxHeartrate", "kKesaDataActivityMaxHeartrateChangeContext"},
    {"calories", "kKesaDataActivityCaloriesChangeContext"},
    {"averageCadence", "kKesaDataActivityAverageCadenceChangeContext"},
    {"minCadence", "kKesaDataActivityMinCadenceChangeContext"},
    {"maxCadence", "kKesaDataActivityMaxCadenceChangeContext"},
    {"averagePower", "kKesaDataActivityAveragePowerChangeContext"},
    {"minPower", "kKesaDataActivityMinPowerChangeContext"},
    {"maxPower", "kKesaDataActivityMaxPowerChangeContext"},
    {"totalEnergy", "kKesaDataActivityTotalEnergyChangeContext"},
    {"trainingIntensity", "kKesaDataActivityTrainingIntensityChangeContext", Kind::Any, false, Reaction::TrainingIntensity},
    {"trainingStressLevel", "kKesaDataActivityTrainingStressLevelChangeContext"},
    {"trimp", "kKesaDataActivityTrimpChangeContext"},
    {"effectivePower", "kKesaDataActivityEffectivePowerChangeContext"},
    {"editable", "kKesaDataActivityEditableChangeContext"},
    {"rating", "kKesaDataActivityRatingChangeContext", Kind::Number, true},
    {"originalLapData", "kKesaDataActivityOriginalLapDataChangeContext"},
    {"bestSegments", "kKesaDataActivityBestSegmentsChangeContext"},
    {"usesStopDetection", "kKesaDataActivityUsesStopDetectionChangeContext", Kind::Number, false,
     Reaction::StopDetection, "UNDO:Change Stop Detection", true},
    {"usesElevationCorrection", "kKesaDataActivityUsesElevationCorrectionChangeContext", Kind::Number, false,
     Reaction::ElevationCorrection, "UNDO:Change Elevation Smoothing", true},
    {"usesOriginalLapData", "kKesaDataActivityUsesOriginalLapDataChangeContext", Kind::Number, false,
     Reaction::OriginalLapData, "UNDO:Change Data Option", true},
    {"useForBestsHistory", "kKesaDataActivityUseForBestsHistoryChangeContext", Kind::Number, false, Reaction::None,
     nullptr, true},
    {"usesSpeedSensorDataIfAvailable", "kKesaDataActivityUsesSpeedSensorDataChangeContext", Kind::Number, false,
     Reaction::None, nullptr, true},
    {"usesEstimatedPowerInformation", "kKesaDataActivityUsesEstimatedPowerChangeContext", Kind::Number, false,
     Reaction::None, "UNDO:Calculate Power", true},
    {"recordedOnIOSDevice", "kKesaDataActivityRecordedOnIOSDeviceChangeContext", Kind::Number, false, Reaction::None,
     nullptr, true},
    {"modifiedDate", "kKesaDataActivityModifiedDateChangeContext"},
    {"startLocation", "kKesaDataActivityStartLocationChangeContext"},
    {"endLocation", "kKesaDataActivityEndLocationChangeContext"},
    {"regionInfoCountryCode", "kKesaDataActivityRegionInfoCountryCodeChangeContext", Kind::String, true},
    {"regionInfoDivision", "kKesaDataActivityRegionInfoDivisionChangeContext", Kind::String, true, Reaction::RegionCity},
    {"regionInfoCity", "kKesaDataActivityRegionInfoCityChangeContext", Kind::String, true, Reaction::RegionCity},
    {"heartrateVariability", "kKesaDataActivityHeartrateVariabilityChangeContext"},
    {"compressedRRData", "kKesaDataActivityCompressedRRDataChangeContext"},
    {"stravaSegmentIds", "kKesaDataActivityStravaSegmentIdsChangeContext"},
    {"trackFlags", "kKesaDataActivityTrackFlagsChangeContext"},
};
// A row added or removed before "originalLapData" has to be matched in kWeatherKeysAfter: that key
// is the 38th row, index 37. A count beyond the end of the table would leave the weather
// unobserved, since the loop over the rows would not reach it.
constexpr int kActivityKeyCount = int(std::size(kActivityKeys));
// The weather observations are added after this many activity keys (through "originalLapData").
constexpr int kWeatherKeysAfter = 38;

// For keys whose reaction is the same across their whole table. The keyPath is null where one
// context stands for several keys.
struct PlainKey {
    const char* keyPath;
    const char* context;
};

const PlainKey kWeatherKeys[] = {
    {"temperature", "kKesaDataWeatherTemperatureChangeContext"},
    {"condition", "kKesaDataWeatherConditionChangeContext"},
    {"windDirection", "kKesaDataWeatherWindDirectionChangeContext"},
    {"windSpeed", "kKesaDataWeatherWindSpeedChangeContext"},
    {"windGust", "kKesaDataWeatherWindGustChangeContext"},
    {"windAngle", "kKesaDataWeatherWindAngleChangeContext"},
    {"humidity", "kKesaDataWeatherHumidityChangeContext"},
};

// An activity's user markers: the list, followed so that each marker in it is observed, and one
// context for every key of what a marker's label shows (TrackPointMarker::labelKeys).
const PlainKey kMarkerListContext{"markers", "kKesaDataActivityMarkersChangeContext"};
// Which label key changed makes no difference to the reaction; the undo record takes the key from
// the notice itself.
const PlainKey kMarkerContext{nullptr, "kKesaDataTrackPointMarkerChangeContext"};

// One context for every athlete key.
const PlainKey kAthleteContext{nullptr, "kKesaDataAthleteChangeContext"};
// A change to one of these marks the athlete dirty and becomes an undo step that the recorder
// gives no name.
const char* const kAthleteKeys[] = {"name", "birthDay", "gender", "size", "picture", "syncUsingFitbit",
                                    "lastWithingsTimeStamp", "lastFitbitTimeStamp", "lastRunKeeperTimeStamp"};

// Observed on the document itself, so their undo records carry a null object.
const PlainKey kRootKeys[] = {
    {"deletedActivityImportHashes", "kKesaDataDeletedActivityImportHashesChangeContext"},
    {"deletedActivityIdsGlobal", "kKesaDataDeletedActivityIdsGlobalChangeContext"},
    {"deletedActivityIdsLocal", "kKesaDataDeletedActivityIdsLocalChangeContext"},
    {"latestImportActivityIds", "kKesaDataLatestImportActivityIdsChangeContext"},
};

// The fifth state (MapMyFitness) is not observed.
const PlainKey kAuxiliaryKeys[] = {
    {"runKeeperDownloadState", "kKesaDataRunKeeperDownloadStateChangeContext"},
    {"garminConnectDownloadState", "kKesaDataGarminConnectDownloadStateChangeContext"},
    {"suuntoMovescountDownloadState", "kKesaDataSuuntoMovescountDownloadStateChangeContext"},
    {"stravaDownloadState", "kKesaDataStravaDownloadStateChangeContext"},
};

// The old value goes into the undo record and the new one feeds the reactions; the flag rows need
// both to tell a change from an echo.
constexpr platform::ObservingOptions kOldAndNew = platform::ObservingOptionOld | platform::ObservingOptionNew;

// Gives the index of the row that the context points to: the third row yields 2, a context from
// another table yields -1. That lets the caller ask one table after the other.
template <class T, size_t N> int rowOf(const T (&table)[N], const void* context)
{
    const auto* p = static_cast<const T*>(context);
    return p >= table && p < table + N ? int(p - table) : -1;
}

// A value of the wrong kind becomes null instead of being converted: a number arriving for
// "location" counts as absent and is not propagated to other activities.
Value typed(const Value& value, Kind kind)
{
    switch (kind) {
    case Kind::Any: return value;
    case Kind::String: return value.isString() ? value : Value();
    case Kind::Date: return value.isDate() ? value : Value();
    case Kind::Number: return value.isNumber() ? value : Value();
    case Kind::Array: return value.isArray() ? value : Value();
    }
    return Value();
}

// Keeps absent and empty apart: a value that is not an array gives nullopt, while an empty array
// gives an empty list.
std::optional<QStringList> stringList(const Value& value)
{
    if (!value.isArray()) return std::nullopt;
    QStringList list;
    for (const Value& v : value.toArray()) list.append(v.toString());
    return list;
}

// Builds a new string on each call, which is why the keys observed on every activity come from
// keysOf instead. Latin-1 is enough for the plain ASCII texts in the tables.
QString key(const char* text)
{
    return QString::fromLatin1(text);
}

// The key texts of a table, made once: every activity of a document is observed under the same
// keys, and copies of one text share its characters.
template <class T, size_t N> std::array<QString, N> keysOf(const T (&table)[N])
{
    // Position i belongs to row i; startObservingActivity relies on this when it pairs a text with
    // the address of a row.
    std::array<QString, N> keys;
    for (size_t i = 0; i < N; ++i) keys[i] = key(table[i].keyPath);
    return keys;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Making and going

KesaDataRecorder::KesaDataRecorder(KesaData& document, KesaDataRecorderHost& host) : m_document(document), m_host(host)
{
    // An import container gets no recount, hence the null tests wherever m_customGroupsRecount is
    // used. The closure holds a bare pointer to the recorder, which is sound because the recorder
    // owns the coalescer.
    if (!host.isImportContainer())
        m_customGroupsRecount = std::make_unique<platform::Coalescer>(kCustomGroupsRecountDelay, [this] {
            // Asked when the recount runs, not when it was scheduled, because the groups are
            // looked up afresh and may be absent by then.
            if (!m_document.activityGroups()) return;
            m_document.activityGroups()->updateCustomGroupCountersForActivities(m_document.activities(),
                                                                                KesaCustomGroupCounterMode::Recount);
            // Long after the step that changed them: the sidebars draw the new counts.
            platform::NotificationCenter::defaultCenter().post(kKesaDataDidRecountCustomGroupsNotificationName,
                                                               &m_document);
        });
}

// Defined in this file because destroying the owned Coalescer needs its complete type, which is
// included here.
KesaDataRecorder::~KesaDataRecorder() = default;

bool KesaDataRecorder::isCustomGroupsRecountPending() const
{
    return m_customGroupsRecount && m_customGroupsRecount->isScheduled();
}

// ---------------------------------------------------------------------------------------------
// Starting and stopping

void KesaDataRecorder::startObservingData()
{
    // A second call adds no second set of observers. An import container is not observed at all,
    // so filling it causes no reactions and no undo steps.
    if (m_observingData || m_host.isImportContainer()) return;
    // Set before the loop, because startObservingActivity and startObservingAthlete return at once
    // while it is false.
    m_observingData = true;
    for (const ActivityPtr& activity : m_document.activities()) startObservingActivity(*activity);
    startObservingAthlete();
    m_document.equipment()->startObservingData();
    m_document.activityTypes()->startObservingData();
    m_document.events()->startObservingData();
    // A document may lack segments. Equipment, activity types and events are used without a test
    // and must exist before observing starts.
    if (m_document.segments()) m_document.segments()->startObservingData();
    startObservingAdditionalData();
}

void KesaDataRecorder::stopObservingData()
{
    if (!m_observingData) return;
    // Reaches the activities the document holds now. One that leaves the list earlier has to go
    // through stopObservingActivity at that time, or it keeps its observers.
    for (const ActivityPtr& activity : m_document.activities()) stopObservingActivity(*activity);
    stopObservingAthlete();
    m_document.equipment()->stopObservingData();
    m_document.activityTypes()->stopObservingData();
    m_document.events()->stopObservingData();
    if (m_document.segments()) m_document.segments()->stopObservingData();
    stopObservingAdditionalData();
    // Cleared last, since the stop methods for activities and the athlete do nothing once it is
    // false.
    m_observingData = false;
}

void KesaDataRecorder::startObservingActivity(Activity& activity)
{
    // The pointer to the document's services doubles as the mark of an observed activity, so a
    // repeated call adds nothing. An activity that joins before observing starts is picked up by
    // the loop in startObservingData.
    if (!m_observingData || activity.kesaData() == &m_document.documentServices()) return;
    activity.setKesaData(&m_document.documentServices());
    // Filled when the first activity is observed and reused afterwards: for 1000 activities the 56
    // key texts are made once instead of 56,000 times.
    static const auto activityKeys = keysOf(kActivityKeys);
    static const auto weatherKeys = keysOf(kWeatherKeys);
    for (int i = 0; i < kActivityKeyCount; ++i) {
        activity.addObserver(this, activityKeys[size_t(i)], kOldAndNew, &kActivityKeys[i]);
        // These notices come from the weather record and not from the activity;
        // reactToWeatherChange finds the way back.
        if (i + 1 == kWeatherKeysAfter && activity.weatherData())
            for (size_t w = 0; w < std::size(kWeatherKeys); ++w)
                activity.weatherData()->addObserver(this, weatherKeys[w], kOldAndNew, &kWeatherKeys[w]);
    }
    activity.addObserver(this, key(kMarkerListContext.keyPath), kOldAndNew, &kMarkerListContext);
    // Markers already in the list cause no list notice, so they are taken up here; later arrivals
    // come through followMarkerList.
    for (const TrackPointMarkerPtr& marker : activity.markers()) startObservingMarker(*marker);
}

void KesaDataRecorder::stopObservingActivity(Activity& activity)
{
    // An activity is observed exactly while it points to the root.
    if (!m_observingData || activity.kesaData() != &m_document.documentServices()) return;
    // Takes away the mark that startObservingActivity tests, so the activity can be observed again
    // later.
    activity.setKesaData(nullptr);
    // The recorder observes nothing else on them: one pass each instead of one per key.
    activity.removeObserver(this);
    if (activity.weatherData()) activity.weatherData()->removeObserver(this);
    for (const TrackPointMarkerPtr& marker : activity.markers()) marker->removeObserver(this);
}

// A marker property outside labelKeys() changes without an undo step and without marking the
// summary from here.
void KesaDataRecorder::startObservingMarker(TrackPointMarker& marker)
{
    for (const QString& labelKey : TrackPointMarker::labelKeys())
        marker.addObserver(this, labelKey, kOldAndNew, &kMarkerContext);
}

// Markers that joined an observed activity's list are observed, those that left it no longer.
void KesaDataRecorder::followMarkerList(const platform::ValueDictionary& change)
{
    // Old entries are released before new ones are taken up, because a marker can be in both
    // arrays. When [a, b] becomes [b, c], b is released and then observed again; the other way
    // round it would end up unobserved.
    for (const Value& gone : change.value(platform::kKeyValueChangeOldKey).toArray())
        if (const auto marker = gone.toObject<TrackPointMarker>()) marker->removeObserver(this);
    for (const Value& added : change.value(platform::kKeyValueChangeNewKey).toArray())
        if (const auto marker = added.toObject<TrackPointMarker>()) startObservingMarker(*marker);
}

Activity* KesaDataRecorder::activityOfMarker(const platform::Object* marker) const
{
    // Compares addresses through every activity's markers until one matches, so the cost grows
    // with all markers of the document. Null means that no activity in the list holds the marker.
    for (const ActivityPtr& activity : m_document.activities())
        for (const TrackPointMarkerPtr& held : activity->markers())
            if (held.get() == marker) return activity.get();
    return nullptr;
}

void KesaDataRecorder::startObservingAthlete()
{
    KesaAthlete* athlete = m_document.athlete().get();
    if (!m_observingData || !athlete) return;
    for (const char* athleteKey : kAthleteKeys) athlete->addObserver(this, key(athleteKey), kOldAndNew, &kAthleteContext);
}

void KesaDataRecorder::stopObservingAthlete()
{
    // Works on the athlete the document has now, so it must run before the athlete is replaced;
    // afterwards the former one would keep its observers.
    KesaAthlete* athlete = m_document.athlete().get();
    if (!m_observingData || !athlete) return;
    for (const char* athleteKey : kAthleteKeys) athlete->removeObserver(this, key(athleteKey), &kAthleteContext);
}

void KesaDataRecorder::startObservingAdditionalData()
{
    // The row is bound by reference so that its address lies in the table. With a copy as loop
    // variable the context would match no row, and the notices would be dropped as foreign.
    for (const PlainKey& row : kRootKeys) m_document.addObserver(this, key(row.keyPath), kOldAndNew, &row);
    if (const auto& auxiliary = m_document.auxiliaryProperties())
        for (const PlainKey& row : kAuxiliaryKeys) auxiliary->addObserver(this, key(row.keyPath), kOldAndNew, &row);
}

void KesaDataRecorder::stopObservingAdditionalData()
{
    // Key and context have to be the same pair that startObservingAdditionalData registered.
    for (const PlainKey& row : kRootKeys) m_document.removeObserver(this, key(row.keyPath), &row);
    if (const auto& auxiliary = m_document.auxiliaryProperties())
        for (const PlainKey& row : kAuxiliaryKeys) auxiliary->removeObserver(this, key(row.keyPath), &row);
}

// ---------------------------------------------------------------------------------------------
// The reaction

QString KesaDataRecorder::undoNameForActivityKey(const QString& keyPath)
{
    // Compares by text, since the caller has a key and no context. A row without an action name,
    // such as "distance", gives an empty string just like an unknown key.
    for (const ActivityKey& row : kActivityKeys)
        if (row.actionName && keyPath == QLatin1String(row.keyPath)) return KesaData::undoName(key(row.actionName));
    return {};
}

bool KesaDataRecorder::isUndoing() const
{
    const platform::UndoManager* undo = m_document.undoManager();
    // False during a redo, which therefore stamps the modified date and recomputes the stress
    // level as a fresh edit does.
    return undo && undo->isUndoing();
}

bool KesaDataRecorder::isUndoingOrRedoing() const
{
    const platform::UndoManager* undo = m_document.undoManager();
    // The wider test serves propagation: every activity that propagation changed has a record of
    // its own, so undo and redo bring each one back without propagating again.
    return undo && (undo->isUndoing() || undo->isRedoing());
}

void KesaDataRecorder::observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                              const platform::ValueDictionary& change, const void* context)
{
    // Comes before the test of m_undoDisabled: a marker added while undo is off must still be
    // observed, or its later edits would go unnoticed.
    if (context == &kMarkerListContext) {
        // Adding and removing markers are their editor's undo steps; here only who is observed.
        followMarkerList(change);
        return;
    }
    // Drops the whole notice and not just the undo record: no dirty mark, modified date, group
    // update or recount follows from a change made in this state.
    if (m_undoDisabled) return;
    const char* actionName = nullptr;
    if (const int row = rowOf(kActivityKeys, context); row >= 0) {
        auto* activity = dynamic_cast<Activity*>(object);
        if (!activity) return;
        const ActivityKey& activityKey = kActivityKeys[row];
        // Without this test an echo for "usesStopDetection" would run the track editor again and
        // register an undo step that changes nothing.
        if (activityKey.flagBit &&
            change.value(platform::kKeyValueChangeOldKey).toBool() == change.value(platform::kKeyValueChangeNewKey).toBool())
            return; // another bit of the flags changed
        // Runs before the key's own undo record is made, so observed values written by the
        // reaction, such as the average speed, are recorded ahead of it.
        reactToActivityChange(*activity, row, change);
        actionName = activityKey.actionName;
    } else if (rowOf(kWeatherKeys, context) >= 0) {
        reactToWeatherChange(object);
        actionName = "UNDO:Weather";
    } else if (context == &kMarkerContext) {
        // A marker is stored with its activity's summary.
        Activity* activity = activityOfMarker(object);
        // A marker held by none of the document's activities has no summary to mark and gets no
        // undo step.
        if (!activity) return;
        activity->setSummaryIsDirty(true);
        actionName = "UNDO:Change Marker";
    } else if (context == &kAthleteContext) {
        if (KesaAthlete* athlete = m_document.athlete().get()) athlete->setIsDirty(true);
    } else if (rowOf(kRootKeys, context) >= 0 || rowOf(kAuxiliaryKeys, context) >= 0) {
        m_host.markRootDirty();
    } else {
        // Leaves before the registration below, so a foreign context creates no undo step.
        return; // not ours
    }
    // Recorded first: an edit outside any group opens the turn's group as it registers, and a name
    // given before that would go to the step before it.
    registerUndoForKeyPath(keyPath, object, change);
    // Keys without an action name leave the step's name as it is.
    if (actionName) m_document.nameUndoAction(key(actionName));
}

void KesaDataRecorder::reactToActivityChange(Activity& activity, int row, const platform::ValueDictionary& change)
{
    const ActivityKey& activityKey = kActivityKeys[row];
    // Also used to recognise "modifiedDate" further down. That key is observed itself, so stamping
    // the date in answer to its own change would call this method again without end.
    const QString keyPath = key(activityKey.keyPath);
    const Value oldValue = typed(change.value(platform::kKeyValueChangeOldKey), activityKey.kind);
    const Value newValue = typed(change.value(platform::kKeyValueChangeNewKey), activityKey.kind);
    const bool undoing = isUndoing();
    ActivityGroups& groups = *m_document.activityGroups();

    switch (activityKey.reaction) {
    // The new text must not be empty, so clearing a location or route stays with this one
    // activity.
    case Reaction::Location:
    case Reaction::Route:
        // Propagation writes other activities; never while undoing, redoing or propagating already.
        if (!m_automaticallySettingLocationsOrRoute && !isUndoingOrRedoing() &&
            AppPreferences::sharedPreferences().applyLocationChangeToOtherActivities() && newValue.isString() &&
            !newValue.toString().isEmpty()) {
            // What propagation changes is not propagated further.
            m_automaticallySettingLocationsOrRoute = true;
            if (activityKey.reaction == Reaction::Location)
                KesaDataLocations(m_document).setLocationForActivitiesSimilarTo(activity, newValue.toString());
            else
                KesaDataLocations(m_document).setRouteForActivitiesSimilarTo(activity, newValue.toString());
            // Reset by hand: a return added between setting and clearing the flag would leave
            // propagation switched off from then on.
            m_automaticallySettingLocationsOrRoute = false;
        }
        break;
    case Reaction::Distance:
    case Reaction::Duration: {
        // A missing distance counts as 0, and a missing or zero duration gives no average speed,
        // which avoids a division by zero. Distance 12 with duration 4 gives 3.
        const double duration = activity.duration().value_or(0);
        activity.setAverageSpeed(duration != 0 ? std::optional<double>(activity.distance().value_or(0) / duration)
                                               : std::nullopt);
        break;
    }
    case Reaction::StopDetection:
        // The flag has already changed when the notice arrives; the editor brings the activity
        // into line with the new value. This runs during undo too, because undoing sets the flag
        // back through the same key.
        KesaActivityTrackEditor(activity, &KesaDataCalculations::shared()).updateWithStopDetection(newValue.toBool());
        break;
    case Reaction::ElevationCorrection:
        KesaActivityTrackEditor(activity, &KesaDataCalculations::shared())
            .updateWithElevationCorrection(newValue.toBool());
        break;
    case Reaction::OriginalLapData:
        KesaActivityTrackEditor(activity, &KesaDataCalculations::shared()).updateWithOriginalLapData(newValue.toBool());
        break;
    case Reaction::EquipmentIds:
    case Reaction::TrainingIntensity:
    case Reaction::RegionCity:
    case Reaction::None:
        break;
    }

    // Both values are handed over because the activity itself already holds the new one. A
    // location going from null to "Lake" is refiled; null on both sides is not.
    if (activityKey.refile && (!oldValue.isNull() || !newValue.isNull()))
        groups.updateActivity(activity, keyPath, oldValue, newValue);
    // Both lists go over whole, for instance ["a"] and ["a", "b"]; what was added or removed is
    // not worked out here.
    if (activityKey.reaction == Reaction::EquipmentIds && (!oldValue.isNull() || !newValue.isNull()))
        m_document.equipment()->takeNoteOfEquipmentChangeForActivity(activity, stringList(oldValue), stringList(newValue));
    // Duration and intensity both enter into the stress level. Undo skips this step because the
    // earlier recomputation changed an observed key, and that key's own record restores the former
    // value.
    if ((activityKey.reaction == Reaction::Duration || activityKey.reaction == Reaction::TrainingIntensity) && !undoing)
        updateTrainingStressLevel(activity);
    // (A division or city without coordinates will place the activity at the city once the region
    // lookups exist; Reaction::RegionCity marks those keys.)
    if (keyPath != QLatin1String("modifiedDate") && !undoing) activity.setModifiedDate(platform::Date::now());
    // Marked during undo as well, since the stored summary is out of date then too.
    activity.setSummaryIsDirty(true);
    if (m_customGroupsRecount) m_customGroupsRecount->schedule();
    // The measure that did not change is passed as nullopt. A distance going from 5 to 8 passes 5
    // as the old value, and one going from absent to 8 passes 0.
    if (activityKey.reaction == Reaction::Distance)
        groups.updateUsageCountersForActivity(activity, oldValue.isNull() ? 0.0 : oldValue.toDouble(), std::nullopt);
    else if (activityKey.reaction == Reaction::Duration)
        groups.updateUsageCountersForActivity(activity, std::nullopt, oldValue.isNull() ? 0.0 : oldValue.toDouble());
}

void KesaDataRecorder::reactToWeatherChange(platform::Object* weather)
{
    auto* record = dynamic_cast<KesaWeatherData*>(weather);
    auto* activity = record ? dynamic_cast<Activity*>(record->activity()) : nullptr;
    // A weather record that leads back to no activity has nothing to stamp or mark.
    if (!activity) return;
    // While undoing, the former date returns through the record of "modifiedDate"; a new stamp
    // would get in its way.
    if (!isUndoing()) activity->setModifiedDate(platform::Date::now());
    activity->setSummaryIsDirty(true);
}

void KesaDataRecorder::updateTrainingStressLevel(Activity& activity)
{
    // Without an intensity the level is cleared, so no value from a former intensity remains. The
    // setter causes a notice for "trainingStressLevel", whose row has no reaction, so the chain
    // ends there.
    if (const auto intensity = activity.trainingIntensity())
        activity.setTrainingStressLevel(KesaTrainingLoad::calculateTrainingStressLevelWithTrainingIntensity(
            activity, *intensity, m_document.documentServices().intensityAssignmentForActivity(activity)));
    else
        activity.setTrainingStressLevel(std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Undo records: registered with the root as target, so that the root's going takes them away.

void KesaDataRecorder::registerUndoForKeyPath(const QString& keyPath, platform::Object* object,
                                              const platform::ValueDictionary& change)
{
    platform::UndoManager* undo = m_document.undoManager();
    // Without an undo manager the reactions and dirty marks have still been made; just the record
    // is left out.
    if (!undo) return;
    UndoRecord record;
    // Null stands for the document, because a shared pointer in its own undo manager would keep it
    // alive. Other objects are held by shared pointer, so a step can still write to them after
    // they have left the document.
    record.object = object == &m_document ? nullptr : object->shared_from_this();
    record.keyPath = keyPath;
    record.value = change.value(platform::kKeyValueChangeOldKey);
    // The closure owns a copy of the record but points to the recorder without owning it, so the
    // recorder must live as long as the registered steps.
    undo->registerUndo(&m_document, [this, record] { executeUndo(record); });
}

void KesaDataRecorder::registerUndoForActivity(const ActivityPtr& activity, const QString& change)
{
    platform::UndoManager* undo = m_document.undoManager();
    if (!undo) return;
    // Has a null object like a record for the document itself; the activity as its value tells the
    // two apart. The change must be one of the four context names that executeUndo compares, as
    // another name would do nothing when undone.
    UndoRecord record{nullptr, change, Value(platform::ObjectPtr(activity))};
    undo->registerUndo(&m_document, [this, record] { executeUndo(record); });
}

void KesaDataRecorder::executeUndo(const UndoRecord& record)
{
    if (!record.object) {
        // An activity as value means that a whole activity was added or removed, and the host
        // carries out the reverse. A root key must therefore not have an activity as its value, or
        // its record would be taken for such a step.
        if (const ActivityPtr activity = record.value.toObject<Activity>()) {
            if (record.keyPath == kKesaDataUndoActivityAddedContext) m_host.undoActivityAdditionForActivity(activity);
            else if (record.keyPath == kKesaDataUndoActivityRemovedContext) m_host.undoActivityRemovalForActivity(activity);
            else if (record.keyPath == kKesaDataUndoActivityAddedNoStateChangeContext)
                m_host.undoActivityAdditionNoStateChangeForActivity(activity);
            else if (record.keyPath == kKesaDataUndoActivityRemovedNoStateChangeContext)
                m_host.undoActivityRemovalNoStateChangeForActivity(activity);
            return;
        }
        m_document.setValueForKey(record.value, record.keyPath);
        return;
    }
    // Setting the old value is observed like any edit and registers the opposite step.
    platform::Object& object = *record.object;
    // Covers the classes observed besides the document. A newly observed class has to be added
    // here, or its changes would be registered as steps that do nothing when undone.
    if (dynamic_cast<Activity*>(&object) || dynamic_cast<KesaWeatherData*>(&object) ||
        dynamic_cast<KesaAthlete*>(&object) || dynamic_cast<KesaDataAuxiliaryProperties*>(&object) ||
        dynamic_cast<TrackPointMarker*>(&object))
        object.setValueForKey(record.value, record.keyPath);
}
