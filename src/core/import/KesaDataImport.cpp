// The collector's side of the hand-over: the activities and log entries readers hand over, and the
// merge into the document. Format detection is in KesaDataImport+Detection.cpp, the reader's value
// in ImportedActivity.cpp.

#include "src/core/import/KesaDataImport.h"

#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/values/Compression.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaWeatherData.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/equipment/KesaEquipment.h"

#include <algorithm>
#include <cmath>

using platform::Date;
using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

// A real the source gave; one that is not finite counts as missing.
std::optional<double> finite(const std::optional<double>& value)
{
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

} // namespace

KesaDataImport::KesaDataImport()
    : m_athlete(KesaAthlete::athleteForImport()), m_equipment(std::make_shared<KesaEquipment>())
{
    m_equipment->setObserveData(false);
}

KesaDataImport::~KesaDataImport() = default;

void KesaDataImport::clear()
{
    m_activities.clear();
    // A program document of an earlier run must not lend its items to the next.
    m_equipment = std::make_shared<KesaEquipment>();
    m_equipment->setObserveData(false);
    m_importResult.reset();
    m_pendingUpdates.clear();
}

void KesaDataImport::updateImportHashes()
{
    for (const ActivityPtr& activity : m_activities) activity->makeImportHash();
}

// ---------------------------------------------------------------------------------------------
// The run's list and parts

const std::shared_ptr<KesaActivityTypes>& KesaDataImport::activityTypes() const
{
    // Runs that are handed the document's types, or never look a type up, need no built-in ones.
    if (!m_activityTypes) {
        m_activityTypes = KesaActivityTypes::builtInTypes();
        m_activityTypes->setObserveData(false);
    }
    return m_activityTypes;
}

void KesaDataImport::setActivityTypes(std::shared_ptr<KesaActivityTypes> types)
{
    if (!BR_ASSERT(types)) return;
    m_activityTypes = std::move(types);
    m_activityTypes->setObserveData(false);
}

void KesaDataImport::removeActivitiesAtIndexes(std::vector<int64_t> indexes)
{
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        if (*it >= 0 && *it < countOfActivities()) m_activities.erase(m_activities.begin() + *it);
}

ActivityPtr KesaDataImport::existingActivityMatchingActivity(const Activity& activity) const
{
    // A snapshot: the list may not change while a candidate's track is loaded.
    const std::vector<ActivityPtr> activities = m_activities;
    for (const ActivityPtr& candidate : activities)
        if (candidate->isSameActivity(activity, false, false)) return candidate;
    return nullptr;
}

void KesaDataImport::addDocumentData(const KesaData& document)
{
    activityTypes()->addUniqueTypesFrom(*document.activityTypes());
    m_equipment->addUniqueItemsFrom(*document.equipment(), nullptr);
    for (const ActivityPtr& activity : document.activities()) {
        // The items of the run that go to every activity of a type (with their parts) go to the
        // document's activities of that type, as for any activity that joins a document.
        QStringList ids = m_equipment->autoAssignableItemIdsMatchingActivityTypeId(activity->activityTypeId());
        if (!ids.isEmpty()) {
            ids.append(m_equipment->findPartsOf(ids));
            activity->setEquipmentIds(ids);
        }
        addActivity(activity);
    }
}

void KesaDataImport::addActivity(const ActivityPtr& activity)
{
    activity->setUndoManager(nullptr);
    activity->setTrackIsDirty(true);
    activity->setSummaryIsDirty(true);
    m_activities.push_back(activity);
}

// ---------------------------------------------------------------------------------------------
// The document the run's activities see

std::shared_ptr<KesaActivityType> KesaDataImport::activityTypeForId(const QString& typeId) const
{
    return activityTypes()->activityTypeForId(typeId);
}

std::shared_ptr<KesaActivityType> KesaDataImport::activityTypeForIdOrName(const QString& idOrName) const
{
    return activityTypes()->activityTypeForIdOrName(idOrName, false);
}

std::shared_ptr<KesaActivityType> KesaDataImport::defaultActivityType() const
{
    // The placeholder (no id) stands for no type.
    const auto type = activityTypes()->defaultActivityType();
    return type && !type->uniqueId().isEmpty() ? type : nullptr;
}

QString KesaDataImport::makeEquipmentListForIds(const QStringList& ids) const
{
    return m_equipment->makeEquipmentListForIds(ids);
}

QStringList KesaDataImport::findPartsOf(const QStringList& ids) const
{
    return m_equipment->findPartsOf(ids);
}

double KesaDataImport::weightForEquipmentWithIds(const QStringList& ids) const
{
    return m_equipment->weightForEquipmentWithIds(ids);
}

bool KesaDataImport::usesPaceForActivityType(const QString& typeId) const
{
    return activityTypes()->usesPaceForActivityType(typeId);
}

int32_t KesaDataImport::intensityAssignmentForActivity(const Activity& activity) const
{
    return activityTypes()->intensityAssignmentForId(activity.activityTypeId());
}

