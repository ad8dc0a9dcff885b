/*
 * Turns each move of the service's wrapper object into an activity, with a track when the move has
 * dated records and as a bare summary otherwise. One zone is worked out for the whole wrapper and
 * passed down, since it decides how times without a zone are read. For each move the header, the
 * records and the marks are read in turn, and only then does the sink receive the result. The
 * steps share context.activity: header and marks write straight into it, while the records are
 * first gathered in a vector and merged into it at the end.
 */
#include "src/core/import/json/KesaSuuntoMovescountJSONReader.h"

#include "src/core/import/KesaSuuntoSampleTrack.h"
#include "src/core/import/json/KesaJSONValues.h"

#include "BRFramework/NSDate+BRFramework.h"

#include <algorithm>

using platform::Date;
using platform::TimeZone;
using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

// A time text of the service: with a zone as written, without one as wall-clock time in `zone`.
std::optional<Date> dateInZone(const ValueDictionary& object, const QString& key, const TimeZone& zone)
{
    // A missing time text ends here as no date, so callers treat it as an absent time and not as
    // an error.
    const std::optional<QString> text = kesajson::string(object, key);
    if (!text) return std::nullopt;
    return dateWithGPSTimeStampInTimeZone(*text, zone, true);
}

// Codes without a text give a null string. The header reader tests for that and then leaves the
// weather unset instead of storing an empty condition.
QString weatherForCode(int64_t code)
{
    switch (code) {
    case 1: return QStringLiteral("partly cloudy");
    case 2: return QStringLiteral("clear");
    case 3: return QStringLiteral("overcast");
    case 4: return QStringLiteral("rain");
    case 5: return QStringLiteral("heavy ") + QStringLiteral("rain");
    case 6: return QStringLiteral("snow");
    default: return {};
    }
}

// The values of the marks that make one lap: sums of durations and distances, the smallest of the
// averages and the largest of the maxima.
struct LapAccumulator {
    // An empty slot means that no mark has stated the value yet. That differs from a stated 0, and
    // lap() leaves the key out for an empty slot.
    std::optional<double> duration, distance;
    std::optional<double> avgSpeed, avgHeartrate, avgCadence, avgPower;
    std::optional<double> maxSpeed, maxHeartrate, maxCadence, maxPower;

    // Adds one mark to the lap; a key the mark lacks leaves its slot as it was. Marks with
    // Duration 60 and 30, AvgHR 140 and 150, MaxHR 160 and 155 give a lap of 90 with average 140
    // and maximum 160.
    void take(const ValueDictionary& mark)
    {
        const auto sum = [&](std::optional<double>& slot, const char* key) {
            if (const std::optional<double> v = kesajson::number(mark, QString::fromLatin1(key)))
                slot = slot.value_or(0.0) + *v;
        };
        // The first value is taken as it is. Starting from 0 instead would hold the minimum at 0
        // for good.
        const auto least = [&](std::optional<double>& slot, const char* key) {
            if (const std::optional<double> v = kesajson::number(mark, QString::fromLatin1(key)))
                slot = slot ? std::min(*slot, *v) : *v;
        };
        const auto most = [&](std::optional<double>& slot, const char* key) {
            if (const std::optional<double> v = kesajson::number(mark, QString::fromLatin1(key)))
                slot = slot ? std::max(*slot, *v) : *v;
        };
        sum(duration, "Duration");
        sum(distance, "Distance");
        least(avgSpeed, "AvgSpeed");
        least(avgHeartrate, "AvgHR");
        least(avgCadence, "AvgCadence");
        least(avgPower, "AvgPower");
        most(maxSpeed, "MaxSpeed");
        most(maxHeartrate, "MaxHR");
        most(maxCadence, "MaxCadence");
        most(maxPower, "MaxPower");
    }

    // Heart rate, cadence, speed or power alone do not make a lap; time or distance must be above
    // 0.
    bool hasContent() const { return duration.value_or(0.0) > 0.0 || distance.value_or(0.0) > 0.0; }

