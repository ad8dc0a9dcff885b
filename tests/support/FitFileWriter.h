/*
 * Builds FIT files byte by byte, so that tests control each record, including unusual ones. Calls
 * to define, data, compressedData and raw append to one buffer, and bytes() wraps that buffer in a
 * header and checksum. A data record is laid out by the latest definition of its local type, so
 * define has to come first. The profile functions supply field lists for define, and the activity
 * helpers build on both to start a typical activity file and add timer events and points.
 */
#pragma once

// A small FIT writer for tests and benchmarks: a file header (12 or 14 bytes, any protocol
// version), definition records of either architecture with developer fields, normal and
// compressed-time-stamp data records with values by field number, raw bytes, and the file CRC.
// Field definitions of the common messages are those of the public FIT profile, written here
// independently of the reader's own table.

#include "platform/foundation/values/Date.h"
#include "src/core/import/fit/KesaFitDecoder.h"
#include "src/core/import/fit/KesaFitProfile.h"

#include <QByteArray>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace fitwriter {

// Written to the definition record as three bytes in this order.
struct FieldDef {
    uint8_t number;
    // Bytes of the whole field, not of one element: 10 with a two-byte base type makes an array of
    // five.
    uint8_t size;
    uint8_t baseType;
};

// Has no base type, so values for such fields are given as ready bytes and only the size matters
// when writing data.
struct DeveloperFieldDef {
    uint8_t number;
    uint8_t size;
    uint8_t developerIndex;
};

// A field's value: a number, an array of numbers, or the bytes of a string (padded with zeros or
// cut to the field's size).
using Value = std::variant<int64_t, std::vector<int64_t>, std::string>;
using Values = std::map<uint8_t, Value>;

// Seconds since the FIT epoch of a date.
inline int64_t fitTime(platform::Date date)
{
    // The cast drops fractions of a second before the offset is subtracted: 1714557601.9 counts as
    // 1714557601.
    return int64_t(date.timeIntervalSince1970()) - kKesaFitEpochUnixOffset;
}

// Collects records in the order of the calls, which return the writer so that they can be chained.
// Values are written as raw integers; applying a field's scale or offset is up to the caller.
class FitFileWriter {
public:
    struct Options {
        // From 14 on, the last two header bytes are a checksum of those before them; a smaller
        // size has none. The fixed parts with a four-byte data type already take 12 bytes, and a
        // smaller number here does not shorten them.
        uint8_t headerSize = 14;
        uint8_t protocolVersion = 0x10;
        uint16_t profileVersion = 2132;
        // Appended at its own length; a shorter text is made up with zeros by the header padding.
        std::string dataType = ".FIT";
    };

    FitFileWriter() : FitFileWriter(Options{}) {}
    explicit FitFileWriter(Options options) : m_options(std::move(options)) {}

    // A definition record for localType (0 to 15).
    FitFileWriter& define(uint8_t localType, uint16_t globalNumber, std::vector<FieldDef> fields, bool bigEndian = false,
                          std::vector<DeveloperFieldDef> developerFields = {})
    {
        // Bit 0x40 marks a definition and the low four bits hold the local type. Local type 2
        // gives 0x42, or 0x62 with developer fields.
        uint8_t header = 0x40 | (localType & 0x0F);
        if (!developerFields.empty()) header |= 0x20;
        m_data.push_back(char(header));
        // Reserved byte of the FIT format.
        m_data.push_back(char(0));
        m_data.push_back(char(bigEndian ? 1 : 0));
        // The architecture byte just written governs this number too: 20 becomes 00 14 in big
        // endian and 14 00 in little endian.
        if (bigEndian) {
            m_data.push_back(char(globalNumber >> 8));
            m_data.push_back(char(globalNumber & 0xFF));
        } else {
            m_data.push_back(char(globalNumber & 0xFF));
            m_data.push_back(char(globalNumber >> 8));
        }
        // The count is a single byte, so a definition can hold at most 255 fields.
        m_data.push_back(char(fields.size()));
        for (const auto& f : fields) {
            m_data.push_back(char(f.number));
            m_data.push_back(char(f.size));
            m_data.push_back(char(f.baseType));
        }
        // The developer count is present only when bit 0x20 is set in the header; writing a zero
        // count without the bit would shift the records that follow.
        if (!developerFields.empty()) {
            m_data.push_back(char(developerFields.size()));
            for (const auto& f : developerFields) {
                m_data.push_back(char(f.number));
                m_data.push_back(char(f.size));
                m_data.push_back(char(f.developerIndex));
            }
        }
        // Moved only now because the loops above still read the lists. A second definition of the
        // same local type replaces the first for later data records, while records already written
        // keep their layout.
        m_definitions[localType & 0x0F] = Definition{std::move(fields), std::move(developerFields), bigEndian};
        return *this;
    }

