#pragma once

#include <cstdint>

// The numbers of the FIT profile that this reader and its tests share: base types, global message
// numbers, field numbers and the enumeration values the message decoder looks at. One home for
// each number; the message table (KesaFitMessageDefinition.h), the message decoder and the test
// writer all name them from here.

// Base types as the protocol numbers them. Bit 7 (kKesaFitEndianFlag) marks the multi-byte types
// whose bytes follow the architecture of their definition; the low five bits are the type number.
enum KesaFitBaseType : uint8_t {
    KesaFitBaseEnum = 0x00,
    KesaFitBaseSInt8 = 0x01,
    KesaFitBaseUInt8 = 0x02,
    KesaFitBaseSInt16 = 0x83,
    KesaFitBaseUInt16 = 0x84,
    KesaFitBaseSInt32 = 0x85,
    KesaFitBaseUInt32 = 0x86,
    KesaFitBaseString = 0x07,
    KesaFitBaseFloat32 = 0x88,
    KesaFitBaseFloat64 = 0x89,
    KesaFitBaseUInt8z = 0x0A,
    KesaFitBaseUInt16z = 0x8B,
    KesaFitBaseUInt32z = 0x8C,
    KesaFitBaseByte = 0x0D,
    // Protocol 2.0 adds the 64-bit integers.
    KesaFitBaseSInt64 = 0x8E,
    KesaFitBaseUInt64 = 0x8F,
    KesaFitBaseUInt64z = 0x90,
};
inline constexpr uint8_t kKesaFitEndianFlag = 0x80;
inline constexpr uint8_t kKesaFitBaseTypeNumberMask = 0x1F;
// The highest base-type number (low five bits) the protocol defines.
inline constexpr uint8_t kKesaFitLastBaseTypeNumber = 16;

// Size in bytes of one element of a base type (by its low five bits), 0 for an unknown number.
constexpr uint8_t KesaFitBaseTypeSize(uint8_t baseType)
{
    constexpr uint8_t sizes[kKesaFitLastBaseTypeNumber + 1] = {1, 1, 1, 2, 2, 4, 4, 1, 4, 8, 1, 2, 4, 1, 8, 8, 8};
    const uint8_t number = baseType & kKesaFitBaseTypeNumberMask;
    return number <= kKesaFitLastBaseTypeNumber ? sizes[number] : 0;
}

// The invalid value of a base type ("no value"), as an unsigned number of the type's size. Strings
// and the z-types are invalid at 0, the signed types at their largest value, everything else with
// all bits set.
constexpr uint64_t KesaFitBaseTypeInvalidValue(uint8_t baseType)
{
    switch (baseType & kKesaFitBaseTypeNumberMask) {
    case KesaFitBaseSInt8: return 0x7F;
    case KesaFitBaseSInt16 & kKesaFitBaseTypeNumberMask: return 0x7FFF;
    case KesaFitBaseSInt32 & kKesaFitBaseTypeNumberMask: return 0x7FFFFFFF;
    case KesaFitBaseSInt64 & kKesaFitBaseTypeNumberMask: return 0x7FFFFFFFFFFFFFFF;
    case KesaFitBaseString:
    case KesaFitBaseUInt8z:
    case KesaFitBaseUInt16z & kKesaFitBaseTypeNumberMask:
    case KesaFitBaseUInt32z & kKesaFitBaseTypeNumberMask:
    case KesaFitBaseUInt64z & kKesaFitBaseTypeNumberMask: return 0;
    default: {
        const uint8_t size = KesaFitBaseTypeSize(baseType);
        return size == 0 || size >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * size)) - 1;
    }
    }
}

// Global message numbers.
enum KesaFitMessageNumber : uint16_t {
    KesaFitMesgFileId = 0,
    KesaFitMesgSport = 12,
    KesaFitMesgSession = 18,
    KesaFitMesgLap = 19,
    KesaFitMesgRecord = 20,
    KesaFitMesgEvent = 21,
    KesaFitMesgDeviceInfo = 23,
    KesaFitMesgWeightScale = 30,
    KesaFitMesgCourse = 31,
    KesaFitMesgActivity = 34,
    KesaFitMesgFileCreator = 49,
    KesaFitMesgBloodPressure = 51,
    KesaFitMesgMonitoring = 55,
    KesaFitMesgHrv = 78,
    KesaFitMesgLength = 101,
    KesaFitMesgTimestampCorrelation = 162,
    // Protocol 2.0: the messages that describe developer data fields.
    KesaFitMesgDeveloperDataId = 207,
    KesaFitMesgFieldDescription = 206,
};

