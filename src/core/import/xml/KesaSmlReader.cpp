/*
 * Imports a recording given as header, samples, laps and R-R data. The header comes first, since
 * start time, sampling interval, pool length and totals feed the later steps. Samples become
 * records, which importMovescount2Samples then turns into the activity's points. In samples with
 * events, these also mark pauses, laps, swimming lengths and changes of activity, and each change
 * closes a part that goes to the sink by itself. Lap totals, swim offsets and the last stop are
 * members shared by these steps, so they are reset before and after each import.
 */
#include "src/core/import/xml/KesaSmlReader.h"

#include "BRFramework/BRDateArithmetic.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/calculations/KesaRRData.h"
#include "src/core/import/KesaImportSink.h"
#include "src/core/import/KesaImportNumbers.h"
#include "src/core/import/xml/KesaXMLReaderSupport.h"
#include "src/core/units/Units.h"

#include <cmath>
#include <numbers>

namespace {

using namespace KesaXMLReaderSupport;

// Converts both ways of thinking about rates in these files: cadence and heart rate come per
// second and are stored per minute.
constexpr double kSecondsPerMinute = 60;
// Pause event types of the watch.
constexpr int64_t kPauseTypeStop = 30;
constexpr int64_t kPauseTypeStart = 31;

// Hertz as a whole number per minute.
std::optional<int64_t> perMinute(std::optional<double> hertz)
{
    // An absent reading stays absent. 1.5 hertz gives 90 per minute.
    if (!hertz) return std::nullopt;
    return KesaImportWholeNumber(std::round(*hertz * kSecondsPerMinute));
}

// Only a closing "Z" or "z" counts as a zone here. The test for z >= 0 matters for an empty text,
// where both searches give -1 and size() - 1 is -1 too.
bool endsWithZone(const QString& text)
{
    const qsizetype z = std::max(text.lastIndexOf(u'Z'), text.lastIndexOf(u'z'));
    return z >= 0 && z == text.size() - 1;
}

// What one Lap element states. `time` is its Time value as written, while `splitTime` is its
// Duration, 0 when absent; the two lap layouts each use a different one of them for their splits.
struct LapElementValues {
    std::optional<platform::ValueDictionary> record;
    std::optional<double> time;
    double splitTime = 0;
    bool isStop = false, isStart = false;
};

LapElementValues importSuuntoMovescount2Lap(const BRXMLElement& lap)
{
    LapElementValues values;
    const QString type = lap.nodeContentForSubNode("Type").toLower();
    values.isStop = type == u"stop lap";
    values.isStart = type == u"start lap";
    const auto duration = childNumber(lap, "Duration");
    const auto distance = childNumber(lap, "Distance");
    // One of the two values is enough for a record. With neither, the record stays empty and the
    // lap can still give a split through its Time.
    if (duration || distance) {
        platform::ValueDictionary record;
        if (duration) record.insert(kKesaLapTotalTimeKey, *duration);
        if (distance) record.insert(kKesaLapDistanceKey, *distance);
        values.record = std::move(record);
    }
    values.time = childNumber(lap, "Time");
    values.splitTime = duration.value_or(0);
    return values;
}

// One record is used as it is; several are summed (each sum written only when positive).
std::optional<platform::ValueDictionary> buildLapDataFromAccumulatedLapsAndStops(const platform::ValueArray& records)
{
    if (records.empty()) return std::nullopt;
    if (records.size() == 1) return records.front().toDictionary();
    // Laps of 120 s and 400 m, and of 30 s and 0 m, merge into one of 150 s and 400 m.
    double time = 0, distance = 0;
    for (const platform::Value& record : records) {
        time += record.toDictionary().value(kKesaLapTotalTimeKey).toDouble();
        distance += record.toDictionary().value(kKesaLapDistanceKey).toDouble();
    }
    // Several records that add up to nothing make no lap, unlike a single record, which passes
    // unchecked above.
    if (!(time > 0) && !(distance > 0)) return std::nullopt;
    platform::ValueDictionary merged;
    if (time > 0) merged.insert(kKesaLapTotalTimeKey, time);
    if (distance > 0) merged.insert(kKesaLapDistanceKey, distance);
    return merged;
}

} // namespace