    // Writes the gathered values under the lap keys of the document. Time, distance and speeds
    // stay doubles, while cadence, heart rate and power are stored as integers.
    ValueDictionary lap() const
    {
        ValueDictionary lap;
        const auto putDouble = [&](const QString& key, const std::optional<double>& v) {
            if (v) lap.insert(key, Value(*v));
        };
        const auto putInteger = [&](const QString& key, const std::optional<double>& v) {
            if (v) lap.insert(key, Value(static_cast<long long>(kesajson::integerPart(*v))));
        };
        putDouble(kKesaLapTotalTimeKey, duration);
        putDouble(kKesaLapDistanceKey, distance);
        putDouble(kKesaLapAvgSpeedKey, avgSpeed);
        putDouble(kKesaLapMaxSpeedKey, maxSpeed);
        putInteger(kKesaLapAvgCadenceKey, avgCadence);
        putInteger(kKesaLapMaxCadenceKey, maxCadence);
        putInteger(kKesaLapAvgHeartrateKey, avgHeartrate);
        putInteger(kKesaLapMaxHeartrateKey, maxHeartrate);
        putInteger(kKesaLapAvgPowerKey, avgPower);
        putInteger(kKesaLapMaxPowerKey, maxPower);
        return lap;
    }
};

// Mark types of the service.
enum MarkType : int64_t { MarkLap = 0, MarkPauseEnd = 1, MarkPauseStart = 2, MarkManualLap = 3, MarkNone = 4, MarkAutoLap = 5 };

} // namespace

// Minutes become seconds for the zone: 120 gives 7200, and 330 gives 19800. The range is tested
// before the conversion to int, so the product stays far inside what an int can hold. The one
// offset applies to all moves of the wrapper, whatever their date.
TimeZone KesaSuuntoMovescountJSONReader::timeZoneForSuuntoMovescountJSONData(const ValueDictionary& object)
{
    if (const ValueDictionary* profile = kesajson::dictionary(object, QStringLiteral("userProfile")))
        if (const std::optional<double> minutes = kesajson::number(*profile, QStringLiteral("LocalTimeOffsetFromUTC")))
            // Offsets beyond what a zone can have (±18 hours) fall back to the default zone.
            if (*minutes >= -18 * 60 && *minutes <= 18 * 60)
                if (const std::optional<TimeZone> zone = TimeZone::fromSecondsFromGMT(int(*minutes * 60)))
                    return *zone;
    // Reached when the profile or its offset is missing, when the offset is out of range or not a
    // number, and when no zone can be made from it.
    return TimeZone::defaultZone();
}

bool KesaSuuntoMovescountJSONReader::importWrappedObject(KesaJSONImport& context, const ValueDictionary& object)
{
    const ValueArray* moves = kesajson::array(object, QStringLiteral("activities"));
    if (!moves) return false;
    const TimeZone zone = timeZoneForSuuntoMovescountJSONData(object);
    // In the loop below the import call stands left of the ||. With the operands swapped, the
    // first success would short-circuit the rest and later moves would not be read.
    bool imported = false;
    for (const Value& element : *moves)
        if (const ValueDictionary* move = kesajson::dictionary(element))
            imported = importSuuntoMovescountJSONActivity(context, *move, zone) || imported;
    return imported;
}

// Header and marks have to be read before the sink gets context.activity, because type, laps,
// splits and stops are stored there. The result is true only when an activity was handed over.
bool KesaSuuntoMovescountJSONReader::importSuuntoMovescountJSONActivity(KesaJSONImport& context,
                                                                        const ValueDictionary& move,
                                                                        const TimeZone& zone)
{
    // A move's records carry no pause events, so none can lie before a pause of the same move; the
    // pause of a move read earlier has nothing to say about this move.
    context.clearPending();

    // Filled by the header reader through the pointer, and passed on by itself only when the move
    // becomes a summary.
    std::optional<Date> start;
    const bool hasHeader = importSuuntoMovescountJSONActivityHeader(context, move, &start, zone);

    // Both lists feed this one vector, track points first and samples after them, so the records
    // are not in order of time across the two. Either list may be missing.
    std::vector<KesaSuuntoSampleRecord> records;
    for (const auto& [key, isTrackPoint] : {std::pair{"kl-node-track", true}, std::pair{"kl-node-samples", false}})
        if (const ValueArray* list = kesajson::array(move, QString::fromLatin1(key)))
            for (const Value& element : *list)
                if (const ValueDictionary* object = kesajson::dictionary(element))
                    importSuuntoMovescountJSONSampleOrTrackpoint(*object, records, isTrackPoint, zone);

    if (const ValueArray* marks = kesajson::array(move, QStringLiteral("kl-node-marks")))
        importSuuntoMovescountJSONActivityMarks(context, *marks, zone);

    bool imported = false;
    // A move with at least one dated record goes in through its samples or not at all. The summary
    // branch serves moves without such records, and only if the header stated something.
    if (!records.empty()) {
        // No recording interval and no events: a gap in the samples is not a pause.
        if (importMovescount2Samples(context.activity, context.sink.readerOptions().preferBarometricElevationReading,
                                     std::move(records), -1, false)) {
            context.sink.addImportedActivity(context.activity);
            imported = true;
        }
    } else if (hasHeader) {
        // A null result means the sink added nothing, so the move does not count as imported.
        imported = context.sink.addSummaryActivity(start, context.activity, false) != nullptr;
    }
    return imported;
}

