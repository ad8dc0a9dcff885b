#pragma once

#include "src/core/import/fit/KesaFitProfile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// The FIT messages this reader knows, each with the fields the message decoder reads, laid out as
// a fixed message record: the fields in table order, each at the sum of the sizes before it, all
// little-endian. Field 253 (time stamp) comes first wherever a message has it. Messages that are not
// in the table, and fields that a message's entry does not name, are skipped by the byte decoder.

struct KesaFitFieldDefinition {
    uint8_t number;
    uint8_t size;     // bytes in the message record (an array field holds size / element size values)
    uint8_t baseType; // KesaFitBaseType, with the endian flag on multi-byte types
};

inline constexpr uint8_t kKesaFitNoField = 255;

constexpr size_t KesaFitRecordSize(std::span<const KesaFitFieldDefinition> fields)
{
    size_t size = 0;
    for (const auto& field : fields) size += field.size;
    return size;
}

// clang-format off
namespace KesaFitTable {
namespace F = KesaFitField;
inline constexpr KesaFitFieldDefinition fileId[] = {{F::FileId::type, 1, KesaFitBaseEnum}};
inline constexpr KesaFitFieldDefinition sport[] = {
    {F::Sport::sport, 1, KesaFitBaseEnum}, {F::Sport::subSport, 1, KesaFitBaseEnum}, {F::Sport::name, 16, KesaFitBaseString}};
inline constexpr KesaFitFieldDefinition activity[] = {{F::timestamp, 4, KesaFitBaseUInt32}};
inline constexpr KesaFitFieldDefinition session[] = {
    {F::timestamp, 4, KesaFitBaseUInt32},       {F::Session::startTime, 4, KesaFitBaseUInt32},
    {F::Session::sport, 1, KesaFitBaseEnum},     {F::Session::subSport, 1, KesaFitBaseEnum},
    {F::Session::totalElapsedTime, 4, KesaFitBaseUInt32},
    {F::Session::totalTimerTime, 4, KesaFitBaseUInt32}, {F::Session::totalDistance, 4, KesaFitBaseUInt32},
    {F::Session::totalCalories, 2, KesaFitBaseUInt16}};
inline constexpr KesaFitFieldDefinition lap[] = {
    {F::timestamp, 4, KesaFitBaseUInt32},        {F::Lap::startTime, 4, KesaFitBaseUInt32},
    {F::Lap::totalTimerTime, 4, KesaFitBaseUInt32}, {F::Lap::totalDistance, 4, KesaFitBaseUInt32},
    {F::Lap::totalCalories, 2, KesaFitBaseUInt16}, {F::Lap::avgSpeed, 2, KesaFitBaseUInt16},
    {F::Lap::maxSpeed, 2, KesaFitBaseUInt16},      {F::Lap::avgHeartRate, 1, KesaFitBaseUInt8},
    {F::Lap::maxHeartRate, 1, KesaFitBaseUInt8},   {F::Lap::avgCadence, 1, KesaFitBaseUInt8},
    {F::Lap::maxCadence, 1, KesaFitBaseUInt8},     {F::Lap::avgPower, 2, KesaFitBaseUInt16},
    {F::Lap::maxPower, 2, KesaFitBaseUInt16},      {F::Lap::totalAscent, 2, KesaFitBaseUInt16},
    {F::Lap::totalDescent, 2, KesaFitBaseUInt16},  {F::Lap::swimStroke, 1, KesaFitBaseEnum}};
inline constexpr KesaFitFieldDefinition length[] = {
    {F::timestamp, 4, KesaFitBaseUInt32},             {F::Length::startTime, 4, KesaFitBaseUInt32},
    {F::Length::totalTimerTime, 4, KesaFitBaseUInt32}, {F::Length::totalStrokes, 2, KesaFitBaseUInt16},
    {F::Length::avgSpeed, 2, KesaFitBaseUInt16},       {F::Length::swimStroke, 1, KesaFitBaseEnum},
    {F::Length::avgSwimmingCadence, 1, KesaFitBaseUInt8}, {F::Length::totalCalories, 2, KesaFitBaseUInt16},
    {F::Length::lengthType, 1, KesaFitBaseEnum}};
inline constexpr KesaFitFieldDefinition record[] = {
    {F::timestamp, 4, KesaFitBaseUInt32},         {F::Record::positionLat, 4, KesaFitBaseSInt32},
    {F::Record::positionLong, 4, KesaFitBaseSInt32}, {F::Record::altitude, 2, KesaFitBaseUInt16},
    {F::Record::heartRate, 1, KesaFitBaseUInt8},    {F::Record::cadence, 1, KesaFitBaseUInt8},
    {F::Record::distance, 4, KesaFitBaseUInt32},    {F::Record::speed, 2, KesaFitBaseUInt16},
    {F::Record::power, 2, KesaFitBaseUInt16},       {F::Record::compressedSpeedDistance, 3, KesaFitBaseByte},
    {F::Record::temperature, 1, KesaFitBaseSInt8},  {F::Record::leftRightBalance, 1, KesaFitBaseUInt8},
    {F::Record::verticalOscillation, 2, KesaFitBaseUInt16}, {F::Record::stanceTime, 2, KesaFitBaseUInt16}};
inline constexpr KesaFitFieldDefinition event[] = {
    {F::timestamp, 4, KesaFitBaseUInt32}, {F::Event::event, 1, KesaFitBaseEnum}, {F::Event::eventType, 1, KesaFitBaseEnum},
    {F::Event::data16, 2, KesaFitBaseUInt16}, {F::Event::data, 4, KesaFitBaseUInt32}};
inline constexpr KesaFitFieldDefinition weightScale[] = {
    {F::timestamp, 4, KesaFitBaseUInt32},                {F::WeightScale::weight, 2, KesaFitBaseUInt16},
    {F::WeightScale::percentFat, 2, KesaFitBaseUInt16},   {F::WeightScale::percentHydration, 2, KesaFitBaseUInt16},
    {F::WeightScale::visceralFatMass, 2, KesaFitBaseUInt16}, {F::WeightScale::boneMass, 2, KesaFitBaseUInt16},
    {F::WeightScale::muscleMass, 2, KesaFitBaseUInt16},   {F::WeightScale::basalMet, 2, KesaFitBaseUInt16},
    {F::WeightScale::physiqueRating, 1, KesaFitBaseUInt8}, {F::WeightScale::activeMet, 2, KesaFitBaseUInt16},
    {F::WeightScale::metabolicAge, 1, KesaFitBaseUInt8},  {F::WeightScale::visceralFatRating, 1, KesaFitBaseUInt8}};
inline constexpr KesaFitFieldDefinition bloodPressure[] = {
    {F::timestamp, 4, KesaFitBaseUInt32}, {F::BloodPressure::systolicPressure, 2, KesaFitBaseUInt16},
    {F::BloodPressure::diastolicPressure, 2, KesaFitBaseUInt16}, {F::BloodPressure::heartRate, 1, KesaFitBaseUInt8},
    {F::BloodPressure::heartRateType, 1, KesaFitBaseEnum}};
// Up to eight R-R intervals of one message (devices write one to five).
inline constexpr KesaFitFieldDefinition hrv[] = {{F::Hrv::time, 16, KesaFitBaseUInt16}};
inline constexpr KesaFitFieldDefinition timestampCorrelation[] = {
    {F::timestamp, 4, KesaFitBaseUInt32}, {F::TimestampCorrelation::systemTimestamp, 4, KesaFitBaseUInt32}};
} // namespace KesaFitTable
// clang-format on