// Gives the text key that the swim length's description is looked up with. Case does not matter,
// and an empty or unknown style falls to the "None" key.
QString KesaSmlReader::swimStrokeKey(const QString& style)
{
    const QString lower = style.toLower();
    if (lower == u"butterfly") return QStringLiteral("SWIM:Butterfly");
    if (lower == u"backstroke") return QStringLiteral("SWIM:Backstroke");
    // Older watches write the style misspelt; both spellings name the same stroke.
    if (lower == u"breaststroke" || lower == u"breaststoke") return QStringLiteral("SWIM:Breaststroke");
    if (lower == u"freestyle") return QStringLiteral("SWIM:Freestyle");
    if (lower == u"drill") return QStringLiteral("SWIM:Drill");
    return QStringLiteral("SWIM:None");
}

// Clears what is carried from sample to sample and from lap to lap. The activity itself is not
// touched, so callers reset m_activity separately.
void KesaSmlReader::resetMovescountImportVariables()
{
    m_lapInfo.clear();
    m_lapInfoLastAbsoluteDuration = 0;
    m_lapInfoLastAbsoluteDistance = 0;
    m_lastDuration = 0;
    m_lastDistance = 0;
    m_lastStopTimestamp.reset();
    m_dateTimeString.clear();
    m_swimLengthTimeOffset = 0;
    m_swimDistanceOffset = 0;
    m_hasHeartrate = false;
}

bool KesaSmlReader::importSuuntoMovescount2XML(const BRXMLElement& header, const BRXMLElement& samples,
                                               const BRXMLElement& laps, const BRXMLElement& samplesNew,
                                               const BRXMLElement& rrData)
{
    m_activity = {};
    resetMovescountImportVariables();

    HeaderValues values;
    // Must run before the samples and laps: they use its start time and totals, and sampleTime
    // compares against the DateTime text it stores.
    importSuuntoMovescount2Header(header, values);

    bool hasTrack = false;
    // The samples with events win when both kinds are given. Their laps come from the events, so
    // the separate lap list is read only in the other branch.
    if (samplesNew) {
        hasTrack = importSuuntoMovescount2Samples(samplesNew, values.startTime, values.recordingInterval, true,
                                                  values.poolLength);
    } else {
        if (samples)
            hasTrack = importSuuntoMovescount2Samples(samples, values.startTime, values.recordingInterval, false,
                                                      values.poolLength);
        if (laps) importSuuntoMovescount2Laps(laps);
    }

    // The R-R data is kept with the activity whether or not the header named an activity type.
    const QByteArray rr = rrData ? KesaRRDataFromNumbersInSource(rrData.nodeContentForSubNode("Data")) : QByteArray();
    values.info.rrData = rr;

    if (hasTrack) {
        // R-R data supplies the heart rates only if no sample had one; m_hasHeartrate is set while
        // samples are read, so this has to wait until after them.
        if (!m_hasHeartrate && !rr.isEmpty())
            m_activity.heartrates = KesaHeartRateTrackWithRRData(rr).value_or(std::vector<int64_t>());
        m_activity.info = std::move(values.info);
        m_sink.addImportedActivity(m_activity);
    }
    // Clearing again here leaves nothing of this recording in the reader once the call is over.
    m_activity = {};
    resetMovescountImportVariables();
    return true;
}

