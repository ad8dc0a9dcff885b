#pragma once

#include "platform/foundation/values/Date.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class ImportedActivity;

// One sample of the sampled-record formats of the running-watch makers' sync software (the
// Moveslink 2 XML files and their JSON downloads): a time stamp and whatever the watch recorded
// at that moment, already in the model's units. Absent values are nullopt.
struct KesaSuuntoSampleRecord {
    platform::Date time;
    std::optional<double> latitude, longitude; // degrees, both or neither
    std::optional<double> gpsAltitude;         // metres
    std::optional<double> barometricAltitude;  // metres
    std::optional<double> distance;            // metres from the start
    std::optional<double> speed;               // metres per second
    std::optional<double> temperature;         // degrees Celsius
    std::optional<double> energy;              // kilocalories
    std::optional<double> ehpe;                // horizontal position error estimate, as written
    std::optional<int64_t> cadence;            // per minute
    std::optional<int64_t> heartrate;          // beats per minute
    std::optional<int64_t> power;              // watts
    bool isLap = false;  // a lap event falls on this sample
    bool isStop = false; // this sample ends a pause (a forced stop)
};

// Adds the points of records (they need not be sorted) to the activity: records of the same whole
// second become one point (values the first lacks come from the later ones), the altitude comes
// from one source for the whole track (GPS, or barometric when preferBarometric is on or there is
// no GPS altitude), and without events a gap of more than twice a positive recording interval
// marks a forced stop. True when there was a record. The caller hands the activity over.
bool importMovescount2Samples(ImportedActivity& activity, bool preferBarometric,
                              std::vector<KesaSuuntoSampleRecord> records, double interval, bool hasEvents);

// The activity type name of a watch's activity number, or a null text for numbers not listed.
QString suuntoMovescountActivityTypeIdForActivityID(int64_t activityID);
