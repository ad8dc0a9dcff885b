/*
 * Turns recorded samples into activity points, at most one for each second, and maps activity
 * numbers to type names. importMovescount2Samples sorts the records by time, chooses one altitude
 * source for the whole track, merges the records of each second and passes the result on through
 * importRecord. The merging relies on the sorting, as it compares neighbours only.
 */
#include "src/core/import/KesaSuuntoSampleTrack.h"

#include "src/core/import/ImportedActivity.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// With None, the points are written with altitude 0.
enum class AltitudeSource { None, GPS, Barometric };

// One choice for all records, so that a track never switches between two sources along the way.
// With both present the preference decides; with only GPS present, GPS is used even if barometric
// is preferred.
AltitudeSource chooseAltitudeSource(const std::vector<KesaSuuntoSampleRecord>& records, bool preferBarometric)
{
    bool hasGPS = false, hasBarometric = false;
    for (const KesaSuuntoSampleRecord& record : records) {
        // A single value anywhere is enough for a source to count as present.
        hasGPS |= record.gpsAltitude.has_value();
        hasBarometric |= record.barometricAltitude.has_value();
    }
    if (hasGPS && (!hasBarometric || !preferBarometric)) return AltitudeSource::GPS;
    if (hasBarometric) return AltitudeSource::Barometric;
    return AltitudeSource::None;
}

// A value already there wins, and a recorded 0 counts as a value.
template <class T> void fillMissing(std::optional<T>& value, const std::optional<T>& other)
{
    if (!value) value = other;
}

// Values the record lacks are taken from a later record of the same second.
void mergeInto(KesaSuuntoSampleRecord& record, const KesaSuuntoSampleRecord& other)
{
    // Latitude and longitude are taken over as a pair, so that a position is never put together
    // from two different records.
    if (!record.latitude || !record.longitude) {
        if (other.latitude && other.longitude) {
            record.latitude = other.latitude;
            record.longitude = other.longitude;
        }
    }
    fillMissing(record.gpsAltitude, other.gpsAltitude);
    fillMissing(record.barometricAltitude, other.barometricAltitude);
    fillMissing(record.distance, other.distance);
    fillMissing(record.speed, other.speed);
    fillMissing(record.temperature, other.temperature);
    fillMissing(record.energy, other.energy);
    fillMissing(record.ehpe, other.ehpe);
    fillMissing(record.cadence, other.cadence);
    fillMissing(record.heartrate, other.heartrate);
    fillMissing(record.power, other.power);
    // Marks add up instead: a lap or stop on any record of the second survives the merge.
    record.isLap |= other.isLap;
    record.isStop |= other.isStop;
}

void importRecord(ImportedActivity& activity, const KesaSuuntoSampleRecord& record,
                  std::optional<double> altitude, bool extraStop)
{
    // Position and altitude are plain numbers in the point, so missing ones become 0; the other
    // measurements are handed on as they are, set or not.
    activity.addPoint({.timeStamp = record.time, .latitude = record.latitude.value_or(0),
                                             .longitude = record.longitude.value_or(0),
                                             .altitude = altitude.value_or(0), .distance = record.distance,
                                             .speed = record.speed, .temperature = record.temperature,
                                             .heartrate = record.heartrate, .cadence = record.cadence,
                                             .power = record.power, .isSplit = record.isLap,
                                             .forcedStop = record.isStop || extraStop});
}

} // namespace