void KesaSmlReader::importSuuntoMovescount2Header(const BRXMLElement& header, HeaderValues& values)
{
    values.recordingInterval = childNumber(header, "PeriodicInterval").value_or(0);
    SummaryValues& totals = m_activity.summary;
    if (auto distance = childNumber(header, "Distance")) totals.distance = *distance;
    // Energy is in joules and is stored as whole kilocalories; a result that does not fit a whole
    // number leaves the calories unset.
    if (auto energy = childNumber(header, "Energy")) {
        if (auto calories = KesaImportWholeNumber(*energy * units::kKilocaloriesPerJoule)) totals.calories = *calories;
    }
    if (auto duration = childNumber(header, "Duration")) totals.duration = *duration;
    // Kept as text as well as parsed, because sampleTime needs to recognise samples that merely
    // repeat it.
    m_dateTimeString = header.nodeContentForSubNode("DateTime");
    values.startTime = dateWithGPSTimeStampUsingLocalTimezone(m_dateTimeString, true);
    if (auto activity = childWholeNumber(header, "ActivityType")) {
        const QString type = suuntoMovescountActivityTypeIdForActivityID(*activity);
        // An activity number without a known type leaves the type unset.
        if (!type.isNull()) values.info.activityType = type;
    }
    // 0 stands for no stated pool length.
    values.poolLength = childNumber(header, "PoolLength").value_or(0);
}

// Prefers the sample's own UTC stamp and falls back to start plus Time. With a start at 10:00:00,
// a Time of 12.5 and a UTC text without a zone, the result is 12.5 seconds after 10:00:00.
std::optional<platform::Date> KesaSmlReader::sampleTime(const BRXMLElement& sample,
                                                        std::optional<platform::Date> startTime) const
{
    const QString utc = sample.nodeContentForSubNode("UTC");
    const auto time = childNumber(sample, "Time");
    // A stamp equal to the header's DateTime only repeats the start, so it is passed over and Time
    // decides.
    if (!utc.isNull() && !(!m_dateTimeString.isNull() && m_dateTimeString == utc)) {
        // A stamp without zone is the watch's wall clock, unless the sample is timed relative to
        // the start as well.
        if (endsWithZone(utc)) {
            if (auto date = dateWithGPSTimeStamp(utc)) return date;
        } else if (!time) {
            if (auto date = dateWithGPSTimeStampUsingLocalTimezone(utc, true)) return date;
        }
    }
    // Also reached when a UTC text was present but did not read as a date.
    if (time && startTime) return startTime->dateByAddingTimeInterval(*time);
    return std::nullopt;
}

bool KesaSmlReader::importSuuntoMovescount2Sample(const BRXMLElement& sample, std::vector<KesaSuuntoSampleRecord>& records,
                                                  std::optional<platform::Date> startTime, bool isLap, bool isStop)
{
    auto date = sampleTime(sample, startTime);
    if (!date) return false;
    // Points dated before the last marked stop would make the track go back in time, so they are
    // dropped.
    if (m_lastStopTimestamp && *date < *m_lastStopTimestamp) {
        platform::logText(QStringLiteral("Suunto Movescount: Ignoring non-continous point after stop with timestamp %1")
                              .arg(GPSTimeStamp(*date)));
        return false;
    }

    KesaSuuntoSampleRecord record;
    record.time = *date;
    auto latitude = childNumber(sample, "Latitude");
    auto longitude = childNumber(sample, "Longitude");
    // The angles are in radians: 0.5 becomes about 28.65 degrees. One coordinate alone is no
    // position, so both must read.
    if (latitude && longitude) {
        record.latitude = *latitude * 180 / std::numbers::pi;
        record.longitude = *longitude * 180 / std::numbers::pi;
    }
    record.gpsAltitude = childNumber(sample, "GPSAltitude");
    record.barometricAltitude = childNumber(sample, "Altitude");
    // The assignment inside the condition is deliberate. Distance and Time of the latest sample
    // with a distance are remembered for lap events that state zeros.
    if ((record.distance = childNumber(sample, "Distance"))) {
        m_lastDistance = *record.distance;
        m_lastDuration = childNumber(sample, "Time").value_or(0);
    }
    record.speed = childNumber(sample, "Speed");
    auto cadence = childNumber(sample, "BikeCadence");
    // The bike sensor's cadence takes precedence over the general one.
    record.cadence = perMinute(cadence ? cadence : childNumber(sample, "Cadence"));
    // The heart rate is in hertz, so 2.5 is stored as 150. One reading is enough to keep the R-R
    // data from replacing the heart rates.
    if ((record.heartrate = perMinute(childNumber(sample, "HR")))) m_hasHeartrate = true;
    // Temperatures come in kelvin.
    if (auto kelvin = childNumber(sample, "Temperature")) record.temperature = *kelvin - units::kKelvinAtZeroCelsius;
    if (auto energy = childNumber(sample, "EnergyConsumption")) record.energy = *energy * units::kKilocaloriesPerJoule;
    record.ehpe = childNumber(sample, "EHPE");
    record.power = childWholeNumber(sample, "BikePower");
    record.isLap = isLap;
    // Remembering the time of the stop is what lets the check at the top reject later samples with
    // earlier dates.
    if (isStop) {
        record.isStop = true;
        m_lastStopTimestamp = *date;
    }
    records.push_back(record);
    return true;
}

