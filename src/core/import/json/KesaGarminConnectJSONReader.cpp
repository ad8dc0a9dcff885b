/*
 * Turns one wrapped pair of JSON documents, an activity summary and optional sample details, into
 * an activity for the import sink. The summary comes first, because without a start time nothing
 * is handed over; type, notes, laps and samples then fill the same activity in the shared context.
 * Numbers taken from value infos and samples pass through one unit conversion, so the rest of the
 * code works in stored units. Laps have to be read before samples: they decide whether this is a
 * pool swim, and a pool swim is handed over with its lengths instead of a track.
 */
#include "src/core/import/json/KesaGarminConnectJSONReader.h"

#include "src/core/import/KesaImportNumbers.h"
#include "src/core/import/json/KesaJSONValues.h"
#include "src/core/units/Units.h"

#include "BRFramework/BRDateArithmetic.h"
#include "platform/foundation/text/TextTable.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>

using platform::Date;
using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

// Factors from the service's unit names to the stored units. Fahrenheit is not a factor and is
// handled on its own.
const QHash<QString, double>& unitFactors()
{
    // Each factor multiplies a value into metres, seconds or metres per second where the unit is
    // one of length, time or speed: 36 kph becomes 36 * 1000 / 3600 = 10 m/s, and 36 hmph a tenth
    // of that. Entries with factor 1.0 give the same result as a unit that is not listed. Names
    // are matched exactly, including case.
    static const QHash<QString, double> factors{
        {QStringLiteral("mph"), units::kKilometresPerMile * 1000.0 / 3600.0},
        {QStringLiteral("kph"), 1000.0 / 3600.0},
        {QStringLiteral("hmph"), 100.0 / 3600.0},
        {QStringLiteral("hydph"), units::kMetresPerYard * 100.0 / 3600.0},
        {QStringLiteral("celcius"), 1.0},
        {QStringLiteral("mile"), units::kKilometresPerMile * 1000.0},
        {QStringLiteral("kilometer"), 1000.0},
        {QStringLiteral("foot"), units::kMetresPerFoot},
        {QStringLiteral("meter"), 1.0},
        {QStringLiteral("yard"), units::kMetresPerYard},
        {QStringLiteral("centimeter"), 0.01},
        {QStringLiteral("kilocalorie"), 1.0},
        {QStringLiteral("bpm"), 1.0},
        {QStringLiteral("stepsPerMinute"), 1.0},
        {QStringLiteral("rpm"), 1.0},
        {QStringLiteral("watt"), 1.0},
        {QStringLiteral("second"), 1.0},
        {QStringLiteral("ms"), 0.001},
        {QStringLiteral("dd"), 1.0},
        {QStringLiteral("gmt"), 0.001},
        {QStringLiteral("percent"), 1.0},
        {QStringLiteral("dimensionless"), 1.0},
    };
    return factors;
}

// The sample columns this reader takes; any other measurement key is skipped.
enum class SampleColumn {
    Speed,
    Distance, // recognised, but the points get no distance of their own
    HeartRate,
    BikeCadence,
    DoubleCadence,
    Temperature,
    Power,
    Elevation,
    Latitude,
    Longitude,
    Timestamp,
    RightBalance,
    GroundContactTime,
    VerticalOscillation,
};

// The lookup is exact and case-sensitive. An unknown key gives nullopt rather than an error, so a
// measurement this reader does not take costs only its own column.
std::optional<SampleColumn> sampleColumnForKey(const QString& key)
{
    static const QHash<QString, SampleColumn> columns{
        {QStringLiteral("directSpeed"), SampleColumn::Speed},
        {QStringLiteral("sumDistance"), SampleColumn::Distance},
        {QStringLiteral("directHeartRate"), SampleColumn::HeartRate},
        {QStringLiteral("directBikeCadence"), SampleColumn::BikeCadence},
        {QStringLiteral("directDoubleCadence"), SampleColumn::DoubleCadence},
        {QStringLiteral("directAirTemperature"), SampleColumn::Temperature},
        {QStringLiteral("directPower"), SampleColumn::Power},
        {QStringLiteral("directElevation"), SampleColumn::Elevation},
        {QStringLiteral("directLatitude"), SampleColumn::Latitude},
        {QStringLiteral("directLongitude"), SampleColumn::Longitude},
        {QStringLiteral("directTimestamp"), SampleColumn::Timestamp},
        {QStringLiteral("directRightBalance"), SampleColumn::RightBalance},
        {QStringLiteral("directGroundContactTime"), SampleColumn::GroundContactTime},
        {QStringLiteral("directVerticalOscillation"), SampleColumn::VerticalOscillation},
    };
    const auto it = columns.constFind(key);
    if (it == columns.constEnd()) return std::nullopt;
    return *it;
}