// Bytes of the largest message record: the size of the decoder's message buffer.
inline constexpr size_t kKesaFitMessageBufferSize = std::max({
    KesaFitRecordSize(KesaFitTable::fileId), KesaFitRecordSize(KesaFitTable::sport),
    KesaFitRecordSize(KesaFitTable::activity), KesaFitRecordSize(KesaFitTable::session),
    KesaFitRecordSize(KesaFitTable::lap), KesaFitRecordSize(KesaFitTable::length),
    KesaFitRecordSize(KesaFitTable::record), KesaFitRecordSize(KesaFitTable::event),
    KesaFitRecordSize(KesaFitTable::weightScale), KesaFitRecordSize(KesaFitTable::bloodPressure),
    KesaFitRecordSize(KesaFitTable::hrv), KesaFitRecordSize(KesaFitTable::timestampCorrelation)});

struct KesaFitMessageDefinition {
    uint16_t globalMessageNumber = 0;
    std::span<const KesaFitFieldDefinition> fields;
    uint8_t recordSize = 0;
    uint8_t timestampOffset = kKesaFitNoField; // offset of field 253, kKesaFitNoField when it has none
    // The message record before any data: every element of every field at its base type's
    // invalid value.
    std::array<uint8_t, kKesaFitMessageBufferSize> fill{};
};

