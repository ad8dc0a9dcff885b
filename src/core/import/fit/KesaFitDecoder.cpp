#include "src/core/import/fit/KesaFitDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The protocol's CRC: two nibble steps a byte with this table.
constexpr uint16_t kCRCNibbleTable[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                                          0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};

constexpr uint16_t crcNibbleStep(uint16_t crc, uint8_t nibble)
{
    const uint16_t t = kCRCNibbleTable[crc & 0xF];
    crc = (crc >> 4) & 0x0FFF;
    return uint16_t(crc ^ t ^ kCRCNibbleTable[nibble & 0xF]);
}

constexpr uint16_t crcByteByNibbles(uint16_t crc, uint8_t byte)
{
    return crcNibbleStep(crcNibbleStep(crc, byte & 0xF), byte >> 4);
}

// The same CRC a byte at a time: it is linear and reflected, so one step is
// (crc >> 8) ^ table[(crc ^ byte) & 0xFF] with the table of the nibble steps from 0. Table k
// gives a byte's contribution after k more zero bytes, so eight bytes are taken in one step:
// the bytes, the CRC added into the first two, each looked up in the table of the bytes after it.
constexpr std::array<std::array<uint16_t, 256>, 8> kCRCSliceTables = [] {
    std::array<std::array<uint16_t, 256>, 8> tables{};
    for (int i = 0; i < 256; ++i) tables[0][size_t(i)] = crcByteByNibbles(0, uint8_t(i));
    for (size_t k = 1; k < 8; ++k)
        for (size_t i = 0; i < 256; ++i)
            tables[k][i] = uint16_t((tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF]);
    return tables;
}();
constexpr const std::array<uint16_t, 256>& kCRCByteTable = kCRCSliceTables[0];

constexpr uint8_t kHeaderBytesKept = 14;
constexpr uint8_t kSmallestHeader = 12;
constexpr uint8_t kCompressedHeaderFlag = 0x80;
constexpr uint8_t kDefinitionFlag = 0x40;
constexpr uint8_t kDeveloperDataFlag = 0x20;
constexpr uint8_t kTimeOffsetMask = 0x1F;
constexpr uint8_t kFirstUnsupportedProtocol = 0x30; // major version 3

using DecodeState = KesaFitDecoderState::DecodeState;

FitDecodeStatus fail(KesaFitDecoderState& s, KesaFitDecoderError error)
{
    s.error = error;
    s.dataOffset = 0;
    return FitDecodeStatus::Error;
}

uint32_t readLittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void writeLittleEndian32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void endFieldDefinitions(KesaFitDecoderState& s)
{
    s.fieldIndex = 0;
    s.decodeState = s.definitionHasDeveloperData ? DecodeState::NumberOfDeveloperFields : DecodeState::RecordHeader;
}

void beginDataRecord(KesaFitDecoderState& s, uint8_t localType, bool compressed)
{
    s.localMessageType = localType;
    s.recordOffset = 0;
    const KesaFitLocalDefinition& definition = s.localDefinitions[localType];
    const KesaFitMessageDefinition* entry = definition.message;
    if (entry && s.mode != KesaFitDecoderMode::Check) {
        KesaFitInitMessage(*entry, s.messageBuffer.data());
        if (compressed && entry->timestampOffset != kKesaFitNoField)
            writeLittleEndian32(s.messageBuffer.data() + entry->timestampOffset, s.timeStamp);
    }
    s.decodeState = definition.recordSize == 0 ? DecodeState::RecordHeader : DecodeState::FieldData;
}