// A value info {"value": number or text, "uom": unit} of a summary, read as a number converted by
// its unit; nothing when the summary has no value info under the name or its value is not a number
// or a text holding one.
std::optional<double> valueFromGarminConnectJSONSummary(const ValueDictionary& summary, const QString& name,
                                                        bool convertUnit = true)
{
    // A missing value info ends here as nullopt, which lets callers tell a missing value from a
    // measured zero.
    const ValueDictionary* info = kesajson::dictionary(summary, name);
    if (!info) return std::nullopt;
    const Value& value = info->value(QStringLiteral("value"));
    // The service writes some values as texts; one that is not a number is missing, as is a value
    // of any other kind.
    std::optional<double> number = kesajson::number(value);
    if (value.isString()) number = KesaImportDouble(value.toString());
    if (!number) return std::nullopt;
    // A missing unit becomes an empty one, which leaves the number as it is. A number that is not
    // finite comes back as 0.0, not as nullopt, so the caller's default does not apply to it.
    return KesaGarminConnectConvertedValue(kesajson::string(*info, QStringLiteral("uom")).value_or(QString()),
                                           convertUnit, *number);
}

double valueFromGarminConnectJSONSummary(const ValueDictionary& summary, const QString& name, double defaultValue)
{
    return valueFromGarminConnectJSONSummary(summary, name, true).value_or(defaultValue);
}

// A value info whose value is an ISO-8601 text (a text without zone is UTC).
std::optional<Date> dateFromGarminConnectJSONSummary(const ValueDictionary& summary, const QString& name)
{
    const ValueDictionary* info = kesajson::dictionary(summary, name);
    if (!info) return std::nullopt;
    const std::optional<QString> text = kesajson::string(*info, QStringLiteral("value"));
    if (!text) return std::nullopt;
    return dateWithGPSTimeStamp(*text);
}

// A value info holding milliseconds since 1970 (taken without unit conversion); nothing unless > 0.
std::optional<Date> timestampFromGarminConnectJSONSummary(const ValueDictionary& summary, const QString& name)
{
    // Conversion is switched off because the division below already turns milliseconds into
    // seconds. A unit such as ms or gmt would apply its 0.001 as well, and 1400000000000 would end
    // as 1400000 instead of 1400000000 seconds. The default of -1.0 sends a missing value into the
    // same refusal as zero.
    const double milliseconds = valueFromGarminConnectJSONSummary(summary, name, false).value_or(-1.0);
    if (!(milliseconds > 0.0)) return std::nullopt;
    return Date::fromUnixTime(milliseconds / 1000.0);
}

// One column of the details' samples, from its measurement: which value it holds and in what unit.
struct Column {
    // A column without a kind still keeps its place in the list, since samples are matched to
    // columns by position alone.
    std::optional<SampleColumn> kind; // none: a column this reader does not take
    QString unit;
};

