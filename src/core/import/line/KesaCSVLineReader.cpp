/*
 * Turns the lines of a CSV text into track points, activities or athlete-log entries.
 * importCSVLines picks the header line and the best matching table, links each header position to
 * its column description in a CSVFile, and sends the non-blank lines below the header to the
 * record method of that table. Track and sports-watch rows gather in context.activity, which goes
 * to the sink after the last row; summary and athlete rows reach the sink one by one. Rows must be
 * read in file order, because running totals and the previous watch row carry over. A row that
 * cannot be used is skipped, and one usable row is enough for the import to succeed.
 */
#include "src/core/import/line/KesaCSVLineReader.h"

#include "BRFramework/BRCSVReader.h"
#include "BRFramework/BRDateArithmetic.h"
#include "BRFramework/geo/BRMapCountryIndex.h"
#include "src/core/import/KesaImportNumbers.h"
#include "src/core/import/line/KesaLineValues.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/units/Units.h"

#include <QFileInfo>
#include <algorithm>
#include <array>

namespace {

// The header is looked for among this many lines.
constexpr qsizetype kHeaderSearchLines = 20;
// Heart rates below this are strap noise, not heart rates.
constexpr int64_t kLowestTrackHeartrate = 20;

// Strips single and double quotes from both ends, however many there are and whether or not they
// pair up; quotes inside the text stay. For example "it's" in double quotes becomes it's.
QString withoutQuotes(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto isQuote = [](QChar c) { return c == u'"' || c == u'\''; };
    while (begin < end && isQuote(text[begin]))
        ++begin;
    // The bound is begin, not 0: a text made of quotes alone is used up by the first loop, and the
    // length passed to sliced must not turn negative.
    while (end > begin && isQuote(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

// The field's number as the column describes it: times the factor, plus the shift, added to the
// running total of a cumulative column, rounded for an integer column. Nothing when the text is
// not a number (the running total then stays as it is).
std::optional<double> columnNumber(const QString& text, CSVImportColumnMapping& mapping, bool commaDigitSeparator)
{
    // Works on a copy, since the caller's text is const and the decimal comma has to become a
    // point before parsing: "12,5" is read as 12.5.
    QString decimal = text;
    if (commaDigitSeparator)
        decimal.replace(u',', u'.');
    const auto number = KesaImportDouble(decimal);
    if (!number)
        return std::nullopt;
    // The factor applies before the shift, so the shift is in the unit of the result. With factor
    // 1000 and shift 0, "1.5" gives 1500; a factor of 0 would leave the shift alone.
    double value = *number * mapping.valueFactor + double(mapping.valueShift);
    // The total lives in the mapping, which is why it is passed as a mutable reference. It is kept
    // unrounded: increments of 0.4 in an integer column give totals 0.4, 0.8 and 1.2, hence 0, 1
    // and 1, whereas rounding first would stay at 0. The total also advances when the row is
    // rejected later.
    if (mapping.isCumulative) {
        mapping.cumulativeValue += value;
        value = mapping.cumulativeValue;
    }
    if (mapping.isInt)
        return KesaLineNumber(KesaLineRoundedInteger(value));
    return value;
}

// Rounds first and compares afterwards, so with a lowest value of 20 a reading of 19.5 passes as
// 20 and 19.4 is dropped. Too small values become nothing; they are not raised to the limit.
std::optional<int64_t> integerAtLeast(std::optional<double> value, int64_t lowest)
{
    const auto integer = KesaLineRoundedInteger(value);
    return integer && *integer >= lowest ? integer : std::nullopt;
}

// A time stamp of a track row. The export writes "2014-05-01T10:00:00Z" in every row: that form
// (and the same without zone, also UTC) is read directly, any other by the general reader.
std::optional<platform::Date> trackTimestamp(const QString& text)
{
    // The length test comes first because it guarantees that index 10, the place between date and
    // time, exists. A text of the right shape that still fails to parse falls through to the
    // general reader.
    const bool utcForm = (text.size() == 20 && text.endsWith(u'Z')) || text.size() == 19;
    if (utcForm && (text[10] == u'T' || text[10] == u' ')) {
        if (const auto date = platform::Date::fromISO8601(text))
            return date;
    }
    return dateWithGPSTimeStamp(text);
}

// Front gear number, front tooth count, rear gear number, rear tooth count of a "gearinfo" field.
using GearInfo = std::array<int64_t, 4>;
// Each part is stored in 8 bits: a part outside 1-255 is no gear and leaves the point as it is.
bool isValidGearInfo(const GearInfo& gears)
{
    // The four parts stand or fall together: 2-50-5-17 is accepted, 0-50-5-17 is refused as a
    // whole.
    return std::all_of(gears.begin(), gears.end(), [](int64_t part) { return part >= 1 && part <= 0xff; });
}

// One file being read: the chosen table, each column's description and the running state.
struct CSVFile {
    // Takes over the table by value, so the running totals in it belong to this file alone.
    CSVFile(KesaLineImport& context, CSVColumnTable table) : context(context), table(std::move(table)) {}

    KesaLineImport& context;
    CSVColumnTable table;
    // The pointers lead into the values of table, so table must not gain or lose entries once this
    // is filled. Two headers with the same name share one description and therefore one running
    // total.
    std::vector<CSVImportColumnMapping*> columns; // by header index; nullptr: not used
    // Base for columns that hold seconds since the start; set only for the tables that may use
    // such times.
    platform::Date startTime;
    bool commaDigitSeparator = false;
    // The sports-watch rows: the previous row's time and the last imported position.
    std::optional<platform::Date> previousTimestamp;
    // Both are empty when the last imported row had no position.
    std::optional<double> previousLatitude, previousLongitude;

    // Calls read(field text, mapping) for every used field of the row.
    template <class Read>
    void forEachField(const QStringList& fields, Read read)
    {
        // Rows may be shorter or longer than the header. With five headers and three fields the
        // last two columns are simply not read; surplus fields have no description and are
        // ignored.
        const qsizetype count = std::min(fields.size(), qsizetype(columns.size()));
        for (qsizetype i = 0; i < count; ++i) {
            // Emptiness is tested before the quotes come off, so a field holding just a pair of
            // quotes still reaches read, as an empty text.
            if (columns[size_t(i)] && !fields[i].isEmpty())
                read(withoutQuotes(fields[i]), *columns[size_t(i)]);
        }
    }

    // The record methods return true when the row produced a point, an activity or a log entry;
    // importCSVLines relies on this to tell whether anything was read.
    bool importActivityTrackRecord(const QStringList& fields);
    void updateCurrentTrackpointWithGearInfo(const GearInfo& gears);
    bool importMotoACTVRecord(const QStringList& fields);
    bool importActivitySummaryRecord(const QStringList& fields);
    bool importAthleteLogRecord(const QStringList& fields);
    void importActivitySummaryField(const QString& text, const CSVImportColumnMapping& mapping, Activity& activity);
};

// Collects the fields into optionals first, since columns can come in any order, and adds one
// point at the end. Where two columns fill the same slot, the later one wins.
bool CSVFile::importActivityTrackRecord(const QStringList& fields)
{
    std::optional<platform::Date> time;
    std::optional<double> latitude, longitude, altitudeRaw, altitude, distance, speed, calories, work, temperature,
        verticalOscillation, stanceTime;
    std::optional<int64_t> heartrate, cadence, power, leftRightBalance;
    std::optional<GearInfo> gears;
    bool split = false, stop = false;

    forEachField(fields, [&](const QString& text, CSVImportColumnMapping& mapping) {
        // Must come before columnNumber, which would discard a date text as not being a number.
        if (mapping.context == kKesaDataImportCSVActivityTrackColumnTimeStampContext) {
            if (mapping.isDate)
                time = trackTimestamp(text);
            return;
        }
        if (mapping.context == kKesaDataImportCSVActivityTrackColumnGearInfoContext) {
            // Expects exactly four parts, such as 2-50-5-17. A minus sign counts as a separator,
            // so a negative part makes five pieces and is refused. The returns leave only this
            // field; the rest of the row is still read.
            const QStringList parts = text.split(u'-');
            if (parts.size() != 4)
                return;
            GearInfo values{};
            for (size_t i = 0; i < 4; ++i) {
                const auto value = KesaImportInteger(parts[qsizetype(i)]);
                if (!value)
                    return;
                values[i] = *value;
            }
            gears = values;
            return;
        }
        // An unreadable number costs the row this one value, not the whole row.
        const auto value = columnNumber(text, mapping, commaDigitSeparator);
        if (!value)
            return;
        switch (mapping.context) {
        case kKesaDataImportCSVActivityTrackColumnTimeContext:
            // Time columns count from startTime and are rounded to whole seconds: 90.4 puts the
            // point 90 seconds after the start.
            if (const auto seconds = KesaLineRoundedInteger(value))
                time = startTime.dateByAddingTimeInterval(double(*seconds));
            break;
        case kKesaDataImportCSVActivityTrackColumnDistanceContext: distance = value; break;
        case kKesaDataImportCSVActivityTrackColumnSpeedContext: speed = value; break;
        case kKesaDataImportCSVActivityTrackColumnLatitudeContext: latitude = value; break;
        case kKesaDataImportCSVActivityTrackColumnLongitudeContext: longitude = value; break;
        case kKesaDataImportCSVActivityTrackColumnAltitudeRawContext: altitudeRaw = value; break;
        case kKesaDataImportCSVActivityTrackColumnAltitudeContext: altitude = value; break;
        case kKesaDataImportCSVActivityTrackColumnCaloriesContext: calories = value; break;
        case kKesaDataImportCSVActivityTrackColumnWorkContext: work = value; break;
        case kKesaDataImportCSVActivityTrackColumnTemperatureContext: temperature = value; break;
        case kKesaDataImportCSVActivityTrackColumnVerticalOscillationContext: verticalOscillation = value; break;
        case kKesaDataImportCSVActivityTrackColumnStanceTimeContext: stanceTime = value; break;
        case kKesaDataImportCSVActivityTrackColumnLeftRightBalanceContext:
            leftRightBalance = KesaLineRoundedInteger(value);
            break;
        case kKesaDataImportCSVActivityTrackColumnHeartrateContext:
            heartrate = integerAtLeast(value, kLowestTrackHeartrate);
            break;
        case kKesaDataImportCSVActivityTrackColumnCadenceContext: cadence = integerAtLeast(value, 0); break;
        case kKesaDataImportCSVActivityTrackColumnPowerContext: power = integerAtLeast(value, 0); break;
        // Only a value of exactly 1 sets the mark; 0, 2 or an unreadable text leave it off.
        case kKesaDataImportCSVActivityTrackColumnSplitContext: split = *value == 1; break;
        case kKesaDataImportCSVActivityTrackColumnStopContext: stop = *value == 1; break;
        default: break; // energy, gear and ignored columns are not kept
        }
    });

    // Half a position does not count as one. Gears, stance time, vertical oscillation and balance
    // are absent from the list below, so a row that has nothing else makes no point.
    const bool hasPosition = latitude && longitude;
    const bool hasValue = altitudeRaw || altitude || distance || speed || heartrate || cadence || power || calories ||
                          temperature;
    if (!time || (!hasPosition && !hasValue)) return false;
    // Missing coordinates and altitude are stored as 0, while the other measurements stay optional
    // and can be told apart from a real 0. A raw altitude takes precedence over the plain one when
    // the row has both.
    context.activity.addPoint({.timeStamp = *time,
                               .latitude = latitude.value_or(0),
                               .longitude = longitude.value_or(0),
                               .altitude = altitudeRaw ? *altitudeRaw : altitude.value_or(0),
                               .distance = distance,
                               .speed = speed,
                               .temperature = temperature,
                               .heartrate = heartrate,
                               .cadence = cadence,
                               .power = power,
                               .isSplit = split,
                               .forcedStop = stop});
    // These values are written to the last point, so this has to follow addPoint. A value the row
    // lacks is passed as -1, or as kMissingLeftRightBalance for the balance.
    if (verticalOscillation || stanceTime || leftRightBalance) {
        context.activity.updateLastPoint(
            verticalOscillation.value_or(-1), stanceTime.value_or(-1),
            leftRightBalance.value_or(ImportedActivity::kMissingLeftRightBalance));
    }
    if (gears)
        updateCurrentTrackpointWithGearInfo(*gears);
    return true;
}

// Writes to the last point of the track, so it has to run after the row's own point was added.
// Without a track, or with an empty one, nothing happens.
void CSVFile::updateCurrentTrackpointWithGearInfo(const GearInfo& gears)
{
    if (!isValidGearInfo(gears))
        return;
    if (Activity* activity = context.activity.track()) {
        if (TrackPointVector* track = activity->mutableTrack(); track && !track->empty())
            track->back().setGearInfoFrontNumber(gears[0], gears[1], gears[2], gears[3]);
    }
}

// Chooses the target by the column's key instead of its context, and drops rows that repeat the
// time or position of the row before.
bool CSVFile::importMotoACTVRecord(const QStringList& fields)
{
    std::optional<platform::Date> time;
    std::optional<double> latitude, longitude, elevation, distance, speed, temperature;
    std::optional<int64_t> heartrate, cadence, power;

    forEachField(fields, [&](const QString& text, CSVImportColumnMapping& mapping) {
        const auto value = columnNumber(text, mapping, false);
        if (!value)
            return;
        const QString& name = mapping.key;
        if (mapping.isEpochDate) {
            // Cuts milliseconds down to whole seconds: stamps of 10200 and 10900 both become 10,
            // so the second row gets no time and is dropped, while 11000 becomes 11 and passes. A
            // stamp earlier than the previous one is dropped too, its difference being negative.
            const auto seconds = KesaLineTruncatedInteger(*value / 1000.0);
            if (!seconds)
                return;
            const auto stamp = platform::Date::fromUnixTime(double(*seconds));
            // Rows less than a second apart repeat the previous one.
            if (!previousTimestamp || stamp.timeIntervalSinceDate(*previousTimestamp) >= 1.0) {
                time = stamp;
                // Remembered as soon as the stamp is accepted, even if the row is rejected further
                // down.
                previousTimestamp = stamp;
            }
        } else if (name == u"distance") {
            distance = value;
        } else if (name == u"speed") {
            speed = value;
        } else if (name == u"temperature") {
            temperature = value;
        } else if (name == u"elevation") {
            elevation = value;
        } else if (name == u"heartrate") {
            heartrate = integerAtLeast(value, kLowestTrackHeartrate);
        } else if (name == u"latitude") {
            // A coordinate of exactly 0 is taken as no fix. Since a position needs both values,
            // one zero is enough to leave the row without one.
            if (*value != 0)
                latitude = value;
        } else if (name == u"longitude") {
            if (*value != 0)
                longitude = value;
        } else if (name == u"power") {
            power = integerAtLeast(value, 0);
        } else if ((name == u"cadence" || name == u"rpm") && !cadence) {
            // Two column names feed the cadence, and the first usable value wins. A negative value
            // is dropped by integerAtLeast, which leaves the place free for the other column.
            cadence = integerAtLeast(value, 0);
        }
    });

    // Temperature is not among the values that justify a point; a row with just a time and a
    // temperature is skipped.
    const bool hasPosition = latitude && longitude;
    if (!time || (!hasPosition && !distance && !speed && !elevation && !heartrate && !cadence && !power))
        return false;
    // The watch repeats the last fix while it waits for a new one.
    if (latitude && longitude && previousLatitude && previousLongitude && *latitude == *previousLatitude &&
        *longitude == *previousLongitude)
        return false;
    context.activity.addPoint({.timeStamp = *time,
                               .latitude = latitude.value_or(0),
                               .longitude = longitude.value_or(0),
                               .altitude = elevation.value_or(0),
                               .distance = distance,
                               .speed = speed,
                               .temperature = temperature,
                               .heartrate = heartrate,
                               .cadence = cadence,
                               .power = power});
    // Assigned even when empty: a row without a position clears the memory, so the same fix after
    // it counts as new.
    previousLatitude = latitude;
    previousLongitude = longitude;
    return true;
}

// Duration texts of activity lists: seconds, "m:ss", "h:mm:ss" or "d:hh:mm:ss" (pieces from the
// right are seconds, minutes, hours, days).
std::optional<double> durationFromText(const QString& text)
{
    const QStringList pieces = text.split(u':');
    // A fifth piece would have no unit, so the whole text is refused rather than partly read.
    if (pieces.size() > 4)
        return std::nullopt;
    double seconds = 0;
    double multiplier = 1;
    // Goes from right to left so that the last piece is seconds whatever the number of pieces.
    // "1:02:03:04" gives 4 + 3*60 + 2*3600 + 1*86400 = 93784. Pieces have no upper limit: "90:00"
    // is 5400 seconds. One unreadable piece voids the text.
    for (qsizetype i = pieces.size() - 1; i >= 0; --i) {
        const auto piece = KesaImportDouble(pieces[i]);
        if (!piece)
            return std::nullopt;
        seconds += *piece * multiplier;
        multiplier = multiplier == 1 ? 60 : (multiplier == 60 ? 3600 : 86400);
    }
    return seconds;
}

// The mapping's flags decide how the text is read, its context decides which value of the activity
// is set. Date and list are handled first because they return without looking at the context. A
// field that cannot be read leaves the activity unchanged.
void CSVFile::importActivitySummaryField(const QString& text, const CSVImportColumnMapping& mapping,
                                         Activity& activity)
{
    // Distance, speed, elevation and temperature each have their own flag in the reader options,
    // so one row may mix metric and other units.
    const auto metric = [&](int64_t flag) { return units::isIncludedUnitFlag(context.sink.readerOptions().unitOptions, flag); };
    if (mapping.isDate) {
        // The list holds the computer's local time.
        if (const auto date = dateWithGPSTimeStampUsingLocalTimezone(text, true))
            activity.setDate(*date);
        return;
    }
    if (mapping.isArray) {
        // The pieces are passed on untrimmed: "a, b" gives "a" and " b".
        activity.setImportEquipmentIds(text.split(u','));
        return;
    }
    if (mapping.isInt || mapping.isDouble || mapping.isTimeInterval) {
        // The mapping's factor and shift are not applied to summary numbers; conversion depends on
        // the unit options in the cases below.
        std::optional<double> number = mapping.isTimeInterval ? durationFromText(text) : KesaImportDouble(text);
        if (mapping.isInt)
            number = KesaLineNumber(KesaLineRoundedInteger(number));
        if (!number)
            return;
        const double x = *number;
        // Stays 0 unless the column is of the integer kind. The cases that pass integer (heart
        // rate, calories, cadence, power) therefore need isInt in their table entry, or they would
        // store 0.
        const int64_t integer = mapping.isInt ? int64_t(x) : 0; // rounded and in range above
        switch (mapping.context) {
        case kKesaDataImportCSVActivitySummaryWeatherTemperatureContext:
            activity.weatherData()->setTemperature(units::celsiusFromTemperature(x, metric(kUnitOptionMetricTemperature)));
            break;
        case kKesaDataImportCSVActivitySummaryRawDurationContext: activity.setRawDuration(x); break;
        case kKesaDataImportCSVActivitySummaryDurationContext: activity.setDuration(x); break;
        case kKesaDataImportCSVActivitySummaryRawDistanceContext:
            activity.setRawDistance(units::metresFromDistance(x, metric(kUnitOptionMetricDistance)));
            break;
        case kKesaDataImportCSVActivitySummaryDistanceContext:
            activity.setDistance(units::metresFromDistance(x, metric(kUnitOptionMetricDistance)));
            break;
        case kKesaDataImportCSVActivitySummaryAverageSpeedContext:
            activity.setAverageSpeed(units::metresPerSecondFromSpeed(x, metric(kUnitOptionMetricSpeed)));
            break;
        case kKesaDataImportCSVActivitySummaryMinSpeedContext:
            activity.setMinSpeed(units::metresPerSecondFromSpeed(x, metric(kUnitOptionMetricSpeed)));
            break;
        case kKesaDataImportCSVActivitySummaryMaxSpeedContext:
            activity.setMaxSpeed(units::metresPerSecondFromSpeed(x, metric(kUnitOptionMetricSpeed)));
            break;
        case kKesaDataImportCSVActivitySummaryAscentContext:
            activity.setAscent(units::metresFromSmallDistance(x, metric(kUnitOptionMetricElevation)));
            break;
        case kKesaDataImportCSVActivitySummaryDescentContext:
            activity.setDescent(units::metresFromSmallDistance(x, metric(kUnitOptionMetricElevation)));
            break;
        case kKesaDataImportCSVActivitySummaryAverageHeartrateContext: activity.setAverageHeartrate(integer); break;
        case kKesaDataImportCSVActivitySummaryMinHeartrateContext: activity.setMinHeartrate(integer); break;
        case kKesaDataImportCSVActivitySummaryMaxHeartrateContext: activity.setMaxHeartrate(integer); break;
        case kKesaDataImportCSVActivitySummaryCaloriesContext: activity.setCalories(integer); break;
        case kKesaDataImportCSVActivitySummaryAverageCadenceContext: activity.setAverageCadence(integer); break;
        case kKesaDataImportCSVActivitySummaryMinCadenceContext: activity.setMinCadence(integer); break;
        case kKesaDataImportCSVActivitySummaryMaxCadenceContext: activity.setMaxCadence(integer); break;
        case kKesaDataImportCSVActivitySummaryAveragePowerContext: activity.setAveragePower(integer); break;
        case kKesaDataImportCSVActivitySummaryMinPowerContext: activity.setMinPower(integer); break;
        case kKesaDataImportCSVActivitySummaryMaxPowerContext: activity.setMaxPower(integer); break;
        case kKesaDataImportCSVActivitySummaryTotalEnergyContext: activity.setTotalEnergy(x); break;
        case kKesaDataImportCSVActivitySummaryTrainingIntensityContext: activity.setTrainingIntensity(x); break;
        case kKesaDataImportCSVActivitySummaryTrainingStressLevelContext: activity.setTrainingStressLevel(x); break;
        case kKesaDataImportCSVActivitySummaryTrimpContext: activity.setTrimp(x); break;
        case kKesaDataImportCSVActivitySummaryRatingContext: activity.setRating(x); break;
        default: break;
        }
        return;
    }
    switch (mapping.context) {
    case kKesaDataImportCSVActivitySummaryTimeZoneNameContext: activity.setTimeZoneName(text); break;
    case kKesaDataImportCSVActivitySummaryRegionInfoCountryCodeContext: {
        // Either ISO form; the region index names countries by their two-letter code.
        const auto& countries = BRMapCountryIndex::countryISOIndex();
        // An unknown code, or an index entry without a country, leaves the country unset instead
        // of storing the raw text.
        if (const auto country = countries.constFind(text); country != countries.constEnd() && *country)
            activity.setRegionInfoCountryCode((*country)->ISOCode());
        break;
    }
    case kKesaDataImportCSVActivitySummaryRegionInfoDivisionContext: activity.setRegionInfoDivision(text); break;
    case kKesaDataImportCSVActivitySummaryRegionInfoCityContext: activity.setRegionInfoCity(text); break;
    case kKesaDataImportCSVActivitySummaryLocationContext: activity.setLocation(text); break;
    case kKesaDataImportCSVActivitySummaryRouteContext: activity.setRoute(text); break;
    case kKesaDataImportCSVActivitySummaryActivityTypeContext:
        // The type is set only if the collection exists and knows the id, so the activity does not
        // receive an id taken unchecked from the file.
        if (const auto& types = context.sink.importActivityTypes()) {
            if (const auto type = types->activityTypeForId(text))
                activity.setActivityTypeId(type->uniqueId());
        }
        break;
    case kKesaDataImportCSVActivitySummaryMoodContext: activity.setMood(text); break;
    case kKesaDataImportCSVActivitySummaryConstitutionContext: activity.setConstitution(text); break;
    case kKesaDataImportCSVActivitySummaryIntensityContext: activity.setIntensity(text); break;
    case kKesaDataImportCSVActivitySummaryNotesContext: setImportedNotes(text, &activity); break;
    case kKesaDataImportCSVActivitySummaryTagsContext: activity.setTagList(text); break;
    case kKesaDataImportCSVActivitySummaryWeatherConditionContext: activity.weatherData()->setCondition(text); break;
    default: break;
    }
}

bool CSVFile::importActivitySummaryRecord(const QStringList& fields)
{
    const auto activity = Activity::activity();
    // A new activity is dated now; only the row's own date counts.
    activity->setDate(std::nullopt);
    forEachField(fields, [&](const QString& text, CSVImportColumnMapping& mapping) {
        importActivitySummaryField(text, mapping, *activity);
    });
    // The date was cleared above, so it is present only if a date column of this row could be
    // read. Without it the whole row is dropped, whatever else it holds.
    if (!activity->date())
        return false;
    context.sink.addWholeActivity(activity);
    return true;
}

// An entry needs a readable date and at least one number that the item accepts under the column's
// key.
bool CSVFile::importAthleteLogRecord(const QStringList& fields)
{
    auto item = std::make_shared<KesaAthleteWeightHistoryItem>();
    bool hasValue = false;
    forEachField(fields, [&](const QString& text, CSVImportColumnMapping& mapping) {
        if (mapping.isDate) {
            if (const auto date = dateWithGPSTimeStampUsingLocalTimezone(text, true))
                item->setDate(*date);
            return;
        }
        // The order matters: setValueForKey is called only with a parsed number, and its result
        // decides whether the value counts.
        if (const auto value = columnNumber(text, mapping, false); value && item->setValueForKey(mapping.key, *value))
            hasValue = true;
    });
    if (!item->date() || !hasValue)
        return false;
    // Runs after the last field because columns can come in any order, and before the item is
    // moved to the sink.
    item->adjustDependendKeys();
    context.sink.addAthleteLogEntry(std::move(item));
    return true;
}

} // namespace

// Quotes come off here because the tables are searched for the exact name; a name still in quotes
// would count as an unknown column.
QStringList KesaCSVLineReader::importCSVHeader(const QString& line, QChar* separator)
{
    QStringList names = BRCSVReader::importCSVHeader(line, separator);
    for (QString& name : names)
        name = withoutQuotes(name);
    return names;
}

// Counts header positions, not distinct names: a known name that occurs twice counts twice.
int KesaCSVLineReader::numberOfMatchingFieldsForColumns(const QStringList& columnHeaders, const CSVColumnTable& table)
{
    int count = 0;
    for (const QString& name : columnHeaders) {
        if (table.contains(name))
            ++count;
    }
    return count;
}

// Scores the lines near the top against the tables and returns the best pair, or nothing if no
// name matches. Ties go to the earlier table and the earlier line: after a line with 3 matches, a
// later one needs at least 4 to replace it.
std::optional<KesaCSVLineReader::CSVHeader> KesaCSVLineReader::bestMatchingCSVMappingForLines(const QStringList& lines,
                                                                                            bool metricUnitsForWeight)
{
    // The header is only matched against the tables' names: tables made once serve every file.
    const auto makeTables = [](bool metric) {
        std::vector<CSVColumnTable> tables;
        for (const CSVTableKind kind : kCSVTableCandidateOrder)
            tables.push_back(CSVColumnTableOfKind(kind, metric));
        return tables;
    };
    // Both sets are made on the first call and shared by later ones. They must stay const, since
    // descriptions carry running totals; rows are read with a fresh table.
    static const std::vector<CSVColumnTable> metricTables = makeTables(true);
    static const std::vector<CSVColumnTable> poundTables = makeTables(false);
    const std::vector<CSVColumnTable>& tables = metricUnitsForWeight ? metricTables : poundTables;
    std::optional<CSVHeader> best;
    // Blank lines are skipped but still use up the search limit.
    const qsizetype searched = std::min(lines.size(), kHeaderSearchLines);
    for (qsizetype i = 0; i < searched; ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        CSVHeader candidate;
        candidate.columnHeaders = importCSVHeader(line, &candidate.separator);
        // The index counts blank lines as well, because the caller starts reading at the line
        // after it in the same list.
        candidate.headerLineIndex = i;
        for (size_t t = 0; t < tables.size(); ++t) {
            const int count = numberOfMatchingFieldsForColumns(candidate.columnHeaders, tables[t]);
            if (count > candidate.matchingFields) {
                candidate.matchingFields = count;
                candidate.table = kCSVTableCandidateOrder[t];
            }
        }
        if (candidate.matchingFields > (best ? best->matchingFields : 0))
            best = std::move(candidate);
    }
    return best;
}

// Gives the base for relative times: the file's creation time, else its last change, else the
// present moment.
platform::Date KesaCSVLineReader::importActivityTrackStartDateFromFileURL(const QString& localPath)
{
    if (!localPath.isEmpty()) {
        // The canonical path follows symbolic links, so the times are those of the file itself.
        // For a file that does not exist the path is empty, neither time is valid, and the current
        // time is returned.
        const QFileInfo info(QFileInfo(localPath).canonicalFilePath());
        // Not every file system records a creation time; the last change is the nearest stand-in.
        for (const QDateTime& time : {info.birthTime(), info.lastModified()}) {
            if (time.isValid())
                return platform::Date::fromUnixTime(double(time.toMSecsSinceEpoch()) / 1000.0);
        }
    }
    return platform::Date::now();
}

// Returns false without touching the sink's data when no header is found, when the header is the
// last line, or when no row was usable.
bool KesaCSVLineReader::importCSVLines(KesaLineImport& context, const QStringList& lines, const QString& localPath)
{
    // Done before anything else so that nothing pending from an earlier import mixes with this
    // file, even if no header is found.
    context.activity.clearPending();
    const auto header = bestMatchingCSVMappingForLines(lines, context.sink.readerOptions().metricUnitsForWeight());
    if (!header || header->headerLineIndex + 1 >= lines.size())
        return false;

    // Built anew instead of reusing the tables of the header search, so cumulative columns start
    // at 0.
    CSVFile file(context, CSVColumnTableOfKind(header->table, context.sink.readerOptions().metricUnitsForWeight()));
    for (const QString& name : header->columnHeaders) {
        const auto mapping = name.isEmpty() ? file.table.end() : file.table.find(name);
        // Unknown columns get a nullptr entry instead of being left out; otherwise the later
        // positions would no longer line up with the fields of a row.
        file.columns.push_back(mapping == file.table.end() ? nullptr : &*mapping);
    }
    // Only the two ergometer layouts write decimal commas; the track reader leaves commas alone
    // for the other tables.
    file.commaDigitSeparator = header->table == CSVTableKind::DaumErgo || header->table == CSVTableKind::DaumErgo2003;
    const bool relativeTimes = header->table != CSVTableKind::MotoACTV && header->table != CSVTableKind::Athlete &&
                               header->table != CSVTableKind::ActivitySummary;
    if (relativeTimes)
        file.startTime = importActivityTrackStartDateFromFileURL(localPath);

    bool read = false;
    for (qsizetype i = header->headerLineIndex + 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        // Empty parts are kept: with a comma as separator, "10,,5" gives three fields and the 5
        // stays in the third column.
        const QStringList fields = line.split(header->separator);
        bool rowRead = false;
        switch (header->table) {
        case CSVTableKind::MotoACTV: rowRead = file.importMotoACTVRecord(fields); break;
        case CSVTableKind::Athlete: rowRead = file.importAthleteLogRecord(fields); break;
        case CSVTableKind::ActivitySummary: rowRead = file.importActivitySummaryRecord(fields); break;
        default: rowRead = file.importActivityTrackRecord(fields); break;
        }
        // The row is already imported when this runs, so the short circuit skips no work; one
        // usable row keeps the result true.
        read = read || rowRead;
    }
    // Athlete entries went to the sink row by row and leave no activity to hand over.
    if (read && header->table != CSVTableKind::Athlete)
        context.sink.addImportedActivity(context.activity);
    return read;
}