// Copies the parts of the converted fields that lie in the next n bytes of the data record.
void consumeRecordBytes(KesaFitDecoderState& s, const uint8_t* bytes, size_t n)
{
    if (s.fileBytesLeft > 0) {
        if (s.mode != KesaFitDecoderMode::DecodeChecked) s.crc = KesaFitCRC16(s.crc, bytes, n);
        s.fileBytesLeft -= int64_t(n);
    }
    s.fileOffset += n;
    const KesaFitLocalDefinition& definition = s.localDefinitions[s.localMessageType];
    const size_t start = s.recordOffset;
    const size_t end = start + n;
    s.recordOffset = uint32_t(end);
    if (!definition.message || s.mode == KesaFitDecoderMode::Check) return;
    uint8_t* message = s.messageBuffer.data();
    for (uint8_t i = 0; i < definition.convertedFieldCount; ++i) {
        const KesaFitConvertedField& field = definition.convertedFields[i];
        if (field.dataOffset >= end) break; // converted fields follow the record's order
        const size_t lo = std::max<size_t>(start, field.dataOffset);
        const size_t hi = std::min<size_t>(end, size_t(field.dataOffset) + field.size);
        // Fields are a few bytes: a plain loop beats a call of memcpy.
        uint8_t* to = message + field.messageOffset + (lo - field.dataOffset);
        const uint8_t* from = bytes + (lo - start);
        for (size_t k = 0; k + lo < hi; ++k) to[k] = from[k];
    }
}

// A string cut by the field's end must not end in part of a character: the cut sequence's bytes
// become 0. A sequence is as long as its first byte has leading one bits (1 below 0x80).
void clearCutCharacter(uint8_t* text, size_t size)
{
    size_t i = 0;
    while (i < size) {
        const size_t length = text[i] < 0x80 ? 1 : size_t(std::countl_one(text[i]));
        if (i + length > size) {
            std::memset(text + i, 0, size - i);
            return;
        }
        i += length;
    }
}

// The record is complete: bring its fields to the reader's order and take its time stamp. Answers
// MessageReady for a known message with at least one converted field, Continue for anything else.
FitDecodeStatus finishDataRecord(KesaFitDecoderState& s)
{
    s.decodeState = DecodeState::RecordHeader;
    const KesaFitLocalDefinition& definition = s.localDefinitions[s.localMessageType];
    const KesaFitMessageDefinition* entry = definition.message;
    if (!entry || definition.convertedFieldCount == 0) return FitDecodeStatus::Continue;
    if (definition.hasUnknownSwappedType) return fail(s, KesaFitDecoderError::UnknownBaseType);
    if (s.mode == KesaFitDecoderMode::Check) return FitDecodeStatus::Continue;
    uint8_t* message = s.messageBuffer.data();
    if (definition.needsFixing) {
        const bool bigEndian = definition.architecture & 1;
        for (uint8_t i = 0; i < definition.convertedFieldCount; ++i) {
            const KesaFitConvertedField& field = definition.convertedFields[i];
            uint8_t* value = message + field.messageOffset;
            if (bigEndian && (field.baseType & kKesaFitEndianFlag)) {
                const size_t elementSize = KesaFitBaseTypeSize(field.baseType);
                for (size_t k = 0; k + elementSize <= field.size; k += elementSize) std::reverse(value + k, value + k + elementSize);
            }
            if (field.baseType == KesaFitBaseString) clearCutCharacter(value, field.size);
        }
    }
    if (entry->timestampOffset != kKesaFitNoField) {
        const uint32_t time = readLittleEndian32(message + entry->timestampOffset);
        if (time != kKesaFitInvalidTime) {
            s.timeStamp = time;
            s.lastTimeOffset = time & kTimeOffsetMask;
        }
    }
    return FitDecodeStatus::MessageReady;
}