// One sample (its values in column order) as a track point; nothing without a time.
bool importGarminConnectJSONActivityMetric(KesaJSONImport& context, const ValueArray& metric,
                                           const std::vector<Column>& columns)
{
    // Each value starts out unset, so a sensor that gave nothing in this sample is not mistaken
    // for one that measured zero.
    std::optional<double> time, latitude, longitude, altitude, speed, temperature, verticalOscillation, stanceTime;
    std::optional<int64_t> heartrate, cadence, power, leftRightBalance;
    // A sample may be shorter or longer than the column list; the values or columns left over are
    // ignored.
    const size_t count = std::min(metric.size(), columns.size());
    for (size_t i = 0; i < count; ++i) {
        const Column& column = columns[i];
        const std::optional<double> raw = kesajson::number(metric[i]);
        // An entry that is no number leaves its value unset, and the remaining entries of the
        // sample are still read.
        if (!column.kind || !raw) continue;
        const double value = KesaGarminConnectConvertedValue(column.unit, true, *raw);
        switch (*column.kind) {
        case SampleColumn::Speed: speed = value; break;
        case SampleColumn::Distance: break;
        case SampleColumn::HeartRate: heartrate = kesajson::integerPart(value); break;
        case SampleColumn::BikeCadence: cadence = kesajson::integerPart(value); break;
        // This column counts the steps of both feet, while the stored cadence counts one: 180
        // becomes 90.
        case SampleColumn::DoubleCadence: cadence = kesajson::integerPart(value * 0.5); break;
        case SampleColumn::Temperature: temperature = value; break;
        case SampleColumn::Power: power = kesajson::integerPart(value); break;
        case SampleColumn::Elevation: altitude = value; break;
        case SampleColumn::Latitude: latitude = value; break;
        case SampleColumn::Longitude: longitude = value; break;
        // The time is in seconds once its unit is applied, as ms and gmt both carry the factor
        // 0.001. That is why it goes to fromUnixTime below without a further division.
        case SampleColumn::Timestamp: time = value; break;
        // The column gives the right side's percentage and the point stores the left one, so 48 on
        // the right is kept as 52.
        case SampleColumn::RightBalance: leftRightBalance = kesajson::integerPart(100.0 - value); break;
        case SampleColumn::GroundContactTime: stanceTime = value; break;
        case SampleColumn::VerticalOscillation: verticalOscillation = value; break;
        }
    }
    // Rejecting the sample before addPoint keeps points without a usable time out of the track.
    // The caller then leaves it out of its count.
    if (!time || !(*time > 0.0)) return false;
    // A missing position or altitude goes in as 0.0, whereas speed, temperature, heart rate,
    // cadence and power stay optional.
    context.activity.addPoint({.timeStamp = Date::fromUnixTime(*time), .latitude = latitude.value_or(0.0),
                                             .longitude = longitude.value_or(0.0), .altitude = altitude.value_or(0.0),
                                             .speed = speed, .temperature = temperature, .heartrate = heartrate,
                                             .cadence = cadence, .power = power});
    // This has to follow addPoint, because it completes the point just added. Missing values are
    // passed as marks: -1.0 for the two running values and the largest int64 for the balance.
    context.activity.updateLastPoint(verticalOscillation.value_or(-1.0),
                                                             stanceTime.value_or(-1.0),
                                                             leftRightBalance.value_or(std::numeric_limits<int64_t>::max()));
    return true;
}

} // namespace

// Brings a value to the stored units. It is the shared conversion for summary values and samples,
// and the order of its checks matters: the finite test comes first, so NaN or infinity in the
// input gives 0.0 even when conversion is switched off.
double KesaGarminConnectConvertedValue(const QString& unit, bool convert, double value)
{
    if (!std::isfinite(value)) return 0.0;
    if (unit.isEmpty() || !convert) return value;
    // Fahrenheit needs an offset besides a factor, which the table cannot express: 50 degrees
    // become 10 degrees Celsius.
    if (unit == QLatin1String("fahrenheit")) return units::celsiusFromTemperature(value, false);
    const auto it = unitFactors().constFind(unit);
    // A unit that is not in the table leaves the value unchanged instead of dropping it.
    return it == unitFactors().constEnd() ? value : value * *it;
}

// The stroke number is the index into the table, so the order of the names is fixed: 0 is
// freestyle, 2 is breaststroke. Numbers outside 0 to 4, including the -1 of a length without a
// stroke, give the entry for no stroke. The result is localized text, not the key.
QString KesaGarminConnectSwimStrokeName(int64_t stroke)
{
    static const char* const names[] = {"SWIM:Freestyle", "SWIM:Backstroke", "SWIM:Breaststroke", "SWIM:Butterfly",
                                        "SWIM:Drill"};
    const char* key = stroke >= 0 && stroke < int64_t(std::size(names)) ? names[stroke] : "SWIM:None";
    return platform::localized(QString::fromLatin1(key));
}

