#pragma once

#include <QString>
#include <cstdint>

// The keys in which readers hand an activity's summary values (the activity-info dictionary) and
// the device's laps (lap dictionaries) to the import collector. Both are platform::Value
// dictionaries; every key is optional and a reader puts one only when its source has the value.
// Values are in the model's units: seconds, metres, metres per second, degrees Celsius, kcal.

// --- Activity-info dictionary (applied by KesaDataImport::setActivityInfo) ---
inline const QString kKesaImportInfoLocationKey = QStringLiteral("location");         // text
inline const QString kKesaImportInfoRouteKey = QStringLiteral("route");               // text
inline const QString kKesaImportInfoNotesKey = QStringLiteral("notes");               // text
inline const QString kKesaImportInfoWeatherKey = QStringLiteral("weather");           // text: weather condition
inline const QString kKesaImportInfoTemperatureKey = QStringLiteral("temperature");   // number, °C
// number, seconds: the raw duration
inline const QString kKesaDataImportActivityInfoTotalDurationKey =
    QStringLiteral("kKesaDataImportActivityInfoTotalDurationKey");
inline const QString kKesaImportInfoIntensityKey = QStringLiteral("intensity");       // text
// Heart rates (whole numbers): "avgHR" wins over "avgHeartrate", "maxHR" over "maxHeartrate".
inline const QString kKesaImportInfoAvgHRKey = QStringLiteral("avgHR");
inline const QString kKesaImportInfoAvgHeartrateKey = QStringLiteral("avgHeartrate");
inline const QString kKesaImportInfoMinHRKey = QStringLiteral("minHR");
inline const QString kKesaImportInfoMaxHRKey = QStringLiteral("maxHR");
inline const QString kKesaImportInfoMaxHeartrateKey = QStringLiteral("maxHeartrate");
inline const QString kKesaImportInfoAvgCadKey = QStringLiteral("avgCad");
inline const QString kKesaImportInfoMaxCadKey = QStringLiteral("maxCad");
inline const QString kKesaImportInfoAscentKey = QStringLiteral("ascent");             // metres
inline const QString kKesaImportInfoDescentKey = QStringLiteral("descent");           // metres
inline const QString kKesaImportInfoAvgSpeedKey = QStringLiteral("avgSpeed");         // m/s
inline const QString kKesaImportInfoMaxSpeedKey = QStringLiteral("maxSpeed");         // m/s
inline const QString kKesaImportInfoAvgPowerKey = QStringLiteral("avgPower");         // watts
inline const QString kKesaImportInfoMaxPowerKey = QStringLiteral("maxPower");         // watts
inline const QString kKesaImportInfoEnergyKey = QStringLiteral("energy");             // total energy
// Equipment named by the source: an array of texts, else one text.
inline const QString kKesaImportInfoEquipmentNamesKey = QStringLiteral("equipmentNames");
inline const QString kKesaImportInfoEquipmentKey = QStringLiteral("equipment");
inline const QString kKesaImportInfoTagKey = QStringLiteral("tag");                   // text: one tag
inline const QString kKesaImportInfoTagListKey = QStringLiteral("taglist");           // text: tag list
// date: the activity's date, only when it has none yet
inline const QString kKesaImportInfoStartTimestampKey = QStringLiteral("startTimestamp");
// text: the name of the time zone the activity was recorded in
inline const QString kKesaImportInfoTimeZoneKey = QStringLiteral("timeZone");
// number: the sport code of a FIT session. Its presence marks the activity as read from a FIT file
// (import flag bit 0); kKesaFitSportSwimming selects the swimming type.
inline const QString kKesaImportInfoGarminFitSportKey = QStringLiteral("garminFitSport");
inline constexpr int kKesaFitSportSwimming = 7;
// number (boolean): true selects the swimming type
inline const QString kKesaDataImportActivityInfoIsSuuntoSwimmingKey =
    QStringLiteral("kKesaDataImportActivityInfoIsSuuntoSwimmingKey");
// text: a type's unique id or name, applied when the collector's useActivityTypePreset is on
inline const QString kKesaImportInfoActivityTypeKey = QStringLiteral("activityType");
// data: R-R intervals (16-bit little-endian milliseconds), stored gzip-compressed
inline const QString kKesaImportInfoRRDataKey = QStringLiteral("RRData");
// array: web segment ids
inline const QString kKesaImportInfoStravaSegmentIdsKey = QStringLiteral("stravaSegmentIds");

// Bits of Activity::importFlags() that the import sets.
enum KesaImportFlags : uint64_t {
    KesaImportFlagFromFITFile = 0x1, // read from a FIT file: preferred over copies in other formats
};

// --- Lap dictionary (one element of the collector's TCXLapData) ---
inline const QString kKesaLapTimestampKey = QStringLiteral("timestamp");       // date
inline const QString kKesaLapTotalTimeKey = QStringLiteral("totalTime");       // double, seconds
inline const QString kKesaLapDistanceKey = QStringLiteral("distance");         // double, metres
inline const QString kKesaLapMaxSpeedKey = QStringLiteral("maxSpeed");         // double, m/s
inline const QString kKesaLapAvgSpeedKey = QStringLiteral("avgSpeed");         // double, m/s
inline const QString kKesaLapMaxHeartrateKey = QStringLiteral("maxHeartrate"); // integer, bpm
inline const QString kKesaLapMinHeartrateKey = QStringLiteral("minHeartrate"); // integer, bpm
inline const QString kKesaLapAvgHeartrateKey = QStringLiteral("avgHeartrate"); // integer, bpm
inline const QString kKesaLapMaxCadenceKey = QStringLiteral("maxCadence");     // integer, per minute
// integer, per minute (strokes per minute for a swim length)
inline const QString kKesaLapAvgCadenceKey = QStringLiteral("avgCadence");
inline const QString kKesaLapCaloriesKey = QStringLiteral("calories");         // integer, kcal
inline const QString kKesaLapExerciseGroupKey = QStringLiteral("exerciseGroup"); // integer: swim interval
// integer: strokes of a length
inline const QString kKesaLapNumberOfExerciseUnitsKey = QStringLiteral("numberOfExerciseUnits");
// text: stroke name of an active length
inline const QString kKesaLapExerciseDescriptionKey = QStringLiteral("exerciseDescription");
// boolean: the length was swum (not a rest)
inline const QString kKesaLapIsActiveExerciseKey = QStringLiteral("isActiveExercise");
inline const QString kKesaLapAvgPowerKey = QStringLiteral("avgPower");         // integer, watts
inline const QString kKesaLapMaxPowerKey = QStringLiteral("maxPower");         // integer, watts
inline const QString kKesaLapTotalAscentKey = QStringLiteral("totalAscent");   // integer, metres
inline const QString kKesaLapTotalDescentKey = QStringLiteral("totalDescent"); // integer, metres