// Takes the records by value, since it sorts them. False means there were no records, and the
// activity is then left untouched.
bool importMovescount2Samples(ImportedActivity& activity, bool preferBarometric,
                              std::vector<KesaSuuntoSampleRecord> records, double interval, bool hasEvents)
{
    if (records.empty()) return false;
    // Stable, so records with equal times keep their input order and the earlier one has
    // precedence in mergeInto.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    const AltitudeSource source = chooseAltitudeSource(records, preferBarometric);
    // Stops are derived from gaps only when the input brings no events of its own and the sampling
    // interval is known.
    const bool gapStops = !hasEvents && interval > 0;
    const double threshold = 2 * interval;

    std::optional<double> previousSecond;
    for (size_t i = 0; i < records.size();) {
        KesaSuuntoSampleRecord record = records[i];
        // Times within one whole second form a group: 12.2 and 12.9 both give 12. The point keeps
        // the exact time of the group's first record, 12.2.
        const double second = std::floor(record.time.timeIntervalSinceReferenceDate);
        size_t next = i + 1;
        for (; next < records.size() && std::floor(records[next].time.timeIntervalSinceReferenceDate) == second; ++next)
            mergeInto(record, records[next]);
        // A group without a value from the chosen source gets no altitude, even if the other
        // source has one.
        std::optional<double> altitude = source == AltitudeSource::GPS ? record.gpsAltitude
                                       : source == AltitudeSource::Barometric ? record.barometricAltitude
                                                                              : std::nullopt;
        // The stop goes on the point after the gap. At an interval of 10 the threshold is 20: from
        // second 100 to 120 is no stop, to 121 is one. The first point has no predecessor and
        // never gets one this way.
        const bool extraStop = gapStops && previousSecond && second - *previousSecond > threshold;
        importRecord(activity, record, altitude, extraStop);
        previousSecond = second;
        // Jumps behind the merged records; next is at least i + 1, so the loop always moves on.
        i = next;
    }
    return true;
}

QString suuntoMovescountActivityTypeIdForActivityID(int64_t activityID)
{
    // Several numbers may share one name, as 51 and 52 do, so a name cannot be turned back into
    // its number.
    static const std::pair<int64_t, const char*> kTypes[] = {
        {2, "Other"}, {3, "Running"}, {4, "Biking"}, {5, "Mountain Biking"}, {6, "Swimming"},
        {8, "Ice Skating"}, {9, "Aerobics"}, {10, "Yoga"}, {11, "Hiking"}, {12, "Walking"},
        {13, "Sailing"}, {14, "Kayaking"}, {15, "Rowing"}, {16, "Climbing"}, {17, "Track Cycling"},
        {18, "Circuit Training"}, {19, "Other"}, {20, "Skiing"}, {21, "Snowboarding"},
        {22, "Cross Country Skiing"}, {23, "Weightlifting"}, {24, "Basketball"}, {25, "Soccer"},
        {26, "Ice Hockey"}, {27, "Volleyball"}, {28, "Football"}, {29, "Softball"}, {30, "Cheerleading"},
        {31, "Baseball"}, {33, "Tennis"}, {34, "Badminton"}, {35, "Table Tennis"}, {36, "Racquetball"},
        {37, "Squash"}, {38, "Combat Sport"}, {39, "Boxing"}, {40, "Field Hockey"}, {51, "Scuba Diving"},
        {52, "Scuba Diving"}, {61, "Other"}, {62, "Bowling"}, {63, "Cricket"}, {64, "Elliptical"},
        {65, "Dancing"}, {66, "Golfing"}, {67, "Gymnastics"}, {68, "Handball"}, {69, "Horseback Riding"},
        {70, "Ice Skating"}, {71, "Indoor Rowing"}, {72, "Canoeing"}, {73, "Driving"}, {74, "Mountaineering"},
        {75, "Orienteering"}, {76, "Rugby"}, {78, "Ski Touring"}, {79, "Stretching"}, {80, "Telemark Skiing"},
        {81, "Track and Field"}, {82, "Trail Running"}, {83, "Open Water Swimming"}, {84, "Nordic Walking"},
        {85, "Snow Shoeing"}, {86, "Windsurfing"}, {88, "Roller Skiing"}, {89, "Standup Paddling"},
        {91, "Kite Surfing"}, {92, "Paragliding"}, {93, "Treadmill"}, {94, "Frisbee"},
    };
    for (const auto& [number, name] : kTypes)
        if (number == activityID) return QString::fromLatin1(name);
    // A number not in the table, such as 32, gives a null text, which differs from the listed
    // "Other".
    return {};
}
