/*
 * Builds the tables that say how a CSV column is to be read, looked up by the column's header in
 * lower case. Each entry holds the target key, the kind of value, a factor or shift towards the
 * stored unit, and in most tables a context that names the column's role. The factory overloads
 * make single entries, the functions for the formats fill a table with them, and
 * CSVColumnTableOfKind picks the function for a format. No state is kept: each call builds its
 * table anew.
 */
#include "src/core/import/line/CSVImportColumnMapping.h"

#include "src/core/units/Units.h"

#include <initializer_list>

// The base of the overloads below that take a factor or a shift. With all three flags false the
// entry is neither number nor date, which is how the gear text of the track table is entered. The
// context keeps its default, so a caller that needs one sets it afterwards.
CSVImportColumnMapping CSVImportColumnMapping::columnMappingWithKey(QString key, bool isInt, bool isDouble, bool isDate,
                                                                   double valueFactor)
{
    CSVImportColumnMapping mapping;
    mapping.key = std::move(key);
    mapping.isInt = isInt;
    mapping.isDouble = isDouble;
    mapping.isDate = isDate;
    mapping.valueFactor = valueFactor;
    return mapping;
}

// An epoch time is marked by isEpochDate alone; isDate stays false, so readers can tell a counted
// time from a written date.
CSVImportColumnMapping CSVImportColumnMapping::columnMappingWithKeyEpochDate(QString key, double valueFactor)
{
    CSVImportColumnMapping mapping = columnMappingWithKey(std::move(key), false, false, false, valueFactor);
    mapping.isEpochDate = true;
    return mapping;
}

// Take care with the fourth argument: here it means cumulative, while in the overload with five
// arguments the same place means date. Adding or dropping the context in a call therefore changes
// the meaning of that flag without a compile error.
CSVImportColumnMapping CSVImportColumnMapping::columnMappingWithKey(QString key, bool isInt, bool isDouble,
                                                                   bool isCumulative, double valueFactor,
                                                                   CSVColumnContext context)
{
    CSVImportColumnMapping mapping = columnMappingWithKey(std::move(key), isInt, isDouble, false, valueFactor);
    mapping.isCumulative = isCumulative;
    mapping.context = context;
    return mapping;
}

// For columns that need an offset instead of a scale: the factor stays 1.0 and the shift is
// recorded beside it. A column that is not an integer becomes a double, so no text or date can be
// entered this way.
CSVImportColumnMapping CSVImportColumnMapping::columnMappingWithKey(QString key, bool isInt, int64_t valueShift,
                                                                   CSVColumnContext context)
{
    CSVImportColumnMapping mapping = columnMappingWithKey(std::move(key), isInt, !isInt, false, 1.0, context);
    mapping.valueShift = valueShift;
    return mapping;
}

// At most one of the five flags becomes true, as each tests for a different kind. A text column is
// the case where none is set. The factor is not touched and keeps its default.
CSVImportColumnMapping CSVImportColumnMapping::columnMappingWithKey(QString key, SummaryKind kind,
                                                                   CSVColumnContext context)
{
    CSVImportColumnMapping mapping;
    mapping.key = std::move(key);
    mapping.isInt = kind == SummaryKind::Integer;
    mapping.isDouble = kind == SummaryKind::Double;
    mapping.isDate = kind == SummaryKind::Date;
    mapping.isTimeInterval = kind == SummaryKind::TimeInterval;
    mapping.isArray = kind == SummaryKind::Array;
    mapping.context = context;
    return mapping;
}

namespace {

using M = CSVImportColumnMapping;

// A track column: integer or double, factor, context.
struct TrackColumn {
    // Header as it is looked up, thus in lower case. It is matched as a whole, including units,
    // brackets and blanks.
    const char* header;
    // Name of the target, whose letter case is kept; it may differ from the header altogether, as
    // with "alt_c" and "altitude".
    const char* key;
    bool isInt;
    // Multiplier from the column's unit to the stored one; 1 when the two agree.
    double factor;
    CSVColumnContext context;
    // The default lets rows leave this member out; only training time and distance of the Sigma
    // table set it.
    bool isCumulative = false;
};

// Each row becomes an integer or a double, since isDouble is simply the opposite of isInt. Dates,
// texts and shifted columns cannot be written as rows, and the callers insert them afterwards. The
// texts are decoded as UTF-8 because one header contains a degree sign, which Latin-1 decoding
// would turn into two characters.
CSVColumnTable trackTable(std::initializer_list<TrackColumn> columns)
{
    CSVColumnTable table;
    for (const TrackColumn& c : columns)
        table.insert(QString::fromUtf8(c.header),
                     M::columnMappingWithKey(QString::fromUtf8(c.key), c.isInt, !c.isInt, c.isCumulative, c.factor,
                                             c.context));
    return table;
}

// km/h columns to the stored m/s (the double 0.2777777777777778).
constexpr double kKilometresPerHourToMetresPerSecond = 1.0 / units::kKilometresPerHourPerMetrePerSecond;

} // namespace