int64_t KesaDataImport::mergeIntoDocument(KesaData& document, bool addEstimatedPower, bool verifyingLogUniqueness)
{
    BR_ASSERT(platform::MainQueue::isMainThread());
    platform::UndoManager* undo = document.undoManager();
    if (undo) undo->beginUndoGrouping();
    for (const ActivityUpdate& update : m_pendingUpdates)
        if (update.existing && update.imported) update.existing->updateActivityUsingDataFromActivity(*update.imported);
    int64_t logEntries = 0;
    if (document.athlete() && !m_athlete->weightHistory().empty())
        logEntries = verifyingLogUniqueness ? document.athlete()->importHistoryItems(m_athlete->weightHistory(), true)
                                            : document.athlete()->importHistoryItemsFromAthlete(*m_athlete);
    if (!m_activities.empty())
        document.addImportedActivities(m_activities, *activityTypes(), *m_equipment, addEstimatedPower);
    if (undo) {
        undo->setActionName(KesaData::undoName(QStringLiteral("UNDO:Activity Import")));
        undo->endUndoGrouping();
    }
    m_pendingUpdates.clear();
    return logEntries;
}

// ---------------------------------------------------------------------------------------------
// What readers hand over

void KesaDataImport::addImportedActivity(ImportedActivity& imported)
{
    // Taken out first: whatever happens below, the reader's next point starts a new activity.
    const ActivityPtr activity = imported.takeTrack();
    if (!activity) return;
    activity->makeImportHash();
    if (existingActivityMatchingActivity(*activity)) return;
    applyImported(imported, *activity);
    if (!imported.splits.empty()) setTrackMarkers(*activity, imported.splits, true);
    if (!imported.stops.empty()) setTrackMarkers(*activity, imported.stops, false);
    if (!imported.heartrates.empty()) setTrackHeartrate(*activity, imported.heartrates);
    // The source's totals replace what the points gave only when above 0.
    const SummaryValues& totals = imported.summary;
    if (totals.duration.value_or(0) > 0) activity->setDuration(*totals.duration);
    if (totals.distance.value_or(0) > 0) activity->setDistance(*totals.distance);
    if (totals.calories.value_or(0) > 0) activity->setCalories(*totals.calories);
    if (!imported.laps.empty()) activity->setOriginalLapData(imported.laps);
    addActivity(activity);
}

ActivityPtr KesaDataImport::addSummaryActivity(std::optional<Date> date, ImportedActivity& imported,
                                               bool ignoringDuration, const std::optional<ValueArray>& overrideLaps)
{
    if (!date) return nullptr;
    SummaryValues& totals = imported.summary;
    const double duration = totals.duration.value_or(0);
    if (!(duration > 0) && !ignoringDuration) return nullptr;
    if (totals.distance.value_or(0) < 0) totals.distance = 0;
    if (totals.calories.value_or(0) < 0) totals.calories = 0;
    const ActivityPtr activity = Activity::activity();
    activity->setDate(date);
    activity->setDistance(totals.distance.value_or(0));
    activity->setRawDistance(totals.distance.value_or(0));
    activity->setDuration(duration);
    // The elapsed time the source states (applyImported) replaces the total duration.
    activity->setRawDuration(duration);
    activity->setCalories(totals.calories.value_or(0));
    applyImported(imported, *activity);
    const ValueArray& laps = overrideLaps ? *overrideLaps : imported.laps;
    if (!laps.empty()) activity->setOriginalLapData(laps);
    if (!existingActivityMatchingActivity(*activity)) addActivity(activity);
    imported.discardPoints();
    return activity;
}

void KesaDataImport::addWholeActivity(const ActivityPtr& activity)
{
    if (activity && !existingActivityMatchingActivity(*activity)) addActivity(activity);
}

void KesaDataImport::addAthleteLogEntry(std::shared_ptr<KesaAthleteWeightHistoryItem> entry)
{
    m_athlete->addNewItem(std::move(entry));
}

