#pragma once

#include "src/core/import/fit/KesaFitMessageDefinition.h"

#include <array>
#include <cstddef>
#include <cstdint>

// A resumable decoder of the FIT byte stream, written as plain functions over a state record: the
// file header, definition and data records (normal and compressed-time-stamp headers, either
// architecture, developer data fields of protocol 2.0), and the CRC-16 over the whole file. Each
// data record of a message the table knows (KesaFitMessageDefinition.h) is copied field by field
// into the state's message record and reported as ready; everything else is skipped.
//
// The decoder allocates nothing and never reads or writes outside the piece it is given and its
// state: field offsets are 16-bit (255 fields of 255 bytes fit) and record sizes 32-bit (developer
// fields come on top), at most kKesaFitMaxConvertedFields fields of one definition are converted
// (a definition that repeats a field number converts the first ones), and a header longer than 14
// bytes is read past. It can be fed pieces of any length.
//
// Threads: a state belongs to one decoder and is used by one thread at a time; the table is
// constant, so any number of states may decode at once.

// The answer of one read step.
enum class FitDecodeStatus : uint8_t {
    Continue = 0,                   // the whole piece was consumed: feed the next one
    MessageReady = 1,               // a message record is complete: read it, then call again with the same piece
    Error = 2,                      // see KesaFitDecoderState::error
    EndOfFile = 3,                  // the file ended and its CRC checked out
    ProtocolVersionNotSupported = 4, // protocol major version 3 or higher
    NotFitFile = 5,                 // the header is not that of a FIT file
};

// Why a decode stopped with Error.
enum class KesaFitDecoderError : uint8_t {
    None,
    EndsInsideRecord, // the data ended (the CRC began) in the middle of a record
    CRCMismatch,      // the file's CRC does not match its bytes
    UnknownBaseType,  // a byte-swapped field of a type the protocol does not define
};

// What a read does with the records of a file.
enum class KesaFitDecoderMode : uint8_t {
    Decode,        // copy each known message into the message record and report it; check the CRC
    Check,         // only check: the CRC and that the records fill the data exactly; no message is reported
    DecodeChecked, // as Decode, without computing the CRC again: for bytes that a Check pass found sound
};

// One converted field of a local definition: a field of the file that the table knows.
struct KesaFitConvertedField {
    uint16_t dataOffset = 0;   // offset in the data record
    uint8_t baseType = 0;      // as the file states it
    uint8_t messageOffset = 0; // offset in the message record
    uint8_t size = 0;          // bytes copied: the file's size or the table's, whichever is smaller
};

// What a definition record said about one local message type.
struct KesaFitLocalDefinition {
    uint8_t reserved = 0;
    uint8_t architecture = 0; // bit 0: multi-byte values are big-endian
    uint16_t globalMessageNumber = 0;
    const KesaFitMessageDefinition* message = nullptr; // the table entry, nullptr when unknown
    uint32_t recordSize = 0;                           // data bytes of one record, developer fields included
    uint8_t convertedFieldCount = 0;
    // A converted field needs more than its copy: bytes swapped (big-endian) or a string cut.
    bool needsFixing = false;
    // A converted field would be byte-swapped but its base type is unknown: its records are errors.
    bool hasUnknownSwappedType = false;
    std::array<KesaFitConvertedField, kKesaFitMaxConvertedFields> convertedFields{};
};

inline constexpr int kKesaFitLocalMessageTypes = 16;
// The FIT epoch (1989-12-31 00:00:00 UTC) in Unix time.
inline constexpr int64_t kKesaFitEpochUnixOffset = 631065600;
// A time stamp field that holds no time.
inline constexpr uint32_t kKesaFitInvalidTime = 0xFFFFFFFF;

struct KesaFitDecoderState {
    enum class DecodeState : uint8_t {
        FileHeader,
        RecordHeader,
        Reserved,
        Architecture,
        GlobalNumberFirstByte,
        GlobalNumberSecondByte,
        NumberOfFields,
        FieldNumber,
        FieldSize,
        BaseType,
        NumberOfDeveloperFields,
        DeveloperFieldNumber,
        DeveloperFieldSize,
        DeveloperDataIndex,
        FieldData,
    };

    // Bytes still to come before the end of the file, CRC included; 0 when bytes are neither
    // counted nor checked against the CRC (decoding without a header).
    int64_t fileBytesLeft = 0;
    // Position in the current piece at which the next call resumes.
    size_t dataOffset = 0;
    // Bytes of the file consumed so far (for error texts).
    uint64_t fileOffset = 0;
    // The last full FIT time stamp (seconds since the FIT epoch).
    uint32_t timeStamp = 0;
    // The file header while it is read, then the message record being filled.
    std::array<uint8_t, kKesaFitMessageBufferSize < 14 ? 14 : kKesaFitMessageBufferSize> messageBuffer{};
    std::array<KesaFitLocalDefinition, kKesaFitLocalMessageTypes> localDefinitions{};
    uint16_t crc = 0;
    DecodeState decodeState = DecodeState::FileHeader;
    KesaFitDecoderMode mode = KesaFitDecoderMode::Decode;
    KesaFitDecoderError error = KesaFitDecoderError::None;
    uint8_t localMessageType = 0;
    uint8_t headerSize = 0;
    bool definitionHasDeveloperData = false;
    // Header bytes read so far, or data bytes of the definition's fields so far, or data bytes of
    // the current record consumed so far.
    uint32_t recordOffset = 0;
    uint8_t numberOfFields = 0;    // field definitions (normal or developer) of the definition being read
    uint8_t fieldIndex = 0;        // field definition being read
    uint8_t fieldNumberFound = kKesaFitNoField; // table field matched by the field definition being read
    uint8_t lastTimeOffset = 0;    // low 5 bits of the last full time stamp
};

// Starts a file. With readHeader the file header comes first and the file's CRC is checked at its
// end (not in DecodeChecked mode); without, records come at once and are neither counted nor
// checked.
void KesaFitDecoderReset(KesaFitDecoderState& state, bool readHeader, KesaFitDecoderMode mode = KesaFitDecoderMode::Decode);

// Reads from data[state.dataOffset] on. After MessageReady the message record is in
// state.messageBuffer, laid out by KesaFitDecoderMessageDefinition(state); call again with the
// same piece. After Error, EndOfFile, ProtocolVersionNotSupported or NotFitFile the state is not
// used again until it is reset. One file is decoded per reset: bytes after its CRC are not read.
FitDecodeStatus KesaFitDecoderRead(KesaFitDecoderState& state, const uint8_t* data, size_t length);

// The global message number and the table entry of the last message ready.
inline uint16_t KesaFitDecoderGlobalMessageNumber(const KesaFitDecoderState& state)
{
    return state.localDefinitions[state.localMessageType].globalMessageNumber;
}
inline const KesaFitMessageDefinition* KesaFitDecoderMessageDefinition(const KesaFitDecoderState& state)
{
    return state.localDefinitions[state.localMessageType].message;
}

// The FIT CRC-16: start at 0, feed every byte; over a whole file including its two CRC bytes (low
// byte first) the result is 0.
uint16_t KesaFitCRC16(uint16_t crc, uint8_t byte);
uint16_t KesaFitCRC16(uint16_t crc, const uint8_t* data, size_t length);