// Raw and corrected altitude have separate headers and keys, "alt" for altitudeRaw and "alt_c" for
// altitude, so a file can carry both without one replacing the other.
CSVColumnTable CSVActivityTrackColumnMapping()
{
    // The factor 0.001 scales the two running columns down: a vertosci of 85 is stored as 0.085,
    // and a stancetime of 240 as 0.24.
    CSVColumnTable table = trackTable({
        {"lat", "latitude", false, 1, kKesaDataImportCSVActivityTrackColumnLatitudeContext},
        {"lon", "longitude", false, 1, kKesaDataImportCSVActivityTrackColumnLongitudeContext},
        {"alt", "altitudeRaw", false, 1, kKesaDataImportCSVActivityTrackColumnAltitudeRawContext},
        {"alt_c", "altitude", false, 1, kKesaDataImportCSVActivityTrackColumnAltitudeContext},
        {"dist", "distance", false, 1, kKesaDataImportCSVActivityTrackColumnDistanceContext},
        {"speed", "speed", false, 1, kKesaDataImportCSVActivityTrackColumnSpeedContext},
        {"heartrate", "heartrate", true, 1, kKesaDataImportCSVActivityTrackColumnHeartrateContext},
        {"cadence", "cadence", true, 1, kKesaDataImportCSVActivityTrackColumnCadenceContext},
        {"power", "power", true, 1, kKesaDataImportCSVActivityTrackColumnPowerContext},
        {"temperature", "temperature", false, 1, kKesaDataImportCSVActivityTrackColumnTemperatureContext},
        {"vertosci", "verticalOscillation", false, 0.001, kKesaDataImportCSVActivityTrackColumnVerticalOscillationContext},
        {"stancetime", "stanceTime", false, 0.001, kKesaDataImportCSVActivityTrackColumnStanceTimeContext},
        {"split", "split", true, 1, kKesaDataImportCSVActivityTrackColumnSplitContext},
        {"stop", "stop", true, 1, kKesaDataImportCSVActivityTrackColumnStopContext},
    });
    // A date is not scaled, so its factor is 0 and has no meaning. The overload with a date flag
    // takes no context, which is why it is set on the next line.
    M timestamp = M::columnMappingWithKey(QStringLiteral("timeStamp"), false, false, true, 0);
    timestamp.context = kKesaDataImportCSVActivityTrackColumnTimeStampContext;
    table.insert(QStringLiteral("timestamp"), timestamp);
    // The balance is stored as the offset from an even split.
    table.insert(QStringLiteral("lrbalance"), M::columnMappingWithKey(QStringLiteral("leftRightBalance"), true, 50,
                                                                      kKesaDataImportCSVActivityTrackColumnLeftRightBalanceContext));
    // No flag is set, so the column is taken as text and not as a number; as with the time stamp,
    // the context has to be added by hand.
    M gearInfo = M::columnMappingWithKey(QStringLiteral("gearInfo"), false, false, false, 0);
    gearInfo.context = kKesaDataImportCSVActivityTrackColumnGearInfoContext;
    table.insert(QStringLiteral("gearinfo"), gearInfo);
    return table;
}