void KesaDataImport::applyImported(const ImportedActivity& imported, Activity& activity)
{
    const ImportedActivityInfo& info = imported.info;
    const SummaryValues& values = imported.summary;
    if (info.location) activity.setLocation(*info.location);
    if (info.route) activity.setRoute(*info.route);
    if (info.notes) setImportedNotes(*info.notes, &activity);
    if (info.weatherCondition) activity.weatherData()->setCondition(*info.weatherCondition);
    if (auto v = finite(info.temperature)) activity.weatherData()->setTemperature(*v);
    // The summary values the source states of the whole activity; its totals (duration, distance,
    // calories) are applied by the two ways of adding an activity.
    // Heart rates once came under two spellings each ("avgHR" before "avgHeartrate", "maxHR"
    // before "maxHeartrate"); a reader now fills the one field, and the only source of the second
    // spelling (the pwx workout summary) states no first one, so no value loses to another.
    if (auto v = finite(values.rawDuration)) activity.setRawDuration(*v);
    if (info.intensity) activity.setIntensity(*info.intensity);
    if (values.averageHeartrate) activity.setAverageHeartrate(*values.averageHeartrate);
    if (values.minHeartrate) activity.setMinHeartrate(*values.minHeartrate);
    if (values.maxHeartrate) activity.setMaxHeartrate(*values.maxHeartrate);
    if (values.averageCadence) activity.setAverageCadence(*values.averageCadence);
    if (values.maxCadence) activity.setMaxCadence(*values.maxCadence);
    if (auto v = finite(values.ascent)) activity.setAscent(*v);
    if (auto v = finite(values.descent)) activity.setDescent(*v);
    if (auto v = finite(values.averageSpeed)) activity.setAverageSpeed(*v);
    if (auto v = finite(values.maxSpeed)) activity.setMaxSpeed(*v);
    if (values.averagePower) activity.setAveragePower(*values.averagePower);
    if (values.maxPower) activity.setMaxPower(*values.maxPower);
    if (auto v = finite(values.totalEnergy)) activity.setTotalEnergy(*v);

    if (info.equipmentNames) activity.setImportEquipmentIds(*info.equipmentNames);
    if (info.tag) activity.setTags(QStringList{*info.tag});
    if (info.tagList) activity.setTagList(*info.tagList);
    if (info.startTimestamp && !activity.date()) activity.setDate(info.startTimestamp);
    if (info.timeZoneName) activity.setTimeZoneName(*info.timeZoneName);

    const bool fitSwim = info.fitSport == kKesaFitSportSwimming;
    if (fitSwim || info.isSwimming) {
        // A FIT swim whose sub-sport names a type of its own (open water) takes it when the run
        // knows it.
        const KesaActivityTypePtr named = fitSwim && info.activityType
                                              ? activityTypes()->activityTypeForIdOrName(*info.activityType, false)
                                              : nullptr;
        const QString swimId = named ? named->uniqueId() : activityTypes()->swimmingActivityTypeId();
        if (!swimId.isEmpty()) activity.setActivityTypeId(swimId);
    } else if (info.activityType && m_options.useActivityTypePreset) {
        if (const KesaActivityTypePtr type = activityTypes()->activityTypeForIdOrName(*info.activityType, false))
            activity.setActivityTypeId(type->uniqueId());
    }

    if (!info.rrData.isEmpty()) {
        if (const std::optional<QByteArray> compressed = platform::gzipDeflate(info.rrData))
            activity.setCompressedRRData(*compressed);
    }
    if (info.webSegmentIds) activity.setStravaSegmentIds(*info.webSegmentIds);
    activity.setImportFlags(info.fitSport ? uint64_t(KesaImportFlagFromFITFile) : uint64_t(0));
}

// ---------------------------------------------------------------------------------------------
// Marking steps

void KesaDataImport::setTrackMarkers(Activity& activity, const ImportedMarkers& markers, bool isSplits)
{
    TrackPointVector* track = activity.mutableTrack();
    if (!track || track->empty()) return;
    const TrackPoint* first = activity.activityTrack().firstTrackPointWithValidTimestamp();
    const TrackPoint* last = activity.activityTrack().lastTrackPointWithValidTimestamp();
    if (!first || !last) return;
    const double start = first->timeStamp()->timeIntervalSinceReferenceDate;
    const double end = last->timeStamp()->timeIntervalSinceReferenceDate;
    for (const ImportedMarker& marker : markers) {
        double time = 0;
        if (const Date* date = std::get_if<Date>(&marker)) {
            time = date->timeIntervalSinceReferenceDate;
        } else {
            if (!activity.date()) continue;
            time = activity.date()->timeIntervalSinceReferenceDate + std::get<double>(marker);
        }
        if (!(time >= start && time <= end)) continue;
        // The first point whose time stamp is not earlier than the marker.
        TrackPoint* point = nullptr;
        for (TrackPoint& candidate : *track) {
            const std::optional<Date> stamp = candidate.timeStamp();
            if (stamp && stamp->timeIntervalSinceReferenceDate >= time) {
                point = &candidate;
                break;
            }
        }
        if (!point) continue;
        if (isSplits) {
            point->setIsSplitPoint(true);
            point->setTimeStampOffset(time - point->timeStamp()->timeIntervalSinceReferenceDate);
        } else {
            point->setIsForcedStop(true);
        }
    }
}

void KesaDataImport::setTrackHeartrate(Activity& activity, const std::vector<int64_t>& heartrates)
{
    if (!activity.date()) return;
    TrackPointVector* track = activity.mutableTrack();
    if (!track) return;
    const double start = activity.date()->timeIntervalSinceReferenceDate;
    for (TrackPoint& point : *track) {
        const std::optional<Date> stamp = point.timeStamp();
        // A point without a time stamp has no place in the list: it ends the spreading.
        if (!stamp) break;
        const double seconds = std::trunc(stamp->timeIntervalSinceReferenceDate - start);
        if (!(seconds >= 0) || seconds >= double(heartrates.size())) break;
        point.setHeartrate(heartrates[size_t(seconds)]);
    }
}