// Collects what the events of one sample say into `flags`; a Lap event adds its lap to the
// activity right away. `swimStroke` changes only when a style is given, so the caller's last known
// style lives on.
void KesaSmlReader::importSuuntoMovescount2SampleEvent(const BRXMLElement& events, EventFlags& flags, QString* swimStroke)
{
    for (BRXMLElement event = events.firstChild(); event; event = event.nextSibling()) {
        const QString name = event.name();
        if (name == u"Pause") {
            const auto type = childWholeNumber(event, "Type");
            const QString state = event.nodeContentForSubNode("State");
            // Either the type number or the state text is enough. Start is tested first, so type
            // 30 together with state "False" counts as a start.
            if (type == kPauseTypeStart || state == u"False") flags.isStart = true;
            else if (type == kPauseTypeStop || state == u"True") flags.isStop = true;
        } else if (name == u"Lap") {
            const QString type = event.nodeContentForSubNode("Type");
            auto duration = childNumber(event, "Duration");
            auto distance = childNumber(event, "Distance");
            // Without a type, a duration and a distance the lap cannot be added to a running
            // total, so the event is ignored.
            if (type.isNull() || !duration || !distance) continue;
            double d = *duration, s = *distance;
            // Both spellings get one key, so that they share one running total.
            const QString key = type.toLower() == u"interval" ? QStringLiteral("High Interval") : type;
            // Durations and distances are added up per lap type. A first "Manual" lap of 300 s and
            // 1000 m stores just that; a second of 280 s and 900 m makes the total 580 s and 1900
            // m, from which the call below takes the difference again.
            if (auto found = m_lapInfo.find(key); found != m_lapInfo.end()) {
                d += found->second.first;
                s += found->second.second;
            } else if (d == 0 && s == 0) {
                // A first lap of its type that states only zeros takes the latest sample's totals.
                // The sample holding this event is read after its events, so these are values from
                // an earlier sample.
                d = m_lastDuration;
                s = m_lastDistance;
            }
            // A total under one second neither makes a lap nor is stored for its type.
            if (d >= 1) {
                m_lapInfo[key] = {d, s};
                addSuuntoMoveslink2LapToOriginalLapDataWithAbsoluteTime(d, s);
                flags.isLap = true;
            }
        } else if (name == u"Activity") {
            // Only an Activity event that names a type counts as a change.
            if (event.firstSubNodeNamed("Type")) flags.isActivityChange = true;
        } else if (name == u"Swimming") {
            const QString type = event.nodeContentForSubNode("Type").toLower();
            if (type == u"turn") flags.isSwimmingTurn = true;
            else if (type == u"stroke") flags.isSwimmingStrokeMarker = true;
            const QString style = event.nodeContentForSubNode("PrevPoolLengthStyle");
            if (!style.isNull()) *swimStroke = style;
        }
    }
}

