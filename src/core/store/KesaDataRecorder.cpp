// Undo and change observation: nobody tells the root that a value was edited; editors, sheets,
// imports and web services simply set properties. The root observes its activities, their weather
// records, the athlete, its own sets and the download states, and reacts to every change in one
// place (observeValueForKeyPath): one undo record with the old value, the activity's summary marked
// for the next save, the group trees refiled, dependent values recomputed and the undo step named.
//
// Every observed key has one row in the tables below; the row's address is the observation's
// context, so a notice is told apart by identity, never by its key text.

#include "src/core/store/KesaData.h"

#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/calculations/KesaTrainingLoad.h"
#include "src/core/model/KesaActivityTrackEditor.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaWeatherData.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/KesaDataAuxiliaryProperties.h"
#include "src/core/store/KesaDataLocations.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/collections/KesaEvents.h"
#include "src/core/store/collections/KesaSegments.h"

#include <array>
#include <iterator>

namespace {

using platform::Value;

// The kinds a typed old or new value must have to count; any other value counts as absent.
enum class Kind { Any, String, Date, Number, Array };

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

struct ActivityKey {
    const char* keyPath;
    const char* context; // the observation context's name, for logs
    Kind kind = Kind::Any;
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
constexpr int kActivityKeyCount = int(std::size(kActivityKeys));
// The weather observations are added after this many activity keys (through "originalLapData").
constexpr int kWeatherKeysAfter = 38;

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

// One context for every athlete key.
const PlainKey kAthleteContext{nullptr, "kKesaDataAthleteChangeContext"};
const char* const kAthleteKeys[] = {"name", "birthDay", "gender", "size", "picture", "syncUsingFitbit",
                                    "lastWithingsTimeStamp", "lastFitbitTimeStamp", "lastRunKeeperTimeStamp"};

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

constexpr platform::ObservingOptions kOldAndNew = platform::ObservingOptionOld | platform::ObservingOptionNew;

template <class T, size_t N> int rowOf(const T (&table)[N], const void* context)
{
    const auto* p = static_cast<const T*>(context);
    return p >= table && p < table + N ? int(p - table) : -1;
}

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

std::optional<QStringList> stringList(const Value& value)
{
    if (!value.isArray()) return std::nullopt;
    QStringList list;
    for (const Value& v : value.toArray()) list.append(v.toString());
    return list;
}

QString key(const char* text)
{
    return QString::fromLatin1(text);
}

// The key texts of a table, made once: every activity of a document is observed under the same
// keys, and copies of one text share its characters.
template <class T, size_t N> std::array<QString, N> keysOf(const T (&table)[N])
{
    std::array<QString, N> keys;
    for (size_t i = 0; i < N; ++i) keys[i] = key(table[i].keyPath);
    return keys;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Starting and stopping

void KesaData::startObservingData()
{
    if (m_observingData || m_isImportContainer) return;
    m_observingData = true;
    for (const ActivityPtr& activity : m_activities) startObservingActivity(*activity);
    startObservingAthlete();
    m_equipment->startObservingData();
    m_activityTypes->startObservingData();
    m_events->startObservingData();
    if (m_segments) m_segments->startObservingData();
    startObservingAdditionalData();
}

void KesaData::stopObservingData()
{
    if (!m_observingData) return;
    for (const ActivityPtr& activity : m_activities) stopObservingActivity(*activity);
    stopObservingAthlete();
    m_equipment->stopObservingData();
    m_activityTypes->stopObservingData();
    m_events->stopObservingData();
    if (m_segments) m_segments->stopObservingData();
    stopObservingAdditionalData();
    m_observingData = false;
}

void KesaData::startObservingActivity(Activity& activity)
{
    if (!m_observingData || activity.kesaData() == this) return;
    activity.setKesaData(this);
    static const auto activityKeys = keysOf(kActivityKeys);
    static const auto weatherKeys = keysOf(kWeatherKeys);
    for (int i = 0; i < kActivityKeyCount; ++i) {
        activity.addObserver(this, activityKeys[size_t(i)], kOldAndNew, &kActivityKeys[i]);
        if (i + 1 == kWeatherKeysAfter && activity.weatherData())
            for (size_t w = 0; w < std::size(kWeatherKeys); ++w)
                activity.weatherData()->addObserver(this, weatherKeys[w], kOldAndNew, &kWeatherKeys[w]);
    }
}

void KesaData::stopObservingActivity(Activity& activity)
{
    // An activity is observed exactly while it points to the root.
    if (!m_observingData || activity.kesaData() != this) return;
    activity.setKesaData(nullptr);
    // The root observes nothing else on them: one pass each instead of one per key.
    activity.removeObserver(this);
    if (activity.weatherData()) activity.weatherData()->removeObserver(this);
}

void KesaData::startObservingAthlete()
{
    if (!m_observingData || !m_athlete) return;
    for (const char* athleteKey : kAthleteKeys) m_athlete->addObserver(this, key(athleteKey), kOldAndNew, &kAthleteContext);
}

void KesaData::stopObservingAthlete()
{
    if (!m_observingData || !m_athlete) return;
    for (const char* athleteKey : kAthleteKeys) m_athlete->removeObserver(this, key(athleteKey), &kAthleteContext);
}

void KesaData::startObservingAdditionalData()
{
    for (const PlainKey& row : kRootKeys) addObserver(this, key(row.keyPath), kOldAndNew, &row);
    if (m_auxiliaryProperties)
        for (const PlainKey& row : kAuxiliaryKeys) m_auxiliaryProperties->addObserver(this, key(row.keyPath), kOldAndNew, &row);
}

void KesaData::stopObservingAdditionalData()
{
    for (const PlainKey& row : kRootKeys) removeObserver(this, key(row.keyPath), &row);
    if (m_auxiliaryProperties)
        for (const PlainKey& row : kAuxiliaryKeys) m_auxiliaryProperties->removeObserver(this, key(row.keyPath), &row);
}

// ---------------------------------------------------------------------------------------------
// The reaction

bool KesaData::isUndoing() const
{
    return m_undoManager && m_undoManager->isUndoing();
}

bool KesaData::isUndoingOrRedoing() const
{
    return m_undoManager && (m_undoManager->isUndoing() || m_undoManager->isRedoing());
}

void KesaData::observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                      const platform::ValueDictionary& change, const void* context)
{
    if (m_undoDisabled) return;
    const char* actionName = nullptr;
    if (const int row = rowOf(kActivityKeys, context); row >= 0) {
        auto* activity = dynamic_cast<Activity*>(object);
        if (!activity) return;
        const ActivityKey& activityKey = kActivityKeys[row];
        if (activityKey.flagBit &&
            change.value(platform::kKeyValueChangeOldKey).toBool() == change.value(platform::kKeyValueChangeNewKey).toBool())
            return; // another bit of the flags changed
        reactToActivityChange(*activity, row, change);
        actionName = activityKey.actionName;
    } else if (const int weatherRow = rowOf(kWeatherKeys, context); weatherRow >= 0) {
        reactToWeatherChange(object, weatherRow, change);
        actionName = "UNDO:Weather";
    } else if (context == &kAthleteContext) {
        if (m_athlete) m_athlete->setIsDirty(true);
    } else if (rowOf(kRootKeys, context) >= 0 || rowOf(kAuxiliaryKeys, context) >= 0) {
        m_isDirty = true;
    } else {
        return; // not ours
    }
    if (actionName) nameUndoAction(key(actionName));
    registerUndoForKeyPath(keyPath, object, change);
}

void KesaData::reactToActivityChange(Activity& activity, int row, const platform::ValueDictionary& change)
{
    const ActivityKey& activityKey = kActivityKeys[row];
    const QString keyPath = key(activityKey.keyPath);
    const Value oldValue = typed(change.value(platform::kKeyValueChangeOldKey), activityKey.kind);
    const Value newValue = typed(change.value(platform::kKeyValueChangeNewKey), activityKey.kind);
    const bool undoing = isUndoing();

    switch (activityKey.reaction) {
    case Reaction::Location:
    case Reaction::Route:
        // Propagation writes other activities; never while undoing, redoing or propagating already.
        if (!m_automaticallySettingLocationsOrRoute && !isUndoingOrRedoing() &&
            AppPreferences::sharedPreferences().applyLocationChangeToOtherActivities() && newValue.isString() &&
            !newValue.toString().isEmpty()) {
            if (activityKey.reaction == Reaction::Location)
                setLocationForActivitiesSimilarTo(activity, oldValue.toString(), newValue.toString());
            else
                setRouteForActivitiesSimilarTo(activity, oldValue.toString(), newValue.toString());
        }
        break;
    case Reaction::Distance:
    case Reaction::Duration: {
        const double duration = activity.duration().value_or(0);
        activity.setAverageSpeed(duration != 0 ? std::optional<double>(activity.distance().value_or(0) / duration)
                                               : std::nullopt);
        break;
    }
    case Reaction::StopDetection:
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

    if (activityKey.refile && (!oldValue.isNull() || !newValue.isNull()))
        m_activityGroups->updateActivity(activity, keyPath, oldValue, newValue);
    if (activityKey.reaction == Reaction::EquipmentIds && (!oldValue.isNull() || !newValue.isNull()))
        m_equipment->takeNoteOfEquipmentChangeForActivity(activity, stringList(oldValue), stringList(newValue));
    if ((activityKey.reaction == Reaction::Duration || activityKey.reaction == Reaction::TrainingIntensity) && !undoing)
        updateTrainingStressLevel(activity);
    // (A division or city without coordinates will place the activity at the city once the region
    // lookups exist; Reaction::RegionCity marks those keys.)
    if (keyPath != QLatin1String("modifiedDate") && !undoing) activity.setModifiedDate(platform::Date::now());
    activity.setSummaryIsDirty(true);
    if (m_customGroupsRecount) m_customGroupsRecount->schedule();
    if (activityKey.reaction == Reaction::Distance)
        m_activityGroups->updateUsageCountersForActivity(activity, oldValue.isNull() ? 0.0 : oldValue.toDouble(),
                                                         std::nullopt);
    else if (activityKey.reaction == Reaction::Duration)
        m_activityGroups->updateUsageCountersForActivity(activity, std::nullopt,
                                                         oldValue.isNull() ? 0.0 : oldValue.toDouble());
}

void KesaData::reactToWeatherChange(platform::Object* weather, int, const platform::ValueDictionary&)
{
    auto* record = dynamic_cast<KesaWeatherData*>(weather);
    auto* activity = record ? dynamic_cast<Activity*>(record->activity()) : nullptr;
    if (!activity) return;
    if (!isUndoing()) activity->setModifiedDate(platform::Date::now());
    activity->setSummaryIsDirty(true);
}

void KesaData::updateTrainingStressLevel(Activity& activity)
{
    if (const auto intensity = activity.trainingIntensity())
        activity.setTrainingStressLevel(
            KesaTrainingLoad::calculateTrainingStressLevelWithTrainingIntensity(activity, *intensity, intensityAssignmentForActivity(activity)));
    else
        activity.setTrainingStressLevel(std::nullopt);
}

void KesaData::updateCustomActivityGroupsAfterDelay()
{
    if (m_activityGroups) m_activityGroups->updateCustomGroupCountersForActivities(m_activities, KesaCustomGroupCounterMode::Recount);
}


// ---------------------------------------------------------------------------------------------
// Undo records

void KesaData::registerUndoForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change)
{
    if (!m_undoManager) return;
    UndoRecord record;
    record.object = object == this ? nullptr : object->shared_from_this();
    record.keyPath = keyPath;
    record.value = change.value(platform::kKeyValueChangeOldKey);
    m_undoManager->registerUndo(this, [this, record] { executeUndo(record); });
}

void KesaData::registerUndoForActivity(const ActivityPtr& activity, const QString& change)
{
    if (!m_undoManager) return;
    UndoRecord record{nullptr, change, Value(platform::ObjectPtr(activity))};
    m_undoManager->registerUndo(this, [this, record] { executeUndo(record); });
}

void KesaData::executeUndo(const UndoRecord& record)
{
    if (!record.object) {
        if (const ActivityPtr activity = record.value.toObject<Activity>()) {
            if (record.keyPath == kKesaDataUndoActivityAddedContext) undoActivityAdditionForActivity(activity);
            else if (record.keyPath == kKesaDataUndoActivityRemovedContext) undoActivityRemovalForActivity(activity);
            else if (record.keyPath == kKesaDataUndoActivityAddedNoStateChangeContext)
                undoActivityAdditionNoStateChangeForActivity(activity);
            else if (record.keyPath == kKesaDataUndoActivityRemovedNoStateChangeContext)
                undoActivityRemovalNoStateChangeForActivity(activity);
            return;
        }
        setValueForKey(record.value, record.keyPath);
        return;
    }
    // Setting the old value is observed like any edit and registers the opposite step.
    platform::Object& object = *record.object;
    if (dynamic_cast<Activity*>(&object) || dynamic_cast<KesaWeatherData*>(&object) ||
        dynamic_cast<KesaAthlete*>(&object) || dynamic_cast<KesaDataAuxiliaryProperties*>(&object))
        object.setValueForKey(record.value, record.keyPath);
}

// ---------------------------------------------------------------------------------------------
// Location and route propagation: a location or route the user types goes to the similar
// activities that have none.

namespace {

// Sets the root's propagation flag for the duration of a scope, so that the changes it makes are
// not propagated further.
class AutomaticSettingScope {
public:
    explicit AutomaticSettingScope(KesaData& data) : m_data(data) { m_data.setAutomaticallySettingLocationsOrRoute(true); }
    ~AutomaticSettingScope() { m_data.setAutomaticallySettingLocationsOrRoute(false); }
    AutomaticSettingScope(const AutomaticSettingScope&) = delete;
    AutomaticSettingScope& operator=(const AutomaticSettingScope&) = delete;

private:
    KesaData& m_data;
};

} // namespace

void KesaData::setLocationForActivitiesSimilarTo(Activity& activity, const QString& /*previousLocation*/,
                                                 const QString& newLocation)
{
    AutomaticSettingScope scope(*this);
    const auto similar = KesaDataLocations(*this).activitiesInProximityOf(activity, false, true);
    for (const KesaDataLocations::ProximityEntry& entry : similar) entry.activity->setLocation(newLocation);
}

void KesaData::setRouteForActivitiesSimilarTo(Activity& activity, const QString& /*previousRoute*/,
                                              const QString& newRoute)
{
    AutomaticSettingScope scope(*this);
    // A snapshot: the changes are observed, and an observer may change the list.
    const std::vector<ActivityPtr> activities = m_activities;
    for (const ActivityPtr& other : activities) {
        if (other.get() == &activity || !other->route().isEmpty()) continue;
        if (other->isActivityWithSameRoute(activity)) other->setRoute(newRoute);
    }
}