// This format writes kilometres and km/h, which the factors turn into metres and m/s: 1.5 becomes
// 1500, and 36 becomes 10. The keys repeat the headers in their original letter case, so here the
// context, not the key, tells what a column is for.
CSVColumnTable CSVDaumErgoColumnMapping()
{
    CSVColumnTable table = trackTable({
        {"elapsed time (s)", "Elapsed Time (s)", true, 1, kKesaDataImportCSVActivityTrackColumnTimeContext},
        {"distance (km)", "Distance (km)", false, 1000, kKesaDataImportCSVActivityTrackColumnDistanceContext},
        {"phys. kjoule", "Phys. kJoule", false, 1, kKesaDataImportCSVActivityTrackColumnEnergyContext},
        {"slope (%)", "Slope (%)", false, 0.01, kKesaDataImportCSVActivityTrackColumnIgnoredContext},
        {"nm", "NM", false, 1, kKesaDataImportCSVActivityTrackColumnIgnoredContext},
        {"rpm", "RPM", false, 1, kKesaDataImportCSVActivityTrackColumnCadenceContext},
        {"speed (km/h)", "Speed (km/h)", false, kKilometresPerHourToMetresPerSecond,
         kKesaDataImportCSVActivityTrackColumnSpeedContext},
        {"watt", "Watt", true, 1, kKesaDataImportCSVActivityTrackColumnPowerContext},
        {"gear", "Gear", true, 1, kKesaDataImportCSVActivityTrackColumnGearContext},
        {"device active", "Device Active", true, 1, kKesaDataImportCSVActivityTrackColumnIgnoredContext},
        {"pulse", "Pulse", true, 1, kKesaDataImportCSVActivityTrackColumnHeartrateContext},
    });
    // Further columns that are known but not used. They are entered as doubles with the ignored
    // context, so that a lookup finds them. The bare digits are complete headers of their own and
    // not a continuation of "Pulse Time 1".
    for (const char* key : {"Pulse Type", "Training Type", "Training Value", "Pulse Time 1", "2", "3", "4", "5", "6"}) {
        const QString name = QString::fromLatin1(key);
        // The lookup text is lowered here because the list is written in the original case, unlike
        // the rows above.
        table.insert(name.toLower(), M::columnMappingWithKey(name, false, true, false, 1,
                                                             kKesaDataImportCSVActivityTrackColumnIgnoredContext));
    }
    return table;
}

// A separate table, as the headers carry no units and some types differ: RPM and energy are
// integers here but doubles in the table above. Distance and speed still arrive in kilometres and
// km/h, so a distance of 2 is stored as 2000 and a speed of 18 as 5.
CSVColumnTable CSVDaumErgo2003ColumnMapping()
{
    return trackTable({
        {"watt", "Watt", true, 1, kKesaDataImportCSVActivityTrackColumnPowerContext},
        {"puls", "Puls", true, 1, kKesaDataImportCSVActivityTrackColumnHeartrateContext},
        {"rpm", "RPM", true, 1, kKesaDataImportCSVActivityTrackColumnCadenceContext},
        {"speed", "Speed", false, kKilometresPerHourToMetresPerSecond, kKesaDataImportCSVActivityTrackColumnSpeedContext},
        {"distance", "Distance", false, 1000, kKesaDataImportCSVActivityTrackColumnDistanceContext},
        {"kjoule", "KJoule", true, 1, kKesaDataImportCSVActivityTrackColumnEnergyContext},
        {"gang", "Gang", true, 1, kKesaDataImportCSVActivityTrackColumnGearContext},
        {"time", "Time", true, 1, kKesaDataImportCSVActivityTrackColumnTimeContext},
    });
}