// One byte of anything but record data.
FitDecodeStatus readByte(KesaFitDecoderState& s, uint8_t byte)
{
    KesaFitLocalDefinition& definition = s.localDefinitions[s.localMessageType];
    switch (s.decodeState) {
    case DecodeState::FileHeader:
        if (s.recordOffset == 0) {
            if (byte < kSmallestHeader) return FitDecodeStatus::NotFitFile;
            s.headerSize = byte;
            s.fileBytesLeft = int64_t(byte) + 2; // never reaches the end inside the header
        }
        if (s.recordOffset < kHeaderBytesKept) s.messageBuffer[s.recordOffset] = byte;
        ++s.recordOffset;
        // The data type and the version are known once the first 12 bytes are in.
        if (s.recordOffset == kSmallestHeader) {
            if (std::memcmp(s.messageBuffer.data() + 8, ".FIT", 4) != 0) return FitDecodeStatus::NotFitFile;
            if (s.messageBuffer[1] >= kFirstUnsupportedProtocol) return FitDecodeStatus::ProtocolVersionNotSupported;
        }
        if (s.recordOffset < s.headerSize) return FitDecodeStatus::Continue;
        s.fileBytesLeft = int64_t(readLittleEndian32(s.messageBuffer.data() + 4)) + 2;
        s.recordOffset = 0;
        s.decodeState = DecodeState::RecordHeader;
        return FitDecodeStatus::Continue;
    case DecodeState::RecordHeader:
        if (byte & kCompressedHeaderFlag) {
            const uint8_t timeOffset = byte & kTimeOffsetMask;
            s.timeStamp += uint32_t((timeOffset - s.lastTimeOffset) & kTimeOffsetMask);
            s.lastTimeOffset = timeOffset;
            beginDataRecord(s, (byte >> 5) & 0x3, true);
        } else if (byte & kDefinitionFlag) {
            s.localMessageType = byte & 0x0F;
            KesaFitLocalDefinition& redefined = s.localDefinitions[s.localMessageType];
            redefined.recordSize = 0;
            redefined.convertedFieldCount = 0;
            redefined.needsFixing = false;
            redefined.hasUnknownSwappedType = false;
            redefined.message = nullptr;
            s.definitionHasDeveloperData = byte & kDeveloperDataFlag;
            s.recordOffset = 0;
            s.fieldIndex = 0;
            s.decodeState = DecodeState::Reserved;
        } else {
            beginDataRecord(s, byte & 0x0F, false);
        }
        return FitDecodeStatus::Continue;
    case DecodeState::Reserved:
        definition.reserved = byte;
        s.decodeState = DecodeState::Architecture;
        return FitDecodeStatus::Continue;
    case DecodeState::Architecture:
        definition.architecture = byte;
        s.decodeState = DecodeState::GlobalNumberFirstByte;
        return FitDecodeStatus::Continue;
    case DecodeState::GlobalNumberFirstByte:
        definition.globalMessageNumber = byte;
        s.decodeState = DecodeState::GlobalNumberSecondByte;
        return FitDecodeStatus::Continue;
    case DecodeState::GlobalNumberSecondByte:
        definition.globalMessageNumber = (definition.architecture & 1) ? uint16_t(definition.globalMessageNumber << 8 | byte)
                                                                       : uint16_t(definition.globalMessageNumber | byte << 8);
        definition.message = KesaFitFindMessageDefinition(definition.globalMessageNumber);
        definition.convertedFieldCount = 0;
        s.decodeState = DecodeState::NumberOfFields;
        return FitDecodeStatus::Continue;
    case DecodeState::NumberOfFields:
        s.numberOfFields = byte;
        s.fieldIndex = 0;
        if (byte == 0) endFieldDefinitions(s);
        else s.decodeState = DecodeState::FieldNumber;
        return FitDecodeStatus::Continue;
    case DecodeState::FieldNumber:
        s.fieldNumberFound = kKesaFitNoField;
        if (definition.message && definition.convertedFieldCount < kKesaFitMaxConvertedFields) {
            size_t messageOffset = 0;
            for (const KesaFitFieldDefinition& known : definition.message->fields) {
                if (known.number == byte) {
                    KesaFitConvertedField& field = definition.convertedFields[definition.convertedFieldCount];
                    field.dataOffset = uint16_t(s.recordOffset);
                    field.messageOffset = uint8_t(messageOffset);
                    field.size = known.size;
                    s.fieldNumberFound = byte;
                    break;
                }
                messageOffset += known.size;
            }
        }
        s.decodeState = DecodeState::FieldSize;
        return FitDecodeStatus::Continue;
    case DecodeState::FieldSize:
        s.recordOffset += byte;
        definition.recordSize += byte;
        if (s.fieldNumberFound != kKesaFitNoField) {
            KesaFitConvertedField& field = definition.convertedFields[definition.convertedFieldCount];
            field.size = std::min(field.size, byte);
        }
        s.decodeState = DecodeState::BaseType;
        return FitDecodeStatus::Continue;
    case DecodeState::BaseType:
        if (s.fieldNumberFound != kKesaFitNoField) {
            definition.convertedFields[definition.convertedFieldCount++].baseType = byte;
            const bool swapped = (definition.architecture & 1) && (byte & kKesaFitEndianFlag);
            if (swapped && KesaFitBaseTypeSize(byte) == 0) definition.hasUnknownSwappedType = true;
            if (swapped || byte == KesaFitBaseString) definition.needsFixing = true;
        }
        if (++s.fieldIndex == s.numberOfFields) endFieldDefinitions(s);
        else s.decodeState = DecodeState::FieldNumber;
        return FitDecodeStatus::Continue;
    case DecodeState::NumberOfDeveloperFields:
        s.numberOfFields = byte;
        s.fieldIndex = 0;
        s.decodeState = byte == 0 ? DecodeState::RecordHeader : DecodeState::DeveloperFieldNumber;
        return FitDecodeStatus::Continue;
    case DecodeState::DeveloperFieldNumber:
        s.decodeState = DecodeState::DeveloperFieldSize;
        return FitDecodeStatus::Continue;
    case DecodeState::DeveloperFieldSize:
        // Developer fields follow the normal fields of each record; they are skipped.
        definition.recordSize += byte;
        s.decodeState = DecodeState::DeveloperDataIndex;
        return FitDecodeStatus::Continue;
    case DecodeState::DeveloperDataIndex:
        s.decodeState = ++s.fieldIndex == s.numberOfFields ? DecodeState::RecordHeader : DecodeState::DeveloperFieldNumber;
        return FitDecodeStatus::Continue;
    case DecodeState::FieldData:
        break; // read in bulk by KesaFitDecoderRead
    }
    return FitDecodeStatus::Continue;
}

} // namespace