// Takes totals since the start and stores the difference to the previous call as a lap: after a
// call with 300 s and 1000 m, one with 580 s and 1900 m gives a lap of 280 s and 900 m. Totals
// that fall back are held at 0.
void KesaSmlReader::addSuuntoMoveslink2LapToOriginalLapDataWithAbsoluteTime(double time, double distance)
{
    const double lapTime = std::max(0.0, time - m_lapInfoLastAbsoluteDuration);
    const double lapDistance = std::max(0.0, distance - m_lapInfoLastAbsoluteDistance);
    const double totalTime = m_activity.summary.duration.value_or(0);
    const int64_t totalCalories = m_activity.summary.calories.value_or(0);
    double calories = 0;
    // The header's calories are shared out by time: 600 over 3600 seconds gives a lap of 300
    // seconds 50. Without a total time there is no division.
    if (totalTime > 0 && totalCalories >= 1) calories = std::round(double(totalCalories) * lapTime / totalTime);
    platform::ValueDictionary lap;
    lap.insert(kKesaLapTotalTimeKey, lapTime);
    lap.insert(kKesaLapDistanceKey, lapDistance);
    if (calories >= 1) insertPresent(lap, kKesaLapCaloriesKey, KesaImportWholeNumber(calories));
    m_activity.laps.push_back(std::move(lap));
    // The next lap is measured from these totals, so they are updated on every call, even when the
    // lap was held at 0.
    m_lapInfoLastAbsoluteDuration = time;
    m_lapInfoLastAbsoluteDistance = distance;
}

// Describes the length that ends at this sample. Time and Distance in the sample count from the
// start, so the values at the previous length's end are kept in members and subtracted.
std::optional<platform::ValueDictionary> KesaSmlReader::convertSuuntoMovescount2SwimmingTurnSampleToLap(
    const BRXMLElement& sample, std::optional<platform::Date> startDate, double poolLength, const QString& swimStroke)
{
    platform::ValueDictionary length;
    const auto time = childNumber(sample, "Time");
    std::optional<platform::Date> timestamp = dateWithGPSTimeStamp(sample.nodeContentForSubNode("UTC"));
    // Without a readable UTC stamp the length is dated by start plus Time, when both are known.
    if (!timestamp && time && startDate) timestamp = startDate->dateByAddingTimeInterval(*time);
    if (timestamp) length.insert(kKesaLapTimestampKey, *timestamp);
    if (time) {
        // With the previous length ending at 30 and a Time of 62, this length took 32 seconds. A
        // negative result is left out, but the offset moves on regardless.
        const double lengthTime = *time - m_swimLengthTimeOffset;
        m_swimLengthTimeOffset = *time;
        if (lengthTime >= 0) length.insert(kKesaLapTotalTimeKey, lengthTime);
    }
    // The pool length stands in when the sample has no distance; with one, 50 after 25 gives a
    // length of 25.
    double lengthDistance = poolLength;
    if (auto distance = childNumber(sample, "Distance")) {
        lengthDistance = *distance - m_swimDistanceOffset;
        m_swimDistanceOffset = *distance;
    }
    // A distance of 0 passes too, so a length is still marked as active when neither the sample
    // nor the header gives a distance.
    if (lengthDistance >= 0) {
        length.insert(kKesaLapDistanceKey, lengthDistance);
        length.insert(kKesaLapIsActiveExerciseKey, true);
    }
    const QString stroke = platform::localized(swimStrokeKey(swimStroke));
    if (!stroke.isEmpty()) length.insert(kKesaLapExerciseDescriptionKey, stroke);
    if (length.isEmpty()) return std::nullopt;
    return length;
}

void KesaSmlReader::addSwimActivity(std::optional<platform::Date> startTime, const platform::ValueArray& swimLengths)
{
    // A swim of the recording: the header's totals with the lengths as its laps, and nothing else
    // of the header.
    m_activity.info = {};
    // The info is emptied before and after, so the header's info does not reach the swim and the
    // swimming mark does not reach the part that follows.
    m_activity.info.isSwimming = true;
    m_sink.addSummaryActivity(startTime, m_activity, true, swimLengths);
    m_activity.info = {};
}