// Speed and distance already come in m/s and metres and keep the factor 1, unlike in the two
// tables above. Altitude is the exception: it is read as an integer and scaled by 0.001, so 245000
// becomes 245. The headers must match to the character, so trimming them before the lookup would
// lose the altitude column.
CSVColumnTable CSVSigmaRoxColumnMapping()
{
    // Shortens the rows below; columns with this context are listed with their type but have no
    // role in the track.
    constexpr auto ignored = kKesaDataImportCSVActivityTrackColumnIgnoredContext;
    return trackTable({
        {"number", "number", true, 1, ignored},
        {"speed [m/s]", "speed", false, 1, kKesaDataImportCSVActivityTrackColumnSpeedContext},
        {"speedreference", "speedreference", true, 1, ignored},
        {"heartrate [bpm]", "heartrate", true, 1, kKesaDataImportCSVActivityTrackColumnHeartrateContext},
        {"% of hrmax", "phrmax", false, 1, ignored},
        // The computer writes this header with a trailing blank.
        {"altitude [m] ", "altitude", true, 0.001, kKesaDataImportCSVActivityTrackColumnAltitudeContext},
        {"temperature [°c]", "temperature", false, 1, kKesaDataImportCSVActivityTrackColumnTemperatureContext},
        {"trainingtime [s]", "trainingtime", true, 1, kKesaDataImportCSVActivityTrackColumnTimeContext, true},
        {"distance [m]", "distance", false, 1, kKesaDataImportCSVActivityTrackColumnDistanceContext, true},
        {"incline [%]", "Incline", false, 1, ignored},
        {"riserate [m/min]", "RiseRate", false, 1, ignored},
        {"distancedownhill [m]", "DistanceDownhill", false, 1, ignored},
        {"distanceuphill [m]", "DistanceUphill", false, 1, ignored},
        {"altitudedifferencedownhill [m]", "AltitudeDifferenceDownhill", true, 1, ignored},
        {"altitudedifferenceuphill [m]", "AltitudeDifferenceUphill", true, 1, ignored},
        {"ridetimeuphill [s]", "RideTimeUphill", true, 1, ignored},
        {"ridetimedownhill [s]", "RideTimeDownhill", true, 1, ignored},
        {"cadence [rpm]", "Cadence", true, 1, kKesaDataImportCSVActivityTrackColumnCadenceContext},
        {"power [watt]", "Power", true, 1, kKesaDataImportCSVActivityTrackColumnPowerContext},
        {"intensityzone", "IntensityZone", true, 1, ignored},
        {"targetzone", "TargetZone", true, 1, ignored},
        {"latitude", "Latitude", false, 1, kKesaDataImportCSVActivityTrackColumnLatitudeContext},
        {"longitude", "Longitude", false, 1, kKesaDataImportCSVActivityTrackColumnLongitudeContext},
        {"calories [kcal]", "Calories", false, 1, kKesaDataImportCSVActivityTrackColumnCaloriesContext},
        {"work [kj]", "Work", false, 1, kKesaDataImportCSVActivityTrackColumnWorkContext},
        {"power to weight ratio [watt/kg]", "PowerWeightRatio", false, 1, ignored},
    });
}

// Key and header are the same text here, and no context is given, so whoever reads these entries
// has to go by the key.
CSVColumnTable CSVMotoACTVColumnMapping()
{
    CSVColumnTable table;
    // Enters a column as integer or double with factor 1; the format's values are taken in the
    // unit they are written in.
    const auto add = [&](const char* name, bool isInt) {
        const QString key = QString::fromLatin1(name);
        table.insert(key, M::columnMappingWithKey(key, isInt, !isInt, false, 1));
    };
    for (const char* name : {"activity_id", "heartrate", "steps_per_minute", "repetitions", "instant_torque_crank",
                             "power", "strides", "wheel_torque", "rpm", "cadence"})
        add(name, true);
    for (const char* name : {"distance", "speed", "latitude", "temperature", "elevation", "calorieburn", "longitude",
                             "heading"})
        add(name, false);
    // The time is the one column that is not a plain number. It goes through the epoch overload,
    // and the factor 1 leaves the count unscaled.
    table.insert(QStringLiteral("timestamp_epoch"), M::columnMappingWithKeyEpochDate(QStringLiteral("timestamp_epoch"), 1));
    return table;
}

