#include "src/core/import/fit/KesaFitImportReader.h"

#include "platform/foundation/values/Log.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/calculations/KesaRRData.h"
#include "src/core/import/KesaImportSink.h"
#include "src/core/import/fit/GarminFitDecoder.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/units/Units.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

using platform::Date;
using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;
using Item = KesaAthleteWeightHistoryItem;

static_assert(kKesaFitSportSwimming == GarminFitSportSwimming, "the import's swimming code is the decoder's");

constexpr double kLowestTemperature = -units::kKelvinAtZeroCelsius;    // the decoder passes no temperature below this

// Puts a value under key when it is present and not below the lowest value the key takes.
template <typename T>
void putAtLeast(ValueDictionary& dictionary, const QString& key, const std::optional<T>& value, T lowest = T(0))
{
    if (value && *value >= lowest) dictionary.insert(key, Value(*value));
}

void setAtLeastZero(Item& item, Item::NumberKey key, std::optional<double> value)
{
    if (value && *value >= 0) item.setValue(key, value);
}

QByteArray rrBytes(const GarminFitRRData& rrData)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(rrData.size() * 2));
    for (const uint16_t rr : rrData) KesaAppendRRValue(rr, bytes);
    return bytes;
}

} // namespace

bool KesaFitImportReader::importData(KesaImportSink& sink, const QByteArray& data, const QString& /*localPath*/)
{
    m_fitActivityAdded = false;
    m_fitAthleteLogAdded = false;
    m_fitRecordsDidHaveLaps = false;
    m_pendingGear = GarminFitGearChange{};
    m_lastError = {};
    m_sink = &sink;
    // A file may hold several FIT files one after another: each is read as a file of its own, and
    // a damaged one costs only itself (and those after it when its end cannot be known).
    QStringList damages;
    for (qsizetype offset = 0, part = 1; offset < data.size() || part == 1; ++part) {
        const qsizetype length = data.isEmpty() ? 0 : GarminFitDecoder::chainedFileLength(data, offset);
        const QByteArray bytes = QByteArray::fromRawData(data.constData() + offset, length);
        platform::Error damage;
        const PartOutcome outcome = importPart(bytes, &damage);
        if (outcome == PartOutcome::NotFit && part == 1) {
            // Other formats end here quietly.
            m_sink = nullptr;
            m_lastError = damage;
            return false;
        }
        if (outcome != PartOutcome::Whole) {
            if (!m_lastError.isSet()) m_lastError = damage;
            damages.append(part == 1 ? damage.text
                                     : platform::format(platform::localized(QStringLiteral("FIT:Part %ld of the file (from byte %lld): %@")),
                                                        int64_t(part), int64_t(offset), damage.text));
            // Without a FIT header the next file's start is not known.
            if (outcome == PartOutcome::NotFit) break;
        }
        offset += length;
    }
    m_sink = nullptr;
    m_activity = {};
    if (damages.isEmpty()) return m_fitActivityAdded || m_fitAthleteLogAdded;
    m_lastError.text = damages.join(u' ');
    // A file with nothing whole before its damage is refused with the reason.
    if (!m_fitActivityAdded && !m_fitAthleteLogAdded) return refuse(sink);
    platform::logText(QStringLiteral("FIT import read a damaged file up to the damage: %1").arg(m_lastError.text));
    sink.noteReadInPart(m_lastError.text);
    return true;
}

