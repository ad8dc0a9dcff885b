#pragma once

#include "platform/foundation/values/Date.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class GarminFitDecoder;

// What the FIT message decoder hands upwards, in the model's units: seconds, metres, metres per
// second, degrees, degrees Celsius, kcal, beats and strokes per minute, watts. A value the file
// does not hold (its field missing or at its base type's invalid value) is nullopt.

// The program's codes of FIT enumerations (GarminFitDecoder::sportCode, subSportCode and
// fileTypeCode). 1 stands for the file's invalid value, 0 for a value without a code.
enum GarminFitSportCode : int {
    GarminFitSportNone = 0, // walking and values without a code
    GarminFitSportInvalid = 1,
    GarminFitSportGeneric = 2,
    GarminFitSportRunning = 3,
    GarminFitSportCycling = 4,
    GarminFitSportTransition = 5,
    GarminFitSportFitnessEquipment = 6,
    GarminFitSportSwimming = 7,
    GarminFitSportBasketball = 8,
    GarminFitSportSoccer = 9,
    GarminFitSportTennis = 10,
    GarminFitSportAmericanFootball = 11,
    GarminFitSportTraining = 12,
    GarminFitSportCrossCountrySkiing = 13,
    GarminFitSportAlpineSkiing = 14,
    GarminFitSportSnowboarding = 15,
    GarminFitSportRowing = 16,
    GarminFitSportMountaineering = 17,
    GarminFitSportHiking = 18,
    GarminFitSportMultisport = 19,
    GarminFitSportPaddling = 20,
};

enum GarminFitSubSportCode : int {
    GarminFitSubSportNone = 0,
    GarminFitSubSportInvalid = 1,
    GarminFitSubSportGeneric = 2,
    GarminFitSubSportTreadmill = 3,
    GarminFitSubSportStreet = 4,
    GarminFitSubSportTrail = 5,
    GarminFitSubSportTrack = 6,
    GarminFitSubSportSpin = 7,
    GarminFitSubSportIndoorCycling = 8,
    GarminFitSubSportRoad = 9,
    GarminFitSubSportMountain = 10,
    GarminFitSubSportDownhill = 11,
    GarminFitSubSportRecumbent = 12,
    GarminFitSubSportCyclocross = 13,
    GarminFitSubSportHandCycling = 14,
    GarminFitSubSportTrackCycling = 15,
    GarminFitSubSportIndoorRowing = 16,
    GarminFitSubSportElliptical = 17,
    GarminFitSubSportStairClimbing = 18,
    GarminFitSubSportLapSwimming = 19,
    GarminFitSubSportOpenWater = 20,
    GarminFitSubSportFlexibilityTraining = 21,
    GarminFitSubSportStrengthTraining = 22,
    GarminFitSubSportWarmUp = 23,
    GarminFitSubSportMatch = 24,
    GarminFitSubSportExercise = 25,
    GarminFitSubSportChallenge = 26,
    GarminFitSubSportIndoorSkiing = 27,
    GarminFitSubSportCardioTraining = 28,
    GarminFitSubSportIndoorWalking = 29,
};

enum GarminFitFileTypeCode : uint64_t {
    GarminFitFileNone = 0,
    GarminFitFileInvalid = 1,
    GarminFitFileDevice = 2,
    GarminFitFileSettings = 3,
    GarminFitFileSport = 4,
    GarminFitFileActivity = 5,
    GarminFitFileWorkout = 6,
    GarminFitFileCourse = 7,
    GarminFitFileSchedules = 8,
    GarminFitFileWeight = 9,
    GarminFitFileTotals = 10,
    GarminFitFileGoals = 11,
    GarminFitFileBloodPressure = 12,
    GarminFitFileMonitoringA = 13,
    GarminFitFileMonitoringB = 14,
    GarminFitFileActivitySummary = 15,
    GarminFitFileMonitoringDaily = 16,
};

// Heart rates below this are no reading.
inline constexpr int64_t kGarminFitLowestHeartrate = 20;

// R-R intervals in milliseconds, in file order.
using GarminFitRRData = std::vector<uint16_t>;

struct GarminFitSession {
    std::optional<platform::Date> timestamp; // the session's start time
    // The session's end: the message's own time (written when the session ended), else its start
    // time plus its elapsed time. (A device's elapsed time may not fit its start: the message's
    // time is the one that says where the next session begins.)
    std::optional<platform::Date> endTimestamp;
    std::optional<double> totalDistance;
    std::optional<double> totalTime; // timer time
    std::optional<int64_t> totalCalories;
    int sport = GarminFitSportInvalid;       // GarminFitSportCode
    int subSport = GarminFitSubSportInvalid; // GarminFitSubSportCode
};