// The columns describe a whole activity, one value each, so the entries carry a kind instead of a
// factor. "totalduration" and "totaldistance" lead to the raw values, "duration" and "distance" to
// the others; mixing up the two pairs would still compile and import.
CSVColumnTable CSVActivitySummaryColumnMapping()
{
    using K = M::SummaryKind;
    // A row type of its own, because TrackColumn knows only integers and doubles, while this table
    // also has texts, dates, time intervals and an array.
    struct Column {
        const char* header;
        // Usually a plain key. The two weather columns use a dotted path with "weatherData" in
        // front.
        const char* keyPath;
        K kind;
        CSVColumnContext context;
    };
    // Kind and context are chosen independently in each row, so a new column needs both to fit.
    // Equipment is the only array, and the two durations are the only time intervals.
    const Column columns[] = {
        {"date", "date", K::Date, kKesaDataImportCSVActivitySummaryDateContext},
        {"timezonename", "timeZoneName", K::Text, kKesaDataImportCSVActivitySummaryTimeZoneNameContext},
        {"countrycode", "regionInfoCountryCode", K::Text, kKesaDataImportCSVActivitySummaryRegionInfoCountryCodeContext},
        {"division", "regionInfoDivision", K::Text, kKesaDataImportCSVActivitySummaryRegionInfoDivisionContext},
        {"city", "regionInfoCity", K::Text, kKesaDataImportCSVActivitySummaryRegionInfoCityContext},
        {"location", "location", K::Text, kKesaDataImportCSVActivitySummaryLocationContext},
        {"route", "route", K::Text, kKesaDataImportCSVActivitySummaryRouteContext},
        {"activitytype", "activityTypeId", K::Text, kKesaDataImportCSVActivitySummaryActivityTypeContext},
        {"mood", "mood", K::Text, kKesaDataImportCSVActivitySummaryMoodContext},
        {"constitution", "constitution", K::Text, kKesaDataImportCSVActivitySummaryConstitutionContext},
        {"intensity", "intensity", K::Text, kKesaDataImportCSVActivitySummaryIntensityContext},
        {"equipment", "importEquipmentIds", K::Array, kKesaDataImportCSVActivitySummaryEquipmentIdsContext},
        {"notes", "notes", K::Text, kKesaDataImportCSVActivitySummaryNotesContext},
        {"tags", "tagList", K::Text, kKesaDataImportCSVActivitySummaryTagsContext},
        {"temperature", "weatherData.temperature", K::Double, kKesaDataImportCSVActivitySummaryWeatherTemperatureContext},
        {"weather", "weatherData.condition", K::Text, kKesaDataImportCSVActivitySummaryWeatherConditionContext},
        {"totalduration", "rawDuration", K::TimeInterval, kKesaDataImportCSVActivitySummaryRawDurationContext},
        {"duration", "duration", K::TimeInterval, kKesaDataImportCSVActivitySummaryDurationContext},
        {"totaldistance", "rawDistance", K::Double, kKesaDataImportCSVActivitySummaryRawDistanceContext},
        {"distance", "distance", K::Double, kKesaDataImportCSVActivitySummaryDistanceContext},
        {"avgspeed", "averageSpeed", K::Double, kKesaDataImportCSVActivitySummaryAverageSpeedContext},
        {"minspeed", "minSpeed", K::Double, kKesaDataImportCSVActivitySummaryMinSpeedContext},
        {"maxspeed", "maxSpeed", K::Double, kKesaDataImportCSVActivitySummaryMaxSpeedContext},
        {"ascent", "ascent", K::Double, kKesaDataImportCSVActivitySummaryAscentContext},
        {"descent", "descent", K::Double, kKesaDataImportCSVActivitySummaryDescentContext},
        {"avgheartrate", "averageHeartrate", K::Integer, kKesaDataImportCSVActivitySummaryAverageHeartrateContext},
        {"minheartrate", "minHeartrate", K::Integer, kKesaDataImportCSVActivitySummaryMinHeartrateContext},
        {"maxheartrate", "maxHeartrate", K::Integer, kKesaDataImportCSVActivitySummaryMaxHeartrateContext},
        {"calories", "calories", K::Integer, kKesaDataImportCSVActivitySummaryCaloriesContext},
        {"avgcadence", "averageCadence", K::Integer, kKesaDataImportCSVActivitySummaryAverageCadenceContext},
        {"mincadence", "minCadence", K::Integer, kKesaDataImportCSVActivitySummaryMinCadenceContext},
        {"maxcadence", "maxCadence", K::Integer, kKesaDataImportCSVActivitySummaryMaxCadenceContext},
        {"avgpower", "averagePower", K::Integer, kKesaDataImportCSVActivitySummaryAveragePowerContext},
        {"minpower", "minPower", K::Integer, kKesaDataImportCSVActivitySummaryMinPowerContext},
        {"maxpower", "maxPower", K::Integer, kKesaDataImportCSVActivitySummaryMaxPowerContext},
        {"totalenergy", "totalEnergy", K::Integer, kKesaDataImportCSVActivitySummaryTotalEnergyContext},
        {"trainingintensity", "trainingIntensity", K::Double, kKesaDataImportCSVActivitySummaryTrainingIntensityContext},
        {"trainingstresslevel", "trainingStressLevel", K::Integer,
         kKesaDataImportCSVActivitySummaryTrainingStressLevelContext},
        {"trimp", "trimp", K::Integer, kKesaDataImportCSVActivitySummaryTrimpContext},
        {"rating", "rating", K::Integer, kKesaDataImportCSVActivitySummaryRatingContext},
    };
    CSVColumnTable table;
    for (const Column& c : columns)
        table.insert(QString::fromLatin1(c.header),
                     M::columnMappingWithKey(QString::fromLatin1(c.keyPath), c.kind, c.context));
    return table;
}