// Fills info and summary from the move's own members. Returns true when there is a start time or
// at least one field that sets statesValues; the zone is written for every move and therefore
// proves nothing.
bool KesaSuuntoMovescountJSONReader::importSuuntoMovescountJSONActivityHeader(KesaJSONImport& context,
                                                                              const ValueDictionary& move,
                                                                              std::optional<Date>* start,
                                                                              const TimeZone& zone)
{
    ImportedActivityInfo& info = context.activity.info;
    SummaryValues& values = context.activity.summary;
    *start = dateInZone(move, QStringLiteral("LocalStartTime"), zone);
    info.startTimestamp = *start;
    info.timeZoneName = zone.name();
    // Whether the move states anything besides its zone.
    bool statesValues = false;
    // An ID without a known type leaves activityType untouched and does not count as a stated
    // value.
    if (const std::optional<double> activityId = kesajson::number(move, QStringLiteral("ActivityID")))
        if (const QString typeId = suuntoMovescountActivityTypeIdForActivityID(kesajson::integerPart(*activityId));
            !typeId.isNull()) {
            info.activityType = typeId;
            statesValues = true;
        }
    // These two fall back to 0 when absent and, unlike the fields below, do not touch
    // statesValues.
    values.distance = kesajson::number(move, QStringLiteral("Distance")).value_or(0.0);
    values.duration = kesajson::number(move, QStringLiteral("Duration")).value_or(0.0);

    // Numbers as the service wrote them: reals as they are, whole numbers rounded from reals.
    const auto member = [&](const char* name) -> const Value& { return move.value(QString::fromLatin1(name)); };
    // Assigns even when the member is missing, so the field ends up empty in that case; whole()
    // below returns early and keeps what the field held.
    const auto real = [&](std::optional<double>& field, const char* name) {
        field = kesajson::number(member(name));
        statesValues |= field.has_value();
    };
    // The fallback name is used only when the first member holds no number: without AvgCadence, an
    // AvgBikeCadence of 85 is stored as 85.
    const auto whole = [&](std::optional<int64_t>& field, const char* name, const char* fallback = nullptr) {
        const Value* value = &member(name);
        if (!kesajson::number(*value) && fallback) value = &member(fallback);
        if (!kesajson::number(*value)) return;
        statesValues = true;
        // An integer is taken directly, without a detour through double that could cost digits of
        // a very large value.
        field = value->isInt() ? std::optional(value->toInt()) : importedWholeNumber(value->toDouble());
    };
    real(values.ascent, "AscentAltitude");
    real(values.descent, "DescentAltitude");
    whole(values.averageCadence, "AvgCadence", "AvgBikeCadence");
    whole(values.averageHeartrate, "AvgHR");
    real(values.averageSpeed, "AvgSpeed");
    real(info.temperature, "AvgTemp");
    whole(values.averagePower, "AvgPower");
    real(values.totalEnergy, "Energy");
    whole(values.maxCadence, "MaxCadence", "MaxBikeCadence");
    real(values.maxSpeed, "MaxSpeed");
    whole(values.maxPower, "MaxPower");
    whole(values.minHeartrate, "MinHR");
    if (const std::optional<QString> notes = kesajson::string(move, QStringLiteral("Notes"))) {
        info.notes = *notes;
        statesValues = true;
    }
    if (const std::optional<QString> tags = kesajson::string(move, QStringLiteral("Tags"))) {
        info.tagList = *tags;
        statesValues = true;
    }
    if (const std::optional<double> weather = kesajson::number(move, QStringLiteral("Weather")))
        if (const QString condition = weatherForCode(kesajson::integerPart(*weather)); !condition.isEmpty()) {
            info.weatherCondition = condition;
            statesValues = true;
        }
    return start->has_value() || statesValues;
}

