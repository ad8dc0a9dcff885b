#pragma once

#include <QHash>
#include <QString>
#include <cstdint>

// What a CSV column means. Track columns (activity track, ergometer, bike computer tables) fill
// one slot of a track point; summary columns one value of an activity; the other tables (the
// sports-watch export and the athlete log) are read by the column's key instead.
enum CSVColumnContext {
    kKesaDataImportCSVNoContext,
    // Track columns.
    kKesaDataImportCSVActivityTrackColumnTimeStampContext,
    kKesaDataImportCSVActivityTrackColumnTimeContext,
    kKesaDataImportCSVActivityTrackColumnDistanceContext,
    kKesaDataImportCSVActivityTrackColumnEnergyContext,
    kKesaDataImportCSVActivityTrackColumnCadenceContext,
    kKesaDataImportCSVActivityTrackColumnSpeedContext,
    kKesaDataImportCSVActivityTrackColumnPowerContext,
    kKesaDataImportCSVActivityTrackColumnGearContext,
    kKesaDataImportCSVActivityTrackColumnHeartrateContext,
    kKesaDataImportCSVActivityTrackColumnIgnoredContext,
    kKesaDataImportCSVActivityTrackColumnLatitudeContext,
    kKesaDataImportCSVActivityTrackColumnLongitudeContext,
    kKesaDataImportCSVActivityTrackColumnAltitudeContext,
    kKesaDataImportCSVActivityTrackColumnAltitudeRawContext,
    kKesaDataImportCSVActivityTrackColumnCaloriesContext,
    kKesaDataImportCSVActivityTrackColumnWorkContext,
    kKesaDataImportCSVActivityTrackColumnTemperatureContext,
    kKesaDataImportCSVActivityTrackColumnVerticalOscillationContext,
    kKesaDataImportCSVActivityTrackColumnStanceTimeContext,
    kKesaDataImportCSVActivityTrackColumnLeftRightBalanceContext,
    kKesaDataImportCSVActivityTrackColumnGearInfoContext,
    kKesaDataImportCSVActivityTrackColumnSplitContext,
    kKesaDataImportCSVActivityTrackColumnStopContext,
    // Summary columns.
    kKesaDataImportCSVActivitySummaryDateContext,
    kKesaDataImportCSVActivitySummaryTimeZoneNameContext,
    kKesaDataImportCSVActivitySummaryRegionInfoCountryCodeContext,
    kKesaDataImportCSVActivitySummaryRegionInfoDivisionContext,
    kKesaDataImportCSVActivitySummaryRegionInfoCityContext,
    kKesaDataImportCSVActivitySummaryLocationContext,
    kKesaDataImportCSVActivitySummaryRouteContext,
    kKesaDataImportCSVActivitySummaryActivityTypeContext,
    kKesaDataImportCSVActivitySummaryMoodContext,
    kKesaDataImportCSVActivitySummaryConstitutionContext,
    kKesaDataImportCSVActivitySummaryIntensityContext,
    kKesaDataImportCSVActivitySummaryEquipmentIdsContext,
    kKesaDataImportCSVActivitySummaryNotesContext,
    kKesaDataImportCSVActivitySummaryTagsContext,
    kKesaDataImportCSVActivitySummaryWeatherTemperatureContext,
    kKesaDataImportCSVActivitySummaryWeatherConditionContext,
    kKesaDataImportCSVActivitySummaryRawDurationContext,
    kKesaDataImportCSVActivitySummaryDurationContext,
    kKesaDataImportCSVActivitySummaryRawDistanceContext,
    kKesaDataImportCSVActivitySummaryDistanceContext,
    kKesaDataImportCSVActivitySummaryAverageSpeedContext,
    kKesaDataImportCSVActivitySummaryMinSpeedContext,
    kKesaDataImportCSVActivitySummaryMaxSpeedContext,
    kKesaDataImportCSVActivitySummaryAscentContext,
    kKesaDataImportCSVActivitySummaryDescentContext,
    kKesaDataImportCSVActivitySummaryAverageHeartrateContext,
    kKesaDataImportCSVActivitySummaryMinHeartrateContext,
    kKesaDataImportCSVActivitySummaryMaxHeartrateContext,
    kKesaDataImportCSVActivitySummaryCaloriesContext,
    kKesaDataImportCSVActivitySummaryAverageCadenceContext,
    kKesaDataImportCSVActivitySummaryMinCadenceContext,
    kKesaDataImportCSVActivitySummaryMaxCadenceContext,
    kKesaDataImportCSVActivitySummaryAveragePowerContext,
    kKesaDataImportCSVActivitySummaryMinPowerContext,
    kKesaDataImportCSVActivitySummaryMaxPowerContext,
    kKesaDataImportCSVActivitySummaryTotalEnergyContext,
    kKesaDataImportCSVActivitySummaryTrainingIntensityContext,
    kKesaDataImportCSVActivitySummaryTrainingStressLevelContext,
    kKesaDataImportCSVActivitySummaryTrimpContext,
    kKesaDataImportCSVActivitySummaryRatingContext,
};