// Body values of the athlete. The flag affects only the five weight columns without a unit suffix;
// all other columns are read the same way under both settings.
CSVColumnTable CSVAthleteColumnMapping(bool metricUnitsForWeight)
{
    // About 0.4536, the inverse of the pounds in a kilogram: an entry of 154 pounds is stored as
    // roughly 69.85 kilograms.
    const double kilogramsPerPound = 1.0 / units::kPoundsPerKilogram;
    // Masses are stored in kilograms, so metric input needs no change and other input is taken as
    // pounds.
    const double weightFactor = metricUnitsForWeight ? 1.0 : kilogramsPerPound;
    CSVColumnTable table;
    // Numeric columns only, and without a context: the key alone says where the value belongs.
    const auto add = [&](const char* header, const char* key, bool isInt, double factor) {
        table.insert(QString::fromLatin1(header),
                     M::columnMappingWithKey(QString::fromLatin1(key), isInt, !isInt, false, factor));
    };
    // Inserted directly, since add() can make nothing but integers and doubles. The factor 0 has
    // no meaning for a date.
    table.insert(QStringLiteral("date"), M::columnMappingWithKey(QStringLiteral("date"), false, false, true, 0));
    // A weight column: plain (in the user's weight unit), in kilograms and in pounds.
    const auto addWeight = [&](const char* header, const char* key) {
        // Three headers lead to one key: "weight", "weight_kg" and "weight_lbs" all fill "weight".
        // The suffixed forms state their unit and so do not depend on the user's setting.
        const QString name = QString::fromLatin1(header);
        add(header, key, false, weightFactor);
        // The byte array is a temporary that lives until the end of this statement, long enough
        // for add() to copy the text. Keeping the constData() pointer in a variable for a later
        // call would leave it dangling.
        add((name + QStringLiteral("_kg")).toLatin1().constData(), key, false, 1);
        add((name + QStringLiteral("_lbs")).toLatin1().constData(), key, false, kilogramsPerPound);
    };
    addWeight("weight", "weight");
    addWeight("fatmass", "bodyFatMass");
    addWeight("bonemass", "boneMass");
    addWeight("musclemass", "muscleMass");
    addWeight("visceralfatmass", "visceralFatMass");
    // A share and not a mass, so it has its own key and is entered without the unit variants of
    // "fatmass".
    add("fatmass_percent", "bodyFatPercent", false, 1);
    add("hr_min", "restingHeartrate", true, 1);
    add("hr_max", "maximumHeartrate", true, 1);
    add("hr_rec", "recoveryHeartrate", true, 1);
    add("vo2max", "VO2max", true, 1);
    // Has no unit variants, so the weight setting does not apply and the number is stored as
    // written.
    add("bodywater", "totalBodyWater", false, 1);
    add("bmr", "basalMetabolicRate", true, 1);
    add("amr", "activeMetabolicRate", true, 1);
    add("calories", "calorieIntake", true, 1);
    add("metabolic_age", "metabolicAge", true, 1);
    // The header speaks of percent, but the key is that of the rating; the mass of the same tissue
    // is a separate column above.
    add("visceralfat_percent", "visceralFatRating", false, 1);
    add("skinfold", "skinfold", false, 1);
    add("bpsys", "bloodPressureSystolic", true, 1);
    add("bpdia", "bloodPressureDiastolic", true, 1);
    add("sleep", "sleepHours", false, 1);
    return table;
}

// Single entry point for choosing a table by format. The weight flag matters for the athlete table
// alone and is dropped for the others. Since a table is built on each call, a caller that reads
// many lines should fetch it once and keep it.
CSVColumnTable CSVColumnTableOfKind(CSVTableKind kind, bool metricUnitsForWeight)
{
    // There is no default label, so compilers that check enum switches can report a kind added
    // later without a case.
    switch (kind) {
    case CSVTableKind::DaumErgo: return CSVDaumErgoColumnMapping();
    case CSVTableKind::DaumErgo2003: return CSVDaumErgo2003ColumnMapping();
    case CSVTableKind::SigmaRox: return CSVSigmaRoxColumnMapping();
    case CSVTableKind::MotoACTV: return CSVMotoACTVColumnMapping();
    case CSVTableKind::Athlete: return CSVAthleteColumnMapping(metricUnitsForWeight);
    case CSVTableKind::ActivitySummary: return CSVActivitySummaryColumnMapping();
    case CSVTableKind::ActivityTrack: return CSVActivityTrackColumnMapping();
    }
    // Reached only for a value outside the listed kinds; the empty table then knows no column.
    return {};
}