KesaFitImportReader::PartOutcome KesaFitImportReader::importPart(const QByteArray& data, platform::Error* damage)
{
    const bool soundChecksum = GarminFitDecoder::isValidFitData(data, damage);
    if (!soundChecksum) {
        if (damage->code != static_cast<long long>(GarminFitDecoderErrorCode::CRCMismatch)) return PartOutcome::NotFit;
        // A FIT file whose checksum fails is read only when it breaks off (the device stopped
        // writing): its records up to the break are as written. Bytes changed inside a file that
        // runs to its end refuse it whole.
        platform::Error reason;
        GarminFitDecoder::checkData(data, &reason);
        if (reason.isSet()) *damage = reason;
        if (!GarminFitDecoder::breaksOff(*damage)) return PartOutcome::Damaged;
    }

    m_activity = {};
    // Records take 20 to 60 bytes: room for a point every 24 bytes covers nearly every file
    // without growing (more than the largest activities need is not made).
    constexpr size_t kBytesPerRecord = 24, kMostPointsExpected = size_t(1) << 20;
    m_activity.setExpectedPointCount(std::min(size_t(data.size()) / kBytesPerRecord, kMostPointsExpected));
    // The import hash of a long track is digested on a helper while the records are decoded: a
    // record's values are final once the next record's point is appended (running dynamics and
    // gear go to the last point and are not hashed).
    m_activity.digestPointsWhileBuilding();
    resetStoredProperties();
    GarminFitDecoder decoder;
    decoder.setDelegate(this);
    const bool decoded = decoder.decodeData(data, damage,
                                            soundChecksum ? GarminFitDecoder::Checksum::VerifiedByCaller
                                                          : GarminFitDecoder::Checksum::Verify);
    // The records since the last session (all of them in a file without one, or those before a
    // break) make the last activity.
    if (m_activity.track() || !m_activity.laps.empty())
        importGarminFitActivityWithStartTimestamp(decoder.startTimestamp(), m_garminFitSport, m_garminFitSubSport,
                                                  decoder.RRData());
    return decoded ? PartOutcome::Whole : PartOutcome::Damaged;
}

bool KesaFitImportReader::refuse(KesaImportSink& sink) const
{
    platform::logText(QStringLiteral("FIT import refused a file: %1").arg(m_lastError.text));
    sink.noteRefusal(m_lastError.text);
    return false;
}

std::optional<QString> KesaFitImportReader::activityTypeIdFromGarminFitSport(int sport, int subSport)
{
    const auto name = [](const char* text) { return std::optional<QString>(QString::fromLatin1(text)); };
    switch (sport) {
    case GarminFitSportRunning:
        switch (subSport) {
        case GarminFitSubSportTreadmill: return name("Treadmill");
        case GarminFitSubSportTrail: return name("Trail Running");
        case GarminFitSubSportTrack: return name("Track Running");
        default: return name("Running");
        }
    case GarminFitSportCycling:
        switch (subSport) {
        case GarminFitSubSportSpin: return name("Spinning");
        case GarminFitSubSportIndoorCycling: return name("Exercise Biking");
        case GarminFitSubSportRoad: return name("Road Cycling");
        case GarminFitSubSportMountain:
        case GarminFitSubSportDownhill: return name("Mountain Biking");
        case GarminFitSubSportRecumbent: return name("Recumbent Cycling");
        case GarminFitSubSportCyclocross: return name("Cyclo-Cross");
        case GarminFitSubSportHandCycling: return name("Hand Cycling");
        case GarminFitSubSportTrackCycling: return name("Track Cycling");
        default: return name("Biking");
        }
    case GarminFitSportFitnessEquipment:
        switch (subSport) {
        case GarminFitSubSportIndoorRowing: return name("Indoor Rowing");
        case GarminFitSubSportElliptical: return name("Elliptical");
        case GarminFitSubSportStairClimbing: return name("Stair Climbing");
        case GarminFitSubSportIndoorSkiing: return name("Indoor Skiing");
        case GarminFitSubSportIndoorWalking: return name("Walking");
        default: return name("Workout");
        }
    case GarminFitSportSwimming:
        switch (subSport) {
        case GarminFitSubSportOpenWater: return name("Open Water Swimming");
        case GarminFitSubSportLapSwimming: return name("Swimming");
        default: return std::nullopt;
        }
    case GarminFitSportBasketball: return name("Basketball");
    case GarminFitSportSoccer: return name("Soccer");
    case GarminFitSportTennis: return name("Tennis");
    case GarminFitSportAmericanFootball: return name("Football");
    case GarminFitSportTraining:
        switch (subSport) {
        case GarminFitSubSportStrengthTraining: return name("Power");
        case GarminFitSubSportFlexibilityTraining: return name("Stretching");
        default: return name("Workout");
        }
    case GarminFitSportCrossCountrySkiing: return name("Cross Country Skiing");
    case GarminFitSportAlpineSkiing: return name("Skiing");
    case GarminFitSportSnowboarding: return name("Snowboarding");
    case GarminFitSportRowing: return name("Rowing");
    case GarminFitSportMountaineering: return name("Mountaineering");
    case GarminFitSportHiking: return name("Hiking");
    case GarminFitSportMultisport: return name("Other");
    case GarminFitSportPaddling: return name("Paddling");
    default: return std::nullopt; // generic, transition, walking, invalid, unknown
    }
}