// Several service keys may share one type, as walking, casual_walking and speed_walking do, so the
// mapping cannot be reversed. An unknown key gives nullopt, and
// importGarminConnectJSONActivityInfo then leaves the activity's type as it was.
std::optional<QString> KesaGarminConnectJSONReader::activityTypeIdFromGarminConnectActivityType(const QString& key)
{
    static const QHash<QString, QString> types{
        {QStringLiteral("running"), QStringLiteral("Running")},
        {QStringLiteral("street_running"), QStringLiteral("Running")},
        {QStringLiteral("track_running"), QStringLiteral("Track Running")},
        {QStringLiteral("trail_running"), QStringLiteral("Trail Running")},
        {QStringLiteral("treadmill_running"), QStringLiteral("Treadmill")},
        {QStringLiteral("cycling"), QStringLiteral("Biking")},
        {QStringLiteral("cyclocross"), QStringLiteral("Cyclo-Cross")},
        {QStringLiteral("downhill_biking"), QStringLiteral("Mountain Biking")},
        {QStringLiteral("indoor_cycling"), QStringLiteral("Exercise Biking")},
        {QStringLiteral("mountain_biking"), QStringLiteral("Mountain Biking")},
        {QStringLiteral("recumbent_cycling"), QStringLiteral("Recumbent Cycling")},
        {QStringLiteral("road_biking"), QStringLiteral("Road Cycling")},
        {QStringLiteral("track_cycling"), QStringLiteral("Track Cycling")},
        {QStringLiteral("fitness_equipment"), QStringLiteral("Workout")},
        {QStringLiteral("elliptical"), QStringLiteral("Elliptical")},
        {QStringLiteral("indoor_cardio"), QStringLiteral("Workout")},
        {QStringLiteral("indoor_rowing"), QStringLiteral("Indoor Rowing")},
        {QStringLiteral("stair_climbing"), QStringLiteral("Stair Climbing")},
        {QStringLiteral("strength_training"), QStringLiteral("Power")},
        {QStringLiteral("hiking"), QStringLiteral("Hiking")},
        {QStringLiteral("swimming"), QStringLiteral("Swimming")},
        {QStringLiteral("lap_swimming"), QStringLiteral("Swimming")},
        {QStringLiteral("open_water_swimming"), QStringLiteral("Open Water Swimming")},
        {QStringLiteral("walking"), QStringLiteral("Walking")},
        {QStringLiteral("casual_walking"), QStringLiteral("Walking")},
        {QStringLiteral("speed_walking"), QStringLiteral("Walking")},
        {QStringLiteral("transition"), QStringLiteral("Other")},
        {QStringLiteral("swimToBikeTransition"), QStringLiteral("Other")},
        {QStringLiteral("bikeToRunTransition"), QStringLiteral("Other")},
        {QStringLiteral("runToBikeTransition"), QStringLiteral("Other")},
        {QStringLiteral("motorcycling"), QStringLiteral("Motorcycling")},
        {QStringLiteral("other"), QStringLiteral("Other")},
        {QStringLiteral("backcountry_skiing_snowboarding"), QStringLiteral("Ski Touring")},
        {QStringLiteral("boating"), QStringLiteral("Power Boating")},
        {QStringLiteral("cross_country_skiing"), QStringLiteral("Cross Country Skiing")},
        {QStringLiteral("driving_general"), QStringLiteral("Driving")},
        {QStringLiteral("flying"), QStringLiteral("Flying")},
        {QStringLiteral("golf"), QStringLiteral("Golfing")},
        {QStringLiteral("horseback_riding"), QStringLiteral("Horseback Riding")},
        {QStringLiteral("inline_skating"), QStringLiteral("Inline Skating")},
        {QStringLiteral("mountaineering"), QStringLiteral("Mountaineering")},
        {QStringLiteral("paddling"), QStringLiteral("Paddling")},
        {QStringLiteral("resort_skiing_snowboarding"), QStringLiteral("Snowboarding")},
        {QStringLiteral("rowing"), QStringLiteral("Rowing")},
        {QStringLiteral("sailing"), QStringLiteral("Sailing")},
        {QStringLiteral("skate_skiing"), QStringLiteral("Cross Country Skiing")},
        {QStringLiteral("skating"), QStringLiteral("Ice Skating")},
        {QStringLiteral("snowmobiling"), QStringLiteral("Driving")},
        {QStringLiteral("snow_shoe"), QStringLiteral("Snow Shoeing")},
        {QStringLiteral("stand_up_paddleboarding"), QStringLiteral("Standup Paddling")},
        {QStringLiteral("whitewater_rafting_kayaking"), QStringLiteral("Kayaking")},
        {QStringLiteral("wind_kite_surfing"), QStringLiteral("Kite Surfing")},
    };
    const auto it = types.constFind(key);
    if (it == types.constEnd()) return std::nullopt;
    return *it;
}