// Field numbers, by message.
namespace KesaFitField {
inline constexpr uint8_t timestamp = 253; // seconds since the FIT epoch, in every message that has it

namespace FileId {
inline constexpr uint8_t type = 0;
inline constexpr uint8_t manufacturer = 1;
inline constexpr uint8_t product = 2;
inline constexpr uint8_t serialNumber = 3;
inline constexpr uint8_t timeCreated = 4;
} // namespace FileId
namespace Sport {
inline constexpr uint8_t sport = 0;
inline constexpr uint8_t subSport = 1;
inline constexpr uint8_t name = 3;
} // namespace Sport
namespace Activity {
inline constexpr uint8_t totalTimerTime = 0;
inline constexpr uint8_t numSessions = 1;
inline constexpr uint8_t type = 2;
inline constexpr uint8_t event = 3;
inline constexpr uint8_t eventType = 4;
} // namespace Activity
namespace Session {
inline constexpr uint8_t event = 0;
inline constexpr uint8_t eventType = 1;
inline constexpr uint8_t startTime = 2;
inline constexpr uint8_t sport = 5;
inline constexpr uint8_t subSport = 6;
inline constexpr uint8_t totalElapsedTime = 7;
inline constexpr uint8_t totalTimerTime = 8;
inline constexpr uint8_t totalDistance = 9;
inline constexpr uint8_t totalCalories = 11;
} // namespace Session
namespace Lap {
inline constexpr uint8_t event = 0;
inline constexpr uint8_t eventType = 1;
inline constexpr uint8_t startTime = 2;
inline constexpr uint8_t totalElapsedTime = 7;
inline constexpr uint8_t totalTimerTime = 8;
inline constexpr uint8_t totalDistance = 9;
inline constexpr uint8_t totalCalories = 11;
inline constexpr uint8_t avgSpeed = 13;
inline constexpr uint8_t maxSpeed = 14;
inline constexpr uint8_t avgHeartRate = 15;
inline constexpr uint8_t maxHeartRate = 16;
inline constexpr uint8_t avgCadence = 17;
inline constexpr uint8_t maxCadence = 18;
inline constexpr uint8_t avgPower = 19;
inline constexpr uint8_t maxPower = 20;
inline constexpr uint8_t totalAscent = 21;
inline constexpr uint8_t totalDescent = 22;
inline constexpr uint8_t swimStroke = 38;
} // namespace Lap
namespace Length {
inline constexpr uint8_t event = 0;
inline constexpr uint8_t eventType = 1;
inline constexpr uint8_t startTime = 2;
inline constexpr uint8_t totalElapsedTime = 3;
inline constexpr uint8_t totalTimerTime = 4;
inline constexpr uint8_t totalStrokes = 5;
inline constexpr uint8_t avgSpeed = 6;
inline constexpr uint8_t swimStroke = 7;
inline constexpr uint8_t avgSwimmingCadence = 9;
inline constexpr uint8_t totalCalories = 11;
inline constexpr uint8_t lengthType = 12;
} // namespace Length
namespace Record {
inline constexpr uint8_t positionLat = 0;
inline constexpr uint8_t positionLong = 1;
inline constexpr uint8_t altitude = 2;
inline constexpr uint8_t heartRate = 3;
inline constexpr uint8_t cadence = 4;
inline constexpr uint8_t distance = 5;
inline constexpr uint8_t speed = 6;
inline constexpr uint8_t power = 7;
inline constexpr uint8_t compressedSpeedDistance = 8;
inline constexpr uint8_t temperature = 13;
inline constexpr uint8_t leftRightBalance = 30;
inline constexpr uint8_t verticalOscillation = 39;
inline constexpr uint8_t stanceTime = 41;
} // namespace Record
namespace Event {
inline constexpr uint8_t event = 0;
inline constexpr uint8_t eventType = 1;
inline constexpr uint8_t data16 = 2;
inline constexpr uint8_t data = 3;
} // namespace Event
namespace WeightScale {
inline constexpr uint8_t weight = 0;
inline constexpr uint8_t percentFat = 1;
inline constexpr uint8_t percentHydration = 2;
inline constexpr uint8_t visceralFatMass = 3;
inline constexpr uint8_t boneMass = 4;
inline constexpr uint8_t muscleMass = 5;
inline constexpr uint8_t basalMet = 7;
inline constexpr uint8_t physiqueRating = 8;
inline constexpr uint8_t activeMet = 9;
inline constexpr uint8_t metabolicAge = 10;
inline constexpr uint8_t visceralFatRating = 11;
} // namespace WeightScale
namespace BloodPressure {
inline constexpr uint8_t systolicPressure = 0;
inline constexpr uint8_t diastolicPressure = 1;
inline constexpr uint8_t heartRate = 6;
inline constexpr uint8_t heartRateType = 7;
} // namespace BloodPressure
namespace Hrv {
inline constexpr uint8_t time = 0; // array of R-R intervals, 1/1000 s
} // namespace Hrv
namespace TimestampCorrelation {
// Field 253 is the UTC time (seconds since the FIT epoch) of the moment this field gives in the
// device's system time.
inline constexpr uint8_t systemTimestamp = 1;
} // namespace TimestampCorrelation
} // namespace KesaFitField

// Times below this are the device's system time (seconds since it was switched on), not seconds
// since the FIT epoch; a timestamp-correlation message ties them to UTC.
inline constexpr uint32_t kKesaFitLowestUTCTime = 0x10000000;

// Enumeration values the message decoder acts on.
namespace KesaFitValue {
inline constexpr uint8_t eventTimer = 0;
inline constexpr uint8_t eventRecoveryHr = 21;
inline constexpr uint8_t eventFrontGearChange = 42;
inline constexpr uint8_t eventRearGearChange = 43;
inline constexpr uint8_t eventTypeStart = 0;
inline constexpr uint8_t eventTypeStop = 1;
inline constexpr uint8_t eventTypeStopAll = 4;
inline constexpr uint8_t lengthTypeActive = 1;
inline constexpr uint8_t heartRateTypeAverage = 0;
// File types of the file id message (what the tests write; the decoder maps them in fileTypeCode).
inline constexpr uint8_t fileActivity = 4;
inline constexpr uint8_t fileWeight = 9;
inline constexpr uint8_t fileBloodPressure = 14;
inline constexpr uint8_t fileMonitoringA = 15;
inline constexpr uint8_t fileMonitoringDaily = 28;
inline constexpr uint8_t fileMonitoringB = 32;
} // namespace KesaFitValue