struct GarminFitLap {
    platform::Date timestamp; // the later of the lap's end and start time
    std::optional<double> totalTime; // timer time
    std::optional<double> distance;
    std::optional<double> avgSpeed;
    std::optional<double> maxSpeed;
    std::optional<int64_t> calories;
    std::optional<int64_t> avgHeartrate;
    std::optional<int64_t> maxHeartrate;
    std::optional<int64_t> avgCadence;
    std::optional<int64_t> maxCadence;
    std::optional<int64_t> avgPower;
    std::optional<int64_t> maxPower;
    std::optional<int64_t> totalAscent;
    std::optional<int64_t> totalDescent;
    std::optional<QString> swimStroke; // GarminFitDecoder::swimStrokeName
};

// One pool-swim length.
struct GarminFitLength {
    platform::Date timestamp; // chosen like a lap's
    std::optional<double> totalTime;
    std::optional<int64_t> totalStrokes;
    std::optional<double> avgSpeed;
    std::optional<int64_t> calories;
    std::optional<QString> swimStroke;
    std::optional<int64_t> cadence; // strokes per minute
    bool active = false;            // swum, not a rest
};

// One record (track point).
struct GarminFitCoordinate {
    platform::Date timestamp;
    double offset = 0; // the lap time this record starts minus its own time, 0 when it starts none
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> altitude;
    std::optional<double> distance;
    std::optional<double> speed;
    std::optional<int64_t> heartrate;
    std::optional<int64_t> cadence;
    std::optional<int64_t> power;
    std::optional<double> temperature;
    std::optional<double> verticalOscillation; // metres
    std::optional<double> stanceTime;          // seconds
    std::optional<int64_t> leftRightBalance;   // percent of the left side, 0 to 100
    bool isLapStart = false;
    bool forcedStop = false; // the first record after the timer was started again
};

struct GarminFitWeightScaleRecord {
    platform::Date date;
    std::optional<double> weight;          // kg
    std::optional<double> fatPercent;
    std::optional<double> waterPercent;
    std::optional<double> visceralFatMass; // kg
    std::optional<double> boneMass;        // kg
    std::optional<double> muscleMass;      // kg
    std::optional<double> bmr;             // basal metabolic rate, kcal per day
    std::optional<double> amr;             // active metabolic rate, kcal per day
    std::optional<int64_t> physique;
    std::optional<int64_t> metabolicAge;   // years
    std::optional<int64_t> visceralFatRating;
};

struct GarminFitBloodPressureRecord {
    platform::Date date;
    std::optional<int64_t> heartrate; // only an average heart rate is passed
    std::optional<int64_t> systolicPressure;  // mmHg
    std::optional<int64_t> diastolicPressure; // mmHg
};

struct GarminFitGearChange {
    int64_t frontToothCount = 0;
    int64_t rearToothCount = 0;
    int64_t frontNumber = 0;
    int64_t rearNumber = 0;
    std::optional<platform::Date> timestamp;
};

// Receives what a GarminFitDecoder decodes, in file order, on the decoding thread. A file that is
// damaged part-way has passed what came before the damage (GarminFitDecoder::decodeData).
class GarminFitDecoderDelegate {
public:
    virtual ~GarminFitDecoderDelegate() = default;

    // An activity message: its time, the start time of the activity and the R-R intervals
    // collected since the previous activity message.
    virtual void garminFitDecoderFoundActivityWithTimestamp(GarminFitDecoder& decoder, std::optional<platform::Date> timestamp,
                                                            std::optional<platform::Date> startTimestamp,
                                                            const GarminFitRRData& rrData) = 0;
    virtual void garminFitDecoderFoundSessionWithTimestamp(GarminFitDecoder& decoder, const GarminFitSession& session,
                                                           std::optional<platform::Date> startTimestamp,
                                                           const GarminFitRRData& rrData) = 0;
    virtual void garminFitDecoderFoundLapWithTimestamp(GarminFitDecoder& decoder, const GarminFitLap& lap) = 0;
    virtual void garminFitDecoderFoundLengthWithTimestamp(GarminFitDecoder& decoder, const GarminFitLength& length) = 0;
    virtual void garminFitDecoderFoundCoordinateWithTimestamp(GarminFitDecoder& decoder, const GarminFitCoordinate& point) = 0;
    virtual void garminFitDecoderFoundWeightScaleRecordWithDate(GarminFitDecoder& decoder,
                                                                const GarminFitWeightScaleRecord& record) = 0;
    // At the file id message: the file's kind (GarminFitDecoder::fileTypeCode).
    virtual void garminFitDecoderWillProcessFile(GarminFitDecoder& decoder, uint64_t fileType) = 0;
    virtual void garminFitDecoderFoundBloodPressureRecordWithDate(GarminFitDecoder& decoder,
                                                                  const GarminFitBloodPressureRecord& record) = 0;
    // A recovery heart rate of at least 20.
    virtual void garminFitDecoderFoundRecoveryHeartrate(GarminFitDecoder& decoder, int64_t heartrate,
                                                        platform::Date timestamp) = 0;
    virtual void garminFitDecoderGearChangedToFrontToothCount(GarminFitDecoder& decoder, const GarminFitGearChange& change) = 0;
};