// Returns false, with nothing given to the sink, when the activity summary or its start time is
// missing. Once the summary is read the object always yields one activity: with a track when the
// details give at least one point, otherwise from the totals and laps.
bool KesaGarminConnectJSONReader::importWrappedObject(KesaJSONImport& context, const ValueDictionary& object)
{
    const ValueDictionary* summaryDocument =
        kesajson::dictionary(object, QString::fromLatin1(kBRGarminConnectActivitySummaryJSONObjectName));
    const ValueDictionary* detailsDocument =
        kesajson::dictionary(object, QString::fromLatin1(kBRGarminConnectActivityDetailsJSONObjectName));
    // Each step down the nesting tests the level above, so a missing level ends in a null pointer
    // instead of a dereference.
    const ValueDictionary* activity =
        summaryDocument ? kesajson::dictionary(*summaryDocument, QStringLiteral("activity")) : nullptr;
    const ValueDictionary* activitySummary =
        activity ? kesajson::dictionary(*activity, QStringLiteral("activitySummary")) : nullptr;
    const ValueDictionary* details =
        detailsDocument ? kesajson::dictionary(*detailsDocument, QStringLiteral("com.garmin.activity.details"))
                        : nullptr;
    // Details are optional but the summary is not. From here on activity is known to be set too,
    // because activitySummary was found inside it.
    if (!activitySummary) return false;

    // Each wrapper is one activity: nothing of an activity read before (its laps, lengths and swim
    // interval) may carry over into this one, whichever entry point brought the wrapper.
    context.clearPending();
    std::optional<Date> start;
    // The summary supplies the start time used at the end, and failing here leaves before anything
    // reaches the sink.
    if (!importGarminConnectJSONSummary(context, *activitySummary, false, &start)) return false;

    importGarminConnectJSONActivityInfo(*activity, context.activity.info);

    if (const ValueDictionary* totalLaps = kesajson::dictionary(*activity, QStringLiteral("totalLaps"))) {
        const ValueArray* laps = kesajson::array(*totalLaps, QStringLiteral("lapSummaryList"));
        if (laps && !laps->empty()) importGarminConnectJSONLapData(context, *laps);
    }

    // This can be read only after the laps, since the lap import is what sets the flag.
    const bool isPoolSwim = context.lapsHaveSwimLengths;
    // The order of the conditions matters: for a pool swim the samples are not even read, so no
    // track points join the swim lengths. A result of 0, from details without a usable sample,
    // falls through to the summary activity below.
    if (details && !isPoolSwim && importGarminConnectJSONActivityDetails(context, *details) > 0) {
        context.sink.addImportedActivity(context.activity);
        return true;
    }
    // This replaces whatever the info held before, and it happens only on the path without a
    // track.
    context.activity.info.isSwimming = isPoolSwim;
    context.sink.addSummaryActivity(start, context.activity, isPoolSwim);
    return true;
}