void KesaFitImportReader::resetStoredProperties()
{
    m_activity.clearPending();
    m_lapsHaveSwimLengths = false;
    m_swimInterval = 0;
    m_garminFitSport = GarminFitSportInvalid;
    m_garminFitSubSport = GarminFitSubSportInvalid;
    m_garminFitLapTimestamps.clear();
}

void KesaFitImportReader::importGarminFitActivityWithStartTimestamp(std::optional<Date> startTimestamp, int sport,
                                                                     int subSport, const GarminFitRRData& rrData)
{
    ImportedActivityInfo& info = m_activity.info;
    info = {};
    info.startTimestamp = startTimestamp;
    if (!rrData.empty()) info.rrData = rrBytes(rrData);
    info.fitSport = sport;
    info.activityType = activityTypeIdFromGarminFitSport(sport, subSport);

    const bool poolSwim = sport == GarminFitSportSwimming && m_lapsHaveSwimLengths;
    if (!m_activity.track() || poolSwim) {
        // Without records (or with a pool swim's lengths) the totals and the lap list describe the
        // activity.
        if (m_activity.laps.empty()) return;
        // Without a start time nothing can be made; the file then has no activity to show for it.
        if (!m_sink->addSummaryActivity(startTimestamp, m_activity, true)) {
            resetStoredProperties();
            return;
        }
    } else {
        // The lap times mark splits only when no record was marked as a lap start.
        m_activity.splits.clear();
        if (!m_fitRecordsDidHaveLaps) m_activity.splits.assign(m_garminFitLapTimestamps.begin(), m_garminFitLapTimestamps.end());
        m_sink->addImportedActivity(m_activity);
    }
    resetStoredProperties();
    m_fitActivityAdded = true;
}

void KesaFitImportReader::updateCurrentTrackpointWithPendingGearInfo()
{
    GarminFitGearChange& gear = m_pendingGear;
    if (gear.frontToothCount < 1 || gear.rearToothCount < 1 || gear.frontNumber < 1 || gear.rearNumber < 1) return;
    if (Activity* activity = m_activity.track()) {
        if (TrackPointVector* track = activity->mutableTrack(); track && !track->empty())
            track->back().setGearInfoFrontNumber(gear.frontNumber, gear.frontToothCount, gear.rearNumber,
                                                 gear.rearToothCount);
    }
    gear = GarminFitGearChange{};
}

void KesaFitImportReader::addLogEntry(std::shared_ptr<KesaAthleteWeightHistoryItem> item)
{
    m_sink->addAthleteLogEntry(std::move(item));
    m_fitAthleteLogAdded = true;
}

// --- Decoder calls ---

void KesaFitImportReader::garminFitDecoderWillProcessFile(GarminFitDecoder&, uint64_t fileType)
{
    // Body-value files count as recognised even when they hold nothing the collector takes.
    switch (fileType) {
    case GarminFitFileWeight:
    case GarminFitFileMonitoringA:
    case GarminFitFileMonitoringB:
    case GarminFitFileMonitoringDaily: m_fitAthleteLogAdded = true; break;
    default: break;
    }
}

void KesaFitImportReader::garminFitDecoderFoundActivityWithTimestamp(GarminFitDecoder&, std::optional<Date>,
                                                                     std::optional<Date> startTimestamp,
                                                                     const GarminFitRRData& rrData)
{
    // After a session finished the activity this finds neither a current activity nor lap data.
    importGarminFitActivityWithStartTimestamp(startTimestamp, GarminFitSportNone, GarminFitSubSportNone, rrData);
}