uint16_t KesaFitCRC16(uint16_t crc, uint8_t byte)
{
    return crcByteByNibbles(crc, byte);
}

namespace {

uint16_t crcBySlices(uint16_t crc, const uint8_t* data, size_t length)
{
    const auto& t = kCRCSliceTables;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word = 0;
        for (size_t k = 0; k < 8; ++k) word |= uint64_t(data[i + k]) << (8 * k); // one load
        word ^= crc;
        crc = uint16_t(t[7][word & 0xFF] ^ t[6][(word >> 8) & 0xFF] ^ t[5][(word >> 16) & 0xFF] ^
                       t[4][(word >> 24) & 0xFF] ^ t[3][(word >> 32) & 0xFF] ^ t[2][(word >> 40) & 0xFF] ^
                       t[1][(word >> 48) & 0xFF] ^ t[0][word >> 56]);
    }
    for (; i < length; ++i) crc = uint16_t((crc >> 8) ^ kCRCByteTable[(crc ^ data[i]) & 0xFF]);
    return crc;
}

#if defined(__x86_64__)

// Long runs are folded sixteen bytes a step with carry-less multiplications. The CRC of bytes M
// (from 0) is M(x)·x^16 mod P, P = x^16 + x^15 + x^2 + 1, the bytes' bits taken lowest first as
// the highest powers. A 16-byte register R then stands for R(x) = Σ r_i x^(127-i) (bit i of its
// little-endian value): its first eight bytes L are the high half, L(x)·x^64 + H(x). Moving on by
// sixteen bytes D makes R(x)·x^128 + D(x), which mod P is L(x)·(x^192 mod P) + H(x)·(x^128 mod P)
// + D(x); a carry-less product of two 64-bit halves so read is x·a(x)·b(x), hence the constants
// x^191 and x^127 mod P, written in the same reflected order. At the end the register's sixteen
// bytes, taken as a message, give the CRC so far.
constexpr uint64_t reflectedPowerModP(int exponent)
{
    uint32_t r = 1; // x^exponent mod P, bit d the coefficient of x^d
    for (int i = 0; i < exponent; ++i) {
        r <<= 1;
        if (r & 0x10000) r ^= 0x18005;
    }
    uint64_t reflected = 0;
    for (int d = 0; d < 16; ++d)
        if (r >> d & 1) reflected |= uint64_t(1) << (63 - d);
    return reflected;
}