// Serves two kinds of summary. For the whole activity it reads the start from a text and fills the
// totals; for a lap it reads the end from milliseconds and appends a lap entry or moves on the
// swim interval. The pointer timestamp must not be null, and false means that this time was
// missing.
bool KesaGarminConnectJSONReader::importGarminConnectJSONSummary(KesaJSONImport& context,
                                                                 const ValueDictionary& summary, bool isLap,
                                                                 std::optional<Date>* timestamp)
{
    if (!isLap) {
        *timestamp = dateFromGarminConnectJSONSummary(summary, QStringLiteral("BeginTimestamp"));
        if (!*timestamp) return false;
        context.startDate = *timestamp;
        // Moving time is preferred. A missing one reads as exactly 0.0, so the comparison below
        // catches both missing and zero: with no moving time and a SumDuration of 1800, the
        // duration is 1800.
        double totalTime = valueFromGarminConnectJSONSummary(summary, QStringLiteral("SumMovingDuration"), 0.0);
        if (totalTime == 0.0) totalTime = valueFromGarminConnectJSONSummary(summary, QStringLiteral("SumDuration"), 0.0);
        context.activity.summary.duration = totalTime;
        context.activity.summary.distance = valueFromGarminConnectJSONSummary(summary, QStringLiteral("SumDistance"), 0.0);
        context.activity.summary.calories =
            kesajson::integerPart(valueFromGarminConnectJSONSummary(summary, QStringLiteral("SumEnergy"), 0.0));
        return true;
    }

    *timestamp = timestampFromGarminConnectJSONSummary(summary, QStringLiteral("EndTimestamp"));
    // A lap without an end time is dropped completely: it adds no lap entry, and the caller adds
    // no split for it.
    if (!*timestamp) return false;
    // After the first length list, a lap without lengths is the rest between two swim intervals.
    if (context.lapsHaveSwimLengths) {
        // Lengths carry the interval number current when they are read, so those before a rest
        // have n and those after it n + 1. Returning true lets the caller still record the end of
        // the rest as a split.
        ++context.swimInterval;
        return true;
    }

    // The default of -1.0 marks a missing value; the two put helpers below leave out negative
    // numbers, so a missing value gets no key in the lap.
    const auto value = [&](const char* name) {
        return valueFromGarminConnectJSONSummary(summary, QString::fromLatin1(name), -1.0);
    };
    const double movingDuration = value("SumMovingDuration");
    const double distance = value("SumDistance");
    const double avgSpeed = value("WeightedMeanSpeed");
    const double maxSpeed = value("MaxSpeed");
    const double calories = value("SumEnergy");
    const double avgHeartrate = value("WeightedMeanHeartRate");
    const double maxHeartrate = value("MaxHeartRate");
    const double avgPower = value("WeightedMeanPower");
    const double maxPower = value("MaxPower");
    // Running cadence comes as steps of both feet; without it, the bike cadence.
    int64_t avgCadence = kesajson::integerPart(
        valueFromGarminConnectJSONSummary(summary, QStringLiteral("WeightedMeanDoubleCadence"), -10.0) * 0.5);
    // The default is -10.0 because it is halved: -5 is still clearly negative as an integer, while
    // -1.0 would become -0.5, whose integer part could pass for a cadence of 0. A real value of
    // 176 gives 88.
    int64_t maxCadence = kesajson::integerPart(
        valueFromGarminConnectJSONSummary(summary, QStringLiteral("MaxDoubleCadence"), -10.0) * 0.5);
    // One missing value replaces both, so the average and the maximum of a lap come from the same
    // kind of cadence.
    if (avgCadence < 0 || maxCadence < 0) {
        avgCadence = kesajson::integerPart(value("WeightedMeanBikeCadence"));
        maxCadence = kesajson::integerPart(value("MaxBikeCadence"));
    }

    ValueDictionary lap;
    // Zero counts as a measured value and is stored; only negative numbers are left out.
    const auto putDouble = [&](const QString& key, double v) {
        if (v >= 0.0) lap.insert(key, Value(v));
    };
    const auto putInteger = [&](const QString& key, int64_t v) {
        if (v >= 0) lap.insert(key, Value(static_cast<long long>(v)));
    };
    putDouble(kKesaLapTotalTimeKey, movingDuration);
    putDouble(kKesaLapDistanceKey, distance);
    putDouble(kKesaLapAvgSpeedKey, avgSpeed);
    putDouble(kKesaLapMaxSpeedKey, maxSpeed);
    putInteger(kKesaLapCaloriesKey, kesajson::integerPart(calories));
    putInteger(kKesaLapAvgCadenceKey, avgCadence);
    putInteger(kKesaLapMaxCadenceKey, maxCadence);
    putInteger(kKesaLapAvgHeartrateKey, kesajson::integerPart(avgHeartrate));
    putInteger(kKesaLapMaxHeartrateKey, kesajson::integerPart(maxHeartrate));
    putInteger(kKesaLapAvgPowerKey, kesajson::integerPart(avgPower));
    putInteger(kKesaLapMaxPowerKey, kesajson::integerPart(maxPower));
    // A lap with no values is not appended, yet the call succeeds and its end time still becomes a
    // split. Laps and splits can therefore differ in number and must not be paired by index.
    if (!lap.isEmpty()) context.activity.laps.push_back(Value(std::move(lap)));
    return true;
}