// Adds one record for a track point or a sample, or nothing when it has no readable time. Altitude
// is the one field whose target depends on the list: GPS altitude for track points, barometric
// altitude for samples.
bool KesaSuuntoMovescountJSONReader::importSuuntoMovescountJSONSampleOrTrackpoint(
    const ValueDictionary& object, std::vector<KesaSuuntoSampleRecord>& records, bool isTrackPoint,
    const TimeZone& zone)
{
    const std::optional<Date> time = dateInZone(object, QStringLiteral("LocalTime"), zone);
    if (!time) return false;
    const auto number = [&](const char* key) { return kesajson::number(object, QString::fromLatin1(key)); };
    const auto integer = [&](const std::optional<double>& v) -> std::optional<int64_t> {
        if (v) return kesajson::integerPart(*v);
        return std::nullopt;
    };

    KesaSuuntoSampleRecord record;
    record.time = *time;
    const std::optional<double> latitude = number("Latitude"), longitude = number("Longitude");
    // A position needs both coordinates; one alone is dropped, but the record stays for its other
    // values.
    if (latitude && longitude) {
        record.latitude = latitude;
        record.longitude = longitude;
    }
    (isTrackPoint ? record.gpsAltitude : record.barometricAltitude) = number("Altitude");
    record.distance = number("Distance");
    record.speed = number("Speed");
    // The test is for presence, not for size: a BikeCadence of 0 wins over a Cadence of 80.
    record.cadence = integer(number("BikeCadence") ? number("BikeCadence") : number("Cadence"));
    record.heartrate = integer(number("HeartRate"));
    record.temperature = number("Temperature");
    record.energy = number("EnergyConsumption");
    record.ehpe = number("EHPE");
    record.power = integer(number("Power"));
    records.push_back(std::move(record));
    return true;
}

// Groups the marks into laps. Durations 300 (lap), 100 (pause start), 60 (pause end), 200 (lap)
// and 50 (last) give laps of 300, 300 and 50: the 60 falls into the pause and is left out. Two
// splits and one stop result, if the pause start has a time.
void KesaSuuntoMovescountJSONReader::importSuuntoMovescountJSONActivityMarks(KesaJSONImport& context,
                                                                             const ValueArray& marks,
                                                                             const TimeZone& zone)
{
    LapAccumulator lap;
    double lapTimeTotal = 0.0;
    bool paused = false;
    for (size_t i = 0; i < marks.size(); ++i) {
        const ValueDictionary* mark = kesajson::dictionary(marks[i]);
        if (!mark) continue;
        const bool isLast = i + 1 == marks.size();
        // Must run before the type is looked at. That way the mark that starts a pause still
        // counts for the lap, and the mark that ends it does not.
        if (!paused) lap.take(*mark);

        // The last mark closes the lap whatever its type, and its type is not read, so a pause
        // start in that place adds no stop.
        bool endsLap = isLast;
        if (!isLast) {
            const std::optional<double> type = kesajson::number(*mark, QStringLiteral("Type"));
            // A missing type becomes -1, which matches no case: the mark adds its values and
            // changes nothing else.
            switch (type ? kesajson::integerPart(*type) : -1) {
            case MarkPauseEnd: paused = false; break;
            case MarkPauseStart:
                paused = true;
                // Without a readable time no stop is stored, yet the pause still begins.
                if (const std::optional<Date> when = dateInZone(*mark, QStringLiteral("LocalTime"), zone))
                    context.activity.stops.push_back(*when);
                break;
            case MarkLap:
            case MarkManualLap:
            case MarkAutoLap: endsLap = true; break;
            default: break;
            }
        }
        // A lap without time or distance is no lap: its marks carry on into the next.
        if (!endsLap || !lap.hasContent()) continue;
        // Sum of the durations of the closed laps, without marks inside pauses. It stands in as
        // the split position when a mark has no time.
        lapTimeTotal += lap.duration.value_or(0.0);
        context.activity.laps.push_back(Value(lap.lap()));
        // A split lies between two laps, so the last lap gets none and there is one split fewer
        // than laps when the last mark closes a lap.
        if (!isLast) {
            if (const std::optional<Date> when = dateInZone(*mark, QStringLiteral("LocalTime"), zone))
                context.activity.splits.push_back(*when);
            else
                context.activity.splits.push_back(lapTimeTotal);
        }
        lap = LapAccumulator();
    }
}