constexpr size_t kFoldedLength = 64; // below this the tables are as quick

__attribute__((target("pclmul,sse2"))) uint16_t crcByFolding(uint16_t crc, const uint8_t* data, size_t length)
{
    const __m128i constants = _mm_set_epi64x(int64_t(reflectedPowerModP(127)), int64_t(reflectedPowerModP(191)));
    // The CRC so far added into the first two bytes, as the byte steps do.
    __m128i r = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), _mm_cvtsi32_si128(crc));
    size_t i = 16;
    for (; i + 16 <= length; i += 16) {
        const __m128i high = _mm_clmulepi64_si128(r, constants, 0x00); // L × (x^191 mod P)
        const __m128i low = _mm_clmulepi64_si128(r, constants, 0x11);  // H × (x^127 mod P)
        r = _mm_xor_si128(_mm_xor_si128(high, low), _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
    }
    alignas(16) uint8_t folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), r);
    return crcBySlices(crcBySlices(0, folded, 16), data + i, length - i);
}

bool canFold()
{
    static const bool supported = __builtin_cpu_supports("pclmul");
    return supported;
}

#endif

} // namespace

uint16_t KesaFitCRC16(uint16_t crc, const uint8_t* data, size_t length)
{
#if defined(__x86_64__)
    if (length >= kFoldedLength && canFold()) return crcByFolding(crc, data, length);
#endif
    return crcBySlices(crc, data, length);
}

void KesaFitDecoderReset(KesaFitDecoderState& state, bool readHeader, KesaFitDecoderMode mode)
{
    state = KesaFitDecoderState{};
    state.mode = mode;
    // The header-size byte and the two CRC bytes at least.
    state.fileBytesLeft = readHeader ? 3 : 0;
    state.decodeState = readHeader ? DecodeState::FileHeader : DecodeState::RecordHeader;
}

FitDecodeStatus KesaFitDecoderRead(KesaFitDecoderState& s, const uint8_t* data, size_t length)
{
    size_t offset = s.dataOffset;
    while (offset < length) {
        if (s.decodeState == DecodeState::FieldData) {
            const KesaFitLocalDefinition& definition = s.localDefinitions[s.localMessageType];
            size_t n = std::min<size_t>(length - offset, definition.recordSize - s.recordOffset);
            if (s.fileBytesLeft > 0) {
                const int64_t dataLeft = s.fileBytesLeft - 2;
                if (dataLeft <= 0) return fail(s, KesaFitDecoderError::EndsInsideRecord);
                n = std::min<size_t>(n, size_t(dataLeft));
            }
            consumeRecordBytes(s, data + offset, n);
            offset += n;
            if (s.recordOffset < definition.recordSize) continue;
            const FitDecodeStatus status = finishDataRecord(s);
            if (status == FitDecodeStatus::Continue) continue;
            if (status == FitDecodeStatus::MessageReady) s.dataOffset = offset;
            return status;
        }
        // The last two bytes of the file are its CRC: the data must have ended with a whole record.
        if (s.fileBytesLeft == 2 && s.decodeState != DecodeState::RecordHeader)
            return fail(s, KesaFitDecoderError::EndsInsideRecord);
        const uint8_t byte = data[offset++];
        ++s.fileOffset;
        if (s.fileBytesLeft > 0) {
            if (s.mode != KesaFitDecoderMode::DecodeChecked) s.crc = KesaFitCRC16(s.crc, byte);
            if (--s.fileBytesLeft == 0) {
                s.dataOffset = 0;
                const bool good = s.crc == 0 || s.mode == KesaFitDecoderMode::DecodeChecked;
                return good ? FitDecodeStatus::EndOfFile : fail(s, KesaFitDecoderError::CRCMismatch);
            }
            if (s.fileBytesLeft == 1) continue; // the CRC's first byte
        }
        const FitDecodeStatus status = readByte(s, byte);
        if (status != FitDecodeStatus::Continue) {
            s.dataOffset = 0;
            return status;
        }
    }
    s.dataOffset = 0;
    return FitDecodeStatus::Continue;
}