// Fills in the type and the notes only where the document gives them; otherwise the fields of info
// keep what they held.
void KesaGarminConnectJSONReader::importGarminConnectJSONActivityInfo(const ValueDictionary& activity,
                                                                      ImportedActivityInfo& info)
{
    if (const ValueDictionary* type = kesajson::dictionary(activity, QStringLiteral("activityType"))) {
        if (const std::optional<QString> key = kesajson::string(*type, QStringLiteral("key")))
            if (const std::optional<QString> typeId = activityTypeIdFromGarminConnectActivityType(*key))
                info.activityType = *typeId;
    }

    // The name is the user's only when the service says it was given; otherwise it is the
    // service's own label and only the description counts.
    const std::optional<QString> name = kesajson::string(activity, QStringLiteral("activityName"));
    std::optional<QString> description = kesajson::string(activity, QStringLiteral("activityDescription"));
    // An empty description counts as none; otherwise a titled activity would end its notes with
    // two stray line breaks.
    if (description && description->isEmpty()) description.reset();
    QString notes;
    // A title "Hill run" with the description "Wet" gives both, separated by a blank line. A
    // titled activity whose name is missing falls back to its description.
    if (kesajson::flag(activity, QStringLiteral("isTitled")).value_or(false) && name)
        notes = description ? *name + QStringLiteral("\n\n") + *description : *name;
    else if (description)
        notes = *description;
    if (!notes.isEmpty()) info.notes = notes;
}

// Laps come in two shapes. One with a totalLengths object gives its swim lengths and no split; one
// without goes through the summary reader and gives a split at its end. Order matters, because the
// first lap with lengths changes how later laps without them are read.
void KesaGarminConnectJSONReader::importGarminConnectJSONLapData(KesaJSONImport& context, const ValueArray& laps)
{
    for (const Value& element : laps) {
        const ValueDictionary* lap = kesajson::dictionary(element);
        if (!lap) continue;
        if (const ValueDictionary* totalLengths = kesajson::dictionary(*lap, QStringLiteral("totalLengths"))) {
            // Set before the list is looked at, so even a totalLengths object without usable
            // lengths makes the activity a pool swim.
            context.lapsHaveSwimLengths = true;
            if (const ValueArray* lengths = kesajson::array(*totalLengths, QStringLiteral("lengths")))
                for (const Value& length : *lengths)
                    if (const ValueDictionary* dictionary = kesajson::dictionary(length))
                        importGarminConnectJSONSwimLength(context, *dictionary);
            continue;
        }
        std::optional<Date> end;
        // The end time is set for rests between swim intervals as well, so these also add a split.
        if (importGarminConnectJSONSummary(context, *lap, true, &end) && end) context.activity.splits.push_back(*end);
    }
}