// The description of one CSV column: how its text becomes a value and what the value means.
class CSVImportColumnMapping {
public:
    // The constructors of the tables; flags not named are off, factor 0, shift 0, no context.
    static CSVImportColumnMapping columnMappingWithKey(QString key, bool isInt, bool isDouble, bool isDate,
                                                       double valueFactor);
    static CSVImportColumnMapping columnMappingWithKeyEpochDate(QString key, double valueFactor);
    static CSVImportColumnMapping columnMappingWithKey(QString key, bool isInt, bool isDouble, bool isCumulative,
                                                       double valueFactor, CSVColumnContext context);
    // Factor 1 and the shift (the track columns).
    static CSVImportColumnMapping columnMappingWithKey(QString key, bool isInt, int64_t valueShift,
                                                       CSVColumnContext context);
    // The summary kinds: a number (integer or double), a date, a duration, a list or a text.
    enum class SummaryKind { Integer, Double, Date, TimeInterval, Array, Text };
    static CSVImportColumnMapping columnMappingWithKey(QString key, SummaryKind kind, CSVColumnContext context);

    // The key: the column's own name (sports-watch rows), the activity value (summary rows) or the
    // log entry's value (athlete rows); track rows go by the context.
    QString key;
    bool isInt = false;          // the number rounded half away from zero
    bool isDouble = false;
    bool isDate = false;         // a date text
    bool isEpochDate = false;    // milliseconds since 1970
    bool isTimeInterval = false; // a duration text (summary rows)
    bool isArray = false;        // a comma-separated list (summary rows)
    bool isCumulative = false;   // the file holds increments; the row value is the running total
    double valueFactor = 0;
    int64_t valueShift = 0;
    CSVColumnContext context = kKesaDataImportCSVNoContext;
    double cumulativeValue = 0; // running total of a cumulative column within one file
};

// Lower-case header text -> the column's description. Each table is made afresh for every file,
// so running totals start at 0.
using CSVColumnTable = QHash<QString, CSVImportColumnMapping>;

// The seven tables, in the order the header is matched against them.
enum class CSVTableKind { DaumErgo, DaumErgo2003, SigmaRox, MotoACTV, Athlete, ActivitySummary, ActivityTrack };
inline constexpr CSVTableKind kCSVTableCandidateOrder[] = {
    CSVTableKind::DaumErgo, CSVTableKind::DaumErgo2003,    CSVTableKind::SigmaRox,     CSVTableKind::MotoACTV,
    CSVTableKind::Athlete,  CSVTableKind::ActivitySummary, CSVTableKind::ActivityTrack,
};

// The program's own track export ("timestamp", "lat", "lon", "alt", ...).
CSVColumnTable CSVActivityTrackColumnMapping();
// The two ergometer layouts (numbers with a decimal comma).
CSVColumnTable CSVDaumErgoColumnMapping();
CSVColumnTable CSVDaumErgo2003ColumnMapping();
// Bike computer exports; training time and distance are increments.
CSVColumnTable CSVSigmaRoxColumnMapping();
// Sports-watch exports, read by column name.
CSVColumnTable CSVMotoACTVColumnMapping();
// One activity a row.
CSVColumnTable CSVActivitySummaryColumnMapping();
// One athlete-log entry a row; plain weight columns are kilograms when metricUnitsForWeight is
// set, else pounds.
CSVColumnTable CSVAthleteColumnMapping(bool metricUnitsForWeight);
CSVColumnTable CSVColumnTableOfKind(CSVTableKind kind, bool metricUnitsForWeight);
