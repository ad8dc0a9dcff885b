// The collector's shared operations: the pending summary of the activity being read, building an
// activity from track points, and the two ways an activity is finished. Format detection is in
// KesaDataImport+Detection.cpp.

#include "src/core/import/KesaDataImport.h"

#include "platform/foundation/ArchiveTypes.h"
#include "platform/foundation/Compression.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/UndoManager.h"
#include "src/core/import/KesaDataImportKeys.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaWeatherData.h"
#include "src/core/store/KesaActivityTypes.h"

#include <cmath>

using platform::Date;
using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

// A number member; any other kind counts as missing.
std::optional<double> numberFor(const ValueDictionary& info, const QString& key)
{
    const Value& value = info.value(key);
    if (!value.isNumber()) return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

// Whole numbers (heart rates, cadences, powers) from a number member, rounded; values far outside
// any measure count as missing rather than overflow.
std::optional<int64_t> integerFor(const ValueDictionary& info, const QString& key)
{
    const Value& value = info.value(key);
    if (value.isInt() || value.isBool()) return value.toInt();
    const std::optional<double> number = numberFor(info, key);
    if (!number || std::fabs(*number) > 1e15) return std::nullopt;
    return int64_t(std::llround(*number));
}

std::optional<QString> textFor(const ValueDictionary& info, const QString& key)
{
    const Value& value = info.value(key);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

// The first present key of the two.
std::optional<int64_t> integerFor(const ValueDictionary& info, const QString& key, const QString& fallback)
{
    if (info.contains(key)) {
        if (auto v = integerFor(info, key)) return v;
    }
    return integerFor(info, fallback);
}

} // namespace

KesaDataImport::KesaDataImport()
    : KesaData(ForImport{})
{
    resetTCXStoredProperties();
}

KesaDataImport::~KesaDataImport() = default;

void KesaDataImport::clear()
{
    KesaData::clear();
    m_importResult.reset();
    m_pendingUpdates.clear();
    m_currentImportActivity.reset();
    resetTCXStoredProperties();
}

void KesaDataImport::updateImportHashes()
{
    for (const ActivityPtr& activity : activities()) activity->makeImportHash();
}

int64_t KesaDataImport::mergeIntoDocument(KesaData& document, bool addEstimatedPower)
{
    BR_ASSERT(platform::MainQueue::isMainThread());
    platform::UndoManager* undo = document.undoManager();
    if (undo) undo->beginUndoGrouping();
    for (const ActivityUpdate& update : m_pendingUpdates)
        if (update.existing && update.imported) update.existing->updateActivityUsingDataFromActivity(*update.imported);
    int64_t logEntries = 0;
    if (document.athleteObject() && !athleteObject()->weightHistory().empty())
        logEntries = document.athleteObject()->importHistoryItemsFromAthlete(*athleteObject());
    if (!activities().empty()) document.addKesaData(*this, addEstimatedPower);
    if (undo) {
        undo->setActionName(KesaData::undoName(QStringLiteral("UNDO:Activity Import")));
        undo->endUndoGrouping();
    }
    m_pendingUpdates.clear();
    return logEntries;
}

void KesaDataImport::resetTCXStoredProperties()
{
    m_TCXTotalTimeSeconds = 0;
    m_TCXDistanceMeters = 0;
    m_TCXCalories = 0;
    m_TCXLapData = ValueArray();
    m_TCXLapDistanceLast = 0;
    m_TCXLapDistanceStart = 0;
    m_TCXLapDataHasSwimLengths = false;
    m_TCXSwimInterval = 0;
    m_suunto.movescount2LapInfo.reset();
    m_suunto.movescount2DateTimeString = QString();
}

// ---------------------------------------------------------------------------------------------
// Building an activity from track points

void KesaDataImport::createCurrentImportActivity()
{
    if (!m_currentImportActivity) m_currentImportActivity = Activity::activity();
}

bool KesaDataImport::importTrackPointWithTimestamp(const TrackPointValues& point)
{
    createCurrentImportActivity();
    return m_currentImportActivity->addTrackPointWithTimestamp(point);
}

bool KesaDataImport::importTrackPointWithGPSData(const QString& gpsTimeStamp, std::optional<Date> offsetRelativeTo,
                                                 const TrackPointValues& point)
{
    createCurrentImportActivity();
    return m_currentImportActivity->addTrackPointWithGPSData(gpsTimeStamp, offsetRelativeTo, point);
}

void KesaDataImport::updateCurrentTrackpointWithVerticalOscillation(double verticalOscillation, double stanceTime,
                                                                    int64_t leftRightBalance)
{
    // NaN counts as missing too: a comparison with it is false.
    const bool hasOscillation = verticalOscillation >= 0;
    const bool hasStanceTime = stanceTime >= 0;
    const bool hasBalance = leftRightBalance != kMissingLeftRightBalance;
    if (!hasOscillation && !hasStanceTime && !hasBalance) return;
    if (!m_currentImportActivity) return;
    TrackPointVector* track = m_currentImportActivity->mutableTrack();
    if (!track || track->empty()) return;
    TrackPoint& last = track->back();
    if (hasOscillation) last.setVerticalOscillation(verticalOscillation);
    if (hasStanceTime) last.setStanceTime(stanceTime);
    if (hasBalance) last.setLeftRightBalance(double(leftRightBalance));
}

Value KesaDataImport::notesValue(const QString& text)
{
    return Value(std::make_shared<platform::AttributedString>(text));
}

void KesaDataImport::addNotesToImportedActivity(const QString& notes, Activity* activity)
{
    if (!activity) return;
    activity->setNotes(notesValue(notes));
}

// ---------------------------------------------------------------------------------------------
// Finishing an activity

void KesaDataImport::addImportedActivityWithSplits(const ValueArray& splits, const ValueArray& stops,
                                                   const std::optional<ValueDictionary>& info,
                                                   const std::vector<int64_t>& heartrates)
{
    if (!m_currentImportActivity) return;
    // Taken out first: whatever happens below, the next reader starts a new activity.
    const ActivityPtr activity = m_currentImportActivity;
    activity->makeImportHash();
    if (existingActivityMatchingActivity(*activity, false)) {
        m_currentImportActivity.reset();
        return;
    }
    if (info) setActivityInfo(*info, *activity);
    if (!splits.empty()) setTrackMarkers(splits, true, false);
    if (!stops.empty()) setTrackMarkers(stops, false, true);
    if (!heartrates.empty()) setTrackHeartrate(heartrates);
    if (m_TCXTotalTimeSeconds > 0) activity->setDuration(m_TCXTotalTimeSeconds);
    if (m_TCXDistanceMeters > 0) activity->setDistance(m_TCXDistanceMeters);
    if (m_TCXCalories > 0) activity->setCalories(m_TCXCalories);
    if (!m_TCXLapData.empty()) activity->setOriginalLapData(m_TCXLapData);
    addActivity(activity);
    m_currentImportActivity.reset();
}

ActivityPtr KesaDataImport::addTrackDataLessActivityForDate(std::optional<Date> date,
                                                            const std::optional<ValueDictionary>& info,
                                                            bool ignoringDuration,
                                                            const std::optional<ValueArray>& overrideOriginalLapData)
{
    if (!date) return nullptr;
    if (!(m_TCXTotalTimeSeconds > 0) && !ignoringDuration) return nullptr;
    if (m_TCXDistanceMeters < 0) m_TCXDistanceMeters = 0;
    if (m_TCXCalories < 0) m_TCXCalories = 0;
    const ActivityPtr activity = Activity::activity();
    activity->setDate(date);
    activity->setDistance(m_TCXDistanceMeters);
    activity->setRawDistance(m_TCXDistanceMeters);
    activity->setDuration(m_TCXTotalTimeSeconds);
    activity->setRawDuration(m_TCXTotalTimeSeconds);
    activity->setCalories(m_TCXCalories);
    if (info) setActivityInfo(*info, *activity);
    const ValueArray& laps = overrideOriginalLapData ? *overrideOriginalLapData : m_TCXLapData;
    if (!laps.empty()) activity->setOriginalLapData(laps);
    if (!existingActivityMatchingActivity(*activity, false)) addActivity(activity);
    m_currentImportActivity.reset();
    return activity;
}

void KesaDataImport::setActivityInfo(const ValueDictionary& info, Activity& activity)
{
    if (auto v = textFor(info, kKesaImportInfoLocationKey)) activity.setLocation(*v);
    if (auto v = textFor(info, kKesaImportInfoRouteKey)) activity.setRoute(*v);
    if (auto v = textFor(info, kKesaImportInfoNotesKey)) addNotesToImportedActivity(*v, &activity);
    if (auto v = textFor(info, kKesaImportInfoWeatherKey)) activity.weatherData()->setCondition(*v);
    if (auto v = numberFor(info, kKesaImportInfoTemperatureKey)) activity.weatherData()->setTemperature(*v);
    if (auto v = numberFor(info, kKesaDataImportActivityInfoTotalDurationKey)) activity.setRawDuration(*v);
    if (auto v = textFor(info, kKesaImportInfoIntensityKey)) activity.setIntensity(*v);
    if (auto v = integerFor(info, kKesaImportInfoAvgHRKey, kKesaImportInfoAvgHeartrateKey)) activity.setAverageHeartrate(*v);
    if (auto v = integerFor(info, kKesaImportInfoMinHRKey)) activity.setMinHeartrate(*v);
    if (auto v = integerFor(info, kKesaImportInfoMaxHRKey, kKesaImportInfoMaxHeartrateKey)) activity.setMaxHeartrate(*v);
    if (auto v = integerFor(info, kKesaImportInfoAvgCadKey)) activity.setAverageCadence(*v);
    if (auto v = integerFor(info, kKesaImportInfoMaxCadKey)) activity.setMaxCadence(*v);
    if (auto v = numberFor(info, kKesaImportInfoAscentKey)) activity.setAscent(*v);
    if (auto v = numberFor(info, kKesaImportInfoDescentKey)) activity.setDescent(*v);
    if (auto v = numberFor(info, kKesaImportInfoAvgSpeedKey)) activity.setAverageSpeed(*v);
    if (auto v = numberFor(info, kKesaImportInfoMaxSpeedKey)) activity.setMaxSpeed(*v);
    if (auto v = integerFor(info, kKesaImportInfoAvgPowerKey)) activity.setAveragePower(*v);
    if (auto v = integerFor(info, kKesaImportInfoMaxPowerKey)) activity.setMaxPower(*v);
    if (auto v = numberFor(info, kKesaImportInfoEnergyKey)) activity.setTotalEnergy(*v);

    const Value& names = info.value(kKesaImportInfoEquipmentNamesKey);
    if (names.isArray()) {
        QStringList list;
        for (const Value& name : names.toArray())
            if (name.isString()) list.append(name.toString());
        activity.setImportEquipmentIds(list);
    } else if (auto v = textFor(info, kKesaImportInfoEquipmentKey)) {
        activity.setImportEquipmentIds(QStringList{*v});
    }
    if (auto v = textFor(info, kKesaImportInfoTagKey)) activity.setTags(QStringList{*v});
    if (auto v = textFor(info, kKesaImportInfoTagListKey)) activity.setTagList(*v);
    const Value& start = info.value(kKesaImportInfoStartTimestampKey);
    if (start.isDate() && !activity.date()) activity.setDate(start.toDate());
    if (auto v = textFor(info, kKesaImportInfoTimeZoneKey)) activity.setTimeZoneName(*v);

    const bool fromFIT = info.contains(kKesaImportInfoGarminFitSportKey);
    const bool fitSwim = integerFor(info, kKesaImportInfoGarminFitSportKey) == int64_t(kKesaFitSportSwimming);
    const Value& suuntoSwim = info.value(kKesaDataImportActivityInfoIsSuuntoSwimmingKey);
    if (fitSwim || (suuntoSwim.isNumber() && suuntoSwim.toBool())) {
        const QString swimId = activityTypes() ? activityTypes()->swimmingActivityTypeId() : QString();
        if (!swimId.isEmpty()) activity.setActivityTypeId(swimId);
    } else if (auto typeText = textFor(info, kKesaImportInfoActivityTypeKey); typeText && m_useActivityTypePreset) {
        if (activityTypes())
            if (const KesaActivityTypePtr type = activityTypes()->activityTypeForIdOrName(*typeText, false))
                activity.setActivityTypeId(type->uniqueId());
    }

    const Value& rr = info.value(kKesaImportInfoRRDataKey);
    if (rr.isData() && !rr.toData().isEmpty()) {
        if (const std::optional<QByteArray> compressed = platform::gzipDeflate(rr.toData()))
            activity.setCompressedRRData(*compressed);
    }
    const Value& segments = info.value(kKesaImportInfoStravaSegmentIdsKey);
    if (segments.isArray()) activity.setStravaSegmentIds(segments.toArray());
    activity.setImportFlags(fromFIT ? uint64_t(KesaImportFlagFromFITFile) : uint64_t(0));
}

// ---------------------------------------------------------------------------------------------
// Marking steps

int64_t KesaDataImport::trackPointIndexForSplit(Date time) const
{
    if (!m_currentImportActivity) return -1;
    const TrackPointVector& track = m_currentImportActivity->trackPoints();
    for (size_t i = 0; i < track.size(); ++i) {
        const std::optional<Date> stamp = track[i].timeStamp();
        if (stamp && stamp->timeIntervalSinceReferenceDate >= time.timeIntervalSinceReferenceDate) return int64_t(i);
    }
    return -1;
}

void KesaDataImport::setTrackMarkers(const ValueArray& markers, bool isSplits, bool isStops)
{
    if (!m_currentImportActivity) return;
    Activity& activity = *m_currentImportActivity;
    TrackPointVector* track = activity.mutableTrack();
    if (!track || track->empty()) return;
    const TrackPoint* first = activity.firstTrackPointWithValidTimestamp();
    const TrackPoint* last = activity.lastTrackPointWithValidTimestamp();
    if (!first || !last) return;
    const double start = first->timeStamp()->timeIntervalSinceReferenceDate;
    const double end = last->timeStamp()->timeIntervalSinceReferenceDate;
    for (const Value& marker : markers) {
        double time = 0;
        if (marker.isDate()) {
            time = marker.toDate().timeIntervalSinceReferenceDate;
        } else if (marker.isInt() || marker.isDouble()) {
            if (!activity.date()) continue;
            time = activity.date()->timeIntervalSinceReferenceDate + marker.toDouble();
        } else {
            continue;
        }
        if (!(time >= start && time <= end)) continue;
        const int64_t index = trackPointIndexForSplit(Date(time));
        if (index < 0) continue;
        TrackPoint& point = (*track)[size_t(index)];
        if (isSplits) {
            point.setIsSplitPoint(true);
            point.setTimeStampOffset(time - point.timeStamp()->timeIntervalSinceReferenceDate);
        } else if (isStops) {
            point.setIsForcedStop(true);
        }
    }
}

void KesaDataImport::setTrackHeartrate(const std::vector<int64_t>& heartrates)
{
    if (!m_currentImportActivity || !m_currentImportActivity->date()) return;
    TrackPointVector* track = m_currentImportActivity->mutableTrack();
    if (!track) return;
    const double start = m_currentImportActivity->date()->timeIntervalSinceReferenceDate;
    for (TrackPoint& point : *track) {
        const std::optional<Date> stamp = point.timeStamp();
        // A point without a time stamp has no place in the list: it ends the spreading.
        if (!stamp) break;
        const double seconds = std::trunc(stamp->timeIntervalSinceReferenceDate - start);
        if (!(seconds >= 0) || seconds >= double(heartrates.size())) break;
        point.setHeartrate(heartrates[size_t(seconds)]);
    }
}