// Hands over the part recorded before a change of activity and empties the lists for the next one.
// Swim lengths take precedence: when there are any, the part becomes a swim and its records are
// not used. Otherwise it takes at least two records to make a track.
void KesaSmlReader::finishRecordedPart(std::optional<platform::Date> startTime, double interval,
                                       std::vector<KesaSuuntoSampleRecord>& records, platform::ValueArray& swimLengths)
{
    if (!swimLengths.empty()) {
        addSwimActivity(startTime, swimLengths);
    } else if (records.size() >= 2) {
        // The laps gathered from events so far are dropped before the track is built, so it does
        // not carry them.
        m_activity.laps.clear();
        if (importMovescount2Samples(m_activity, m_sink.readerOptions().preferBarometricElevationReading, records,
                                     interval, true))
            m_sink.addImportedActivity(m_activity);
    }
    swimLengths.clear();
    records.clear();
    m_activity.laps.clear();
}

// Walks the samples in file order and answers whether m_activity now holds a track for the caller
// to hand on. Parts closed by a change of activity, and swims, go to the sink from here, so a
// false answer does not mean that nothing was imported.
bool KesaSmlReader::importSuuntoMovescount2Samples(const BRXMLElement& samples, std::optional<platform::Date> startTime,
                                                   double interval, bool samplesWithEvents, double poolLength)
{
    m_lapInfoLastAbsoluteDuration = 0;
    m_lapInfoLastAbsoluteDistance = 0;
    m_lastDuration = 0;
    m_lastDistance = 0;
    m_lastStopTimestamp.reset();
    platform::ValueArray swimLengths;
    std::vector<KesaSuuntoSampleRecord> records;
    QString swimStroke;
    bool swimmingSeen = false;
    bool paused = false;

    // The two layouts differ in the case of the element name, and the loop ends at the first
    // sibling with another name.
    const std::string_view sampleName = samplesWithEvents ? "Sample" : "sample";
    for (BRXMLElement sample = samples.firstSubNodeNamed(sampleName); sample && sample.isElementNodeWithName(sampleName);
         sample = sample.nextSibling()) {
        // This layout has no events to look at, so pauses, laps and swim lengths play no part in
        // it.
        if (!samplesWithEvents) {
            importSuuntoMovescount2Sample(sample, records, startTime, false, false);
            continue;
        }
        EventFlags flags;
        if (BRXMLElement events = sample.firstSubNodeNamed("Events"))
            importSuuntoMovescount2SampleEvent(events, flags, &swimStroke);
        // A known style counts as well as a stroke event, since either shows that the part is a
        // swim.
        swimmingSeen |= flags.isSwimmingStrokeMarker || !swimStroke.isEmpty();
        // A turn ends a length, and so does leaving the activity while swimming. This comes before
        // the part is closed below, so the last length still belongs to it.
        if (flags.isSwimmingTurn || (flags.isActivityChange && swimmingSeen)) {
            if (auto length = convertSuuntoMovescount2SwimmingTurnSampleToLap(sample, startTime, poolLength, swimStroke))
                swimLengths.push_back(std::move(*length));
        }
        // The part is closed before this sample is read, which makes the sample the first of the
        // next part.
        if (flags.isActivityChange) {
            finishRecordedPart(startTime, interval, records, swimLengths);
            swimStroke.clear();
            swimmingSeen = false;
        }
        // The sample that brings the pause is still added, because `paused` is set only after it.
        // Those that follow are dropped until one with a start event; that one is added and
        // carries the stop mark, so the gap lies before it.
        if (paused && !flags.isStart) continue;
        importSuuntoMovescount2Sample(sample, records, startTime, flags.isLap, flags.isStart && paused);
        if (flags.isStop && !paused) paused = true;
        else if (flags.isStart) paused = false;
    }

    // Adds the stretch after the last lap event as a closing lap: with header totals of 1000 s and
    // a last lap ending at 900 s it lasts 100 s.
    if (samplesWithEvents)
        addSuuntoMoveslink2LapToOriginalLapDataWithAbsoluteTime(m_activity.summary.duration.value_or(0),
                                                                m_activity.summary.distance.value_or(0));
    // Lengths left at the end make the final part a swim. It is handed over here, and false keeps
    // the caller from adding a track as well.
    if (!swimLengths.empty()) {
        addSwimActivity(startTime, swimLengths);
        return false;
    }
    if (records.empty()) return false;
    // The final track is not handed over here: the caller still has to attach the header's info
    // and perhaps heart rates.
    return importMovescount2Samples(m_activity, m_sink.readerOptions().preferBarometricElevationReading,
                                    std::move(records), interval, samplesWithEvents);
}