    // A data record; fields without a value hold their base type's invalid value, developer fields
    // the given bytes (zeros when too short).
    FitFileWriter& data(uint8_t localType, const Values& values, const std::string& developerBytes = {})
    {
        m_data.push_back(char(localType & 0x0F));
        // Throws std::out_of_range when the local type has not been defined.
        appendFields(m_definitions.at(localType & 0x0F), values, developerBytes);
        return *this;
    }

    // A data record with a compressed time-stamp header (local types 0 to 3).
    FitFileWriter& compressedData(uint8_t localType, uint8_t timeOffset, const Values& values)
    {
        // Bit 0x80 marks the compressed form, with two bits of local type and five of time offset:
        // type 1 with offset 5 gives 0xA5. Offsets wrap at 32, so 33 is written as 1.
        m_data.push_back(char(0x80 | (localType & 0x03) << 5 | (timeOffset & 0x1F)));
        // The definition is used whole: a time stamp field in it is still written, as invalid
        // unless a value is given. Developer fields become zeros.
        appendFields(m_definitions.at(localType & 0x03), values, {});
        return *this;
    }

    // Puts bytes among the records unchecked. They count in the data size and the checksum, but a
    // definition written this way is unknown to data() and compressedData().
    FitFileWriter& raw(const std::string& bytes)
    {
        m_data.append(bytes.data(), qsizetype(bytes.size()));
        return *this;
    }

    // The records alone, without file header or checksum, for tests that assemble the file around
    // them.
    const QByteArray& dataRecords() const { return m_data; }

    // The whole file: header, records, CRC.
    QByteArray bytes() const
    {
        // Built afresh on each call from the unchanged records, so more records can be added
        // afterwards and the file taken again.
        QByteArray file;
        file.push_back(char(m_options.headerSize));
        file.push_back(char(m_options.protocolVersion));
        // Header numbers are little endian whatever the records use: profile version 2132 is
        // 0x0854 and becomes 54 08.
        file.push_back(char(m_options.profileVersion & 0xFF));
        file.push_back(char(m_options.profileVersion >> 8));
        // Counts the records only, without the header and the closing checksum; 300 bytes become
        // 2C 01 00 00.
        const auto size = uint32_t(m_data.size());
        for (int i = 0; i < 4; ++i) file.push_back(char(size >> (8 * i)));
        file.append(m_options.dataType.data(), qsizetype(m_options.dataType.size()));
        while (file.size() < m_options.headerSize - (m_options.headerSize >= 14 ? 2 : 0)) file.push_back(char(0));
        // Has to come before the records are appended, since it covers everything in the file so
        // far, which is just the header.
        if (m_options.headerSize >= 14) appendCRC(file);
        file.append(m_data);
        // Covers the header, its own checksum included, and all records.
        appendCRC(file);
        return file;
    }