// Adds one pool length to the activity's laps, as a dictionary with the same kind of keys as an
// ordinary lap. Missing values leave their key out, but the active flag and the interval number
// are always written, so the record is never empty.
void KesaGarminConnectJSONReader::importGarminConnectJSONSwimLength(KesaJSONImport& context,
                                                                    const ValueDictionary& length)
{
    // Set here too, so that the flag holds for a length however this method was reached.
    context.lapsHaveSwimLengths = true;
    const auto value = [&](const char* name) {
        return valueFromGarminConnectJSONSummary(length, QString::fromLatin1(name), -1.0);
    };
    const std::optional<Date> begin = timestampFromGarminConnectJSONSummary(length, QStringLiteral("BeginTimestamp"));
    const double duration = value("SumDuration");
    const double distance = value("SumDistance");
    const double meanSpeed = value("WeightedMeanSpeed");
    const double maxSpeed = value("MaxSpeed");
    const double strokes = value("SumStrokes");
    const double stroke = value("DirectSwimStroke");
    // A length without this value reads as -1.0 and so counts as inactive.
    const bool active = value("DirectActive") > 0.0;

    ValueDictionary record;
    if (begin) record.insert(kKesaLapTimestampKey, Value(*begin));
    if (duration >= 0.0) record.insert(kKesaLapTotalTimeKey, Value(duration));
    if (meanSpeed >= 0.0) record.insert(kKesaLapAvgSpeedKey, Value(meanSpeed));
    if (maxSpeed >= 0.0) record.insert(kKesaLapMaxSpeedKey, Value(maxSpeed));
    // The stated distance is used only for an active length. Otherwise it is estimated from time
    // and mean speed and rounded to whole metres: 30 s at 0.83 m/s is 24.9, stored as 25. Without
    // either source the record has no distance.
    if (active && distance > 0.0)
        record.insert(kKesaLapDistanceKey, Value(distance));
    else if (duration > 0.0 && meanSpeed > 0.0)
        record.insert(kKesaLapDistanceKey, Value(std::round(duration * meanSpeed)));
    if (strokes >= 0.0)
        record.insert(kKesaLapNumberOfExerciseUnitsKey,
                      Value(static_cast<long long>(kesajson::integerPart(strokes))));
    record.insert(kKesaLapIsActiveExerciseKey, Value(active));
    // The number groups the lengths swum between two rests; importGarminConnectJSONSummary raises
    // it at each rest lap.
    record.insert(kKesaLapExerciseGroupKey,
                  Value(static_cast<long long>(context.swimInterval)));
    // An inactive length gets no stroke name, whereas an active one without a stroke number gets
    // the name for no stroke.
    if (active)
        record.insert(kKesaLapExerciseDescriptionKey,
                      Value(KesaGarminConnectSwimStrokeName(kesajson::integerPart(stroke))));
    context.activity.laps.push_back(Value(std::move(record)));
}

// Returns the number of track points added, not the number of samples seen. The caller relies on 0
// meaning that there is no track and then uses the summary instead.
int KesaGarminConnectJSONReader::importGarminConnectJSONActivityDetails(KesaJSONImport& context,
                                                                        const ValueDictionary& details)
{
    // The columns in the order of their metrics index: the sample arrays are laid out in that
    // order. A measurement without a numeric index goes after those with one.
    const ValueArray* measurements = kesajson::array(details, QStringLiteral("measurements"));
    if (!measurements) return 0;
    // Holds pointers into the measurements array rather than copies, so that array must stay
    // unchanged until the columns are built.
    std::vector<std::pair<const Value*, double>> ordered;
    ordered.reserve(measurements->size());
    for (const Value& measurement : *measurements) {
        std::optional<double> index;
        if (const ValueDictionary* dictionary = kesajson::dictionary(measurement))
            index = kesajson::number(*dictionary, QStringLiteral("metricsIndex"));
        // Infinity sorts behind every real index. Entries that are no dictionary are kept as well,
        // since each of them still stands for a column.
        ordered.emplace_back(&measurement, index.value_or(std::numeric_limits<double>::infinity()));
    }
    // Measurements with indexes 2, 0, 1 come out as 0, 1, 2, matching the values in a sample. The
    // sort is stable so that those without an index, which all compare equal, stay in document
    // order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<Column> columns;
    columns.reserve(ordered.size());
    for (const auto& [measurement, index] : ordered) {
        Column column;
        if (const ValueDictionary* dictionary = kesajson::dictionary(*measurement)) {
            // An unknown or missing key leaves the kind empty, and the column is still appended
            // below. Skipping it would shift the columns after it, and their values would be read
            // as the wrong quantity.
            if (const std::optional<QString> key = kesajson::string(*dictionary, QStringLiteral("key")))
                column.kind = sampleColumnForKey(*key);
            column.unit = kesajson::string(*dictionary, QStringLiteral("unit")).value_or(QString());
        }
        columns.push_back(std::move(column));
    }

    int imported = 0;
    if (const ValueArray* metrics = kesajson::array(details, QStringLiteral("metrics"))) {
        // One point a sample: room for all of them at once instead of a track copied as it grows.
        context.activity.setExpectedPointCount(metrics->size());
        // A malformed sample, or one without a time, is passed over without ending the import; the
        // samples after it are still read.
        for (const Value& element : *metrics) {
            const ValueDictionary* sample = kesajson::dictionary(element);
            const ValueArray* values = sample ? kesajson::array(*sample, QStringLiteral("metrics")) : nullptr;
            if (values && importGarminConnectJSONActivityMetric(context, *values, columns)) ++imported;
        }
    }
    return imported;
}