void KesaFitImportReader::garminFitDecoderFoundSessionWithTimestamp(GarminFitDecoder& decoder, const GarminFitSession& session,
                                                                    std::optional<Date> startTimestamp,
                                                                    const GarminFitRRData& rrData)
{
    // Most devices write each session after its records. Some write every session after all
    // records: the records after this session's end and the laps after its end then belong to the
    // sessions that follow, and wait for them. Where the next session starts at this one's end
    // (or before), the windows are half-open: the record at the end is the next session's first.
    ActivityPtr laterPoints;
    ValueArray laterLaps;
    std::vector<Date> laterLapTimestamps;
    if (session.endTimestamp && m_activity.mayHavePointsAfter(*session.endTimestamp)) {
        const std::optional<Date> nextStart = decoder.nextSessionStartTimestamp();
        const bool halfOpen = nextStart && *nextStart <= *session.endTimestamp;
        laterPoints = m_activity.takePointsAfter(*session.endTimestamp,
                                                 halfOpen ? ImportedActivity::Cut::AtTime : ImportedActivity::Cut::AfterTime);
        if (!m_lapsHaveSwimLengths) takeLapsAfter(*session.endTimestamp, laterLaps, laterLapTimestamps);
    }

    SummaryValues& totals = m_activity.summary;
    if (session.totalDistance.value_or(0) > 0) totals.distance = *session.totalDistance;
    if (session.totalTime.value_or(0) > 0) totals.duration = *session.totalTime;
    if (session.totalCalories.value_or(-1) >= 0) totals.calories = *session.totalCalories;
    // The decoder's start time is the first timer start; a file without one starts at its
    // first session.
    importGarminFitActivityWithStartTimestamp(startTimestamp ? startTimestamp : session.timestamp, session.sport,
                                              session.subSport, rrData);
    m_garminFitSport = session.sport;
    m_garminFitSubSport = session.subSport;

    if (laterPoints) m_activity.putBackPoints(std::move(laterPoints));
    for (Value& lap : laterLaps) m_activity.laps.push_back(std::move(lap));
    m_garminFitLapTimestamps.insert(m_garminFitLapTimestamps.end(), laterLapTimestamps.begin(), laterLapTimestamps.end());
}

void KesaFitImportReader::takeLapsAfter(Date time, ValueArray& laps, std::vector<Date>& lapTimestamps)
{
    // Each lap dictionary has its time at the same place in the lap times.
    if (m_garminFitLapTimestamps.size() != m_activity.laps.size()) return;
    const auto later = std::find_if(m_garminFitLapTimestamps.begin(), m_garminFitLapTimestamps.end(),
                                    [&](const Date& lap) { return lap > time; });
    const size_t first = size_t(later - m_garminFitLapTimestamps.begin());
    lapTimestamps.assign(later, m_garminFitLapTimestamps.end());
    m_garminFitLapTimestamps.erase(later, m_garminFitLapTimestamps.end());
    laps.assign(m_activity.laps.begin() + qsizetype(first), m_activity.laps.end());
    m_activity.laps.erase(m_activity.laps.begin() + qsizetype(first), m_activity.laps.end());
}