    // Computes over the bytes present on entry and then appends the result, low byte first.
    static void appendCRC(QByteArray& bytes)
    {
        const uint16_t crc = KesaFitCRC16(0, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        bytes.push_back(char(crc & 0xFF));
        bytes.push_back(char(crc >> 8));
    }

private:
    // What a data record needs to know of its definition, kept because the record itself carries
    // only the local type.
    struct Definition {
        std::vector<FieldDef> fields;
        std::vector<DeveloperFieldDef> developerFields;
        bool bigEndian = false;
    };

    // Writes the low size bytes of the value, so 0x0102 in two bytes is 02 01, or 01 02 in big
    // endian. Negative numbers arrive in two's complement and keep their sign when cut to the
    // field's width.
    void appendNumber(uint64_t value, size_t size, bool bigEndian)
    {
        for (size_t i = 0; i < size; ++i) {
            const size_t shift = 8 * (bigEndian ? size - 1 - i : i);
            // Shifting a 64-bit value by 64 or more is undefined, so bytes beyond the eighth are
            // written as zero.
            m_data.push_back(char(shift < 64 ? value >> shift : 0));
        }
    }

    // Follows the order of the definition, not that of the map, because a reader finds the fields
    // by position. Values whose number is not in the definition are ignored.
    void appendFields(const Definition& definition, const Values& values, const std::string& developerBytes)
    {
        for (const auto& f : definition.fields) {
            // At least 1, as an element size of zero would keep the loop below from ever
            // advancing.
            const size_t elementSize = std::max<size_t>(1, KesaFitBaseTypeSize(f.baseType));
            const uint64_t invalid = KesaFitBaseTypeInvalidValue(f.baseType);
            const auto it = values.find(f.number);
            if (it != values.end() && std::holds_alternative<std::string>(it->second)) {
                // A string is written as bytes whatever the base type. One that fills the field
                // leaves no room for a closing zero: "Running" in 4 bytes becomes "Runn".
                std::string text = std::get<std::string>(it->second);
                text.resize(f.size, '\0');
                m_data.append(text.data(), qsizetype(text.size()));
                continue;
            }
            // Stays empty when the field has no value, which makes the loop below write the
            // invalid value throughout.
            std::vector<int64_t> elements;
            if (it != values.end() && std::holds_alternative<int64_t>(it->second)) elements = {std::get<int64_t>(it->second)};
            if (it != values.end() && std::holds_alternative<std::vector<int64_t>>(it->second))
                elements = std::get<std::vector<int64_t>>(it->second);
            size_t written = 0;
            // Fills the field exactly: a 6-byte field of two-byte elements given only 7 holds 7
            // and two invalid values, and elements beyond the third would be dropped.
            for (size_t e = 0; written + elementSize <= f.size; ++e, written += elementSize)
                appendNumber(e < elements.size() ? uint64_t(elements[e]) : invalid, elementSize, definition.bigEndian);
            // A size that is no multiple of the element size: the rest as the element's first bytes.
            if (written < f.size) {
                // A 5-byte field of two-byte elements gets two elements and then the low byte of
                // the first one, or of the invalid value when there are none.
                const uint64_t v = elements.empty() ? invalid : uint64_t(elements[0]);
                appendNumber(v, f.size - written, definition.bigEndian);
            }
        }
        // The developer bytes are cut or padded to the sum of the defined sizes, so the record's
        // length always agrees with its definition.
        size_t developerSize = 0;
        for (const auto& f : definition.developerFields) developerSize += f.size;
        std::string extra = developerBytes;
        extra.resize(developerSize, '\0');
        m_data.append(extra.data(), qsizetype(extra.size()));
    }

    Options m_options;
    QByteArray m_data;
    // The current definition of each local type, by the number already masked to four bits.
    std::map<uint8_t, Definition> m_definitions;
};

// Field definitions of the FIT profile for the messages the tests write.
namespace profile {
namespace F = KesaFitField;
inline std::vector<FieldDef> fileId()
{
    return {{F::FileId::type, 1, KesaFitBaseEnum}, {F::FileId::manufacturer, 2, KesaFitBaseUInt16},
            {F::FileId::product, 2, KesaFitBaseUInt16}, {F::FileId::serialNumber, 4, KesaFitBaseUInt32z},
            {F::FileId::timeCreated, 4, KesaFitBaseUInt32}};
}
// The sizes add up to 25, so each record takes 26 bytes with its header, however few values are
// given.
inline std::vector<FieldDef> record()
{
    return {{F::timestamp, 4, KesaFitBaseUInt32},          {F::Record::positionLat, 4, KesaFitBaseSInt32},
            {F::Record::positionLong, 4, KesaFitBaseSInt32}, {F::Record::altitude, 2, KesaFitBaseUInt16},
            {F::Record::heartRate, 1, KesaFitBaseUInt8},     {F::Record::cadence, 1, KesaFitBaseUInt8},
            {F::Record::distance, 4, KesaFitBaseUInt32},     {F::Record::speed, 2, KesaFitBaseUInt16},
            {F::Record::power, 2, KesaFitBaseUInt16},        {F::Record::temperature, 1, KesaFitBaseSInt8}};
}
inline std::vector<FieldDef> event()
{
    return {{F::timestamp, 4, KesaFitBaseUInt32}, {F::Event::event, 1, KesaFitBaseEnum},
            {F::Event::eventType, 1, KesaFitBaseEnum}, {F::Event::data16, 2, KesaFitBaseUInt16},
            {F::Event::data, 4, KesaFitBaseUInt32}};
}
inline std::vector<FieldDef> lap()
{
    return {{F::timestamp, 4, KesaFitBaseUInt32},        {F::Lap::startTime, 4, KesaFitBaseUInt32},
            {F::Lap::totalElapsedTime, 4, KesaFitBaseUInt32}, {F::Lap::totalTimerTime, 4, KesaFitBaseUInt32},
            {F::Lap::totalDistance, 4, KesaFitBaseUInt32}, {F::Lap::totalCalories, 2, KesaFitBaseUInt16},
            {F::Lap::avgSpeed, 2, KesaFitBaseUInt16},      {F::Lap::maxSpeed, 2, KesaFitBaseUInt16},
            {F::Lap::avgHeartRate, 1, KesaFitBaseUInt8},   {F::Lap::maxHeartRate, 1, KesaFitBaseUInt8},
            {F::Lap::avgCadence, 1, KesaFitBaseUInt8},     {F::Lap::maxCadence, 1, KesaFitBaseUInt8},
            {F::Lap::avgPower, 2, KesaFitBaseUInt16},      {F::Lap::maxPower, 2, KesaFitBaseUInt16},
            {F::Lap::totalAscent, 2, KesaFitBaseUInt16},   {F::Lap::totalDescent, 2, KesaFitBaseUInt16},
            {F::Lap::swimStroke, 1, KesaFitBaseEnum}};
}
// Not among the definitions of activityWriter; a test that writes lengths defines it first, for
// which kLength is free.
inline std::vector<FieldDef> length()
{
    return {{F::timestamp, 4, KesaFitBaseUInt32},             {F::Length::startTime, 4, KesaFitBaseUInt32},
            {F::Length::totalTimerTime, 4, KesaFitBaseUInt32}, {F::Length::totalStrokes, 2, KesaFitBaseUInt16},
            {F::Length::avgSpeed, 2, KesaFitBaseUInt16},       {F::Length::swimStroke, 1, KesaFitBaseEnum},
            {F::Length::avgSwimmingCadence, 1, KesaFitBaseUInt8}, {F::Length::totalCalories, 2, KesaFitBaseUInt16},
            {F::Length::lengthType, 1, KesaFitBaseEnum}};
}
inline std::vector<FieldDef> session()
{
    return {{F::timestamp, 4, KesaFitBaseUInt32},          {F::Session::startTime, 4, KesaFitBaseUInt32},
            {F::Session::sport, 1, KesaFitBaseEnum},        {F::Session::subSport, 1, KesaFitBaseEnum},
            {F::Session::totalElapsedTime, 4, KesaFitBaseUInt32}, {F::Session::totalTimerTime, 4, KesaFitBaseUInt32},
            {F::Session::totalDistance, 4, KesaFitBaseUInt32}, {F::Session::totalCalories, 2, KesaFitBaseUInt16}};
}
inline std::vector<FieldDef> activity()
{
    return {{F::timestamp, 4, KesaFitBaseUInt32}, {F::Activity::totalTimerTime, 4, KesaFitBaseUInt32},
            {F::Activity::numSessions, 2, KesaFitBaseUInt16}, {F::Activity::type, 1, KesaFitBaseEnum},
            {F::Activity::event, 1, KesaFitBaseEnum}, {F::Activity::eventType, 1, KesaFitBaseEnum}};
}
inline std::vector<FieldDef> weightScale()
{
    return {{F::timestamp, 4, KesaFitBaseUInt32},              {F::WeightScale::weight, 2, KesaFitBaseUInt16},
            {F::WeightScale::percentFat, 2, KesaFitBaseUInt16}, {F::WeightScale::percentHydration, 2, KesaFitBaseUInt16},
            {F::WeightScale::visceralFatMass, 2, KesaFitBaseUInt16}, {F::WeightScale::boneMass, 2, KesaFitBaseUInt16},
            {F::WeightScale::muscleMass, 2, KesaFitBaseUInt16}, {F::WeightScale::basalMet, 2, KesaFitBaseUInt16},
            {F::WeightScale::physiqueRating, 1, KesaFitBaseUInt8}, {F::WeightScale::activeMet, 2, KesaFitBaseUInt16},
            {F::WeightScale::metabolicAge, 1, KesaFitBaseUInt8}, {F::WeightScale::visceralFatRating, 1, KesaFitBaseUInt8}};
}
inline std::vector<FieldDef> bloodPressure()
{
    return {{F::timestamp, 4, KesaFitBaseUInt32}, {F::BloodPressure::systolicPressure, 2, KesaFitBaseUInt16},
            {F::BloodPressure::diastolicPressure, 2, KesaFitBaseUInt16}, {F::BloodPressure::heartRate, 1, KesaFitBaseUInt8},
            {F::BloodPressure::heartRateType, 1, KesaFitBaseEnum}};
}
// One array field of two-byte values: hrv(5) is 10 bytes wide. The size is a single byte, so at
// most 127 values fit; missing ones are written as invalid.
inline std::vector<FieldDef> hrv(uint8_t values) { return {{F::Hrv::time, uint8_t(2 * values), KesaFitBaseUInt16}}; }
// The name takes nameSize bytes in each record, so a size above the text's length keeps a closing
// zero.
inline std::vector<FieldDef> sport(uint8_t nameSize)
{
    return {{F::Sport::sport, 1, KesaFitBaseEnum}, {F::Sport::subSport, 1, KesaFitBaseEnum},
            {F::Sport::name, nameSize, KesaFitBaseString}};
}
} // namespace profile

// An activity file as the tests write it: times in seconds after kStart, the usual definitions
// under fixed local types.
namespace activity {
// 2024-05-01 10:00:00 UTC.
inline const platform::Date kStart = platform::Date::fromUnixTime(1714557600);
// Whole seconds only: at(0.9) equals at(0), so points closer than a second can share a time stamp.
inline int64_t at(double seconds) { return fitTime(kStart.dateByAddingTimeInterval(seconds)); }

// Local types of activityWriter; kLength and kHrv are free for the tests' own definitions.
enum : uint8_t { kFileId, kEvent, kRecord, kLap, kSession, kActivity, kLength, kHrv };

// A writer with a file id of fileType and the definitions of events, records, laps, sessions and
// activities.
inline FitFileWriter activityWriter(FitFileWriter::Options options = {}, uint8_t fileType = KesaFitValue::fileActivity)
{
    // The file id comes first, as FIT files begin with it; its fields other than the type hold
    // invalid values. The remaining definitions follow at once, so tests can add events and points
    // without defining anything.
    FitFileWriter w(options);
    w.define(kFileId, KesaFitMesgFileId, profile::fileId());
    w.data(kFileId, {{KesaFitField::FileId::type, int64_t(fileType)}});
    w.define(kEvent, KesaFitMesgEvent, profile::event());
    w.define(kRecord, KesaFitMesgRecord, profile::record());
    w.define(kLap, KesaFitMesgLap, profile::lap());
    w.define(kSession, KesaFitMesgSession, profile::session());
    w.define(kActivity, KesaFitMesgActivity, profile::activity());
    return w;
}

// The type tells a start from a stop; both data fields are left invalid.
inline void timer(FitFileWriter& w, double t, uint8_t type)
{
    w.data(kEvent, {{KesaFitField::timestamp, at(t)}, {KesaFitField::Event::event, int64_t(KesaFitValue::eventTimer)}, {KesaFitField::Event::eventType, int64_t(type)}});
}

// A record with a heart rate and, when not negative, a distance in centimetres.
inline void point(FitFileWriter& w, double t, int64_t heartRate, int64_t distanceCm = -1)
{
    Values v{{KesaFitField::timestamp, at(t)}, {KesaFitField::Record::heartRate, heartRate}};
    // Zero is a real distance and is written; a negative one leaves the field invalid, as for a
    // device that records no distance.
    if (distanceCm >= 0) v[KesaFitField::Record::distance] = distanceCm;
    w.data(kRecord, v);
}
} // namespace activity

} // namespace fitwriter