void KesaSmlReader::importSuuntoMovescount2Laps(const BRXMLElement& laps)
{
    const BRXMLElement first = laps.firstSubNodeNamed("Lap");
    if (!first) return;
    // The first lap alone decides the layout of the whole list: a Time element means the laps
    // state their own split times.
    if (first.firstSubNodeNamed("Time")) importSuuntoMovescount2New2XLapsStartingWithLap(first);
    else importSuuntoMovescount2OldLapsStartingWithLap(first);
}

// Each lap is subtracted from the header's totals, and what is left becomes a last lap: 3600 s and
// 10000 m, less laps of 1800 s and 5000 m and of 1200 s and 3500 m, leave one of 600 s and 1500 m.
void KesaSmlReader::importSuuntoMovescount2New2XLapsStartingWithLap(const BRXMLElement& firstLap)
{
    double remainingTime = m_activity.summary.duration.value_or(0);
    double remainingDistance = m_activity.summary.distance.value_or(0);
    for (BRXMLElement lap = firstLap; lap && lap.isElementNodeWithName("Lap"); lap = lap.nextSibling()) {
        LapElementValues values = importSuuntoMovescount2Lap(lap);
        // The start and stop marks are no laps, so they give neither a record nor a split.
        if (values.isStart || values.isStop) continue;
        if (values.record) {
            remainingTime -= values.record->value(kKesaLapTotalTimeKey).toDouble();
            remainingDistance -= values.record->value(kKesaLapDistanceKey).toDouble();
            m_activity.laps.push_back(std::move(*values.record));
        }
        if (values.time) m_activity.splits.push_back(*values.time);
    }
    // Laps that already cover the header's time, or exceed its distance, leave no last lap to add.
    if (remainingTime > 0 && remainingDistance >= 0) {
        platform::ValueDictionary last;
        last.insert(kKesaLapDistanceKey, remainingDistance);
        last.insert(kKesaLapTotalTimeKey, remainingTime);
        m_activity.laps.push_back(std::move(last));
    }
}

// Here a stop lap does not stand alone: its record is held and merged into the next other lap. A
// stop of 60 s and 20 m before a lap of 300 s and 1000 m gives one lap of 360 s and 1020 m.
void KesaSmlReader::importSuuntoMovescount2OldLapsStartingWithLap(const BRXMLElement& firstLap)
{
    platform::ValueArray held;
    double splitTime = 0;
    for (BRXMLElement lap = firstLap; lap && lap.isElementNodeWithName("Lap"); lap = lap.nextSibling()) {
        LapElementValues values = importSuuntoMovescount2Lap(lap);
        if (values.isStop) {
            if (values.record) held.push_back(std::move(*values.record));
            continue;
        }
        if (values.record) held.push_back(std::move(*values.record));
        if (auto merged = buildLapDataFromAccumulatedLapsAndStops(held)) m_activity.laps.push_back(std::move(*merged));
        // Cleared even when the merge gave nothing, so that held records count towards one lap
        // only.
        held.clear();
        if (values.splitTime > 0) {
            // These laps state durations, so the splits are running sums: 300 and 240 give splits
            // at 300 and 540.
            splitTime += values.splitTime;
            m_activity.splits.push_back(splitTime);
        }
    }
    // Stops after the last ordinary lap have nothing to merge into, so they form a lap of their
    // own, but only in a list that gave at least one split.
    if (!held.empty() && !m_activity.splits.empty()) {
        if (auto merged = buildLapDataFromAccumulatedLapsAndStops(held)) m_activity.laps.push_back(std::move(*merged));
    }
}