void KesaFitImportReader::garminFitDecoderFoundLapWithTimestamp(GarminFitDecoder&, const GarminFitLap& lap)
{
    // A lap of a pool swim closes a swim interval; its lengths carry the values.
    if (m_lapsHaveSwimLengths) {
        ++m_swimInterval;
        return;
    }
    ValueDictionary dictionary;
    putAtLeast(dictionary, kKesaLapTotalTimeKey, lap.totalTime);
    putAtLeast(dictionary, kKesaLapDistanceKey, lap.distance);
    putAtLeast(dictionary, kKesaLapAvgSpeedKey, lap.avgSpeed);
    putAtLeast(dictionary, kKesaLapMaxSpeedKey, lap.maxSpeed);
    putAtLeast(dictionary, kKesaLapCaloriesKey, lap.calories);
    putAtLeast(dictionary, kKesaLapAvgCadenceKey, lap.avgCadence);
    putAtLeast(dictionary, kKesaLapMaxCadenceKey, lap.maxCadence);
    putAtLeast(dictionary, kKesaLapAvgHeartrateKey, lap.avgHeartrate);
    putAtLeast(dictionary, kKesaLapMaxHeartrateKey, lap.maxHeartrate);
    putAtLeast(dictionary, kKesaLapAvgPowerKey, lap.avgPower);
    putAtLeast(dictionary, kKesaLapMaxPowerKey, lap.maxPower);
    putAtLeast(dictionary, kKesaLapTotalAscentKey, lap.totalAscent);
    putAtLeast(dictionary, kKesaLapTotalDescentKey, lap.totalDescent);
    m_activity.laps.push_back(Value(std::move(dictionary)));
    m_garminFitLapTimestamps.push_back(lap.timestamp);
}

void KesaFitImportReader::garminFitDecoderFoundLengthWithTimestamp(GarminFitDecoder&, const GarminFitLength& length)
{
    m_lapsHaveSwimLengths = true;
    ValueDictionary dictionary;
    dictionary.insert(kKesaLapTimestampKey, Value(length.timestamp));
    putAtLeast(dictionary, kKesaLapTotalTimeKey, length.totalTime);
    putAtLeast(dictionary, kKesaLapAvgSpeedKey, length.avgSpeed);
    if (length.totalTime.value_or(0) > 0 && length.avgSpeed.value_or(0) > 0)
        dictionary.insert(kKesaLapDistanceKey, Value(std::round(*length.totalTime * *length.avgSpeed)));
    putAtLeast(dictionary, kKesaLapCaloriesKey, length.calories);
    putAtLeast(dictionary, kKesaLapAvgCadenceKey, length.cadence);
    putAtLeast(dictionary, kKesaLapNumberOfExerciseUnitsKey, length.totalStrokes);
    dictionary.insert(kKesaLapIsActiveExerciseKey, Value(length.active));
    dictionary.insert(kKesaLapExerciseGroupKey, Value(m_swimInterval));
    if (length.active && length.swimStroke)
        dictionary.insert(kKesaLapExerciseDescriptionKey, Value(*length.swimStroke));
    m_activity.laps.push_back(Value(std::move(dictionary)));
}

// Flattened (everything it calls whose code is seen here is inlined): the values below, their
// append and the making of the stored point become one piece of code, and each value goes from
// the record into its point's field. Made in a call of their own, the values are stored aside and
// read back in wider words than they were stored in, which the processor cannot forward from the
// stores: a stall of some 15 cycles at every record.
[[gnu::flatten]] void KesaFitImportReader::garminFitDecoderFoundCoordinateWithTimestamp(GarminFitDecoder&,
                                                                                        const GarminFitCoordinate& p)
{
    // A pool swim's records hold no track: the lengths describe it.
    if (m_lapsHaveSwimLengths) return;
    // Each value is put into its field where it is read: an optional made by a helper and copied
    // whole stores its presence byte and reads it back as part of a wider word at once, which the
    // processor cannot forward from the store (a stall of some 15 cycles for each value of each
    // record). Every field is named, so that none is cleared first only to be written again.
    const TrackPointValues values{
        .timeStamp = p.timestamp,
        .offset = p.offset,
        .latitude = p.latitude.value_or(0),
        .longitude = p.longitude.value_or(0),
        .altitude = p.altitude.value_or(0),
        .distance = p.distance && *p.distance >= 0 ? std::optional<double>(*p.distance) : std::nullopt,
        .speed = p.speed && *p.speed >= 0 ? std::optional<double>(*p.speed) : std::nullopt,
        .temperature = p.temperature && *p.temperature >= kLowestTemperature ? std::optional<double>(*p.temperature)
                                                                             : std::nullopt,
        .heartrate = p.heartrate && *p.heartrate >= kGarminFitLowestHeartrate ? std::optional<int64_t>(*p.heartrate)
                                                                              : std::nullopt,
        .cadence = p.cadence && *p.cadence >= 0 ? std::optional<int64_t>(*p.cadence) : std::nullopt,
        .power = p.power && *p.power >= 0 ? std::optional<int64_t>(*p.power) : std::nullopt,
        .isSplit = p.isLapStart,
        .forcedStop = p.forcedStop,
    };
    m_activity.addPoint(values);
    if (p.verticalOscillation || p.stanceTime || p.leftRightBalance)
        m_activity.updateLastPoint(p.verticalOscillation.value_or(-1), p.stanceTime.value_or(-1),
                                   p.leftRightBalance.value_or(ImportedActivity::kMissingLeftRightBalance));
    if (m_pendingGear.frontToothCount > 0) updateCurrentTrackpointWithPendingGearInfo();
    if (p.isLapStart) m_fitRecordsDidHaveLaps = true;
}