constexpr KesaFitMessageDefinition KesaFitMakeMessageDefinition(uint16_t number, std::span<const KesaFitFieldDefinition> fields)
{
    KesaFitMessageDefinition entry;
    entry.globalMessageNumber = number;
    entry.fields = fields;
    entry.recordSize = uint8_t(KesaFitRecordSize(fields));
    size_t offset = 0;
    for (const auto& field : fields) {
        if (field.number == KesaFitField::timestamp) entry.timestampOffset = uint8_t(offset);
        const size_t elementSize = KesaFitBaseTypeSize(field.baseType);
        const uint64_t invalid = KesaFitBaseTypeInvalidValue(field.baseType);
        for (size_t i = 0; i < field.size; ++i)
            entry.fill[offset + i] = uint8_t(invalid >> (8 * (i % elementSize)));
        offset += field.size;
    }
    return entry;
}

// In lookup order.
inline constexpr std::array kKesaFitMessageDefinitions = {
    KesaFitMakeMessageDefinition(KesaFitMesgFileId, KesaFitTable::fileId),
    KesaFitMakeMessageDefinition(KesaFitMesgSport, KesaFitTable::sport),
    KesaFitMakeMessageDefinition(KesaFitMesgActivity, KesaFitTable::activity),
    KesaFitMakeMessageDefinition(KesaFitMesgSession, KesaFitTable::session),
    KesaFitMakeMessageDefinition(KesaFitMesgLap, KesaFitTable::lap),
    KesaFitMakeMessageDefinition(KesaFitMesgLength, KesaFitTable::length),
    KesaFitMakeMessageDefinition(KesaFitMesgRecord, KesaFitTable::record),
    KesaFitMakeMessageDefinition(KesaFitMesgEvent, KesaFitTable::event),
    KesaFitMakeMessageDefinition(KesaFitMesgWeightScale, KesaFitTable::weightScale),
    KesaFitMakeMessageDefinition(KesaFitMesgBloodPressure, KesaFitTable::bloodPressure),
    KesaFitMakeMessageDefinition(KesaFitMesgHrv, KesaFitTable::hrv),
    KesaFitMakeMessageDefinition(KesaFitMesgTimestampCorrelation, KesaFitTable::timestampCorrelation),
};

// The most fields any entry has: a definition converts at most this many of its fields.
inline constexpr size_t kKesaFitMaxConvertedFields = [] {
    size_t most = 0;
    for (const auto& entry : kKesaFitMessageDefinitions) most = std::max(most, entry.fields.size());
    return most;
}();

// The index of the first table entry with that global number, or the table's size. Constant
// expressions look entries up by index: gcc cannot fold a comparison of a table address with null
// while the null sanitizers keep their checks.
constexpr size_t KesaFitMessageDefinitionIndex(uint16_t globalMessageNumber)
{
    for (size_t i = 0; i < kKesaFitMessageDefinitions.size(); ++i)
        if (kKesaFitMessageDefinitions[i].globalMessageNumber == globalMessageNumber) return i;
    return kKesaFitMessageDefinitions.size();
}

// The first table entry with that global number, or nullptr.
constexpr const KesaFitMessageDefinition* KesaFitFindMessageDefinition(uint16_t globalMessageNumber)
{
    const size_t index = KesaFitMessageDefinitionIndex(globalMessageNumber);
    return index < kKesaFitMessageDefinitions.size() ? &kKesaFitMessageDefinitions[index] : nullptr;
}

// Offset of a field in the entry's message record, or kKesaFitNoField when the entry has no such
// field.
constexpr uint8_t KesaFitFieldOffset(const KesaFitMessageDefinition& entry, uint8_t fieldNumber)
{
    size_t offset = 0;
    for (const auto& field : entry.fields) {
        if (field.number == fieldNumber) return uint8_t(offset);
        offset += field.size;
    }
    return kKesaFitNoField;
}

// Fills the entry's message record in buffer (kKesaFitMessageBufferSize bytes, all written: a copy
// of fixed size is cheaper than an exact one) with the invalid values of its fields.
inline void KesaFitInitMessage(const KesaFitMessageDefinition& entry, uint8_t* buffer)
{
    std::memcpy(buffer, entry.fill.data(), entry.fill.size());
}