void KesaFitImportReader::garminFitDecoderGearChangedToFrontToothCount(GarminFitDecoder&, const GarminFitGearChange& change)
{
    m_pendingGear = change;
    m_pendingGear.timestamp.reset(); // the next track point takes it, whatever the event's time
}

void KesaFitImportReader::garminFitDecoderFoundWeightScaleRecordWithDate(GarminFitDecoder&,
                                                                         const GarminFitWeightScaleRecord& record)
{
    auto item = std::make_shared<Item>(record.date);
    setAtLeastZero(*item, Item::KeyWeight, record.weight);
    setAtLeastZero(*item, Item::KeyBodyFatPercent, record.fatPercent);
    setAtLeastZero(*item, Item::KeyTotalBodyWater, record.waterPercent);
    setAtLeastZero(*item, Item::KeyVisceralFatMass, record.visceralFatMass);
    setAtLeastZero(*item, Item::KeyBoneMass, record.boneMass);
    setAtLeastZero(*item, Item::KeyMuscleMass, record.muscleMass);
    // Metabolic rates in whole kcal per day.
    if (record.bmr.value_or(-1) >= 0) item->setValue(Item::KeyBasalMetabolicRate, std::trunc(*record.bmr));
    if (record.amr.value_or(-1) >= 0) item->setValue(Item::KeyActiveMetabolicRate, std::trunc(*record.amr));
    if (record.physique.value_or(-1) >= 0) item->setValue(Item::KeyPhysiqueRating, double(*record.physique));
    if (record.metabolicAge.value_or(-1) >= 0) item->setValue(Item::KeyMetabolicAge, double(*record.metabolicAge));
    if (record.visceralFatRating.value_or(-1) >= 0)
        item->setValue(Item::KeyVisceralFatRating, double(*record.visceralFatRating));
    item->adjustDependendKeys();
    addLogEntry(std::move(item));
}

void KesaFitImportReader::garminFitDecoderFoundBloodPressureRecordWithDate(GarminFitDecoder&,
                                                                           const GarminFitBloodPressureRecord& record)
{
    auto item = std::make_shared<Item>(record.date);
    if (record.heartrate.value_or(0) >= kGarminFitLowestHeartrate) item->setRestingHeartrate(double(*record.heartrate));
    if (record.systolicPressure.value_or(-1) >= 0)
        item->setValue(Item::KeyBloodPressureSystolic, double(*record.systolicPressure));
    if (record.diastolicPressure.value_or(-1) >= 0)
        item->setValue(Item::KeyBloodPressureDiastolic, double(*record.diastolicPressure));
    addLogEntry(std::move(item));
}

void KesaFitImportReader::garminFitDecoderFoundRecoveryHeartrate(GarminFitDecoder&, int64_t heartrate, Date timestamp)
{
    if (heartrate < kGarminFitLowestHeartrate) return;
    auto item = std::make_shared<Item>(timestamp);
    item->setRecoveryHeartrate(double(heartrate));
    addLogEntry(std::move(item));
}
